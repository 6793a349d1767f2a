// Closing the property dialogs as a person does: Cancel and Escape with and
// without changes ask the close question once each, No keeps the dialog open
// and editable, Yes closes it with nothing applied; OK applies one undo step.
#include "Buttonset.h"
#include "Clockset.h"
#include "EventsFixture.h"
#include "Prontoccf.h"
#include "Projectset.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
// The wording the boxes are counted by, so it has to match the dialogs' question character for
// character.
const QString kDiscard = QStringLiteral("已经修改了设置！，放弃吗？");

// One row of the table below: how to open a dialog, find it, change it and cancel it. The members
// are plain function pointers, so the lambdas filling them capture nothing and take what they need
// from their arguments or from the global forms.
struct DialogCase {
    const char* name;
    // Opens the dialog modally the way the program does; returns its modal
    // result when the caller gets it, else -1.
    int (*open)(EventsFixture& f);
    // Asked for when the test runs, not stored as a pointer: the table is filled at program start,
    // while SetUp creates the forms later.
    TForm* (*form)();
    // A field whose typing is a change, the text typed and the Cancel button.
    TControl* (*field)(TForm* form);
    // Goes through fromLatin1, so only Latin-1 characters may stand here.
    const char* typed;
    TControl* (*cancel)(TForm* form);
};

// The lambdas of the table cast the fixture down to this class to reach OpenObject and the two
// objects, which is why those are public. The cast holds because only tests of this suite pass
// themselves to open.
class DialogClose : public EventsFixture, public ::testing::WithParamInterface<DialogCase> {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        NewProjectWithPage();
        button = Add("MMNewKeyStoke", 40, 60);
        clock = Add("MMNewTime", 40, 160);
    }

public:
    // Opens the object's dialog by a double click on it.
    int OpenObject(Object* object) {
        // ADD_FAILURE is used since the ASSERT macros return without a value and do not compile in
        // a function returning int.
        if (object == nullptr) {
            ADD_FAILURE() << "no object";
            return -1;
        }
        // The middle of the object is hit: with Left 40 and Width 30 the click goes to x = 55. The
        // dialog's modal result stays with the program's own handler, hence the -1 below.
        DoubleClickPage(object->Left + object->Width / 2, object->Top + object->Height / 2);
        return -1;
    }

    Object* button = nullptr;
    Object* clock = nullptr;
};

// The text a field shows.
QString TextOf(TControl* field) {
    // The control's own widget is tried first, then an edit inside it. Without any known edit the
    // result is an empty string.
    QWidget* w = field->Widget();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(w))
        return e->toPlainText();
    // Returns in its first pass, so it takes the first plain text edit below the widget, if there
    // is one.
    for (auto* e : w->findChildren<QPlainTextEdit*>())
        return e->toPlainText();
    return QString();
}

// The names become the last part of the test names, so they must be unique and made of letters and
// digits.
const DialogCase kCases[] = {
    {"TouchButton",
     [](EventsFixture& f) {
         return static_cast<DialogClose&>(f).OpenObject(static_cast<DialogClose&>(f).button);
     },
     [] { return static_cast<TForm*>(ButtonForm); },
     [](TForm* d) -> TControl* { return static_cast<TButtonForm*>(d)->Edit1; }, "x",
     [](TForm* d) -> TControl* { return static_cast<TButtonForm*>(d)->BitBtn2; }},
    {"Clock",
     [](EventsFixture& f) {
         return static_cast<DialogClose&>(f).OpenObject(static_cast<DialogClose&>(f).clock);
     },
     [] { return static_cast<TForm*>(ClockSetForm); },
     [](TForm* d) -> TControl* { return static_cast<TClockSetForm*>(d)->Edit1; }, "x",
     [](TForm* d) -> TControl* { return static_cast<TClockSetForm*>(d)->BitBtn2; }},
    {"Project",
     [](EventsFixture& f) {
         // The dialog is opened directly here, so the project is first made the current item by
         // hand.
         f.Project()->CurrentItem = f.Project();
         return PrjSetForm->ShowModal();
     },
     [] { return static_cast<TForm*>(PrjSetForm); },
     [](TForm* d) -> TControl* { return static_cast<TPrjSetForm*>(d)->Edit2; }, "x",
     [](TForm* d) -> TControl* { return static_cast<TPrjSetForm*>(d)->BitBtn2; }},
    {"HexInput", [](EventsFixture&) { return ProntoCCFForm->ShowModal(); },
     [] { return static_cast<TForm*>(ProntoCCFForm); },
     [](TForm* d) -> TControl* { return static_cast<TProntoCCFForm*>(d)->Memo1; }, "0000 ",
     [](TForm* d) -> TControl* { return static_cast<TProntoCCFForm*>(d)->BitBtn2; }},
};

