// The project controller: slots, code rows and the texts of code rows.
#include "PrjData.h"

#include "Btnren.h"
#include "CodeText.h"
#include "DeviceData.h"
#include "PrjFile.h"
#include "Unit1.h"

#include <algorithm>

PrjData MyPrjData;

namespace {
const char* const PrjDataWarning = "系统警告";

void Warn(const char* text) {
    Application->MessageBox(text, PrjDataWarning, MB_OK);
}

bool Ask(const AnsiString& text) {
    return Application->MessageBox(text, PrjDataWarning, MB_YESNO) == IDYES;
}

// Rows in state 0 or 2 before the first free row.
int RowsInUse(const BtnDef& key) {
    int count = 0;
    for (int i = 0; i < CodeRowCount && key.CodeRows[i].RowState != StateFree; ++i)
        count += key.CodeRows[i].RowState == StateUsed || key.CodeRows[i].RowState == StateFixed;
    return count;
}

// Hides the cell editors without letting their exits store anything.
void HideEditors() {
    if (MainForm == nullptr)
        return;
    // Set before the editors are hidden, and only if one is showing, so that the flag is not left
    // behind with no exit to use it up.
    if (MainForm->CodeInput->Visible() || MainForm->DlyEdit->Visible())
        MyPrjData.EditorExitSuppressed = 1;
    MainForm->CodeInput->Hide();
    MainForm->DlyEdit->Hide();
}

void EnableCompile(bool on) {
    if (MainForm != nullptr)
        MainForm->Compile->SetEnabled(on);
}

// A code row of a key row, for pasting: head kinds become code kinds.
uint8_t CodeRowKind(uint8_t kind) {
    if (kind == KindSerialPress || kind == KindSerialRepeat)
        return KindSerialCode;
    if (kind == KindIrPress || kind == KindIrRepeat)
        return KindIrCode;
    return kind;
}
} // namespace

// Copies the contents by value, so the image stays good after RemoveSlot frees the slot's key or
// script. If the slot has neither, the contents already in image stay.
void TakeSlotImage(const SlotEntry& slot, SlotImage& image) {
    image.SlotState = slot.SlotState;
    image.IsScript = slot.IsScript;
    if (slot.IsScript == 1 && slot.Script)
        image.ScriptImage = *slot.Script;
    else if (slot.Key)
        image.KeyImage = *slot.Key;
}

// The slot's own IsScript decides which half of the image is used. Neither it nor SlotState is
// copied, so the caller has to set them before.
void ApplySlotImage(const SlotImage& image, SlotEntry& slot) {
    if (slot.IsScript == 1) {
        if (!slot.Script)
            slot.Script = std::make_unique<ScriptButton>();
        *slot.Script = image.ScriptImage;
    } else {
        if (!slot.Key)
            slot.Key = std::make_unique<BtnDef>();
        *slot.Key = image.KeyImage;
    }
}

// ---- slots ----

SlotEntry* PrjData::FindSlot(int n) {
    if (n <= 0)
        return nullptr;
    int count = 0;
    for (int i = 0; i < SlotCount; ++i) {
        if (MyTree.Slots[i].SlotState == StateUsed && ++count == n)
            return &MyTree.Slots[i];
    }
    return nullptr;
}

// A script is compared by its StartId and a key by its KeyId. Deleted slots don't count, so their
// ids can be given out again.
bool PrjData::KeyIdInUse(int id) const {
    for (int i = 0; i < SlotCount; ++i) {
        const SlotEntry& slot = MyTree.Slots[i];
        if (slot.SlotState != StateUsed)
            continue;
        if (slot.IsScript == 1 ? (slot.Script && slot.Script->StartId == id)
                               : (slot.Key && slot.Key->KeyId == id))
            return true;
    }
    return false;
}

// Closes the gaps left by deleted slots and keeps the order: A, deleted, B becomes A, B, free.
// Slots move in the array, so pointers to them taken earlier no longer point to the same key.
void PrjData::SqueezeSlots() {
    int to = 0;
    for (int from = 0; from < SlotCount; ++from) {
        SlotEntry& slot = MyTree.Slots[from];
        if (slot.SlotState == StateDeleted) {
            slot.Key.reset();
            slot.Script.reset();
            continue;
        }
        if (to != from)
            MyTree.Slots[to] = std::move(slot);
        ++to;
    }
    // A slot that was moved away keeps its old state and has only lost its pointers, so the tail
    // must be marked free here.
    for (; to < SlotCount; ++to) {
        SlotEntry& slot = MyTree.Slots[to];
        slot.SlotState = StateFree;
        slot.IsScript = 0;
        slot.Key.reset();
        slot.Script.reset();
    }
}

