// The colour dialogs of the environment block by project type. The main window
// fills the slots; the project file reader picks the one of the file's type.
#pragma once

#include <cstdint>

class TComponent;

struct ColorDialogSlots {
    TComponent* Palette = nullptr;  // monochrome projects
    TComponent* Standard = nullptr; // 4096-colour projects
    TComponent* Color64K = nullptr; // 65536-colour projects
};

extern ColorDialogSlots EnvironmentColorDialogs;

// The dialog for a project type (4, 5, 6); none for any other type.
TComponent* ColorDialogOfType(uint8_t projectType);
