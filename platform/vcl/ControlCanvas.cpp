/*
 * Gives a paint handler a cleared image to draw into, reusing the old one while the size is
 * unchanged.
 */
#include "ControlCanvas.h"
#include "WidgetHost.h"

void TControlCanvas::BeginPaint(int width, int height, TColor fill) {
    if (width <= 0 || height <= 0) {
        image_ = QImage();
        return;
    }
    if (image_.width() != width || image_.height() != height)
        image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(vcl::detail::ColorToQColor(fill));
}
