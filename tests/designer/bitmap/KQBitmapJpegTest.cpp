// The constructor from a file on JPEG pictures: libjpeg's pixels reduced to 65536
// colours, the same on the GDI+ side and the canvas, each side written on its own.
#include "BitmapTestUtil.h"
#include "JpegBytes.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kqbitmap_jpeg_test {

using Gdiplus::ARGB;

using DecodedJpeg = jpeg_bytes::Decoded;

// A busy pattern, so that the decoded pixels have low bits to dither; libjpeg's
// compression defaults (4:2:0 for colour).
QByteArray CompressJpeg(int w, int h, bool grey) {
    return jpeg_bytes::Compress(w, h, grey, 80, [](int x, int y, unsigned char* c) {
        // The cast keeps only the low byte, so the ramps wrap round: at x = 7, y = 0 the first
        // channel is 259 and is stored as 3.
        c[0] = static_cast<unsigned char>(x * 37 + y * 11);
        c[1] = static_cast<unsigned char>(x * x + y * 5);
        c[2] = static_cast<unsigned char>((x ^ y) * 3);
    });
}

DecodedJpeg DecompressJpeg(const QByteArray& data) {
    return jpeg_bytes::Decompress(data);
}

// The reduction pixel by pixel as written: error rows of the picture's width, each
// share (weight * e + 8) >> 4, pixels of the bottom-right colour only cut.
std::vector<ARGB> ReduceTo64K(const DecodedJpeg& p) {
    // Two error rows for each channel, picked by the parity of y, are enough because no share goes
    // further than the row below.
    std::vector<int> err[3][2];
    for (auto& channel : err)
        for (auto& row : channel)
            row.assign(static_cast<size_t>(p.w), 0);
    const int keep[3] = {0xF8, 0xFC, 0xF8};
    // back() needs at least one pixel. The key is compared without alpha, so the top byte is
    // masked off here.
    const ARGB key = p.px.back() & 0xFFFFFF;
    std::vector<ARGB> out = p.px;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(p.w) + x;
            const ARGB c = p.px[i];
            const int cur = y & 1, next = (y + 1) & 1;
            ARGB q = 0;
            for (int ch = 0; ch < 3; ++ch) {
                std::vector<int>* e = err[ch];
                int v = static_cast<int>((c >> (16 - 8 * ch)) & 0xFF) + e[cur][x];
                // Without the clamp a carried error could push a bright value past one byte: 255 +
                // 4 is 259, and 259 & 0xF8 is 0, so white would turn black.
                v = std::clamp(v, 0, 255);
                const int kept = v & keep[ch];
                // The entry is cleared once used, because on the next line this same row collects
                // the shares for line y + 2 and has to start from zero.
                e[cur][x] = 0;
                const int d = v - kept;
                // Each share is rounded on its own, so they need not add up to d: d = 7 gives 2
                // here, 1 to the lower left, 3 to the right and 0 to the lower right, 6 in all.
                e[next][x] += (5 * d + 8) >> 4;
                if (x >= 1)
                    e[next][x - 1] += (3 * d + 8) >> 4;
                if (x + 1 < p.w) {
                    e[cur][x + 1] += (7 * d + 8) >> 4;
                    e[next][x + 1] += (d + 8) >> 4;
                }
                q |= static_cast<ARGB>(kept) << (16 - 8 * ch);
            }
            // This replaces the dithered value only. The error of a key pixel has already been
            // passed on above, so its neighbours still receive it.
            if ((c & 0xFFFFFF) == key)
                q = c & 0xF8FCF8;
            out[i] = (c & 0xFF000000) | q;
        }
    return out;
}

AnsiString WriteJpegFile(const QTemporaryDir& dir, const QByteArray& data) {
    // The name is fixed, so a second call with the same directory replaces the first picture.
    const QString path = dir.filePath("picture.jpg");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(data), data.size());
    // Closing flushes the data, so the bitmap constructor that opens the path next finds the whole
    // picture.
    file.close();
    return AnsiString(path.toStdString().c_str());
}

