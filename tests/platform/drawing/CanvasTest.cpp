// The canvas's primitives follow GDI's pixel rules with exact colours.
#include "DrawingTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace canvas_test {
using namespace drawing_test;

namespace {

// Sets colours and pen width but leaves the pen style alone, so tests that want psInsideFrame or
// psClear set it themselves. Setting the brush colour also makes a clear brush solid.
void SetPenBrush(TCanvas* c, int penWidth = 1) {
    c->Pen()->SetColor(kPen);
    c->Pen()->SetWidth(penWidth);
    c->Brush()->SetColor(kBrush);
}

} // namespace

TEST(Canvas, FillRectLeavesOutRightColumnAndBottomRow) {
    TBitmap bmp;
    Prepare(bmp, 8, 8, kBack);
    bmp.Canvas()->Brush()->SetColor(kBrush);
    // The rectangle spans columns and rows 0 to 3, which is 4 * 4 = 16 pixels; column 4 and row 4
    // stay background.
    bmp.Canvas()->FillRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(Count(bmp, kBrush), 16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bmp.Canvas()->Pixels[x][y], kBrush) << x << "," << y;
    EXPECT_EQ(bmp.Canvas()->Pixels[4][0], kBack);
    EXPECT_EQ(bmp.Canvas()->Pixels[0][4], kBack);
}

TEST(Canvas, FillRectOfEmptyOrInvertedRectangleDrawsNothing) {
    TBitmap bmp;
    Prepare(bmp, 8, 8, kBack);
    bmp.Canvas()->Brush()->SetColor(kBrush);
    bmp.Canvas()->FillRect(Rect(3, 3, 3, 6));
    // FillRect does not put swapped corners in order. If it did, this call would paint 3 x 3 = 9
    // pixels. Rectangle behaves differently, as its own test shows.
    bmp.Canvas()->FillRect(Rect(5, 5, 2, 2));
    EXPECT_EQ(Count(bmp, kBrush), 0);
}

TEST(Canvas, ClearBrushFillsNothing) {
    TBitmap bmp;
    Prepare(bmp, 8, 8, kBack);
    bmp.Canvas()->Brush()->SetStyle(bsClear);
    bmp.Canvas()->FillRect(Rect(0, 0, 8, 8));
    EXPECT_EQ(Count(bmp, kBack), 64);
}

TEST(Canvas, FrameRectIsOnePixelInsideTheRectangle) {
    TBitmap bmp;
    Prepare(bmp, 8, 8, kBack);
    bmp.Canvas()->Brush()->SetColor(kBrush);
    // The frame takes the brush colour, not the pen. It covers columns 1 to 5 and rows 1 to 4: two
    // rows of 5 pixels, plus 2 more on each side between them, 14 in all.
    bmp.Canvas()->FrameRect(Rect(1, 1, 6, 5));
    EXPECT_EQ(Count(bmp, kBrush), 2 * 5 + 2 * 2);
    EXPECT_EQ(bmp.Canvas()->Pixels[5][1], kBrush);
    EXPECT_EQ(bmp.Canvas()->Pixels[1][4], kBrush);
    EXPECT_EQ(bmp.Canvas()->Pixels[6][1], kBack);
    EXPECT_EQ(bmp.Canvas()->Pixels[3][3], kBack);
}

TEST(Canvas, OnePixelRectangleOutlinesColumnsZeroToFour) {
    TBitmap bmp;
    Prepare(bmp, 8, 8, kBack);
    SetPenBrush(bmp.Canvas());
    bmp.Canvas()->Rectangle(0, 0, 5, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bmp.Canvas()->Pixels[i][0], kPen) << i;
        EXPECT_EQ(bmp.Canvas()->Pixels[i][4], kPen) << i;
        EXPECT_EQ(bmp.Canvas()->Pixels[0][i], kPen) << i;
        EXPECT_EQ(bmp.Canvas()->Pixels[4][i], kPen) << i;
        EXPECT_EQ(bmp.Canvas()->Pixels[5][i], kBack) << i;
        EXPECT_EQ(bmp.Canvas()->Pixels[i][5], kBack) << i;
    }
    // A 5 x 5 square has 4 * 4 = 16 border pixels, with the corners counted once, and a 3 x 3
    // interior of 9 brush pixels.
    EXPECT_EQ(Count(bmp, kPen), 16);
    EXPECT_EQ(Count(bmp, kBrush), 9);
}

