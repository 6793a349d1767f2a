// The library editors' changes applied to the project, and the removal of the
// links that point at deleted objects.
#include "MainForm.h"

#include "IconObjects.h"
#include "KQBitmap.h"
#include "ProjectObjectBaseClassV0100.h"
#include "TreeNodeSearch.h"

namespace {
using Object = AllProjectObjectBaseClassV0100;

// Records type and handle by value, not the pointer, so the list can still be used once the
// objects are deleted.
void Append(DeletionList& list, const Object* object) {
    list.push_back({static_cast<uint8_t>(object->ItemType), object->Handle});
}

// Stops at the item count or at the end of the chain, whichever comes first. The next link is read
// after the visit, so visit must not delete or unlink the child.
template <class Visit> void LibraryChangesForEachChild(Object* container, Visit visit) {
    Object* child = container->FirstItem;
    for (int i = 0; i < container->ItemCount && child != nullptr; ++i, child = child->NextItem)
        visit(child);
}

// The children of a page and the keys of its fixed devices.
void AppendPageContents(Object* page, DeletionList& list) {
    LibraryChangesForEachChild(page, [&list](Object* child) {
        Append(list, child);
        if (child->ItemType == otFixedDevice)
            LibraryChangesForEachChild(child, [&list](Object* key) { Append(list, key); });
    });
}

// Key-like objects whose handle a key-code link can name.
bool IsLinkTarget(uint16_t type) {
    // The two range tests rely on the order of the object type values: a type added inside a range
    // becomes a link target as well.
    return (type >= otLabel && type <= otButton) || type == otSysButton || type == otMacroButton ||
           (type >= otData && type <= otSystemItem);
}

// Absolute index of the selected node; -1 without one.
int SelectedIndex(TTreeView* tree) {
    TTreeNode* node = tree != nullptr ? tree->Selected() : nullptr;
    return node != nullptr ? node->AbsoluteIndex() : -1;
}

// The caller owns the returned picture; a null picture gives null.
KQBitmap* LibraryChangesCopyOfPicture(KQBitmap* picture) {
    if (picture == nullptr)
        return nullptr;
    auto* copy = new KQBitmap(picture->Width(), picture->Height(), Gdiplus::PixelFormat32bppARGB);
    copy->Assign(picture);
    return copy;
}
} // namespace

// Lists the object itself, then what it contains, and must run while the object still has its
// children. A device with one page holding a fixed device of two keys gives five entries: device,
// page, fixed device and both keys.
void TMainForm::CollectSubtreeHandles(AllProjectObjectBaseClassV0100* object, DeletionList& list) {
    if (object == nullptr)
        return;
    Append(list, object);
    if (object->ItemType == otForm) {
        AppendPageContents(object, list);
    } else if (object->ItemType == otDevice) {
        LibraryChangesForEachChild(object, [&list](Object* child) {
            Append(list, child);
            if (child->ItemType == otSysDevice)
                LibraryChangesForEachChild(child, [&list](Object* key) { Append(list, key); });
            else if (child->ItemType == otForm)
                AppendPageContents(child, list);
        });
    }
}

// Pages and devices are the targets of page switches, key-like objects those of key-code links, so
// the type recorded with each handle decides which links are cleared. Entries of other types are
// passed over.
void TMainForm::ClearLinksToDeleted(const DeletionList& list) {
    if (Project == nullptr)
        return;
    for (const DeletedHandle& entry : list) {
        if (entry.ItemType == otForm || entry.ItemType == otDevice)
            Project->ClearPageSwitchLinks(entry.Handle);
        else if (IsLinkTarget(entry.ItemType))
            Object::DeleteBatchCodeLinks(Project, entry.Handle);
    }
}

// The two trees are searched separately, each from its own start index, with a negative start
// taken as 0. The second tree is searched only for types that have a node there.
void TMainForm::DeleteTreeNodesByText(int start1, int start2, uint16_t type,
                                      const AnsiString& text) {
    if (TTreeNode* node = FindNodeByText(TreeView1, text, start1 < 0 ? 0 : start1))
        node->Delete();
    if (HasProjectTreeNode(type))
        if (TTreeNode* node = FindNodeByText(TreeView2, text, start2 < 0 ? 0 : start2))
            node->Delete();
}

