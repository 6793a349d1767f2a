// KQBitmap's drawing: PaintTo, PaintFrom, DrawTransparent, DrawOnWhitePixels,
// FillRect, FrameRect, and the reduction to 65536 colours.
#include "BitmapTestUtil.h"

#include "ExtCtrls.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <array>
#include <random>

namespace kqbitmap_draw_test {
using namespace bitmap_test;
using namespace Gdiplus;

namespace {

// The row is as long as the canvas side is wide. After a SetSize the two sides can differ, so this
// fits only while the GDI+ picture is at least that wide.
std::vector<ARGB> GdiRow(KQBitmap& b, int y) {
    std::vector<ARGB> out;
    for (int x = 0; x < b.Width(); ++x)
        out.push_back(GdiPixel(b, x, y));
    return out;
}

// Pixels come out row by row from the top, the order in which PictureOf takes them, so a result
// can be compared directly with a list of expected pixels.
std::vector<ARGB> AllPixels(KQBitmap& b) {
    std::vector<ARGB> out;
    for (int y = 0; y < b.Height(); ++y) {
        std::vector<ARGB> row = GdiRow(b, y);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Only the GDI+ side is filled; the canvas stays white from construction. Pixels left out at the
// end of the list stay transparent.
std::unique_ptr<KQBitmap> PictureOf(int w, int h, const std::vector<ARGB>& pixels) {
    auto b = std::make_unique<KQBitmap>(w, h, PixelFormat32bppARGB);
    for (size_t i = 0; i < pixels.size(); ++i)
        SetGdiPixel(*b, static_cast<int>(i % w), static_cast<int>(i / w), pixels[i]);
    return b;
}

// ---------------------------------------------------------------------------------
// DitherTo64KColor

struct DitherCase {
    // Also serves as the name of the generated test, so it may hold only letters, digits and
    // underscores and must be unique in the list.
    const char* name;
    int width;
    int height;
    std::vector<ARGB> in;
    std::vector<ARGB> out;
};

void PrintTo(const DitherCase& c, std::ostream* os) {
    *os << c.name;
}

class KQBitmapDither : public ::testing::TestWithParam<DitherCase> {};

TEST_P(KQBitmapDither, GivesTheVector) {
    const DitherCase& c = GetParam();
    auto b = PictureOf(c.width, c.height, c.in);
    // The red mark is on the canvas only. It would vanish if the reduction redrew the canvas from
    // the picture.
    b->Canvas()->Pixels[0][0] = clRed;
    b->DitherTo64KColor();
    EXPECT_EQ(AllPixels(*b), c.out);
    EXPECT_EQ(CanvasPixel(*b, 0, 0), clRed); // the canvas is not touched
}

// In KeyColourOnlyCut the first pixel's red error of 7 carries 3, so 11 becomes 14 hex and is cut
// to 10, carrying 2. The third pixel would then be 0F + 2 = 11, cut to 10, but as the key colour
// it ignores the carry and gives 08. In ErrorCarriesDown the lower left pixel gets 2 from above
// and 1 from above right: 7 + 2 + 1 = 10 becomes 8.
INSTANTIATE_TEST_SUITE_P(
    Vectors, KQBitmapDither,
    ::testing::Values(
        // Black (the bottom-right pixel) is the key; the error 6 of the first pixel
        // carries 3 to the second: 6 + 3 = 9 becomes 8.
        DitherCase{"ErrorCarriesRight",
                   4,
                   1,
                   {0xFF060000, 0xFF060000, 0xFF060000, 0xFF000000},
                   {0xFF000000, 0xFF080000, 0xFF000000, 0xFF000000}},
        DitherCase{"AlignedPictureUnchanged",
                   3,
                   2,
                   {0xFF08FC10, 0x80F80400, 0xFF000000, 0x00102030, 0xFFF8FCF8, 0xFF408860},
                   {0xFF08FC10, 0x80F80400, 0xFF000000, 0x00102030, 0xFFF8FCF8, 0xFF408860}},
        DitherCase{"AlphaStays", 2, 1, {0x80070307, 0xFF123456}, {0x80000000, 0xFF103450}},
        // The key colour is only cut wherever it lies, though its error spreads.
        DitherCase{"KeyColourOnlyCut",
                   3,
                   1,
                   {0xFF0F0B0C, 0xFF112233, 0xFF0F0B0C},
                   {0xFF080808, 0xFF102030, 0xFF080808}},
        DitherCase{"OneColourOnlyMasked", 3, 3, std::vector<ARGB>(9, 0x7F0F0F0F),
                   std::vector<ARGB>(9, 0x7F080C08)},
        // Shares below (5/16) and below left (3/16) reach the next row.
        DitherCase{"ErrorCarriesDown",
                   2,
                   2,
                   {0xFF070000, 0xFF000000, 0xFF070000, 0xFFFFFFFF},
                   {0xFF000000, 0xFF000000, 0xFF080000, 0xFFF8FCF8}}),
    [](const ::testing::TestParamInfo<DitherCase>& info) { return info.param.name; });

// The reduction with fixed error rows of 800 columns whose right-hand shares stop at
// column 799; valid for pictures up to 800 wide.
std::vector<ARGB> Reduce800(int w, int h, std::vector<ARGB> px) {
    // Indexed by channel, row parity and column. The array is static and so keeps its contents
    // between calls; without the clearing below, one picture's leftover errors would leak into the
    // next.
    static int err[3][2][800];
    std::memset(err, 0, sizeof err);
    const int keep[3] = {0xF8, 0xFC, 0xF8};
    // The key is read before the loop because the pixels are overwritten in place.
    ARGB key = px[static_cast<size_t>(w * h - 1)];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ARGB c = px[static_cast<size_t>(y * w + x)];
            // Two error rows are enough, as errors reach no further than the next line. They swap
            // roles with the parity of y.
            int cur = y & 1, next = (y + 1) & 1;
            ARGB q = 0;
            for (int ch = 0; ch < 3; ++ch) {
                int v = static_cast<int>((c >> (16 - 8 * ch)) & 0xFF) + err[ch][cur][x];
                // Errors are never negative, so the upper bound is the one that matters: white 255
                // is cut to 248 with an error of 7, and the next white pixel would be 255 + 3 =
                // 258, whose low byte is 2.
                v = std::clamp(v, 0, 255);
                int qv = v & keep[ch];
                // The cell must be emptied once used, since this row collects the errors for the
                // line after next.
                err[ch][cur][x] = 0;
                int e = v - qv;
                // The shares are sixteenths, each rounded on its own, so they need not add up to
                // the error: an error of 7 gives 2 below, 1 below left and 3 to the right, 6 in
                // all.
                err[ch][next][x] += (5 * e + 8) >> 4;
                if (x >= 1)
                    err[ch][next][x - 1] += (3 * e + 8) >> 4;
                // The limit is the fixed row length and not the picture's width. In a narrower
                // picture the last column also writes a share to its right, which is never read.
                if (x + 1 < 800) {
                    err[ch][cur][x + 1] += (7 * e + 8) >> 4;
                    // The error is at most 7, so (7 + 8) >> 4 makes this share 0 in practice; it
                    // is kept for the full pattern of four neighbours.
                    err[ch][next][x + 1] += (e + 8) >> 4;
                }
                q |= static_cast<ARGB>(qv) << (16 - 8 * ch);
            }
            // The comparison uses the original colour and ignores alpha. Only the result is
            // replaced; the error shares have already been handed on above. The mask clears the
            // alpha byte too, and the next statement puts it back.
            if ((c & 0xFFFFFF) == (key & 0xFFFFFF))
                q = c & 0xF8FCF8;
            px[static_cast<size_t>(y * w + x)] = (c & 0xFF000000) | q;
        }
    return px;
}

// Raw output of mt19937 is fixed by the C++ standard for a given seed, so a failing size gives the
// same pixels on every run and platform. Alpha is random as well.
std::vector<ARGB> RandomPixels(int count, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<ARGB> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<ARGB>(gen()));
    return out;
}

TEST(KQBitmapDitherWide, UpTo800ColumnsAsWithFixedRows) {
    // Rows are reduced in pairs: odd and even heights, and widths at the pairs' edges.
    for (int w : {1, 2, 3, 7, 799, 800})
        for (int h : {1, 2, 3, 4, 5}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            // The seed differs for each size because h stays below 8, so w * 8 + h never repeats.
            std::vector<ARGB> in = RandomPixels(w * h, static_cast<unsigned>(w * 8 + h));
            auto b = PictureOf(w, h, in);
            b->DitherTo64KColor();
            EXPECT_EQ(AllPixels(*b), Reduce800(w, h, in));
        }
}

TEST(KQBitmapDitherWide, WiderThan800IsDitheredToTheLastColumn) {
    // Red 7 everywhere, black (the key) in the bottom-right corner. Along the first row
    // the carried error gives the period 0, 8, 8 (7 -> 0 carries 3; 10 -> 8 carries 1;
    // 8 -> 8), up to and including column 800.
    const int w = 801, h = 2;
    // Column 800 shows whether the error still travels that far. Column 799 holds 7 + 3 = 10, is
    // cut to 8 and carries 1, so column 800 becomes 7 + 1 = 8. If the carry stopped at column 799,
    // the 7 would be cut to 0.
    std::vector<ARGB> in(static_cast<size_t>(w * h), 0xFF070000);
    in.back() = 0xFF000000;
    auto b = PictureOf(w, h, in);
    b->DitherTo64KColor();
    std::vector<ARGB> row0 = GdiRow(*b, 0);
    for (int x = 0; x < w; ++x)
        ASSERT_EQ(row0[static_cast<size_t>(x)], x % 3 == 0 ? 0xFF000000u : 0xFF080000u) << x;
    // The second row is checked only for being reduced: 070307 hex is exactly the set of low bits
    // that F8FCF8 removes.
    for (ARGB p : GdiRow(*b, 1))
        EXPECT_EQ(p & 0x070307u, 0u);
}

// ---------------------------------------------------------------------------------
// PaintTo

TEST(KQBitmapPaintTo, RectangleOntoGdiImageKeyedOwnSizeOrScaled) {
    auto src = PictureOf(2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF030103});
    // The keyed round must come first, because the other round paints over the key pixel of the
    // shared source. Keyed drawing keeps the source's own 2 x 2 size and skips target pixel (2,
    // 2); unkeyed drawing stretches to 7 - 1 = 6 columns and 5 - 1 = 4 rows.
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent);
        GdiBitmap target(10, 10);
        src->SetTransparent(transparent);
        // With the key pixel made red, the source has one colour, so stretching cannot blend in
        // another and the result can be compared exactly.
        if (!transparent)
            SetGdiPixel(*src, 1, 1, 0xFFFF0000);
        src->PaintTo(TRect(1, 1, 7, 5), target.p);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                ARGB p = GdiPixel(target.p, x, y);
                bool drawn = transparent
                                 ? (x >= 1 && x <= 2 && y >= 1 && y <= 2 && !(x == 2 && y == 2))
                                 : (x >= 1 && x <= 6 && y >= 1 && y <= 4);
                if (drawn)
                    EXPECT_EQ(p, 0xFFFF0000u) << x << "," << y;
                else
                    EXPECT_EQ(p, 0u) << x << "," << y;
            }
    }
}

