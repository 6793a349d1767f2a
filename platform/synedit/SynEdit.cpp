/*
 * Adds a gutter, token colours and per-line colours to a plain-text widget. The gutter is a child
 * widget over the left viewport margin, so its width goes both into the margin and into its
 * geometry. For colouring, each block hands the state of the block before it to the attached
 * highlighter as the range, reads the tokens and keeps the resulting range as its own state. The
 * highlighter counts bytes of GBK text, which are mapped back to QString indexes. Line numbers
 * given out are 1-based, while Qt's block numbers start at 0.
 */
#include "SynEdit.h"

#include "Gbk.h"
#include "Graphics.h"
#include "MemoEditor.h"
#include "WidgetHost.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <vector>

// The text widget with the gutter drawn in the left viewport margin.
class SynTextWidget : public vcl::MemoEditor {
public:
    SynTextWidget() : gutter_(new GutterArea(this)) {
        connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateMargins(); });
        // A scroll (dy in pixels) moves the numbers already drawn; other requests repaint only the
        // rows that changed.
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
            if (dy != 0)
                gutter_->scroll(0, dy);
            else
                gutter_->update(0, rect.y(), gutter_->width(), rect.height());
        });
    }

    // Null until the TSynEdit constructor sets it and again once its destructor has run, so
    // GutterWidth and PaintGutter test it before use.
    TSynEdit* Owner = nullptr;

    int GutterWidth() const {
        if (Owner == nullptr || !Owner->Gutter()->Visible())
            return 0;
        if (!Owner->Gutter()->ShowLineNumbers())
            return 12;
        // One digit more for each division by ten: 1000 lines pass through 1000, 100 and 10 and
        // give 4. With a 9 that is 8 pixels wide, the gutter takes 12 + 4 * 8 = 44 pixels.
        int digits = 1;
        for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
            ++digits;
        // Room for two digits at least, so the text does not shift sideways when the tenth line is
        // added.
        digits = std::max(digits, 2);
        return 12 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
    }
    // The block's rectangle in viewport coordinates, the ones LineAtPos compares with.
    QRectF BlockBox(const QTextBlock& block) const {
        return blockBoundingGeometry(block).translated(contentOffset());
    }
    int FirstVisibleLine() const { return firstVisibleBlock().blockNumber() + 1; }
    void UpdateMargins() {
        setViewportMargins(GutterWidth(), 0, 0, 0);
        gutter_->update();
    }

protected:
    // Enter with Shift breaks the line as Enter does: a line separator inside a
    // paragraph would be a line the gutter does not number but the text has.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::InsertLineSeparator)) {
            QKeyEvent plain(e->type(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                            e->isAutoRepeat(), static_cast<ushort>(e->count()));
            QPlainTextEdit::keyPressEvent(&plain);
            // Qt looks at the original event to decide whether the key was handled, so the
            // substitute's answer is copied back.
            e->setAccepted(plain.isAccepted());
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QPlainTextEdit::resizeEvent(e);
        QRect cr = contentsRect();
        // The gutter lies outside the viewport, in the margin UpdateMargins reserves, so no layout
        // places it; both must use the same GutterWidth.
        gutter_->setGeometry(QRect(cr.left(), cr.top(), GutterWidth(), cr.height()));
    }

private:
    class GutterArea : public QWidget {
    public:
        explicit GutterArea(SynTextWidget* editor) : QWidget(editor), editor_(editor) {}

    protected:
        void paintEvent(QPaintEvent* event) override { editor_->PaintGutter(this, event); }

    private:
        SynTextWidget* editor_;
    };

    void PaintGutter(QWidget* area, QPaintEvent* event) {
        QPainter painter(area);
        painter.fillRect(event->rect(), QColor(240, 240, 240));
        // Without line numbers the gutter is just the grey strip filled above.
        if (Owner == nullptr || !Owner->Gutter()->ShowLineNumbers())
            return;
        painter.setFont(font());
        painter.setPen(Qt::black);
        QTextBlock block = firstVisibleBlock();
        // The gutter and the viewport start at the same height, so a block's top in the viewport
        // is also the top of its number.
        int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
        int bottom = top + qRound(blockBoundingRect(block).height());
        const int width = area->width() - 6;
        // Walks down from the first visible block, adding up heights, and stops at the first block
        // below the area to repaint. A wrapped block gets one number, at its first row.
        while (block.isValid() && top <= event->rect().bottom()) {
            if (block.isVisible() && bottom >= event->rect().top())
                painter.drawText(0, top, width, fontMetrics().height(), Qt::AlignRight,
                                 QString::number(block.blockNumber() + 1));
            block = block.next();
            top = bottom;
            bottom = top + qRound(blockBoundingRect(block).height());
        }
    }

    GutterArea* gutter_;
};

