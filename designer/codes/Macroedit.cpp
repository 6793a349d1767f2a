#include "Macroedit.h"

#include "LibraryWork.h"
#include "Macrobaseset.h"
#include "MacroObjects.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"

#include "SysUtils.h"

TMacroEditForm* MacroEditForm = nullptr;

namespace {
constexpr const char* kMacroeditWarning = "系统警告";

ProjectObjectBaseClassV0100* MacroeditOpenProject() {
    return MainForm != nullptr ? MainForm->Project : nullptr;
}
} // namespace

TMacroEditForm::TMacroEditForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("MacroEditForm");
    SetPosition(poScreenCenter);
    SetBorderIcons(TBorderIcons() << biSystemMenu << biMaximize);
    SetWidth(401);
    SetHeight(471);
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
    IconImage = new TImage(this);
    IconImage->SetName("IconImage");
    IconImage->SetParent(this);
    IconImage->SetBounds(8, 8, 32, 32);
    IconImage->SetVisible(false);
    DrawMacroPicture();

    ListView->OnClick = [this](TObject* s) { ListViewClick(s); };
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
    FormResize(this);
}

TMacroEditForm::~TMacroEditForm() {
    DoDestroy();
    FreeWork();
    if (MacroEditForm == this)
        MacroEditForm = nullptr;
}

void TMacroEditForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("宏编辑");
    CheckBox1->SetCaption("小图标显示");
    AddBtn->SetCaption("添加");
    DelBtn->SetCaption("删除");
    ModifyBtn->SetCaption("修改");
    BitBtn4->SetCaption("确认");
    BitBtn5->SetCaption("取消");
}

// A sheet with lines of code and a green dot, on white.
void TMacroEditForm::DrawMacroPicture() {
    TBitmap* bitmap = IconImage->Picture()->Bitmap();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(32, 32);
    TCanvas* c = bitmap->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 32, 32));
    c->Pen()->SetColor(RGB(0x30, 0x50, 0x90));
    c->Brush()->SetColor(RGB(0xE8, 0xF0, 0xFF));
    c->Rectangle(4, 2, 24, 30);
    c->Brush()->SetColor(RGB(0x30, 0x50, 0x90));
    for (int y = 7; y <= 22; y += 5)
        c->FillRect(TRect(8, y, 20, y + 2));
    c->Pen()->SetColor(RGB(0x00, 0x80, 0x00));
    c->Brush()->SetColor(RGB(0x20, 0xB0, 0x20));
    c->Ellipse(17, 17, 31, 31);
}

void TMacroEditForm::FormResize(TObject*) {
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
    BitBtn4->SetTop(GroupBox1->Height() + 7);
    BitBtn4->SetLeft(w - 201);
    BitBtn5->SetTop(GroupBox1->Height() + 7);
    BitBtn5->SetLeft(w - 97);
}

void TMacroEditForm::FreeWork() {
    if (ListView != nullptr)
        ListView->Items()->Clear();
    delete BaseSet;
    BaseSet = nullptr;
    // The device frees its working macros.
    delete WorkDevice;
    WorkDevice = nullptr;
    EditedDevice = nullptr;
    ItemStates.clear();
    Count = 0;
}

void TMacroEditForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    FreeWork();
    Modified = false;
    ProjectObjectBaseClassV0100* project = MacroeditOpenProject();
    if (project != nullptr && project->CurrentItem != nullptr &&
        project->CurrentItem->ItemType == otMacroDevice)
        EditedDevice = project->CurrentItem;
    if (EditedDevice == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    WorkDevice = new MacroDeviceObjectBaseClassV0100();
    WorkDevice->RootItem = EditedDevice->RootItem;
    WorkDevice->ParentItem = EditedDevice->ParentItem;
    WorkDevice->InitNewObjectDefaults();
    WorkDevice->CopyFrom(EditedDevice);

    // Temporary handles start above every loaded macro's handle, also while the
    // macros are being loaded.
    const uint32_t largest = librarywork::LargestChildHandle(EditedDevice);
    NextTempHandle = largest + 1;

    Count = 0;
    ItemStates.clear();
    AllProjectObjectBaseClassV0100* macro = EditedDevice->FirstItem;
    for (int i = 0; i < EditedDevice->ItemCount && macro != nullptr; ++i, macro = macro->NextItem) {
        auto* work = new MacroButtonObjectBaseClassV0100();
        AppendWorkItem(work, EditedDevice);
        work->CopyFrom(macro);
        work->Handle = macro->Handle;
        ItemStates.push_back(LibraryItemState{0, 0, macro->Handle});
    }
    NextTempHandle = largest + 1;

    CheckBox1Click(this);
    BaseSet = new TMacroBaseSet();
    if (MainForm->LargeImageList != nullptr)
        MainForm->LargeImageList->Clear();
    if (MainForm->SmallImageList != nullptr)
        MainForm->SmallImageList->Clear();
    BaseSet->Init(MainForm->LargeImageList, MainForm->SmallImageList, ListView, WorkDevice, &Count);
    ListView->SetLargeImages(MainForm->LargeImageList);
    ListView->SetSmallImages(MainForm->SmallImageList);
    BaseSet->AddMacroImage(IconImage->Picture()->Bitmap());
    BaseSet->FillList();
    ListViewClick(this);
    Modified = false;
}

