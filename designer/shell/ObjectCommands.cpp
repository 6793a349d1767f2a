// The main window's object commands: adding devices, pages and panel objects,
// undo and redo, copy and paste of objects and pages, select all, and the
// clipboard items of the project tree's and the page window's popup menus.
#include "MainForm.h"

#include "DeviceObjectBaseClassV0100.h"
#include "DoRecords.h"
#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "Kj.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Subwin.h"

#include <algorithm>
#include <vector>

namespace {
using Object = AllProjectObjectBaseClassV0100;

// Takes a snapshot of the child list, so a caller can add or remove children while it loops over
// the result. The walk ends at ItemCount or at the first null link, whichever comes first.
std::vector<Object*> ChildrenOf(Object* container) {
    std::vector<Object*> children;
    if (container == nullptr)
        return children;
    Object* c = container->FirstItem;
    for (int i = 0; i < container->ItemCount && c != nullptr; ++i, c = c->NextItem)
        children.push_back(c);
    return children;
}

// Accepts null, so a parent or a lookup result can be passed in unchecked.
bool IsPage(const Object* object) {
    return object != nullptr && object->ItemType == otForm;
}
} // namespace

// ---------------------------------------------------------------------------
// Adding panel objects

namespace {
// Creates the object on the active page; the object when the page took it.
template <class T> Object* AddToActivePage(TMainForm* form) {
    Object* page = form->GetActivePage();
    // Checked before anything is created, so no object is left without an owner when there is no
    // active page.
    if (page == nullptr)
        return nullptr;
    Object* object = new T();
    // AddItem disposes of what it refuses.
    return page->AddItem(object) ? object : nullptr;
}

// T picks the class to create; the menu and button handlers below differ only in that argument. An
// object that the page refused gets no undo record and no tree node here.
template <class T> void AddPanelObject(TMainForm* form) {
    if (Object* object = AddToActivePage<T>(form))
        form->FinishAddObject(object);
}
} // namespace

// Expects an object that already sits on its page. It gets the current shape and style, an undo
// record and tree nodes, and ends up as the single selection.
void TMainForm::FinishAddObject(AllProjectObjectBaseClassV0100* object) {
    if (Project == nullptr || object == nullptr)
        return;
    // Both looks take the shape and style; a class without them refuses the values.
    for (uint8_t look : {0, 1}) {
        // PressedState selects the look that the two property writes below apply to.
        object->PressedState = look;
        object->SetPropertiy("按钮外形", NewObjectShape);
        object->SetPropertiy("外形风格", NewObjectStyle);
    }
    // The loop ends in look 1, so the object is put back to look 0.
    object->PressedState = 0;

    Project->BeginDoRecord(DoAddObjects);
    Project->AddDoBefore(object);
    Project->CommitDoRecord();
    RefreshUndoRedo();

    Project->Modified = 1;
    Project->CurrentItem = object;
    Project->InsertTreeNodes(object);

    ReleaseToolButtons();
    MultiStruct.ToolActive = 0;

    MultiStruct.HasSelection = 1;
    // GroupMode 0 with HasSelection 1 describes one selected object, held in CurrentObject and
    // LastSelected. PasteObjects and SelectAllObjects use GroupMode 1 for a group.
    MultiStruct.GroupMode = 0;
    CurrentObject = object;
    MultiStruct.LastSelected = object;

    Object::InvalidatePage(Project->CurrentItem);
    Project->RefreshView();
}

void TMainForm::MMNewKeyStokeClick(TObject*) {
    AddPanelObject<KeystokeObjectBaseClassV0100>(this);
}

void TMainForm::MMNewLabelClick(TObject*) {
    AddPanelObject<LabelObjectBaseClassV0100>(this);
}

void TMainForm::MMNewTimeClick(TObject*) {
    AddPanelObject<TimeObjectBaseClassV0100>(this);
}

void TMainForm::MMNewTimingClick(TObject*) {
    AddPanelObject<TimingObjectBaseClassV0100>(this);
}

void TMainForm::MMNewLockClick(TObject*) {
    AddPanelObject<LockObjectBaseClassV0100>(this);
}

