// Picture files for GdipCreateBitmapFromFile: the format is told by the file's first
// bytes; JPEG goes through libjpeg's decompression interface, GIF through the layer's
// own decoder, the other raster formats through Qt's readers.
#include "GdiPlusObjects.h"

#include "vcl/BoundedRead.h"
#include "vcl/Raster.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>

#include <jpeglib.h>

namespace Gdiplus {

namespace {

// Applied to the reported size before opening and again to the bytes actually read.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;

// Keeps the decoder, its error handlers and the jump target in one block, so the error callback
// can reach the jump buffer through client_data.
struct JpegState {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. The handler must not return, so
// it jumps back into DecodeJpeg.
[[noreturn]] void JpegFail(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegState*>(info->client_data)->jump, 1);
}

// Warnings about damaged data are neither printed nor counted, and decoding goes on.
void JpegQuiet(j_common_ptr, int) {}

// Nothing with a destructor lives in this frame across setjmp: the state is on the
// heap and `image` belongs to the caller.
Status DecodeJpeg(const QByteArray& data, QImage& image, PixelFormat& format) {
    // The parentheses zero the state, so destroying the decoder is harmless even if its creation
    // fails early.
    std::unique_ptr<JpegState> holder(new JpegState());
    JpegState* const st = holder.get();
    // Fills in all default handlers, so the two replacements have to follow it. The error manager
    // must be set before the decoder is created, since creation can already report an error.
    st->info.err = jpeg_std_error(&st->errors);
    st->errors.error_exit = JpegFail;
    st->errors.emit_message = JpegQuiet;
    st->info.client_data = st;
    // Has to be armed before the first libjpeg call that can fail. After a jump the partly decoded
    // image is dropped, so the caller never receives half a picture.
    if (setjmp(st->jump) != 0) {
        jpeg_destroy_decompress(&st->info);
        image = QImage();
        return UnknownImageFormat;
    }
    jpeg_create_decompress(&st->info);
    jpeg_mem_src(&st->info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&st->info, TRUE);
    // Only the header has been read, so an oversized picture is refused before its rows are
    // allocated.
    if (!PictureSizeAllowed(st->info.image_width, st->info.image_height)) {
        jpeg_destroy_decompress(&st->info);
        return OutOfMemory;
    }
    bool cmyk = st->info.jpeg_color_space == JCS_CMYK || st->info.jpeg_color_space == JCS_YCCK;
    bool grey = st->info.num_components == 1;
    // Colour pictures are decoded straight into the rows: BGRA bytes are a QRgb in memory
    // on a little-endian machine.
    const bool direct = !cmyk && !grey && Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    // Reading the header sets a default output space and starting the decompression fixes it, so
    // the choice belongs between the two. YCCK files are also delivered as CMYK.
    st->info.out_color_space =
        cmyk ? JCS_CMYK : (grey ? JCS_GRAYSCALE : (direct ? JCS_EXT_BGRA : JCS_RGB));
    jpeg_start_decompress(&st->info);
    const int w = static_cast<int>(st->info.output_width);
    const int h = static_cast<int>(st->info.output_height);
    const int n = st->info.output_components;
    image = vcl::raster::UnclearedImage(w, h, QImage::Format_RGB32);
    if (image.isNull()) {
        jpeg_destroy_decompress(&st->info);
        return OutOfMemory;
    }
    if (direct) {
        while (st->info.output_scanline < st->info.output_height) {
            JSAMPROW out = image.scanLine(static_cast<int>(st->info.output_scanline));
            // Each call advances output_scanline, which ends the loop. A call that delivers no row
            // would otherwise repeat forever.
            if (jpeg_read_scanlines(&st->info, &out, 1) != 1) {
                jpeg_destroy_decompress(&st->info);
                image = QImage();
                return UnknownImageFormat;
            }
        }
        jpeg_finish_decompress(&st->info);
        jpeg_destroy_decompress(&st->info);
        format = PixelFormat24bppRGB;
        return Ok;
    }
    // The row buffer belongs to libjpeg's image pool and is released with the decoder, also after
    // an error jump.
    JSAMPARRAY row = (*st->info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&st->info),
                                                   JPOOL_IMAGE, static_cast<JDIMENSION>(w * n), 1);
    // Files with the Adobe marker hold inverted CMYK, so 255 already means no ink; the others are
    // turned round below.
    const bool inverted = st->info.saw_Adobe_marker;
    while (st->info.output_scanline < st->info.output_height) {
        int y = static_cast<int>(st->info.output_scanline);
        jpeg_read_scanlines(&st->info, row, 1);
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const JSAMPLE* in = row[0];
        for (int x = 0; x < w; ++x) {
            if (n == 1) {
                out[x] = qRgb(in[x], in[x], in[x]);
            } else if (cmyk) {
                int c = in[4 * x], m = in[4 * x + 1], yy = in[4 * x + 2], k = in[4 * x + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                // Scales each colour by black, both counted as absence of ink: c 255 and k 128
                // give red 255 * 128 / 255 = 128.
                out[x] = qRgb(c * k / 255, m * k / 255, yy * k / 255);
            } else {
                out[x] = qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
            }
        }
    }
    jpeg_finish_decompress(&st->info);
    jpeg_destroy_decompress(&st->info);
    format = grey ? PixelFormat8bppIndexed : PixelFormat24bppRGB;
    return Ok;
}

// Returns a name that serves both as the key compared elsewhere and as the format given to Qt's
// reader. Unknown or empty data gives null.
const char* SniffFormat(const QByteArray& d) {
    // The length is passed explicitly because the icon and TIFF signatures contain zero bytes,
    // where a string length would stop.
    auto starts = [&](const char* magic, int len) {
        return d.size() >= len && std::memcmp(d.constData(), magic, static_cast<size_t>(len)) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3))
        return "jpeg";
    if (starts("BM", 2))
        return "bmp";
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return "png";
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return "gif";
    if (starts("\0\0\1\0", 4))
        return "ico";
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return "tiff";
    return nullptr;
}

// Qt's bitmap reader gives no size before decoding; the info header has it.
QSize BitmapFileSize(const QByteArray& d) {
    auto u16 = [&](int at) {
        return static_cast<int>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
    };
    auto i32 = [&](int at) {
        return static_cast<int32_t>(static_cast<uint32_t>(u16(at)) |
                                    static_cast<uint32_t>(u16(at + 2)) << 16);
    };
    // The last field read is the height in bytes 22 to 25, so 26 bytes are enough for either
    // header kind.
    if (d.size() < 26)
        return QSize();
    int header = i32(14);
    // The 12-byte header stores its sizes as unsigned 16-bit values; the longer ones use signed
    // 32-bit values.
    if (header == 12)
        return QSize(u16(18), u16(20));
    if (d.size() < 26 || header < 40)
        return QSize();
    // A negative height marks a top-down bitmap.
    long long h = i32(22);
    // Negating in 64 bits handles the lowest value: -2147483648 becomes 2147483648 and is capped
    // at 2147483647.
    return QSize(i32(18), static_cast<int>(h < 0 ? std::min(-h, 0x7FFFFFFFLL) : h));
}

// A bitmap file whose info header has a size no bitmap has, or whose uncompressed
// rows need more bytes than follow the pixel offset, cannot be what it says.
bool BitmapFileConsistent(const QByteArray& d) {
    auto u16 = [&](qint64 at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1])
                                                                       << 8);
    };
    auto u32 = [&](qint64 at) { return u16(at) | u16(at + 2) << 16; };
    if (d.size() < 26)
        return false;
    const uint32_t header = u32(14);
    // This bound also protects the later reads: a header of at least 40 means at least 54 bytes,
    // and the furthest field ends at byte 33. A 12-byte header needs only the 26 already checked.
    if (header != 12 && (header < 40 || header > static_cast<uint64_t>(d.size()) - 14))
        return false;
    const bool core = header == 12;
    // Both branches as signed values: a negative height marks a top-down bitmap.
    const long long width = core ? static_cast<long long>(u16(18))
                                 : static_cast<long long>(static_cast<int32_t>(u32(18)));
    long long height = core ? static_cast<long long>(u16(20))
                            : static_cast<long long>(static_cast<int32_t>(u32(22)));
    if (height < 0)
        height = -height;
    const uint32_t bits = u16(core ? 24 : 28);
    const uint32_t compression = core ? 0 : u32(30);
    // BI_RGB, BI_BITFIELDS and BI_ALPHABITFIELDS keep every row whole.
    if (compression != 0 && compression != 3 && compression != 6)
        return true;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || bits == 0 ||
        bits > 32)
        return true; // the decoder refuses these itself
    // Rows are padded to four bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12. The limits
    // above keep the products small enough for 64 bits.
    const long long stride = (width * bits + 31) / 32 * 4;
    const uint32_t offset = u32(10);
    // The offset is tested first so the subtraction cannot go negative. Two rows of 12 bytes at
    // offset 54 need a file of at least 78 bytes.
    return offset <= static_cast<uint64_t>(d.size()) &&
           stride * height <= static_cast<long long>(d.size()) - offset;
}

