/*
 * Turns mouse presses, moves and releases on a page window's image into selecting, resizing and
 * moving objects. Setup places the frame Rect, HitTest says which handle or area the pointer is
 * on, and MouseDown, MouseMove and MouseUp then carry one gesture, sharing Rect, HitCode and
 * Tracking. Resizing shows an inverted outline that must be drawn twice to vanish, while moving
 * hands a picture of the objects to the drag cursor window. BandStart, BandMove and BandEnd do the
 * same for the selection band. Coordinates are page units and are converted to screen units at the
 * zoom just for drawing.
 */
#include "Kj.h"

#include "FormObjectBaseClassV0100.h"
#include "MainForm.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Cursorwin.h"
#include "KQBitmap.h"
#include "ObjectTypes.h"
#include "Screen.h"
#include "Subwin.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

using Object = AllProjectObjectBaseClassV0100;

// The image's parent is the page window; null when there is no image or it sits on something else.
TSubForm* KJ_Mouse::Window() const {
    return Image != nullptr ? dynamic_cast<TSubForm*>(Image->Parent()) : nullptr;
}

bool KJ_Mouse::IsActiveWindow() const {
    TSubForm* window = Window();
    return window != nullptr && MainForm != nullptr && MainForm->ActiveMDIChild() == window;
}

// The minimum size is at least 3 whatever is asked for. The grid falls to 1 when this window is
// the active one and its page has snapping off.
void KJ_Mouse::Setup(int left, int top, int right, int bottom, int gridX, int gridY, int minSize) {
    MinWidth = MinHeight = std::max(3, minSize);
    GridX = gridX;
    GridY = gridY;
    TSubForm* window = Window();
    if (window != nullptr && MainForm != nullptr && MainForm->ActiveMDIChild() == window &&
        window->ShownPage != nullptr && window->ShownPage->SnapToGrid == 0)
        GridX = GridY = 1;
    Rect = {left, top, right, bottom};
    // The lower limit also keeps the divisions in SnapPoint and PlaceAt from dividing by zero.
    GridX = std::clamp(GridX, 1, 32);
    GridY = std::clamp(GridY, 1, 32);
}

// Rounds down to the grid and keeps the point on the page. On a page 320 wide with grid 8, 37
// becomes 32, -5 becomes 0 and 400 becomes 319, the last pixel, which need not lie on the grid.
void KJ_Mouse::SnapPoint(int& x, int& y) const {
    int width = Image != nullptr ? Image->Width() : 0;
    int height = Image != nullptr ? Image->Height() : 0;
    if (MainForm != nullptr) {
        width = MainForm->ScreenToPage(width);
        height = MainForm->ScreenToPage(height);
    }
    auto snap = [](int v, int extent, int step) {
        if (v < 0)
            return 0;
        if (v < extent)
            return v / step * step;
        return extent - 1;
    };
    x = snap(x, width, GridX);
    y = snap(y, height, GridY);
}

// Corners are tested before edge middles and those before the inside, because the zones overlap
// and the first match wins. The zones also reach outside the frame: with a frame from 0, 0 to 100,
// 40 the point 103, -2 is still the top right corner.
uint8_t KJ_Mouse::HitTest(int x, int y) const {
    const int l = Rect.Left, t = Rect.Top, r = Rect.Right, b = Rect.Bottom;
    // Small frames get narrower zones, so the handles don't cover the whole object and leave no
    // room to grab it for a move.
    const int d = (std::abs(r - l) < 18 || std::abs(b - t) < 18) ? 4 : 8;
    const bool nearLeft = std::abs(x - l) < d, nearRight = std::abs(x - r) < d;
    const bool nearTop = std::abs(y - t) < d, nearBottom = std::abs(y - b) < d;
    const bool midX = std::abs(x - (l + r) / 2) < d, midY = std::abs(y - (t + b) / 2) < d;
    if (nearLeft && nearTop)
        return htTopLeft;
    if (nearRight && nearBottom)
        return htBottomRight;
    if (nearLeft && nearBottom)
        return htBottomLeft;
    if (nearRight && nearTop)
        return htTopRight;
    if (midX && nearTop)
        return htTop;
    if (midX && nearBottom)
        return htBottom;
    if (nearLeft && midY)
        return htLeft;
    if (nearRight && midY)
        return htRight;
    if (l <= x && x <= r && t <= y && y <= b)
        return htInside;
    return htNone;
}