void TMainForm::V2Click(TObject*) {
    AddPanelObject<DataObjectBaseClassV0100>(this);
}

void TMainForm::AddVolumnBarClick(TObject*) {
    AddPanelObject<VolumeBarObjectClassV0100>(this);
}

void TMainForm::ToolButton61Click(TObject*) {
    AddPanelObject<SystemItemObjectBaseClassV0100>(this);
}

// Video, signal lamp and slider objects have no class; their elements are hidden.
void TMainForm::ToolButton62Click(TObject*) {}

void TMainForm::S4Click(TObject*) {}

void TMainForm::ToolButton63Click(TObject*) {}

// ---------------------------------------------------------------------------
// Pages and devices

void TMainForm::MMNewFormClick(TObject*) {
    // A page has to go into an item below project level, so nothing is created while the active
    // item is at that level.
    if (Project == nullptr || Project->ActiveItem == nullptr ||
        Project->ActiveItem->ItemLevel == ilProject)
        return;
    Object* page = new FormObjectBaseClassV0100();
    // After a refusal the page pointer must not be used again, because AddItem disposes of what it
    // refuses.
    if (!Project->ActiveItem->AddItem(page)) {
        NotePageRefusal();
        return;
    }
    Project->BeginDoRecord(DoAddPage);
    Project->AddDoBefore(page);
    Project->Modified = 1;
    Project->CurrentItem = page;
    Project->InsertTreeNodes(page);
    Project->RefreshView();
    Project->CommitDoRecord();
    RefreshUndoRedo();
    // Set a second time so that the new page is current at the last refresh, whatever the calls in
    // between selected.
    Project->CurrentItem = page;
    Project->RefreshView();
}

// Adds a device, puts a system device into it and fills that with keys. All of them go into one
// DoAddObjects record, so they form one undo step.
void TMainForm::D2Click(TObject*) {
    if (Project == nullptr)
        return;
    Object* device = new DeviceObjectBaseClassV0100();
    // NoteDeviceAddition gets true when the project refused the device and false when it took it.
    if (!Project->AddItem(device)) {
        NoteDeviceAddition(true);
        return;
    }
    NoteDeviceAddition(false);
    // Stays open until the system device and its keys are added. The commit stands behind both
    // branches below, so it is reached without a system device too.
    Project->BeginDoRecord(DoAddObjects);
    Project->AddDoBefore(device);
    Project->Modified = 1;
    Project->CurrentItem = device;
    Project->InsertTreeNodes(device);
    Project->RefreshView();

    // The new device is the project's active item.
    Object* system = new SysDeviceObjectBaseClassV0100();
    if (Project->ActiveItem != nullptr && Project->ActiveItem->AddItem(system)) {
        Project->CurrentItem = system;
        Project->InsertTreeNodes(system);
        Project->RefreshView();
        Project->AddDoBefore(system);
        // Adds one key to the system device and to the open record. A refused key is skipped and
        // the loops go on with the next one.
        auto addKey = [this, system](Object* key) {
            if (!system->AddItem(key))
                return;
            Project->CurrentItem = key;
            Project->AddDoBefore(key);
        };
        // If none is refused, the system device gets 4 + 9 = 13 keys.
        for (int i = 0; i < 4; ++i)
            addKey(new SysButtonObjectBaseClassV0100());
        for (int i = 0; i < 9; ++i)
            addKey(new ButtonObjectBaseClassV0100());
    } else {
        // Marks that no system device was added, so the selection below falls back to the device
        // itself.
        system = nullptr;
    }
    Project->CommitDoRecord();
    RefreshUndoRedo();
    // Each added key became the current item in turn; the selection now returns to their
    // container.
    Project->CurrentItem = system != nullptr ? system : device;
    Project->RefreshView();
}

// ---------------------------------------------------------------------------
// Undo and redo

namespace {
// Whether the pointer is an object of the tree, compared by address only.
bool InTree(Object* root, const Object* object) {
    if (root == nullptr || object == nullptr)
        return false;
    // The searched object may already be freed, so the walk starts at the root, follows only
    // objects still in the tree and does not read through the searched pointer. The root itself
    // counts as found.
    std::vector<Object*> pending{root};
    while (!pending.empty()) {
        Object* o = pending.back();
        pending.pop_back();
        if (o == object)
            return true;
        for (Object* c = o->FirstItem; c != nullptr; c = c->NextItem)
            pending.push_back(c);
    }
    return false;
}
} // namespace

