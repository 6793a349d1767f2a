#include "Splitters.h"
#include "WidgetHost.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner, new vcl::PaintHost<QWidget>) {
    SetBounds(0, 0, 3, 100);
    SetAlign(alLeft);
    SetCursor(crHSplit);
}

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
    if (Parent() != nullptr)
        Parent()->AlignControls();
}

bool TSplitter::WidgetEvent(QObject* watched, QEvent* event) {
    if (watched == Widget()) {
        bool horizontal = Align() == alLeft || Align() == alRight;
        auto pos = [&](QEvent* e) {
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
                    dragStart_ = p;
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            if (dragging_) {
                dragging_ = false;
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