// The cast selects the overload for VCL objects. As its own target the bitmap draws picture to
// canvas, while another KQBitmap as target has its GDI+ picture drawn on.
TEST(KQBitmapPaintTo, ItselfAsTargetDrawsOntoItsOwnCanvas) {
    auto b = PictureOf(2, 1, {0xFFFF0000, 0xFF00FF00});
    ASSERT_EQ(CanvasPixel(*b, 0, 0), clWhite);
    b->PaintTo(0, 0, static_cast<TObject*>(b.get()));
    EXPECT_EQ(CanvasPixel(*b, 0, 0), clRed);
    EXPECT_EQ(CanvasPixel(*b, 1, 0), clLime);
}

TEST(KQBitmapPaintTo, BitmapAndPictureScaleNearestNeighbour) {
    auto src = PictureOf(2, 1, {0xFFFF0000, 0xFF0000FF});
    auto bitmap = FilledBitmap(4, 2, clWhite);
    // Two source pixels over four columns give two columns each with a hard edge between them, so
    // no blended colour may appear at columns 1 and 2.
    src->PaintTo(0, 0, 4, 1, bitmap.get());
    EXPECT_EQ(CanvasPixel(*bitmap, 0, 0), clRed);
    EXPECT_EQ(CanvasPixel(*bitmap, 1, 0), clRed);
    EXPECT_EQ(CanvasPixel(*bitmap, 2, 0), clBlue);
    EXPECT_EQ(CanvasPixel(*bitmap, 3, 0), clBlue);
    EXPECT_EQ(CanvasPixel(*bitmap, 0, 1), clWhite);

    TPicture picture;
    picture.Assign(FilledBitmap(3, 1, clWhite).get());
    src->PaintTo(TRect(1, 0, 3, 1), &picture);
    EXPECT_EQ(CanvasPixel(*picture.Bitmap(), 0, 0), clWhite);
    EXPECT_EQ(CanvasPixel(*picture.Bitmap(), 1, 0), clRed);
    EXPECT_EQ(CanvasPixel(*picture.Bitmap(), 2, 0), clBlue);
}

