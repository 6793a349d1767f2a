/*
 * Scrolls a box by moving its child controls; hpos_ and vpos_ record how far they are shifted. The
 * bars, the mouse wheel and SetPosition all lead to Scrolled, which moves the children and then
 * the bar. UpdateScrollBars derives visibility and ranges from the children after each alignment.
 * The shared updating_ flag keeps moves made by this code from being taken for user input or
 * starting another recalculation.
 */
#include "ScrollBoxes.h"
#include "WidgetHost.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

int TControlScrollBar::Position() const {
    return horizontal_ ? box_->hpos_ : box_->vpos_;
}

void TControlScrollBar::SetPosition(int v) {
    QScrollBar* bar = horizontal_ ? box_->hbar_ : box_->vbar_;
    v = std::clamp(v, 0, std::max(0, bar->maximum()));
    box_->Scrolled(horizontal_, v);
}

int TControlScrollBar::Range() const {
    QScrollBar* bar = horizontal_ ? box_->hbar_ : box_->vbar_;
    // UpdateScrollBars sets the maximum to extent minus view and the page to the view, so the sum
    // is the content's extent: 35 + 85 = 120. Content that fits gives the view size instead.
    return bar->maximum() + bar->pageStep();
}

bool TControlScrollBar::IsScrollBarVisible() const {
    // isHidden tells whether the bar itself was hidden, so the answer holds even while the window
    // is not shown yet.
    return !(horizontal_ ? box_->hbar_ : box_->vbar_)->isHidden();
}

TScrollBox::TScrollBox(TComponent* AOwner)
    : TWinControl(AOwner, new vcl::PaintHost<QWidget>),
      hbar_(new QScrollBar(Qt::Horizontal, Widget())),
      vbar_(new QScrollBar(Qt::Vertical, Widget())) {
    hbar_->hide();
    vbar_->hide();
    SetBounds(0, 0, 185, 41);
    ApplyFont();
    QObject::connect(hbar_, &QScrollBar::valueChanged, hbar_, [this](int v) {
        if (!updating_)
            vcl::Dispatch([this, v] { Scrolled(true, v); });
    });
    QObject::connect(vbar_, &QScrollBar::valueChanged, vbar_, [this](int v) {
        if (!updating_)
            vcl::Dispatch([this, v] { Scrolled(false, v); });
    });
}

void TScrollBox::SetAutoScroll(bool v) {
    autoScroll_ = v;
    UpdateScrollBars();
}

void TScrollBox::ScrollBy(int dx, int dy) {
    bool saved = updating_;
    // Keeps the bars from being recalculated while only some children have moved. The old state is
    // put back, as Scrolled and others may nest.
    updating_ = true;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
    updating_ = saved;
}

void TScrollBox::Scrolled(bool horizontal, int value) {
    int& pos = horizontal ? hpos_ : vpos_;
    // Going from 30 to 50 gives -20: the children move left or up as the position grows.
    int delta = pos - value;
    if (delta == 0)
        return;
    pos = value;
    ScrollBy(horizontal ? delta : 0, horizontal ? 0 : delta);
    bool saved = updating_;
    updating_ = true;
    (horizontal ? hbar_ : vbar_)->setValue(value);
    updating_ = saved;
}

void TScrollBox::AdjustClientRect(int& left, int& top, int& right, int& bottom) const {
    if (!vbar_->isHidden())
        right -= vbar_->sizeHint().width();
    if (!hbar_->isHidden())
        bottom -= hbar_->sizeHint().height();
    (void)left;
    (void)top;
}

void TScrollBox::AlignControls() {
    // Must run first, since the extents are measured from the resulting places.
    TWinControl::AlignControls();
    UpdateScrollBars();
}

void TScrollBox::UpdateScrollBars() {
    if (updating_ || InDestroy())
        return;
    updating_ = true;
    int extentX = 0, extentY = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // Aligned controls take their size from the box, so they do not extend the content.
        if (!c->Visible() || c->Align() != alNone)
            continue;
        // Adding the position undoes the shift: a control placed at 50 with width 100, scrolled by
        // 30, has Left 20, and 20 + 100 + 30 is 150 again.
        extentX = std::max(extentX, c->Left() + c->Width() + hpos_);
        extentY = std::max(extentY, c->Top() + c->Height() + vpos_);
    }
    int w = ClientWidth(), h = ClientHeight();
    int vw = vbar_->sizeHint().width(), hh = hbar_->sizeHint().height();
    bool showH = false, showV = false;
    if (autoScroll_)
        for (int pass = 0; pass < 2; ++pass) {
            // Each bar takes room from the other, hence two passes. With a 100 x 100 area, bars of
            // 15 and extents 90 and 120, the first pass shows only the vertical bar; the second
            // finds 90 > 85 and shows both.
            showH = extentX > w - (showV ? vw : 0);
            showV = extentY > h - (showH ? hh : 0);
        }
    int viewW = w - (showV ? vw : 0), viewH = h - (showH ? hh : 0);
    hbar_->setGeometry(0, h - hh, std::max(0, viewW), hh);
    vbar_->setGeometry(w - vw, 0, vw, std::max(0, viewH));
    hbar_->setVisible(showH);
    vbar_->setVisible(showV);
    hbar_->setRange(0, std::max(0, extentX - viewW));
    hbar_->setPageStep(std::max(1, viewW));
    vbar_->setRange(0, std::max(0, extentY - viewH));
    vbar_->setPageStep(std::max(1, viewH));
    updating_ = false;
    // A position past the new range scrolls back.
    if (hpos_ > hbar_->maximum())
        Scrolled(true, hbar_->maximum());
    if (vpos_ > vbar_->maximum())
        Scrolled(false, vbar_->maximum());
    updating_ = true;
    hbar_->setValue(hpos_);
    vbar_->setValue(vpos_);
    updating_ = false;
}

bool TScrollBox::WidgetEvent(QObject* watched, QEvent* event) {
    if (watched == Widget() && event->type() == QEvent::Wheel && !vbar_->isHidden()) {
        // Qt reports 120 per wheel notch, positive away from the user, hence the minus below. With
        // a single step of 10, two notches towards the user add 60, and SetPosition clamps the
        // result.
        int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
        vert_.SetPosition(vpos_ - steps * std::max(1, vbar_->singleStep() * 3));
        return true;
    }
    return TWinControl::WidgetEvent(watched, event);
}
