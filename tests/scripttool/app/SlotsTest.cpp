// Keys and scripts in the slot table: adding, ids, names, deleting, pasting and renaming.
#include "DeviceData.h"
#include "ScriptFixture.h"

using SlotsTest = ScriptFixture;

// Ids and name numbers follow different rules. A deleted key's id is given out again, while its
// name number is not.
TEST_F(SlotsTest, KeysGetTheSmallestFreeIdAndTheNextNumber) {
    EXPECT_EQ(AddKey(), 1);
    EXPECT_EQ(Key(1).Name, "按键001");
    EXPECT_EQ(Key(1).KeyId, 1);
    EXPECT_EQ(AddKey(), 2);
    EXPECT_EQ(Key(2).Name, "按键002");
    EXPECT_EQ(Key(2).KeyId, 2);
    const BtnDef& k = Key(2);
    EXPECT_EQ(k.KeySetting, 1);
    EXPECT_EQ(k.RowCount, 2);
    EXPECT_EQ(k.DeviceRowCount, 2);
    EXPECT_EQ(k.NameCounter, 1);
    EXPECT_EQ(k.CodeRows[0].RowState, StateFixed);
    EXPECT_EQ(k.CodeRows[0].Name, "按下代码");
    EXPECT_EQ(k.CodeRows[1].RowKind, KindSerialRepeat);
    EXPECT_EQ(k.CodeRows[1].Name, "重发代码");
    EXPECT_EQ(k.CodeRows[2].RowState, StateFree);
    // Even a free row already has "Off" as its kept relay state, not an empty text.
    EXPECT_EQ(k.CodeRows[2].KeptRelay, "Off");
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    EXPECT_EQ(MyTree.Modified, 1);

    Select(6);
    dialogs.AnswerMessageBox(IDYES);
    F()->BtnDelClick(nullptr);
    ASSERT_EQ(Boxes(), 1);
    EXPECT_EQ(LastBox(), "确定要删除按键：按键001");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统警告");
    Select(6);
    // After the deletion node 6 is the former second key, so the new key follows it as ordinal 2.
    // It gets the freed id 1, but its name carries on with 003.
    EXPECT_EQ(AddKey(), 2);
    EXPECT_EQ(Key(2).KeyId, 1);
    EXPECT_EQ(Key(2).Name, "按键003");
    EXPECT_EQ(NodeText(7), "按键003");
}

TEST_F(SlotsTest, NewKeysAndScriptsSkipNamesOthersHave) {
    AddKey();
    AddKey();
    AddKey();
    // As after opening a project: the numbering starts again at 1.
    MyTree.SlotNameCounter = 1;
    Select(2); // a port: the new key comes first
    AddKey();
    // Counting from 1 again, 001 to 003 are taken, so the key gets 004 and the script after it
    // 005.
    EXPECT_EQ(Key(1).Name, "按键004");
    EXPECT_EQ(NodeText(6), "按键004");
    // Any key or script with the name blocks it.
    Key(2).Name = "脚本006";
    Select(2);
    F()->ToolButtonAddScriptClick(nullptr);
    EXPECT_EQ(NodeText(6), "脚本005");
    Select(2);
    F()->ToolButtonAddScriptClick(nullptr);
    // Number 006 is passed over because a key bears the name 脚本006. The search covers keys and
    // scripts together.
    EXPECT_EQ(NodeText(6), "脚本007");
}

