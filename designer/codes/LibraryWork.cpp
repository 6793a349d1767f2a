/*
 * Keeps working copies of a container's children while a dialog edits them, so the edited
 * container's own chain stays as it is until the changes are applied. FormShow copies each child
 * into a separate working container and records its handle in ItemStates. Adding, deleting and
 * modifying then touch the copies, those states and the Modified flag. On OK, ApplyLibrary runs,
 * and SortChanges can tell changed items from new ones by looking up their handles in the states.
 * FormClose frees the copies, so they have to be applied before that.
 */
#include "LibraryWork.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "MainForm.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"

#include "SysUtils.h"

#include <algorithm>
#include <cstdio>

namespace librarywork {

// The number is padded, not cut: 7 gives "0007" and 12345 stays "12345". Sixteen bytes hold any
// 32-bit int with its sign and terminator.
AnsiString NumberedName(const AnsiString& prefix, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", number);
    return prefix + digits;
}

// The walk stops at ItemCount or at the end of the chain, whichever comes first. An empty
// container gives 0, so the first temporary handle in FormShow is then 1.
uint32_t LargestChildHandle(AllProjectObjectBaseClassV0100* container) {
    uint32_t largest = 0;
    AllProjectObjectBaseClassV0100* child = container->FirstItem;
    for (int i = 0; i < container->ItemCount && child != nullptr; ++i, child = child->NextItem)
        largest = std::max(largest, child->Handle);
    return largest;
}

// The end of the chain is found by walking it from FirstItem, so the item's own links are cleared
// first and it must not already be in a chain. The caller's count is the master value and is
// copied into ItemCount.
void AppendChild(AllProjectObjectBaseClassV0100* container, AllProjectObjectBaseClassV0100* item,
                 uint16_t& count) {
    item->NextItem = nullptr;
    item->PrevItem = nullptr;
    if (container->FirstItem == nullptr) {
        container->FirstItem = item;
    } else {
        AllProjectObjectBaseClassV0100* last = container->FirstItem;
        while (last->NextItem != nullptr)
            last = last->NextItem;
        last->NextItem = item;
        item->PrevItem = last;
    }
    ++count;
    container->ItemCount = count;
}

// Only addresses are compared and the object is never dereferenced, so a pointer to an item that
// has left the chain gives null unless a current child has the same address.
AllProjectObjectBaseClassV0100* FindChild(AllProjectObjectBaseClassV0100* container,
                                          const void* object) {
    if (container == nullptr || object == nullptr)
        return nullptr;
    for (AllProjectObjectBaseClassV0100* child = container->FirstItem; child != nullptr;
         child = child->NextItem)
        if (child == object)
            return child;
    return nullptr;
}

// Membership is checked before anything is written, so a foreign item changes neither the links
// nor the count. Taking B out of A, B, C links A and C to each other and lowers the count from 3
// to 2. The caller owns the item afterwards.
bool UnlinkChild(AllProjectObjectBaseClassV0100* container, AllProjectObjectBaseClassV0100* item,
                 uint16_t& count) {
    if (FindChild(container, item) == nullptr)
        return false;
    // An item without a predecessor is the first child, so the container's FirstItem has to move
    // on instead; it becomes null when the item was the sole child.
    if (item->PrevItem != nullptr)
        item->PrevItem->NextItem = item->NextItem;
    else
        container->FirstItem = item->NextItem;
    if (item->NextItem != nullptr)
        item->NextItem->PrevItem = item->PrevItem;
    item->NextItem = nullptr;
    item->PrevItem = nullptr;
    --count;
    container->ItemCount = count;
    return true;
}

// The result points into the vector and is valid until the vector grows or is cleared. Null means
// that the handle belongs to no loaded item, which is how items added in the dialog are
// recognised.
LibraryItemState* FindState(std::vector<LibraryItemState>& states, uint32_t handle) {
    for (LibraryItemState& state : states)
        if (state.Handle == handle)
            return &state;
    return nullptr;
}

bool AnyDeleted(const std::vector<LibraryItemState>& states) {
    return std::any_of(states.begin(), states.end(),
                       [](const LibraryItemState& s) { return s.Deleted != 0; });
}

// Deleted items have already left the working chain, so they show up in ItemStates alone. With
// loaded handles 3 and 5, 5 modified and a new item 6, updates receives 5, additions receives 6,
// and 3 goes to neither. Both vectors are appended to, not cleared.
void SortChanges(AllProjectObjectBaseClassV0100* container, std::vector<LibraryItemState>& states,
                 std::vector<AllProjectObjectBaseClassV0100*>& updates,
                 std::vector<AllProjectObjectBaseClassV0100*>& additions) {
    for (AllProjectObjectBaseClassV0100* item = container->FirstItem; item != nullptr;
         item = item->NextItem) {
        const LibraryItemState* state = FindState(states, item->Handle);
        if (state == nullptr)
            additions.push_back(item);
        else if (state->Deleted == 0 && state->Modified == 1)
            updates.push_back(item);
    }
}

} // namespace librarywork

