/*
 * Keeps the project tree: a container holds its children in a doubly linked list whose links are
 * stored twice, as pointers and as handles. AddItem gives a child its handle and name, checks the
 * limits, links it and then has its defaults filled in; the delete, detach and insert methods edit
 * the same list. ItemCount must match the list, since walks over the children are bounded by it.
 * Shared state such as the handle index, edit record, dialogs and tree views is reached through
 * RootItem, or through the object itself when it has no root.
 */
#include "AllProjectObjectBaseClassV0100.h"
#include "HandleIndex.h"
#include "TreeNodeSearch.h"

#include "BatchCode.h"
#include "MainForm.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Classes.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "Graphics.h"

#include <set>
#include <vector>

namespace {
// Indexed by ItemType, so the order and the gaps matter. A null slot, or a type of 22 or more,
// makes ClassName fall back to the base class name.
const char* const ClassNames[22] = {
    nullptr,
    "ProjectObjectBaseClassV0100",
    nullptr,
    "FormObjectBaseClassV0100",
    nullptr,
    "LabelObjectBaseClassV0100",
    "KeystokeObjectBaseClassV0100",
    "TimeObjectBaseClassV0100",
    "TimingObjectBaseClassV0100",
    "LockObjectBaseClassV0100",
    "ButtonObjectBaseClassV0100",
    "DeviceObjectBaseClassV0100",
    "SysButtonObjectBaseClassV0100",
    "SysDeviceObjectBaseClassV0100",
    "FixedDeviceObjectBaseClassV0100",
    "MacroDeviceObjectBaseClassV0100",
    "MacroButtonObjectBaseClassV0100",
    "IconLibObjectBaseClassV0100",
    "IconImageObjectBaseClassV0100",
    "DataObjectBaseClassV0100",
    "VolumeBarObjectClassV0100",
    "SystemItemObjectBaseClassV0100",
};

void Warn(const AnsiString& text, const char* caption) {
    Application->MessageBox(text, caption, MB_OK);
}

// The children of a container in list order, stopping early at a broken link.
std::vector<AllProjectObjectBaseClassV0100*> Children(const AllProjectObjectBaseClassV0100* c) {
    // The pointers are copied before the caller starts work, so FreeChildren can delete objects in
    // its loop without reading NextItem from a freed one. ItemCount bounds the walk: with a count
    // of 2 and three linked objects, the third is not returned.
    std::vector<AllProjectObjectBaseClassV0100*> list;
    AllProjectObjectBaseClassV0100* p = c->FirstItem;
    for (int i = 0; i < c->ItemCount && p != nullptr; ++i) {
        list.push_back(p);
        p = p->NextItem;
    }
    return list;
}

uint32_t HandleOf(const AllProjectObjectBaseClassV0100* object) {
    return object != nullptr ? object->Handle : 0;
}

// The handle index of the project the object belongs to; null outside a project.
HandleIndex* ProjectHandles(AllProjectObjectBaseClassV0100* object) {
    AllProjectObjectBaseClassV0100* root = object->RootItem != nullptr ? object->RootItem : object;
    // Guards the cast below, which is valid for a project object alone. Callers treat the null
    // result as having no index.
    if (root->ItemType != otProject)
        return nullptr;
    return &static_cast<ProjectObjectBaseClassV0100*>(root)->UsedHandles;
}

bool IsBarePrefixType(uint16_t type) {
    // Names of these types are the bare prefix without a number, see GeneratorItemName.
    return type == otSysDevice || type == otFixedDevice || type == otMacroDevice ||
           type == otIconLib;
}

} // namespace

AnsiString HandleText(uint32_t handle) {
    // The widening cast keeps handles with the top bit set from turning negative. Handle 26 gives
    // "0000001A".
    return IntToHex(static_cast<long long>(handle), 8);
}

const char* GetSpecialPageSwitchText(uint32_t target) {
    switch (target) {
    case psNextUsedPage:
        return "下一次使用的页";
    case psPrevUsedPage:
        return "上一次使用的页";
    case psNextDevice:
        return "下一设备";
    case psPrevDevice:
        return "上一设备";
    case psPrevPage:
        return "上一页";
    case psNextPage:
        return "下一页";
    case psPageSettings:
        return "页面设置";
    case psSystemSettings:
        return "系统设置";
    default:
        // Null tells GetPageSwitchText that the target is not a special code and has to be looked
        // up as an object handle.
        return nullptr;
    }
}

AllProjectObjectBaseClassV0100::AllProjectObjectBaseClassV0100() {
    RootItem = nullptr;
    ParentItem = ActiveItem = FirstItem = PrevItem = NextItem = nullptr;
    InitObjectFields();
}

// Deleting a container deletes its whole subtree, as the destructor of each child frees that
// child's own children in turn. The parent's list is not updated from here, so a single child has
// to be unlinked first, as DeleteItem does.
AllProjectObjectBaseClassV0100::~AllProjectObjectBaseClassV0100() {
    // The project may be going too: its handle index is not touched.
    FreeChildren();
    FreeKeyCodes();
    delete CodeTextList;
    CodeTextList = nullptr;
}

// Meant for an object that owns nothing yet: the child, key code and text list pointers are
// overwritten without being freed, so a call on a filled object would leak what they point to.
void AllProjectObjectBaseClassV0100::InitObjectFields() {
    IsContainer = 0;
    ReservedFlag = 0;
    ItemCount = 0;
    FirstItem = nullptr;
    NextItem = nullptr;
    Locked = 0;
    Active = 1;
    MultiSelected = 0;
    Enabled = 1;
    SelectionAnchor = 0;
    UpCode = DownCode = RepeatCode = DelayCode = nullptr;
    BatchCode = nullptr;
    CodeTextList = nullptr;
    HasKeyId = 0;
    KeyId = 0;
    ObjectId = 0;
    FileHandle = 0;
    IconRefCount = 0;
    for (uint16_t& ref : IconRefs)
        ref = 0;
}

