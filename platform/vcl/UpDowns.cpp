/*
 * Steps a bounded number with two stacked arrow buttons and mirrors it as text in an associated
 * control. While that text parses as a number it is the master: reading the position parses it
 * again and caches the clamped value, so a typed edit counts at the next click. Writing goes the
 * other way, clamping first and then replacing the text.
 */
#include "UpDowns.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {
    auto* layout = new QVBoxLayout(Widget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_ = new QToolButton(Widget());
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(Widget());
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    QObject::connect(up_, &QToolButton::clicked, [this] { ClickButton(btNext); });
    QObject::connect(down_, &QToolButton::clicked, [this] { ClickButton(btPrev); });
    SetTabStop(false);
    SetBounds(0, 0, 16, 24);
}

// std::clamp needs its bounds in order; sorting them lets the limits be set one at a time, as in
// SetMin(200) while max_ is still 100.
int TUpDown::Clamp(int v) const {
    return std::clamp(v, std::min(min_, max_), std::max(min_, max_));
}

void TUpDown::SetMin(int v) {
    min_ = v;
    position_ = Clamp(position_);
}

void TUpDown::SetMax(int v) {
    max_ = v;
    position_ = Clamp(position_);
}

void TUpDown::SetAssociate(TWinControl* control) {
    associate_ = control;
    ShowPosition();
}

int TUpDown::Position() const {
    if (associate_ != nullptr) {
        int v;
        if (TryStrToInt(associate_->Text().Trim(), v))
            position_ = Clamp(v);
    }
    return position_;
}

void TUpDown::SetPosition(int v) {
    position_ = Clamp(v);
    ShowPosition();
}

void TUpDown::ShowPosition() {
    if (associate_ != nullptr)
        associate_->SetText(IntToStr(position_));
}

void TUpDown::ClickButton(TUDBtnType button) {
    if (!Enabled())
        return;
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow)
        return;
    int p = Position();
    // At 100 in 0..100 with increment 1, btNext gives 101, which becomes 0 with wrap_ and 100
    // without.
    int next = p + (button == btNext ? increment_ : -increment_);
    if (next > max_)
        next = wrap_ ? min_ : max_;
    else if (next < min_)
        next = wrap_ ? max_ : min_;
    SetPosition(next);
    if (OnClick)
        OnClick(this, button);
}