// Makes room after the selected tree node and fills in a new key or script with a free id and
// name. Returns null, with nothing added, when a pending edit can't be committed or the slots are
// full. Adding the tree node and recording the undo step are left to the caller.
SlotEntry* PrjData::NewSlot(int treeIndex, bool script) {
    if (!CommitPendingEdit())
        return nullptr;
    // Node 6 is the first slot, so with treeIndex 6 the new slot gets index 1, right after it. A
    // selection above the slots puts the new one at the front.
    int p = treeIndex >= 6 ? treeIndex - 5 : 0;
    int firstFree = 0;
    while (firstFree < SlotCount && MyTree.Slots[firstFree].SlotState != StateFree)
        ++firstFree;
    bool deleted = false;
    for (int i = 0; i < SlotCount && !deleted; ++i)
        deleted = MyTree.Slots[i].SlotState == StateDeleted;
    // The last slot is kept free. Deleted slots still offer room, since squeezing recovers them.
    if (firstFree >= SlotCount - 1 && !deleted) {
        Warn("按键数已满，不能添加新的按键");
        return nullptr;
    }
    // Squeezing and shifting move the slots under the edited cell's pointers.
    ForgetEditedRow();
    // Tree positions count used slots only, so p matches an array index only once the deleted
    // slots are gone.
    if (deleted) {
        SqueezeSlots();
        firstFree = 0;
        while (firstFree < SlotCount && MyTree.Slots[firstFree].SlotState != StateFree)
            ++firstFree;
    }
    p = std::min(p, firstFree);
    if (MyTree.Slots[p].SlotState != StateFree) {
        // Runs from the end so that no slot is overwritten before it has moved. The array has one
        // spare element at index SlotCount, which takes the last slot.
        for (int i = SlotCount; i > p; --i)
            MyTree.Slots[i] = std::move(MyTree.Slots[i - 1]);
    }
    SlotEntry& slot = MyTree.Slots[p];
    // After the shift this slot can still read as used. With both pointers empty, KeyIdInUse
    // passes over it.
    slot.Key.reset();
    slot.Script.reset();
    int id = 1;
    // Takes the lowest free id: with 1, 2 and 4 in use the new one gets 3.
    while (KeyIdInUse(id))
        ++id;
    // The name takes the next number that no other key or script has in its name.
    const AnsiString prefix = script ? "脚本" : "按键";
    auto taken = [&](const AnsiString& name) {
        for (int i = 0; i < SlotCount; ++i) {
            const SlotEntry& other = MyTree.Slots[i];
            if (i == p || other.SlotState != StateUsed)
                continue;
            if ((other.IsScript == 1 && other.Script && other.Script->Name == name) ||
                (other.IsScript != 1 && other.Key && other.Key->Name == name))
                return true;
        }
        return false;
    };
    // The tries are bounded, so the loop ends even if each number from 1 to SlotCount - 1 is
    // taken; the name then repeats one in use.
    for (int tries = 1; tries < SlotCount && taken(prefix + PadNumber(MyTree.SlotNameCounter, 3));
         ++tries)
        if (++MyTree.SlotNameCounter >= SlotCount)
            MyTree.SlotNameCounter = 1;
    slot.SlotState = StateUsed;
    if (script) {
        slot.IsScript = 1;
        slot.Script = std::make_unique<ScriptButton>();
        slot.Script->StartId = slot.Script->EndId = static_cast<uint16_t>(id);
        slot.Script->MaxRunTime = 100;
        slot.Script->Name = prefix + PadNumber(MyTree.SlotNameCounter, 3);
    } else {
        slot.IsScript = 0;
        DelayTotal = 0;
        slot.Key = std::make_unique<BtnDef>();
        BtnDef& key = *slot.Key;
        key.KeyId = static_cast<uint16_t>(id);
        key.KeySetting = 1;
        // The two fixed head rows, which InitCodeRows sets up below.
        key.RowCount = 2;
        key.DeviceRowCount = 2;
        key.NameCounter = 1;
        key.Name = prefix + PadNumber(MyTree.SlotNameCounter, 3);
        InitCodeRows(key);
    }
    if (++MyTree.SlotNameCounter >= SlotCount)
        MyTree.SlotNameCounter = 1;
    MyTree.Modified = 1;
    // Counts scripts as well as keys. RemoveSlot lowers it and disables the compile command at
    // zero.
    ++MyTree.PrjHeader.KeyCount;
    EnableCompile(true);
    EditorExitSuppressed = 0;
    return &slot;
}