void AllProjectObjectBaseClassV0100::SetIdentity(uint16_t type, const char* description,
                                                 const char* containKind, uint16_t level,
                                                 const char* namePrefix, bool container) {
    // An object that points to itself here has no active child. AddItem tests for this to fill in
    // ActiveHandle, because the handle is not known yet at this point.
    ActiveItem = this;
    NamePrefix = namePrefix;
    Description = description;
    ItemType = type;
    ContainKind = containKind;
    ItemLevel = level;
    // The flag is set but not cleared: passing false leaves it as InitObjectFields or an earlier
    // call left it.
    if (container)
        IsContainer = 1;
}

const char* AllProjectObjectBaseClassV0100::ClassName() const {
    const char* name = ItemType < 22 ? ClassNames[ItemType] : nullptr;
    return name != nullptr ? name : "AllProjectObjectBaseClassV0100";
}

AnsiString AllProjectObjectBaseClassV0100::TreeNodeText() const {
    return ItemName + " - [" + HandleText(Handle) + "]";
}

AnsiString AllProjectObjectBaseClassV0100::InstanceText(const AllProjectObjectBaseClassV0100* o) {
    if (o == nullptr)
        return "00000000";
    return HandleText(o->Handle) + ":" + o->ClassName();
}

void AllProjectObjectBaseClassV0100::OutputNoItemsErrorMessage() {
    Warn("这种包容类的方法在非包容类中是无效的，请通知软件供应商检查这个错误：\r\n"
         "AllProjectObjectBaseClassV0100::OutputNoItemsErrorMessage",
         "System Warning");
}

AnsiString AllProjectObjectBaseClassV0100::ReportUnknownProperty(const AnsiString& title,
                                                                 const AnsiString& methodText) {
    const AnsiString sentence = "发现一个无法识别的属性类型，请通知软件供应商检查这个错误：";
    Warn(sentence + title + methodText, "System Warning");
    // The caller gets the bare sentence, without the title and method text shown in the message.
    // EditTypeSelect uses it as the value text of an unknown property.
    return sentence;
}

// ---------------------------------------------------------------------------------------
// Handles and names

void AllProjectObjectBaseClassV0100::HandlesChanged() {
    // Deleting, detaching and inserting go through here and invalidate the whole index, while
    // AddItem just notes the one new object. Outside a project there is no index and nothing
    // happens.
    if (HandleIndex* index = ProjectHandles(this))
        index->Invalidate();
}

uint32_t AllProjectObjectBaseClassV0100::GetFreeHandle() {
    if (ItemType != otProject) {
        OutputNoItemsErrorMessage();
        return 0;
    }
    // The search starts at 1 because 0 stands for no object: FindObjectByHandle rejects it and
    // empty links store it.
    return static_cast<ProjectObjectBaseClassV0100*>(this)->UsedHandles.SmallestFree(this, 1);
}

uint32_t AllProjectObjectBaseClassV0100::GetFreeMacroHandle() {
    AllProjectObjectBaseClassV0100* root = RootItem != nullptr ? RootItem : this;
    // Macro handles are searched from FirstMacroHandle upwards, apart from the ordinary search
    // that starts at 1. Unlike GetFreeHandle this also works when the root is not a project, by
    // walking the tree instead of asking an index.
    if (HandleIndex* index = ProjectHandles(root))
        return index->SmallestFree(root, FirstMacroHandle);
    return WalkForFreeHandle(root, FirstMacroHandle);
}

// Collects the names of the direct children and returns the first prefix and number not among
// them, so gaps are reused: with 0001 and 0003 taken, the result ends in 0002. Names are compared
// within this container alone, so objects under other parents may share one. AddItem calls this
// before linking the child, so the child's own old name does not count as taken.
AnsiString
AllProjectObjectBaseClassV0100::GeneratorItemName(AllProjectObjectBaseClassV0100* child) {
    if (!IsContainer) {
        OutputNoItemsErrorMessage();
        return "";
    }
    if (child == nullptr)
        return "";
    std::set<std::string> taken;
    AllProjectObjectBaseClassV0100* p = FirstItem;
    for (int i = 1; i <= ItemCount; ++i) {
        // The list ended before ItemCount was reached. An empty name is returned, since a name
        // chosen from a partial set could repeat one that was not seen.
        if (p == nullptr) {
            Warn("数据链发生错误，链指针在不适当的地方断开。请通知软件供应商检查这个错误：" +
                     IntToStr(i) + "Count:" + IntToStr(i - 1) +
                     "\r\nAllProjectObjectBaseClassV0100::GeneratorItemName",
                 "System Warning");
            return "";
        }
        taken.insert(p->ItemName.str());
        p = p->NextItem;
    }
    // For a bare prefix type the candidate is the same on each pass, so a second child with that
    // prefix ends up with the empty name. Numbered types reach that result once 1 to 999 are used
    // up.
    for (int n = 1; n <= 999; ++n) {
        AnsiString candidate = child->NamePrefix;
        if (!IsBarePrefixType(child->ItemType))
            candidate += Format("%04d", n);
        if (taken.count(candidate.str()) == 0)
            return candidate;
    }
    return "";
}