// Runs after undo, redo and deletion, which can remove objects that these fields still point to.
// Without a project every field in both loops is cleared, because InTree returns false for a null
// root.
void TMainForm::ForgetRemovedObjects() {
    Object* root = Project;
    // The list holds the addresses of the fields, so the loop can null the fields themselves.
    for (Object** kept : {&CurrentObject, &MultiStruct.LastSelected, &MacroDevice, &IconLibrary})
        if (*kept != nullptr && !InTree(root, *kept))
            *kept = nullptr;
    // The page windows remember objects between gestures too.
    for (int i = 0; i < MDIChildCount(); ++i)
        if (auto* window = dynamic_cast<TSubForm*>(MDIChildren(i)))
            for (Object** kept : {&window->FullPageLabel, &window->PopupObject})
                if (*kept != nullptr && !InTree(root, *kept))
                    *kept = nullptr;
    if (root == nullptr)
        return;
    // A field that was cleared above, or not yet set, takes the result of a fresh search by type,
    // since an undo or redo can bring such an object into the tree.
    if (MacroDevice == nullptr)
        MacroDevice = root->FindObjectByType(otMacroDevice);
    if (IconLibrary == nullptr)
        IconLibrary = root->FindObjectByType(otIconLib);
}

// The remembered pointers are checked after Undo has changed the tree and before anything is
// redrawn from them.
void TMainForm::U1Click(TObject*) {
    if (Project != nullptr) {
        // Kept only to compare addresses afterwards. The old library may be gone by then, so it is
        // not read through this pointer.
        Object* icons = IconLibrary;
        Project->Undo();
        ForgetRemovedObjects();
        if (IconLibrary != icons)
            RefreshIconList();
        RefreshUndoRedo();
        Project->RedrawOpenPages();
    } else {
        // Copied objects are kept as handles into the project, so without one there is nothing to
        // paste.
        MultiStruct.ObjectsCopied = 0;
    }
    RefreshClipboardCommands();
}

// Takes the same steps as U1Click, with Redo in place of Undo.
void TMainForm::O1Click(TObject*) {
    if (Project != nullptr) {
        Object* icons = IconLibrary;
        Project->Redo();
        ForgetRemovedObjects();
        if (IconLibrary != icons)
            RefreshIconList();
        RefreshUndoRedo();
        Project->RedrawOpenPages();
    } else {
        MultiStruct.ObjectsCopied = 0;
    }
    RefreshClipboardCommands();
}

void TMainForm::RefreshClipboardCommands() {
    // The first handle decides for the whole copy list, because PasteObjects stops at the first
    // handle it cannot find. If an undo removed that object, nothing could be pasted and the copy
    // counts as gone.
    if (MultiStruct.ObjectsCopied &&
        (Project == nullptr || MultiStruct.CopiedCount == 0 ||
         Project->FindObjectByHandle(MultiStruct.CopiedHandles[0]) == nullptr))
        MultiStruct.ObjectsCopied = 0;
    // Command 15 follows the page copy in both directions. Command 10 is only switched off here;
    // C2Click and the page window's N1Click switch it on.
    SetCommandEnabled(15, PageCopied != 0);
    if (!MultiStruct.ObjectsCopied)
        SetCommandEnabled(10, false);
    RefreshEditCommands();
    if (Project == nullptr || Project->CurrentItem == nullptr)
        return;
    Object* selected = Project->CurrentItem;
    // Counts the objects on the page in question. On a page with three objects, n is 3 whether the
    // page or one of the three is selected. Any other selection leaves n at 0, which disables
    // command 12.
    int n = 0;
    if (IsPage(selected))
        n = selected->ItemCount;
    else if (Object::GetPanelObjectKind(selected) != 0 && selected->ParentItem != nullptr)
        n = selected->ParentItem->ItemCount;
    SetCommandEnabled(12, n >= 1);
}

// ---------------------------------------------------------------------------
// Copy and paste

