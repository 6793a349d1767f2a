/*
 * Lets the user pick the object a link points to, with containers in a tree and the objects of one
 * container in a list. LinkText is both input and output: FormShow turns it into a handle and
 * opens the container that holds it, and BitBtn1Click replaces it with the title of the chosen
 * object. Tree nodes and list items carry object handles, which are resolved through the project
 * when needed. ParentHandle is the link between the two halves: it is set by FormShow or
 * TreeViewChange and read by ShowContainerItems.
 */
#include "Selectkeylink.h"

#include "MainForm.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"

TSelectKeyLinkForm* SelectKeyLinkForm = nullptr;

namespace {
// The data pointer of a node or item is not an address here: it holds a 32-bit object handle, so
// it must never be dereferenced. Narrowing it loses nothing as long as only handles are stored.
uint32_t HandleOf(void* data) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
}

// Handle 0 means no object. Callers need only test the result for nullptr, since a missing main
// window or project gives the same answer.
AllProjectObjectBaseClassV0100* Find(uint32_t handle) {
    if (handle == 0 || MainForm == nullptr || MainForm->Project == nullptr)
        return nullptr;
    return MainForm->Project->FindObjectByHandle(handle);
}

// A key picture: a raised face with a mark in the middle.
void DrawKeyPicture(TImage* image, int size, TColor mark) {
    TBitmap* b = image->Picture()->Bitmap();
    b->SetSize(size, size);
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect(0, 0, size, size));
    c->Pen()->SetColor(clGray);
    c->Rectangle(1, 1, size - 1, size - 1);
    c->Brush()->SetColor(mark);
    // The mark covers the middle half: for size 24 it runs from 6 to 18, for size 32 from 8 to 24.
    c->FillRect(TRect(size / 4, size / 4, size - size / 4, size - size / 4));
}
} // namespace

TSelectKeyLinkForm::TSelectKeyLinkForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("SelectKeyLinkForm");
    SetPosition(poMainFormCenter);
    SetBorderIcons(TBorderIcons() << biSystemMenu << biMaximize);
    SetWidth(586);
    SetHeight(459);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetCaption("");
    Panel1->SetBevelOuter(bvNone);
    TreeView = new TTreeView(this);
    TreeView->SetName("TreeView");
    TreeView->SetParent(Panel1);
    TreeView->SetAlign(alLeft);
    TreeView->SetWidth(210);
    TreeView->SetReadOnly(true);
    TreeView->SetHideSelection(false);
    TreeView->SetHotTrack(true);
    TreeView->SetRightClickSelect(true);
    TreeView->SetIndent(24);
    TreeView->OnChange = [this](TObject* s, TTreeNode* n) { TreeViewChange(s, n); };
    Splitter1 = new TSplitter(this);
    Splitter1->SetName("Splitter1");
    Splitter1->SetParent(Panel1);
    // Tree and splitter are both aligned left, in this order, so the splitter lies at the tree's
    // right edge and resizes it, while the list takes the remaining space.
    Splitter1->SetAlign(alLeft);
    Splitter1->SetMinSize(60);
    ListView = new TListView(this);
    ListView->SetName("ListView");
    ListView->SetParent(Panel1);
    ListView->SetAlign(alClient);
    ListView->SetReadOnly(true);
    ListView->OnDblClick = [this](TObject* s) { BitBtn1Click(s); };

    CheckBox1 = new TCheckBox(this);
    CheckBox1->SetName("CheckBox1");
    CheckBox1->SetParent(this);
    CheckBox1->SetWidth(120);
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(0, 0, 82, 27);
    BitBtn1->SetDefault(true);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(0, 0, 82, 27);
    BitBtn2->SetCancel(true);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(0, 0, 24, 24);
    // Image1 and Image2 stay hidden; they only hold the drawn pictures until FormShow copies them
    // into the image lists.
    Image1->SetVisible(false);
    DrawKeyPicture(Image1, 24, clMaroon);
    Image2 = new TImage(this);
    Image2->SetName("Image2");
    Image2->SetParent(this);
    Image2->SetBounds(0, 0, 32, 32);
    Image2->SetVisible(false);
    DrawKeyPicture(Image2, 32, clNavy);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    FormResize(this);
}

TSelectKeyLinkForm::~TSelectKeyLinkForm() {
    DoDestroy();
    if (SelectKeyLinkForm == this)
        SelectKeyLinkForm = nullptr;
}

void TSelectKeyLinkForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("选择按键、宏连接");
    CheckBox1->SetCaption("小图标显示");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
}

void TSelectKeyLinkForm::FormResize(TObject*) {
    const int h = Height();
    // For a height of 459 the panel is 385 high, which puts the buttons at top 392 and the check
    // box at 396.
    Panel1->SetHeight(h - 74);
    const int panel = Panel1->Height();
    CheckBox1->SetLeft(4);
    CheckBox1->SetTop(panel + 11);
    // Measured from the client's right edge: from the window's would put Cancel
    // against the border.
    BitBtn1->SetTop(panel + 7);
    // With buttons 82 wide, the offsets 186 and 90 leave 14 pixels between the two and 8 pixels to
    // the right of Cancel.
    BitBtn1->SetLeft(ClientWidth() - 186);
    BitBtn2->SetTop(panel + 7);
    BitBtn2->SetLeft(ClientWidth() - 90);
}

