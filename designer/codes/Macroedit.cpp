/*
 * Fills the shared library editor with what is special to macros: one common picture, the list of
 * macros, new items and the write-back to the project. ShowItems makes BaseSet and must run before
 * FillList; FreeWork deletes it again. Edits stay in WorkContainer until ApplyLibrary carries
 * deletions, updates and additions over to the project inside one undo record.
 */
#include "Macroedit.h"

#include "Macrobaseset.h"
#include "MacroObjects.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "ProjectObjectBaseClassV0100.h"

#include "SysUtils.h"

TMacroEditForm* MacroEditForm = nullptr;

TMacroEditForm::TMacroEditForm(TComponent* AOwner)
    : TLibraryEditForm(AOwner, {"MacroEditForm", "宏编辑", 401, 471, otMacroDevice, otMacroButton,
                                "确实要删除对象吗?", "已修改宏定义，放弃吗?"}) {
    IconImage = new TImage(this);
    IconImage->SetName("IconImage");
    IconImage->SetParent(this);
    IconImage->SetBounds(8, 8, 32, 32);
    IconImage->SetVisible(false);
    DrawMacroPicture();
}

TMacroEditForm::~TMacroEditForm() {
    DoDestroy();
    // A base destructor would no longer reach this class's FreeWork, so it has to be called here.
    // After an earlier call BaseSet is null and its delete does nothing.
    FreeWork();
    if (MacroEditForm == this)
        MacroEditForm = nullptr;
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
    // Four code lines, at y = 7, 12, 17 and 22, each two pixels high.
    for (int y = 7; y <= 22; y += 5)
        c->FillRect(TRect(8, y, 20, y + 2));
    c->Pen()->SetColor(RGB(0x00, 0x80, 0x00));
    c->Brush()->SetColor(RGB(0x20, 0xB0, 0x20));
    // Drawn last, so that it covers the sheet's lower right corner.
    c->Ellipse(17, 17, 31, 31);
}

void TMacroEditForm::FreeWork() {
    // Goes before the base class's cleanup, because BaseSet was given WorkContainer and Count in
    // Init.
    delete BaseSet;
    BaseSet = nullptr;
    TLibraryEditForm::FreeWork();
}

// The main form's image lists are emptied first, so that the macro picture can take index 0, the
// index AddBtnClick gives its items.
void TMacroEditForm::ShowItems() {
    BaseSet = new TMacroBaseSet();
    if (MainForm->LargeImageList != nullptr)
        MainForm->LargeImageList->Clear();
    if (MainForm->SmallImageList != nullptr)
        MainForm->SmallImageList->Clear();
    BaseSet->Init(MainForm->LargeImageList, MainForm->SmallImageList, ListView, WorkContainer,
                  &Count);
    ListView->SetLargeImages(MainForm->LargeImageList);
    ListView->SetSmallImages(MainForm->SmallImageList);
    BaseSet->AddMacroImage(IconImage->Picture()->Bitmap());
    BaseSet->FillList();
}

void TMacroEditForm::FillList() {
    BaseSet->FillList();
}

void TMacroEditForm::AddBtnClick(TObject*) {
    if (WorkContainer == nullptr)
        return;
    auto* macro = new MacroButtonObjectBaseClassV0100();
    // Comes before the caption is read, so that the list shows the text the macro has once it
    // belongs to the working items.
    AppendWorkItem(macro, EditedContainer);
    TListItem* item = ListView->Items()->Add();
    item->SetCaption(macro->TreeNodeText());
    item->SetImageIndex(0);
    item->SetData(macro);
    Modified = true;
}

// Without a project or working copies nothing is applied and no undo record is opened.
void TMacroEditForm::ApplyLibrary() {
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    if (project == nullptr || WorkContainer == nullptr)
        return;
    // The additions go to the selected object, which must be the device.
    project->CurrentItem = EditedContainer;
    project->BeginLibraryDoRecord();
    // Deletions run before the remaining changes are sorted into updates and additions; empty
    // groups make no call. All of it must stay between BeginLibraryDoRecord and CommitDoRecord to
    // be undone together.
    if (librarywork::AnyDeleted(ItemStates))
        MainForm->DeleteLibraryItems(ItemStates.data(), static_cast<int>(ItemStates.size()));
    std::vector<AllProjectObjectBaseClassV0100*> updates, additions;
    librarywork::SortChanges(WorkContainer, ItemStates, updates, additions);
    if (!updates.empty())
        MainForm->UpdateMacroItems(updates.data(), static_cast<int>(updates.size()));
    if (!additions.empty())
        MainForm->AddLibraryItems(additions.data(), static_cast<int>(additions.size()));

    project->CommitDoRecord();
    MainForm->RefreshUndoRedo();
    // Selects the edited device again once the items under it have changed, then redraws.
    project->SelectTreeNode(EditedContainer->Handle, 1);
    project->RefreshView();
}
