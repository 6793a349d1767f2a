// TBitmap and TPicture: size, pixel format, transparency, drawing onto canvases,
// assignment, class names and bitmap files.
#include "DrawingTestUtil.h"
#include "Classes.h"
#include "SysUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace drawing_bitmap_test {
using namespace drawing_test;

namespace {

const TColor kKey = 0x030103;

// A bitmap class of the system's kind: its own name and its own file form.
class MyBitmap : public TBitmap {
public:
    // Overriding the name is enough to change what ClassNameIs answers for this class, as the name
    // table below checks.
    const char* ClassName() const override { return "MyBitmap"; }
    // Records the name and opens no file, so a test can see which override ran without needing a
    // file on disk.
    void LoadFromFile(const AnsiString& name) override { loaded = name; }
    AnsiString loaded;
};

// Builds a path inside the temporary folder. The folder is removed when dir is destroyed, so dir
// must outlive the use of the path.
AnsiString TempName(const QTemporaryDir& dir, const char* name) {
    return AnsiString(dir.filePath(name).toStdString().c_str());
}

} // namespace

TEST(Bitmap, NewBitmapIsEmpty) {
    TBitmap bmp;
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 0);
    EXPECT_FALSE(bmp.Transparent());
}

TEST(Bitmap, ResizingKeepsTopLeftPixelsAndNewPixelsAreWhite) {
    TBitmap bmp;
    // A width without a height gives 3 x 0 pixels, which still counts as empty.
    bmp.SetWidth(3);
    EXPECT_TRUE(bmp.Empty());
    bmp.SetHeight(2);
    EXPECT_EQ(Count(bmp, clWhite), 6);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bmp.Canvas()->Pixels[x][y] = RGB(x * 10, y * 10, 7);
    // Growing from 3 x 2 to 5 x 4 keeps the 6 old pixels at their coordinates and adds 14 white
    // ones. Storage that merely got longer would shift the second row, because the row length
    // changes too.
    bmp.SetSize(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(bmp.Canvas()->Pixels[x][y], x < 3 && y < 2 ? RGB(x * 10, y * 10, 7) : clWhite)
                << x << "," << y;
    bmp.SetWidth(2);
    EXPECT_EQ(bmp.Width(), 2);
    EXPECT_EQ(bmp.Canvas()->Pixels[1][1], RGB(10, 10, 7));
    // Column 2 was cut off by the new width of 2, so reading it gives the -1 of a point outside
    // the bitmap.
    EXPECT_EQ(bmp.Canvas()->Pixels[2][1], -1);
    bmp.SetHeight(0);
    EXPECT_TRUE(bmp.Empty());
}

TEST(Bitmap, ImpossibleSizeRaisesOutOfResources) {
    TBitmap bmp;
    // The area would be 10,000,000,000 pixels, more than a 32-bit count can hold. The failure must
    // come before the size changes, so the bitmap is still empty afterwards.
    EXPECT_THROW(bmp.SetSize(100000, 100000), EOutOfResources);
    EXPECT_TRUE(bmp.Empty());
}

TEST(Bitmap, PixelFormatIsKept) {
    TBitmap bmp;
    EXPECT_EQ(bmp.PixelFormat(), pfDevice);
    bmp.SetPixelFormat(pf24bit);
    EXPECT_EQ(bmp.PixelFormat(), pf24bit);
    bmp.SetPixelFormat(pf32bit);
    EXPECT_EQ(bmp.PixelFormat(), pf32bit);
}

TEST(Bitmap, ClassNameMatchesTheExactClass) {
    TBitmap plain;
    MyBitmap mine;
    TPicture picture;
    struct Case {
        TPersistent* object;
        const char* name;
        bool is;
    };
    // Names match without regard to case but over their full length: "TBitma" and "TBitmapX" both
    // fail. Ancestors do not count, so a MyBitmap is not a "TBitmap" here although it derives from
    // it.
    const Case cases[] = {
        {&plain, "TBitmap", true},    {&plain, "tbitmap", true},
        {&plain, "TBitmapX", false},  {&plain, "TBitma", false},
        {&mine, "MyBitmap", true},    {&mine, "TBitmap", false},
        {&mine, "MYBITMAP", true},    {&picture, "TPicture", true},
        {&picture, "TBitmap", false}, {plain.Canvas(), "TCanvas", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.object->ClassNameIs(c.name), c.is) << c.object->ClassName() << " " << c.name;
    EXPECT_STREQ(mine.ClassName(), "MyBitmap");
}

TEST(Bitmap, FileOperationsAreVirtual) {
    MyBitmap mine;
    // The call goes through the base pointer, so the name is recorded only if LoadFromFile is
    // dispatched virtually.
    TGraphic* g = &mine;
    g->LoadFromFile("a.kq");
    EXPECT_EQ(mine.loaded, AnsiString("a.kq"));
}

TEST(Bitmap, AssignCopiesPixelsFormatAndTransparency) {
    TBitmap a;
    Prepare(a, 4, 3, kBack);
    // The format changes after the painting, and the copy is later expected to show kBack, so a
    // format change must keep the pixels.
    a.SetPixelFormat(pf32bit);
    a.Canvas()->Pixels[1][2] = clRed;
    a.SetTransparent(true);
    // Setting a colour also switches the mode to tmFixed, which is why the copy is expected to
    // report tmFixed without an explicit mode call.
    a.SetTransparentColor(kKey);
    TBitmap b;
    b.Assign(&a);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    EXPECT_EQ(b.Canvas()->Pixels[1][2], clRed);
    EXPECT_EQ(b.Canvas()->Pixels[0][0], kBack);
    EXPECT_TRUE(b.Transparent());
    EXPECT_EQ(b.TransparentColor(), kKey);
    EXPECT_EQ(b.TransparentMode(), tmFixed);
    // A copy, not a shared picture.
    b.Canvas()->Pixels[0][0] = clLime;
    // Had the two bitmaps shared their pixels, the lime written through b would show up here.
    EXPECT_EQ(a.Canvas()->Pixels[0][0], kBack);
    // From a subclass too; a null source empties the bitmap.
    MyBitmap mine;
    Prepare(mine, 2, 2, clNavy);
    b.Assign(&mine);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Canvas()->Pixels[1][1], clNavy);
    b.Assign(nullptr);
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, TransparentColourModes) {
    TBitmap bmp;
    Prepare(bmp, 3, 3, kBack);
    // Row 2 is the last of three rows and y grows downwards, so this is the bottom-left pixel that
    // automatic mode reads.
    bmp.Canvas()->Pixels[0][2] = clLime;
    // Automatic: the bottom-left pixel.
    EXPECT_EQ(bmp.TransparentMode(), tmAuto);
    EXPECT_EQ(bmp.TransparentColor(), clLime);
    bmp.SetTransparentColor(clBlack);
    EXPECT_EQ(bmp.TransparentMode(), tmFixed);
    EXPECT_EQ(bmp.TransparentColor(), clBlack);
    // Going back to automatic drops the fixed black and takes the corner pixel again.
    bmp.SetTransparentMode(tmAuto);
    EXPECT_EQ(bmp.TransparentColor(), clLime);
    // Fixing the mode keeps the colour it had.
    bmp.SetTransparentMode(tmFixed);
    // Repainting the corner tells a stored colour from one that is looked up: automatic mode would
    // now answer red, while the fixed mode must still say lime.
    bmp.Canvas()->Pixels[0][2] = clRed;
    EXPECT_EQ(bmp.TransparentColor(), clLime);
}

TEST(Bitmap, DrawOfTransparentBitmapLeavesKeyPixelsUntouched) {
    TBitmap src;
    Prepare(src, 4, 4, kKey);
    src.Canvas()->Pixels[1][1] = clRed;
    src.Canvas()->Pixels[2][3] = clBlue;
    // TColor keeps red in its lowest byte, so this differs from the key by one step of red. A
    // comparison with some tolerance would wrongly drop it.
    src.Canvas()->Pixels[3][0] = 0x030104; // one step off the key: drawn
    src.SetTransparentMode(tmFixed);
    src.SetTransparentColor(kKey);
    src.SetTransparent(true);
    TBitmap dst;
    Prepare(dst, 10, 10, kBack);
    // Source pixel (x, y) lands on (x + 5, y + 2): (1,1) goes to (6,3), (2,3) to (7,5) and (3,0)
    // to (8,2).
    dst.Canvas()->Draw(5, 2, &src);
    EXPECT_EQ(dst.Canvas()->Pixels[6][3], clRed);
    EXPECT_EQ(dst.Canvas()->Pixels[7][5], clBlue);
    EXPECT_EQ(dst.Canvas()->Pixels[8][2], 0x030104);
    EXPECT_EQ(Count(dst, kKey), 0);
    // Three of the 16 source pixels differ from the key, so 100 - 3 = 97 background pixels stay.
    EXPECT_EQ(Count(dst, kBack), 97);
    // Opaque drawing copies every pixel.
    src.SetTransparent(false);
    dst.Canvas()->Draw(0, 0, &src);
    // The 4 x 4 source holds 16 - 3 = 13 key pixels, and opaque drawing brings them over as
    // ordinary colour.
    EXPECT_EQ(Count(dst, kKey), 13);
}

TEST(Bitmap, DrawIsClippedAtTheCanvasEdge) {
    TBitmap src;
    Prepare(src, 4, 4, clRed);
    TBitmap dst;
    Prepare(dst, 6, 6, kBack);
    // The source would cover columns -2 to 1 and rows 4 to 7. Columns 0 and 1 and rows 4 and 5 lie
    // inside, which leaves 2 x 2 = 4 red pixels.
    dst.Canvas()->Draw(-2, 4, &src);
    EXPECT_EQ(Count(dst, clRed), 4);
    EXPECT_EQ(dst.Canvas()->Pixels[0][4], clRed);
    EXPECT_EQ(dst.Canvas()->Pixels[1][5], clRed);
    EXPECT_EQ(dst.Canvas()->Pixels[2][4], kBack);
}

TEST(Bitmap, StretchDrawIsNearestNeighbour) {
    TBitmap src;
    Prepare(src, 2, 2, kBack);
    src.Canvas()->Pixels[0][0] = clRed;
    src.Canvas()->Pixels[1][0] = clLime;
    src.Canvas()->Pixels[0][1] = clBlue;
    src.Canvas()->Pixels[1][1] = clYellow;
    TBitmap dst;
    Prepare(dst, 8, 8, kBack);
    // The target is 6 wide and 4 high, so each source pixel becomes a block 3 wide and 2 high. At
    // (5, 4) the indexes are (4 - 2) / 2 = 1 and (5 - 2) / 3 = 1, which is yellow. Blending
    // between neighbours would give colours outside the table.
    dst.Canvas()->StretchDraw(Rect(2, 2, 8, 6), &src);
    const TColor expect[2][2] = {{clRed, clLime}, {clBlue, clYellow}};
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 8; ++x)
            EXPECT_EQ(dst.Canvas()->Pixels[x][y], expect[(y - 2) / 2][(x - 2) / 3])
                << x << "," << y;
    EXPECT_EQ(Count(dst, kBack), 64 - 24);
}

