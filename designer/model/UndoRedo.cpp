// Snapshots for the undo records, and the replays of Undo and Redo.
#include "AllProjectObjectBaseClassV0100.h"
#include "BatchCode.h"
#include "DoRecords.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "MainForm.h"
#include "ObjectFactory.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Subwin.h"

#include "Dialogs.h"
#include "Graphics.h"

#include <vector>

namespace {
using Object = AllProjectObjectBaseClassV0100;

// In C++ the remainder of a negative number is negative, so the ring size is added before the
// second remainder: slot 0 minus 1 gives DoRingSize - 1, and DoRingSize gives 0.
uint8_t UndoRedoSlot(int value) {
    return static_cast<uint8_t>(((value % DoRingSize) + DoRingSize) % DoRingSize);
}

// Null for a null payload and for payloads of another kind, so callers can test the result instead
// of the node's kind.
Object* SnapshotOf(const DoPayload* payload) {
    const auto* snapshot = dynamic_cast<const DoSnapshotStruct*>(payload);
    return snapshot != nullptr ? snapshot->Object : nullptr;
}

// A record deletes its own pictures, so pictures are copied on the way into a record and again on
// the way out. Neither side then holds a pointer that the other one deletes. Null stays null.
KQBitmap* CopyOfPicture(KQBitmap* picture) {
    if (picture == nullptr)
        return nullptr;
    auto* copy = new KQBitmap(picture->Width(), picture->Height(), Gdiplus::PixelFormat32bppARGB);
    copy->Assign(picture);
    return copy;
}

// The first node is part of the ring slot and exists even in an empty record; InUse tells whether
// it counts.
std::vector<DoNodeStruct*> NodesOf(DoNodeStruct& head) {
    std::vector<DoNodeStruct*> nodes;
    if (!head.InUse)
        return nodes;
    for (DoNodeStruct* node = &head; node != nullptr; node = node->Next)
        nodes.push_back(node);
    return nodes;
}

// A snapshot that also keeps the handles of the siblings beside the object, so that a
// replay can put a re-created object back in its place.
Object* PlacedSnapshot(ProjectObjectBaseClassV0100& project, Object* object) {
    Object* snapshot = project.CloneObject(object);
    if (snapshot != nullptr) {
        // Handles are kept, not pointers, because a neighbour may be deleted and re-created before
        // the replay. 0 stands for no neighbour.
        snapshot->PrevHandle = object->PrevItem != nullptr ? object->PrevItem->Handle : 0;
        snapshot->NextHandle = object->NextItem != nullptr ? object->NextItem->Handle : 0;
    }
    return snapshot;
}

// Climbs from the object through its parents, so a root contains itself and null is contained in
// nothing.
bool Contains(const Object* root, const Object* object) {
    for (const Object* p = object; p != nullptr; p = p->ParentItem)
        if (p == root)
            return true;
    return false;
}

// The replay of one record on the project.
class DoReplay {
public:
    explicit DoReplay(ProjectObjectBaseClassV0100& project) : project_(project) {}

    // Replays the record in the given ring slot: towards its old state when undo is set, towards
    // its new state otherwise.
    void Replay(uint8_t slot, bool undo);

private:
    Object* Find(uint32_t handle) { return project_.FindObjectByHandle(handle); }
    // The container becomes the active item of its parent (the project activates itself).
    void Activate(Object* container);
    // A copy of the snapshot with the snapshot's handle and tree nodes, in the container
    // the snapshot's ParentHandle names; null when the container is gone or refuses it.
    Object* ReCreate(Object* snapshot);
    // Re-created objects, with their snapshots, waiting to be put back in place.
    using Placements = std::vector<std::pair<Object*, Object*>>;
    // Puts a re-created object back where its snapshot stood among its siblings: after
    // the one before it, first when it was first, else before the one after it.
    void Place(Object* object, const Object* snapshot);
    // Deleted objects are put back last deleted first (each snapshot shows its siblings
    // as they were just before its own deletion); added ones in the order added.
    void PlaceAll(const Placements& placements, bool deleted);
    // Unlinks and deletes an object after closing its page windows and deleting its tree
    // nodes; the former container, or null (the project itself is never removed).
    Object* Remove(Object* object);
    // Copies a snapshot into a live object, keeping what belongs to the live object.
    void CopyFromSnapshot(Object* object, Object* snapshot);
    // Icon pictures are taken from the live icon images, never from a snapshot.
    void RelinkIcons(Object* object);
    void ClosePageWindows(Object* object);
    void MarkDeviceTitleBands(Object* device);

    // The handlers that Replay chooses from. A property edit is kept in the ring's own arrays and
    // needs the slot number; the others work on the slot's chain of nodes.
    void ReplayProperty(uint8_t slot, bool undo);
    void ReplayBounds(DoNodeStruct& head, bool undo);
    void RestoreObjects(DoNodeStruct& head, bool deleted);
    void RemoveObjects(DoNodeStruct& head);
    void UndoAddPage(DoNodeStruct& head);
    void RedoAddPage(DoNodeStruct& head);
    void ReplayChange(DoNodeStruct& head, bool undo);
    void ReplayMove(DoNodeStruct& head, bool undo);
    void ReplayTreeMove(DoNodeStruct& head, bool undo);
    void ReplayLibrary(DoNodeStruct& head, bool undo);

    bool ApplyTreeMove(uint32_t objectHandle, Object* destination, Object* reference, uint8_t mode);
    Object* LibraryReCreate(Object* snapshot);
    void LibraryRemove(Object* snapshot);
    void ApplyIconImage(const DoIconImageStruct* state);
    void ApplyIconLink(const DoIconLinkStruct* link, uint32_t icon);
    void RestorePageSwitch(const DoPageSwitchStruct* cleared, bool undo);
    void ReinsertCodeLink(const DoCodeLinkStruct* removed);
    void RemoveCodeLink(const DoCodeLinkStruct* removed);

