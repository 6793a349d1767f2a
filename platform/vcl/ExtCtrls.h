// Panels. (Group boxes are standard controls; StdCtrls.h comes along.)
#pragma once

#include "Controls.h"
#include "StdCtrls.h"
#include "GraphicControls.h"

// Any value but bvNone takes up the bevel width on each side. bvLowered puts the shadow at the top
// and left; the others put the highlight there.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
// Plain ints, so the range is kept by the setters: bevels are raised to at least 1, borders to at
// least 0.
typedef int TBevelWidth;
typedef int TBorderWidth;

// A container that fills its colour, draws its bevels and shows its caption.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    const char* ClassName() const override { return "TPanel"; }

    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut v);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut v);
    TBevelWidth BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(TBevelWidth v);
    TBorderWidth BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(TBorderWidth v);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);

protected:
    void SetTextRaw(const AnsiString& s) override;
    void ApplyColor() override;
    void WidgetPainted(QPaintEvent* event) override;
    void AdjustClientRect(int& left, int& top, int& right, int& bottom) const override;

private:
    // Pixels taken by border and bevels on one side; the client area loses this much at all four.
    int FrameWidth() const;
    // These defaults give a raised frame one pixel wide and a centred caption.
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    TBevelWidth bevelWidth_ = 1;
    TBorderWidth borderWidth_ = 0;
    TBorderStyle borderStyle_ = bsNone;
    TAlignment alignment_ = taCenter;
};