// Sets HitCode as well as the cursor; the next MouseDown goes by the code left here.
void KJ_Mouse::UpdateCursor(int x, int y) {
    HitCode = HitTest(x, y);
    TCursor cursor;
    switch (HitCode) {
    case htTopLeft:
    case htBottomRight:
        cursor = crSizeNWSE;
        break;
    case htTopRight:
    case htBottomLeft:
        cursor = crSizeNESW;
        break;
    case htLeft:
    case htRight:
        cursor = crSizeWE;
        break;
    case htTop:
    case htBottom:
        cursor = crSizeNS;
        break;
    case htInside:
        cursor = crSizeAll;
        break;
    default:
        cursor = crArrow;
        break;
    }
    AllProjectObjectBaseClassV0100* selected = MainForm != nullptr && MainForm->Project != nullptr
                                                   ? MainForm->Project->CurrentItem
                                                   : nullptr;
    // An object of fixed size has no handles: a hit on one counts as a hit inside, so dragging
    // there moves it.
    if (selected != nullptr && !AllProjectObjectBaseClassV0100::IsResizable(selected) &&
        cursor != crArrow) {
        cursor = crSizeAll;
        HitCode = htInside;
    }
    if (Image != nullptr)
        Image->SetCursor(cursor);
}

// The right edge is the anchor. Pulled past it, the edges swap roles, and the frame never ends up
// narrower than MinWidth. With a frame from 10 to 50 and a minimum of 11, x 70 gives 50 to 70, x
// 55 gives 44 to 55, and x 45 gives 39 to 50.
void KJ_Mouse::SetLeftEdge(int x) {
    if (x > Rect.Right) {
        const int oldRight = Rect.Right;
        Rect.Left = oldRight;
        Rect.Right = x;
        if (x - oldRight < MinWidth)
            Rect.Left = x - MinWidth;
    } else {
        Rect.Left = Rect.Right - x >= MinWidth ? x : Rect.Right - MinWidth;
    }
}

// Mirror of SetLeftEdge with the left edge as anchor: from 10 to 50 with a minimum of 11, x 5
// gives 5 to 16.
void KJ_Mouse::SetRightEdge(int x) {
    if (x < Rect.Left) {
        const int oldLeft = Rect.Left;
        Rect.Right = oldLeft;
        Rect.Left = x;
        if (oldLeft - x < MinWidth)
            Rect.Right = x + MinWidth;
    } else {
        Rect.Right = x - Rect.Left >= MinWidth ? x : Rect.Left + MinWidth;
    }
}

// The same rule as SetLeftEdge, with the bottom as anchor. The callers keep y from going above
// MinObjectTop.
void KJ_Mouse::SetTopEdge(int y) {
    if (y > Rect.Bottom) {
        const int oldBottom = Rect.Bottom;
        Rect.Top = oldBottom;
        Rect.Bottom = y;
        if (y - oldBottom < MinHeight)
            Rect.Top = y - MinHeight;
    } else {
        Rect.Top = Rect.Bottom - y >= MinHeight ? y : Rect.Bottom - MinHeight;
    }
}

// The same rule as SetRightEdge, with the top as anchor.
void KJ_Mouse::SetBottomEdge(int y) {
    if (y < Rect.Top) {
        const int oldTop = Rect.Top;
        Rect.Bottom = oldTop;
        Rect.Top = y;
        if (oldTop - y < MinHeight)
            Rect.Bottom = y + MinHeight;
    } else {
        Rect.Bottom = y - Rect.Top >= MinHeight ? y : Rect.Top + MinHeight;
    }
}