TEST(KQBitmapPaintTo, TransparentLeavesOutTheKeyOnACanvas) {
    auto src = PictureOf(2, 1, {0x00030103, 0xFF00FF00});
    src->SetTransparent(true);
    auto bitmap = FilledBitmap(3, 1, clYellow);
    // Drawing starts at column 1 and covers two columns in spite of the width of 1: the key falls
    // on column 1 and leaves it yellow, green lands on column 2.
    src->PaintTo(1, 0, 1, 1, bitmap.get()); // the size given is not used
    EXPECT_EQ(CanvasPixel(*bitmap, 1, 0), clYellow);
    EXPECT_EQ(CanvasPixel(*bitmap, 2, 0), clLime);
}

// Transparency changes both the size and the side affected. Keyed, the source keeps its 2 columns
// and the target's canvas stays white; unkeyed, it is stretched to 4 columns and the canvas is
// redrawn too. A fresh target in each round keeps the results apart.
TEST(KQBitmapPaintTo, AnotherKQBitmapKeyedChangesOnlyItsPicture) {
    auto src = PictureOf(2, 1, {0xFFFF0000, 0xFF0000FF});
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent);
        src->SetTransparent(transparent);
        KQBitmap target(4, 2, PixelFormat32bppARGB);
        src->PaintTo(TRect(0, 0, 4, 1), &target);
        if (transparent) {
            EXPECT_EQ(GdiRow(target, 0),
                      (std::vector<ARGB>{0xFFFF0000, 0xFF0000FF, 0x00000000, 0x00000000}));
            EXPECT_EQ(CanvasPixel(target, 0, 0), clWhite);
        } else {
            EXPECT_EQ(GdiRow(target, 0),
                      (std::vector<ARGB>{0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF}));
            EXPECT_EQ(CanvasPixel(target, 0, 0), clRed);
            EXPECT_EQ(CanvasPixel(target, 3, 0), clBlue);
        }
        EXPECT_EQ(GdiRow(target, 1), std::vector<ARGB>(4, 0));
    }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    // Qt calls this before the widget sees the event. Returning false lets the widget go on to
    // paint, so counting does not alter what is tested.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

