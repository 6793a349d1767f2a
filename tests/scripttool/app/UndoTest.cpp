// Undo and redo of key and script edits.
#include "ScriptFixture.h"

using UndoTest = ScriptFixture;

// The project starts with six nodes, so the new key is node 6 and its pasted copy node 7. Undo
// takes back the paste alone: slot 2 becomes empty while the first key stays.
TEST_F(UndoTest, AddThenUndoAndRedo) {
    AddKey();
    F()->CtlCodeAddClick(nullptr);
    Select(6);
    F()->Copy1Click(nullptr);
    F()->Paste1Click(nullptr);
    ASSERT_EQ(Nodes(), 8);
    EXPECT_TRUE(F()->ToolButton5->Enabled());
    EXPECT_FALSE(F()->ToolButton8->Enabled());
    F()->ToolButton5Click(nullptr);
    EXPECT_EQ(Nodes(), 7);
    EXPECT_EQ(MyPrjData.FindSlot(2), nullptr);
    EXPECT_TRUE(F()->ToolButton8->Enabled());
    F()->ToolButton8Click(nullptr);
    ASSERT_EQ(Nodes(), 8);
    EXPECT_EQ(NodeText(7), "按键001");
    // A new key has two rows and the added one makes three, so index 2 is the added row. The copy
    // keeps its source's key name but gets a KeyId of its own.
    EXPECT_EQ(Key(2).RowCount, 3);
    EXPECT_EQ(Key(2).KeyId, 2);
    EXPECT_EQ(Key(2).CodeRows[2].Name, "代码001");
}

TEST_F(UndoTest, DeleteThenUndoBringsTheKeyBackInPlace) {
    AddKey();
    AddKey();
    AddKey();
    Key(2).Name = "中";
    Key(2).KeyId = 33;
    Select(7);
    F()->CtlCodeAddClick(nullptr);
    // Queued before the click, because the delete asks its question while the click is still
    // running.
    dialogs.AnswerMessageBox(IDYES);
    F()->BtnDelClick(nullptr);
    ASSERT_EQ(Nodes(), 8);
    F()->ToolButton5Click(nullptr);
    ASSERT_EQ(Nodes(), 9);
    EXPECT_EQ(NodeText(7), "中");
    EXPECT_EQ(Key(2).KeyId, 33);
    EXPECT_EQ(Key(2).RowCount, 3);
    EXPECT_EQ(Key(3).Name, "按键003");
    F()->ToolButton8Click(nullptr);
    EXPECT_EQ(Nodes(), 8);
    // The redo closes the gap again, so the third key moves from slot 3 back to slot 2.
    EXPECT_EQ(Key(2).Name, "按键003");
}

TEST_F(UndoTest, ChangeRestoresTheWholeKeyAndTheGridRow) {
    const int n = AddKey();
    F()->CtlCodeAddClick(nullptr);
    F()->CtlCodeAddClick(nullptr);
    At(3, 5);
    ASSERT_TRUE(Store(3, 5, "AA"));
    // Leaves the key, so that the undo has to select its node again and put the grid on the
    // changed row. Grid row 5 shows CodeRows[3], an offset of two.
    Select(5);
    F()->ToolButton5Click(nullptr);
    EXPECT_EQ(F()->SelectedIndex(), 6);
    EXPECT_EQ(Key(n).CodeRows[3].Content, "");
    EXPECT_EQ(Grid()->Row(), 5);
    F()->ToolButton5Click(nullptr);
    EXPECT_EQ(Key(n).RowCount, 3);
    F()->ToolButton8Click(nullptr);
    F()->ToolButton8Click(nullptr);
    EXPECT_EQ(Key(n).RowCount, 4);
    EXPECT_EQ(Key(n).CodeRows[3].Content, "AA ");
    EXPECT_EQ(Cell(3, 5), "AA");
    EXPECT_FALSE(F()->ToolButton8->Enabled());
}

TEST_F(UndoTest, SixtyThreeOfSeventyChangesCanBeUndone) {
    const int n = AddKey();
    F()->CtlCodeAddClick(nullptr);
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE(Store(3, 4, IntToHex(i, 2)));
    EXPECT_EQ(MyPrjData.DoBuffer.Count, 63);
    int undos = 0;
    // The limit of 100 ends the loop even if CanUndo stays true.
    while (MyPrjData.CanUndo() && undos < 100) {
        F()->ToolButton5Click(nullptr);
        ++undos;
    }
    EXPECT_EQ(undos, 63);
    EXPECT_FALSE(F()->ToolButton5->Enabled());
    // 70 stores less 63 undos leave the first seven, i = 0 to 6, so the content is "06 ". The
    // older steps, adding the key and the row, have dropped out of the ring.
    EXPECT_EQ(Key(n).CodeRows[2].Content, IntToHex(6, 2) + " ");
}

TEST_F(UndoTest, AChangeAfterAnUndoDropsTheRedo) {
    const int n = AddKey();
    F()->CtlCodeAddClick(nullptr);
    Store(3, 4, "01");
    Store(3, 4, "02");
    F()->ToolButton5Click(nullptr);
    EXPECT_TRUE(F()->ToolButton8->Enabled());
    Store(3, 4, "03");
    EXPECT_FALSE(F()->ToolButton8->Enabled());
    EXPECT_FALSE(MyPrjData.CanRedo());
    F()->ToolButton5Click(nullptr);
    // "03" was stored on top of "01", because "02" had been undone, so this undo returns to "01".
    EXPECT_EQ(Key(n).CodeRows[2].Content, "01 ");
}

TEST_F(UndoTest, ResetEmptiesTheRing) {
    AddKey();
    ASSERT_TRUE(MyPrjData.CanUndo());
    ResetProject(MyTree);
    EXPECT_FALSE(MyPrjData.CanUndo());
    EXPECT_FALSE(MyPrjData.CanRedo());
    EXPECT_FALSE(F()->ToolButton5->Enabled());
}

TEST_F(UndoTest, ScriptChangesToo) {
    F()->ToolButtonAddScriptClick(nullptr);
    Store(1, 1, "新名");
    F()->ToolButton5Click(nullptr);
    EXPECT_EQ(Script(1).Name, "脚本001");
    // The undo has to restore the tree node's text along with the script's name.
    EXPECT_EQ(NodeText(6), "脚本001");
    F()->ToolButton8Click(nullptr);
    EXPECT_EQ(Script(1).Name, "新名");
}
