// The class library's TTimer (its ExtCtrls unit), over QTimer.
#pragma once

#include "Classes.h"

class QTimer;

// Fires OnTimer every Interval milliseconds while Enabled, through the Qt
// event loop of the thread that created it (the GUI thread). Setting Enabled
// or Interval restarts the count.
class TTimer : public TObject {
public:
    explicit TTimer(TObject* owner = nullptr);
    ~TTimer() override;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned milliseconds);

    TNotifyEvent OnTimer;

private:
    void UpdateTimer();
    void Fire();

    QTimer* timer_;
    bool enabled_ = true;
    unsigned interval_ = 1000;
};