    // A DoReplay is made for one Undo or Redo call and keeps nothing else; progress through the
    // ring is kept by the project's DoBuffer.
    ProjectObjectBaseClassV0100& project_;
};

void DoReplay::Activate(Object* container) {
    if (container == nullptr)
        return;
    if (container == &project_)
        project_.ActivationItem(&project_);
    else if (container->ParentItem != nullptr)
        container->ParentItem->ActivationItem(container);
}

// Every object of the subtree that shows the icon, released or pressed, gets the picture.
void ShareIconPicture(Object* container, uint32_t iconHandle, KQBitmap* picture) {
    // The users share the icon's own picture by pointer, without a copy. The picture must
    // therefore be taken from them, by passing null, before the icon is deleted.
    Object* child = container->FirstItem;
    for (int i = 0; i < container->ItemCount && child != nullptr; ++i, child = child->NextItem) {
        if (child->IconHandle == iconHandle) {
            child->IconPicture = picture;
            Object::InvalidatePage(child);
        }
        if (child->PressedIconHandle == iconHandle) {
            child->PressedIconPicture = picture;
            Object::InvalidatePage(child);
        }
        ShareIconPicture(child, iconHandle, picture);
    }
}

void DoReplay::RelinkIcons(Object* object) {
    // Takes the handle by reference, because a handle that no longer names an icon image is set to
    // 0 along with the null picture. Handle and picture then always agree.
    auto picture = [this](uint32_t& handle) -> KQBitmap* {
        if (handle == 0)
            return nullptr;
        Object* icon = Find(handle);
        if (icon == nullptr || icon->ItemType != otIconImage) {
            handle = 0;
            return nullptr;
        }
        return static_cast<IconImageObjectBaseClassV0100*>(icon)->Picture;
    };
    object->IconPicture = picture(object->IconHandle);
    object->PressedIconPicture = picture(object->PressedIconHandle);
}

void DoReplay::CopyFromSnapshot(Object* object, Object* snapshot) {
    // The window belongs to the live object, so its pointer is saved across CopyFrom and put back.
    // RelinkIcons then replaces the picture pointers in the same spirit.
    TSubForm* window = object->PageWindow;
    object->CopyFrom(snapshot);
    object->PageWindow = window;
    RelinkIcons(object);
}

Object* DoReplay::ReCreate(Object* snapshot) {
    if (snapshot == nullptr)
        return nullptr;
    // The container is found by handle because it may have been re-created itself since the
    // snapshot was taken.
    Object* container = Find(snapshot->ParentHandle);
    if (container == nullptr)
        return nullptr;
    project_.CurrentItem = container;
    // A page goes into the project's active item.
    if (snapshot->ItemType == otForm)
        Activate(container);
    if (snapshot->IsContainer)
        project_.RefreshView();
    // The new nodes are placed by the selected nodes: those of the container.
    project_.SelectTreeNode(container->Handle, 0);
    project_.SelectTreeNode(container->Handle, 1);
    // aoKeepHandle gives the object its former handle, the one by which other records, links and
    // its children's snapshots name it. The position among the siblings is not settled here; Place
    // does that afterwards.
    Object* object =
        project_.AddNewObject(snapshot, static_cast<uint8_t>(snapshot->ItemType),
                              aoCopySource | aoAddTreeNodes | aoKeepHandle, 0, nullptr);
    if (object == nullptr)
        return nullptr;
    // A page keeps the window its first refresh opened; that window points back at it.
    if (object->ItemType != otForm)
        object->PageWindow = nullptr;
    RelinkIcons(object);
    // Users of a removed icon kept its handle, so they can be given the picture of the new icon
    // object. This is the counterpart of the step in Remove that takes the picture away.
    if (object->ItemType == otIconImage)
        ShareIconPicture(&project_, object->Handle,
                         static_cast<IconImageObjectBaseClassV0100*>(object)->Picture);
    return object;
}

void DoReplay::Place(Object* object, const Object* snapshot) {
    Object* container = object != nullptr ? object->ParentItem : nullptr;
    if (container == nullptr || snapshot == nullptr)
        return;
    // Gives null for handle 0, for the object itself, and for a neighbour that is gone or now
    // stands in another container, since the inserts below need a child of this container.
    auto sibling = [&](uint32_t handle) -> Object* {
        Object* found = handle != 0 ? Find(handle) : nullptr;
        return found != object && found != nullptr && found->ParentItem == container ? found
                                                                                     : nullptr;
    };
    // With B deleted from A, B, C the snapshot names A and C: B goes after A, or before C when A
    // is gone. A PrevHandle of 0 means that the object was the first.
    Object* after = sibling(snapshot->PrevHandle);
    Object* before = nullptr;
    if (snapshot->PrevHandle == 0)
        before = container->FirstItem != object ? container->FirstItem : nullptr;
    else if (after == nullptr)
        before = sibling(snapshot->NextHandle);
    // Also returns when neither neighbour was found; the object then stays where ReCreate put it.
    if ((after == nullptr || object->PrevItem == after) &&
        (before == nullptr || object->NextItem == before))
        return;
    // Detaching and inserting can change the active item, so it is saved here and restored below
    // together with its handle.
    Object* active = container->ActiveItem;
    container->DetachItem(object);
    if (after != nullptr)
        container->InsertItemAfter(object, after);
    else
        container->InsertItemBefore(object, before);
    container->ActiveItem = active;
    container->ActiveHandle = active != nullptr ? active->Handle : 0;
    Object::InvalidatePage(object);
    // The tree nodes follow the sibling links, so they are moved after the list is in order.
    project_.PlaceTreeNodes(object);
}

void DoReplay::PlaceAll(const Placements& placements, bool deleted) {
    // Say B, then C, is deleted from A, B, C, D. B's snapshot names A and C, C's names A and D.
    // Backwards, C goes after A and then B after A, which gives A, B, C, D. Forwards would give A,
    // C, B, D.
    if (deleted)
        for (auto it = placements.rbegin(); it != placements.rend(); ++it)
            Place(it->first, it->second);
    else
        for (const auto& [object, snapshot] : placements)
            Place(object, snapshot);
}

// Has to run before the object is deleted, because a page window points back at its page. For a
// device, the windows of the pages directly in it are closed; other types have none to close.
void DoReplay::ClosePageWindows(Object* object) {
    if (MainForm == nullptr)
        return;
    if (object->ItemType == otForm && object->PageWindow != nullptr) {
        MainForm->ClosePageWindow(object->PageWindow);
        return;
    }
    if (object->ItemType != otDevice)
        return;
    Object* child = object->FirstItem;
    for (int i = 0; i < object->ItemCount && child != nullptr; ++i, child = child->NextItem)
        if (child->ItemType == otForm && child->PageWindow != nullptr)
            MainForm->ClosePageWindow(child->PageWindow);
}

// References to the object are taken away while it still exists, and DeleteItem comes last. The
// tree nodes are found by its handle and the icon's users by the same handle, so neither step
// could follow the deletion.
Object* DoReplay::Remove(Object* object) {
    if (object == nullptr || object == &project_ || object->ItemType == otProject)
        return nullptr;
    Object* container = object->ParentItem;
    if (container == nullptr)
        return nullptr;
    ClosePageWindows(object);
    // The users of a removed icon keep its handle but not the picture that goes with it.
    if (object->ItemType == otIconImage)
        ShareIconPicture(&project_, object->Handle, nullptr);
    project_.DeleteTreeNodes(object->Handle, object->IsContainer != 0);
    // The main window keeps no pointer into the removed subtree.
    if (MainForm != nullptr) {
        // Contains climbs from the kept object through its parents, so this has to happen before
        // the subtree is deleted. A kept object deep inside the subtree is caught as well as the
        // removed object itself.
        for (Object** kept :
             {&MainForm->CurrentObject, &MainForm->MacroDevice, &MainForm->IconLibrary})
            if (Contains(object, *kept))
                *kept = nullptr;
    }
    return container->DeleteItem(object) ? container : nullptr;
}

// Has the device's children redrawn after the device itself has changed.
void DoReplay::MarkDeviceTitleBands(Object* device) {
    Object* child = device->FirstItem;
    for (int i = 0; i < device->ItemCount && child != nullptr; ++i, child = child->NextItem)
        Object::InvalidatePage(child);
}

// ---------------------------------------------------------------------------------------
// Records

void DoReplay::Replay(uint8_t slot, bool undo) {
    DoBufferStruct& ring = project_.DoBuffer;
    // The record code sits where a property edit keeps its property id. Ids lie below DoMoveSize,
    // so one comparison separates the two.
    const uint16_t code = ring.EditBefore[slot].PropertyId;
    DoNodeStruct& head = ring.Head[slot];
    if (code < DoMoveSize) {
        ReplayProperty(slot, undo);
        return;
    }
    // For these records the project is marked as changed before the handler runs, even if the
    // handler then finds nothing to do. ReplayProperty marks it once it has found its object.
    project_.Modified = 1;
    switch (code) {
    case DoMoveSize:
        ReplayBounds(head, undo);
        break;
    case DoDeleteObjects:
        // Undoing a deletion and redoing an addition are the same work, apart from the order in
        // which objects are placed; the flag selects that order.
        undo ? RestoreObjects(head, true) : RemoveObjects(head);
        break;
    case DoAddObjects:
        undo ? RemoveObjects(head) : RestoreObjects(head, false);
        break;
    case DoAddPage:
        undo ? UndoAddPage(head) : RedoAddPage(head);
        break;
    case DoChangeObjects:
        ReplayChange(head, undo);
        break;
    case DoMoveObjects:
        ReplayMove(head, undo);
        break;
    case DoTreeMove:
        ReplayTreeMove(head, undo);
        break;
    case DoLibraryChange:
        ReplayLibrary(head, undo);
        break;
    default:
        break;
    }
}

void DoReplay::ReplayProperty(uint8_t slot, bool undo) {
    DoBufferStruct& ring = project_.DoBuffer;
    Object* object = Find(ring.Handle[slot]);
    if (object == nullptr)
        return;
    project_.Modified = 1;
    project_.CurrentItem = object;
    const PropertiyEditDataStruct& before = ring.EditBefore[slot];
    TFont* font = undo ? ring.OldFont[slot] : ring.NewFont[slot];
    // A font is kept in the ring as a font object beside the value text. It is loaded into the
    // font dialog before SetPropertiy is called, so these two steps must not change places.
    if (before.PropertyId == ptFont && font != nullptr && project_.FontDialog != nullptr)
        project_.FontDialog->Font()->Assign(*font);
    // The before record names the property in both directions; just the value text differs.
    object->SetPropertiy(before.Title, undo ? before.ValueText : ring.EditAfter[slot].ValueText);
}

void DoReplay::ReplayBounds(DoNodeStruct& head, bool undo) {
    std::vector<DoNodeStruct*> nodes = NodesOf(head);
    if (nodes.empty())
        return;
    // The first object decides the page to activate. When it is gone, the whole record is skipped.
    const auto* first = dynamic_cast<const DoBoundsStruct*>(nodes.front()->Before);
    Object* firstObject = first != nullptr ? Find(first->Handle) : nullptr;
    if (firstObject == nullptr)
        return;
    if (Object* page = firstObject->ParentItem) {
        project_.CurrentItem = page;
        Activate(page);
    }
    for (DoNodeStruct* node : nodes) {
        const auto* bounds = dynamic_cast<const DoBoundsStruct*>(node->Before);
        Object* object = bounds != nullptr ? Find(bounds->Handle) : nullptr;
        // Stops at the first missing object; those before it keep the bounds just set. One payload
        // holds the old and the new bounds, so a node's After is not read.
        if (object == nullptr)
            break;
        object->Top = undo ? bounds->OldTop : bounds->NewTop;
        object->Left = undo ? bounds->OldLeft : bounds->NewLeft;
        object->Height = undo ? bounds->OldHeight : bounds->NewHeight;
        object->Width = undo ? bounds->OldWidth : bounds->NewWidth;
        Object::InvalidatePage(object);
    }
    project_.RefreshView();
}

// Works in three phases: re-create the objects, put them in place, then reinsert the code links.
// The links come last because ReinsertCodeLink needs both owner and target, and either may be
// among the objects re-created here.
void DoReplay::RestoreObjects(DoNodeStruct& head, bool deleted) {
    std::vector<DoNodeStruct*> nodes = NodesOf(head);
    // The first snapshot decides which container to activate. ReCreate looks up the container
    // again for each object.
    for (DoNodeStruct* node : nodes)
        if (Object* snapshot = SnapshotOf(node->Before)) {
            if (Object* container = Find(snapshot->ParentHandle)) {
                Activate(container);
                project_.CurrentItem = container;
            }
            break;
        }
    std::vector<const DoCodeLinkStruct*> codeLinks;
    Placements placements;
    Object* last = nullptr;
    for (DoNodeStruct* node : nodes) {
        if (node->Kind == dnPageSwitch) {
            // This function restores in either direction, so the old target is put back even when
            // it runs for a redo; hence the fixed true.
            RestorePageSwitch(dynamic_cast<const DoPageSwitchStruct*>(node->Before), true);
        } else if (node->Kind == dnCodeLink) {
            codeLinks.push_back(dynamic_cast<const DoCodeLinkStruct*>(node->Before));
        } else if (node->Kind == dnIconLink) {
            // Recorded after the icon image's snapshot, so the icon exists again here.
            if (const auto* link = dynamic_cast<const DoIconLinkStruct*>(node->Before))
                ApplyIconLink(link, link->OldIcon);
        } else if (Object* snapshot = SnapshotOf(node->Before)) {
            Object* object = ReCreate(snapshot);
            // A failure ends the loop, but the objects created so far are still put in place
            // below.
            if (object == nullptr)
                break;
            Object::InvalidatePage(object);
            // Placing waits until the loop is done, because a snapshot may name a neighbour that
            // is re-created later.
            placements.emplace_back(object, snapshot);
            last = object;
        }
    }
    PlaceAll(placements, deleted);
    // Removals were recorded one after the other, each index counted in the list as it
    // stood then; putting the entries back last first restores the list exactly.
    for (auto it = codeLinks.rbegin(); it != codeLinks.rend(); ++it)
        ReinsertCodeLink(*it);
    // Leaves the selection of both trees on the object created last.
    if (last != nullptr) {
        project_.SelectTreeNode(last->Handle, 0);
        project_.SelectTreeNode(last->Handle, 1);
    }
}

void DoReplay::RemoveObjects(DoNodeStruct& head) {
    Object* lastContainer = nullptr;
    for (DoNodeStruct* node : NodesOf(head)) {
        if (node->Kind == dnPageSwitch) {
            RestorePageSwitch(dynamic_cast<const DoPageSwitchStruct*>(node->Before), false);
        } else if (node->Kind == dnCodeLink) {
            // Removals run in recorded order, so each index fits the list as it stands at that
            // step. RestoreObjects goes the other way round for the same reason.
            RemoveCodeLink(dynamic_cast<const DoCodeLinkStruct*>(node->Before));
        } else if (node->Kind == dnIconLink) {
            if (const auto* link = dynamic_cast<const DoIconLinkStruct*>(node->Before))
                ApplyIconLink(link, link->NewIcon);
        } else if (Object* snapshot = SnapshotOf(node->Before)) {
            Object* object = Find(snapshot->Handle);
            // An object may have gone already, for instance together with a container removed
            // earlier in this loop.
            if (object == nullptr)
                continue;
            if (object == &project_)
                break;
            // Remove gives a container just when the deletion took place, so the last successful
            // one decides what becomes active.
            if (Object* container = Remove(object)) {
                lastContainer = container;
                project_.Modified = 1;
            }
        }
    }
    if (lastContainer != nullptr) {
        Activate(lastContainer);
        project_.CurrentItem = lastContainer;
    }
    project_.RefreshView();
}

// Reads the first node alone, which holds the page; the objects on the page go with it. Remove
// also closes the page's window.
void DoReplay::UndoAddPage(DoNodeStruct& head) {
    std::vector<DoNodeStruct*> nodes = NodesOf(head);
    Object* snapshot = nodes.empty() ? nullptr : SnapshotOf(nodes.front()->Before);
    Object* page = snapshot != nullptr ? Find(snapshot->Handle) : nullptr;
    if (page == nullptr)
        return;
    Object* device = Remove(page);
    project_.Modified = 1;
    if (device != nullptr) {
        Activate(device);
        project_.CurrentItem = device;
    }
    project_.RefreshView();
}

// The first node holds the page and the others the objects on it. The page has to come first,
// because ReCreate finds the container of each of those objects by the page's handle.
void DoReplay::RedoAddPage(DoNodeStruct& head) {
    std::vector<DoNodeStruct*> nodes = NodesOf(head);
    Object* snapshot = nodes.empty() ? nullptr : SnapshotOf(nodes.front()->Before);
    if (snapshot == nullptr)
        return;
    Object* device = Find(snapshot->ParentHandle);
    if (device == nullptr)
        return;
    Activate(device);
    project_.CurrentItem = device;
    Object* page = ReCreate(snapshot);
    if (page == nullptr)
        return;
    Place(page, snapshot);
    Activate(page);
    // Unlike in RestoreObjects, each object is placed as soon as it exists: the nodes run in the
    // order of addition, so a former predecessor has already been created.
    for (size_t i = 1; i < nodes.size(); ++i) {
        Object* child = SnapshotOf(nodes[i]->Before);
        Object* object = ReCreate(child);
        if (object == nullptr)
            break;
        Place(object, child);
        Activate(object);
    }
}

void DoReplay::ReplayChange(DoNodeStruct& head, bool undo) {
    // The live object is not replaced but overwritten, so pointers to it stay valid. It is found
    // by the handle in the before snapshot in both directions. A node that lacks its object or its
    // chosen state is skipped, and the rest still run.
    for (DoNodeStruct* node : NodesOf(head)) {
        Object* before = SnapshotOf(node->Before);
        Object* chosen = undo ? before : SnapshotOf(node->After);
        Object* object = before != nullptr ? Find(before->Handle) : nullptr;
        if (object == nullptr || chosen == nullptr)
            continue;
        CopyFromSnapshot(object, chosen);
        Object::InvalidatePage(object);
        if (object->ItemType == otDevice)
            MarkDeviceTitleBands(object);
        // Buttons are copied and marked for redrawing; an object of another type also becomes the
        // current item and the view is refreshed.
        if (object->ItemType != otButton && object->ItemType != otSysButton) {
            project_.CurrentItem = object;
            project_.RefreshView();
        }
    }
}

// A move is replayed as removing one object and re-creating another. Nodes come in pairs, first
// the source as it was, then the copy made at the new place: four nodes are two moves, 0 with 1
// and 2 with 3.
void DoReplay::ReplayMove(DoNodeStruct& head, bool undo) {
    std::vector<DoNodeStruct*> nodes = NodesOf(head);
    Object* removedFrom = nullptr;
    Object* createdIn = nullptr;
    Placements placements;
    for (size_t i = 0; i + 1 < nodes.size(); i += 2) {
        Object* source = SnapshotOf(nodes[i]->Before);
        Object* copy = SnapshotOf(nodes[i + 1]->Before);
        Object* gone = undo ? copy : source;
        Object* back = undo ? source : copy;
        if (gone == nullptr || back == nullptr)
            break;
        // Remove accepts null, so an object that is already gone doesn't keep its counterpart from
        // being re-created.
        if (Object* container = Remove(Find(gone->Handle)))
            removedFrom = container;
        Object* object = ReCreate(back);
        if (object == nullptr)
            break;
        placements.emplace_back(object, back);
        createdIn = object->ParentItem;
    }
    // Undo puts back the sources, deleted one after the other; redo the copies.
    PlaceAll(placements, undo);
    project_.Modified = 1;
    if (removedFrom != nullptr) {
        Object::InvalidatePage(removedFrom);
        removedFrom->RefreshView();
    }
    // The receiving container is handled last, so it ends up as the current and active one.
    if (createdIn != nullptr) {
        project_.CurrentItem = createdIn;
        Activate(createdIn);
        Object::InvalidatePage(createdIn);
        createdIn->RefreshView();
    }
}

void DoReplay::ReplayTreeMove(DoNodeStruct& head, bool undo) {
    for (DoNodeStruct* node : NodesOf(head)) {
        const auto* move = dynamic_cast<const DoTreeMoveStruct*>(node->Before);
        if (move == nullptr)
            return;
        bool moved;
        // The old place is described by neighbours, so the mode is derived from them: B moved out
        // of A, B, C goes back after A, and A itself, which had no predecessor, goes back before
        // B.
        if (undo) {
            Object* parent = Find(move->OldParentHandle);
            if (move->OldPrevHandle != 0)
                moved = ApplyTreeMove(move->ObjectHandle, parent, Find(move->OldPrevHandle), 1);
            else if (move->OldNextHandle != 0)
                moved = ApplyTreeMove(move->ObjectHandle, parent, Find(move->OldNextHandle), 0);
            else // it was the only child there
                moved = ApplyTreeMove(move->ObjectHandle, parent, nullptr, 2);
        } else {
            // Redo uses the target and mode as they were recorded.
            moved = ApplyTreeMove(move->ObjectHandle, Find(move->TargetParentHandle),
                                  Find(move->TargetHandle), move->Mode);
        }
        // Later steps may depend on this one, so the first failure ends the replay.
        if (!moved)
            return;
    }
}

// Mode 1 after the reference, 0 before it, 2 as the last child (no reference).
bool DoReplay::ApplyTreeMove(uint32_t objectHandle, Object* destination, Object* reference,
                             uint8_t mode) {
    // All tests come before the first change, so a false result leaves list and trees untouched.
    // The Contains test refuses to move an object into itself or its own subtree, which would cut
    // that subtree off from the project.
    Object* object = Find(objectHandle);
    Object* current = object != nullptr ? object->ParentItem : nullptr;
    if (object == nullptr || current == nullptr || destination == nullptr ||
        Contains(object, destination))
        return false;
    // The reference has to be a child of the destination other than the object, since the object
    // is detached before the insert.
    if (mode != 2 &&
        (reference == nullptr || reference == object || reference->ParentItem != destination))
        return false;

    project_.CurrentItem = current;
    Activate(current);
    project_.RefreshView();
    current->DetachItem(object);
    Object::InvalidatePage(object);

    project_.CurrentItem = destination;
    Activate(destination);
    AnsiString referenceText;
    int attach;
    if (mode == 1) {
        destination->InsertItemAfter(object, reference);
        // The tree view can insert before a node but not after one. So the object's new successor
        // serves as the reference, or naAdd puts the node at the end of the level when there is no
        // successor.
        if (object->NextItem != nullptr) {
            referenceText = object->NextItem->TreeNodeText();
            attach = naInsert;
        } else {
            referenceText = reference->TreeNodeText();
            attach = naAdd;
        }
    } else if (mode == 0) {
        destination->InsertItemBefore(object, reference);
        referenceText = reference->TreeNodeText();
        attach = naInsert;
    } else {
        // This mode has no reference, so it also serves a destination without children.
        destination->AppendItem(object);
        referenceText = destination->TreeNodeText();
        attach = naAddChild;
    }
    Object::InvalidatePage(object);
    // The tree nodes are moved after the list, by text, with the reference chosen above.
    project_.MoveTreeNodes(object->TreeNodeText(), referenceText, attach);
    return true;
}

// ---------------------------------------------------------------------------------------
// Library changes and reference nodes

void DoReplay::ReplayLibrary(DoNodeStruct& head, bool undo) {
    // A library record mixes several kinds of nodes, handled here in recorded order. Placing and,
    // on undo, reinserting code links wait until the loop is done, when the objects they refer to
    // exist again.
    bool icons = false;
    std::vector<const DoCodeLinkStruct*> codeLinks;
    Placements placements;
    auto reCreate = [&](Object* snapshot) {
        if (Object* object = LibraryReCreate(snapshot))
            placements.emplace_back(object, snapshot);
    };
    for (DoNodeStruct* node : NodesOf(head)) {
        switch (node->Kind) {
        case dnRemoved:
            // Removed and added items mirror each other: what undo does for one, redo does for the
            // other.
            undo ? reCreate(SnapshotOf(node->Before)) : LibraryRemove(SnapshotOf(node->Before));
            break;
        case dnAdded:
            undo ? LibraryRemove(SnapshotOf(node->Before)) : reCreate(SnapshotOf(node->Before));
            break;
        case dnIconImage:
            // This kind keeps the old state in Before and the new one in After, each with its own
            // copy of the picture.
            ApplyIconImage(
                dynamic_cast<const DoIconImageStruct*>(undo ? node->Before : node->After));
            icons = true;
            break;
        case dnChanged: {
            Object* before = SnapshotOf(node->Before);
            Object* chosen = undo ? before : SnapshotOf(node->After);
            Object* object = before != nullptr ? Find(before->Handle) : nullptr;
            if (object == nullptr || chosen == nullptr)
                break;
            CopyFromSnapshot(object, chosen);
            // The copied state can bring another name, so the nodes get the new text. They are
            // found by handle, whatever text they show now.
            project_.RenameTreeNodes(0, 0, object->Handle, object->TreeNodeText(),
                                     object->ItemType);
            break;
        }
        case dnIconLink: {
            const auto* link = dynamic_cast<const DoIconLinkStruct*>(node->Before);
            if (link != nullptr)
                ApplyIconLink(link, undo ? link->OldIcon : link->NewIcon);
            icons = true;
            break;
        }
        case dnPageSwitch:
            RestorePageSwitch(dynamic_cast<const DoPageSwitchStruct*>(node->Before), undo);
            break;
        case dnCodeLink:
            // On redo the entries are taken out in recorded order, where each index fits. On undo
            // they are collected and put back last first below.
            if (undo)
                codeLinks.push_back(dynamic_cast<const DoCodeLinkStruct*>(node->Before));
            else
                RemoveCodeLink(dynamic_cast<const DoCodeLinkStruct*>(node->Before));
            break;
        case dnProperty: {
            // This kind keeps its payload in After, and that one payload holds both the old and
            // the new value.
            const auto* change = dynamic_cast<const ObjPropertiyDoChangeStruct*>(node->After);
            Object* object = change != nullptr ? Find(change->ObjectHandle) : nullptr;
            if (object != nullptr)
                object->SetPropertiy(change->Title, undo ? change->OldValue : change->NewValue);
            break;
        }
        default:
            break;
        }
    }
    // Undo re-creates removed items, redo added ones.
    PlaceAll(placements, undo);
    // Runs after the objects exist, since both ends of a link are looked up.
    for (auto it = codeLinks.rbegin(); it != codeLinks.rend(); ++it)
        ReinsertCodeLink(*it);
    // Pages and icon list are redrawn once after all nodes, not once for each icon.
    if (icons) {
        project_.RedrawAllPages();
        if (MainForm != nullptr)
            MainForm->RefreshIconList();
    }
}

Object* DoReplay::LibraryReCreate(Object* snapshot) {
    if (snapshot == nullptr)
        return nullptr;
    Object* container = Find(snapshot->ParentHandle);
    if (container != nullptr) {
        Activate(container);
        project_.CurrentItem = container;
    }
    Object* object = ReCreate(snapshot);
    if (object == nullptr) {
        project_.RefreshView();
        return nullptr;
    }
    // The project tree is tried just when the object tree has no node for the object.
    if (!project_.SelectTreeNode(object->Handle, 0))
        project_.SelectTreeNode(object->Handle, 1);
    return object;
}

void DoReplay::LibraryRemove(Object* snapshot) {
    Object* object = snapshot != nullptr ? Find(snapshot->Handle) : nullptr;
    // Remove accepts null, so a missing snapshot or object ends at the test below.
    Object* container = Remove(object);
    if (container == nullptr)
        return;
    Activate(container);
    project_.CurrentItem = container;
    project_.RefreshView();
}

void DoReplay::ApplyIconImage(const DoIconImageStruct* state) {
    Object* found = state != nullptr ? Find(state->Handle) : nullptr;
    if (found == nullptr || found->ItemType != otIconImage)
        return;
    auto* icon = static_cast<IconImageObjectBaseClassV0100*>(found);
    icon->ItemName = state->Name;
    // The old picture is kept until the users have been moved to the new one.
    KQBitmap* old = icon->Picture;
    // The record keeps its own picture, because the same record can be replayed again after this.
    icon->Picture = CopyOfPicture(state->Picture);
    // Users of the old picture are moved to the new one before it goes.
    project_.RebindIconLinks(icon->Handle, icon->Picture);
    delete old;
    project_.RenameTreeNodes(0, 0, icon->Handle, icon->TreeNodeText(), icon->ItemType);
}

// Clears the link first and then sets it if the icon still exists. Icon 0, or one that is gone,
// therefore leaves the object without a link.
void DoReplay::ApplyIconLink(const DoIconLinkStruct* link, uint32_t icon) {
    Object* object = Find(link->ObjectHandle);
    if (object == nullptr)
        return;
    // The references stand for the normal pair when Which is 0 and for the pressed pair otherwise,
    // so the code below serves both and changes handle and picture together.
    uint32_t& handle = link->Which == 0 ? object->IconHandle : object->PressedIconHandle;
    KQBitmap*& picture = link->Which == 0 ? object->IconPicture : object->PressedIconPicture;
    handle = 0;
    picture = nullptr;
    Object::InvalidatePage(object);
    Object* found = icon != 0 ? Find(icon) : nullptr;
    if (found == nullptr || found->ItemType != otIconImage)
        return;
    auto* image = static_cast<IconImageObjectBaseClassV0100*>(found);
    handle = icon;
    picture = image->Picture;
    // The image is told the size at which it is shown again, just as CollectIconUsage reports it.
    image->MarkUsed(static_cast<uint16_t>(object->Width), static_cast<uint16_t>(object->Height));
}

// Undo writes the old target back; redo clears it once more.
void DoReplay::RestorePageSwitch(const DoPageSwitchStruct* cleared, bool undo) {
    Object* object = cleared != nullptr ? Find(cleared->ObjectHandle) : nullptr;
    if (object != nullptr)
        object->PageSwitch = undo ? cleared->OldTarget : psNone;
}

// Does nothing when either end of the link is gone. The entry goes back to its recorded index, so
// with several removals the caller has to run last first.
void DoReplay::ReinsertCodeLink(const DoCodeLinkStruct* removed) {
    Object* owner = removed != nullptr ? Find(removed->ObjectHandle) : nullptr;
    Object* target = removed != nullptr ? Find(removed->TargetHandle) : nullptr;
    if (owner != nullptr && target != nullptr)
        owner->InsertLinkEntry(target, removed->Index);
}

void DoReplay::RemoveCodeLink(const DoCodeLinkStruct* removed) {
    Object* owner = removed != nullptr ? Find(removed->ObjectHandle) : nullptr;
    // The index may lie past the end if the list has become shorter or the entry was not put back.
    if (owner == nullptr || owner->BatchCode == nullptr ||
        removed->Index >= owner->BatchCode->Count)
        return;
    // Only the entry that was put back: when the undo could not insert it, another
    // entry stands at the index.
    const ZR_BatchCodeSingleV0100& entry = owner->BatchCode->Entries[removed->Index];
    if (entry.Kind == bcLink && LinkTargetHandle(entry.Text) == removed->TargetHandle)
        owner->RemoveBatchCodeEntry(removed->Index);
}
} // namespace

