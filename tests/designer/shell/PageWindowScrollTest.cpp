// A page window larger than the main window's client area, scrolled into view
// the way a person does it.
#include "MdiClient.h"
#include "PageFixture.h"
#include "Subwin.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {
class PageWindowScroll : public PageFixture {
protected:
    // The main window is made small on purpose, so that a page window does not fit its client
    // area. Events are processed after Show because sizes and scroll bars settle only then.
    void SetUp() override {
        PageFixture::SetUp();
        MainForm->SetWindowState(wsNormal);
        MainForm->SetBounds(0, 0, 420, 360);
        MainForm->Show();
        QCoreApplication::processEvents();
    }

    // Presses the slider of a scroll bar, drags it to one end and lets it go.
    static void DragSlider(QScrollBar* bar, bool toEnd) {
        // Filled in by hand since the scroll bar's own initStyleOption is protected. The style
        // needs range, position and page step to tell where the slider lies.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.upsideDown = bar->invertedAppearance();
        const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                          QStyle::SC_ScrollBarSlider, bar);
        const QPoint from = slider.center();
        // The last pixel along the bar's own axis, or 0 for the start: a bar 300 wide is dragged
        // to x 299.
        const int far =
            toEnd ? (bar->orientation() == Qt::Horizontal ? bar->width() : bar->height()) - 1 : 0;
        const QPoint to =
            bar->orientation() == Qt::Horizontal ? QPoint(far, from.y()) : QPoint(from.x(), far);
        // sendEvent delivers at once, so the event may live on the stack.
        auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QApplication::sendEvent(bar, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // A stop half way makes it a drag with steps, as a hand would do it, instead of a single
        // jump.
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        // The button list is empty on release, because the left button is already up at that
        // moment.
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        QCoreApplication::processEvents();
    }
};

TEST_F(PageWindowScroll, AWindowPastTheClientAreaIsScrolledIntoView) {
    TSubForm* window = static_cast<VisibleObjectBaseClassV0100*>(page)->PageWindow;
    ASSERT_NE(window, nullptr);
    window->Show();
    window->SetBounds(0, 0, window->Width(), window->Height());
    QCoreApplication::processEvents();
    TMDIClient* client = MainForm->MDIClient();
    // Preconditions: without a window larger than the client in both directions there would be
    // nothing to scroll.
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
    EXPECT_EQ(window->Top() + window->Height(), client->ClientHeight());
    EXPECT_LT(window->Left(), 0);
    EXPECT_LT(window->Top(), 0);
    EXPECT_EQ(across->value(), across->maximum());
    EXPECT_EQ(down->value(), down->maximum());

    // And back to where it started.
    DragSlider(across, false);
    DragSlider(down, false);
    EXPECT_EQ(window->Left(), 0);
    EXPECT_EQ(window->Top(), 0);
    EXPECT_EQ(across->value(), across->minimum());
}

TEST_F(PageWindowScroll, NoScrollBarWhileTheWindowsFit) {
    TSubForm* window = static_cast<VisibleObjectBaseClassV0100*>(page)->PageWindow;
    ASSERT_NE(window, nullptr);
    TMDIClient* client = MainForm->MDIClient();
    // What the main window needs around its MDI client. Adding it and 8 spare pixels to the page
    // window's size gives a client in which the window fits.
    const int aroundX = MainForm->Width() - client->Width();
    const int aroundY = MainForm->Height() - client->Height();
    MainForm->SetBounds(0, 0, window->Width() + aroundX + 8, window->Height() + aroundY + 8);
    window->Show();
    window->SetBounds(0, 0, window->Width(), window->Height());
    QCoreApplication::processEvents();
    EXPECT_FALSE(client->Area()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(client->Area()->verticalScrollBar()->isVisible());
    // With no scroll bar taking room, client width and full width are equal.
    EXPECT_EQ(client->ClientWidth(), client->Width());
}
} // namespace
