/*
 * Draws single objects into the work bitmap and reads pixels back to pin down where each frame
 * shape puts border, background and shadow. Framed sets up an object, lays it out and draws it;
 * the tests then compare chosen pixels with four distinct colours, the key colour standing for
 * places the frame leaves alone. Objects are deleted between the cases of a loop, so each case
 * starts without the one before. The remaining tests check the bevel tables, the choice of a shade
 * by luminance and the flood fill.
 */
#include "RenderFixture.h"

#include <QImage>

namespace {

// Colours hold red in the low byte and blue in the third, the order of a Windows COLORREF.
constexpr uint32_t Border = 0x0000FF; // red
constexpr uint32_t Back = 0x00FF00;   // green
constexpr uint32_t Shadow = 0xFF0000; // blue
constexpr uint32_t Key = TransparentKeyColor;

class FrameTest : public RenderTest {
protected:
    // An object at (0, 20) of the given size drawn with its frame into the work bitmap.
    LabelObjectBaseClassV0100* Framed(int shape, int height, int width, int border, int styled,
                                      int depth = 3) {
        auto* o = Add<LabelObjectBaseClassV0100>();
        o->Top = 20;
        o->Left = 0;
        o->Height = static_cast<int16_t>(height);
        o->Width = static_cast<int16_t>(width);
        o->Shape = static_cast<int8_t>(shape);
        o->BorderWidth = static_cast<int8_t>(border);
        o->BorderSpacing = 0;
        o->ShapeStyle = static_cast<uint8_t>(styled);
        o->ShadowDepth = static_cast<uint8_t>(depth);
        o->Thickness = 4;
        o->BorderColor = Border;
        o->BackColor = Back;
        o->ShadowColor = Shadow;
        o->Content = "";
        // The layout must come before the drawing: it fills DrawWidth and DrawHeight, which the
        // second rectangle below is made of.
        o->ComputeLayout(0, 0);
        o->DrawFrame(Work()->Canvas(), TRect(0, 0, o->Width, o->Height),
                     TRect(0, 0, o->DrawWidth, o->DrawHeight));
        return o;
    }
};

TEST_F(FrameTest, EveryShapeKeepsTheKeyOutsideAndShowsBorderAndBackground) {
    struct Case {
        int shape;
        int border;
    } cases[] = {{1, 1}, {1, 2}, {2, 1}, {2, 3}, {4, 1}, {4, 2}, {6, 1}, {6, 2}, {7, 1}, {7, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " border " << c.border);
        // The half-round gives up the depth at right and bottom; 42 x 82 leaves it an
        // even extent that is not trimmed.
        auto* o =
            c.shape == 7 ? Framed(7, 42, 82, c.border, 0) : Framed(c.shape, 41, 81, c.border, 0);
        const int w = o->DrawWidth, h = o->DrawHeight;
        // Mid-edges: top, bottom, left, right of the drawn rectangle (odd sizes keep
        // the ellipse and the half-round whole).
        EXPECT_EQ(WorkPixel(w / 2, 0), Border);
        EXPECT_EQ(WorkPixel(w / 2, h - 1), Border);
        if (c.shape != 6) {
            EXPECT_EQ(WorkPixel(0, h / 2), Border);
            EXPECT_EQ(WorkPixel(w - 1, h / 2), Border);
        }
        EXPECT_EQ(WorkPixel(w / 2, h / 2), Back);
        // Only shapes 2, 4 and 7 are asked for a free corner; a plain rectangle covers its corner
        // with the border.
        if (c.shape != 1 && c.shape != 6) {
            EXPECT_EQ(WorkPixel(0, 0), Key);
        }
        page->DeleteItem(o);
    }
}

TEST_F(FrameTest, FramelessShapesLeaveOnlyTheKey) {
    // Border width 2 and the shadow flag are set on purpose: these shapes must ignore both.
    for (int shape : {0, 3, 5, 8, 9, 10}) {
        SCOPED_TRACE(shape);
        auto* o = Framed(shape, 30, 50, 2, 1);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(WorkPixel(x, y), Key) << x << "," << y;
        page->DeleteItem(o);
    }
}

TEST_F(FrameTest, ShadowIsOffsetByTheDepth) {
    for (int shape : {1, 2, 4, 7}) {
        SCOPED_TRACE(shape);
        auto* o = Framed(shape, 41, 81, 1, 1, 3);
        const int w = o->DrawWidth, h = o->DrawHeight;
        // The shadow takes its depth from the drawn size: 81 - 3 = 78 wide and 41 - 3 = 38 high,
        // so row h is the first one below the drawn rectangle.
        ASSERT_EQ(w, 78);
        // Below the drawn rectangle's middle, inside the shadow.
        EXPECT_EQ(WorkPixel(w / 2, h), Shadow);
        EXPECT_EQ(WorkPixel(w / 2, h / 2), Back);
        page->DeleteItem(o);
    }
    // The rectangle's shadow: the right edge at column D of the object.
    ASSERT_NE(Framed(1, 30, 50, 1, 1, 3), nullptr);
    // At 30 x 50 with depth 3 the rectangle covers columns 0 to 46 and rows 0 to 26, its shadow
    // columns 3 to 49 and rows 3 to 29. The four pixels sit on both sides of where the shadow
    // begins.
    EXPECT_EQ(WorkPixel(49, 3), Shadow);
    EXPECT_EQ(WorkPixel(49, 2), Key);
    EXPECT_EQ(WorkPixel(2, 29), Key);
    EXPECT_EQ(WorkPixel(3, 29), Shadow);
}

TEST_F(FrameTest, RoundedRectangleIsMirrorSymmetric) {
    for (int border : {1, 2, 3}) {
        // Even and odd sizes are both needed: an odd side has a middle line that mirrors onto
        // itself, an even one has none. The unstyled shape fills the whole object, so w - 1 - x is
        // the true mirror column.
        for (auto [h, w] : {std::pair{40, 80}, {41, 81}, {33, 60}, {25, 25}}) {
            SCOPED_TRACE(::testing::Message() << border << " " << h << "x" << w);
            auto* o = Framed(2, h, w, border, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    ASSERT_EQ(WorkPixel(x, y), WorkPixel(w - 1 - x, y)) << x << "," << y;
                    ASSERT_EQ(WorkPixel(x, y), WorkPixel(x, h - 1 - y)) << x << "," << y;
                }
            EXPECT_EQ(WorkPixel(0, 0), Key);
            EXPECT_EQ(WorkPixel(w / 2, h / 2), Back);
            page->DeleteItem(o);
        }
    }
}

TEST_F(FrameTest, SymmetricRoundRectWithoutCornersIsAFilledRectangle) {
    TBitmap target;
    target.SetSize(20, 20);
    target.Canvas()->Brush()->SetColor(clWhite);
    target.Canvas()->FillRect(TRect(0, 0, 20, 20));
    // A border as wide as half the shape: no corners, and no border pixel on the
    // middle row to find the edge by.
    VisibleObjectBaseClassV0100::DrawSymmetricRoundRect(&target, 2, 3, 10, 8, 5, 15, Border, Back);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Left 2 and width 10 cover columns 2 to 11, top 3 and height 8 cover rows 3 to 10.
            // The whole area has to be background, without a single border pixel.
            const bool inside = x >= 2 && x < 12 && y >= 3 && y < 11;
            ASSERT_EQ(static_cast<uint32_t>(static_cast<TColor>(target.Canvas()->Pixels[x][y])),
                      inside ? Back : 0xFFFFFFu)
                << x << "," << y;
        }
}