// ---------------------------------------------------------------------------------------
// Snapshots

DoIconImageStruct::~DoIconImageStruct() {
    // The picture is the record's own copy, made by CopyOfPicture, and is shared with no icon
    // object.
    delete Picture;
}

// The pointers in a snapshot may lead to live objects, windows and bitmaps that belong to others.
// Clearing them, and setting ItemCount to 0, keeps the deletion of the snapshot from reaching
// those. The handles stay.
void AllProjectObjectBaseClassV0100::ReleaseSnapshotLinks() {
    RootItem = nullptr;
    ParentItem = nullptr;
    ActiveItem = nullptr;
    FirstItem = nullptr;
    PrevItem = nullptr;
    NextItem = nullptr;
    ItemCount = 0;
    PageWindow = nullptr;
    IconPicture = nullptr;
    PressedIconPicture = nullptr;
    DrawBitmap = nullptr;
    CurrentDrawTarget = nullptr;
    CompositionBitmap = nullptr;
    WorkBitmap = nullptr;
    ColorTablePtr = nullptr;
}

void AllProjectObjectBaseClassV0100::DisposeSnapshot(AllProjectObjectBaseClassV0100* snapshot) {
    if (snapshot == nullptr)
        return;
    // The links have to be cut before the deletion, or it could follow them into the live tree.
    snapshot->ReleaseSnapshotLinks();
    ProjectObjectBaseClassV0100::DeleteObjectByType(snapshot);
}