// Moves the frame without changing its size, keeping the grabbed point under the pointer. With
// GrabX 5 and grid 8, x 42 gives 37 and so a left edge of 32. At the right border the frame sits
// flush with the last pixel, on the grid or not.
void KJ_Mouse::PlaceAt(int x, int y) {
    const int left = x - GrabX, w = Rect.Right - Rect.Left;
    if (left < 0) {
        Rect.Left = 0;
        Rect.Right = w;
    } else if (left + w < ScreenWidth) {
        Rect.Left = left / GridX * GridX;
        Rect.Right = Rect.Left + w;
    } else {
        Rect.Right = ScreenWidth - 1;
        Rect.Left = Rect.Right - w;
    }
    const int top = y - GrabY, h = Rect.Bottom - Rect.Top;
    // Vertically a place too high is refused, not corrected: above the page, or above MinObjectTop
    // after rounding, the frame keeps its old top and bottom. The horizontal move still counts.
    if (top < 0)
        return;
    if (top + h < ScreenHeight) {
        const int t = top / GridY * GridY;
        if (t >= MinObjectTop) {
            Rect.Top = t;
            Rect.Bottom = t + h;
        }
    } else {
        Rect.Bottom = ScreenHeight - 1;
        Rect.Top = Rect.Bottom - h;
    }
}

void KJ_Mouse::InvalidateIfActive() {
    TSubForm* window = Window();
    if (window != nullptr && MainForm != nullptr && MainForm->ActiveMDIChild() == window)
        AllProjectObjectBaseClassV0100::InvalidatePage(window->ShownPage);
}

// Inverts the pixels under the outline, so a second call with the same corners at the same zoom
// removes it. Callers must pair their calls around each change of Rect or Band. The corners may
// come in either order.
void KJ_Mouse::DrawFrame(int x1, int y1, int x2, int y2) {
    if (Image == nullptr)
        return;
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    int width = Image->Width(), height = Image->Height();
    if (MainForm != nullptr) {
        width = MainForm->ScreenToPage(width);
        height = MainForm->ScreenToPage(height);
    }
    // Held a little inside the image so that the right and bottom lines stay visible. Being the
    // same for both calls of a pair, the limit doesn't disturb the erasing.
    right = std::min(right, width - 2);
    bottom = std::min(bottom, height - 2);
    auto screen = [](int v) { return MainForm != nullptr ? MainForm->PageToScreen(v) : v; };
    left = screen(left);
    right = screen(right);
    top = screen(top);
    bottom = screen(bottom);
    TCanvas* canvas = Image->Canvas();
    const TPenMode oldMode = canvas->Pen()->Mode();
    const TPenStyle oldStyle = canvas->Pen()->Style();
    const int oldWidth = canvas->Pen()->Width();
    const TBrushStyle oldBrush = canvas->Brush()->Style();
    canvas->Pen()->SetMode(pmNot);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetStyle(psDot);
    // The gaps stay untouched: a dotted outline.
    canvas->Brush()->SetStyle(bsClear);
    const TPoint points[5] = {TPoint(left, top), TPoint(right, top), TPoint(right, bottom),
                              TPoint(left, bottom), TPoint(left, top)};
    canvas->Polyline(points, 5);
    canvas->Brush()->SetStyle(oldBrush);
    canvas->Pen()->SetStyle(oldStyle);
    canvas->Pen()->SetWidth(oldWidth);
    canvas->Pen()->SetMode(oldMode);
    Image->Invalidate();
}