TEST_F(SlotsTest, KeysGoAfterTheSelectedNodeOrFirst) {
    AddKey();
    AddKey();
    Select(2); // a port: the new key comes first
    EXPECT_EQ(AddKey(), 1);
    EXPECT_EQ(Key(1).Name, "按键003");
    // The order is now 003, 001, 002, so node 7 is the key named 按键001 and the script goes between
    // it and 002.
    Select(7);
    F()->ToolButtonAddScriptClick(nullptr);
    EXPECT_EQ(F()->SelectedIndex(), 8);
    EXPECT_EQ(NodeText(8), "脚本004");
    // Scripts take their ids from the same range as keys. The three keys have 1 to 3, so the
    // script gets 4, as both ends of its range.
    EXPECT_EQ(Script(3).StartId, 4);
    EXPECT_EQ(Script(3).EndId, 4);
    EXPECT_EQ(Script(3).MaxRunTime, 100);
    EXPECT_EQ(MyTree.ViewMode, ViewScript);
    ASSERT_EQ(Nodes(), 10);
    const char* names[] = {"按键003", "按键001", "脚本004", "按键002"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(NodeText(6 + i), names[i]);
}

TEST_F(SlotsTest, TableFullUnlessADeletedSlotCanBeSqueezed) {
    // The table counts as full with SlotCount - 1 used slots, and the last one stays free. The
    // slots are filled by hand with id i + 1, so the ids can later show which slot moved where.
    // KeyCount has to be set to match.
    for (int i = 0; i < SlotCount - 1; ++i) {
        SlotEntry& s = MyTree.Slots[i];
        s.SlotState = StateUsed;
        s.Key = std::make_unique<BtnDef>();
        s.Key->KeyId = static_cast<uint16_t>(i + 1);
        PrjData::InitCodeRows(*s.Key);
    }
    MyTree.PrjHeader.KeyCount = SlotCount - 1;
    EXPECT_EQ(MyPrjData.NewSlot(5, false), nullptr);
    EXPECT_EQ(LastBox(), "按键数已满，不能添加新的按键");
    EXPECT_EQ(MyTree.Slots[SlotCount - 1].SlotState, StateFree);

    // This makes a gap at index 10 and frees id 11. KeyCount is lowered by hand, since the normal
    // deletion is not used here.
    MyTree.Slots[10].SlotState = StateDeleted;
    MyTree.Slots[10].Key.reset();
    --MyTree.PrjHeader.KeyCount;
    SlotEntry* slot = MyPrjData.NewSlot(5, false);
    ASSERT_NE(slot, nullptr);
    // This is still the box from the first refusal. The successful call adds none.
    EXPECT_EQ(Boxes(), 1);
    // Node 5 has no slot, so the new key goes first. Slots 0 to 9 move up by one into the gap at
    // 10, and everything from index 11 on stays put: Slots[11] keeps its id 12. The new key gets
    // 11, the smallest free id.
    EXPECT_EQ(slot, &MyTree.Slots[0]);
    EXPECT_EQ(slot->Key->KeyId, 11);
    EXPECT_EQ(MyTree.Slots[11].Key->KeyId, 11 + 1);
    ASSERT_TRUE(MyTree.Slots[SlotCount - 2].Key);
    EXPECT_EQ(MyTree.Slots[SlotCount - 2].Key->KeyId, SlotCount - 1);
    EXPECT_EQ(MyTree.Slots[SlotCount - 1].SlotState, StateFree);
    EXPECT_EQ(MyTree.Slots[SlotCount].SlotState, StateFree);
}

TEST_F(SlotsTest, DeleteAnsweredNoLeavesNoUndoStep) {
    AddKey();
    // Adding the key has recorded a step already, so the count is compared with this value and not
    // with zero.
    const int steps = MyPrjData.DoBuffer.Count;
    dialogs.AnswerMessageBox(IDNO);
    F()->BtnDelClick(nullptr);
    EXPECT_EQ(MyPrjData.DoBuffer.Count, steps);
    EXPECT_NE(MyPrjData.FindSlot(1), nullptr);
    EXPECT_EQ(Nodes(), 7);
}

TEST_F(SlotsTest, DeletingTheLastKeyKeepsTheProjectModified) {
    AddKey();
    // AddKey has set the flag. It is cleared so that the 1 found below can only come from the
    // deletion, even though the project ends up without keys as it began.
    MyTree.Modified = 0;
    dialogs.AnswerMessageBox(IDYES);
    F()->BtnDelClick(nullptr);
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0);
    EXPECT_EQ(MyTree.Modified, 1);
    EXPECT_FALSE(F()->Compile->Enabled());
    EXPECT_EQ(Nodes(), 6);
    EXPECT_EQ(F()->SelectedIndex(), 5);
}

