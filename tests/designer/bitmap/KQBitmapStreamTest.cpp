// The stream form of KQBitmap: exact bytes, both magics, foreign bytes and hostile
// headers.
#include "BitmapTestUtil.h"

#include "Gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
// Left undefined in builds without the address sanitizer, where #if reads it as 0 and the
// allocation checks drop out.
#define KQ_HAVE_ALLOC_HOOKS 1
#endif

namespace kqbitmap_stream_test {
using namespace bitmap_test;

namespace {

TEST(KQBitmapStream, EmptyPictureWritesNothing) {
    ScriptedDialogs dialogs;
    KQBitmap b;
    EXPECT_TRUE(Save(b).empty());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST(KQBitmapStream, OnePixelIsSixteenBytesMaskedAndStable) {
    auto b = ArgbPicture(1, 1, {0x80FFFFFF});
    ASSERT_TRUE(b->HasAlpha);
    Bytes first = Save(*b);
    // Four bytes of magic, width and height as little-endian 32-bit numbers, then blue, green, red
    // and alpha. The mask cuts the colours to F8 FC F8 but leaves the alpha of 0x80 whole.
    Bytes expected = {'K', 'Q', 'P', 'N', 1, 0, 0, 0, 1, 0, 0, 0, 0xF8, 0xFC, 0xF8, 0x80};
    EXPECT_EQ(first, expected);

    TMemoryStream in;
    Put(in, first);
    in.SetPosition(0);
    KQBitmap back;
    back.LoadFromStream(&in);
    // The load stops right after the last pixel, 12 header bytes plus 4 for the one pixel. Saving
    // again then gives the same bytes, as masking a masked value changes nothing.
    EXPECT_EQ(in.Position(), 16);
    EXPECT_EQ(Save(back), expected);
}

TEST(KQBitmapStream, PixelsRowByRowBgraMasked) {
    // 3 x 2, every pixel different, with low bits set that the mask clears.
    auto b = ArgbPicture(3, 2,
                         {0xFF010203, 0x7F112233, 0x00FFFFFF, //
                          0x12345678, 0xFFFFFFFF, 0x01070307});
    // Worked for 0x12345678: 34 & F8 is 30, 56 & FC is 54, 78 & F8 stays 78 and the alpha 12 is
    // untouched, giving 0x12305478.
    Bytes expected = StreamForm("KQPN", 3, 2,
                                {0xFF000000, 0x7F102030, 0x00F8FCF8, //
                                 0x12305478, 0xFFF8FCF8, 0x01000000});
    EXPECT_EQ(Save(*b), expected);
}

TEST(KQBitmapStream, OpaquePictureWritesKqbmMagic) {
    KQBitmap b(2, 1, Gdiplus::PixelFormat24bppRGB);
    ASSERT_FALSE(b.HasAlpha);
    Bytes bytes = Save(b);
    // Even a 24-bit picture takes four bytes a pixel in the stream: 12 for the header and 2 * 4
    // for the pixels.
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{'K', 'Q', 'B', 'M'}));
}

TEST(KQBitmapStream, ReadsIntoTheGdiSideOnlyForKqpn) {
    TMemoryStream in;
    Put(in, StreamForm("KQPN", 2, 1, {0x80102030, 0xFF405060}));
    in.SetPosition(0);
    KQBitmap b;
    // Set to false first, so that the true checked below can only come from the load.
    b.HasAlpha = false;
    b.LoadFromStream(&in);
    EXPECT_TRUE(b.HasAlpha);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 1);
    EXPECT_EQ(GdiPixel(b, 0, 0), 0x80102030u);
    EXPECT_EQ(GdiPixel(b, 1, 0), 0xFF405060u);
    // The canvas is sized but not drawn: a new bitmap's pixels are white.
    EXPECT_EQ(CanvasPixel(b, 1, 0), clWhite);
    b.CopyFromGdiPlusImage();
    EXPECT_EQ(CanvasPixel(b, 1, 0), RGB(0x40, 0x50, 0x60));
}

