// Dragging an icon from the icon list onto an object of a page window; the drag
// cursor window follows the mouse and gives the object the icon at the release.
#include "MainForm.h"

#include "Cursorwin.h"
#include "IconObjects.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Screen.h"

// The handle is read out of the item's caption and looked up in the icon library. Null also when
// the handle belongs to something other than an icon.
IconImageObjectBaseClassV0100* TMainForm::IconOfListItem(const TListItem* item) const {
    if (item == nullptr || IconLibrary == nullptr)
        return nullptr;
    return dynamic_cast<IconImageObjectBaseClassV0100*>(
        ProjectObjectBaseClassV0100::FindChildByHandle(
            IconLibrary,
            MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(item->Caption())));
}

void TMainForm::IconListViewMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X,
                                      int Y) {
    if (CursorForm == nullptr || MDIChildCount() == 0 || Shift.Contains(ssDouble))
        return;
    // Disarmed before the remaining tests, so a press on an empty spot or with the right button
    // can't leave the previous icon ready to drag.
    CursorForm->Armed = 0;
    CursorForm->DragIcon = nullptr;
    if (Button == mbRight || IconLibrary == nullptr)
        return;
    IconImageObjectBaseClassV0100* icon = IconOfListItem(IconListView->GetItemAt(X, Y));
    if (icon == nullptr || icon->Picture == nullptr)
        return;
    CursorForm->DragIcon = icon;
    const TPoint at = Mouse->CursorPos();
    TreeDragStart[0] = at.x;
    TreeDragStart[1] = at.y;
    CursorForm->Armed = 1;
}

void TMainForm::IconListViewMouseMove(TObject*, TShiftState, int, int) {
    if (CursorForm == nullptr || !CursorForm->Armed)
        return;
    // LeftDragStart decides whether the press has become a drag; once dragging, it is not asked
    // again.
    if (!CursorForm->Dragging && !LeftDragStart())
        return;
    auto* icon = dynamic_cast<IconImageObjectBaseClassV0100*>(CursorForm->DragIcon);
    if (icon == nullptr || icon->Picture == nullptr)
        return;
    // Started on the first move; later moves find the window visible and just track.
    if (!CursorForm->Visible())
        CursorForm->StartDrag(icon->Picture, 1, 0, 0);
    CursorForm->TrackCursor();
}

void TMainForm::FormMouseMove(TObject*, TShiftState, int, int) {
    // Mode 1 is the icon drag; KJ_Mouse starts its object drag with mode 3.
    if (CursorForm != nullptr && CursorForm->Dragging && CursorForm->Mode == 1)
        CursorForm->TrackCursor();
}

void TMainForm::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    if (CursorForm == nullptr)
        return;
    // Armed covers a press that never became a drag.
    if (CursorForm->Mode == 1 || CursorForm->Armed)
        CursorForm->EndDrag();
}