void PrjData::InsertSlotNode(int treeIndex, const AnsiString& name) {
    if (MainForm != nullptr) {
        TTreeNodes* nodes = MainForm->TreeView->Items();
        TTreeNode* root = nodes->GetFirstNode();
        TTreeNode* next = treeIndex + 1 < nodes->Count() ? nodes->Item(treeIndex + 1) : nullptr;
        // A next node at level 1 is another slot, and the new node goes in front of it. Otherwise
        // the new one becomes the last child of the root.
        TTreeNode* node = next != nullptr && next->Level() == 1 ? nodes->Insert(next, name)
                                                                : nodes->AddChild(root, name);
        MainForm->TreeView->SetSelected(node);
    }
    UpdateKeyAddCommand();
}

void PrjData::AddScript(int treeIndex, bool script) {
    SlotEntry* slot = NewSlot(treeIndex, script);
    if (slot == nullptr)
        return;
    // Not below 5, so that the new node comes at index 6 or later, where the slots begin. The undo
    // step records the same position.
    int position = std::max(treeIndex, 5);
    InsertSlotNode(position, script ? slot->Script->Name : slot->Key->Name);
    // Recorded after the slot is filled in, so the step holds the new slot's contents.
    BeginAddStep();
    RecordBefore(*slot, position);
    CommitUndoStep();
}

// Like AddScript, but takes its contents from the clipboard. The id stays the one NewSlot chose,
// because a second slot with the copied id would be refused by CheckUniqueKeyIds. The copied name
// is kept, even if another slot has it.
void PrjData::PasteSlot(const ButtonCopyStructType& clip, int treeIndex) {
    SlotEntry* slot = NewSlot(treeIndex, clip.IsScript == 1);
    if (slot == nullptr)
        return;
    if (clip.IsScript == 1) {
        ScriptButton& s = *slot->Script;
        s.Name = clip.ScriptImage.Name;
        s.Source = clip.ScriptImage.Source;
        s.MaxRunTime = clip.ScriptImage.MaxRunTime;
    } else {
        // The assignment below overwrites the whole key, so its new id is saved and put back.
        uint16_t id = slot->Key->KeyId;
        *slot->Key = clip.KeyImage;
        slot->Key->KeyId = id;
    }
    int position = std::max(treeIndex, 5);
    InsertSlotNode(position, clip.IsScript == 1 ? slot->Script->Name : slot->Key->Name);
    BeginAddStep();
    RecordBefore(*slot, position);
    CommitUndoStep();
}

// Deletes the nth used slot, with a question first if ask is set. The slot is only marked; its
// place in the array is recovered by the next NewSlot. False means that nothing changed.
bool PrjData::RemoveSlot(int n, bool ask) {
    SlotEntry* slot = FindSlot(n);
    if (slot == nullptr)
        return false;
    if (ask) {
        AnsiString name = slot->IsScript == 1 ? slot->Script->Name : slot->Key->Name;
        if (!Ask("确定要删除按键：" + name))
            return false;
    }
    HideEditors();
    ForgetEditedRow();
    slot->SlotState = StateDeleted;
    slot->Key.reset();
    slot->Script.reset();
    if (MainForm != nullptr) {
        TTreeNodes* nodes = MainForm->TreeView->Items();
        if (n + 5 < nodes->Count()) {
            nodes->Delete(nodes->Item(n + 5));
            // Selects the node that moved up into the deleted one's place, or the last node if
            // there was none after it.
            int place = std::min(n + 5, nodes->Count() - 1);
            MainForm->TreeView->SetSelected(nodes->Item(place));
        }
    }
    // Deleting the last key is still a change to save.
    MyTree.Modified = 1;
    if (MyTree.PrjHeader.KeyCount > 0)
        --MyTree.PrjHeader.KeyCount;
    EnableCompile(MyTree.PrjHeader.KeyCount != 0);
    InputAccepted = 1;
    UpdateKeyAddCommand();
    return true;
}