namespace {
ProjectObjectBaseClassV0100* LibraryWorkOpenProject() {
    return MainForm != nullptr ? MainForm->Project : nullptr;
}
} // namespace

// The kind is copied, but its texts are held as pointers, so the strings must outlive the form.
// The form owns the controls created with it as their owner.
TLibraryEditForm::TLibraryEditForm(TComponent* AOwner, const Kind& kind)
    : TForm(AOwner), kind_(kind) {
    SetName(kind.Name);
    SetPosition(poScreenCenter);
    SetBorderIcons(TBorderIcons() << biSystemMenu << biMaximize);
    SetWidth(kind.Width);
    SetHeight(kind.Height);
    Constraints()->SetMinWidth(355);
    Constraints()->SetMinHeight(202);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetName("GroupBox1");
    GroupBox1->SetParent(this);
    ListView = new TListView(this);
    ListView->SetName("ListView");
    ListView->SetParent(GroupBox1);
    ListView->SetMultiSelect(true);
    ListView->SetReadOnly(true);
    CheckBox1 = new TCheckBox(this);
    CheckBox1->SetName("CheckBox1");
    CheckBox1->SetParent(GroupBox1);
    CheckBox1->SetWidth(100);
    // The position is a placeholder: FormResize moves the buttons and leaves their 75 by 25 size
    // alone.
    auto button = [this](const char* name) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(GroupBox1);
        b->SetBounds(0, 0, 75, 25);
        return b;
    };
    AddBtn = button("AddBtn");
    DelBtn = button("DelBtn");
    ModifyBtn = button("ModifyBtn");
    BitBtn4 = new TBitBtn(this);
    BitBtn4->SetName("BitBtn4");
    BitBtn4->SetParent(this);
    BitBtn4->SetBounds(0, 0, 89, 25);
    BitBtn4->SetDefault(true);
    BitBtn5 = new TBitBtn(this);
    BitBtn5->SetName("BitBtn5");
    BitBtn5->SetParent(this);
    BitBtn5->SetBounds(0, 0, 89, 25);
    BitBtn5->SetCancel(true);

    ListView->OnClick = [this](TObject* s) { ListViewClick(s); };
    // A double click takes the same path as the modify button; that handler checks the selection
    // itself, so a double click with nothing selected does nothing.
    ListView->OnDblClick = [this](TObject* s) { ModifyBtnClick(s); };
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    AddBtn->OnClick = [this](TObject* s) { AddBtnClick(s); };
    DelBtn->OnClick = [this](TObject* s) { DelBtnClick(s); };
    ModifyBtn->OnClick = [this](TObject* s) { ModifyBtnClick(s); };
    BitBtn4->OnClick = [this](TObject* s) { BitBtn4Click(s); };
    BitBtn5->OnClick = [this](TObject* s) { BitBtn5Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // Lays the controls out once, since most of them have had no position until now.
    FormResize(this);
}

TLibraryEditForm::~TLibraryEditForm() = default;

void TLibraryEditForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption(kind_.Caption);
    CheckBox1->SetCaption("小图标显示");
    AddBtn->SetCaption("添加");
    DelBtn->SetCaption("删除");
    ModifyBtn->SetCaption("修改");
    BitBtn4->SetCaption("确认");
    BitBtn5->SetCaption("取消");
}