void TMainForm::DeleteLibraryItems(const LibraryItemState* states, int n) {
    if (Project == nullptr || states == nullptr)
        return;
    DeletionList collected;
    const int index1 = SelectedIndex(TreeView1);
    const int index2 = SelectedIndex(TreeView2);
    for (int i = 0; i < n; ++i) {
        if (!states[i].Deleted)
            continue;
        Object* object = Project->FindObjectByHandle(states[i].Handle);
        // An unknown handle, or the project itself, ends the loop. Items already deleted still get
        // their links cleared and the view refreshed below.
        if (object == nullptr || object == Project)
            break;
        // Type, handle and text are copied now because they are needed after DeleteItem, when the
        // object may no longer be used.
        const uint16_t type = object->ItemType;
        const uint32_t handle = object->Handle;
        const AnsiString text = object->TreeNodeText();
        // Icons stay out of the list; their uses are removed by RemoveIconFromPages once the
        // deletion has succeeded.
        if (type != otIconImage)
            CollectSubtreeHandles(object, collected);
        // Recorded before the deletion, while the object is still whole and in its parent.
        Project->AddDoObject(object, 1);
        // These two pointers may name the object about to go and would be left dangling.
        if (CurrentObject == object)
            CurrentObject = nullptr;
        if (MultiStruct.LastSelected == object)
            MultiStruct.LastSelected = nullptr;
        Object* parent = object->ParentItem;
        // The tree nodes are removed only after DeleteItem succeeds, so an object that stays keeps
        // its nodes.
        if (parent == nullptr || !parent->DeleteItem(object))
            continue;
        DeleteTreeNodesByText(index1 + 1, index2, type, text);
        if (type == otIconImage)
            Project->RemoveIconFromPages(handle);
    }
    // Done once for the whole batch, from the recorded handles.
    if (!collected.empty())
        ClearLinksToDeleted(collected);
    Project->RefreshView();
}

void TMainForm::AddLibraryItems(AllProjectObjectBaseClassV0100* const* objects, int n) {
    if (Project == nullptr || objects == nullptr || n <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        Object* copy = Project->AddCopyOfObject(objects[i]);
        // A failed copy ends the batch; the copies added before it stay in the project.
        if (copy == nullptr)
            break;
        Project->RefreshView();
        Project->AddDoObject(copy, 2);
    }
}

void TMainForm::UpdateIconItems(AllProjectObjectBaseClassV0100* const* icons, int n) {
    if (Project == nullptr || icons == nullptr)
        return;
    const int index1 = SelectedIndex(TreeView1);
    const int index2 = SelectedIndex(TreeView2);
    for (int i = 0; i < n; ++i) {
        // The edited icons are matched to the project's own by handle. A null entry, another
        // object type or an unknown handle ends the loop, leaving earlier updates in place.
        auto* edited = dynamic_cast<IconImageObjectBaseClassV0100*>(icons[i]);
        auto* icon = edited != nullptr ? dynamic_cast<IconImageObjectBaseClassV0100*>(
                                             Project->FindObjectByHandle(edited->Handle))
                                       : nullptr;
        if (icon == nullptr)
            break;
        // The nodes still carry this text, so it must be read before the name changes or the
        // rename below could not find them.
        const AnsiString oldText = icon->TreeNodeText();
        // Takes the old and new picture and name together, so it has to come before either is
        // replaced.
        Project->AddDoIconImage(icon->Picture, edited->Picture, icon->ItemName, edited->ItemName,
                                icon->Handle);
        icon->ItemName = edited->ItemName;
        KQBitmap* old = icon->Picture;
        // The project's icon gets a picture of its own, and the edited object keeps the one it
        // came with. The old one is held in a local because pages may still refer to it.
        icon->Picture = LibraryChangesCopyOfPicture(edited->Picture);
        Project->RenameTreeNodesByText(index1 < 0 ? 0 : index1, index2 < 0 ? 0 : index2, oldText,
                                       icon->TreeNodeText(), icon->ItemType);
        // The users of the old picture move to the new one before it goes.
        Project->RebindIconLinks(icon->Handle, icon->Picture);
        delete old;
    }
}

// Follows the same order as UpdateIconItems: read the old text, record the change, overwrite, then
// rename the nodes. CopyFrom replaces the contents in place, so the project's macro object and
// pointers to it remain valid.
void TMainForm::UpdateMacroItems(AllProjectObjectBaseClassV0100* const* macros, int n) {
    if (Project == nullptr || macros == nullptr)
        return;
    const int index1 = SelectedIndex(TreeView1);
    const int index2 = SelectedIndex(TreeView2);
    for (int i = 0; i < n; ++i) {
        Object* edited = macros[i];
        Object* macro = edited != nullptr ? Project->FindObjectByHandle(edited->Handle) : nullptr;
        if (macro == nullptr || macro == Project)
            break;
        const AnsiString oldText = macro->TreeNodeText();
        // Needs the macro before CopyFrom overwrites it, as the old contents exist nowhere else
        // here.
        Project->AddDoObjectChange(macro, edited);
        macro->CopyFrom(edited);
        Project->RenameTreeNodesByText(index1 < 0 ? 0 : index1, index2 < 0 ? 0 : index2, oldText,
                                       macro->TreeNodeText(), macro->ItemType);
    }
}
