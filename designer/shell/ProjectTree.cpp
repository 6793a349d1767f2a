// The main window's side panel: the project tree, the hidden object list that
// carries the selection, the icon list, the command states that follow the
// selected object, and the move of a selection to another page window.
#include "MainForm.h"

#include "Cursorwin.h"
#include "FormObjectBaseClassV0100.h"
#include "Icondraw.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Screen.h"
#include "Subwin.h"
#include "TreeNodeSearch.h"

#include <algorithm>
#include <vector>

namespace {
using Object = AllProjectObjectBaseClassV0100;

// The list is bounded twice, by ItemCount and by the end of the NextItem chain, so a count larger
// than the chain does not run past it. Callers walk the returned vector, not the links. A null
// container gives an empty vector.
std::vector<Object*> ProjectTreeChildrenOf(Object* container) {
    std::vector<Object*> children;
    if (container == nullptr)
        return children;
    Object* c = container->FirstItem;
    for (int i = 0; i < container->ItemCount && c != nullptr; ++i, c = c->NextItem)
        children.push_back(c);
    return children;
}

bool OnNode(const THitTests& hit) {
    return hit.Contains(htOnIcon) || hit.Contains(htOnLabel) || hit.Contains(htOnStateIcon);
}
} // namespace

// One byte per command number 0..24: 1 off, 2 on, 0 unchanged.
const uint8_t CommandRows[CommandRowCount][CommandCount] = {
    // panel object
    {0, 0, 2, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 1, 1, 2, 1, 0, 0, 0, 1, 0, 2, 0},
    // device
    {0, 0, 2, 1, 0, 2, 1, 0, 0, 2, 1, 0, 1, 0, 1, 1, 2, 2, 0, 0, 0, 2, 0, 1, 0},
    // page
    {0, 0, 2, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2, 2, 0, 0, 0, 1, 0, 2, 0},
    // system device
    {0, 0, 2, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 2, 1, 0, 0, 0, 1, 0, 1, 0},
    // fixed device
    {0, 0, 2, 1, 0, 2, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 2, 1, 0, 0, 0, 1, 0, 1, 0},
    // macro device
    {0, 0, 2, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 2, 1, 0, 0, 0, 1, 0, 1, 0},
    // icon library
    {0, 0, 2, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 2, 1, 0, 0, 0, 1, 0, 1, 0},
    // any other object
    {0, 0, 2, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 2, 1, 0, 0, 0, 1, 0, 1, 0},
};

// The handle is parsed from the node's text, so every text put into either tree must keep the form
// that GetTitleObjectHandle reads. No node gives 0.
uint32_t TMainForm::HandleOfNode(const TTreeNode* node) {
    if (node == nullptr)
        return 0;
    return MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(node->Text());
}

// Click, double-click and combo events carry no position, so the live cursor is tested. The expand
// button and the blank area do not count as a node.
bool TMainForm::CursorOnTreeNode() const {
    TPoint p = TreeView2->ScreenToClient(Mouse->CursorPos());
    return OnNode(TreeView2->GetHitTestInfoAt(p.x, p.y));
}

// ---------------------------------------------------------------------------
// Selection