// The sizes chain from window to group box to list to buttons, so the order matters. A 500 by 400
// window gives a group box of 492 by 327 and a list of 488 by 271; the three buttons then sit at
// top 293 and lefts 244, 324 and 404, 5 pixels apart.
void TLibraryEditForm::FormResize(TObject*) {
    const int w = Width(), h = Height();
    GroupBox1->SetBounds(0, 0, w - 8, h - 73);
    ListView->SetBounds(0, 0, w - 12, GroupBox1->Height() - 56);
    const int listW = ListView->Width(), listH = ListView->Height();
    CheckBox1->SetLeft(7);
    CheckBox1->SetTop(listH + 27);
    AddBtn->SetTop(listH + 22);
    AddBtn->SetLeft(listW - 244);
    DelBtn->SetTop(listH + 22);
    DelBtn->SetLeft(listW - 164);
    ModifyBtn->SetTop(listH + 22);
    ModifyBtn->SetLeft(listW - 84);
    // Measured from the client's right edge: from the window's would put Cancel
    // against the border.
    BitBtn4->SetTop(GroupBox1->Height() + 7);
    // With a width of 89, OK ends 112 pixels before the client's right edge. Cancel starts 97
    // before it, which leaves a gap of 15 and a right margin of 8.
    BitBtn4->SetLeft(ClientWidth() - 201);
    BitBtn5->SetTop(GroupBox1->Height() + 7);
    BitBtn5->SetLeft(ClientWidth() - 97);
}

// The list goes first because its items refer to working items through their data pointers.
// EditedContainer is borrowed from the project, so it is forgotten and not deleted. Running this
// twice is harmless, as the pointers are reset.
void TLibraryEditForm::FreeWork() {
    if (ListView != nullptr)
        ListView->Items()->Clear();
    // The container frees its working items.
    delete WorkContainer;
    WorkContainer = nullptr;
    EditedContainer = nullptr;
    ItemStates.clear();
    Count = 0;
}

void TLibraryEditForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    FreeWork();
    Modified = false;
    ProjectObjectBaseClassV0100* project = LibraryWorkOpenProject();
    if (project != nullptr && project->CurrentItem != nullptr &&
        project->CurrentItem->ItemType == kind_.ContainerType)
        EditedContainer = project->CurrentItem;
    if (EditedContainer == nullptr) {
        // Without a selected container of the right type there is nothing to edit, and the modal
        // result ends the dialog at once.
        SetModalResult(mrCancel);
        return;
    }
    WorkContainer = ProjectObjectBaseClassV0100::CreateObjectByType(kind_.ContainerType);
    WorkContainer->RootItem = EditedContainer->RootItem;
    WorkContainer->ParentItem = EditedContainer->ParentItem;
    WorkContainer->InitNewObjectDefaults();
    WorkContainer->CopyFrom(EditedContainer);

    // Temporary handles start above every loaded item's handle, also while the
    // items are being loaded.
    const uint32_t largest = librarywork::LargestChildHandle(EditedContainer);
    // If the largest loaded handle is 12, temporary handles start at 13.
    NextTempHandle = largest + 1;
    Count = 0;
    ItemStates.clear();
    AllProjectObjectBaseClassV0100* item = EditedContainer->FirstItem;
    for (int i = 0; i < EditedContainer->ItemCount && item != nullptr; ++i, item = item->NextItem) {
        AllProjectObjectBaseClassV0100* work =
            ProjectObjectBaseClassV0100::CreateObjectByType(kind_.ItemType);
        AppendWorkItem(work, EditedContainer);
        work->CopyFrom(item);
        // Replaces the temporary handle from AppendWorkItem. It comes after CopyFrom so that the
        // copy surely carries the loaded handle, by which FindState matches it.
        work->Handle = item->Handle;
        ItemStates.push_back(LibraryItemState{0, 0, item->Handle});
    }
    // Loading used up one temporary handle per item, and none of the copies still carries one.
    // With handles 10 to 12 loaded, the counter went from 13 to 16 and returns to 13 for the first
    // added item.
    NextTempHandle = largest + 1;

    CheckBox1Click(this);
    ShowItems();
    ListViewClick(this);
    Modified = false;
}

// The name is numbered before AppendChild raises Count, hence the + 1: with four items present the
// new one gets 0005. Root, parent and links are in place before InitNewObjectDefaults runs.
void TLibraryEditForm::AppendWorkItem(AllProjectObjectBaseClassV0100* item,
                                      AllProjectObjectBaseClassV0100* container) {
    item->Handle = NextTempHandle++;
    item->ItemName = librarywork::NumberedName(item->NamePrefix, Count + 1);
    item->RootItem = container->RootItem;
    item->ParentItem = container;
    // The item joins the working chain although its parent is the edited container, whose own
    // chain is not touched here.
    librarywork::AppendChild(WorkContainer, item, Count);
    item->InitNewObjectDefaults();
}

