// Picture files (bmp, png, jpg, gif, ico, tif, told by content) through the
// designer's picture class: decoding, colour reduction, the VCL copy and the stream
// form.
//
// A picture the decoders accept may have up to 2^26 pixels, and a few bytes can
// declare that many: such an input mostly repeats the per-pixel work of a small one, at
// seconds per input under the sanitizers. Inputs declaring more than kPixelBudget
// pixels within the decoders' limits are therefore left out; sizes beyond those limits
// still go in, so the refusals stay covered. The target large_pictures is this one
// with a budget of 2^22 pixels (a quarter of a second or so per input), for the paths
// only large pictures take.
//
// GIF inputs are also decoded by Qt's GIF reader, and a result that differs from the
// layer's own decoder (where Qt's reader is right) stops the run.
#include "FuzzSupport.h"
#include "GifReference.h"

#include "Classes.h"
#include "gdiplus/GdiPlusObjects.h"
#include "KQBitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

#ifndef M63_PICTURE_PIXEL_BUDGET
#define M63_PICTURE_PIXEL_BUDGET (1LL << 14)
#endif
constexpr long long kPixelBudget = M63_PICTURE_PIXEL_BUDGET;

// The size a bitmap file's info header declares (the decoder reads it the same way).
bool DeclaredBitmapSize(const uint8_t* d, size_t size, long long& w, long long& h) {
    if (size < 26)
        return false;
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(d[at] | d[at + 1] << 8); };
    auto i32 = [&](size_t at) { return static_cast<int32_t>(u16(at) | u16(at + 2) << 16); };
    if (i32(14) == 12) {
        w = u16(18);
        h = u16(20);
    } else {
        w = i32(18);
        h = i32(22);
        if (h < 0)
            h = -h;
    }
    return true;
}

// The size Qt decodes a GIF in: its logical screen, a side of 0 taken from the extent
// of the first frame.
QSize GifDecodedSize(const uint8_t* d, size_t size) {
    if (size < 13)
        return QSize();
    auto u16 = [&](size_t at) { return d[at] | d[at + 1] << 8; };
    int w = u16(6), h = u16(8);
    if (w > 0 && h > 0)
        return QSize(w, h);
    size_t at = 13;
    if (d[10] & 0x80)
        at += 3u << ((d[10] & 7) + 1);
    // Extensions before the first frame: a label and sub-blocks up to an empty one.
    while (at + 1 < size && d[at] == 0x21) {
        at += 2;
        while (at < size && d[at] != 0)
            at += d[at] + 1u;
        ++at;
    }
    if (at + 9 > size || d[at] != 0x2C)
        return QSize();
    if (w == 0)
        w = u16(at + 1) + u16(at + 5);
    if (h == 0)
        h = u16(at + 3) + u16(at + 7);
    return QSize(w, h);
}

// The size the picture's head declares, as far as its format's reader tells it.
bool DeclaredSize(const uint8_t* data, size_t size, long long& w, long long& h) {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const char* kind = Gdiplus::PictureFileKind(bytes);
    if (kind == nullptr)
        return false;
    if (std::strcmp(kind, "bmp") == 0)
        return DeclaredBitmapSize(data, size, w, h);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind);
    QSize s = reader.size();
    // A GIF is decoded on its logical screen, which the reader's size need not be.
    if (std::strcmp(kind, "gif") == 0) {
        const QSize screen = GifDecodedSize(data, size);
        if (screen.isValid() &&
            (!s.isValid() || 1LL * screen.width() * screen.height() > 1LL * s.width() * s.height()))
            s = screen;
    }
    if (!s.isValid())
        return false;
    w = s.width();
    h = s.height();
    return true;
}

bool OverBudget(const uint8_t* data, size_t size) {
    long long w = 0, h = 0;
    if (!DeclaredSize(data, size, w, h))
        return false;
    const bool accepted = w > 0 && h > 0 && w <= Gdiplus::kMaxSide && h <= Gdiplus::kMaxSide &&
                          w * h <= Gdiplus::kMaxPixels;
    return accepted && w * h > kPixelBudget;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (OverBudget(data, size))
        return -1;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const char* kind = Gdiplus::PictureFileKind(bytes);
    if (kind != nullptr && std::strcmp(kind, "gif") == 0) {
        const std::string difference = gif_reference::DifferenceFromQt(bytes);
        if (!difference.empty()) {
            std::fprintf(stderr, "GIF decoded unlike Qt's reader: %s\n", difference.c_str());
            std::abort();
        }
    }
    const std::string path = fuzz::WriteScratchFile("picture", data, size);
    KQBitmap picture{AnsiString(path.c_str())};
    TMemoryStream saved;
    picture.SaveToStream(&saved);
    return 0;
}
