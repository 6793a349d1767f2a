// Cells of the key-code grid: the editors' lists and what storing an entry does.
#include "CodeText.h"
#include "DeviceData.h"
#include "ScriptFixture.h"

using CellsTest = ScriptFixture;

namespace {
// Entries are joined with a bar after each, so one comparison covers both their order and where
// the list stops. The loop also ends at the list's own end: asking for 20 entries of an 11-entry
// list gives 11, which proves nothing follows them.
AnsiString Lines(TComboBox* c, int from, int count) {
    AnsiString text;
    for (int i = from; i < from + count && i < c->Items()->Count(); ++i)
        text += c->Items()->Strings(i) + "|";
    return text;
}

// Rows 2-255 in use, a delay of 10 ms first: 255 device rows.
void FillFullKey(BtnDef& key) {
    // The rows are written straight into the key, past the add commands and their limits. Callers
    // then select node 5 and node 6 again, so the grid is filled anew from the changed key.
    for (int i = 2; i < 256; ++i) {
        CodeDef& row = key.CodeRows[i];
        row.RowState = StateUsed;
        row.RowKind = i == 2 ? KindDelay : KindSerialCode;
        row.Content = i == 2 ? MakeDelayText(0, 0, 10) : AnsiString("01 ");
    }
    // RowCount includes the two fixed rows 0 and 1, so rows up to index 255 make 256.
    key.RowCount = 256;
}
} // namespace

// Run times are entered and shown in units of 100, with 999 as the highest stored value. The 1200
// set directly is shown as 99900, and an entry of 150000 would be 1500 but is stored as 999.
TEST_F(CellsTest, ScriptRunTimeAndIds) {
    F()->ToolButtonAddScriptClick(nullptr);
    Script(1).MaxRunTime = 1200;
    Select(5);
    Select(6);
    EXPECT_EQ(Cell(1, 4), "99900");
    EXPECT_TRUE(Store(1, 4, "99900"));
    EXPECT_EQ(Script(1).MaxRunTime, 999);
    EXPECT_TRUE(Store(1, 4, "150000"));
    EXPECT_EQ(Script(1).MaxRunTime, 999);

    // An end id below the start is raised to it: with start 9, the entry 005 stores 9 and the cell
    // shows 009.
    Script(1).StartId = 9;
    EXPECT_TRUE(Store(1, 3, "005"));
    EXPECT_EQ(Script(1).EndId, 9);
    EXPECT_EQ(Cell(1, 3), "009");

    // A handler name stands for one id and not for a range, so storing it as the start moves the
    // end to 0xF100 as well.
    EXPECT_TRUE(Store(1, 2, "Second Handler"));
    EXPECT_EQ(Script(1).StartId, 0xF100);
    EXPECT_EQ(Script(1).EndId, 0xF100);
    EXPECT_EQ(Cell(1, 3), "Second Handler");

    // With a numeric start, a handler name is not taken as the end, and EndId reads 12 like the
    // start.
    EXPECT_TRUE(Store(1, 2, "012"));
    EXPECT_TRUE(Store(1, 3, "Uart1 Handler"));
    EXPECT_EQ(Script(1).EndId, 12);
    EXPECT_TRUE(Store(1, 1, "开机"));
    EXPECT_EQ(Script(1).Name, "开机");
    EXPECT_EQ(NodeText(6), "开机");
    EXPECT_EQ(MyTree.Modified, 1);
}

