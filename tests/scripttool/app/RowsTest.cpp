// Code rows of a key: inserting, counting device rows, deleting, pasting and
// the device-code buttons.
#include "CodeText.h"
#include "DeviceData.h"
#include "ScriptFixture.h"

#include <QMenu>

using RowsTest = ScriptFixture;

namespace {
// Fills key rows 2 onward with n rows of a kind (delays of ms milliseconds).
void FillRows(BtnDef& key, int n, uint8_t kind, int ms = 0) {
    // The rows are written straight into the key, past the insertion code, so DeviceRowCount and
    // the undo buffer know nothing of them. Code rows 0 and 1 are the heads, which is why filling
    // starts at 2.
    for (int i = 0; i < n; ++i) {
        CodeDef& row = key.CodeRows[2 + i];
        row.RowState = StateUsed;
        row.RowKind = kind;
        row.Name = "r" + IntToStr(i);
        row.Content = kind == KindDelay ? MakeDelayText(0, 0, ms) : AnsiString("01 ");
    }
    // RowCount includes the two heads.
    key.RowCount = static_cast<uint16_t>(2 + n);
}
} // namespace

TEST_F(RowsTest, RowsFromGridRowsZeroToThreeGoDirectlyAfterTheHeads) {
    // Each pass works on a fresh key, so the counts and the numbers in the names start over for
    // every grid row tried.
    for (int g = 0; g <= 3; ++g) {
        const int n = AddKey();
        F()->CtlCodeAddClick(nullptr); // a first code row at key row 2
        At(0, g < 1 ? 1 : g);
        MyPrjData.InsertCodeRow(n, KindDelay, g);
        const BtnDef& k = Key(n);
        EXPECT_EQ(k.CodeRows[2].RowKind, KindDelay) << g;
        // Codes and delays draw their numbers from one counter in the key. The code row took 001,
        // so the delay becomes 002 although it is the first delay.
        EXPECT_EQ(k.CodeRows[2].Name, "延时002") << g;
        EXPECT_EQ(k.CodeRows[2].Content, "0 分 00 秒 000 毫秒") << g;
        EXPECT_EQ(k.CodeRows[3].Name, "代码001") << g;
        EXPECT_EQ(k.RowCount, 4) << g;
        // Four code rows plus the heading row and the key's own row make six.
        EXPECT_EQ(Grid()->RowCount(), 6) << g;
        EXPECT_EQ(Cell(0, 4), "延时002") << g;
        EXPECT_EQ(Cell(1, 4), "延迟") << g;
        EXPECT_EQ(Cell(2, 4), "") << g;
        // From grid rows 0 and 1 the cursor moves to the new row at 4. From the head rows 2 and 3
        // it stays where it was.
        EXPECT_EQ(Grid()->Row(), g < 2 ? 4 : g) << g;
    }
}

TEST_F(RowsTest, RowsAfterAGridRowFollowIt) {
    const int n = AddKey();
    F()->CtlCodeAddClick(nullptr);
    F()->CtlCodeAddClick(nullptr);
    // Each insertion leaves the cursor on the new row, here the second code. Moving back to row 4
    // makes the delay land between the two codes.
    ASSERT_EQ(Grid()->Row(), 5);
    At(0, 4);
    F()->DelayAddClick(nullptr);
    EXPECT_EQ(Grid()->Row(), 5);
    EXPECT_EQ(Cell(0, 4), "代码001");
    EXPECT_EQ(Cell(0, 5), "延时003");
    EXPECT_EQ(Cell(0, 6), "代码002");
    // The two heads, two codes and the new delay count as five. A fresh delay is 0 ms long, and
    // that counts as a device row.
    EXPECT_EQ(Key(n).DeviceRowCount, 5);
    EXPECT_EQ(MyTree.Modified, 1);
}

TEST_F(RowsTest, DeviceRowsCountShortDelaysAsNone) {
    const int n = AddKey();
    // The key has two head rows and one delay, so 3 means the delay was counted and 2 that it was
    // not. Delays of 1 to 20 ms count as none, while 0 ms and anything from 21 ms take a row.
    struct {
        int ms, count;
    } cases[] = {{0, 3}, {1, 2}, {15, 2}, {20, 2}, {21, 3}, {1000, 3}};
    for (auto& c : cases) {
        FillRows(Key(n), 1, KindDelay, c.ms);
        EXPECT_EQ(MyPrjData.CountDeviceRows(Key(n)), c.count) << c.ms;
    }
}

