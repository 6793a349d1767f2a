// The editor pack's SynEdit, the owner-drawn list box, the rich-edit box and
// the tree view's OnChanging.
#include "ComCtrls.h"
#include "Forms.h"
#include "ListBoxes.h"
#include "RichEdits.h"
#include "ScriptedDialogs.h"
#include "SynEdit.h"

#include <QCoreApplication>
#include <QImage>
#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {
// Words of letters are keywords (blue, bold); a trailing '\' carries state 1.
class WordHighlighter : public TSynCustomHighlighter {
public:
    // Key is the one attribute given a look, and Other keeps its defaults, so a test can tell a
    // keyword from other text by blue and bold.
    WordHighlighter() : TSynCustomHighlighter(nullptr) {
        Key = AddAttribute("Key");
        Key->SetForeground(clBlue);
        Key->SetStyle(TFontStyles() << fsBold);
        Other = AddAttribute("Other");
    }
    TSynHighlighterAttributes* Key;
    TSynHighlighterAttributes* Other;

    // Rewinds to the line's start and reads the first token at once, so GetToken and GetEol are
    // valid without a call to Next. SetRange or ResetRange has to come before this call, since the
    // first token is judged here by state_.
    void SetLine(const AnsiString& line, int) override {
        line_ = line.str();
        run_ = 0;
        Next();
    }
    // Moves to the next run of letters or of non-letters, leaving it in [pos_, run_). The line "ab
    // 12" gives "ab" and then " 12", with the space in the second run.
    void Next() override {
        pos_ = run_;
        // The state for the next line is worked out at the end of this one, so tokens before it
        // still see the state the line began with. An empty line gives 0, and is tested first
        // because back() needs a character.
        if (run_ >= line_.size()) {
            eol_ = true;
            state_ = !line_.empty() && line_.back() == '\\' ? 1 : 0;
            return;
        }
        eol_ = false;
        // The cast keeps bytes from 0x80 up from reaching isalpha as negative values, for which
        // its behaviour is undefined.
        const bool letter = std::isalpha(static_cast<unsigned char>(line_[run_])) != 0;
        word_ = letter && state_ == 0;
        // The first byte matches its own class, so at least one byte is taken and the scan moves
        // on.
        while (run_ < line_.size() &&
               (std::isalpha(static_cast<unsigned char>(line_[run_])) != 0) == letter)
            ++run_;
    }
    bool GetEol() const override { return eol_; }
    AnsiString GetToken() const override { return AnsiString(line_.substr(pos_, run_ - pos_)); }
    // A zero-based offset in bytes, not in editor characters: a two-byte character before the
    // token counts as 2.
    int GetTokenPos() const override { return static_cast<int>(pos_); }
    int GetTokenID() const override { return word_ ? 1 : 0; }
    TSynHighlighterAttributes* GetTokenAttribute() const override { return word_ ? Key : Other; }
    TSynHighlighterAttributes* GetDefaultAttribute(int index) const override {
        return index == SYN_ATTR_KEYWORD ? Key : nullptr;
    }
    // Holds the state the line started with until the scan reaches its end, so it has to be read
    // after GetEol turns true to be handed to the next line.
    int GetRange() const override { return state_; }
    void SetRange(int range) override { state_ = range; }
    void ResetRange() override { state_ = 0; }

private:
    std::string line_;
    size_t run_ = 0, pos_ = 0;
    bool eol_ = true, word_ = false;
    int state_ = 0;
};

// Reads the format laid over the text by the block's layout, not the document's own character
// format. The line must exist, as an invalid block has no layout. Where no range covers pos, the
// default format returned is neither blue nor bold.
QTextCharFormat FormatAt(TSynEdit* edit, int line, int pos) {
    auto* w = static_cast<QPlainTextEdit*>(edit->Widget());
    QTextBlock block = w->document()->findBlockByNumber(line);
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (pos >= r.start && pos < r.start + r.length)
            return r.format;
    return QTextCharFormat();
}
} // namespace

