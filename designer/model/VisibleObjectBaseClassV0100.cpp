/*
 * Turns the visible properties of an object into text and back, keeps its position and size within
 * the screen, and converts its colours. Three switches over the same property ids share the work:
 * one formats the fields as text, one parses text into the fields, and one names the editor with
 * its choices. The texts they exchange must match exactly, because parsing compares whole strings.
 * PressedState is shared state: while it is set, the paired colours and the icon size refer to the
 * pressed look. Position and size are each clamped against the other's current value, so the order
 * in which they are set affects the result.
 */
#include "VisibleObjectBaseClassV0100.h"

#include "KQBitmap.h"
#include "MainForm.h"
#include "ProjectGlobals.h"
#include "PropertiyEditData.h"
#include "PropertyVocabulary.h"

#include "Dialogs.h"
#include "Graphics.h"

namespace {
// Indexed by AlignKind, so the order must follow the enum values: index 3 is akTop, "向上".
const char* const AlignNames[9] = {"居中",   "向左",   "向右",   "向上",  "向下",
                                   "左上角", "右上角", "左下角", "右下角"};
// The order in which texts are compared and offered.
const uint8_t AlignSearchOrder[9] = {akCenter,  akTop,      akBottom,     akLeft,       akRight,
                                     akLeftTop, akRightTop, akLeftBottom, akRightBottom};
// Lists the same nine texts in the order of AlignSearchOrder, not of AlignNames. Each entry must
// equal a text in AlignNames, or GetAlignKind turns the choice into akCenter.
const char* const AlignChoices =
    "居中\r\n向上\r\n向下\r\n向左\r\n向右\r\n左上角\r\n右上角\r\n左下角\r\n右下角";

// Shape texts by value; 3 has none.
const char* const ObjectShapeNames[11] = {"无外框线", "直角矩形", "圆角矩形", nullptr,
                                    "椭圆形",   "阴影式",   "三维式",   "半圆形",
                                    "下半圆形", "左半圆形", "右半圆形"};
// Offers six of the ten named shapes. The values 5, 8, 9 and 10 are still shown and parsed by
// name, but cannot be picked from this list.
const char* const ShapeChoices = "无外框线\r\n直角矩形\r\n圆角矩形\r\n椭圆形\r\n三维式\r\n半圆形";

AnsiString YesNo(uint8_t flag) {
    return flag ? "是" : "否";
}
// Any text other than "是", including an empty one, counts as no.
uint8_t FromYesNo(const AnsiString& text) {
    return text == "是" ? 1 : 0;
}

AnsiString Decimal(int32_t value) {
    return IntToStr(value);
}
// The cast makes a value above 0x7FFFFFFF print as a negative number: 0xFFFFFFFF gives "-1". The
// setter casts the parsed number back to unsigned, which restores the same bits.
AnsiString ColorText(uint32_t value) {
    return IntToStr(static_cast<int32_t>(value));
}

// The first line of a caption.
AnsiString FirstLine(const AnsiString& text) {
    const std::string& s = text.str();
    // Stops at either character, so both "\r\n" and a lone "\n" end the line. Text that starts
    // with a break gives an empty result.
    size_t end = s.find_first_of("\r\n");
    return end == std::string::npos ? text : AnsiString(s.substr(0, end));
}

// A plain cast that drops the high bits, so callers have to clamp the value first.
int16_t Narrow(int32_t value) {
    return static_cast<int16_t>(value);
}

// The index is a channel's bits left in place within an RRRGGGBB byte. For example 96 (red level
// 3) gives 3 * 36 = 108 and 16 (green level 4) gives 144. Index 0 is shared by all three channels
// and gives 0 for each.
constexpr uint8_t MakeChannelLevel(int index) {
    // Red levels at 32 * r, green at 4 * g: 36 per step, 255 at the top.
    // Blue at 0..3: 0, 84, 168, 255.
    if (index >= 0 && index <= 3)
        return static_cast<uint8_t>(index == 3 ? 255 : index * 84);
    // Has to come before the green test, because multiples of 32 are multiples of 4 too. The top
    // level is set to 255, since 7 * 36 would stop at 252.
    if (index % 32 == 0)
        return static_cast<uint8_t>(index == 224 ? 255 : (index / 32) * 36);
    if (index % 4 == 0 && index <= 28)
        return static_cast<uint8_t>(index == 28 ? 255 : (index / 4) * 36);
    // Indices that mix bits of several channels are not reached by the masks in RGB332ToColor.
    return 0;
}

// Covers all 256 indices so that a masked byte can be used directly, without shifting each channel
// down first.
constexpr std::array<uint8_t, 256> MakeChannelLevelTable() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = MakeChannelLevel(i);
    return table;
}
} // namespace

