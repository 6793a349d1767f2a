// The project record's reset, the project tree and what selecting a node shows.
#include "ScriptFixture.h"

using ProjectTest = ScriptFixture;

// Each field starts out with a value that differs from its default, so a reset that skips one
// fails here. MemoryImage goes the other way: the 0x5A written at index 7 must still be there
// afterwards.
TEST_F(ProjectTest, ResetGivesTheNewProjectAndKeepsTheMemoryImage) {
    MyTree.MemoryImage[7] = 0x5A;
    MyTree.PrjHeader.ProjectName = "x";
    MyTree.Ports[1][0] = 3;
    MyTree.CodeMode = 1;
    MyTree.Modified = 1;
    MyTree.SlotNameCounter = 77;
    MyTree.WriteFileName = "a.DSC";
    MyTree.Variables[0].VariableState = StateUsed;
    MyPrjData.InputAccepted = 0;
    MyPrjData.CloseConfirmed = 1;
    ResetProject(MyTree);
    const PrjHeaderRecord& h = MyTree.PrjHeader;
    EXPECT_EQ(h.ProjectName, "新建工程");
    EXPECT_EQ(h.Version, "5.00");
    EXPECT_EQ(h.KeyCount, 0);
    EXPECT_EQ(h.HeaderWord, 0xFFFF);
    EXPECT_EQ(h.DeviceAddress, 1);
    EXPECT_EQ(MyTree.DeviceSerial[0], 0x08);
    EXPECT_EQ(MyTree.DeviceSerial[1], 5);
    EXPECT_EQ(MyTree.DeviceInterface, 1);
    // Both ports come back with the same defaults as the device itself: 0x08, 5 and interface 1.
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(MyTree.Ports[p][0], 0x08);
        EXPECT_EQ(MyTree.Ports[p][1], 5);
        EXPECT_EQ(MyTree.PortInterfaces[p], 1);
    }
    EXPECT_EQ(MyTree.CodeMode, 0);
    EXPECT_EQ(MyTree.Modified, 0);
    EXPECT_EQ(MyTree.ViewMode, ViewProject);
    EXPECT_EQ(MyTree.SlotNameCounter, 1);
    EXPECT_TRUE(MyTree.WriteFileName.IsEmpty());
    EXPECT_EQ(MyTree.Variables[0].VariableState, StateFree);
    EXPECT_EQ(MyTree.Slots[SlotCount - 1].SlotState, StateFree);
    EXPECT_EQ(MyTree.MemoryImage[7], 0x5A);
    // These two flags belong to MyPrjData, not to the MyTree passed in, so a reset also puts the
    // editor's own state back: entries are accepted again and no close is confirmed.
    EXPECT_EQ(MyPrjData.InputAccepted, 1);
    EXPECT_EQ(MyPrjData.CloseConfirmed, 0);
    EXPECT_EQ(Grid()->RowCount(), 256);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(Grid()->ColWidths(c), 128);
}

TEST_F(ProjectTest, ResetFreesTheRecords) {
    AddKey();
    F()->ToolButtonAddScriptClick(nullptr);
    MyPrjData.AddVariable();
    // Slot 0 must hold a record before the reset. Otherwise the checks below would pass without
    // anything having been freed.
    ASSERT_TRUE(MyTree.Slots[0].Key || MyTree.Slots[0].Script);
    ResetProject(MyTree);
    // The bound is inclusive because the table has one more entry, at index SlotCount, and that
    // one must hold no record either.
    for (int i = 0; i <= SlotCount; ++i) {
        EXPECT_FALSE(MyTree.Slots[i].Key) << i;
        EXPECT_FALSE(MyTree.Slots[i].Script) << i;
    }
    EXPECT_FALSE(MyTree.Variables[0].Variable);
}

TEST_F(ProjectTest, NewTreeHasSixNodesWithTheVariablesSelected) {
    // SetUp has already built the tree. These six fixed nodes take indexes 0 to 5, so the slot
    // with ordinal n is shown at node n + 5, which is what the fixture's AddKey and Store count
    // on.
    ASSERT_EQ(Nodes(), 6);
    const char* texts[] = {"新建工程", "串口设置", "串口01", "串口02", "内存", "变量"};
    const int levels[] = {0, 1, 2, 2, 1, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(NodeText(i), texts[i]);
        EXPECT_EQ(F()->TreeView->Items()->Item(i)->Level(), levels[i]);
    }
    EXPECT_EQ(F()->SelectedIndex(), 5);
    EXPECT_EQ(MyTree.ViewMode, ViewVariables);
    EXPECT_EQ(Grid()->RowCount(), 1);
    EXPECT_EQ(Cell(0, 0), "变量名");
    EXPECT_EQ(Cell(1, 0), "初始值");
}

