// Qt's GIF reader as the picture layer used it, to hold the layer's own decoder against,
// and the classes of files where that reader's result is wrong. Shared by the decoder's
// test and the pictures fuzz target.
#pragma once

#include "gdiplus/GdiPlusObjects.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace gif_reference {

struct Decoded {
    Gdiplus::Status status = Gdiplus::GenericError;
    QImage image;
};

// Qt's reader takes a frame whose data breaks off or goes wrong only when that happens
// within the last 4 KB it reads; the decoder takes it wherever it happens. Reading
// through a device that says it is at its end makes every place the last.
class EndedBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    bool atEnd() const override { return reading || QBuffer::atEnd(); }
    bool reading = false;
};

// Refused when the size the reader reports or the logical screen is beyond the
// layer's limits, else read and made ARGB32 or RGB32.
inline Decoded QtReader(const QByteArray& gif, bool wholeFileAtEnd = true) {
    using namespace Gdiplus;
    Decoded d;
    QByteArray copy = gif;
    EndedBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    reader.setAutoTransform(false);
    reader.setAllocationLimit(static_cast<int>(kMaxPixels * 4 / (1024 * 1024)) + 1);
    const QSize size = reader.size();
    if (size.isValid() && !PictureSizeAllowed(size.width(), size.height())) {
        d.status = OutOfMemory;
        return d;
    }
    // The logical screen, a side of 0 taken as 1.
    if (gif.size() >= 10) {
        const auto* b = reinterpret_cast<const uint8_t*>(gif.constData());
        const int w = b[6] | b[7] << 8, h = b[8] | b[9] << 8;
        if (!PictureSizeAllowed(w > 0 ? w : 1, h > 0 ? h : 1)) {
            d.status = OutOfMemory;
            return d;
        }
    }
    buffer.reading = wholeFileAtEnd;
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return d;
    if (!PictureSizeAllowed(decoded.width(), decoded.height())) {
        d.status = OutOfMemory;
        return d;
    }
    d.image = decoded.convertToFormat(decoded.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                : QImage::Format_RGB32);
    d.status = Ok;
    return d;
}

// A pixel as the picture layer reads it: opaque pictures have alpha 255.
inline QRgb Shown(const QImage& image, int x, int y) {
    const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    return image.format() == QImage::Format_RGB32 ? (p | 0xFF000000u) : p;
}

// How the decoder's result differs from the expected one (status, size, format, every
// pixel, and opaque pixels kept with alpha 255 in memory, as the layer keeps them);
// empty when it does not.
inline std::string Difference(const Decoded& ours, const Decoded& expected,
                              bool comparePixels = true) {
    char text[160];
    if (ours.status != expected.status) {
        std::snprintf(text, sizeof text, "status %d, expected %d", ours.status, expected.status);
        return text;
    }
    if (ours.status != Gdiplus::Ok)
        return {};
    const QImage& a = ours.image;
    const QImage& b = expected.image;
    if (a.size() != b.size() || a.format() != b.format()) {
        std::snprintf(text, sizeof text, "%dx%d format %d, expected %dx%d format %d", a.width(),
                      a.height(), a.format(), b.width(), b.height(), b.format());
        return text;
    }
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb raw = reinterpret_cast<const QRgb*>(a.constScanLine(y))[x];
            if (a.format() == QImage::Format_RGB32 && (raw >> 24) != 0xFF) {
                std::snprintf(text, sizeof text, "opaque pixel (%d,%d) stored as %08X", x, y, raw);
                return text;
            }
            if (comparePixels && Shown(a, x, y) != Shown(b, x, y)) {
                std::snprintf(text, sizeof text, "pixel (%d,%d) %08X, expected %08X", x, y,
                              Shown(a, x, y), Shown(b, x, y));
                return text;
            }
        }
    return {};
}

// The first frame's place as the file's structure gives it.
struct Layout {
    int screenWidth = 0, screenHeight = 0;
    int left = 0, top = 0, width = 0, height = 0;
    bool local = false, interlaced = false;
};

inline std::optional<Layout> FirstFrame(const QByteArray& gif) {
    const auto* d = reinterpret_cast<const uint8_t*>(gif.constData());
    const qsizetype n = gif.size();
    if (n < 13)
        return std::nullopt;
    Layout l;
    l.screenWidth = d[6] | d[7] << 8;
    l.screenHeight = d[8] | d[9] << 8;
    qsizetype at = 13;
    if (d[10] & 0x80)
        at += 3 * (2 << (d[10] & 7));
    while (at + 1 < n && d[at] == '!') {
        // A control or application extension's first block is read whole, even empty.
        const uint8_t label = d[at + 1];
        at += 2;
        if ((label == 0xF9 || label == 0xFF) && at < n)
            at += d[at] + 1;
        while (at < n && d[at] != 0)
            at += d[at] + 1;
        ++at;
    }
    if (at + 10 > n || d[at] != ',')
        return std::nullopt;
    l.left = d[at + 1] | d[at + 2] << 8;
    l.top = d[at + 3] | d[at + 4] << 8;
    l.width = d[at + 5] | d[at + 6] << 8;
    l.height = d[at + 7] | d[at + 8] << 8;
    l.local = (d[at + 9] & 0x80) != 0;
    l.interlaced = (d[at + 9] & 0x40) != 0;
    if (l.screenWidth == 0)
        l.screenWidth = l.left + l.width;
    if (l.screenHeight == 0)
        l.screenHeight = l.top + l.height;
    return l;
}

inline bool FullFrame(const Layout& l) {
    return l.left == 0 && l.top == 0 && l.width >= l.screenWidth && l.height >= l.screenHeight;
}

// Qt's reader fills the screen around a frame with a colour table of its own before
// reading that table (with what the memory happens to hold).
inline bool QtFillUnread(const Layout& l) {
    return l.local && !FullFrame(l);
}

// Qt's reader puts the rows of an interlaced frame in the wrong places when the frame
// has three or four rows on the screen or reaches past the screen's bottom.
inline bool QtInterlaceWrong(const Layout& l) {
    if (!l.interlaced || l.top >= l.screenHeight)
        return false;
    const int rows = std::min(l.top + l.height, l.screenHeight) - l.top;
    return rows == 3 || rows == 4 || l.top + l.height > l.screenHeight;
}

// The decoder's result against Qt's for any file: every pixel where Qt's reader is
// right, the rest but the pixels where it is not. A screen that takes a side from a
// frame beyond the limits is refused as too large, where Qt's reader may have failed
// to make it instead.
inline std::string DifferenceFromQt(const QByteArray& gif) {
    Decoded ours;
    ours.status = Gdiplus::DecodeGif(gif, ours.image);
    const std::optional<Layout> layout = FirstFrame(gif);
    const bool qtWrong = layout && (QtInterlaceWrong(*layout) || QtFillUnread(*layout));
    Decoded qt = QtReader(gif);
    if (layout && !Gdiplus::PictureSizeAllowed(layout->screenWidth, layout->screenHeight) &&
        ours.status == Gdiplus::OutOfMemory && qt.status == Gdiplus::GenericError)
        qt.status = Gdiplus::OutOfMemory;
    return Difference(ours, qt, !qtWrong);
}

} // namespace gif_reference