// The initialiser is a constant expression, so the table is filled before any dynamic
// initialisation runs and other static objects can already read it.
const std::array<uint8_t, 256> ChannelLevelTable = MakeChannelLevelTable();

// Each object owns one TFont from construction to destruction. Copying is deleted in the class, so
// the pointer is never freed twice through a copy.
VisibleObjectBaseClassV0100::VisibleObjectBaseClassV0100() : Font(new TFont()) {}

VisibleObjectBaseClassV0100::~VisibleObjectBaseClassV0100() {
    delete Font;
}

// A value outside 0..8 reads as centred, which keeps the array access in range.
AnsiString VisibleObjectBaseClassV0100::GetAlignName(int value) {
    if (value < 0 || value > 8)
        return AlignNames[akCenter];
    return AlignNames[value];
}

// The inverse of GetAlignName. An unknown text gives akCenter instead of an error, so a caller
// cannot tell it from a real "居中".
uint8_t VisibleObjectBaseClassV0100::GetAlignKind(const AnsiString& text) {
    for (uint8_t kind : AlignSearchOrder)
        if (text == AlignNames[kind])
            return kind;
    return akCenter;
}

// Gives an empty text for 3, which has no name, and for values outside 0..10. The null test
// matters because the table holds a null pointer at 3.
AnsiString VisibleObjectBaseClassV0100::GetShapeName(int value) {
    if (value < 0 || value > 10 || ObjectShapeNames[value] == nullptr)
        return "";
    return ObjectShapeNames[value];
}

// Tests a complete rectangle without changing it. The far edges may coincide with the screen
// edges: on a screen 320 wide, left 308 with width 12 passes and left 309 fails. Sizes under 12
// are refused.
bool VisibleObjectBaseClassV0100::CheckBounds(int32_t left, int32_t top, int32_t width,
                                              int32_t height) {
    return left >= 0 && top >= MinObjectTop && width >= 12 && height >= 12 &&
           left + width <= ScreenWidth && top + height <= ScreenHeight;
}

// Uses the current Width, so an object has to be narrowed before it can move further right. With a
// screen of 320 and a Width of 100, a request for 250 gives 220.
int16_t VisibleObjectBaseClassV0100::GetValidLeft(int32_t left) const {
    if (left < 0)
        return 0;
    int32_t most = static_cast<int32_t>(ScreenWidth) - Width;
    return Narrow(left > most ? most : left);
}

// Like GetValidLeft, but the smallest position is MinObjectTop instead of 0.
int16_t VisibleObjectBaseClassV0100::GetValidTop(int32_t top) const {
    int32_t least = MinObjectTop;
    if (top < least)
        return Narrow(least);
    int32_t most = static_cast<int32_t>(ScreenHeight) - Height;
    return Narrow(top > most ? most : top);
}

// Keeps Left fixed and cuts the width at the right screen edge: with Left 100 on a screen of 320,
// a request for 300 gives 220. The minimum of 12 is tested first.
int16_t VisibleObjectBaseClassV0100::GetValidWidth(int32_t width) const {
    if (width < 12)
        return 12;
    // The sum is formed in 64 bits because a very large typed width added to Left would overflow
    // 32 bits.
    if (static_cast<int64_t>(Left) + width > ScreenWidth)
        return Narrow(static_cast<int32_t>(ScreenWidth) - Left);
    return Narrow(width);
}

// The vertical counterpart of GetValidWidth: Top stays fixed and the height is cut at the bottom
// edge.
int16_t VisibleObjectBaseClassV0100::GetValidHeight(int32_t height) const {
    if (height < 12)
        return 12;
    if (static_cast<int64_t>(Top) + height > ScreenHeight)
        return Narrow(static_cast<int32_t>(ScreenHeight) - Top);
    return Narrow(height);
}

