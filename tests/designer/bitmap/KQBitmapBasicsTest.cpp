// KQBitmap's constructors, the pixel-format table, GDI+ start-up, picture files,
// assignment and the copies between the two sides.
#include "BitmapTestUtil.h"

#include "ExtCtrls.h"
#include "Gbk.h"
#include "gdiplus/GdiPlusStartup.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace kqbitmap_basics_test {
using namespace bitmap_test;
using namespace Gdiplus;

namespace {

// Writes a PNG of the given ARGB pixels (row by row).
void WritePng(const QString& path, int w, int h, std::initializer_list<ARGB> pixels,
              bool alpha = true) {
    // The image format decides what the PNG holds: Format_ARGB32 is saved with an alpha channel,
    // Format_RGB32 without one. Tests that expect HasAlpha to be false after loading pass alpha as
    // false.
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    int i = 0;
    for (ARGB c : pixels) {
        img.setPixel(i % w, i / w, c);
        ++i;
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the calling test
    // goes on and then fails on the missing file.
    ASSERT_TRUE(img.save(path, "PNG"));
}

AnsiString Name(const QString& path) {
    return vcl::FromQString(path);
}

// An empty bitmap still reports alpha and 32 bits, so HasAlpha says nothing about whether a
// picture exists; GdiImage does. The class name is compared in lower case because ClassNameIs
// ignores case.
TEST(KQBitmapBasics, DefaultConstructedIsEmpty) {
    ScriptedDialogs dialogs;
    KQBitmap b;
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.GdiImage, nullptr);
    EXPECT_TRUE(b.HasAlpha);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    EXPECT_TRUE(b.ClassNameIs("kqbitmap"));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST(KQBitmapBasics, SizeConstructorMakesATransparentPicture) {
    KQBitmap b(5, 3, PixelFormat32bppARGB);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Height(), 3);
    ASSERT_NE(b.GdiImage, nullptr);
    EXPECT_EQ(GdiWidth(b.GdiImage), 5u);
    EXPECT_EQ(GdiHeight(b.GdiImage), 3u);
    // The bottom-right pixel of the 5 x 3 picture stands for the rest: a new picture starts with
    // zero in colour and alpha, which other tests use as their blank background.
    EXPECT_EQ(GdiPixel(b, 4, 2), 0x00000000u);
    EXPECT_TRUE(b.HasAlpha);
}

// One row of the pixel-format table: the format handed to the size constructor, the HasAlpha it
// must give, and the exact messages in the order they are shown.
struct FormatCase {
    PixelFormat format;
    bool hasAlpha;
    std::vector<std::string> messages;
};

// GoogleTest finds this by argument type and uses it to name the parameter in failure output;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << "format " << std::hex << c.format;
}

class KQBitmapFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(KQBitmapFormats, HasAlphaFollowsTheTable) {
    // The dialogs have to exist before the bitmap, because the messages checked here are shown by
    // the constructor itself.
    ScriptedDialogs dialogs;
    KQBitmap b(2, 2, GetParam().format);
    EXPECT_EQ(b.HasAlpha, GetParam().hasAlpha);
    EXPECT_EQ(Texts(dialogs), GetParam().messages);
}

// HasAlpha follows the table and not the name of the format: 16bppARGB1555 gives false although it
// has an alpha bit, and 48bppRGB gives true although it has none. An unknown format gives two
// messages, first the GDI+ status 2 (InvalidParameter) of the failed creation, then the table's
// own with the format as eight hex digits, so -1 reads FFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Table, KQBitmapFormats,
    ::testing::Values(
        FormatCase{PixelFormat1bppIndexed, false, {}},
        FormatCase{PixelFormat4bppIndexed, false, {}},
        FormatCase{PixelFormat8bppIndexed, false, {}},
        FormatCase{PixelFormat16bppGrayScale, false, {}},
        FormatCase{PixelFormat16bppRGB555, false, {}},
        FormatCase{PixelFormat16bppRGB565, false, {}},
        FormatCase{PixelFormat16bppARGB1555, false, {}}, FormatCase{PixelFormat24bppRGB, false, {}},
        FormatCase{PixelFormat32bppRGB, false, {}}, FormatCase{PixelFormat32bppARGB, true, {}},
        FormatCase{PixelFormat32bppPARGB, true, {}}, FormatCase{PixelFormat48bppRGB, true, {}},
        FormatCase{PixelFormat64bppARGB, true, {}}, FormatCase{PixelFormat64bppPARGB, true, {}},
        // No picture can be made in these; the table still decides.
        FormatCase{PixelFormatMax, true, {"Err :2"}},
        FormatCase{0x12345, false, {"Err :2", "Err PixelFoemat:00012345"}},
        FormatCase{-1, false, {"Err :2", "Err PixelFoemat:FFFFFFFF"}},
        FormatCase{0x0026200B, false, {"Err :2", "Err PixelFoemat:0026200B"}}));