void TMainForm::TreeView1Change(TObject*, TTreeNode*) {
    // Here a node of the object list becomes Project->CurrentItem. The other handlers only move
    // the selected node through SelectTreeNode and leave the rest to this one.
    if (Closing || Project == nullptr)
        return;
    // Read before the activations below, which can replace both the active device and its active
    // page; the end of the handler compares against it.
    Object* previousPage =
        Project->ActiveItem != nullptr ? Project->ActiveItem->ActiveItem : nullptr;
    Object* object = Project->FindObjectByHandle(HandleOfNode(TreeView1->Selected()));
    // Assigned even when the lookup found nothing, so no earlier object stays current. In that
    // case the handler ends here and leaves the active items untouched.
    Project->CurrentItem = object;
    if (object == nullptr)
        return;

    // Active in every container up to the device.
    Object* parent = object->ParentItem;
    Object* grand = parent != nullptr ? parent->ParentItem : nullptr;
    Object* great = grand != nullptr ? grand->ParentItem : nullptr;
    // Activation runs from the outermost container inwards. For an object on a page of a device,
    // great is the project, grand the device and parent the page, which gives three calls; for the
    // page itself great is null and two calls remain.
    if (great != nullptr) {
        great->ActivationItem(grand);
        grand->ActivationItem(parent);
        parent->ActivationItem(object);
    } else if (grand != nullptr) {
        grand->ActivationItem(parent);
        parent->ActivationItem(object);
    } else if (parent != nullptr) {
        parent->ActivationItem(object);
    } else {
        Project->ActivationItem(object);
    }
    object->NeedRedraw = 1;

    // A container shows its own node in the project tree, any other object its
    // parent's (macros and icon images have none).
    uint16_t type = object->ItemType;
    // The range test relies on the order of the type constants: any type placed between
    // otSysDevice and otIconImage counts as having its own node.
    bool own = type == otProject || type == otForm || type == otDevice ||
               (type >= otSysDevice && type <= otIconImage);
    // Selecting the project tree's node raises TreeView2Change, which would send the selection
    // back to the container and lose the object just chosen. The flag makes that handler return at
    // once.
    followingObjectList_ = true;
    Project->SelectTreeNode(own ? object->Handle : object->ParentHandle, 1);
    followingObjectList_ = false;

    RefreshStatusBar();
    if (Project != nullptr && Project->CurrentItem != nullptr)
        UpdateCommandStates();
    else
        SetCurrentObject(nullptr);

    // The page window left behind drops its selection.
    if (previousPage != nullptr && Project != nullptr) {
        Object* nowPage =
            Project->ActiveItem != nullptr ? Project->ActiveItem->ActiveItem : nullptr;
        // Another object on the same page leaves nowPage equal to previousPage, so the window
        // keeps its selection. A page without an open window has nothing to drop.
        if (nowPage != previousPage && previousPage->PageWindow != nullptr)
            previousPage->PageWindow->FormDeactivate(TreeView1);
    }
}

void TMainForm::TreeView2Change(TObject*, TTreeNode*) {
    // Passes a choice in the visible tree on to the hidden list, whose change handler does the
    // real work. Changes caused by that handler itself are filtered out by followingObjectList_.
    if (Closing || Project == nullptr || followingObjectList_)
        return;
    if (TTreeNode* node = TreeView2->Selected())
        Project->SelectTreeNode(HandleOfNode(node), 0);
}

void TMainForm::TreeView2Click(TObject*) {
    // The drop state stays for the mouse-up that ends a drag.
    if (CursorForm != nullptr) {
        CursorForm->Armed = 0;
        CursorForm->Hide();
    }
    if (Project == nullptr || !CursorOnTreeNode())
        return;
    TTreeNode* node = TreeView2->Selected();
    if (node == nullptr)
        return;
    // Remembered because selecting the node that is already selected raises no change event. If
    // the node is still the same after the call, the handler is run by hand.
    TTreeNode* before = TreeView1->Selected();
    Project->SelectTreeNode(HandleOfNode(node), 0);
    // A click on the node of the object already selected selects it again, which
    // shows a page window that was closed.
    if (Project != nullptr && TreeView1->Selected() == before && before != nullptr)
        TreeView1Change(TreeView1, before);
}

void TMainForm::ComboBox1Enter(TObject*) {
    if (Project == nullptr)
        return;
    // Makes the project tree's node current again. If an object on a page was selected, the tree
    // stands on the page, so entering the box moves the selection from the object to its page.
    if (TTreeNode* node = TreeView2->Selected())
        Project->SelectTreeNode(HandleOfNode(node), 0);
}

void TMainForm::TreeView2DblClick(TObject*) {
    if (CursorForm != nullptr) {
        CursorForm->Armed = 0;
        CursorForm->Hide();
    }
    if (!CursorOnTreeNode() || Project == nullptr)
        return;
    Object* selected = Project->CurrentItem;
    if (selected == nullptr || selected->PropertyForm == nullptr)
        return;
    // Kept as a number because the selection after the dialog is restored by handle, without using
    // the object pointer again. This happens whether or not the dialog was confirmed; only result
    // 1 marks the project as modified.
    uint32_t handle = selected->Handle;
    int result = selected->PropertyForm->ShowModal();
    SelectObjectNode(handle);
    if (result == 1 && Project != nullptr) {
        Project->Modified = 1;
        Project->RefreshView();
        RefreshStatusBar();
    }
}

