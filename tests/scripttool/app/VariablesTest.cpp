// The variables list: adding, deleting, editing and declaring to the compiler.
#include "ScriptFixture.h"
#include "bcompile.h"

#include <vector>

using VariablesTest = ScriptFixture;

namespace {
// The slot must hold a variable: the pointer is dereferenced without a check, so an index past the
// last used slot is not allowed.
SingleVariable& Var(int i) {
    return *MyTree.Variables[i].Variable;
}
} // namespace

TEST_F(VariablesTest, NamesTakeTheFirstFreeNumber) {
    for (int i = 0; i < 3; ++i)
        F()->VarAddClick(nullptr);
    EXPECT_EQ(Var(0).Name, "Var0000");
    EXPECT_EQ(Var(1).Name, "Var0001");
    EXPECT_EQ(Var(2).Name, "Var0002");
    // Three variables and the header row. Cells are given as column, row, so variable i stands in
    // row i + 1, with its name in column 0 and its value in column 1.
    EXPECT_EQ(Grid()->RowCount(), 4);
    EXPECT_EQ(Cell(0, 2), "Var0001");
    EXPECT_EQ(Cell(1, 2), "0x00000000");
    EXPECT_EQ(MyTree.Modified, 1);
    EXPECT_FALSE(MyPrjData.CanUndo());

    // The number is taken from the names in use, not from the position: renaming the second
    // variable frees Var0001, which the fourth one then gets.
    Var(1).Name = "Level";
    F()->VarAddClick(nullptr);
    EXPECT_EQ(Var(3).Name, "Var0001");
}

TEST_F(VariablesTest, DeleteMovesTheOthersUp) {
    for (int i = 0; i < 3; ++i)
        F()->VarAddClick(nullptr);
    // Cleared so that the check at the end shows the delete itself setting it.
    MyTree.Modified = 0;
    At(0, 1);
    dialogs.AnswerMessageBox(IDNO);
    F()->ToolButtonDelVarClick(nullptr);
    EXPECT_EQ(LastBox(), "确定要删除变量：Var0000");
    EXPECT_EQ(FirstFreeVariable(MyTree), 3);
    At(0, 1);
    dialogs.AnswerMessageBox(IDYES);
    F()->ToolButtonDelVarClick(nullptr);
    EXPECT_EQ(FirstFreeVariable(MyTree), 2);
    EXPECT_EQ(Var(0).Name, "Var0001");
    EXPECT_EQ(Var(1).Name, "Var0002");
    EXPECT_EQ(Grid()->RowCount(), 3);
    EXPECT_EQ(Cell(0, 1), "Var0001");
    EXPECT_EQ(MyTree.Modified, 1);
    // An index without a variable deletes nothing.
    dialogs.Clear();
    MyPrjData.DeleteVariable(-1);
    // Two variables are left, at 0 and 1, so 2 is the first index behind them.
    MyPrjData.DeleteVariable(2);
    EXPECT_EQ(Boxes(), 0);
}

// The list takes the 1008 variables the compiler can number after its 16 system
// variables (byte-code indexes 0-1023), and a script compiles over all of them.
TEST_F(VariablesTest, TheListTakesWhatTheCompileTakes) {
    // Fills the slots directly and leaves one free. The names v0 to v1006 do not have the Var0000
    // form, so the click below still gets number 0000 in slot 1007.
    for (int i = 0; i < 1007; ++i) {
        MyTree.Variables[i].VariableState = StateUsed;
        MyTree.Variables[i].Variable = std::make_unique<SingleVariable>();
        MyTree.Variables[i].Variable->Name = "v" + IntToStr(i);
    }
    F()->VarAddClick(nullptr);
    EXPECT_EQ(Boxes(), 0);
    EXPECT_EQ(Var(1007).Name, "Var0000");
    F()->VarAddClick(nullptr);
    EXPECT_EQ(LastBox(), "变量表已满，不能添加新的变量");
    EXPECT_EQ(dialogs.MessageBoxes().back().Caption, "系统警告");
    EXPECT_EQ(FirstFreeVariable(MyTree), 1008);

    F()->ToolButtonAddScriptClick(nullptr);
    // Uses the last and the first variable of the full list, and writes Var0000 in capitals
    // because the compiler matches names without regard to case.
    MyPrjData.FindSlot(1)->Script->Source = "VAR0000 = v0 + 1";
    std::vector<uint8_t> body;
    dialogs.Clear();
    EXPECT_TRUE(MyPrjData.BuildDownloadBody(body, "out.PDC"));
    EXPECT_EQ(Boxes(), 0);
}

