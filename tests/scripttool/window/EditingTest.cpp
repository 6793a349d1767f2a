/*
 * Tests the in-place editors of the grid: opening one over a cell, then storing, refusing or
 * dropping the entry, and what that does to the tree and the commands. Entries go from the editor
 * into the project model (key, script or variable) and from there back into the grid, so both are
 * compared. A refused entry clears InputAccepted, which holds the selected tree node until the
 * text is corrected. Tree index and slot number differ by 5: slot 1 is the node with index 6.
 */
#include "WindowFixture.h"

namespace {
const char* const BadCode = "输入的控制码错误，请按输入规则输入控制码";
}

using EditingTest = WindowFixture;

TEST_F(EditingTest, ANewKeyShowsItsFourRows) {
    AddKey();
    ASSERT_EQ(Grid()->RowCount(), 4);
    const char* const rows[4][4] = {{"名  称", "类  型", "通  道", "内  容"},
                                    {"按键001", "按键ID", "", "001"},
                                    {"", "按下代码", "COM_1", ""},
                                    {"", "重发代码", "COM_1", ""}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The table leaves the names of the two code rows blank as placeholders, so column 0
            // is compared in rows 0 and 1 only.
            if (r < 2 || c != 0) {
                EXPECT_EQ(Cell(c, r), rows[r][c]) << c << "," << r;
            }
        }
}

TEST_F(EditingTest, DoubleClickOpensTheRightEditor) {
    const int n = AddKey();
    struct {
        int c, r;
        bool opens;
    } cases[] = {{1, 1, false}, {1, 2, false}, {2, 1, false}, {3, 1, true},
                 {0, 1, true},  {0, 2, true},  {3, 2, true},  {2, 2, true}};
    // Hidden before each case, or an editor left open by the case before would pass for one opened
    // by this double click.
    for (auto& c : cases) {
        Input()->Hide();
        Open(c.c, c.r);
        EXPECT_EQ(Input()->Visible(), c.opens) << c.c << "," << c.r;
    }
    // The key-id cell offers the key's own id first.
    Input()->Hide();
    Open(3, 1);
    EXPECT_EQ(Input()->Text(), "001");
    (void)n;
}

TEST_F(EditingTest, ATypedCodeIsStoredInNormalForm) {
    const int n = AddKey();
    Open(3, 2);
    ASSERT_TRUE(Input()->Visible());
    // The lone digit 1 is padded to 01, the comma becomes a space and the quoted text is taken
    // over as it is.
    Input()->SetText("1 a2,\"x\"");
    Press(Input(), Qt::Key_Return);
    EXPECT_FALSE(Input()->Visible());
    // Digits keep the case they were typed in.
    EXPECT_EQ(Key(n).CodeRows[0].Content, "01 a2 \"x\"");
    EXPECT_EQ(Cell(3, 2), "01 a2 \"x\"");
    EXPECT_EQ(MyTree.Modified, 1);
    EXPECT_EQ(Boxes(), 0);
}

TEST_F(EditingTest, ABadCodeKeepsTheEditorAndTheNode) {
    const int n = AddKey();
    Open(3, 2);
    Input()->SetText("12 zz");
    Press(Input(), Qt::Key_Return);
    ASSERT_EQ(Boxes(), 1);
    EXPECT_EQ(LastBox(), BadCode);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统警告");
    EXPECT_TRUE(Input()->Visible());
    EXPECT_EQ(Input()->SelStart(), MyPrjData.CaretPos);
    // Offset 3, counted from 0, is the first z of "12 zz": the caret goes to where the reading
    // failed.
    EXPECT_EQ(MyPrjData.CaretPos, 3);
    // Leaving the editor refuses the entry and locks the tree.
    F()->CodeInputExit(Input());
    EXPECT_EQ(Boxes(), 2);
    EXPECT_EQ(MyPrjData.InputAccepted, 0);
    EXPECT_TRUE(Input()->Visible());
    // With InputAccepted at 0 the selection of node 4 does not hold; the tree stays on the key,
    // whose stored code is still empty.
    Select(4);
    EXPECT_EQ(F()->SelectedIndex(), n + 5);
    EXPECT_EQ(MyTree.ViewMode, ViewKey);
    EXPECT_EQ(Key(n).CodeRows[0].Content, "");
    // Corrected, it is stored and the tree is free again.
    Input()->SetText("12");
    F()->CodeInputExit(Input());
    EXPECT_EQ(MyPrjData.InputAccepted, 1);
    // A hex byte is stored with a space after it, so a code ending in one keeps a trailing space;
    // a code ending in a quoted text has none.
    EXPECT_EQ(Key(n).CodeRows[0].Content, "12 ");
    Select(4);
    EXPECT_EQ(F()->SelectedIndex(), 4);
}