void TMainForm::TreeView2Collapsing(TObject*, TTreeNode*, bool& AllowCollapse) {
    TPoint p = TreeView2->ScreenToClient(Mouse->CursorPos());
    // Collapsing is allowed only with the cursor over the expand button, so a double-click on a
    // label opens the property dialog without folding the branch.
    AllowCollapse = TreeView2->GetHitTestInfoAt(p.x, p.y).Contains(htOnButton);
}

void TMainForm::TreeView2MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    // Every button but the right one may start a drag. The right one selects the node under it and
    // then opens the menu.
    if (Button != mbRight) {
        ArmTreeDrag(X, Y);
        return;
    }
    if (TreeView2->CanFocus())
        TreeView2->SetFocus();
    // A right click beside the nodes only gives the tree the focus; no menu opens, since it would
    // act on an object that was not clicked.
    if (!OnNode(TreeView2->GetHitTestInfoAt(X, Y)))
        return;
    TTreeNode* node = TreeView2->GetNodeAt(X, Y);
    // Must come before Popup: the selection updates the command states, and the menu should show
    // those of the clicked object.
    if (Project != nullptr && node != nullptr)
        Project->SelectTreeNode(HandleOfNode(node), 0);
    TPoint at = Mouse->CursorPos();
    TreePopupMenu->Popup(at.x, at.y);
}

// ---------------------------------------------------------------------------
// Command states

void TMainForm::UpdateCommandStates() {
    // Works in three layers: the row for the kind of object, then single commands that depend on
    // the copy and selection state, then the commands derived from others in RefreshEditCommands.
    // A later layer overrides an earlier one, so the order matters.
    if (Project == nullptr)
        return;
    Project->RefreshView();
    Object* selected = Project != nullptr ? Project->CurrentItem : nullptr;
    if (selected == nullptr) {
        RefreshEditCommands();
        return;
    }
    if (Object::GetPanelObjectKind(selected) != 0) {
        SetCurrentObject(selected);
        ApplyCommandStates(CommandRows[crPanelObject], 0, true);
        Object* page = selected->ParentItem;
        // The panel object row holds 0 for commands 10 and 12, which leaves them as the previous
        // selection set them, so both are decided here.
        SetCommandEnabled(12, page != nullptr && page->ItemCount > 0);
        SetCommandEnabled(10, MultiStruct.ObjectsCopied != 0);
        // Has to follow the general rule for command 12, because a system item keeps it off even
        // on a page that has items.
        if (selected->ItemType == otSystemItem)
            SetCommandEnabled(12, false);
    } else {
        SetCurrentObject(nullptr);
        switch (selected->ItemType) {
        case otForm:
            ApplyCommandStates(CommandRows[crPage], 0, true);
            if (PageCopied)
                SetCommandEnabled(15, true);
            SetCommandEnabled(10, MultiStruct.ObjectsCopied != 0);
            // Commands 9 and 10 exclude each other on a page: once objects are copied, 10 is on
            // and 9 goes off even if a selection remains.
            SetCommandEnabled(9, MultiStruct.HasSelection != 0 && MultiStruct.ObjectsCopied == 0);
            SetCommandEnabled(12, selected->ItemCount > 0);
            if (selected->ParentItem == Project) {
                // The system page is neither copied, pasted over nor deleted.
                SetCommandEnabled(5, false);
                for (int i = 0; i < TreePopupMenu->Items()->Count(); ++i)
                    TreePopupMenu->Items()->Items(i)->SetEnabled(false);
            } else {
                SetCommandEnabled(5, true);
            }
            break;
        case otDevice:
            ApplyCommandStates(CommandRows[crDevice], 12, false);
            // The row has just switched command 15 off; a copied page switches it on again.
            if (PageCopied)
                SetCommandEnabled(15, true);
            break;
        case otSysDevice:
            ApplyCommandStates(CommandRows[crSysDevice], 12, false);
            SetCommandEnabled(5, selected->ParentItem != Project);
            break;
        case otFixedDevice:
            ApplyCommandStates(CommandRows[crFixedDevice], 12, false);
            break;
        case otMacroDevice:
            ApplyCommandStates(CommandRows[crMacroDevice], 12, false);
            break;
        case otIconLib:
            ApplyCommandStates(CommandRows[crIconLibrary], 12, false);
            break;
        default:
            ApplyCommandStates(CommandRows[crOtherObject], 12, false);
            break;
        }
    }
    RefreshEditCommands();
}

