/*
 * Shows a drag picture in a borderless, translucent window that follows the mouse, and reports
 * through the screen cursor and DropState whether a drop would be accepted. StartDrag cuts the
 * window to the picture and, in modes 1 and 3, records the page windows in Targets. TrackCursor
 * then moves the window on each mouse move and runs the feedback of the mode. EndDrag carries out
 * an accepted icon drop itself, then resets the state, so DropState and Targets hold good only
 * until it has run. FindTargetAt depends on the order in which CollectTargets stored the windows,
 * active one first.
 */
#include "Cursorwin.h"

#include "FormObjectBaseClassV0100.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "ProjectObjectBaseClassV0100.h"
#include "MdiClient.h"
#include "Screen.h"
#include "Subwin.h"

#include <algorithm>

TCursorForm* CursorForm = nullptr;

namespace {
// Pure blue, the background of every drag picture.
constexpr TColor DragBackground = 0xFF0000;

// Objects that take no icon from the icon list.
bool RefusesIcon(uint16_t type) {
    // Both the cursor feedback and the drop itself ask this, so a type added here is refused in
    // both.
    return type == otVolumeBar || type == otSystemItem || type == otFixedDevice;
}

// The point in page units of the window's page.
TPoint PagePoint(TSubForm* window, int screenX, int screenY) {
    // Neither the window nor MainForm is checked here; callers must have ruled out null for both.
    const TPoint c = window->ScreenToClient(TPoint(screenX, screenY));
    return TPoint(MainForm->ScreenToPage(c.x), MainForm->ScreenToPage(c.y));
}
} // namespace

TCursorForm::TCursorForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("CursorForm");
    SetBorderStyle(bsNone);
    SetBorderIcons(TBorderIcons());
    SetFormStyle(fsStayOnTop);
    SetPosition(poDefault);
    SetClientWidth(160);
    SetClientHeight(240);
    SetNoActivate(true);
    SetAlphaBlend(true);
    SetAlphaBlendValue(160);
    // Black is see-through by colour, while the blue drag background is removed by the window
    // shape, so the two work separately.
    SetTransparentColor(true);
    SetTransparentColorValue(clBlack);
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

TCursorForm::~TCursorForm() {
    DoDestroy();
    // Another instance may be the current one, so the global is cleared only when it points to
    // this window.
    if (CursorForm == this)
        CursorForm = nullptr;
}

void TCursorForm::FormCreate(TObject*) {
    NoCursor = crNo;
    MoveCursor = crSizeAll;
    HandCursor = crHandPoint;
    ArrowCursor = crArrow;
}

void TCursorForm::FormClose(TObject*, TCloseAction&) {
    delete PictureImage;
    // StartDrag deletes this pointer again before making a new image, so it must not stay
    // dangling.
    PictureImage = nullptr;
}

// Each row is trimmed of blue from both ends, then split into runs whose right edge is exclusive.
// With pixels 2, 3 and 5 not blue, left is 2 and right is 5, and the row gives the runs 2 to 4 and
// 5 to 6.
std::vector<TRect> TCursorForm::PictureShape(TBitmap* picture) {
    std::vector<TRect> runs;
    if (picture == nullptr || picture->Empty())
        return runs;
    const int w = picture->Width(), h = picture->Height();
    TCanvas* canvas = picture->Canvas();
    for (int y = 0; y < h; ++y) {
        int left = 0;
        while (left < w && canvas->Pixels[left][y] == DragBackground)
            ++left;
        // A row of nothing but blue shows nothing.
        if (left == w)
            continue;
        // The pixel at left is known not to be blue, so this scan ends there at the latest.
        int right = w - 1;
        while (right > left && canvas->Pixels[right][y] == DragBackground)
            --right;
        int start = -1;
        // The loop goes one step past right: there kept is false without reading a pixel, which
        // closes a run that reaches the last column.
        for (int x = left; x <= right + 1; ++x) {
            const bool kept = x <= right && canvas->Pixels[x][y] != DragBackground;
            if (kept && start < 0)
                start = x;
            if (!kept && start >= 0) {
                runs.emplace_back(start, y, x, y + 1);
                start = -1;
            }
        }
    }
    return runs;
}

