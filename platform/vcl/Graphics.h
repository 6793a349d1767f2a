// Colours and fonts of the class library. Drawing (TBitmap, TCanvas) builds on this.
#pragma once

#include "AnsiString.h"
#include "GdiHandles.h"
#include "Persistent.h"
#include "Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFont;
class QImage;
class QString;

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

// ---------------------------------------------------------------------------------
// Drawing. Canvases draw by GDI's rules: a rectangle leaves out its right column and
// bottom row, a line its end point, a pen of width 1 is one pixel, and nothing is
// antialiased, so every pixel a primitive changes has exactly the pen, brush or font
// colour.

// A dotted pen is cosmetic: 3 pixels on, 3 off; wider than 1 it draws solid. Its gaps
// take the brush colour unless the brush is clear (the background mode).
enum TPenStyle { psSolid = 0, psDot = 2, psClear = 5, psInsideFrame = 6 };
// How the pen (and a figure's fill) combines with the pixels: pmCopy sets the colour,
// pmNot inverts every pixel the line or figure covers, once.
enum TPenMode { pmNot = 3, pmCopy = 4 };
enum TBrushStyle { bsSolid = 0, bsClear = 1 };

class TPen : public TPersistent {
public:
    const char* ClassName() const override { return "TPen"; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int Width() const { return width_; }
    void SetWidth(int width);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle style);
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode mode);
    void Assign(TPersistent* source) override;

    std::function<void(TObject*)> OnChange;

private:
    void Changed();
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
};

class TBrush : public TPersistent {
public:
    const char* ClassName() const override { return "TBrush"; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style);
    void Assign(TPersistent* source) override;

    std::function<void(TObject*)> OnChange;

private:
    void Changed();
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

class TCanvas;
class TGraphic;

// Canvas->Pixels[x][y]: reads give the colour (-1 outside the surface), writes set it.
class TCanvasPixels {
public:
    class Pixel {
    public:
        operator TColor() const;
        Pixel& operator=(TColor color);
        Pixel& operator=(const Pixel& other) { return *this = static_cast<TColor>(other); }

    private:
        friend class TCanvasPixels;
        Pixel(TCanvas* canvas, int x, int y) : canvas_(canvas), x_(x), y_(y) {}
        TCanvas* canvas_;
        int x_;
        int y_;
    };
    class Column {
    public:
        Pixel operator[](int y) const { return Pixel(canvas_, x_, y); }

    private:
        friend class TCanvasPixels;
        Column(TCanvas* canvas, int x) : canvas_(canvas), x_(x) {}
        TCanvas* canvas_;
        int x_;
    };
    Column operator[](int x) const { return Column(canvas_, x); }

private:
    friend class TCanvas;
    explicit TCanvasPixels(TCanvas* canvas) : canvas_(canvas) {}
    TCanvas* canvas_;
};

// Draws on a surface given by its owner (a bitmap or a control).
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    const char* ClassName() const override { return "TCanvas"; }

    TFont* Font() { return &font_; }
    void SetFont(const TFont* font);
    TPen* Pen() { return &pen_; }
    void SetPen(TPen* pen);
    TBrush* Brush() { return &brush_; }
    void SetBrush(TBrush* brush);
    // The device context standing for this canvas in GDI and GDI+ calls.
    HDC Handle() const;

    TPoint PenPos() const { return penPos_; }
    void SetPenPos(const TPoint& p) { penPos_ = p; }
    void MoveTo(int x, int y);
    // A line with the pen from the pen position; the end point is not drawn and
    // becomes the new pen position.
    void LineTo(int x, int y);
    // Connected lines through `count` points, each end point left out except where the
    // next line starts; a pixel the lines cover twice is drawn (or inverted) once, and a
    // dotted pen's pattern runs on across the corners. The pen position is not used.
    void Polyline(const TPoint* points, int count);
    void Polyline(const std::vector<TPoint>& points) {
        Polyline(points.data(), static_cast<int>(points.size()));
    }

    // With the brush, the rectangle without its right column and bottom row.
    void FillRect(const TRect& rect);
    // A one-pixel frame in the brush colour along the inside of the rectangle.
    void FrameRect(const TRect& rect);
    // The focus frame: every other pixel along the inside of the rectangle
    // inverted, so drawing it twice removes it.
    void DrawFocusRect(const TRect& rect);
    // Figures outlined with the pen and filled with the brush, inside the bounding
    // rectangle (x1, y1) - (x2, y2) less its right column and bottom row.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    // The slice from the ray through (x3, y3) counter-clockwise to the ray through (x4, y4).
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