// Commands 18, 19 and 20 follow others, so this runs after those are set. With a panel object's
// row, 9 is on and 14, 15 and 17 are off: 18 and 19 come on through 9, and 20 depends on command
// 10 alone.
void TMainForm::RefreshEditCommands() {
    SetCommandEnabled(18, IsCommandEnabled(9) || IsCommandEnabled(14));
    SetCommandEnabled(20, IsCommandEnabled(10) || IsCommandEnabled(15));
    SetCommandEnabled(19, IsCommandEnabled(9) || IsCommandEnabled(17));
}

// ---------------------------------------------------------------------------
// Nodes

void TMainForm::AddChildNode(AllProjectObjectBaseClassV0100* parent,
                             AllProjectObjectBaseClassV0100* child, bool alsoProjectTree) {
    // The parent is found by its node text, so its own node must exist first; a tree without it is
    // skipped. Both trees get the same child text, which lets later searches by text find the node
    // in either.
    if (parent == nullptr || child == nullptr)
        return;
    const AnsiString parentText = parent->TreeNodeText();
    const AnsiString childText = child->TreeNodeText();
    if (TTreeNode* node = FindNodeByText(TreeView1, parentText))
        TreeView1->Items()->AddChild(node, childText);
    if (!alsoProjectTree)
        return;
    if (TTreeNode* node = FindNodeByText(TreeView2, parentText))
        child->SetTreeNodeImage(TreeView2->Items()->AddChild(node, childText));
}

// ---------------------------------------------------------------------------
// Icon list

void TMainForm::ShowTransparentAsWhite(TBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->Empty())
        return;
    // The bitmap holds colours as they were drawn, so the key is first put through the library's
    // GetDrawColor. Only exact matches turn white.
    uint32_t key = IconLibrary != nullptr ? IconLibrary->GetDrawColor(TransparentKeyColor)
                                          : TransparentKeyColor;
    TCanvas* canvas = bitmap->Canvas();
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x)
            if (static_cast<uint32_t>(static_cast<TColor>(canvas->Pixels[x][y])) == key)
                canvas->Pixels[x][y] = clWhite;
}

void TMainForm::DrawIconCell(TBitmap* cell, KQBitmap* picture) {
    // The cell takes the image list's own size, whatever the size of the picture. A null picture
    // leaves a plain white cell.
    int w = MoveListViewIist->Width(), h = MoveListViewIist->Height();
    cell->SetSize(w, h);
    cell->Canvas()->Brush()->SetStyle(bsSolid);
    cell->Canvas()->Brush()->SetColor(clWhite);
    // The whole cell: a picture that leaves pixels out shows white there.
    cell->Canvas()->FillRect(TRect(0, 0, w, h));
    if (picture != nullptr)
        picture->PaintTo(0, 0, w, h, static_cast<TObject*>(cell));
    ShowTransparentAsWhite(cell);
}

void TMainForm::RefreshIconList() {
    // Cleared before the library is checked, so a project without one shows an empty list and no
    // icons of an earlier project.
    IconListView->Items()->Clear();
    MoveListViewIist->Clear();
    if (IconLibrary == nullptr)
        return;
    std::vector<IconImageObjectBaseClassV0100*> shown;
    TBitmap cell;
    cell.SetPixelFormat(pf24bit);
    for (Object* child : ProjectTreeChildrenOf(IconLibrary)) {
        auto* icon = dynamic_cast<IconImageObjectBaseClassV0100*>(child);
        if (icon == nullptr || icon->Picture == nullptr)
            continue;
        DrawIconCell(&cell, icon->Picture);
        MoveListViewIist->Add(&cell, nullptr);
        // Icons are collected only when their image was added, which keeps list position and image
        // index equal. With three children of which the second has no picture, the first gets
        // image 0 and the third image 1.
        shown.push_back(icon);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        TListItem* item = IconListView->Items()->Add();
        item->SetCaption(shown[i]->TreeNodeText());
        item->SetImageIndex(static_cast<int>(i));
    }
}

