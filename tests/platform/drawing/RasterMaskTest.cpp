// The pixel sets under the canvas: set operations and outlines against pixel-by-pixel
// definitions, on boxes that overlap, nest, touch and lie apart.
#include "Raster.h"

#include <gtest/gtest.h>

#include <functional>

using vcl::raster::Mask;

namespace {

// A mask over the box holding the pixels the pattern picks.
Mask Pattern(const QRect& box, const std::function<bool(int, int)>& on) {
    // A mask made from a box starts with no pixels set. QRect's right() and bottom() are the last
    // pixels inside, hence the <= in both loops.
    Mask m(box);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (on(x, y))
                m.Set(x, y);
    return m;
}

bool Checker(int x, int y) {
    // In C++ the remainder of a negative number is not positive, so wherever the sum is negative
    // the pixel is on: (-2, -1) gives -17 % 5 = -2. Expectations use this same function, so both
    // sides agree.
    return ((x * 7 + y * 3) % 5) < 3;
}

bool Disc(int x, int y) {
    // A disc of radius 4 around (3, 2), rim included: (7, 2) gives exactly 16 and is on. No pixel
    // of the box at (20, 20) is in it, so that box yields a mask without pixels.
    return (x - 3) * (x - 3) + (y - 2) * (y - 2) <= 16;
}

const QRect Boxes[] = {QRect(0, 0, 8, 6), QRect(-2, -1, 5, 4), QRect(3, 2, 9, 9),
                       QRect(20, 20, 3, 3), QRect(0, 0, 1, 1), QRect(2, 1, 3, 2)};

// Every pixel of the area around both boxes agrees with the expectation.
void ExpectSet(const Mask& m, const QRect& around, const std::function<bool(int, int)>& want) {
    // The area is widened by one pixel on each side, so that reads just outside the boxes are
    // checked too. ASSERT_EQ leaves only this helper at the first mismatch; the calling test goes
    // on.
    for (int y = around.top() - 1; y <= around.bottom() + 1; ++y)
        for (int x = around.left() - 1; x <= around.right() + 1; ++x)
            ASSERT_EQ(m.Get(x, y), want(x, y)) << "at " << x << "," << y;
}

} // namespace

TEST(RasterMask, UniteAndSubtractAgreeWithTheirPixelDefinitions) {
    // Every box is paired with every box, itself included and in both orders. The order matters
    // for Subtract, which isn't symmetric.
    for (const QRect& a : Boxes)
        for (const QRect& b : Boxes) {
            SCOPED_TRACE(testing::Message() << "boxes " << a.x() << "," << a.y() << " "
                                            << a.width() << "x" << a.height() << " and "
                                            << b.x() << "," << b.y() << " " << b.width() << "x"
                                            << b.height());
            // Both masks stay const, because Unite and Subtract change the mask they are called
            // on; each operation works on its own copy.
            const Mask ma = Pattern(a, Checker), mb = Pattern(b, Disc);
            auto inA = [&](int x, int y) { return a.contains(x, y) && Checker(x, y); };
            auto inB = [&](int x, int y) { return b.contains(x, y) && Disc(x, y); };
            const QRect around = a.united(b);

            Mask united = ma;
            united.Unite(mb);
            EXPECT_TRUE(united.Box().contains(a) && united.Box().contains(b));
            ExpectSet(united, around, [&](int x, int y) { return inA(x, y) || inB(x, y); });

            Mask cut = ma;
            cut.Subtract(mb);
            // Subtracting removes pixels but keeps the box, even when the other mask covers a
            // large part of it.
            EXPECT_EQ(cut.Box(), a);
            ExpectSet(cut, around, [&](int x, int y) { return inA(x, y) && !inB(x, y); });
        }
}

TEST(RasterMask, UnitingIntoAnEmptyMaskTakesTheOther) {
    Mask empty;
    const Mask disc = Pattern(QRect(0, 0, 7, 5), Disc);
    empty.Unite(disc);
    EXPECT_EQ(empty.Box(), disc.Box());
    EXPECT_EQ(empty.Count(), disc.Count());
    EXPECT_FALSE(empty.IsEmpty());
    EXPECT_TRUE(Mask().IsEmpty());
    // Emptiness is about pixels, not the box: a 4 by 4 mask with nothing set is empty as well.
    EXPECT_TRUE(Mask(QRect(0, 0, 4, 4)).IsEmpty());
}

