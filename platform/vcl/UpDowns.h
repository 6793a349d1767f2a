// The up-down control: two arrow buttons stepping a position, shown in the edit
// it is bound to.
#pragma once

#include "Controls.h"

#include <functional>

class TEdit;

// AllowChange false keeps the position.
typedef std::function<void(TObject* Sender, bool& AllowChange)> TUDChangingEvent;

enum TUDBtnType { btNext, btPrev };

class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner);
    const char* ClassName() const override { return "TUpDown"; }

    int Min() const { return min_; }
    void SetMin(int v) { min_ = v; }
    int Max() const { return max_; }
    void SetMax(int v) { max_ = v; }
    int Position() const { return position_; }
    // Sets the position (kept within Min..Max) and the bound edit's text.
    void SetPosition(int v);
    bool Wrap() const { return wrap_; }
    void SetWrap(bool v) { wrap_ = v; }
    int Increment() const { return increment_; }
    void SetIncrement(int v) { increment_ = v; }
    TEdit* Associate() const { return associate_; }
    void SetAssociate(TEdit* edit);

    // What a click on an arrow does: OnChanging, then the step, then OnClick.
    void Click(TUDBtnType button);

    TUDChangingEvent OnChanging;
    std::function<void(TObject* Sender, TUDBtnType Button)> OnClick;

private:
    void ShowInAssociate();
    TEdit* associate_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int increment_ = 1;
    bool wrap_ = false;
};
