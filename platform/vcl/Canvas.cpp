// TPersistent, TPen, TBrush and TCanvas. Figures and lines are rasterised by our own
// code (Raster.h); text is rendered to a glyph mask that is then painted in exactly
// the font colour.
#include "Gbk.h"
#include "Graphics.h"
#include "Raster.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>
#include <unordered_set>

using vcl::raster::Mask;

bool TPersistent::ClassNameIs(const char* name) const {
    const char* own = ClassName();
    return name != nullptr && std::strlen(own) == std::strlen(name) && strcasecmp(own, name) == 0;
}

// Lets the source copy itself into this object when the target's own Assign does not know the
// source's type. AssignTo does nothing by default, so an unsupported pairing leaves the target as
// it was, and a null source is ignored.
void TPersistent::Assign(TPersistent* source) {
    if (source != nullptr)
        source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent*) {}

// ---------------------------------------------------------------------------------

void TPen::SetColor(TColor color) {
    if (color_ != color) {
        color_ = color;
        Changed();
    }
}

void TPen::SetWidth(int width) {
    // Clamped before the comparison, so setting 0 on a pen of width 1 is no change and fires no
    // event.
    if (width < 1)
        width = 1;
    if (width_ != width) {
        width_ = width;
        Changed();
    }
}

void TPen::SetStyle(TPenStyle style) {
    if (style_ != style) {
        style_ = style;
        Changed();
    }
}

void TPen::SetMode(TPenMode mode) {
    if (mode_ != mode) {
        mode_ = mode;
        Changed();
    }
}

