// Canvas text: exact font colour, opaque cells, clipping, and the Chinese face.
#include "DrawingTestUtil.h"
#include "Gbk.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace text_test {
using namespace drawing_test;

namespace {

// Sets name, height and colour and leaves style, pitch and brush as they are, so a test that wants
// a style or a clear brush sets it separately. A negative height asks for the em size in pixels, a
// positive one for the whole cell.
void UseFont(TCanvas* c, const char* name, int height, TColor color) {
    c->Font()->SetName(name);
    c->Font()->SetHeight(height);
    c->Font()->SetColor(color);
}

// The pixels of one character drawn in black on white at (0, 0).
std::vector<bool> Glyph(const char* text, int size) {
    TBitmap bmp;
    Prepare(bmp, size, size, clWhite);
    // With height -size the em is exactly size pixels, so one full-width character fills the
    // square bitmap.
    UseFont(bmp.Canvas(), "宋体", -size, clBlack);
    bmp.Canvas()->TextOut(0, 0, text);
    std::vector<bool> ink;
    // Row by row, so pixel (x, y) ends up at index y * size + x, which is how
    // ChineseGlyphsAreDrawnNotBoxes reads it. A pixel counts as ink when it is exactly black; a
    // grey edge would count as paper.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ink.push_back(bmp.Canvas()->Pixels[x][y] == clBlack);
    return ink;
}

} // namespace

// Draws one mixed Latin and Chinese string in several faces and styles and allows no colour but
// background, font and, with a solid brush, the brush. A smoothed edge would add a blended colour
// and fail.
TEST(Text, TextOutUsesExactlyTheFontAndBrushColours) {
    struct Case {
        const char* font;
        int height;
        TColor color;
        bool clear;
        std::vector<TFontStyle> styles;
    };
    // The two nearly black colours, 0x000001 and 0x030104, go with a clear brush. There clBlack is
    // not an accepted colour, so a font colour rounded to black is caught.
    const Case cases[] = {
        {"MS Sans Serif", -11, 0x0000F0, false, {}},
        {"MS Sans Serif", -13, 0x000001, true, {fsBold}},
        {"宋体", -12, 0x0000F0, false, {}},
        {"宋体", -16, 0x030104, true, {fsItalic, fsUnderline}},
        {"Courier New", 15, clRed, false, {fsStrikeOut}},
    };
    for (const Case& c : cases) {
        TBitmap bmp;
        Prepare(bmp, 120, 30, kBack);
        TCanvas* cv = bmp.Canvas();
        UseFont(cv, c.font, c.height, c.color);
        TFontStyles st;
        for (TFontStyle s : c.styles)
            st << s;
        // The set is built anew for each case and replaces the whole style, since UseFont does not
        // touch it.
        cv->Font()->SetStyle(st);
        if (c.clear)
            cv->Brush()->SetStyle(bsClear);
        else
            cv->Brush()->SetColor(clBlack);
        cv->TextOut(3, 4, "Ag 8 宋体字");
        std::set<TColor> colors = Colors(bmp);
        for (TColor col : colors)
            EXPECT_TRUE(col == kBack || col == c.color || (!c.clear && col == clBlack))
                << c.font << " left " << std::hex << col;
        // Without this count a drawing that left the bitmap untouched would pass the colour check
        // above.
        EXPECT_GT(Count(bmp, c.color), 20) << c.font;
        if (!c.clear) {
            // The opaque cell is the text's extent at (3, 4).
            TSize ext = cv->TextExtent("Ag 8 宋体字");
            // Counts the pixels in the extent that are no longer background, whether glyph or
            // brush. Equality with cx * cy means that the cell has no hole and that TextExtent
            // agrees with what TextOut filled.
            int cell = 0;
            for (int y = 4; y < 4 + ext.cy; ++y)
                for (int x = 3; x < 3 + ext.cx; ++x)
                    cell += cv->Pixels[x][y] != kBack;
            EXPECT_EQ(cell, ext.cx * ext.cy) << c.font;
        }
    }
}

TEST(Text, TextOutMovesThePenPosition) {
    TBitmap bmp;
    Prepare(bmp, 60, 20, kBack);
    bmp.Canvas()->TextOut(5, 3, "abc");
    // The pen ends at the right edge of the text, on the y that was passed in: the top of the
    // text, not its baseline.
    EXPECT_EQ(bmp.Canvas()->PenPos(), Point(5 + bmp.Canvas()->TextWidth("abc"), 3));
}

