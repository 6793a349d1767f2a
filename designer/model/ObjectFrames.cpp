// Frames of the object shapes, the symmetric rounded rectangle and the bevel colours.
#include "VisibleObjectBaseClassV0100.h"

#include "ProjectGlobals.h"

#include "Graphics.h"

#include <QImage>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Treats a byte as a 3-3-2 colour (red in the top three bits, then green, blue in the low two) and
// moves each channel one step, stopping at its end. For 73, channels 2, 2, 1 become 3, 3, 2 when
// lightened, which is 110, and 1, 1, 0 when darkened, which is 36.
constexpr std::array<uint8_t, 256> MakeBevelTable(bool lighter) {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int r = v >> 5, g = (v >> 2) & 7, b = v & 3;
        if (lighter) {
            r = std::min(r + 1, 7);
            g = std::min(g + 1, 7);
            b = std::min(b + 1, 3);
        } else {
            r = std::max(r - 1, 0);
            g = std::max(g - 1, 0);
            b = std::max(b - 1, 0);
        }
        table[static_cast<size_t>(v)] = static_cast<uint8_t>(r << 5 | g << 2 | b);
    }
    // The step above gives 22 for both entries; 23 keeps blue at its full value of 3 while green
    // still drops from 6 to 5.
    if (!lighter) {
        table[27] = 23;
        table[59] = 23;
    }
    return table;
}

// Drops the top byte, which in a TColor can mark system or palette colours, so that the value is
// taken as plain 0x00BBGGRR.
TColor C(uint32_t color) {
    return static_cast<TColor>(color & 0xFFFFFF);
}

// Also resets the pen width to 1, so a wider pen set earlier does not survive this call. Borders
// drawn after it get their thickness from repeated one-pixel shapes.
void SetPenBrush(TCanvas* canvas, uint32_t pen, uint32_t brush) {
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(C(pen));
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(C(brush));
}