TEST(KQBitmapPaintTo, ImageRepaintedAfterUnkeyedDrawingOnly) {
    auto src = PictureOf(1, 1, {0xFF00FF00});
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent);
        TImage image(nullptr);
        image.SetBounds(0, 0, 4, 4);
        image.Picture()->Assign(FilledBitmap(2, 2, clWhite).get());
        image.Widget()->show(); // a control without a parent is shown as a window
        // Showing the widget causes paint events of its own. They are delivered here, before the
        // counter is installed, so that it sees only those caused by PaintTo.
        QApplication::processEvents();
        ASSERT_TRUE(image.Widget()->isVisible());
        PaintCounter counter;
        image.Widget()->installEventFilter(&counter);
        src->SetTransparent(transparent);
        src->PaintTo(1, 1, &image);
        // The event loop is not run between PaintTo and this check, so the repaint has to happen
        // inside the call; one that is merely scheduled would not be counted.
        EXPECT_EQ(counter.count > 0, !transparent);
        EXPECT_EQ(CanvasPixel(*image.Picture()->Bitmap(), 1, 1), clLime);
        EXPECT_EQ(CanvasPixel(*image.Picture()->Bitmap(), 0, 0), clWhite);
        image.Widget()->removeEventFilter(&counter);
    }
}

