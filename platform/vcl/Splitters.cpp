/*
 * Lets the user resize the control beside a thin bar by dragging the bar. Mouse events reach the
 * bar directly or from the Grip, a sibling widget laid over it that passes them on in the bar's
 * coordinates. WidgetEvent turns them into deltas, MoveBy resizes the neighbour that FindControl
 * picks by touching edges, and the parent's layout pass then brings the bar along. The same
 * WidgetEvent calls PlaceGrip whenever the bar moves, shows, hides or changes parent, so that the
 * strip follows it.
 */
#include "Splitters.h"
#include "WidgetHost.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

namespace {
// Pixels beside the bar, on either side, that take a press as the bar does.
constexpr int GripReach = 2;
} // namespace

// An invisible strip over the bar and a few pixels on both sides of it, so that a
// press need not hit the thin bar itself; its mouse events go on to the bar. It
// changes no layout: the panes keep the pixels under it.
class TSplitter::Grip : public QWidget {
public:
    // The filter on the parent is what lets eventFilter see controls being added beside the grip.
    Grip(QWidget* bar, QWidget* parent) : QWidget(parent), bar_(bar) {
        parent->installEventFilter(this);
    }

protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            // The grip can outlive the bar, since both are children of the parent; its mouse
            // events are then swallowed.
            if (bar_.isNull())
                return true;
            auto* me = static_cast<QMouseEvent*>(e);
            // Grip and bar share a parent, so the difference of their positions converts between
            // them: with the grip at x 98 and the bar at 100, a press at 1 becomes -1 on the bar.
            // The global position is passed unchanged, and the drag is measured from that.
            const QPointF at = me->position() + QPointF(pos() - bar_->pos());
            QMouseEvent onBar(me->type(), at, me->scenePosition(), me->globalPosition(),
                              me->button(), me->buttons(), me->modifiers(), me->source(),
                              me->pointingDevice());
            onBar.setTimestamp(me->timestamp());
            QCoreApplication::sendEvent(bar_, &onBar);
            return true;
        }
        default:
            return QWidget::event(e);
        }
    }
    // Controls made later stack above it: it goes back on top.
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The parent also reports the grip's own arrival, which needs no raise.
        if (watched == parent() && e->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(e)->child() != this && !isHidden())
            raise();
        return false;
    }

private:
    QPointer<QWidget> bar_;
};

TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner, new vcl::PaintHost<QWidget>) {
    SetBounds(0, 0, 3, 100);
    SetAlign(alLeft);
    SetCursor(crHSplit);
}

TSplitter::~TSplitter() {
    // The grip is a child of the parent's widget, not of the bar, so it would stay behind. If the
    // parent has already deleted it, the pointer is null and nothing happens.
    delete grip_.data();
}

void TSplitter::PlaceGrip() {
    QWidget* bar = Widget();
    QWidget* parent = bar->parentWidget();
    if (parent == nullptr || InDestroy()) {
        delete grip_.data();
        return;
    }
    // A grip filters the events of the parent it was made for, so a new parent needs a new grip.
    if (grip_.isNull() || grip_->parentWidget() != parent) {
        delete grip_.data();
        grip_ = new Grip(bar, parent);
    }
    const bool horizontal = Align() == alLeft || Align() == alRight;
    // A 3 pixel wide vertical bar at x 100 gets a grip from x 98, 7 pixels wide.
    const QRect at = bar->geometry();
    grip_->setGeometry(horizontal ? at.adjusted(-GripReach, 0, GripReach, 0)
                                  : at.adjusted(0, -GripReach, 0, GripReach));
    grip_->setCursor(horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    // Follows the bar's own hidden flag instead of isVisible, so a bar in a parent not yet shown
    // has a grip that appears with it.
    grip_->setVisible(!bar->isHidden());
    grip_->raise();
}

// Edges must meet exactly: for alLeft, a control with Left 0 and Width 100 matches a splitter at
// Left 100. The first match in the parent's order wins; null when nothing touches.
TControl* TSplitter::FindControl() const {
    TWinControl* p = Parent();
    if (p == nullptr)
        return nullptr;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        switch (Align()) {
        case alLeft:
            if (c->Left() + c->Width() == Left())
                return c;
            break;
        case alRight:
            if (c->Left() == Left() + Width())
                return c;
            break;
        case alTop:
            if (c->Top() + c->Height() == Top())
                return c;
            break;
        case alBottom:
            if (c->Top() == Top() + Height())
                return c;
            break;
        default:
            break;
        }
    }
    return nullptr;
}

// A positive delta goes right or down, so a control aligned right or bottom shrinks by it: width
// 200 and delta 10 give 190. With MinSize 30, width 50 and delta -40 give 30.
void TSplitter::MoveBy(int delta) {
    TControl* c = FindControl();
    if (c == nullptr || delta == 0)
        return;
    switch (Align()) {
    case alLeft:
        c->SetWidth(std::max(minSize_, c->Width() + delta));
        break;
    case alRight:
        c->SetWidth(std::max(minSize_, c->Width() - delta));
        break;
    case alTop:
        c->SetHeight(std::max(minSize_, c->Height() + delta));
        break;
    case alBottom:
        c->SetHeight(std::max(minSize_, c->Height() - delta));
        break;
    default:
        return;
    }
    // Only the neighbour has changed so far; this pass moves the bar to its new edge.
    if (Parent() != nullptr)
        Parent()->AlignControls();
}

bool TSplitter::WidgetEvent(QObject* watched, QEvent* event) {
    if (watched == Widget()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            PlaceGrip();
            break;
        default:
            break;
        }
        bool horizontal = Align() == alLeft || Align() == alRight;
        auto pos = [&](QEvent* e) {
            // Global coordinates, because the bar moves under the mouse during the drag and local
            // ones would shift with it.
            QPointF g = static_cast<QMouseEvent*>(e)->globalPosition();
            return horizontal ? static_cast<int>(g.x()) : static_cast<int>(g.y());
        };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                dragging_ = true;
                dragStart_ = pos(event);
            }
            break;
        case QEvent::MouseMove:
            if (dragging_) {
                int p = pos(event);
                int delta = p - dragStart_;
                if (delta != 0) {
                    vcl::Dispatch([&] { MoveBy(delta); });
                    // Each move counts from the previous one: a press at 300 followed by 305 and
                    // 309 gives deltas of 5 and 4.
                    dragStart_ = p;
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            if (dragging_) {
                dragging_ = false;
                // Runs once at the release, not during the drag, and also after a press that moved
                // nothing.
                if (OnMoved)
                    vcl::Dispatch([this] { OnMoved(this); });
            }
            break;
        default:
            break;
        }
    }
    return TControl::WidgetEvent(watched, event);
}