TEST(Canvas, RectangleWithoutPenFillsOnePixelLess) {
    TBitmap bmp;
    Prepare(bmp, 8, 8, kBack);
    SetPenBrush(bmp.Canvas());
    // Without a pen the fill does not grow to take the outline's place on the right and bottom: it
    // covers columns and rows 0 to 3, 16 pixels and not 25.
    bmp.Canvas()->Pen()->SetStyle(psClear);
    bmp.Canvas()->Rectangle(0, 0, 5, 5);
    EXPECT_EQ(Count(bmp, kBrush), 16);
    EXPECT_EQ(Count(bmp, kPen), 0);
}

TEST(Canvas, RectangleCornersInAnyOrder) {
    TBitmap a, b;
    Prepare(a, 10, 10, kBack);
    Prepare(b, 10, 10, kBack);
    SetPenBrush(a.Canvas());
    SetPenBrush(b.Canvas());
    a.Canvas()->Rectangle(2, 3, 8, 9);
    // The same corners given in reverse must produce the same pixels, including which edges are
    // left out.
    b.Canvas()->Rectangle(8, 9, 2, 3);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(a.Canvas()->Pixels[x][y], b.Canvas()->Pixels[x][y]);
}

TEST(Canvas, WidePenRectangleIsSymmetricAndStaysWithinItsWidth) {
    for (int w : {2, 3, 4}) {
        TBitmap bmp;
        Prepare(bmp, 30, 30, kBack);
        SetPenBrush(bmp.Canvas(), w);
        // The rectangle covers 5 to 24, leaving five free pixels on either side of the 30, so a
        // symmetric outline also makes the whole bitmap symmetric. Even widths are the hard case,
        // as they have no middle pixel to centre on the edge.
        bmp.Canvas()->Rectangle(5, 5, 25, 25);
        EXPECT_TRUE(MirrorX(bmp)) << w;
        EXPECT_TRUE(MirrorY(bmp)) << w;
        int penInRow = 0;
        for (int x = 0; x < 30; ++x)
            if (bmp.Canvas()->Pixels[x][15] == kPen)
                ++penInRow;
        // Row 15 crosses the left and right sides far from the corners, so it meets two strokes of
        // w pixels each.
        EXPECT_EQ(penInRow, 2 * w) << w;
    }
}

TEST(Canvas, InsideFramePenStaysInsideTheRectangle) {
    TBitmap bmp;
    Prepare(bmp, 20, 20, kBack);
    SetPenBrush(bmp.Canvas(), 3);
    bmp.Canvas()->Pen()->SetStyle(psInsideFrame);
    // The rectangle covers columns 4 to 15. The 3-pixel pen takes 4 to 6 and 13 to 15, entirely
    // inside, while a centred pen would spill over to column 3.
    bmp.Canvas()->Rectangle(4, 4, 16, 16);
    EXPECT_EQ(bmp.Canvas()->Pixels[4][10], kPen);
    EXPECT_EQ(bmp.Canvas()->Pixels[6][10], kPen);
    EXPECT_EQ(bmp.Canvas()->Pixels[7][10], kBrush);
    EXPECT_EQ(bmp.Canvas()->Pixels[3][10], kBack);
    EXPECT_EQ(bmp.Canvas()->Pixels[15][10], kPen);
    EXPECT_EQ(bmp.Canvas()->Pixels[16][10], kBack);
}