AllProjectObjectBaseClassV0100* TLibraryEditForm::FindWorkItem(TListItem* item) const {
    return item != nullptr ? librarywork::FindChild(WorkContainer, item->Data()) : nullptr;
}

// The handle is read before the item is freed. An item added in this dialog has no state, so it
// disappears without leaving a deletion to apply.
void TLibraryEditForm::RemoveWorkItem(AllProjectObjectBaseClassV0100* item) {
    if (item == nullptr || WorkContainer == nullptr)
        return;
    const uint32_t handle = item->Handle;
    if (!librarywork::UnlinkChild(WorkContainer, item, Count))
        return;
    if (LibraryItemState* state = librarywork::FindState(ItemStates, handle))
        state->Deleted = 1;
    delete item;
}

void TLibraryEditForm::DelBtnClick(TObject*) {
    if (WorkContainer == nullptr || ListView->SelCount() == 0)
        return;
    if (Application->MessageBox(kind_.DeleteQuestion, "系统警告", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    // The selection is resolved to working items before any is freed. An entry may be null, which
    // RemoveWorkItem ignores.
    std::vector<AllProjectObjectBaseClassV0100*> chosen;
    for (int i = 0; i < ListView->Items()->Count(); ++i)
        if (TListItem* item = ListView->Items()->Item(i); item->Selected())
            chosen.push_back(FindWorkItem(item));
    for (AllProjectObjectBaseClassV0100* item : chosen)
        RemoveWorkItem(item);
    // The old list items still point at freed copies, so the list is rebuilt before anything else
    // uses it.
    FillList();
    ListViewClick(this);
    Modified = true;
}

void TLibraryEditForm::ModifyBtnClick(TObject*) {
    ProjectObjectBaseClassV0100* project = LibraryWorkOpenProject();
    if (project == nullptr || WorkContainer == nullptr || ListView->SelCount() != 1)
        return;
    TListItem* item = ListView->Selected();
    AllProjectObjectBaseClassV0100* work = FindWorkItem(item);
    if (work == nullptr || work->PropertyForm == nullptr)
        return;
    AllProjectObjectBaseClassV0100* selected = project->CurrentItem;
    // The property form finds the object to edit through the project's current item, so the
    // working copy stands in for it while the form is open. The selection is put back before the
    // result is examined, so cancelling restores it too.
    project->CurrentItem = work;
    const int result = work->PropertyForm->ShowModal();
    project->CurrentItem = selected;
    if (result != mrOk)
        return;
    item->SetCaption(work->TreeNodeText());
    ItemModified(work, item);
    // An added item has no state to mark; SortChanges lists it as an addition anyway, with its
    // latest content.
    if (LibraryItemState* state = librarywork::FindState(ItemStates, work->Handle))
        state->Modified = 1;
    Modified = true;
}

void TLibraryEditForm::ListViewClick(TObject*) {
    const int selected = ListView->SelCount();
    DelBtn->SetEnabled(selected >= 1);
    ModifyBtn->SetEnabled(selected == 1);
}

void TLibraryEditForm::CheckBox1Click(TObject*) {
    ListView->SetViewStyle(CheckBox1->Checked() ? vsSmallIcon : vsIcon);
    ListViewClick(this);
}

// OK without changes ends as Cancel, so mrOk tells the caller that ApplyLibrary has run. Modified
// is cleared before closing so that FormCloseQuery does not ask about discarding.
void TLibraryEditForm::BitBtn4Click(TObject*) {
    if (!Modified) {
        SetModalResult(mrCancel);
        return;
    }
    ApplyLibrary();
    Modified = false;
    SetModalResult(mrOk);
}

void TLibraryEditForm::BitBtn5Click(TObject*) {
    Close();
}

// CanClose is left as it came when nothing has changed; otherwise only Yes lets the form close,
// and FormClose then drops the copies.
void TLibraryEditForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (!Modified)
        return;
    CanClose = Application->MessageBox(kind_.DiscardQuestion, "系统警告",
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TLibraryEditForm::FormClose(TObject*, TCloseAction&) {
    FreeWork();
}