// Searches depth first, this object included. A non-container returns null even for its own
// handle, which is why the loop compares each child's handle before descending into it; without
// that test, leaves would not be found. Handle 0 means no object and finds nothing.
AllProjectObjectBaseClassV0100*
AllProjectObjectBaseClassV0100::FindObjectByHandle(uint32_t handle) {
    if (!IsContainer || handle == 0)
        return nullptr;
    if (Handle == handle)
        return this;
    for (AllProjectObjectBaseClassV0100* child : Children(this)) {
        if (child->Handle == handle)
            return child;
        if (AllProjectObjectBaseClassV0100* found = child->FindObjectByHandle(handle))
            return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Adding, deleting, moving

uint32_t AllProjectObjectBaseClassV0100::CountDevicePages() const {
    // Adds up ItemCount of the devices directly under the root, wherever in the tree the call is
    // made: devices with 3 and 5 items give 8. Children of other container types are left out.
    const AllProjectObjectBaseClassV0100* project = RootItem != nullptr ? RootItem : this;
    uint32_t pages = 0;
    for (AllProjectObjectBaseClassV0100* child : Children(project))
        if (child->ItemType == otDevice)
            pages += child->ItemCount;
    return pages;
}

// Judges by this container's level whether the child may enter, while the child is not yet linked,
// so the counts tested here do not include it. It changes nothing itself; AddItem deletes the
// child after a false result.
bool AllProjectObjectBaseClassV0100::AcceptsChild(AllProjectObjectBaseClassV0100* child) {
    switch (ItemLevel) {
    case ilProject:
        if (child->ItemLevel != ilDevice && child->ItemLevel != ilForm) {
            Warn("添加的子对象无效或该对象不允添加子对象，请通知软件供应商检查这个错误：" +
                     InstanceText(child) + "\r\nAllProjectObjectBaseClassV0100::AddItem",
                 "System Warning");
            return false;
        }
        // These limits concern devices; a form placed directly under the project passes without
        // them.
        if (child->ItemType == otDevice &&
            (ItemCount >= MaxProjectChildren || CountDevicePages() > MaxTotalPages)) {
            Warn("不能添加设备 !!!", "系统警告");
            return false;
        }
        return true;
    case ilDevice:
        if (child->ItemType == otForm &&
            (ItemCount > MaxDevicePages || CountDevicePages() > MaxTotalPages)) {
            Warn("不能添加页面!!!", "系统警告");
            return false;
        }
        return true;
    case ilForm:
        if (child->ItemLevel == ilForm || child->ItemLevel == ilProject) {
            Warn("添加的子对象无效或该对象不允添加子对象，请通知软件供应商检查这个错误：" +
                     InstanceText(child) + "\r\nAllProjectObjectBaseClassV0100::AddItem",
                 "System Warning");
            return false;
        }
        // ItemCount is the number before this child, so the page can fill up to MaxPageObjects and
        // the next child is refused.
        if (ItemCount >= MaxPageObjects) {
            Warn("More than 64 Objects !!!", "System Warning");
            return false;
        }
        return true;
    default:
        return true;
    }
}

bool AllProjectObjectBaseClassV0100::AddItem(AllProjectObjectBaseClassV0100* child) {
    // The container takes the child in every case: what it refuses it destroys, so the
    // caller never touches the child again after a false result.
    if (!IsContainer) {
        OutputNoItemsErrorMessage();
        delete child;
        return false;
    }
    // A null child also ends here: InstanceText prints it as zeros and deleting null does nothing.
    if (child == nullptr || ItemCount >= MaxChildCount) {
        Warn("添加的子对象无效或该对象不允添加子对象，请通知软件供应商检查这个错误：" +
                 InstanceText(child) + "\r\nAllProjectObjectBaseClassV0100::AddItem",
             "System Warning");
        delete child;
        return false;
    }
    // The handle is drawn from the root so that it is free in the whole tree and not just among
    // these children. Macro types take theirs from the macro range.
    AllProjectObjectBaseClassV0100* root = RootItem != nullptr ? RootItem : this;
    if (child->ItemType == otMacroDevice || child->ItemType == otMacroButton)
        child->Handle = GetFreeMacroHandle();
    else
        child->Handle = root->GetFreeHandle();
    // Completes what SetIdentity began: the object was its own active item before it had a handle.
    if (child->ActiveItem == child)
        child->ActiveHandle = child->Handle;
    child->ItemName = GeneratorItemName(child);
    child->RootItem = RootItem;
    child->ParentItem = this;
    // Checked after the handle is set, because the refusal messages print it. Nothing in the list
    // has changed yet, so a refusal needs no undoing.
    if (!AcceptsChild(child)) {
        delete child;
        return false;
    }
    ActiveItem = child;
    ActiveHandle = child->Handle;
    // No tail pointer is kept, so the last child is found by walking the list. ItemCount still
    // excludes the new child at this point, which keeps the walk to the old ones.
    AllProjectObjectBaseClassV0100* last = nullptr;
    for (AllProjectObjectBaseClassV0100* c : Children(this))
        last = c;
    if (last == nullptr) {
        FirstItem = child;
        FirstHandle = child->Handle;
        child->PrevItem = nullptr;
        child->PrevHandle = 0;
    } else {
        last->NextItem = child;
        last->NextHandle = child->Handle;
        child->PrevItem = last;
        child->PrevHandle = last->Handle;
    }
    child->NextItem = nullptr;
    child->NextHandle = 0;
    // Has to come after linking: InitCommonDefaults reads RootItem, ParentItem, PrevItem and
    // ItemName to choose size, place and caption.
    child->InitNewObjectDefaults();
    ++ItemCount;
    if (HandleIndex* index = ProjectHandles(root))
        index->NoteAdded(child);
    return true;
}

// Closes the gap around the child and fixes both the pointer and the handle on each side: taking B
// from A, B, C links A with C, and taking A makes B the first. ItemCount is left to the callers.
// The child keeps its old parent and sibling pointers, so they are stale until it is deleted or
// inserted elsewhere.
void AllProjectObjectBaseClassV0100::UnlinkChild(AllProjectObjectBaseClassV0100* child) {
    HandlesChanged();
    AllProjectObjectBaseClassV0100* prev = child->PrevItem;
    AllProjectObjectBaseClassV0100* next = child->NextItem;
    if (prev != nullptr && next != nullptr) {
        prev->NextItem = next;
        prev->NextHandle = next->Handle;
        next->PrevItem = prev;
        next->PrevHandle = prev->Handle;
    } else if (next != nullptr) {
        FirstItem = next;
        FirstHandle = next->Handle;
        next->PrevItem = nullptr;
        next->PrevHandle = 0;
    } else if (prev != nullptr) {
        prev->NextItem = nullptr;
        prev->NextHandle = 0;
    } else {
        FirstItem = nullptr;
        FirstHandle = 0;
    }
    // Otherwise the container would go on naming an object that is about to be freed or moved
    // away.
    if (ActiveItem == child) {
        ActiveItem = nullptr;
        ActiveHandle = 0;
    }
}

bool AllProjectObjectBaseClassV0100::DeleteItem(AllProjectObjectBaseClassV0100* child) {
    if (!IsContainer) {
        OutputNoItemsErrorMessage();
        return false;
    }
    // The parent test matters because UnlinkChild would otherwise alter FirstItem or ActiveItem
    // here on behalf of another container's child.
    if (child == nullptr || child->ParentItem != this) {
        Warn("准备删除的子对象不属于本对象管理，删除失败！请通知软件供应商检查这个错误：" +
                 InstanceText(child) + " Handle:" + HandleText(HandleOf(child)) +
                 " Name:" + (child != nullptr ? child->ItemName : AnsiString()) +
                 "\r\nAllProjectObjectBaseClassV0100::DeleteItem",
             "System Warning");
        return false;
    }
    UnlinkChild(child);
    // The project's current object must not outlive the subtree.
    if (RootItem != nullptr && RootItem->ItemType == otProject) {
        auto* project = static_cast<ProjectObjectBaseClassV0100*>(RootItem);
        // Climbs from the current object towards the root. Meeting the child on the way means the
        // current object is the child or lies below it, so this container becomes current instead.
        // The climb reads ParentItem of objects in the subtree and so must precede the delete.
        for (AllProjectObjectBaseClassV0100* p = project->CurrentItem; p != nullptr;
             p = p->ParentItem)
            if (p == child) {
                project->CurrentItem = this;
                break;
            }
    }
    delete child;
    --ItemCount;
    return true;
}

bool AllProjectObjectBaseClassV0100::DeleteAllItems() {
    // Having no children counts as success here, whereas DeleteItem reports an error on a
    // non-container.
    if (!IsContainer)
        return true;
    HandlesChanged();
    FreeChildren();
    return true;
}

void AllProjectObjectBaseClassV0100::FreeChildren() {
    if (!IsContainer)
        return;
    std::vector<AllProjectObjectBaseClassV0100*> children = Children(this);
    // Deletes from last to first. Child destructors do not touch this list, so the count and links
    // are reset once afterwards.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        delete *it;
    ItemCount = 0;
    FirstItem = nullptr;
    FirstHandle = 0;
    // An object that is its own active item stays so; a pointer to anything else is dropped, since
    // the children it could name are gone.
    if (ActiveItem != this) {
        ActiveItem = nullptr;
        ActiveHandle = 0;
    }
}

// Takes the child out of the list without deleting it, so the caller holds it until it is inserted
// again. The child must belong to this container, as no check is made: UnlinkChild works from the
// child's own links while the count lowered is this one's.
void AllProjectObjectBaseClassV0100::DetachItem(AllProjectObjectBaseClassV0100* child) {
    if (child == nullptr)
        return;
    UnlinkChild(child);
    --ItemCount;
}

// Places an already detached object behind a sibling from this container's list. An object still
// linked elsewhere would leave its old neighbours pointing at it. FirstItem needs no change, since
// something stands before the object. Handle, name and RootItem are kept, so this suits moves
// within one tree.
void AllProjectObjectBaseClassV0100::InsertItemAfter(AllProjectObjectBaseClassV0100* object,
                                                     AllProjectObjectBaseClassV0100* sibling) {
    if (object == nullptr || sibling == nullptr)
        return;
    HandlesChanged();
    AllProjectObjectBaseClassV0100* next = sibling->NextItem;
    object->PrevItem = sibling;
    object->PrevHandle = sibling->Handle;
    object->NextItem = next;
    object->NextHandle = HandleOf(next);
    if (next != nullptr) {
        next->PrevItem = object;
        next->PrevHandle = object->Handle;
    }
    sibling->NextItem = object;
    sibling->NextHandle = object->Handle;
    // Read before ParentItem is overwritten below, so that the former container stops naming the
    // object as active. If the former container is this one, the pointer is set again a few lines
    // further on.
    AllProjectObjectBaseClassV0100* former = object->ParentItem;
    if (former != nullptr && former->ActiveItem == object) {
        former->ActiveItem = nullptr;
        former->ActiveHandle = 0;
    }
    object->ParentHandle = Handle;
    object->ParentItem = this;
    ActiveItem = object;
    ActiveHandle = object->Handle;
    ++ItemCount;
}

// Counterpart of InsertItemAfter with the same need for a detached object. Inserting X before A in
// A, B gives X, A, B and moves FirstItem to X; before B it gives A, X, B and FirstItem stays.
void AllProjectObjectBaseClassV0100::InsertItemBefore(AllProjectObjectBaseClassV0100* object,
                                                      AllProjectObjectBaseClassV0100* sibling) {
    if (object == nullptr || sibling == nullptr)
        return;
    HandlesChanged();
    AllProjectObjectBaseClassV0100* prev = sibling->PrevItem;
    object->NextItem = sibling;
    object->NextHandle = sibling->Handle;
    object->PrevItem = prev;
    object->PrevHandle = HandleOf(prev);
    if (prev != nullptr) {
        prev->NextItem = object;
        prev->NextHandle = object->Handle;
    } else {
        FirstItem = object;
        FirstHandle = object->Handle;
    }
    sibling->PrevItem = object;
    sibling->PrevHandle = object->Handle;
    object->ParentHandle = Handle;
    object->ParentItem = this;
    if (ActiveItem == object) {
        ActiveItem = nullptr;
        ActiveHandle = 0;
    }
    ++ItemCount;
}

void AllProjectObjectBaseClassV0100::ClearSelection(AllProjectObjectBaseClassV0100* object) {
    // Tested before the flags are cleared, since they tell whether the page looks different
    // afterwards. An object that was not selected causes no redraw.
    if (object->MultiSelected || object->Active)
        InvalidatePage(object);
    object->MultiSelected = 0;
    object->Active = 0;
    object->SelectionAnchor = 0;
}

// Accepts either this object itself or one of its direct children. Activating itself passes the
// request to the parent, which then handles it as a child: it clears the siblings and sets Active.
// Null, or an object from elsewhere in the tree, gets the warning and false.
bool AllProjectObjectBaseClassV0100::ActivationItem(AllProjectObjectBaseClassV0100* child) {
    if (!IsContainer) {
        OutputNoItemsErrorMessage();
        return false;
    }
    if (child != nullptr && child->Handle == Handle) {
        ActiveItem = this;
        ActiveHandle = Handle;
        if (ItemType == otProject)
            Active = 1;
        else if (ParentItem != nullptr)
            ParentItem->ActivationItem(this);
        return true;
    }
    if (child != nullptr && child->ParentItem != nullptr && child->ParentItem->Handle == Handle &&
        ItemCount > 0) {
        for (AllProjectObjectBaseClassV0100* c : Children(this))
            if (c != child)
                ClearSelection(c);
        // The redraw is asked for before Active is set, so activating an object that is already
        // active does not mark its page again.
        if (!child->Active)
            InvalidatePage(child);
        child->Active = 1;
        ActiveItem = child;
        child->ActiveItem = child;
        ActiveHandle = child->Handle;
        child->ActiveHandle = child->Handle;
        // A newly activated container starts with none of its own children selected.
        if (child->IsContainer)
            for (AllProjectObjectBaseClassV0100* c : Children(child))
                ClearSelection(c);
        return true;
    }
    Warn("删除子对象时，在当前对象中找不到该子对象！请通知软件供应商检查这个错误：" +
             InstanceText(child) + " Handle:" + HandleText(HandleOf(child)) +
             " Name:" + (child != nullptr ? child->ItemName : AnsiString()) +
             "\r\nAllProjectObjectBaseClassV0100::ActivationItem",
         "System Warning");
    return false;
}

// ---------------------------------------------------------------------------------------
// Pages and kinds

int AllProjectObjectBaseClassV0100::GetPanelObjectKind(
    const AllProjectObjectBaseClassV0100* object) {
    if (object == nullptr)
        return 0;
    // The callers in this file just test for a nonzero result, which marks an object that is drawn
    // on a page. Containers and unlisted types give 0.
    switch (object->ItemType) {
    case otKeystoke:
    case otTiming:
    case otLock:
    case otData:
    case otVolumeBar:
    case otSystemItem:
        return 2;
    case otLabel:
    case otTime:
        return 1;
    default:
        return 0;
    }
}

void AllProjectObjectBaseClassV0100::InvalidatePage(AllProjectObjectBaseClassV0100* object) {
    if (object == nullptr)
        return;
    // A panel object leads to its parent page, while other objects stand for themselves and are
    // dropped by the next test unless they are forms. A page without a window is left unmarked.
    // This sets a flag and draws nothing.
    AllProjectObjectBaseClassV0100* page =
        GetPanelObjectKind(object) != 0 ? object->ParentItem : object;
    if (page != nullptr && page->ItemType == otForm && page->PageWindow != nullptr)
        page->NeedRedraw = 1;
}

AnsiString AllProjectObjectBaseClassV0100::GetPageSwitchText(uint32_t target) {
    // The order matters: the none value and the special codes are sorted out first, and what
    // remains is taken as a handle. A target no longer in the tree reads the same as no target.
    if (target == psNone)
        return "无";
    if (const char* special = GetSpecialPageSwitchText(target))
        return special;
    AllProjectObjectBaseClassV0100* project = RootItem != nullptr ? RootItem : this;
    AllProjectObjectBaseClassV0100* object = project->FindObjectByHandle(target);
    return object != nullptr ? object->ItemName : AnsiString("无");
}

void AllProjectObjectBaseClassV0100::SetPageSwitchChoices() {
    AllProjectObjectBaseClassV0100* project = RootItem != nullptr ? RootItem : this;
    // A first value, the plain name for a page or device. AddPageSwitchTargets replaces it with
    // the longer list entry when it meets the chosen handle, so the shown value equals one of the
    // choices. Hence it has to be set before that call.
    project->EditData.ValueText = GetPageSwitchText(PageSwitch);
    TStringList list;
    // These strings must equal those of GetPageSwitchText and GetSpecialPageSwitchText, or the
    // current value would not match its entry in the list.
    for (const char* special : {"无", "页面设置", "系统设置", "下一页", "上一页", "上一设备",
                                "下一设备", "上一次使用的页", "下一次使用的页"})
        list.Add(special);
    AddPageSwitchTargets(&list, false, 0);
    project->EditData.Choices = list.Text();
}

// With all false, lists jump targets for this object, leaves out its own page and device, and
// takes PageSwitch as the chosen one. With all true, nothing is left out for that reason, the
// handle argument is the chosen one and page entries lack the device name.
void AllProjectObjectBaseClassV0100::AddPageSwitchTargets(TStrings* list, bool all,
                                                          uint32_t handle) {
    AllProjectObjectBaseClassV0100* project = RootItem != nullptr ? RootItem : this;
    const uint32_t chosen = all ? handle : PageSwitch;
    AllProjectObjectBaseClassV0100* ownPage = nullptr;
    AllProjectObjectBaseClassV0100* ownDevice = nullptr;
    if (!all) {
        // The own page is this object if it is a form, or its parent if that is one. Deeper
        // nesting is not followed.
        ownPage = ItemType == otForm                                        ? this
                  : ParentItem != nullptr && ParentItem->ItemType == otForm ? ParentItem
                                                                            : nullptr;
        if (ownPage != nullptr && ownPage->ParentItem != nullptr &&
            ownPage->ParentItem->ItemType == otDevice)
            ownDevice = ownPage->ParentItem;
    }
    // Adds an entry and, when it belongs to the chosen handle, also makes it the current value in
    // the project's shared edit record.
    auto append = [&](const AllProjectObjectBaseClassV0100* object, const AnsiString& entry) {
        list->Add(entry);
        if (object->Handle == chosen)
            project->EditData.ValueText = entry;
    };
    std::vector<AllProjectObjectBaseClassV0100*> devices;
    for (AllProjectObjectBaseClassV0100* child : Children(project))
        if (child->ItemType == otDevice)
            devices.push_back(child);
    // Devices come before the pages of all devices. The own device is skipped here, but its other
    // pages are still listed below.
    for (AllProjectObjectBaseClassV0100* device : devices)
        if (device != ownDevice)
            append(device, device->TreeNodeText());
    for (AllProjectObjectBaseClassV0100* device : devices)
        for (AllProjectObjectBaseClassV0100* page : Children(device)) {
            if (page->ItemType != otForm || page == ownPage)
                continue;
            append(page,
                   all ? page->TreeNodeText() : device->ItemName + "的" + page->TreeNodeText());
        }
}

// ---------------------------------------------------------------------------------------
// Tree views

void AllProjectObjectBaseClassV0100::SetTreeNodeImage(TTreeNode* node) {
    if (node == nullptr)
        return;
    int image;
    switch (ItemType) {
    case otProject:
        image = 1;
        break;
    case otForm:
        image = 2;
        break;
    case otDevice:
        image = 3;
        break;
    case otSysDevice:
    case otFixedDevice:
        image = 0;
        break;
    case otMacroDevice:
        image = 4;
        break;
    case otIconLib:
        image = 6;
        break;
    default:
        // Other types leave the node's image as it was.
        return;
    }
    node->SetImageIndex(image);
    // Both indexes are set so that the picture does not change when the node is selected.
    node->SetSelectedIndex(image);
}

// Adds this object and then its children to both tree views. A null parent node means a rebuild
// from the start: both views are emptied first. The project tree is optional, while without an
// object tree nothing is done and false is returned.
bool AllProjectObjectBaseClassV0100::AddToObjectTree(TTreeNode* parentNode) {
    AllProjectObjectBaseClassV0100* project = RootItem != nullptr ? RootItem : this;
    TTreeView* objectTree = project->ObjectTreeView;
    TTreeView* projectTree = project->ProjectTreeView;
    if (objectTree == nullptr)
        return false;
    // Building the whole tree, the views take the nodes in one go when it is done.
    struct WholeTreeUpdate {
        // The destructor ends the update on leaving the function, so BeginUpdate and EndUpdate
        // stay paired on each return path. The pointers stay null in nested calls, which therefore
        // leave the views alone.
        TTreeView* trees[2] = {nullptr, nullptr};
        ~WholeTreeUpdate() {
            for (TTreeView* tree : trees)
                if (tree != nullptr)
                    tree->Items()->EndUpdate();
        }
    } update;
    if (parentNode == nullptr) {
        objectTree->Items()->Clear();
        if (projectTree != nullptr)
            projectTree->Items()->Clear();
        update.trees[0] = objectTree;
        update.trees[1] = projectTree;
        for (TTreeView* tree : update.trees)
            if (tree != nullptr)
                tree->Items()->BeginUpdate();
    }
    const AnsiString text = TreeNodeText();
    // Nodes carry the object's handle as item data; the project tree's parent node is
    // found through it.
    void* const data = TreeNodeData(Handle);

    TTreeNode* objectNode = nullptr;
    // Add places a node beside the first one, so devices stand at the top level and parentNode is
    // ignored for them. Buttons and system buttons get no node here.
    if (ItemType == otDevice)
        objectNode = objectTree->Items()->Add(objectTree->Items()->GetFirstNode(), text);
    else if (ItemType != otButton && ItemType != otSysButton)
        objectNode = objectTree->Items()->AddChild(parentNode, text);
    if (objectNode != nullptr)
        objectNode->SetData(data);

    if (projectTree != nullptr) {
        TTreeNode* node = nullptr;
        if (ItemType == otDevice) {
            node = projectTree->Items()->Add(projectTree->Items()->GetFirstNode(), text);
        } else if (ItemType == otProject || ItemType == otForm || ItemType == otSysDevice ||
                   ItemType == otFixedDevice || ItemType == otMacroDevice ||
                   ItemType == otIconLib) {
            // parentNode belongs to the object tree and cannot be used in the project tree, so its
            // twin is looked up by item data, or by text if it carries none.
            TTreeNode* parent = nullptr;
            if (parentNode != nullptr)
                parent = parentNode->Data() != nullptr
                             ? projectTree->Items()->FindData(parentNode->Data())
                             : FindNodeByText(projectTree, parentNode->Text());
            node = projectTree->Items()->AddChild(parent, text);
        }
        if (node != nullptr) {
            node->SetData(data);
            SetTreeNodeImage(node);
        }
    }

    if (IsContainer) {
        TTreeNodes* items = objectTree->Items();
        // Read once before the loop, so the children share one parent node although the calls
        // below add nodes behind it.
        TTreeNode* last = items->Count() > 0 ? items->Item(items->Count() - 1) : nullptr;
        for (AllProjectObjectBaseClassV0100* child : Children(this))
            child->AddToObjectTree(last);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Slot bodies of a class without parts of its own

bool AllProjectObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    // Objects of another type are refused, and this object is left unchanged then.
    if (source == nullptr || source->ItemType != ItemType)
        return false;
    CopyCommonProperties(source);
    return true;
}

bool AllProjectObjectBaseClassV0100::ReadForBinaryStream(TStream*, uint16_t) {
    return false;
}

uint32_t AllProjectObjectBaseClassV0100::WriteToBinaryFile(TStream*) {
    return 0;
}

bool AllProjectObjectBaseClassV0100::ReservedWrite(TStream*) {
    return false;
}

uint32_t AllProjectObjectBaseClassV0100::BuildDeviceData(TStream*) {
    return 0;
}

AnsiString AllProjectObjectBaseClassV0100::GetPropertiesList() {
    return "";
}

AnsiString AllProjectObjectBaseClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) { return ShowCommonOrVisible(id, text); },
        AnsiString("\r\n") + ClassName() + "::ShowPropertiesResultString(void)");
}