TEST(SynEditTest, LinesTextAndSettings) {
    TForm form(nullptr);
    TSynEdit edit(&form);
    edit.SetParent(&form);
    edit.SetText("a\r\n\xD6\xD0 b\r\nc");
    EXPECT_EQ(edit.Lines()->Count(), 3);
    EXPECT_EQ(edit.Lines()->Strings(1), "\xD6\xD0 b");
    EXPECT_EQ(edit.Text(), "a\r\n\xD6\xD0 b\r\nc");
    // The handler is set after the first text, so the count covers the added line alone.
    int changes = 0;
    edit.OnChange = [&](TObject*) { ++changes; };
    edit.Lines()->Add("d");
    EXPECT_GE(changes, 1);
    EXPECT_EQ(edit.Gutter()->Width(), 12);
    edit.Gutter()->SetShowLineNumbers(true);
    EXPECT_GT(edit.Gutter()->Width(), 12);
    edit.Gutter()->SetVisible(false);
    EXPECT_EQ(edit.Gutter()->Width(), 0);
    edit.SetTabWidth(4);
    EXPECT_EQ(edit.TabWidth(), 4);
    auto* w = static_cast<QPlainTextEdit*>(edit.Widget());
    // The tab stop is measured in the widget's own font: four times the advance of one space.
    EXPECT_DOUBLE_EQ(w->tabStopDistance(), w->fontMetrics().horizontalAdvance(' ') * 4.0);
}