TEST(Bitmap, CopyRectCopiesAndScales) {
    TBitmap src;
    Prepare(src, 4, 4, kBack);
    src.Canvas()->Pixels[1][1] = clRed;
    src.Canvas()->Pixels[2][1] = clLime;
    TBitmap dst;
    Prepare(dst, 6, 6, clWhite);
    // Both rectangles are 2 x 1, so this is a plain copy: the right and bottom edges are left out,
    // and source columns 1 and 2 of row 1 go to columns 0 and 1.
    dst.Canvas()->CopyRect(Rect(0, 0, 2, 1), src.Canvas(), Rect(1, 1, 3, 2));
    EXPECT_EQ(dst.Canvas()->Pixels[0][0], clRed);
    EXPECT_EQ(dst.Canvas()->Pixels[1][0], clLime);
    EXPECT_EQ(dst.Canvas()->Pixels[2][0], clWhite);
    // The same two pixels now fill 4 x 2, doubled both ways: columns 0 and 1 become red, columns 2
    // and 3 lime.
    dst.Canvas()->CopyRect(Rect(0, 2, 4, 4), src.Canvas(), Rect(1, 1, 3, 2));
    EXPECT_EQ(dst.Canvas()->Pixels[0][3], clRed);
    EXPECT_EQ(dst.Canvas()->Pixels[1][2], clRed);
    EXPECT_EQ(dst.Canvas()->Pixels[3][3], clLime);
    // Within one canvas, overlapping.
    src.Canvas()->CopyRect(Rect(2, 1, 4, 2), src.Canvas(), Rect(1, 1, 3, 2));
    EXPECT_EQ(src.Canvas()->Pixels[2][1], clRed);
    // Column 2 is both source and target. Copying left to right in place would overwrite its lime
    // with red before it was read, and column 3 would come out red.
    EXPECT_EQ(src.Canvas()->Pixels[3][1], clLime);
}