// The same rule as GetValidWidth with a minimum of 1 instead of 12. CheckBounds still refuses such
// small sizes.
int16_t VisibleObjectBaseClassV0100::GetValidSmallWidth(int32_t width) const {
    if (width < 1)
        return 1;
    if (static_cast<int64_t>(Left) + width > ScreenWidth)
        return Narrow(static_cast<int32_t>(ScreenWidth) - Left);
    return Narrow(width);
}

int16_t VisibleObjectBaseClassV0100::GetValidSmallHeight(int32_t height) const {
    if (height < 1)
        return 1;
    if (static_cast<int64_t>(Top) + height > ScreenHeight)
        return Narrow(static_cast<int32_t>(ScreenHeight) - Top);
    return Narrow(height);
}

// The limit of 256 applies even if ColorCount is larger, and without a table the value passes
// through unchanged.
uint32_t VisibleObjectBaseClassV0100::GetDrawColor(uint32_t value) const {
    if (ProjectType == 4 && ColorTablePtr != nullptr && value < ColorCount && value < 256)
        return ColorTablePtr[value];
    return value;
}

// Differs from GetDrawColor in the project types it covers: here every type except 5 and 6 looks
// up the table, while GetDrawColor does so for type 4 alone.
uint32_t VisibleObjectBaseClassV0100::GetFontColor(uint32_t titleColor) const {
    if (ProjectType == 5 || ProjectType == 6)
        return titleColor;
    if (ColorTablePtr != nullptr && titleColor < ColorCount && titleColor < 256)
        return ColorTablePtr[titleColor];
    return titleColor;
}

// Takes red from the low byte, green from the next and blue from the third, and keeps their top 3,
// 3 and 2 bits. For 0xFF8040 that is 0x40 + 0x10 + 3 = 0x53. The top byte must be clear, because
// the blue shift is not masked.
uint32_t VisibleObjectBaseClassV0100::ColorToRGB332(uint32_t value) {
    return (value & 0xE0) + ((value >> 11) & 0x1C) + (value >> 22);
}

// Approximates the colour that ColorToRGB332 reduced: 0x53 splits into the indices 0x40, 0x10 and
// 3, whose levels 72, 144 and 255 give 0xFF9048.
uint32_t VisibleObjectBaseClassV0100::RGB332ToColor(uint32_t value) {
    uint32_t red = ChannelLevelTable[value & 0xE0];
    uint32_t green = ChannelLevelTable[value & 0x1C];
    uint32_t blue = ChannelLevelTable[value & 3];
    return red | (green << 8) | (blue << 16);
}