// Remembers where in the frame it was grabbed, for PlaceAt, and draws the first outline, which
// MouseMove or MouseUp later removes.
void KJ_Mouse::MouseDown(int x, int y) {
    Tracking = 1;
    GrabX = std::abs(x - Rect.Left);
    GrabY = std::abs(y - Rect.Top);
    // No hover has found the frame yet, as when it was only just set up. The press then takes hold
    // of the object as a whole, even on a handle, so selecting doesn't start a resize by accident.
    if (HitCode == htNone) {
        UpdateCursor(x, y);
        if (HitCode != htNone)
            HitCode = htInside;
    }
    DrawFrame(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

// Without a press on the frame this is plain hovering and just updates the cursor.
void KJ_Mouse::MouseMove(int x, int y) {
    if (HitCode == htNone || Tracking == 0) {
        UpdateCursor(x, y);
        return;
    }
    // In a resize the old outline is removed before Rect changes and the new one drawn after. A
    // move draws none here; the drag window shows it.
    const bool resize = IsResizeCode(HitCode);
    if (resize) {
        SnapPoint(x, y);
        DrawFrame(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
    }
    // The four rules set an edge only if it stays more than the minimum away from the opposite
    // one, on either side. Rect may thus be turned round while dragging; DrawFrame sorts the
    // corners, and at the release the edge setters put them in order.
    auto rightRule = [&] {
        if (std::abs(x - Rect.Left) > MinWidth)
            Rect.Right = x;
    };
    auto leftRule = [&] {
        if (std::abs(x - Rect.Right) > MinWidth)
            Rect.Left = x;
    };
    // A y above MinObjectTop leaves the vertical edge where it is, while a corner handle still
    // follows sideways.
    auto topRule = [&] {
        if (y >= MinObjectTop && std::abs(y - Rect.Bottom) > MinHeight)
            Rect.Top = y;
    };
    auto bottomRule = [&] {
        if (y >= MinObjectTop && std::abs(y - Rect.Top) > MinHeight)
            Rect.Bottom = y;
    };
    switch (HitCode) {
    case htRight:
        rightRule();
        break;
    case htLeft:
        leftRule();
        break;
    case htTop:
        topRule();
        break;
    case htBottom:
        bottomRule();
        break;
    case htTopLeft:
        leftRule();
        topRule();
        break;
    case htBottomRight:
        rightRule();
        bottomRule();
        break;
    case htTopRight:
        rightRule();
        topRule();
        break;
    case htBottomLeft:
        leftRule();
        bottomRule();
        break;
    case htInside:
        DragMove(x, y);
        break;
    default:
        break;
    }
    if (resize)
        DrawFrame(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

// Cuts the frame at the page borders and then widens it back to the minimum size if needed. With
// ScreenWidth 320 and a minimum of 11, a frame from 315 to 330 becomes 308 to 319. Left and top
// come after right and bottom, so they have the last word on a page too small for both.
void KJ_Mouse::KeepOnPage() {
    const int right = ScreenWidth - 1, bottom = ScreenHeight - 1;
    if (Rect.Right > right) {
        Rect.Right = right;
        if (Rect.Right - Rect.Left < MinWidth)
            Rect.Left = Rect.Right - MinWidth;
    }
    if (Rect.Left < 0) {
        Rect.Left = 0;
        if (Rect.Right - Rect.Left < MinWidth)
            Rect.Right = Rect.Left + MinWidth;
    }
    if (Rect.Bottom > bottom) {
        Rect.Bottom = bottom;
        if (Rect.Bottom - Rect.Top < MinHeight)
            Rect.Top = Rect.Bottom - MinHeight;
    }
    if (Rect.Top < MinObjectTop) {
        Rect.Top = MinObjectTop;
        if (Rect.Bottom - Rect.Top < MinHeight)
            Rect.Bottom = Rect.Top + MinHeight;
    }
}

// Ends the gesture. Changed tells the caller whether there is a new position or size to take over.
void KJ_Mouse::MouseUp(int x, int y) {
    if (Tracking != 0 && HitCode != htNone) {
        const uint8_t code = HitCode;
        // A release where the press was is a click, not a resize: snapping the
        // handle to the grid or to the pointer's pixel would move the edge.
        const bool click = x == DownX && y == DownY;
        // The outline drawn at mouse-down (and kept up to date while resizing) goes.
        if (IsResizeCode(code))
            SnapPoint(x, y);
        // Drawn with Rect as the last MouseDown or MouseMove left it, thus before the edges are
        // set below.
        DrawFrame(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
        if (click && IsResizeCode(code)) {
            Changed = 0;
            Tracking = 0;
            return;
        }
        // Provisional: DropDrag clears it again when the objects went to another page.
        Changed = 1;
        // A release above MinObjectTop drops the vertical part of the resize; the horizontal part
        // of a corner still applies.
        const bool yOk = y >= MinObjectTop;
        switch (code) {
        case htRight:
            SetRightEdge(x);
            break;
        case htTop:
            if (yOk)
                SetTopEdge(y);
            break;
        case htBottom:
            if (yOk)
                SetBottomEdge(y);
            break;
        case htLeft:
            SetLeftEdge(x);
            break;
        case htTopLeft:
            SetLeftEdge(x);
            if (yOk)
                SetTopEdge(y);
            break;
        case htBottomRight:
            SetRightEdge(x);
            if (yOk)
                SetBottomEdge(y);
            break;
        case htTopRight:
            SetRightEdge(x);
            if (yOk)
                SetTopEdge(y);
            break;
        case htBottomLeft:
            SetLeftEdge(x);
            if (yOk)
                SetBottomEdge(y);
            break;
        case htInside:
            DropDrag(x, y);
            break;
        default:
            Changed = 0;
            break;
        }
        // A drop inside is left out, since DropDrag does its own limiting and repainting.
        if (IsResizeCode(code)) {
            KeepOnPage();
            InvalidateIfActive();
        }
    }
    Tracking = 0;
}

// The band starts with no size at the snapped point. BandMove changes just its right and bottom,
// so Left and Top stay the start of the gesture.
void KJ_Mouse::BandStart(int x, int y) {
    Tracking = 1;
    SnapPoint(x, y);
    Band = {x, y, x, y};
    DrawFrame(Band.Left, Band.Top, Band.Right, Band.Bottom);
}

// Serves two cases: while tracking without a selection it stretches the band; with a selection and
// no button held it shows whether the pointer is over something that can be moved.
void KJ_Mouse::BandMove(int x, int y) {
    const bool hasSelection = MainForm != nullptr && MainForm->MultiStruct.HasSelection != 0;
    if (Tracking != 0 && !hasSelection) {
        DrawFrame(Band.Left, Band.Top, Band.Right, Band.Bottom);
        SnapPoint(x, y);
        Band.Right = x;
        Band.Bottom = y;
        DrawFrame(Band.Left, Band.Top, Band.Right, Band.Bottom);
        return;
    }
    if (hasSelection && Tracking == 0 && IsActiveWindow() && Image != nullptr) {
        // Looks for a selected or active object under the pointer, leaving out the fixed device,
        // which can't be dragged. A point exactly on an object's border doesn't count as over it.
        bool over = false;
        if (Object* container = TSubForm::ShownContainer())
            for (Object* c = container->FirstItem; c != nullptr && !over; c = c->NextItem)
                over = c->ItemType != otFixedDevice && (c->MultiSelected || c->Active) &&
                       c->Left < x && x < c->Left + c->Width && c->Top < y &&
                       y < c->Top + c->Height;
        Image->SetCursor(over ? crSizeAll : crArrow);
    }
}

void KJ_Mouse::BandEnd(int x, int y) {
    Tracking = 0;
    if (Rect.Left != -2000)
        DrawFrame(Band.Left, Band.Top, Band.Right, Band.Bottom);
    SnapPoint(x, y);
    Band.Right = x;
    Band.Bottom = y;
    // A band may be pulled in any direction; afterwards left and top are the smaller values.
    // Pulled from 96 back to 32 it ends as 32 to 96.
    if (Band.Left > Band.Right)
        std::swap(Band.Left, Band.Right);
    if (Band.Top > Band.Bottom)
        std::swap(Band.Top, Band.Bottom);
}

void KJ_Mouse::DragMove(int, int) {
    if (CursorForm == nullptr)
        return;
    // A move event can arrive without the pointer having moved. Until it leaves the screen point
    // of the press, no drag begins, and a simple click stays a click.
    if (!CursorForm->Visible()) {
        TPoint p = Mouse->CursorPos();
        if (p.x == DownScreenPoint.x && p.y == DownScreenPoint.y)
            return;
    }
    // Returns at once when the drag window is already showing, so it can be called on each move.
    BeginDragImage();
    CursorForm->TrackCursor();
}

namespace {

// A picture on the GDI+ side filled with one colour.
void FillPicture(KQBitmap* picture, Gdiplus::ARGB color) {
    // If the brush can't be made the picture keeps the contents it has. The brush is owned here
    // and deleted after the fill.
    Gdiplus::GpSolidFill* brush = nullptr;
    if (Gdiplus::GdipCreateSolidFill(color, &brush) != Gdiplus::Ok)
        return;
    picture->FillRect(reinterpret_cast<Gdiplus::GpBrush*>(brush),
                      TRect(0, 0, picture->Width(), picture->Height()));
    Gdiplus::GdipDeleteBrush(reinterpret_cast<Gdiplus::GpBrush*>(brush));
}

// Pure blue, the colour the drag window cuts away.
constexpr Gdiplus::ARGB KjDragBackground = 0xFF0000FF;

} // namespace

// Composes one picture of all selected objects and starts the drag window with it. Leaves without
// a drag when one is already showing or there is nothing with an area to drag.
void KJ_Mouse::BeginDragImage() {
    if (CursorForm == nullptr || CursorForm->Visible() || MainForm == nullptr ||
        MainForm->Project == nullptr)
        return;
    Object* container = TSubForm::ShownContainer();
    if (container == nullptr || container->FirstItem == nullptr || Image == nullptr)
        return;
    // 1. The bounding box of the dragged objects.
    DragBounds = {MainForm->ScreenToPage(Image->Width()), MainForm->ScreenToPage(Image->Height()),
                  0, 0};
    std::vector<Object*> dragged;
    for (Object* c = container->FirstItem; c != nullptr; c = c->NextItem) {
        if (c->ItemType == otFixedDevice || !(c->MultiSelected || c->Active))
            continue;
        // The box starts inside out, with the page size as left and top and 0 as right and bottom,
        // so the first object pulls the sides in to itself.
        DragBounds.Left = std::min<int32_t>(DragBounds.Left, c->Left);
        DragBounds.Top = std::min<int32_t>(DragBounds.Top, c->Top);
        DragBounds.Right = std::max<int32_t>(DragBounds.Right, c->Left + c->Width);
        DragBounds.Bottom = std::max<int32_t>(DragBounds.Bottom, c->Top + c->Height);
        dragged.push_back(c);
    }
    if (dragged.empty())
        return;
    const int w = DragBounds.Right - DragBounds.Left, h = DragBounds.Bottom - DragBounds.Top;
    if (w <= 0 || h <= 0)
        return;
    // 2. and 3. Each object drawn alone, without handles, onto the group picture.
    KQBitmap group(w, h, Gdiplus::PixelFormat32bppARGB);
    FillPicture(&group, KjDragBackground);
    for (Object* c : dragged) {
        if (c->Width <= 0 || c->Height <= 0)
            continue;
        KQBitmap alone(c->Width, c->Height, Gdiplus::PixelFormat32bppARGB);
        FillPicture(&alone, 0xFF000000);
        // DrawObject paints into the object's own bitmap at its own position, so the object is
        // lent a private bitmap and moved to 0, 0 for the call. All five fields must be put back
        // before alone goes out of scope, or the object would keep a pointer to a dead bitmap and
        // a false position.
        KQBitmap* keptBitmap = c->DrawBitmap;
        const int16_t left = c->Left, top = c->Top;
        const uint8_t active = c->Active, selected = c->MultiSelected;
        c->DrawBitmap = &alone;
        c->Left = 0;
        c->Top = 0;
        c->Active = 0;
        c->MultiSelected = 0;
        c->DrawObject();
        c->DrawBitmap = keptBitmap;
        c->Left = left;
        c->Top = top;
        c->Active = active;
        c->MultiSelected = selected;
        // Placed relative to the box: an object at left 50 in a box from 40 lands at 10. Later
        // objects in the list cover earlier ones.
        alone.PaintTo(left - DragBounds.Left, top - DragBounds.Top, static_cast<TObject*>(&group));
    }
    // 4. At the zoom of the window.
    const int zw = std::max(1, MainForm->PageToScreen(w)),
              zh = std::max(1, MainForm->PageToScreen(h));
    KQBitmap picture(zw, zh, Gdiplus::PixelFormat32bppARGB);
    FillPicture(&picture, KjDragBackground);
    group.PaintTo(TRect(0, 0, zw, zh), static_cast<TObject*>(&picture));
    // 5. The hot spot is the mouse-down point inside the picture.
    CursorForm->StartDrag(&picture, 3, MainForm->PageToScreen(DownX - DragBounds.Left),
                          MainForm->PageToScreen(DownY - DragBounds.Top));
    // The grid step in screen units. At a small zoom it could round to 0, hence the lower limit of
    // 1.
    CursorForm->GridStepX = std::max(1, MainForm->PageToScreen(GridX));
    CursorForm->GridStepY = std::max(1, MainForm->PageToScreen(GridY));
}

// Finishes a drag the cursor window is showing; without one, a press and release inside changes
// nothing here.
void KJ_Mouse::DropDrag(int x, int y) {
    if (CursorForm == nullptr || !CursorForm->Visible() || MainForm == nullptr)
        return;
    // 1.
    if (Image != nullptr)
        Image->SetCursor(crArrow);
    const TPoint screen = Mouse->CursorPos();
    // Stays 0 unless a group is dropped in its own window.
    DropOffset[0] = DropOffset[1] = 0;
    Changed = 1;
    // 2.
    TSubForm* target = CursorForm->FindTargetAt(screen.x, screen.y);
    TForm* active = MainForm->ActiveMDIChild();
    // The target was looked up before this, while the drag was still running. Ending it ahead of
    // the null test closes the drag also when it was dropped beside the pages.
    CursorForm->EndDrag();
    if (target == nullptr)
        return;
    TSubForm* source = Window();
    if (target != active) {
        // 3. Onto another page window: the main window moves the selection there.
        TPoint tl, br;
        CursorForm->ImageRectIn(target, screen.x, screen.y, tl, br);
        CursorForm->ClampImageRect(tl, br, target);
        const int newLeft = MainForm->ScreenToPage(tl.x), newTop = MainForm->ScreenToPage(tl.y);
        MainForm->MoveObjectsToPage(source != nullptr ? source->Caption() : AnsiString(),
                                    target->Caption(), newTop, newLeft, DragBounds.Top,
                                    DragBounds.Left);
        // Parks the frame far off the page, where no pointer position hits it, as its object is no
        // longer here.
        Setup(-2000, -2000, -2000, -2000, 1, 1, 11);
        if (source != nullptr && source->ShownPage != nullptr) {
            Object::InvalidatePage(source->ShownPage);
            source->ShownPage->RefreshView();
        }
        if (target->ShownPage != nullptr)
            Object::InvalidatePage(target->ShownPage);
        if (target->Visible() && target->Enabled())
            target->SetFocus();
        // The move is already done by the main window, so the caller has no position to take over.
        Changed = 0;
        return;
    }
    // 4. Within the same window.
    InvalidateIfActive();
    CursorForm->AdjustDropPoint(x, y, screen.x, screen.y, target);
    // For a group Rect stays as it is and the snapped distance is handed over: from a start at 40
    // to 64 it is 24. A single object gets its new place straight in Rect.
    if (MainForm->MultiStruct.GroupMode != 0) {
        SnapPoint(x, y);
        DropOffset[0] = x - MainForm->MultiStruct.GroupDragStart[0];
        DropOffset[1] = y - MainForm->MultiStruct.GroupDragStart[1];
    } else {
        PlaceAt(x, y);
    }
}
