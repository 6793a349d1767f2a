#include "Timers.h"
#include "Forms.h"

#include <QTimer>
#include <climits>

TTimer::TTimer(TObject*) : timer_(new QTimer) {
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Fire(); });
    UpdateTimer();
}

TTimer::~TTimer() {
    timer_->stop();
    // Qt allows deleting the sender from inside its own timeout signal.
    delete timer_;
}

void TTimer::SetEnabled(bool value) {
    if (value == enabled_)
        return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned milliseconds) {
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    timer_->stop();
    if (enabled_ && interval_ != 0)
        timer_->start(interval_ > static_cast<unsigned>(INT_MAX) ? INT_MAX
                                                                 : static_cast<int>(interval_));
}

void TTimer::Fire() {
    if (!OnTimer)
        return;
    // The handler may free this timer or replace OnTimer: call a copy and
    // touch nothing of the object afterwards.
    TNotifyEvent handler = OnTimer;
    try {
        handler(this);
    } catch (const std::exception& e) {
        Application->ShowException(e);
    } catch (...) {
    }
}
