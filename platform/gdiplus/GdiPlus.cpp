/*
 * Carries out flat GDI+ calls on QImage pixels held 32 bits each, whatever format the picture
 * reports. A picture owns its image through a shared pointer, and a graphics context either shares
 * that pointer or keeps a device context handle. Drawing calls check their arguments, resolve the
 * context to a live image, hand the work to the raster helpers and then tell the canvas it
 * changed. Opaque pictures are treated as having alpha 255, and the pixel, lock and unlock calls
 * put that alpha back. An unlock relies on the region and flags the lock before it recorded in the
 * picture.
 */
#include "GdiPlusObjects.h"

#include "vcl/BitmapSurface.h"
#include "vcl/Graphics.h"
#include "vcl/Raster.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <cstdlib>

namespace Gdiplus {

namespace {

// Startups not yet matched by a shutdown. The drawing and picture functions here do not consult
// it.
std::atomic<int> g_startCount{0};
std::atomic<ULONG_PTR> g_nextToken{1};

// Gates only what a caller may ask for. Storage is chosen separately, so a 1-bit indexed picture
// passes here and still takes 32 bits a pixel.
bool KnownFormat(PixelFormat f) {
    switch (f) {
    case PixelFormat1bppIndexed:
    case PixelFormat4bppIndexed:
    case PixelFormat8bppIndexed:
    case PixelFormat16bppGrayScale:
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat16bppARGB1555:
    case PixelFormat24bppRGB:
    case PixelFormat32bppRGB:
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB:
    case PixelFormat48bppRGB:
    case PixelFormat64bppARGB:
    case PixelFormat64bppPARGB:
        return true;
    default:
        return false;
    }
}

// The pixels of a picture are kept as 32-bit ARGB when its format carries alpha,
// else as opaque 32-bit RGB; the format itself is what GDI+ reports.
QImage::Format StoreFormat(PixelFormat f) {
    // Either flag is enough, so straight and premultiplied formats share one straight-alpha store.
    // PixelFormat24bppRGB has neither flag and becomes RGB32.
    return (f & (PixelFormatAlpha | PixelFormatPAlpha)) != 0 ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32;
}

// A span whose end still fits an int.
bool FitsInt(INT start, INT length) {
    // The sum is taken in 64 bits so it cannot wrap. Half the int range is allowed: start
    // 1,000,000,000 with length 100,000,000 ends at 1,100,000,000, above 1,073,741,823, and is
    // refused.
    long long end = static_cast<long long>(start) + length;
    return end > INT32_MIN / 2 && end < INT32_MAX / 2 && start > INT32_MIN / 2;
}

// Takes over the pixels and returns a picture the caller must release with GdipDisposeImage. The
// memory format is only a starting value; loading from a file overwrites it with the kind found
// there.
GpBitmap* NewBitmap(QImage&& pixels, PixelFormat format) {
    auto* b = new GpBitmap();
    b->rawFormat = ImageFormatMemoryBMP;
    b->pixels = std::make_shared<QImage>(std::move(pixels));
    b->format = format;
    return b;
}

// What a graphics context draws on: an image, or the surface of a live canvas.
struct Target {
    // Can be null while `gone` is false, when a canvas gives no surface. The drawing calls then
    // return Ok without painting.
    QImage* image = nullptr;
    // Set only for a context made from a device context; Finish uses it to decide whether there is
    // a canvas to notify.
    TCanvas* canvas = nullptr;
    // The handle no longer leads to a canvas, which callers report as Win32Error.
    bool gone = false;
};

// Looks the handle up anew for each drawing call, because the canvas may have gone since the
// context was made. The result holds plain pointers and is meant for that one call.
Target Resolve(GpGraphics* g) {
    Target t;
    if (g->image) {
        t.image = g->image.get();
        return t;
    }
    // Reached only when the context has no picture of its own, so a picture wins over a handle.
    t.canvas = vcl::CanvasFromDC(g->dc);
    if (t.canvas == nullptr) {
        t.gone = true;
        return t;
    }
    t.image = t.canvas->Surface();
    return t;
}

// Call after the pixels are written. A picture target has no canvas and needs no notice.
void Finish(const Target& t) {
    if (t.canvas != nullptr)
        t.canvas->Changed();
}

} // namespace

// Every check comes before the first write, so a refused startup changes neither the outputs nor
// the count.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output) {
    if (token == nullptr || input == nullptr)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    if (input->SuppressBackgroundThread && output == nullptr)
        return InvalidParameter;
    if (output != nullptr)
        *output = GdiplusStartupOutput();
    *token = g_nextToken.fetch_add(1);
    g_startCount.fetch_add(1);
    return Ok;
}

