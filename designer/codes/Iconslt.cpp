#include "Iconslt.h"

#include "IconObjects.h"
#include "Iconbaseset.h"
#include "KQBitmap.h"
#include "Kqopenpicturedialog.h"
#include "LibraryWork.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"

#include "SysUtils.h"

TIConSltForm* IConSltForm = nullptr;

namespace {
constexpr const char* kIconsltWarning = "系统警告";

ProjectObjectBaseClassV0100* IconsltOpenProject() {
    return MainForm != nullptr ? MainForm->Project : nullptr;
}
} // namespace

TIConSltForm::TIConSltForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("IConSltForm");
    SetPosition(poScreenCenter);
    SetBorderIcons(TBorderIcons() << biSystemMenu << biMaximize);
    SetWidth(528);
    SetHeight(565);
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
    ListView->IconOptions()->SetAutoArrange(true);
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

TIConSltForm::~TIConSltForm() {
    DoDestroy();
    FreeWork();
    if (IConSltForm == this)
        IConSltForm = nullptr;
}

void TIConSltForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("编辑图标库");
    CheckBox1->SetCaption("小图标显示");
    AddBtn->SetCaption("添加");
    DelBtn->SetCaption("删除");
    ModifyBtn->SetCaption("修改");
    BitBtn4->SetCaption("确认");
    BitBtn5->SetCaption("取消");
}