    // Text with the font, its cell's top-left at (x, y), on the brush unless the brush
    // is clear; the pen position moves to the end of the text.
    void TextOut(int x, int y, const AnsiString& text);
    // Fills the rectangle with the brush (unless clear) and writes the text at (x, y)
    // cut at the rectangle's edges.
    void TextRect(const TRect& rect, int x, int y, const AnsiString& text);
    int TextWidth(const AnsiString& text);
    int TextHeight(const AnsiString& text);
    TSize TextExtent(const AnsiString& text);

    // Draws a picture in its own size; a transparent bitmap leaves out its
    // transparent colour.
    void Draw(int x, int y, TGraphic* graphic);
    // Draws a picture scaled into the rectangle, nearest neighbour.
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    // Copies a rectangle of another canvas (or this one) scaled into `dest`.
    void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);

    TCanvasPixels Pixels;
    std::function<void(TObject*)> OnChange;

    // The pixels drawn on (Format_RGB32), or null when there is nothing to draw on.
    virtual QImage* Surface() { return nullptr; }
    // Tells the owner that the surface changed.
    void Changed();

private:
    friend class TCanvasPixels;
    TColor GetPixel(int x, int y);
    void SetPixel(int x, int y, TColor color);
    void DrawFigure(int kind, int x1, int y1, int x2, int y2, const int* extra);
    void DrawLines(const TPoint* points, int count);
    void DrawText(int x, int y, const QString& text, const TRect* clip);

    TFont font_;
    TPen pen_;
    TBrush brush_;
    TPoint penPos_;
};

// A picture that a canvas can draw.
class TGraphic : public TPersistent {
public:
    const char* ClassName() const override { return "TGraphic"; }
    virtual int Width() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual int Height() const = 0;
    virtual void SetHeight(int height) = 0;
    virtual bool Empty() const = 0;
    bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool value);

    virtual void LoadFromFile(const AnsiString& fileName) = 0;
    virtual void SaveToFile(const AnsiString& fileName) = 0;
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;

    std::function<void(TObject*)> OnChange;

protected:
    friend class TCanvas;
    // Draws the picture scaled into the rectangle of the canvas.
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    void Changed();

private:
    bool transparent_ = false;
};

enum TPixelFormat { pfDevice = 0, pf24bit = 6, pf32bit = 7 };
enum TTransparentMode { tmAuto, tmFixed };

// A true-colour bitmap. New pixels are white; resizing keeps the top-left pixels.
// File and stream operations are virtual so that a subclass can keep its own form.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    const char* ClassName() const override { return "TBitmap"; }

    int Width() const override;
    void SetWidth(int width) override;
    int Height() const override;
    void SetHeight(int height) override;
    void SetSize(int width, int height);
    bool Empty() const override;
    TPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat format);
    TCanvas* Canvas();
    HBITMAP Handle() const;
    // True-colour bitmaps have no palette.
    HPALETTE Palette() const { return nullptr; }

    // Fixed mode: the colour set; automatic mode: the bottom-left pixel's colour.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode mode);

    // From another TBitmap (of any class derived from it) or, with a null source, empty.
    void Assign(TPersistent* source) override;

    // Windows bitmap files (*.bmp).
    void LoadFromFile(const AnsiString& fileName) override;
    void SaveToFile(const AnsiString& fileName) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;

    // The pixels (Format_RGB32).
    QImage& Surface();
    const QImage& Surface() const;

protected:
    void Draw(TCanvas* canvas, const TRect& rect) override;

private:
    class BitmapCanvas;
    void SetImage(const QImage& image);
    std::unique_ptr<QImage> image_; // null while the width or the height is 0
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<BitmapCanvas> canvas_;
    TPixelFormat pixelFormat_ = pfDevice;
    TColor transparentColor_ = clDefault;
    TTransparentMode transparentMode_ = tmAuto;
};

// Holds a picture; asking for its Bitmap makes the picture a bitmap.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
    const char* ClassName() const override { return "TPicture"; }

    TBitmap* Bitmap();
    void SetBitmap(TBitmap* bitmap);
    TGraphic* Graphic() const { return graphic_.get(); }
    int Width() const;
    int Height() const;
    void Assign(TPersistent* source) override;

    std::function<void(TObject*)> OnChange;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    void Changed();
    void Adopt(std::unique_ptr<TGraphic> graphic);
    std::unique_ptr<TGraphic> graphic_;
};
