#include "UpDowns.h"

#include "StdCtrls.h"
#include "SysUtils.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {
    auto* layout = new QVBoxLayout(Widget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(Widget());
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(Widget());
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
    }
    QObject::connect(up, &QToolButton::clicked, [this] { Click(btNext); });
    QObject::connect(down, &QToolButton::clicked, [this] { Click(btPrev); });
    SetTabStop(false);
    SetBounds(0, 0, 15, 21);
}

void TUpDown::SetPosition(int v) {
    position_ = std::clamp(v, min_, std::max(min_, max_));
    ShowInAssociate();
}

void TUpDown::SetAssociate(TEdit* edit) {
    associate_ = edit;
    ShowInAssociate();
}

void TUpDown::ShowInAssociate() {
    if (associate_ != nullptr)
        associate_->SetText(IntToStr(position_));
}

void TUpDown::Click(TUDBtnType button) {
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow)
        return;
    int next = position_ + (button == btNext ? increment_ : -increment_);
    if (next > max_)
        next = wrap_ ? min_ : max_;
    if (next < min_)
        next = wrap_ ? max_ : min_;
    SetPosition(next);
    if (OnClick)
        OnClick(this, button);
}
