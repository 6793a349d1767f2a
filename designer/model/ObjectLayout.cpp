// Caption measuring and the layout of an object: drawn rectangle, inner area, caption
// and icon boxes.
#include "ObjectLayout.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "KQBitmap.h"
#include "ProjectGlobals.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The lines of a caption, split at CR LF.
std::vector<AnsiString> SplitLines(const AnsiString& text) {
    // There is always at least one line: empty text gives one empty line, and "A" followed by CR
    // LF gives "A" and an empty line. A lone LF does not split.
    std::vector<AnsiString> lines;
    const std::string& s = text.str();
    size_t start = 0;
    while (true) {
        size_t end = s.find("\r\n", start);
        if (end == std::string::npos) {
            lines.emplace_back(s.substr(start));
            break;
        }
        lines.emplace_back(s.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Where a box of `extent` starts on an axis: 0 start, 1 centre, 2 end.
int32_t Place(int where, int32_t start, int32_t inner, int32_t extent) {
    // With start 10, inner 50 and extent 20 the box begins at 10, 25 or 40.
    switch (where) {
    case 0:
        return start;
    case 2:
        return start + inner - extent;
    default:
        return start + (inner - extent) / 2;
    }
}

// Horizontal and vertical placement by alignment (0 start, 1 centre, 2 end).
void AlignAxes(uint8_t align, int& horizontal, int& vertical) {
    // Read as columns: 0 is the centre, 1 to 4 are left, right, top and bottom, 5 to 8 are top
    // left, top right, bottom left and bottom right. Larger values fall back to the centre.
    static const int h[9] = {1, 0, 2, 1, 1, 0, 2, 0, 2};
    static const int v[9] = {1, 1, 1, 0, 2, 0, 0, 2, 2};
    horizontal = align < 9 ? h[align] : 1;
    vertical = align < 9 ? v[align] : 1;
}

int16_t N16(int32_t v) {
    return static_cast<int16_t>(v);
}

// An edge outside the range on either side returns to its own end of the range, not to the nearer
// one. A box at 60 to 70 in a range of 10 to 50 therefore becomes the full 10 to 50.
void ClampBox(ObjectRect& r, int32_t l, int32_t rr, int32_t t, int32_t b) {
    if (l > r.Left || rr < r.Left)
        r.Left = l;
    if (rr < r.Right || l > r.Right)
        r.Right = rr;
    if (t > r.Top || b < r.Top)
        r.Top = t;
    if (b < r.Bottom || t > r.Bottom)
        r.Bottom = b;
}

} // namespace

std::vector<AnsiString> SplitCaptionLines(const AnsiString& text) {
    return SplitLines(text);
}

// Measures the caption as one line on the project's composition bitmap, or on the work bitmap if
// there is none, and lays the object out with the result. With neither bitmap the text counts as 0
// by 0. ProjectItem has to return an object, since it is used without a test.
void AllProjectObjectBaseClassV0100::MeasureCaption() {
    AllProjectObjectBaseClassV0100* project = ProjectItem();
    KQBitmap* composition = project->CompositionBitmap;
    if (composition != nullptr)
        composition->Canvas()->SetFont(Font);
    // Needed even when the composition bitmap does the measuring, because ComputeLayout measures
    // captions of several lines on the work bitmap.
    if (WorkBitmap != nullptr)
        WorkBitmap->Canvas()->SetFont(Font);
    TBitmap* measure = composition != nullptr ? static_cast<TBitmap*>(composition) : WorkBitmap;
    int th = 0, tw = 0;
    if (measure != nullptr) {
        th = measure->Canvas()->TextHeight(Content);
        tw = measure->Canvas()->TextWidth(Content);
    }
    ComputeLayout(th, tw);
}

void AllProjectObjectBaseClassV0100::MeasureCaptionOnPage() {
    AllProjectObjectBaseClassV0100* project = ProjectItem();
    KQBitmap* target = project->CurrentDrawTarget;
    if (target != nullptr)
        target->Canvas()->SetFont(Font);
    if (DrawBitmap != nullptr)
        DrawBitmap->Canvas()->SetFont(Font);
    if (WorkBitmap != nullptr)
        WorkBitmap->Canvas()->SetFont(Font);
    // Outside a page drawing there is no target: the work bitmap carries the same font.
    TBitmap* measure = target != nullptr ? static_cast<TBitmap*>(target) : WorkBitmap;
    int th = 0, tw = 0;
    if (measure != nullptr) {
        th = measure->Canvas()->TextHeight(Content);
        tw = measure->Canvas()->TextWidth(Content);
    }
    ComputeLayout(th, tw);
}

// Finds the half-width k and half-height h of the largest rectangle inside an ellipse with
// half-axes a and b by trying every whole k from 2 to a - 1. For a = b = 10 it finds 7 and 7:
// their product 49 beats the 48 of both 6 by 8 and 8 by 6. On a tie the smaller k stays.
void VisibleObjectBaseClassV0100::FitRectInEllipse(int32_t a, int32_t b, int32_t& k, int32_t& h) {
    k = 0;
    h = 0;
    // A negative half-size would become a huge unsigned bound; products are 64-bit so
    // that large ellipses do not wrap.
    if (a <= 2 || b <= 0)
        return;
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    uint64_t best = 0;
    for (uint64_t kk = 2; kk < ua; ++kk) {
        uint64_t t = kk * kk * ub * ub / ua / ua;
        // As kk is below a, t is below b squared and the unsigned difference cannot wrap.
        uint64_t v = ub * ub - t;
        uint64_t hk = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
        // The double root can be off by one for large values; the two loops settle on the exact
        // whole root.
        while (hk * hk > v)
            --hk;
        while ((hk + 1) * (hk + 1) <= v)
            ++hk;
        if (kk * hk > best) {
            best = kk * hk;
            k = static_cast<int32_t>(kk);
            h = static_cast<int32_t>(hk);
        }
    }
}

void VisibleObjectBaseClassV0100::ComputeLayout(int textHeight, int textWidth) {
    int th = textHeight, tw = textWidth;
    std::vector<AnsiString> lines = SplitLines(Content);
    // The sizes passed in treat the text as one line. Here the widest line gives the width and the
    // tallest, times the number of lines, the height: three lines of 12 need 36.
    if (lines.size() >= 2 && WorkBitmap != nullptr) {
        int widest = 0, tallest = 0;
        for (const AnsiString& line : lines) {
            widest = std::max(widest, WorkBitmap->Canvas()->TextWidth(line));
            tallest = std::max(tallest, WorkBitmap->Canvas()->TextHeight(line));
        }
        tw = widest;
        th = tallest * static_cast<int>(lines.size());
    }
    KQBitmap* picture = PressedState ? PressedIconPicture : IconPicture;
    const int ph = picture != nullptr ? picture->Height() : 0;
    const int pw = picture != nullptr ? picture->Width() : 0;

    if (WorkBitmap != nullptr)
        WorkBitmap->SetSize(Width, Height);

    const int32_t B = BorderWidth, S = BorderSpacing, D = ShadowDepth, T = Thickness;
    int32_t margin = 0;
    // Room on the right and bottom for what is drawn beside the shape. Shapes 1, 2 and 4 need it
    // only with ShapeStyle set, while 7 to 10 give up the shadow depth in either case.
    switch (Shape) {
    case 1:
    case 2:
    case 4:
        margin = ShapeStyle ? D : 0;
        break;
    case 5:
        margin = T;
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        margin = D;
        break;
    default:
        break;
    }
    DrawTop = Top;
    DrawLeft = Left;
    DrawHeight = N16(Height - margin);
    DrawWidth = N16(Width - margin);
    int32_t iv = S, ih = S;
    switch (Shape) {
    case 1:
    case 5:
        iv = ih = B + S;
        break;
    case 2:
        iv = ih = std::max(CornerWidth, CornerHeight) / 4 + B + S;
        break;
    case 4: {
        // With a drawn size of 26 by 26, B = 2 and S = 1, both half-axes are 10 and the fit gives
        // 7, so the insets are 7 and the inner area is 12 by 12. If nothing fits, k and h stay 0,
        // the inner size turns negative and ClampLayout raises it to 0.
        const int32_t a = DrawWidth / 2 - B - S, b = DrawHeight / 2 - B - S;
        int32_t k = 0, h = 0;
        FitRectInEllipse(a, b, k, h);
        iv = b - h + 1 + B + S;
        ih = a - k + 1 + B + S;
        break;
    }
    case 6:
        // The extra 3 is the width of the bevel that DrawFrame draws for this shape.
        iv = ih = B + S + 3;
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        iv = ih = B + S + std::min<int32_t>(DrawHeight, DrawWidth) / 7;
        break;
    default:
        break;
    }
    InnerTop = N16(DrawTop + iv);
    InnerLeft = N16(DrawLeft + ih);
    InnerHeight = N16(DrawHeight - 2 * iv);
    InnerWidth = N16(DrawWidth - 2 * ih);

    // Has to run before the boxes are placed, because it can still move and shrink the inner area
    // they are measured against.
    ClampLayout();

    th = std::min<int>(th, InnerHeight);
    tw = std::min<int>(tw, InnerWidth);
    int ha = 1, va = 1;
    AlignAxes(CaptionAlign, ha, va);
    CaptionRect.Left = Place(ha, InnerLeft, InnerWidth, tw);
    CaptionRect.Top = Place(va, InnerTop, InnerHeight, th);
    CaptionRect.Right = CaptionRect.Left + tw;
    CaptionRect.Bottom = CaptionRect.Top + th;

    if (picture != nullptr) {
        AlignAxes(IconAlign, ha, va);
        // A picture larger than the inner area gets the whole extent on that axis, and the
        // alignment has no effect there.
        if (InnerWidth < pw) {
            IconRect.Left = InnerLeft;
            IconRect.Right = InnerLeft + InnerWidth;
        } else {
            IconRect.Left = Place(ha, InnerLeft, InnerWidth, pw);
            IconRect.Right = IconRect.Left + pw;
        }
        if (InnerHeight < ph) {
            IconRect.Top = InnerTop;
            IconRect.Bottom = InnerTop + InnerHeight;
        } else {
            IconRect.Top = Place(va, InnerTop, InnerHeight, ph);
            IconRect.Bottom = IconRect.Top + ph;
        }
    }
    // Without a picture IconRect was not set above, so this also pulls a box from an earlier
    // layout into the new inner area.
    ClampBoxes();
}

// Changes the object's own Height and Width, not just the derived rectangles: at Top 470 on a
// screen 480 high, a Height of 30 becomes 10.
void VisibleObjectBaseClassV0100::ClampLayout() {
    const int32_t H = ScreenHeight, W = ScreenWidth;
    if (Top + Height > H)
        Height = N16(H - Top);
    if (Left + Width > W)
        Width = N16(W - Left);
    auto clampAxis = [](int16_t& start, int16_t& extent, int32_t outerStart, int32_t outerExtent,
                        int32_t limit) {
        // The start is kept on the screen and not before the outer start; the extent is held
        // between 0 and the outer extent, then cut at the screen edge.
        int32_t s = std::min<int32_t>(std::max<int32_t>(start, outerStart), limit - 1);
        int32_t e = std::max<int32_t>(std::min<int32_t>(extent, outerExtent), 0);
        if (s + e > limit)
            e = limit - s;
        start = N16(s);
        extent = N16(e);
    };
    // The order matters: the drawn rectangle is fitted to the object first, and the inner area
    // then to the corrected drawn rectangle.
    clampAxis(DrawTop, DrawHeight, Top, Height, H);
    clampAxis(DrawLeft, DrawWidth, Left, Width, W);
    clampAxis(InnerTop, InnerHeight, DrawTop, DrawHeight, H);
    clampAxis(InnerLeft, InnerWidth, DrawLeft, DrawWidth, W);
}

void VisibleObjectBaseClassV0100::ClampBoxes() {
    const int32_t l = InnerLeft, r = InnerLeft + InnerWidth;
    const int32_t t = InnerTop, b = InnerTop + InnerHeight;
    ClampBox(CaptionRect, l, r, t, b);
    ClampBox(IconRect, l, r, t, b);
}
