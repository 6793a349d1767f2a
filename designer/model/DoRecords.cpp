/*
 * Builds the undo records of a project in DoTemp and moves each finished one into the DoBuffer
 * ring. A Begin method empties DoTemp and sets the record code, the AddDo methods append change
 * nodes, and CommitDoRecord hands fonts and nodes to a ring slot. A property edit runs from
 * BeginPropertyDoRecord to EndPropertyDoRecord, which applies the value and commits by itself.
 * Fonts and payloads have one owner at a time, so a commit leaves DoTemp without pointers to them.
 */
#include "DoRecords.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Dialogs.h"
#include "Graphics.h"

namespace {
// Wraps a slot number into 0..31. The added DoRingSize is needed because % keeps the sign of a
// negative value: -3 gives -3 + 32 = 29, and 32 gives 0.
uint8_t Slot(int value) {
    return static_cast<uint8_t>(((value % DoRingSize) + DoRingSize) % DoRingSize);
}

// The caller owns the copy, so a record keeps its font even if the object's own font is changed or
// freed later.
TFont* CopyOfFont(const TFont* font) {
    if (font == nullptr)
        return nullptr;
    auto* copy = new TFont;
    copy->Assign(*font);
    return copy;
}

// Moves a list between two inline heads. The target's old contents are overwritten without being
// freed, so release them first.
void MoveHead(DoNodeStruct& from, DoNodeStruct& to) {
    to = from;
    // The second node still points back at the old head. ReleaseDoNodes walks Prev until it meets
    // the head it was given, so without this it would run past it and delete a head that is no
    // heap block.
    if (to.Next != nullptr)
        to.Next->Prev = &to;
    from = DoNodeStruct();
}
} // namespace

// Reached through the virtual destructor of DoPayload when ReleaseDoNodes deletes a node's
// payload.
DoSnapshotStruct::~DoSnapshotStruct() {
    AllProjectObjectBaseClassV0100::DisposeSnapshot(Object);
}

void ReleaseDoNodes(DoNodeStruct& head) {
    DoNodeStruct* last = &head;
    while (last->Next != nullptr)
        last = last->Next;
    // Prev is read before the node is deleted. The head is inline in its record, so the loop stops
    // there and the head's payloads are deleted separately below.
    while (last != &head) {
        DoNodeStruct* prev = last->Prev;
        delete last->Before;
        delete last->After;
        delete last;
        last = prev;
    }
    delete head.Before;
    delete head.After;
    // Clears InUse and the pointers, so a second release does nothing and AddDoNode fills the head
    // first again.
    head = DoNodeStruct();
}

// ---------------------------------------------------------------------------------------
// Recording

void ProjectObjectBaseClassV0100::ClearDoTemp() {
    delete DoTemp.OldFont;
    DoTemp.OldFont = nullptr;
    delete DoTemp.NewFont;
    DoTemp.NewFont = nullptr;
    ReleaseDoNodes(DoTemp.Head);
}

// Drops whatever was still pending, so an abandoned record never mixes with the new one. Handle
// stays 0 because such a record names its objects in its nodes.
void ProjectObjectBaseClassV0100::BeginDoRecord(uint16_t code) {
    ClearDoTemp();
    DoTemp.EditBefore = PropertiyEditDataStruct();
    DoTemp.EditBefore.PropertyId = code;
    DoTemp.EditBefore.EditKind = ekNone;
    DoTemp.EditAfter = PropertiyEditDataStruct();
    DoTemp.Handle = 0;
}

void ProjectObjectBaseClassV0100::BeginTreeMoveDoRecord() {
    BeginDoRecord(DoTreeMove);
}

void ProjectObjectBaseClassV0100::BeginLibraryDoRecord() {
    BeginDoRecord(DoLibraryChange);
}