void PrjData::DeleteSlot(int n) {
    SlotEntry* slot = FindSlot(n);
    if (slot == nullptr)
        return;
    // The contents must be recorded first, since RemoveSlot frees them. If the user declines, the
    // step is begun but not committed.
    BeginDeleteStep();
    RecordBefore(*slot, n + 5);
    if (RemoveSlot(n, true))
        CommitUndoStep();
}

void PrjData::Rename(int n) {
    if (!CommitPendingEdit())
        return;
    // Tree node 0 is the project itself, and then n is not used.
    bool project = MainForm != nullptr && MainForm->SelectedIndex() == 0;
    SlotEntry* slot = project ? nullptr : FindSlot(n);
    if (!project && slot == nullptr)
        return;
    AnsiString& name = project               ? MyTree.PrjHeader.ProjectName
                       : slot->IsScript == 1 ? slot->Script->Name
                                             : slot->Key->Name;
    // EditText carries the name into the dialog and back. If it is left unchanged, the old name is
    // stored again.
    EditText = name;
    if (BtnRename != nullptr) {
        BtnRename->BtnOld->SetCaption(name);
        // A project's name takes no more than its file keeps.
        BtnRename->RenBtn->SetMaxLength(project ? ProjectNameBytes : 0);
        BtnRename->RenBtn->SetText(name);
        BtnRename->ShowModal();
        // Zero means no limit, so the project's limit does not carry over to the next rename.
        BtnRename->RenBtn->SetMaxLength(0);
    }
    name = EditText;
    if (MainForm != nullptr) {
        if (project || slot->IsScript == 1)
            MainForm->CodeEdit->SetCells(1, 1, name);
        else
            MainForm->CodeEdit->SetCells(0, 1, name);
        if (TTreeNode* node = MainForm->TreeView->Selected())
            node->SetText(name);
    }
    MyTree.Modified = 1;
}

// ---- code rows ----

CodeDef* PrjData::GetCodeRow(int n, int gridRow) {
    SlotEntry* slot = FindSlot(n);
    if (slot == nullptr || slot->IsScript == 1 || !slot->Key || gridRow < 2)
        return nullptr;
    BtnDef& key = *slot->Key;
    int count = 0;
    for (int i = 0; i < CodeRowCount && key.CodeRows[i].RowState != StateFree; ++i) {
        CodeDef& row = key.CodeRows[i];
        if ((row.RowState == StateUsed || row.RowState == StateFixed) && ++count == gridRow - 1)
            return &row;
    }
    return nullptr;
}

void PrjData::InitCodeRows(BtnDef& key) {
    for (CodeDef& row : key.CodeRows) {
        row = CodeDef();
        row.KeptRelay = "Off";
    }
    InitHeadRows(key);
}

// Sets the state, kind, name and content of the two head rows. The channel and the kept texts stay
// as they are, so InitCodeRows clears the rows before calling this.
void PrjData::InitHeadRows(BtnDef& key) {
    for (int i = 0; i < 2; ++i) {
        CodeDef& row = key.CodeRows[i];
        row.RowState = StateFixed;
        row.RowKind = i == 0 ? KindSerialPress : KindSerialRepeat;
        row.Name = i == 0 ? "按下代码" : "重发代码";
        row.Content = "";
    }
}

// Counts the rows toward the limit of 255, leaving out delays of 1 to 20 ms; a delay of 0 does
// count. It also updates the add commands with the count.
int PrjData::CountDeviceRows(BtnDef& key) {
    int count = 0;
    for (int i = 0; i < CodeRowCount - 1 && key.CodeRows[i].RowState != StateFree; ++i) {
        const CodeDef& row = key.CodeRows[i];
        if (row.RowState == StateDeleted)
            continue;
        if (row.RowKind == KindDelay) {
            int ms = DelayMs(row.Content);
            if (ms >= 1 && ms <= 20)
                continue;
        }
        ++count;
    }
    UpdateCodeAddCommands(count);
    return count;
}