TEST(Text, TextRectFillsAndClips) {
    TBitmap bmp;
    Prepare(bmp, 60, 30, kBack);
    TCanvas* c = bmp.Canvas();
    UseFont(c, "宋体", -16, clRed);
    c->Brush()->SetColor(clWhite);
    // Right and bottom are exclusive, so this covers x 10 to 29 and y 5 to 14, 200 pixels in all.
    TRect r(10, 5, 30, 15);
    // The text starts left of and above the rectangle and runs past it.
    c->TextRect(r, 4, 1, "WWWW宋体宋体");
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            TColor p = c->Pixels[x][y];
            bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            if (inside)
                EXPECT_TRUE(p == clWhite || p == clRed) << x << "," << y;
            else
                EXPECT_EQ(p, kBack) << x << "," << y;
        }
    // Both colours must be present: a fill painted over the text, or text without its fill, would
    // still satisfy the loop above.
    EXPECT_GT(Count(bmp, clRed), 10);
    EXPECT_GT(Count(bmp, clWhite), 10);
    // With a clear brush only the glyphs, still clipped.
    TBitmap clear;
    Prepare(clear, 60, 30, kBack);
    UseFont(clear.Canvas(), "宋体", -16, clRed);
    clear.Canvas()->Brush()->SetStyle(bsClear);
    clear.Canvas()->TextRect(r, 4, 1, "WWWW宋体宋体");
    EXPECT_EQ(Count(clear, clWhite), 0);
    EXPECT_GT(Count(clear, clRed), 10);
    // Inside the rectangle the background may show between the strokes, so the exact comparison is
    // made outside it.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            if (!(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)) {
                EXPECT_EQ(clear.Canvas()->Pixels[x][y], kBack);
            }
}

// A glyph far larger than the bitmap must still be clipped exactly, and must still show where a
// stroke crosses the rectangle.
TEST(Text, HugeFontDrawsOnlyItsVisiblePart) {
    // Long captions whose font (from a file) is thousands of pixels high, clipped to a
    // small rectangle: the text runs far outside it.
    struct Case {
        int height, x, y;
        bool inked; // a stroke of the first glyph covers part of the rectangle
    };
    // Seen from the text's origin, the rectangle lies 9005 to 9034 pixels right and 6005 to 6034
    // down in the first case, and 105 to 134 right and 505 to 534 down in the second.
    const Case cases[] = {{-20000, -9000, -6000, false}, {-2000, -100, -500, true}};
    // At these heights 3000 wide letters make a run millions of pixels long, so rendering the
    // whole text before clipping it would need an enormous image.
    const AnsiString text(std::string(3000, 'W').c_str());
    for (const Case& k : cases) {
        TBitmap bmp;
        Prepare(bmp, 40, 40, kBack);
        TCanvas* c = bmp.Canvas();
        UseFont(c, "MS Sans Serif", k.height, clRed);
        c->Brush()->SetStyle(bsClear);
        const TRect r(5, 5, 35, 35);
        c->TextRect(r, k.x, k.y, text);
        int red = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const TColor p = c->Pixels[x][y];
                if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
                    red += p == clRed;
                else
                    EXPECT_EQ(p, kBack) << k.height << " " << x << "," << y;
            }
        // Where no ink is promised, the case still checks that the call returns and leaves the
        // surroundings alone.
        if (k.inked)
            EXPECT_GT(red, 0) << k.height;
    }
}

TEST(Text, EmptyTextRectStillFills) {
    TBitmap bmp;
    Prepare(bmp, 20, 20, kBack);
    bmp.Canvas()->Brush()->SetColor(clLime);
    bmp.Canvas()->TextRect(Rect(2, 2, 8, 6), 2, 2, "");
    // The rectangle is 6 by 4 pixels, hence 24. Returning early for an empty text would leave the
    // count at 0.
    EXPECT_EQ(Count(bmp, clLime), 24);
}

// The bitmap is never given a size here: measuring needs the canvas and its font, not a surface to
// draw on.
TEST(Text, SongMapsToUmingWithFixedWidths) {
    TBitmap bmp;
    TFont font;
    font.SetName("宋体");
    font.SetHeight(-12);
    EXPECT_EQ(vcl::SubstituteFontFamily("宋体"), AnsiString("AR PL UMing CN"));
    // QFontInfo reports the font Qt actually matched, while the QFont itself would just repeat the
    // family asked for.
    QFontInfo info(vcl::ToQFont(font));
    EXPECT_EQ(info.family().toStdString(), "AR PL UMing CN");

    UseFont(bmp.Canvas(), "宋体", -12, clBlack);
    // Chinese characters are full width: one em each, the same on every call.
    const int first = bmp.Canvas()->TextWidth("宋体中文");
    // Four characters of 12 pixels each. Any rounding or spacing added per character would show in
    // this sum and in the doubled text below.
    EXPECT_EQ(first, 48);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bmp.Canvas()->TextWidth("宋体中文"), first);
    EXPECT_EQ(bmp.Canvas()->TextWidth("宋体中文宋体中文"), 2 * first);
    bmp.Canvas()->Font()->SetHeight(-16);
    // Two characters at the new em of 16 pixels: a width kept from height -12 would give 24.
    EXPECT_EQ(bmp.Canvas()->TextWidth("宋体"), 32);
    EXPECT_GE(bmp.Canvas()->TextHeight("宋体"), 16);
}

