// The script tool's start-up: its forms in their fixed order, and the run.
#pragma once

#include <vector>

// One form of the program: its class name and how it is created into its global.
struct ScriptStartupForm {
    const char* ClassName;
    void (*Create)();
};

// The forms in the order they are created, the main window first.
const std::vector<ScriptStartupForm>& ScriptStartupForms();
// Creates every form of the list into its global, in order.
void CreateScriptForms();
// Initialises the application with its title and Qt's Chinese texts, then
// creates the forms.
void StartScriptTool(int& argc, char** argv);
// The program entry: initialises the application, creates the forms and runs
// the message loop. An exception while the forms are created or one that
// leaves the run is shown in the exception box; the first ends the program.
int RunScriptTool(int argc, char** argv);