// A width of 0 makes GDI+ refuse the picture, and the height of 4 is dropped as well, so both
// sides read 0 x 0. This state differs from a default-constructed bitmap although GdiImage is null
// in both: here FillRect shows a message, there it stays silent.
TEST(KQBitmapBasics, FailedSizeConstructorLeavesAnInvalidPicture) {
    ScriptedDialogs dialogs;
    KQBitmap b(0, 4, PixelFormat32bppARGB);
    EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"Err :2"});
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.GdiImage, nullptr);
    // Still a picture for the stream: the magic and 0 x 0.
    EXPECT_EQ(Save(b), StreamForm("KQPN", 0, 0, {}));
    // Every later GDI+ call on it fails.
    dialogs.Clear();
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFFFF0000, &brush), Ok);
    b.FillRect(brush, TRect(0, 0, 1, 1));
    GdipDeleteBrush(brush);
    EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"Err :2"});
}

TEST(KQBitmapBasics, GdiPlusRunsWhileAnyPictureLives) {
    // Uses are compared with the count at the start, since other code in the same process may
    // already hold GDI+.
    const int base = GdiPlusUsers();
    {
        KQBitmap a;
        KQBitmap b(1, 1, PixelFormat24bppRGB);
        EXPECT_EQ(GdiPlusUsers(), base + 2);
        {
            // A bitmap whose file is missing still takes one use and gives it back in its
            // destructor, so the count stays balanced even when nothing was loaded.
            KQBitmap c(AnsiString("/no/such/picture.png"));
            EXPECT_EQ(GdiPlusUsers(), base + 3);
        }
        EXPECT_EQ(GdiPlusUsers(), base + 2);
    }
    EXPECT_EQ(GdiPlusUsers(), base);
}

TEST(KQBitmapBasics, StartAndStopAreCounted) {
    const int base = GdiPlusUsers();
    EXPECT_EQ(StartGdiPlus(), Ok);
    EXPECT_EQ(StartGdiPlus(), Ok);
    EXPECT_EQ(GdiPlusUsers(), base + 2);
    StopGdiPlus();
    StopGdiPlus();
    EXPECT_EQ(GdiPlusUsers(), base);
    // The extra stop is only tried when nobody else holds GDI+. With a higher base it would take
    // away a use that belongs to someone else.
    if (base == 0) {
        // A stop without a start changes nothing.
        StopGdiPlus();
        EXPECT_EQ(GdiPlusUsers(), 0);
    }
}

// A missing file is not an error for this constructor. The result differs from a
// default-constructed bitmap in HasAlpha, which is false here, and from a failed size constructor
// in the stream, which gets no bytes at all instead of a 0 x 0 header.
TEST(KQBitmapBasics, FileConstructorWithoutFileIsEmptyAndSilent) {
    ScriptedDialogs dialogs;
    KQBitmap b(AnsiString("/no/such/folder/picture.png"));
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.GdiImage, nullptr);
    EXPECT_FALSE(b.HasAlpha);
    EXPECT_TRUE(Save(b).empty());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST(KQBitmapBasics, FileConstructorReducesColoursAndDrawsTheCanvas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path = dir.filePath("red.png");
    // The last pixel, black, is the key colour of the reduction. Red 6 is cut to 0 and carries (7
    // * 6 + 8) >> 4 = 3; the second pixel becomes 6 + 3 = 9, cut to 8, and its error of 1 carries
    // 0; the third starts again at 6 and is cut to 0.
    WritePng(path, 4, 1, {0xFF060000, 0xFF060000, 0xFF060000, 0xFF000000});
    ScriptedDialogs dialogs;
    KQBitmap b(Name(path));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    EXPECT_TRUE(b.HasAlpha); // a PNG with an alpha channel is 32bppARGB
    ASSERT_EQ(b.Width(), 4);
    ASSERT_EQ(b.Height(), 1);
    const ARGB expected[] = {0xFF000000, 0xFF080000, 0xFF000000, 0xFF000000};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(GdiPixel(b, x, 0), expected[x]) << x;
        // ARGB keeps red in bits 16 to 23 while TColor keeps it in the lowest byte, so red is
        // shifted down before RGB puts it together again.
        EXPECT_EQ(CanvasPixel(b, x, 0), RGB((expected[x] >> 16) & 0xFF, 0, 0)) << x;
    }
}

