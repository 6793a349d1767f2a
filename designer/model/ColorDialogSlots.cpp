/*
 * Maps a project type to its colour dialog slot; an unfilled slot gives null, like an unknown
 * type.
 */
#include "ColorDialogSlots.h"

ColorDialogSlots EnvironmentColorDialogs;

TComponent* ColorDialogOfType(uint8_t projectType) {
    switch (projectType) {
    case 4:
        return EnvironmentColorDialogs.Palette;
    case 5:
        return EnvironmentColorDialogs.Standard;
    case 6:
        return EnvironmentColorDialogs.Color64K;
    default:
        return nullptr;
    }
}
