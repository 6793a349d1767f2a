// Helpers of the drawing tests: pixel counts and scans of a bitmap's canvas.
#pragma once

#include "Graphics.h"

#include <set>

namespace drawing_test {

// The colours the tests paint with: background, pen and brush.
inline const TColor kBack = 0x123456;
inline const TColor kPen = 0x0000F0;
inline const TColor kBrush = 0x030103;

// A bitmap of the size, every pixel `background`.
inline void Prepare(TBitmap& bmp, int w, int h, TColor background) {
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(w, h);
    bmp.Canvas()->Brush()->SetColor(background);
    bmp.Canvas()->FillRect(Rect(0, 0, w, h));
}

inline int Count(TBitmap& bmp, TColor color) {
    int n = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Canvas()->Pixels[x][y] == color)
                ++n;
    return n;
}

inline std::set<TColor> Colors(TBitmap& bmp) {
    std::set<TColor> s;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            s.insert(bmp.Canvas()->Pixels[x][y]);
    return s;
}

// True when the picture equals its mirror image left to right (and top to bottom).
inline bool MirrorX(TBitmap& bmp) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Canvas()->Pixels[x][y] != bmp.Canvas()->Pixels[bmp.Width() - 1 - x][y])
                return false;
    return true;
}

inline bool MirrorY(TBitmap& bmp) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Canvas()->Pixels[x][y] != bmp.Canvas()->Pixels[x][bmp.Height() - 1 - y])
                return false;
    return true;
}

} // namespace drawing_test
