// The scroll box: a container whose controls scroll when they do not fit.
#pragma once

#include "Controls.h"

class QScrollBar;
class TScrollBox;

// One scroll bar of a scroll box. Range is the extent of the controls.
class TControlScrollBar {
public:
    int Position() const;
    // Scrolls the controls so that this position is at the top or left edge.
    void SetPosition(int v);
    int Range() const;
    bool IsScrollBarVisible() const;

private:
    friend class TScrollBox;
    TControlScrollBar(TScrollBox* box, bool horizontal) : box_(box), horizontal_(horizontal) {}
    TScrollBox* box_;
    bool horizontal_;
};

// The controls keep their positions relative to the visible area, as in the
// library: scrolling moves them.
class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TComponent* AOwner);
    const char* ClassName() const override { return "TScrollBox"; }

    TControlScrollBar* HorzScrollBar() { return &horz_; }
    TControlScrollBar* VertScrollBar() { return &vert_; }
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool v);
    // Moves the controls by dx, dy.
    void ScrollBy(int dx, int dy);
    // Recomputes the ranges and the scroll bars.
    void UpdateScrollBars();
    void AlignControls() override;

protected:
    bool ArrangesAllControls() const override { return true; }
    void AdjustClientRect(int& left, int& top, int& right, int& bottom) const override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;

private:
    friend class TControlScrollBar;
    void Scrolled(bool horizontal, int value);
    QScrollBar* hbar_;
    QScrollBar* vbar_;
    TControlScrollBar horz_{this, true};
    TControlScrollBar vert_{this, false};
    int hpos_ = 0;
    int vpos_ = 0;
    bool autoScroll_ = true;
    bool updating_ = false;
};
