// The SynEdit editor of the editor pack over a plain-text widget: lines and text
// as GBK bytes, a gutter with line numbers, tab settings and a highlighter that
// colours every line and hands each line's range to the next.
#pragma once

#include "StdCtrls.h"
#include "SynEditHighlighter.h"

#include <memory>

class QSyntaxHighlighter;
class SynTextWidget;
class TSynEdit;

class TSynGutter {
public:
    explicit TSynGutter(TSynEdit* editor) : editor_(editor) {}
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool ShowLineNumbers() const { return showLineNumbers_; }
    void SetShowLineNumbers(bool show);
    // The gutter's width in pixels (0 when hidden).
    int Width() const;

private:
    TSynEdit* editor_;
    bool visible_ = true;
    bool showLineNumbers_ = false;
};

class TSynEdit : public TMemo {
public:
    explicit TSynEdit(TComponent* AOwner);
    ~TSynEdit() override;
    const char* ClassName() const override { return "TSynEdit"; }

    TSynGutter* Gutter() const { return gutter_.get(); }
    int TabWidth() const { return tabWidth_; }
    void SetTabWidth(int width);
    TSynCustomHighlighter* Highlighter() const { return highlighter_; }
    void SetHighlighter(TSynCustomHighlighter* highlighter);
    // Colours every line again (after the highlighter's attributes changed).
    void Rehighlight();
    // The 1-based line and column of the caret.
    int CaretY() const;

protected:
    void ApplyFont() override;

private:
    friend class TSynGutter;
    friend class SynTextWidget;
    SynTextWidget* TextWidget() const;
    void GutterChanged();

    std::unique_ptr<TSynGutter> gutter_;
    TSynCustomHighlighter* highlighter_ = nullptr;
    QSyntaxHighlighter* qtHighlighter_ = nullptr;
    int tabWidth_ = 8;
};