struct JpegCase {
    const char* name;
    int w;
    int h;
    bool grey;
};

void PrintTo(const JpegCase& c, std::ostream* os) {
    *os << c.name;
}

class KQBitmapJpeg : public ::testing::TestWithParam<JpegCase> {};

TEST_P(KQBitmapJpeg, BothSidesHoldTheDecodedPixelsReduced) {
    const JpegCase& c = GetParam();
    const QByteArray data = CompressJpeg(c.w, c.h, c.grey);
    const DecodedJpeg decoded = DecompressJpeg(data);
    ASSERT_EQ(decoded.w, c.w);
    ASSERT_EQ(decoded.h, c.h);
    const std::vector<ARGB> expected = ReduceTo64K(decoded);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Set up before the bitmap is built, so that a message box raised by the constructor shows up
    // in the check below.
    ScriptedDialogs dialogs;
    KQBitmap b(WriteJpegFile(dir, data));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    ASSERT_EQ(b.Width(), c.w);
    ASSERT_EQ(b.Height(), c.h);
    EXPECT_FALSE(b.HasAlpha);
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const ARGB want = expected[static_cast<size_t>(y) * static_cast<size_t>(c.w) + x];
            // RGB() puts red in the lowest byte while ARGB has blue there, so the channels are
            // taken apart and put together again for the canvas.
            const TColor shown = RGB((want >> 16) & 0xFF, (want >> 8) & 0xFF, want & 0xFF);
            const ARGB got = bitmap_test::GdiPixel(b, x, y);
            const TColor drawn = bitmap_test::CanvasPixel(b, x, y);
            if (got == want && drawn == shown)
                continue;
            // Only the first differing pixel is described; the others are just counted, which
            // keeps a wholly wrong picture from flooding the log.
            if (wrong++ == 0)
                ADD_FAILURE() << "first difference at " << x << "," << y << std::hex << ": " << got
                              << " / " << drawn << " instead of " << want << " / " << shown;
        }
    EXPECT_EQ(wrong, 0);
}

// In the one-pixel picture the only pixel is also the bottom-right one, so it takes the path that
// cuts without dithering.
INSTANTIATE_TEST_SUITE_P(
    Pictures, KQBitmapJpeg,
    ::testing::Values(JpegCase{"OnePixel", 1, 1, false}, JpegCase{"Small", 37, 23, false},
                      JpegCase{"WiderThan800", 1003, 4, false}, JpegCase{"Grey", 19, 17, true}),
    [](const ::testing::TestParamInfo<JpegCase>& info) { return info.param.name; });

// The canvas and the GDI+ picture start with the same pixels but are written apart.
TEST(KQBitmapJpegSides, CanvasAndPictureAreWrittenApart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KQBitmap b(WriteJpegFile(dir, CompressJpeg(8, 8, false)));
    ASSERT_EQ(b.Width(), 8);
    const ARGB picture00 = bitmap_test::GdiPixel(b, 0, 0);
    const TColor canvas10 = bitmap_test::CanvasPixel(b, 1, 0);
    // Each side is written at a different pixel, (0,0) on the canvas and (1,0) in the picture, and
    // the other side is then read at that same place.
    b.Canvas()->Pixels[0][0] = 0x00123456;
    EXPECT_EQ(bitmap_test::GdiPixel(b, 0, 0), picture00);
    bitmap_test::SetGdiPixel(b, 1, 0, 0xFF0000FF);
    EXPECT_EQ(bitmap_test::CanvasPixel(b, 1, 0), canvas10);
    // Read again after the write to the GDI+ side, to show that it did not refresh the canvas over
    // the earlier change.
    EXPECT_EQ(bitmap_test::CanvasPixel(b, 0, 0), 0x00123456);
    EXPECT_EQ(bitmap_test::GdiPixel(b, 1, 0), 0xFF0000FFu);
}

} // namespace kqbitmap_jpeg_test
