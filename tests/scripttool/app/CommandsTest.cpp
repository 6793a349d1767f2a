// Which editing commands each context enables, and dedicated code mode.
#include "ScriptFixture.h"

using CommandsTest = ScriptFixture;

namespace {
// Sets every switched command to one state first.
void SetAll(TMainForm* f, bool on) {
    // BtnAdd and ToolButton6 are neither switched here nor shown by States; the tests that need
    // them check them directly.
    for (TMenuItem* m : {f->BtnRen, f->BtnDel, f->CodeDel, f->DelCode, f->CodeRen, f->RenCode,
                         f->CodeAdd, f->DelayAdd, f->DelayCode})
        m->SetEnabled(on);
    for (TControl* c : std::initializer_list<TControl*>{
             f->ToolButton7, f->ToolButton15, f->ToolButton16, f->ToolButton17, f->ToolButtonAddVar,
             f->ToolButtonDelVar, f->ToolButtonDebug})
        c->SetEnabled(on);
    f->EnableDeviceCodeBar(on);
    f->CodeMenu->SetAutoPopup(on);
}

// The states of the table's columns: pop-up, key rename, key delete, code delete
// (menu, pop-up item, button), code rename (menu, pop-up item), add (menu, button,
// device bar), delay add (menu, pop-up item), variables, debug.
AnsiString States(TMainForm* f) {
    // Where two controls share a digit, it is 1 only if both are enabled, so a pair that is half
    // on reads as 0. The device bar is represented by its first button.
    auto b = [](bool v) { return v ? '1' : '0'; };
    AnsiString s;
    s += b(f->CodeMenu->AutoPopup());
    s += b(f->BtnRen->Enabled());
    s += b(f->BtnDel->Enabled() && f->ToolButton7->Enabled());
    s += " ";
    s += b(f->CodeDel->Enabled());
    s += b(f->DelCode->Enabled());
    s += b(f->ToolButton17->Enabled());
    s += " ";
    s += b(f->CodeRen->Enabled());
    s += b(f->RenCode->Enabled());
    s += " ";
    s += b(f->CodeAdd->Enabled());
    s += b(f->ToolButton16->Enabled() && f->ToolButton15->Enabled());
    s += b(f->DeviceCodeButtons[0]->Enabled());
    s += " ";
    s += b(f->DelayAdd->Enabled());
    s += b(f->DelayCode->Enabled());
    s += " ";
    s += b(f->ToolButtonAddVar->Enabled() && f->ToolButtonDelVar->Enabled());
    s += b(f->ToolButtonDebug->Enabled());
    return s;
}
} // namespace

// Each context runs once from all on and once from all off, which tells a forced state from an
// untouched one. In context 0 the first group is 110 and then 010: the pop-up keeps what it had,
// key rename is switched on and key delete is switched off.
TEST_F(CommandsTest, ContextsAsTheTableSays) {
    AddKey();
    struct {
        int context, column;
        const char* fromOn;
        const char* fromOff;
    } cases[] = {
        {0, 0, "110 010 01 000 11 00", "010 000 00 000 00 00"},
        {1, 0, "000 010 01 000 11 00", "000 000 00 000 00 00"},
        {2, 0, "111 000 00 111 11 00", "111 000 00 000 00 00"},
        {3, 0, "111 000 11 111 11 00", "111 000 11 000 00 00"},
        {3, 1, "111 000 00 111 11 00", "111 000 00 000 00 00"},
        {4, 0, "111 111 11 111 11 00", "111 111 11 000 00 00"},
        {4, 2, "111 111 00 111 11 00", "111 111 00 000 00 00"},
        {5, 0, "111 111 11 111 11 11", "000 000 00 000 00 00"},
        {6, 0, "000 010 01 000 11 10", "000 000 00 000 00 10"},
        {7, 0, "111 000 00 000 00 01", "111 000 00 000 00 01"},
    };
    for (auto& c : cases) {
        // The column must be set before UpdateCommands, because it decides code rename. In
        // contexts 3 and 4 the rename digits are 11 at column 0 and 00 at the other column tested.
        Grid()->SetCol(c.column);
        SetAll(F(), true);
        MyPrjData.UpdateCommands(c.context);
        EXPECT_EQ(States(F()), c.fromOn) << c.context << " col " << c.column;
        SetAll(F(), false);
        MyPrjData.UpdateCommands(c.context);
        EXPECT_EQ(States(F()), c.fromOff) << c.context << " col " << c.column;
    }
}

// The run starts from all on, so each 0 is a command that was switched off. One string for all
// eight contexts shows that the mode decides and not the context.
TEST_F(CommandsTest, DedicatedModeLocksEveryEditingCommand) {
    AddKey();
    MyTree.CodeMode = 1;
    for (int context = 0; context <= 7; ++context) {
        SetAll(F(), true);
        MyPrjData.UpdateCommands(context);
        EXPECT_EQ(States(F()), "000 010 01 000 11 11") << context;
        EXPECT_FALSE(F()->BtnAdd->Enabled());
        EXPECT_FALSE(F()->ToolButton6->Enabled());
    }
    // A count of 0 leaves plenty of room for codes, so here only the mode can be what keeps the
    // add commands off.
    MyPrjData.UpdateCodeAddCommands(0);
    EXPECT_FALSE(F()->CodeAdd->Enabled());
    EXPECT_FALSE(F()->DeviceCodeButtons[0]->Enabled());
    MyTree.CodeMode = 0;
    EXPECT_FALSE(MyPrjData.LockEditing());
}

