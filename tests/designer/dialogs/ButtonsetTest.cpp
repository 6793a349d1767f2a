// The touch button dialog shown modally on the fixture's button.
#include "DialogsFixture.h"

#include "BatchCode.h"
#include "Buttonset.h"
#include "Delayinput.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {
// The scripts act on a live modal dialog, so a check inside a script sees the form as shown, and a
// check outside sees it before or after. In these tests BitBtn1 confirms and BitBtn2 cancels.
class ButtonsetTest : public DialogsTest {
protected:
    // The base fixture has to run first because it fills objects. HasKeyId is cleared since a
    // button limited to its key ID has its code commands switched off. ShowModal takes no object,
    // so CurrentObject is set to the button under test.
    void SetUp() override {
        DialogsTest::SetUp();
        Application->CreateForm(ButtonForm);
        Application->CreateForm(DelayForm);
        button = objects[otKeystoke];
        button->HasKeyId = 0;
        MainForm->CurrentObject = button;
    }
    // Both forms go before the base fixture is torn down, and the globals are nulled so that none
    // points at a deleted form.
    void TearDown() override {
        delete DelayForm;
        DelayForm = nullptr;
        delete ButtonForm;
        ButtonForm = nullptr;
        DialogsTest::TearDown();
    }
    // Registers the script before ShowModal, because that call returns only once the dialog has
    // closed. The script therefore has to close the form itself, or the test hangs. Activating the
    // window and pumping events first lets focus and key input reach the controls. The return
    // value is the dialog's modal result.
    int Show(std::function<void(TButtonForm*)> script) {
        dialogs.OnModal<TButtonForm>([script](TButtonForm* f) {
            QApplication::setActiveWindow(f->Widget());
            QCoreApplication::processEvents();
            script(f);
        });
        return ButtonForm->ShowModal();
    }
    AllProjectObjectBaseClassV0100* button = nullptr;
};

TEST_F(ButtonsetTest, LabelsReadThePropertyTitlesAndOkWithoutChangeIsTwo) {
    // Before the first showing the captions are still the form's own, such as the name label with
    // its colon. Showing replaces them with property titles, which have none.
    EXPECT_EQ(ButtonForm->Label16->Caption(), AnsiString("名称："));
    EXPECT_EQ(ButtonForm->BitBtn10->Caption(), AnsiString("添加 OBRU"));
    EXPECT_EQ(ButtonForm->TabSheet2->Caption(), AnsiString("控制码"));
    EXPECT_TRUE(ButtonForm->ComboBox10->Visible());
    // Confirming without a change gives mrCancel, which is the two in the test's name, so the
    // caller sees no edit and no undo step is made.
    EXPECT_EQ(Show([](TButtonForm* f) {
                  EXPECT_EQ(f->Label16->Caption(), AnsiString("名称"));
                  EXPECT_EQ(f->Label5->Caption(), AnsiString("标题颜色"));
                  EXPECT_EQ(f->Label12->Caption(), AnsiString("标题颜色"));
                  EXPECT_EQ(f->Label33->Caption(), AnsiString("按键ID"));
                  EXPECT_EQ(f->ComboBox9->Items()->Count(), 5);
                  user::Click(f->BitBtn1);
              }),
              mrCancel);
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_EQ(ButtonForm->BaseSet, nullptr);
}

TEST_F(ButtonsetTest, PageSwitchAloneIsOneStep) {
    // One Undo must use up the whole history. If the page change were recorded in two parts,
    // CanUndo would still be true after it.
    EXPECT_EQ(Show([](TButtonForm* f) {
                  ASSERT_GT(f->ComboBox16->Items()->Count(), 0);
                  user::Choose(f->ComboBox16, f->ComboBox16->Items()->Count() - 1);
                  user::Click(f->BitBtn1);
              }),
              mrOk);
    EXPECT_TRUE(Project()->CanUndo());
    ASSERT_TRUE(Project()->Undo());
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(ButtonsetTest, PressedChoiceLeavesTheButtonPressed) {
    struct Case {
        const char* choice;
        uint8_t state;
    } cases[] = {{"是", 1}, {"否", 0}};
    // Both cases run on the same button, so the second starts from the pressed state that the
    // first one stored.
    for (const Case& c : cases) {
        EXPECT_EQ(Show([&](TButtonForm* f) {
                      // The list is taken to hold just two entries, so 1 - index is the other one:
                      // for index 0 the script chooses 1 and then 0.
                      const int index = f->ComboBox6->Items()->IndexOf(c.choice);
                      ASSERT_GE(index, 0);
                      // Away and back, so that the choice counts as a change.
                      user::Choose(f->ComboBox6, 1 - index);
                      user::Choose(f->ComboBox6, index);
                      user::Click(f->BitBtn1);
                  }),
                  mrOk)
            << c.choice;
        EXPECT_EQ(button->PressedState, c.state) << c.choice;
    }
}

TEST_F(ButtonsetTest, KeyIdOnlySwitchesTheCodeCommandsOff) {
    Show([](TButtonForm* f) {
        // The check box swaps two groups: while it is set, the code commands and the grid are off
        // and ComboBox7 is on. Clearing it reverses this.
        f->CheckBox1->SetChecked(true);
        for (TControl* c : std::vector<TControl*>{f->BitBtn5, f->BitBtn6, f->BitBtn7, f->BitBtn12,
                                                  f->BitBtn8, f->BitBtn9, f->BitBtn10, f->BitBtn11,
                                                  f->MoveUp, f->MoveDown, f->StringGrid})
            EXPECT_FALSE(c->Enabled()) << c->Name().str();
        EXPECT_TRUE(f->ComboBox7->Enabled());
        f->CheckBox1->SetChecked(false);
        EXPECT_TRUE(f->BitBtn8->Enabled());
        EXPECT_FALSE(f->ComboBox7->Enabled());
        // Toggling the box may count as a change, and cancelling a changed dialog asks for
        // confirmation. Clearing the flag lets BitBtn2 close without a scripted answer.
        f->BaseSet->Modified = 0;
        user::Click(f->BitBtn2);
    });
}

TEST_F(ButtonsetTest, AddsSwitchOffAt255Rows) {
    // 254 entries and the heading row make 255 grid rows, one short of the point where adding
    // stops.
    for (int i = 0; i < 254; ++i) {
        ZR_BatchCodeSingleV0100& e = button->BatchCode->Entries[i];
        e.Kind = bcDelay;
        // The code is a count of tenths of a second with the low byte first: 05 00 is 5, or half a
        // second.
        e.Text = "0500";
        e.Length = 2;
        // A value other than zero would load as a delay row of its own and upset the row count.
        e.Value = 0;
        button->BatchCode->Count = static_cast<uint16_t>(i + 1);
    }
    Show([this](TButtonForm* f) {
        ASSERT_EQ(f->StringGrid->RowCount(), 255);
        EXPECT_TRUE(f->BitBtn8->Enabled());
        f->StringGrid->SetRow(f->StringGrid->RowCount() - 1);
        // The delay picker opens inside the click on BitBtn8, so its script has to be registered
        // before that click.
        dialogs.OnModal<TDelayForm>([](TDelayForm* d) { user::Click(d->BitBtn1); });
        user::Click(f->BitBtn8);
        EXPECT_EQ(f->StringGrid->RowCount(), 256);
        for (TControl* c : std::vector<TControl*>{f->BitBtn5, f->BitBtn8, f->BitBtn9, f->BitBtn10,
                                                  f->Button1, f->Button8})
            EXPECT_FALSE(c->Enabled()) << c->Name().str();
        // Deleting a row asks for confirmation, so the answer is queued before the click.
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn11);
        EXPECT_EQ(f->StringGrid->RowCount(), 255);
        EXPECT_TRUE(f->BitBtn8->Enabled());
        // The list was changed, so cancelling asks as well and needs its own answer.
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn2);
    });
}