// Null targets, an object without a bitmap, and bitmaps without a size are all skipped silently.
// The casts on nullptr pick the overload, as both take a pointer.
TEST(KQBitmapPaintTo, NothingToDrawOnIsIgnoredSilently) {
    ScriptedDialogs dialogs;
    auto src = PictureOf(1, 1, {0xFF00FF00});
    src->PaintTo(0, 0, static_cast<TObject*>(nullptr));
    src->PaintTo(0, 0, static_cast<GpImage*>(nullptr));
    TPen pen;
    src->PaintTo(0, 0, &pen);
    TBitmap empty;
    src->PaintTo(0, 0, &empty);
    KQBitmap emptyPicture;
    src->PaintTo(0, 0, &emptyPicture);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST(KQBitmapPaintTo, SourceWithoutPictureFails) {
    ScriptedDialogs dialogs;
    KQBitmap src;
    // Gives the source a canvas but no GDI+ picture. A missing source picture is reported, once
    // for each call, while a missing target is not.
    src.SetSize(2, 2);
    GdiBitmap target(4, 4);
    src.PaintTo(0, 0, target.p);
    auto bitmap = FilledBitmap(2, 2, clWhite);
    src.PaintTo(0, 0, bitmap.get());
    EXPECT_EQ(Texts(dialogs), (std::vector<std::string>{"Err :2", "Err :2"}));
}

// ---------------------------------------------------------------------------------
// PaintFrom

TEST(KQBitmapPaintFrom, PointStretchesTheSourceToOwnSize) {
    GdiBitmap src(7, 3);
    src.Fill(0xFF00FF00);
    KQBitmap b(100, 50, PixelFormat32bppARGB);
    b.PaintFrom(10, 5, src.p);
    // The steps hit the last row and column (7 * 7 = 49, 3 * 33 = 99) as well as points on both
    // sides of the corner at (10, 5). Alpha must be full, but green may fall slightly short
    // because scaling interpolates.
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 100; x += 3) {
            ARGB p = GdiPixel(b, x, y);
            if (x >= 10 && y >= 5) {
                EXPECT_EQ(p >> 24, 0xFFu) << x << "," << y;
                EXPECT_GE((p >> 8) & 0xFF, 0xF0u) << x << "," << y;
            } else {
                EXPECT_EQ(p, 0u) << x << "," << y;
            }
        }
    EXPECT_EQ(CanvasPixel(b, 99, 49), clLime); // the canvas is redrawn
}

TEST(KQBitmapPaintFrom, KQBitmapSourceIntoRectangle) {
    auto src = PictureOf(1, 1, {0xFF0000FF});
    KQBitmap b(4, 4, PixelFormat32bppARGB);
    // The right and bottom edges are exclusive: columns 1 and 2 of row 1 are covered.
    b.PaintFrom(TRect(1, 1, 3, 2), src.get());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GdiPixel(b, x, y), (y == 1 && (x == 1 || x == 2)) ? 0xFF0000FFu : 0u)
                << x << "," << y;
}