void TMainForm::IconListViewDblClick(TObject*) {
    if (CursorForm != nullptr) {
        CursorForm->Armed = 0;
        CursorForm->Hide();
    }
    if (Project == nullptr || IconLibrary == nullptr)
        return;
    TPoint p = IconListView->ScreenToClient(Mouse->CursorPos());
    TListItem* item = IconListView->GetItemAt(p.x, p.y);
    if (item == nullptr)
        return;
    IconImageObjectBaseClassV0100* icon = IconOfListItem(item);
    if (icon == nullptr || icon->Picture == nullptr || IconDrawForm == nullptr)
        return;
    // The dialog starts with the library's own picture. A different pointer afterwards means a
    // newly painted picture, which this method then owns and deletes; the same pointer means there
    // is nothing to take over.
    IconDrawForm->Picture = icon->Picture;
    IconDrawForm->Edit1->SetText(icon->ItemName);
    IconDrawForm->CanvasWidth = ScreenWidth;
    IconDrawForm->CanvasHeight = ScreenHeight;
    int result = IconDrawForm->ShowModal();
    KQBitmap* painted = IconDrawForm->Picture;
    // Taken out of the form so that it keeps no pointer to a picture that is deleted below or
    // belongs to the library.
    IconDrawForm->Picture = nullptr;
    if (result != 1 || Project == nullptr || painted == nullptr || painted == icon->Picture)
        return;

    AnsiString name = IconDrawForm->Edit1->Text();
    Project->BeginLibraryDoRecord();
    // Recorded while the icon still has its old picture and name, since both the old and the new
    // state go into the record.
    Project->AddDoIconImage(icon->Picture, painted, icon->ItemName, name, icon->Handle);
    Project->CommitDoRecord();
    RefreshUndoRedo();
    // The content is copied into the existing picture object, so pointers to icon->Picture held
    // elsewhere stay valid once painted is deleted.
    icon->Picture->Assign(painted);
    delete painted;
    icon->ItemName = name;
    icon->Width = static_cast<int16_t>(icon->Picture->Width());
    icon->Height = static_cast<int16_t>(icon->Picture->Height());
    Project->RenameTreeNodes(0, 0, icon->Handle, icon->TreeNodeText(), icon->ItemType);

    TBitmap cell;
    cell.SetPixelFormat(pf24bit);
    DrawIconCell(&cell, icon->Picture);
    // Replaced at its old index, so the image indexes of the other list items stay right.
    MoveListViewIist->Replace(item->ImageIndex(), &cell, nullptr);
    item->SetCaption(icon->TreeNodeText());
    item->SetImageIndex(item->ImageIndex());
    Project->RedrawAllPages();
    Project->Modified = 1;
}

// ---------------------------------------------------------------------------
// Page windows and the copy list

AllProjectObjectBaseClassV0100* TMainForm::GetActivePage() const {
    if (Project == nullptr || Project->ActiveItem == nullptr)
        return nullptr;
    Object* active = Project->ActiveItem;
    // The active item can be a page lying directly in the project. Otherwise it is a container and
    // its active page is returned, or the container itself if it has none, so a caller that needs
    // a page must check ItemType as CopyObjects does.
    if (active->ItemType == otForm)
        return active;
    if (active->ActiveItem != nullptr)
        return active->ActiveItem;
    return active;
}

void TMainForm::CopyObjects() {
    // Emptied before any check, so an early return leaves no handles of an earlier copy behind.
    MultiStruct.ObjectsCopied = 0;
    MultiStruct.CopiedCount = 0;
    std::fill(std::begin(MultiStruct.CopiedHandles), std::end(MultiStruct.CopiedHandles), 0u);
    if (Project == nullptr)
        return;
    const int capacity = static_cast<int>(std::size(MultiStruct.CopiedHandles));
    if (MultiStruct.GroupMode) {
        Object* page = GetActivePage();
        if (page == nullptr || page->ItemType != otForm)
            return;
        // Selected objects are taken in page order until the handle array is full; further ones
        // are left out.
        for (Object* child : ProjectTreeChildrenOf(page))
            if (child->MultiSelected && MultiStruct.CopiedCount < capacity)
                MultiStruct.CopiedHandles[MultiStruct.CopiedCount++] = child->Handle;
    } else if (MultiStruct.LastSelected != nullptr) {
        MultiStruct.CopiedHandles[MultiStruct.CopiedCount++] = MultiStruct.LastSelected->Handle;
    }
    MultiStruct.ObjectsCopied = MultiStruct.CopiedCount > 0 ? 1 : 0;
}