TEST_F(ButtonsetTest, ANameConfirmedWithEnterIsOneStep) {
    // Written straight to the object, so it leaves no undo step behind, as the CanUndo check below
    // relies on.
    button->Content = "别的内容";
    EXPECT_EQ(Show([](TButtonForm* f) {
                  // Enter in the name field acts as the confirm button: with the name untouched
                  // the result is mrCancel, with a new name it is mrOk.
                  f->Edit1->SetFocus();
                  user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier, "\r");
              }),
              mrCancel);
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_EQ(Show([](TButtonForm* f) {
                  f->Edit1->SetFocus();
                  f->Edit1->SetText("新按钮");
                  user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier, "\r");
              }),
              mrOk);
    EXPECT_EQ(button->ItemName, AnsiString("新按钮"));
    ASSERT_TRUE(Project()->Undo());
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(ButtonsetTest, ScreenshotOfTheButtonDialog) {
    // Takes one picture of each of the first two pages. Nothing is edited, so the cancel needs no
    // answer.
    Show([](TButtonForm* f) {
        QImage image = f->Widget()->grab().toImage();
        EXPECT_TRUE(image.save(QString(M63_BINARY_DIR) + "/dialogs_button_form.png"));
        f->PageControl1->SetActivePageIndex(1);
        image = f->Widget()->grab().toImage();
        EXPECT_TRUE(image.save(QString(M63_BINARY_DIR) + "/dialogs_button_form_codes.png"));
        user::Click(f->BitBtn2);
    });
}
} // namespace

namespace {
TEST_F(ButtonsetTest, OkStaysOpenWhenTheListHoldsMoreThan256Codes) {
    // Entries that carry a delay load as two rows each.
    for (int i = 0; i < 200; ++i) {
        ZR_BatchCodeSingleV0100& e = button->BatchCode->Entries[i];
        e.Kind = bcControlCode;
        e.Text = "01";
        e.Length = 1;
        // A value above zero makes each entry load as a delay row followed by its code row, so 200
        // entries give 400 rows.
        e.Value = 5;
        button->BatchCode->Count = static_cast<uint16_t>(i + 1);
    }
    const AnsiString before = button->ItemName;
    int rows = 0;
    bool stayedOpen = false;
    EXPECT_EQ(Show([&](TButtonForm* f) {
                  // The heading row is left out of the count.
                  rows = f->StringGrid->RowCount() - 1;
                  // Without this flag, confirming would count as no change and close the dialog
                  // before the limit was tested.
                  f->BaseSet->Modified = 1;
                  user::Click(f->BitBtn1);
                  // mrNone means that the click did not ask the modal loop to end. It has to be
                  // read here, since the cancel below sets another result.
                  stayedOpen = f->ModalResult() == mrNone;
                  dialogs.AnswerMessageBox(IDYES);
                  user::Click(f->BitBtn2);
              }),
              mrCancel);
    EXPECT_EQ(rows, 400);
    EXPECT_TRUE(stayedOpen);
    // The limit warning comes first and the cancel question after it. The assertion guards the
    // indexing that follows.
    ASSERT_GE(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("控制码不能超过256个 !"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    EXPECT_FALSE(Project()->CanUndo());
    // The object still has its 200 entries, so the refused list was not written in part.
    EXPECT_EQ(button->BatchCode->Count, 200);
}
} // namespace
