/*
 * Runs the text input dialog with its character picker, and the caption edit that uses it. Where
 * the dialog is shown, a test first queues a script with OnModal and then makes the call that
 * opens it; the script plays the user and closes the dialog with BitBtn1 for OK or BitBtn2 for
 * Cancel. What the dialog hands back is checked after that call returns. The fixture makes a new
 * dialog for every fixture test.
 */
#include "DialogsFixture.h"
#include "Textinput.h"
#include "TextMetrics.h"

#include <QImage>

namespace {
// The captions of the 48 character buttons, hidden ones as "-".
std::vector<std::string> Captions(TTextInputDialog* d) {
    std::vector<std::string> out;
    // Buttons 0 and 1 turn the pages back and forward, so the characters start at index 2.
    for (size_t i = 2; i < d->PickerButtons.size(); ++i)
        out.push_back(d->PickerButtons[i]->Visible() ? d->PickerButtons[i]->Caption().str() : "-");
    return out;
}
} // namespace

class TextInputTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // The global owns the dialog and the member is a second pointer to it. TearDown therefore
        // deletes through the global alone and clears it before the base fixture goes down.
        TextInputDialog = new TTextInputDialog(nullptr);
        dialog = TextInputDialog;
    }
    void TearDown() override {
        delete TextInputDialog;
        TextInputDialog = nullptr;
        DialogsTest::TearDown();
    }
    TTextInputDialog* dialog = nullptr;
    TFont font;
};

TEST(TextMetrics, CanvasesAnswerTheSystemRangeOtherHandlesFail) {
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    TEXTMETRIC m;
    ASSERT_TRUE(GetTextMetrics(bitmap.Canvas()->Handle(), &m));
    EXPECT_EQ(m.tmFirstChar, 32);
    EXPECT_EQ(m.tmLastChar, 255);
    // The address of a plain int stands for a handle that belongs to no canvas; the call must fail
    // on it.
    int notACanvas = 0;
    EXPECT_FALSE(GetTextMetrics(reinterpret_cast<HDC>(&notACanvas), &m));
}

TEST_F(TextInputTest, FontPagesOf48CodesFrom127ToTheLastCharacter) {
    std::vector<std::string> page2, page4;
    bool nextOnLast = true;
    dialogs.OnModal<TTextInputDialog>([&](TTextInputDialog* d) {
        // Two pages come before code 127. Codes 127 to 255 are 129 characters, which need three
        // more pages of 48.
        EXPECT_EQ(d->PageCount, 5);
        EXPECT_FALSE(d->PickerButtons[0]->Enabled());
        EXPECT_EQ(Captions(d)[0], "1");
        EXPECT_EQ(Captions(d)[47], "\\");
        d->RightBitBtnClick(d->PickerButtons[1]);
        EXPECT_EQ(Captions(d)[35], "\"");
        d->RightBitBtnClick(d->PickerButtons[1]);
        page2 = Captions(d);
        d->RightBitBtnClick(d->PickerButtons[1]);
        d->RightBitBtnClick(d->PickerButtons[1]);
        page4 = Captions(d);
        nextOnLast = d->PickerButtons[1]->Enabled();
        d->LeftBitBtnClick(d->PickerButtons[0]);
        EXPECT_EQ(Captions(d)[0], std::string("\xAF "));
        d->BitBtn2Click(d->BitBtn2);
    });
    AnsiString text = "abc";
    EXPECT_FALSE(dialog->Execute(text, &font));
    EXPECT_EQ(text, AnsiString("abc"));
    ASSERT_EQ(page2.size(), 48u);
    EXPECT_EQ(page2[0], std::string("\x7F "));
    EXPECT_EQ(page2[47], std::string("\xAE "));
    EXPECT_EQ(page4[0], std::string("\xDF "));
    // Page 4 starts at 223 (0xDF), so index 32 is 255, the last character. The 15 buttons after it
    // are hidden.
    EXPECT_EQ(page4[32], std::string("\xFF "));
    EXPECT_EQ(page4[33], "-");
    EXPECT_EQ(page4[47], "-");
    EXPECT_FALSE(nextOnLast);
}

