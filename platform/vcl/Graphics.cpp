#include "Graphics.h"
#include "Gbk.h"
#include "ProgramFonts.h"

#include <QFont>
#include <QStringList>
#include <cstdlib>

namespace {
// The classic Windows scheme.
const int32_t kSystemColors[] = {
    0xC8D0D4, // scroll bar
    0xA56E3A, // background
    0x6A240A, // active caption
    0x808080, // inactive caption
    0xC8D0D4, // menu
    0xFFFFFF, // window
    0x000000, // window frame
    0x000000, // menu text
    0x000000, // window text
    0xFFFFFF, // caption text
    0xC8D0D4, // active border
    0xC8D0D4, // inactive border
    0x808080, // app workspace
    0x6A240A, // highlight
    0xFFFFFF, // highlight text
    0xC8D0D4, // button face
    0x808080, // button shadow
    0x808080, // gray text
    0x000000, // button text
    0xC8D0D4, // inactive caption text
    0xFFFFFF, // button highlight
    0x404040, // 3-D dark shadow
    0xC8D0D4, // 3-D light
    0x000000, // info text
    0xE1FFFF, // info background
};
} // namespace

int32_t ColorToRGB(TColor color) {
    if (color < 0) {
        unsigned index = static_cast<uint32_t>(color) & 0xFF;
        if (index < sizeof kSystemColors / sizeof kSystemColors[0])
            return kSystemColors[index];
        return 0;
    }
    return color & 0xFFFFFF;
}

int vcl::MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    long long p = static_cast<long long>(number) * numerator;
    long long half = std::llabs(denominator) / 2;
    long long r = (p >= 0) == (denominator > 0) ? (std::llabs(p) + half) / std::llabs(denominator)
                                                : -((std::llabs(p) + half) / std::llabs(denominator));
    return static_cast<int>(r);
}

TFont::TFont()
    : name_("MS Sans Serif"), height_(-11), color_(clWindowText), charset_(DEFAULT_CHARSET),
      pitch_(fpDefault) {}

TFont::TFont(const TFont& other)
    : name_(other.name_), height_(other.height_), color_(other.color_), style_(other.style_),
      charset_(other.charset_), pitch_(other.pitch_) {}

TFont& TFont::operator=(const TFont& other) {
    Assign(other);
    return *this;
}

void TFont::Assign(const TFont& source) {
    if (&source == this)
        return;
    name_ = source.name_;
    height_ = source.height_;
    color_ = source.color_;
    style_ = source.style_;
    charset_ = source.charset_;
    pitch_ = source.pitch_;
    Changed();
}

void TFont::SetName(const AnsiString& name) {
    if (name.IsEmpty() || name == name_)
        return;
    name_ = name;
    Changed();
}

int TFont::Size() const { return -vcl::MulDiv(height_, 72, PixelsPerInch()); }

void TFont::SetSize(int points) { SetHeight(-vcl::MulDiv(points, PixelsPerInch(), 72)); }

void TFont::SetHeight(int height) {
    if (height == height_)
        return;
    height_ = height;
    Changed();
}

void TFont::SetColor(TColor color) {
    if (color == color_)
        return;
    color_ = color;
    Changed();
}

void TFont::SetStyle(const TFontStyles& style) {
    if (style == style_)
        return;
    style_ = style;
    Changed();
}

void TFont::SetCharset(TFontCharset charset) {
    if (charset == charset_)
        return;
    charset_ = charset;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
    if (pitch == pitch_)
        return;
    pitch_ = pitch;
    Changed();
}

void TFont::Changed() {
    if (OnChange)
        OnChange(this);
}

AnsiString vcl::SubstituteFontFamily(const AnsiString& name) {
    static const char* const kSong[] = {"宋体", "新宋体", "SimSun", "NSimSun", "宋体-方正超大字符集"};
    for (const char* s : kSong)
        if (SameText(name, s))
            return kSongFace;
    static const char* const kSans[] = {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma",
                                        "Arial", "Microsoft Sans Serif", "System"};
    for (const char* s : kSans)
        if (SameText(name, s))
            return kLatinFace;
    if (SameText(name, "Courier New") || SameText(name, "Courier") || SameText(name, "Fixedsys"))
        return kMonoFace;
    if (SameText(name, "Times New Roman"))
        return kSerifFace;
    return name;
}

QFont vcl::ToQFont(const TFont& font) {
    // Only the program's faces, in a fixed order: the named one (a name that is none
    // of them takes the Latin face), then the Song face for what it lacks. A fixed-pitch
    // font takes the monospaced face first.
    QString named = ToQString(SubstituteFontFamily(font.Name()));
    if (!IsProgramFace(named))
        named = QString::fromLatin1(kLatinFace);
    QStringList families;
    if (font.Pitch() == fpFixed)
        families << QString::fromLatin1(kMonoFace);
    if (!families.contains(named))
        families << named;
    if (!families.contains(QLatin1String(kSongFace)))
        families << QString::fromLatin1(kSongFace);
    QFont f(families.first());
    f.setFamilies(families);
    int h = font.Height();
    // A positive height includes the internal leading; take its usual share off.
    int pixels = h < 0 ? -h : (h > 0 ? (h * 7 + 4) / 8 : 13);
    if (pixels < 1)
        pixels = 1;
    f.setPixelSize(pixels);
    f.setBold(font.Style().Contains(fsBold));
    f.setItalic(font.Style().Contains(fsItalic));
    f.setUnderline(font.Style().Contains(fsUnderline));
    f.setStrikeOut(font.Style().Contains(fsStrikeOut));
    f.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    return f;
}
