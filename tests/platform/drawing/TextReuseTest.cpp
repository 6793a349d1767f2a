// Fonts, text widths and glyphs are kept between drawings on the GUI thread: what is
// drawn and measured is the same as on a thread that builds them afresh each time.
#include "DrawingTestUtil.h"

#include <QImage>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace text_reuse_test {

struct FontCase {
    const char* name;
    int height;
    uint8_t style; // fsBold, fsItalic, ... bits
    TFontPitch pitch;
};

const FontCase kFonts[] = {
    {"宋体", -12, 0, fpDefault},        {"宋体", 15, 0, fpDefault},
    {"MS Sans Serif", -11, 0, fpDefault}, {"MS Sans Serif", -11, 1, fpDefault},
    {"Arial", -16, 2, fpDefault},       {"Courier New", -13, 0, fpFixed},
    {"Tahoma", 8, 5, fpDefault},        {"MS Sans Serif", -11, 0, fpFixed},
};
const char* const kTexts[] = {"Text", "0123456789:MAP", "W", "设备名称", "A b", ""};

struct Drawn {
    std::vector<QImage> images;
    std::vector<int> widths;
    std::vector<int> heights;
};

// Each text in each font, by TextOut on a brush and by TextRect clipped; the fonts
// are visited twice so that the second round can use what the first one kept.
Drawn DrawAll() {
    Drawn d;
    for (int round = 0; round < 2; ++round)
        for (const FontCase& f : kFonts)
            for (const char* text : kTexts) {
                TBitmap bmp;
                drawing_test::Prepare(bmp, 120, 40, clWhite);
                TCanvas* c = bmp.Canvas();
                c->Font()->SetName(f.name);
                c->Font()->SetHeight(f.height);
                c->Font()->SetStyle(TFontStyles::FromInt(f.style));
                c->Font()->SetPitch(f.pitch);
                c->Font()->SetColor(static_cast<TColor>(0x102030 + round));
                c->Brush()->SetColor(static_cast<TColor>(0xC0C0C0));
                c->TextOut(3, 2, text);
                c->Brush()->SetStyle(bsClear);
                c->TextRect(TRect(10, 20, 60, 30), 8, 18, text);
                d.images.push_back(bmp.Surface().copy());
                d.widths.push_back(c->TextWidth(text));
                d.heights.push_back(c->TextHeight(text));
            }
    return d;
}

TEST(TextReuse, KeptFontsDrawAndMeasureAsFreshOnes) {
    const Drawn kept = DrawAll();
    Drawn fresh;
    std::thread worker([&fresh] { fresh = DrawAll(); });
    worker.join();
    ASSERT_EQ(kept.images.size(), fresh.images.size());
    for (size_t i = 0; i < kept.images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept.widths[i], fresh.widths[i]);
        EXPECT_EQ(kept.heights[i], fresh.heights[i]);
        EXPECT_TRUE(kept.images[i] == fresh.images[i]);
    }
    // Something was drawn: a text in the font colour and the brush behind it.
    EXPECT_TRUE(kept.images[0] != kept.images[5]);
}

// Changing the font between two drawings takes effect at once.
TEST(TextReuse, AChangedFontIsNotTheKeptOne) {
    TBitmap bmp;
    drawing_test::Prepare(bmp, 200, 40, clWhite);
    TCanvas* c = bmp.Canvas();
    c->Font()->SetName("MS Sans Serif");
    c->Font()->SetHeight(-11);
    const int small = c->TextWidth("WWWW");
    c->Font()->SetHeight(-22);
    const int large = c->TextWidth("WWWW");
    c->Font()->SetStyle(TFontStyles() << fsBold);
    const int bold = c->TextWidth("WWWW");
    c->Font()->SetHeight(-11);
    c->Font()->SetStyle(TFontStyles());
    EXPECT_GT(large, small);
    EXPECT_GE(bold, large);
    EXPECT_EQ(c->TextWidth("WWWW"), small);
}

} // namespace text_reuse_test
