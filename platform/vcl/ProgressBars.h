// The progress bar control.
#pragma once

#include "Controls.h"

// Wraps a Qt progress bar in a control that holds the range, position and step itself.
class QProgressBar;

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* AOwner);
    const char* ClassName() const override { return "TProgressBar"; }

    int Min() const { return min_; }
    void SetMin(int v);
    int Max() const { return max_; }
    void SetMax(int v);
    // Kept within Min..Max.
    int Position() const { return position_; }
    void SetPosition(int v);
    int Step() const { return step_; }
    void SetStep(int v) { step_ = v; }
    // Stops at the bounds: from 95 a step of 10 gives 100 in the default range, and a negative
    // step goes back.
    void StepIt() { SetPosition(position_ + step_); }
    bool Smooth() const { return smooth_; }
    void SetSmooth(bool v) { smooth_ = v; }

private:
    void Apply();
    // The control's own widget under its real type.
    QProgressBar* bar_;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int step_ = 10;
    bool smooth_ = false;
};