void TIConSltForm::FormResize(TObject*) {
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

void TIConSltForm::FreeWork() {
    if (ListView != nullptr)
        ListView->Items()->Clear();
    delete BaseSet;
    BaseSet = nullptr;
    // The library frees its working icons.
    delete WorkLibrary;
    WorkLibrary = nullptr;
    EditedLibrary = nullptr;
    ItemStates.clear();
    Count = 0;
}

void TIConSltForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    FreeWork();
    Modified = false;
    ProjectObjectBaseClassV0100* project = IconsltOpenProject();
    if (project != nullptr && project->CurrentItem != nullptr &&
        project->CurrentItem->ItemType == otIconLib)
        EditedLibrary = project->CurrentItem;
    if (EditedLibrary == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    WorkLibrary = new IconLibObjectBaseClassV0100();
    WorkLibrary->RootItem = EditedLibrary->RootItem;
    WorkLibrary->ParentItem = EditedLibrary->ParentItem;
    WorkLibrary->InitNewObjectDefaults();
    WorkLibrary->CopyFrom(EditedLibrary);

    // Temporary handles start above every loaded icon's handle, also while the
    // icons are being loaded.
    const uint32_t largest = librarywork::LargestChildHandle(EditedLibrary);
    NextTempHandle = largest + 1;
    Count = 0;
    ItemStates.clear();
    AllProjectObjectBaseClassV0100* icon = EditedLibrary->FirstItem;
    for (int i = 0; i < EditedLibrary->ItemCount && icon != nullptr; ++i, icon = icon->NextItem) {
        auto* work = new IconImageObjectBaseClassV0100();
        AppendWorkItem(work, EditedLibrary);
        work->CopyFrom(icon);
        work->Handle = icon->Handle;
        ItemStates.push_back(LibraryItemState{0, 0, icon->Handle});
    }
    NextTempHandle = largest + 1;

    CheckBox1Click(this);
    BaseSet = new TIconBaseSet();
    BaseSet->Init(MainForm->LargeImageList, MainForm->SmallImageList, ListView, WorkLibrary,
                  &Count);
    ListView->SetLargeImages(MainForm->LargeImageList);
    ListView->SetSmallImages(MainForm->SmallImageList);
    BaseSet->FillList();
    ListViewClick(this);
    Modified = false;
}

void TIConSltForm::AppendWorkItem(AllProjectObjectBaseClassV0100* icon,
                                  AllProjectObjectBaseClassV0100* container) {
    icon->Handle = NextTempHandle++;
    icon->ItemName = librarywork::NumberedName(icon->NamePrefix, Count + 1);
    icon->RootItem = container->RootItem;
    icon->ParentItem = container;
    librarywork::AppendChild(WorkLibrary, icon, Count);
    icon->InitNewObjectDefaults();
}

void TIConSltForm::AddIconFromPicture(KQBitmap* picture) {
    auto* icon = new IconImageObjectBaseClassV0100();
    icon->Picture = picture;
    AppendWorkItem(icon, EditedLibrary);
    if (ProjectObjectBaseClassV0100* project = IconsltOpenProject())
        icon->Handle = project->GetFreeHandle();
    BaseSet->AddIconImage(picture, false, 0);
    TListItem* item = ListView->Items()->Add();
    item->SetCaption(icon->TreeNodeText());
    item->SetImageIndex(ListView->Items()->Count() - 1);
    item->SetData(icon);
}

AllProjectObjectBaseClassV0100* TIConSltForm::FindWorkItem(TListItem* item) const {
    return item != nullptr ? librarywork::FindChild(WorkLibrary, item->Data()) : nullptr;
}

void TIConSltForm::RemoveWorkItem(AllProjectObjectBaseClassV0100* icon) {
    if (icon == nullptr || WorkLibrary == nullptr)
        return;
    const uint32_t handle = icon->Handle;
    if (!librarywork::UnlinkChild(WorkLibrary, icon, Count))
        return;
    if (LibraryItemState* state = librarywork::FindState(ItemStates, handle))
        state->Deleted = 1;
    delete icon;
}

void TIConSltForm::AddBtnClick(TObject*) {
    if (WorkLibrary == nullptr || MainForm == nullptr || MainForm->OpenPictureDialog == nullptr)
        return;
    TOpenDialog* dialog = MainForm->OpenPictureDialog;
    dialog->SetOptions(TOpenOptions() << ofAllowMultiSelect << ofFileMustExist);
    dialog->SetFileName("");
    if (!dialog->Execute())
        return;
    const std::vector<AnsiString> files = dialog->Files();
    for (const AnsiString& file : files) {
        auto* picture = new KQBitmap(file);
        if (picture->GdiImage == nullptr || picture->Width() <= 0 || picture->Height() <= 0) {
            delete picture;
            continue;
        }
        AddIconFromPicture(picture);
    }
    ListViewClick(this);
    Modified = true;
}

void TIConSltForm::DelBtnClick(TObject*) {
    if (WorkLibrary == nullptr || ListView->SelCount() == 0)
        return;
    if (Application->MessageBox("删除图标将影响已设计的按钮！\r\n\n确认要删除吗？", kIconsltWarning,
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::vector<AllProjectObjectBaseClassV0100*> chosen;
    for (int i = 0; i < ListView->Items()->Count(); ++i)
        if (TListItem* item = ListView->Items()->Item(i); item->Selected())
            chosen.push_back(FindWorkItem(item));
    for (AllProjectObjectBaseClassV0100* icon : chosen)
        RemoveWorkItem(icon);
    BaseSet->FillList();
    ListViewClick(this);
    Modified = true;
}

void TIConSltForm::ModifyBtnClick(TObject*) {
    ProjectObjectBaseClassV0100* project = IconsltOpenProject();
    if (project == nullptr || WorkLibrary == nullptr || ListView->SelCount() != 1)
        return;
    TListItem* item = ListView->Selected();
    auto* icon = dynamic_cast<IconImageObjectBaseClassV0100*>(FindWorkItem(item));
    if (icon == nullptr || icon->PropertyForm == nullptr)
        return;
    AllProjectObjectBaseClassV0100* selected = project->CurrentItem;
    project->CurrentItem = icon;
    const int result = icon->PropertyForm->ShowModal();
    project->CurrentItem = selected;
    if (result != mrOk)
        return;
    item->SetCaption(icon->TreeNodeText());
    BaseSet->AddIconImage(icon->Picture, true, item->ImageIndex());
    item->SetImageIndex(item->ImageIndex());
    if (LibraryItemState* state = librarywork::FindState(ItemStates, icon->Handle))
        state->Modified = 1;
    Modified = true;
}

void TIConSltForm::ListViewClick(TObject*) {
    const int selected = ListView->SelCount();
    DelBtn->SetEnabled(selected >= 1);
    ModifyBtn->SetEnabled(selected == 1);
}

void TIConSltForm::CheckBox1Click(TObject*) {
    ListView->SetViewStyle(CheckBox1->Checked() ? vsSmallIcon : vsIcon);
    ListViewClick(this);
}

void TIConSltForm::ApplyLibrary() {
    ProjectObjectBaseClassV0100* project = IconsltOpenProject();
    if (project == nullptr || WorkLibrary == nullptr)
        return;
    // The additions go to the selected object, which must be the library.
    project->CurrentItem = EditedLibrary;
    project->BeginLibraryDoRecord();
    const bool deleted = librarywork::AnyDeleted(ItemStates);
    if (deleted)
        MainForm->DeleteLibraryItems(ItemStates.data(), static_cast<int>(ItemStates.size()));
    std::vector<AllProjectObjectBaseClassV0100*> updates, additions;
    librarywork::SortChanges(WorkLibrary, ItemStates, updates, additions);
    if (!updates.empty())
        MainForm->UpdateIconItems(updates.data(), static_cast<int>(updates.size()));
    if (!additions.empty())
        MainForm->AddLibraryItems(additions.data(), static_cast<int>(additions.size()));

    project->CommitDoRecord();
    MainForm->RefreshUndoRedo();
    MainForm->RefreshIconList();
    if (deleted || !updates.empty())
        project->RedrawAllPages();
    project->SelectTreeNode(EditedLibrary->Handle, 1);
    project->RefreshView();
}

void TIConSltForm::BitBtn4Click(TObject*) {
    if (!Modified) {
        SetModalResult(mrCancel);
        return;
    }
    ApplyLibrary();
    Modified = false;
    SetModalResult(mrOk);
}

void TIConSltForm::BitBtn5Click(TObject*) {
    Close();
}

void TIConSltForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (!Modified)
        return;
    CanClose = Application->MessageBox("图标库已修改，放弃修改吗？", kIconsltWarning,
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TIConSltForm::FormClose(TObject*, TCloseAction&) {
    FreeWork();
}
