/*
 * Clicks the device-code buttons of the main window and checks three places at once: the grid, the
 * key's CodeRows behind it and the Modified flag. AddKey gives a key with two code rows, shown
 * below the header and the key-id row, so CodeRows[i] stands in grid row i + 2 and a first added
 * row is CodeRows[2] in row 4.
 */
#include "DeviceData.h"
#include "WindowFixture.h"

using DeviceCodesTest = WindowFixture;

TEST_F(DeviceCodesTest, ComTwoInsertsAnEmptyRow) {
    const int n = AddKey();
    At(0, 3);
    user::Click(F()->DeviceCodeButtons[1]);
    ASSERT_EQ(Grid()->RowCount(), 5);
    EXPECT_EQ(Cell(1, 4), "代码");
    EXPECT_EQ(Cell(2, 4), "COM_2");
    EXPECT_EQ(Cell(3, 4), "");
    const CodeDef& row = Key(n).CodeRows[2];
    EXPECT_EQ(row.RowKind, KindSerialCode);
    // Channel counts from 0, so COM_2 is 1.
    EXPECT_EQ(row.Channel, 1);
    EXPECT_EQ(MyTree.Modified, 1);
}

TEST_F(DeviceCodesTest, RelayOnInsertsOnAndOneUndoRemovesIt) {
    const int n = AddKey();
    At(0, 3);
    // Relay 1 on: the first button of ToolBar11.
    F()->DeviceCodeButtons[24]->Click();
    ASSERT_EQ(Grid()->RowCount(), 5);
    EXPECT_EQ(Cell(3, 4), "On");
    EXPECT_EQ(Key(n).CodeRows[2].RowKind, KindRelay);
    EXPECT_EQ(Key(n).CodeRows[2].KeptRelay, "On");
    // The second click inserts above the first row instead of changing it: On moves to row 5. Each
    // undo then takes back one insertion, the newest first.
    F()->DeviceCodeButtons[32]->Click();
    EXPECT_EQ(Cell(3, 4), "Off");
    EXPECT_EQ(Cell(3, 5), "On");
    F()->ToolButton5Click(nullptr);
    EXPECT_EQ(Grid()->RowCount(), 5);
    EXPECT_EQ(Cell(3, 4), "On");
    F()->ToolButton5Click(nullptr);
    EXPECT_EQ(Grid()->RowCount(), 4);
    EXPECT_EQ(Key(n).RowCount, 2);
}

TEST_F(DeviceCodesTest, NothingOnANodeThatIsNoKey) {
    const int n = AddKey();
    for (int index : {0, 1, 4, 5}) {
        Select(index);
        MyTree.Modified = 0;
        for (int b : {0, 1, 16})
            F()->DeviceCodeButtons[b]->Click();
        EXPECT_EQ(Key(n).RowCount, 2) << index;
        EXPECT_EQ(MyTree.Modified, 0) << index;
    }
}

TEST_F(DeviceCodesTest, TheBarFollowsTheCommandState) {
    AddKey();
    F()->EnableDeviceCodeBar(false);
    for (TToolButton* b : F()->DeviceCodeButtons)
        EXPECT_FALSE(b->Enabled());
    F()->EnableDeviceCodeBar(true);
    for (TToolButton* b : F()->DeviceCodeButtons)
        EXPECT_TRUE(b->Enabled());
    F()->ToolButtonAddScriptClick(nullptr);
    EXPECT_FALSE(F()->DeviceCodeButtons[0]->Enabled());
}