TEST(Bitmap, DrawOntoItsOwnCanvas) {
    TBitmap bmp;
    Prepare(bmp, 4, 1, kBack);
    bmp.Canvas()->Pixels[0][0] = clRed;
    bmp.Canvas()->Draw(1, 0, &bmp);
    EXPECT_EQ(bmp.Canvas()->Pixels[0][0], clRed);
    EXPECT_EQ(bmp.Canvas()->Pixels[1][0], clRed);
    // The source is the picture as it was before the call. Copying in place from the left would
    // smear the red along the whole row.
    EXPECT_EQ(bmp.Canvas()->Pixels[2][0], kBack);
}

TEST(Bitmap, HandlesStandForLiveObjectsOnly) {
    // The handles are declared outside the block so that they can still be looked up after the
    // bitmap and its canvas are gone.
    HBITMAP h;
    HDC dc;
    {
        TBitmap bmp;
        h = bmp.Handle();
        dc = bmp.Canvas()->Handle();
        EXPECT_EQ(vcl::BitmapFromHandle(h), &bmp);
        EXPECT_EQ(vcl::CanvasFromDC(dc), bmp.Canvas());
        EXPECT_EQ(bmp.Palette(), nullptr);
    }
    // A dead handle must give null and not the old address, so the lookup has to forget the object
    // when it is destroyed.
    EXPECT_EQ(vcl::BitmapFromHandle(h), nullptr);
    EXPECT_EQ(vcl::CanvasFromDC(dc), nullptr);
    EXPECT_EQ(vcl::BitmapFromHandle(nullptr), nullptr);
}