// The token is ignored: shutdowns are counted, not matched to their startups.
void GdiplusShutdown(ULONG_PTR) {
    int n = g_startCount.load();
    // A failed exchange reloads n, so the loop retries with the current count and stops at zero. A
    // surplus shutdown therefore cannot drive the count negative.
    while (n > 0 && !g_startCount.compare_exchange_weak(n, n - 1)) {
    }
}

// ---------------------------------------------------------------------------------
// Bitmaps

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap) {
    if (bitmap == nullptr)
        return InvalidParameter;
    *bitmap = nullptr;
    // The output is already null here, so each failure from this point on leaves the caller with a
    // null picture.
    if (width <= 0 || height <= 0 || !KnownFormat(format))
        return InvalidParameter;
    if (scan0 != nullptr)
        return NotImplemented; // only pictures that own their pixels are made
    // Tested before the allocation, so a refused size never asks for memory.
    if (!PictureSizeAllowed(width, height))
        return OutOfMemory;
    QImage img = vcl::raster::UnclearedImage(width, height, StoreFormat(format));
    if (img.isNull())
        return OutOfMemory;
    // Alpha pictures start fully transparent, opaque ones black with alpha 255. Opaque rows can be
    // handed out in place by a lock as ARGB, so their alpha byte has to be valid from the start.
    img.fill(img.format() == QImage::Format_ARGB32 ? 0x00000000u : 0xFF000000u);
    *bitmap = NewBitmap(std::move(img), format);
    return Ok;
}

GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) {
    if (bitmap == nullptr)
        return InvalidParameter;
    *bitmap = nullptr;
    if (filename == nullptr)
        return InvalidParameter;
    QString path = QString::fromUtf16(filename);
    // Windows separators become slashes so Qt finds the file on other platforms too: `img\a.bmp`
    // is opened as `img/a.bmp`.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QImage img;
    PixelFormat format = PixelFormat24bppRGB;
    // Filled in by the decoder once the file's kind is known, and copied to the picture only if
    // decoding succeeds.
    GUID raw = ImageFormatUndefined;
    Status s = DecodePictureFile(path, img, format, &raw);
    if (s != Ok)
        return s;
    *bitmap = NewBitmap(std::move(img), format);
    (*bitmap)->rawFormat = raw;
    return Ok;
}

GpStatus GdipLoadImageFromFile(const WCHAR* filename, GpImage** image) {
    if (image == nullptr)
        return InvalidParameter;
    // A separate variable is needed because a pointer to GpImage* cannot be passed as a pointer to
    // GpBitmap*. It stays null on failure, so the caller's output is null too.
    GpBitmap* bitmap = nullptr;
    GpStatus s = GdipCreateBitmapFromFile(filename, &bitmap);
    *image = bitmap;
    return s;
}

GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format) {
    if (image == nullptr || format == nullptr)
        return InvalidParameter;
    *format = image->rawFormat;
    return Ok;
}

GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE, GpBitmap** bitmap) {
    if (bitmap == nullptr)
        return InvalidParameter;
    *bitmap = nullptr;
    TBitmap* source = vcl::BitmapFromHandle(hbm);
    if (source == nullptr || source->Empty())
        return InvalidParameter;
    // Conversion to RGB32 drops any alpha the source had, and the palette argument is ignored. A
    // 24-bit source is reported as 24-bit, every other depth as 32-bit without alpha.
    QImage copy = source->Surface().convertToFormat(QImage::Format_RGB32);
    if (copy.isNull())
        return OutOfMemory;
    *bitmap = NewBitmap(std::move(copy), source->PixelFormat() == pf24bit ? PixelFormat24bppRGB
                                                                          : PixelFormat32bppRGB);
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
    if (image == nullptr)
        return InvalidParameter;
    // Gives up only this picture's share of the pixels; a graphics context made from it keeps them
    // alive until it is deleted.
    delete image;
    return Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
    if (image == nullptr || width == nullptr)
        return InvalidParameter;
    *width = static_cast<UINT>(image->pixels->width());
    return Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
    if (image == nullptr || height == nullptr)
        return InvalidParameter;
    *height = static_cast<UINT>(image->pixels->height());
    return Ok;
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
    if (image == nullptr || format == nullptr)
        return InvalidParameter;
    *format = image->format;
    return Ok;
}

GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) {
    if (bitmap == nullptr || color == nullptr)
        return InvalidParameter;
    const QImage& img = *bitmap->pixels;
    // Refuses negative coordinates as well as those past the last column or row, so the row access
    // below stays inside the image.
    if (!img.valid(x, y))
        return InvalidParameter;
    // Both stores use four bytes a pixel, so a row can be read as QRgb either way. The const
    // access does not detach pixels shared with another image.
    QRgb p = reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
    *color = img.format() == QImage::Format_ARGB32 ? p : (p | 0xFF000000u);
    return Ok;
}

GpStatus GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color) {
    if (bitmap == nullptr)
        return InvalidParameter;
    QImage& img = *bitmap->pixels;
    if (!img.valid(x, y))
        return InvalidParameter;
    // The writable access detaches shared pixels first, so another picture sharing them keeps its
    // own. In an opaque picture the given alpha is replaced: 0x80123456 is stored as 0xFF123456.
    reinterpret_cast<QRgb*>(img.scanLine(y))[x] =
        img.format() == QImage::Format_ARGB32 ? color : (color | 0xFF000000u);
    return Ok;
}

