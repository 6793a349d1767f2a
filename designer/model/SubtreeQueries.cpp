// Walks over a subtree: lookups, hit test, icon links and the remaps after a merge.
#include "AllProjectObjectBaseClassV0100.h"

#include "BatchCode.h"
#include "IconObjects.h"
#include "MainForm.h"
#include "ProjectObjectBaseClassV0100.h"

#include "ComCtrls.h"

#include <algorithm>
#include <cstring>

namespace {
using Object = AllProjectObjectBaseClassV0100;

// Calls f for every direct child, in list order.
template <class F> void ForEachChild(Object* object, F f) {
    Object* child = object->FirstItem;
    // The successor is read before f runs, so f may change the child's own links. ItemCount is
    // read again in each round, so an f that removed children would end the walk early.
    for (int i = 0; i < object->ItemCount && child != nullptr; ++i) {
        Object* next = child->NextItem;
        f(child);
        child = next;
    }
}

// The types whose PressedIconHandle counts. RebindIconLinks tests the same three, so a new type
// with a pressed icon has to be added there as well.
bool HasPressedIcon(const Object* object) {
    return object->ItemType == otKeystoke || object->ItemType == otTiming ||
           object->ItemType == otLock;
}

// The types whose IconHandle counts as a use of the icon in CollectIconUsage; the three button
// types are not among them.
bool IsIconPanelObject(const Object* object) {
    switch (object->ItemType) {
    case otLabel:
    case otKeystoke:
    case otTime:
    case otTiming:
    case otLock:
    case otData:
    case otVolumeBar:
    case otSystemItem:
        return true;
    default:
        return false;
    }
}

// Image index of an object in a picker's list view; -1 for a type that has none.
int ObjectListImage(uint16_t type) {
    switch (type) {
    case otLabel:
        return 4;
    case otKeystoke:
        return 3;
    case otTime:
        return 5;
    case otTiming:
        return 6;
    case otLock:
        return 7;
    case otButton:
        return 1;
    case otSysButton:
        return 0;
    case otMacroButton:
        return 2;
    case otData:
        return 8;
    case otVolumeBar:
        return 9;
    case otSystemItem:
        return 10;
    default:
        return -1;
    }
}

// A handle as the data of a tree node or list item.
void* HandleData(uint32_t handle) {
    // The handle is widened to pointer size before the cast. The result is a number carried in a
    // pointer and must not be dereferenced.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}

// The right and bottom edges lie outside: Left 10 with Width 20 covers x from 10 to 29, and an
// object of zero width or height is never hit.
bool Contains(const Object* object, int x, int y) {
    return object->Left <= x && x < object->Left + object->Width && object->Top <= y &&
           y < object->Top + object->Height;
}
} // namespace

// Depth first in list order, starting with this object itself. The whole subtree of an earlier
// child is searched before a later sibling, so the result need not be the match nearest to the
// root.
AllProjectObjectBaseClassV0100* AllProjectObjectBaseClassV0100::FindObjectByType(uint16_t type) {
    if (ItemType == type)
        return this;
    Object* child = FirstItem;
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem) {
        if (child->ItemType == type)
            return child;
        if (Object* found = child->FindObjectByType(type))
            return found;
    }
    return nullptr;
}