void TMainForm::C2Click(TObject*) {
    // The keyboard focus decides what is copied: the page when the tree has it, otherwise the
    // selected objects.
    if (TreeView2->Focused()) {
        N4Click(this);
        return;
    }
    CopyObjects();
    // CopyObjects reports through this flag, so the commands stay as they are when it is not set.
    if (MultiStruct.ObjectsCopied) {
        SetCommandEnabled(10, true);
        SetCommandEnabled(15, true);
        RefreshEditCommands();
    }
}

void TMainForm::P1Click(TObject*) {
    if (Project == nullptr)
        return;
    // The same focus rule as in C2Click, so copy and paste act on the same kind of thing.
    if (TreeView2->Focused()) {
        N17Click(this);
        return;
    }
    if (MultiStruct.ObjectsCopied) {
        PasteObjects();
        RefreshClipboardCommands();
    }
}

// Pastes the copy list onto the active page as one undo record and leaves the copies selected as a
// group.
void TMainForm::PasteObjects() {
    if (!MultiStruct.ObjectsCopied || Project == nullptr)
        return;
    Object* page = GetActivePage();
    // The active item can be a panel object instead of its page. Selecting the parent's node moves
    // the selection to the page, which is then asked for again; if that gives no page, nothing is
    // pasted.
    if (page != nullptr && !IsPage(page) && IsPage(page->ParentItem)) {
        Project->SelectTreeNode(page->ParentItem->Handle, 0);
        page = GetActivePage();
    }
    if (!IsPage(page))
        return;

    // The state of the previous selection is cleared first; GroupMode and HasSelection return to 1
    // once the copies are in place.
    MultiStruct.GroupMode = 0;
    MultiStruct.HasSelection = 0;
    MultiStruct.GroupDrag = 0;
    Project->Modified = 1;
    Project->CurrentItem = page;
    // The copied objects are looked up before any copy is made: a copy may take the
    // free handle of a copied object deleted in the meantime.
    std::vector<Object*> sources;
    // Ends at the count, at a zero handle or at the first object that is gone. With three handles
    // whose second no longer resolves, only the first object is pasted.
    for (int i = 0; i < MultiStruct.CopiedCount && MultiStruct.CopiedHandles[i] != 0; ++i) {
        Object* source = Project->FindObjectByHandle(MultiStruct.CopiedHandles[i]);
        if (source == nullptr)
            break;
        sources.push_back(source);
    }
    Project->BeginDoRecord(DoAddObjects);
    std::vector<Object*> copies;
    for (Object* source : sources) {
        Object* copy = Project->AddCopyOfObject(source);
        // A failed copy ends the paste, but the copies made before it stay on the page and in the
        // record.
        if (copy == nullptr)
            break;
        // On the page the objects came from the copies lie over them, inside the page.
        if (copy->ParentItem == source->ParentItem) {
            copy->Left = copy->GetValidLeft(copy->Left);
            copy->Top = copy->GetValidTop(copy->Top);
        }
        copy->MultiSelected = 1;
        Project->AddDoBefore(copy);
        copies.push_back(copy);
    }
    Project->CommitDoRecord();
    RefreshUndoRedo();
    if (Project->ActiveItem != nullptr)
        Project->ActiveItem->ActivationItem(page);
    Project->RefreshView();

    // Sets the flag again after the activation and refresh above, so the copies end up selected
    // whatever those calls did to it. Going through the page's children limits this to copies that
    // lie on this page.
    for (Object* child : ChildrenOf(page))
        if (std::find(copies.begin(), copies.end(), child) != copies.end())
            child->MultiSelected = 1;
    MultiStruct.GroupMode = 1;
    MultiStruct.HasSelection = 1;
    // A group has no single current object.
    CurrentObject = nullptr;
    if (TSubForm* window = page->PageWindow) {
        window->HitObject = 0;
        // The cursor no longer stands on the single object's rectangle.
        if (window->Mouse != nullptr)
            window->Mouse->UpdateCursor(2000, 2000);
    }
    Object::InvalidatePage(Project->CurrentItem);
    Project->RefreshView();
}