// Gives access in one of three ways: the picture's own rows, a buffer the caller supplies, or a
// temporary buffer. Each records the region and flags that GdipBitmapUnlockBits needs to finish
// the job.
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* lockedData) {
    if (bitmap == nullptr || lockedData == nullptr || format != PixelFormat32bppARGB ||
        (flags & (ImageLockModeRead | ImageLockModeWrite)) == 0)
        return InvalidParameter;
    // The picture has one set of lock fields, so a second lock would overwrite what the first
    // unlock depends on.
    if (bitmap->locked)
        return WrongState;
    const QImage& img = *bitmap->pixels;
    const GpRect whole{0, 0, img.width(), img.height()};
    const GpRect r = rect != nullptr ? *rect : whole;
    // The right and bottom edges are tested by subtraction because X + Width could overflow. In a
    // picture 100 wide, a width of 30 allows X up to 70. A region wider than the picture makes the
    // difference negative and fails for any X.
    if (r.Width <= 0 || r.Height <= 0 || r.X < 0 || r.Y < 0 || r.X > img.width() - r.Width ||
        r.Y > img.height() - r.Height)
        return InvalidParameter;
    uint8_t* rows = nullptr;
    const bool opaque = img.format() != QImage::Format_ARGB32;
    // For a 100 by 50 picture, the region 0, 10, 100, 20 qualifies and Scan0 points at row 10. A
    // region starting at column 1, or a narrower one, goes through a buffer.
    if (!(flags & ImageLockModeUserInputBuf) && r.X == 0 && r.Width == img.width()) {
        // Whole rows are handed out in place: the stored pixels are 32-bit ARGB already
        // (opaque ones with alpha 255), so nothing is copied. Rows only read leave
        // pixels shared with another picture shared.
        QImage& pixels = *bitmap->pixels;
        // An empty buffer together with a clear user-buffer flag is how the unlock recognises rows
        // handed out in place.
        bitmap->lockBuffer.reset();
        lockedData->Stride = static_cast<INT>(pixels.bytesPerLine());
        // A write lock detaches shared pixels before giving out the pointer. A read lock does not,
        // so its rows must not be written: the change could show in another picture.
        lockedData->Scan0 = (flags & ImageLockModeWrite)
                                ? pixels.scanLine(r.Y)
                                : const_cast<uchar*>(pixels.constScanLine(r.Y));
        lockedData->Width = static_cast<UINT>(r.Width);
        lockedData->Height = static_cast<UINT>(r.Height);
        lockedData->PixelFormat = PixelFormat32bppARGB;
        lockedData->Reserved = 0;
        bitmap->locked = true;
        bitmap->lockX = r.X;
        bitmap->lockY = r.Y;
        bitmap->lockFlags = flags;
        return Ok;
    }
    if (flags & ImageLockModeUserInputBuf) {
        // The stride must cover a whole row of 4-byte pixels, so a region 10 wide needs at least
        // 40. This also refuses negative strides.
        if (lockedData->Scan0 == nullptr || lockedData->Stride < 4 * r.Width)
            return InvalidParameter;
        rows = static_cast<uint8_t*>(lockedData->Scan0);
        bitmap->lockBuffer.reset();
    } else {
        // A failed allocation becomes a status instead of an exception. Both factors are widened
        // first so the product is not computed as an int.
        bitmap->lockBuffer.reset(new (
            std::nothrow) uint32_t[static_cast<size_t>(r.Width) * static_cast<size_t>(r.Height)]);
        if (!bitmap->lockBuffer)
            return OutOfMemory;
        rows = reinterpret_cast<uint8_t*>(bitmap->lockBuffer.get());
        lockedData->Stride = 4 * r.Width;
        lockedData->Scan0 = rows;
    }
    // A write-only lock skips this and the temporary buffer is not initialised. The caller then
    // has to write the whole region, because the unlock copies all of it back.
    if (flags & ImageLockModeRead)
        for (int y = 0; y < r.Height; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(img.constScanLine(r.Y + y)) + r.X;
            auto* out =
                reinterpret_cast<uint32_t*>(rows + static_cast<ptrdiff_t>(y) * lockedData->Stride);
            if (opaque)
                for (int x = 0; x < r.Width; ++x)
                    out[x] = in[x] | 0xFF000000u;
            else
                std::memcpy(out, in, 4 * static_cast<size_t>(r.Width));
        }
    lockedData->Width = static_cast<UINT>(r.Width);
    lockedData->Height = static_cast<UINT>(r.Height);
    lockedData->PixelFormat = PixelFormat32bppARGB;
    lockedData->Reserved = 0;
    // Reached only after the checks and any copying, so a failed lock leaves the picture unlocked.
    bitmap->locked = true;
    bitmap->lockX = r.X;
    bitmap->lockY = r.Y;
    bitmap->lockFlags = flags;
    return Ok;
}

// Size, stride and address are read from lockedData, while the position and flags come from the
// picture. The caller must therefore pass the structure as the lock filled it.
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedData) {
    if (bitmap == nullptr || lockedData == nullptr)
        return InvalidParameter;
    if (!bitmap->locked)
        return WrongState;
    bitmap->locked = false;
    if (!bitmap->lockBuffer && !(bitmap->lockFlags & ImageLockModeUserInputBuf)) {
        // Rows handed out in place: an opaque picture keeps alpha 255 whatever was written.
        QImage& img = *bitmap->pixels;
        // Pictures with alpha need nothing more, since whatever was written is already their final
        // value.
        if ((bitmap->lockFlags & ImageLockModeWrite) && img.format() != QImage::Format_ARGB32)
            for (UINT y = 0; y < lockedData->Height; ++y) {
                auto* row =
                    reinterpret_cast<QRgb*>(img.scanLine(bitmap->lockY + static_cast<int>(y)));
                for (UINT x = 0; x < lockedData->Width; ++x)
                    row[x] |= 0xFF000000u;
            }
        return Ok;
    }
    // After a read-only lock this is skipped, and changes made in the buffer are dropped.
    if (bitmap->lockFlags & ImageLockModeWrite) {
        QImage& img = *bitmap->pixels;
        const bool opaque = img.format() != QImage::Format_ARGB32;
        const auto* rows = static_cast<const uint8_t*>(lockedData->Scan0);
        for (UINT y = 0; y < lockedData->Height; ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(rows + static_cast<ptrdiff_t>(y) *
                                                                          lockedData->Stride);
            // Moves from buffer to picture coordinates: for a region at 5, 10, buffer row 2 goes
            // to picture row 12 starting at column 5.
            auto* out = reinterpret_cast<QRgb*>(img.scanLine(bitmap->lockY + static_cast<int>(y))) +
                        bitmap->lockX;
            if (opaque)
                for (UINT x = 0; x < lockedData->Width; ++x)
                    out[x] = in[x] | 0xFF000000u;
            else
                std::memcpy(out, in, 4 * static_cast<size_t>(lockedData->Width));
        }
    }
    // Freed only after the copy, which may read from it. With a caller's buffer it is already
    // empty.
    bitmap->lockBuffer.reset();
    return Ok;
}