bool AllProjectObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    // While locked, the lock property itself can still be set; without this exception an object
    // could not be unlocked.
    if (Locked && asItem != "锁定属性") {
        ReportUnknownProperty(asItem, " = " + asValue);
        return false;
    }
    if (SetCommonOrVisible(static_cast<uint16_t>(GetPropertiyType(asItem)), asValue))
        return true;
    ReportUnknownProperty(asItem, AnsiString("\r\n") + ClassName() + "::SetPropertiy");
    return false;
}

PropertiyEditDataStruct AllProjectObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    // A reference to the project's shared record, so the values filled in below stay there as well
    // as going back to the caller as a copy.
    PropertiyEditDataStruct& record = ProjectEditData();
    record.Title = asItem;
    record.PropertyId = static_cast<uint16_t>(GetPropertiyType(asItem));
    // An unknown property gets no editor and no choices, which also clears what the previous
    // property left in the shared record, and the error sentence stands as its value.
    if (!EditCommonOrVisible(record.PropertyId, record)) {
        record.EditKind = ekNone;
        record.Choices = "";
        record.ValueText = ReportUnknownProperty(asItem, AnsiString("\r\n") + ClassName() +
                                                             "::EditTypeSelect(AnsiString asItem)");
    }
    return record;
}

void AllProjectObjectBaseClassV0100::DrawObject() {
    // Panel objects draw themselves onto their page; other classes draw nothing here.
    if (GetPanelObjectKind(this) != 0)
        DrawOnPage();
}

