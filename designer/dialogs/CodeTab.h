// The code tab of the key dialogs: the grid, its row commands and the key
// settings, bound to each dialog's own controls.
#pragma once

#include "Baseset.h"

#include <vector>

class TButton;
class TCheckBox;
class TComboBox;
class TControl;
class TLabel;
class TStringGrid;

struct CodeTabControls {
    TStringGrid* Grid = nullptr;
    // The visible row commands (X10, learned IR, IR file, IR library, delay,
    // link, OBRU) and every add command (those and the hidden ones).
    std::vector<TControl*> VisibleCommands;
    std::vector<TControl*> AddCommands;
    TControl* Delete = nullptr;
    TControl* MoveUp = nullptr;
    TControl* MoveDown = nullptr;
    TControl* SaveMacro = nullptr;
    TLabel* KeyIdLabel = nullptr;
    TCheckBox* KeyIdCheck = nullptr;
    TComboBox* KeyIdCombo = nullptr;
    TLabel* LatchingLabel = nullptr;
    TCheckBox* LatchingCheck = nullptr;
    TLabel* GroupLabel = nullptr;
    TComboBox* GroupCombo = nullptr;
    TLabel* RepeatLabel = nullptr;
    TComboBox* RepeatCombo = nullptr; // null where the dialog has none
    TLabel* SemaphoreLabel = nullptr;
    TComboBox* SemaphoreCombo = nullptr;
    TLabel* KeyValueLabel = nullptr;
    TComboBox* KeyValueCombo = nullptr;
};

// Loads the rows and the key settings into the tab.
void FillCodeTab(TBaseSet* helper, const CodeTabControls& tab, EditCtlCode* rows);
// Key-ID-only switches the code commands off and the key-ID combo on.
void ApplyKeyIdOnly(TBaseSet* helper, const CodeTabControls& tab);
void RefreshCodeGrid(TBaseSet* helper, const CodeTabControls& tab, bool enable);

struct TRect;
// The grid's header row in the options' dialog colours, the text 2 pixels below the
// cell top, centred when it fits.
void DrawCodeGridHeader(TStringGrid* grid, int col, int row, const TRect& rect);
