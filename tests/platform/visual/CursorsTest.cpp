/*
 * Follows a picture on its way to becoming a control's cursor. It is registered under a name with
 * a transparent colour and a hot spot, LoadCursor turns the name into a handle, the handle is put
 * in a numbered slot of Screen, and a control set to that number shows it as a Qt bitmap cursor.
 * Registered names and Screen's slots outlast a single test, so the tests use different names.
 */
#include "GraphicControls.h"
#include "Graphics.h"
#include "Screen.h"

#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// A 16 x 16 cursor picture: a black square on a ground of the transparent colour.
void RegisterSquare(const char* name, TColor ground) {
    TBitmap b;
    b.SetSize(16, 16);
    b.Canvas()->Brush()->SetColor(ground);
    b.Canvas()->FillRect(TRect(0, 0, 16, 16));
    b.Canvas()->Brush()->SetColor(clBlack);
    // The square covers 4 to 7 in both directions, so pixel (5, 5) is black and (0, 0) is ground;
    // the slot test reads these two points.
    b.Canvas()->FillRect(TRect(4, 4, 8, 8));
    vcl::RegisterCursorResource(name, &b, ground, 5, 6);
}
} // namespace

TEST(Cursors, NamedResourcesLoadAndUnknownNamesGiveNone) {
    RegisterSquare("TESTSQUARE", clFuchsia);
    HCURSOR square = LoadCursor(HInstance, "TESTSQUARE");
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(LoadCursor(HInstance, "TESTSQUARE"), square);
    EXPECT_EQ(LoadCursor(HInstance, "NOSUCHCURSOR"), nullptr);
    EXPECT_EQ(LoadCursor(HInstance, nullptr), nullptr);
    // Registering again keeps the handle.
    RegisterSquare("TESTSQUARE", clAqua);
    EXPECT_EQ(LoadCursor(HInstance, "TESTSQUARE"), square);
}

TEST(Cursors, AControlShowsThePictureOfItsCustomSlot) {
    RegisterSquare("TESTSLOT", clFuchsia);
    Screen->SetCursors(7, LoadCursor(HInstance, "TESTSLOT"));
    EXPECT_EQ(Screen->Cursors(7), LoadCursor(HInstance, "TESTSLOT"));
    // Slots are positive; the built-in cursors have none.
    Screen->SetCursors(crCross, LoadCursor(HInstance, "TESTSLOT"));
    EXPECT_EQ(Screen->Cursors(crCross), nullptr);

    TImage image(nullptr);
    image.SetCursor(7);
    const QCursor shown = image.Widget()->cursor();
    EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
    EXPECT_EQ(shown.hotSpot(), QPoint(5, 6));
    const QImage picture = shown.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(16, 16));
    // The ground was fuchsia, the colour registered as transparent, so it must arrive with alpha
    // 0.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(picture.pixel(5, 5), qRgb(0, 0, 0));

    // An empty slot and the built-in cursors show their system shapes.
    Screen->SetCursors(7, nullptr);
    EXPECT_EQ(Screen->Cursors(7), nullptr);
    // Set again so that the control looks the slot up anew; whether emptying a slot alone changes
    // a cursor already shown is not tested here.
    image.SetCursor(7);
    EXPECT_EQ(image.Widget()->cursor().shape(), Qt::ArrowCursor);
    image.SetCursor(crCross);
    EXPECT_EQ(image.Widget()->cursor().shape(), Qt::CrossCursor);
}
