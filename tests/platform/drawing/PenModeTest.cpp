// Pen modes, dotted pens and polylines follow GDI's rules.
#include "DrawingTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pen_mode_test {
using namespace drawing_test;

namespace {

// A bitmap with a varied picture, so that inverting is told apart from painting.
void PrepareStripes(TBitmap& bmp, int w, int h) {
    Prepare(bmp, w, h, kBack);
    // For the 20 by 14 bitmap used below, the largest channel values are 19 * 13 = 247, 13 * 7 =
    // 91 and 32 * 5 = 160, so none leaves the range of a byte.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.Canvas()->Pixels[x][y] = RGB(x * 13, y * 7, (x + y) * 5);
}

// Pixels are stored row by row, so (x, y) is found at index y * width + x. Changed and the
// inversion test rely on this order.
std::vector<TColor> Snapshot(TBitmap& bmp) {
    std::vector<TColor> v;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            v.push_back(bmp.Canvas()->Pixels[x][y]);
    return v;
}

// Coordinates of the pixels that differ between two snapshots of a w-wide bitmap.
std::vector<std::pair<int, int>> Changed(const std::vector<TColor>& a, const std::vector<TColor>& b,
                                         int w) {
    // The index is turned back into coordinates: with w = 20, index 45 gives x = 5, y = 2. The
    // second snapshot must be at least as long as the first.
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            out.emplace_back(static_cast<int>(i) % w, static_cast<int>(i) / w);
    return out;
}

} // namespace

TEST(PenMode, DefaultsToCopyAndAssignCopiesIt) {
    TPen a;
    EXPECT_EQ(a.Mode(), pmCopy);
    int changes = 0;
    a.OnChange = [&](TObject*) { ++changes; };
    a.SetMode(pmNot);
    // Setting the mode it already has must not notify again, so the count stays at 1 after two
    // calls.
    a.SetMode(pmNot);
    EXPECT_EQ(changes, 1);
    TPen b;
    b.Assign(&a);
    EXPECT_EQ(b.Mode(), pmNot);
}

// Each draw function runs twice on the same canvas. It therefore sets its own start point and pen
// style, so that the second run covers the same pixels as the first.
struct InvertCase {
    const char* name;
    std::function<void(TCanvas*)> draw;
};

TEST(PenMode, NotInvertsEachCoveredPixelOnceAndTwiceRestores) {
    const std::vector<InvertCase> cases = {
        {"line", [](TCanvas* c) { c->MoveTo(1, 1), c->LineTo(17, 9); }},
        {"wide line",
         [](TCanvas* c) {
             c->Pen()->SetWidth(3);
             c->MoveTo(2, 3), c->LineTo(15, 12);
         }},
        {"dotted line",
         [](TCanvas* c) {
             c->Pen()->SetStyle(psDot);
             c->MoveTo(0, 5), c->LineTo(19, 5);
         }},
        {"self-crossing polyline",
         [](TCanvas* c) {
             TPoint p[] = {TPoint(2, 2), TPoint(16, 12), TPoint(16, 2), TPoint(2, 12)};
             c->Polyline(p, 4);
         }},
        {"rectangle", [](TCanvas* c) { c->Rectangle(3, 3, 14, 11); }},
        {"ellipse", [](TCanvas* c) { c->Ellipse(1, 1, 18, 13); }},
        {"dotted frame",
         [](TCanvas* c) {
             c->Pen()->SetStyle(psDot);
             c->Brush()->SetStyle(bsClear);
             TPoint p[] = {TPoint(1, 1), TPoint(15, 1), TPoint(15, 11), TPoint(1, 11),
                           TPoint(1, 1)};
             c->Polyline(p, 5);
         }},
    };
    for (const InvertCase& tc : cases) {
        TBitmap bmp;
        PrepareStripes(bmp, 20, 14);
        // The snapshot is the reference for both checks: the inverse after one drawing and
        // equality after two.
        std::vector<TColor> before = Snapshot(bmp);
        TCanvas* c = bmp.Canvas();
        c->Pen()->SetColor(kPen);
        c->Brush()->SetColor(kBrush);
        // The mode is set before the case runs, and the cases change only width, style or brush,
        // so every one of them draws by inverting.
        c->Pen()->SetMode(pmNot);
        tc.draw(c);
        std::vector<TColor> once = Snapshot(bmp);
        auto changed = Changed(before, once, 20);
        // Without this, a case that drew nothing would pass, since the loop over the changed
        // pixels would have nothing to check.
        EXPECT_FALSE(changed.empty()) << tc.name;
        // Every changed pixel is exactly the inverse of what was there.
        for (auto [x, y] : changed)
            EXPECT_EQ(once[y * 20 + x], before[y * 20 + x] ^ 0xFFFFFF)
                << tc.name << " " << x << "," << y;
        // Inverting with 0xFFFFFF twice gives back the first value, so drawing the same shape
        // again must restore the whole bitmap.
        tc.draw(c);
        EXPECT_EQ(Snapshot(bmp), before) << tc.name;
    }
}

// On black, one inversion gives white and a second gives black again. White at (6, 6) therefore
// shows that the polyline is inverted as one set of pixels and not segment by segment.
TEST(PenMode, NotPolylineInvertsTheCrossingPixelOnce) {
    TBitmap bmp;
    Prepare(bmp, 13, 13, clBlack);
    TCanvas* c = bmp.Canvas();
    c->Pen()->SetMode(pmNot);
    // An X: both diagonals cover (6, 6).
    TPoint p[] = {TPoint(0, 0), TPoint(12, 12), TPoint(12, 0), TPoint(0, 12)};
    c->Polyline(p, 4);
    EXPECT_EQ(c->Pixels[6][6], clWhite);
    EXPECT_EQ(c->Pixels[0][0], clWhite);
    // The last end point is left out; the corners are drawn once.
    EXPECT_EQ(c->Pixels[0][12], clBlack);
    EXPECT_EQ(c->Pixels[12][12], clWhite);
    EXPECT_EQ(c->Pixels[12][0], clWhite);
}

