// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z in a focused text field of a designer dialog undo
// and redo that field's typing, single-line or multi-line.
#include "Buttonset.h"
#include "EventsFixture.h"
#include "Prontoccf.h"
#include "Projectset.h"
#include "Textinput.h"

#include <QKeySequence>
#include <functional>
#include <ostream>

namespace {
// Declared early because the two types need each other: the case's opener takes the fixture, and
// the fixture takes the case as its parameter type.
class EditingKeys;

// One text field to be tested. It holds functions instead of form pointers because the table is
// filled during static initialisation, while the forms are looked up when a test runs.
struct FieldCase {
    const char* name;
    // Opens the dialog modally the way the program does.
    void (*open)(EditingKeys& f);
    TForm* (*form)();
    TControl* (*field)(TForm* form);
    const char* typed;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class EditingKeys : public EventsFixture, public ::testing::WithParamInterface<FieldCase> {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        NewProjectWithPage();
        button = Add("MMNewKeyStoke", 40, 60);
    }

public:
    // Public because the openers in the table are plain lambdas outside the class.
    Object* button = nullptr;
};

const FieldCase kFields[] = {
    {"ButtonNameEdit",
     [](EditingKeys& f) {
         ASSERT_NE(f.button, nullptr);
         // Aims at the middle of the button: its left and top edges plus half its width and
         // height.
         f.DoubleClickPage(f.button->Left + f.button->Width / 2,
                           f.button->Top + f.button->Height / 2);
     },
     [] { return static_cast<TForm*>(ButtonForm); },
     [](TForm* d) -> TControl* { return static_cast<TButtonForm*>(d)->Edit1; }, "ZZZ"},
    {"ProjectNameEdit",
     [](EditingKeys& f) {
         f.Project()->CurrentItem = f.Project();
         PrjSetForm->ShowModal();
     },
     [] { return static_cast<TForm*>(PrjSetForm); },
     [](TForm* d) -> TControl* { return static_cast<TPrjSetForm*>(d)->Edit2; }, "ZZZ"},
    {"CaptionMemo",
     [](EditingKeys&) {
         AnsiString text = "caption";
         TextInputDialog->Execute(text, MainForm->Font());
     },
     [] { return static_cast<TForm*>(TextInputDialog); },
     [](TForm* d) -> TControl* { return static_cast<TTextInputDialog*>(d)->Memo1; }, "ZZZ"},
    {"HexCodeMemo", [](EditingKeys&) { ProntoCCFForm->ShowModal(); },
     [] { return static_cast<TForm*>(ProntoCCFForm); },
     [](TForm* d) -> TControl* { return static_cast<TProntoCCFForm*>(d)->Memo1; }, "0000 "},
};

TEST_P(EditingKeys, TheFieldKeepsItsUndoAndRedoKeys) {
    const FieldCase& c = GetParam();
    // The project's undo steps are counted before and after, so a key that slipped past the field
    // to the project's own undo would be noticed.
    const int steps = UndoSteps();
    QString before, typed;
    std::vector<QString> shown;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Z, Qt::ControlModifier},
                {Qt::Key_Y, Qt::ControlModifier},
                {Qt::Key_Z, Qt::ControlModifier},
                {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}};
    // Has to be set up before the dialog is opened, since opening blocks until the dialog closes.
    // The steps run from inside that modal loop, once the form is shown and active, and they write
    // to locals of this still running test.
    real::Later inside([&c] { return ShownAndActive(c.form()); },
                       [&] {
                           TForm* form = c.form();
                           TControl* field = c.field(form);
                           real::Click(field);
                           // Puts the caret at the end, so the typed text is appended and the
                           // later comparison with before + typed holds.
                           real::Key(Qt::Key_End);
                           before = TextOf(field);
                           real::Type(QString::fromLatin1(c.typed));
                           typed = TextOf(field);
                           for (const auto& k : keys) {
                               real::Key(k.key, k.modifiers);
                               real::Process();
                               shown.push_back(TextOf(field));
                           }
                           // Ends the modal loop so that the opener returns.
                           real::ForceClose(form->Widget());
                       });
    c.open(*this);
    real::Process(50);
    // Checked first, because without the inner steps the recorded texts would all be empty.
    ASSERT_TRUE(inside.Done());
    ASSERT_EQ(typed, before + QString::fromLatin1(c.typed));
    // The four keys are undo, redo, undo, redo. One undo must take back the whole typed run: for
    // "ZZZ" the field goes straight back to its earlier text, not to "ZZ".
    const std::vector<QString> expected = {before, typed, before, typed};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(UndoSteps(), steps);
}

INSTANTIATE_TEST_SUITE_P(Fields, EditingKeys, ::testing::ValuesIn(kFields),
                         [](const ::testing::TestParamInfo<FieldCase>& info) {
                             // Becomes part of the test's name, so the names in the table may hold
                             // only letters, digits and underscores.
                             return std::string(info.param.name);
                         });
} // namespace