// Works out the format to report from what Qt decoded, not from the 32-bit image finally stored.
// Icons are reported as 32-bit with alpha whatever they hold.
PixelFormat FormatOf(const char* kind, const QImage& img, const QByteArray& data) {
    if (std::strcmp(kind, "ico") == 0)
        return PixelFormat32bppARGB;
    switch (img.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return PixelFormat1bppIndexed;
    case QImage::Format_Indexed8:
        // Qt has no 4-bit image format, so the size of the colour table decides: 16 colours count
        // as 4-bit, 17 as 8-bit.
        return img.colorCount() <= 16 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
    case QImage::Format_Grayscale8:
        return PixelFormat8bppIndexed;
    case QImage::Format_RGB16:
        return PixelFormat16bppRGB565;
    case QImage::Format_RGB555:
        return PixelFormat16bppRGB555;
    case QImage::Format_RGB32:
        // A 32-bit bitmap file keeps its fourth byte; other opaque pictures are 24-bit.
        if (std::strcmp(kind, "bmp") == 0 && data.size() >= 30 &&
            static_cast<uint8_t>(data[28]) == 32)
            return PixelFormat32bppRGB;
        return PixelFormat24bppRGB;
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
        return PixelFormat48bppRGB;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return PixelFormat64bppARGB;
    default:
        return img.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    }
}

} // namespace