void TSelectKeyLinkForm::AddImage(TBitmap* picture) {
    if (MainForm == nullptr)
        return;
    // Each picture goes into both lists, so one index means the same picture in the large and the
    // small view.
    for (TImageList* list : {MainForm->SmallImageList, MainForm->LargeImageList}) {
        TBitmap bitmap;
        bitmap.SetSize(list->Width(), list->Height());
        TCanvas* c = bitmap.Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect(0, 0, list->Width(), list->Height()));
        // A null or empty picture still adds a white square; skipping it would shift the index of
        // every picture added after it.
        if (picture != nullptr && !picture->Empty())
            c->StretchDraw(TRect(0, 0, list->Width(), list->Height()), picture);
        list->Add(&bitmap, nullptr);
    }
}

void TSelectKeyLinkForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    // Without Rebuild the lists and the tree keep what an earlier show or another user of the
    // shared lists left in them. The flag is not cleared here, so its setter decides for later
    // shows too.
    if (Rebuild != 0 && MainForm != nullptr) {
        MainForm->LargeImageList->Clear();
        MainForm->SmallImageList->Clear();
        // The order fixes the indexes: 0 is Image1, 1 is Image2, 2 is picture 4 of the tree list,
        // and 3 to 7 are tool bar pictures 1 to 5.
        AddImage(Image1->Picture()->Bitmap());
        AddImage(Image2->Picture()->Bitmap());
        // Pictures of the main window's lists, at the tree pictures' size.
        auto addFrom = [this](TImageList* source, int index) {
            TImageList* tree = MainForm->TreeImageList;
            TBitmap scratch;
            scratch.SetSize(tree->Width(), tree->Height());
            scratch.Canvas()->Brush()->SetColor(clWhite);
            scratch.Canvas()->FillRect(TRect(0, 0, tree->Width(), tree->Height()));
            source->GetBitmap(index, &scratch);
            AddImage(&scratch);
        };
        addFrom(MainForm->TreeImageList, 4);
        for (int i = 1; i <= 5; ++i)
            addFrom(MainForm->SpeedToolBarImageList, i);
        ListView->SetLargeImages(MainForm->LargeImageList);
        ListView->SetSmallImages(MainForm->SmallImageList);
        if (MainForm->Project != nullptr)
            MainForm->Project->AddToContainerTree(TreeView, nullptr);
        else
            TreeView->Items()->Clear();
    }
    // Reset after the tree was rebuilt, because a selection change during the rebuild would run
    // TreeViewChange and set ParentHandle and the list.
    ParentHandle = 0;
    ListView->Items()->Clear();
    TargetHandle = 0;
    if (!LinkText.IsEmpty()) {
        TargetHandle = MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(LinkText);
        // A text that names no existing object leaves ParentHandle at 0, and the list then stays
        // empty.
        if (AllProjectObjectBaseClassV0100* target = Find(TargetHandle))
            ParentHandle = target->ParentHandle;
    }
    ShowContainerItems(TargetHandle);
    // The list already shows the target's container. Dropping the tree selection does not disturb
    // it, because TreeViewChange ignores a null node.
    TreeView->SetSelected(nullptr);
}

// Does not empty the list itself: both callers clear ListView first, and a new caller must do the
// same. A target of 0 fills the list without selecting anything.
void TSelectKeyLinkForm::ShowContainerItems(uint32_t target) {
    if (ParentHandle == 0 || MainForm == nullptr || MainForm->Project == nullptr)
        return;
    MainForm->Project->AddToObjectList(OwnerHandle, ParentHandle, ListView);
    if (target == 0)
        return;
    TListItems* items = ListView->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (HandleOf(items->Item(i)->Data()) == target) {
            items->Item(i)->SetSelected(true);
            return;
        }
}

void TSelectKeyLinkForm::TreeViewChange(TObject*, TTreeNode* Node) {
    if (Node == nullptr)
        return;
    // Stored before the container is checked, so ParentHandle follows the tree even when the
    // node's type has nothing to list.
    ParentHandle = HandleOf(Node->Data());
    ListView->Items()->Clear();
    AllProjectObjectBaseClassV0100* container = Find(ParentHandle);
    if (container == nullptr)
        return;
    // Only these four container types list their objects; for others the list stays empty as
    // cleared above.
    switch (container->ItemType) {
    case otForm:
    case otSysDevice:
    case otFixedDevice:
    case otMacroDevice:
        ShowContainerItems(0);
        break;
    default:
        break;
    }
}

void TSelectKeyLinkForm::BitBtn1Click(TObject*) {
    TListItem* chosen = nullptr;
    int selected = 0;
    TListItems* items = ListView->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Item(i)->Selected()) {
            chosen = items->Item(i);
            ++selected;
        }
    // With no item or several selected the form stays open and LinkText keeps its text.
    if (selected != 1)
        return;
    AllProjectObjectBaseClassV0100* object = Find(HandleOf(chosen->Data()));
    if (object == nullptr)
        return;
    // The title is the form in which the link is kept: on the next show GetTitleObjectHandle turns
    // it back into a handle. TargetHandle still holds the target found on show.
    LinkText = object->GetObjectTitle();
    SetModalResult(mrOk);
}

void TSelectKeyLinkForm::BitBtn2Click(TObject*) {
    SetModalResult(mrCancel);
}

void TSelectKeyLinkForm::CheckBox1Click(TObject*) {
    ListView->SetViewStyle(CheckBox1->Checked() ? vsSmallIcon : vsIcon);
}