// The key holds id 1, so 001 must be missing from the list. The script's current start comes first
// and is the selected entry.
TEST_F(CellsTest, ScriptFieldListsOfferHandlersAndRunTimes) {
    AddKey();
    F()->ToolButtonAddScriptClick(nullptr);
    Script(2).StartId = 0xF100;
    At(1, 2);
    MyPrjData.ScriptFieldEdit(1, 2, 2);
    TComboBox* c = F()->CodeInput;
    EXPECT_TRUE(c->Visible());
    EXPECT_EQ(MyPrjData.EditText, "Second Handler");
    EXPECT_EQ(Lines(c, 0, 4), "Second Handler|IO_1 Handler|Uart1 Handler|Uart2 Handler|");
    EXPECT_EQ(c->Items()->IndexOf("Second Handler"), 0);
    EXPECT_EQ(c->Items()->Strings(9), "002");
    EXPECT_EQ(c->Items()->IndexOf("001"), -1);
    EXPECT_EQ(c->ItemIndex(), 0);

    // A handler start offers no end id.
    c->Hide();
    At(1, 3);
    MyPrjData.ScriptFieldEdit(1, 3, 2);
    EXPECT_FALSE(c->Visible());

    // The end list repeats the current end in front, then runs from the start id to 3999: 3995,
    // then 3990 to 3999, 11 entries in all.
    Script(2).StartId = 3990;
    Script(2).EndId = 3995;
    MyPrjData.ScriptFieldEdit(1, 3, 2);
    EXPECT_EQ(Lines(c, 0, 20), "3995|3990|3991|3992|3993|3994|3995|3996|3997|3998|3999|");
    // The first entry is again the current value, a MaxRunTime of 100 shown as 10000.
    At(1, 4);
    MyPrjData.ScriptFieldEdit(1, 4, 2);
    EXPECT_EQ(c->Items()->Count(), 29);
    EXPECT_EQ(Lines(c, 0, 4), "10000|0|100|200|");
    EXPECT_EQ(c->Items()->Strings(28), "90000");
}

// Key 2 is offered its own id 002 first, then the free ids. Id 1 belongs to the other key, so 3 to
// 3999 remain, which are 3997 entries.
TEST_F(CellsTest, KeyIdListAndKeyRow) {
    AddKey();
    AddKey();
    At(3, 1);
    MyPrjData.EditKeyId(2);
    TComboBox* c = F()->CodeInput;
    EXPECT_EQ(Lines(c, 0, 3), "002|003|004|");
    EXPECT_EQ(c->Items()->Count(), 1 + 3997);
    EXPECT_TRUE(Store(3, 1, "007"));
    EXPECT_EQ(Key(2).KeyId, 7);
    // Tree node 6 holds ordinal 1, so the new name of key 2 must appear at node 7 as well as in
    // the grid.
    EXPECT_TRUE(Store(0, 1, "音量+"));
    EXPECT_EQ(Key(2).Name, "音量+");
    EXPECT_EQ(NodeText(7), "音量+");
    EXPECT_EQ(Cell(0, 1), "音量+");
}

// Node 3 edits Ports[1] and node 2 Ports[0]. The stored baud value is the list index plus 2: index
// 3 for 9600 gives 5, and index 7 for 115200 gives 9.
TEST_F(CellsTest, PortSettings) {
    Select(3);
    At(1, 4);
    MyPrjData.PortSettingChoices(4, 3);
    TComboBox* c = F()->CodeInput;
    EXPECT_EQ(c->ItemIndex(), 3);
    EXPECT_EQ(c->Text(), "9600");
    EXPECT_TRUE(Store(1, 4, "9600", 3));
    EXPECT_EQ(MyTree.Ports[1][1], 5);
    struct {
        int row, index;
        uint8_t settings, baud, interface;
        const char* shown;
    } cases[] = {{1, 2, 0x0A, 5, 1, "偶校验"},
                 {2, 1, 0x0E, 5, 1, "2-停止位"},
                 {4, 7, 0x0E, 9, 1, "115200"},
                 {5, 0, 0x0E, 9, 0, "RS-485"},
                 {3, 0, 0x0E, 9, 0, "7 位"}};
    // The cases build on each other, so their order matters. Even parity turns 0x08 into 0x0A and
    // two stop bits make it 0x0E. The last case asks for 7 data bits and must leave all three
    // values as they were.
    for (auto& k : cases) {
        Store(1, k.row, k.shown, k.index);
        EXPECT_EQ(MyTree.Ports[1][0], k.settings) << k.row;
        EXPECT_EQ(MyTree.Ports[1][1], k.baud) << k.row;
        EXPECT_EQ(MyTree.PortInterfaces[1], k.interface) << k.row;
    }
    EXPECT_EQ(MyTree.Ports[0][0], 0x08);
    // Leaving the node and coming back redraws the cells from the stored bytes, so the texts
    // checked are not just those that were typed.
    Select(2);
    Select(3);
    EXPECT_EQ(Cell(1, 1), "偶校验");
    EXPECT_EQ(Cell(1, 2), "2-停止位");
    EXPECT_EQ(Cell(1, 3), "8 位");
    EXPECT_EQ(Cell(1, 4), "115200");
}