TEST(KQBitmapPaintFrom, ResizedPictureStartsBlank) {
    auto b = FilledPicture(4, 4, 0xFFFF0000);
    // Only the canvas side becomes 6 x 3 here. PaintFrom finds the picture still at 4 x 4 and
    // replaces it with a blank one of the new size, so none of the old red is left.
    b->SetSize(6, 3);
    GdiBitmap src(1, 1);
    src.Fill(0xFF0000FF);
    b->PaintFrom(0, 0, 2, 1, src.p);
    ASSERT_EQ(GdiWidth(b->GdiImage), 6u);
    ASSERT_EQ(GdiHeight(b->GdiImage), 3u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(GdiPixel(*b, x, y), (y == 0 && x < 2) ? 0xFF0000FFu : 0u) << x << "," << y;
}

// The source is the very picture that the resize replaces, so it has to be still usable when the
// new one is drawn.
TEST(KQBitmapPaintFrom, ItselfAsSourceAfterAResize) {
    auto b = FilledPicture(2, 2, 0xFF00FF00);
    b->SetSize(4, 4);
    b->PaintFrom(0, 0, b.get());
    ASSERT_NE(b->GdiImage, nullptr);
    EXPECT_EQ(GdiWidth(b->GdiImage), 4u);
    // Full alpha proves that the old content arrived, since a blank new picture would have 0 here.
    EXPECT_EQ(GdiPixel(*b, 0, 0) >> 24, 0xFFu);
}

// A null source is not skipped as a null target is in PaintTo: both overloads show status 2 and
// leave the bitmap without picture or size.
TEST(KQBitmapPaintFrom, NullSourceClearsThePicture) {
    for (bool vclOverload : {true, false}) {
        SCOPED_TRACE(vclOverload);
        ScriptedDialogs dialogs;
        auto b = FilledPicture(2, 2, 0xFF00FF00);
        if (vclOverload)
            b->PaintFrom(0, 0, static_cast<TObject*>(nullptr));
        else
            b->PaintFrom(0, 0, static_cast<GpImage*>(nullptr));
        EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"Err :2"});
        EXPECT_EQ(b->GdiImage, nullptr);
        EXPECT_EQ(b->Width(), 0);
        EXPECT_EQ(b->Height(), 0);
    }
}

TEST(KQBitmapPaintFrom, TBitmapSourceDrawsIntoThePictureAsItIs) {
    auto src = FilledBitmap(1, 1, clRed);
    auto b = FilledPicture(3, 1, 0x00000000);
    b->SetSize(5, 5); // no refitting for a TBitmap source
    b->PaintFrom(0, 0, 2, 1, src.get());
    EXPECT_EQ(GdiWidth(b->GdiImage), 3u);
    EXPECT_EQ(GdiRow(*b, 0), (std::vector<ARGB>{0xFFFF0000, 0xFFFF0000, 0}));
    EXPECT_EQ(b->Width(), 3); // CopyFromGdiPlusImage sizes the canvas like the picture
    EXPECT_EQ(CanvasPixel(*b, 1, 0), clRed);

    ScriptedDialogs dialogs;
    KQBitmap none;
    none.SetSize(2, 2);
    none.PaintFrom(0, 0, src.get());
    EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"Err :2"});
    // The failure also takes away the 2 x 2 canvas size, so a caller cannot rely on the old
    // dimensions afterwards.
    EXPECT_EQ(none.Width(), 0);
}

