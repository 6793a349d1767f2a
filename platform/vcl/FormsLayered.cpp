// Layered forms: alpha, a see-through colour, a shape and windows that never take
// the focus.
#include "Forms.h"

#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <algorithm>

// Each setter stores its value in the form, then reapplies the state it belongs to, so opacity and
// mask can be set in any order. The mask combines two sources: the shape rectangles, or the whole
// window when there are none, minus the pixels that match the transparent colour. Those pixels
// come from a snapshot taken while the mask is built.
void TForm::SetAlphaBlend(bool v) {
    alphaBlend_ = v;
    ApplyOpacity();
}

void TForm::SetAlphaBlendValue(int v) {
    alphaBlendValue_ = std::clamp(v, 0, 255);
    ApplyOpacity();
}

void TForm::ApplyOpacity() {
    // The stored value survives while blending is off; 128 gives about 0.5 once it is on.
    Widget()->setWindowOpacity(alphaBlend_ ? alphaBlendValue_ / 255.0 : 1.0);
}

void TForm::SetTransparentColor(bool v) {
    transparentColor_ = v;
    ApplyShape();
}

void TForm::SetTransparentColorValue(TColor v) {
    transparentColorValue_ = v;
    ApplyShape();
}

void TForm::SetWindowShape(const std::vector<TRect>& rects) {
    shape_ = rects;
    ApplyShape();
}

void TForm::SetNoActivate(bool v) {
    if (noActivate_ == v)
        return;
    noActivate_ = v;
    Widget()->setAttribute(Qt::WA_ShowWithoutActivating, v);
    ApplyWindowFlags();
}

void TForm::ApplyShape() {
    QWidget* w = Widget();
    if (shape_.empty() && !transparentColor_) {
        w->clearMask();
        return;
    }
    QRegion region;
    if (shape_.empty()) {
        region = QRegion(w->rect());
    } else {
        // Right and Bottom are exclusive: (10, 10, 30, 20) adds 20 by 10 pixels. Empty or inverted
        // rectangles add nothing.
        for (const TRect& r : shape_)
            if (r.Right > r.Left && r.Bottom > r.Top)
                region += QRegion(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
    if (transparentColor_ && !region.isEmpty()) {
        // The pixels the window shows in the transparent colour are left out.
        w->clearMask();
        const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int32_t c = ColorToRGB(transparentColorValue_);
        // qRgb sets the alpha byte, so both sides of the comparison drop it.
        const QRgb key = qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF;
        QRegion holes;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            int start = -1;
            // One step past the last pixel closes a run that touches the right edge: at width 5,
            // holes at 3 and 4 are added at x = 5 as one strip 2 wide.
            for (int x = 0; x <= image.width(); ++x) {
                const bool hole = x < image.width() && (line[x] & 0xFFFFFF) == key;
                if (hole && start < 0)
                    start = x;
                if (!hole && start >= 0) {
                    holes += QRegion(start, y, x - start, 1);
                    start = -1;
                }
            }
        }
        region -= holes;
    }
    // Nothing left to show: a mask outside the window (an empty one would show all).
    if (region.isEmpty())
        region = QRegion(-1, -1, 1, 1);
    w->setMask(region);
}
