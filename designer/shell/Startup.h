// The program's start-up: the forms in their fixed order, and the run.
#pragma once

#include "AnsiString.h"
#include "Translations.h"

#include <vector>

// One form of the program: its class name and how it is created into its global.
struct StartupForm {
    const char* ClassName;
    void (*Create)();
};

// The forms in the order they are created, the main window first.
const std::vector<StartupForm>& StartupForms();
// Creates every form of the list into its global, in order.
void CreateStartupForms();
// The program entry: initialises the application, creates the forms, runs the
// message loop. An exception while the forms are created or one that leaves the
// run is shown in the exception box; the first ends the program.
int RunDesigner(int argc, char** argv);