// Adds a node for this object and goes on below it just for the project and devices. Pages,
// libraries and the other listed containers become leaves, and further types add nothing, so the
// contents of a page don't appear in the tree.
void AllProjectObjectBaseClassV0100::AddToContainerTree(TTreeView* treeView,
                                                        TTreeNode* parentNode) {
    if (treeView == nullptr)
        return;
    TTreeNodes* nodes = treeView->Items();
    // A call without a parent node empties the whole tree, so it has to be the first call of a
    // rebuild.
    if (parentNode == nullptr)
        nodes->Clear();
    TTreeNode* node = nullptr;
    switch (ItemType) {
    case otProject:
        node = nodes->AddChild(parentNode, TreeNodeText());
        break;
    case otDevice:
        // Add makes a sibling of the first node, so a device stands at the top level beside the
        // project; parentNode plays no part here.
        node = nodes->Add(nodes->GetFirstNode(), TreeNodeText());
        break;
    case otForm:
    case otSysDevice:
    case otFixedDevice:
    case otMacroDevice:
    case otIconLib:
        nodes->AddChild(parentNode, TreeNodeText())->SetData(HandleData(Handle));
        return;
    default:
        return;
    }
    node->SetData(HandleData(Handle));
    // The children go below this node (not below whatever node was added last,
    // which would nest each container in its elder sibling's last page).
    ForEachChild(this, [&](Object* child) { child->AddToContainerTree(treeView, node); });
}

// Walks the whole subtree but lists the objects whose ParentHandle is the given container, so the
// call may start at any ancestor of that container. The excluded object and types without an image
// are left out, yet the walk still goes on below them.
void AllProjectObjectBaseClassV0100::AddToObjectList(uint32_t excludedHandle,
                                                     uint32_t containerHandle,
                                                     TListView* listView) {
    if (listView == nullptr)
        return;
    const int image = ObjectListImage(ItemType);
    if (Handle != excludedHandle && ParentHandle == containerHandle && image >= 0) {
        TListItem* item = listView->Items()->Add();
        item->SetCaption(TreeNodeText());
        item->SetImageIndex(image);
        item->SetData(HandleData(Handle));
    }
    ForEachChild(this, [&](Object* child) {
        child->AddToObjectList(excludedHandle, containerHandle, listView);
    });
}

// Works on the direct children of a page and does nothing for other types. Each link is recorded
// with its old icon before it is cleared, so that undo can set it again; the last argument, 0 or
// 1, tells the normal icon from the pressed one.
void AllProjectObjectBaseClassV0100::ClearIconLinks(uint32_t iconHandle) {
    if (ItemType != otForm)
        return;
    // Without a main window or project the links are still cleared, just not recorded.
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    ForEachChild(this, [&](Object* child) {
        if (GetPanelObjectKind(child) != 0 && child->IconHandle == iconHandle) {
            if (project != nullptr)
                project->AddDoIconLink(child->Handle, iconHandle, 0, 0);
            child->IconHandle = 0;
            child->IconPicture = nullptr;
            InvalidatePage(child);
        }
        if (HasPressedIcon(child) && child->PressedIconHandle == iconHandle) {
            if (project != nullptr)
                project->AddDoIconLink(child->Handle, iconHandle, 0, 1);
            child->PressedIconHandle = 0;
            child->PressedIconPicture = nullptr;
            InvalidatePage(child);
        }
    });
}

// Reports the size of each object below this one that shows the icon. The report goes through the
// project when the root is one, otherwise straight to the image. An object that shows the same
// icon in both states reports twice.
void AllProjectObjectBaseClassV0100::CollectIconUsage(AllProjectObjectBaseClassV0100* icon) {
    auto* image = dynamic_cast<IconImageObjectBaseClassV0100*>(icon);
    if (image == nullptr)
        return;
    // An object without a RootItem is taken as the root itself.
    auto* project =
        dynamic_cast<ProjectObjectBaseClassV0100*>(RootItem != nullptr ? RootItem : this);
    ForEachChild(this, [&](Object* child) {
        // Sizes are cut to 16 bits before widening, so -1 is reported as 65535, not as 4294967295.
        const auto width = static_cast<uint32_t>(static_cast<uint16_t>(child->Width));
        const auto height = static_cast<uint32_t>(static_cast<uint16_t>(child->Height));
        if (HasPressedIcon(child) && child->PressedIconHandle == image->Handle) {
            if (project != nullptr)
                project->MarkIconUsed(image, width, height);
            else
                image->MarkUsed(width, height);
        }
        if (IsIconPanelObject(child) && child->IconHandle == image->Handle) {
            if (project != nullptr)
                project->MarkIconUsed(image, width, height);
            else
                image->MarkUsed(width, height);
        }
        child->CollectIconUsage(icon);
    });
}