void TCursorForm::StartDrag(KQBitmap* picture, int mode, int hotX, int hotY) {
    // A second start while the window is shown is ignored whole, so the running drag keeps its
    // mode, hot spot and targets.
    if (Visible() || picture == nullptr)
        return;
    Mode = static_cast<uint8_t>(mode);
    SetClientWidth(picture->Width());
    SetClientHeight(picture->Height());
    // EndDrag only hides the window, so the image of the previous drag is still here and must go
    // before the new one is made.
    delete PictureImage;
    PictureImage = new TImage(this);
    PictureImage->SetParent(this);
    PictureImage->SetBounds(0, 0, picture->Width(), picture->Height());
    TBitmap* bitmap = PictureImage->Picture()->Bitmap();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(picture->Width(), picture->Height());
    bitmap->Canvas()->Brush()->SetColor(DragBackground);
    bitmap->Canvas()->FillRect(TRect(0, 0, picture->Width(), picture->Height()));
    PictureImage->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        ImageMouseMove(s, sh, x, y);
    };
    PictureImage->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ImageMouseUp(s, b, sh, x, y);
    };
    if (picture->HasAlpha)
        picture->CopyFromGdiPlusImage();
    bitmap->Assign(picture);
    // The shape is taken after Assign, from the same bitmap that is shown, so the outline matches
    // the pixels.
    SetWindowShape(PictureShape(bitmap));
    HotSpotX = hotX;
    HotSpotY = hotY;
    // An icon hangs centred on the cursor whatever hot spot was passed; a 33 x 21 window gets 16
    // and 10.
    if (Mode == 1) {
        HotSpotX = Width() / 2;
        HotSpotY = Height() / 2;
    }
    // Mode 2 works on the project tree alone, so its target list stays empty and FindTargetAt
    // finds nothing.
    if (Mode == 1 || Mode == 3)
        CollectTargets();
    Dragging = 1;
    const TPoint p = Mouse->CursorPos();
    // The window is placed before it is shown, so it does not first appear at its old position.
    SetBounds(p.x - HotSpotX, p.y - HotSpotY, Width(), Height());
    Show();
}

void TCursorForm::CollectTargets() {
    Targets.clear();
    TargetCount = 0;
    if (MainForm == nullptr || MainForm->MDIChildCount() == 0 || MainForm->MDIClient() == nullptr)
        return;
    // The active child first, then the others front to back.
    std::vector<TForm*> order;
    if (TForm* active = MainForm->ActiveMDIChild())
        order.push_back(active);
    for (int i = 0; i < MainForm->MDIChildCount(); ++i) {
        TForm* child = MainForm->MDIChildren(i);
        // The active child is among the MDI children too; without this test it would be listed
        // twice.
        if (std::find(order.begin(), order.end(), child) == order.end())
            order.push_back(child);
    }
    for (TForm* child : order) {
        auto* window = dynamic_cast<TSubForm*>(child);
        if (window == nullptr || !window->Visible())
            continue;
        // Left and Top of a child count from the MDI client area, so they go through screen
        // coordinates into those of the main window, where FindTargetAt compares them. The
        // rectangles are taken once per drag and not updated.
        const TPoint at = MainForm->ScreenToClient(
            MainForm->MDIClient()->ClientToScreen(TPoint(window->Left(), window->Top())));
        DropTarget t;
        t.Window = window;
        t.Left = at.x;
        t.Top = at.y;
        t.Right = t.Left + window->Width();
        t.Bottom = t.Top + window->Height();
        Targets.push_back(t);
    }
    TargetCount = static_cast<int32_t>(Targets.size());
}

void TCursorForm::TrackCursor() {
    if (!Dragging)
        return;
    const TPoint p = Mouse->CursorPos();
    if (Mode == 3) {
        // A grid step of zero would divide by zero below.
        const int stepX = std::max(1, GridStepX), stepY = std::max(1, GridStepY);
        // Rounds down to the grid for positive coordinates: with a step of 8, 123 becomes 120.
        const int gx = p.x / stepX * stepX, gy = p.y / stepY * stepY;
        // The target is sought from the real cursor position, while the window is drawn at the
        // snapped one, so the two can differ by up to a step less one pixel.
        TSubForm* target = FindTargetAt(p.x, p.y);
        SetBounds(gx - HotSpotX, gy - HotSpotY, Width(), Height());
        Screen->SetCursor(target != nullptr ? MoveCursor : NoCursor);
        return;
    }
    SetBounds(p.x - HotSpotX, p.y - HotSpotY, Width(), Height());
    if (Mode == 1)
        IconFeedback(p.x, p.y);
    else if (Mode == 2)
        TreeFeedback(p.x, p.y);
}

