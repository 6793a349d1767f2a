// Icons made from the image bytes of an .ico file (a DIB with its AND mask, or
// a PNG), drawn on a canvas's device context, and the system's icon size.
#pragma once

#include "GdiHandles.h"
#include "../win32/WinTypes.h"

#include <cstddef>

struct HICON__;
typedef HICON__* HICON;

enum : int { SM_CXICON = 11, SM_CYICON = 12 };
enum : UINT { LR_DEFAULTCOLOR = 0 };

// SM_CXICON and SM_CYICON: 32; other indices 0.
int GetSystemMetrics(int index);

// An icon from the bytes of one .ico image at cx x cy pixels (0: its own
// size); null when the bytes do not decode.
HICON CreateIconFromResourceEx(const BYTE* bits, DWORD size, BOOL icon, DWORD version, int cx,
                               int cy, UINT flags);
// Draws the icon with its transparency, its top-left at (x, y).
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DestroyIcon(HICON icon);

namespace vcl {
// The icon's size; false for a handle that is not a live icon.
bool IconSize(HICON icon, int& width, int& height);
} // namespace vcl
