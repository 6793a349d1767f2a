// Dragging a page node of the project tree to another place among the pages of its
// device or of another device, with the picture the drag cursor window shows.
#include "MainForm.h"

#include "Cursorwin.h"
#include "KQBitmap.h"
#include "ObjectTypes.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Screen.h"

#include <algorithm>
#include <cstdlib>

namespace {
using Object = AllProjectObjectBaseClassV0100;

// Pure blue, the background of every drag picture.
constexpr TColor TreeDragDragBackground = 0xFF0000;
// Movement in either direction that starts a drag.
constexpr int DragThreshold = 4;

bool TreeDragOnNode(const THitTests& hit) {
    return hit.Contains(htOnIcon) || hit.Contains(htOnLabel) || hit.Contains(htOnStateIcon);
}

// On a node's row as the drop measures it: the item, its label, icon, state icon or
// expand button.
bool OnNodeRow(const THitTests& hit) {
    return hit.Contains(htOnItem) || TreeDragOnNode(hit) || hit.Contains(htOnButton);
}

// Whether a device can take one more page: AddItem's limits for a new page.
bool DeviceTakesPage(Object* project, Object* device) {
    if (device->ItemType != otDevice)
        return true;
    uint32_t pages = 0;
    for (Object* c = project->FirstItem; c != nullptr; c = c->NextItem)
        if (c->ItemType == otDevice)
            pages += c->ItemCount;
    return device->ItemCount <= MaxDevicePages && pages <= MaxTotalPages;
}
} // namespace

bool TMainForm::LeftDragStart() const {
    const TPoint p = Mouse->CursorPos();
    return std::abs(p.x - TreeDragStart[0]) >= DragThreshold ||
           std::abs(p.y - TreeDragStart[1]) >= DragThreshold;
}

void TMainForm::ArmTreeDrag(int X, int Y) {
    if (CursorForm == nullptr)
        return;
    CursorForm->Armed = 0;
    if (Project == nullptr || !TreeDragOnNode(TreeView2->GetHitTestInfoAt(X, Y)))
        return;
    TTreeNode* node = TreeView2->GetNodeAt(X, Y);
    if (node == nullptr)
        return;
    TreeDragText = node->Text();
    Object* object = Project->FindObjectByHandle(
        MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(TreeDragText));
    if (object == nullptr)
        return;
    // The system page stays where it is; only pages and devices move.
    if (object->ItemType == otForm && object->ParentItem == Project)
        return;
    if (object->ItemType != otForm && object->ItemType != otDevice)
        return;
    CursorForm->Armed = 1;
    const TPoint at = Mouse->CursorPos();
    TreeDragStart[0] = at.x;
    TreeDragStart[1] = at.y;
    TreeDragParentHandle = object->ParentHandle;
    TreeDragHandle = object->Handle;
    TreeDragType = static_cast<uint8_t>(object->ItemType);
}

void TMainForm::TreeView2MouseMove(TObject*, TShiftState Shift, int, int) {
    if (CursorForm == nullptr || !CursorForm->Armed)
        return;
    if (!CursorForm->Dragging && !LeftDragStart())
        return;
    if (Shift == (TShiftState() << ssLeft)) {
        BuildTreeDragImage(TreeDragText);
        CursorForm->TrackCursor();
        return;
    }
    // Without its picture the drag drops nowhere until the picture is back.
    CursorForm->Hide();
    CursorForm->DropState = 0;
}

void TMainForm::TreeView2MouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
    if (CursorForm == nullptr)
        return;
    const bool drop = CursorForm->Mode == 2 && CursorForm->Dragging && CursorForm->DropState == 2;
    if (CursorForm->Mode == 2 || CursorForm->Armed)
        CursorForm->EndDrag();
    if (drop)
        DropTreeNode(X, Y);
}

