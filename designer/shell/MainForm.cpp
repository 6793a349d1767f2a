#include "MainForm.h"

#include "KQBitmap.h"
#include "ProjectObjectBaseClassV0100.h"

int32_t NewObjectWidth = 64;
int32_t NewObjectHeight = 32;
int32_t MinObjectTop = 16;

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {
    NewObjectWidth = 120;
    NewObjectHeight = 32;
    ZoomIndex = 2;

    TreeImageList = new TImageList(this);
    TreeImageList->SetName("TreeImageList");
    MoveListViewIist = new TImageList(this);
    MoveListViewIist->SetName("MoveListViewIist");
    MoveListViewIist->SetWidth(32);
    MoveListViewIist->SetHeight(32);

    TreeView1 = new TTreeView(this);
    TreeView1->SetName("TreeView1");
    TreeView1->SetParent(this);
    TreeView1->SetVisible(false);

    TreeView2 = new TTreeView(this);
    TreeView2->SetName("TreeView2");
    TreeView2->SetParent(this);
    TreeView2->SetReadOnly(true);
    TreeView2->SetHideSelection(false);
    TreeView2->SetRightClickSelect(true);
    TreeView2->SetIndent(24);
    TreeView2->SetImages(TreeImageList);

    IconListView = new TListView(this);
    IconListView->SetName("IconListView");
    IconListView->SetParent(this);
    IconListView->SetViewStyle(vsIcon);
    IconListView->SetReadOnly(true);
    IconListView->SetLargeImages(MoveListViewIist);

    FontDialog = new TFontDialog(this);
    FontDialog->SetName("FontDialog");
    OpenDialog = new TOpenDialog(this);
    OpenDialog->SetName("OpenDialog");
    SaveDialog = new TSaveDialog(this);
    SaveDialog->SetName("SaveDialog");
}

TMainForm::~TMainForm() {
    DoDestroy();
    Closing = 1;
    delete Project;
    Project = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::CreateProject() {
    Project = new ProjectObjectBaseClassV0100();
    Project->FontDialog = FontDialog;
    Project->OpenDialog = OpenDialog;
    Project->SaveDialog = SaveDialog;
    Project->ObjectTreeView = TreeView1;
    Project->DrawBitmap = nullptr;
    Project->CurrentDrawTarget = nullptr;
    Project->CompositionBitmap = new KQBitmap();
    Project->PageWindow = nullptr;
    Project->WorkBitmap = new KQBitmap();
    Project->ProjectTreeView = TreeView2;
    // A project made here is empty and has nothing to save yet.
    Project->Modified = 0;
}

void TMainForm::ClosePageWindow(TForm* window) {
    if (window == nullptr)
        return;
    // The page windows are the application's MDI children.
    for (int i = Application->ComponentCount() - 1; i >= 0; --i) {
        auto* form = dynamic_cast<TForm*>(Application->Components(i));
        if (form != nullptr && form->FormStyle() == fsMDIChild && form == window) {
            form->Close();
            return;
        }
    }
}

int TMainForm::GetZoomFactor() const {
    switch (ZoomIndex) {
    case 0:
        return 8;
    case 1:
        return 12;
    case 2:
        return 16;
    case 3:
        return 32;
    default:
        return 16;
    }
}

int TMainForm::PageToScreen(int value) const {
    return value * GetZoomFactor() / 16;
}

int TMainForm::ScreenToPage(int value) const {
    return value * 16 / GetZoomFactor();
}

void TMainForm::RefreshIconList() {
    IconListView->Items()->Clear();
    MoveListViewIist->Clear();
}

void TMainForm::RefreshUndoRedo() {
    SetCommandEnabled(7, Project != nullptr && Project->CanUndo());
    SetCommandEnabled(8, Project != nullptr && Project->CanRedo());
}

void TMainForm::SetCommandEnabled(int n, bool on) {
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(Components(i)); control && control->Tag() == n)
            control->SetEnabled(on);
}

bool TMainForm::IsCommandEnabled(int n) const {
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(Components(i)); control && control->Tag() == n)
            return control->Enabled();
    return false;
}