namespace {
// A null attribute or a clNone colour leaves that property unset, so the editor's own colour shows
// through.
QTextCharFormat FormatOf(const TSynHighlighterAttributes* attribute) {
    QTextCharFormat format;
    if (attribute == nullptr)
        return format;
    if (attribute->Foreground() != clNone)
        format.setForeground(vcl::detail::ColorToQColor(attribute->Foreground()));
    if (attribute->Background() != clNone)
        format.setBackground(vcl::detail::ColorToQColor(attribute->Background()));
    const TFontStyles style = attribute->Style();
    format.setFontWeight(style.Contains(fsBold) ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.Contains(fsItalic));
    format.setFontUnderline(style.Contains(fsUnderline));
    format.setFontStrikeOut(style.Contains(fsStrikeOut));
    return format;
}

// Runs the pack's highlighter over each block; the block state is the range.
class SynQtHighlighter : public QSyntaxHighlighter {
public:
    SynQtHighlighter(TSynCustomHighlighter* highlighter, QTextDocument* document)
        : QSyntaxHighlighter(document), highlighter_(highlighter) {}

protected:
    void highlightBlock(const QString& text) override {
        // Qt reports -1 for the first block and for one with no state yet. A highlighter's ranges
        // therefore have to be 0 or more, or the next line would start from a reset.
        const int previous = previousBlockState();
        if (previous < 0)
            highlighter_->ResetRange();
        else
            highlighter_->SetRange(previous);
        // Character index of every byte of the GBK line.
        AnsiString line;
        // For "a中b" the bytes number 1 + 2 + 1 and charAt becomes 0, 1, 1, 2, 3. The token at
        // bytes 1 to 3 then colours charAt[3] - charAt[1] = 1 character from index 1.
        std::vector<int> charAt;
        for (int i = 0; i < text.size();) {
            // A surrogate pair is converted as one unit, since its halves mean nothing alone; its
            // bytes all map to the first half.
            const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const AnsiString bytes = vcl::FromQString(text.mid(i, length));
            for (int b = 0; b < bytes.Length(); ++b)
                charAt.push_back(i);
            line += bytes;
            i += length;
        }
        // One entry past the last byte, so that a token ending with the line has an end index to
        // look up.
        charAt.push_back(static_cast<int>(text.size()));
        // The range must be in place by now, because SetLine already scans the first token.
        highlighter_->SetLine(line, currentBlock().blockNumber());
        while (!highlighter_->GetEol()) {
            const int pos = highlighter_->GetTokenPos();
            const int end = pos + highlighter_->GetToken().Length();
            const int last = static_cast<int>(charAt.size()) - 1;
            // Empty tokens and those reaching outside the line get no format, which keeps both
            // lookups within charAt.
            if (pos >= 0 && pos < end && end <= last)
                setFormat(charAt[pos], charAt[end] - charAt[pos],
                          FormatOf(highlighter_->GetTokenAttribute()));
            highlighter_->Next();
        }
        // When this differs from the block's former state, Qt goes on to highlight the next block,
        // so an opened or closed range spreads downwards.
        setCurrentBlockState(highlighter_->GetRange());
    }

private:
    TSynCustomHighlighter* highlighter_;
};
} // namespace

void TSynGutter::SetVisible(bool visible) {
    visible_ = visible;
    editor_->GutterChanged();
}

void TSynGutter::SetShowLineNumbers(bool show) {
    showLineNumbers_ = show;
    editor_->GutterChanged();
}

int TSynGutter::Width() const {
    return editor_->TextWidget()->GutterWidth();
}

TSynEdit::TSynEdit(TComponent* AOwner)
    : TMemo(AOwner, new SynTextWidget), gutter_(std::make_unique<TSynGutter>(this)) {
    // Has to come before GutterChanged, as GutterWidth is 0 while there is no owner.
    TextWidget()->Owner = this;
    SetScrollBars(ssBoth);
    SetWordWrap(false);
    SetTabWidth(8);
    GutterChanged();
}

TSynEdit::~TSynEdit() {
    // Takes this editor off the highlighter's list, which would otherwise keep a pointer to it.
    SetHighlighter(nullptr);
    // The gutter object is destroyed before the TMemo base; with no owner, a late paint or resize
    // of the widget does not reach for it.
    TextWidget()->Owner = nullptr;
}

// The cast relies on the constructor handing a SynTextWidget to TMemo.
SynTextWidget* TSynEdit::TextWidget() const {
    return static_cast<SynTextWidget*>(Editor());
}

