// The timer dialog shown modally on the fixture's timer.
#include "DialogsFixture.h"

#include "BatchCode.h"
#include "Prontoccf.h"
#include "Timingset.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace {
// Fixture with both forms created and the timer as the current object. The scripts work on the
// form while it is modal; the timer and the undo state are checked after it has closed.
class TimingsetTest : public DialogsTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first, because the timer is taken from its objects.
        DialogsTest::SetUp();
        Application->CreateForm(TimingSetForm);
        Application->CreateForm(ProntoCCFForm);
        timer = objects[otTiming];
        // Starts without a key ID, so that a test can see the dialog switch it on.
        timer->HasKeyId = 0;
        MainForm->CurrentObject = timer;
    }
    void TearDown() override {
        // The forms go before the base fixture does, and the globals are cleared so that no
        // pointer to a deleted form is left behind.
        delete ProntoCCFForm;
        ProntoCCFForm = nullptr;
        delete TimingSetForm;
        TimingSetForm = nullptr;
        DialogsTest::TearDown();
    }
    // Queues the script, shows the form and returns its modal result. The script must be queued
    // first, as ShowModal returns only once the form is closed; each script here ends with a click
    // or an Enter that closes it.
    int Show(std::function<void(TTimingSetForm*)> script) {
        dialogs.OnModal<TTimingSetForm>([script](TTimingSetForm* f) {
            // Focus and key input need an active window, and processing the events lets the
            // activation take effect before the script starts.
            QApplication::setActiveWindow(f->Widget());
            QCoreApplication::processEvents();
            script(f);
        });
        return TimingSetForm->ShowModal();
    }
    // Two delay codes in the timer's list.
    void TwoCodes() {
        for (int i = 0; i < 2; ++i) {
            ZR_BatchCodeSingleV0100& e = timer->BatchCode->Entries[i];
            e.Kind = bcDelay;
            // The two texts differ so that a test can tell which entry is left after a deletion.
            e.Text = i == 0 ? "0500" : "0A00";
            e.Length = 2;
            e.Value = 0;
        }
        timer->BatchCode->Count = 2;
    }
    AllProjectObjectBaseClassV0100* timer = nullptr;
};

TEST_F(TimingsetTest, FormCarriesTheTimersTextsAndNoButtonOnlyControls) {
    TTimingSetForm* f = TimingSetForm;
    EXPECT_EQ(f->Caption(), AnsiString("定时器设置"));
    EXPECT_EQ(f->Font()->Name(), AnsiString("宋体"));
    struct Case {
        TControl* control;
        const char* name;
        const char* caption;
    } cases[] = {
        {f->GroupBox3, "GroupBox3", "标题"},
        {f->GroupBox4, "GroupBox4", "外形"},
        {f->GroupBox5, "GroupBox5", "弹起状态"},
        {f->GroupBox6, "GroupBox6", "按下状态"},
        {f->GroupBox7, "GroupBox7", "图样"},
        {f->Label21, "Label21", "弹起状态"},
        {f->Label22, "Label22", "按下状态"},
        {f->GroupBox1, "GroupBox1", "位 置"},
        {f->GroupBox2, "GroupBox2", "大 小"},
        {f->BitBtn10, "BitBtn10", "删 除"},
        {f->BitBtn11, "BitBtn11", "添加 OBRU"},
        {f->BitBtn8, "BitBtn8", "延  迟"},
        {f->TabSheet1, "TabSheet1", "按钮设置"},
        {f->TabSheet2, "TabSheet2", "控制码"},
        {f->TabSheet3, "TabSheet3", "大小/位置"},
        {f->Label24, "Label24", "点"},
        {f->Label29, "Label29", "点"},
        {f->BitBtn1, "BitBtn1", "确认"},
        {f->BitBtn2, "BitBtn2", "取消"},
    };
    // Name and caption are both compared, and the control's name is printed when a caption is
    // wrong.
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->Name(), AnsiString(c.name));
        EXPECT_EQ(c.control->Caption(), AnsiString(c.caption)) << c.name;
    }
    // Nesting as the form gives it: the height edit's label in the size group.
    EXPECT_EQ(f->Label17->Parent(), f->GroupBox2);
    EXPECT_EQ(f->Image1->Parent(), f->GroupBox7);
    EXPECT_EQ(f->Panel1->Parent(), f->GroupBox3);
    // These names must not be found on this form at all, so a null result is the expected one.
    for (const char* name :
         {"ComboBox16", "ComboBox9", "ComboBox10", "ComboBox11", "Label36", "Label37", "Label38"})
        EXPECT_EQ(f->FindComponent(name), nullptr) << name;
}