TEST_F(FrameTest, ThreeDBevelInMonochrome) {
    OpenProject(13);
    // This first drawing uses plain colours; the object is drawn again below once its colours are
    // table indices.
    auto* o = Framed(6, 30, 50, 1, 0);
    // Stored values are colour-table indices: 1 is drawn as light grey.
    o->BorderColor = 3;
    o->BackColor = 1;
    o->DrawFrame(Work()->Canvas(), TRect(0, 0, 50, 30), TRect(0, 0, 50, 30));
    const uint32_t back = Project()->ColorTable[1];
    EXPECT_EQ(WorkPixel(0, 15), Project()->ColorTable[3]);
    EXPECT_EQ(WorkPixel(25, 15), back);
    // The tables are indexed by one byte, so the low channel of the grey is enough. Not pressed,
    // the left side is darkened while the right and the bottom are lightened.
    EXPECT_EQ(WorkPixel(1, 10), static_cast<uint32_t>(DarkenTable[back & 0xFF]));
    EXPECT_EQ(WorkPixel(47, 10), static_cast<uint32_t>(LightenTable[back & 0xFF]));
    EXPECT_EQ(WorkPixel(10, 27), static_cast<uint32_t>(LightenTable[back & 0xFF]));
    o->PressedState = 1;
    // The pressed colours equal the normal ones, so a changed pixel can only come from the bevel,
    // whose sides swap shades.
    o->PressedBorderColor = 3;
    o->PressedBackColor = 1;
    o->DrawFrame(Work()->Canvas(), TRect(0, 0, 50, 30), TRect(0, 0, 50, 30));
    EXPECT_EQ(WorkPixel(1, 10), static_cast<uint32_t>(LightenTable[back & 0xFF]));
    EXPECT_EQ(WorkPixel(47, 10), static_cast<uint32_t>(DarkenTable[back & 0xFF]));
}

TEST_F(FrameTest, ThreeDStopsForATransparentBackground) {
    auto* o = Framed(6, 30, 50, 1, 0);
    o->BackColor = TransparentKeyColor;
    o->DrawFrame(Work()->Canvas(), TRect(0, 0, 50, 30), TRect(0, 0, 50, 30));
    EXPECT_EQ(WorkPixel(0, 15), Border);
    // The border is still drawn, but the column beside it, where the bevel would begin, must hold
    // the key.
    EXPECT_EQ(WorkPixel(1, 15), Key);
}