// Adds an empty row of the given kind after the grid row and returns it for the caller to fill in.
// The pointer holds until rows are next inserted, as squeezing and shifting move them. Null if an
// edit can't be committed, the slot is no key or the key is full.
CodeDef* PrjData::InsertRow(int n, uint8_t kind, int gridRow) {
    if (!CommitPendingEdit())
        return nullptr;
    SlotEntry* slot = FindSlot(n);
    if (slot == nullptr || slot->IsScript == 1 || !slot->Key)
        return nullptr;
    BtnDef& key = *slot->Key;
    key.DeviceRowCount = static_cast<uint16_t>(CountDeviceRows(key));
    // Short delays count no device row, so the rows in use are bounded too.
    if (key.DeviceRowCount >= 255 || RowsInUse(key) >= 255) {
        Warn("代码数已满，不能添加新的代码");
        return nullptr;
    }
    // Grid row 5 is index 3, so the new row gets index 6 - 2 = 4, right after it. The lower bound
    // of 4 gives index 2 at least, which keeps new rows behind the two head rows.
    int p = std::max(gridRow + 1, 4) - 2;
    // Squeezing and shifting move the rows under the edited cell's pointer.
    ForgetEditedRow();
    bool deleted = false;
    for (const CodeDef& row : key.CodeRows)
        deleted = deleted || row.RowState == StateDeleted;
    if (deleted) {
        int to = 0;
        for (int from = 0; from < CodeRowCount; ++from) {
            if (key.CodeRows[from].RowState == StateDeleted)
                continue;
            if (to != from)
                key.CodeRows[to] = std::move(key.CodeRows[from]);
            ++to;
        }
        // Rows that were moved away still hold their old state, so the tail is cleared.
        for (; to < CodeRowCount; ++to) {
            key.CodeRows[to] = CodeDef();
            key.CodeRows[to].KeptRelay = "Off";
        }
    }
    int firstFree = 0;
    while (firstFree < CodeRowCount - 1 && key.CodeRows[firstFree].RowState != StateFree)
        ++firstFree;
    p = std::min(p, firstFree);
    if (key.CodeRows[p].RowState != StateFree) {
        // The shift overwrites the last row, which has to be free. At most 254 rows are in use
        // here, so it is free as long as CodeRowCount is 255 or more.
        for (int i = CodeRowCount - 1; i > p; --i)
            key.CodeRows[i] = std::move(key.CodeRows[i - 1]);
    }
    CodeDef& row = key.CodeRows[p];
    row = CodeDef();
    row.KeptRelay = "Off";
    row.RowState = StateUsed;
    row.RowKind = kind;
    row.Channel = 0;
    row.Name = (kind == KindDelay ? "延时" : "代码") + PadNumber(key.NameCounter, 3);
    // Keeps the number in a row's name to three digits: after 998 it starts again at 0.
    if (++key.NameCounter > 998)
        key.NameCounter = 0;
    ++key.RowCount;
    ++key.DeviceRowCount;
    UpdateCodeAddCommands(key.DeviceRowCount);
    if (kind == KindDelay)
        row.Content = MakeDelayText(0, 0, 0);
    return &row;
}

void PrjData::ShowInsertedRow(int n, int gridRow) {
    if (MainForm == nullptr)
        return;
    TStringGrid* grid = MainForm->CodeEdit;
    // Read before the grid is redrawn and the node selected, and put back afterwards.
    int column = grid->Col();
    bool head = gridRow == 2 || gridRow == 3;
    if (!head)
        grid->SetRowCount(grid->RowCount() + 1);
    ShowSelectionGrid(MyTree, n);
    MainForm->SelectNode(n + 5);
    MyTree.Modified = 1;
    grid->SetCol(column);
    if (!head)
        grid->SetRow(std::min(gridRow >= 4 ? gridRow + 1 : 4, grid->RowCount() - 1));
}

void PrjData::InsertCodeRow(int n, uint8_t kind, int gridRow) {
    // Committed before the undo step begins, so that a half-finished cell edit belongs to the
    // state recorded as before.
    if (!CommitPendingEdit())
        return;
    SlotEntry* slot = FindSlot(n);
    if (slot == nullptr)
        return;
    BeginChangeStep();
    RecordBefore(*slot, n);
    // On a refusal the step is not committed. slot stays valid through the call, because InsertRow
    // moves rows within the key and not slots.
    if (InsertRow(n, kind, gridRow) == nullptr)
        return;
    RecordAfter(*slot, n, gridRow);
    CommitUndoStep();
    ShowInsertedRow(n, gridRow);
}