TEST_F(VariablesTest, EditingValuesAndNames) {
    F()->VarAddClick(nullptr);
    MyTree.Modified = 0;
    At(1, 1);
    MyPrjData.EditVariableCell(1, 1);
    EXPECT_EQ(MyPrjData.EditText, "0x00000000");
    EXPECT_EQ(F()->CodeInput->Text(), "0x00000000");
    EXPECT_EQ(MyPrjData.InputKind, 1);
    EXPECT_EQ(F()->CodeInput->MaxLength(), 32);
    EXPECT_TRUE(MyPrjData.StoreVariableEntry("0x10", 1, 1));
    EXPECT_EQ(Var(0).InitialValue, 16);
    EXPECT_EQ(Cell(1, 1), "0x00000010");
    EXPECT_EQ(MyTree.Modified, 1);
    // Negative values are kept signed and shown in two's complement: -2 becomes 0xFFFFFFFE.
    EXPECT_TRUE(MyPrjData.StoreVariableEntry("-2", 1, 1));
    EXPECT_EQ(Cell(1, 1), "0xFFFFFFFE");

    EXPECT_FALSE(MyPrjData.StoreVariableEntry("1.5", 1, 1));
    EXPECT_EQ(LastBox(), "输入的控制码错误，请按输入规则输入控制码");
    // A refused entry leaves the old value in place and locks the input to its node and row. The
    // next accepted entry sets InputAccepted back to 1.
    EXPECT_EQ(MyPrjData.InputAccepted, 0);
    EXPECT_EQ(MyPrjData.LockedNode, 5);
    EXPECT_EQ(MyPrjData.LockedRow, 1);
    EXPECT_EQ(Var(0).InitialValue, -2);

    // The editor takes an empty name; DeclareVariables is what refuses it, as the last case of the
    // next test shows.
    EXPECT_TRUE(MyPrjData.StoreVariableEntry("", 0, 1));
    EXPECT_EQ(Var(0).Name, "");
    EXPECT_EQ(MyPrjData.InputAccepted, 1);
}

TEST_F(VariablesTest, DeclareGivesEachNameTheNextVariable) {
    // The result is the number of names declared, or -1 as soon as one is refused: a leading
    // digit, a repeated name, one that differs only in case, SYSTICK, or an empty name.
    struct {
        std::vector<const char*> names;
        int result;
    } cases[] = {
        {{}, 0},
        {{"a", "b", "Count"}, 3},
        {{"a", "9lives"}, -1},
        {{"Level", "Level"}, -1},
        {{"Level", "LEVEL"}, -1},
        {{"SYSTICK"}, -1},
        {{"x", ""}, -1},
    };
    for (auto& c : cases) {
        // The slots keep their contents between cases, so names of a longer case would otherwise
        // be declared again in a shorter one.
        for (VariableSlot& v : MyTree.Variables) {
            v.VariableState = StateFree;
            v.Variable.reset();
        }
        for (size_t i = 0; i < c.names.size(); ++i) {
            MyTree.Variables[i].VariableState = StateUsed;
            MyTree.Variables[i].Variable = std::make_unique<SingleVariable>();
            MyTree.Variables[i].Variable->Name = c.names[i];
        }
        bc_init();
        EXPECT_EQ(MyPrjData.DeclareVariables(), c.result) << c.names.size();
        if (c.result >= 0) {
            // Counting starts behind the 16 system variables: three names give 19, an empty list
            // 16.
            EXPECT_EQ(bc_state.variable_count, 16 + c.result);
        }
        bc_close();
    }
}
