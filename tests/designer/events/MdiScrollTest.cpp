// A page window larger than the main window's client area, scrolled into view
// by dragging the client area's scroll bars.
#include "EventsFixture.h"
#include "MdiClient.h"

#include <QMdiArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {
class MdiScroll : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        // The small bounds are meant for a window in its normal state, so the state is set first.
        // The page is created afterwards, inside a client area already too small for it.
        MainForm->SetWindowState(wsNormal);
        MainForm->SetBounds(0, 0, 420, 360);
        real::Process();
        NewProjectWithPage();
    }

    // Drags the slider of a scroll bar to one end.
    static void DragSlider(QScrollBar* bar, bool toEnd) {
        // Filled in by hand because QScrollBar's own initStyleOption is protected. The style needs
        // the range, page step and position to work out where the slider lies.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                          QStyle::SC_ScrollBarSlider, bar);
        const QPoint from = slider.center();
        const bool across = bar->orientation() == Qt::Horizontal;
        // The last pixel of the bar, or its first: a bar 300 pixels wide gives 299 or 0. The
        // slider's center cannot get that far, so the drag overshoots and the value stops at its
        // maximum or minimum.
        const int far = toEnd ? (across ? bar->width() : bar->height()) - 1 : 0;
        real::Drag(bar, from, across ? QPoint(far, from.y()) : QPoint(from.x(), far));
        real::Process();
    }
};

TEST_F(MdiScroll, AWindowPastTheClientAreaIsScrolledIntoViewAndBack) {
    TSubForm* window = PageWindow();
    // Moves the window to the corner and keeps its size. The checks for 0 after scrolling back
    // rely on this start.
    window->SetBounds(0, 0, window->Width(), window->Height());
    real::Process();
    TMDIClient* client = MainForm->MDIClient();
    // The window must be larger in both directions, or one of the scroll bars dragged below would
    // have nothing to scroll.
    ASSERT_GT(window->Width(), client->ClientWidth());
    ASSERT_GT(window->Height(), client->ClientHeight());
    QScrollBar* across = client->Area()->horizontalScrollBar();
    QScrollBar* down = client->Area()->verticalScrollBar();
    ASSERT_TRUE(across->isVisible());
    ASSERT_TRUE(down->isVisible());
    // The client area is what the scroll bars leave.
    EXPECT_EQ(client->ClientWidth(), client->Area()->viewport()->width());
    EXPECT_EQ(client->ClientHeight(), client->Area()->viewport()->height());

    DragSlider(across, true);
    DragSlider(down, true);
    // The window's right and bottom edges are in view; it moved with the area.
    EXPECT_EQ(window->Left() + window->Width(), client->ClientWidth());
    // For example, a window 500 high in a client area 300 high ends with its Top at -200, and -200
    // + 500 = 300.
    EXPECT_EQ(window->Top() + window->Height(), client->ClientHeight());
    EXPECT_EQ(across->value(), across->maximum());
    EXPECT_EQ(down->value(), down->maximum());

    DragSlider(across, false);
    DragSlider(down, false);
    EXPECT_EQ(window->Left(), 0);
    EXPECT_EQ(window->Top(), 0);
    EXPECT_EQ(across->value(), across->minimum());
    EXPECT_EQ(down->value(), down->minimum());
}

TEST_F(MdiScroll, NoScrollBarWhileTheWindowsFit) {
    TSubForm* window = PageWindow();
    TMDIClient* client = MainForm->MDIClient();
    // What the main window needs around the client area. If that is 20 pixels and the page window
    // is 500 wide, the main window becomes 528 wide, which leaves the client area 508, 8 more than
    // the page window.
    const int aroundX = MainForm->Width() - client->Width();
    const int aroundY = MainForm->Height() - client->Height();
    MainForm->SetBounds(0, 0, window->Width() + aroundX + 8, window->Height() + aroundY + 8);
    // Put in the corner, since a window placed more than 8 pixels away from it would reach past
    // the client area and bring a scroll bar back.
    window->SetBounds(0, 0, window->Width(), window->Height());
    real::Process();
    EXPECT_FALSE(client->Area()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(client->Area()->verticalScrollBar()->isVisible());
    // With no vertical bar taking its share, the inner width equals the whole width.
    EXPECT_EQ(client->ClientWidth(), client->Width());
}
} // namespace