// Copies the four fields directly rather than through the setters, so listeners hear of one change
// and never see a half-copied pen. Changed fires even when the values were equal. A null source
// fails the cast and is then ignored by the base.
void TPen::Assign(TPersistent* source) {
    if (auto* pen = dynamic_cast<TPen*>(source)) {
        color_ = pen->color_;
        width_ = pen->width_;
        style_ = pen->style_;
        mode_ = pen->mode_;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TPen::Changed() {
    if (OnChange)
        OnChange(this);
}

// Setting the colour a clear brush already has still counts as a change, since the style turns
// solid. Colour and style are both updated before the single Changed call.
void TBrush::SetColor(TColor color) {
    // Choosing a colour makes a clear brush solid, as in the library.
    bool changed = color_ != color || style_ == bsClear;
    color_ = color;
    if (style_ == bsClear)
        style_ = bsSolid;
    if (changed)
        Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style_ != style) {
        style_ = style;
        Changed();
    }
}

void TBrush::Assign(TPersistent* source) {
    if (auto* brush = dynamic_cast<TBrush*>(source)) {
        // The style is copied as it is: a clear source leaves this brush clear, which going
        // through SetColor would not.
        color_ = brush->color_;
        style_ = brush->style_;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TBrush::Changed() {
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------------

namespace {

// The mutex and the set below are function-local statics, built on first use, so a canvas
// constructed during static initialisation finds them ready. The set may only be touched with this
// mutex held.
std::mutex& CanvasLiveMutex() {
    static std::mutex m;
    return m;
}
std::unordered_set<const TCanvas*>& LiveCanvases() {
    static std::unordered_set<const TCanvas*> s;
    return s;
}

// Turns a TColor, with red in its low byte, into Qt's layout with red in the third byte and alpha
// 255: 0x000000FF becomes 0xFFFF0000.
QRgb Rgb(TColor color) {
    int32_t c = ColorToRGB(color);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Paints a pen or figure mask: in pmNot every pixel of the mask is inverted once.
void PenPaint(QImage& image, const Mask& mask, QRgb color, TPenMode mode) {
    // Modes other than pmNot all paint the plain colour.
    if (mode != pmNot) {
        vcl::raster::Paint(image, mask, color);
        return;
    }
    // The exclusive-or below flips the three colour bytes and leaves alpha alone, so painting the
    // same mask a second time restores the picture. A pixel must therefore not be in two masks
    // painted by one operation.
    QRect area = mask.Box().intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (mask.Get(x, y))
                line[x] ^= 0x00FFFFFFu;
    }
}

// Length of one dot and of one gap of a dotted cosmetic pen.
constexpr int kDotRun = 3;

// Every canvas draws text at 96 pixels per inch.
QImage TextScratch(int w, int h) {
    // A QImage of zero width or height is null and cannot be painted on, hence the minimum of 1.
    // The density of 3780 dots per metre is 96 per inch, as 3780 * 0.0254 is about 96.
    QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::transparent);
    return img;
}

QFontMetrics MetricsOf(const QFont& font) {
    // Measured against an image of the same density the glyphs are rendered at; otherwise the
    // widths would follow the screen and disagree with the pixels drawn.
    static QImage device = TextScratch(1, 1);
    return QFontMetrics(font, &device);
}

// The pixels a text covers, rendered at (pad, pad) into a cell of size x size.
// Texts whose cell is larger than this are rendered afresh, only where visible.
constexpr int64_t kMaxCachedMaskPixels = int64_t(1) << 20;

// One byte per pixel, row after row without padding: 1 where the text covers the pixel, 0
// elsewhere. It holds no colour, so one mask serves every font colour.
struct GlyphMask {
    QSize size;
    std::vector<uint8_t> covered;
};

// A font as drawn, with its metrics and the widths and masks of texts drawn in it.
struct TextFont {
    explicit TextFont(const QFont& f) : font(f), metrics(MetricsOf(f)) {}
    QFont font;
    QFontMetrics metrics;
    QHash<QString, int> widths;
    QHash<QString, std::shared_ptr<const GlyphMask>> masks;
};

// Fonts by their full description, kept for the GUI thread while the application
// lives (fonts outlive no application); other threads build theirs each time.
class TextFontCache {
public:
    // A cache that reaches its limit is emptied whole rather than trimmed entry by entry. MaxTexts
    // bounds the widths and the masks of each font separately.
    static constexpr int MaxFonts = 64;
    static constexpr int MaxTexts = 2048;

    // Returns shared ownership, so a caller's entry stays valid when the cache is cleared
    // meanwhile. Without an application, or off its thread, a private entry is built and the
    // static tables are not touched, which is why they need no lock.
    static std::shared_ptr<TextFont> Get(const TFont& font) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || QThread::currentThread() != app->thread())
            return std::make_shared<TextFont>(vcl::ToQFont(font));
        // Texts come in runs of one font: the last one is at hand without a key.
        Last& last = LastFont();
        if (last.entry && last.Matches(font))
            return last.entry;
        auto& fonts = Fonts();
        // The table is empty only before its first font and after Clear has run, because the
        // clearing further down is followed at once by an insert. The cleanup is thus registered
        // once for each application object.
        if (fonts.isEmpty())
            qAddPostRoutine(Clear);
        const QByteArray key = KeyOf(font);
        auto it = fonts.find(key);
        if (it != fonts.end()) {
            last.Take(font, it.value());
            return it.value();
        }
        // Entries still held by LastFont or by a caller survive this through their shared
        // pointers.
        if (fonts.size() >= MaxFonts)
            fonts.clear();
        auto entry = std::make_shared<TextFont>(vcl::ToQFont(font));
        fonts.insert(key, entry);
        last.Take(font, entry);
        return entry;
    }

private:
    struct Last {
        AnsiString name;
        int32_t height = 0;
        uint8_t style = 0;
        TFontPitch pitch = fpDefault;
        TFontCharset charset = 0;
        std::shared_ptr<TextFont> entry;
        // Must compare the same properties that KeyOf writes, or a changed font would be served
        // the previous font's entry. The name comes last, after the cheap integer comparisons.
        bool Matches(const TFont& f) const {
            return f.Height() == height && f.Style().ToInt() == style && f.Pitch() == pitch &&
                   f.Charset() == charset && f.Name() == name;
        }
        void Take(const TFont& f, const std::shared_ptr<TextFont>& e) {
            name = f.Name();
            height = f.Height();
            style = f.Style().ToInt();
            pitch = f.Pitch();
            charset = f.Charset();
            entry = e;
        }
    };
    static QHash<QByteArray, std::shared_ptr<TextFont>>& Fonts() {
        static QHash<QByteArray, std::shared_ptr<TextFont>> fonts;
        return fonts;
    }
    static Last& LastFont() {
        static Last last;
        return last;
    }
    // Both holders must let go: LastFont shares ownership of an entry and would otherwise keep its
    // QFont alive past the application.
    static void Clear() {
        Fonts().clear();
        LastFont() = Last();
    }
    // Everything the drawn font depends on; the colour is not part of it.
    static QByteArray KeyOf(const TFont& font) {
        const AnsiString name = font.Name();
        QByteArray key(name.c_str(), name.Length());
        const int32_t height = font.Height();
        // The zero byte ends the name, so that names of different length cannot run into the
        // height bytes that follow.
        key.append('\0');
        key.append(reinterpret_cast<const char*>(&height), sizeof height);
        key.append(static_cast<char>(font.Style().ToInt()));
        key.append(static_cast<char>(font.Pitch()));
        key.append(static_cast<char>(font.Charset()));
        return key;
    }
};

int TextWidthIn(TextFont& f, const QString& text) {
    auto it = f.widths.constFind(text);
    if (it != f.widths.constEnd())
        return it.value();
    const int width = f.metrics.horizontalAdvance(text);
    if (f.widths.size() >= TextFontCache::MaxTexts)
        f.widths.clear();
    f.widths.insert(text, width);
    return width;
}

// The Qt text of a canvas text; a text measured or drawn again is not converted again.
QString QtTextOf(const AnsiString& text) {
    // One remembered text per thread, so no lock is needed. It pays off in TextOut, which converts
    // the text for drawing and then asks for its width, converting the same text again.
    thread_local AnsiString last;
    thread_local QString converted;
    thread_local bool known = false;
    if (!known || !(text == last)) {
        converted = vcl::ToQString(text);
        last = text;
        known = true;
    }
    return converted;
}

enum FigureKind { kRectangle, kEllipse, kRoundRect, kPie };

// Writes the colour into the pixels of [left, right) x [top, bottom) that lie in the
// image, row by row.
void FillSpan(QImage& image, int64_t left, int64_t top, int64_t right, int64_t bottom, QRgb color) {
    if (image.format() == QImage::Format_RGB32)
        color |= 0xFF000000u;
    const int l = static_cast<int>(std::max<int64_t>(left, 0));
    const int t = static_cast<int>(std::max<int64_t>(top, 0));
    const int r = static_cast<int>(std::min<int64_t>(right, image.width()));
    const int b = static_cast<int>(std::min<int64_t>(bottom, image.height()));
    if (l >= r || t >= b)
        return;
    // The non-const bits() detaches pixels shared with another QImage, so the writes below stay in
    // this image; it is fetched once instead of once per row.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = t; y < b; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(line + l, line + r, color);
    }
}

// A text cell; coordinates far off the surface are pulled in so that nothing overflows.
QRect CellRect(int x, int y, int w, int h) {
    // Limits of plus or minus 2^29 leave room to add a width or margin within an int.
    auto pull = [](int v) { return std::clamp(v, -(1 << 29), 1 << 29); };
    return QRect(pull(x), pull(y), w, h);
}

} // namespace