// An object's handle is repeated in its parent, its neighbours and its children beside the
// pointers. The copies are changed together here, so that handles and pointers go on naming the
// same objects.
void AllProjectObjectBaseClassV0100::RenewHandle(uint32_t handle) {
    HandlesChanged();
    Handle = handle;
    if (ParentItem != nullptr) {
        if (ParentItem->ActiveItem == this)
            ParentItem->ActiveHandle = handle;
        if (ParentItem->FirstItem == this)
            ParentItem->FirstHandle = handle;
    }
    if (PrevItem != nullptr)
        PrevItem->NextHandle = handle;
    if (NextItem != nullptr)
        NextItem->PrevHandle = handle;
    // An object can be its own active item: the project activates itself.
    if (ActiveItem == this)
        ActiveHandle = handle;
    AllProjectObjectBaseClassV0100* child = FirstItem;
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem)
        child->ParentHandle = handle;
}

// The object must already be detached from its former container, because its old neighbours are
// not relinked here.
void AllProjectObjectBaseClassV0100::AppendItem(AllProjectObjectBaseClassV0100* object) {
    if (object == nullptr)
        return;
    AllProjectObjectBaseClassV0100* last = FirstItem;
    // Starts at 1 because last already stands on the first child; with three children it takes at
    // most two steps.
    for (int i = 1; i < ItemCount && last != nullptr && last->NextItem != nullptr; ++i)
        last = last->NextItem;
    if (ItemCount > 0 && last != nullptr) {
        InsertItemAfter(object, last);
        return;
    }
    // First object of an empty container: it has no neighbours and becomes both the first and the
    // active item, with pointers and handles set in pairs.
    HandlesChanged();
    object->PrevItem = object->NextItem = nullptr;
    object->PrevHandle = object->NextHandle = 0;
    object->ParentItem = this;
    object->ParentHandle = Handle;
    FirstItem = object;
    FirstHandle = object->Handle;
    ActiveItem = object;
    ActiveHandle = object->Handle;
    ItemCount = 1;
}