TEST_F(SlotsTest, PasteKeepsTheNewIdAndCopiesTheRest) {
    AddKey();
    // The setting, the name and the extra code row all differ from what a new key gets (1, 按键002
    // and two rows), so each proves that it was copied.
    Key(1).KeySetting = 9;
    Key(1).Name = "源";
    F()->CtlCodeAddClick(nullptr);
    Select(6);
    F()->Copy1Click(nullptr);
    ASSERT_TRUE(ButtonCopyStruct.Valid);
    F()->Paste1Click(nullptr);
    ASSERT_EQ(Nodes(), 8);
    EXPECT_EQ(F()->SelectedIndex(), 7);
    const BtnDef& copy = Key(2);
    // The id is the exception. It is the next free one, because a copied id would clash with the
    // source key's.
    EXPECT_EQ(copy.KeyId, 2);
    EXPECT_EQ(copy.Name, "源");
    EXPECT_EQ(copy.KeySetting, 9);
    EXPECT_EQ(copy.RowCount, 3);
    EXPECT_EQ(copy.CodeRows[2].Name, "代码001");
    EXPECT_EQ(NodeText(7), "源");

    F()->ToolButtonAddScriptClick(nullptr);
    Script(3).Source = "PRINT 1";
    Script(3).MaxRunTime = 7;
    F()->Copy1Click(nullptr);
    F()->Paste1Click(nullptr);
    EXPECT_EQ(Script(4).Source, "PRINT 1");
    EXPECT_EQ(Script(4).MaxRunTime, 7);
    // The copied script had id 3. The paste sets both ends of the range to the new id 4 and copies
    // the source and the run time.
    EXPECT_EQ(Script(4).StartId, 4);
    EXPECT_EQ(Script(4).EndId, 4);
    EXPECT_EQ(MyPrjData.DoBuffer.Kinds[MyPrjData.DoBuffer.Current], StepAdd);
}

TEST_F(SlotsTest, CopyOnANodeWithoutASlotEmptiesTheClipboard) {
    // The flag is set by hand, so a copy that merely does nothing on the memory node would fail
    // the test.
    ButtonCopyStruct.Valid = 1;
    Select(4);
    F()->Copy1Click(nullptr);
    EXPECT_FALSE(ButtonCopyStruct.Valid);
}

TEST_F(SlotsTest, RenameThroughTheDialog) {
    AddKey();
    // The handler has to be registered before the click, because the dialog runs and is answered
    // inside that call. Its checks therefore see the dialog just as it opens, already filled with
    // the old name.
    dialogs.OnModal<TBtnRename>([](TBtnRename* d) {
        EXPECT_EQ(d->Caption(), "按键重命名");
        EXPECT_EQ(d->BtnOld->Caption(), "按键001");
        EXPECT_EQ(d->RenBtn->Text(), "按键001");
        // A MaxLength of 0 means no limit. Only the project's name gets one.
        EXPECT_EQ(d->RenBtn->MaxLength(), 0);
        d->RenBtn->SetText("电源");
        d->BtnRenOkClick(nullptr);
    });
    F()->RenameBTNClick(nullptr);
    EXPECT_EQ(Key(1).Name, "电源");
    EXPECT_EQ(NodeText(6), "电源");
    EXPECT_EQ(Cell(0, 1), "电源");

    // An empty name, or Escape, keeps the name.
    dialogs.OnModal<TBtnRename>([](TBtnRename* d) {
        d->RenBtn->SetText("");
        char enter = '\r';
        d->RenBtnKeyPress(d->RenBtn, enter);
    });
    F()->RenameBTNClick(nullptr);
    EXPECT_EQ(Key(1).Name, "电源");
    dialogs.OnModal<TBtnRename>([](TBtnRename* d) {
        d->RenBtn->SetText("x");
        char escape = 27;
        d->RenBtnKeyPress(d->RenBtn, escape);
    });
    F()->RenameBTNClick(nullptr);
    EXPECT_EQ(Key(1).Name, "电源");
}

TEST_F(SlotsTest, RenameOfTheProjectIsLimitedToTheBytesItsFileKeeps) {
    Select(0);
    MyTree.Modified = 0;
    dialogs.OnModal<TBtnRename>([](TBtnRename* d) {
        // The limit is in bytes. The new name has three characters of two GBK bytes each, so its 6
        // bytes fit well within the 31.
        EXPECT_EQ(d->RenBtn->MaxLength(), 31);
        d->RenBtn->SetText("控制器");
        d->BtnRenOkClick(nullptr);
    });
    MyPrjData.Rename(0);
    EXPECT_EQ(MyTree.PrjHeader.ProjectName, "控制器");
    EXPECT_EQ(NodeText(0), "控制器");
    EXPECT_EQ(Cell(1, 1), "控制器");
    EXPECT_EQ(MyTree.Modified, 1);
    // The one dialog object serves every rename, so the limit must be lifted again. Otherwise the
    // next key's name would be cut to 31 as well.
    EXPECT_EQ(BtnRename->RenBtn->MaxLength(), 0);
}
