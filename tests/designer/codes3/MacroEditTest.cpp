// The macro library editor: working copies, item states and the one library step.
#include "LibraryFixture.h"

#include "DoRecords.h"

namespace {
// The newest committed undo record.
const DoNodeStruct& NewestRecord(ProjectObjectBaseClassV0100* project) {
    // Top is the index of the newest record and is valid for Head and EditBefore alike. The result
    // refers into the buffer, so read it before another step is recorded. The callers here first
    // make sure that a step exists.
    return project->DoBuffer.Head[project->DoBuffer.Top];
}
// Reads the kind of the newest step from the PropertyId of its "before" entry. The editor's steps
// carry DoLibraryChange there.
uint16_t NewestRecordCode(ProjectObjectBaseClassV0100* project) {
    return project->DoBuffer.EditBefore[project->DoBuffer.Top].PropertyId;
}
} // namespace

// A macro that is added and deleted in one session has never reached the device, so OK must leave
// the device as it was, down to names, handles and codes.
TEST_F(LibraryFixture, MacroEditorAddThenDeleteLeavesNoTrace) {
    AddMacro("甲", 1);
    AddMacro("乙", 2);
    const std::vector<std::string> before = Snapshot(Device());
    Project()->CurrentItem = Device();
    dialogs.AnswerMessageBox(IDYES); // 确实要删除对象吗?
    dialogs.OnModal<TMacroEditForm>([](TMacroEditForm* f) {
        EXPECT_EQ(f->Caption(), AnsiString("宏编辑"));
        ASSERT_EQ(f->ListView->Items()->Count(), 2);
        f->AddBtnClick(f->AddBtn);
        ASSERT_EQ(f->ListView->Items()->Count(), 3);
        // The new macro was appended, so it is row 2 behind the two loaded ones.
        SelectOnly(f->ListView, {2});
        f->ListViewClick(f->ListView);
        f->DelBtnClick(f->DelBtn);
        EXPECT_EQ(f->ListView->Items()->Count(), 2);
        // The two loaded macros must not be marked; a sum of 0 covers both flags.
        EXPECT_EQ(f->ItemStates[0].Deleted + f->ItemStates[1].Deleted, 0);
        f->BitBtn4Click(f->BitBtn4);
    });
    EXPECT_EQ(MacroEditForm->ShowModal(), mrOk);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"确实要删除对象吗?"}));
    EXPECT_EQ(Snapshot(Device()), before);
    // The editor still commits its step, which holds nothing.
    ASSERT_TRUE(Project()->CanUndo());
    EXPECT_EQ(NewestRecordCode(Project()), DoLibraryChange);
    // An undo step exists, but its record is not in use, so there is nothing in it to restore.
    EXPECT_EQ(NewestRecord(Project()).InUse, 0);
}

TEST_F(LibraryFixture, MacroEditorNewHandleIsAboveEveryLoadedHandle) {
    AllProjectObjectBaseClassV0100* nine = AddMacro("九");
    AllProjectObjectBaseClassV0100* three = AddMacro("三");
    // The larger handle is put first on purpose. An editor that took the last macro's handle plus
    // one would get 4 instead of 10.
    nine->Handle = 9;
    three->Handle = 3;
    Project()->CurrentItem = Device();
    dialogs.OnModal<TMacroEditForm>([](TMacroEditForm* f) {
        EXPECT_EQ(Captions(f->ListView),
                  (std::vector<std::string>{"九 - [00000009]", "三 - [00000003]"}));
        EXPECT_EQ(f->NextTempHandle, 10u);
        f->AddBtnClick(f->AddBtn);
        // Name and handle are numbered apart: two macros are listed, so the name ends in 0003,
        // while the handle is 10, shown as 0000000A.
        EXPECT_EQ(Captions(f->ListView).back(), "宏定义0003 - [0000000A]");
        // Clearing the flag by hand lets BitBtn5 leave without the question about changes, for
        // which no answer is queued.
        f->Modified = false;
        f->BitBtn5Click(f->BitBtn5);
    });
    EXPECT_EQ(MacroEditForm->ShowModal(), mrCancel);
    // The added macro was a working copy of the editor and is dropped on cancel.
    EXPECT_EQ(Device()->ItemCount, 2);
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(LibraryFixture, MacroEditorTwoSelectedDisableModifyAndDeleteTogether) {
    AddMacro("一");
    AllProjectObjectBaseClassV0100* two = AddMacro("二");
    AddMacro("三");
    // Kept before the editor runs, to show afterwards that the survivor is the middle macro and
    // not a renumbered one.
    const uint32_t kept = two->Handle;
    Project()->CurrentItem = Device();
    dialogs.AnswerMessageBox(IDYES);
    dialogs.OnModal<TMacroEditForm>([](TMacroEditForm* f) {
        struct Case {
            std::initializer_list<int> selected;
            bool del, modify;
        };
        // Delete needs at least one selected row, Modify exactly one. The last case leaves rows 0
        // and 2 selected for the steps that follow.
        for (const Case& c :
             {Case{{}, false, false}, Case{{1}, true, true}, Case{{0, 2}, true, false}}) {
            SelectOnly(f->ListView, c.selected);
            f->ListViewClick(f->ListView);
            EXPECT_EQ(f->ListView->SelCount(), static_cast<int>(c.selected.size()));
            EXPECT_EQ(f->DelBtn->Enabled(), c.del);
            EXPECT_EQ(f->ModifyBtn->Enabled(), c.modify);
        }
        // Modify with two selected opens nothing.
        f->ModifyBtnClick(f->ModifyBtn);
        f->DelBtnClick(f->DelBtn);
        EXPECT_EQ(Captions(f->ListView).size(), 1u);
        // The list shrinks to one row, but ItemStates keeps its three entries, so its indices
        // still mean the macros as loaded. List row 0 is now entry 1.
        EXPECT_EQ(f->ItemStates[0].Deleted, 1);
        EXPECT_EQ(f->ItemStates[1].Deleted, 0);
        EXPECT_EQ(f->ItemStates[2].Deleted, 1);
        EXPECT_FALSE(f->DelBtn->Enabled());
        f->BitBtn4Click(f->BitBtn4);
    });
    EXPECT_EQ(MacroEditForm->ShowModal(), mrOk);
    // One question covers both deletions.
    EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);
    // The editor itself is the one modal form recorded, which shows that Modify opened no macro
    // dialog.
    EXPECT_EQ(dialogs.ModalForms().size(), 1u);
    ASSERT_EQ(Device()->ItemCount, 1);
    EXPECT_EQ(Device()->FirstItem->Handle, kept);
}