TEST(Canvas, LineToLeavesItsEndPixel) {
    struct Case {
        int x0, y0, x1, y1;
        int pixels;
    };
    // The pixel count is the longer of the two distances: (0,0) to (9,4) gives 9, and (9,3) to
    // (2,3) gives 7. The cases cover flat, upright, diagonal, leftward and sloping lines.
    const Case cases[] = {
        {0, 0, 5, 0, 5}, {0, 2, 0, 9, 7}, {1, 1, 7, 7, 6}, {9, 3, 2, 3, 7}, {0, 0, 9, 4, 9},
    };
    for (const Case& c : cases) {
        TBitmap bmp;
        Prepare(bmp, 12, 12, kBack);
        bmp.Canvas()->Pen()->SetColor(kPen);
        bmp.Canvas()->MoveTo(c.x0, c.y0);
        bmp.Canvas()->LineTo(c.x1, c.y1);
        EXPECT_EQ(Count(bmp, kPen), c.pixels) << c.x1 << "," << c.y1;
        EXPECT_EQ(bmp.Canvas()->Pixels[c.x0][c.y0], kPen);
        EXPECT_EQ(bmp.Canvas()->Pixels[c.x1][c.y1], kBack);
        // The pen position moves to the end point although that pixel is not painted, so the next
        // LineTo starts there and fills it.
        EXPECT_EQ(bmp.Canvas()->PenPos(), Point(c.x1, c.y1));
    }
}

TEST(Canvas, ConsecutiveLinesJoinWithoutGaps) {
    TBitmap bmp;
    Prepare(bmp, 10, 10, kBack);
    bmp.Canvas()->Pen()->SetColor(kPen);
    bmp.Canvas()->MoveTo(1, 1);
    bmp.Canvas()->LineTo(8, 1);
    bmp.Canvas()->LineTo(8, 8);
    bmp.Canvas()->LineTo(1, 8);
    bmp.Canvas()->LineTo(1, 1);
    // Each side paints 7 pixels and leaves its end to the next one, 4 * 7 = 28. The last line ends
    // on (1,1), which the first line painted.
    EXPECT_EQ(Count(bmp, kPen), 28);
}

TEST(Canvas, PixelsReadAndWrite) {
    TBitmap bmp;
    Prepare(bmp, 4, 3, kBack);
    bmp.Canvas()->Pixels[2][1] = clRed;
    EXPECT_EQ(bmp.Canvas()->Pixels[2][1], clRed);
    // Both sides are Pixels expressions, so the assignment has to read a colour from one place and
    // write it to the other.
    bmp.Canvas()->Pixels[0][0] = bmp.Canvas()->Pixels[2][1];
    EXPECT_EQ(bmp.Canvas()->Pixels[0][0], clRed);
    // A system colour is resolved when it is written, so reading gives the plain RGB value and not
    // the clBtnFace constant.
    bmp.Canvas()->Pixels[1][1] = clBtnFace;
    EXPECT_EQ(bmp.Canvas()->Pixels[1][1], ColorToRGB(clBtnFace));
    // Writes outside are ignored.
    bmp.Canvas()->Pixels[4][0] = clRed;
    bmp.Canvas()->Pixels[-1][0] = clRed;
    // The two red pixels are the ones written at (2,1) and (0,0). A write outside that wrapped
    // into a neighbouring row would raise the count.
    EXPECT_EQ(Count(bmp, clRed), 2);
}

TEST(Canvas, PixelsReadOutsideTheBitmapGivesMinusOne) {
    TBitmap bmp;
    Prepare(bmp, 4, 3, kBack);
    // The first four points lie one step beyond each edge of the 4 x 3 bitmap, and the last two
    // are far away or negative in both directions.
    const int points[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {100, 100}, {-5, -5}};
    for (const auto& p : points)
        EXPECT_EQ(bmp.Canvas()->Pixels[p[0]][p[1]], -1) << p[0] << "," << p[1];
    // A new bitmap has no pixels, so even (0, 0) is outside.
    TBitmap empty;
    EXPECT_EQ(empty.Canvas()->Pixels[0][0], -1);
}