// Maps the handle an object had in its file to the handle it has now. The search is depth first,
// the first match wins, and 0 means not found.
uint32_t AllProjectObjectBaseClassV0100::GetHandleByFileHandle(uint32_t fileHandle) {
    // Objects that did not come from a file carry 0; 0 names nothing.
    if (fileHandle == 0)
        return 0;
    if (FileHandle == fileHandle)
        return Handle;
    Object* child = FirstItem;
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem)
        if (const uint32_t found = child->GetHandleByFileHandle(fileHandle); found != 0)
            return found;
    return 0;
}

// Rewrites the link entries of this subtree from file handles to present handles. It has to run
// before ClearFileHandles, because the lookups compare FileHandle.
void AllProjectObjectBaseClassV0100::RemapBatchCodeLinks(
    AllProjectObjectBaseClassV0100* mergedRoot, AllProjectObjectBaseClassV0100* macroDevice) {
    if (BatchCode != nullptr && mergedRoot != nullptr) {
        int i = 0;
        while (i < BatchCode->Count) {
            ZR_BatchCodeSingleV0100& entry = BatchCode->Entries[i];
            if (entry.Kind != bcLink || entry.Text.IsEmpty()) {
                ++i;
                continue;
            }
            uint32_t container = 0, target = 0;
            ReadLinkHandles(entry.Text, container, target);
            uint32_t newContainer = mergedRoot->GetHandleByFileHandle(container);
            // The target is looked up once the container is known; a link needs both halves.
            uint32_t newTarget = newContainer != 0 ? mergedRoot->GetHandleByFileHandle(target) : 0;
            // A link that didn't resolve in the merged tree may still name a macro. Targets above
            // FirstMacroHandle are then looked up in macroDevice, which also becomes the container
            // of the new link.
            if ((newContainer == 0 || newTarget == 0) && target >= FirstMacroHandle + 1 &&
                macroDevice != nullptr) {
                newContainer = macroDevice->Handle;
                newTarget = macroDevice->GetHandleByFileHandle(target);
            }
            if (newContainer != 0 && newTarget != 0) {
                entry.Text = MakeLinkText(newContainer, newTarget);
                entry.Length = LinkTextLength;
                ++i;
            } else {
                // The next entry moves down to index i, so i stays as it is. With entry 1 of three
                // removed, the former entry 2 is examined next at index 1; advancing would skip
                // it.
                RemoveBatchCodeEntry(i);
            }
        }
    }
    ForEachChild(this, [&](Object* child) { child->RemapBatchCodeLinks(mergedRoot, macroDevice); });
}

void AllProjectObjectBaseClassV0100::RemapPageSwitchLinks(
    AllProjectObjectBaseClassV0100* mergedRoot) {
    // psNone and the special targets are not handles and stay unchanged. Any other target becomes
    // the page's present handle, or 0 when the merged tree has no such page.
    if (PageSwitch != psNone && !IsSpecialPageSwitch(PageSwitch))
        PageSwitch = mergedRoot != nullptr ? mergedRoot->GetHandleByFileHandle(PageSwitch) : 0;
    ForEachChild(this, [&](Object* child) { child->RemapPageSwitchLinks(mergedRoot); });
}

// Call this after both remaps, which find objects by FileHandle. Numbers left behind could match
// the file handles of a later merge.
void AllProjectObjectBaseClassV0100::ClearFileHandles() {
    FileHandle = 0;
    ForEachChild(this, [](Object* child) { child->ClearFileHandles(); });
}

