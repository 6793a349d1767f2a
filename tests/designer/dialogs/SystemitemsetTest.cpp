// The system status item dialog, the key-ID numbering dialog and the
// signal-lamp form.
#include "DialogsFixture.h"

#include "Lampset.h"
#include "Shortcutid.h"
#include "Systemitemset.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>

namespace {
// Covers three small dialogs that share one fixture: the status item dialog, the key-ID numbering
// dialog and the lamp form. Show runs any of them modally with a script that has to close it, and
// returns the modal result. They keep their results in different places: the status dialog changes
// the current item as an undo step, the key-ID dialog writes KeyIdStart and KeyIdStep in MainForm,
// and the lamp form changes nothing. The modal result therefore means something different for each
// of them.
class SmallDialogsTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        Application->CreateForm(SystemItemSetForm);
        Application->CreateForm(zrShortCutID);
        Application->CreateForm(LampForm);
        item = objects[otSystemItem];
        // The status item dialog edits the current object, so the item is selected before any test
        // opens it.
        MainForm->CurrentObject = item;
    }
    void TearDown() override {
        // The forms are deleted in reverse order of creation, and each global is cleared so that
        // it does not dangle.
        delete LampForm;
        LampForm = nullptr;
        delete zrShortCutID;
        zrShortCutID = nullptr;
        delete SystemItemSetForm;
        SystemItemSetForm = nullptr;
        DialogsTest::TearDown();
    }
    // Callers name F explicitly, because a lambda cannot be matched to std::function by template
    // deduction. The script is registered for exactly that form type before ShowModal starts to
    // wait.
    template <class F> int Show(F* dialog, std::function<void(F*)> script) {
        dialogs.OnModal<F>([script](F* f) {
            QApplication::setActiveWindow(f->Widget());
            QCoreApplication::processEvents();
            script(f);
        });
        return dialog->ShowModal();
    }
    // Fetches the kind as its display text through the property number, so it can be compared with
    // the entries of the combo box.
    AnsiString Status() {
        AnsiString text;
        item->GetPropertiyValueString(784, text);
        return text;
    }
    AllProjectObjectBaseClassV0100* item = nullptr;
};

TEST_F(SmallDialogsTest, StatusItemKindIsOneStep) {
    EXPECT_EQ(SystemItemSetForm->Caption(), AnsiString("系统状态设置"));
    // Precondition: if the item already showed the system date, choosing it would be no change and
    // OK would not return mrOk.
    ASSERT_NE(Status(), AnsiString("系统日期"));
    EXPECT_EQ(Show<TSystemItemSetForm>(SystemItemSetForm,
                                       [](TSystemItemSetForm* f) {
                                           EXPECT_EQ(f->Label1->Caption(), AnsiString("系统状态"));
                                           EXPECT_EQ(f->Label2->Caption(), AnsiString("标题颜色"));
                                           ASSERT_EQ(f->ComboBox1->Items()->Count(), 6);
                                           // The entry is looked up by its text, so the test does
                                           // not depend on the order of the list.
                                           user::Choose(f->ComboBox1,
                                                        f->ComboBox1->Items()->IndexOf("系统日期"));
                                           user::Click(f->BitBtn1);
                                       }),
              mrOk);
    EXPECT_EQ(Status(), AnsiString("系统日期"));
    ASSERT_TRUE(Project()->Undo());
    EXPECT_NE(Status(), AnsiString("系统日期"));
    // Together with the successful undo above, this shows that the change was a single step.
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_EQ(SystemItemSetForm->BaseSet, nullptr);
}