// On a head row the clip replaces the contents in place, and only serial and IR codes are taken.
// Elsewhere it becomes a new row after gridRow.
void PrjData::PasteCodeRow(const CodeDef& clip, int n, int gridRow) {
    if (!CommitPendingEdit())
        return;
    SlotEntry* slot = FindSlot(n);
    if (slot == nullptr || slot->IsScript == 1)
        return;
    BeginChangeStep();
    RecordBefore(*slot, n);
    CodeDef* target = nullptr;
    if (gridRow == 2 || gridRow == 3) {
        bool serial = IsSerialKind(clip.RowKind);
        if (!serial && !IsIrKind(clip.RowKind))
            return;
        target = GetCodeRow(n, gridRow);
        if (target == nullptr)
            return;
        // The kind follows the place, not the clip: a serial code pasted on grid row 3 becomes
        // KindSerialRepeat whatever its kind was.
        target->RowKind = serial ? (gridRow == 2 ? KindSerialPress : KindSerialRepeat)
                                 : (gridRow == 2 ? KindIrPress : KindIrRepeat);
    } else {
        target = InsertRow(n, CodeRowKind(clip.RowKind), gridRow);
        if (target == nullptr)
            return;
    }
    target->Channel = clip.Channel;
    target->Name = clip.Name;
    target->Content = clip.Content;
    target->KeptSerial = clip.KeptSerial;
    target->KeptIr = clip.KeptIr;
    target->KeptRelay = clip.KeptRelay;
    RecordAfter(*slot, n, gridRow);
    CommitUndoStep();
    ShowInsertedRow(n, gridRow);
}

void PrjData::DeleteCodeRow(int n, int gridRow) {
    if (gridRow == 2 || gridRow == 3) {
        Warn("不能删除该控制代码");
        return;
    }
    SlotEntry* slot = FindSlot(n);
    CodeDef* row = GetCodeRow(n, gridRow);
    if (slot == nullptr || row == nullptr || gridRow < 4)
        return;
    bool delay = row->RowKind == KindDelay;
    if (!Ask((delay ? "确定要删除延时代码：" : "确定要删除代码：") + row->Name))
        return;
    BeginChangeStep();
    RecordBefore(*slot, n);
    HideEditors();
    ForgetEditedRow();
    BtnDef& key = *slot->Key;
    // DelayTotal is unsigned, so the subtraction is held at what is there and can't wrap below
    // zero.
    if (delay)
        DelayTotal -= std::min<uint32_t>(DelayTotal, DelayMs(row->Content));
    // The row is only marked and keeps its place until InsertRow squeezes the rows. GetCodeRow
    // already skips it.
    row->RowState = StateDeleted;
    --key.RowCount;
    key.DeviceRowCount = static_cast<uint16_t>(CountDeviceRows(key));
    int column = MainForm != nullptr ? MainForm->CodeEdit->Col() : 0;
    if (MainForm != nullptr) {
        MainForm->CodeEdit->SetRowCount(key.RowCount + 2);
        ShowSelectionGrid(MyTree, n);
    }
    RecordAfter(*slot, n, gridRow);
    CommitUndoStep();
    if (MainForm != nullptr) {
        MainForm->SelectNode(n + 5);
        MainForm->CodeEdit->SetCol(column);
        // The grid's last row is RowCount + 1, so deleting the last code moves the selection up by
        // one.
        MainForm->CodeEdit->SetRow(std::min(key.RowCount + 1, gridRow));
    }
    MyTree.Modified = 1;
    InputAccepted = 1;
}

// Inserts a row for a device's channel as one undoable step. A relay row starts as On for value 1
// and Off for other values; other kinds start empty.
void PrjData::InsertDeviceCode(int n, int gridRow, uint8_t kind, uint8_t channel, int value) {
    SlotEntry* slot = FindSlot(n);
    if (slot == nullptr || !CommitPendingEdit())
        return;
    BeginChangeStep();
    RecordBefore(*slot, n);
    CodeDef* row = InsertRow(n, kind, gridRow);
    if (row == nullptr)
        return;
    row->Channel = channel;
    row->KeptSerial = "";
    row->KeptIr = "";
    if (kind == KindRelay) {
        row->Content = value == 1 ? "On" : "Off";
        row->KeptRelay = row->Content;
    } else {
        row->Content = "";
        row->KeptRelay = "";
    }
    ShowInsertedRow(n, gridRow);
    // Looked up again after the redraw rather than using the earlier pointer.
    if (SlotEntry* again = FindSlot(n)) {
        RecordAfter(*again, n, gridRow);
        CommitUndoStep();
    }
}

