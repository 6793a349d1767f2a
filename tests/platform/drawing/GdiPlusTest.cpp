// The flat GDI+ subset: statuses, exact ARGB pixels, colour keys, scaling, rectangles,
// drawing onto canvases, and picture files.
#include "DrawingTestUtil.h"
#include "JpegBytes.h"
#include "gdiplus/GdiPlusFlat.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace gdiplus_test {
using namespace Gdiplus;
using namespace drawing_test;

namespace {

// The file-opening call takes its name as UTF-16, which is also how QString stores text, so
// Chinese names pass through without loss.
std::u16string Wide(const QString& s) {
    return s.toStdU16String();
}

// A bitmap that disposes of itself.
struct Bmp {
    // Stays null after the default constructor or a failed creation, and the destructor then has
    // nothing to dispose of.
    GpBitmap* p = nullptr;
    Bmp() = default;
    // Stride 0 and null pixel data leave the allocation to the library. EXPECT records a failure
    // without stopping the test, so a test that can't go on without the bitmap must check `p`
    // itself.
    Bmp(int w, int h, PixelFormat f = PixelFormat32bppARGB) {
        EXPECT_EQ(GdipCreateBitmapFromScan0(w, h, 0, f, nullptr, &p), Ok);
    }
    ~Bmp() {
        if (p != nullptr)
            GdipDisposeImage(p);
    }
    // A copy would hold the same pointer, and both destructors would dispose of one bitmap.
    Bmp(const Bmp&) = delete;
    Bmp& operator=(const Bmp&) = delete;
    // The marker value is returned if the read fails without writing, so a refused read isn't
    // mistaken for a cleared pixel. The coordinates are added to the failure message.
    ARGB Get(int x, int y) const {
        ARGB c = 0xDEADBEEF;
        EXPECT_EQ(GdipBitmapGetPixel(p, x, y, &c), Ok) << x << "," << y;
        return c;
    }
    void Set(int x, int y, ARGB c) { EXPECT_EQ(GdipBitmapSetPixel(p, x, y, c), Ok); }
    // Sets pixel by pixel, so the bitmap's format applies: an opaque format drops the alpha of
    // `c`. If a size query fails, its zero remains and the loop does nothing.
    void Fill(ARGB c) {
        UINT w = 0, h = 0;
        GdipGetImageWidth(p, &w);
        GdipGetImageHeight(p, &h);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                Set(static_cast<int>(x), static_cast<int>(y), c);
    }
};

// Owns one drawing context, made either from a picture or from a device context; the argument's
// type picks the constructor. Declared after its bitmap, it is destroyed before it, since locals
// go in reverse order.
struct Graphics {
    GpGraphics* g = nullptr;
    explicit Graphics(GpImage* image) { EXPECT_EQ(GdipGetImageGraphicsContext(image, &g), Ok); }
    explicit Graphics(HDC dc) { EXPECT_EQ(GdipCreateFromHDC(dc, &g), Ok); }
    ~Graphics() {
        if (g != nullptr)
            GdipDeleteGraphics(g);
    }
    // One owner per context, for the same reason as with `Bmp`: a copy would delete it twice.
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
};

// A JPEG of flat colour blocks.
QByteArray MakeJpeg(int w, int h, bool grey) {
    return jpeg_bytes::Compress(w, h, grey, 95, [w, h, grey](int x, int y, unsigned char* c) {
        const bool left = x < w / 2, top = y < h / 2;
        if (grey) {
            // A grey picture has one component per pixel, so only c[0] is written.
            c[0] = left ? 230 : 20;
            return;
        }
        // Red tells left from right, green tells top from bottom, and blue is 32 in the top-left
        // and bottom-right blocks. In a 32 x 16 picture, pixel (2, 2) is left and top: 240, 200,
        // 32.
        c[0] = left ? 240 : 16;
        c[1] = top ? 200 : 40;
        c[2] = left == top ? 32 : 224;
    });
}

// libjpeg's own reading of the same bytes, as opaque ARGB.
std::vector<ARGB> ReadJpegDirect(const QByteArray& data, int& w, int& h) {
    jpeg_bytes::Decoded d = jpeg_bytes::Decompress(data);
    w = d.w;
    h = d.h;
    return d.px;
}

// ASSERT needs a void function and returns from this helper only, so after a failed open the
// calling test still runs on. The QFile destructor closes the file, so its bytes are written out
// before the caller loads it.
void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The temporary string from Wide lives until the end of the full expression, so the pointer from
// c_str() stays valid throughout the call.
Status Load(const QString& path, GpBitmap** out) {
    return GdipCreateBitmapFromFile(Wide(path).c_str(), out);
}

} // namespace

TEST(GdiPlus, StartupIsCountedAndImagesOutliveShutdown) {
    GdiplusStartupInput input;
    // Two separate tokens are needed because the second start overlaps the first.
    ULONG_PTR t1 = 0, t2 = 0;
    ASSERT_EQ(GdiplusStartup(&t1, &input, nullptr), Ok);
    Bmp bmp(2, 2);
    bmp.Set(1, 1, 0x80F8FCF8);
    ASSERT_EQ(GdiplusStartup(&t2, &input, nullptr), Ok);
    EXPECT_NE(t1, t2);
    GdiplusShutdown(t2);
    GdiplusShutdown(t2); // the caller keeps one token in one variable
    GdiplusShutdown(t1); // more stops than starts do no harm
    // Two starts have been met by three stops, yet the bitmap made in between still has its pixel.
    // Creating and writing a new bitmap afterwards must work too.
    EXPECT_EQ(bmp.Get(1, 1), 0x80F8FCF8u);
    Bmp later(3, 3);
    later.Set(0, 0, 0x12345678);
    EXPECT_EQ(later.Get(0, 0), 0x12345678u);

    // Version 2 is refused with a status of its own, and a null token pointer counts as a bad
    // parameter.
    GdiplusStartupInput v2;
    v2.GdiplusVersion = 2;
    EXPECT_EQ(GdiplusStartup(&t1, &v2, nullptr), UnsupportedGdiplusVersion);
    EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
}

// Pins the numeric values, so reordering the enumerators fails here even though code that uses the
// names would still compile.
TEST(GdiPlus, StatusValues) {
    EXPECT_EQ(Ok, 0);
    EXPECT_EQ(GenericError, 1);
    EXPECT_EQ(InvalidParameter, 2);
    EXPECT_EQ(OutOfMemory, 3);
    EXPECT_EQ(FileNotFound, 10);
    EXPECT_EQ(UnknownImageFormat, 13);
    // The second-lowest byte is the number of bits per pixel: 0x20 is 32 here, and 0x18 is 24 in
    // the next value.
    EXPECT_EQ(PixelFormat32bppARGB, 0x26200A);
    EXPECT_EQ(PixelFormat24bppRGB, 0x21808);
}

TEST(GdiPlus, NewBitmapsAreClearedAndKeepTheirFormat) {
    const PixelFormat formats[] = {
        PixelFormat1bppIndexed,    PixelFormat4bppIndexed, PixelFormat8bppIndexed,
        PixelFormat16bppGrayScale, PixelFormat16bppRGB555, PixelFormat16bppRGB565,
        PixelFormat16bppARGB1555,  PixelFormat24bppRGB,    PixelFormat32bppRGB,
        PixelFormat32bppARGB,      PixelFormat32bppPARGB,  PixelFormat48bppRGB,
        PixelFormat64bppARGB,      PixelFormat64bppPARGB,
    };
    for (PixelFormat f : formats) {
        Bmp bmp(3, 2, f);
        // The constructor only records a failure, so the test stops here before it uses a null
        // bitmap.
        ASSERT_NE(bmp.p, nullptr) << std::hex << f;
        PixelFormat got = 0;
        EXPECT_EQ(GdipGetImagePixelFormat(bmp.p, &got), Ok);
        EXPECT_EQ(got, f);
        UINT w = 0, h = 0;
        EXPECT_EQ(GdipGetImageWidth(bmp.p, &w), Ok);
        EXPECT_EQ(GdipGetImageHeight(bmp.p, &h), Ok);
        EXPECT_EQ(w, 3u);
        EXPECT_EQ(h, 2u);
        // Premultiplied formats count as having alpha too. With alpha a new bitmap reads as
        // transparent, 0x00000000; without it, for example in 24bppRGB, the same cleared memory
        // reads as opaque black.
        bool alpha = (f & (PixelFormatAlpha | PixelFormatPAlpha)) != 0;
        EXPECT_EQ(bmp.Get(2, 1), alpha ? 0x00000000u : 0xFF000000u) << std::hex << f;
    }
}