// Returns false and leaves text untouched for an id it does not handle, so a caller can go on to
// try other property groups.
bool VisibleObjectBaseClassV0100::ShowVisiblePropertiesResultString(uint16_t id, AnsiString& text) {
    switch (id) {
    case ptTop:
        text = Decimal(Top);
        return true;
    case ptLeft:
        text = Decimal(Left);
        return true;
    case ptHeight:
        text = Decimal(Height);
        return true;
    case ptWidth:
        text = Decimal(Width);
        return true;
    case ptContent:
        // Shows one line of a caption that may have several; the caption editor receives the whole
        // Content from VisibleEditTypeSelect.
        text = FirstLine(Content);
        return true;
    case ptAlignment:
        text = GetAlignName(CaptionAlign);
        return true;
    case ptFont:
        // A 9 point font named 宋体 reads "宋体 [ 9 ]".
        text = Font->Name() + " [ " + IntToStr(Font->Size()) + " ]";
        return true;
    case ptTitleColor:
        text = ColorText(Addressed(TitleColor, PressedTitleColor));
        return true;
    case ptBackgroundColor:
        text = ColorText(FillColor);
        return true;
    case ptIcon: {
        // The look's picture size, height first; empty without a picture.
        const KQBitmap* picture = PressedState ? PressedIconPicture : IconPicture;
        text = picture != nullptr ? IntToStr(picture->Height()) + "*" + IntToStr(picture->Width())
                                  : AnsiString();
        return true;
    }
    case ptIconAlignment:
        text = GetAlignName(IconAlign);
        return true;
    case ptButtonShape:
        text = GetShapeName(Shape);
        return true;
    case ptBorderWidth:
        switch (BorderWidth) {
        case 1:
            text = "薄";
            break;
        case 2:
            text = "中";
            break;
        case 4:
            text = "厚";
            break;
        default:
            // Any width other than 1, 2 or 4 is also set to 0 in the object, so showing this
            // property can change a field.
            BorderWidth = 0;
            text = "无";
            break;
        }
        return true;
    case ptBorderSpacing:
        text = Decimal(BorderSpacing);
        return true;
    case ptBorderColor:
        text = ColorText(Addressed(BorderColor, PressedBorderColor));
        return true;
    case ptRoundBorder:
        text = YesNo(RoundBorder);
        return true;
    case ptTransparent:
        text = YesNo(UseTransparent);
        return true;
    case ptThickness:
        text = Decimal(Thickness);
        return true;
    case ptThreeDStyle:
        // The id is recognised but has no text, hence true with an empty string.
        text = "";
        return true;
    case ptBackColor:
        text = ColorText(Addressed(BackColor, PressedBackColor));
        return true;
    case ptHighlightColor:
        text = ColorText(HighlightColor);
        return true;
    case ptShadowColor:
        text = ColorText(Addressed(ShadowColor, PressedShadowColor));
        return true;
    case ptVisible:
        text = YesNo(Visible);
        return true;
    case ptShapeStyle:
        text = ShapeStyle ? "阴影方式" : "二维方式";
        return true;
    case ptIconBaseColor:
        text = ColorText(Addressed(IconBaseColor, PressedIconBaseColor));
        return true;
    case ptGridColor:
        text = ColorText(GridColor);
        return true;
    case ptDisplayPosition:
        text = Decimal(DisplayLayer);
        return true;
    case ptValueBarColor:
        text = ColorText(BarColor);
        return true;
    case ptPressedState:
        text = YesNo(PressedState);
        return true;
    case ptFilterIconBaseColor:
        text = YesNo(FilterIconBaseColor);
        return true;
    default:
        return false;
    }
}

// False means either an unknown id or a property that cannot be set through text, such as ptIcon
// and ptTransparent. True does not prove a change: an unknown shape name is accepted and ignored.
bool VisibleObjectBaseClassV0100::SetVisiblePropertiy(uint16_t id, const AnsiString& text) {
    switch (id) {
    case ptTop:
        Top = GetValidTop(StrToInt(text));
        return true;
    case ptLeft:
        Left = GetValidLeft(StrToInt(text));
        return true;
    case ptHeight:
        Height = GetValidHeight(StrToInt(text));
        return true;
    case ptWidth:
        Width = GetValidWidth(StrToInt(text));
        return true;
    case ptContent:
        Content = text;
        return true;
    case ptAlignment:
        CaptionAlign = GetAlignKind(text);
        return true;
    case ptFont:
        // The text is not used; the new font comes from the shared dialog, which
        // VisibleEditTypeSelect loaded with this object's font.
        if (FontDialog != nullptr)
            Font->Assign(*FontDialog->Font());
        // Set after Assign, which would otherwise leave the dialog font's colour in place of the
        // one derived from TitleColor.
        Font->SetColor(static_cast<TColor>(GetFontColor(TitleColor)));
        return true;
    case ptTitleColor:
        Addressed(TitleColor, PressedTitleColor) = static_cast<uint32_t>(StrToInt(text));
        return true;
    case ptBackgroundColor:
        FillColor = static_cast<uint32_t>(StrToInt(text));
        return true;
    case ptIcon:
        return false;
    case ptIconAlignment:
        IconAlign = GetAlignKind(text);
        return true;
    case ptButtonShape:
        // A name that matches nothing keeps the old Shape, unlike the alignments, which fall back
        // to centred.
        for (int value = 0; value <= 10; ++value)
            if (ObjectShapeNames[value] != nullptr && text == ObjectShapeNames[value]) {
                Shape = static_cast<int8_t>(value);
                break;
            }
        return true;
    case ptBorderWidth:
        if (text == "厚")
            BorderWidth = 4;
        else if (text == "中")
            BorderWidth = 2;
        else if (text == "薄")
            BorderWidth = 1;
        else
            BorderWidth = 0;
        return true;
    case ptBorderSpacing:
        BorderSpacing = static_cast<int8_t>(StrToInt(text));
        return true;
    case ptBorderColor:
        Addressed(BorderColor, PressedBorderColor) = static_cast<uint32_t>(StrToInt(text));
        return true;
    case ptRoundBorder:
    case ptTransparent:
        return false;
    case ptThickness:
        Thickness = static_cast<int8_t>(StrToInt(text));
        return true;
    case ptThreeDStyle:
        return false;
    case ptBackColor: {
        uint32_t value = static_cast<uint32_t>(StrToInt(text));
        Addressed(BackColor, PressedBackColor) = value;
        // FillColor has no pressed counterpart, so it follows whichever of the two back colours
        // was edited last.
        FillColor = value;
        return true;
    }
    case ptHighlightColor:
        HighlightColor = static_cast<uint32_t>(StrToInt(text));
        return true;
    case ptShadowColor:
        Addressed(ShadowColor, PressedShadowColor) = static_cast<uint32_t>(StrToInt(text));
        return true;
    case ptVisible:
        Visible = FromYesNo(text);
        return true;
    case ptShapeStyle:
        // ShapeStyle and ShadowDepth change together: flat has depth 0, and any other text selects
        // the drop shadow with depth 3.
        if (text == "二维方式") {
            ShapeStyle = ssFlat;
            ShadowDepth = 0;
        } else {
            ShapeStyle = ssDropShadow;
            ShadowDepth = 3;
        }
        return true;
    case ptIconBaseColor:
        Addressed(IconBaseColor, PressedIconBaseColor) = static_cast<uint32_t>(StrToInt(text));
        return true;
    case ptGridColor:
        GridColor = static_cast<uint32_t>(StrToInt(text));
        return true;
    case ptDisplayPosition:
        DisplayLayer = static_cast<uint8_t>(StrToInt(text));
        return true;
    case ptValueBarColor:
        BarColor = static_cast<uint32_t>(StrToInt(text));
        return true;
    case ptPressedState:
        // From here on, colour edits reach the other half of each released and pressed pair.
        PressedState = FromYesNo(text);
        return true;
    case ptFilterIconBaseColor:
        FilterIconBaseColor = FromYesNo(text);
        return true;
    default:
        return false;
    }
}