// Everything the person does runs in the Later callback while open is still inside the modal
// dialog; the checks after open see the state once it has closed.
TEST_P(DialogClose, CancelAndEscapeWithChangesAskOnceEach) {
    const DialogCase& c = GetParam();
    const int undoBefore = UndoSteps();
    TForm* dialog = c.form();
    QString before;
    bool stillOpenAfterNo = false;
    // Answers are used up in order: No meets the question after Cancel, Yes the one after Escape.
    boxes.Answer(QStringLiteral("否"));
    boxes.Answer(QStringLiteral("是"));
    // Must be set up before open, which does not return until these steps have closed the dialog.
    real::Later steps([&] { return ShownAndActive(dialog); },
                      [&] {
                          TControl* field = c.field(dialog);
                          real::Click(field);
                          real::Type(QString::fromLatin1(c.typed));
                          real::Click(c.cancel(dialog));
                          real::Process(50);
                          EXPECT_EQ(boxes.Count(kDiscard), 1) << "Cancel";
                          stillOpenAfterNo = dialog->Visible();
                          // Still editable: what is typed arrives.
                          real::Click(field);
                          // Read after the second click, so the comparison below sees the effect
                          // of the new key alone and not that of the first typing.
                          before = TextOf(field);
                          // Moves the caret to the end and drops a selection, so the 1 is added to
                          // the text instead of replacing it.
                          real::Key(Qt::Key_End);
                          real::Type(QStringLiteral("1"));
                          EXPECT_NE(TextOf(field), before);
                          real::Key(Qt::Key_Escape);
                      });
    int result = c.open(*this);
    real::Process(100);
    // Without this, steps that never ran would show up as misleading failures in the checks below.
    ASSERT_TRUE(steps.Done());
    EXPECT_TRUE(stillOpenAfterNo);
    EXPECT_EQ(boxes.Count(kDiscard), 2) << "Cancel, then Escape";
    // The total equals the count of the close question, which proves that no other box came up in
    // between.
    EXPECT_EQ(boxes.Texts().size(), 2u) << ::testing::PrintToString(boxes.Texts());
    EXPECT_FALSE(dialog->Visible());
    // Only the dialogs opened through ShowModal in the table give a result; those opened by a
    // double click give -1.
    if (result != -1)
        EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(UndoSteps(), undoBefore);
}

// No answer is queued, as no box may appear. Both ways of closing use the same form in one test,
// so the second opening also shows that the first one left no change behind.
TEST_P(DialogClose, CancelAndEscapeWithoutChangesAskNothing) {
    const DialogCase& c = GetParam();
    TForm* dialog = c.form();
    for (bool escape : {true, false}) {
        real::Later close([&] { return ShownAndActive(dialog); },
                          [&] {
                              if (escape)
                                  real::Key(Qt::Key_Escape);
                              else
                                  real::Click(c.cancel(dialog));
                          });
        int result = c.open(*this);
        real::Process(50);
        ASSERT_TRUE(close.Done()) << (escape ? "Escape" : "Cancel");
        EXPECT_FALSE(dialog->Visible());
        if (result != -1)
            EXPECT_EQ(result, mrCancel);
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

// Gives names such as Dialogs/DialogClose.CancelAndEscapeWithoutChangesAskNothing/Clock in place
// of a bare index.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogClose, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             return std::string(info.param.name);
                         });

using DialogOk = EventsFixture;

TEST_F(DialogOk, OkInTheTouchButtonDialogAppliesOneUndoStep) {
    NewProjectWithPage();
    Object* button = Add("MMNewKeyStoke", 40, 60);
    ASSERT_NE(button, nullptr);
    // A copy of the name, since the object's own changes when OK applies the dialog.
    const AnsiString oldName = button->ItemName;
    const int undoBefore = UndoSteps();
    real::Later steps([] { return ShownAndActive(ButtonForm); },
                      [] {
                          real::Click(ButtonForm->Edit1);
                          // With the caret at the end the z is appended, which the check for
                          // oldName + "z" relies on.
                          real::Key(Qt::Key_End);
                          real::Type(QStringLiteral("z"));
                          real::Click(ButtonForm->BitBtn1);
                      });
    DoubleClickPage(button->Left + button->Width / 2, button->Top + button->Height / 2);
    real::Process(50);
    ASSERT_TRUE(steps.Done());
    EXPECT_FALSE(ButtonForm->Visible());
    // Exactly one more: the whole dialog is undone in a single step.
    EXPECT_EQ(UndoSteps(), undoBefore + 1);
    EXPECT_EQ(button->ItemName, oldName + "z");
    EXPECT_TRUE(boxes.Texts().empty());
}
} // namespace