void TSynEdit::GutterChanged() {
    TextWidget()->UpdateMargins();
    // The margin alone does not move the gutter; the event runs resizeEvent at once, even though
    // the widget's size is the same.
    QResizeEvent resize(TextWidget()->size(), TextWidget()->size());
    QCoreApplication::sendEvent(TextWidget(), &resize);
}

void TSynEdit::SetTabWidth(int width) {
    tabWidth_ = width < 1 ? 1 : width;
    SynTextWidget* w = TextWidget();
    // Qt wants pixels, so the stop is measured in the current font: 8 columns of a 7-pixel space
    // make 56.
    w->setTabStopDistance(w->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * tabWidth_);
}

void TSynEdit::ApplyFont() {
    TMemo::ApplyFont();
    // The pack's editor draws every character one width, and script text is
    // read, not counted in device pixels: a fixed-pitch face, drawn smoothly.
    TFont fixed;
    // The fixed pitch is set on a copy, so Font() keeps what the user of the control chose.
    fixed.Assign(*Font());
    fixed.SetPitch(fpFixed);
    QFont font = vcl::ToQFont(fixed);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferDefaultHinting);
    TextWidget()->setFont(font);
    // Tab stops and gutter width are both measured in the widget's font, so they follow setFont.
    SetTabWidth(tabWidth_);
    GutterChanged();
}

void TSynEdit::SetHighlighter(TSynCustomHighlighter* highlighter) {
    if (highlighter == highlighter_)
        return;
    if (highlighter_ != nullptr)
        highlighter_->Detach(this);
    // Goes before the pointer changes, since it holds the old highlighter. The highlighter itself
    // is not owned here and may serve other editors.
    delete qtHighlighter_;
    qtHighlighter_ = nullptr;
    highlighter_ = highlighter;
    if (highlighter_ != nullptr) {
        highlighter_->Attach(this);
        qtHighlighter_ = new SynQtHighlighter(highlighter_, TextWidget()->document());
    }
}

void TSynEdit::Rehighlight() {
    if (qtHighlighter_ != nullptr)
        qtHighlighter_->rehighlight();
}

int TSynEdit::CaretY() const {
    return TextWidget()->textCursor().blockNumber() + 1;
}

// Asks the handler about every line of the document and replaces the whole set of line colours.
// Without a handler the list stays empty, which removes earlier colours.
void TSynEdit::InvalidateLines() {
    SynTextWidget* w = TextWidget();
    QList<QTextEdit::ExtraSelection> selections;
    if (OnSpecialLineColors) {
        for (QTextBlock block = w->document()->begin(); block.isValid(); block = block.next()) {
            bool special = false;
            TColor fg = clBlack;
            TColor bg = clWhite;
            OnSpecialLineColors(this, block.blockNumber() + 1, special, fg, bg);
            if (!special)
                continue;
            QTextEdit::ExtraSelection selection;
            selection.cursor = QTextCursor(block);
            // The cursor selects no text; this property makes the colour fill the full width of
            // its line.
            selection.format.setProperty(QTextFormat::FullWidthSelection, true);
            selection.format.setBackground(vcl::detail::ColorToQColor(bg));
            selection.format.setForeground(vcl::detail::ColorToQColor(fg));
            selections.append(selection);
        }
    }
    w->setExtraSelections(selections);
}

// X and Y are relative to the text widget, gutter included. The result is 1-based, with 0 for a
// place where there is no line.
int TSynEdit::LineAtPos(int X, int Y) const {
    SynTextWidget* w = TextWidget();
    const QPoint p = w->viewport()->mapFrom(w, QPoint(X, Y));
    if (p.y() < 0 || p.y() >= w->viewport()->height())
        return 0;
    const QTextBlock block = w->cursorForPosition(p).block();
    if (!block.isValid())
        return 0;
    // cursorForPosition answers with the nearest text, so a point under the last line yields that
    // line. If it ends at 48, a y of 60 gives 0 here.
    const QRectF box = w->BlockBox(block);
    if (p.y() >= box.bottom())
        return 0;
    return block.blockNumber() + 1;
}

void TSynEdit::CenterLine(int line) {
    SynTextWidget* w = TextWidget();
    // A line below 1 counts as 1; one past the end finds no block, and the caret stays where it
    // is.
    const QTextBlock block = w->document()->findBlockByNumber(std::max(line, 1) - 1);
    if (!block.isValid())
        return;
    // centerCursor scrolls to the caret, so the caret has to be moved first.
    w->setTextCursor(QTextCursor(block));
    w->centerCursor();
}

int TSynEdit::TopLine() const {
    return TextWidget()->FirstVisibleLine();
}
