// The undo ring: every slot change is kept as whole before and after images.
#include "PrjData.h"

#include "Unit1.h"

#include <algorithm>

// Keeps slot changes in a ring and replays them in either direction. RecordBefore and RecordAfter
// fill DoTemp, CommitUndoStep copies it into the ring, and Undo and Redo move Current while Undone
// counts the steps taken back. Positions depend on the kind of step: a slot number for a change,
// the removed node for a deletion, the node before the new one for an addition.
void PrjData::ResetUndo() {
    DoBuffer.Current = 0;
    DoBuffer.Count = 0;
    DoBuffer.WriteIndex = 0;
    DoBuffer.Undone = 0;
    std::fill(std::begin(DoBuffer.Kinds), std::end(DoBuffer.Kinds), 0);
    for (int i = 0; i < UndoRingSize; ++i) {
        DoBuffer.Before[i].Position = 0;
        DoBuffer.After[i].Position = 0;
    }
    DoTemp.Before.Position = 0;
    DoTemp.After.Position = 0;
    DoTemp.Kind = 0;
    if (MainForm != nullptr)
        MainForm->RefreshUndoButtons();
}

bool PrjData::CanUndo() const {
    return DoBuffer.Count != 0 && DoBuffer.Undone < DoBuffer.Count;
}

bool PrjData::CanRedo() const {
    return DoBuffer.Count != 0 && DoBuffer.Undone != 0;
}

void PrjData::RecordBefore(const SlotEntry& slot, int position) {
    TakeSlotImage(slot, DoTemp.Before);
    DoTemp.Before.Position = static_cast<uint16_t>(position);
}

void PrjData::RecordAfter(const SlotEntry& slot, int position, int gridRow) {
    TakeSlotImage(slot, DoTemp.After);
    DoTemp.After.Position = static_cast<uint16_t>(position);
    DoTemp.After.GridRow = static_cast<uint16_t>(gridRow);
}

void PrjData::CommitUndoStep() {
    DoBufferStruct& ring = DoBuffer;
    // Steps that were undone are overwritten by the new one. With five steps in entries 0 to 4 and
    // two undone, writing resumes at 3 and Count becomes 4. The mask wraps correctly only while
    // UndoRingSize is a power of two.
    if (ring.Undone != 0)
        ring.WriteIndex =
            static_cast<uint8_t>((ring.WriteIndex - ring.Undone) & (UndoRingSize - 1));
    int p = ring.WriteIndex;
    ring.Kinds[p] = DoTemp.Kind;
    ring.Before[p] = DoTemp.Before;
    ring.After[p] = DoTemp.After;
    ring.Current = static_cast<uint8_t>(p);
    ring.WriteIndex = static_cast<uint8_t>((p + 1) & (UndoRingSize - 1));
    // Capped one below the ring size; beyond that the oldest step is lost.
    ring.Count = static_cast<uint8_t>(std::min(ring.Count - ring.Undone + 1, UndoRingSize - 1));
    ring.Undone = 0;
    if (MainForm != nullptr)
        MainForm->RefreshUndoButtons();
}

void PrjData::RecreateStepSlot(const DoObjectStruct& record, int position) {
    SlotEntry* slot = NewSlot(position, record.IsScript == 1);
    if (slot == nullptr)
        return;
    ApplySlotImage(record, *slot);
    BuildProjectTree(MyTree);
}

void PrjData::RemoveStepSlot(int n) {
    RemoveSlot(n, false);
    BuildProjectTree(MyTree);
}

// Reads the slot number through Current, so Undo calls this before moving Current back and Redo
// after moving it forward. The grid row comes from the after image in both directions, as only
// RecordAfter is given one.
void PrjData::RestoreStep(const DoObjectStruct& record, const DoObjectStruct& after) {
    const DoObjectStruct& before = DoBuffer.Before[DoBuffer.Current];
    SlotEntry* slot = FindSlot(before.Position);
    if (slot == nullptr)
        return;
    // The key's rows are overwritten under the edited cell's pointer.
    ForgetEditedRow();
    ApplySlotImage(record, *slot);
    BuildProjectTree(MyTree);
    if (MainForm == nullptr)
        return;
    MainForm->SelectNode(before.Position + 5);
    TStringGrid* grid = MainForm->CodeEdit;
    grid->SetRow(std::max(0, std::min<int>(after.GridRow, grid->RowCount() - 1)));
}

void PrjData::Undo() {
    DoBufferStruct& ring = DoBuffer;
    if (ring.Undone >= ring.Count)
        return;
    int c = ring.Current;
    switch (ring.Kinds[c]) {
    case StepDelete:
        // A deletion of node 7 is undone by inserting at 6, and redone by removing slot 2.
        RecreateStepSlot(ring.Before[c], ring.Before[c].Position - 1);
        break;
    case StepAdd:
        RemoveStepSlot(ring.Before[c].Position + 1 - 5);
        break;
    case StepChange:
        RestoreStep(ring.Before[c], ring.After[c]);
        break;
    default:
        break;
    }
    ring.Current = static_cast<uint8_t>((c - 1) & (UndoRingSize - 1));
    ++ring.Undone;
}

void PrjData::Redo() {
    DoBufferStruct& ring = DoBuffer;
    if (ring.Count == 0 || ring.Undone == 0)
        return;
    ring.Current = static_cast<uint8_t>((ring.Current + 1) & (UndoRingSize - 1));
    --ring.Undone;
    int c = ring.Current;
    switch (ring.Kinds[c]) {
    case StepDelete:
        RemoveStepSlot(ring.Before[c].Position - 5);
        break;
    case StepAdd:
        // An addition recorded at node 7 is recreated there; undoing it removes slot 3, the one at
        // node 8.
        RecreateStepSlot(ring.Before[c], ring.Before[c].Position);
        break;
    case StepChange:
        RestoreStep(ring.After[c], ring.After[c]);
        break;
    default:
        break;
    }
}