TEST(GdiPlus, BadBitmapRequests) {
    // Starts as a non-null dummy, so the null check below proves that the failing call itself
    // cleared the output.
    GpBitmap* b = reinterpret_cast<GpBitmap*>(1);
    EXPECT_EQ(GdipCreateBitmapFromScan0(0, 5, 0, PixelFormat32bppARGB, nullptr, &b),
              InvalidParameter);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(GdipCreateBitmapFromScan0(5, -1, 0, PixelFormat32bppARGB, nullptr, &b),
              InvalidParameter);
    EXPECT_EQ(GdipCreateBitmapFromScan0(5, 5, 0, 0x12345, nullptr, &b), InvalidParameter);
    EXPECT_EQ(GdipCreateBitmapFromScan0(5, 5, 0, PixelFormatMax, nullptr, &b), InvalidParameter);
    // Each side is a valid int, but 40000 x 40000 x 4 is 6.4 billion bytes, more than 32 bits can
    // count. The status is therefore OutOfMemory and not InvalidParameter.
    EXPECT_EQ(GdipCreateBitmapFromScan0(40000, 40000, 0, PixelFormat32bppARGB, nullptr, &b),
              OutOfMemory);
    EXPECT_EQ(GdipCreateBitmapFromScan0(5, 5, 0, PixelFormat32bppARGB, nullptr, nullptr),
              InvalidParameter);
    EXPECT_EQ(GdipDisposeImage(nullptr), InvalidParameter);
    UINT w = 0;
    EXPECT_EQ(GdipGetImageWidth(nullptr, &w), InvalidParameter);
}

TEST(GdiPlus, ArgbPixelsRoundTripExactly) {
    Bmp bmp(4, 4);
    // Low alphas are the hard case: stored premultiplied, 0x01020304 would lose its colour, since
    // 2 * 1 / 255 rounds to 0. Getting it back exactly requires straight alpha.
    const ARGB values[] = {0x80F8FCF8, 0x00000000, 0x01020304, 0xFFFFFFFF, 0x7F030103, 0x02030103};
    int i = 0;
    for (ARGB v : values) {
        // The six values fill row 0 and then the first two columns of row 1; i = 4 gives (0, 1).
        bmp.Set(i % 4, i / 4, v);
        EXPECT_EQ(bmp.Get(i % 4, i / 4), v) << std::hex << v;
        ++i;
    }
    // An opaque format keeps the colour and drops the alpha.
    Bmp rgb(2, 1, PixelFormat24bppRGB);
    rgb.Set(0, 0, 0x80123456);
    EXPECT_EQ(rgb.Get(0, 0), 0xFF123456u);
}

TEST(GdiPlus, PixelAccessOutsideIsRefused) {
    Bmp bmp(3, 2);
    // Refused reads must leave the output alone, which the check for this value after the calls
    // proves. In the 3 x 2 bitmap, x = 3 and y = 2 are the first positions outside.
    ARGB c = 0x11111111;
    EXPECT_EQ(GdipBitmapGetPixel(bmp.p, 3, 0, &c), InvalidParameter);
    EXPECT_EQ(GdipBitmapGetPixel(bmp.p, 0, -1, &c), InvalidParameter);
    EXPECT_EQ(GdipBitmapSetPixel(bmp.p, -1, 0, 0), InvalidParameter);
    EXPECT_EQ(GdipBitmapSetPixel(bmp.p, 0, 2, 0), InvalidParameter);
    EXPECT_EQ(c, 0x11111111u);
    EXPECT_EQ(GdipBitmapGetPixel(nullptr, 0, 0, &c), InvalidParameter);
}

TEST(GdiPlus, UnscaledDrawBlendsExactlyByAlpha) {
    Bmp src(3, 1);
    src.Set(0, 0, 0x80F8FCF8); // half transparent onto transparent: unchanged
    src.Set(1, 0, 0x00123456); // fully transparent: target unchanged
    src.Set(2, 0, 0xFF102030); // opaque: replaces
    Bmp dst(3, 1);
    // Column 0 stays transparent; the other two get green, so a kept pixel can be told from a
    // replaced one.
    dst.Set(1, 0, 0xFF00FF00);
    dst.Set(2, 0, 0xFF00FF00);
    Graphics g(dst.p);
    EXPECT_EQ(GdipDrawImageRectI(g.g, src.p, 0, 0, 3, 1), Ok);
    EXPECT_EQ(dst.Get(0, 0), 0x80F8FCF8u);
    EXPECT_EQ(dst.Get(1, 0), 0xFF00FF00u);
    EXPECT_EQ(dst.Get(2, 0), 0xFF102030u);
    // Half white over opaque black: opaque mid grey.
    Bmp half(1, 1), black(1, 1);
    half.Set(0, 0, 0x80FFFFFF);
    black.Set(0, 0, 0xFF000000);
    Graphics gb(black.p);
    EXPECT_EQ(GdipDrawImageRectI(gb.g, half.p, 0, 0, 1, 1), Ok);
    // 0x80 is 128: white adds 255 * 128 / 255 = 128 to each channel and black adds 0. The alpha
    // becomes 128 + 255 * 127 / 255 = 255.
    EXPECT_EQ(black.Get(0, 0), 0xFF808080u);
}

TEST(GdiPlus, KeyedDrawSkipsKeyColourWhateverItsAlpha) {
    Bmp src(5, 1);
    src.Set(0, 0, 0xFF030103);
    src.Set(1, 0, 0x00030103);
    src.Set(2, 0, 0x80030103);
    src.Set(3, 0, 0x02030103);
    src.Set(4, 0, 0xFF030104); // blue one step off: drawn
    Bmp dst(6, 2);
    dst.Fill(0xFF00FF00);
    GpImageAttributes* attr = nullptr;
    ASSERT_EQ(GdipCreateImageAttributes(&attr), Ok);
    // Low and high bound are equal, so exactly one colour is keyed. The bound's alpha of 0x02
    // plays no part: source pixels with alpha FF, 00, 80 and 02 are all skipped.
    ASSERT_EQ(
        GdipSetImageAttributesColorKeys(attr, ColorAdjustTypeDefault, 1, 0x02030103, 0x02030103),
        Ok);
    Graphics g(dst.p);
    // Destination comes first, then source. Source column x lands on column x + 1 of row 1, so the
    // near miss in column 4 arrives at 5 and column 0 is never touched.
    EXPECT_EQ(GdipDrawImageRectRectI(g.g, src.p, 1, 1, 5, 1, 0, 0, 5, 1, UnitPixel, attr, nullptr,
                                     nullptr),
              Ok);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dst.Get(x + 1, 1), 0xFF00FF00u) << x;
    EXPECT_EQ(dst.Get(5, 1), 0xFF030104u);
    EXPECT_EQ(dst.Get(0, 1), 0xFF00FF00u);
    // A disabled key draws everything.
    ASSERT_EQ(GdipSetImageAttributesColorKeys(attr, ColorAdjustTypeDefault, 0, 0, 0), Ok);
    EXPECT_EQ(GdipDrawImageRectRectI(g.g, src.p, 1, 0, 5, 1, 0, 0, 5, 1, UnitPixel, attr, nullptr,
                                     nullptr),
              Ok);
    EXPECT_EQ(dst.Get(1, 0), 0xFF030103u);
    EXPECT_EQ(GdipDisposeImageAttributes(attr), Ok);
}