TEST(KQBitmapStream, KqbmFillsTheCanvasAndKeysTheKeyColour) {
    // Stored by hand: the key colour (red 3, green 1, blue 3) in two pixels, whatever
    // their alpha.
    TMemoryStream in;
    // The pixels go row by row, so the two key-coloured ones land at (0,0) and (0,1), the left
    // column.
    Put(in, StreamForm("KQBM", 2, 2, {0xFF030103, 0x00102030, 0x7F030103, 0x80405060}));
    in.SetPosition(0);
    KQBitmap b;
    b.LoadFromStream(&in);
    EXPECT_FALSE(b.HasAlpha);
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    EXPECT_EQ(CanvasPixel(b, 0, 0), RGB(3, 1, 3));
    EXPECT_EQ(CanvasPixel(b, 1, 0), RGB(0x10, 0x20, 0x30));
    // A key pixel loses its alpha as well as its colour on the GDI+ side, while the canvas above
    // still shows the key colour itself.
    EXPECT_EQ(GdiPixel(b, 0, 0), 0x00000000u);
    EXPECT_EQ(GdiPixel(b, 0, 1), 0x00000000u);
    // Alpha is ignored: the others come out opaque.
    EXPECT_EQ(GdiPixel(b, 1, 0), 0xFF102030u);
    EXPECT_EQ(GdiPixel(b, 1, 1), 0xFF405060u);
}

TEST(KQBitmapStream, TransparentPictureSavedAsKqbmReadsBackOpaqueBlack) {
    KQBitmap b(2, 2, Gdiplus::PixelFormat32bppARGB); // fully transparent
    // HasAlpha picks the magic on saving, so clearing it makes a picture with an alpha channel go
    // out as KQBM.
    b.HasAlpha = false;
    TMemoryStream s;
    b.SaveToStream(&s);
    s.SetPosition(0);
    KQBitmap back;
    back.LoadFromStream(&s);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(CanvasPixel(back, x, y), clBlack);
            // The transparency is gone after the round trip: black is not the key colour, so the
            // load makes each pixel opaque.
            EXPECT_EQ(GdiPixel(back, x, y), 0xFF000000u);
        }
}

TEST(KQBitmapStream, ForeignMagicLeavesStreamAndPicture) {
    const char* magics[] = {"kqpn", "kqbm", "KQPn", "BMxx", "KQP"};
    for (const char* magic : magics) {
        SCOPED_TRACE(magic);
        TMemoryStream in;
        Put(in, Bytes{0xAA, 0xBB});
        // "KQP" has only three letters, so its fourth magic byte is the 1 that begins the width.
        // The other entries differ from the real magics in case or in letters.
        Put(in, Bytes(magic, magic + std::strlen(magic)));
        Put(in, Bytes{1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4});
        // The two bytes in front make the starting position 2, so a load that wrongly went back to
        // the start of the stream would be noticed.
        in.SetPosition(2);
        auto b = ArgbPicture(1, 1, {0x11223344});
        b->LoadFromStream(&in);
        EXPECT_EQ(in.Position(), 2);
        EXPECT_EQ(b->Width(), 1);
        EXPECT_EQ(GdiPixel(*b, 0, 0), 0x11223344u);
        EXPECT_TRUE(b->HasAlpha);
    }
}

// A picture of many rows is written in several pieces: the bytes are those of one
// block, also where the stream already holds bytes after the position, and where the
// VCL side is larger than the GDI+ picture (opaque black there).
TEST(KQBitmapStream, PictureOfManyRowsWritesTheSameBytesAsOneBlock) {
    const int w = 301, h = 700;
    auto b = std::make_unique<KQBitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
    std::vector<ARGB> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The arithmetic is unsigned, so overflow wraps in a defined way and gives scattered
            // values in all four channels, alpha included.
            const ARGB c = static_cast<ARGB>(x * 2654435761u ^ y * 40503u);
            SetGdiPixel(*b, x, y, c);
            // The expected pixels are masked here because the picture keeps the full values and
            // the cut is made on the way to the stream.
            pixels.push_back(c & 0xFFF8FCF8);
        }
    const Bytes expected = StreamForm("KQPN", w, h, pixels);
    EXPECT_EQ(Save(*b), expected);

    // Into the middle of a stream: the bytes after the picture's stay.
    TMemoryStream s;
    // The tail is seven bytes longer than the picture, so the save overwrites most of it and
    // exactly seven 0xBB bytes must remain.
    const Bytes before(5, 0xAA), after(expected.size() + 7, 0xBB);
    Put(s, before);
    Put(s, after);
    s.SetPosition(5);
    b->SaveToStream(&s);
    EXPECT_EQ(s.Position(), 5 + static_cast<int64_t>(expected.size()));
    Bytes whole = before;
    whole.insert(whole.end(), expected.begin(), expected.end());
    whole.insert(whole.end(), 7, 0xBB);
    EXPECT_EQ(StreamBytes(s), whole);

    // A VCL side two columns and three rows larger.
    b->SetSize(w + 2, h + 3);
    // Columns from w and rows from h on have no GDI+ pixel behind them. They are expected as
    // 0xFF000000, although the picture itself has an alpha channel.
    std::vector<ARGB> wider;
    for (int y = 0; y < h + 3; ++y)
        for (int x = 0; x < w + 2; ++x)
            wider.push_back(x < w && y < h ? pixels[static_cast<size_t>(y) * w + x] : 0xFF000000);
    EXPECT_EQ(Save(*b), StreamForm("KQPN", w + 2, h + 3, wider));
}

