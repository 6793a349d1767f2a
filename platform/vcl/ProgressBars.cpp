/*
 * Holds range and position and hands both to a Qt progress bar after each change.
 */
#include "ProgressBars.h"

#include <QProgressBar>
#include <algorithm>

TProgressBar::TProgressBar(TComponent* AOwner)
    : TWinControl(AOwner, new QProgressBar), bar_(static_cast<QProgressBar*>(Widget())) {
    bar_->setTextVisible(false);
    bar_->setFocusPolicy(Qt::NoFocus);
    SetTabStop(false);
    SetBounds(0, 0, 150, 16);
    Apply();
}

void TProgressBar::SetMin(int v) {
    min_ = v;
    // The other bound gives way, as clamp needs min_ <= max_: SetMin(120) on 0..100 gives 120..120
    // and position 120.
    max_ = std::max(max_, min_);
    SetPosition(position_);
}

void TProgressBar::SetMax(int v) {
    max_ = v;
    min_ = std::min(min_, max_);
    SetPosition(position_);
}

void TProgressBar::SetPosition(int v) {
    position_ = std::clamp(v, min_, max_);
    Apply();
}

void TProgressBar::Apply() {
    bar_->setRange(min_, max_);
    bar_->setValue(position_);
}