TEST_F(EditingTest, EscapeRestoresTheText) {
    const int n = AddKey();
    Open(0, 2);
    const AnsiString before = Input()->Text();
    Input()->SetText("changed");
    Press(Input(), Qt::Key_Escape);
    EXPECT_FALSE(Input()->Visible());
    EXPECT_EQ(Input()->Text(), before);
    EXPECT_EQ(Key(n).CodeRows[0].Name, before);
    // Hiding an editor can be followed by its exit handler. That late exit must not store anything
    // after Escape.
    F()->CodeInputExit(Input());
    EXPECT_EQ(Key(n).CodeRows[0].Name, before);
}

TEST_F(EditingTest, TheDelayListsAndTheStoredText) {
    const int n = AddKey();
    At(0, 3);
    F()->DelayAddClick(nullptr);
    ASSERT_EQ(Grid()->RowCount(), 5);
    Open(3, 4);
    ASSERT_TRUE(F()->DlyEdit->Visible());
    EXPECT_EQ(F()->MSlt->Items()->Count(), 10);
    EXPECT_EQ(F()->SSlt->Items()->Count(), 60);
    // Entry 1 is 020 and the last, entry 50, is 999: fifty steps of 20 would give 1000, which no
    // longer fits three digits.
    EXPECT_EQ(F()->MSSlt->Items()->Count(), 51);
    EXPECT_EQ(F()->MSSlt->Items()->Strings(50), "999");
    // The lists are chosen from only.
    user::Type(F()->SSlt, "7");
    user::Choose(F()->MSlt, 1);
    user::Choose(F()->SSlt, 5);
    user::Choose(F()->MSSlt, 1);
    F()->DlyEditExit(F()->DlyEdit);
    EXPECT_FALSE(F()->DlyEdit->Visible());
    // Indexes 1, 5 and 1 give 1 minute, 05 seconds and 020 milliseconds. The 7 typed into the
    // seconds list left no trace.
    EXPECT_EQ(Key(n).CodeRows[2].Content, "1 分 05 秒 020 毫秒");
    EXPECT_EQ(Cell(3, 4), "1 分 05 秒 020 毫秒");
}

TEST_F(EditingTest, UpAndDownStoreTheEntryAndMove) {
    const int n = AddKey();
    Open(3, 2);
    // Up and Down leave the cell only in an editor that takes typed text; InputKind 0 is the
    // list-only kind, checked further down.
    ASSERT_NE(MyPrjData.InputKind, 0);
    Input()->SetText("11");
    Press(Input(), Qt::Key_Down);
    EXPECT_EQ(Key(n).CodeRows[0].Content, "11 ");
    EXPECT_EQ(Grid()->Row(), 3);
    EXPECT_FALSE(Input()->Visible());
    Open(3, 3);
    Input()->SetText("22");
    Press(Input(), Qt::Key_Up);
    EXPECT_EQ(Key(n).CodeRows[1].Content, "22 ");
    EXPECT_EQ(Key(n).CodeRows[0].Content, "11 ");
    EXPECT_EQ(Grid()->Row(), 2);
    // From the last row Down wraps to row 1.
    Open(3, 3);
    Input()->SetText("33");
    Press(Input(), Qt::Key_Down);
    EXPECT_EQ(Key(n).CodeRows[1].Content, "33 ");
    // The key has grid rows 0 to 3. Row 0 is the header, so the wrap from row 3 goes to row 1.
    EXPECT_EQ(Grid()->Row(), 1);
}

