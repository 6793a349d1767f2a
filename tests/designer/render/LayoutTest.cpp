/*
 * Checks the geometry an object gets from ComputeLayout: the drawn rectangle, the inner area
 * inside it, and the caption and icon boxes placed in that area. Object makes a label with fixed
 * measures, a test changes a few fields, runs the layout and compares the resulting fields with
 * numbers worked out by hand. The layout has to be run again after a change of fields, since the
 * results are stored in the object. The fitting of a rectangle into an ellipse is tested directly.
 */
#include "RenderFixture.h"

#include <tuple>

namespace {

// One row gives the expected result for a shape with or without its style flag. Shape 1 has inset
// B + S = 1 + 2 = 3 and, when styled, loses the depth: 40 - 3 = 37 high. Shape 6 has inset T + S =
// 4 + 2 = 6. The shapes 11 and -1 are outside the known range and are laid out like shape 0.
struct LayoutCase {
    int shape;
    int styled;
    int drawH, drawW;   // drawn rectangle
    int insetV, insetH; // inner area inset
};

// Height 40, width 100, B 1, S 2, D 3, T 4, corners 8 x 12.
const LayoutCase LayoutCases[] = {
    {0, 1, 40, 100, 2, 2}, {1, 0, 40, 100, 3, 3},  {1, 1, 37, 97, 3, 3},   {2, 0, 40, 100, 6, 6},
    {2, 1, 37, 97, 6, 6},  {3, 1, 40, 100, 2, 2},  {4, 1, 37, 97, 8, 19},  {5, 0, 36, 96, 3, 3},
    {6, 1, 40, 100, 6, 6}, {7, 0, 37, 97, 8, 8},   {8, 1, 37, 97, 8, 8},   {9, 0, 37, 97, 8, 8},
    {10, 1, 37, 97, 8, 8}, {11, 1, 40, 100, 2, 2}, {-1, 1, 40, 100, 2, 2},
};

class LayoutTest : public RenderTest {
protected:
    // The object is not laid out yet: each test calls ComputeLayout itself after its own changes.
    LabelObjectBaseClassV0100* Object(int shape, int styled) {
        auto* o = Add<LabelObjectBaseClassV0100>();
        o->Top = 20;
        o->Left = 10;
        o->Height = 40;
        o->Width = 100;
        o->Shape = static_cast<int8_t>(shape);
        o->ShapeStyle = static_cast<uint8_t>(styled);
        o->BorderWidth = 1;
        o->BorderSpacing = 2;
        o->ShadowDepth = 3;
        o->Thickness = 4;
        o->CornerWidth = 8;
        o->CornerHeight = 12;
        o->Content = "";
        return o;
    }
};

TEST_F(LayoutTest, MarginsAndInsetsByShape) {
    for (const LayoutCase& c : LayoutCases) {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " styled " << c.styled);
        auto* o = Object(c.shape, c.styled);
        o->ComputeLayout(0, 0);
        EXPECT_EQ(o->DrawTop, 20);
        EXPECT_EQ(o->DrawLeft, 10);
        EXPECT_EQ(o->DrawHeight, c.drawH);
        EXPECT_EQ(o->DrawWidth, c.drawW);
        EXPECT_EQ(o->InnerTop, 20 + c.insetV);
        EXPECT_EQ(o->InnerLeft, 10 + c.insetH);
        // The inset is taken off both sides: shape 4 leaves 37 - 2 * 8 = 21 high and 97 - 2 * 19 =
        // 59 wide.
        EXPECT_EQ(o->InnerHeight, c.drawH - 2 * c.insetV);
        EXPECT_EQ(o->InnerWidth, c.drawW - 2 * c.insetH);
        // The layout also sizes the work bitmap, to the full object and not to the smaller drawn
        // rectangle.
        EXPECT_EQ(Work()->Width(), 100);
        EXPECT_EQ(Work()->Height(), 40);
        page->DeleteItem(o);
    }
}

