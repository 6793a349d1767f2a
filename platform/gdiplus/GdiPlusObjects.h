// The objects behind the flat GDI+ handles; private to the layer.
#pragma once

#include "GdiPlusFlat.h"

#include <QImage>
#include <QString>

#include <memory>

namespace Gdiplus {

class GpImage {
public:
    virtual ~GpImage() = default;
    // Format_ARGB32 (not premultiplied) or Format_RGB32. Shared with graphics
    // contexts opened on the image, so a context outliving its image stays harmless.
    std::shared_ptr<QImage> pixels;
    PixelFormat format = PixelFormat32bppARGB;
};

class GpBitmap : public GpImage {};

class GpGraphics {
public:
    std::shared_ptr<QImage> image; // drawing into an image ...
    HDC dc = nullptr;              // ... or onto a canvas
    SmoothingMode smoothing = SmoothingModeNone;
    InterpolationMode interpolation = InterpolationModeBilinear;
};

class GpImageAttributes {
public:
    bool keyed = false;
    ARGB low = 0;
    ARGB high = 0;
};

class GpBrush {
public:
    virtual ~GpBrush() = default;
    ARGB color = 0;
};

class GpSolidFill : public GpBrush {};

class GpPen {
public:
    ARGB color = 0;
    int pixels = 1; // width in pixels
};

// Largest picture the layer makes or decodes.
constexpr int kMaxSide = 32767;
constexpr long long kMaxPixels = 1LL << 26;

// Decodes a picture file by its content into Format_ARGB32 or Format_RGB32 pixels and
// the GDI+ pixel format the file has.
Status DecodePictureFile(const QString& path, QImage& image, PixelFormat& format);

} // namespace Gdiplus