// Every pixel a primitive changes has exactly the pen or the brush colour.
TEST(Canvas, PrimitivesUseExactColours) {
    struct Case {
        const char* name;
        std::function<void(TCanvas*)> draw;
    };
    const std::vector<Case> cases = {
        {"FillRect", [](TCanvas* c) { c->FillRect(Rect(3, 4, 30, 20)); }},
        {"FrameRect", [](TCanvas* c) { c->FrameRect(Rect(3, 4, 30, 20)); }},
        {"Rectangle", [](TCanvas* c) { c->Rectangle(3, 4, 30, 20); }},
        {"RoundRect", [](TCanvas* c) { c->RoundRect(2, 2, 37, 25, 15, 15); }},
        {"Ellipse", [](TCanvas* c) { c->Ellipse(1, 2, 38, 27); }},
        {"Pie", [](TCanvas* c) { c->Pie(1, 1, 30, 26, 30, 13, 15, 1); }},
        {"LineTo",
         [](TCanvas* c) {
             c->MoveTo(0, 0);
             c->LineTo(37, 11);
         }},
        {"WideLine",
         [](TCanvas* c) {
             c->Pen()->SetWidth(3);
             c->MoveTo(2, 20);
             c->LineTo(35, 3);
         }},
        {"WideEllipse",
         [](TCanvas* c) {
             c->Pen()->SetWidth(4);
             c->Ellipse(4, 4, 36, 26);
         }},
        {"WideRoundRect",
         [](TCanvas* c) {
             c->Pen()->SetWidth(3);
             c->RoundRect(4, 4, 36, 26, 15, 15);
         }},
    };
    for (const Case& cs : cases) {
        TBitmap bmp;
        Prepare(bmp, 40, 30, kBack);
        // The defaults are set before the case runs, so a case can widen the pen. The change does
        // not leak, because every case gets a new bitmap.
        SetPenBrush(bmp.Canvas());
        cs.draw(bmp.Canvas());
        // Collecting the distinct colours exposes smoothing: one blended edge pixel would add a
        // colour that is none of the three.
        std::set<TColor> colors = Colors(bmp);
        for (TColor c : colors)
            EXPECT_TRUE(c == kBack || c == kPen || c == kBrush)
                << cs.name << " left colour " << std::hex << c;
        // A primitive that drew nothing would pass the colour check above, so at least two colours
        // must be present.
        EXPECT_GT(colors.size(), 1u) << cs.name;
    }
}

// Figures of odd and even sizes come out mirror-symmetric, as GDI draws them.
TEST(Canvas, EllipseIsMirrorSymmetricAndTouchesItsRectangle) {
    // The sizes mix odd and even sides, since the centre falls on a pixel in one case and between
    // two in the other. The last two are so narrow that little or no room is left inside the
    // outline.
    const int sizes[][2] = {{5, 5}, {6, 6}, {7, 4}, {10, 7}, {31, 17}, {40, 40}, {2, 9}, {1, 6}};
    for (int pen : {1, 2, 3}) {
        for (const auto& s : sizes) {
            TBitmap bmp;
            Prepare(bmp, s[0], s[1], kBack);
            SetPenBrush(bmp.Canvas(), pen);
            // The ellipse fills the whole bitmap, so a centred wide pen would be cut off at the
            // edges. This style keeps the full stroke inside.
            bmp.Canvas()->Pen()->SetStyle(psInsideFrame);
            bmp.Canvas()->Ellipse(0, 0, s[0], s[1]);
            EXPECT_TRUE(MirrorX(bmp)) << s[0] << "x" << s[1] << " pen " << pen;
            EXPECT_TRUE(MirrorY(bmp)) << s[0] << "x" << s[1] << " pen " << pen;
            // The outline reaches every side of the bounding rectangle.
            bool left = false, top = false;
            for (int y = 0; y < s[1]; ++y)
                left |= bmp.Canvas()->Pixels[0][y] == kPen;
            for (int x = 0; x < s[0]; ++x)
                top |= bmp.Canvas()->Pixels[x][0] == kPen;
            EXPECT_TRUE(left && top) << s[0] << "x" << s[1];
        }
    }
}

TEST(Canvas, EllipseOutlineIsOnePixelAndClosed) {
    TBitmap bmp;
    Prepare(bmp, 21, 15, kBack);
    SetPenBrush(bmp.Canvas());
    bmp.Canvas()->Ellipse(0, 0, 21, 15);
    // Along the middle row: pen, brush ..., pen.
    EXPECT_EQ(bmp.Canvas()->Pixels[0][7], kPen);
    EXPECT_EQ(bmp.Canvas()->Pixels[1][7], kBrush);
    EXPECT_EQ(bmp.Canvas()->Pixels[20][7], kPen);
    EXPECT_EQ(bmp.Canvas()->Pixels[19][7], kBrush);
    // No brush pixel touches the background: the outline is closed.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 21; ++x) {
            if (bmp.Canvas()->Pixels[x][y] != kBrush)
                continue;
            // Only the four direct neighbours are checked. A one-pixel outline may step
            // diagonally, so a brush pixel may touch background at a corner and the outline still
            // counts as closed.
            const int n[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& d : n)
                EXPECT_NE(bmp.Canvas()->Pixels[x + d[0]][y + d[1]], kBack) << x << "," << y;
        }
}