void TCursorForm::TreeFeedback(int screenX, int screenY) {
    TTreeView* tree = MainForm != nullptr ? MainForm->TreeView2 : nullptr;
    AllProjectObjectBaseClassV0100* object = nullptr;
    TTreeNode* node = nullptr;
    if (tree != nullptr && MainForm->Project != nullptr) {
        const TPoint p = tree->ScreenToClient(TPoint(screenX, screenY));
        // Only a hit on the node's own parts counts; the empty space beside a label gives no node.
        const THitTests hit = tree->GetHitTestInfoAt(p.x, p.y);
        if (hit.Contains(htOnItem) || hit.Contains(htOnLabel) || hit.Contains(htOnIcon) ||
            hit.Contains(htOnStateIcon) || hit.Contains(htOnButton))
            node = tree->GetNodeAt(p.x, p.y);
        // The object is found through the handle in the node's text, so that text must keep the
        // form GetTitleObjectHandle reads.
        if (node != nullptr)
            object = MainForm->Project->FindObjectByHandle(
                MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(node->Text()));
    }
    if (object != nullptr && (object->ItemType == otDevice || object->ItemType == otForm)) {
        Screen->SetCursor(HandCursor);
        DropNodeText = node->Text();
        DropState = 2;
        return;
    }
    Screen->SetCursor(NoCursor);
    // DropNodeText keeps the last accepted node here, so it means something only while DropState
    // is 2.
    DropState = 1;
}

void TCursorForm::IconFeedback(int screenX, int screenY) {
    if (MainForm == nullptr)
        return;
    TListView* list = MainForm->IconListView;
    const TPoint p = list->ScreenToClient(TPoint(screenX, screenY));
    // Points left of or above the icon list are refused before any page window is tried.
    if (p.x < 0 || p.y < 0) {
        Screen->SetCursor(NoCursor);
        DropState = 0;
        return;
    }
    if (p.x < list->Width() && p.y < list->Height()) {
        Screen->SetCursor(ArrowCursor);
        // Over the list itself the icon is back where it came from: no drop, but no refusal cursor
        // either.
        DropState = 1;
        return;
    }
    TSubForm* target = FindTargetAt(screenX, screenY);
    AllProjectObjectBaseClassV0100* page = target != nullptr ? target->ShownPage : nullptr;
    if (page != nullptr) {
        const TPoint at = PagePoint(target, screenX, screenY);
        // This loop decides only the cursor and DropState; on release DropIcon chooses the object
        // again through DropObjectAt, by layer instead of list order.
        AllProjectObjectBaseClassV0100* c = page->FirstItem;
        for (int i = 0; i < page->ItemCount && c != nullptr; ++i, c = c->NextItem) {
            if (RefusesIcon(c->ItemType))
                continue;
            // Right and bottom edges are exclusive: an object at 10 with width 20 covers 10 to 29.
            if (c->Left <= at.x && at.x < c->Left + c->Width && c->Top <= at.y &&
                at.y < c->Top + c->Height) {
                Screen->SetCursor(HandCursor);
                DropState = 2;
                return;
            }
        }
    }
    Screen->SetCursor(NoCursor);
    DropState = 0;
}

AllProjectObjectBaseClassV0100* TCursorForm::DropObjectAt(TSubForm* window, int screenX,
                                                          int screenY) {
    AllProjectObjectBaseClassV0100* page = window != nullptr ? window->ShownPage : nullptr;
    if (page == nullptr || MainForm == nullptr)
        return nullptr;
    const TPoint at = PagePoint(window, screenX, screenY);
    AllProjectObjectBaseClassV0100* object = nullptr;
    for (int layer : {1, 0, 2}) {
        object = AllProjectObjectBaseClassV0100::FindObjectAtPoint(
            page, static_cast<uint8_t>(layer), at.x, at.y);
        if (object != nullptr)
            break;
    }
    // The type is checked after the search has ended, so a refusing object in front blocks the
    // ones behind it.
    if (object == nullptr || RefusesIcon(object->ItemType))
        return nullptr;
    return object;
}