bool AllProjectObjectBaseClassV0100::RefreshView() {
    return false;
}

bool AllProjectObjectBaseClassV0100::ReadForImportStream(TStream*, uint16_t) {
    return false;
}

// ---------------------------------------------------------------------------------------
// Defaults of a new object

void AllProjectObjectBaseClassV0100::InitCommonDefaults() {
    AllProjectObjectBaseClassV0100* project = RootItem;
    CanvasRenderEnabled = 1;

    // An object that already has a width or height keeps its layout, colours and texts; it still
    // receives the palette, dialogs and draw targets from its surroundings.
    const bool sized = Width != 0 || Height != 0;
    if (project != nullptr) {
        ColorCount = project->ColorCount;
        ColorTablePtr = project->ColorTablePtr;
    }

    if (!sized) {
        Height = static_cast<int16_t>(NewObjectHeight);
        Width = static_cast<int16_t>(NewObjectWidth);
        Top = static_cast<int16_t>(MinObjectTop);
        Left = 10;

        AllProjectObjectBaseClassV0100* prev = PrevItem;
        if (prev != nullptr && prev->ItemType != otSysButton && prev->ItemType != otButton &&
            prev->ItemType != otSysDevice && prev->ItemType != otFixedDevice) {
            const int32_t pageHeight = project != nullptr ? project->Height : 0;
            const int32_t pageWidth = project != nullptr ? project->Width : 0;
            Left = prev->Left;
            // The new object goes 10 below its previous sibling if it fits on the page. With the
            // sibling at 40 and both 30 high, 40 + 30 + 30 + 10 = 110 is compared with the page
            // height and Top becomes 80. Otherwise it starts a new column 10 to the right, or back
            // at 10 if that would cross the right edge.
            if (prev->Top + prev->Height + Height + 10 <= pageHeight) {
                Top = static_cast<int16_t>(prev->Top + prev->Height + 10);
            } else {
                Left = static_cast<int16_t>(prev->Left + prev->Width + 10);
                if (Left + Width > pageWidth)
                    Left = 10;
                Top = static_cast<int16_t>(MinObjectTop);
            }
        }

        // Colours here are palette indexes counted from the end: with 16 colours, border and title
        // get 15 and the shadow gets 14.
        const uint32_t colorCount = ColorCount;
        Content = ItemName;
        CaptionAlign = akCenter;
        FillColor = 0;
        IconPicture = nullptr;
        IconHandle = 0;
        IconBaseColor = 0;
        IconAlign = 0;
        Shape = bsRectangle;
        CornerWidth = 8;
        CornerHeight = 8;
        BorderWidth = 1;
        BorderSpacing = 0;
        BorderColor = colorCount - 1;
        ShapeStyle = ssFlat;
        ShadowDepth = 0;
        RoundBorder = 0;
        UseTransparent = 0;
        Thickness = 4;
        BackColor = 0;
        HighlightColor = 0;
        ShadowColor = BorderColor - 1;
        TitleColor = colorCount - 1;
        Visible = 1;
        PageSwitch = 0;
        ParentHandle = HandleOf(ParentItem);

        Font->SetColor(static_cast<TColor>(GetFontColor(TitleColor)));

        PressedIconPicture = nullptr;
        PressedIconHandle = 0;
        PressedIconBaseColor = 0;
        PressedTitleColor = colorCount - 1;
        PressedBorderColor = colorCount - 1;
        PressedBackColor = 0;
        PressedShadowColor = BorderColor - 1;
        DisplayMode = 0;
        BarColor = 1;
        KeyValue = 255;
        Semaphore = 0;
        BarDirection = 0;
        // For these project types the fields below hold RGB values in place of palette indexes, so
        // they replace the ones just set.
        if (ProjectType == 5 || ProjectType == 6) {
            TitleColor = static_cast<uint32_t>(RGB(160, 160, 160));
            BorderColor = static_cast<uint32_t>(RGB(192, 192, 192));
            BackColor = static_cast<uint32_t>(RGB(144, 144, 144));
            ShadowColor = static_cast<uint32_t>(RGB(128, 128, 128));
            PressedTitleColor = static_cast<uint32_t>(RGB(16, 16, 16));
            PressedBorderColor = static_cast<uint32_t>(RGB(64, 64, 64));
            PressedBackColor = static_cast<uint32_t>(RGB(192, 192, 192));
            PressedShadowColor = static_cast<uint32_t>(RGB(64, 64, 64));
            BarColor = static_cast<uint32_t>(RGB(128, 128, 128));
        }

        // The current object serves as a pattern when it has the same type, so a new object takes
        // over its look and size. This follows the defaults so that the copied values win. Name,
        // caption and position remain the new object's own. The type test guards the cast to a
        // project.
        AllProjectObjectBaseClassV0100* current =
            project != nullptr && project->ItemType == otProject
                ? static_cast<ProjectObjectBaseClassV0100*>(project)->CurrentItem
                : nullptr;
        if (current != nullptr && current != this && current->ItemType == ItemType) {
            Shape = current->Shape;
            BorderWidth = current->BorderWidth;
            ShapeStyle = current->ShapeStyle;
            ShadowDepth = current->ShadowDepth;
            BorderColor = current->BorderColor;
            TitleColor = current->TitleColor;
            ShadowColor = current->ShadowColor;
            BackColor = current->BackColor;
            PressedBorderColor = current->PressedBorderColor;
            PressedTitleColor = current->PressedTitleColor;
            PressedShadowColor = current->PressedShadowColor;
            PressedBackColor = current->PressedBackColor;
            Height = current->Height;
            Width = current->Width;
            DisplayMode = current->DisplayMode;
            BarColor = current->BarColor;
            KeyValue = current->KeyValue;
            Semaphore = current->Semaphore;
            BarDirection = current->BarDirection;
        }

        DelayTime = 0;
        GroupOrKind = 0;
        RepeatRate = 1;
        Latching = 0;
        // Comes after the copy from the current object, so a new object of this type starts at 0
        // whatever that one held.
        if (ItemType == otKeystoke)
            KeyValue = 0;
    }

    // The pointers are borrowed from the project; the destructor above does not free them. The
    // project itself is skipped, as it would copy onto itself.
    if (project != nullptr && project != this) {
        FontDialog = project->FontDialog;
        ColorDialog = project->ColorDialog;
        OpenPictureDialog = project->OpenPictureDialog;
        OpenDialog = project->OpenDialog;
        SaveDialog = project->SaveDialog;
        ObjectTreeView = project->ObjectTreeView;
        WorkBitmap = project->WorkBitmap;
        ProjectTreeView = project->ProjectTreeView;
        SelectIconForm = project->SelectIconForm;
        PrjSetForm = project->PrjSetForm;
        DeviceForm = project->DeviceForm;
        SysButtonSetForm = project->SysButtonSetForm;
        KeyForm = project->KeyForm;
        FormSetForm = project->FormSetForm;
        ButtonForm = project->ButtonForm;
        LabelForm = project->LabelForm;
        ClockSetForm = project->ClockSetForm;
        TimingSetForm = project->TimingSetForm;
        LockSetForm = project->LockSetForm;
        MacroButtonForm = project->MacroButtonForm;
        MacroEditForm = project->MacroEditForm;
        IconSetForm = project->IconSetForm;
        IConSltForm = project->IConSltForm;
        DataObjForm = project->DataObjForm;
        VolumnBarlForm = project->VolumnBarlForm;
        SystemItemSetForm = project->SystemItemSetForm;
    }
    // Draw targets come from the direct parent and not from the project, so a child draws where
    // its container does.
    if (ParentItem != nullptr) {
        DrawBitmap = ParentItem->DrawBitmap;
        CurrentDrawTarget = ParentItem->CurrentDrawTarget;
    }
    // No window yet: InvalidatePage ignores a page until this is set.
    PageWindow = nullptr;
}