TEST_F(CommandsTest, AddCommandsFollowTheCounts) {
    // The counts are set directly to reach both sides of the limit without making thousands of
    // keys: 3999 keys is full, 3998 leaves room for one.
    MyTree.PrjHeader.KeyCount = 3999;
    MyPrjData.UpdateKeyAddCommand();
    EXPECT_FALSE(F()->BtnAdd->Enabled());
    EXPECT_FALSE(F()->ToolButton6->Enabled());
    MyTree.PrjHeader.KeyCount = 3998;
    MyPrjData.UpdateKeyAddCommand();
    EXPECT_TRUE(F()->BtnAdd->Enabled());

    // 599999 ms is 9 min 59 s 999 ms. At that total no delay can be added, but a code still can
    // while the key has 254 of them; at 255 both are off even with no delay.
    MyPrjData.DelayTotal = 599999;
    MyPrjData.UpdateCodeAddCommands(254);
    EXPECT_TRUE(F()->CodeAdd->Enabled());
    EXPECT_TRUE(F()->ToolButton16->Enabled());
    EXPECT_FALSE(F()->DelayAdd->Enabled());
    EXPECT_FALSE(F()->ToolButton15->Enabled());
    MyPrjData.DelayTotal = 0;
    MyPrjData.UpdateCodeAddCommands(254);
    EXPECT_TRUE(F()->DelayCode->Enabled());
    MyPrjData.UpdateCodeAddCommands(255);
    EXPECT_FALSE(F()->AddCode->Enabled());
    EXPECT_FALSE(F()->ToolButton15->Enabled());
    EXPECT_FALSE(F()->DeviceCodeButtons[16]->Enabled());
}

TEST_F(CommandsTest, ContextFourWidensTheChannelColumn) {
    AddKey();
    // The width starts at 40 so that a call that does nothing would be noticed.
    Grid()->SetColWidths(2, 40);
    MyPrjData.UpdateCommands(4);
    EXPECT_EQ(Grid()->ColWidths(2), F()->DlyEdit->Width());
}

TEST_F(CommandsTest, FitColumns) {
    // Without alNone the alignment could override the widths set below.
    Grid()->SetAlign(alNone);
    Grid()->SetColWidths(0, 100);
    Grid()->SetColWidths(1, 60);
    Grid()->SetWidth(600);
    int cw = Grid()->ClientWidth();
    MyPrjData.FitColumns();
    // Column 1 is raised from 60 to 80, and the last column takes the rest: 100 + 80 + 80 plus one
    // pixel for each of the four columns is 264.
    const int wide[4] = {100, 80, 80, cw - 264};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Grid()->ColWidths(i), wide[i]) << i;
        EXPECT_EQ(MyPrjData.ColumnWidths[i], wide[i]) << i;
    }
    // When the grid is too narrow for that, the columns share it evenly, again less one pixel
    // each.
    Grid()->SetWidth(200);
    cw = Grid()->ClientWidth();
    MyPrjData.FitColumns();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Grid()->ColWidths(i), cw / 4 - 1) << i;
}

TEST_F(CommandsTest, MenusAndButtonsRunTheirCommands) {
    F()->BtnAdd->Click();
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 1);
    F()->ToolButton6->Click();
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    F()->ToolButtonAddScript->Click();
    EXPECT_EQ(MyTree.ViewMode, ViewScript);
    F()->ToolButton5->Click();
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    F()->ToolButton8->Click();
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 3);
    // Each of the six clicks adds one row to the two fixed ones, giving 8.
    Select(6);
    F()->PushCode->Click();
    F()->DelayCode->Click();
    F()->ToolButton16->Click();
    F()->ToolButton15->Click();
    F()->CtlCodeAdd->Click();
    F()->DelayAdd->Click();
    EXPECT_EQ(Key(1).RowCount, 8);
    // The answer must be queued before the click, since the question is asked and answered inside
    // it.
    dialogs.AnswerMessageBox(IDYES);
    F()->ToolButton17->Click();
    EXPECT_EQ(Key(1).RowCount, 7);
    Select(5);
    F()->ToolButtonAddVar->Click();
    EXPECT_EQ(FirstFreeVariable(MyTree), 1);
    At(0, 1);
    dialogs.AnswerMessageBox(IDYES);
    F()->ToolButtonDelVar->Click();
    EXPECT_EQ(FirstFreeVariable(MyTree), 0);
    Select(6);
    dialogs.AnswerMessageBox(IDYES);
    F()->BtnDel->Click();
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
}