TEST_F(EditingTest, AListOnlyEditorSwallowsTypedKeys) {
    AddKey();
    Open(2, 2);
    ASSERT_EQ(MyPrjData.InputKind, 0);
    const AnsiString before = Input()->Text();
    // InputKind 0 means the value must come from the list, so x and y must not reach the text.
    user::Type(Input(), "xy");
    EXPECT_EQ(Input()->Text(), before);
}

TEST_F(EditingTest, NoEditorInDedicatedMode) {
    const int n = AddKey();
    // The mode is set in the model directly; the key is selected afterwards so that the view and
    // the commands are brought up to date with it.
    MyTree.CodeMode = 1;
    Select(n + 5);
    for (auto cell : {std::pair{3, 2}, {0, 2}, {3, 1}, {2, 2}}) {
        Open(cell.first, cell.second);
        EXPECT_FALSE(Input()->Visible()) << cell.first << "," << cell.second;
    }
    EXPECT_FALSE(F()->ToolButton16->Enabled());
    EXPECT_FALSE(F()->DeviceCodeButtons[0]->Enabled());
}

TEST_F(EditingTest, ANarrowWindowGivesQuarterWidths) {
    AddKey();
    Grid()->SetWidth(200);
    MyPrjData.FitColumns();
    // Too narrow for the normal layout, the grid is shared out evenly, with one pixel taken off
    // each column.
    const int quarter = Grid()->ClientWidth() / 4 - 1;
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(Grid()->ColWidths(c), quarter) << c;
    Grid()->SetWidth(600);
    Grid()->SetColWidths(0, 100);
    Grid()->SetColWidths(1, 90);
    MyPrjData.FitColumns();
    EXPECT_EQ(Grid()->ColWidths(2), 80);
    // Columns 0 and 1 keep their widths, column 2 gets 80 and the last takes the rest, less one
    // pixel per column. A client width of 600 would leave 600 - 100 - 90 - 80 - 4 = 326.
    EXPECT_EQ(Grid()->ColWidths(3), Grid()->ClientWidth() - 100 - 90 - 80 - 4);
}

TEST_F(EditingTest, EscapeInTheRunTimeEditorKeepsTheValue) {
    F()->ToolButtonAddScriptClick(nullptr);
    const int n = F()->SelectedIndex() - 5;
    ScriptButton& script = *MyPrjData.FindSlot(n)->Script;
    const uint16_t before = script.MaxRunTime;
    Open(1, 4);
    ASSERT_TRUE(Input()->Visible());
    user::Choose(Input(), 5);
    Press(Input(), Qt::Key_Escape);
    F()->CodeInputExit(Input());
    EXPECT_EQ(script.MaxRunTime, before);
    // MaxRunTime is kept in hundreds of what the cell shows: a stored 5 reads as 500.
    EXPECT_EQ(Cell(1, 4), IntToStr(before * 100));
}

TEST_F(EditingTest, APendingEntryIsStoredBeforeAddKey) {
    const int n = AddKey();
    Open(0, 2);
    Input()->SetText("Press");
    // The add command moves the selection to a new key, so the open entry must be stored in the
    // old key first.
    F()->BtnAddClick(nullptr);
    EXPECT_EQ(Key(n).CodeRows[0].Name, "Press");
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    EXPECT_FALSE(Input()->Visible());
}

TEST_F(EditingTest, AnEntryThatCannotBeStoredCancelsTheAdd) {
    F()->VarAddClick(nullptr);
    Open(1, 1);
    ASSERT_TRUE(Input()->Visible());
    Input()->SetText("not a number");
    // The answers are used in the order they are queued: OK closes the refusal, then No declines
    // to give up the entry, which cancels the add.
    dialogs.AnswerMessageBox(IDOK);
    dialogs.AnswerMessageBox(IDNO);
    F()->VarAddClick(nullptr);
    ASSERT_EQ(Boxes(), 2);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, BadCode);
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, "放弃编辑的内容码!");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Caption, "系统警告");
    // Two rows are the header and the first variable, so the second one was not added.
    EXPECT_EQ(Grid()->RowCount(), 2);
    // Yes goes on with the command.
    dialogs.AnswerMessageBox(IDOK);
    dialogs.AnswerMessageBox(IDYES);
    // Shown again so that the command finds an entry pending and asks once more.
    Input()->Show();
    F()->VarAddClick(nullptr);
    EXPECT_EQ(Grid()->RowCount(), 3);
}