TEST(GdiPlus, KeyRangeComparesEachChannel) {
    Bmp src(3, 1);
    src.Set(0, 0, 0xFF102030);
    src.Set(1, 0, 0xFF182034);
    src.Set(2, 0, 0xFF202040); // blue above the range
    Bmp dst(3, 1);
    GpImageAttributes* attr = nullptr;
    ASSERT_EQ(GdipCreateImageAttributes(&attr), Ok);
    // Red may run from 10 to 20 and blue from 30 to 38, in hex, while green must be 20. Pixel 1
    // (18, 20, 34) is inside on all three and is skipped; pixel 2 fails on blue alone, and that is
    // enough to draw it.
    GdipSetImageAttributesColorKeys(attr, ColorAdjustTypeBitmap, 1, 0x00102030, 0x00202038);
    Graphics g(dst.p);
    GdipDrawImageRectRectI(g.g, src.p, 0, 0, 3, 1, 0, 0, 3, 1, UnitPixel, attr, nullptr, nullptr);
    // The target starts transparent, so 0 means that the pixel was skipped.
    EXPECT_EQ(dst.Get(0, 0), 0u);
    EXPECT_EQ(dst.Get(1, 0), 0u);
    EXPECT_EQ(dst.Get(2, 0), 0xFF202040u);
    GdipDisposeImageAttributes(attr);
}

TEST(GdiPlus, NearestNeighbourDoublingAndHalvingAreExact) {
    Bmp src(4, 4);
    // Every source pixel gets a colour of its own, so a wrong row or column shows up. For example,
    // (3, 2) becomes 0xFFC08011.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src.Set(x, y,
                    0xFF000000u | static_cast<ARGB>(x * 0x40) << 16 |
                        static_cast<ARGB>(y * 0x40) << 8 | 0x11);
    Bmp big(8, 8), small(2, 2);
    {
        // The inner block deletes the context before the pixels are read back.
        Graphics g(big.p);
        ASSERT_EQ(GdipSetInterpolationMode(g.g, InterpolationModeNearestNeighbor), Ok);
        ASSERT_EQ(GdipSetSmoothingMode(g.g, SmoothingModeNone), Ok);
        EXPECT_EQ(GdipDrawImageRectI(g.g, src.p, 0, 0, 8, 8), Ok);
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(big.Get(x, y), src.Get(x / 2, y / 2)) << x << "," << y;
    {
        Graphics g(small.p);
        GdipSetInterpolationMode(g.g, InterpolationModeNearestNeighbor);
        // Destination column 0 covers source columns 0 and 1, with its centre at (0 + 0.5) * 2 =
        // 1.0, which falls in column 1; column 1 has its centre at 3.0. Hence the 2 * x + 1 in the
        // check.
        EXPECT_EQ(GdipDrawImageRectI(g.g, src.p, 0, 0, 2, 2), Ok);
    }
    // Each destination pixel takes the source pixel under its centre.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(small.Get(x, y), src.Get(2 * x + 1, 2 * y + 1)) << x << "," << y;
}

TEST(GdiPlus, DefaultInterpolationSmoothsScaledDrawing) {
    Bmp src(2, 1);
    src.Set(0, 0, 0xFF000000);
    src.Set(1, 0, 0xFFFFFFFF);
    Bmp dst(8, 1);
    Graphics g(dst.p);
    EXPECT_EQ(GdipDrawImageRectI(g.g, src.p, 0, 0, 8, 1), Ok);
    // No interpolation mode is set here. Picking the nearest pixel could only give blue bytes of
    // 0x00 or 0xFF, so one value in between proves smoothing. The exact values are left open.
    bool mixed = false;
    for (int x = 0; x < 8; ++x) {
        ARGB c = dst.Get(x, 0);
        mixed |= (c & 0xFF) != 0 && (c & 0xFF) != 0xFF;
    }
    EXPECT_TRUE(mixed);
}

TEST(GdiPlus, SourceRectangleAndClipping) {
    Bmp src(20, 1);
    // Column x holds the value x + 1, which names its column and is never 0, so a drawn pixel
    // can't be taken for a cleared one.
    for (int x = 0; x < 20; ++x)
        src.Set(x, 0, 0xFF000000u | static_cast<ARGB>(x + 1));
    Bmp dst(100, 1);
    Graphics g(dst.p);
    // Drawn at x = -5: source columns 5 to 19 land on 0 to 14.
    EXPECT_EQ(GdipDrawImageRectRectI(g.g, src.p, -5, 0, 20, 1, 0, 0, 20, 1, UnitPixel, nullptr,
                                     nullptr, nullptr),
              Ok);
    // Destination x shows source column x + 5, whose value is x + 6: 6 at column 0 and 20 at
    // column 14. Column 15 is past the picture's end and stays cleared.
    for (int x = 0; x < 15; ++x)
        EXPECT_EQ(dst.Get(x, 0), 0xFF000000u | static_cast<ARGB>(x + 6)) << x;
    EXPECT_EQ(dst.Get(15, 0), 0u);
    // Cut at a right edge given by the source width.
    Bmp cut(10, 1);
    Graphics gc(cut.p);
    // Source columns 4 to 6 go to 2 to 4 and carry the values 5 to 7. Column 5 must stay empty
    // although the source has more pixels to its right.
    EXPECT_EQ(GdipDrawImageRectRectI(gc.g, src.p, 2, 0, 3, 1, 4, 0, 3, 1, UnitPixel, nullptr,
                                     nullptr, nullptr),
              Ok);
    EXPECT_EQ(cut.Get(2, 0), 0xFF000005u);
    EXPECT_EQ(cut.Get(4, 0), 0xFF000007u);
    EXPECT_EQ(cut.Get(5, 0), 0u);
    // The source width is 0 here, which is refused and not treated as an empty draw.
    EXPECT_EQ(GdipDrawImageRectRectI(gc.g, src.p, 0, 0, 3, 1, 0, 0, 0, 1, UnitPixel, nullptr,
                                     nullptr, nullptr),
              InvalidParameter);
    EXPECT_EQ(GdipDrawImageRectI(nullptr, src.p, 0, 0, 1, 1), InvalidParameter);
}

TEST(GdiPlus, RectanglesFillAndOutline) {
    Bmp bmp(12, 12);
    GpSolidFill* brush = nullptr;
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFF0000FF, &brush), Ok);
    ASSERT_EQ(GdipCreatePen1(0xFFFF0000, 1.0f, UnitWorld, &pen), Ok);
    Graphics g(bmp.p);
    // A fill leaves out its far edge: from 1 with size 6 it covers 1 to 6 both ways, 36 pixels,
    // and (7, 7) stays clear.
    EXPECT_EQ(GdipFillRectangleI(g.g, brush, 1, 1, 6, 6), Ok);
    int filled = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            filled += bmp.Get(x, y) == 0xFF0000FFu;
    EXPECT_EQ(filled, 36);
    EXPECT_EQ(bmp.Get(6, 6), 0xFF0000FFu);
    EXPECT_EQ(bmp.Get(7, 7), 0u);
    // An outline of (2, 3, 5, 4) runs along columns 2 and 7, rows 3 and 7.
    Bmp frame(12, 12);
    Graphics gf(frame.p);
    EXPECT_EQ(GdipDrawRectangleI(gf.g, pen, 2, 3, 5, 4), Ok);
    int red = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            red += frame.Get(x, y) == 0xFFFF0000u;
    // Two full rows of six pixels, columns 2 to 7, plus two sides of three pixels, rows 4 to 6, so
    // that no corner is counted twice. Unlike a fill, the outline includes the column at x + width
    // and the row at y + height.
    EXPECT_EQ(red, 2 * 6 + 2 * 3);
    EXPECT_EQ(frame.Get(7, 7), 0xFFFF0000u);
    EXPECT_EQ(frame.Get(2, 3), 0xFFFF0000u);
    EXPECT_EQ(frame.Get(4, 5), 0u);
    EXPECT_EQ(frame.Get(8, 7), 0u);
    EXPECT_EQ(GdipDeleteBrush(brush), Ok);
    EXPECT_EQ(GdipDeletePen(pen), Ok);
}

