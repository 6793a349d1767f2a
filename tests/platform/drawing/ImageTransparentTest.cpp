// A transparent TImage leaves out the pixels of its bitmap's bottom-left colour.
#include "DrawingTestUtil.h"
#include "ExtCtrls.h"
#include "GraphicControls.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace image_transparent_test {
using namespace drawing_test;

TEST(Image, TransparentLeavesOutTheBottomLeftColour) {
    TPanel panel(nullptr);
    panel.SetBounds(0, 0, 8, 8);
    panel.SetColor(clYellow);
    auto* img = new TImage(&panel);
    img->SetParent(&panel);
    img->SetBounds(0, 0, 8, 8);
    TBitmap bmp;
    Prepare(bmp, 8, 8, clBlue);
    // This is the one pixel that isn't blue. The bottom-left pixel (0, 7) stays blue, which makes
    // blue the colour left out later.
    bmp.Canvas()->Pixels[2][2] = clRed;
    img->Picture()->SetBitmap(&bmp);
    // The panel is grabbed rather than the image, so that its yellow can show through where the
    // image draws nothing.
    auto shot = [&panel] {
        return panel.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The opaque state is checked first: the same pixel (5, 5) is blue now and yellow once
    // transparency is on.
    EXPECT_FALSE(img->Transparent());
    EXPECT_EQ(shot().pixel(5, 5), qRgb(0, 0, 255));
    img->SetTransparent(true);
    const QImage image = shot();
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(3, 6), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 0, 0));
}

} // namespace image_transparent_test