TEST_F(LayoutTest, RectangleVectors) {
    auto* o = Object(1, 0);
    o->BorderSpacing = 2;
    o->ComputeLayout(0, 0);
    EXPECT_EQ(std::make_tuple(o->DrawHeight, o->DrawWidth), std::make_tuple(40, 100));
    EXPECT_EQ(std::make_tuple(o->InnerHeight, o->InnerWidth), std::make_tuple(34, 94));
    o->ShapeStyle = 1;
    o->ComputeLayout(0, 0);
    EXPECT_EQ(std::make_tuple(o->DrawHeight, o->DrawWidth), std::make_tuple(37, 97));
    // Depth comes off first, then the inset twice: 40 - 3 - 6 = 31 and 100 - 3 - 6 = 91.
    EXPECT_EQ(std::make_tuple(o->InnerHeight, o->InnerWidth), std::make_tuple(31, 91));
    o->Shape = 6;
    o->BorderSpacing = 0;
    o->ComputeLayout(0, 0);
    // Without spacing the inset of shape 6 is the thickness 4 alone; the border width of 1 is not
    // added.
    EXPECT_EQ(o->InnerTop - o->DrawTop, 4);
    EXPECT_EQ(o->InnerLeft - o->DrawLeft, 4);
}

TEST_F(LayoutTest, NineCaptionAlignments) {
    // Inner area: top 23, left 13, 34 high, 94 wide; text 10 high, 20 wide.
    struct {
        // Centring leaves (94 - 20) / 2 = 37 and (34 - 10) / 2 = 12 before the text, the far edges
        // 74 and 24. The unknown values 9 and 200 fall back to the centre, like 0.
        int align, left, top;
    } cases[] = {
        {0, 13 + 37, 23 + 12}, {1, 13, 23 + 12},      {2, 13 + 74, 23 + 12},   {3, 13 + 37, 23},
        {4, 13 + 37, 23 + 24}, {5, 13, 23},           {6, 13 + 74, 23},        {7, 13, 23 + 24},
        {8, 13 + 74, 23 + 24}, {9, 13 + 37, 23 + 12}, {200, 13 + 37, 23 + 12},
    };
    auto* o = Object(1, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        o->CaptionAlign = static_cast<uint8_t>(c.align);
        // Height comes first, then width.
        o->ComputeLayout(10, 20);
        EXPECT_EQ(o->CaptionRect.Left, c.left);
        EXPECT_EQ(o->CaptionRect.Top, c.top);
        EXPECT_EQ(o->CaptionRect.Right, c.left + 20);
        EXPECT_EQ(o->CaptionRect.Bottom, c.top + 10);
    }
}

TEST_F(LayoutTest, ThreeLinesAreLimitedToTheInnerHeight) {
    auto* o = Object(1, 0);
    o->Height = 36; // inner area 30 high
    o->Font->SetHeight(-12);
    o->Content = "A\r\nB\r\nC";
    Work()->Canvas()->SetFont(o->Font);
    const int line = Work()->Canvas()->TextHeight("A");
    // The test means something only if three lines fill the 30 pixels; with a smaller font there
    // would be nothing to limit.
    ASSERT_GE(3 * line, 30);
    o->CaptionAlign = 4;
    o->ComputeLayout(line, 5);
    EXPECT_EQ(o->InnerHeight, 30);
    // Alignment 4 puts the caption at the bottom, but a box cut to the full inner height starts at
    // the top all the same.
    EXPECT_EQ(o->CaptionRect.Top, o->InnerTop);
    EXPECT_EQ(o->CaptionRect.Bottom, o->InnerTop + 30);
}

TEST_F(LayoutTest, MultiLineCaptionIsMeasuredLineByLine) {
    auto* o = Object(1, 0);
    o->Content = "AB\r\nABCDEF";
    Work()->Canvas()->SetFont(o->Font);
    const int wide = Work()->Canvas()->TextWidth("ABCDEF");
    const int high = Work()->Canvas()->TextHeight("ABCDEF");
    o->CaptionAlign = 5;
    // The size passed in is deliberately wrong: for a caption of several lines the layout measures
    // the text itself, taking the widest line and the sum of the heights.
    o->ComputeLayout(1, 1);
    EXPECT_EQ(o->CaptionRect.Right - o->CaptionRect.Left, wide);
    EXPECT_EQ(o->CaptionRect.Bottom - o->CaptionRect.Top, 2 * high);
}