TEST(GdiPlus, SelectionHandleCoversSixColumns) {
    // The top-middle handle of a 12-pixel-wide object at L = 10: L + 3 to L + 8.
    Bmp page(40, 20);
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFF123456, &brush), Ok);
    Graphics g(page.p);
    int L = 10, W = 12;
    // The left edge is 10 + 6 - 3 = 13, and six columns reach 18. The checks look at both end
    // columns and at the clear column on either side of them.
    GdipFillRectangleI(g.g, brush, L + W / 2 - 3, 0, 6, 6);
    EXPECT_EQ(page.Get(L + 2, 0), 0u);
    EXPECT_EQ(page.Get(L + 3, 0), 0xFF123456u);
    EXPECT_EQ(page.Get(L + 8, 5), 0xFF123456u);
    EXPECT_EQ(page.Get(L + 9, 0), 0u);
    GdipDeleteBrush(brush);
}

TEST(GdiPlus, DrawingOnACanvasThroughItsDeviceContext) {
    TBitmap bmp;
    Prepare(bmp, 10, 10, clWhite);
    int changes = 0;
    // Drawing through the device context bypasses the canvas's own methods, yet the bitmap must
    // still report that it changed.
    bmp.OnChange = [&](TObject*) { ++changes; };
    Graphics g(bmp.Canvas()->Handle());
    GpSolidFill* opaque = nullptr;
    GpSolidFill* half = nullptr;
    GdipCreateSolidFill(0xFF0000FF, &opaque);
    GdipCreateSolidFill(0x80FF0000, &half);
    EXPECT_EQ(GdipFillRectangleI(g.g, opaque, 0, 0, 2, 2), Ok);
    EXPECT_EQ(bmp.Canvas()->Pixels[1][1], clBlue);
    EXPECT_EQ(GdipFillRectangleI(g.g, half, 5, 5, 1, 1), Ok);
    // At alpha 128 over white, green and blue keep 255 * 127 / 255 = 127, while red gets 128 + 127
    // = 255.
    EXPECT_EQ(bmp.Canvas()->Pixels[5][5], RGB(255, 127, 127));
    // Only a lower bound, one report for each of the two fills; more notifications are allowed.
    EXPECT_GE(changes, 2);
    // A picture drawn through the context, keyed.
    Bmp pic(2, 1);
    pic.Set(0, 0, 0xFF030103);
    pic.Set(1, 0, 0xFF00FF00);
    GpImageAttributes* attr = nullptr;
    GdipCreateImageAttributes(&attr);
    GdipSetImageAttributesColorKeys(attr, ColorAdjustTypeDefault, 1, 0x02030103, 0x02030103);
    // The key colour is in the first picture pixel, so column 7 keeps the white canvas and only
    // column 8 is painted.
    EXPECT_EQ(GdipDrawImageRectRectI(g.g, pic.p, 7, 0, 2, 1, 0, 0, 2, 1, UnitPixel, attr, nullptr,
                                     nullptr),
              Ok);
    EXPECT_EQ(bmp.Canvas()->Pixels[7][0], clWhite);
    EXPECT_EQ(bmp.Canvas()->Pixels[8][0], clLime);
    GdipDisposeImageAttributes(attr);
    GdipDeleteBrush(opaque);
    GdipDeleteBrush(half);

    GpGraphics* g2 = nullptr;
    // The variant with a device handle accepts null for it.
    EXPECT_EQ(GdipCreateFromHDC2(bmp.Canvas()->Handle(), nullptr, &g2), Ok);
    EXPECT_EQ(GdipDeleteGraphics(g2), Ok);
}

TEST(GdiPlus, StaleDeviceContextIsRefused) {
    GpGraphics* g = nullptr;
    // Declared outside the block so that the handle value outlives the bitmap it came from.
    HDC dc;
    {
        TBitmap bmp;
        Prepare(bmp, 4, 4, clWhite);
        dc = bmp.Canvas()->Handle();
        ASSERT_EQ(GdipCreateFromHDC(dc, &g), Ok);
    }
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xFF0000FF, &brush);
    // The context was made while the bitmap lived. Its use after the bitmap's end must come back
    // as a status and must not touch the freed canvas.
    EXPECT_EQ(GdipFillRectangleI(g, brush, 0, 0, 2, 2), Win32Error);
    // The context has an owner of its own, so it still has to be deleted although its target is
    // gone.
    GdipDeleteGraphics(g);
    GpGraphics* again = nullptr;
    // Any failure will do here, but the output has to be null.
    EXPECT_NE(GdipCreateFromHDC(dc, &again), Ok);
    EXPECT_EQ(again, nullptr);
    GdipDeleteBrush(brush);
}

TEST(GdiPlus, ContextOutlivingItsImageIsHarmless) {
    GpBitmap* b = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, &b), Ok);
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(b, &g), Ok);
    // Disposing of the picture first is the point of the test: the context must still be able to
    // draw, and each of the two is released separately.
    GdipDisposeImage(b);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xFF0000FF, &brush);
    EXPECT_EQ(GdipFillRectangleI(g, brush, 0, 0, 2, 2), Ok);
    GdipDeleteBrush(brush);
    GdipDeleteGraphics(g);
}

TEST(GdiPlus, BitmapFromHBitmapCopiesTheCanvas) {
    TBitmap bmp;
    Prepare(bmp, 3, 2, clWhite);
    // The key has the same red and blue byte, so it reads alike in TColor, which keeps red in the
    // low byte, and in ARGB. The pixel at (2, 1) has three different bytes and would expose a swap
    // of red and blue.
    bmp.Canvas()->Pixels[0][0] = 0x030103;
    bmp.Canvas()->Pixels[2][1] = RGB(0x12, 0x34, 0x56);
    GpBitmap* gb = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromHBITMAP(bmp.Handle(), bmp.Palette(), &gb), Ok);
    PixelFormat f = 0;
    GdipGetImagePixelFormat(gb, &f);
    EXPECT_EQ(f, PixelFormat24bppRGB);
    ARGB c = 0;
    GdipBitmapGetPixel(gb, 2, 1, &c);
    EXPECT_EQ(c, 0xFF123456u);
    // Keyed into a transparent ARGB picture: the key colour stays transparent.
    Bmp argb(3, 2);
    GpImageAttributes* attr = nullptr;
    GdipCreateImageAttributes(&attr);
    GdipSetImageAttributesColorKeys(attr, ColorAdjustTypeDefault, 1, 0x02030103, 0x02030103);
    {
        Graphics g(argb.p);
        GdipDrawImageRectRectI(g.g, gb, 0, 0, 3, 2, 0, 0, 3, 2, UnitPixel, attr, nullptr, nullptr);
    }
    // The draw skipped the key pixel, so the transparent target shows through as 0; white and the
    // third colour arrive opaque.
    EXPECT_EQ(argb.Get(0, 0), 0u);
    EXPECT_EQ(argb.Get(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(argb.Get(2, 1), 0xFF123456u);
    GdipDisposeImageAttributes(attr);
    // Released before `gb` is used again for the second bitmap, which would otherwise leak the
    // first.
    GdipDisposeImage(gb);

    // A 32-bit canvas bitmap is reported as 32bppRGB, without alpha, and not as ARGB.
    bmp.SetPixelFormat(pf32bit);
    ASSERT_EQ(GdipCreateBitmapFromHBITMAP(bmp.Handle(), nullptr, &gb), Ok);
    GdipGetImagePixelFormat(gb, &f);
    EXPECT_EQ(f, PixelFormat32bppRGB);
    GdipDisposeImage(gb);

    // A bitmap that was never given a size has no pixels to copy, and its handle is refused in the
    // same way as a null one.
    TBitmap empty;
    EXPECT_EQ(GdipCreateBitmapFromHBITMAP(empty.Handle(), nullptr, &gb), InvalidParameter);
    EXPECT_EQ(GdipCreateBitmapFromHBITMAP(nullptr, nullptr, &gb), InvalidParameter);
}

TEST(GdiPlus, PenWidthsAndUnits) {
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(0xFF000000, 3.0f, UnitPixel, &pen), Ok);
    Bmp bmp(20, 20);
    Graphics g(bmp.p);
    EXPECT_EQ(GdipDrawRectangleI(g.g, pen, 5, 5, 10, 10), Ok);
    // Three pixels centred on column 5.
    EXPECT_EQ(bmp.Get(4, 10), 0xFF000000u);
    // Width 3 gives one column on each side of the line: 4, 5 and 6 are painted, while 3 and 7
    // stay clear.
    EXPECT_EQ(bmp.Get(6, 10), 0xFF000000u);
    EXPECT_EQ(bmp.Get(3, 10), 0u);
    EXPECT_EQ(bmp.Get(7, 10), 0u);
    GdipDeletePen(pen);
    // A negative width and a unit outside the enumeration are refused at creation, before anything
    // is drawn.
    EXPECT_EQ(GdipCreatePen1(0xFF000000, -1.0f, UnitPixel, &pen), InvalidParameter);
    EXPECT_EQ(GdipCreatePen1(0xFF000000, 1.0f, static_cast<Unit>(9), &pen), InvalidParameter);
}