// ---------------------------------------------------------------------------------
// Graphics contexts

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
    if (graphics == nullptr)
        return InvalidParameter;
    *graphics = nullptr;
    if (image == nullptr)
        return InvalidParameter;
    auto* g = new GpGraphics();
    // Shares the pixels rather than copying them: drawing shows in the picture, and the context
    // stays usable after the picture is disposed.
    g->image = image->pixels;
    *graphics = g;
    return Ok;
}

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
    if (graphics == nullptr)
        return InvalidParameter;
    *graphics = nullptr;
    // The canvas is looked up only to test the handle. The handle itself is stored, and Resolve
    // repeats the lookup at each drawing call.
    if (vcl::CanvasFromDC(hdc) == nullptr)
        return OutOfMemory;
    auto* g = new GpGraphics();
    g->dc = hdc;
    *graphics = g;
    return Ok;
}

GpStatus GdipCreateFromHDC2(HDC hdc, HANDLE, GpGraphics** graphics) {
    return GdipCreateFromHDC(hdc, graphics);
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
    if (graphics == nullptr)
        return InvalidParameter;
    // Releases the context alone; a canvas behind it is untouched, and a picture keeps its own
    // share of the pixels.
    delete graphics;
    return Ok;
}

// Integral rectangles and unscaled images come out the same in every smoothing mode,
// so the mode is only recorded.
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode) {
    if (graphics == nullptr || mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8)
        return InvalidParameter;
    graphics->smoothing = mode;
    return Ok;
}

GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) {
    if (graphics == nullptr || mode < InterpolationModeDefault ||
        mode > InterpolationModeHighQualityBicubic)
        return InvalidParameter;
    // Storing bilinear for the default gives the drawing code a concrete mode. There, only nearest
    // neighbour turns smoothing off.
    graphics->interpolation = mode == InterpolationModeDefault ? InterpolationModeBilinear : mode;
    return Ok;
}

// ---------------------------------------------------------------------------------
// Images

GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width,
                            INT height) {
    // Needed here although the called function checks again, because the picture's size is read
    // for the arguments.
    if (graphics == nullptr || image == nullptr)
        return InvalidParameter;
    return GdipDrawImageRectRectI(graphics, image, x, y, width, height, 0, 0,
                                  image->pixels->width(), image->pixels->height(), UnitPixel,
                                  nullptr, nullptr, nullptr);
}