// ---- texts ----

bool PrjData::CheckCodeText() {
    AnsiString normal;
    int caret = 0;
    bool valid = NormalizeCodeText(EditText, normal, caret);
    CaretPos = static_cast<uint16_t>(caret);
    if (valid)
        EditText = normal;
    return valid;
}

// Counts the bytes a code text stands for, without a limit: characters between quotes count one
// each, and elsewhere two characters make one byte. 41 "abc" 0D gives 1 + 3 + 1 = 5. An unclosed
// quote runs to the end of the text, and a text that can't be normalized is counted as typed.
int PrjData::CodeByteCount(const AnsiString& text) {
    AnsiString normal;
    int caret = 0;
    if (!NormalizeCodeText(text, normal, caret))
        normal = text;
    const std::string& s = normal.str();
    int count = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '"') {
            size_t close = s.find('"', i + 1);
            if (close == std::string::npos)
                close = s.size();
            count += static_cast<int>(close - i - 1);
            i = close + 1;
        } else if (s[i] == ' ') {
            ++i;
        } else {
            ++count;
            i += 2;
        }
    }
    return count;
}

// Puts a valid code at the front of the history. A text already there keeps its old place and is
// not moved forward.
void PrjData::RememberCode(const AnsiString& text) {
    if (CodeValid != 1)
        return;
    for (int i = 0; i < HistoryCount; ++i)
        if (CodeHistory[i] == text)
            return;
    // A full history drops its oldest text.
    int last = std::min<int>(HistoryCount, CodeHistorySize - 1);
    for (int i = last; i > 0; --i)
        CodeHistory[i] = CodeHistory[i - 1];
    CodeHistory[0] = text;
    if (HistoryCount < CodeHistorySize)
        ++HistoryCount;
}

// Reads the digits at fixed places: 0 for minutes, 5 and 6 for seconds, 11 to 13 for milliseconds.
// Minute 1, seconds 05 and milliseconds 250 give 60000 + 5000 + 250 = 65250. Places past the end
// of the text count as zero, and the mask turns '0' to '9' into 0 to 9.
int PrjData::DelayMs(const AnsiString& text) {
    auto digit = [&](int at) { return at < text.Length() ? text.c_str()[at] & 0x0F : 0; };
    return digit(0) * 60000 + (digit(5) * 10 + digit(6)) * 1000 + digit(11) * 100 + digit(12) * 10 +
           digit(13);
}

// Returns the place in the table counted from 1, so that 0 can mean not found. An entry with Id 0
// ends the table early.
int PrjData::EventHandlerIndex(int id) {
    for (int i = 0; i < 16 && EventHandlerTable[i].Id != 0; ++i)
        if (EventHandlerTable[i].Id == id)
            return i + 1;
    return 0;
}

AnsiString PrjData::KeyIdText(int id) {
    int index = EventHandlerIndex(id);
    return index != 0 ? AnsiString(EventHandlerTable[index - 1].Name) : PadNumber(id, 3);
}

// The reverse of KeyIdText: names from the table come first, and other text is read as a number.
uint16_t PrjData::KeyIdFromText(const AnsiString& text) {
    for (int i = 0; i < 16 && EventHandlerTable[i].Id != 0; ++i)
        if (text == EventHandlerTable[i].Name)
            return EventHandlerTable[i].Id;
    return static_cast<uint16_t>(StrToInt(text));
}

// ---- commands ----

void PrjData::ShutdownCleanup() {
    if (MainForm != nullptr) {
        if (MainForm->CodeInput->Visible()) {
            // Puts EditText back over what was typed before the editor is hidden.
            MainForm->CodeInput->SetText(EditText);
            MainForm->CodeInput->Hide();
        }
        if (MainForm->DlyEdit->Visible()) {
            CancelDelayEdit();
            MainForm->DlyEdit->Hide();
        }
    }
    // The element past the last slot, into which NewSlot shifts. Loops bounded by SlotCount do not
    // reach it, so it is emptied here.
    SlotEntry& spare = MyTree.Slots[SlotCount];
    spare.Key.reset();
    spare.Script.reset();
}