// A handle is simply the canvas's address. It is looked up in the set of live canvases and never
// dereferenced, so a handle whose canvas is gone gives null. The lock covers the lookup alone; the
// caller must see to it that the canvas lives while it is used.
TCanvas* vcl::CanvasFromDC(HDC dc) {
    auto* canvas = reinterpret_cast<TCanvas*>(dc);
    std::lock_guard<std::mutex> lock(CanvasLiveMutex());
    return LiveCanvases().count(canvas) != 0 ? canvas : nullptr;
}

// From here until the destructor runs, CanvasFromDC accepts this object's address.
TCanvas::TCanvas() : Pixels(this) {
    std::lock_guard<std::mutex> lock(CanvasLiveMutex());
    LiveCanvases().insert(this);
}

TCanvas::~TCanvas() {
    std::lock_guard<std::mutex> lock(CanvasLiveMutex());
    LiveCanvases().erase(this);
}

HDC TCanvas::Handle() const {
    return reinterpret_cast<HDC>(const_cast<TCanvas*>(this));
}

void TCanvas::SetFont(const TFont* font) {
    // The font is copied, so later edits to the caller's object have no effect here; null leaves
    // the current font in place.
    if (font != nullptr)
        font_.Assign(*font);
}

void TCanvas::SetPen(TPen* pen) {
    pen_.Assign(pen);
}

void TCanvas::SetBrush(TBrush* brush) {
    brush_.Assign(brush);
}

void TCanvas::Changed() {
    if (OnChange)
        OnChange(this);
}