// A byte holds three bits of red, three of green and two of blue. Lightening adds one step to each
// part and darkening takes one away, stopping at the ends of the range.
TEST(BevelTables, StepsAndExceptions) {
    EXPECT_EQ(LightenTable[0], 0x25); // 001 001 01
    EXPECT_EQ(LightenTable[0xFF], 0xFF);
    EXPECT_EQ(LightenTable[0xE0], 0xE5); // red saturates
    EXPECT_EQ(DarkenTable[0], 0);
    EXPECT_EQ(DarkenTable[0xFF], 0xDA); // 110 110 10
    // By the rule 27 (000 110 11) and 59 (001 110 11) would both become 000 101 10, which is 22.
    // The table holds 23 for them, so it cannot be rebuilt from the rule alone.
    EXPECT_EQ(DarkenTable[27], 23);
    EXPECT_EQ(DarkenTable[59], 23);
    EXPECT_EQ(DarkenTable[26], 21); // 000 110 10 -> 000 101 01
    EXPECT_EQ(DarkenTable[91], 54); // 010 110 11 -> 001 101 10
}

TEST_F(FrameTest, ShadeColorByLuminanceOnFullChannels) {
    OpenProject(15);
    auto* o = Add<LabelObjectBaseClassV0100>();
    const uint32_t* t = Project()->ColorTable;
    // The greys stand on both sides of each step: entry 3 up to 3F, 2 up to 9F, 1 up to CF, 0
    // above. The pure colours show that the channels weigh differently: red and green reach entry
    // 2, blue stays at 3.
    struct {
        uint32_t color;
        int entry;
    } cases[] = {{0x000000, 3}, {0x3F3F3F, 3}, {0x404040, 2}, {0x9F9F9F, 2}, {0xA0A0A0, 1},
                 {0xCFCFCF, 1}, {0xD0D0D0, 0}, {0xFFFFFF, 0}, {0x0000FF, 2}, {0x00FF00, 2},
                 {0xFF0000, 3}, {0x00FFFF, 0}, {0xFFFF00, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(o->GetShadeColor(c.color), t[c.entry]) << std::hex << c.color;
    // Were all table entries alike, the loop above would pass whatever entry was chosen.
    EXPECT_NE(o->GetShadeColor(0xFFFFFF), o->GetShadeColor(0));
}

TEST(FloodFill, FillsTheConnectedRegionOnly) {
    TBitmap b;
    b.SetSize(300, 200);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 300, 200));
    // A wall across the picture with one gap, and a closed box on the right.
    c->Brush()->SetColor(clBlack);
    // FillRect leaves out the right and bottom edge: the wall is column 100, rows 0 to 149, and
    // the gap is rows 150 to 199.
    c->FillRect(TRect(100, 0, 101, 150));
    c->FillRect(TRect(200, 50, 260, 51));
    c->FillRect(TRect(200, 100, 260, 101));
    c->FillRect(TRect(200, 50, 201, 101));
    c->FillRect(TRect(259, 50, 260, 101));
    VisibleObjectBaseClassV0100::FloodFill(5, 5, clRed, clWhite, c, 300, 200);
    auto at = [&](int x, int y) { return static_cast<TColor>(c->Pixels[x][y]); };
    EXPECT_EQ(at(0, 0), clRed);
    EXPECT_EQ(at(150, 10), clRed); // through the gap below the wall
    EXPECT_EQ(at(299, 199), clRed);
    EXPECT_EQ(at(100, 10), clBlack);
    EXPECT_EQ(at(230, 75), clWhite); // inside the closed box
    // Limited to the given width and height.
    VisibleObjectBaseClassV0100::FloodFill(230, 75, clBlue, clWhite, c, 240, 200);
    // The limit of 240 cuts through the box, whose inside reaches to column 258, so the fill has
    // to stop in the middle of white pixels.
    EXPECT_EQ(at(239, 75), clBlue);
    EXPECT_EQ(at(240, 75), clWhite);
    // Equal colours, or a start pixel of another colour, change nothing.
    VisibleObjectBaseClassV0100::FloodFill(0, 0, clRed, clRed, c, 300, 200);
    // With equal colours a filled pixel would still look unfilled, so the call before this one
    // must return at once. Here the start pixel is black, not the white asked for.
    VisibleObjectBaseClassV0100::FloodFill(100, 10, clGreen, clWhite, c, 300, 200);
    EXPECT_EQ(at(100, 10), clBlack);
}

TEST(FloodFill, LargeAreaNeedsNoDeepRecursion) {
    TBitmap b;
    b.SetSize(800, 480);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 800, 480));
    // The region has 384,000 pixels; a fill that called itself for each neighbour could nest deep
    // enough to exhaust the stack.
    VisibleObjectBaseClassV0100::FloodFill(400, 240, clGreen, clWhite, c, 800, 480);
    QImage& s = b.Surface();
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 800; x += 7)
            ASSERT_EQ(s.pixel(x, y) & 0xFFFFFF, 0x008000u); // clGreen
}

} // namespace