// Remembers only the handle, so PastePage copies the page as it is at paste time. A selected panel
// object stands for the page it lies on. Any other selection discards the earlier page copy.
void TMainForm::CopyPage() {
    if (Project == nullptr)
        return;
    PageCopied = 0;
    CopiedPageHandle = 0;
    Object* selected = Project->CurrentItem;
    if (IsPage(selected)) {
        PageCopied = 1;
        CopiedPageHandle = selected->Handle;
    } else if (selected != nullptr && Object::GetPanelObjectKind(selected) != 0 &&
               IsPage(selected->ParentItem)) {
        PageCopied = 1;
        CopiedPageHandle = selected->ParentItem->Handle;
    }
}

// Copies the page, then its objects, then the keys of fixed devices, all into one DoAddPage
// record. AddCopyOfObject takes no target, so CurrentItem has to be right before each call.
void TMainForm::PastePage() {
    if (Project == nullptr)
        return;
    // The page may have been deleted since it was copied; IsPage then rejects the null result.
    Object* page = Project->FindObjectByHandle(CopiedPageHandle);
    if (IsPage(page)) {
        Object* copy = Project->AddCopyOfObject(page);
        if (copy != nullptr) {
            Project->RefreshView();
            Project->BeginDoRecord(DoAddPage);
            Project->AddDoBefore(copy);
            for (Object* child : ChildrenOf(page)) {
                Object* childCopy = Project->AddCopyOfObject(child);
                // An object that cannot be copied is left out and the others follow, unlike in
                // PasteObjects, which stops there.
                if (childCopy == nullptr)
                    continue;
                Project->AddDoBefore(childCopy);
                if (child->ItemType != otFixedDevice)
                    continue;
                // The copied fixed device is the current container for its keys.
                for (Object* key : ChildrenOf(child))
                    if (Object* keyCopy = Project->AddCopyOfObject(key))
                        Project->AddDoBefore(keyCopy);
                // Moves back from the fixed device to the new page, so the next object is copied
                // onto the page and not into the device.
                Project->CurrentItem = copy;
            }
            Project->CommitDoRecord();
            Project->Modified = 1;
            if (copy->ParentItem != nullptr)
                copy->ParentItem->ActivationItem(copy);
            Object::InvalidatePage(Project->CurrentItem);
            Project->RefreshView();
        }
    }
    RefreshUndoRedo();
}

// Moves the clipboard commands from objects to a page: command 10 goes off and command 15 goes on.
void TMainForm::N4Click(TObject*) {
    if (Project == nullptr)
        return;
    CopyPage();
    SetCommandEnabled(10, false);
    SetCommandEnabled(15, true);
    RefreshEditCommands();
}

void TMainForm::N17Click(TObject*) {
    // This flag decides whether CopiedPageHandle may be used. The delete commands clear only the
    // flag and leave the handle as it was.
    if (Project == nullptr || !PageCopied)
        return;
    PastePage();
    RefreshClipboardCommands();
}

// ---------------------------------------------------------------------------
// Delete

void TMainForm::E3Click(TObject*) {
    if (TreeView2->Focused()) {
        N18Click(this);
        return;
    }
    // True also means that the user answered no to the group question, so no second question about
    // the tree object follows. False means there was no group of at least two objects to delete.
    if (!DeleteSelectedObjects())
        DeleteTreeObject();
    RefreshClipboardCommands();
}

void TMainForm::N18Click(TObject*) {
    if (!DeleteSelectedObjects())
        DeleteTreeObject();
    // Needed in every case, since the deletion may have removed objects or a page that the
    // clipboard still names.
    RefreshClipboardCommands();
}

// ---------------------------------------------------------------------------
// Select all

void TMainForm::A2Click(TObject*) {
    SelectAllObjects();
}

