// The up-down control: two arrow buttons that step a position, shown in the
// edit bound to it.
#pragma once

#include "Controls.h"

class QToolButton;

enum TUDBtnType { btNext, btPrev };
typedef std::function<void(TObject* Sender, TUDBtnType Button)> TUDClickEvent;
// AllowChange false keeps the position.
typedef std::function<void(TObject* Sender, bool& AllowChange)> TUDChangingEvent;

class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner);
    const char* ClassName() const override { return "TUpDown"; }

    // The bound control (a sibling that outlives the up-down); its text shows
    // the position from the binding on.
    TWinControl* Associate() const { return associate_; }
    void SetAssociate(TWinControl* control);
    int Min() const { return min_; }
    void SetMin(int v);
    int Max() const { return max_; }
    void SetMax(int v);
    int Increment() const { return increment_; }
    void SetIncrement(int v) { increment_ = v; }
    bool Wrap() const { return wrap_; }
    void SetWrap(bool v) { wrap_ = v; }
    // As the library reads it: the bound control's text as a number, kept in
    // Min..Max; the last position when the text is no number.
    int Position() const;
    // Kept in Min..Max; written into the bound control.
    void SetPosition(int v);

    // What a click on an arrow does: OnChanging, then the step, then OnClick.
    void ClickButton(TUDBtnType button);
    TUDChangingEvent OnChanging;
    TUDClickEvent OnClick;

private:
    int Clamp(int v) const;
    void ShowPosition();
    QToolButton* up_;
    QToolButton* down_;
    TWinControl* associate_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int increment_ = 1;
    bool wrap_ = false;
    mutable int position_ = 0;
};
