// Controls and members the code pickers use: static texts, memo alignment, the
// control characters of OnKeyPress, image-list bitmaps, tree hot tracking and
// list items without a picture.
#include "ControlHost.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "Gbk.h"
#include "Graphics.h"
#include "ScriptedDialogs.h"
#include "StaticTexts.h"
#include "StdCtrls.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The cast is unchecked and holds only while a static text is built on a QLabel.
QLabel* LabelOf(TStaticText* t) {
    return static_cast<QLabel*>(t->Widget());
}
} // namespace

TEST(StaticText, CaptionAlignmentAndBorder) {
    ControlHost h;
    auto* text = h.Add<TStaticText>();
    // The ampersand marks the access key: Caption() gives it back, while the label shows the text
    // without it.
    text->SetCaption("代码&名称");
    EXPECT_EQ(text->Caption(), AnsiString("代码&名称"));
    EXPECT_EQ(vcl::FromQString(LabelOf(text)->text()), AnsiString("代码名称"));
    EXPECT_FALSE(text->TabStop());
    // AutoSize follows the caption; a border adds its width.
    int plain = text->Width();
    EXPECT_GT(plain, 0);
    text->SetBorderStyle(sbsSunken);
    EXPECT_GT(text->Width(), plain);
    EXPECT_EQ(LabelOf(text)->frameShadow(), QFrame::Sunken);
    text->SetAutoSize(false);
    // With AutoSize off the width belongs to the caller: a caption of one letter must leave the
    // 200 pixels alone.
    text->SetBounds(0, 0, 200, 20);
    text->SetCaption("x");
    EXPECT_EQ(text->Width(), 200);
    struct Case {
        TAlignment a;
        Qt::Alignment q;
    } cases[] = {{taLeftJustify, Qt::AlignLeft},
                 {taCenter, Qt::AlignHCenter},
                 {taRightJustify, Qt::AlignRight}};
    for (const Case& c : cases) {
        text->SetAlignment(c.a);
        EXPECT_EQ(text->Alignment(), c.a);
        // The mask drops the vertical bits, which share the same flags value and would make the
        // comparison fail.
        EXPECT_EQ(LabelOf(text)->alignment() & Qt::AlignHorizontal_Mask, c.q);
    }
    // Without access keys the ampersand is an ordinary character and has to reach the label.
    text->SetShowAccelChar(false);
    text->SetCaption("a&b");
    EXPECT_EQ(vcl::FromQString(LabelOf(text)->text()), AnsiString("a&b"));
}

TEST(Memo, AlignmentHoldsForNewText) {
    ControlHost h;
    auto* memo = h.Add<TMemo>();
    auto* widget = static_cast<QPlainTextEdit*>(memo->Widget());
    EXPECT_EQ(memo->Alignment(), taLeftJustify);
    // The alignment is set before the text on purpose: it has to live in the document's default
    // option, since text set later brings new blocks.
    memo->SetAlignment(taRightJustify);
    memo->SetText("1.5");
    EXPECT_EQ(memo->Alignment(), taRightJustify);
    EXPECT_EQ(widget->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    memo->SetAlignment(taCenter);
    EXPECT_EQ(widget->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
}

TEST(KeyPress, ControlCharactersReachTheHandlerWithoutPlatformText) {
    ControlHost h;
    auto* memo = h.Add<TMemo>();
    std::vector<int> seen;
    memo->OnKeyPress = [&](TObject*, char& Key) {
        // char may be signed, so a byte above 127 would turn into a negative number without this
        // cast.
        seen.push_back(static_cast<unsigned char>(Key));
    };
    // These four keys carry no text, so the character has to come from the key itself: 8 for
    // Backspace, 13 for both Enter keys and 22 for Ctrl+V, V being the 22nd letter.
    user::Key(memo, Qt::Key_Backspace);
    user::Key(memo, Qt::Key_Return);
    user::Key(memo, Qt::Key_Enter, Qt::KeypadModifier);
    user::Key(memo, Qt::Key_V, Qt::ControlModifier);
    // Other control keys and a plain V give no control character.
    user::Key(memo, Qt::Key_C, Qt::ControlModifier);
    user::Key(memo, Qt::Key_V, Qt::NoModifier, "v");
    // Six keys give five entries, because Ctrl+C adds none.
    EXPECT_EQ(seen, (std::vector<int>{8, 13, 13, 22, 'v'}));
}

TEST(KeyPress, DiscardingCharacter22BlocksThePaste) {
    ControlHost h;
    auto* memo = h.Add<TMemo>();
    QApplication::clipboard()->setText("pasted");
    bool block = true;
    // The flag is captured by reference, so one handler stops the first paste and lets the second
    // through. Key is a reference too: setting it to 0 is what discards the key.
    memo->OnKeyPress = [&](TObject*, char& Key) {
        if (Key == 22 && block)
            Key = 0;
    };
    user::Key(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), AnsiString(""));
    block = false;
    user::Key(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), AnsiString("pasted"));
}