// Gives the icon's users in the whole subtree another picture while their handles stay the same.
// Call it before the old picture is deleted, as ApplyIconImage does. Unlike ShareIconPicture, it
// passes over children that don't count as users by kind or type.
void AllProjectObjectBaseClassV0100::RebindIconLinks(uint32_t iconHandle, KQBitmap* picture) {
    AllProjectObjectBaseClassV0100* child = FirstItem;
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem) {
        if (GetPanelObjectKind(child) != 0 && child->IconHandle == iconHandle) {
            child->IconPicture = picture;
            InvalidatePage(child);
        }
        if ((child->ItemType == otKeystoke || child->ItemType == otTiming ||
             child->ItemType == otLock) &&
            child->PressedIconHandle == iconHandle) {
            child->PressedIconPicture = picture;
            InvalidatePage(child);
        }
        child->RebindIconLinks(iconHandle, picture);
    }
}

// ---------------------------------------------------------------------------------------
// Recording with snapshots

void ProjectObjectBaseClassV0100::AddDoBefore(AllProjectObjectBaseClassV0100* object) {
    // The object has to be still linked in its container at this point, since the snapshot takes
    // its neighbours from the sibling links.
    AddDoNode(new DoSnapshotStruct(PlacedSnapshot(*this, object)), nullptr, dnPlain);
}

