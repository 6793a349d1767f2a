// Helpers shared by the shell tests: model children, plain pictures and the
// caption of the warning boxes.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"
#include "KQBitmap.h"
#include "gdiplus/GdiPlusFlat.h"

#include <vector>

// The caption of the program's warning boxes.
inline const char* const kWarningCaption = "系统警告";

// The children of a container in list order.
inline std::vector<AllProjectObjectBaseClassV0100*>
ChildrenOf(AllProjectObjectBaseClassV0100* container) {
    std::vector<AllProjectObjectBaseClassV0100*> children;
    for (AllProjectObjectBaseClassV0100* c = container->FirstItem; c != nullptr; c = c->NextItem)
        children.push_back(c);
    return children;
}

// A 4x4 picture of one colour.
inline KQBitmap* SolidPicture(Gdiplus::ARGB color) {
    auto* picture = new KQBitmap(4, 4, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            Gdiplus::GdipBitmapSetPixel(picture->GdiImage, x, y, color);
    picture->CopyFromGdiPlusImage();
    return picture;
}

// The colour of a picture's pixel (1, 1).
inline Gdiplus::ARGB PixelOf(KQBitmap* picture) {
    Gdiplus::ARGB color = 0;
    Gdiplus::GdipBitmapGetPixel(picture->GdiImage, 1, 1, &color);
    return color;
}