TEST(RasterMask, BoundaryIsThePixelsWithAFourNeighbourOutside) {
    for (const QRect& box : Boxes)
        for (const auto& pattern : {std::function<bool(int, int)>(Checker),
                                    std::function<bool(int, int)>(Disc),
                                    std::function<bool(int, int)>([](int, int) { return true; })}) {
            const Mask m = Pattern(box, pattern);
            auto in = [&](int x, int y) { return box.contains(x, y) && pattern(x, y); };
            const Mask edge = m.Boundary();
            EXPECT_EQ(edge.Box(), box);
            ExpectSet(edge, box, [&](int x, int y) {
                return in(x, y) &&
                       (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1));
            });
        }
}

TEST(RasterMask, GetAndSetOutsideTheBoxChangeNothing) {
    // The box spans -3 to 0 in both directions. The three Set calls miss it to the lower right,
    // the left and the top, so the count stays at 4 * 4 = 16.
    Mask m(QRect(-3, -3, 4, 4));
    m.Fill(true);
    m.Set(5, 5);
    m.Set(-4, 0);
    m.Set(0, -4);
    EXPECT_EQ(m.Count(), 16);
    EXPECT_TRUE(m.Get(-3, -3));
    EXPECT_TRUE(m.Get(0, 0));
    EXPECT_FALSE(m.Get(1, 0));
    EXPECT_FALSE(m.Get(0, 1));
    EXPECT_FALSE(m.Get(-4, -3));
    // INT32_MAX minus a top of -3 does not fit in an int, so the bounds check is tried with
    // extreme coordinates as well.
    EXPECT_FALSE(m.Get(INT32_MIN, INT32_MAX));
    m.Fill(false);
    EXPECT_TRUE(m.IsEmpty());
}

// Pictures for callers that write every pixel: small and large ones alike are
// ordinary writable images, and copies of a large one part on the first write.
TEST(RasterImage, UnclearedImagesOfEverySize) {
    // A case with made set to false expects a null image: a side of zero or less, a format other
    // than the two 32-bit ones, or a size too large to allocate.
    struct Case {
        int w;
        int h;
        QImage::Format format;
        bool made;
    };
    const Case cases[] = {
        {3, 2, QImage::Format_RGB32, true},           {2048, 1100, QImage::Format_ARGB32, true},
        {4096, 2049, QImage::Format_RGB32, true},     {0, 5, QImage::Format_RGB32, false},
        {5, -1, QImage::Format_ARGB32, false},        {4, 4, QImage::Format_RGB888, false},
        {2048, 1100, QImage::Format_Indexed8, false},
        {INT32_MAX, INT32_MAX, QImage::Format_RGB32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        QImage image = vcl::raster::UnclearedImage(c.w, c.h, c.format);
        // This has to be an ASSERT, since the lines below write through the image's memory and
        // need it to exist.
        ASSERT_EQ(!image.isNull(), c.made);
        if (!c.made)
            continue;
        EXPECT_EQ(image.size(), QSize(c.w, c.h));
        EXPECT_EQ(image.format(), c.format);
        // Rows follow each other without padding at 4 bytes a pixel, so a width of 3 gives 12
        // bytes.
        EXPECT_EQ(image.bytesPerLine(), 4 * c.w);
        // The image is filled before any pixel is read, as its first contents are not something to
        // rely on.
        image.fill(0xFF102030u);
        QImage copy = image;
        // The non-const scanLine gives the image its own data before the write. The last pixel of
        // the last row is used so that the far end of the memory is reached too.
        reinterpret_cast<QRgb*>(image.scanLine(c.h - 1))[c.w - 1] = 0xFF405060u;
        EXPECT_EQ(image.pixel(c.w - 1, c.h - 1), 0xFF405060u);
        EXPECT_EQ(copy.pixel(c.w - 1, c.h - 1), 0xFF102030u);
        EXPECT_EQ(copy.pixel(0, 0), 0xFF102030u);
    }
}