const char* PictureFileKind(const QByteArray& data) {
    return SniffFormat(data);
}

// Checks the file, reads it whole, identifies it by signature and passes it to the decoder for
// that kind. The file name's extension plays no part.
Status DecodePictureFile(const QString& path, QImage& image, PixelFormat& format, GUID* rawFormat) {
    QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return FileNotFound;
    if (info.size() > kMaxFileBytes)
        return OutOfMemory;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return AccessDenied;
    QByteArray data = vcl::ReadAtMost(file, kMaxFileBytes);
    // The size may have changed since it was queried, so the bytes read are measured again.
    if (data.size() > kMaxFileBytes)
        return OutOfMemory;

    const char* kind = SniffFormat(data);
    if (kind == nullptr)
        return UnknownImageFormat;
    // Set before decoding, so it can hold a value even when the call then fails.
    if (rawFormat != nullptr) {
        struct Kind {
            const char* name;
            const GUID* format;
        };
        static const Kind kKinds[] = {{"jpeg", &ImageFormatJPEG}, {"bmp", &ImageFormatBMP},
                                      {"png", &ImageFormatPNG},   {"gif", &ImageFormatGIF},
                                      {"ico", &ImageFormatIcon},  {"tiff", &ImageFormatTIFF}};
        for (const Kind& k : kKinds)
            if (std::strcmp(kind, k.name) == 0)
                *rawFormat = *k.format;
    }
    if (std::strcmp(kind, "jpeg") == 0)
        return DecodeJpeg(data, image, format);
    if (std::strcmp(kind, "gif") == 0) {
        const Status s = DecodeGif(data, image);
        if (s == Ok)
            format = PixelFormat8bppIndexed;
        return s;
    }

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind);
    reader.setAutoTransform(false);
    // The limit is in whole megabytes and the division rounds down, hence the extra one:
    // 10,000,000 pixels would take 40,000,000 bytes, giving 38 + 1.
    reader.setAllocationLimit(static_cast<int>(kMaxPixels * 4 / (1024 * 1024)) + 1);
    QSize size = std::strcmp(kind, "bmp") == 0 ? BitmapFileSize(data) : reader.size();
    // A size that is not known yet passes here; the decoded picture is measured again below.
    if (size.isValid() && !PictureSizeAllowed(size.width(), size.height()))
        return OutOfMemory;
    if (std::strcmp(kind, "bmp") == 0 && !BitmapFileConsistent(data))
        return GenericError;
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return reader.error() == QImageReader::UnsupportedFormatError ? UnknownImageFormat
                                                                      : GenericError;
    if (!PictureSizeAllowed(decoded.width(), decoded.height()))
        return OutOfMemory;
    // Has to precede the conversion, which would replace the decoded format with one of the two
    // stored ones.
    format = FormatOf(kind, decoded, data);
    image = decoded.convertToFormat(decoded.hasAlphaChannel() ? QImage::Format_ARGB32
                                                              : QImage::Format_RGB32);
    return image.isNull() ? OutOfMemory : Ok;
}

} // namespace Gdiplus