TEST_F(LibraryFixture, MacroEditorOnAnEmptyDeviceAddsEveryMacro) {
    Project()->CurrentItem = Device();
    dialogs.OnModal<TMacroEditForm>([](TMacroEditForm* f) {
        EXPECT_TRUE(f->ItemStates.empty());
        // With no handle loaded the temporary ones start at 1; 0 is not given out.
        EXPECT_EQ(f->NextTempHandle, 1u);
        f->AddBtnClick(f->AddBtn);
        f->AddBtnClick(f->AddBtn);
        EXPECT_EQ(Captions(f->ListView),
                  (std::vector<std::string>{"宏定义0001 - [00000001]", "宏定义0002 - [00000002]"}));
        f->BitBtn4Click(f->BitBtn4);
    });
    EXPECT_EQ(MacroEditForm->ShowModal(), mrOk);
    ASSERT_EQ(Device()->ItemCount, 2);
    AllProjectObjectBaseClassV0100* first = Device()->FirstItem;
    AllProjectObjectBaseClassV0100* second = first->NextItem;
    EXPECT_EQ(first->ItemName, AnsiString("宏定义0001"));
    EXPECT_EQ(second->ItemName, AnsiString("宏定义0002"));
    // Project handles of their own, not the editor's temporary ones.
    EXPECT_NE(first->Handle, second->Handle);
    // Looking the macros up by handle shows that the project knows them, which a handle from the
    // editor's own counter would not ensure.
    EXPECT_EQ(Project()->FindObjectByHandle(first->Handle), first);
    EXPECT_EQ(Project()->FindObjectByHandle(second->Handle), second);
    EXPECT_EQ(NewestRecordCode(Project()), DoLibraryChange);
    // Both additions belong to one step, so a single undo empties the device.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Device()->ItemCount, 0);
}