TColor TCanvas::GetPixel(int x, int y) {
    QImage* img = Surface();
    // The result is -1 both outside the surface and when there is no surface at all, so it cannot
    // be taken for a pixel's colour.
    if (img == nullptr || !img->valid(x, y))
        return -1;
    QRgb p = img->pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    QImage* img = Surface();
    if (img == nullptr || !img->valid(x, y))
        return;
    img->setPixel(x, y, Rgb(color));
    Changed();
}

TCanvasPixels::Pixel::operator TColor() const {
    // Reading and assigning a Pixel both go through the canvas, so the bounds checks apply and an
    // assignment inside the surface fires Changed.
    return canvas_->GetPixel(x_, y_);
}

TCanvasPixels::Pixel& TCanvasPixels::Pixel::operator=(TColor color) {
    canvas_->SetPixel(x_, y_, color);
    return *this;
}

void TCanvas::MoveTo(int x, int y) {
    penPos_ = TPoint(x, y);
}

void TCanvas::LineTo(int x, int y) {
    TPoint points[2] = {penPos_, TPoint(x, y)};
    // The pen position moves before drawing, so it advances even when a clear pen or a missing
    // surface makes DrawLines return early.
    penPos_ = TPoint(x, y);
    DrawLines(points, 2);
}

void TCanvas::Polyline(const TPoint* points, int count) {
    if (points == nullptr || count < 2)
        return;
    DrawLines(points, count);
}

// Collects the pixels of the whole polyline in masks first and paints each mask once. Joints and
// crossings are therefore inverted a single time in pmNot, where painting segment by segment would
// flip them back. At least one point is required, since points[0] is read unconditionally.
void TCanvas::DrawLines(const TPoint* points, int count) {
    QImage* img = Surface();
    if (img == nullptr || pen_.Style() == psClear)
        return;
    auto pull = [](int v) { return std::clamp(v, -(1 << 29), 1 << 29); };
    int w = pen_.Width();
    QRect limit = img->rect();
    // Only the part of the surface the lines can reach is looked at.
    int minX = pull(points[0].x), maxX = minX, minY = pull(points[0].y), maxY = minY;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, pull(points[i].x));
        maxX = std::max(maxX, pull(points[i].x));
        minY = std::min(minY, pull(points[i].y));
        maxY = std::max(maxY, pull(points[i].y));
    }
    // Grown by the pen width on each side because a wide nib reaches past the points, then cut to
    // the surface, which keeps the masks no larger than the picture however far the line runs.
    QRect box = QRect(QPoint(minX - w, minY - w), QPoint(maxX + w, maxY + w)).intersected(limit);
    if (box.isEmpty())
        return;
    // Only thin pens are dotted; a psDot pen wider than 1 draws a solid line.
    bool dotted = pen_.Style() == psDot && w <= 1;
    Mask on(box), off(box);
    // Length of the segments already drawn, carried over so that the dots run on around corners
    // instead of restarting at each point.
    long long pattern = 0;
    for (int i = 1; i < count; ++i) {
        int x0 = pull(points[i - 1].x), y0 = pull(points[i - 1].y);
        int x1 = pull(points[i].x), y1 = pull(points[i].y);
        long long dx = std::llabs(static_cast<long long>(x1) - x0);
        long long dy = std::llabs(static_cast<long long>(y1) - y0);
        if (w <= 1) {
            for (const QPoint& p : vcl::raster::LinePoints(x0, y0, x1, y1, box)) {
                // The step is measured from the segment's start along its longer axis, not
                // counted, because points outside the box are missing. A horizontal line from x =
                // -4 has step 4 at x = 0; 4 % 6 is 4, a gap, and the next dot starts at x = 2.
                long long step = dx >= dy ? std::llabs(static_cast<long long>(p.x()) - x0)
                                          : std::llabs(static_cast<long long>(p.y()) - y0);
                bool dot = !dotted || (pattern + step) % (2 * kDotRun) < kDotRun;
                (dot ? on : off).Set(p.x(), p.y());
            }
        } else {
            // A wide pen is a round nib moved along the line, the end point included.
            QRect reach = box.adjusted(-w, -w, w, w);
            // The nib's centre may lie outside the box while its edge still covers pixels inside,
            // hence the wider rectangle.
            std::vector<QPoint> nib = vcl::raster::LinePoints(x0, y0, x1, y1, reach);
            if (reach.contains(x1, y1))
                nib.emplace_back(x1, y1);
            for (const QPoint& p : nib) {
                // For w = 3 centred at x = 10 the nib spans 9 to 12, and for w = 4 it spans 8 to
                // 12.
                int l = p.x() - w / 2, t = p.y() - w / 2;
                Mask dab = vcl::raster::EllipseMask(l, t, l + w, t + w, box);
                QRect area = dab.Box().intersected(box);
                for (int yy = area.top(); yy <= area.bottom(); ++yy)
                    for (int xx = area.left(); xx <= area.right(); ++xx)
                        if (dab.Get(xx, yy))
                            on.Set(xx, yy);
            }
        }
        // After a segment 10 long, the next one starts at 10 % 6 = 4, in the middle of a gap.
        pattern += std::max(dx, dy);
    }
    TPenMode mode = pen_.Mode();
    if (dotted && brush_.Style() != bsClear) {
        // A pixel that is a gap of one segment and a dot of another belongs to the dot. Without
        // this it would be painted twice, which in pmNot means not at all.
        off.Subtract(on);
        PenPaint(*img, off, Rgb(brush_.Color()), mode);
    }
    PenPaint(*img, on, Rgb(pen_.Color()), mode);
    Changed();
}

