// The text widget under every multi-line editor of the platform (memos, the script
// editor).
#pragma once

#include <QPlainTextEdit>

class QMimeData;

namespace vcl {

// A paste or drop of nothing does nothing: with no program owning the X clipboard,
// Qt hands the text control a source without data, and its own insertion fails on it.
// Under a byte limit a paste or drop inserts only the whole characters that fit.
class MemoEditor : public QPlainTextEdit {
public:
    // GBK bytes the text may reach, a line break counting two; 0 is no limit.
    void SetByteLimit(int limit) { byteLimit_ = limit; }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int byteLimit_ = 0;
};

} // namespace vcl