TEST(GdiPlus, AllocAndFree) {
    void* p = GdipAlloc(64);
    ASSERT_NE(p, nullptr);
    // Writes all 64 bytes, so a block smaller than requested can show up under a memory checker.
    std::memset(p, 0xAB, 64);
    GdipFree(p);
}

// ---------------------------------------------------------------------------------
// Files

TEST(GdiPlusFile, JpegDecodesThroughLibjpeg) {
    QTemporaryDir dir;
    for (bool grey : {false, true}) {
        QByteArray jpeg = MakeJpeg(32, 16, grey);
        // The two runs also cover both usual file extensions.
        QString path = dir.filePath(grey ? "grey.jpg" : "colour.jpeg");
        WriteFile(path, jpeg);
        GpBitmap* b = nullptr;
        ASSERT_EQ(Load(path, &b), Ok) << grey;
        UINT w = 0, h = 0;
        GdipGetImageWidth(b, &w);
        GdipGetImageHeight(b, &h);
        EXPECT_EQ(w, 32u);
        EXPECT_EQ(h, 16u);
        PixelFormat f = 0;
        GdipGetImagePixelFormat(b, &f);
        // A grey JPEG comes back as an indexed 8-bit picture, a colour one as 24-bit.
        EXPECT_EQ(f, grey ? PixelFormat8bppIndexed : PixelFormat24bppRGB);
        // The same pixels as libjpeg's own reading of the bytes.
        int dw = 0, dh = 0;
        std::vector<ARGB> direct = ReadJpegDirect(jpeg, dw, dh);
        // Guards the index y * 32 + x below; a short result would otherwise be read past its end.
        ASSERT_EQ(direct.size(), 32u * 16u);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                ARGB c = 0;
                GdipBitmapGetPixel(b, x, y, &c);
                // ASSERT ends the test at the first wrong pixel, where EXPECT could report up to
                // 512.
                ASSERT_EQ(c, direct[static_cast<size_t>(y * 32 + x)]) << x << "," << y;
            }
        // And near the colours written.
        ARGB tl = 0;
        // (2, 2) lies inside the top-left block. JPEG is lossy, so the written colour is only
        // matched within a tolerance, while the comparison with libjpeg above is exact.
        GdipBitmapGetPixel(b, 2, 2, &tl);
        if (grey)
            EXPECT_NEAR(static_cast<int>(tl & 0xFF), 230, 6);
        else {
            EXPECT_NEAR(static_cast<int>((tl >> 16) & 0xFF), 240, 8);
            EXPECT_NEAR(static_cast<int>((tl >> 8) & 0xFF), 200, 8);
            EXPECT_NEAR(static_cast<int>(tl & 0xFF), 32, 8);
        }
        GdipDisposeImage(b);
    }
}

TEST(GdiPlusFile, DamagedAndHugeJpegsAreRefused) {
    QTemporaryDir dir;
    QByteArray jpeg = MakeJpeg(16, 16, false);
    QString cut = dir.filePath("cut.jpg");
    // Twenty bytes are too few for even one quantization table, so the file starts like a JPEG but
    // can't be decoded.
    WriteFile(cut, jpeg.left(20));
    GpBitmap* b = reinterpret_cast<GpBitmap*>(1);
    EXPECT_NE(Load(cut, &b), Ok);
    EXPECT_EQ(b, nullptr);
    // The frame header claims 60000 x 60000 pixels.
    QByteArray huge = jpeg;
    // FF C0 starts a baseline frame header. After the marker come two length bytes and one
    // precision byte, then height and width, high byte first, at offsets 5 to 8. 0xEA60 is 60000.
    int sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    // indexOf gives -1 when the marker isn't found, and the writes below would then hit the wrong
    // bytes.
    ASSERT_GT(sof, 0);
    huge[sof + 5] = static_cast<char>(0xEA);
    huge[sof + 6] = 0x60;
    huge[sof + 7] = static_cast<char>(0xEA);
    huge[sof + 8] = 0x60;
    QString big = dir.filePath("big.jpg");
    WriteFile(big, huge);
    EXPECT_EQ(Load(big, &b), OutOfMemory);
}

TEST(GdiPlusFile, RasterFormatsAndTheirPixelFormats) {
    QTemporaryDir dir;
    QImage argb(3, 2, QImage::Format_ARGB32);
    argb.fill(0x80F8FCF8);
    argb.setPixel(2, 1, 0xFF102030);
    // Converting to RGB32 drops the alpha, so the files saved from it must load as a format
    // without alpha.
    QImage rgb = argb.convertToFormat(QImage::Format_RGB32);
    struct Case {
        const char* name;
        QImage image;
        const char* format;
        PixelFormat expect;
    };
    // Sources with alpha expect 32bppARGB, the others 24bppRGB, whatever the container. The name
    // without an extension must load as well, so the type has to come from the content.
    const Case cases[] = {
        {"a.png", argb, "png", PixelFormat32bppARGB},
        {"b.png", rgb, "png", PixelFormat24bppRGB},
        {"c.bmp", rgb.convertToFormat(QImage::Format_RGB888), "bmp", PixelFormat24bppRGB},
        {"e.tif", rgb, "tiff", PixelFormat24bppRGB},
        {"f.ico", argb, "ico", PixelFormat32bppARGB},
        {"no-extension", argb, "png", PixelFormat32bppARGB},
    };
    for (const Case& c : cases) {
        QString path = dir.filePath(c.name);
        ASSERT_TRUE(c.image.save(path, c.format)) << c.name;
        GpBitmap* b = nullptr;
        ASSERT_EQ(Load(path, &b), Ok) << c.name;
        PixelFormat f = 0;
        GdipGetImagePixelFormat(b, &f);
        EXPECT_EQ(f, c.expect) << c.name;
        ARGB px = 0;
        // This pixel is opaque in both source images, so one expected value serves every case.
        GdipBitmapGetPixel(b, 2, 1, &px);
        EXPECT_EQ(px, 0xFF102030u) << c.name;
        if (c.expect == PixelFormat32bppARGB) {
            // Half transparency survives (Qt's icon writer rounds the colour).
            GdipBitmapGetPixel(b, 0, 0, &px);
            EXPECT_EQ(px >> 24, 0x80u) << c.name;
            // Wrapped in std::string because comparing two char pointers would compare addresses
            // and not the text.
            if (std::string(c.format) == "png") {
                EXPECT_EQ(px, 0x80F8FCF8u) << c.name;
            }
        }
        GdipDisposeImage(b);
    }
}