TEST_F(ProjectTest, DeletedSlotsLeaveNoNode) {
    for (int i = 0; i < 3; ++i)
        AddKey();
    ASSERT_EQ(Nodes(), 9);
    // The slot is marked by hand and stays in the table as a gap until something squeezes it out.
    // The tree and FindSlot both pass over it, so Key(2) now means Slots[2], the key named 按键003.
    MyTree.Slots[1].SlotState = StateDeleted;
    MyTree.Slots[1].Key.reset();
    BuildProjectTree(MyTree);
    ASSERT_EQ(Nodes(), 8);
    EXPECT_EQ(NodeText(6), Key(1).Name);
    EXPECT_EQ(NodeText(7), Key(2).Name);
    EXPECT_EQ(Key(2).Name, "按键003");
    // The third key was selected at node 8, which is gone after the rebuild. The selection ends on
    // the last node left.
    EXPECT_EQ(F()->SelectedIndex(), 7);
}

TEST_F(ProjectTest, NodesShowTheirViews) {
    AddKey();
    F()->ToolButtonAddScriptClick(nullptr);
    // Each case gives a node, the view and row count it must bring up, and one cell to compare. A
    // null text skips the cell check. Node 6 is the key and node 7 the script, and the project's
    // key total of 2 counts them both.
    struct {
        int node;
        uint8_t view;
        int rows;
        int column, row;
        const char* text;
    } cases[] = {
        {0, ViewProject, 4, 1, 1, "新建工程"}, {0, ViewProject, 4, 0, 3, "按键总数"},
        {0, ViewProject, 4, 1, 3, "2"},        {1, ViewSerial, 2, 0, 1, ""},
        {2, ViewSerial, 6, 1, 4, "9600"},      {3, ViewSerial, 6, 1, 3, "8 位"},
        {3, ViewSerial, 6, 1, 1, "无校验位"},  {3, ViewSerial, 6, 1, 5, "RS-232"},
        {4, ViewMemory, 8, 0, 0, nullptr},     {5, ViewVariables, 1, 0, 0, "变量名"},
        {6, ViewKey, 4, 3, 1, "001"},          {6, ViewKey, 4, 1, 2, "按下代码"},
        {6, ViewKey, 4, 2, 3, "COM_1"},        {7, ViewScript, 5, 1, 1, "脚本002"},
        {7, ViewScript, 5, 1, 4, "10000"},
    };
    for (auto& c : cases) {
        // Another slot's node is shown first, so that selecting the node under test is a real
        // change of view and no grid content can be left over from the case before. Node 6 is
        // reached from 7, the others from 6.
        Select(c.node == 6 ? 7 : 6);
        Select(c.node);
        EXPECT_EQ(MyTree.ViewMode, c.view) << c.node;
        EXPECT_EQ(Grid()->RowCount(), c.rows) << c.node;
        if (c.text != nullptr) {
            EXPECT_EQ(Cell(c.column, c.row), c.text) << c.node << " " << c.column << "," << c.row;
        }
        // The cursor starts on the first row below the headings. The variables view has a single
        // row here, so its cursor can only be on row 0.
        EXPECT_EQ(Grid()->Row(), c.rows > 1 ? 1 : 0) << c.node;
        EXPECT_EQ(Grid()->Col(), 0) << c.node;
    }
}

TEST_F(ProjectTest, NewKeyShowsFourRows) {
    AddKey();
    // The table is written row by row, while Cell takes the column first, hence the swapped
    // indexes below. Grid row 0 has the headings, row 1 the key itself, and code row i is shown at
    // grid row i + 2.
    const char* rows[4][4] = {{"名  称", "类  型", "通  道", "内  容"},
                              {"按键001", "按键ID", "", "001"},
                              {"按下代码", "按下代码", "COM_1", ""},
                              {"重发代码", "重发代码", "COM_1", ""}};
    ASSERT_EQ(Grid()->RowCount(), 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Cell(c, r), rows[r][c]) << c << "," << r;
}

TEST_F(ProjectTest, RefusedEntryKeepsTheNode) {
    AddKey();
    // With InputAccepted at 0 the tree must not leave the node in LockedNode: selecting 0 ends on
    // node 6 again and the key view stays.
    MyPrjData.InputAccepted = 0;
    MyPrjData.LockedNode = 6;
    Select(0);
    EXPECT_EQ(F()->SelectedIndex(), 6);
    EXPECT_EQ(MyTree.ViewMode, ViewKey);
    // LockedNode is still 6 here. Once the entry is accepted it no longer holds the selection
    // back.
    MyPrjData.InputAccepted = 1;
    Select(0);
    EXPECT_EQ(F()->SelectedIndex(), 0);
}
