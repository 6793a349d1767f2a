#include "Cursorwin.h"

#include "KQBitmap.h"
#include "MainForm.h"
#include "MdiClient.h"
#include "Screen.h"
#include "Subwin.h"

#include <algorithm>

TCursorForm* CursorForm = nullptr;

namespace {
// Pure blue, the background of every drag picture.
constexpr TColor DragBackground = 0xFF0000;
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
    SetTransparentColor(true);
    SetTransparentColorValue(clBlack);
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

TCursorForm::~TCursorForm() {
    DoDestroy();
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
    PictureImage = nullptr;
}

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
        int right = w - 1;
        while (right > left && canvas->Pixels[right][y] == DragBackground)
            --right;
        int start = -1;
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
    if (Visible() || picture == nullptr)
        return;
    Mode = static_cast<uint8_t>(mode);
    SetClientWidth(picture->Width());
    SetClientHeight(picture->Height());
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
    SetWindowShape(PictureShape(bitmap));
    HotSpotX = hotX;
    HotSpotY = hotY;
    if (Mode == 1) {
        HotSpotX = Width() / 2;
        HotSpotY = Height() / 2;
    }
    if (Mode == 1 || Mode == 3)
        CollectTargets();
    Dragging = 1;
    const TPoint p = Mouse->CursorPos();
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
        if (std::find(order.begin(), order.end(), child) == order.end())
            order.push_back(child);
    }
    for (TForm* child : order) {
        auto* window = dynamic_cast<TSubForm*>(child);
        if (window == nullptr || !window->Visible())
            continue;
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
        const int stepX = std::max(1, GridStepX), stepY = std::max(1, GridStepY);
        const int gx = p.x / stepX * stepX, gy = p.y / stepY * stepY;
        TSubForm* target = FindTargetAt(p.x, p.y);
        SetBounds(gx - HotSpotX, gy - HotSpotY, Width(), Height());
        Screen->SetCursor(target != nullptr ? MoveCursor : NoCursor);
        return;
    }
    SetBounds(p.x - HotSpotX, p.y - HotSpotY, Width(), Height());
}

void TCursorForm::EndDrag() {
    Dragging = 0;
    Hide();
    Screen->SetCursor(crDefault);
    Mode = 0;
    DropState = 0;
    Targets.clear();
    TargetCount = 0;
}

void TCursorForm::ImageRectIn(TForm* window, int screenX, int screenY, TPoint& topLeft,
                              TPoint& bottomRight) const {
    const TPoint p = window->ScreenToClient(TPoint(screenX, screenY));
    topLeft = TPoint(p.x - HotSpotX, p.y - HotSpotY);
    bottomRight = TPoint(topLeft.x + Width(), topLeft.y + Height());
}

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
    if (tl.x < 0)
        x += MainForm->ScreenToPage(-tl.x);
    if (tl.y < MinObjectTop)
        y += MainForm->ScreenToPage(MinObjectTop - tl.y);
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
    TrackCursor();
}

void TCursorForm::ImageMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    EndDrag();
}