// Text is drawn only in the program's own faces, in a fixed order, whatever else the
// machine has installed.
TEST(Text, OnlyTheProgramsFacesInAFixedOrder) {
    // Sorting makes the comparison independent of the order Qt lists them in; one family too many
    // or too few still fails.
    QStringList families = QFontDatabase::families();
    families.sort();
    EXPECT_EQ(families.join(", ").toStdString(),
              "AR PL UMing CN, AR PL UMing HK, AR PL UMing TW, AR PL UMing TW MBE, DejaVu Sans, "
              "DejaVu Sans Mono, DejaVu Serif, Monospace, Sans Serif, Serif");
    // The expected string is the family list joined in order: the first is the face asked of Qt,
    // and a later one supplies characters the first lacks. A fixed pitch outweighs the name, so
    // even 宋体 then starts with the monospaced face. A family the program has keeps the spelling it
    // was given, as "dejavu serif" shows.
    const struct {
        const char* name;
        TFontPitch pitch;
        const char* families;
    } cases[] = {
        {"宋体", fpDefault, "AR PL UMing CN"},
        {"NSimSun", fpDefault, "AR PL UMing CN"},
        {"MS Sans Serif", fpDefault, "DejaVu Sans, AR PL UMing CN"},
        {"Arial", fpDefault, "DejaVu Sans, AR PL UMing CN"},
        {"Courier New", fpDefault, "DejaVu Sans Mono, AR PL UMing CN"},
        {"Times New Roman", fpDefault, "DejaVu Serif, AR PL UMing CN"},
        {"dejavu serif", fpDefault, "dejavu serif, AR PL UMing CN"},
        // Faces the program does not have take its Latin face.
        {"Wingdings", fpDefault, "DejaVu Sans, AR PL UMing CN"},
        {"黑体", fpDefault, "DejaVu Sans, AR PL UMing CN"},
        {"宋体", fpFixed, "DejaVu Sans Mono, AR PL UMing CN"},
        {"Courier New", fpFixed, "DejaVu Sans Mono, AR PL UMing CN"},
    };
    for (const auto& c : cases) {
        TFont font;
        font.SetName(c.name);
        font.SetPitch(c.pitch);
        EXPECT_EQ(vcl::ToQFont(font).families().join(", ").toStdString(), c.families) << c.name;
    }
}

// A font without these characters would draw the same hollow box for each, so the test looks for
// ink inside the outline and for differences between the glyphs.
TEST(Text, ChineseGlyphsAreDrawnNotBoxes) {
    const char* chars[] = {"宋", "体", "中", "文"};
    std::vector<std::vector<bool>> glyphs;
    for (const char* ch : chars) {
        std::vector<bool> g = Glyph(ch, 16);
        // Ink strictly inside the glyph's ink box: a box outline has none.
        int minX = 16, maxX = -1, minY = 16, maxY = -1, total = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (g[static_cast<size_t>(y * 16 + x)]) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                    ++total;
                }
        // Stops here when there is hardly any ink, since the bounds would then still hold their
        // inverted start values or enclose next to nothing.
        ASSERT_GT(total, 10) << ch;
        int inner = 0;
        // Leaves out the outermost inked rows and columns: with minX 1 and maxX 14 it looks at
        // columns 2 to 13.
        for (int y = minY + 1; y < maxY; ++y)
            for (int x = minX + 1; x < maxX; ++x)
                inner += g[static_cast<size_t>(y * 16 + x)];
        EXPECT_GT(inner, 4) << ch;
        glyphs.push_back(g);
    }
    // Compares each pair once, six for four characters. The glyphs were stored in the order of
    // chars, so the same index names them in the message.
    for (size_t i = 0; i < glyphs.size(); ++i)
        for (size_t j = i + 1; j < glyphs.size(); ++j)
            EXPECT_NE(glyphs[i], glyphs[j]) << chars[i] << " " << chars[j];
    // Drawing the same character again gives the same pixels.
    EXPECT_EQ(Glyph("宋", 16), glyphs[0]);
}

TEST(Text, DigitGlyphInExactColourOnBlack) {
    // The download image reads glyphs back by exact colour: 0xF0 on 0.
    TBitmap bmp;
    Prepare(bmp, 20, 20, clBlack);
    TCanvas* c = bmp.Canvas();
    UseFont(c, "宋体", -12, 0x0000F0);
    c->Brush()->SetColor(clBlack);
    c->FillRect(Rect(0, 0, 12, 14));
    c->TextRect(Rect(0, 0, 12, 14), 0, 0, "8");
    std::set<TColor> colors = Colors(bmp);
    // Set equality works both ways: a blended shade adds a member, and a digit that was not drawn
    // leaves clBlack alone.
    EXPECT_EQ(colors, (std::set<TColor>{clBlack, 0x0000F0}));
}

} // namespace text_test