TEST_F(TimingsetTest, LabelsReadTheTimersTitlesAndOkWithoutChangeIsTwo) {
    EXPECT_EQ(Show([](TTimingSetForm* f) {
                  // The captions are read inside the script, while the form is open on the timer.
                  // Several titles appear twice because more than one label shows the same
                  // property.
                  struct Case {
                      TLabel* label;
                      const char* title;
                  } cases[] = {{f->Label30, "按下状态"}, {f->Label16, "名称"},
                               {f->Label1, "内容"},      {f->Label5, "标题颜色"},
                               {f->Label12, "标题颜色"}, {f->Label17, "高度"},
                               {f->Label23, "宽度"},     {f->Label7, "外形风格"},
                               {f->Label31, "图标底色"}, {f->Label32, "图标底色"},
                               {f->Label33, "按键ID"},   {f->Label34, "使用自锁功能"},
                               {f->Label35, "分组号"}};
                  for (const Case& c : cases)
                      EXPECT_EQ(c.label->Caption(), AnsiString(c.title)) << c.title;
                  EXPECT_EQ(f->ComboBox8->Items()->Count(), 256);
                  // OK with nothing changed closes with mrCancel, so the caller sees no edit and
                  // no undo step is left.
                  user::Click(f->BitBtn1);
              }),
              mrCancel);
    EXPECT_FALSE(Project()->CanUndo());
    // The closed form must not keep its working data: both pointers are null again.
    EXPECT_EQ(TimingSetForm->BaseSet, nullptr);
    EXPECT_EQ(TimingSetForm->Rows, nullptr);
}

TEST_F(TimingsetTest, BitBtn10DeletesAfterTheQuestion) {
    TwoCodes();
    EXPECT_EQ(Show([this](TTimingSetForm* f) {
                  // One heading row and two codes make three rows, so row 1 is the first code.
                  ASSERT_EQ(f->StringGrid->RowCount(), 3);
                  f->StringGrid->SetRow(1);
                  // The answer is queued before the click, because the question box opens and
                  // closes within it.
                  dialogs.AnswerMessageBox(IDNO);
                  user::Click(f->BitBtn10);
                  EXPECT_EQ(f->StringGrid->RowCount(), 3);
                  dialogs.AnswerMessageBox(IDYES);
                  user::Click(f->BitBtn10);
                  EXPECT_EQ(f->StringGrid->RowCount(), 2);
                  user::Click(f->BitBtn1);
              }),
              mrOk);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("确认删除控制码吗？"));
    EXPECT_EQ(timer->BatchCode->Count, 1);
    // The first code, "0500", was deleted, so the second has moved up to entry 0.
    EXPECT_EQ(timer->BatchCode->Entries[0].Text, AnsiString("0A00"));
    // Clicking OK made the deletion a step that one Undo takes back, which restores both codes.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(timer->BatchCode->Count, 2);
}

TEST_F(TimingsetTest, BitBtn11AddsAnObruRow) {
    EXPECT_EQ(Show([this](TTimingSetForm* f) {
                  // The second dialog opens inside the click on BitBtn11, so its script has to be
                  // queued from within the outer one.
                  dialogs.OnModal<TProntoCCFForm>([](TProntoCCFForm* p) {
                      p->Memo1->SetText("0000 006D 0001 0000 0010 0020");
                      p->Edit1->SetText("投影");
                      user::Click(p->BitBtn1);
                  });
                  user::Click(f->BitBtn11);
                  // Cells takes the column first and then the row; row 0 is the heading, so the
                  // new code is in row 1.
                  EXPECT_EQ(f->StringGrid->Cells(1, 1), AnsiString("投影"));
                  user::Click(f->BitBtn1);
              }),
              mrOk);
    // The timer form and the code form are the two modal forms. An empty message box list shows
    // that the code was taken without a complaint.
    ASSERT_EQ(dialogs.ModalForms().size(), 2u);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    ASSERT_EQ(timer->BatchCode->Count, 1);
    EXPECT_EQ(timer->BatchCode->Entries[0].Kind, bcPronto);
}

