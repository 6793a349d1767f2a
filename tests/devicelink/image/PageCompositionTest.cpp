// The monochrome page picture the grey bitmaps read: it shows every object painted
// before, and where its GDI+ side is opaque its canvas is the same.
#include "ImageFixture.h"

#include "Classes.h"
#include "KQBitmap.h"
#include "PixelFormats.h"
#include "RecordFrame.h"
#include "VisibleObjectBaseClassV0100.h"

namespace page_composition_test {

struct Placed {
    int kind; // 0 label, 1 key stroke, 2 value bar, 3 clock
    int left, top, width, height;
    uint32_t back;
};

// Adds an object of the given kind and sets its place and back colour; returns null if it could
// not be added, which the callers assert against. The caption is emptied so that no text covers
// the pixels the tests read.
AllProjectObjectBaseClassV0100* Place(ImageTest& test, AllProjectObjectBaseClassV0100* page,
                                      const Placed& p) {
    AllProjectObjectBaseClassV0100* object = nullptr;
    switch (p.kind) {
    case 0:
        object = test.Add<LabelObjectBaseClassV0100>(page);
        break;
    case 1:
        object = test.Add<KeystokeObjectBaseClassV0100>(page);
        break;
    case 2:
        object = test.Add<VolumeBarObjectClassV0100>(page);
        break;
    default:
        object = test.Add<TimeObjectBaseClassV0100>(page);
        break;
    }
    if (object == nullptr)
        return nullptr;
    object->Left = static_cast<int16_t>(p.left);
    object->Top = static_cast<int16_t>(p.top);
    object->Width = static_cast<int16_t>(p.width);
    object->Height = static_cast<int16_t>(p.height);
    object->BackColor = p.back;
    object->Content = "";
    return object;
}

// The released grey bitmap of the n-th object record of a page record.
Bytes GreyOfRecord(const Bytes& page, int n) {
    // The first long of the page is the offset of its first object record, and each object record
    // starts with its own length, so n lengths are added up to reach record n.
    size_t at = DeviceLong(page, 0);
    for (int i = 0; i < n && at < page.size(); ++i)
        at += DeviceLong(page, at);
    // The fixed part of an object record is 38 bytes; a page that ends before it gives an empty
    // result.
    if (at + 38 > page.size())
        return {};
    const Bytes record(page.begin() + static_cast<long>(at),
                       page.begin() + static_cast<long>(at + DeviceLong(page, at)));
    // The sub-records follow the fixed part, and byte 36 counts them. Each has a six-byte head,
    // with its length first and its kind at offset 4, and the length includes the head.
    size_t sub = 38;
    for (int i = 0; i < record[36] && sub + 6 <= record.size(); ++i) {
        const uint32_t length = DeviceLong(record, sub);
        // A length shorter than the head, zero above all, would keep the loop from moving on
        // properly.
        if (length < 6)
            break;
        if (record[sub + 4] == srReleased)
            return Bytes(record.begin() + static_cast<long>(sub + 6),
                         record.begin() + static_cast<long>(sub + length));
        sub += length;
    }
    return {};
}

// Grey level of pixel (x, y) of a grey bitmap (width and height high byte first).
int LevelAt(const Bytes& grey, int x, int y) {
    const int width = grey[0] << 8 | grey[1];
    // Four pixels share a byte, the leftmost in the top two bits, and rows are padded to whole
    // bytes. At width 40 a row is 10 bytes, so pixel (10, 8) is in byte 4 + 80 + 2 = 86, shifted
    // down by 2. Nothing is checked here: the caller makes sure the bitmap is large enough.
    const size_t at = 4 + static_cast<size_t>(y) * ((width + 3) / 4) + x / 4;
    return (grey[at] >> (6 - 2 * (x % 4))) & 3;
}

TEST_F(ImageTest, AMonochromeObjectShowsTheObjectsPaintedBeforeIt) {
    // Labels are painted before their records are written, the key stroke after: its
    // keyed inside shows the second label, painted after the first copy of the page.
    const Placed far{0, 100, 200, 30, 20, 0xFFFFFF};
    // Covers exactly the rectangle of the key stroke, so its level 3 is what should show through.
    const Placed dark{0, 20, 20, 40, 24, 3};
    const Placed key{1, 20, 20, 40, 24, TransparentKeyColor};
    struct {
        bool withDark;
        int level;
    } cases[] = {{true, 3}, {false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.withDark);
        NewProject(13);
        AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
        page->BackColor = 0xFFFFFF;
        ASSERT_NE(Place(*this, page, far), nullptr);
        // Without the dark label the far one is placed twice, so the key stroke is record 2 in
        // both cases and the white page should show through at level 0.
        ASSERT_NE(Place(*this, page, c.withDark ? dark : far), nullptr);
        ASSERT_NE(Place(*this, page, key), nullptr);
        const Bytes record = RecordOf(page);
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        const Bytes grey = GreyOfRecord(record, 2);
        // LevelAt reads without bounds checks, so the size is asserted first: 4 bytes of head and
        // 24 rows of 10 bytes.
        ASSERT_GE(grey.size(), 4u + 24u * 10u);
        EXPECT_EQ((Bytes{grey[0], grey[1], grey[2], grey[3]}), (Bytes{0, 40, 0, 24}));
        EXPECT_EQ(LevelAt(grey, 20, 12), c.level);
        EXPECT_EQ(LevelAt(grey, 10, 8), c.level);
        dialogs.Clear();
        CloseProject();
    }
}

TEST_F(ImageTest, AMonochromePageCanvasIsItsPictureWhereThatIsOpaque) {
    // The objects overlap and include a key-coloured one, so that covered, see-through and bare
    // places all occur.
    const Placed objects[] = {
        {0, 0, 0, 60, 30, 2},     {0, 40, 20, 60, 40, 3},
        {1, 10, 10, 50, 30, 1},   {1, 90, 50, 60, 30, TransparentKeyColor},
        {2, 30, 60, 80, 20, 0},   {3, 100, 0, 58, 24, 3},
        {1, 120, 200, 60, 50, 2}, {0, 5, 100, 150, 30, 1},
    };
    NewProject(13);
    AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
    page->BackColor = TransparentKeyColor;
    for (const Placed& p : objects)
        ASSERT_NE(Place(*this, page, p), nullptr);
    // The record is built before the composition is looked at; the picture is examined as that
    // leaves it.
    EXPECT_FALSE(RecordOf(page).empty());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    KQBitmap* composition = Project()->CompositionBitmap;
    ASSERT_NE(composition, nullptr);
    ASSERT_NE(composition->GdiImage, nullptr);
    const CanvasPixelReader canvas(composition);
    int opaque = 0, clear = 0;
    for (int y = 0; y < composition->Height(); ++y)
        for (int x = 0; x < composition->Width(); ++x) {
            Gdiplus::ARGB argb = 0;
            ASSERT_EQ(Gdiplus::GdipBitmapGetPixel(composition->GdiImage, x, y, &argb), Gdiplus::Ok);
            // Only fully opaque pixels are compared. Of the rest, those with alpha 0 are counted
            // and partly clear ones are passed over.
            if (argb >> 24 != 0xFF) {
                clear += argb >> 24 == 0;
                continue;
            }
            ++opaque;
            // GDI+ keeps red in the high byte and the canvas colour keeps it in the low one, so
            // the two are swapped: 0xFF123456 becomes 0x563412.
            const uint32_t bgr = ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
            ASSERT_EQ(canvas.At(x, y), bgr) << x << "," << y;
        }
    // The key-coloured page stays clear where no object covers it.
    EXPECT_GT(opaque, 0);
    // With the count of opaque pixels, this keeps the test from passing on a picture that is all
    // clear or all covered.
    EXPECT_GT(clear, 0);
}

TEST(CanvasPixelReading, ReadsWhatThePixelsPropertyReads) {
    TBitmap bitmap;
    bitmap.SetSize(5, 3);
    const TColor colours[] = {0x000000, 0xFFFFFF, 0x030103, 0x123456, 0xABCDEF};
    // Each row is shifted by two colours against the one above, so a reader that mixed up rows or
    // columns would return a different colour.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            bitmap.Canvas()->Pixels[x][y] = colours[(x + 2 * y) % 5];
    const CanvasPixelReader reader(&bitmap);
    // Corners and an inner point, then one step past each edge, then points far outside. 1 << 30
    // times four bytes wraps to 0 in 32 bits, so an offset worked out before the range check could
    // seem valid.
    const int points[][2] = {{0, 0}, {4, 0},  {0, 2}, {4, 2},       {2, 1},      {-1, 0},
                             {5, 0}, {0, -1}, {0, 3}, {-100000, 7}, {1 << 30, 1}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        EXPECT_EQ(reader.At(p[0], p[1]),
                  static_cast<uint32_t>(static_cast<TColor>(bitmap.Canvas()->Pixels[p[0]][p[1]])));
    }
    // Fixed values as well, so that the reader and the property cannot agree on a wrong answer:
    // (2, 0) holds the third colour, and x = 5 is just past the last column.
    EXPECT_EQ(reader.At(2, 0), 0x030103u);
    EXPECT_EQ(reader.At(5, 0), 0xFFFFFFFFu);
    // Without a bitmap every pixel is off the surface.
    const CanvasPixelReader none(nullptr);
    EXPECT_EQ(none.At(0, 0), 0xFFFFFFFFu);
    // A bitmap that was never given a size has no pixel even at (0, 0).
    TBitmap empty;
    EXPECT_EQ(CanvasPixelReader(&empty).At(0, 0), 0xFFFFFFFFu);
}

} // namespace page_composition_test