TEST(PenMode, CopyPolylineDrawsSegmentsWithoutTheLastPoint) {
    TBitmap bmp;
    Prepare(bmp, 8, 8, kBack);
    TCanvas* c = bmp.Canvas();
    c->Pen()->SetColor(kPen);
    // Three points make two segments: right along y = 1 to x = 5, then down. The end point (5, 4)
    // stays undrawn, so the column stops at y = 3.
    TPoint p[] = {TPoint(1, 1), TPoint(5, 1), TPoint(5, 4)};
    c->Polyline(p, 3);
    std::string got;
    for (int y = 0; y < 6; ++y) {
        // The pixels become text, one line per row, so a failure prints both pictures in readable
        // form.
        for (int x = 0; x < 7; ++x)
            got += c->Pixels[x][y] == kPen ? '#' : '.';
        got += '\n';
    }
    EXPECT_EQ(got, ".......\n"
                   ".#####.\n"
                   ".....#.\n"
                   ".....#.\n"
                   ".......\n"
                   ".......\n");
    // The pen position is left alone.
    EXPECT_EQ(c->PenPos().x, 0);
    EXPECT_EQ(c->PenPos().y, 0);
}

TEST(PenMode, TooFewPointsDrawNothing) {
    TBitmap bmp;
    Prepare(bmp, 6, 6, kBack);
    // One point makes no segment, and a null array must be ignored even with a count of 3. All 6 *
    // 6 = 36 pixels keep the background.
    TPoint p[] = {TPoint(1, 1)};
    bmp.Canvas()->Polyline(p, 1);
    bmp.Canvas()->Polyline(nullptr, 3);
    EXPECT_EQ(Count(bmp, kBack), 36);
}

TEST(PenStyle, DotIsThreeOnThreeOffRunningOnAcrossCorners) {
    // The brush decides what the gaps get: a clear brush leaves the background, a solid one fills
    // them with its colour, shown as 'o'.
    struct Case {
        TBrushStyle brush;
        const char* row1;   // y = 1, x = 0..12
        const char* column; // x = 12, y = 1..8
    };
    // From (0,1) right to (12,1), then down to (12,8): the pattern continues at the corner.
    const Case cases[] = {
        {bsClear, "###...###...#", "###...##"},
        {bsSolid, "###ooo###ooo#", "###ooo##"},
    };
    for (const Case& tc : cases) {
        TBitmap bmp;
        Prepare(bmp, 14, 10, kBack);
        TCanvas* c = bmp.Canvas();
        c->Pen()->SetColor(kPen);
        c->Pen()->SetStyle(psDot);
        c->Brush()->SetColor(kBrush);
        c->Brush()->SetStyle(tc.brush);
        TPoint p[] = {TPoint(0, 1), TPoint(12, 1), TPoint(12, 9)};
        // A pixel at distance d along the path is on when d % 6 is below 3. The corner (12, 1) has
        // d = 12 and is on; (12, 4) has d = 15 and starts a gap.
        c->Polyline(p, 3);
        auto sym = [&](int x, int y) {
            TColor v = c->Pixels[x][y];
            return v == kPen ? '#' : v == kBrush ? 'o' : '.';
        };
        std::string row, column;
        for (int x = 0; x <= 12; ++x)
            row += sym(x, 1);
        for (int y = 1; y <= 8; ++y)
            column += sym(12, y);
        EXPECT_EQ(row, tc.row1) << tc.brush;
        EXPECT_EQ(column, tc.column) << tc.brush;
    }
}

TEST(PenStyle, WideDottedPenDrawsSolid) {
    TBitmap bmp;
    Prepare(bmp, 12, 6, kBack);
    TCanvas* c = bmp.Canvas();
    c->Pen()->SetColor(kPen);
    c->Pen()->SetStyle(psDot);
    // The dots apply to a pen of width 1. At width 2 every pixel from x = 1 to 9 must have the pen
    // colour, including those that would fall in a gap.
    c->Pen()->SetWidth(2);
    c->MoveTo(1, 2);
    c->LineTo(10, 2);
    for (int x = 1; x < 10; ++x)
        EXPECT_EQ(c->Pixels[x][2], kPen) << x;
}

TEST(PenStyle, DottedRectangleOutlineIsAClosedDottedPath) {
    TBitmap bmp;
    Prepare(bmp, 10, 8, kBack);
    TCanvas* c = bmp.Canvas();
    c->Pen()->SetColor(kPen);
    c->Pen()->SetStyle(psDot);
    c->Brush()->SetStyle(bsClear);
    // The right and bottom edges are excluded, so the outline runs through x = 7 and y = 5. Its
    // length is 7 + 5 + 7 + 5 = 24 pixels, four full periods of 6, so the pattern closes without a
    // break at (0, 0).
    c->Rectangle(0, 0, 8, 6);
    std::string got;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x)
            got += c->Pixels[x][y] == kPen ? '#' : '.';
        got += '\n';
    }
    // Along the path from (0,0): right 7, down 5, left 7, up 5, three on and three off.
    EXPECT_EQ(got, "###...##\n"
                   ".......#\n"
                   "........\n"
                   "........\n"
                   "#.......\n"
                   "##...###\n");
}

} // namespace pen_mode_test