TEST_F(TimingsetTest, KeySettingsAndKeyIdOnly) {
    EXPECT_EQ(Show([](TTimingSetForm* f) {
                  f->PageControl1->SetActivePageIndex(1);
                  // Checking this box turns the timer to a key ID: the controls for editing the
                  // code list are disabled and the ID choice is enabled.
                  f->CheckBox1->SetChecked(true);
                  for (TControl* c : std::vector<TControl*>{
                           f->BitBtn5, f->BitBtn6, f->BitBtn7, f->BitBtn12, f->BitBtn8, f->BitBtn9,
                           f->BitBtn10, f->BitBtn11, f->MoveUp, f->MoveDown, f->StringGrid})
                      EXPECT_FALSE(c->Enabled()) << c->Name().str();
                  EXPECT_TRUE(f->ComboBox7->Enabled());
                  // The chosen index is the stored value: index 5 becomes KeyId 5, and index 3
                  // below becomes the group number "3".
                  user::Choose(f->ComboBox7, 5);
                  user::Choose(f->ComboBox8, 3);
                  f->CheckBox2->SetChecked(true);
                  user::Click(f->BitBtn1);
              }),
              mrOk);
    EXPECT_EQ(timer->HasKeyId, 1);
    EXPECT_EQ(timer->KeyId, 5);
    EXPECT_EQ(PropertyValue(timer, "分组号"), AnsiString("3"));
    EXPECT_EQ(PropertyValue(timer, "使用自锁功能"), AnsiString("是"));
    EXPECT_TRUE(Project()->CanUndo());
}

TEST_F(TimingsetTest, ANameConfirmedWithEnterIsOneStep) {
    // Name and content are made different on purpose. If the form compared the edit with the wrong
    // one of them, Enter without typing would count as a change.
    timer->Content = "别的内容";
    ASSERT_NE(timer->ItemName, timer->Content);
    EXPECT_EQ(Show([](TTimingSetForm* f) {
                  f->Edit1->SetFocus();
                  user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier, "\r");
              }),
              mrCancel);
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_EQ(Show([](TTimingSetForm* f) {
                  f->Edit1->SetFocus();
                  f->Edit1->SetText("新定时器");
                  user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier, "\r");
              }),
              mrOk);
    EXPECT_EQ(timer->ItemName, AnsiString("新定时器"));
    ASSERT_TRUE(Project()->Undo());
    EXPECT_NE(timer->ItemName, AnsiString("新定时器"));
    // Nothing is left to undo after one Undo, so confirming with Enter recorded the name once and
    // not twice.
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(TimingsetTest, NewTimersOpenTheDialog) {
    UseModel(15);
    // The timer is looked up again, because the member was taken in SetUp, before UseModel ran.
    EXPECT_EQ(objects[otTiming]->PropertyForm, TimingSetForm);
}

TEST_F(TimingsetTest, ScreenshotOfTheTimerDialog) {
    Show([](TTimingSetForm* f) {
        QImage image = f->Widget()->grab().toImage();
        EXPECT_TRUE(image.save(QString(M63_BINARY_DIR) + "/dialogs_timer_form.png"));
        // The second picture needs the tab of the codes in front, so the page is switched between
        // the two grabs.
        f->PageControl1->SetActivePageIndex(1);
        image = f->Widget()->grab().toImage();
        EXPECT_TRUE(image.save(QString(M63_BINARY_DIR) + "/dialogs_timer_form_codes.png"));
        user::Click(f->BitBtn2);
    });
}
} // namespace