TEST_F(EditingTest, TheScriptTextIsStored) {
    F()->ToolButtonAddScriptClick(nullptr);
    const int n = F()->SelectedIndex() - 5;
    // Adding the script already marked the project as modified; cleared here, the flag can only
    // come from the text change.
    MyTree.Modified = 0;
    F()->SynEdit->SetText("print 1\r\nend");
    EXPECT_EQ(MyPrjData.FindSlot(n)->Script->Source, "print 1\r\nend");
    EXPECT_EQ(MyTree.Modified, 1);
    // Showing a script does not count as an edit.
    Select(4);
    MyTree.Modified = 0;
    Select(n + 5);
    EXPECT_EQ(F()->SynEdit->Text(), "print 1\r\nend");
    EXPECT_EQ(MyTree.Modified, 0);
}

TEST_F(EditingTest, VariableValuesAreReadAsNumbers) {
    F()->VarAddClick(nullptr);
    Open(1, 1);
    ASSERT_TRUE(Input()->Visible());
    EXPECT_EQ(Input()->Text(), "0x00000000");
    Input()->SetText("0x10");
    Press(Input(), Qt::Key_Return);
    // The 0x prefix makes the entry hexadecimal: 0x10 is stored as 16 and shown padded to eight
    // digits.
    EXPECT_EQ(MyTree.Variables[0].Variable->InitialValue, 16);
    EXPECT_EQ(Cell(1, 1), "0x00000010");
    Open(1, 1);
    Input()->SetText("zz");
    F()->CodeInputExit(Input());
    EXPECT_EQ(LastBox(), BadCode);
    EXPECT_TRUE(Input()->Visible());
    EXPECT_EQ(MyPrjData.InputAccepted, 0);
    EXPECT_EQ(MyTree.Variables[0].Variable->InitialValue, 16);
}

TEST_F(EditingTest, CtrlVPastesInTheTreeAndTheGrid) {
    const int n = AddKey();
    F()->Copy1Click(nullptr);
    Press(F()->TreeView, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    Select(n + 5);
    Key(n).CodeRows[0].Content = "AA ";
    At(0, 2);
    F()->CopyC1Click(nullptr);
    ASSERT_EQ(CodeCopyStruct.Valid, 1);
    At(0, 3);
    Press(Grid(), Qt::Key_V, Qt::ControlModifier);
    // The stored copy keeps its trailing space, while the cell text is compared without it.
    EXPECT_EQ(Key(n).CodeRows[1].Content, "AA ");
    EXPECT_EQ(Cell(3, 3), "AA");
}

TEST_F(EditingTest, GridClickChoosesTheCommandContext) {
    const int n = AddKey();
    // Row 2 is the press code, one of the key's two fixed rows, so delete stays disabled there.
    // The row added next lands in row 4 and can be deleted and renamed.
    At(0, 4 - 2);
    F()->CodeEditClick(Grid());
    EXPECT_TRUE(F()->CodeDel->Enabled() == false);
    F()->CtlCodeAddClick(nullptr);
    At(0, 4);
    F()->CodeEditClick(Grid());
    EXPECT_TRUE(F()->CodeDel->Enabled());
    EXPECT_TRUE(F()->CodeRen->Enabled());
    Select(5);
    F()->CodeEditClick(Grid());
    EXPECT_TRUE(F()->ToolButtonAddVar->Enabled());
    (void)n;
}

TEST_F(EditingTest, EnterInTheGridStartsAnEdit) {
    const int n = AddKey();
    At(0, 2);
    Press(Grid(), Qt::Key_Return);
    ASSERT_TRUE(Input()->Visible());
    EXPECT_EQ(Input()->Text(), Key(n).CodeRows[0].Name);
    Press(Input(), Qt::Key_Escape);
    // Column 1 holds the row's type and has no editor, so Enter does no more there than a double
    // click.
    At(1, 2);
    Press(Grid(), Qt::Key_Return);
    EXPECT_FALSE(Input()->Visible());
}