TEST(Bitmap, ChangesReachOnChange) {
    TBitmap bmp;
    int changes = 0;
    bmp.OnChange = [&](TObject* sender) {
        // Drawing happens on the canvas, yet the sender reported is the bitmap that owns it.
        EXPECT_EQ(sender, &bmp);
        ++changes;
    };
    // Width and height change in one step, so this counts as one change and not two. The fill and
    // the pixel write below add one each, giving 3.
    bmp.SetSize(3, 3);
    EXPECT_EQ(changes, 1);
    bmp.Canvas()->FillRect(Rect(0, 0, 1, 1));
    bmp.Canvas()->Pixels[2][2] = clRed;
    EXPECT_EQ(changes, 3);
}

TEST(Bitmap, BitmapFileRoundTrip) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TBitmap a;
    Prepare(a, 5, 3, kBack);
    a.Canvas()->Pixels[4][2] = clRed;
    // Three different channel bytes reveal swapped red and blue, and marks in opposite corners
    // reveal rows read back upside down.
    a.Canvas()->Pixels[0][0] = 0x010203;
    AnsiString name = TempName(dir, "a.bmp");
    a.SaveToFile(name);
    TBitmap b;
    b.LoadFromFile(name);
    ASSERT_EQ(b.Width(), 5);
    ASSERT_EQ(b.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(b.Canvas()->Pixels[x][y], a.Canvas()->Pixels[x][y]);
    QFile f(dir.filePath("a.bmp"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(2), QByteArray("BM"));
}

TEST(Bitmap, LoadFailuresRaiseTheLibrarysErrors) {
    QTemporaryDir dir;
    TBitmap bmp;
    Prepare(bmp, 2, 2, kBack);
    // A file that cannot be opened and a file that cannot be understood raise different exception
    // classes; the junk file below covers the second.
    EXPECT_THROW(bmp.LoadFromFile(TempName(dir, "missing.bmp")), EFOpenError);
    QFile junk(dir.filePath("junk.bmp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no bitmap at all, just text");
    // Closing flushes the buffered text to disk before the bitmap reads the file by name.
    junk.close();
    EXPECT_THROW(bmp.LoadFromFile(TempName(dir, "junk.bmp")), EInvalidGraphic);
    // A failed load must leave the old picture in place, so size and pixels are checked after both
    // exceptions.
    EXPECT_EQ(bmp.Width(), 2);
    EXPECT_EQ(bmp.Canvas()->Pixels[1][1], kBack);
}

TEST(Picture, BitmapIsMadeOnDemandAndAssignCopies) {
    TPicture pic;
    // This has to come before the first Bitmap() call, which creates the graphic that Graphic()
    // would then return.
    EXPECT_EQ(pic.Graphic(), nullptr);
    EXPECT_EQ(pic.Width(), 0);
    TBitmap* b = pic.Bitmap();
    ASSERT_NE(b, nullptr);
    // A second call must hand back the same object; a fresh one would lose whatever was drawn on
    // the first.
    EXPECT_EQ(pic.Bitmap(), b);
    EXPECT_TRUE(b->Empty());

    TBitmap src;
    Prepare(src, 3, 2, clRed);
    pic.SetBitmap(&src);
    EXPECT_EQ(pic.Width(), 3);
    EXPECT_EQ(pic.Height(), 2);
    EXPECT_EQ(pic.Bitmap()->Canvas()->Pixels[2][1], clRed);

    TPicture other;
    other.Assign(&pic);
    EXPECT_EQ(other.Bitmap()->Canvas()->Pixels[0][0], clRed);
    // A bitmap takes the picture's bitmap.
    TBitmap copy;
    copy.Assign(&pic);
    EXPECT_EQ(copy.Width(), 3);
    EXPECT_EQ(copy.Canvas()->Pixels[1][1], clRed);
    pic.Assign(nullptr);
    EXPECT_EQ(pic.Graphic(), nullptr);
}

TEST(Picture, DrawingOnItsBitmapReachesOnChange) {
    TPicture pic;
    int changes = 0;
    pic.OnChange = [&](TObject*) { ++changes; };
    pic.Bitmap()->SetSize(4, 4);
    // Creating and sizing the bitmap may already have raised the event, so the count so far is the
    // baseline, and the fill must add to it.
    int before = changes;
    pic.Bitmap()->Canvas()->FillRect(Rect(0, 0, 2, 2));
    EXPECT_GT(changes, before);
}

TEST(Bitmap, BitmapFileBytes) {
    TBitmap bmp;
    Prepare(bmp, 2, 1, kBack);
    bmp.Canvas()->Pixels[0][0] = RGB(0x11, 0x22, 0x33);
    bmp.Canvas()->Pixels[1][0] = RGB(0x44, 0x55, 0x66);
    TMemoryStream ms;
    bmp.SaveToStream(&ms);
    // The file is 14 + 40 header bytes plus the pixel row, 62 in total. Two pixels take 2 * 3 = 6
    // bytes and are padded to 8. Colours are stored blue first, so RGB(0x11, 0x22, 0x33) appears
    // as 0x33, 0x22, 0x11.
    const unsigned char expect[] = {
        'B',  'M',  62,   0,    0,    0,    0,    0,    0, 0, 54, 0, 0, 0, // file header
        40,   0,    0,    0,    2,    0,    0,    0,    1, 0, 0,  0, 1, 0,
        24,   0,    0,    0,    0,    0,    8,    0,    0, 0, // info
        0xC4, 0x0E, 0,    0,    0xC4, 0x0E, 0,    0,    0, 0, 0,  0, 0, 0,
        0,    0,    0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0, // one row, padded to 4 bytes
    };
    // The size is asserted first because memcmp would read past the stream's memory if it were
    // shorter.
    ASSERT_EQ(ms.Size(), static_cast<int64_t>(sizeof expect));
    EXPECT_EQ(std::memcmp(ms.Memory(), expect, sizeof expect), 0);
    // 32 bits per pixel for pf32bit.
    bmp.SetPixelFormat(pf32bit);
    TMemoryStream ms32;
    bmp.SaveToStream(&ms32);
    // Two pixels of 4 bytes make 8, already a multiple of 4, so no padding is added.
    ASSERT_EQ(ms32.Size(), 54 + 8);
    // Byte 28 is the bits-per-pixel field, 14 bytes into the info header that follows the 14-byte
    // file header.
    EXPECT_EQ(static_cast<const unsigned char*>(ms32.Memory())[28], 32);
}

TEST(Bitmap, StreamRoundTripReadsExactlyOneBitmap) {
    TBitmap a;
    Prepare(a, 3, 5, kBack);
    a.SetPixelFormat(pf32bit);
    a.Canvas()->Pixels[2][4] = clRed;
    a.Canvas()->Pixels[0][0] = 0x010203;
    TMemoryStream ms;
    // Three bytes in front make the bitmap start at offset 3, so a loader that rewinds or counts
    // offsets from the start of the stream fails.
    ms.WriteBuffer("xyz", 3);
    a.SaveToStream(&ms);
    int64_t end = ms.Position();
    ms.WriteBuffer("tail", 4);
    ms.SetPosition(3);
    TBitmap b;
    b.LoadFromStream(&ms);
    // With 54 header bytes and 3 * 5 * 4 = 60 pixel bytes, the bitmap ends at 3 + 54 + 60 = 117.
    // Reading on into "tail" would leave the position further along.
    EXPECT_EQ(ms.Position(), end);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(b.Canvas()->Pixels[x][y], a.Canvas()->Pixels[x][y]);
}

TEST(Bitmap, BadStreamsRaiseInvalidGraphic) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    TMemoryStream good;
    TBitmap src;
    Prepare(src, 4, 4, clRed);
    src.SaveToStream(&good);
    QByteArray whole(static_cast<const char*>(good.Memory()), static_cast<int>(good.Size()));
    // The cases fail at different depths: three bytes that begin like a bitmap, a wrong signature,
    // and the first 40 of the 54 header bytes.
    const Case cases[] = {
        {"short", QByteArray("BM\x10", 3)},
        {"not a bitmap", QByteArray("PK\x03\x04 zip archive, not a bitmap")},
        {"header only", whole.left(40)},
    };
    for (const Case& c : cases) {
        TMemoryStream ms;
        ms.WriteBuffer(c.bytes.constData(), static_cast<int>(c.bytes.size()));
        // Writing leaves the position at the end, so the stream has to be rewound or the loader
        // would find no data.
        ms.SetPosition(0);
        TBitmap b;
        // A known lime pixel shows whether a failed load disturbed the bitmap.
        Prepare(b, 1, 1, clLime);
        EXPECT_THROW(b.LoadFromStream(&ms), EInvalidGraphic) << c.name;
        EXPECT_EQ(b.Canvas()->Pixels[0][0], clLime) << c.name;
    }
}

} // namespace drawing_bitmap_test