void Line(TCanvas* canvas, int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

TRect Inset(const TRect& r, int by) {
    return TRect(r.Left + by, r.Top + by, r.Right - by, r.Bottom - by);
}

// RGB of a surface pixel as a colour value 0x00BBGGRR.
uint32_t PixelColor(const QImage& image, int x, int y) {
    QRgb p = image.pixel(x, y);
    return static_cast<uint32_t>(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

// The inverse of PixelColor: red sits in the low byte here, while qRgb takes red first.
void SetPixelColor(QImage& image, int x, int y, uint32_t color) {
    image.setPixel(x, y, qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
}

// Two half-discs joined by a band, along the longer side of r (h and w its extents as
// measured before an odd extent was trimmed): in the shadow colour only, or in the
// border colour with the inside and the border lines.
void HalfRound(TCanvas* canvas, TRect r, int h, int w, int B, uint32_t border, uint32_t back,
               bool shadowOnly, uint32_t shadow) {
    // Lying shape: the discs have diameter h and sit at the left and right ends. The other branch
    // is the same drawing turned by a quarter, with w as the diameter.
    if (w >= h) {
        const int hh = h / 2;
        auto pies = [&](const TRect& a, const TRect& b) {
            // Both radial points lie on one vertical line, so each pie is half a disc. Pies run
            // counter-clockwise: from top to bottom gives the left half, and the swapped points of
            // the second call give the right half.
            canvas->Pie(a.Left, a.Top, a.Right, a.Bottom, r.Left + hh - 1, r.Top, r.Left + hh - 1,
                        r.Bottom);
            canvas->Pie(b.Left, b.Top, b.Right, b.Bottom, r.Right - hh + 1, r.Bottom,
                        r.Right - hh + 1, r.Top);
        };
        const TRect left(r.Left, r.Top, r.Left + h, r.Bottom);
        const TRect right(r.Right - h, r.Top, r.Right, r.Bottom);
        // The band begins on the cut line of the left pie and ends on that of the right one, so no
        // gap opens between the parts. With h = 20 the cut is 9 pixels from the left edge.
        const TRect band(r.Left + hh - 1, r.Top, r.Right - hh + 1, r.Bottom);
        if (shadowOnly) {
            SetPenBrush(canvas, shadow, shadow);
            pies(left, right);
            canvas->Rectangle(band);
            return;
        }
        SetPenBrush(canvas, border, border);
        pies(left, right);
        SetPenBrush(canvas, back, back);
        // The inner discs are smaller by B on every side, which leaves a ring of the border colour
        // visible around them.
        pies(TRect(r.Left + B, r.Top + B, r.Left + h - B, r.Bottom - B),
             TRect(r.Right - h + B, r.Top + B, r.Right - B, r.Bottom - B));
        // The band spans the full height, so it covers the straight cuts of the pies but also the
        // border at top and bottom. The lines below put that border back, one row per pixel of B,
        // and therefore have to follow it.
        canvas->Rectangle(band);
        SetPenBrush(canvas, border, border);
        for (int i = 0; i < B; ++i) {
            Line(canvas, r.Left + hh - 1, r.Top + i, r.Right - hh + 1, r.Top + i);
            Line(canvas, r.Left + hh - 1, r.Bottom - i - 1, r.Right - hh + 1, r.Bottom - i - 1);
        }
    } else {
        const int ww = w / 2;
        auto pies = [&](const TRect& a, const TRect& b) {
            // Here the radial points lie on one horizontal line: right to left counter-clockwise
            // gives the upper half, left to right the lower half.
            canvas->Pie(a.Left, a.Top, a.Right, a.Bottom, r.Right, r.Top + ww - 1, r.Left,
                        r.Top + ww - 1);
            canvas->Pie(b.Left, b.Top, b.Right, b.Bottom, r.Left, r.Bottom - ww + 1, r.Right,
                        r.Bottom - ww + 1);
        };
        const TRect top(r.Left, r.Top, r.Right, r.Top + w);
        const TRect bottom(r.Left, r.Bottom - w, r.Right, r.Bottom);
        const TRect band(r.Left, r.Top + ww - 1, r.Right, r.Bottom - ww + 1);
        if (shadowOnly) {
            SetPenBrush(canvas, shadow, shadow);
            pies(top, bottom);
            canvas->Rectangle(band);
            return;
        }
        SetPenBrush(canvas, border, border);
        pies(top, bottom);
        SetPenBrush(canvas, back, back);
        pies(TRect(r.Left + B, r.Top + B, r.Right - B, r.Top + w - B),
             TRect(r.Left + B, r.Bottom - w + B, r.Right - B, r.Bottom - B));
        canvas->Rectangle(band);
        SetPenBrush(canvas, border, border);
        // Restores the left and right border columns that the band has just painted over.
        for (int i = 0; i < B; ++i) {
            Line(canvas, r.Left + i, r.Top + ww - 1, r.Left + i, r.Bottom - ww + 1);
            Line(canvas, r.Right - i - 1, r.Top + ww - 1, r.Right - i - 1, r.Bottom - ww + 1);
        }
    }
}

} // namespace

// The initialisers are constant expressions, so both tables are filled before any dynamic
// initialisation runs.
const std::array<uint8_t, 256> LightenTable = MakeBevelTable(true);
const std::array<uint8_t, 256> DarkenTable = MakeBevelTable(false);

// Picks one of the first four entries of ColorTablePtr by brightness, weighted 30, 59 and 11
// percent for red, green and blue; the darker the colour, the higher the entry. Pure blue has
// brightness 28 and takes entry 3, a grey of 128 takes entry 2, white takes entry 0. Without a
// table the colour comes back unchanged.
uint32_t VisibleObjectBaseClassV0100::GetShadeColor(uint32_t color) const {
    const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    const uint32_t l = (30 * r + 59 * g + 11 * b) / 100;
    const int entry = l < 64 ? 3 : l < 160 ? 2 : l < 208 ? 1 : 0;
    return ColorTablePtr != nullptr ? ColorTablePtr[entry] : color;
}

// Draws the shape once on a padded scratch bitmap, keeps only its top left quarter and mirrors
// that, so that all four corners match pixel for pixel however the canvas rounds them. The result
// is then copied to the target without its key-coloured pixels.
void VisibleObjectBaseClassV0100::DrawSymmetricRoundRect(TBitmap* target, int x, int y, int W,
                                                         int H, int B, int r, uint32_t border,
                                                         uint32_t fill) {
    if (target == nullptr || W <= 0 || H <= 0)
        return;
    // PixelColor returns 24-bit values, so a set top byte would make the comparisons below miss.
    border &= 0xFFFFFF;
    fill &= 0xFFFFFF;
    // A border that reaches half of either side leaves no room for an inside; the shape is then a
    // plain filled rectangle with no border.
    const bool corners = B < W / 2 && B < H / 2 && target->Width() >= x && target->Height() >= y;
    // Limits the radius to half the shorter side. The height matters only when W > H, since
    // otherwise W / 2 is already the smaller bound. For 40 by 20 and r = 15 the result is 10.
    if (W / 2 <= r)
        r = W / 2;
    if (H / 2 <= r && W > H)
        r = H / 2;
    uint32_t key = border != 0 ? 0x000000 : 0xFFFFFF;
    if (key == fill)
        key = fill != 0 ? 0xFFFFFF : 0x010101;
    if (key == border)
        key = fill != 0 ? 0xFEFEFE : 0x020202;

    // The pen is centred on the outline, so part of a thick border falls outside the rectangle.
    // The padding gives it room: with B = 3 there are 6 spare pixels on each side.
    const int pad = 2 * std::max(B, 0);
    TBitmap q;
    q.SetPixelFormat(pf32bit);
    q.SetSize(W + 2 * pad, H + 2 * pad);
    TCanvas* qc = q.Canvas();
    qc->Brush()->SetStyle(bsSolid);
    qc->Brush()->SetColor(C(key));
    qc->FillRect(TRect(0, 0, q.Width(), q.Height()));
    qc->Brush()->SetColor(C(fill));
    if (corners) {
        qc->Pen()->SetStyle(psSolid);
        qc->Pen()->SetColor(C(border));
        qc->Pen()->SetWidth(B);
        qc->RoundRect(pad, pad, pad + W, pad + H, r, r);
    } else {
        qc->FillRect(TRect(pad, pad, pad + W, pad + H));
    }

    QImage& qs = q.Surface();
    // Edges of the shape along the middle row and column; without a border pixel there
    // the shape starts where it was drawn.
    int x0 = pad, y0 = pad;
    // A wide pen moves the visible edge outward from pad, so the true left edge is searched for on
    // the middle row, where no corner curve interferes. The top edge is found the same way on the
    // middle column.
    for (int i = 0; i < qs.width(); ++i)
        if (PixelColor(qs, i, qs.height() / 2) == border) {
            x0 = i;
            break;
        }
    for (int j = 0; j < qs.height(); ++j)
        if (PixelColor(qs, qs.width() / 2, j) == border) {
            y0 = j;
            break;
        }

    // Rounded up so that an odd size includes its middle line: for W = 7, columns 0 to 3 are
    // copied and 4 to 6 come from the mirror.
    const int qw = (W + 1) / 2, qh = (H + 1) / 2;
    QImage result(W, H, QImage::Format_RGB32);
    result.fill(qRgb(key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF));
    for (int j = 0; j < qh; ++j)
        for (int i = 0; i < qw; ++i) {
            const int sx = i + x0, sy = j + y0;
            if (sx < qs.width() && sy < qs.height())
                SetPixelColor(result, i, j, PixelColor(qs, sx, sy));
        }
    // The left-right mirror has to come first, because the second pass copies whole rows
    // downwards. Past the middle the loop reads pixels it has already mirrored and writes the same
    // values back.
    for (int j = 0; j < qh; ++j)
        for (int i = 0; i < W; ++i)
            result.setPixel(W - 1 - i, j, result.pixel(i, j));
    for (int j = 0; j < qh; ++j)
        for (int i = 0; i < W; ++i)
            result.setPixel(i, H - 1 - j, result.pixel(i, j));

    QImage& ts = target->Surface();
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            const int tx = x + i, ty = y + j;
            // Pixels outside the target are skipped, so a shape may hang over any edge.
            if (tx < 0 || ty < 0 || tx >= ts.width() || ty >= ts.height())
                continue;
            const uint32_t c = PixelColor(result, i, j);
            // What still has the key colour, such as the area outside the corners, leaves the
            // target as it was.
            if (c != key)
                SetPixelColor(ts, tx, ty, c);
        }
    // The pixels went straight to the surface and past the canvas, so the change has to be
    // reported by hand.
    target->Canvas()->Changed();
}

void VisibleObjectBaseClassV0100::DrawFrame(TCanvas* canvas, const TRect& objectRect,
                                            const TRect& drawnRect) {
    if (canvas == nullptr)
        return;
    // The whole object area gets the key colour first, so whatever the shape does not cover counts
    // as transparent. A shape number without a case below leaves just this fill.
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(C(TransparentKeyColor));
    canvas->FillRect(objectRect);

    const uint32_t border = GetDrawColor(PressedState ? PressedBorderColor : BorderColor);
    const uint32_t back = GetDrawColor(PressedState ? PressedBackColor : BackColor);
    const uint32_t shadow = GetDrawColor(PressedState ? PressedShadowColor : ShadowColor);
    const int B = BorderWidth, D = ShadowDepth;
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetColor(C(border));
    canvas->Pen()->SetWidth(B);
    canvas->Brush()->SetColor(C(back));

    TRect R = drawnRect;
    // The shadow has the size of the shape, moved right and down by D. ComputeLayout takes the
    // same depth off the drawn size, so with a width of 100 and D = 4 the shape ends at 96 and the
    // shadow at 100.
    TRect Rs(R.Left + D, R.Top + D, R.Right + D, R.Bottom + D);
    switch (Shape) {
    case 1: {
        if (ShapeStyle) {
            SetPenBrush(canvas, shadow, shadow);
            canvas->Rectangle(Rs);
        }
        // Fills the inside on its own, because with a border width of 0 the loop below draws
        // nothing.
        SetPenBrush(canvas, back, back);
        canvas->Rectangle(R);
        SetPenBrush(canvas, border, back);
        for (int i = 0; i < B; ++i) {
            canvas->Rectangle(R);
            R = Inset(R, 1);
        }
        break;
    }
    case 2: {
        TBitmap p;
        p.SetPixelFormat(pf32bit);
        p.SetTransparentColor(clBlack);
        p.SetTransparentMode(tmFixed);
        p.SetTransparent(true);
        // Black is the transparent colour of p, so after this clearing the canvas, including a
        // shadow already drawn, shows through around the corners. A negative extent becomes 0, and
        // DrawSymmetricRoundRect then returns at once.
        auto blank = [&](const TRect& area) {
            p.SetSize(std::max(area.Width(), 0), std::max(area.Height(), 0));
            p.Canvas()->Brush()->SetStyle(bsSolid);
            p.Canvas()->Brush()->SetColor(clBlack);
            p.Canvas()->FillRect(TRect(0, 0, p.Width(), p.Height()));
        };
        if (ShapeStyle) {
            blank(Rs);
            DrawSymmetricRoundRect(&p, 0, 0, p.Width(), p.Height(), B, 15, shadow, shadow);
            canvas->Draw(Rs.Left, Rs.Top, &p);
        }
        blank(R);
        DrawSymmetricRoundRect(&p, 0, 0, p.Width(), p.Height(), B, 15, border, back);
        canvas->Draw(R.Left, R.Top, &p);
        break;
    }
    case 4: {
        // Even extents are cut to odd ones, 40 to 39 for instance, which gives the ellipse a
        // middle pixel. The shadow is cut along with it to stay the same size.
        if ((R.Right - R.Left) % 2 == 0) {
            --R.Right;
            --Rs.Right;
        }
        if ((R.Bottom - R.Top) % 2 == 0) {
            --R.Bottom;
            --Rs.Bottom;
        }
        if (ShapeStyle) {
            SetPenBrush(canvas, shadow, shadow);
            canvas->Ellipse(Rs);
        }
        if (B == 1) {
            SetPenBrush(canvas, border, back);
            canvas->Ellipse(R);
        } else {
            // Two filled ellipses, one inside the other, leave a ring B pixels wide. With B = 0
            // the second covers the first completely.
            SetPenBrush(canvas, border, border);
            canvas->Ellipse(R);
            SetPenBrush(canvas, back, back);
            canvas->Ellipse(Inset(R, B));
        }
        break;
    }
    case 6: {
        SetPenBrush(canvas, border, back);
        for (int i = 0; i < B; ++i) {
            canvas->Rectangle(R);
            R = Inset(R, 1);
        }
        // Tests the stored normal background, even in the pressed state; a transparent one gets
        // the border but no bevel.
        if (BackColor == TransparentKeyColor)
            break;
        uint32_t light, dark;
        if (ProjectType == 5 || ProjectType == 6) {
            light = dark = GetShadeColor(back);
        } else {
            // Colour values above 255 use their low byte.
            light = LightenTable[back & 0xFF];
            dark = DarkenTable[back & 0xFF];
        }
        // The first bevel loop shrinks R by three pixels, and the second has to start again from
        // the same outer ring.
        const TRect kept = R;
        SetPenBrush(canvas, PressedState ? light : dark, back);
        for (int i = 0; i < 3; ++i) {
            canvas->Rectangle(R);
            R = Inset(R, 1);
        }
        R = kept;
        // A rectangle stops one pixel short of its right and bottom values; after this step R
        // names the last pixels drawn, which the lines need.
        --R.Right;
        --R.Bottom;
        const uint32_t e = PressedState ? dark : light;
        SetPenBrush(canvas, e, e);
        for (int i = 0; i < 3; ++i) {
            // Repaints the bottom and right sides of the three rings in the other tone. Each line
            // starts one pixel further in than the one before, which gives the corners a slanted
            // joint.
            Line(canvas, R.Left + i, R.Bottom - i, R.Right + 1, R.Bottom - i);
            Line(canvas, R.Right - i, R.Top + i, R.Right - i, R.Bottom);
        }
        break;
    }
    case 7: {
        // Both values are one more than the extent, so an odd h means an even height: 40 gives h =
        // 41 and the height is cut to 39. Only the shorter side is trimmed, since it sets the
        // diameter.
        const int h = R.Bottom - R.Top + 1, w = R.Right - R.Left + 1;
        if (w >= h && h % 2 == 1) {
            --R.Bottom;
            --Rs.Bottom;
        } else if (w < h && w % 2 == 1) {
            --R.Right;
            --Rs.Right;
        }
        if (ShapeStyle)
            HalfRound(canvas, Rs, h, w, B, border, back, true, shadow);
        HalfRound(canvas, R, h, w, B, border, back, false, shadow);
        break;
    }
    default:
        break;
    }
}