// Appends each linked macro handle once, in order of first appearance. Handles already in the
// vector count as found, so several subtrees can be collected into one list.
void AllProjectObjectBaseClassV0100::CollectLinkedMacros(std::vector<uint32_t>& handles) {
    if (BatchCode != nullptr) {
        for (int i = 0; i < BatchCode->Count; ++i) {
            const ZR_BatchCodeSingleV0100& entry = BatchCode->Entries[i];
            if (entry.Kind != bcLink || entry.Text.IsEmpty())
                continue;
            uint32_t container = 0, target = 0;
            ReadLinkHandles(entry.Text, container, target);
            if (target >= FirstMacroHandle + 1 &&
                std::find(handles.begin(), handles.end(), target) == handles.end())
                handles.push_back(target);
        }
    }
    ForEachChild(this, [&](Object* child) { child->CollectLinkedMacros(handles); });
}

// Tests direct children and writes them in list order, not in the order of the handles. The result
// is the sum of what the single writes return.
uint32_t AllProjectObjectBaseClassV0100::WriteListedChildren(const std::vector<uint32_t>& handles,
                                                             TStream* stream) {
    uint32_t written = 0;
    if (stream == nullptr)
        return 0;
    ForEachChild(this, [&](Object* child) {
        if (std::find(handles.begin(), handles.end(), child->Handle) != handles.end())
            written += child->WriteToBinaryFile(stream);
    });
    return written;
}

AllProjectObjectBaseClassV0100*
AllProjectObjectBaseClassV0100::FindObjectAtPoint(AllProjectObjectBaseClassV0100* page,
                                                  uint8_t layer, int x, int y) {
    if (page == nullptr)
        return nullptr;
    // Kind 2 is tried before kind 1, so a key under the point wins over a label there, even when
    // the label comes later in the list.
    for (int kind = 2; kind >= 1; --kind) {
        Object* hit = nullptr;
        // The walk doesn't stop at the first hit: of several overlapping objects the last one in
        // the list is returned.
        ForEachChild(page, [&](Object* child) {
            if (child->DisplayLayer == layer && GetPanelObjectKind(child) == kind &&
                Contains(child, x, y))
                hit = child;
        });
        if (hit != nullptr)
            return hit;
    }
    return nullptr;
}

// Either flag is enough. Null and objects that are not panel objects count as not selected.
bool AllProjectObjectBaseClassV0100::IsSelectedPanelObject(
    const AllProjectObjectBaseClassV0100* object) {
    return object != nullptr && GetPanelObjectKind(object) != 0 &&
           (object->MultiSelected != 0 || object->Active != 0);
}

// Compares the whole description with its version suffix: 2 for the first list, 1 for the second,
// 0 for any other text. A class whose description changes has to be changed here too, or its kind
// becomes 0.
int AllProjectObjectBaseClassV0100::GetPanelObjectKindByDescription(const AnsiString& description) {
    static const char* const operable[] = {"按键对象类V1.0",     "定时对象类V1.0",
                                           "密码锁对象类V1.0",   "数值显示对象类V1.0",
                                           "系统状态对象类V1.0", "数值条对象类V1.0"};
    static const char* const display[] = {"标签对象类V1.0", "时间对象类V1.0"};
    for (const char* text : operable)
        if (description == text)
            return 2;
    for (const char* text : display)
        if (description == text)
            return 1;
    return 0;
}

// Null counts as resizable, so a caller that needs an object has to test for it separately.
bool AllProjectObjectBaseClassV0100::IsResizable(const AllProjectObjectBaseClassV0100* object) {
    return object == nullptr || object->ItemType != otSystemItem;
}

// Gives the 8001 numbers from 0 to 8000, each followed by "\r\n", in the same form as
// NumberChoiceList.
AnsiString AllProjectObjectBaseClassV0100::GetNumberChoiceList() {
    std::string list;
    for (int i = 0; i <= 8000; ++i) {
        list += std::to_string(i);
        list += "\r\n";
    }
    return AnsiString(std::move(list));
}

AnsiString AllProjectObjectBaseClassV0100::IntToAnsiString(int value) {
    return IntToStr(value);
}
