// The text widget under every multi-line editor of the platform (memos, the script
// editor).
#pragma once

#include <QPlainTextEdit>

class QMimeData;

namespace vcl {

// A paste or drop of nothing does nothing: with no program owning the X clipboard,
// Qt hands the text control a source without data, and its own insertion fails on it.
class MemoEditor : public QPlainTextEdit {
protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace vcl