void TMacroEditForm::AppendWorkItem(AllProjectObjectBaseClassV0100* macro,
                                    AllProjectObjectBaseClassV0100* container) {
    macro->Handle = NextTempHandle++;
    macro->ItemName = librarywork::NumberedName(macro->NamePrefix, Count + 1);
    macro->RootItem = container->RootItem;
    macro->ParentItem = container;
    librarywork::AppendChild(WorkDevice, macro, Count);
    macro->InitNewObjectDefaults();
}

AllProjectObjectBaseClassV0100* TMacroEditForm::FindWorkItem(TListItem* item) const {
    return item != nullptr ? librarywork::FindChild(WorkDevice, item->Data()) : nullptr;
}

void TMacroEditForm::RemoveWorkItem(AllProjectObjectBaseClassV0100* macro) {
    if (macro == nullptr || WorkDevice == nullptr)
        return;
    const uint32_t handle = macro->Handle;
    if (!librarywork::UnlinkChild(WorkDevice, macro, Count))
        return;
    if (LibraryItemState* state = librarywork::FindState(ItemStates, handle))
        state->Deleted = 1;
    delete macro;
}

void TMacroEditForm::AddBtnClick(TObject*) {
    if (WorkDevice == nullptr)
        return;
    auto* macro = new MacroButtonObjectBaseClassV0100();
    AppendWorkItem(macro, EditedDevice);
    TListItem* item = ListView->Items()->Add();
    item->SetCaption(macro->TreeNodeText());
    item->SetImageIndex(0);
    item->SetData(macro);
    Modified = true;
}

void TMacroEditForm::DelBtnClick(TObject*) {
    if (WorkDevice == nullptr || ListView->SelCount() == 0)
        return;
    if (Application->MessageBox("确实要删除对象吗?", kMacroeditWarning, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::vector<AllProjectObjectBaseClassV0100*> chosen;
    for (int i = 0; i < ListView->Items()->Count(); ++i)
        if (TListItem* item = ListView->Items()->Item(i); item->Selected())
            chosen.push_back(FindWorkItem(item));
    for (AllProjectObjectBaseClassV0100* macro : chosen)
        RemoveWorkItem(macro);
    BaseSet->FillList();
    ListViewClick(this);
    Modified = true;
}

void TMacroEditForm::ModifyBtnClick(TObject*) {
    ProjectObjectBaseClassV0100* project = MacroeditOpenProject();
    if (project == nullptr || WorkDevice == nullptr || ListView->SelCount() != 1)
        return;
    TListItem* item = ListView->Selected();
    AllProjectObjectBaseClassV0100* macro = FindWorkItem(item);
    if (macro == nullptr || macro->PropertyForm == nullptr)
        return;
    AllProjectObjectBaseClassV0100* selected = project->CurrentItem;
    project->CurrentItem = macro;
    const int result = macro->PropertyForm->ShowModal();
    project->CurrentItem = selected;
    if (result != mrOk)
        return;
    item->SetCaption(macro->TreeNodeText());
    if (LibraryItemState* state = librarywork::FindState(ItemStates, macro->Handle))
        state->Modified = 1;
    Modified = true;
}

void TMacroEditForm::ListViewClick(TObject*) {
    const int selected = ListView->SelCount();
    DelBtn->SetEnabled(selected >= 1);
    ModifyBtn->SetEnabled(selected == 1);
}

void TMacroEditForm::CheckBox1Click(TObject*) {
    ListView->SetViewStyle(CheckBox1->Checked() ? vsSmallIcon : vsIcon);
    ListViewClick(this);
}

void TMacroEditForm::ApplyLibrary() {
    ProjectObjectBaseClassV0100* project = MacroeditOpenProject();
    if (project == nullptr || WorkDevice == nullptr)
        return;
    // The additions go to the selected object, which must be the device.
    project->CurrentItem = EditedDevice;
    project->BeginLibraryDoRecord();
    if (librarywork::AnyDeleted(ItemStates))
        MainForm->DeleteLibraryItems(ItemStates.data(), static_cast<int>(ItemStates.size()));
    std::vector<AllProjectObjectBaseClassV0100*> updates, additions;
    librarywork::SortChanges(WorkDevice, ItemStates, updates, additions);
    if (!updates.empty())
        MainForm->UpdateMacroItems(updates.data(), static_cast<int>(updates.size()));
    if (!additions.empty())
        MainForm->AddLibraryItems(additions.data(), static_cast<int>(additions.size()));

    project->CommitDoRecord();
    MainForm->RefreshUndoRedo();
    project->SelectTreeNode(EditedDevice->Handle, 1);
    project->RefreshView();
}

void TMacroEditForm::BitBtn4Click(TObject*) {
    if (!Modified) {
        SetModalResult(mrCancel);
        return;
    }
    ApplyLibrary();
    Modified = false;
    SetModalResult(mrOk);
}

void TMacroEditForm::BitBtn5Click(TObject*) {
    Close();
}

void TMacroEditForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (!Modified)
        return;
    CanClose = Application->MessageBox("已修改宏定义，放弃吗?", kMacroeditWarning,
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TMacroEditForm::FormClose(TObject*, TCloseAction&) {
    FreeWork();
}
