#include "Kj.h"

#include "FormObjectBaseClassV0100.h"
#include "MainForm.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Subwin.h"

#include <algorithm>
#include <cstdlib>

TSubForm* KJ_Mouse::Window() const {
    return Image != nullptr ? dynamic_cast<TSubForm*>(Image->Parent()) : nullptr;
}

void KJ_Mouse::Setup(int left, int top, int right, int bottom, int gridX, int gridY, int minSize) {
    MinWidth = MinHeight = std::max(3, minSize);
    GridX = gridX;
    GridY = gridY;
    TSubForm* window = Window();
    if (window != nullptr && MainForm != nullptr && MainForm->ActiveMDIChild() == window &&
        window->ShownPage != nullptr && window->ShownPage->SnapToGrid == 0)
        GridX = GridY = 1;
    Rect = {left, top, right, bottom};
    GridX = std::clamp(GridX, 1, 32);
    GridY = std::clamp(GridY, 1, 32);
}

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

uint8_t KJ_Mouse::HitTest(int x, int y) const {
    const int l = Rect.Left, t = Rect.Top, r = Rect.Right, b = Rect.Bottom;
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
    if (selected != nullptr && !AllProjectObjectBaseClassV0100::IsResizable(selected) &&
        cursor != crArrow) {
        cursor = crSizeAll;
        HitCode = htInside;
    }
    if (Image != nullptr)
        Image->SetCursor(cursor);
}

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