// Like AddDoBefore, but the caller chooses the node kind, such as dnRemoved or dnAdded, on which
// ReplayLibrary branches.
void ProjectObjectBaseClassV0100::AddDoObject(AllProjectObjectBaseClassV0100* object,
                                              uint8_t kind) {
    AddDoNode(new DoSnapshotStruct(PlacedSnapshot(*this, object)), nullptr, kind);
}

void ProjectObjectBaseClassV0100::AddDoObjectChange(AllProjectObjectBaseClassV0100* object,
                                                    AllProjectObjectBaseClassV0100* source) {
    // The later state is built on a clone: first the object as it is, then the source copied over
    // it. The object itself isn't touched, so the change can be recorded before it is made.
    AllProjectObjectBaseClassV0100* after = CloneObject(object);
    if (after != nullptr)
        after->CopyFrom(source);
    AddDoNode(new DoSnapshotStruct(CloneObject(object)), new DoSnapshotStruct(after), dnChanged);
}

// Completes the node added last in the record being built. An earlier After is deleted first, so
// with repeated calls the last one counts.
void ProjectObjectBaseClassV0100::SetDoAfter(AllProjectObjectBaseClassV0100* object) {
    DoNodeStruct* last = &DoTemp.Head;
    while (last->Next != nullptr)
        last = last->Next;
    delete last->After;
    last->After = new DoSnapshotStruct(CloneObject(object));
}