// Grid row 4 shows CodeRows[2], an offset of 2. Switching the target from COM to IR empties the
// content because no IR code was ever entered, yet the serial text is kept and returns with COM_1.
TEST_F(CellsTest, TargetsKeepTheCodeOfEachKind) {
    const int n = AddKey();
    F()->CtlCodeAddClick(nullptr);
    ASSERT_TRUE(Store(3, 4, "1 2"));
    EXPECT_EQ(Key(n).CodeRows[2].Content, "01 02 ");
    ASSERT_TRUE(Store(2, 4, "IR_1"));
    EXPECT_EQ(Key(n).CodeRows[2].RowKind, KindIrCode);
    EXPECT_EQ(Key(n).CodeRows[2].Content, "");
    EXPECT_EQ(Cell(3, 4), "无有效红外码");
    ASSERT_TRUE(Store(2, 4, "COM_1"));
    EXPECT_EQ(Key(n).CodeRows[2].RowKind, KindSerialCode);
    EXPECT_EQ(Key(n).CodeRows[2].Content, "01 02 ");
    EXPECT_EQ(Cell(3, 4), "01 02");
    // The fixed rows keep their press or repeat role when the target changes; only the serial or
    // IR half of the kind follows it. IR_USER is channel 255, while COM_2 is channel 1 because
    // channels count from 0.
    ASSERT_TRUE(Store(2, 2, "IR_USER"));
    EXPECT_EQ(Key(n).CodeRows[0].RowKind, KindIrPress);
    EXPECT_EQ(Key(n).CodeRows[0].Channel, 255);
    ASSERT_TRUE(Store(2, 3, "COM_2"));
    EXPECT_EQ(Key(n).CodeRows[1].RowKind, KindSerialRepeat);
    EXPECT_EQ(Key(n).CodeRows[1].Channel, 1);
    // An unknown target name is not an error for Store, but the row keeps its old target and kind.
    ASSERT_TRUE(Store(2, 4, "nowhere"));
    EXPECT_EQ(Cell(2, 4), "COM_1");
    EXPECT_EQ(Key(n).CodeRows[2].RowKind, KindSerialCode);
}

TEST_F(CellsTest, CodeCellsGoIntoTheHistory) {
    const int n = AddKey();
    F()->CtlCodeAddClick(nullptr);
    // CodeValid is set by hand, as the live check that normally sets it does not run here. The
    // history keeps the text as typed, a,b, while the row gets the bytes 0a 0b.
    MyPrjData.CodeValid = 1;
    ASSERT_TRUE(Store(3, 4, "a,b"));
    EXPECT_EQ(Key(n).CodeRows[2].Content, "0a 0b ");
    EXPECT_EQ(Key(n).CodeRows[2].KeptSerial, "0a 0b ");
    EXPECT_EQ(MyPrjData.HistoryCount, 1);
    EXPECT_EQ(MyPrjData.CodeHistory[0], "a,b");
    ASSERT_TRUE(Store(3, 4, ""));
    EXPECT_EQ(Key(n).CodeRows[2].Content, "");
    // An empty name is replaced by the default one, whereas an empty code is stored as empty.
    ASSERT_TRUE(Store(0, 4, ""));
    EXPECT_EQ(Key(n).CodeRows[2].Name, "代码001");
    ASSERT_TRUE(Store(0, 4, "开"));
    EXPECT_EQ(Key(n).CodeRows[2].Name, "开");

    At(3, 4);
    MyPrjData.StartCellEdit(3, 4, n);
    EXPECT_EQ(MyPrjData.InputKind, 2);
    EXPECT_EQ(F()->CodeInput->Items()->Strings(0), "a,b");
}

