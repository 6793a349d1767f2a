// Colours and fonts of the class library. Drawing (TBitmap, TCanvas) builds on this.
#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <functional>

class QFont;

// 0x00BBGGRR; values with the top bit set name system colours.
typedef int32_t TColor;

enum : int32_t {
    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,
    clLtGray = 0xC0C0C0,
    clDkGray = 0x808080,
    clMoneyGreen = 0xC0DCC0,
    clSkyBlue = 0xF0CAA6,
    clCream = 0xF0FBFF,
    clMedGray = 0xA4A0A0,
    clScrollBar = static_cast<int32_t>(0x80000000),
    clBackground = static_cast<int32_t>(0x80000001),
    clActiveCaption = static_cast<int32_t>(0x80000002),
    clInactiveCaption = static_cast<int32_t>(0x80000003),
    clMenu = static_cast<int32_t>(0x80000004),
    clWindow = static_cast<int32_t>(0x80000005),
    clWindowFrame = static_cast<int32_t>(0x80000006),
    clMenuText = static_cast<int32_t>(0x80000007),
    clWindowText = static_cast<int32_t>(0x80000008),
    clCaptionText = static_cast<int32_t>(0x80000009),
    clActiveBorder = static_cast<int32_t>(0x8000000A),
    clInactiveBorder = static_cast<int32_t>(0x8000000B),
    clAppWorkSpace = static_cast<int32_t>(0x8000000C),
    clHighlight = static_cast<int32_t>(0x8000000D),
    clHighlightText = static_cast<int32_t>(0x8000000E),
    clBtnFace = static_cast<int32_t>(0x8000000F),
    clBtnShadow = static_cast<int32_t>(0x80000010),
    clGrayText = static_cast<int32_t>(0x80000011),
    clBtnText = static_cast<int32_t>(0x80000012),
    clInactiveCaptionText = static_cast<int32_t>(0x80000013),
    clBtnHighlight = static_cast<int32_t>(0x80000014),
    cl3DDkShadow = static_cast<int32_t>(0x80000015),
    cl3DLight = static_cast<int32_t>(0x80000016),
    clInfoText = static_cast<int32_t>(0x80000017),
    clInfoBk = static_cast<int32_t>(0x80000018),
    clNone = 0x1FFFFFFF,
    clDefault = 0x20000000,
};

// System colours resolve to their fixed RGB values; others pass through (low 24 bits).
int32_t ColorToRGB(TColor color);
inline int32_t RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
inline int GetRValue(int32_t c) { return c & 0xFF; }
inline int GetGValue(int32_t c) { return (c >> 8) & 0xFF; }
inline int GetBValue(int32_t c) { return (c >> 16) & 0xFF; }

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles with the library's << and >> operators.
class TFontStyles {
public:
    TFontStyles() = default;
    TFontStyles& operator<<(TFontStyle s) {
        bits_ |= Bit(s);
        return *this;
    }
    TFontStyles& operator>>(TFontStyle s) {
        bits_ &= ~Bit(s);
        return *this;
    }
    bool Contains(TFontStyle s) const { return (bits_ & Bit(s)) != 0; }
    bool Empty() const { return bits_ == 0; }
    void Clear() { bits_ = 0; }
    uint8_t ToInt() const { return bits_; }
    static TFontStyles FromInt(uint8_t bits) {
        TFontStyles s;
        s.bits_ = bits & 0x0F;
        return s;
    }
    friend bool operator==(const TFontStyles& a, const TFontStyles& b) { return a.bits_ == b.bits_; }

private:
    static uint8_t Bit(TFontStyle s) { return static_cast<uint8_t>(1u << static_cast<unsigned>(s)); }
    uint8_t bits_ = 0;
};

typedef uint8_t TFontCharset;
enum : uint8_t { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, GB2312_CHARSET = 134 };
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// A font at 96 pixels per inch. Height < 0 is the character height in pixels,
// Height > 0 the cell height; Size is in points.
class TFont {
public:
    TFont();
    virtual ~TFont() = default;
    TFont(const TFont& other);
    TFont& operator=(const TFont& other);

    void Assign(const TFont& source);

    AnsiString Name() const { return name_; }
    void SetName(const AnsiString& name);
    int Size() const;
    void SetSize(int points);
    int Height() const { return height_; }
    void SetHeight(int height);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontStyles Style() const { return style_; }
    void SetStyle(const TFontStyles& style);
    TFontCharset Charset() const { return charset_; }
    void SetCharset(TFontCharset charset);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch pitch);
    int PixelsPerInch() const { return 96; }

    std::function<void(TFont*)> OnChange;

private:
    void Changed();

    AnsiString name_;
    int height_;
    TColor color_;
    TFontStyles style_;
    TFontCharset charset_;
    TFontPitch pitch_;
};

namespace vcl {
// The installed face that stands in for a font name of the system.
AnsiString SubstituteFontFamily(const AnsiString& name);
// The Qt font a TFont draws with: substituted family, pixel size, no antialiasing.
QFont ToQFont(const TFont& font);
int MulDiv(int number, int numerator, int denominator);
} // namespace vcl
