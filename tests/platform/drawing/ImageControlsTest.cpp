// TImage and TPaintBox show what their canvases draw.
#include "DrawingTestUtil.h"
#include "ExtCtrls.h"
#include "GraphicControls.h"
#include "ScriptedDialogs.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace image_controls_test {
using namespace drawing_test;

namespace {

// Grabbing the widget makes it paint, so an OnPaint handler runs during this call. Converting to
// RGB32 makes every pixel opaque, so results compare directly with qRgb values, whose alpha is
// 255.
QImage Shot(TControl* c) {
    return c->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(Image, CanvasMakesABitmapOfTheControlSize) {
    TPanel panel(nullptr);
    auto* img = new TImage(&panel);
    img->SetParent(&panel);
    img->SetBounds(0, 0, 20, 10);
    // This has to be checked before Canvas() is called: asking for the canvas is what gives the
    // picture its bitmap.
    EXPECT_EQ(img->Picture()->Graphic(), nullptr);
    TCanvas* c = img->Canvas();
    EXPECT_EQ(img->Picture()->Bitmap()->Width(), 20);
    EXPECT_EQ(img->Picture()->Bitmap()->Height(), 10);
    c->Brush()->SetColor(clRed);
    // The right and bottom edges are left out, so the fill covers 0 to 4 in both directions: (4,
    // 4) turns red and (5, 5) keeps the white of the new bitmap.
    c->FillRect(Rect(0, 0, 5, 5));
    QImage shot = Shot(img);
    EXPECT_EQ(shot.pixel(4, 4), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_STREQ(img->ClassName(), "TImage");
}

TEST(Image, ShowsThePictureAssigned) {
    TImage img(nullptr);
    img.SetBounds(0, 0, 8, 8);
    TBitmap bmp;
    Prepare(bmp, 4, 3, clBlue);
    img.Picture()->SetBitmap(&bmp);
    // A later change of the picture's bitmap shows on the next paint.
    img.Picture()->Bitmap()->Canvas()->Pixels[1][1] = clLime;
    img.Refresh();
    QImage shot = Shot(&img);
    // The 4 by 3 bitmap is drawn unscaled from the top left corner of the 8 by 8 control, so
    // bitmap and control coordinates agree here.
    EXPECT_EQ(shot.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(1, 1), qRgb(0, 255, 0));
}

TEST(PaintBox, OnPaintDrawsWithTheControlsFontAndColour) {
    TPaintBox box(nullptr);
    box.SetBounds(0, 0, 30, 20);
    box.SetColor(clYellow);
    box.Font()->SetColor(clNavy);
    int paints = 0;
    // The canvas font is copied inside the handler and compared after the grab, so the check
    // concerns the font as it was during painting.
    TFont seen;
    box.OnPaint = [&](TObject* sender) {
        EXPECT_EQ(sender, &box);
        ++paints;
        seen.Assign(*box.Canvas()->Font());
        box.Canvas()->Pen()->SetColor(clRed);
        box.Canvas()->MoveTo(0, 10);
        box.Canvas()->LineTo(30, 10);
    };
    QImage shot = Shot(&box);
    // One grab may paint more than once, so only a lower limit is checked.
    EXPECT_GE(paints, 1);
    EXPECT_EQ(seen.Color(), clNavy);
    EXPECT_EQ(shot.pixel(3, 3), qRgb(255, 255, 0));
    EXPECT_EQ(shot.pixel(3, 10), qRgb(255, 0, 0));
    // LineTo leaves out its end point. Ending at x = 30, one past the last column, is what gets
    // column 29 drawn.
    EXPECT_EQ(shot.pixel(29, 10), qRgb(255, 0, 0));
}

TEST(PaintBox, DrawingBetweenPaintsStaysAndFollowsTheSize) {
    TPaintBox box(nullptr);
    box.SetBounds(0, 0, 10, 10);
    box.SetColor(clWhite);
    box.Canvas()->Brush()->SetColor(clGreen);
    box.Canvas()->FillRect(Rect(2, 2, 4, 4));
    // These reads come before any grab, so they show that the drawing is kept without a paint.
    // Column 10 lies just outside the 10 pixel wide surface and reads as -1.
    EXPECT_EQ(box.Canvas()->Pixels[3][3], clGreen);
    EXPECT_EQ(box.Canvas()->Pixels[9][9], clWhite);
    EXPECT_EQ(box.Canvas()->Pixels[10][9], -1);
    QImage shot = Shot(&box);
    EXPECT_EQ(shot.pixel(3, 3), qRgb(0, 128, 0));
    // Growing the control must keep the green square and give the added area the control's white;
    // (15, 11) is the new last pixel.
    box.SetBounds(0, 0, 16, 12);
    EXPECT_EQ(box.Canvas()->Pixels[15][11], clWhite);
    EXPECT_EQ(box.Canvas()->Pixels[3][3], clGreen);
    // GDI+ reaches the surface through the canvas handle like any other canvas.
    EXPECT_NE(vcl::CanvasFromDC(box.Canvas()->Handle()), nullptr);
}

TEST(PaintBox, AnExceptionInOnPaintEndsThePaintCleanly) {
    ScriptedDialogs dialogs;
    TPaintBox box(nullptr);
    box.SetBounds(0, 0, 10, 10);
    // Only the first paint throws, so a repeated paint within the same grab cannot add a second
    // message box to the count below.
    bool thrown = false;
    box.OnPaint = [&](TObject*) {
        if (!thrown) {
            thrown = true;
            throw EConvertError("bad");
        }
    };
    Shot(&box);
    // The exception is shown by the application's box.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    // The exception text is "bad"; the box shows it with a full stop added.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("bad."));
    // With the handler gone, drawing and grabbing once more shows that the failed paint left the
    // canvas usable.
    box.OnPaint = nullptr;
    box.Canvas()->Brush()->SetColor(clRed);
    box.Canvas()->FillRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(Shot(&box).pixel(5, 5), qRgb(255, 0, 0));
}

} // namespace image_controls_test