TEST_F(CellsTest, RelayCells) {
    const int n = AddKey();
    F()->DeviceCodeButtonClick(24);
    At(3, 4);
    MyPrjData.StartCellEdit(3, 4, n);
    EXPECT_EQ(MyPrjData.InputKind, 0);
    EXPECT_EQ(F()->CodeInput->Items()->Count(), 2);
    // The match depends on case: ON is not On and so becomes Off, as does the x stored below.
    EXPECT_TRUE(MyPrjData.CheckCellText("ON"));
    EXPECT_EQ(MyPrjData.EditText, "Off");
    ASSERT_TRUE(Store(3, 4, "x"));
    EXPECT_EQ(Key(n).CodeRows[2].Content, "Off");
    EXPECT_EQ(Key(n).CodeRows[2].KeptRelay, "Off");
}

TEST_F(CellsTest, DelayCells) {
    const int n = AddKey();
    F()->DelayAddClick(nullptr);
    At(3, 4);
    MyPrjData.StartCellEdit(3, 4, n);
    EXPECT_TRUE(F()->DlyEdit->Visible());
    EXPECT_EQ(F()->MSlt->Items()->Count(), 10);
    EXPECT_EQ(F()->SSlt->Items()->Count(), 60);
    EXPECT_EQ(F()->MSSlt->Items()->Count(), 51);
    EXPECT_EQ(F()->MSSlt->Items()->Strings(50), "999");
    F()->MSlt->SetText("1");
    F()->SSlt->SetText("05");
    F()->MSSlt->SetText("020");
    // The total starts at zero, so the expected value is this one delay: 60000 + 5000 + 20 = 65020
    // ms.
    MyPrjData.DelayTotal = 0;
    MyPrjData.TakeDelayEdit();
    EXPECT_EQ(MyPrjData.EditText, "1 分 05 秒 020 毫秒");
    EXPECT_EQ(MyPrjData.DelayTotal, 65020u);
    ASSERT_TRUE(Store(3, 4, MyPrjData.EditText));
    EXPECT_EQ(Key(n).CodeRows[2].Content, "1 分 05 秒 020 毫秒");
    EXPECT_EQ(Cell(3, 4), "1 分 05 秒 020 毫秒");
}

// The key is already full. A delay of 1 s is refused and the old 10 ms stay, but 20 ms are still
// accepted.
TEST_F(CellsTest, TooLongDelayOverflowsTheCodeArea) {
    const int n = AddKey();
    BtnDef& key = Key(n);
    FillFullKey(key);
    Select(5);
    Select(6);
    EXPECT_FALSE(Store(3, 4, MakeDelayText(0, 1, 0)));
    EXPECT_EQ(LastBox(), "输入的延时时间太长，造成代码区溢出");
    EXPECT_EQ(key.CodeRows[2].Content, MakeDelayText(0, 0, 10));
    EXPECT_TRUE(Store(3, 4, MakeDelayText(0, 0, 20)));
}

TEST_F(CellsTest, CommitPendingEditStoresOrRefuses) {
    const int n = AddKey();
    F()->CtlCodeAddClick(nullptr);
    At(3, 4);
    MyPrjData.StartCellEdit(3, 4, n);
    TComboBox* c = F()->CodeInput;
    ASSERT_TRUE(c->Visible());
    // The open quote makes the text invalid. The editor must stay visible with
    // EditorExitSuppressed at 0; that value becomes 1 only when a commit succeeds.
    c->SetText("\"x");
    EXPECT_FALSE(MyPrjData.CommitPendingEdit());
    EXPECT_EQ(LastBox(), "输入的控制码错误，请按输入规则输入控制码");
    EXPECT_EQ(MyPrjData.EditorExitSuppressed, 0);
    EXPECT_TRUE(c->Visible());
    // The refused entry keeps the command from running.
    F()->CtlCodeAddClick(nullptr);
    EXPECT_EQ(Key(n).RowCount, 3);

    c->SetText("1 2");
    EXPECT_TRUE(MyPrjData.CommitPendingEdit());
    EXPECT_FALSE(c->Visible());
    EXPECT_EQ(Key(n).CodeRows[2].Content, "01 02 ");
    EXPECT_EQ(MyPrjData.EditorExitSuppressed, 1);
}