TEST_F(SmallDialogsTest, StatusItemCancelAfterAChangeAsksNothing) {
    const AnsiString before = Status();
    EXPECT_EQ(Show<TSystemItemSetForm>(SystemItemSetForm,
                                       [](TSystemItemSetForm* f) {
                                           user::Choose(f->ComboBox1,
                                                        f->ComboBox1->Items()->IndexOf("系统日期"));
                                           user::Click(f->BitBtn2);
                                       }),
              mrCancel);
    // Unlike the system-key dialog, this one drops a change on Cancel without asking, so no answer
    // is queued in the script.
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    EXPECT_EQ(Status(), before);
    EXPECT_FALSE(Project()->CanUndo());
    // OK without a change records nothing either.
    EXPECT_EQ(Show<TSystemItemSetForm>(SystemItemSetForm,
                                       [](TSystemItemSetForm* f) { user::Click(f->BitBtn1); }),
              mrCancel);
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(SmallDialogsTest, StatusItemKeepsItsOwnColours) {
    // Sets an option colour that the dialog could take over, so that a form which followed the
    // option would be caught.
    OptionForm->FormColor = clNavy;
    Show<TSystemItemSetForm>(SystemItemSetForm, [](TSystemItemSetForm* f) {
        EXPECT_NE(f->Color(), clNavy);
        user::Click(f->BitBtn2);
    });
}

TEST_F(SmallDialogsTest, KeyIdListsAndClampsOnShow) {
    TzrShortCutID* f = zrShortCutID;
    EXPECT_EQ(f->ComboBox1->Style(), csOwnerDrawFixed);
    EXPECT_EQ(f->ComboBox2->Style(), csOwnerDrawFixed);
    // The list runs from 0 to 8000 inclusive, hence 8001 entries, and an entry's index equals its
    // number. The steps run from 0 to 16 in the same way.
    ASSERT_EQ(f->ComboBox1->Items()->Count(), 8001);
    EXPECT_EQ(f->ComboBox1->Items()->Strings(8000), AnsiString("8000"));
    ASSERT_EQ(f->ComboBox2->Items()->Count(), 17);
    EXPECT_EQ(f->ComboBox2->Items()->Strings(16), AnsiString("16"));
    EXPECT_EQ(f->ComboBox1->ItemIndex(), 1);
    EXPECT_EQ(f->BitBtn1->Caption(), AnsiString("确认"));
    EXPECT_EQ(f->Label2->Caption(), AnsiString("步  长:"));
    // The two values are limited differently: a start of 8001 falls back to 1, whereas a step of
    // 20 is cut to 16. The limits 8000 and 16 themselves are kept, and so is 0.
    struct Case {
        int start, step, shownStart, shownStep;
    } cases[] = {{8001, 20, 1, 16}, {8000, 16, 8000, 16}, {0, 0, 0, 0}, {123, 3, 123, 3}};
    for (const Case& c : cases) {
        MainForm->KeyIdStart = c.start;
        MainForm->KeyIdStep = c.step;
        // Closed by its frame: both values stay as shown.
        EXPECT_EQ(Show<TzrShortCutID>(
                      zrShortCutID,
                      [&](TzrShortCutID* d) {
                          EXPECT_EQ(d->Caption(), AnsiString("按键ID"));
                          EXPECT_EQ(d->ComboBox1->Text(), AnsiString(IntToStr(c.shownStart)));
                          EXPECT_EQ(d->ComboBox2->Text(), AnsiString(IntToStr(c.shownStep)));
                          d->Close();
                      }),
                  mrCancel)
            << c.start;
        // The corrected values are already in MainForm although OK was never clicked, so showing
        // the dialog is enough to change an out-of-range setting.
        EXPECT_EQ(MainForm->KeyIdStart, c.shownStart);
        EXPECT_EQ(MainForm->KeyIdStep, c.shownStep);
    }
}

TEST_F(SmallDialogsTest, KeyIdOkSetsStartAndStepAndEndsWithTwo) {
    MainForm->KeyIdStart = 1;
    MainForm->KeyIdStep = 1;
    // The result is mrCancel even after BitBtn1, so a caller cannot tell OK from closing by it and
    // has to read the two values in MainForm.
    EXPECT_EQ(Show<TzrShortCutID>(zrShortCutID,
                                  [](TzrShortCutID* d) {
                                      // Index 100 is also the number 100, because the list starts
                                      // at 0.
                                      user::Choose(d->ComboBox1, 100);
                                      user::Choose(d->ComboBox2, 2);
                                      user::Click(d->BitBtn1);
                                  }),
              mrCancel);
    EXPECT_EQ(MainForm->KeyIdStart, 100);
    EXPECT_EQ(MainForm->KeyIdStep, 2);
}

TEST_F(SmallDialogsTest, LampFormOnlyCloses) {
    EXPECT_EQ(LampForm->Caption(), AnsiString("按钮设置"));
    ASSERT_EQ(LampForm->PageControl1->PageCount(), 3);
    EXPECT_EQ(LampForm->TabSheet2->Caption(), AnsiString("控制码"));
    EXPECT_EQ(LampForm->BitBtn3->Caption(), AnsiString("选择图标"));
    EXPECT_EQ(Show<TLampForm>(LampForm,
                              [](TLampForm* f) {
                                  user::Click(f->BitBtn1); // does nothing
                                  // Still visible after BitBtn1, so the script needs BitBtn2 to
                                  // end the modal loop.
                                  EXPECT_TRUE(f->Visible());
                                  user::Click(f->BitBtn2);
                              }),
              mrCancel);
    EXPECT_FALSE(Project()->CanUndo());
    // No BaseSet is left behind, and with nothing to undo the form has not touched the project.
    EXPECT_EQ(LampForm->BaseSet, nullptr);
}

TEST_F(SmallDialogsTest, NewStatusItemsOpenTheDialog) {
    UseModel(15);
    // Looked up again after UseModel, because item was taken from the objects that SetUp saw.
    EXPECT_EQ(objects[otSystemItem]->PropertyForm, SystemItemSetForm);
}

TEST_F(SmallDialogsTest, ScreenshotsOfTheStatusItemAndKeyIdDialogs) {
    Show<TSystemItemSetForm>(SystemItemSetForm, [](TSystemItemSetForm* f) {
        // Both pictures are taken while their dialog is open. The status dialog is then left
        // through its cancel button, the key-ID dialog through Close.
        EXPECT_TRUE(f->Widget()->grab().toImage().save(QString(M63_BINARY_DIR) +
                                                       "/dialogs_status_item_form.png"));
        user::Click(f->BitBtn2);
    });
    Show<TzrShortCutID>(zrShortCutID, [](TzrShortCutID* f) {
        EXPECT_TRUE(f->Widget()->grab().toImage().save(QString(M63_BINARY_DIR) +
                                                       "/dialogs_key_id_form.png"));
        f->Close();
    });
}
} // namespace
