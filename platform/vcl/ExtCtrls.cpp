/*
 * Draws a panel as nested frames, from the outside in: single-line border, outer bevel, border in
 * the panel's colour, inner bevel, then the caption in what is left. FrameWidth adds up the same
 * frames, and AdjustClientRect keeps child controls off them, so a change to the painting needs
 * the same change in the sum. Setters that alter a frame therefore realign the children as well as
 * repaint.
 */
#include "ExtCtrls.h"
#include "Gbk.h"
#include "WidgetHost.h"

#include <QPainter>

namespace {
// Frame3D of the library: top and left edges in one colour, bottom and right
// in the other, width lines inward; the rectangle shrinks by the width.
void Frame3D(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight, int width) {
    // A 10 by 10 rectangle with width 2 gets rings at 0 and 9, then at 1 and 8, and is left 6 by
    // 6. The second colour is drawn later and so takes the top right and bottom left corners.
    // Width 0 draws nothing.
    for (int i = 0; i < width; ++i) {
        int l = r.left(), t = r.top(), rt = r.left() + r.width() - 1, b = r.top() + r.height() - 1;
        p.setPen(topLeft);
        p.drawLine(l, b, l, t);
        p.drawLine(l, t, rt, t);
        p.setPen(bottomRight);
        p.drawLine(rt, t, rt, b);
        p.drawLine(rt, b, l, b);
        r.adjust(1, 1, -1, -1);
    }
}
} // namespace

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, new vcl::PaintHost<QWidget>) {
    SetTabStop(false);
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
    ApplyFont();
}

void TPanel::SetTextRaw(const AnsiString& s) {
    TWinControl::SetTextRaw(s);
    // The caption is painted by WidgetPainted, so new text shows only after a repaint.
    Invalidate();
}

void TPanel::ApplyColor() {
    TWinControl::ApplyColor();
    // A plain QWidget does not fill its background from the palette unless told to.
    Widget()->setAutoFillBackground(true);
}

void TPanel::SetBevelOuter(TBevelCut v) {
    bevelOuter_ = v;
    AlignControls();
    Invalidate();
}

void TPanel::SetBevelInner(TBevelCut v) {
    bevelInner_ = v;
    AlignControls();
    Invalidate();
}

void TPanel::SetBevelWidth(TBevelWidth v) {
    // A bevel is at least 1 wide; bvNone is the way to have none.
    bevelWidth_ = v < 1 ? 1 : v;
    AlignControls();
    Invalidate();
}

void TPanel::SetBorderWidth(TBorderWidth v) {
    borderWidth_ = v < 0 ? 0 : v;
    AlignControls();
    Invalidate();
}

void TPanel::SetBorderStyle(TBorderStyle v) {
    borderStyle_ = v;
    AlignControls();
    Invalidate();
}

void TPanel::SetAlignment(TAlignment v) {
    alignment_ = v;
    // Alignment moves only the caption, so the children need no realigning.
    Invalidate();
}

int TPanel::FrameWidth() const {
    // With border width 3, bsSingle, a raised outer bevel of width 2 and no inner one, the sum is
    // 3 + 1 + 2 = 6.
    int w = borderWidth_ + (borderStyle_ == bsSingle ? 1 : 0);
    if (bevelOuter_ != bvNone)
        w += bevelWidth_;
    if (bevelInner_ != bvNone)
        w += bevelWidth_;
    return w;
}

void TPanel::AdjustClientRect(int& left, int& top, int& right, int& bottom) const {
    int w = FrameWidth();
    left += w;
    top += w;
    right -= w;
    bottom -= w;
}

void TPanel::WidgetPainted(QPaintEvent*) {
    QPainter p(Widget());
    QRect r = Widget()->rect();
    QColor highlight = vcl::detail::ColorToQColor(clBtnHighlight);
    QColor shadow = vcl::detail::ColorToQColor(clBtnShadow);
    QColor face = vcl::detail::ColorToQColor(Color());
    if (borderStyle_ == bsSingle)
        Frame3D(p, r, vcl::detail::ColorToQColor(clWindowFrame),
                vcl::detail::ColorToQColor(clWindowFrame), 1);
    // Frame3D shrinks r at each call, so the order of these calls sets the nesting. bvSpace is
    // drawn like bvRaised.
    if (bevelOuter_ != bvNone)
        Frame3D(p, r, bevelOuter_ == bvLowered ? shadow : highlight,
                bevelOuter_ == bvLowered ? highlight : shadow, bevelWidth_);
    Frame3D(p, r, face, face, borderWidth_);
    if (bevelInner_ != bvNone)
        Frame3D(p, r, bevelInner_ == bvLowered ? shadow : highlight,
                bevelInner_ == bvLowered ? highlight : shadow, bevelWidth_);
    AnsiString caption = Caption();
    if (caption.IsEmpty())
        return;
    p.setFont(Widget()->font());
    p.setPen(vcl::detail::ColorToQColor(Font()->Color()));
    int flags = Qt::AlignVCenter | Qt::TextSingleLine |
                (alignment_ == taLeftJustify    ? Qt::AlignLeft
                 : alignment_ == taRightJustify ? Qt::AlignRight
                                                : Qt::AlignHCenter);
    p.drawText(r, flags, vcl::ToQString(vcl::StripAccelChars(caption)));
}