TEST(KQBitmapBasics, OpaqueFileHasNoAlpha) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path = dir.filePath("opaque.png");
    // The colour survives the reduction of the file constructor because 10, 20 and 30 hex have
    // none of the low bits that are cut, so only the alpha flag is under test.
    WritePng(path, 1, 1, {0xFF102030}, false);
    KQBitmap b(Name(path));
    EXPECT_FALSE(b.HasAlpha);
    EXPECT_EQ(GdiPixel(b, 0, 0), 0xFF102030u);
}

TEST(KQBitmapBasics, FileNamesWithChineseAndLongPathsReachTheDecoder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A deep folder of Chinese names: far more units than bytes fit a short buffer.
    QString folder = dir.path();
    for (int i = 0; i < 12; ++i)
        folder += "/" + QString(60, QChar(0x56FE)); // 图 x 60
    ASSERT_TRUE(QDir().mkpath(folder));
    QString path = folder + "/" + vcl::ToQString(AnsiString("图片.png"));
    WritePng(path, 2, 1, {0xFF000000, 0xFFF8FCF8});
    AnsiString name = Name(path);
    // The twelve folder names alone hold 720 characters of two GBK bytes each, 1440 bytes, so the
    // length proves that the name was converted without being cut. Both ways of opening a file are
    // then tried with it.
    ASSERT_GT(name.Length(), 1400);
    ScriptedDialogs dialogs;
    KQBitmap b(name);
    EXPECT_EQ(b.Width(), 2);
    KQBitmap c;
    c.LoadFromFile(name);
    EXPECT_EQ(c.Width(), 2);
    EXPECT_EQ(GdiPixel(c, 1, 0), 0xFFF8FCF8u);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST(KQBitmapBasics, UnreadableFileGivesAMessageAndAnEmptyPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path = dir.filePath("junk.png");
    {
        // The file object closes at the end of this block, which puts the bytes on disk before the
        // bitmap opens the same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    ScriptedDialogs dialogs;
    KQBitmap b(Name(path));
    // 13 is the GDI+ status UnknownImageFormat. Unlike a missing file, a file that exists but
    // cannot be decoded is reported.
    EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"Err :13"});
    EXPECT_EQ(b.GdiImage, nullptr);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_TRUE(Save(b).empty());
}

// Uses the same pixels as the file constructor's test, but LoadFromFile does not reduce the
// colours: red 6 stays 6 on both sides instead of becoming 0 or 8.
TEST(KQBitmapBasics, LoadFromFileKeepsColoursAndDrawsTheCanvas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path = dir.filePath("red.png");
    WritePng(path, 4, 1, {0xFF060000, 0xFF060000, 0xFF060000, 0xFF000000}, false);
    KQBitmap b;
    b.LoadFromFile(Name(path));
    EXPECT_FALSE(b.HasAlpha);
    ASSERT_EQ(b.Width(), 4);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(GdiPixel(b, x, 0), 0xFF060000u);
        EXPECT_EQ(CanvasPixel(b, x, 0), RGB(6, 0, 0));
    }
}

// A missing file is ignored before the old picture is given up, so the bitmap keeps what it had.
TEST(KQBitmapBasics, LoadFromFileOfAMissingFileChangesNothing) {
    ScriptedDialogs dialogs;
    auto b = ArgbPicture(1, 1, {0x80123456});
    b->LoadFromFile("/no/such/file.png");
    EXPECT_EQ(GdiPixel(*b, 0, 0), 0x80123456u);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// Here the old 3 x 3 picture is lost. The outcome is that of a failed size constructor, not of the
// file constructor: status 2 instead of 13, HasAlpha true, and a stream with the magic and 0 x 0.
TEST(KQBitmapBasics, LoadFromFileThatCannotBeReadLeavesAnInvalidPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path = dir.filePath("junk.bin");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("junk");
    }
    ScriptedDialogs dialogs;
    auto b = ArgbPicture(3, 3, {});
    b->LoadFromFile(Name(path));
    EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"Err :2"});
    EXPECT_EQ(b->Width(), 0);
    EXPECT_EQ(b->Height(), 0);
    EXPECT_TRUE(b->HasAlpha);
    EXPECT_EQ(Save(*b), StreamForm("KQPN", 0, 0, {}));
}

