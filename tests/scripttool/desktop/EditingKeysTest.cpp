// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z in a focused text editor of the script tool undo
// and redo that editor's typing, while the project has a step of its own to redo.
#include "DesktopFixture.h"

#include <functional>

namespace {
struct EditorCase {
    const char* name;
    // Puts the focus in the editor, its caret at the end of its text.
    std::function<void()> open;
    std::function<QString()> text;
    const char* typed;
};

QString Shown(const AnsiString& text) {
    return vcl::ToQString(text);
}

void PrintTo(const EditorCase& c, std::ostream* os) {
    *os << c.name;
}

class EditingKeys : public DesktopFixture, public ::testing::WithParamInterface<EditorCase> {
protected:
    AnsiString KeyName() { return MyPrjData.FindSlot(1)->Key->Name; }
};

const EditorCase kEditors[] = {
    {"ScriptEditor",
     [] {
         DesktopFixture::ClickNode(7);
         QPlainTextEdit* editor = DesktopFixture::ScriptEditor();
         real::Click(editor->viewport(), editor->viewport()->rect().center());
         real::Key(Qt::Key_End, Qt::ControlModifier);
     },
     [] { return DesktopFixture::ScriptEditor()->toPlainText(); }, "ZZZ"},
    {"GridCellEditor",
     [] {
         DesktopFixture::ClickNode(6);
         real::DoubleClick(MainForm->CodeEdit, DesktopFixture::CellPoint(0, 1));
         ASSERT_TRUE(real::WaitUntil([] { return MainForm->CodeInput->Focused(); }));
         real::Key(Qt::Key_End);
     },
     [] { return Shown(MainForm->CodeInput->Text()); }, "ZZZ"},
    {"MemoryByteEdit",
     [] {
         DesktopFixture::ClickNode(4);
         DesktopFixture::ClickByte(3);
         real::Key(Qt::Key_End);
     },
     [] { return Shown(MainForm->MemoryEdit->Text()); }, "1"},
};

TEST_P(EditingKeys, TheEditorKeepsItsUndoAndRedoKeys) {
    const EditorCase& c = GetParam();
    real::BoxAnswers boxes;
    // A key and a script; the key renamed in the grid and the rename undone in the tree.
    real::Click(MainForm->ToolButton6);
    real::Click(MainForm->ToolButtonAddScript);
    ASSERT_EQ(MyTree.PrjHeader.KeyCount, 2);
    const AnsiString name = KeyName();
    ClickNode(6);
    real::DoubleClick(MainForm->CodeEdit, CellPoint(0, 1));
    ASSERT_TRUE(real::WaitUntil([] { return MainForm->CodeInput->Focused(); }));
    real::Key(Qt::Key_A, Qt::ControlModifier);
    real::Type(QStringLiteral("Alpha"));
    real::Key(Qt::Key_Return);
    ASSERT_EQ(KeyName(), "Alpha");
    ClickNode(6);
    real::Key(Qt::Key_Z, Qt::ControlModifier);
    real::Process();
    ASSERT_EQ(KeyName(), name);
    ASSERT_TRUE(MainForm->EditRedo->Enabled());

    c.open();
    const int selected = MainForm->SelectedIndex();
    const QString before = c.text();
    real::Type(QString::fromLatin1(c.typed));
    const QString typed = c.text();
    ASSERT_EQ(typed, before + QString::fromLatin1(c.typed));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString shows;
    } steps[] = {{Qt::Key_Z, Qt::ControlModifier, before},
                 {Qt::Key_Y, Qt::ControlModifier, typed},
                 {Qt::Key_Z, Qt::ControlModifier, before},
                 {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, typed}};
    for (const auto& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key | s.modifiers).toString().toStdString());
        real::Key(s.key, s.modifiers);
        real::Process();
        EXPECT_EQ(c.text(), s.shows);
        // The project's own redo stays where it was.
        EXPECT_EQ(KeyName(), name);
        EXPECT_EQ(MainForm->SelectedIndex(), selected);
    }
    real::Key(Qt::Key_Escape);
    real::Process();
    EXPECT_TRUE(boxes.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Editors, EditingKeys, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<EditorCase>& info) {
                             return std::string(info.param.name);
                         });
} // namespace
