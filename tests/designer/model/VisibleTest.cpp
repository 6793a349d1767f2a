/*
 * Checks how an object's visible properties pass between fields and text: shown as text, set from
 * text, and offered for editing with a kind, a choice list and a starting value. Tables of cases
 * feed parameterised tests, which build an object, prepare its fields, make one call by property
 * id and compare the outcome. Further tests cover the position and size clamps, conversion between
 * 24-bit colours and RGB332, the grey table of monochrome projects and the font dialog. Tests that
 * open projects or use the main form build on ModelTest; the show, set and edit tables work on a
 * bare label.
 */
#include "ModelFixture.h"

#include "Dialogs.h"
#include "KQBitmap.h"
#include "SysUtils.h"

namespace {

// ---------------------------------------------------------------------------------------
// Clamps (page 320 x 240, MinObjectTop 16)

struct ClampCase {
    // Also becomes the generated test's name, so it must be unique within the table and hold
    // nothing but letters, digits or underscores.
    const char* name;
    int id; // 7 top, 8 left, 9 height, 10 width
    // Starting geometry. The limit of one field comes from another: at Width 40 the largest Left
    // is 320 - 40 = 280, and at Top 20 the largest Height is 240 - 20 = 220.
    int16_t top, left, height, width;
    const char* text;
    int16_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClampCase. Failure messages then show the row's name instead of a dump of its bytes.
void PrintTo(const ClampCase& c, std::ostream* os) {
    *os << c.name;
}

// Two rows tell clamping first from narrowing first. "65536" cut to 16 bits is 0, which would rise
// to 16 instead of stopping at 240 - 30 = 210; "65548" would become 12, a valid height, instead of
// 220. "70000" for Left ends at 280 in either order, because 4464 is past the edge too.
const ClampCase ClampCases[] = {
    {"LeftNegative", ptLeft, 20, 100, 30, 40, "-5", 0},
    {"LeftInside", ptLeft, 20, 100, 30, 40, "280", 280},
    {"LeftPastEdge", ptLeft, 20, 100, 30, 40, "281", 280},
    {"LeftHuge", ptLeft, 20, 100, 30, 40, "70000", 280},
    {"LeftHugeNegative", ptLeft, 20, 100, 30, 40, "-70000", 0},
    {"TopAboveMinimum", ptTop, 20, 100, 30, 40, "3", 16},
    {"TopInside", ptTop, 20, 100, 30, 40, "210", 210},
    {"TopPastEdge", ptTop, 20, 100, 30, 40, "211", 210},
    {"TopWrapsIn16Bits", ptTop, 20, 100, 30, 40, "65536", 210},
    {"WidthTooSmall", ptWidth, 20, 100, 30, 40, "5", 12},
    {"WidthPastEdge", ptWidth, 20, 100, 30, 40, "500", 220},
    {"WidthFits", ptWidth, 20, 100, 30, 40, "220", 220},
    // 70000 narrowed first would be 4464 and then clamped; clamped first it is the edge.
    {"Width70000", ptWidth, 20, 100, 30, 40, "70000", 220},
    {"Width70000AtLeft0", ptWidth, 20, 0, 30, 40, "70000", 320},
    {"WidthNegative", ptWidth, 20, 100, 30, 40, "-70000", 12},
    {"HeightTooSmall", ptHeight, 20, 100, 30, 40, "11", 12},
    {"HeightPastEdge", ptHeight, 20, 100, 30, 40, "300", 220},
    {"Height70000", ptHeight, 20, 100, 30, 40, "70000", 220},
    {"Height65548", ptHeight, 20, 100, 30, 40, "65548", 220},
};

// ModelTest is already a GoogleTest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ClampTest : public ModelTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ClampTest, PositionsAndSizesAreClampedBeforeNarrowing) {
    const ClampCase& c = GetParam();
    KeystokeObjectBaseClassV0100 key;
    // Assigned directly, so no clamp touches the starting values.
    key.Top = c.top;
    key.Left = c.left;
    key.Height = c.height;
    key.Width = c.width;
    // Fatal on purpose: if the id were not handled, the field would still hold its starting value
    // and the comparison below would mislead.
    ASSERT_TRUE(key.SetVisiblePropertiy(static_cast<uint16_t>(c.id), c.text));
    // Width is the fallback, so a row with any id besides the four would be compared with Width.
    int16_t value = c.id == ptTop      ? key.Top
                    : c.id == ptLeft   ? key.Left
                    : c.id == ptHeight ? key.Height
                                       : key.Width;
    EXPECT_EQ(value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Clamps, ClampTest, ::testing::ValuesIn(ClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTest, SmallClampsAndBounds) {
    KeystokeObjectBaseClassV0100 key;
    // Leaves 320 - 300 = 20 across and 240 - 230 = 10 down, which are the upper limits of the
    // small clamps below.
    key.Left = 300;
    key.Top = 230;
    // The ordinary clamp raises a size to at least 12, the small ones to at least 1: 5 becomes 12
    // here but stays 5 two lines down.
    EXPECT_EQ(key.GetValidWidth(5), 12);
    EXPECT_EQ(key.GetValidSmallWidth(0), 1);
    EXPECT_EQ(key.GetValidSmallWidth(5), 5);
    EXPECT_EQ(key.GetValidSmallWidth(30), 20);
    EXPECT_EQ(key.GetValidSmallHeight(-3), 1);
    EXPECT_EQ(key.GetValidSmallHeight(70000), 10);
    // The arguments are left, top and the two sizes. This is the smallest accepted object in the
    // first accepted corner; each of the next four calls goes one below a single limit.
    EXPECT_TRUE(VisibleObjectBaseClassV0100::CheckBounds(0, 16, 12, 12));
    EXPECT_FALSE(VisibleObjectBaseClassV0100::CheckBounds(0, 16, 11, 12));
    EXPECT_FALSE(VisibleObjectBaseClassV0100::CheckBounds(0, 16, 12, 11));
    EXPECT_FALSE(VisibleObjectBaseClassV0100::CheckBounds(-1, 16, 12, 12));
    EXPECT_FALSE(VisibleObjectBaseClassV0100::CheckBounds(0, 15, 12, 12));
    // 308 + 12 = 320 and 228 + 12 = 240 touch the page edges exactly, which still passes. One
    // pixel further either way fails.
    EXPECT_TRUE(VisibleObjectBaseClassV0100::CheckBounds(308, 228, 12, 12));
    EXPECT_FALSE(VisibleObjectBaseClassV0100::CheckBounds(309, 228, 12, 12));
    EXPECT_FALSE(VisibleObjectBaseClassV0100::CheckBounds(308, 229, 12, 12));
}

TEST_F(ModelTest, BadNumberRaisesAndKeepsTheField) {
    KeystokeObjectBaseClassV0100 key;
    key.Width = 40;
    key.BorderColor = 7;
    // Empty text, no digits, a trailing letter, and a number too large for 32 bits. Unlike 70000,
    // which converts and is then clamped, none of these yields a number to clamp.
    for (const char* text : {"", "abc", "12x", "99999999999"}) {
        EXPECT_THROW(key.SetVisiblePropertiy(ptWidth, text), EConvertError) << text;
        EXPECT_THROW(key.SetVisiblePropertiy(ptBorderColor, text), EConvertError) << text;
    }
    // The conversion has to fail before anything is assigned, for the size and the colour alike.
    EXPECT_EQ(key.Width, 40);
    EXPECT_EQ(key.BorderColor, 7u);
}

// ---------------------------------------------------------------------------------------
// Colour conversions

TEST(ColorConversion, ToRGB332) {
    struct Case {
        uint32_t color, rgb332;
    };
    // Red sits in the low byte of the colour but in the top three bits of the result, then three
    // bits of green and two of blue. 0x808080 gives 4, 4 and 2, so 4 * 32 + 4 * 4 + 2 = 146. Low
    // bits are cut, not rounded: 0x101010 gives 0.
    const Case cases[] = {
        {0xFFFFFF, 255}, {0x0000FF, 224}, {0x00FF00, 28},  {0xFF0000, 3}, {0x000000, 0},
        {0x808080, 146}, {0x101010, 0},   {0xC0C0C0, 219}, {0x030103, 0}, {0x400000, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisibleObjectBaseClassV0100::ColorToRGB332(c.color), c.rgb332)
            << std::hex << c.color;
}

TEST(ColorConversion, FromRGB332) {
    struct Case {
        uint32_t rgb332, color;
    };
    // Each channel goes back through its level, so a round trip is not exact. 146 splits into red
    // 4, green 4 and blue 2, with levels 144, 144 and 168, giving 0xA89090, although 0x808080
    // converts to 146.
    const Case cases[] = {
        {255, 0xFFFFFF}, {3, 0xFF0000},   {0, 0x000000},   {224, 0x0000FF},
        {28, 0x00FF00},  {1, 0x540000},   {2, 0xA80000},   {32, 0x000024},
        {4, 0x002400},   {146, 0xA89090}, {219, 0xFFD8D8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisibleObjectBaseClassV0100::RGB332ToColor(c.rgb332), c.color) << c.rgb332;
}

TEST(ColorConversion, ChannelLevelTable) {
    // The table is indexed by a channel's bits left in place, not shifted down: red at multiples
    // of 32, green at multiples of 4, blue at 0 to 3. The ranges meet only at index 0, so one
    // table serves all three channels.
    const uint8_t red[8] = {0, 36, 72, 108, 144, 180, 216, 255};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(ChannelLevelTable[static_cast<size_t>(32 * r)], red[r]);
        EXPECT_EQ(ChannelLevelTable[static_cast<size_t>(4 * r)], r == 0 ? 0 : red[r]);
    }
    const uint8_t blue[4] = {0, 84, 168, 255};
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(ChannelLevelTable[static_cast<size_t>(b)], blue[b]);
    // Counts the non-zero entries: seven red, seven green and three blue levels above zero. A
    // stray value at an index no single channel can produce would raise the count past 17.
    int used = 0;
    for (int i = 0; i < 256; ++i)
        used += ChannelLevelTable[static_cast<size_t>(i)] != 0;
    EXPECT_EQ(used, 7 + 7 + 3);
}

TEST_F(ModelTest, DrawColorOfAMonochromeProjectUsesTheTableBelow256) {
    OpenProject(13);
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    struct Case {
        uint32_t stored, drawn;
    };
    // The stored value is an index from light to dark: 0 is the lightest grey and 3 the darkest.
    // Values from 4 up have no entry and are drawn as they are.
    const Case cases[] = {
        {0, 0xF8F8F8},
        {1, 0xC0C0C0},
        {2, 0x808080},
        {3, 0x101010},
        // Beyond ColorCount, at 256 and the transparent key: the value itself.
        {4, 4},
        {255, 255},
        {256, 256},
        {TransparentKeyColor, TransparentKeyColor},
    };
    for (const Case& c : cases)
        EXPECT_EQ(label->GetDrawColor(c.stored), c.drawn) << c.stored;
    // With no colours, even index 0 is past the table, so 0 comes back instead of 0xF8F8F8.
    label->ColorCount = 0;
    EXPECT_EQ(label->GetDrawColor(0), 0u);
}

TEST_F(ModelTest, DrawColorOfAColourProjectIsTheValue) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    // 0 and 3 would be turned into greys in a monochrome project; here they must come back
    // untouched.
    for (uint32_t v : {0u, 3u, 255u, 0x123456u, TransparentKeyColor})
        EXPECT_EQ(label->GetDrawColor(v), v);
}

TEST_F(ModelTest, FontColourOfAMonochromeObjectWithAnIndexPastTheTable) {
    OpenProject(13);
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    label->TitleColor = 196867; // the transparent key, no index
    // Setting ptFont takes the font's colour anew from TitleColor by way of the draw colour,
    // whatever the text says. 196867 has no table entry and passes through, while index 2 below
    // becomes 0x808080.
    ASSERT_TRUE(label->SetVisiblePropertiy(ptFont, ""));
    EXPECT_EQ(label->Font->Color(), 196867);
    label->TitleColor = 2;
    ASSERT_TRUE(label->SetVisiblePropertiy(ptFont, ""));
    EXPECT_EQ(label->Font->Color(), 0x808080);
}

// ---------------------------------------------------------------------------------------
// Visible properties

struct ShowCase {
    const char* name;
    // Runs inside the test, on that test's own label, before the property is shown.
    std::function<void(AllProjectObjectBaseClassV0100&)> setup;
    int id;
    const char* text;
};

// A std::function has no readable printed form, so the name stands for the whole row.
void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << c.name;
}

// A picture 48 wide and 32 high, shared by the cases (icons belong to their icon image).
KQBitmap* WidePicture() {
    // Built on the first call, which comes from a setup in a running test and not while the tables
    // are initialised. The labels hold a plain pointer to it and must not free it, since several
    // cases use the same picture.
    static KQBitmap picture(48, 32, Gdiplus::PixelFormat32bppARGB);
    return &picture;
}

// Colours print as signed numbers, so 0xFFFFFFFF shows as "-1". A picture shows as height*width,
// hence "32*48" for one 48 wide. Unknown alignments fall back to the centre name, while shapes 3
// and 11 give empty text but still count as handled.
const ShowCase ShowCases[] = {
    {"Top", [](auto& o) { o.Top = -3; }, ptTop, "-3"},
    {"Width", [](auto& o) { o.Width = 120; }, ptWidth, "120"},
    {"ContentOneLine", [](auto& o) { o.Content = "abc"; }, ptContent, "abc"},
    {"ContentFirstLine", [](auto& o) { o.Content = "第一\r\n第二"; }, ptContent, "第一"},
    {"AlignTop", [](auto& o) { o.CaptionAlign = 3; }, ptAlignment, "向上"},
    {"AlignLeft", [](auto& o) { o.CaptionAlign = 1; }, ptAlignment, "向左"},
    {"AlignUnknown", [](auto& o) { o.CaptionAlign = 9; }, ptAlignment, "居中"},
    {"IconAlign", [](auto& o) { o.IconAlign = 8; }, ptIconAlignment, "右下角"},
    {"TitleColor", [](auto& o) { o.TitleColor = 0xFFFFFFFF; }, ptTitleColor, "-1"},
    {"TitleColorPressed",
     [](auto& o) {
         // In the pressed state the title colour is read from the pressed field.
         o.PressedState = 1;
         o.PressedTitleColor = 5;
     },
     ptTitleColor, "5"},
    {"Icon", [](auto&) {}, ptIcon, ""},
    {"IconPicture", [](auto& o) { o.IconPicture = WidePicture(); }, ptIcon, "32*48"},
    {"IconPictureInPressed",
     [](auto& o) {
         // The released picture does not stand in for a missing pressed one, so the text is empty.
         o.PressedState = 1;
         o.IconPicture = WidePicture();
     },
     ptIcon, ""},
    {"PressedIconPicture",
     [](auto& o) {
         o.PressedState = 1;
         o.PressedIconPicture = WidePicture();
     },
     ptIcon, "32*48"},
    {"ShapeRound", [](auto& o) { o.Shape = 2; }, ptButtonShape, "圆角矩形"},
    {"ShapeShadow", [](auto& o) { o.Shape = 5; }, ptButtonShape, "阴影式"},
    {"Shape3", [](auto& o) { o.Shape = 3; }, ptButtonShape, ""},
    {"Shape11", [](auto& o) { o.Shape = 11; }, ptButtonShape, ""},
    {"BorderThin", [](auto& o) { o.BorderWidth = 1; }, ptBorderWidth, "薄"},
    {"BorderThick", [](auto& o) { o.BorderWidth = 4; }, ptBorderWidth, "厚"},
    {"BorderNone", [](auto& o) { o.BorderWidth = 0; }, ptBorderWidth, "无"},
    {"RoundBorder", [](auto& o) { o.RoundBorder = 1; }, ptRoundBorder, "是"},
    {"Transparent", [](auto& o) { o.UseTransparent = 0; }, ptTransparent, "否"},
    {"ThreeD", [](auto&) {}, ptThreeDStyle, ""},
    {"BorderSpacing", [](auto& o) { o.BorderSpacing = -2; }, ptBorderSpacing, "-2"},
    {"Visible", [](auto& o) { o.Visible = 1; }, ptVisible, "是"},
    {"StyleShadow", [](auto& o) { o.ShapeStyle = 1; }, ptShapeStyle, "阴影方式"},
    {"StyleFlat", [](auto& o) { o.ShapeStyle = 0; }, ptShapeStyle, "二维方式"},
    {"Layer", [](auto& o) { o.DisplayLayer = 2; }, ptDisplayPosition, "2"},
    {"BarColor", [](auto& o) { o.BarColor = 0x808080; }, ptValueBarColor, "8421504"},
    {"PressedState", [](auto& o) { o.PressedState = 1; }, ptPressedState, "是"},
    {"FilterIcon", [](auto& o) { o.FilterIconBaseColor = 0; }, ptFilterIconBaseColor, "否"},
    {"HighlightInPressed",
     [](auto& o) {
         // The highlight colour has no pressed twin; the same field is shown in both states.
         o.PressedState = 1;
         o.HighlightColor = 9;
     },
     ptHighlightColor, "9"},
};

class ShowTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowTest, ValueText) {
    const ShowCase& c = GetParam();
    LabelObjectBaseClassV0100 label;
    c.setup(label);
    // Cases that expect empty text prove that the call cleared the string, which an empty start
    // could not show.
    AnsiString text = "unchanged";
    ASSERT_TRUE(label.ShowVisiblePropertiesResultString(static_cast<uint16_t>(c.id), text));
    EXPECT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Visible, ShowTest, ::testing::ValuesIn(ShowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VisibleProperties, FontText) {
    LabelObjectBaseClassV0100 label;
    label.Font->SetName("宋体");
    label.Font->SetSize(9);
    AnsiString text;
    ASSERT_TRUE(label.ShowVisiblePropertiesResultString(ptFont, text));
    EXPECT_EQ(text, "宋体 [ 9 ]");
}

TEST(VisibleProperties, ShowingBorderWidth3ResetsIt) {
    LabelObjectBaseClassV0100 label;
    // Stored widths are 0, 1, 2 and 4, so 3 has no name. Showing it writes to the object as well:
    // the field is set to 0 to agree with the text.
    label.BorderWidth = 3;
    AnsiString text;
    ASSERT_TRUE(label.ShowVisiblePropertiesResultString(ptBorderWidth, text));
    EXPECT_EQ(text, "无");
    EXPECT_EQ(label.BorderWidth, 0);
}

TEST(VisibleProperties, IdsNotHandledHere) {
    LabelObjectBaseClassV0100 label;
    // For these ids all three calls must return false, and the checks below make sure that the
    // text and kind passed in stay as they were.
    for (int id : {0, 1, 2, 5, 6, 30, 31, 36, 100, 102, 256, 512, 776, 779, 786, 1029}) {
        AnsiString text = "x";
        uint16_t kind = 77;
        AnsiString choices = "c", value = "v";
        EXPECT_FALSE(label.ShowVisiblePropertiesResultString(static_cast<uint16_t>(id), text))
            << id;
        EXPECT_FALSE(label.SetVisiblePropertiy(static_cast<uint16_t>(id), "1")) << id;
        EXPECT_FALSE(label.VisibleEditTypeSelect(static_cast<uint16_t>(id), kind, choices, value))
            << id;
        EXPECT_EQ(text, "x");
        EXPECT_EQ(kind, 77);
    }
}

struct SetCase {
    const char* name;
    int id;
    const char* text;
    // Chooses PressedState before the call, and with it which of a pair of colour fields is
    // written.
    bool pressed;
    std::function<void(const AllProjectObjectBaseClassV0100&)> check;
};

void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

// Text that matches no name is treated per property: alignment and border width go to 0, the shape
// keeps its value, and the style becomes the shadow one. The two byte-sized fields keep the low
// byte as a signed number: 258 is 0x102 and leaves 2, while -1 stays -1.
const SetCase SetCases[] = {
    {"Content", ptContent, "a\r\nb", false, [](auto& o) { EXPECT_EQ(o.Content, "a\r\nb"); }},
    {"AlignRightBottom", ptAlignment, "右下角", false,
     [](auto& o) { EXPECT_EQ(o.CaptionAlign, 8); }},
    {"AlignUnknown", ptAlignment, "中间", false, [](auto& o) { EXPECT_EQ(o.CaptionAlign, 0); }},
    {"IconAlign", ptIconAlignment, "向下", false, [](auto& o) { EXPECT_EQ(o.IconAlign, 4); }},
    {"TitleColorReleased", ptTitleColor, "255", false,
     [](auto& o) {
         EXPECT_EQ(o.TitleColor, 255u);
         EXPECT_EQ(o.PressedTitleColor, 7u);
     }},
    {"TitleColorPressed", ptTitleColor, "255", true,
     [](auto& o) {
         EXPECT_EQ(o.TitleColor, 7u);
         EXPECT_EQ(o.PressedTitleColor, 255u);
     }},
    {"NegativeColour", ptBorderColor, "-1", false,
     [](auto& o) { EXPECT_EQ(o.BorderColor, 0xFFFFFFFFu); }},
    {"BackColorAlsoFill", ptBackColor, "1234", false,
     [](auto& o) {
         // Setting the back colour also sets the fill colour; the other direction does not hold,
         // as FillAlone shows.
         EXPECT_EQ(o.BackColor, 1234u);
         EXPECT_EQ(o.FillColor, 1234u);
         EXPECT_EQ(o.PressedBackColor, 7u);
     }},
    {"PressedBackColorAlsoFill", ptBackColor, "99", true,
     [](auto& o) {
         // The pressed back colour is written to the fill colour as well, so FillColor follows
         // whichever state was edited last.
         EXPECT_EQ(o.BackColor, 7u);
         EXPECT_EQ(o.PressedBackColor, 99u);
         EXPECT_EQ(o.FillColor, 99u);
     }},
    {"FillAlone", ptBackgroundColor, "5", false,
     [](auto& o) {
         EXPECT_EQ(o.FillColor, 5u);
         EXPECT_EQ(o.BackColor, 7u);
     }},
    {"ShadowPressed", ptShadowColor, "6", true,
     [](auto& o) {
         EXPECT_EQ(o.PressedShadowColor, 6u);
         EXPECT_EQ(o.ShadowColor, 7u);
     }},
    {"IconBasePressed", ptIconBaseColor, "6", true,
     [](auto& o) { EXPECT_EQ(o.PressedIconBaseColor, 6u); }},
    {"HighlightBothStates", ptHighlightColor, "6", true,
     [](auto& o) { EXPECT_EQ(o.HighlightColor, 6u); }},
    {"ShapeEllipse", ptButtonShape, "椭圆形", false, [](auto& o) { EXPECT_EQ(o.Shape, 4); }},
    {"ShapeNotOffered", ptButtonShape, "右半圆形", false, [](auto& o) { EXPECT_EQ(o.Shape, 10); }},
    {"ShapeUnknownKeeps", ptButtonShape, "方形", false, [](auto& o) { EXPECT_EQ(o.Shape, 6); }},
    {"BorderThick", ptBorderWidth, "厚", false, [](auto& o) { EXPECT_EQ(o.BorderWidth, 4); }},
    {"BorderMedium", ptBorderWidth, "中", false, [](auto& o) { EXPECT_EQ(o.BorderWidth, 2); }},
    {"BorderUnknown", ptBorderWidth, "粗", false, [](auto& o) { EXPECT_EQ(o.BorderWidth, 0); }},
    {"SpacingLowByte", ptBorderSpacing, "258", false,
     [](auto& o) { EXPECT_EQ(o.BorderSpacing, 2); }},
    {"ThicknessLowByte", ptThickness, "-1", false, [](auto& o) { EXPECT_EQ(o.Thickness, -1); }},
    {"VisibleNo", ptVisible, "否", false, [](auto& o) { EXPECT_EQ(o.Visible, 0); }},
    {"VisibleOther", ptVisible, "yes", false, [](auto& o) { EXPECT_EQ(o.Visible, 0); }},
    {"StyleShadow", ptShapeStyle, "阴影方式", false,
     [](auto& o) {
         // The style carries its depth with it: shadow sets ShadowDepth to 3, flat sets it to 0.
         EXPECT_EQ(o.ShapeStyle, 1);
         EXPECT_EQ(o.ShadowDepth, 3);
     }},
    {"StyleFlat", ptShapeStyle, "二维方式", false,
     [](auto& o) {
         EXPECT_EQ(o.ShapeStyle, 0);
         EXPECT_EQ(o.ShadowDepth, 0);
     }},
    {"StyleUnknown", ptShapeStyle, "?", false,
     [](auto& o) {
         EXPECT_EQ(o.ShapeStyle, 1);
         EXPECT_EQ(o.ShadowDepth, 3);
     }},
    {"Layer", ptDisplayPosition, "2", false, [](auto& o) { EXPECT_EQ(o.DisplayLayer, 2); }},
    {"GridColor", ptGridColor, "8", false, [](auto& o) { EXPECT_EQ(o.GridColor, 8u); }},
    {"BarColor", ptValueBarColor, "8", false, [](auto& o) { EXPECT_EQ(o.BarColor, 8u); }},
    {"PressedStateOn", ptPressedState, "是", false, [](auto& o) { EXPECT_EQ(o.PressedState, 1); }},
    {"FilterOn", ptFilterIconBaseColor, "是", false,
     [](auto& o) { EXPECT_EQ(o.FilterIconBaseColor, 1); }},
};

class SetTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetTest, FieldFromText) {
    const SetCase& c = GetParam();
    LabelObjectBaseClassV0100 label;
    // Both fields of each pair start at 7, a value no row sets, so a write to the wrong one shows
    // up.
    label.TitleColor = label.PressedTitleColor = 7;
    label.BackColor = label.PressedBackColor = 7;
    label.ShadowColor = label.PressedShadowColor = 7;
    // Shape starts at 6 so that keeping it can be told from a reset. BorderWidth and Visible start
    // at 1 so that a result of 0 must have been written.
    label.Shape = 6;
    label.BorderWidth = 1;
    label.Visible = 1;
    // Has to come before the set call, which picks the field by this state.
    label.PressedState = c.pressed ? 1 : 0;
    ASSERT_TRUE(label.SetVisiblePropertiy(static_cast<uint16_t>(c.id), c.text));
    c.check(label);
}

INSTANTIATE_TEST_SUITE_P(Visible, SetTest, ::testing::ValuesIn(SetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VisibleProperties, NotSettable) {
    LabelObjectBaseClassV0100 label;
    // Round border, transparency, 3D style and icon have a text to show but cannot be set from
    // one. Starting at 1 shows that the refused "否" was not stored.
    label.RoundBorder = 1;
    EXPECT_FALSE(label.SetVisiblePropertiy(ptIcon, "1"));
    EXPECT_FALSE(label.SetVisiblePropertiy(ptRoundBorder, "否"));
    EXPECT_FALSE(label.SetVisiblePropertiy(ptTransparent, "是"));
    EXPECT_FALSE(label.SetVisiblePropertiy(ptThreeDStyle, "是"));
    EXPECT_EQ(label.RoundBorder, 1);
}

struct EditCase {
    const char* name;
    int id;
    uint16_t kind;
    // Names joined by CR LF. The style list also ends with one, and the comparison is exact.
    const char* choices;
    const char* value;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

// The order of the choices is not the stored number. Alignment offers "向上" second, yet it is
// stored as 3, so a choice has to go back through its name and not its position.
const EditCase EditCases[] = {
    {"Top", ptTop, ekEdit, "", ""},
    {"Width", ptWidth, ekEdit, "", ""},
    {"Content", ptContent, ekCaption, "", "一\r\n二"},
    {"Align", ptAlignment, ekChoice,
     "居中\r\n向上\r\n向下\r\n向左\r\n向右\r\n左上角\r\n右上角\r\n左下角\r\n右下角", ""},
    {"IconAlign", ptIconAlignment, ekChoice,
     "居中\r\n向上\r\n向下\r\n向左\r\n向右\r\n左上角\r\n右上角\r\n左下角\r\n右下角", ""},
    {"Font", ptFont, ekFont, "", ""},
    {"TitleColor", ptTitleColor, ekColor, "", ""},
    {"Fill", ptBackgroundColor, ekColor, "", ""},
    {"Icon", ptIcon, ekIcon, "", ""},
    {"Shape", ptButtonShape, ekChoice,
     "无外框线\r\n直角矩形\r\n圆角矩形\r\n椭圆形\r\n三维式\r\n半圆形", ""},
    {"Border", ptBorderWidth, ekChoice, "无\r\n薄\r\n中\r\n厚", "中"},
    {"Spacing", ptBorderSpacing, ekEdit, "", ""},
    {"BorderColor", ptBorderColor, ekColor, "", ""},
    {"Thickness", ptThickness, ekEdit, "", ""},
    {"BackColor", ptBackColor, ekColor, "", ""},
    {"Highlight", ptHighlightColor, ekColor, "", ""},
    {"Shadow", ptShadowColor, ekColor, "", ""},
    {"Visible", ptVisible, ekChoice, "是\r\n否", ""},
    {"Style", ptShapeStyle, ekChoice, "二维方式\r\n阴影方式\r\n", ""},
    {"IconBase", ptIconBaseColor, ekColor, "", ""},
    {"Grid", ptGridColor, ekColor, "", ""},
    {"Layer", ptDisplayPosition, ekReadOnly, "", ""},
    {"Bar", ptValueBarColor, ekColor, "", ""},
    {"Pressed", ptPressedState, ekChoice, "是\r\n否", ""},
    {"Filter", ptFilterIconBaseColor, ekChoice, "是\r\n否", ""},
};

class EditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditTest, KindChoicesAndValue) {
    const EditCase& c = GetParam();
    LabelObjectBaseClassV0100 label;
    // Two lines, because editing gets the whole content while showing gives just the first line.
    label.Content = "一\r\n二";
    label.BorderWidth = 2;
    uint16_t kind = 0;
    // Rows with empty choices or value prove that the call clears what was passed in.
    AnsiString choices = "old", value = "old";
    ASSERT_TRUE(label.VisibleEditTypeSelect(static_cast<uint16_t>(c.id), kind, choices, value));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(choices, c.choices);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Visible, EditTest, ::testing::ValuesIn(EditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VisibleProperties, RoundBorderAndTransparentAreNotEdited) {
    LabelObjectBaseClassV0100 label;
    uint16_t kind = 0;
    AnsiString choices, value;
    // These three are shown as text but have no editor, which matches SetVisiblePropertiy refusing
    // them.
    EXPECT_FALSE(label.VisibleEditTypeSelect(ptRoundBorder, kind, choices, value));
    EXPECT_FALSE(label.VisibleEditTypeSelect(ptTransparent, kind, choices, value));
    EXPECT_FALSE(label.VisibleEditTypeSelect(ptThreeDStyle, kind, choices, value));
}

TEST(VisibleProperties, BorderWidth3EditResetsIt) {
    LabelObjectBaseClassV0100 label;
    label.BorderWidth = 3;
    uint16_t kind = 0;
    AnsiString choices, value;
    // Asking for the editor repairs the width just as showing it does, so the offered value is
    // always one of the choices.
    ASSERT_TRUE(label.VisibleEditTypeSelect(ptBorderWidth, kind, choices, value));
    EXPECT_EQ(value, "无");
    EXPECT_EQ(label.BorderWidth, 0);
}

TEST(AlignNames, BothWays) {
    // The index is the stored alignment number, and each name must map back to the same number.
    const char* names[9] = {"居中",   "向左",   "向右",   "向上",  "向下",
                            "左上角", "右上角", "左下角", "右下角"};
    for (int v = 0; v < 9; ++v) {
        EXPECT_EQ(VisibleObjectBaseClassV0100::GetAlignName(v), names[v]);
        EXPECT_EQ(VisibleObjectBaseClassV0100::GetAlignKind(names[v]), v);
    }
    // Numbers outside 0 to 8 fall back to the centre name, and empty text to 0, the centre.
    EXPECT_EQ(VisibleObjectBaseClassV0100::GetAlignName(-1), "居中");
    EXPECT_EQ(VisibleObjectBaseClassV0100::GetAlignName(9), "居中");
    EXPECT_EQ(VisibleObjectBaseClassV0100::GetAlignKind(""), 0);
}

TEST_F(ModelTest, FontGoesThroughTheFontDialog) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    label->Font->SetName("宋体");
    label->Font->SetSize(12);
    uint16_t kind = 0;
    AnsiString choices, value;
    // Asking for the font editor loads the label's font into the shared dialog. This has to come
    // before the set call, which reads the font back from there.
    ASSERT_TRUE(label->VisibleEditTypeSelect(ptFont, kind, choices, value));
    TFontDialog* dialog = MainForm->FontDialog;
    EXPECT_EQ(dialog->Font()->Name(), "宋体");
    EXPECT_EQ(dialog->Font()->Size(), 12);

    // Stands for the user's choice in the dialog. Red is picked so that a colour taken from the
    // dialog would differ from the green title colour.
    dialog->Font()->SetName("Arial");
    dialog->Font()->SetSize(20);
    dialog->Font()->SetColor(clRed);
    label->TitleColor = 0x00FF00;
    // The text is not parsed; name and size come from the dialog's font.
    ASSERT_TRUE(label->SetVisiblePropertiy(ptFont, "ignored"));
    EXPECT_EQ(label->Font->Name(), "Arial");
    EXPECT_EQ(label->Font->Size(), 20);
    // The colour follows the title colour, not the dialog.
    EXPECT_EQ(label->Font->Color(), 0x00FF00);
}

} // namespace