TEST_F(LibraryFixture, MacroEditorCancelledModifyKeepsTheItemStates) {
    AddMacro("原", 1);
    Project()->CurrentItem = Device();
    // The callback captures this because it queues a further answer and a nested callback while
    // the editor is already open.
    dialogs.OnModal<TMacroEditForm>([this](TMacroEditForm* f) {
        SelectOnly(f->ListView, {0});
        f->ListViewClick(f->ListView);
        // Changing the name and then cancelling makes the macro dialog ask whether to give the
        // change up. Answer and nested callback must be in place before ModifyBtnClick, which
        // returns only when that dialog has closed.
        dialogs.AnswerMessageBox(IDYES);
        dialogs.OnModal<TMacroButtonForm>([](TMacroButtonForm* m) {
            m->Edit1->SetText("不要");
            m->BitBtn2Click(m->BitBtn2);
        });
        f->ModifyBtnClick(f->ModifyBtn);
        // The macro dialog works on the project's current item, so the editor has to set the
        // device back afterwards.
        EXPECT_EQ(Project()->CurrentItem, Device());
        EXPECT_EQ(f->ItemStates[0].Modified, 0);
        EXPECT_FALSE(f->Modified);
        EXPECT_TRUE(StartsWith(Captions(f->ListView).front(), "原"));
        f->BitBtn4Click(f->BitBtn4);
    });
    // Leaving by BitBtn4 with no change answers mrCancel and records no undo step.
    EXPECT_EQ(MacroEditForm->ShowModal(), mrCancel);
    EXPECT_EQ(Device()->FirstItem->ItemName, AnsiString("原"));
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(LibraryFixture, MacroEditorOkIsOneStepThatUndoRestoresExactly) {
    AllProjectObjectBaseClassV0100* a = AddMacro("甲", 2);
    AddMacro("乙", 1);
    AddMacro("丙", 3);
    const std::vector<std::string> before = Snapshot(Device());
    // Counted after the macros were added, so the comparison below measures the editor's own
    // records.
    const uint8_t records = Project()->DoBuffer.Count;
    Project()->CurrentItem = Device();
    // Two Yes answers are used in this test. This one is taken first, by the code row deletion in
    // the macro dialog; the one queued inside the callback is left for deleting the second macro.
    dialogs.AnswerMessageBox(IDYES);
    dialogs.OnModal<TMacroEditForm>([this](TMacroEditForm* f) {
        // Rename the first macro and drop a code row through the macro dialog.
        SelectOnly(f->ListView, {0});
        f->ListViewClick(f->ListView);
        dialogs.AnswerMessageBox(IDYES); // 确认删除控制码吗？
        dialogs.OnModal<TMacroButtonForm>([](TMacroButtonForm* m) {
            m->Edit1->SetText("甲改");
            // Row 1 is the first code below the heading. The macro had two, so one remains.
            m->StringGrid->SetRow(1);
            user::Click(m->BitBtn7);
            m->BitBtn1Click(m->BitBtn1);
        });
        f->ModifyBtnClick(f->ModifyBtn);
        EXPECT_EQ(f->ItemStates[0].Modified, 1);
        EXPECT_TRUE(StartsWith(Captions(f->ListView).front(), "甲改"));
        // Delete the second one, add a new one.
        SelectOnly(f->ListView, {1});
        f->DelBtnClick(f->DelBtn);
        f->AddBtnClick(f->AddBtn);
        f->BitBtn4Click(f->BitBtn4);
    });
    EXPECT_EQ(MacroEditForm->ShowModal(), mrOk);
    const std::vector<std::string> after = Snapshot(Device());
    ASSERT_EQ(after.size(), 3u);
    // The modified macro is still the same object in the same place, so pointers to it stay good.
    EXPECT_EQ(Device()->FirstItem, a);
    EXPECT_EQ(a->ItemName, AnsiString("甲改"));
    ASSERT_NE(a->BatchCode, nullptr);
    EXPECT_EQ(a->BatchCode->Count, 1);
    // The third macro moved up one place with its name, handle and codes untouched, all of which
    // the snapshot text holds.
    EXPECT_EQ(after[1], before[2]);
    // Three macros less the deleted one leave two in the list, so the new one is again numbered
    // 0003.
    EXPECT_EQ(Device()->FirstItem->NextItem->NextItem->ItemName, AnsiString("宏定义0003"));
    // Renaming, dropping a code, deleting and adding together make one record.
    EXPECT_EQ(Project()->DoBuffer.Count, records + 1);
    EXPECT_EQ(NewestRecordCode(Project()), DoLibraryChange);

    // A deleted macro comes back as the device's last child.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(ByHandle(Snapshot(Device())), ByHandle(before));
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(ByHandle(Snapshot(Device())), ByHandle(after));
}

TEST_F(LibraryFixture, MacroEditorCloseQueryAsksOnlyWithChanges) {
    AddMacro("留");
    const std::vector<std::string> before = Snapshot(Device());
    Project()->CurrentItem = Device();
    // No is for the CloseQuery after the addition, Yes for BitBtn5. The first CloseQuery finds no
    // change and must not use up an answer; if it did, the later ones would get the wrong replies.
    dialogs.AnswerMessageBox(IDNO);
    dialogs.AnswerMessageBox(IDYES);
    dialogs.OnModal<TMacroEditForm>([](TMacroEditForm* f) {
        EXPECT_TRUE(f->CloseQuery());
        f->AddBtnClick(f->AddBtn);
        EXPECT_FALSE(f->CloseQuery());
        f->BitBtn5Click(f->BitBtn5);
    });
    EXPECT_EQ(MacroEditForm->ShowModal(), mrCancel);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"已修改宏定义，放弃吗?", "已修改宏定义，放弃吗?"}));
    EXPECT_EQ(Snapshot(Device()), before);
    EXPECT_FALSE(Project()->CanUndo());
}