void TCursorForm::DropIcon(int screenX, int screenY) {
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    // The cast also gives null for a dragged object that is no icon, and the drop is then dropped
    // without a change.
    auto* icon = dynamic_cast<IconImageObjectBaseClassV0100*>(DragIcon);
    TSubForm* target = FindTargetAt(screenX, screenY);
    if (project == nullptr || icon == nullptr || target == nullptr)
        return;
    AllProjectObjectBaseClassV0100* object = DropObjectAt(target, screenX, screenY);
    if (object == nullptr)
        return;
    Hide();

    // A key showing its pressed look takes the icon as its pressed icon.
    const uint16_t type = object->ItemType;
    const bool pressed =
        (type == otKeystoke || type == otTiming || type == otLock) && object->PressedState != 0;
    // The references select either the pressed or the normal set once, so the steps below serve
    // both.
    KQBitmap*& picture = pressed ? object->PressedIconPicture : object->IconPicture;
    uint32_t& handle = pressed ? object->PressedIconHandle : object->IconHandle;
    uint32_t& baseColor = pressed ? object->PressedIconBaseColor : object->IconBaseColor;

    project->BeginDoRecord(DoChangeObjects);
    // The state before must be recorded ahead of the first change and the state after once all are
    // made, or undo would restore the wrong icon.
    project->AddDoBefore(object);
    picture = nullptr;
    const uint32_t oldHandle = handle;
    // The handle is cleared before UpdateIconUsage runs, so this object no longer refers to the
    // old icon at that call.
    handle = 0;
    project->UpdateIconUsage(oldHandle);
    handle = icon->Handle;
    if (icon->Picture != nullptr) {
        // The object shares the icon's bitmap rather than getting a copy. An icon without a
        // picture leaves only its handle, with the base colour unchanged.
        picture = icon->Picture;
        baseColor = icon->BaseColor;
        // A negative size would turn into a huge unsigned number, so it is raised to 0 first.
        icon->MarkUsed(static_cast<uint32_t>(std::max<int>(0, object->Width)),
                       static_cast<uint32_t>(std::max<int>(0, object->Height)));
    }
    FormObjectBaseClassV0100* page = target->ShownPage;
    page->NeedRedraw = 1;
    page->RefreshView();
    project->SetDoAfter(object);
    project->CommitDoRecord();
    project->Modified = 1;
    MainForm->RefreshUndoRedo();
}

void TCursorForm::EndDrag() {
    // The drop comes before the reset because DropIcon still needs Targets and the hot spot.
    // DropState dates from the last move, so DropIcon tests the current position anew.
    if (Dragging && Mode == 1 && DropState == 2) {
        const TPoint p = Mouse->CursorPos();
        DropIcon(p.x, p.y);
    }
    // This part runs even when no drag was started, so it also disarms a mere click.
    Armed = 0;
    Dragging = 0;
    Hide();
    Screen->SetCursor(crDefault);
    Mode = 0;
    DropState = 0;
    Targets.clear();
    TargetCount = 0;
}

// With the hot spot at 20, 10 in a 40 x 20 window, a cursor at client point 100, 50 gives the
// corners 80, 40 and 120, 60.
void TCursorForm::ImageRectIn(TForm* window, int screenX, int screenY, TPoint& topLeft,
                              TPoint& bottomRight) const {
    const TPoint p = window->ScreenToClient(TPoint(screenX, screenY));
    topLeft = TPoint(p.x - HotSpotX, p.y - HotSpotY);
    bottomRight = TPoint(topLeft.x + Width(), topLeft.y + Height());
}

// Only an edge that fails is moved, so slack cannot spoil one that already fits. With slack 62, a
// left edge at -61 becomes 1 and passes, while -62 becomes 0 and fails.
bool TCursorForm::Inside(TForm* window, const TPoint& tl, const TPoint& br, int slack) const {
    const int cw = window->ClientWidth(), ch = window->ClientHeight();
    const int left = tl.x < 1 ? tl.x + slack : tl.x;
    const int top = tl.y <= MinObjectTop ? tl.y + slack : tl.y;
    const int right = br.x >= cw ? br.x - slack : br.x;
    const int bottom = br.y >= ch ? br.y - slack : br.y;
    return (slack == 0 ? left > 0 : left >= 1) && top > MinObjectTop && right < cw && bottom < ch;
}