TEST(Canvas, RoundRectIsMirrorSymmetric) {
    struct Case {
        int w, h, ew, eh, pen;
    };
    // Besides odd and even sizes there is a corner ellipse of 40 x 40 larger than its 33 x 18
    // rectangle, and one of 0 x 0 that gives square corners.
    const Case cases[] = {{40, 30, 15, 15, 1}, {41, 31, 15, 15, 1}, {20, 11, 8, 6, 1},
                          {33, 18, 40, 40, 1}, {40, 30, 15, 15, 2}, {41, 29, 15, 15, 3},
                          {12, 12, 0, 0, 1},   {16, 9, 7, 3, 1}};
    for (const Case& c : cases) {
        TBitmap bmp;
        Prepare(bmp, c.w, c.h, kBack);
        SetPenBrush(bmp.Canvas(), c.pen);
        bmp.Canvas()->Pen()->SetStyle(psInsideFrame);
        bmp.Canvas()->RoundRect(0, 0, c.w, c.h, c.ew, c.eh);
        EXPECT_TRUE(MirrorX(bmp)) << c.w << "x" << c.h << " corner " << c.ew << " pen " << c.pen;
        EXPECT_TRUE(MirrorY(bmp)) << c.w << "x" << c.h << " corner " << c.ew << " pen " << c.pen;
        // Rounded corners leave the corner pixel out; square ones keep it.
        EXPECT_EQ(bmp.Canvas()->Pixels[0][0] == kBack, c.ew > 2 && c.eh > 2) << c.w;
    }
}

TEST(Canvas, HalfPieIsMirrorSymmetric) {
    const int sizes[][2] = {{21, 21}, {20, 20}, {31, 18}, {16, 25}};
    for (const auto& s : sizes) {
        int w = s[0], h = s[1];
        // The upper half: from the right-hand point counter-clockwise to the left-hand one.
        TBitmap top;
        Prepare(top, w, h, kBack);
        SetPenBrush(top.Canvas());
        // The four bounds are followed by a start point and an end point. They set only the
        // directions from the centre, and the arc runs counter-clockwise from the first to the
        // second, here over the top.
        top.Canvas()->Pie(0, 0, w, h, w, h / 2, 0, h / 2);
        EXPECT_TRUE(MirrorX(top)) << w << "x" << h;
        EXPECT_EQ(top.Canvas()->Pixels[w / 2][0], kPen);
        EXPECT_EQ(top.Canvas()->Pixels[w / 2][h - 1], kBack);
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(top.Canvas()->Pixels[x][h - 1], kBack);
        // The left half: from the top point counter-clockwise to the bottom one.
        TBitmap left;
        Prepare(left, w, h, kBack);
        SetPenBrush(left.Canvas());
        // Starting at the top and going counter-clockwise leads through the left side, so this
        // half is mirrored top to bottom and not left to right.
        left.Canvas()->Pie(0, 0, w, h, w / 2, 0, w / 2, h);
        EXPECT_TRUE(MirrorY(left)) << w << "x" << h;
        EXPECT_EQ(left.Canvas()->Pixels[0][h / 2], kPen);
        EXPECT_EQ(left.Canvas()->Pixels[w - 1][h / 2], kBack);
        // The two halves of a disc join to the full ellipse.
        TBitmap disc, halves;
        Prepare(disc, w, h, kBack);
        Prepare(halves, w, h, kBack);
        disc.Canvas()->Brush()->SetColor(kBrush);
        // Pen and brush share one colour here. Otherwise the straight edges of the halves would
        // show as pen pixels inside the disc and upset the count.
        disc.Canvas()->Pen()->SetColor(kBrush);
        halves.Canvas()->Brush()->SetColor(kBrush);
        halves.Canvas()->Pen()->SetColor(kBrush);
        disc.Canvas()->Ellipse(0, 0, w, h);
        halves.Canvas()->Pie(0, 0, w, h, w, h / 2, 0, h / 2);
        // Swapping the two points selects the other half. Pixels on the shared diameter may be
        // painted twice, but Count sees the finished bitmap and takes them once.
        halves.Canvas()->Pie(0, 0, w, h, 0, h / 2, w, h / 2);
        // A gap between the halves would lower the count, and a half reaching beyond the ellipse
        // would raise it.
        EXPECT_EQ(Count(disc, kBrush), Count(halves, kBrush)) << w << "x" << h;
    }
}

