// The application object.
#pragma once

#include "AnsiString.h"
#include "SysUtils.h"
#include "../win32/WinTypes.h"

#include <exception>

class TApplication {
public:
    // Shows a message box and returns IDOK, IDCANCEL, IDYES, IDNO ... as Windows does.
    // Callable from any thread; the box is shown on the GUI thread.
    int MessageBox(const AnsiString& text, const AnsiString& caption, int flags = MB_OK);
    // The standard exception box.
    void ShowException(const std::exception& e);
    void ProcessMessages();

    AnsiString Title = "m63";
};

extern TApplication* Application;

void ShowMessage(const AnsiString& msg);