bool TCursorForm::FitsWindow(TForm* window, const TPoint& tl, const TPoint& br) const {
    if (window == nullptr)
        return false;
    return Inside(window, tl, br, 0) || Inside(window, tl, br, 62);
}

// Only tl is shifted; br supplies the overhang and keeps its value. In a client area 300 wide, a
// picture from 280 to 320 has tl.x moved to 260.
void TCursorForm::ClampImageRect(TPoint& tl, TPoint& br, TForm* window) const {
    if (window == nullptr || Inside(window, tl, br, 0))
        return;
    const int cw = window->ClientWidth(), ch = window->ClientHeight();
    if (tl.x < 0)
        tl.x = 0;
    if (tl.y < MinObjectTop)
        tl.y = MinObjectTop;
    if (br.x > cw)
        tl.x -= br.x - cw;
    if (br.y > ch)
        tl.y -= br.y - ch;
}

void TCursorForm::AdjustDropPoint(int& x, int& y, int screenX, int screenY, TForm* window) const {
    if (window == nullptr || MainForm == nullptr)
        return;
    TPoint tl, br;
    ImageRectIn(window, screenX, screenY, tl, br);
    if (Inside(window, tl, br, 0))
        return;
    const int cw = window->ClientWidth(), ch = window->ClientHeight();
    // The overhang is measured in screen pixels but x and y are page units, so each shift is
    // converted first.
    if (tl.x < 0)
        x += MainForm->ScreenToPage(-tl.x);
    if (tl.y < MinObjectTop)
        y += MainForm->ScreenToPage(MinObjectTop - tl.y);
    // The right and bottom edges are corrected only in group mode; otherwise the point stays as it
    // is there.
    if (MainForm->MultiStruct.GroupMode != 0) {
        if (br.x > cw)
            x -= MainForm->ScreenToPage(br.x - cw);
        if (br.y > ch)
            y -= MainForm->ScreenToPage(br.y - ch);
    }
}

TSubForm* TCursorForm::FindTargetAt(int screenX, int screenY) {
    if (Targets.empty())
        return nullptr;
    TPoint tl, br;
    // The first entry is taken without a cover test, since no window in the list comes before it.
    TSubForm* first = Targets[0].Window;
    ImageRectIn(first, screenX, screenY, tl, br);
    if (FitsWindow(first, tl, br))
        return first;
    if (MainForm == nullptr)
        return nullptr;
    // The picture in the main window's client coordinates.
    const TPoint p = MainForm->ScreenToClient(TPoint(screenX, screenY));
    const TPoint corners[4] = {
        TPoint(p.x - HotSpotX, p.y - HotSpotY),
        TPoint(p.x - HotSpotX + Width(), p.y - HotSpotY + Height()),
        TPoint(p.x - HotSpotX + Width(), p.y - HotSpotY),
        TPoint(p.x - HotSpotX, p.y - HotSpotY + Height()),
    };
    for (size_t i = 1; i < Targets.size(); ++i) {
        TSubForm* window = Targets[i].Window;
        ImageRectIn(window, screenX, screenY, tl, br);
        if (!FitsWindow(window, tl, br))
            continue;
        bool covered = false;
        // A window is passed over when a corner of the picture lies strictly inside a window
        // listed earlier; a corner exactly on the edge does not count. Later entries are then
        // ruled out as well, as they face the same earlier window.
        for (size_t j = 0; j < i && !covered; ++j)
            for (const TPoint& c : corners)
                if (Targets[j].Left < c.x && c.x < Targets[j].Right && Targets[j].Top < c.y &&
                    c.y < Targets[j].Bottom)
                    covered = true;
        if (!covered)
            return window;
    }
    return nullptr;
}

void TCursorForm::ImageMouseMove(TObject*, TShiftState, int, int) {
    // The event's coordinates are relative to the image, which moves with the drag, so TrackCursor
    // reads the screen position instead.
    TrackCursor();
}

void TCursorForm::ImageMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    EndDrag();
}