void ProjectObjectBaseClassV0100::AddDoIconImage(KQBitmap* oldPicture, KQBitmap* newPicture,
                                                 const AnsiString& oldName,
                                                 const AnsiString& newName, uint32_t handle) {
    // Both states hold copies of the pictures, so the caller's pictures can be replaced or deleted
    // afterwards. The handle is the same in both because the icon object itself stays.
    auto* before = new DoIconImageStruct;
    before->Handle = handle;
    before->Name = oldName;
    before->Picture = CopyOfPicture(oldPicture);
    auto* after = new DoIconImageStruct;
    after->Handle = handle;
    after->Name = newName;
    after->Picture = CopyOfPicture(newPicture);
    AddDoNode(before, after, dnIconImage);
}

// ---------------------------------------------------------------------------------------
// Replay

bool ProjectObjectBaseClassV0100::Undo() {
    // Top is the slot of the latest record still in effect, and Undone counts the records that can
    // be redone. With Top at 5, undo replays slot 5 and then leaves Top at 4 with Undone one
    // higher.
    if (!CanUndo())
        return false;
    DoReplay(*this).Replay(DoBuffer.Top, true);
    DoBuffer.Top = UndoRedoSlot(DoBuffer.Top - 1);
    ++DoBuffer.Undone;
    return true;
}

bool ProjectObjectBaseClassV0100::Redo() {
    if (!CanRedo())
        return false;
    // Here the step comes before the replay, the reverse of Undo: from Top 4, redo moves to slot 5
    // and replays that one forwards.
    DoBuffer.Top = UndoRedoSlot(DoBuffer.Top + 1);
    --DoBuffer.Undone;
    DoReplay(*this).Replay(DoBuffer.Top, false);
    return true;
}

void ProjectObjectBaseClassV0100::RedrawOpenPages() {
    // Pages of the devices and the pages directly under the project (the system page).
    AllProjectObjectBaseClassV0100* child = FirstItem;
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem) {
        if (child->ItemType == otForm) {
            // A page without a window shows nothing, so refreshing it is left out.
            if (child->PageWindow != nullptr)
                child->RefreshView();
            continue;
        }
        if (child->ItemType != otDevice)
            continue;
        AllProjectObjectBaseClassV0100* page = child->FirstItem;
        for (int j = 0; j < child->ItemCount && page != nullptr; ++j, page = page->NextItem)
            if (page->ItemType == otForm && page->PageWindow != nullptr)
                page->RefreshView();
    }
}
