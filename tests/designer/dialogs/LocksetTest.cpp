// The password-lock dialog shown modally on the fixture's lock. Password
// values are compared without being printed.
#include "DialogsFixture.h"

#include "Lockset.h"

#include <QApplication>
#include <algorithm>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace {
// Opens the lock dialog modally on the project's lock object, works its controls from a script and
// then checks the modal result, the lock and the undo list. SetUp creates the form and makes the
// lock the current object, which is how the dialog learns what to edit, since Show passes no
// object. Show has to register the script before it calls ShowModal, because ShowModal returns
// after the dialog has closed; the script itself ends the dialog with a click or Enter. A
// confirmed change is expected to return mrOk, while OK on unchanged settings returns mrCancel.
class LocksetTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        Application->CreateForm(LockSetForm);
        lock = objects[otLock];
        MainForm->CurrentObject = lock;
    }
    // The global is cleared after the delete so that no dangling form pointer outlives the test.
    // The base fixture goes last, as the form was created on top of it.
    void TearDown() override {
        delete LockSetForm;
        LockSetForm = nullptr;
        DialogsTest::TearDown();
    }
    int Show(std::function<void(TLockSetForm*)> script) {
        dialogs.OnModal<TLockSetForm>([script](TLockSetForm* f) {
            // Qt gives keyboard focus to widgets of the active window, so the dialog is activated
            // and the pending events are handled before the script checks ActiveControl or types.
            QApplication::setActiveWindow(f->Widget());
            QCoreApplication::processEvents();
            script(f);
        });
        return LockSetForm->ShowModal();
    }
    // Reads the password through its property number, the same property interface that serves the
    // other values, and not from a field of the lock.
    AnsiString Password() {
        AnsiString text;
        lock->GetPropertiyValueString(782, text);
        return text;
    }
    AllProjectObjectBaseClassV0100* lock = nullptr;
};

TEST_F(LocksetTest, FormCarriesItsTextsAndTheSharedLookTab) {
    TLockSetForm* f = LockSetForm;
    EXPECT_EQ(f->Caption(), AnsiString("密码锁设置"));
    // One row for each control: its component name and its caption. The name doubles as the
    // failure text, because several captions occur twice.
    struct Case {
        TControl* control;
        const char* name;
        const char* caption;
    } cases[] = {
        {f->GroupBox4, "GroupBox4", "标题"},      {f->GroupBox5, "GroupBox5", "外形"},
        {f->GroupBox1, "GroupBox1", "弹起状态"},  {f->GroupBox2, "GroupBox2", "按下状态"},
        {f->GroupBox3, "GroupBox3", "图样"},      {f->Label17, "Label17", "弹起状态"},
        {f->Label18, "Label18", "按下状态"},      {f->GroupBox6, "GroupBox6", "位 置"},
        {f->GroupBox7, "GroupBox7", "大 小"},     {f->BitBtn3, "BitBtn3", "取消图标"},
        {f->BitBtn4, "BitBtn4", "取消图标"},      {f->TabSheet1, "TabSheet1", "按钮设置"},
        {f->TabSheet3, "TabSheet3", "大小/位置"}, {f->Label25, "Label25", "点"},
        {f->BitBtn1, "BitBtn1", "确认"},          {f->BitBtn2, "BitBtn2", "取消"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->Name(), AnsiString(c.name));
        EXPECT_EQ(c.control->Caption(), AnsiString(c.caption)) << c.name;
    }
    EXPECT_EQ(f->PageControl1->PageCount(), 2);
    EXPECT_EQ(f->Label32->Parent(), f->GroupBox1);
    EXPECT_EQ(f->Label33->Parent(), f->GroupBox2);
    EXPECT_EQ(f->Edit6->Parent(), f->TabSheet1);
    EXPECT_EQ(f->FindComponent("StringGrid"), nullptr);
}