TEST(KQBitmapStream, StreamOfThreePicturesReadsBackInTurn) {
    auto a = ArgbPicture(1, 2, {0xFF102030, 0x80F8FCF8});
    KQBitmap c(3, 1, Gdiplus::PixelFormat24bppRGB);
    TMemoryStream s;
    a->SaveToStream(&s);
    c.SaveToStream(&s);
    a->SaveToStream(&s);
    s.SetPosition(0);
    KQBitmap r1, r2, r3;
    r1.LoadFromStream(&s);
    // The position after each load shows that pictures can stand back to back: 12 + 8 bytes for
    // two pixels, then 12 + 12 more for three.
    EXPECT_EQ(s.Position(), 12 + 8);
    r2.LoadFromStream(&s);
    EXPECT_EQ(s.Position(), 20 + 12 + 12);
    r3.LoadFromStream(&s);
    EXPECT_EQ(s.Position(), s.Size());
    // Comparing the saved forms checks magic, size and pixels at once, so a lost HasAlpha would
    // show as a different magic.
    EXPECT_EQ(Save(r1), Save(*a));
    EXPECT_EQ(Save(r2), Save(c));
    EXPECT_EQ(Save(r3), Save(*a));
}

TEST(KQBitmapStream, ZeroSizeKqpnIsAnInvalidPictureThatStreamsItsHeader) {
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{4, 0}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ScriptedDialogs dialogs;
        TMemoryStream in;
        Bytes form = StreamForm("KQPN", w, h, {});
        Put(in, form);
        in.SetPosition(0);
        KQBitmap b;
        b.LoadFromStream(&in);
        // No GDI+ picture exists after such a load, yet saving writes the 12 header bytes again. A
        // bitmap that was never loaded or sized writes nothing at all.
        EXPECT_EQ(b.GdiImage, nullptr);
        EXPECT_EQ(Save(b), form);
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
    }
}

// One refused header: the size it claims and the number of pixel bytes that really follow it,
// which may be fewer than the size calls for.
struct HostileHeader {
    const char* name;
    int32_t width;
    int32_t height;
    int pixelBytesPresent;
};

void PrintTo(const HostileHeader& h, std::ostream* os) {
    *os << h.width << " x " << h.height << ", " << h.pixelBytesPresent << " pixel bytes";
}

class KQBitmapHostileStream : public ::testing::TestWithParam<HostileHeader> {};

#if KQ_HAVE_ALLOC_HOOKS
// The largest single allocation while armed. Hooks cannot be removed, so they are
// installed once and armed around the call under test.
bool g_armed = false;
size_t g_largest = 0;
// Runs inside the allocator, so it must not allocate. It only compares the size with the largest
// one seen so far.
void OnMalloc(const volatile void*, size_t size) {
    if (g_armed && size > g_largest)
        g_largest = size;
}
void OnFree(const volatile void*) {}
void ArmAllocationWatch() {
    // The static makes the installation happen on the first call only; later calls just reset the
    // maximum and arm the watch again.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    ASSERT_TRUE(installed);
    g_largest = 0;
    g_armed = true;
}
#endif

