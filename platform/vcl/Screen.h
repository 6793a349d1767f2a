// The screen and the mouse cursor: the application-wide cursor, the screen's
// size and the cursor's position.
#pragma once

#include "Controls.h"
#include "Types.h"
#include "../win32/LibraryLoader.h"

class TBitmap;
class TForm;

// A cursor picture: one the program registered by name, or a slot's content.
typedef struct vcl_CursorPicture* HCURSOR;

class TScreen : public TObject {
public:
    // A cursor other than crDefault shows over every window of the program.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    int Width() const;
    int Height() const;
    // The form that has the focus, or null.
    TForm* ActiveForm() const;
    // Custom cursor slots (positive indices); a control whose Cursor is a filled
    // slot shows that picture. Null for an empty slot or a built-in index.
    HCURSOR Cursors(int index) const;
    void SetCursors(int index, HCURSOR cursor);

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

// The program's own module, for loading its resources.
extern HINSTANCE HInstance;
// The program's cursor of that resource name; null when it has none.
HCURSOR LoadCursor(HINSTANCE instance, const char* name);

namespace vcl {
// Makes a cursor resource of the program: the picture with the pixels of the
// transparent colour left out, its hot spot at (hotX, hotY).
void RegisterCursorResource(const char* name, TBitmap* picture, TColor transparent, int hotX,
                            int hotY);
} // namespace vcl