void TCanvas::FillRect(const TRect& r) {
    QImage* img = Surface();
    if (img == nullptr || brush_.Style() == bsClear)
        return;
    FillSpan(*img, r.Left, r.Top, r.Right, r.Bottom, Rgb(brush_.Color()));
    Changed();
}

void TCanvas::FrameRect(const TRect& r) {
    QImage* img = Surface();
    if (img == nullptr || brush_.Style() == bsClear)
        return;
    // The frame takes the brush colour, not the pen's, and is the outermost ring of pixels of the
    // rectangle.
    Mask m = vcl::raster::RectMask(r.Left, r.Top, r.Right, r.Bottom, img->rect());
    vcl::raster::Paint(*img, m.Boundary(), Rgb(brush_.Color()));
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& r) {
    QImage* img = Surface();
    if (img == nullptr || r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    // Inverts every other pixel of the outline, chosen by absolute position, so a second call with
    // the same rectangle removes the first one's marks. On row 0, a rectangle from 2 to 6 inverts
    // x = 2 and x = 4.
    auto invert = [img](int x, int y) {
        if (img->valid(x, y) && (x + y) % 2 == 0)
            img->setPixel(x, y, img->pixel(x, y) ^ 0x00FFFFFFu);
    };
    const int right = r.Right - 1, bottom = r.Bottom - 1;
    for (int x = r.Left; x <= right; ++x) {
        invert(x, r.Top);
        // In a rectangle one pixel high, top and bottom are the same row, and inverting it twice
        // would undo it. The side loop guards one-pixel widths likewise and leaves out the corner
        // rows already done.
        if (bottom != r.Top)
            invert(x, bottom);
    }
    for (int y = r.Top + 1; y < bottom; ++y) {
        invert(r.Left, y);
        if (right != r.Left)
            invert(right, y);
    }
    Changed();
}

namespace {

// Only round rectangles and pies read extra, two and four values respectively; it must point to
// that many.
Mask FigureMask(int kind, int l, int t, int r, int b, const int* extra, const QRect& limit) {
    switch (kind) {
    case kEllipse:
        return vcl::raster::EllipseMask(l, t, r, b, limit);
    case kRoundRect:
        return vcl::raster::RoundRectMask(l, t, r, b, extra[0], extra[1], limit);
    case kPie:
        return vcl::raster::PieMask(l, t, r, b, extra[0], extra[1], extra[2], extra[3], limit);
    default:
        return vcl::raster::RectMask(l, t, r, b, limit);
    }
}

} // namespace

// Splits a figure into an outline painted with the pen and an inside painted with the brush, with
// no pixel in both in pmNot. The clear pen, the dotted rectangle and the thin rectangle have their
// own shorter paths; the rest goes through masks. Right and bottom are exclusive, and the corners
// may come in any order.
void TCanvas::DrawFigure(int kind, int x1, int y1, int x2, int y2, const int* extra) {
    QImage* img = Surface();
    if (img == nullptr)
        return;
    // Corners beyond a few hundred million pixels are pulled in; nothing there is visible.
    auto pull = [](int v) { return std::clamp(v, -(1 << 29), 1 << 29); };
    int l = pull(std::min(x1, x2)), r = pull(std::max(x1, x2));
    int t = pull(std::min(y1, y2)), b = pull(std::max(y1, y2));
    int ex[4] = {0, 0, 0, 0};
    // The callers' arrays hold four values for a pie and two for a round rectangle, so no more may
    // be read.
    if (extra != nullptr)
        for (int i = 0; i < (kind == kPie ? 4 : 2); ++i)
            ex[i] = pull(extra[i]);
    QRect limit = img->rect();
    bool fill = brush_.Style() != bsClear;
    TPenStyle style = pen_.Style();
    TPenMode mode = pen_.Mode();
    if (style == psClear) {
        // Without a pen the filled area is one pixel smaller, as in GDI.
        if (fill)
            PenPaint(*img, FigureMask(kind, l, t, r - 1, b - 1, ex, limit), Rgb(brush_.Color()),
                     mode);
        Changed();
        return;
    }
    if (style == psDot && pen_.Width() <= 1 && kind == kRectangle && r - l > 2 && b - t > 2) {
        // A dotted rectangle: the inside with the brush, the outline as a closed polyline.
        if (fill)
            PenPaint(*img, FigureMask(kind, l + 1, t + 1, r - 1, b - 1, ex, limit),
                     Rgb(brush_.Color()), mode);
        // The last column is r - 1: with l = 0 and r = 10 the outline runs at 0 and 9 and the
        // inside fills 1 to 8. DrawLines reports the change itself, so it is not reported again
        // here.
        TPoint outline[5] = {TPoint(l, t), TPoint(r - 1, t), TPoint(r - 1, b - 1), TPoint(l, b - 1),
                             TPoint(l, t)};
        DrawLines(outline, 5);
        return;
    }
    int w = pen_.Width();
    // FillSpan can only write a colour, so pmNot has to take the mask path below.
    if (w <= 1 && kind == kRectangle && mode != pmNot) {
        // A one-pixel outline around the inside: rows and spans, no masks.
        if (r <= l || b <= t) {
            Changed();
            return;
        }
        const QRgb pen = Rgb(pen_.Color());
        if (fill && r - l > 2 && b - t > 2)
            FillSpan(*img, l + 1, t + 1, r - 1, b - 1, Rgb(brush_.Color()));
        // The top and bottom rows include the corners, and the sides cover only the rows between.
        // At a height of 1 or 2 the side spans are empty, and at height 1 both rows coincide,
        // which does no harm as the colour is simply written again.
        FillSpan(*img, l, t, r, t + 1, pen);
        FillSpan(*img, l, b - 1, r, b, pen);
        FillSpan(*img, l, t + 1, l + 1, b - 1, pen);
        FillSpan(*img, r - 1, t + 1, r, b - 1, pen);
        Changed();
        return;
    }
    Mask outer, band;
    if (w <= 1) {
        outer = FigureMask(kind, l, t, r, b, ex, limit);
        band = outer.Boundary();
    } else {
        // A wide pen is centred on the outline, except an inside-frame pen, which stays
        // within the bounding rectangle.
        int out = style == psInsideFrame ? 0 : w / 2;
        int in = w - out;
        int exOuter[4] = {ex[0], ex[1], ex[2], ex[3]};
        int exInner[4] = {ex[0], ex[1], ex[2], ex[3]};
        if (kind == kRoundRect) {
            // The corner ellipse's width and height change by twice the offset, so that the outer
            // and inner corners curve around the same centre; the inner ones stop at 0, a square
            // corner.
            exOuter[0] += 2 * out;
            exOuter[1] += 2 * out;
            exInner[0] = std::max(0, ex[0] - 2 * in);
            exInner[1] = std::max(0, ex[1] - 2 * in);
        }
        outer = FigureMask(kind, l - out, t - out, r + out, b + out, exOuter, limit);
        Mask inner =
            FigureMask(kind, l + in - 1, t + in - 1, r - in + 1, b - in + 1, exInner, limit);
        // The inner mask starts one pixel early and then loses its own boundary. With w = 5 it
        // starts at l + 2, that column is removed, and the untouched inside begins at l + 3, right
        // next to the band.
        Mask innerFill = inner;
        innerFill.Subtract(inner.Boundary());
        band = outer;
        band.Subtract(innerFill);
    }
    if (fill) {
        // Taking the band out keeps brush and pen pixels apart, so pmNot inverts each of them
        // once.
        Mask inside = outer;
        inside.Subtract(band);
        PenPaint(*img, inside, Rgb(brush_.Color()), mode);
    }
    PenPaint(*img, band, Rgb(pen_.Color()), mode);
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    DrawFigure(kRectangle, x1, y1, x2, y2, nullptr);
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight) {
    int extra[2] = {ellipseWidth, ellipseHeight};
    DrawFigure(kRoundRect, x1, y1, x2, y2, extra);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    DrawFigure(kEllipse, x1, y1, x2, y2, nullptr);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    int extra[4] = {x3, y3, x4, y4};
    DrawFigure(kPie, x1, y1, x2, y2, extra);
}

// ---------------------------------------------------------------------------------
// Text

int TCanvas::TextWidth(const AnsiString& text) {
    return TextExtent(text).cx;
}

// The height of a text is the font's, whatever the text.
int TCanvas::TextHeight(const AnsiString&) {
    return TextFontCache::Get(font_)->metrics.height();
}

TSize TCanvas::TextExtent(const AnsiString& text) {
    // Holding the entry here keeps it alive during the measurement. The width is the sum of the
    // advances, so overhanging glyph parts are not counted.
    std::shared_ptr<TextFont> f = TextFontCache::Get(font_);
    return TSize(TextWidthIn(*f, QtTextOf(text)), f->metrics.height());
}

namespace {

// Glyphs may reach beyond their advance (italics, overhangs): the text is rendered
// with a margin and every pixel at least half covered counts.
std::shared_ptr<const GlyphMask> MaskOf(TextFont& f, const QString& text, int pad) {
    auto it = f.masks.constFind(text);
    if (it != f.masks.constEnd())
        return it.value();
    // The mask is stored under the text alone, without pad, so a given font must always be used
    // with the same pad. DrawText meets this by deriving pad from the font's height.
    const int width = TextWidthIn(f, text);
    const int height = f.metrics.height();
    auto mask = std::make_shared<GlyphMask>();
    mask->size = QSize(width + 2 * pad, height + 2 * pad);
    QImage image = TextScratch(mask->size.width(), mask->size.height());
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setFont(f.font);
        p.setPen(QColor(0, 0, 0));
        // Qt places text by its baseline, so the ascent is added to bring the top of the text's
        // cell to (pad, pad).
        p.drawText(QPoint(pad, pad + f.metrics.ascent()), text);
    }
    mask->covered.assign(static_cast<size_t>(mask->size.width()) * mask->size.height(), 0);
    for (int y = 0; y < mask->size.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* out = mask->covered.data() + static_cast<size_t>(y) * mask->size.width();
        for (int x = 0; x < mask->size.width(); ++x)
            out[x] = qAlpha(in[x]) >= 128 ? 1 : 0;
    }
    if (f.masks.size() >= TextFontCache::MaxTexts)
        f.masks.clear();
    // The returned pointer shares ownership, so a mask in use outlives a later clearing of the
    // table.
    f.masks.insert(text, mask);
    return mask;
}

} // namespace