TEST_F(TextInputTest, ACharacterGoesInAtTheCaretAndOkHandsTheTextBack) {
    dialogs.OnModal<TTextInputDialog>([&](TTextInputDialog* d) {
        d->Memo1->SetSelStart(0);
        d->RightBitBtnClick(d->PickerButtons[1]);
        d->RightBitBtnClick(d->PickerButtons[1]);
        // The button of 0xA1 on page 2: its character alone goes in first.
        TSpeedButton* b = d->PickerButtons[2 + (0xA1 - 127)];
        // 0xA1 is 161, so the index is 2 + 34 = 36. The caption ends in a space that must not
        // reach the text.
        EXPECT_EQ(b->Caption(), AnsiString("\xA1 "));
        d->BitBtnClick(b);
        EXPECT_EQ(d->Memo1->SelStart(), 1);
        d->LeftBitBtnClick(d->PickerButtons[0]);
        d->LeftBitBtnClick(d->PickerButtons[0]);
        d->BitBtnClick(d->PickerButtons[2]); // "1"
        d->BitBtn1Click(d->BitBtn1);
    });
    AnsiString text = "xy";
    EXPECT_TRUE(dialog->Execute(text, &font));
    // The literal is split because a hex escape would otherwise take the following "1" as one more
    // digit.
    EXPECT_EQ(text, AnsiString("\xA1"
                               "1xy"));
    // Unchanged and confirmed: true with the same text.
    dialogs.OnModal<TTextInputDialog>([](TTextInputDialog* d) { d->BitBtn1Click(d->BitBtn1); });
    AnsiString same = "开灯";
    EXPECT_TRUE(dialog->Execute(same, &font));
    EXPECT_EQ(same, AnsiString("开灯"));
}

TEST_F(TextInputTest, TheKeyboardCheckBoxGivesTheMemoTheWholeHeight) {
    EXPECT_EQ(dialog->MemoFullHeight, 360);
    EXPECT_TRUE(dialog->CheckBox1->Checked());
    dialog->CheckBox1->SetChecked(false);
    EXPECT_EQ(dialog->Memo1->Height(), 360);
    EXPECT_FALSE(dialog->GroupBox1->Visible());
    dialog->CheckBox1->SetChecked(true);
    EXPECT_EQ(dialog->Memo1->Height(), 200);
    EXPECT_EQ(dialog->PickerButtons.size(), 50u);
    EXPECT_EQ(dialog->PickerButtons[2 + 12]->Left(), 20);
    // Rows hold twelve buttons, so this is the last of the 48, in the fourth row.
    EXPECT_EQ(dialog->PickerButtons[2 + 12 * 3 + 11]->Top(), 45 + 81);
}

TEST_F(TextInputTest, EditCaptionAppliesAChangedCaption) {
    Begin(otKeystoke, true);
    dialogs.OnModal<TTextInputDialog>([](TTextInputDialog* d) {
        d->Memo1->SetText("新标题");
        d->BitBtn1Click(d->BitBtn1);
    });
    helper->EditCaption(form->Panel1, "内容", nullptr);
    EXPECT_EQ(form->Panel1->Text(), AnsiString("新标题"));
    EXPECT_EQ(workCopy->Content, AnsiString("新标题"));
    EXPECT_EQ(helper->Modified, 1);
    // Unchanged: nothing is set.
    helper->Modified = 0;
    // Execute returns true for an unchanged text confirmed with OK, so its result alone can't tell
    // EditCaption whether to set anything.
    dialogs.OnModal<TTextInputDialog>([](TTextInputDialog* d) { d->BitBtn1Click(d->BitBtn1); });
    helper->EditCaption(form->Panel1, "内容", nullptr);
    EXPECT_EQ(helper->Modified, 0);
}

TEST_F(TextInputTest, Screenshot) {
    dialogs.OnModal<TTextInputDialog>([](TTextInputDialog* d) {
        QImage shot = d->Widget()->grab().toImage();
        EXPECT_TRUE(shot.save(QString(M63_BINARY_DIR) + "/dialogs_text_input.png"));
        d->BitBtn2Click(d->BitBtn2);
    });
    AnsiString text = "开灯";
    dialog->Execute(text, &font);
}