// Takes ownership of both payloads; either may be null. The first change goes into the inline
// head, later ones into heap nodes at the end, so the list keeps the order of recording.
void ProjectObjectBaseClassV0100::AddDoNode(DoPayload* before, DoPayload* after, uint8_t kind) {
    DoNodeStruct& head = DoTemp.Head;
    if (!head.InUse) {
        head.Kind = kind;
        head.Before = before;
        head.After = after;
        head.InUse = 1;
        return;
    }
    DoNodeStruct* last = &head;
    while (last->Next != nullptr)
        last = last->Next;
    auto* node = new DoNodeStruct;
    node->Kind = kind;
    node->Before = before;
    node->After = after;
    node->Prev = last;
    last->Next = node;
}

void ProjectObjectBaseClassV0100::AddDoBounds(AllProjectObjectBaseClassV0100* object,
                                              int16_t oldTop, int16_t oldLeft, int16_t oldHeight,
                                              int16_t oldWidth, int16_t newTop, int16_t newLeft,
                                              int16_t newHeight, int16_t newWidth) {
    // Without an object no node is added, and the pending record stays as it was.
    if (object == nullptr)
        return;
    auto* bounds = new DoBoundsStruct;
    bounds->Object = object;
    bounds->Handle = object->Handle;
    bounds->OldTop = oldTop;
    bounds->OldLeft = oldLeft;
    bounds->OldHeight = oldHeight;
    bounds->OldWidth = oldWidth;
    bounds->NewTop = newTop;
    bounds->NewLeft = newLeft;
    bounds->NewHeight = newHeight;
    bounds->NewWidth = newWidth;
    AddDoNode(bounds, nullptr, dnPlain);
}

// Call this before the object is moved: the old parent and neighbours are read from it here.
void ProjectObjectBaseClassV0100::AddDoTreeMove(AllProjectObjectBaseClassV0100* object,
                                                AllProjectObjectBaseClassV0100* target,
                                                uint8_t mode) {
    if (object == nullptr || target == nullptr)
        return;
    auto* move = new DoTreeMoveStruct;
    move->Mode = mode;
    move->ObjectHandle = object->Handle;
    move->OldParentHandle = object->ParentHandle;
    move->OldPrevHandle = object->PrevHandle;
    move->OldNextHandle = object->NextHandle;
    move->TargetParentHandle = target->ParentHandle;
    move->TargetHandle = target->Handle;
    AddDoNode(move, nullptr, dnPlain);
}

void ProjectObjectBaseClassV0100::AddDoIconLink(uint32_t objectHandle, uint32_t oldIcon,
                                                uint32_t newIcon, uint8_t which) {
    auto* link = new DoIconLinkStruct;
    link->Which = which;
    link->ObjectHandle = objectHandle;
    link->OldIcon = oldIcon;
    link->NewIcon = newIcon;
    AddDoNode(link, nullptr, dnIconLink);
}

void ProjectObjectBaseClassV0100::AddDoPageSwitchClear(uint32_t objectHandle, uint32_t oldTarget) {
    auto* cleared = new DoPageSwitchStruct;
    cleared->ObjectHandle = objectHandle;
    cleared->OldTarget = oldTarget;
    AddDoNode(cleared, nullptr, dnPageSwitch);
}

void ProjectObjectBaseClassV0100::AddDoCodeLinkRemove(uint32_t objectHandle, uint32_t targetHandle,
                                                      uint16_t index) {
    auto* removed = new DoCodeLinkStruct;
    removed->ObjectHandle = objectHandle;
    removed->TargetHandle = targetHandle;
    removed->Index = index;
    AddDoNode(removed, nullptr, dnCodeLink);
}

void ProjectObjectBaseClassV0100::SetPropertiyWithDo(const PropertiyEditDataStruct& edit,
                                                     AllProjectObjectBaseClassV0100* object,
                                                     const AnsiString& newValue) {
    // Set even when there is no object, so the pending record carries the new text in either case.
    DoTemp.EditAfter.ValueText = newValue;
    if (object == nullptr)
        return;
    auto* change = new ObjPropertiyDoChangeStruct;
    change->Title = edit.Title;
    change->NewValue = newValue;
    // The old value comes from the edit data and not from the object, so edit must have been
    // filled before the change.
    change->OldValue = edit.ValueText;
    change->ObjectHandle = object->Handle;
    // The change is applied to the object found under the handle, which need not be the pointer
    // passed in.
    AllProjectObjectBaseClassV0100* live = FindObjectByHandle(change->ObjectHandle);
    if (live == nullptr) {
        // No node has taken the payload yet, so it must be freed here.
        delete change;
        return;
    }
    live->SetPropertiy(change->Title, newValue);
    AddDoNode(nullptr, change, dnProperty);
}

