// What the GDI+ layer shares between its files.
#pragma once

#include "GdiPlusFlat.h"

#include <QImage>
#include <QString>

namespace Gdiplus {

// Largest picture the layer makes or decodes.
constexpr int kMaxSide = 32767;
constexpr long long kMaxPixels = 1LL << 26;

// The format a picture file's first bytes tell ("jpeg", "bmp", "png", "gif", "ico",
// "tiff"), nullptr for none of them.
const char* PictureFileKind(const QByteArray& data);

// Decodes a picture file by its content into Format_ARGB32 or Format_RGB32 pixels and
// the GDI+ pixel format the file has.
// The raw format is set when the file was recognised.
Status DecodePictureFile(const QString& path, QImage& image, PixelFormat& format,
                         GUID* rawFormat = nullptr);

} // namespace Gdiplus