void TMainForm::BuildTreeDragImage(const AnsiString& text) {
    if (CursorForm == nullptr || CursorForm->Visible())
        return;
    auto* picture = new KQBitmap(1600, 90, Gdiplus::PixelFormat32bppARGB);
    TCanvas* canvas = picture->Canvas();
    canvas->Font()->SetName("宋体");
    canvas->Font()->SetSize(10);
    canvas->Font()->SetColor(cl3DDkShadow);
    canvas->Font()->SetStyle(TFontStyles() << fsUnderline);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(TreeDragDragBackground);
    const TSize extent = canvas->TextExtent(text);
    const int width = extent.cx + 30;
    const int height = std::max(extent.cy + 8, TreeImageList->Height() + 2);
    picture->SetWidth(width);
    picture->SetHeight(height);
    canvas = picture->Canvas();
    // Every pixel the image and the text leave is blue, which the window leaves out.
    canvas->FillRect(TRect(0, 0, width, height));
    TreeImageList->Draw(canvas, 1, (height - TreeImageList->Height()) / 2,
                        TreeDragType == otForm ? 2 : 3);
    canvas->TextOut(20, (height - extent.cy) / 2, text);
    picture->CopyToGdiPlusImage();
    // The picture hangs centred 12 pixels below the cursor.
    CursorForm->StartDrag(picture, 2, width / 2, -12);
    delete picture;
}

void TMainForm::DropTreeNode(int X, int Y) {
    if (Project == nullptr || CursorForm == nullptr)
        return;
    Object* dragged = Project->FindObjectByHandle(TreeDragHandle);
    const AnsiString targetText = CursorForm->DropNodeText;
    if (dragged == nullptr || dragged->TreeNodeText() == targetText)
        return;
    // Every node that takes a drop is a page in a device: a device has no place there.
    if (dragged->ItemType != otForm || dragged->ParentItem == nullptr)
        return;

    // Where in the target's row the mouse went up: pixels of the row above and below.
    auto onTarget = [&](int y) {
        if (!OnNodeRow(TreeView2->GetHitTestInfoAt(X, y)))
            return false;
        TTreeNode* node = TreeView2->GetNodeAt(X, y);
        return node != nullptr && node->Text() == targetText;
    };
    const int limit = TreeView2->Height();
    int up = 0, down = 0;
    while (up < limit && onTarget(Y - up - 1))
        ++up;
    while (down < limit && onTarget(Y + down + 1))
        ++down;

    Object* target = Project->FindObjectByHandle(
        MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(targetText));
    if (target == nullptr || target->ParentItem == nullptr || target->ParentItem == Project)
        return;
    Object* container = target->ParentItem;
    const bool after = down <= up;
    Object* oldContainer = dragged->ParentItem;
    if (oldContainer == container &&
        (after ? target->NextItem == dragged : target->PrevItem == dragged))
        return;
    if (oldContainer != container && !DeviceTakesPage(Project, container))
        return;

    Project->SelectTreeNode(oldContainer->Handle, 1);
    Project->RefreshView();
    Project->BeginTreeMoveDoRecord();
    Project->AddDoTreeMove(dragged, target, after ? 1 : 0);
    Project->CommitDoRecord();
    RefreshUndoRedo();

    oldContainer->DetachItem(dragged);
    Project->SelectTreeNode(container->Handle, 1);
    Project->RefreshView();
    const AnsiString draggedText = dragged->TreeNodeText();
    Object* next = target->NextItem;
    if (after)
        container->InsertItemAfter(dragged, target);
    else
        container->InsertItemBefore(dragged, target);
    Project->Modified = 1;
    // The page's title band names its device.
    Object::InvalidatePage(dragged);
    if (after) {
        if (next != nullptr)
            Project->MoveTreeNodes(draggedText, next->TreeNodeText(), naInsert);
        else
            Project->MoveTreeNodes(draggedText, container->TreeNodeText(), naAddChild);
    } else {
        Project->MoveTreeNodes(draggedText, target->TreeNodeText(), naInsert);
    }
}
