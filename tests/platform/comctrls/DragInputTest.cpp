// What drags in tree and list views rely on: pictures of an image list drawn onto a
// canvas, and a held button moving over a view that reaches the program's handler
// without moving the view's selection.
#include "ComCtrls.h"
#include "Forms.h"
#include "Graphics.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Delivers the event to w at once, then runs the event queue, so follow-up work that was posted is
// done before the caller's next expectation. p is in w's own coordinates. held is the state after
// the event: a press passes its button in both arguments, a release has it gone from held, and a
// move passes NoButton with the button still in held.
void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    QCoreApplication::processEvents();
}

} // namespace

TEST(ImageList, DrawPutsThePictureOnTheCanvasLeavingItsTransparentPixels) {
    TImageList images(nullptr);
    images.SetWidth(4);
    images.SetHeight(4);
    // Red with a white (masked) column at x 0.
    TBitmap picture;
    picture.SetSize(4, 4);
    picture.Canvas()->Brush()->SetColor(clRed);
    picture.Canvas()->FillRect(TRect(0, 0, 4, 4));
    picture.Canvas()->Brush()->SetColor(clWhite);
    picture.Canvas()->FillRect(TRect(0, 0, 1, 4));
    // White is the mask colour, so column 0 becomes transparent and columns 1 to 3 stay red.
    images.AddMasked(&picture, clWhite);

    TBitmap target;
    target.SetSize(10, 10);
    target.Canvas()->Brush()->SetColor(clBlue);
    target.Canvas()->FillRect(TRect(0, 0, 10, 10));
    int changes = 0;
    // Set after the blue fill, so the count covers the drawing of the picture alone.
    target.Canvas()->OnChange = [&changes](TObject*) { ++changes; };
    // At (3, 2) the 4 by 4 picture covers x 3 to 6 and y 2 to 5. That makes (6, 5) its last red
    // corner, while (7, 5) and (4, 6) lie just outside.
    images.Draw(target.Canvas(), 3, 2, 0);
    EXPECT_GT(changes, 0);
    struct Case {
        int x, y;
        TColor colour;
    } cases[] = {
        {3, 2, clBlue}, // the masked column
        {4, 2, clRed},  {6, 5, clRed}, {7, 5, clBlue}, {4, 6, clBlue}, {2, 3, clBlue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<TColor>(target.Canvas()->Pixels[c.x][c.y]), c.colour)
            << c.x << "," << c.y;

    // Outside the list nothing is drawn.
    images.Draw(target.Canvas(), 0, 0, 1);
    // The list holds one picture, so index 1 is just past its end and -1 just before its start. A
    // null canvas has to be accepted as well.
    images.Draw(target.Canvas(), 0, 0, -1);
    images.Draw(nullptr, 0, 0, 0);
    // Column 0 of the picture is transparent and would stay blue even if it had been drawn, so the
    // check looks at x 1, which would have turned red.
    EXPECT_EQ(static_cast<TColor>(target.Canvas()->Pixels[1][1]), clBlue);
}

TEST(TreeView, AHeldButtonMovesOverNodesWithoutMovingTheSelection) {
    TForm form(nullptr);
    auto* tree = new TTreeView(&form);
    tree->SetParent(&form);
    form.SetBounds(0, 0, 300, 300);
    tree->SetBounds(0, 0, 300, 300);
    TTreeNode* a = tree->Items()->AddChild(nullptr, "a");
    TTreeNode* b = tree->Items()->AddChild(nullptr, "b");
    form.Show();
    // The item rectangles read below depend on the layout, which is settled once the pending show
    // and resize events have run.
    QCoreApplication::processEvents();
    auto* widget = static_cast<QTreeWidget*>(tree->Widget());
    // In a Qt item view the viewport receives the mouse events, and visualItemRect answers in
    // viewport coordinates, so the points can be sent there unchanged.
    QWidget* viewport = widget->viewport();
    const QPoint onA = widget->visualItemRect(widget->topLevelItem(0)).center();
    const QPoint onB = widget->visualItemRect(widget->topLevelItem(1)).center();

    int moves = 0;
    TPoint last;
    TShiftState lastShift;
    tree->OnMouseMove = [&](TObject*, TShiftState shift, int x, int y) {
        ++moves;
        last = TPoint(x, y);
        lastShift = shift;
    };
    Send(viewport, QEvent::MouseButtonPress, onA, Qt::LeftButton, Qt::LeftButton);
    // Stops the test here on failure: without a selected, the later checks that it stays selected
    // would mean nothing.
    ASSERT_EQ(tree->Selected(), a);
    // Qt's item views by default let the selection follow a drag with the left button held. Here
    // the move may only reach OnMouseMove.
    Send(viewport, QEvent::MouseMove, onB, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(moves, 1);
    // The handler gets coordinates of the whole control, so the viewport's offset inside the
    // widget has to be added before comparing.
    const QPoint inTree = viewport->mapTo(widget, onB);
    EXPECT_EQ(last, TPoint(inTree.x(), inTree.y()));
    EXPECT_TRUE(lastShift.Contains(ssLeft));
    EXPECT_EQ(tree->Selected(), a);
    Send(viewport, QEvent::MouseButtonRelease, onB, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tree->Selected(), a);
    // A press still selects.
    Send(viewport, QEvent::MouseButtonPress, onB, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(tree->Selected(), b);
    Send(viewport, QEvent::MouseButtonRelease, onB, Qt::LeftButton, Qt::NoButton);
}

TEST(ListView, AHeldButtonMovesOverItemsWithoutMovingTheSelection) {
    TForm form(nullptr);
    auto* list = new TListView(&form);
    list->SetParent(&form);
    form.SetBounds(0, 0, 300, 300);
    list->SetBounds(0, 0, 300, 300);
    list->SetViewStyle(vsIcon);
    TListItem* first = list->Items()->Add();
    first->SetCaption("first");
    TListItem* second = list->Items()->Add();
    second->SetCaption("second");
    form.Show();
    QCoreApplication::processEvents();
    // The cast is unchecked and relies on the icon style being shown by a QListWidget.
    auto* widget = static_cast<QListWidget*>(list->Widget());
    QWidget* viewport = widget->viewport();
    const QPoint onFirst = widget->visualItemRect(widget->item(0)).center();
    const QPoint onSecond = widget->visualItemRect(widget->item(1)).center();
    // If both items had the same centre, the move would never leave the first one and the test
    // would prove nothing.
    ASSERT_NE(onFirst, onSecond);

    int moves = 0;
    list->OnMouseMove = [&moves](TObject*, TShiftState, int, int) { ++moves; };
    Send(viewport, QEvent::MouseButtonPress, onFirst, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(list->Selected(), first);
    Send(viewport, QEvent::MouseMove, onSecond, Qt::NoButton, Qt::LeftButton);
    // Exactly one call: the event must neither be swallowed by the view nor be reported twice.
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(list->Selected(), first);
    Send(viewport, QEvent::MouseButtonRelease, onSecond, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(list->Selected(), first);
}