// PaintFrom draws from GDI+ images, KQBitmap and TBitmap. TPicture and TImage, which Assign
// accepts, are skipped here without a message.
TEST(KQBitmapPaintFrom, ImageAndPictureSourcesAreIgnored) {
    ScriptedDialogs dialogs;
    auto b = FilledPicture(1, 1, 0xFF010203);
    TPicture picture;
    picture.Assign(FilledBitmap(1, 1, clRed).get());
    TImage image(nullptr);
    b->PaintFrom(0, 0, &picture);
    b->PaintFrom(0, 0, &image);
    EXPECT_EQ(GdiPixel(*b, 0, 0), 0xFF010203u);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// ---------------------------------------------------------------------------------
// DrawTransparent

TEST(KQBitmapDrawTransparent, LeftOfTheTargetIsCutOff) {
    std::vector<ARGB> px;
    for (int i = 0; i < 20; ++i)
        px.push_back(0xFF000000 | static_cast<ARGB>(i * 8));
    // At offset -5 this source column lands on target column 7 - 5 = 2, which must stay white. The
    // blues in the other columns are multiples of 8, so none of them equals the key's FE. Source
    // columns 0 to 4 fall off the left edge, leaving 15 that can be drawn.
    px[7] = 0x7F0000FE; // the key, whatever its alpha
    auto src = PictureOf(20, 1, px);
    auto target = FilledPicture(100, 1, 0xFFFFFFFF);
    target->Canvas()->Pixels[0][0] = clRed;
    src->DrawTransparent(-5, 0, target.get(), 0xFF0000FE);
    for (int x = 0; x < 100; ++x) {
        ARGB expected = 0xFFFFFFFF;
        if (x < 15 && x != 2)
            expected = px[static_cast<size_t>(x + 5)];
        EXPECT_EQ(GdiPixel(*target, x, 0), expected) << x;
    }
    EXPECT_EQ(CanvasPixel(*target, 0, 0), clRed); // only the picture changes
}

TEST(KQBitmapDrawTransparent, BlendsAndStopsAtTheTargetsVclSize) {
    auto src = FilledPicture(8, 1, 0x80000000);
    auto target = FilledPicture(10, 1, 0xFFFFFFFF);
    // The GDI+ picture stays 10 wide while the canvas side shrinks to 4, so drawing must end at
    // column 3. Half-transparent black over white leaves 255 - 128 = 127, 7F hex, and the key
    // colour passed does not occur in the source.
    target->SetSize(4, 1);
    src->DrawTransparent(0, 0, target.get(), 0x00010101);
    for (int x = 0; x < 10; ++x) {
        ARGB p = GdiPixel(*target, x, 0);
        if (x < 4)
            EXPECT_EQ(p, 0xFF7F7F7Fu) << x;
        else
            EXPECT_EQ(p, 0xFFFFFFFFu) << x;
    }
}

// A missing picture is reported on either side, one message for each call.
TEST(KQBitmapDrawTransparent, MissingPicturesFail) {
    ScriptedDialogs dialogs;
    KQBitmap none;
    none.SetSize(2, 2);
    auto target = FilledPicture(4, 4, 0xFFFFFFFF);
    none.DrawTransparent(0, 0, target.get(), 0);
    auto src = FilledPicture(2, 2, 0xFF000000);
    src->DrawTransparent(0, 0, &none, 0);
    EXPECT_EQ(Texts(dialogs), (std::vector<std::string>{"Err :2", "Err :2"}));
    EXPECT_EQ(GdiPixel(*target, 0, 0), 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------------
// DrawOnWhitePixels

TEST(KQBitmapDrawOnWhitePixels, ReplacesExactlyWhiteCanvasPixels) {
    auto src =
        PictureOf(3, 2, {0x80102030, 0x00405060, 0xFF708090, 0x11111111, 0x22222222, 0x33333333});
    auto target = FilledPicture(4, 2, 0xFF0000FF);
    // Without this the canvas would still be white from construction, and every covered pixel
    // would count as white.
    target->CopyFromGdiPlusImage(); // canvas blue
    TCanvas* c = target->Canvas();
    c->Pixels[1][0] = clWhite;
    c->Pixels[2][0] = 0xFEFFFF;
    c->Pixels[3][0] = clWhite;
    c->Pixels[3][1] = clWhite;
    c->Pixels[0][1] = clWhite; // left of the drawn area
    // The canvas is the mask and the picture is what gets written. Pixels are copied with their
    // alpha, not blended: target (1, 0) becomes exactly 80102030. Column 2 keeps its blue because
    // FEFFFF is not quite white.
    src->DrawOnWhitePixels(1, 0, target.get());
    EXPECT_EQ(GdiRow(*target, 0),
              (std::vector<ARGB>{0xFF0000FF, 0x80102030, 0xFF0000FF, 0xFF708090}));
    EXPECT_EQ(GdiRow(*target, 1),
              (std::vector<ARGB>{0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0x33333333}));
    // The canvas is redrawn from the picture (blended over what it held).
    EXPECT_EQ(CanvasPixel(*target, 3, 0), RGB(0x70, 0x80, 0x90));
    EXPECT_EQ(CanvasPixel(*target, 2, 0), clBlue);
}

TEST(KQBitmapDrawOnWhitePixels, NegativeOffsetsAndMissingPictures) {
    auto src = PictureOf(2, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
    auto target = FilledPicture(2, 2, 0xFF0000FF); // canvas white from construction
    // Only source pixel (1, 1) stays inside the target, landing at (0, 0).
    src->DrawOnWhitePixels(-1, -1, target.get());
    EXPECT_EQ(GdiRow(*target, 0), (std::vector<ARGB>{0xFF000004, 0xFF0000FF}));
    EXPECT_EQ(GdiRow(*target, 1), (std::vector<ARGB>{0xFF0000FF, 0xFF0000FF}));

    ScriptedDialogs dialogs;
    KQBitmap none;
    none.SetSize(2, 2);
    // Missing pictures and a null target are skipped silently here, unlike in DrawTransparent,
    // which reports a missing picture.
    none.DrawOnWhitePixels(0, 0, target.get());
    src->DrawOnWhitePixels(0, 0, &none);
    src->DrawOnWhitePixels(0, 0, nullptr);
    EXPECT_EQ(GdiRow(*target, 1), (std::vector<ARGB>{0xFF0000FF, 0xFF0000FF}));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// ---------------------------------------------------------------------------------
// FillRect and FrameRect

TEST(KQBitmapRectangles, FillCoversRightMinusLeftColumns) {
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFF00FF00, &brush), Ok);
    KQBitmap b(5, 5, PixelFormat32bppARGB);
    // The right and bottom edges are exclusive: 3 - 1 = 2 columns and 4 - 1 = 3 rows are filled.
    // The canvas is not redrawn by this call.
    b.FillRect(brush, TRect(1, 1, 3, 4));
    GdipDeleteBrush(brush);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(GdiPixel(b, x, y), (x >= 1 && x <= 2 && y >= 1 && y <= 3) ? 0xFF00FF00u : 0u)
                << x << "," << y;
    EXPECT_EQ(CanvasPixel(b, 1, 1), clWhite);
}

TEST(KQBitmapRectangles, FrameCoversOneMoreColumnAndRow) {
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(0xFFFF0000, 1, UnitPixel, &pen), Ok);
    KQBitmap b(6, 5, PixelFormat32bppARGB);
    // The one-pixel pen draws on the right and bottom edges themselves, so the frame spans columns
    // 1 to 4 and rows 1 to 3. Only (2, 2) and (3, 2) lie inside it and stay untouched.
    b.FrameRect(pen, TRect(1, 1, 4, 3));
    GdipDeletePen(pen);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 3;
            bool edge = inside && (x == 1 || x == 4 || y == 1 || y == 3);
            EXPECT_EQ(GdiPixel(b, x, y), edge ? 0xFFFF0000u : 0u) << x << "," << y;
        }
}

// A bitmap that never had a picture ignores these calls silently, even with a canvas size set. One
// whose size constructor failed reports status 2 from FillRect instead.
TEST(KQBitmapRectangles, WithoutPictureNothingHappens) {
    ScriptedDialogs dialogs;
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFF00FF00, &brush), Ok);
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(0xFFFF0000, 1, UnitPixel, &pen), Ok);
    KQBitmap b;
    b.SetSize(3, 3);
    b.FillRect(brush, TRect(0, 0, 2, 2));
    b.FrameRect(pen, TRect(0, 0, 2, 2));
    b.DitherTo64KColor();
    GdipDeleteBrush(brush);
    GdipDeletePen(pen);
    EXPECT_EQ(b.GdiImage, nullptr);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    EXPECT_EQ(CanvasPixel(b, 0, 0), clWhite);
}

} // namespace

} // namespace kqbitmap_draw_test