TEST_F(LocksetTest, OkWithoutChangeIsTwoAndLabelsReadTheTitles) {
    // mrCancel has the value 2, which is the "two" in the test's name: OK without a change ends
    // the dialog with the same result as Cancel.
    EXPECT_EQ(Show([](TLockSetForm* f) {
                  struct Case {
                      TLabel* label;
                      const char* title;
                  } cases[] = {{f->Label16, "名称"},     {f->Label21, "页切换"},
                               {f->Label31, "密码"},     {f->Label1, "内容"},
                               {f->Label13, "边框颜色"}, {f->Label32, "图标底色"},
                               {f->Label33, "图标底色"}, {f->Label22, "高度"}};
                  for (const Case& c : cases)
                      EXPECT_EQ(c.label->Caption(), AnsiString(c.title)) << c.title;
                  EXPECT_EQ(f->ActiveControl(), f->Edit1);
                  EXPECT_EQ(f->PageControl1->ActivePageIndex(), 0);
                  user::Click(f->BitBtn1);
              }),
              mrCancel);
    EXPECT_FALSE(Project()->CanUndo());
    // BaseSet and WorkCopy exist while the dialog is open; after closing, both pointers must be
    // null again so that nothing refers to the finished edit.
    EXPECT_EQ(LockSetForm->BaseSet, nullptr);
    EXPECT_EQ(LockSetForm->WorkCopy, nullptr);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(LocksetTest, PageSwitchAloneIsOneStep) {
    EXPECT_EQ(Show([](TLockSetForm* f) {
                  ASSERT_GT(f->ComboBox16->Items()->Count(), 1);
                  // The last entry must differ from the lock's present page switch, otherwise OK
                  // would find no change and return mrCancel.
                  user::Choose(f->ComboBox16, f->ComboBox16->Items()->Count() - 1);
                  user::Click(f->BitBtn1);
              }),
              mrOk);
    EXPECT_TRUE(Project()->CanUndo());
    // One undo that succeeds and leaves nothing more to undo proves that the dialog recorded
    // exactly one step.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(LocksetTest, PressedChoiceLeavesTheLockPressedOrReleased) {
    struct Case {
        const char* choice;
        uint8_t state;
    } cases[] = {{"是", 1}, {"否", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Show([&](TLockSetForm* f) {
                      const int index = f->ComboBox6->Items()->IndexOf(c.choice);
                      ASSERT_GE(index, 0);
                      // The other entry is chosen first so that the wanted one arrives as a real
                      // change even if the lock already has that state. 1 - index works because
                      // the two choices sit at 0 and 1: with index 1 the script picks 0, then 1.
                      user::Choose(f->ComboBox6, 1 - index);
                      user::Choose(f->ComboBox6, index);
                      user::Click(f->BitBtn1);
                  }),
                  mrOk)
            << c.choice;
        EXPECT_EQ(lock->PressedState, c.state) << c.choice;
    }
}

TEST_F(LocksetTest, IconBackgroundPanelsNeedTheirIcon) {
    // Precondition of the test: with neither picture set, a double click on either background
    // panel has nothing to colour.
    ASSERT_EQ(lock->IconPicture, nullptr);
    ASSERT_EQ(lock->PressedIconPicture, nullptr);
    EXPECT_EQ(Show([](TLockSetForm* f) {
                  user::DoubleClick(f->Panel7);
                  user::DoubleClick(f->Panel12);
                  user::Click(f->BitBtn1);
              }),
              mrCancel);
    EXPECT_TRUE(dialogs.ColorDialogs().empty());
    // The one recorded modal form is the lock dialog itself, so the double clicks opened no
    // further form.
    EXPECT_EQ(dialogs.ModalForms().size(), 1u);
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(LocksetTest, PasswordEditIsMaskedAndTakesEightBytes) {
    const QString kMi(QChar(0x5BC6)); // 密, two bytes in GBK
    // Capturing kMi by reference is sound because Show does not return until the script has run.
    Show([this, &kMi](TLockSetForm* f) {
        EXPECT_EQ(f->Edit6->PasswordChar(), '*');
        EXPECT_EQ(static_cast<QLineEdit*>(f->Edit6->Widget())->echoMode(), QLineEdit::Password);
        f->Edit6->SetFocus();
        f->Edit6->SetText("");
        // Nine characters are typed and the ninth is dropped, which leaves eight.
        user::Type(f->Edit6, "123456789");
        EXPECT_EQ(f->Edit6->Text().Length(), 8);
        // A double-byte character that would pass the limit is not taken at all.
        f->Edit6->SetText("");
        user::Type(f->Edit6, "1234567");
        // Seven bytes plus two would make nine, so the length stays at 7 rather than being filled
        // up with half a character.
        user::Key(f->Edit6, Qt::Key_unknown, Qt::NoModifier, kMi);
        EXPECT_EQ(f->Edit6->Text().Length(), 7);
        f->Edit6->SetText("");
        for (int i = 0; i < 5; ++i) {
            user::Key(f->Edit6, Qt::Key_unknown, Qt::NoModifier, kMi);
            // The length counts bytes: 2, 4, 6, 8 and, for the refused fifth character, 8 again.
            EXPECT_EQ(f->Edit6->Text().Length(), 2 * std::min(i + 1, 4)) << i;
        }
        EXPECT_TRUE(f->Edit6->Text() == AnsiString("密密密密"));
        f->BaseSet->Modified = 0;
        f->DialogModified = 0;
        f->Edit1->SetFocus();
        // The answer is queued before the click, because a question would be asked while the click
        // is still being handled.
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn2);
    });
    // No message carries the password.
    for (const RecordedMessageBox& box : dialogs.MessageBoxes())
        EXPECT_EQ(box.Text.Pos("密密"), 0);
}

TEST_F(LocksetTest, NameOrPasswordConfirmedWithEnterIsOneStep) {
    // Gives the lock a caption that differs from its name, so that an edit loaded or compared with
    // the wrong one of the two would show up as a change.
    lock->Content = "别的内容";
    ASSERT_NE(lock->ItemName, lock->Content);
    // Untouched edits: nothing recorded whatever the caption.
    for (bool password : {false, true}) {
        EXPECT_EQ(Show([password](TLockSetForm* f) {
                      TEdit* edit = password ? f->Edit6 : f->Edit1;
                      edit->SetFocus();
                      // Enter inside the edit confirms the dialog by itself; BitBtn1 is not
                      // clicked in this test.
                      user::Key(edit, Qt::Key_Return, Qt::NoModifier, "\r");
                  }),
                  mrCancel);
        EXPECT_FALSE(Project()->CanUndo());
    }
    EXPECT_EQ(Show([](TLockSetForm* f) {
                  f->Edit6->SetFocus();
                  f->Edit6->SetText("4321");
                  user::Key(f->Edit6, Qt::Key_Return, Qt::NoModifier, "\r");
              }),
              mrOk);
    // The comparison is wrapped in EXPECT_TRUE because EXPECT_EQ would print both passwords on
    // failure.
    EXPECT_TRUE(Password() == AnsiString("4321"));
    ASSERT_TRUE(Project()->Undo());
    EXPECT_FALSE(Password() == AnsiString("4321"));
    // The undo list is empty again here, so the rename below starts from a clean history.
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_EQ(Show([](TLockSetForm* f) {
                  f->Edit1->SetFocus();
                  f->Edit1->SetText("新锁");
                  user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier, "\r");
              }),
              mrOk);
    EXPECT_EQ(lock->ItemName, AnsiString("新锁"));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(LocksetTest, NewLocksOpenTheDialog) {
    UseModel(15);
    // The lock is looked up again after UseModel; the member lock was taken in SetUp, before the
    // switch.
    EXPECT_EQ(objects[otLock]->PropertyForm, LockSetForm);
}

TEST_F(LocksetTest, ScreenshotOfTheLockDialog) {
    Show([](TLockSetForm* f) {
        // The picture has to be grabbed inside the script, while the dialog is open and laid out.
        QImage image = f->Widget()->grab().toImage();
        EXPECT_TRUE(image.save(QString(M63_BINARY_DIR) + "/dialogs_lock_form.png"));
        user::Click(f->BitBtn2);
    });
}
} // namespace
