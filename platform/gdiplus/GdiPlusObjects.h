// What the GDI+ layer shares between its files.
#pragma once

#include "GdiPlusFlat.h"

#include <QImage>
#include <QString>

namespace Gdiplus {

// Largest picture the layer makes or decodes.
constexpr int kMaxSide = 32767;
constexpr long long kMaxPixels = 1LL << 26;

// A picture of that size can be made or decoded.
inline bool PictureSizeAllowed(long long w, long long h) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

// The format a picture file's first bytes tell ("jpeg", "bmp", "png", "gif", "ico",
// "tiff"), nullptr for none of them.
const char* PictureFileKind(const QByteArray& data);

// Decodes a picture file by its content into Format_ARGB32 or Format_RGB32 pixels and
// the GDI+ pixel format the file has.
// The raw format is set when the file was recognised.
// Decodes a GIF file's first frame on its logical screen into Format_ARGB32 (the
// frame has a transparent colour) or Format_RGB32 pixels with alpha 255. A screen
// beyond PictureSizeAllowed is OutOfMemory, a file without a frame GenericError.
Status DecodeGif(const QByteArray& data, QImage& image);

Status DecodePictureFile(const QString& path, QImage& image, PixelFormat& format,
                         GUID* rawFormat = nullptr);

} // namespace Gdiplus