// Copies part of a picture to a rectangle of the target, scaling when the sizes differ. A whole
// opaque picture bound for a canvas may be handed over outright; other cases are blitted with
// blending and an optional colour key.
GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty,
                                INT dstwidth, INT dstheight, INT srcx, INT srcy, INT srcwidth,
                                INT srcheight, GpUnit srcUnit,
                                const GpImageAttributes* imageAttributes, DrawImageAbort, void*) {
    if (graphics == nullptr || image == nullptr)
        return InvalidParameter;
    if (srcUnit != UnitPixel)
        return NotImplemented;
    // An empty source is an error, while an empty destination is accepted further down and draws
    // nothing.
    if (srcwidth <= 0 || srcheight <= 0)
        return InvalidParameter;
    if (dstwidth < 0 || dstheight < 0)
        return NotImplemented; // mirrored drawing is not needed
    // Must come before the QRect values are built, since those keep their right and bottom edges
    // as ints.
    if (!FitsInt(dstx, dstwidth) || !FitsInt(dsty, dstheight) || !FitsInt(srcx, srcwidth) ||
        !FitsInt(srcy, srcheight))
        return ValueOverflow;
    const bool keyed = imageAttributes != nullptr && imageAttributes->keyed;
    const QImage& source = *image->pixels;
    if (!graphics->image && !keyed && source.format() == QImage::Format_RGB32 && dstx == 0 &&
        dsty == 0 && srcx == 0 && srcy == 0 && dstwidth == srcwidth && dstheight == srcheight &&
        srcwidth == source.width() && srcheight == source.height()) {
        // An opaque picture drawn unscaled over a whole bitmap leaves exactly its pixels.
        TCanvas* canvas = vcl::CanvasFromDC(graphics->dc);
        // The canvas may decline, for instance because nothing here compares its size with the
        // picture's; the ordinary blit below then does the work. On success this path returns
        // early and has to send the change notice itself.
        if (canvas != nullptr && vcl::TakeCanvasPixels(canvas, source)) {
            canvas->Changed();
            return Ok;
        }
    }
    Target t = Resolve(graphics);
    if (t.gone)
        return Win32Error;
    // Comes after the test for a lost canvas, so an empty destination on such a canvas still gives
    // Win32Error.
    if (t.image == nullptr || dstwidth == 0 || dstheight == 0)
        return Ok;
    vcl::raster::ColorKey key;
    vcl::raster::BlitOptions options;
    options.blend = true;
    options.smooth = graphics->interpolation != InterpolationModeNearestNeighbor;
    if (keyed) {
        // The options keep only a pointer to this key, so it has to stay in scope until the blit
        // returns.
        key.low = imageAttributes->low;
        key.high = imageAttributes->high;
        options.key = &key;
    }
    vcl::raster::Blit(*t.image, QRect(dstx, dsty, dstwidth, dstheight), *image->pixels,
                      QRect(srcx, srcy, srcwidth, srcheight), options);
    Finish(t);
    return Ok;
}

GpStatus GdipCreateImageAttributes(GpImageAttributes** imageattr) {
    if (imageattr == nullptr)
        return InvalidParameter;
    *imageattr = new GpImageAttributes();
    return Ok;
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* imageattr) {
    if (imageattr == nullptr)
        return InvalidParameter;
    delete imageattr;
    return Ok;
}

GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* imageattr, ColorAdjustType type,
                                         BOOL enableFlag, ARGB colorLow, ARGB colorHigh) {
    if (imageattr == nullptr || type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount)
        return InvalidParameter;
    // Keys for brushes, pens or text do not touch the drawing of images.
    if (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap)
        return Ok;
    // The default and bitmap types share these fields, so the later call replaces the earlier.
    // Switching the key off still stores the colours, but drawing ignores them.
    imageattr->keyed = enableFlag != 0;
    imageattr->low = colorLow;
    imageattr->high = colorHigh;
    return Ok;
}

// ---------------------------------------------------------------------------------
// Brushes, pens and rectangles

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
    if (brush == nullptr)
        return InvalidParameter;
    auto* b = new GpSolidFill();
    b->color = color;
    *brush = b;
    return Ok;
}

GpStatus GdipDeleteBrush(GpBrush* brush) {
    if (brush == nullptr)
        return InvalidParameter;
    delete brush;
    return Ok;
}

GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) {
    // Writing the test as a negation also refuses a NaN width. The unit range keeps the index
    // inside the seven-entry table below.
    if (pen == nullptr || !(width >= 0) || unit < UnitWorld || unit > UnitMillimeter)
        return InvalidParameter;
    // Widths in physical units at 96 pixels per inch.
    static const double kPixelsPerUnit[] = {1, 1, 1, 96.0 / 72, 96.0, 96.0 / 300, 96.0 / 25.4};
    // A width of 3 points becomes 3 * 96 / 72 = 4 pixels; 1 millimetre is about 3.78 and rounds to
    // 4.
    double pixels = std::round(static_cast<double>(width) * kPixelsPerUnit[unit]);
    auto* p = new GpPen();
    p->color = color;
    // A zero width still draws one pixel. The upper limit is compared as a double before the cast,
    // so a huge or infinite width cannot overflow the int.
    p->pixels = pixels < 1 ? 1 : (pixels > kMaxSide ? kMaxSide : static_cast<int>(pixels));
    *pen = p;
    return Ok;
}

GpStatus GdipDeletePen(GpPen* pen) {
    if (pen == nullptr)
        return InvalidParameter;
    delete pen;
    return Ok;
}

GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width,
                            INT height) {
    if (graphics == nullptr || brush == nullptr)
        return InvalidParameter;
    Target t = Resolve(graphics);
    if (t.gone)
        return Win32Error;
    if (t.image == nullptr || width <= 0 || height <= 0)
        return Ok;
    QRect limit = t.image->rect();
    // The exclusive edges are summed in 64 bits and then capped: x 2147483640 with width 100 gives
    // 2147483740, passed on as 2147483647. No lower cap is needed, as the width is positive.
    long long right = static_cast<long long>(x) + width,
              bottom = static_cast<long long>(y) + height;
    vcl::raster::PaintBlended(
        *t.image,
        vcl::raster::RectMask(x, y, static_cast<int>(std::min<long long>(right, INT32_MAX)),
                              static_cast<int>(std::min<long long>(bottom, INT32_MAX)), limit),
        brush->color);
    Finish(t);
    return Ok;
}

GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height) {
    if (graphics == nullptr || pen == nullptr)
        return InvalidParameter;
    Target t = Resolve(graphics);
    if (t.gone)
        return Win32Error;
    // Zero is allowed here, unlike in the fill, because the outline of a flat rectangle is still a
    // line.
    if (t.image == nullptr || width < 0 || height < 0)
        return Ok;
    // Each side is a line of the pen's width centred on its column or row; the two
    // lines of a side lie at x and x + width.
    long long p = pen->pixels;
    // With x 10, width 20 and a pen of 3, l is 9 and r is 32. The left line covers columns 9 to 11
    // around 10, the right one 29 to 31 around 30. An even pen leans left: 2 pixels cover 9 and
    // 10.
    long long l = static_cast<long long>(x) - p / 2, t0 = static_cast<long long>(y) - p / 2;
    long long r = static_cast<long long>(x) + width - p / 2 + p;
    long long b = static_cast<long long>(y) + height - p / 2 + p;
    // The edges are worked out in 64 bits and may lie outside the int range, so they are pulled
    // just inside it before the cast.
    auto clampInt = [](long long v) {
        return static_cast<int>(
            std::max<long long>(INT32_MIN + 2LL, std::min<long long>(v, INT32_MAX - 2LL)));
    };
    QRect limit = t.image->rect();
    vcl::raster::Mask band =
        vcl::raster::RectMask(clampInt(l), clampInt(t0), clampInt(r), clampInt(b), limit);
    // The hole is the outer rectangle shrunk by the pen's width on each side. When the pen is
    // wider than the rectangle these edges cross, and the result relies on the mask then covering
    // nothing.
    vcl::raster::Mask inner = vcl::raster::RectMask(clampInt(l + p), clampInt(t0 + p),
                                                    clampInt(r - p), clampInt(b - p), limit);
    // Painting one band with the hole removed blends each pixel once. Four separate lines would
    // blend a translucent pen twice at the corners.
    band.Subtract(inner);
    vcl::raster::PaintBlended(*t.image, band, pen->color);
    Finish(t);
    return Ok;
}

// Memory from here comes from malloc and has to go back through GdipFree, not delete.
void* GdipAlloc(size_t size) {
    return std::malloc(size);
}

void GdipFree(void* ptr) {
    std::free(ptr);
}

} // namespace Gdiplus
