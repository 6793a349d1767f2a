// Exact bytes of the pixel formats, caption lines and glyph sets from work bitmaps
// whose pixels are set directly.
#include "ImageFixture.h"

#include "CaptionLine.h"
#include "Classes.h"
#include "DeviceImage.h"
#include "KQBitmap.h"
#include "PixelFormats.h"

#include <functional>
#include <initializer_list>

namespace {

Bytes Written(const std::function<void(TStream*)>& write) {
    TMemoryStream stream;
    write(&stream);
    const auto* p = static_cast<const uint8_t*>(stream.Memory());
    return p == nullptr ? Bytes() : Bytes(p, p + stream.Size());
}

// Sets the work bitmap to rows of colour values.
void SetPixels(KQBitmap* bitmap, std::initializer_list<std::initializer_list<uint32_t>> rows) {
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows.begin()->size());
    bitmap->SetSize(w, h);
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (uint32_t pixel : row)
            bitmap->Canvas()->Pixels[x++][y] = static_cast<TColor>(pixel);
        ++y;
    }
}

using Pair = std::pair<uint8_t, uint8_t>;
const Pair Unused{0, 0xFF};

class PixelFormatTest : public ImageTest {
protected:
    AllProjectObjectBaseClassV0100* NewObject(uint16_t model) {
        NewProject(model);
        AllProjectObjectBaseClassV0100* key =
            Add<KeystokeObjectBaseClassV0100>(Child(Project(), 3));
        EXPECT_NE(key, nullptr);
        return key;
    }
};

constexpr uint32_t K = TransparentKeyColor;

} // namespace