void ProjectObjectBaseClassV0100::BeginPropertyDoRecord(const PropertiyEditDataStruct& edit,
                                                        AllProjectObjectBaseClassV0100* object) {
    ClearDoTemp();
    DoTemp.EditBefore = edit;
    DoTemp.EditAfter = PropertiyEditDataStruct();
    DoTemp.Handle = object != nullptr ? object->Handle : 0;
    // The font is copied now because EndPropertyDoRecord changes the object.
    if (edit.PropertyId == ptFont && object != nullptr)
        DoTemp.OldFont = CopyOfFont(object->Font);
}

bool ProjectObjectBaseClassV0100::EndPropertyDoRecord(const AnsiString& title,
                                                      const AnsiString& newValue) {
    DoTemp.EditAfter.ValueText = newValue;
    if (DoTemp.EditBefore.EditKind == ekFont && FontDialog != nullptr) {
        delete DoTemp.NewFont;
        DoTemp.NewFont = CopyOfFont(FontDialog->Font());
    }
    AllProjectObjectBaseClassV0100* object = FindObjectByHandle(DoTemp.Handle);
    // A vanished object or a refused value leaves the ring untouched. The pending record then
    // stays in DoTemp until the next Begin method or ReleaseDoRecords clears it.
    if (object == nullptr || !object->SetPropertiy(title, newValue))
        return false;
    CommitDoRecord();
    return true;
}

// Commits DoTemp as the newest record and drops the undone ones from the count. With Next 5, Count
// 5 and Undone 2, the record goes to slot 3, then Top is 3, Next 4, Count 4 and Undone 0.
void ProjectObjectBaseClassV0100::CommitDoRecord() {
    DoBufferStruct& ring = DoBuffer;
    if (ring.Undone > 0)
        ring.Next = Slot(ring.Next - ring.Undone);
    const uint8_t s = ring.Next;
    // The slot may still own data of an overwritten or undone record, which must go before its
    // pointers are replaced.
    delete ring.OldFont[s];
    delete ring.NewFont[s];
    ReleaseDoNodes(ring.Head[s]);

    ring.EditBefore[s] = DoTemp.EditBefore;
    ring.EditAfter[s] = DoTemp.EditAfter;
    ring.Handle[s] = DoTemp.Handle;
    ring.OldFont[s] = DoTemp.OldFont;
    ring.NewFont[s] = DoTemp.NewFont;
    // The slot owns the fonts now; left here, they would be deleted again by the next ClearDoTemp.
    DoTemp.OldFont = nullptr;
    DoTemp.NewFont = nullptr;
    MoveHead(DoTemp.Head, ring.Head[s]);

    ring.Top = s;
    ring.Next = Slot(s + 1);
    const int count = ring.Count - ring.Undone + 1;
    // At 31 records the count stays put while Next moves on, so the oldest record drops out.
    ring.Count = static_cast<uint8_t>(count > MaxDoRecords ? MaxDoRecords : count);
    ring.Undone = 0;
}

void ProjectObjectBaseClassV0100::ReleaseDoRecords() {
    ClearDoTemp();
    // Goes through all 32 slots and not just Count of them, since slots outside the count can
    // still own fonts and nodes.
    for (int s = 0; s < DoRingSize; ++s) {
        delete DoBuffer.OldFont[s];
        DoBuffer.OldFont[s] = nullptr;
        delete DoBuffer.NewFont[s];
        DoBuffer.NewFont[s] = nullptr;
        ReleaseDoNodes(DoBuffer.Head[s]);
    }
    DoBuffer.Top = DoBuffer.Count = DoBuffer.Next = DoBuffer.Undone = 0;
}