TEST(ImageList, GetBitmapDrawsThePictureAtTheListSize) {
    TImageList list(nullptr);
    list.SetWidth(4);
    list.SetHeight(4);
    TBitmap red;
    red.SetSize(4, 4);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect(TRect(0, 0, 4, 4));
    red.Canvas()->Brush()->SetColor(clLime);
    red.Canvas()->FillRect(TRect(0, 0, 2, 2)); // masked away below
    // Lime is the mask colour, so the 2 by 2 square at the top left becomes transparent and the
    // rest stays red. The return value is the index of the new picture, 0 for the first.
    ASSERT_EQ(list.AddMasked(&red, clLime), 0);

    TBitmap out;
    // The bitmap starts at 10 by 3, unlike the list's 4 by 4 in both directions, so that the
    // resizing shows in width and height.
    out.SetSize(10, 3);
    out.Canvas()->Brush()->SetColor(clBlue);
    out.Canvas()->FillRect(TRect(0, 0, 10, 3));
    list.GetBitmap(0, &out);
    EXPECT_EQ(out.Width(), 4);
    EXPECT_EQ(out.Height(), 4);
    EXPECT_EQ(static_cast<TColor>(out.Canvas()->Pixels[3][3]), clRed);
    EXPECT_EQ(static_cast<TColor>(out.Canvas()->Pixels[3][0]), clRed);
    // A transparent pixel keeps what the bitmap held there.
    EXPECT_NE(static_cast<TColor>(out.Canvas()->Pixels[0][0]), clRed);
    EXPECT_NE(static_cast<TColor>(out.Canvas()->Pixels[0][0]), clLime);

    // Outside the list the bitmap stays as it was.
    TBitmap untouched;
    untouched.SetSize(2, 2);
    // The list holds one picture, so 1 is the first index past its end and -1 lies before its
    // start.
    list.GetBitmap(1, &untouched);
    list.GetBitmap(-1, &untouched);
    EXPECT_EQ(untouched.Width(), 2);
}

TEST(TreeView, HotTrackRightClickSelectAndIndent) {
    ControlHost h;
    auto* tree = h.Add<TTreeView>();
    auto* widget = static_cast<QTreeWidget*>(tree->Widget());
    EXPECT_FALSE(tree->HotTrack());
    tree->SetHotTrack(true);
    EXPECT_TRUE(tree->HotTrack());
    // Qt sends moves without a pressed button only to widgets that track the mouse, and hot
    // tracking depends on those moves.
    EXPECT_TRUE(widget->hasMouseTracking());
    tree->SetRightClickSelect(true);
    EXPECT_TRUE(tree->RightClickSelect());
    tree->SetIndent(24);
    EXPECT_EQ(tree->Indent(), 24);
    EXPECT_EQ(widget->indentation(), 24);
}

TEST(ListView, AnImageIndexPastTheListShowsNoPicture) {
    ControlHost h;
    TImageList images(nullptr);
    images.SetWidth(8);
    images.SetHeight(8);
    TBitmap b;
    b.SetSize(8, 8);
    b.Canvas()->Brush()->SetColor(clRed);
    b.Canvas()->FillRect(TRect(0, 0, 8, 8));
    images.Add(&b, nullptr);
    images.Add(&b, nullptr);
    auto* view = h.Add<TListView>();
    view->SetLargeImages(&images);
    auto* widget = static_cast<QListWidget*>(view->Widget());
    // With two pictures in the list, 1 is the last valid index, 2 the first one past the end and 8
    // is far beyond it.
    for (int index : {1, 2, 8}) {
        TListItem* item = view->Items()->Add();
        item->SetCaption("x");
        item->SetImageIndex(index);
    }
    EXPECT_FALSE(widget->item(0)->icon().isNull());
    EXPECT_TRUE(widget->item(1)->icon().isNull());
    EXPECT_TRUE(widget->item(2)->icon().isNull());
    // The item keeps the index it was given, even though no picture belongs to it.
    EXPECT_EQ(view->Items()->Item(2)->ImageIndex(), 8);
    // The image list is declared after the host and is therefore destroyed before it; detaching it
    // here keeps the view from holding a pointer to a dead list.
    view->SetLargeImages(nullptr);
}