TEST_F(RowsTest, FullAt255DeviceRowsAndAt255RowsOfShortDelays) {
    const int n = AddKey();
    // Two heads and 253 codes make 255 rows, each of which is also a device row. FillRows leaves
    // DeviceRowCount alone, so the 255 checked below shows that it is counted anew even when the
    // insertion is refused.
    FillRows(Key(n), 253, KindSerialCode);
    F()->CtlCodeAddClick(nullptr);
    EXPECT_EQ(LastBox(), "代码数已满，不能添加新的代码");
    EXPECT_EQ(Key(n).RowCount, 255);
    EXPECT_EQ(Key(n).DeviceRowCount, 255);
    EXPECT_FALSE(F()->CodeAdd->Enabled());

    dialogs.Clear();
    const int m = AddKey();
    // Two heads and 252 delays of 10 ms give 254 rows but just 2 device rows. The next insertion
    // still fits, and as its delay is 0 ms the device count goes to 3.
    FillRows(Key(m), 252, KindDelay, 10);
    MyPrjData.InsertCodeRow(m, KindDelay, 4);
    EXPECT_EQ(Boxes(), 0);
    EXPECT_EQ(Key(m).RowCount, 255);
    EXPECT_EQ(Key(m).DeviceRowCount, 3);
    // The row limit now applies on its own: the table is refused as full at 255 rows with the
    // device count still at 3.
    MyPrjData.InsertCodeRow(m, KindDelay, 4);
    EXPECT_EQ(LastBox(), "代码数已满，不能添加新的代码");
    EXPECT_EQ(Key(m).RowCount, 255);
    // The last used row has index 254. The entries behind it must stay free, so a refused
    // insertion may not leave a half-made row there.
    EXPECT_EQ(Key(m).CodeRows[255].RowState, StateFree);
    EXPECT_EQ(Key(m).CodeRows[256].RowState, StateFree);
}

TEST_F(RowsTest, HeadRowsCannotBeDeleted) {
    const int n = AddKey();
    // Grid rows 2 and 3 show code rows 0 and 1, the heads. The refusal comes in place of the
    // question, so no answer is prepared.
    for (int g : {2, 3}) {
        dialogs.Clear();
        MyPrjData.DeleteCodeRow(n, g);
        EXPECT_EQ(LastBox(), "不能删除该控制代码") << g;
    }
    EXPECT_EQ(Key(n).RowCount, 2);
}

TEST_F(RowsTest, DeleteAsksByKindAndKeepsTheUndoStepForYes) {
    const int n = AddKey();
    F()->DelayAddClick(nullptr);
    F()->CtlCodeAddClick(nullptr); // grid row 5
    // The two insertions have recorded steps of their own, so the count is taken here. Only a
    // deletion that is confirmed may raise it.
    const int steps = MyPrjData.DoBuffer.Count;
    At(0, 4);
    dialogs.AnswerMessageBox(IDNO);
    F()->CodeDelClick(nullptr);
    EXPECT_EQ(LastBox(), "确定要删除延时代码：延时001");
    EXPECT_EQ(MyPrjData.DoBuffer.Count, steps);
    // Column 2 is chosen to show that the column survives the deletion, while the row moves up
    // from 5 to 4, the last one left.
    At(2, 5);
    dialogs.AnswerMessageBox(IDYES);
    F()->CodeDelClick(nullptr);
    EXPECT_EQ(LastBox(), "确定要删除代码：代码002");
    EXPECT_EQ(Key(n).RowCount, 3);
    // RowCount drops at once, but the entry stays at index 3 marked as deleted. Code that walks
    // CodeRows must therefore look at RowState and not rely on RowCount alone.
    EXPECT_EQ(Key(n).CodeRows[3].RowState, StateDeleted);
    EXPECT_EQ(MyPrjData.DoBuffer.Count, steps + 1);
    EXPECT_EQ(Grid()->RowCount(), 5);
    EXPECT_EQ(Grid()->Row(), 4);
    EXPECT_EQ(Grid()->Col(), 2);
    // The deleted row is squeezed out by the next insertion.
    F()->CtlCodeAddClick(nullptr);
    // A deleted row does not give its number back: 001 was the delay and 002 the deleted code, so
    // the new one is 003.
    EXPECT_EQ(Key(n).CodeRows[3].Name, "代码003");
    EXPECT_EQ(Key(n).CodeRows[4].RowState, StateFree);
}