TEST(GdiPlusFile, GifIsEightBppIndexed) {
    // 3 x 2 pixels of a 4-colour palette; every code is preceded by a clear code so
    // that codes stay 3 bits wide.
    QByteArray gif("GIF89a");
    // The logical screen: width 3 and height 2, low byte first, then flags. The flags' low three
    // bits are 1, which means 2^(1 + 1) = 4 palette entries, the 12 bytes that follow.
    const unsigned char screen[] = {3, 0, 2, 0, 0xF1, 0, 0};
    gif.append(reinterpret_cast<const char*>(screen), sizeof screen);
    const unsigned char palette[] = {0x10, 0x20, 0x30, 0xF8, 0xFC, 0xF8, 0, 0, 0, 0, 0, 0};
    gif.append(reinterpret_cast<const char*>(palette), sizeof palette);
    // The frame at (0, 0), again 3 x 2, and last the minimum code size 2. That makes 4 the clear
    // code and 5 the end code, with codes starting 3 bits wide.
    const unsigned char image[] = {0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0, 2};
    gif.append(reinterpret_cast<const char*>(image), sizeof image);
    // Only the last pixel uses entry 0, so reading (2, 1) and (0, 0) checks both the order of the
    // pixels and the palette.
    const int indices[] = {1, 1, 1, 1, 1, 0};
    std::vector<int> codes;
    for (int i : indices) {
        codes.push_back(4);
        codes.push_back(i);
    }
    codes.push_back(5);
    QByteArray data;
    unsigned acc = 0;
    int bits = 0;
    // Codes are packed from the lowest bit up. The first three, 4, 1 and 4, give 4 + 1 * 8 + 4 *
    // 64 = 0x10C in 9 bits: byte 0x0C goes out and one bit is carried over.
    for (int c : codes) {
        acc |= static_cast<unsigned>(c) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(static_cast<char>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    // Thirteen codes of 3 bits make 39 bits, which is four whole bytes and 7 bits left over.
    // Without this step the end code would be lost.
    if (bits > 0)
        data.append(static_cast<char>(acc & 0xFF));
    // Image data comes in blocks that start with their length; these 5 bytes fit in one. The zero
    // after them ends the data, and the semicolon ends the file.
    gif.append(static_cast<char>(data.size()));
    gif.append(data);
    gif.append('\0');
    gif.append(';');
    QTemporaryDir dir;
    QString path = dir.filePath("d.gif");
    WriteFile(path, gif);
    GpBitmap* b = nullptr;
    ASSERT_EQ(Load(path, &b), Ok);
    PixelFormat f = 0;
    GdipGetImagePixelFormat(b, &f);
    EXPECT_EQ(f, PixelFormat8bppIndexed);
    ARGB px = 0;
    GdipBitmapGetPixel(b, 2, 1, &px);
    EXPECT_EQ(px, 0xFF102030u);
    GdipBitmapGetPixel(b, 0, 0, &px);
    EXPECT_EQ(px, 0xFFF8FCF8u);
    GdipDisposeImage(b);
}

TEST(GdiPlusFile, ThirtyTwoBitBitmapFileIsThirtyTwoBppRgb) {
    // A 1 x 1 bottom-up 32-bit BMP, written byte by byte.
    const unsigned char bytes[] = {
        'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header
        40,  0,   0,  0, 1, 0, 0, 0, 1, 0, 0,  0, 1, 0, 32, 0, 0,    0,    0,    0,    4,
        0,   0,   0,                                                                   // info
        0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0x30, 0x20, 0x10, 0x00, // blue,
                                                                                       // green,
                                                                                       // red,
                                                                                       // unused
    };
    QTemporaryDir dir;
    QString path = dir.filePath("x.bmp");
    // The length has to be passed because the data holds zero bytes, at which a plain C string
    // would end.
    WriteFile(path, QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes));
    GpBitmap* b = nullptr;
    ASSERT_EQ(Load(path, &b), Ok);
    PixelFormat f = 0;
    GdipGetImagePixelFormat(b, &f);
    EXPECT_EQ(f, PixelFormat32bppRGB);
    ARGB px = 0;
    GdipBitmapGetPixel(b, 0, 0, &px);
    // The fourth byte of the pixel is 0, yet the alpha reads as FF: in this format that byte is
    // unused.
    EXPECT_EQ(px, 0xFF102030u);
    GdipDisposeImage(b);
}

TEST(GdiPlusFile, FilesThatAreNotPictures) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray content;
        Status expect;
    };
    QByteArray hugeBmp("BM");
    hugeBmp.append(QByteArray(8, '\0'));
    // The pixel data offset, 0x36 = 54 with the low byte first, completes the 14-byte file header.
    hugeBmp.append(QByteArray("\x36\0\0\0", 4));
    {
        // An info header that claims 40000 x 40000 pixels.
        const unsigned char info[] = {40, 0, 0, 0, 0x40, 0x9C, 0, 0, 0x40, 0x9C, 0, 0, 1, 0, 24, 0};
        hugeBmp.append(reinterpret_cast<const char*>(info), sizeof info);
        hugeBmp.append(QByteArray(24, '\0'));
    }
    // 34 bytes whose logical screen is 62981 x 801 pixels while the frame is 26 x 11519:
    // the picture would be decoded on the screen.
    const unsigned char wideScreen[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x05, 0xF6, 0x21,
                                        0x03, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                        0x1A, 0x00, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x14,
                                        0x00, 0x03, 0x00, 0x02, 0x0C, 0x71, 0x04};
    // The screen size is in bytes 6 to 9, low byte first: 0xF605 = 62981 wide and 0x0321 = 801
    // high.
    const QByteArray wideGif(reinterpret_cast<const char*>(wideScreen), sizeof wideScreen);
    // The same with a screen of 32767 x 32767 pixels.
    QByteArray hugeGif = wideGif;
    // Overwrites only those four bytes, with 0x7FFF = 32767 for each side.
    hugeGif[6] = static_cast<char>(0xFF);
    hugeGif[7] = 0x7F;
    hugeGif[8] = static_cast<char>(0xFF);
    hugeGif[9] = 0x7F;
    // Two kinds of refusal are kept apart: content that isn't recognised, whatever the extension
    // promises, and pictures that are recognised but claim too many pixels.
    const Case cases[] = {
        {"text.png", QByteArray("just some text, no picture"), UnknownImageFormat},
        {"empty.bmp", QByteArray(), UnknownImageFormat},
        {"drawing.emf", QByteArray("\x01\x00\x00\x00\x6C\x00\x00\x00", 8), UnknownImageFormat},
        {"huge.bmp", hugeBmp, OutOfMemory},
        {"wide-screen.gif", wideGif, OutOfMemory},
        {"huge-screen.gif", hugeGif, OutOfMemory},
    };
    for (const Case& c : cases) {
        QString path = dir.filePath(c.name);
        WriteFile(path, c.content);
        // A fresh dummy for each case, so that every failing load has to clear the output itself.
        GpBitmap* b = reinterpret_cast<GpBitmap*>(1);
        EXPECT_EQ(Load(path, &b), c.expect) << c.name;
        EXPECT_EQ(b, nullptr) << c.name;
    }
    GpBitmap* b = nullptr;
    EXPECT_EQ(Load(dir.filePath("missing.png"), &b), FileNotFound);
    // A directory exists but isn't a file to read, and gets the same status as a missing name.
    EXPECT_EQ(Load(dir.path(), &b), FileNotFound);
    EXPECT_EQ(GdipCreateBitmapFromFile(nullptr, &b), InvalidParameter);
}