TEST_P(KQBitmapHostileStream, RefusedBeforeAllocatingAndNothingChanges) {
    const HostileHeader& p = GetParam();
    for (const char* magic : {"KQPN", "KQBM"}) {
        SCOPED_TRACE(magic);
        TMemoryStream in;
        Put(in, Bytes{9, 9, 9});
        Bytes form = StreamForm(magic, p.width, p.height, {});
        // The form is built with no pixels and then padded, so the amount of data present does not
        // depend on the size in the header.
        form.resize(form.size() + static_cast<size_t>(p.pixelBytesPresent), 0x55);
        Put(in, form);
        in.SetPosition(3);
        auto b = ArgbPicture(2, 1, {0xFF123456, 0x80654321});
#if KQ_HAVE_ALLOC_HOOKS
        ArmAllocationWatch();
#endif
        EXPECT_THROW(b->LoadFromStream(&in), EReadError);
#if KQ_HAVE_ALLOC_HOOKS
        // EXPECT_THROW catches the exception, so this line is reached and the checks below are not
        // measured.
        g_armed = false;
        // The 8000 x 8000 header claims 256,000,000 pixel bytes. Staying under 1 MiB shows that
        // the missing data is noticed before a buffer of that size is asked for.
        EXPECT_LT(g_largest, size_t{1} << 20);
#endif
        EXPECT_EQ(in.Position(), 3);
        EXPECT_EQ(b->Width(), 2);
        EXPECT_EQ(b->Height(), 1);
        EXPECT_TRUE(b->HasAlpha);
        EXPECT_EQ(GdiPixel(*b, 1, 0), 0x80654321u);
    }
}

// The cases attack different checks: 0x40000000 * 4 is 2^32, which becomes 0 in 32 bits, while 3 x
// 2 needs 24 bytes and has 20, and 1 x 1 needs 4 and has 3.
INSTANTIATE_TEST_SUITE_P(Headers, KQBitmapHostileStream,
                         ::testing::Values(HostileHeader{"NegativeWidth", -1, 1, 16},
                                           HostileHeader{"NegativeHeight", 1, -4, 16},
                                           HostileHeader{"BothMinimum", INT32_MIN, INT32_MIN, 0},
                                           HostileHeader{"ProductWrapsIn32Bits", 0x40000000, 4, 64},
                                           HostileHeader{"HugeSquare", 0x7FFFFFFF, 0x7FFFFFFF, 0},
                                           HostileHeader{"OverSideCap", 40000, 1, 64},
                                           HostileHeader{"OverPixelCap", 32767, 32767, 64},
                                           HostileHeader{"LargeButShort", 8000, 8000, 100},
                                           HostileHeader{"OnePixelMissing", 3, 2, 20},
                                           HostileHeader{"OneByteMissing", 1, 1, 3}),
                         [](const ::testing::TestParamInfo<HostileHeader>& info) {
                             // The name becomes part of the test name, so it has to be unique and
                             // made of letters and digits only.
                             return info.param.name;
                         });

TEST(KQBitmapStream, HeaderCutShortIsRefused) {
    for (int kept : {0, 3, 7}) {
        SCOPED_TRACE(kept);
        TMemoryStream in;
        Bytes form = StreamForm("KQPN", 1, 1, {0});
        // Keeps the magic and a part of the eight size bytes: none of them, three of the width, or
        // the whole width and three of the height.
        form.resize(4 + static_cast<size_t>(kept));
        Put(in, form);
        in.SetPosition(0);
        KQBitmap b;
        EXPECT_THROW(b.LoadFromStream(&in), EReadError);
        // The magic has been recognised by then, so the load has to put the position back before
        // it throws.
        EXPECT_EQ(in.Position(), 0);
        EXPECT_EQ(b.GdiImage, nullptr);
    }
}

TEST(KQBitmapStream, SaveToFileHoldsTheStreamForm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto b = ArgbPicture(2, 1, {0xFF0F0F0F, 0x40FFFFFF});
    AnsiString name = vcl::FromQString(dir.filePath("pic.kqb"));
    b->SaveToFile(name);
    QFile f(dir.filePath("pic.kqb"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray data = f.readAll();
    Bytes got(data.begin(), data.end());
    // The file holds the same bytes as a stream, with no wrapping: 0x0F becomes 08, 0C and 08 in
    // red, green and blue.
    EXPECT_EQ(got, StreamForm("KQPN", 2, 1, {0xFF080C08, 0x40F8FCF8}));
}

} // namespace

} // namespace kqbitmap_stream_test