TEST(GreyLevels, ThresholdsOfTheRgb332Value) {
    struct {
        uint32_t color;
        uint8_t level;
    } cases[] = {{0xF8F8F8, 0},   {0xC0C0C0, 1}, {0x808080, 2}, {0x101010, 3}, {0x000000, 3},
                 {0xFFFFFFFF, 0}, {0x0000C0, 1}, {0x0000E0, 0}, {0x00009F, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(GreyLevel(c.color), c.level) << std::hex << c.color;
}

TEST(FrameRunsRows, RunsOfAtMost255InSixPairs) {
    const std::vector<uint8_t> forty(40, 2);
    EXPECT_EQ(RowRuns(forty), (std::vector<Pair>{{40, 2}, Unused, Unused, Unused, Unused, Unused}));
    const std::vector<uint8_t> wide(300, 1);
    EXPECT_EQ(RowRuns(wide),
              (std::vector<Pair>{{255, 1}, {45, 1}, Unused, Unused, Unused, Unused}));
    // Seven runs: the last one is lost.
    std::vector<uint8_t> seven;
    for (auto [n, index] :
         std::vector<Pair>{{3, 3}, {1, 1}, {2, 2}, {10, 0}, {2, 2}, {1, 1}, {3, 3}})
        seven.insert(seven.end(), n, index);
    EXPECT_EQ(RowRuns(seven), (std::vector<Pair>{{3, 3}, {1, 1}, {2, 2}, {10, 0}, {2, 2}, {1, 1}}));
    // A split run counts against the six.
    std::vector<uint8_t> split(1600, 0);
    split.push_back(3);
    EXPECT_EQ(RowRuns(split), std::vector<Pair>(6, Pair{255, 0}));
    EXPECT_EQ(RowRuns({}), std::vector<Pair>(6, Unused));
}

TEST_F(PixelFormatTest, GreyBitmapRowsPadsAndPageBehind) {
    AllProjectObjectBaseClassV0100* key = NewObject(13);
    // Five pixels a row: two bytes, the pad pixels take the last table entry (level 3).
    SetPixels(key->WorkBitmap, {{0xF8F8F8, 0xC0C0C0, 0x808080, 0x101010, 0xC0C0C0}});
    EXPECT_EQ(Written([&](TStream* s) { WriteGreyBitmap(key, s); }),
              (Bytes{0, 5, 0, 1, 0x1B, 0x7F}));

    // 10 x 3: three bytes a row, nine data bytes and one pad byte.
    key->WorkBitmap->SetSize(10, 3);
    key->WorkBitmap->Canvas()->Brush()->SetColor(static_cast<TColor>(0xF8F8F8));
    key->WorkBitmap->Canvas()->FillRect(TRect(0, 0, 10, 3));
    const Bytes grey = Written([&](TStream* s) { WriteGreyBitmap(key, s); });
    ASSERT_EQ(grey.size(), 14u);
    EXPECT_EQ(grey, (Bytes{0, 10, 0, 3, 0, 0, 0x0F, 0, 0, 0x0F, 0, 0, 0x0F, 0xFF}));

    // Key-colour pixels take the page behind them, at page coordinates; off the
    // page they are level 0.
    KQBitmap* page = Project()->CompositionBitmap;
    page->SetSize(160, 240);
    page->Canvas()->Brush()->SetColor(static_cast<TColor>(0x101010));
    page->Canvas()->FillRect(TRect(0, 0, 160, 240));
    key->Left = 158;
    key->Top = 10;
    SetPixels(key->WorkBitmap, {{K, 0xF8F8F8, K, K}});
    EXPECT_EQ(Written([&](TStream* s) { WriteGreyBitmap(key, s); }),
              (Bytes{0, 4, 0, 1, 0xC0, 0xFF}));
}

TEST_F(PixelFormatTest, FrameRunsOfARenderedRow) {
    AllProjectObjectBaseClassV0100* key = NewObject(15);
    key->BackColor = 0x0000FF;
    key->BorderColor = 0x00FF00;
    key->ShadowColor = 0xFF0000;
    key->PressedBackColor = 0xFFFFFF;
    key->PressedBorderColor = 0;
    key->PressedShadowColor = K;
    SetPixels(key->WorkBitmap, {{K, 1, 2, 0, 0, 2, 1, K}, {0, 0, 0, 0, 0, 0, 0, 0x123456}});
    Bytes expected{8,    0,    2,    0,    0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x22,
                   0x00, 0xFF, 0xFF, 0x00, 0x00, 0x22, 0x00, 0x22, 0x00, 6,    0xFF};
    for (uint8_t b : {1, 3, 1, 1, 1, 2, 2, 0, 1, 2, 1, 1}) // the seventh run is lost
        expected.push_back(b);
    for (uint8_t b : {8, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF}) // unknown counts as 0
        expected.push_back(b);
    EXPECT_EQ(Written([&](TStream* s) { PackFrameRuns(key, s); }), expected);
}

TEST_F(PixelFormatTest, TextMaskBitsRightOfTheAreaComeFromTheBitmap) {
    AllProjectObjectBaseClassV0100* key = NewObject(15);
    key->Left = 100;
    key->Top = 50;
    key->TitleColor = 0x0000FF;
    key->PressedTitleColor = 0x00FF00;
    // Caption area x 1..10, y 1..1 in object coordinates: 10 pixels, 2 bytes a row.
    key->CaptionRect = ObjectRect{101, 51, 110, 51};
    SetPixels(key->WorkBitmap, {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                {0, 0x30, 0x10, 0x30, 0, 0, 0, 0, 0, 0x30, 0x30, 0x30, 0x30}});
    EXPECT_EQ(Written([&](TStream* s) { PackTextMask(key, s); }),
              (Bytes{10, 0, 1, 0, 1, 0, 1, 0, 0x00, 0xF8, 0xE0, 0x07, 0xA0, 0xF0}));
}

TEST_F(PixelFormatTest, IndexedAppearanceInBothLayouts) {
    struct Case {
        uint16_t model;
        Bytes head;
    };
    const Case cases[] = {
        {15, {4,    0,    2,    0,    1,    0,    0,    0, 2, 0, 0, 0, // size and text area
              0x22, 0,    0xE0, 0x07, 0x1F, 0,    0x22, 0,             // released frame
              0xFF, 0xFF, 0,    0,    0x22, 0,    0x22, 0,             // pressed frame
              0x22, 0,    0x00, 0xF8, 0x22, 0,    0x22, 0,             // released text
              0xFF, 0xFF, 0xE0, 0x07, 0xFF, 0xFF, 0x22, 0}},           // pressed text
        {14, {0,    4,    0,    2,    0, 1, 0, 0, 0, 2, 0, 0,          // high byte first
              0x03, 0x00, 0x00, 2,                                     // key back gives 2
              0xFF, 0x00, 0x03, 0xFF,                                  //
              0x03, 0xFF, 0x03, 0x03,                                  //
              0xFF, 0x00, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        AllProjectObjectBaseClassV0100* key = NewObject(c.model);
        key->BackColor = K;
        key->BorderColor = 0x00FF00;
        key->ShadowColor = 0xFF0000;
        key->TitleColor = 0x0000FF;
        key->PressedBackColor = 0xFFFFFF;
        key->PressedBorderColor = 0;
        key->PressedShadowColor = K;
        key->PressedTitleColor = 0x00FF00;
        key->Left = 0;
        key->Top = 0;
        // Text area x 1..2, y 0..0.
        key->CaptionRect = ObjectRect{1, 0, 2, 0};
        SetPixels(key->WorkBitmap, {{0x30, 0x30, 0x10, K}, {0x10, 0x20, K, 0x30}});
        Bytes expected = c.head;
        // Row 0: outside caption 0, inside caption 1, inside frame 0, outside key 3.
        expected.push_back(0x13);
        // Row 1: frame 1, shadow 2, key 3, caption outside 0.
        expected.push_back(0x6C);
        EXPECT_EQ(Written([&](TStream* s) { PackIndexedAppearance(key, s); }), expected);
        dialogs.Clear();
        CloseProject();
    }
}

TEST_F(PixelFormatTest, RenderingWithIndexColoursLeavesTheObjectAsItWas) {
    AllProjectObjectBaseClassV0100* key = NewObject(15);
    key->Width = 40;
    key->Height = 20;
    key->Content = "OK";
    key->PressedState = 1;
    key->BackColor = 0x123456;
    key->BorderColor = 0x654321;
    key->TitleColor = 0x0000FF;
    key->ShadowColor = 0x00FF00;
    key->MeasureCaption();
    // A stream that cannot be written makes the writers fail half-way.
    class Failing : public TMemoryStream {
    public:
        int Write(const void*, int) override { return 0; }
    } failing;
    for (auto writer : {WriteFrameRuns, WriteTextMask, WriteIndexedAppearance}) {
        EXPECT_ANY_THROW(writer(key, &failing));
        EXPECT_EQ(key->PressedState, 1);
        EXPECT_EQ(key->BackColor, 0x123456u);
        EXPECT_EQ(key->BorderColor, 0x654321u);
        EXPECT_EQ(key->TitleColor, 0x0000FFu);
        EXPECT_EQ(key->ShadowColor, 0x00FF00u);
        EXPECT_EQ(key->Content, "OK");
    }
    // The rendering itself uses the index colours only.
    TMemoryStream stream;
    WriteFrameRuns(key, &stream);
    for (int y = 0; y < key->WorkBitmap->Height(); ++y)
        for (int x = 0; x < key->WorkBitmap->Width(); ++x) {
            const auto p = static_cast<uint32_t>(TColor(key->WorkBitmap->Canvas()->Pixels[x][y]));
            EXPECT_TRUE(p == 0 || p == 1 || p == 2 || p == K) << x << "," << y << " " << p;
        }
}

TEST(CaptionShortening, WholeCharactersUntilTheLimit) {
    auto tenAByte = [](const AnsiString& t) { return 10 * t.Length(); };
    auto tenAByteAndOne = [](const AnsiString& t) { return 10 * t.Length() + 1; };
    // "设" is C9 E8: its trail byte lies in the lead-byte range.
    const AnsiString text = "设设设设";
    EXPECT_EQ(ShortenCaption(text, 80, tenAByte), text);           // 80 px stays
    EXPECT_EQ(ShortenCaption(text, 80, tenAByteAndOne), "设设设"); // 81 px loses one
    const AnsiString mixed = "ab设";
    for (int limit = 0; limit <= 40; ++limit) {
        const AnsiString s = ShortenCaption(mixed, limit, tenAByte);
        EXPECT_TRUE(s == "" || s == "a" || s == "ab" || s == mixed) << limit;
        EXPECT_LE(10 * s.Length(), std::max(limit, 0));
    }
    EXPECT_EQ(ShortenCaption("", 0, tenAByteAndOne), "");
}

// A caption of any length is shortened to what removing its last character one at a
// time gives, measuring only heads about as long as what fits: for 21,000 characters
// a few times the text's bytes in all, not the text's square.
TEST(CaptionShortening, ALongCaptionKeepsTheSameHeadAndIsMeasuredInLinearWork) {
    // Widths of ASCII letters 7, of double-byte characters 12, of "i" 3.
    auto pixels = [](const AnsiString& t) {
        int w = 0;
        for (int i = 1; i <= t.Length(); ++i) {
            if (IsLeadByte(static_cast<unsigned char>(t[i])) && i < t.Length()) {
                w += 12;
                ++i;
            } else {
                w += t[i] == 'i' ? 3 : 7;
            }
        }
        return w;
    };
    auto oneAtATime = [&](AnsiString s, int limit) {
        while (!s.IsEmpty() && pixels(s) > limit)
            s = s.SubString(1, s.Length() - (ByteType(s, s.Length()) == mbTrailByte ? 2 : 1));
        return s;
    };
    std::string big;
    for (int i = 0; i < 21000; ++i)
        big += i % 3 == 1 ? std::string("\xC9\xE8") : std::string(1, "aib"[i % 3]);
    const AnsiString texts[] = {"", "ab", "设设设设", "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii设"};
    for (const AnsiString& text : texts)
        for (int limit : {0, 6, 7, 40, 80, 81, 100000}) {
            SCOPED_TRACE(limit);
            EXPECT_EQ(ShortenCaption(text, limit, pixels), oneAtATime(text, limit));
        }
    // What fits 81 pixels lies in the first 300 bytes of the long text.
    const AnsiString head = AnsiString(big).SubString(1, 300);
    for (int limit : {0, 6, 7, 40, 80, 81}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(ShortenCaption(AnsiString(big), limit, pixels), oneAtATime(head, limit));
    }
    int64_t measured = 0;
    const AnsiString shortened = ShortenCaption(AnsiString(big), 80, [&](const AnsiString& t) {
        measured += t.Length();
        return pixels(t);
    });
    EXPECT_EQ(shortened, oneAtATime(head, 80));
    EXPECT_LE(measured, 2 * static_cast<int64_t>(big.size()));
}

TEST_F(PixelFormatTest, CaptionLineRowsByForm) {
    for (uint16_t model : {15, 14, 13}) {
        SCOPED_TRACE(model);
        NewProject(model);
        auto* device = Add<DeviceObjectBaseClassV0100>(Project());
        device->Content = "AB";
        const Bytes line = Written([&](TStream* s) { WriteCaptionLine(device, s); });
        const uint16_t w = DeviceWord(line, 2);
        ASSERT_GT(w, 0);
        const size_t rowBytes = model == 15 ? (w + 7u) / 8u : (w + 3u) / 4u;
        EXPECT_EQ(line.size(), 6u + 16u * rowBytes);
        EXPECT_EQ(DeviceWord(line, 0), 0xFFFF);
        EXPECT_EQ(DeviceWord(line, 4), 16);
        // Two-bit rows hold levels 3 and 0 only.
        for (size_t i = 6; i < line.size() && model != 15; ++i)
            for (int shift = 0; shift < 8; shift += 2) {
                const int level = (line[i] >> shift) & 3;
                EXPECT_TRUE(level == 0 || level == 3);
            }
        dialogs.Clear();
        CloseProject();
    }
}

TEST_F(PixelFormatTest, DigitGlyphSets) {
    struct Case {
        uint16_t model;
        size_t head; // glyph head bytes
        uint32_t ink;
    };
    for (const Case& c : {Case{15, 6, 0xF0}, Case{14, 4, 1}, Case{13, 4, 0}}) {
        SCOPED_TRACE(c.model);
        AllProjectObjectBaseClassV0100* object = NewObject(c.model);
        object->Width = 60;
        object->Height = 30;
        object->Content = "0";
        object->TitleColor = c.model == 13 ? 3 : 0x0000FF;
        object->BackColor = 0;
        object->DisplayMode = 1;
        object->MeasureCaption();
        TCanvas* canvas = object->WorkBitmap->Canvas();
        const int gw = canvas->TextWidth("0"), gh = canvas->TextHeight("0");
        ASSERT_GT(gw, 0);
        const int rowBytes = c.model == 13 ? (gw + 3) / 4 : (gw + 7) / 8;
        const int g = gh * rowBytes;
        const Bytes set = Written([&](TStream* s) { WriteDigitGlyphSet(object, s, 7, true); });
        EXPECT_EQ(DeviceWord(set, 0), g);
        EXPECT_EQ(DeviceWord(set, 2), static_cast<uint16_t>(object->CaptionRect.Left));
        EXPECT_EQ(DeviceWord(set, 8), static_cast<uint16_t>(object->CaptionRect.Bottom));
        const uint16_t colour = ColorToDevice16(object->GetDrawColor(object->TitleColor));
        EXPECT_EQ(set[10], static_cast<uint8_t>(colour));
        EXPECT_EQ(set[11], 14);
        EXPECT_EQ(set[12], 1); // the numeric set takes DisplayMode
        EXPECT_EQ(set[13], static_cast<uint8_t>(colour >> 8));
        const size_t glyphs = 14u * static_cast<size_t>(g);
        EXPECT_EQ(set.size(), 14u + 14u * c.head + glyphs + glyphs % 2);
        // The first glyph's head: gw and gh.
        EXPECT_EQ(set[14 + (c.model == 15 ? 0 : 1)], static_cast<uint8_t>(gw));
        const Bytes clock = Written([&](TStream* s) { WriteDigitGlyphSet(object, s, 7, false); });
        EXPECT_EQ(clock[12], 7);
        // With the bundled font every pixel of a glyph is the glyph colour or the ground.
        object->DrawGlyph("8");
        if (c.model != 13)
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x) {
                    const auto p = static_cast<uint32_t>(TColor(canvas->Pixels[x][y]));
                    EXPECT_TRUE(p == c.ink || p == 0) << x << "," << y << " " << p;
                }
        // The same set twice gives the same bytes.
        EXPECT_EQ(set, Written([&](TStream* s) { WriteDigitGlyphSet(object, s, 7, true); }));
        dialogs.Clear();
        CloseProject();
    }
}

// Glyphs depend on the font and colours they are drawn in, not on the object: a set
// written after another in the same font and colours has the same glyphs, one in
// another font or caption colour has its own. Whatever a set takes from the sets before
// it equals a fresh drawing of the same glyphs.
TEST_F(PixelFormatTest, GlyphsFollowTheirFontAndColoursFromObjectToObject) {
    struct Case {
        const char* what;
        std::function<void(AllProjectObjectBaseClassV0100*)> change;
        bool same[3]; // models 13, 14, 15
    } cases[] = {
        {"another place",
         [](AllProjectObjectBaseClassV0100* o) { o->Left = 70; },
         {true, true, true}},
        {"another font size",
         [](AllProjectObjectBaseClassV0100* o) { o->Font->SetHeight(-14); },
         {false, false, false}},
        {"another face",
         [](AllProjectObjectBaseClassV0100* o) { o->Font->SetName("Courier New"); },
         {false, false, false}},
        {"bold",
         [](AllProjectObjectBaseClassV0100* o) { o->Font->SetStyle(TFontStyles() << fsBold); },
         {false, false, false}},
        // Only the monochrome glyphs are drawn in the caption colour.
        {"another caption colour",
         [](AllProjectObjectBaseClassV0100* o) { o->TitleColor = 2; },
         {false, true, true}},
    };
    for (const Case& c : cases)
        for (uint16_t model : {13, 14, 15}) {
            SCOPED_TRACE(testing::Message() << c.what << " " << model);
            NewProject(model);
            AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
            auto glyphsOf = [&](AllProjectObjectBaseClassV0100* o) {
                o->MeasureCaption();
                const Bytes set = Written([&](TStream* s) { WriteDigitGlyphSet(o, s, 0, true); });
                // The glyphs, after the head that carries the caption's place and colour.
                return Bytes(set.begin() + 14, set.end());
            };
            Bytes glyphs[2];
            AllProjectObjectBaseClassV0100* second = nullptr;
            ForgetGlyphSets();
            for (int i = 0; i < 2; ++i) {
                auto* o = Add<DataObjectBaseClassV0100>(page);
                ASSERT_NE(o, nullptr);
                o->Left = 10;
                o->Top = 40;
                o->Width = 60;
                o->Height = 30;
                o->Content = "0";
                o->TitleColor = model == 13 ? 3 : 0x0000FF;
                o->BackColor = 0;
                o->Font->SetHeight(-18);
                if (i == 1)
                    c.change(o);
                glyphs[i] = glyphsOf(o);
                second = o;
            }
            EXPECT_EQ(glyphs[0] == glyphs[1], c.same[model - 13]);
            ForgetGlyphSets();
            EXPECT_EQ(glyphsOf(second), glyphs[1]);
            dialogs.Clear();
            CloseProject();
        }
}

TEST(GlyphBytes, RowsOfWholeBytes) {
    EXPECT_EQ(GlyphBytes(7, 12, true), 24);
    EXPECT_EQ(GlyphBytes(7, 12, false), 12);
    EXPECT_EQ(GlyphBytes(9, 16, false), 32);
    EXPECT_EQ(GlyphBytes(0, 16, true), 0);
}

TEST(IconBodies4096, AreEmpty) {
    EXPECT_TRUE(Written([](TStream* s) { WriteIconBody4096(nullptr, s); }).empty());
    EXPECT_TRUE(Written([](TStream* s) { WritePressedIconBody4096(nullptr, s); }).empty());
}

TEST_F(PixelFormatTest, MonochromeCornersShowThePageColourOfItsTableEntry) {
    struct {
        uint32_t pageColour; // an index into the colour table
        uint8_t corners;
    } cases[] = {{0, 0x00}, {3, 0xFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageColour);
        NewProject(13);
        AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
        page->BackColor = c.pageColour;
        // The page record fills the composition with the page's colour.
        RecordOf(page);
        auto* key = Add<KeystokeObjectBaseClassV0100>(page);
        ASSERT_NE(key, nullptr);
        key->Left = 0;
        key->Top = 0;
        SetPixels(key->WorkBitmap, {{K, K, K, K}});
        EXPECT_EQ(Written([&](TStream* s) { WriteGreyBitmap(key, s); }),
                  (Bytes{0, 4, 0, 1, c.corners, 0xFF}));
        dialogs.Clear();
        CloseProject();
    }
}