TEST(GdiPlusFile, WindowsStyleAndChineseNames) {
    QTemporaryDir dir;
    QString sub = dir.filePath(QString::fromUtf8("图片"));
    ASSERT_TRUE(QDir().mkpath(sub));
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(0xFF445566);
    ASSERT_TRUE(img.save(sub + "/p.png", "png"));
    QString windowsName = sub + "/p.png";
    // The file was saved under the name with forward slashes. Loading it with backslashes must
    // find the same file, with the Chinese folder name intact.
    windowsName.replace('/', '\\');
    GpBitmap* b = nullptr;
    ASSERT_EQ(Load(windowsName, &b), Ok);
    ARGB px = 0;
    GdipBitmapGetPixel(b, 1, 1, &px);
    EXPECT_EQ(px, 0xFF445566u);
    GdipDisposeImage(b);
}

namespace {

// A bottom-up BMP of w x h pixels at `bits` per pixel with an info header of
// `header` bytes (40 or more; 12 writes the core header), rows of zero bytes, and
// `missing` bytes cut from its end.
QByteArray BitmapFile(uint32_t header, int w, int h, int bits, int missing = 0) {
    // BMP fields are stored low byte first, so both helpers append them that way whatever the
    // machine's own byte order.
    auto u16 = [](QByteArray& b, uint32_t v) {
        b.append(static_cast<char>(v & 0xFF));
        b.append(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](QByteArray& b, uint32_t v) {
        u16(b, v & 0xFFFF);
        u16(b, v >> 16);
    };
    // Rows are padded to a multiple of 4 bytes. Five pixels at 24 bits are 120 bits: (120 + 31) /
    // 32 = 4 words, or 16 bytes, of which 15 hold pixels.
    const int stride = (w * bits + 31) / 32 * 4;
    const uint32_t headerBytes = header == 0 ? 0 : header;
    // A size below 40, other than 12, still gets 40 bytes of room. With header 0, 11 or 39 the
    // layout is that of a whole file, and only the size field is wrong.
    const uint32_t offset = 14 + (header == 12 ? 12 : std::max<uint32_t>(headerBytes, 40));
    QByteArray b("BM");
    u32(b, offset + static_cast<uint32_t>(stride * h));
    u32(b, 0);
    u32(b, offset);
    u32(b, header);
    if (header == 12) {
        // The core header has 16-bit width and height and ends after the bit count.
        u16(b, static_cast<uint32_t>(w));
        u16(b, static_cast<uint32_t>(h));
        u16(b, 1);
        u16(b, static_cast<uint32_t>(bits));
    } else {
        u32(b, static_cast<uint32_t>(w));
        u32(b, static_cast<uint32_t>(h));
        u16(b, 1);
        u16(b, static_cast<uint32_t>(bits));
        u32(b, 0); // BI_RGB
        u32(b, static_cast<uint32_t>(stride * h));
        // Fills the remaining header fields with zeros up to the offset announced above, so the
        // rows start exactly there.
        b.append(QByteArray(static_cast<int>(offset) - b.size(), '\0'));
    }
    b.append(QByteArray(stride * h, '\0'));
    // Cut only after the size fields were written, so the headers still describe the whole file.
    b.chop(missing);
    return b;
}

} // namespace

// A bitmap file is refused when its info header has a size no bitmap has, or when its
// uncompressed rows need more bytes than the file holds; whole files still load.
TEST(GdiPlusFile, BitmapHeadersAndRowsMustFitTheFile) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray content;
        Status expect;
    };
    // 27 bytes whose header-size field is 0 and whose fields claim 6144 x 3447 pixels.
    QByteArray tiny = BitmapFile(40, 6144, 3447, 24).left(27);
    tiny[14] = 0;
    // The cuts are exact: 64 * 4 * 32 is half of 64 rows, and 12 is one row of four 24-bit pixels.
    // In the 5 x 3 file the last byte is only row padding, and its absence is enough for refusal.
    const Case cases[] = {
        {"whole 24-bit", BitmapFile(40, 5, 3, 24), Ok},
        {"whole 32-bit", BitmapFile(40, 9, 2, 32), Ok},
        {"whole core header", BitmapFile(12, 4, 4, 24), Ok},
        {"last byte missing", BitmapFile(40, 5, 3, 24, 1), GenericError},
        {"half the rows missing", BitmapFile(40, 64, 64, 32, 64 * 4 * 32), GenericError},
        {"core header, a row missing", BitmapFile(12, 4, 4, 24, 12), GenericError},
        {"header size 0", BitmapFile(0, 5, 3, 24), GenericError},
        {"header size 11", BitmapFile(11, 5, 3, 24), GenericError},
        {"header size 39", BitmapFile(39, 5, 3, 24), GenericError},
        {"header larger than the file", BitmapFile(100000, 5, 3, 24), GenericError},
        {"27 bytes claiming 6144 x 3447", tiny, GenericError},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath("picture.bmp");
        // Opening for writing empties the file first, so nothing of the previous case remains
        // under the shared name.
        WriteFile(path, c.content);
        GpBitmap* b = nullptr;
        EXPECT_EQ(Load(path, &b), c.expect) << c.name;
        if (c.expect == Ok) {
            ASSERT_NE(b, nullptr) << c.name;
            GdipDisposeImage(b);
        } else {
            EXPECT_EQ(b, nullptr) << c.name;
        }
    }
}

// Scan-line access gives 32bppARGB rows of the rectangle; writes land when unlocked.
TEST(GdiPlus, LockBitsReadsAndWritesRows) {
    for (PixelFormat format : {PixelFormat32bppARGB, PixelFormat24bppRGB}) {
        SCOPED_TRACE(format);
        GpBitmap* b = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromScan0(4, 3, 0, format, nullptr, &b), Ok);
        // The low byte holds row * 16 + column, so each pixel names its place: (3, 2) is 0x23.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                GdipBitmapSetPixel(b, x, y, 0x80000000u | static_cast<ARGB>(y * 16 + x));
        const bool opaque = format != PixelFormat32bppARGB;
        // Columns 1 to 3 and rows 1 to 2, up to the bottom-right corner, leaving row 0 and column
        // 0 outside to show any stray write.
        const GpRect rect{1, 1, 3, 2};
        BitmapData data{};
        ASSERT_EQ(GdipBitmapLockBits(b, &rect, ImageLockModeRead | ImageLockModeWrite,
                                     PixelFormat32bppARGB, &data),
                  Ok);
        EXPECT_EQ(data.Width, 3u);
        EXPECT_EQ(data.Height, 2u);
        EXPECT_EQ(data.PixelFormat, PixelFormat32bppARGB);
        // One lock at a time.
        BitmapData other{};
        EXPECT_EQ(GdipBitmapLockBits(b, nullptr, ImageLockModeRead, PixelFormat32bppARGB, &other),
                  WrongState);
        for (int y = 0; y < 2; ++y) {
            // Stride counts bytes, so the step to the next row is made on a byte pointer before
            // the cast to pixels.
            auto* row = reinterpret_cast<ARGB*>(static_cast<uint8_t*>(data.Scan0) + y * data.Stride);
            for (int x = 0; x < 3; ++x) {
                const ARGB alpha = opaque ? 0xFF000000u : 0x80000000u;
                // Buffer position (x, y) is bitmap pixel (x + 1, y + 1): the last one, (2, 1),
                // must hold 0x23. The 24-bit bitmap delivers its rows as ARGB with full alpha.
                EXPECT_EQ(row[x], alpha | static_cast<ARGB>((y + 1) * 16 + x + 1));
                row[x] = 0x40ABCDEFu;
            }
        }
        ASSERT_EQ(GdipBitmapUnlockBits(b, &data), Ok);
        // The first unlock ended the lock, so a second has nothing to release.
        EXPECT_EQ(GdipBitmapUnlockBits(b, &data), WrongState);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                ARGB px = 0;
                GdipBitmapGetPixel(b, x, y, &px);
                const bool inside = x >= 1 && y >= 1;
                // The written alpha of 0x40 survives in the ARGB bitmap and becomes FF in the
                // 24-bit one. Pixels outside the rectangle keep the value they were given at the
                // start.
                const ARGB expect = inside ? (opaque ? 0xFFABCDEFu : 0x40ABCDEFu)
                                           : (opaque ? 0xFF000000u : 0x80000000u) |
                                                 static_cast<ARGB>(y * 16 + x);
                EXPECT_EQ(px, expect) << x << "," << y;
            }
        // Rectangles outside the bitmap and other formats are refused.
        for (GpRect bad : {GpRect{0, 0, 5, 1}, GpRect{-1, 0, 1, 1}, GpRect{3, 2, 2, 1},
                           GpRect{0, 0, 0, 1}}) {
            // No lock is held any more, so the refusal comes from the rectangle. {3, 2, 2, 1}
            // starts inside but would end past column 3, and the last one has no width.
            EXPECT_EQ(GdipBitmapLockBits(b, &bad, ImageLockModeRead, PixelFormat32bppARGB, &data),
                      InvalidParameter);
        }
        // Refused even when the bitmap itself is 24-bit.
        EXPECT_EQ(GdipBitmapLockBits(b, nullptr, ImageLockModeRead, PixelFormat24bppRGB, &data),
                  InvalidParameter);
        GdipDisposeImage(b);
    }
}