void TMainForm::MoveObjectsToPage(const AnsiString& sourceCaption, const AnsiString& targetCaption,
                                  int newTop, int newLeft, int oldTop, int oldLeft) {
    if (Project == nullptr)
        return;
    // The move always starts from a fresh copy list of the present selection and ends here if that
    // is empty.
    CopyObjects();
    if (!MultiStruct.ObjectsCopied)
        return;
    if (TTreeNode* node = FindNodeByText(TreeView2, targetCaption))
        TreeView2->SetSelected(node);
    Object* target = Project->FindObjectByHandle(
        MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(targetCaption));
    if (target == nullptr || target->ItemType != otForm)
        return;
    // The page is the container the copies go into, selected or not before.
    Project->CurrentItem = target;
    int sourceIndex = -1;
    // Index of the source page's node in the object list. Nodes are later deleted from the one
    // after it onwards; without the node, -1 makes the search start at 0.
    if (TTreeNode* node = FindNodeByText(TreeView1, sourceCaption))
        sourceIndex = node->AbsoluteIndex();

    Project->BeginDoRecord(DoMoveObjects);
    for (int i = 0; i < MultiStruct.CopiedCount; ++i) {
        // Looked up before the copy is made, because the copy carries the same handle. The first
        // object that cannot be found or copied ends the loop, and those already moved stay moved.
        Object* object = Project->FindObjectByHandle(MultiStruct.CopiedHandles[i]);
        if (object == nullptr)
            break;
        Object* copy = Project->AddCopyKeepHandle(object);
        if (copy == nullptr)
            break;
        Project->AddDoBefore(object);
        Object::InvalidatePage(object);
        const AnsiString text = object->TreeNodeText();
        Object* from = object->ParentItem;
        // Both pointers are dropped before DeleteItem so that neither is left on the removed
        // object. The node text was read above for the same reason.
        if (CurrentObject == object)
            CurrentObject = nullptr;
        if (MultiStruct.LastSelected == object)
            MultiStruct.LastSelected = nullptr;
        // Both nodes carry the same text; the moved one lies below the source page.
        if (from != nullptr && from->DeleteItem(object))
            Project->DeleteTreeNodesByText(sourceIndex + 1, 0, text, false);
        Object::InvalidatePage(copy);
        // All copies shift by the same distance, which keeps their arrangement. With oldLeft 40
        // and newLeft 100, a copy at 12 lands at 72.
        copy->Left = static_cast<int16_t>(copy->Left + (newLeft - oldLeft));
        copy->Top = static_cast<int16_t>(copy->Top + (newTop - oldTop));
        copy->Active = 0;
        copy->MultiSelected = 0;
        Project->AddDoBefore(copy);
    }
    Project->CommitDoRecord();
    RefreshUndoRedo();
    Project->Modified = 1;
    // Reset before UpdateCommandStates, which reads both flags: with the target page current,
    // commands 9 and 10 then go off.
    MultiStruct.ObjectsCopied = 0;
    MultiStruct.HasSelection = 0;

    Project->CurrentItem = target;
    if (target->ParentItem != nullptr)
        target->ParentItem->ActivationItem(target);
    UpdateCommandStates();
}

namespace {
// The page windows, last to first; taken before any is shown or closed, which
// changes the order of the child windows.
std::vector<TForm*> ChildWindowsLastFirst(const TMainForm* form) {
    std::vector<TForm*> windows;
    for (int i = form->MDIChildCount() - 1; i >= 0; --i)
        windows.push_back(form->MDIChildren(i));
    return windows;
}
} // namespace

void TMainForm::L3Click(TObject*) {
    for (TForm* window : ChildWindowsLastFirst(this))
        window->Close();
}

void TMainForm::G1Click(TObject*) {
    for (TForm* child : ChildWindowsLastFirst(this)) {
        auto* window = dynamic_cast<TSubForm*>(child);
        Object* page = window != nullptr ? window->ShownPage : nullptr;
        // Child windows of another class and page windows showing no page are passed over.
        if (page == nullptr)
            continue;
        // The page's grid drawn with lines.
        page->SetPropertiy("显示网格", "网格背景");
        page->NeedRedraw = 1;
        page->RefreshView();
    }
}