TEST_F(RowsTest, CodeRowClipboard) {
    const int n = AddKey();
    F()->CtlCodeAddClick(nullptr);
    CodeDef& row = Key(n).CodeRows[2];
    row.Content = "01 02 ";
    row.Channel = 1;
    At(0, 4);
    F()->CopyC1Click(nullptr);
    ASSERT_TRUE(CodeCopyStruct.Valid);
    // A serial row pasted on the repeat-code head keeps the head in place.
    At(0, 3);
    F()->PasteP1Click(nullptr);
    const BtnDef& k = Key(n);
    // The paste overwrites the head's content, name and channel, but keeps its kind and adds no
    // row.
    EXPECT_EQ(k.RowCount, 3);
    EXPECT_EQ(k.CodeRows[1].RowKind, KindSerialRepeat);
    EXPECT_EQ(k.CodeRows[1].Content, "01 02 ");
    EXPECT_EQ(k.CodeRows[1].Name, "代码001");
    EXPECT_EQ(k.CodeRows[1].Channel, 1);
    // Elsewhere a new row follows the current one.
    At(0, 4);
    F()->PasteP1Click(nullptr);
    EXPECT_EQ(Key(n).RowCount, 4);
    EXPECT_EQ(Key(n).CodeRows[3].Content, "01 02 ");
    EXPECT_EQ(Key(n).CodeRows[3].RowKind, KindSerialCode);
    // A copied head row becomes a code row, a delay is not pasted on a head.
    At(0, 2);
    F()->CopyC1Click(nullptr);
    // Grid row 5 is the last code row, so the pasted one goes to grid row 6, code row 4. The delay
    // added next then stands at grid row 7.
    At(0, 5);
    F()->PasteP1Click(nullptr);
    EXPECT_EQ(Key(n).CodeRows[4].RowKind, KindSerialCode);
    F()->DelayAddClick(nullptr);
    At(0, 7);
    F()->CopyC1Click(nullptr);
    EXPECT_EQ(CodeCopyStruct.Row.RowKind, KindDelay);
    At(0, 2);
    const int rows = Key(n).RowCount;
    // Both the row count and the head's kind are checked, since the refused delay may neither
    // replace the head nor slip in as a new row.
    F()->PasteP1Click(nullptr);
    EXPECT_EQ(Key(n).RowCount, rows);
    EXPECT_EQ(Key(n).CodeRows[0].RowKind, KindSerialPress);
}

TEST_F(RowsTest, CopyItemFollowsTheRow) {
    AddKey();
    // Row 1 is the key itself and not a code row, so there is nothing to copy there. The heads at
    // 2 and 3 can be copied.
    struct {
        int row;
        bool on;
    } cases[] = {{1, false}, {2, true}, {3, true}};
    for (auto& c : cases) {
        At(0, c.row);
        F()->CodeEditMouseDown(nullptr, mbRight, TShiftState(), 5, 5);
        EXPECT_EQ(F()->CopyC1->Enabled(), c.on) << c.row;
        // The right click opens the menu, which is closed again so that the next case opens it
        // afresh.
        F()->CodeMenu->Menu()->close();
    }
    EXPECT_FALSE(F()->PasteP1->Enabled());
}

TEST_F(RowsTest, DeviceCodeButtons) {
    const char* visible[] = {"ToolButton9", "ToolButton19", "ToolButton34"};
    int shown = 0;
    for (TToolButton* b : F()->DeviceCodeButtons)
        shown += b->Visible();
    EXPECT_EQ(shown, 3);
    for (const char* name : visible)
        EXPECT_TRUE(dynamic_cast<TControl*>(F()->FindComponent(name))->Visible()) << name;
    // A button is known by its index in DeviceCodeButtons, counted from 0, and not by the number
    // in its component name: index 39 is ToolButton57.
    EXPECT_EQ(F()->DeviceCodeButtons[1]->Hint(), "Com2");
    EXPECT_EQ(F()->DeviceCodeButtons[33]->Hint(), "Realy_2_Off");
    EXPECT_EQ(F()->DeviceCodeButtons[39]->Name(), "ToolButton57");
    EXPECT_FALSE(F()->ToolBar11->Visible());

    // Nothing is inserted without a key.
    Select(4);
    F()->DeviceCodeButtonClick(1);
    // An unchanged tree would not be enough. A click that inserts nothing must not leave an undo
    // step either.
    EXPECT_EQ(MyPrjData.DoBuffer.Count, 0);

    const int n = AddKey();
    F()->DeviceCodeButtonClick(1);
    EXPECT_EQ(Cell(2, 4), "COM_2");
    EXPECT_EQ(Cell(3, 4), "");
    F()->DeviceCodeButtonClick(26); // relay 3 on
    const CodeDef& relay = Key(n).CodeRows[3];
    EXPECT_EQ(relay.RowKind, KindRelay);
    // Channels count from 0, so relay 3 is channel 2.
    EXPECT_EQ(relay.Channel, 2);
    EXPECT_EQ(relay.Content, "On");
    EXPECT_EQ(relay.KeptRelay, "On");
    EXPECT_EQ(Key(n).RowCount, 4);
    F()->ToolButton5Click(nullptr);
    // The click takes away the relay row, which was the last, and leaves the COM_2 row at index 2.
    EXPECT_EQ(Key(n).RowCount, 3);
    EXPECT_EQ(Key(n).CodeRows[2].RowKind, KindSerialCode);
}