// A 2 x 2 24-bit bitmap file whose info header holds `height` (negative: top-down).
static QByteArray TwoByTwoBitmapFile(int32_t height, int32_t width = 2) {
    // 14 + 40 header bytes and two rows of 8: each has two 3-byte pixels and 2 bytes of padding.
    QByteArray d(70, '\0');
    // Writes the low byte first. A negative height arrives in two's complement, so -2 is stored as
    // FE FF FF FF.
    auto put = [&](int at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            d[at + i] = static_cast<char>(v >> (8 * i));
    };
    d[0] = 'B';
    d[1] = 'M';
    put(2, 70, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, 16, 4);
    // First row in the file: blue, green; second: red, white.
    const uint8_t rows[16] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    for (int i = 0; i < 16; ++i)
        d[54 + i] = static_cast<char>(rows[i]);
    return d;
}

TEST(GdiPlus, TopDownAndBottomUpBitmapFilesLoad) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        int32_t height;
        ARGB topLeft;
        ARGB bottomLeft;
    };
    // With height 2 the first stored row is the bottom one, so blue is at the bottom left. With -2
    // it is the top one and the colours change places.
    const Case cases[] = {{2, 0xFFFF0000, 0xFF0000FF}, {-2, 0xFF0000FF, 0xFFFF0000}};
    for (const Case& c : cases) {
        const QString path = dir.filePath("two.bmp");
        WriteFile(path, TwoByTwoBitmapFile(c.height));
        GpBitmap* b = nullptr;
        ASSERT_EQ(Load(path, &b), Ok) << c.height;
        ARGB px = 0;
        ASSERT_EQ(GdipBitmapGetPixel(b, 0, 0, &px), Ok);
        EXPECT_EQ(px, c.topLeft) << c.height;
        ASSERT_EQ(GdipBitmapGetPixel(b, 0, 1, &px), Ok);
        EXPECT_EQ(px, c.bottomLeft) << c.height;
        GdipDisposeImage(b);
    }
    // Sizes no bitmap has are refused, whatever their sign.
    for (int32_t width : {int32_t(-192), int32_t(0x7FFFFFFF)}) {
        const QString path = dir.filePath("wide.bmp");
        // Only failure and a null output are required here; the particular status is left open.
        WriteFile(path, TwoByTwoBitmapFile(-1, width));
        GpBitmap* b = nullptr;
        EXPECT_NE(Load(path, &b), Ok) << width;
        EXPECT_EQ(b, nullptr);
    }
}

// A picture drawn through a bitmap canvas's context: an opaque one over the whole
// canvas leaves exactly its pixels, anything else is blended or clipped as ever, and
// afterwards the canvas and the picture are written apart.
TEST(GdiPlus, PictureDrawnOverAWholeCanvas) {
    struct Case {
        const char* name;
        PixelFormat format;
        ARGB pixel;
        int x;
        TColor drawn;
    };
    const Case cases[] = {
        {"OpaqueWhole", PixelFormat24bppRGB, 0xFF102030, 0, RGB(0x10, 0x20, 0x30)},
        {"ThirtyTwoBppRgbWhole", PixelFormat32bppRGB, 0xFF405060, 0, RGB(0x40, 0x50, 0x60)},
        {"HalfAlphaWhole", PixelFormat32bppARGB, 0x80FF0000, 0, RGB(255, 127, 127)},
        {"OpaqueShifted", PixelFormat24bppRGB, 0xFF102030, 1, RGB(0x10, 0x20, 0x30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bmp;
        bmp.SetSize(3, 2);
        Bmp pic(3, 2, c.format);
        pic.Fill(c.pixel);
        // One opaque pixel in the bottom-right corner, different from the rest, would reveal a
        // flipped or mirrored copy.
        pic.Set(2, 1, 0xFF0000FF);
        int changes = 0;
        // Attached after SetSize, so only the drawing is counted.
        bmp.OnChange = [&](TObject*) { ++changes; };
        {
            Graphics g(bmp.Canvas()->Handle());
            ASSERT_EQ(GdipDrawImageRectI(g.g, pic.p, c.x, 0, 3, 2), Ok);
        }
        EXPECT_GE(changes, 1);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // Turns the canvas column back into a picture column. Shifted by 1, canvas column
                // 0 gives -1 and keeps its white, and the blue corner falls off the right edge.
                const int sx = x - c.x;
                const TColor want = sx < 0 ? clWhite : (sx == 2 && y == 1 ? clBlue : c.drawn);
                EXPECT_EQ(bmp.Canvas()->Pixels[x][y], want) << x << "," << y;
            }
        // Writes to one side and reads the other, in both directions. If canvas and picture still
        // shared pixel memory after the draw, one of these checks would fail.
        bmp.Canvas()->Pixels[0][0] = clLime;
        EXPECT_EQ(pic.Get(0, 0), c.pixel);
        pic.Set(1, 0, 0xFFFF00FF);
        EXPECT_EQ(bmp.Canvas()->Pixels[1][0], c.drawn);
        EXPECT_EQ(bmp.Canvas()->Pixels[0][0], clLime);
    }
}

// Pictures large enough for memory of their own start as cleared as small ones.
TEST(GdiPlus, LargeBitmapsStartCleared) {
    // At 4 bytes per pixel this is about 9 million bytes, and about 6.8 million at 3.
    const int w = 2048, h = 1100;
    for (PixelFormat format : {PixelFormat32bppARGB, PixelFormat24bppRGB}) {
        SCOPED_TRACE(format);
        Bmp b(w, h, format);
        const ARGB cleared = format == PixelFormat32bppARGB ? 0u : 0xFF000000u;
        // Samples three corners and the middle, so a block that is cleared only in part is likely
        // to show.
        for (QPoint p :
             {QPoint(0, 0), QPoint(w - 1, 0), QPoint(w / 2, h / 2), QPoint(w - 1, h - 1)})
            EXPECT_EQ(b.Get(p.x(), p.y()), cleared) << p.x() << "," << p.y();
    }
    TBitmap bmp;
    // A canvas bitmap starts white, unlike the GDI+ bitmaps above, which start transparent or
    // black.
    bmp.SetSize(w, h);
    for (QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(w / 2, h / 2), QPoint(w - 1, h - 1)})
        EXPECT_EQ(bmp.Canvas()->Pixels[p.x()][p.y()], clWhite) << p.x() << "," << p.y();
}
} // namespace gdiplus_test
