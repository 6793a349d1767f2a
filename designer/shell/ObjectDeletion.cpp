// Deleting objects: a group selected on the active page, or the object of the
// object list's selected node with everything it holds, as one undo step each.
#include "MainForm.h"

#include "DoRecords.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Subwin.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {
using Object = AllProjectObjectBaseClassV0100;

const char* const kDeleteQuestion = "确实要删除对象吗?";
const char* const kObjectDeletionWarningCaption = "系统警告";

// A snapshot of the children, so the list can be used while they are being removed. The container
// must not be null.
std::vector<Object*> ObjectDeletionChildrenOf(Object* container) {
    std::vector<Object*> children;
    Object* c = container->FirstItem;
    for (int i = 0; i < container->ItemCount && c != nullptr; ++i, c = c->NextItem)
        children.push_back(c);
    return children;
}

// Anything but a Yes, a failed message box included, counts as a no.
bool Confirmed() {
    return Application->MessageBox(kDeleteQuestion, kObjectDeletionWarningCaption, MB_YESNO) == IDYES;
}

// The object and everything below it, parents before their children.
void AppendSubtree(std::vector<Object*>& objects, Object* object) {
    // Depth first: for an object with two children, the first of which holds a key, the order is
    // object, first child, key, second child.
    objects.push_back(object);
    for (Object* child : ObjectDeletionChildrenOf(object))
        AppendSubtree(objects, child);
}

// A null object is simply not found, so callers can pass unset pointers. The root must not be
// null, and the whole list is rebuilt for each call.
bool InSubtree(Object* root, const Object* object) {
    std::vector<Object*> objects;
    AppendSubtree(objects, root);
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}
} // namespace

// The window and the project keep no pointer into a subtree about to go.
static void LetGoOf(TMainForm* form, Object* object) {
    // Has to run before DeleteItem, because it walks the subtree and reads the parent link.
    // CurrentItem moves up to the parent, while the other two pointers become null.
    ProjectObjectBaseClassV0100* project = form->Project;
    if (InSubtree(object, project->CurrentItem))
        project->CurrentItem = object->ParentItem;
    for (Object** kept : {&form->CurrentObject, &form->MultiStruct.LastSelected})
        if (InSubtree(object, *kept))
            *kept = nullptr;
}

// Deals only with a group of two or more objects. False tells the caller to try the tree object
// instead; true means the group was handled, even if the user chose to keep it.
bool TMainForm::DeleteSelectedObjects() {
    if (Project == nullptr)
        return false;
    Object* page = GetActivePage();
    if (page == nullptr || page->ItemType != otForm)
        return false;
    std::vector<uint32_t> handles;
    // Collects no more handles than CopiedHandles can hold, so the copy below fits.
    for (Object* child : ObjectDeletionChildrenOf(page))
        if (child->MultiSelected && handles.size() < std::size(MultiStruct.CopiedHandles))
            handles.push_back(child->Handle);
    if (handles.size() < 2)
        return false;
    // The copy list changes only when the objects really go.
    if (!Confirmed())
        return true;
    // Zeros behind the last handle mark the end of the list for PasteObjects.
    std::fill(std::begin(MultiStruct.CopiedHandles), std::end(MultiStruct.CopiedHandles), 0u);
    std::copy(handles.begin(), handles.end(), MultiStruct.CopiedHandles);
    MultiStruct.CopiedCount = static_cast<int32_t>(handles.size());

    DeletionList deleted;
    Project->BeginDoRecord(DoDeleteObjects);
    for (uint32_t handle : handles) {
        Object* object = Project->FindObjectByHandle(handle);
        if (object == nullptr)
            break;
        // The handles, the node text, the undo entry and the parent are all taken while the object
        // still exists; after DeleteItem it must not be read.
        CollectSubtreeHandles(object, deleted);
        const AnsiString text = object->TreeNodeText();
        Project->AddDoBefore(object);
        Object* parent = object->ParentItem;
        LetGoOf(this, object);
        if (parent != nullptr && parent->DeleteItem(object)) {
            Project->Modified = 1;
            // The text carries the handle: it names one node wherever it stands.
            Project->DeleteTreeNodesByText(0, 0, text, false);
            Object::InvalidatePage(parent);
        }
    }
    // The copy list now names deleted objects, so it must not be offered for pasting.
    MultiStruct.ObjectsCopied = 0;
    // Done once all handles are collected, and while the record is still open.
    ClearLinksToDeleted(deleted);
    Project->CommitDoRecord();
    // Covers what LetGoOf does not: the macro device, the icon library and the pointers held by
    // page windows.
    ForgetRemovedObjects();
    RefreshUndoRedo();
    Project->RefreshView();
    PageCopied = 0;
    return true;
}