// Paints the background, then the glyphs, and neither moves the pen position nor calls Changed;
// TextOut and TextRect do what is needed of that. The background follows the brush: a clear one
// leaves the picture visible between the glyphs.
void TCanvas::DrawText(int x, int y, const QString& text, const TRect* clip) {
    QImage* img = Surface();
    if (img == nullptr)
        return;
    std::shared_ptr<TextFont> f = TextFontCache::Get(font_);
    int width = TextWidthIn(*f, text);
    int height = f->metrics.height();
    // A clip's right and bottom are exclusive, whereas a QRect made from two points includes the
    // second, hence the - 1: a clip from 0 to 10 keeps columns 0 to 9.
    QRect area = img->rect();
    if (clip != nullptr)
        area = area.intersected(
            QRect(QPoint(clip->Left, clip->Top), QPoint(clip->Right - 1, clip->Bottom - 1)));
    bool opaque = brush_.Style() != bsClear;
    QRgb back = Rgb(brush_.Color());
    if (opaque) {
        // The whole clip rectangle when clipped (TextRect), else the text's cell.
        QRect cell = clip != nullptr ? area : CellRect(x, y, width, height).intersected(area);
        if (!cell.isEmpty()) {
            uchar* bits = img->bits();
            const qsizetype stride = img->bytesPerLine();
            for (int yy = cell.top(); yy <= cell.bottom(); ++yy) {
                QRgb* line = reinterpret_cast<QRgb*>(bits + yy * stride);
                std::fill(line + cell.left(), line + cell.right() + 1, back);
            }
        }
    }
    // Text placed this far away cannot reach the surface.
    const int far = 1 << 28;
    // This test comes after the background, so an empty text still fills its clip rectangle. It
    // also keeps the margin arithmetic below within an int.
    if (text.isEmpty() || area.isEmpty() || x < -far || x > far || y < -far || y > far)
        return;
    int pad = height + 2;
    QRect target(x - pad, y - pad, width + 2 * pad, height + 2 * pad);
    QRect visible = target.intersected(area);
    if (visible.isEmpty())
        return;
    QRgb color = Rgb(font_.Color());
    // The margins count too: at height 16 the pad is 18, so a cell is 52 high and 36 wider than
    // its text, and texts up to 20128 wide are cached.
    const int64_t cell = static_cast<int64_t>(target.width()) * target.height();
    if (cell <= kMaxCachedMaskPixels) {
        std::shared_ptr<const GlyphMask> mask = MaskOf(*f, text, pad);
        const int stride = mask->size.width();
        uchar* bits = img->bits();
        const qsizetype lineBytes = img->bytesPerLine();
        for (int yy = visible.top(); yy <= visible.bottom(); ++yy) {
            // Skips the mask rows and columns cut off by the clipping: with target.left() at -8
            // and visible.left() at 0, copying starts at mask column 8.
            const uint8_t* in = mask->covered.data() +
                                static_cast<size_t>(yy - target.top()) * stride +
                                (visible.left() - target.left());
            QRgb* out = reinterpret_cast<QRgb*>(bits + yy * lineBytes) + visible.left();
            for (int i = 0, n = visible.width(); i < n; ++i)
                if (in[i] != 0)
                    out[i] = color;
        }
        return;
    }
    // Only the visible part of a huge text is rendered: its whole cell could be far
    // larger than the surface.
    QImage mask = TextScratch(visible.width(), visible.height());
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setFont(f->font);
        p.setPen(QColor(0, 0, 0));
        // The scratch image's origin is the visible part's corner, so the text is shifted by that
        // much and may start at negative coordinates. The result is not cached, as it fits only
        // this position and clip.
        p.drawText(QPoint(x - visible.left(), y - visible.top() + f->metrics.ascent()), text);
    }
    for (int yy = visible.top(); yy <= visible.bottom(); ++yy) {
        const QRgb* in = reinterpret_cast<const QRgb*>(mask.constScanLine(yy - visible.top()));
        QRgb* out = reinterpret_cast<QRgb*>(img->scanLine(yy));
        for (int xx = visible.left(); xx <= visible.right(); ++xx)
            if (qAlpha(in[xx - visible.left()]) >= 128)
                out[xx] = color;
    }
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
    const QString s = QtTextOf(text);
    DrawText(x, y, s, nullptr);
    // The next text or line can continue where this one ends; the position moves even when nothing
    // was visible.
    penPos_ = TPoint(x + TextWidth(text), y);
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const AnsiString& text) {
    // Unlike TextOut, this leaves the pen position alone.
    DrawText(x, y, QtTextOf(text), &rect);
    Changed();
}

// ---------------------------------------------------------------------------------
// Pictures

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (graphic == nullptr || graphic->Empty())
        return;
    // Drawn at its natural size, with the right and bottom edges exclusive; the graphic does the
    // painting itself.
    graphic->Draw(this, TRect(x, y, x + graphic->Width(), y + graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (graphic == nullptr || graphic->Empty())
        return;
    graphic->Draw(this, rect);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
    QImage* img = Surface();
    if (img == nullptr || canvas == nullptr)
        return;
    // Either canvas may lack a surface, in which case nothing is copied and no change is reported.
    // Only the destination fires Changed.
    QImage* src = canvas->Surface();
    if (src == nullptr)
        return;
    vcl::raster::BlitOptions options;
    vcl::raster::Blit(*img, QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), *src,
                      QRect(source.Left, source.Top, source.Width(), source.Height()), options);
    Changed();
}