// ---------------------------------------------------------------------------------
// Assign and AssignImage

TEST(KQBitmapAssign, NullSourceShowsTheMessageAndChangesNothing) {
    ScriptedDialogs dialogs;
    auto b = ArgbPicture(1, 1, {0xFF112233});
    b->Assign(static_cast<TPersistent*>(nullptr));
    b->AssignImage(nullptr);
    EXPECT_EQ(Texts(dialogs),
              (std::vector<std::string>{"Err :0是无效的对象！", "Err :0是无效的对象！"}));
    EXPECT_EQ(GdiPixel(*b, 0, 0), 0xFF112233u);
}

TEST(KQBitmapAssign, FromKQBitmapCopiesPictureAndAlphaFlag) {
    auto src = ArgbPicture(2, 2, {0xFF0000FF, 0x80FF0000, 0x00000000, 0xFF00FF00});
    // The flag is set against the default of the target, so a false afterwards can only have come
    // from the source.
    src->HasAlpha = false;
    KQBitmap b;
    b.Assign(src.get());
    EXPECT_FALSE(b.HasAlpha);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 2);
    // The target must own a separate GDI+ image; with a shared one, both bitmaps would dispose of
    // the same object.
    ASSERT_NE(b.GdiImage, src->GdiImage);
    EXPECT_EQ(GdiPixel(b, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(GdiPixel(b, 1, 0), 0x80FF0000u);
    EXPECT_EQ(GdiPixel(b, 0, 1), 0x00000000u);
    // The canvas is drawn from the picture.
    EXPECT_EQ(CanvasPixel(b, 0, 0), clBlue);
    EXPECT_EQ(CanvasPixel(b, 1, 1), clLime);
    // The source pixel is fully transparent, so drawing it leaves the white that a newly sized
    // canvas starts with.
    EXPECT_EQ(CanvasPixel(b, 0, 1), clWhite);
}

// An empty source is valid, unlike a null one: the old picture goes, the flag is copied and no
// message appears.
TEST(KQBitmapAssign, FromKQBitmapWithoutPictureGivesAnEmptyPicture) {
    ScriptedDialogs dialogs;
    KQBitmap empty;
    empty.HasAlpha = false;
    auto b = ArgbPicture(2, 2, {});
    b->Assign(&empty);
    EXPECT_EQ(b->GdiImage, nullptr);
    EXPECT_EQ(b->Width(), 0);
    EXPECT_EQ(b->Height(), 0);
    EXPECT_FALSE(b->HasAlpha);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// The same image pointer afterwards shows that nothing was copied or disposed of on the way.
TEST(KQBitmapAssign, FromItselfChangesNothing) {
    auto b = ArgbPicture(1, 1, {0x40102030});
    Gdiplus::GpBitmap* before = b->GdiImage;
    b->Assign(b.get());
    EXPECT_EQ(b->GdiImage, before);
    EXPECT_EQ(GdiPixel(*b, 0, 0), 0x40102030u);
}

// The key colour RGB(3, 1, 3) turns into a fully transparent pixel in the picture, while other
// pixels become opaque. The canvas keeps the key colour as it was, and HasAlpha goes to false even
// though the picture now has transparent pixels.
TEST(KQBitmapAssign, FromTBitmapKeysTheKeyColour) {
    auto src = FilledBitmap(3, 2, RGB(0x20, 0x40, 0x60));
    src->Canvas()->Pixels[1][0] = RGB(3, 1, 3);
    src->Canvas()->Pixels[2][1] = RGB(3, 1, 3);
    KQBitmap b;
    ASSERT_TRUE(b.HasAlpha);
    b.Assign(src.get());
    EXPECT_FALSE(b.HasAlpha);
    ASSERT_EQ(b.Width(), 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            bool key = (x == 1 && y == 0) || (x == 2 && y == 1);
            EXPECT_EQ(GdiPixel(b, x, y), key ? 0x00000000u : 0xFF204060u) << x << "," << y;
            EXPECT_EQ(CanvasPixel(b, x, y), CanvasPixel(*src, x, y));
        }
}

TEST(KQBitmapAssign, FromPictureAndImageUsesTheirBitmap) {
    auto src = FilledBitmap(2, 1, clRed);
    TPicture picture;
    picture.Assign(src.get());
    KQBitmap a;
    a.Assign(&picture);
    EXPECT_EQ(GdiPixel(a, 1, 0), 0xFFFF0000u);
    EXPECT_FALSE(a.HasAlpha);

    TImage image(nullptr);
    // The temporary bitmap is gone after this statement, so the image's picture has to hold its
    // own copy.
    image.Picture()->Assign(FilledBitmap(1, 2, clAqua).get());
    KQBitmap b;
    b.Assign(&image);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(GdiPixel(b, 0, 1), 0xFF00FFFFu);
}

// Sources without a bitmap are skipped without a message, whereas a null source is reported.
TEST(KQBitmapAssign, OtherClassesAreIgnored) {
    ScriptedDialogs dialogs;
    auto b = ArgbPicture(1, 1, {0xFF010101});
    TPen pen;
    TBrush brush;
    b->Assign(&pen);
    b->Assign(&brush);
    EXPECT_EQ(GdiPixel(*b, 0, 0), 0xFF010101u);
    EXPECT_TRUE(b->HasAlpha);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST(KQBitmapAssign, AssignImageCopiesAndKeepsAlphaFlag) {
    GdiBitmap img(3, 1);
    GdipBitmapSetPixel(img.p, 0, 0, 0xFF00FF00);
    GdipBitmapSetPixel(img.p, 2, 0, 0x7F0000FF);
    KQBitmap b;
    // Set against the default, because a plain GDI+ image brings no flag with it and the bitmap's
    // own must stay.
    b.HasAlpha = false;
    b.AssignImage(img.p);
    EXPECT_FALSE(b.HasAlpha);
    ASSERT_EQ(b.Width(), 3);
    EXPECT_EQ(GdiPixel(b, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(GdiPixel(b, 2, 0), 0x7F0000FFu);
    EXPECT_EQ(CanvasPixel(b, 0, 0), clLime);
    // Its own picture as the image is copied before the old one goes.
    b.AssignImage(b.GdiImage);
    EXPECT_EQ(GdiPixel(b, 2, 0), 0x7F0000FFu);
}

// ---------------------------------------------------------------------------------
// The copies between the sides

TEST(KQBitmapSides, CopyToGdiPlusImageOfAnEmptyBitmapKeepsThePicture) {
    auto b = ArgbPicture(1, 1, {0xFF445566});
    Gdiplus::GpBitmap* before = b->GdiImage;
    // SetSize changes only the canvas side. The GDI+ picture keeps its size and pixels until one
    // of the copies or draws refits it.
    b->SetSize(0, 0);
    b->CopyToGdiPlusImage();
    EXPECT_EQ(b->GdiImage, before);
    EXPECT_EQ(GdiPixel(*b, 0, 0), 0xFF445566u);
}

TEST(KQBitmapSides, CopyFromGdiPlusImageSizesAndBlends) {
    auto b = ArgbPicture(2, 1, {0x00000000, 0xFF000080});
    b->SetSize(5, 5);
    b->Canvas()->Pixels[0][0] = clRed;
    b->CopyFromGdiPlusImage();
    EXPECT_EQ(b->Width(), 2);
    EXPECT_EQ(b->Height(), 1);
    EXPECT_EQ(CanvasPixel(*b, 0, 0), clRed); // fully transparent: left as it was
    EXPECT_EQ(CanvasPixel(*b, 1, 0), RGB(0, 0, 0x80));
}

// An opaque pixel in the key colour is skipped only while the bitmap is transparent, so the yellow
// beneath shows through; otherwise it is drawn like any other colour.
TEST(KQBitmapSides, CopyFromGdiPlusImageLeavesOutTheKeyWhenTransparent) {
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        auto b = ArgbPicture(2, 1, {0xFF030103, 0xFF102030});
        b->SetTransparent(transparent);
        b->Canvas()->Pixels[0][0] = clYellow;
        b->CopyFromGdiPlusImage();
        EXPECT_EQ(CanvasPixel(*b, 0, 0), transparent ? clYellow : RGB(3, 1, 3));
        EXPECT_EQ(CanvasPixel(*b, 1, 0), RGB(0x10, 0x20, 0x30));
    }
}

} // namespace

} // namespace kqbitmap_basics_test
