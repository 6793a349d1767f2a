// The screen and the mouse cursor: the application-wide cursor, the screen's
// size and the cursor's position.
#pragma once

#include "Controls.h"
#include "Types.h"

class TForm;

class TScreen : public TObject {
public:
    // A cursor other than crDefault shows over every window of the program.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    int Width() const;
    int Height() const;
    // The form that has the focus, or null.
    TForm* ActiveForm() const;

private:
    TCursor cursor_ = crDefault;
};

class TMouse : public TObject {
public:
    // In screen coordinates.
    TPoint CursorPos() const;
    void SetCursorPos(const TPoint& p);
};

extern TScreen* Screen;
extern TMouse* Mouse;

typedef TPoint POINT;
// The cursor's position in screen coordinates.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