// Acts like a click on empty space followed by a selection band over the whole screen area. It
// ends with nothing selected, with one object, or with a group that has a reference member.
void TMainForm::SelectAllObjects() {
    Object* page = GetActivePage();
    if (Project == nullptr || !IsPage(page) || page->ItemCount == 0)
        return;
    // A click on empty space: the page becomes current and its objects lose their flags.
    CurrentObject = page;
    TSubForm::Activate(page);
    MultiStruct.HasSelection = 0;
    MultiStruct.GroupMode = 1;
    MultiStruct.LastSelected = nullptr;
    CurrentObject = nullptr;
    SetCurrentObject(page);
    // The page's node is selected now, so that the selection below stays.
    Project->RefreshView();

    // The band over the whole page, as dragged from its top-left to its bottom-right.
    const int right = ScreenWidth, bottom = ScreenHeight;
    int count = 0;
    for (Object* c : ChildrenOf(page)) {
        // Fixed devices and full-page labels stay out of the band, and their flags are not touched
        // here.
        if (c->ItemType == otFixedDevice || TSubForm::IsFullPageLabel(c))
            continue;
        // The object has to overlap the band on both axes to be selected.
        const bool inside = TSubForm::RangesOverlap(0, right, c->Left + c->Width, c->Left) &&
                            TSubForm::RangesOverlap(0, bottom, c->Top + c->Height, c->Top);
        // A repaint is requested only for an object whose selection state changes.
        if (inside != (c->MultiSelected != 0))
            Object::InvalidatePage(c);
        c->MultiSelected = inside ? 1 : 0;
        if (!inside)
            continue;
        MultiStruct.HasSelection = 1;
        // Holds the latest object found inside the band, which is the right one below when the
        // count is 1.
        MultiStruct.LastSelected = c;
        ++count;
    }
    // One object is not a group, so the state changes to that of a single selection and the object
    // becomes current.
    if (count == 1) {
        MultiStruct.GroupMode = 0;
        CurrentObject = MultiStruct.LastSelected;
        SetCurrentObject(MultiStruct.LastSelected);
        TSubForm::Activate(MultiStruct.LastSelected);
    } else if (count >= 2) {
        // The reference is the member nearest to where the band ended.
        int best = 4000000;
        Object* reference = nullptr;
        for (Object* c : ChildrenOf(page)) {
            if (c->ItemType == otFixedDevice || !c->MultiSelected)
                continue;
            // Measured from the object's centre to the bottom-right corner. With a corner at 800,
            // 480 and a centre at 720, 410, the result is 80 * 80 + 70 * 70 = 11300.
            const int d = TSubForm::DistanceSquared(c->Left + c->Width / 2, c->Top + c->Height / 2,
                                                    right, bottom);
            if (d < best) {
                best = d;
                reference = c;
            }
        }
        if (reference != nullptr)
            reference->SelectionAnchor = 1;
    }
    Project->RefreshView();

    // ActiveItem is followed two levels down; if either level is missing, command 9 stays off.
    bool on = false;
    if (MultiStruct.HasSelection && Project != nullptr && Project->ActiveItem != nullptr &&
        Project->ActiveItem->ActiveItem != nullptr)
        on = Project->ActiveItem->ActiveItem->ItemType != otSysDevice;
    SetCommandEnabled(9, on);
    RefreshEditCommands();
}

// ---------------------------------------------------------------------------
// The page window's popup: copy, paste and delete of its selection

void TSubForm::N1Click(TObject*) {
    if (MainForm == nullptr)
        return;
    // The tree's focus is not asked about, unlike in C2Click, because this popup concerns the
    // window's own selection.
    MainForm->CopyObjects();
    if (MainForm->MultiStruct.ObjectsCopied) {
        MainForm->SetCommandEnabled(10, true);
        MainForm->SetCommandEnabled(15, true);
        MainForm->RefreshEditCommands();
    }
}

void TSubForm::N2Click(TObject*) {
    if (MainForm == nullptr || !MainForm->MultiStruct.ObjectsCopied)
        return;
    MainForm->PasteObjects();
    MainForm->RefreshClipboardCommands();
}

// Deletes by the same rule as N18Click, then resets the mouse helper if the window still has one.
void TSubForm::N3Click(TObject*) {
    if (MainForm == nullptr)
        return;
    if (!MainForm->DeleteSelectedObjects())
        MainForm->DeleteTreeObject();
    MainForm->RefreshClipboardCommands();
    // The window may have closed with its page; then it has no mouse helper.
    if (Mouse != nullptr)
        Mouse->Setup(-2000, -2000, -2000, -2000, 1, 1, 11);
}