// Works on the selected node of TreeView1, not on CurrentItem. Devices and pages have their
// records committed before the removal, other objects after it.
void TMainForm::DeleteTreeObject() {
    if (Project == nullptr)
        return;
    Object* object = Project->FindObjectByHandle(HandleOfNode(TreeView1->Selected()));
    if (object == nullptr)
        return;
    Object* parent = object->ParentItem;
    // The project and the page directly in it stay.
    if (parent == nullptr || (object->ItemType == otForm && parent == Project))
        return;
    if (!Confirmed())
        return;

    DeletionList deleted;
    CollectSubtreeHandles(object, deleted);
    // Chosen now because the links are gone after the deletion. Deleting the second of three
    // siblings selects the third, deleting the third selects the second, and an only child leaves
    // the parent.
    Object* following = object->NextItem != nullptr   ? object->NextItem
                        : object->PrevItem != nullptr ? object->PrevItem
                                                      : parent;
    // Saved because the tree nodes are removed after the object is gone.
    const uint32_t handle = object->Handle;
    // Does nothing for an object that is not a page or for a page without a window.
    auto closeWindow = [this](Object* page) {
        if (page->ItemType == otForm && page->PageWindow != nullptr)
            ClosePageWindow(page->PageWindow);
    };
    // Keeps the order LetGoOf, DeleteItem, tree nodes. If the parent refuses, the nodes stay and
    // the result is false.
    auto removeFromTree = [&] {
        LetGoOf(this, object);
        if (!parent->DeleteItem(object))
            return false;
        Project->Modified = 1;
        Project->DeleteTreeNodes(handle, true);
        return true;
    };

    Project->BeginDoRecord(DoDeleteObjects);
    // The description text tells the kinds apart. For a device the record gets the device, its
    // children, the keys of its system devices, the objects of its pages and the keys of fixed
    // devices on those pages, containers first.
    if (object->Description == "设备对象类V1.0") {
        Project->AddDoBefore(object);
        for (Object* child : ObjectDeletionChildrenOf(object)) {
            Project->AddDoBefore(child);
            if (child->ItemType == otSysDevice)
                for (Object* key : ObjectDeletionChildrenOf(child))
                    Project->AddDoBefore(key);
            if (child->ItemType != otForm)
                continue;
            for (Object* item : ObjectDeletionChildrenOf(child)) {
                Project->AddDoBefore(item);
                if (item->ItemType == otFixedDevice)
                    for (Object* key : ObjectDeletionChildrenOf(item))
                        Project->AddDoBefore(key);
            }
            // The page's window closes while the page still exists, since closeWindow reads it.
            closeWindow(child);
        }
        // Links are cleared before the commit, so that this happens within the record.
        ClearLinksToDeleted(deleted);
        Project->CommitDoRecord();
        removeFromTree();
    } else if (object->Description == "窗体对象类V1.0") {
        Project->AddDoBefore(object);
        for (Object* child : ObjectDeletionChildrenOf(object)) {
            Project->AddDoBefore(child);
            if (child->ItemType == otFixedDevice)
                for (Object* key : ObjectDeletionChildrenOf(child))
                    Project->AddDoBefore(key);
        }
        ClearLinksToDeleted(deleted);
        Project->CommitDoRecord();
        // The selection leaves the page before its window closes and the page is removed.
        Project->SelectTreeNode(following->Handle, 0);
        closeWindow(object);
        removeFromTree();
    } else {
        // Whatever the object holds comes back with it on undo.
        std::vector<Object*> subtree;
        AppendSubtree(subtree, object);
        for (Object* o : subtree) {
            Project->AddDoBefore(o);
            // No object keeps showing a picture that goes with its icon image.
            if (o->ItemType == otIconImage)
                Project->RemoveIconFromPages(o->Handle);
        }
        if (removeFromTree()) {
            ClearLinksToDeleted(deleted);
            Project->CommitDoRecord();
            Object::InvalidatePage(parent);
        }
    }
    Object* icons = IconLibrary;
    ForgetRemovedObjects();
    // Compares addresses only, as in U1Click, so the icon list is rebuilt just when the library
    // changed.
    if (IconLibrary != icons)
        RefreshIconList();
    RefreshUndoRedo();
    // A sibling or the parent lies outside the deleted subtree, so this pointer is still valid
    // after the removal.
    Project->SelectTreeNode(following->Handle, 0);
    Project->CurrentItem = following;
    Project->RefreshView();
    PageCopied = 0;
}