TEST(SynEditTest, EnterBreaksTheLineWithoutADefaultButton) {
    TForm form(nullptr);
    TSynEdit edit(&form);
    edit.SetParent(&form);
    // With WantReturns off, Enter would be left to a default button. This form has none, so the
    // one line "ab" must still become two.
    edit.SetWantReturns(false);
    form.Show();
    edit.SetText("ab");
    user::Key(&edit, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(edit.Lines()->Count(), 2);
}

TEST(SynEditTest, TheHighlighterColoursTokensAndCarriesTheRange) {
    TForm form(nullptr);
    TSynEdit edit(&form);
    edit.SetParent(&form);
    WordHighlighter h;
    edit.SetHighlighter(&h);
    EXPECT_EQ(edit.Highlighter(), &h);
    // The literal is split because a hex escape takes in every hex digit after it, and "cd" would
    // be read as part of \xD0. The two-byte character fills bytes 6 and 7 but position 6 alone, so
    // "cd" starts at byte 8 and position 7.
    edit.SetText("ab 12 \xD6\xD0"
                 "cd\\\r\nef gh");
    QCoreApplication::processEvents();
    EXPECT_EQ(FormatAt(&edit, 0, 0).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(FormatAt(&edit, 0, 0).fontWeight(), QFont::Bold);
    EXPECT_NE(FormatAt(&edit, 0, 3).foreground().color(), QColor(0, 0, 255));
    // "cd" follows a two-byte character that is one character in the editor.
    EXPECT_EQ(FormatAt(&edit, 0, 7).foreground().color(), QColor(0, 0, 255));
    // The line ended in a backslash: the next starts in state 1, no keywords.
    EXPECT_NE(FormatAt(&edit, 1, 0).foreground().color(), QColor(0, 0, 255));
    // A changed attribute colours again.
    h.Key->SetForeground(clRed);
    // Read without running events first, so the new colour has to be applied by the time
    // SetForeground returns.
    EXPECT_EQ(FormatAt(&edit, 0, 0).foreground().color(), QColor(255, 0, 0));
    // The highlighter is declared after the editor and so destroyed before it; detaching it leaves
    // the editor no pointer to it.
    edit.SetHighlighter(nullptr);
    EXPECT_EQ(edit.Highlighter(), nullptr);
}

namespace {
// An owner-drawn list of 200 x 100 pixels, items 20 high, on a form.
struct ListOnForm {
    explicit ListOnForm(int items) {
        form.SetBounds(0, 0, 300, 200);
        list.SetParent(&form);
        list.SetBounds(0, 0, 200, 100);
        list.SetStyle(lbOwnerDrawFixed);
        list.SetItemHeight(20);
        for (int i = 0; i < items; ++i)
            list.Items()->Add("item " + IntToStr(i));
    }
    // The form comes before the list because the list's constructor takes it as owner, and members
    // are destroyed in reverse order, the list first.
    TForm form{nullptr};
    TListBox list{&form};
};
} // namespace

TEST(ListBoxTest, OwnerDrawnItems) {
    ListOnForm on(30);
    TForm& form = on.form;
    TListBox& list = on.list;
    std::vector<int> drawn;
    list.OnDrawItem = [&](TWinControl*, int index, const TRect& r, TOwnerDrawState) {
        drawn.push_back(index);
        // Even items are lime and odd ones red, so a pixel's colour tells which item was painted
        // there.
        list.Canvas()->Brush()->SetColor(index % 2 ? clRed : clLime);
        list.Canvas()->FillRect(r);
    };
    form.Show();
    // The grab paints the widget at once, which calls OnDrawItem; RGB32 makes the pixels
    // comparable with qRgb values.
    QImage shot = list.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(drawn.empty());
    // With items 20 high, y = 5 falls in item 0 and y = 25 in item 1.
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(shot.pixel(5, 25), qRgb(255, 0, 0));
    EXPECT_EQ(list.ItemRect(1).Top, 20);
    EXPECT_EQ(list.ItemAtPos(5, 45), 2);
    list.SetTopIndex(10);
    EXPECT_EQ(list.TopIndex(), 10);
    // Positions count from the top of the visible part: 45 / 20 is row 2, and with item 10 on top
    // that is item 12. Item 10's own rectangle therefore starts at 0.
    EXPECT_EQ(list.ItemAtPos(5, 45), 12);
    EXPECT_EQ(list.ItemRect(10).Top, 0);
    list.Items()->Clear();
    EXPECT_EQ(list.ItemAtPos(5, 5), -1);
}

TEST(ListBoxTest, ItemsWiderThanTheListScrollSideways) {
    ListOnForm on(3);
    TForm& form = on.form;
    TListBox& list = on.list;
    std::vector<TRect> drawn;
    list.OnDrawItem = [&](TWinControl*, int, const TRect& r, TOwnerDrawState) {
        drawn.push_back(r);
    };
    form.Show();
    QCoreApplication::processEvents();
    auto* view = qobject_cast<QAbstractScrollArea*>(list.Widget());
    ASSERT_NE(view, nullptr);
    // No scroll width: nothing to scroll to.
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    list.SetScrollWidth(500);
    EXPECT_EQ(list.ScrollWidth(), 500);
    QCoreApplication::processEvents();
    QScrollBar* bar = view->horizontalScrollBar();
    // The range is the scroll width less what is visible, read from the viewport because a frame
    // may make it narrower than the list's 200 pixels.
    EXPECT_EQ(bar->maximum(), 500 - view->viewport()->width());
    bar->setValue(120);
    // Drops the rectangles of earlier paints, so that the first one left was drawn after the
    // scroll.
    drawn.clear();
    list.Widget()->grab();
    // The items and their rectangles begin before the client area by the scroll.
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().Left, -120);
    EXPECT_EQ(list.ItemRect(1).Left, -120);
    // The rectangle spans the scroll width, not the client area: 500 - 120 = 380.
    EXPECT_EQ(list.ItemRect(1).Right, 380);
    EXPECT_EQ(list.ItemRect(1).Top, 20);
}

TEST(RichEditTest, IsAMemo) {
    TForm form(nullptr);
    TRichEdit edit(&form);
    edit.SetParent(&form);
    int changes = 0;
    edit.OnChange = [&](TObject*) { ++changes; };
    edit.SetText("one\r\ntwo");
    EXPECT_EQ(edit.Lines()->Count(), 2);
    // Text of two lines set in one call is reported as one change.
    EXPECT_EQ(changes, 1);
    EXPECT_STREQ(edit.ClassName(), "TRichEdit");
}

TEST(TreeViewChangingTest, ARefusedChangeKeepsTheNode) {
    TForm form(nullptr);
    TTreeView tree(&form);
    tree.SetParent(&form);
    TTreeNode* a = tree.Items()->Add(nullptr, "a");
    TTreeNode* b = tree.Items()->Add(nullptr, "b");
    // Selected before the handlers are set, so this change is neither asked about nor counted.
    tree.SetSelected(a);
    bool allow = false;
    int asked = 0, changed = 0;
    tree.OnChanging = [&](TObject*, TTreeNode* node, bool& allowChange) {
        ++asked;
        EXPECT_EQ(node, b);
        // The captured flag lets the one handler refuse the first attempt and accept the second.
        allowChange = allow;
    };
    tree.OnChange = [&](TObject*, TTreeNode*) { ++changed; };
    tree.SetSelected(b);
    EXPECT_EQ(tree.Selected(), a);
    EXPECT_EQ(asked, 1);
    // A refusal must leave OnChange silent as well as the selection unchanged.
    EXPECT_EQ(changed, 0);
    allow = true;
    tree.SetSelected(b);
    EXPECT_EQ(tree.Selected(), b);
    EXPECT_EQ(changed, 1);
}

TEST(FontPitchTest, FixedPitchTakesTheMonospacedFace) {
    TFont font;
    font.SetName("新宋体");
    EXPECT_EQ(vcl::ToQFont(font).family(), "AR PL UMing CN");
    font.SetPitch(fpFixed);
    QFont q = vcl::ToQFont(font);
    // Qt tries families in order: the monospaced face comes first, and the Chinese face stays
    // behind it for characters the first lacks. value() gives an empty string if the list is
    // shorter, so a missing family fails the comparison.
    EXPECT_EQ(q.families().value(0), "DejaVu Sans Mono");
    EXPECT_EQ(q.families().value(1), "AR PL UMing CN");
}