// Clears choices and value first, so they are empty even when it returns false; kind is then left
// as it was. Choice texts must be ones that SetVisiblePropertiy recognises.
bool VisibleObjectBaseClassV0100::VisibleEditTypeSelect(uint16_t id, uint16_t& kind,
                                                        AnsiString& choices, AnsiString& value) {
    choices = "";
    value = "";
    switch (id) {
    case ptTop:
    case ptLeft:
    case ptHeight:
    case ptWidth:
    case ptBorderSpacing:
    case ptThickness:
        kind = ekEdit;
        return true;
    case ptContent:
        kind = ekCaption;
        value = Content;
        return true;
    case ptAlignment:
    case ptIconAlignment:
        kind = ekChoice;
        choices = AlignChoices;
        return true;
    case ptFont:
        kind = ekFont;
        // Loads the dialog with the object's font, so an edit confirmed without changes copies the
        // same font back.
        if (FontDialog != nullptr)
            FontDialog->Font()->Assign(*Font);
        return true;
    case ptTitleColor:
    case ptBackgroundColor:
    case ptBorderColor:
    case ptBackColor:
    case ptHighlightColor:
    case ptShadowColor:
    case ptIconBaseColor:
    case ptGridColor:
    case ptValueBarColor:
        kind = ekColor;
        return true;
    case ptIcon:
        kind = ekIcon;
        return true;
    case ptButtonShape:
        kind = ekChoice;
        choices = ShapeChoices;
        return true;
    case ptBorderWidth:
        kind = ekChoice;
        choices = "无\r\n薄\r\n中\r\n厚";
        // Passes the current text along with the list. The call also resets an unlisted
        // BorderWidth to 0, so the value is always one of the four choices.
        ShowVisiblePropertiesResultString(ptBorderWidth, value);
        return true;
    case ptVisible:
    case ptPressedState:
    case ptFilterIconBaseColor:
        kind = ekChoice;
        choices = YesNoChoices;
        return true;
    case ptShapeStyle:
        kind = ekChoice;
        choices = "二维方式\r\n阴影方式\r\n";
        return true;
    case ptDisplayPosition:
        kind = ekReadOnly;
        return true;
    default:
        return false;
    }
}
