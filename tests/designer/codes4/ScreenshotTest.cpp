// Offscreen pictures of the painter with a painted icon and of the chooser, kept in
// the build folder.
#include "IconFixture.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <set>

namespace {
// Saves the form's picture and answers how many colours it shows.
size_t Capture(TForm* form, const char* name) {
    // The widget is rendered straight into an image, so this works without the window being
    // visible on a screen.
    QImage image = form->Widget()->grab().toImage();
    // A failed save is reported but does not stop the count, because EXPECT lets the function go
    // on to return a value.
    EXPECT_TRUE(image.save(QString(M63_BINARY_DIR) + "/" + name));
    std::set<QRgb> colours;
    // Only every third pixel in both directions is read, so the answer is a lower bound: a colour
    // lying only between the samples is missed. A 40 x 30 picture would give 14 x 10 = 140
    // samples.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}
} // namespace

TEST_F(IconFixture, PainterWithAPaintedIconDraws) {
    KQBitmap* picture = MakePicture(40, 30, clYellow, clRed);
    IconDrawForm->Picture = picture;
    IconDrawForm->Edit1->SetText("笑脸");
    // Registered before ShowModal, which does not return until the handler has set a modal result.
    dialogs.OnModal<TIconDrawForm>([](TIconDrawForm* f) {
        // A filled ellipse and a frame drawn with the mouse.
        f->SpeedButtonClick(f->SpeedButton11);
        f->SpeedButtonClick(f->SpeedButton12);
        f->GridMouseDown(f->GridImage, mbLeft, TShiftState(), 50 * 6, 4 * 6);
        f->GridMouseMove(f->GridImage, TShiftState(), 70 * 6, 20 * 6);
        f->GridMouseUp(f->GridImage, mbLeft, TShiftState(), 70 * 6, 20 * 6);
        f->SpeedButtonClick(f->SpeedButton16);
        f->GridMouseDown(f->GridImage, mbLeft, TShiftState(), 2 * 6, 2 * 6);
        f->GridMouseMove(f->GridImage, TShiftState(), 12 * 6, 8 * 6);
        f->GridMouseUp(f->GridImage, mbLeft, TShiftState(), 12 * 6, 8 * 6);
        f->SpeedButtonClick(f->SpeedButton3);
        EXPECT_GT(Capture(f, "codes-icon-painter.png"), 4u);
        // The strokes are to be dropped, so the flag is cleared before the form is closed with a
        // cancel.
        f->Modified = false;
        f->SetModalResult(mrCancel);
    });
    EXPECT_EQ(IconDrawForm->ShowModal(), mrCancel);
    // After a cancel the form must still hold the very same bitmap. The test owns it, so the
    // form's pointer is cleared before the delete and never dangles.
    EXPECT_EQ(IconDrawForm->Picture, picture);
    IconDrawForm->Picture = nullptr;
    delete picture;
}

TEST_F(IconFixture, ChooserWithThreeIconsDraws) {
    AddIcon("红色", MakePicture(40, 40, clRed, clYellow));
    AddIcon("绿色", MakePicture(20, 30, clLime));
    AddIcon("蓝色", MakePicture(30, 20, clBlue, clWhite));
    SelectIconForm->IconHandle = 0;
    dialogs.OnModal<TSelectIconForm>([](TSelectIconForm* f) {
        EXPECT_GT(Capture(f, "codes-icon-chooser.png"), 4u);
        // This click is what ends the modal loop; without it ShowModal below would not return.
        user::Click(f->BitBtn2);
    });
    EXPECT_EQ(SelectIconForm->ShowModal(), mrCancel);
}
