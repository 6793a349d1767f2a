/*
 * Turns the bytes of one .ico image into a picture behind an HICON and draws it on a canvas.
 * CreateIconFromResourceEx wraps the bytes in a small .ico file for Qt's reader, applies the AND
 * mask where needed and enters the new handle in a mutex-guarded set of live icons. DrawIcon,
 * DestroyIcon and IconSize look a handle up in that set before they touch its picture, so null or
 * an already destroyed handle gives a failure result.
 */
#include "Icons.h"

#include "Graphics.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstring>
#include <mutex>
#include <set>

struct HICON__ {
    QImage Picture;
};

namespace {
// Largest image an icon is made from; .ico images are at most 256 pixels a side.
constexpr DWORD MaxIconBytes = 4u << 20;
constexpr int MaxIconSide = 256;

// Never destroyed: icons held by static objects are destroyed after these.
std::mutex& IconsLiveMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::set<HICON>& LiveIcons() {
    static auto* icons = new std::set<HICON>;
    return *icons;
}

HICON Live(HICON icon) {
    std::lock_guard<std::mutex> lock(IconsLiveMutex());
    return LiveIcons().count(icon) != 0 ? icon : nullptr;
}

uint32_t Get32(const BYTE* p) {
    // The top byte is widened before the shift because 0x80 or more shifted by 24 would overflow a
    // signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t Get32Big(const BYTE* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

void Put16(QByteArray& a, int at, unsigned v) {
    a[at] = static_cast<char>(v & 0xFF);
    a[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// The image's own size from its PNG header or its bitmap header (whose height
// counts the colour rows and the mask rows).
bool ImageSide(const BYTE* bits, DWORD size, int& width, int& height, int& bitCount) {
    static const BYTE png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature takes 8 bytes and the IHDR length and type 8 more, so width and height end at
    // byte 24.
    if (size >= 24 && std::memcmp(bits, png, 8) == 0) {
        width = static_cast<int>(Get32Big(bits + 16));
        height = static_cast<int>(Get32Big(bits + 20));
        // 32 keeps DecodeIconImage from looking for an AND mask, which a PNG does not have.
        bitCount = 32;
    } else if (size >= 40 && Get32(bits) >= 40) {
        width = static_cast<int32_t>(Get32(bits + 4));
        // A 32 x 32 icon stores 64 here. A negative height fails the range test below.
        height = static_cast<int32_t>(Get32(bits + 8)) / 2;
        bitCount = bits[14] | (bits[15] << 8);
    } else {
        return false;
    }
    return width > 0 && height > 0 && width <= MaxIconSide && height <= MaxIconSide;
}

// Pixels whose AND-mask bit is set become transparent (a DIB without alpha).
void ApplyMask(QImage& image, const BYTE* bits, DWORD size, int bitCount) {
    const uint64_t w = static_cast<uint64_t>(image.width());
    const uint64_t h = static_cast<uint64_t>(image.height());
    const uint32_t header = Get32(bits);
    const uint32_t compression = Get32(bits + 16);
    const uint32_t used = Get32(bits + 32);
    // A used count of 0 means the full palette, 16 entries at 4 bits.
    const uint64_t palette = bitCount <= 8 ? (used != 0 ? used : 1u << bitCount) : 0;
    // With bit fields, a 40-byte header is followed by three 4-byte colour masks.
    const uint64_t masks = compression == 3 && header == 40 ? 12 : 0;
    // Rows are padded to 4 bytes: 32 pixels at 4 bits take 16 bytes, and their mask row takes 4.
    const uint64_t colourStride = (w * static_cast<uint64_t>(bitCount) + 31) / 32 * 4;
    const uint64_t maskStride = (w + 31) / 32 * 4;
    // For 32 x 32 at 4 bits this is 40 + 64 + 512 = 616, and the mask ends at 744. With fewer
    // bytes than that the image stays as decoded. The 64-bit sums cannot wrap on large header
    // values.
    const uint64_t maskOffset = header + masks + palette * 4 + colourStride * h;
    if (maskOffset + maskStride * h > size)
        return;
    for (uint64_t r = 0; r < h; ++r) {
        const BYTE* row = bits + maskOffset + maskStride * r;
        // DIB rows run bottom up, so mask row 0 belongs to the last scan line.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(h - 1 - r)));
        // The high bit is the leftmost pixel: x = 10 tests 0x20 in byte 1.
        for (uint64_t x = 0; x < w; ++x)
            if (row[x / 8] & (0x80 >> (x % 8)))
                line[x] = 0;
    }
}

// The bytes as a one-image .ico file, which Qt's icon reader decodes.
QImage DecodeIconImage(const BYTE* bits, DWORD size) {
    int width = 0, height = 0, bitCount = 0;
    if (bits == nullptr || size == 0 || size > MaxIconBytes ||
        !ImageSide(bits, size, width, height, bitCount))
        return QImage();
    // A 6-byte file header and one 16-byte directory entry; fields not set below stay zero.
    QByteArray file(22, '\0');
    Put16(file, 2, 1);
    Put16(file, 4, 1);
    // A side of 256 becomes 0, which the format reads as 256.
    file[6] = static_cast<char>(width & 0xFF);
    file[7] = static_cast<char>(height & 0xFF);
    Put16(file, 10, 1);
    // The reader takes the AND mask by the entry's bit count.
    Put16(file, 12, static_cast<unsigned>(bitCount));
    // The 32-bit length goes in as two halves, low half first.
    Put16(file, 14, size & 0xFFFF);
    Put16(file, 16, size >> 16);
    Put16(file, 18, 22);
    file.append(reinterpret_cast<const char*>(bits), static_cast<qsizetype>(size));
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // ApplyMask writes whole QRgb values, so it needs 32-bit pixels with alpha.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // A DIB without an alpha channel: its AND mask gives the transparency.
    if (bitCount < 32 && image.width() == width && image.height() == height)
        ApplyMask(image, bits, size, bitCount);
    return image;
}
} // namespace

int GetSystemMetrics(int index) {
    return index == SM_CXICON || index == SM_CYICON ? 32 : 0;
}

HICON CreateIconFromResourceEx(const BYTE* bits, DWORD size, BOOL, DWORD, int cx, int cy, UINT) {
    QImage image = DecodeIconImage(bits, size);
    if (image.isNull())
        return nullptr;
    // Both sides must be positive to scale: 32 x 0 keeps the image's own size.
    if (cx > 0 && cy > 0 && (image.width() != cx || image.height() != cy))
        image = image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The caller owns the icon until it passes the handle to DestroyIcon.
    auto* icon = new HICON__{image};
    std::lock_guard<std::mutex> lock(IconsLiveMutex());
    LiveIcons().insert(icon);
    return icon;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    TCanvas* canvas = vcl::CanvasFromDC(dc);
    HICON live = Live(icon);
    if (canvas == nullptr || live == nullptr)
        return FALSE;
    QImage* surface = canvas->Surface();
    if (surface == nullptr)
        return FALSE;
    {
        // The inner block ends the painter before the canvas is told of the change.
        QPainter painter(surface);
        painter.drawImage(x, y, live->Picture);
    }
    canvas->Changed();
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    {
        // Erasing under the lock lets one call alone reach the delete; a second call with the
        // handle finds nothing and returns FALSE.
        std::lock_guard<std::mutex> lock(IconsLiveMutex());
        if (LiveIcons().erase(icon) == 0)
            return FALSE;
    }
    delete icon;
    return TRUE;
}

bool vcl::IconSize(HICON icon, int& width, int& height) {
    // The lock is held while the size is read, so the icon cannot be deleted in between. Calling
    // Live here would lock the same non-recursive mutex twice.
    std::lock_guard<std::mutex> lock(IconsLiveMutex());
    if (LiveIcons().count(icon) == 0)
        return false;
    width = icon->Picture.width();
    height = icon->Picture.height();
    return true;
}
