/*
 * Lets the user add, change and delete icons in a working container, then carries the differences
 * over to the project. The base form holds the list view, the working container and the item
 * states; this class adds the icon images through BaseSet, which ShowItems creates and FreeWork
 * deletes. ApplyLibrary sorts the changes into deletions, updates and additions and hands them to
 * MainForm inside one undo record.
 */
#include "Iconslt.h"

#include "IconObjects.h"
#include "Iconbaseset.h"
#include "KQBitmap.h"
#include "Kqopenpicturedialog.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "ProjectObjectBaseClassV0100.h"

#include "SysUtils.h"

TIConSltForm* IConSltForm = nullptr;

TIConSltForm::TIConSltForm(TComponent* AOwner)
    : TLibraryEditForm(AOwner, {"IConSltForm", "编辑图标库", 528, 565, otIconLib, otIconImage,
                                "删除图标将影响已设计的按钮！\r\n\n确认要删除吗？",
                                "图标库已修改，放弃修改吗？"}) {
    ListView->IconOptions()->SetAutoArrange(true);
}

TIConSltForm::~TIConSltForm() {
    DoDestroy();
    // Called here because, once this destructor has finished, a virtual call reaches only the base
    // version, which does not delete BaseSet.
    FreeWork();
    if (IConSltForm == this)
        IConSltForm = nullptr;
}

void TIConSltForm::FreeWork() {
    // BaseSet was given pointers to WorkContainer and Count, so it goes before the base class
    // releases its working data.
    delete BaseSet;
    BaseSet = nullptr;
    TLibraryEditForm::FreeWork();
}

void TIConSltForm::ShowItems() {
    BaseSet = new TIconBaseSet();
    BaseSet->Init(MainForm->LargeImageList, MainForm->SmallImageList, ListView, WorkContainer,
                  &Count);
    ListView->SetLargeImages(MainForm->LargeImageList);
    ListView->SetSmallImages(MainForm->SmallImageList);
    BaseSet->FillList();
}

void TIConSltForm::FillList() {
    BaseSet->FillList();
}

void TIConSltForm::AddIconFromPicture(KQBitmap* picture) {
    auto* icon = new IconImageObjectBaseClassV0100();
    // From here the icon owns the picture, so the caller must not delete it.
    icon->Picture = picture;
    AppendWorkItem(icon, EditedContainer);
    if (MainForm != nullptr && MainForm->Project != nullptr)
        icon->Handle = MainForm->Project->GetFreeHandle();
    BaseSet->AddIconImage(picture, false, 0);
    TListItem* item = ListView->Items()->Add();
    item->SetCaption(icon->TreeNodeText());
    // Images and list items run in step: the third item makes the count 3 and uses image 2. Adding
    // one without the other would shift later pictures.
    item->SetImageIndex(ListView->Items()->Count() - 1);
    item->SetData(icon);
}

void TIConSltForm::AddBtnClick(TObject*) {
    if (WorkContainer == nullptr || MainForm == nullptr || MainForm->OpenPictureDialog == nullptr)
        return;
    TOpenDialog* dialog = MainForm->OpenPictureDialog;
    dialog->SetOptions(TOpenOptions() << ofAllowMultiSelect << ofFileMustExist);
    dialog->SetFileName("");
    if (!dialog->Execute())
        return;
    const std::vector<AnsiString> files = dialog->Files();
    for (const AnsiString& file : files) {
        auto* picture = new KQBitmap(file);
        // A file that gives no usable image is skipped and its picture deleted here, as no icon
        // owns it yet; the remaining files are still added.
        if (picture->GdiImage == nullptr || picture->Width() <= 0 || picture->Height() <= 0) {
            delete picture;
            continue;
        }
        AddIconFromPicture(picture);
    }
    ListViewClick(this);
    Modified = true;
}

void TIConSltForm::ItemModified(AllProjectObjectBaseClassV0100* icon, TListItem* item) {
    // The true flag with the item's index redoes the existing image, whereas a new icon passes
    // false and 0. The index must stay as it is to keep images and items in step.
    BaseSet->AddIconImage(static_cast<IconImageObjectBaseClassV0100*>(icon)->Picture, true,
                          item->ImageIndex());
    item->SetImageIndex(item->ImageIndex());
}

void TIConSltForm::ApplyLibrary() {
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    if (project == nullptr || WorkContainer == nullptr)
        return;
    // The additions go to the selected object, which must be the library.
    project->CurrentItem = EditedContainer;
    // Deletions, updates and additions must fall between this call and CommitDoRecord to be undone
    // together.
    project->BeginLibraryDoRecord();
    const bool deleted = librarywork::AnyDeleted(ItemStates);
    if (deleted)
        MainForm->DeleteLibraryItems(ItemStates.data(), static_cast<int>(ItemStates.size()));
    std::vector<AllProjectObjectBaseClassV0100*> updates, additions;
    librarywork::SortChanges(WorkContainer, ItemStates, updates, additions);
    if (!updates.empty())
        MainForm->UpdateIconItems(updates.data(), static_cast<int>(updates.size()));
    if (!additions.empty())
        MainForm->AddLibraryItems(additions.data(), static_cast<int>(additions.size()));

    project->CommitDoRecord();
    MainForm->RefreshUndoRedo();
    MainForm->RefreshIconList();
    // Additions alone skip the redraw, since no page can use an icon that was not in the library
    // before.
    if (deleted || !updates.empty())
        project->RedrawAllPages();
    project->SelectTreeNode(EditedContainer->Handle, 1);
    project->RefreshView();
}