TEST(Canvas, QuarterPieCoversOneQuadrant) {
    TBitmap bmp;
    Prepare(bmp, 21, 21, kBack);
    SetPenBrush(bmp.Canvas());
    // From the right point to the top point: the upper right quarter.
    bmp.Canvas()->Pie(0, 0, 21, 21, 21, 10, 10, 0);
    // The sample points lie 5 pixels from the centre both ways, about 7 in distance, so they are
    // well inside the disc of radius 10 and away from the straight edges. One pixel is enough to
    // tell whether a quadrant is covered.
    EXPECT_NE(bmp.Canvas()->Pixels[15][5], kBack);
    EXPECT_EQ(bmp.Canvas()->Pixels[5][5], kBack);
    EXPECT_EQ(bmp.Canvas()->Pixels[15][15], kBack);
    EXPECT_EQ(bmp.Canvas()->Pixels[5][15], kBack);
    // Going the other way round leaves out only that quarter.
    TBitmap rest;
    Prepare(rest, 21, 21, kBack);
    SetPenBrush(rest.Canvas());
    // The same two directions in the opposite order sweep the remaining three quarters.
    rest.Canvas()->Pie(0, 0, 21, 21, 10, 0, 21, 10);
    EXPECT_EQ(rest.Canvas()->Pixels[15][5], kBack);
    EXPECT_NE(rest.Canvas()->Pixels[5][5], kBack);
    EXPECT_NE(rest.Canvas()->Pixels[15][15], kBack);
}

TEST(Canvas, ShapesAreClippedAtTheBitmapEdge) {
    TBitmap bmp;
    Prepare(bmp, 10, 10, kBack);
    SetPenBrush(bmp.Canvas());
    bmp.Canvas()->Ellipse(-1000000, -50, 1000000, 50);
    bmp.Canvas()->Pen()->SetWidth(3);
    // The width from INT32_MIN to INT32_MAX is 4,294,967,295, which does not fit in 32 bits, so
    // sizes and centres need wider arithmetic than the coordinates themselves.
    bmp.Canvas()->RoundRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, 40);
    bmp.Canvas()->Pie(INT32_MIN, 0, INT32_MAX, 9, INT32_MAX, INT32_MIN, INT32_MIN, 5);
    // The thin pen returns for the two shapes whose exact pixels are checked. They are drawn last,
    // over whatever the huge figures left.
    bmp.Canvas()->Pen()->SetWidth(1);
    bmp.Canvas()->Rectangle(-5, -5, 5, 5);
    bmp.Canvas()->MoveTo(-100, -100);
    bmp.Canvas()->LineTo(100, 100);
    // The rectangle's right and bottom edges are column 4 and row 4, so their corner is visible at
    // (4,4). The diagonal passes there as well.
    EXPECT_EQ(bmp.Canvas()->Pixels[4][4], kPen);
    // The rectangle ends before (9,9), so this pixel comes from the line, which must stay on the
    // exact diagonal although it starts 100 pixels outside.
    EXPECT_EQ(bmp.Canvas()->Pixels[9][9], kPen);
}

TEST(Canvas, DrawingOnAnEmptyBitmapDoesNothing) {
    TBitmap bmp;
    SetPenBrush(bmp.Canvas());
    bmp.Canvas()->FillRect(Rect(0, 0, 5, 5));
    bmp.Canvas()->Ellipse(0, 0, 5, 5);
    bmp.Canvas()->TextOut(0, 0, "x");
    // Drawing must not give the bitmap a size. Here a shape, a fill and a text each meet a canvas
    // without pixels.
    EXPECT_TRUE(bmp.Empty());
}