TEST_F(LayoutTest, IconBox) {
    auto* o = Object(0, 0);
    // Shape 0 without spacing has no inset, so the inner area is the whole 40 x 60.
    o->BorderSpacing = 0;
    o->Height = 60;
    o->Width = 40;
    KQBitmap icon(48, 32, Gdiplus::PixelFormat32bppARGB);
    o->IconPicture = &icon;
    o->IconAlign = 5;
    o->ComputeLayout(0, 0);
    EXPECT_EQ(o->IconRect.Left, o->InnerLeft);
    // The picture is 48 wide and is cut to 40, while its height stays 32: the box is limited, not
    // scaled.
    EXPECT_EQ(o->IconRect.Right, o->InnerLeft + 40);
    EXPECT_EQ(o->IconRect.Top, o->InnerTop);
    EXPECT_EQ(o->IconRect.Bottom, o->InnerTop + 32);
    o->IconAlign = 0;
    o->ComputeLayout(0, 0);
    EXPECT_EQ(o->IconRect.Right - o->IconRect.Left, 40);
    // Centred: (60 - 32) / 2 = 14, and 14 + 32 = 46. At the bottom, further down, the box starts
    // at 60 - 32 = 28.
    EXPECT_EQ(o->IconRect.Top, o->InnerTop + 14);
    EXPECT_EQ(o->IconRect.Bottom, o->InnerTop + 46);
    o->IconAlign = 8;
    o->ComputeLayout(0, 0);
    EXPECT_EQ(o->IconRect.Top, o->InnerTop + 28);
    // The pressed state's picture is the one laid out; without one the box stays.
    o->PressedState = 1;
    o->IconRect = ObjectRect{1, 2, 3, 4};
    o->ComputeLayout(0, 0);
    // InnerLeft is 10, so the old box's left edge of 1 is expected to be moved in to 10.
    EXPECT_EQ(o->IconRect.Left, o->InnerLeft > 1 ? o->InnerLeft : 1);
    // The picture is a local variable and the object outlives it, so the pointer must be cleared
    // before the test returns.
    o->IconPicture = nullptr;
}

TEST_F(LayoutTest, FitRectInEllipse) {
    struct {
        int a, b, k, h;
    } cases[] = {
        {2, 50, 0, 0},      {1, 5, 0, 0}, {0, 0, 0, 0},  {-5, 10, 0, 0},   {10, -3, 0, 0},
        {-100, -100, 0, 0}, {3, 3, 2, 2}, {10, 5, 6, 4}, {45, 15, 30, 11}, {399, 239, 282, 169},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << "," << c.b);
        // Starting from -1 shows that both results are written even when nothing fits.
        int32_t k = -1, h = -1;
        VisibleObjectBaseClassV0100::FitRectInEllipse(c.a, c.b, k, h);
        EXPECT_EQ(k, c.k);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(LayoutTest, ClampLayoutShrinksToThePage) {
    auto* o = Object(1, 0);
    o->Top = static_cast<int16_t>(ScreenHeight - 30);
    o->Height = 40;
    o->Left = static_cast<int16_t>(ScreenWidth - 50);
    o->Width = 60;
    o->ComputeLayout(0, 0);
    // The object reaches 10 pixels past both page edges. The layout shortens its stored Height and
    // Width, not just the drawn rectangle.
    EXPECT_EQ(o->Height, 30);
    EXPECT_EQ(o->Width, 50);
    EXPECT_EQ(o->DrawHeight, 30);
    EXPECT_EQ(o->DrawTop + o->DrawHeight, ScreenHeight);
}

TEST_F(LayoutTest, EmptyInnerAreaGivesEmptyBoxesAtTheInnerStart) {
    auto* o = Object(1, 0);
    o->Height = 12;
    o->Width = 12;
    o->BorderWidth = 5;
    o->BorderSpacing = 5;
    o->ComputeLayout(10, 10);
    // 12 - 2 * (5 + 5) would be -8; the inner size stops at 0, and the 10 x 10 caption collapses
    // to an empty box.
    EXPECT_EQ(o->InnerHeight, 0);
    EXPECT_EQ(o->InnerWidth, 0);
    EXPECT_EQ(o->CaptionRect.Left, o->InnerLeft);
    EXPECT_EQ(o->CaptionRect.Right, o->InnerLeft);
    EXPECT_EQ(o->CaptionRect.Top, o->InnerTop);
    EXPECT_EQ(o->CaptionRect.Bottom, o->InnerTop);
}

TEST_F(LayoutTest, MeasuringOutsideAPageUsesTheWorkBitmap) {
    auto* o = Object(1, 0);
    o->Content = "Hello";
    o->CaptionAlign = 5;
    // With no draw target set, measuring has to use the work bitmap; this makes sure the test
    // takes that path.
    ASSERT_EQ(Project()->CurrentDrawTarget, nullptr);
    o->MeasureCaptionOnPage();
    Work()->Canvas()->SetFont(o->Font);
    EXPECT_EQ(o->CaptionRect.Right - o->CaptionRect.Left, Work()->Canvas()->TextWidth("Hello"));
    EXPECT_GT(o->CaptionRect.Bottom - o->CaptionRect.Top, 0);
}

} // namespace
