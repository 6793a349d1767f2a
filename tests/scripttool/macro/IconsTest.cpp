// The icon stand-ins over .ico image bytes and the canvas's focus frame.
#include "Graphics.h"
#include "Icons.h"
#include "MacroFixture.h"

#include <QBuffer>
#include <QImage>

namespace icons_test {
using namespace macrotest;

namespace {
// A 24-bit DIB of 8 x 8 blue pixels whose AND mask hides the left half.
Bytes MaskedDib() {
    // The parts add up to 40 header bytes, 8 x 24 colour bytes and 8 x 4 mask bytes, 264 in all.
    Bytes b(40, 0);
    Put32(b, 0, 40);
    Put32(b, 4, 8);
    // An icon's DIB counts its colour and mask rows together, so 16 here means an image 8 pixels
    // high.
    Put32(b, 8, 16);
    Put16(b, 12, 1);
    Put16(b, 14, 24);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Pixels are stored blue, green, red. A row takes 8 x 3 = 24 bytes, already a multiple
            // of four, so no padding follows it.
            b.push_back(255);
            b.push_back(0);
            b.push_back(0);
        }
    }
    // Mask rows of 32 bits: 1 bits are transparent.
    for (int y = 0; y < 8; ++y) {
        // 0xF0 sets the bits of the four left pixels; the three zero bytes fill the row up to 32
        // bits.
        b.push_back(0xF0);
        b.push_back(0);
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

Bytes Png() {
    QImage image(12, 10, QImage::Format_ARGB32);
    image.fill(qRgb(0, 128, 0));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}
} // namespace

TEST(IconsTest, SystemIconSize) {
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    // Index 0 is neither of the icon sizes and gets 0 instead of 32.
    EXPECT_EQ(GetSystemMetrics(0), 0);
}

TEST(IconsTest, IconsFromDibAndPngImages) {
    // A requested size of 0 x 0 keeps the image's own size, and any other size scales it: the 8 x
    // 8 DIB comes out as 32 x 32.
    const struct {
        const char* what;
        Bytes bytes;
        int cx, cy, width, height;
    } cases[] = {{"dib own size", MaskedDib(), 0, 0, 8, 8},
                 {"dib scaled", MaskedDib(), 32, 32, 32, 32},
                 {"png", Png(), 0, 0, 12, 10},
                 {"32-bit dib", IconImage(), 32, 32, 32, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HICON icon = CreateIconFromResourceEx(c.bytes.data(), static_cast<DWORD>(c.bytes.size()),
                                              TRUE, 0x30000, c.cx, c.cy, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        int w = 0, h = 0;
        EXPECT_TRUE(vcl::IconSize(icon, w, h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_TRUE(DestroyIcon(icon));
        // A destroyed handle must be recognised as dead, both by a second destroy and by a size
        // query.
        EXPECT_FALSE(DestroyIcon(icon));
        EXPECT_FALSE(vcl::IconSize(icon, w, h));
    }
}

TEST(IconsTest, BytesThatAreNoImageGiveNoIcon) {
    Bytes truncated = MaskedDib();
    // 60 bytes leave 20 after the header, less than the first colour row of 24.
    truncated.resize(60);
    Bytes huge = MaskedDib();
    // The width now claims far more pixels than the 264 bytes can hold.
    Put32(huge, 4, 100000);
    const Bytes png = Png();
    // The empty vector covers a size of zero. The PNG is cut at 30 bytes, inside its first chunk's
    // checksum.
    const Bytes cases[] = {Bytes(), Bytes(100, 0x5A), truncated, huge,
                           Bytes(png.begin(), png.begin() + 30)};
    for (const Bytes& b : cases)
        EXPECT_EQ(CreateIconFromResourceEx(b.data(), static_cast<DWORD>(b.size()), TRUE, 0x30000,
                                           32, 32, LR_DEFAULTCOLOR),
                  nullptr)
            << b.size();
}

TEST(IconsTest, DrawIconKeepsTheMaskedPixels) {
    const Bytes dib = MaskedDib();
    HICON icon = CreateIconFromResourceEx(dib.data(), static_cast<DWORD>(dib.size()), TRUE, 0x30000,
                                          0, 0, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr);
    TBitmap bitmap;
    bitmap.SetSize(20, 20);
    TCanvas* c = bitmap.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 20, 20));
    // The icon covers x 4 to 11 and y 6 to 13 at its own size. Pixel (5, 8) is its column 1, which
    // is masked, and (10, 8) its column 6, which is blue; (3, 8) and (10, 14) lie just outside.
    EXPECT_TRUE(DrawIcon(c->Handle(), 4, 6, icon));
    EXPECT_EQ(c->Pixels[5][8], clWhite);
    EXPECT_EQ(c->Pixels[10][8], RGB(0, 0, 255));
    EXPECT_EQ(c->Pixels[3][8], clWhite);
    EXPECT_EQ(c->Pixels[10][14], clWhite);
    DestroyIcon(icon);
    EXPECT_FALSE(DrawIcon(c->Handle(), 4, 6, icon));
}

TEST(IconsTest, AFocusFrameDrawnTwiceIsGone) {
    TBitmap bitmap;
    bitmap.SetSize(12, 10);
    TCanvas* c = bitmap.Canvas();
    c->Brush()->SetColor(RGB(10, 20, 30));
    c->FillRect(TRect(0, 0, 12, 10));
    // Right and bottom are exclusive, so the frame runs over x 1 to 10 and y 1 to 8. The inverted
    // pixels checked have an even x + y, and 10, 20, 30 inverts to 245, 235, 225.
    c->DrawFocusRect(TRect(1, 1, 11, 9));
    // Every other pixel of the frame inverted, the inside untouched.
    EXPECT_EQ(c->Pixels[1][1], RGB(245, 235, 225));
    EXPECT_EQ(c->Pixels[2][1], RGB(10, 20, 30));
    EXPECT_EQ(c->Pixels[3][1], RGB(245, 235, 225));
    EXPECT_EQ(c->Pixels[10][8], RGB(245, 235, 225));
    EXPECT_EQ(c->Pixels[9][8], RGB(10, 20, 30));
    EXPECT_EQ(c->Pixels[5][5], RGB(10, 20, 30));
    EXPECT_EQ(c->Pixels[0][0], RGB(10, 20, 30));
    EXPECT_EQ(c->Pixels[11][9], RGB(10, 20, 30));
    // Inverting the same pixels again restores them, which holds only if both calls pick the same
    // pixels.
    c->DrawFocusRect(TRect(1, 1, 11, 9));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(c->Pixels[x][y], RGB(10, 20, 30)) << x << "," << y;
}

} // namespace icons_test