TEST_F(CellsTest, AnEntryThatCannotBeStoredAsksToDropIt) {
    const int n = AddKey();
    BtnDef& key = Key(n);
    FillFullKey(key);
    Select(5);
    Select(6);
    At(3, 4);
    MyPrjData.StartCellEdit(3, 4, n);
    ASSERT_TRUE(F()->DlyEdit->Visible());
    F()->SSlt->SetText("01");
    // Answers are queued in the order the boxes appear: OK for the overflow message, then No to
    // dropping the entry, which leaves the editor open and the row unchanged.
    dialogs.AnswerMessageBox(IDOK);
    dialogs.AnswerMessageBox(IDNO);
    EXPECT_FALSE(MyPrjData.CommitPendingEdit());
    ASSERT_EQ(Boxes(), 2);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "输入的延时时间太长，造成代码区溢出");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, "放弃编辑的内容码!");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Flags & 0xF, MB_YESNO);
    EXPECT_TRUE(F()->DlyEdit->Visible());
    EXPECT_EQ(MyPrjData.EditorExitSuppressed, 0);
    EXPECT_EQ(key.CodeRows[2].Content, MakeDelayText(0, 0, 10));
}

TEST_F(CellsTest, TreeClipboardCopiesAKeyAndCtrlVPastesIt) {
    AddKey();
    // ButtonCopyStruct is global, so a copy from before could still be marked valid. Node 0 is no
    // key, and copying there must leave the mark clear.
    ButtonCopyStruct.Valid = 0;
    Select(0);
    F()->Copy1Click(nullptr);
    EXPECT_FALSE(ButtonCopyStruct.Valid);
    Select(6);
    F()->Copy1Click(nullptr);
    EXPECT_TRUE(ButtonCopyStruct.Valid);
    EXPECT_EQ(ButtonCopyStruct.Position, 6);
    // The key code has to be a variable, since the handler takes it by reference. Six fixed nodes
    // and two keys make the 8 nodes expected after the paste.
    WORD key = 'V';
    F()->TreeViewKeyDown(nullptr, key, TShiftState() << ssCtrl);
    EXPECT_EQ(Nodes(), 8);
    EXPECT_EQ(Key(2).Name, "按键001");
}

TEST_F(CellsTest, LiveCheckOfACodeCell) {
    const int n = AddKey();
    F()->CtlCodeAddClick(nullptr);
    At(3, 4);
    MyPrjData.StartCellEdit(3, 4, n);
    // The word keep is a marker: the live check may change CodeValid but must leave the pending
    // EditText alone.
    MyPrjData.EditText = "keep";
    struct {
        const char* text;
        int valid;
    } cases[] = {{"1 2", 1}, {"\"x", 0}, {"zz", 0}, {"ab \"c\"", 1}};
    for (auto& c : cases) {
        MyPrjData.CheckCodeInput(c.text);
        EXPECT_EQ(MyPrjData.CodeValid, c.valid) << c.text;
        EXPECT_EQ(MyPrjData.EditText, "keep") << c.text;
    }
    // Outside a content cell nothing is checked.
    At(0, 4);
    MyPrjData.CheckCodeInput("1");
    EXPECT_EQ(MyPrjData.CodeValid, 1);
    MyPrjData.CheckCodeInput("\"x");
    EXPECT_EQ(MyPrjData.CodeValid, 1);
}