TEST(Canvas, PenAndBrushAssign) {
    TBitmap a;
    a.Canvas()->Pen()->SetColor(clRed);
    a.Canvas()->Pen()->SetWidth(3);
    a.Canvas()->Pen()->SetStyle(psInsideFrame);
    a.Canvas()->Brush()->SetColor(clNavy);
    TBitmap b;
    b.Canvas()->SetPen(a.Canvas()->Pen());
    b.Canvas()->SetBrush(a.Canvas()->Brush());
    EXPECT_EQ(b.Canvas()->Pen()->Color(), clRed);
    EXPECT_EQ(b.Canvas()->Pen()->Width(), 3);
    EXPECT_EQ(b.Canvas()->Pen()->Style(), psInsideFrame);
    EXPECT_EQ(b.Canvas()->Brush()->Color(), clNavy);
    // Choosing a brush colour makes a clear brush solid again.
    b.Canvas()->Brush()->SetStyle(bsClear);
    // The colour is set after the clear style on purpose: code that wants a clear brush has to set
    // bsClear last, because choosing a colour undoes it.
    b.Canvas()->Brush()->SetColor(clRed);
    EXPECT_EQ(b.Canvas()->Brush()->Style(), bsSolid);
}

TEST(Canvas, SystemColoursResolve) {
    struct Case {
        TColor color;
        int32_t rgb;
    };
    // The values read blue, green, red from the high byte down: 0x6A240A is red 0x0A, green 0x24,
    // blue 0x6A, and clRed is 0x0000FF.
    const Case cases[] = {{clBtnFace, 0xC8D0D4},    {clWindow, 0xFFFFFF},
                          {clWindowText, 0x000000}, {clBtnShadow, 0x808080},
                          {clHighlight, 0x6A240A},  {clRed, 0x0000FF}};
    for (const Case& c : cases) {
        TBitmap bmp;
        Prepare(bmp, 2, 2, c.color);
        EXPECT_EQ(bmp.Canvas()->Pixels[1][1], c.rgb) << std::hex << c.color;
    }
}

TEST(Canvas, ClippedLinesKeepTheirPixels) {
    TBitmap big, small;
    // The big bitmap holds the line's whole visible course and serves as the reference. The small
    // one sees just its last part.
    Prepare(big, 401, 141, kBack);
    Prepare(small, 50, 50, kBack);
    for (TBitmap* b : {&big, &small}) {
        b->Canvas()->Pen()->SetColor(kPen);
        // Drawing starts at the far end, so the small bitmap must skip the 351 columns from 400
        // down to 50 and go on with the same rounding. Starting afresh at the edge could shift
        // pixels up or down by one.
        b->Canvas()->MoveTo(400, 140);
        b->Canvas()->LineTo(-1, 3);
    }
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            EXPECT_EQ(small.Canvas()->Pixels[x][y], big.Canvas()->Pixels[x][y]) << x << "," << y;
    // Two blank bitmaps would also agree, so the line has to be seen in the small one.
    EXPECT_GT(Count(small, kPen), 0);
    // Far-off end points cost no more than the visible part.
    TBitmap bmp;
    Prepare(bmp, 10, 10, kBack);
    bmp.Canvas()->Pen()->SetColor(kPen);
    // The distance between these ends is 4,000,000,000, beyond a 32-bit int. Stepping along it
    // pixel by pixel would also take very long, while just 10 pixels of row 5 are visible.
    bmp.Canvas()->MoveTo(-2000000000, 5);
    bmp.Canvas()->LineTo(2000000000, 5);
    EXPECT_EQ(Count(bmp, kPen), 10);
    bmp.Canvas()->Pen()->SetWidth(3);
    bmp.Canvas()->MoveTo(5, -2000000000);
    bmp.Canvas()->LineTo(5, 2000000000);
    // A 3-pixel pen centred on column 5 covers columns 4 to 6, so the wide stroke is visible from
    // the top row on.
    EXPECT_EQ(bmp.Canvas()->Pixels[4][0], kPen);
    // No pixel is checked after this: the call merely has to return without trouble for text
    // placed far outside the bitmap.
    bmp.Canvas()->TextOut(2000000000, -2000000000, "far away");
}

} // namespace canvas_test
