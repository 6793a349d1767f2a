// The code tab of the key dialogs: the grid, its row commands and the key
// settings, bound to each dialog's own controls.
#pragma once

#include "Baseset.h"

#include <functional>
#include <vector>

class AnsiString;
class TButton;
class TCheckBox;
class TComboBox;
class TComponent;
class TControl;
class TLabel;
class TStringGrid;
class TWinControl;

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

// The code grid: three columns, the header row and one row, whole rows selected,
// rows 18 pixels high, a vertical scroll bar.
TStringGrid* MakeCodeGrid(TComponent* owner, TWinControl* parent, int x, int y, int w, int h);

// A grid command of the helper on the grid and the rows.
using CodeRowCommand = void (TBaseSet::*)(TStringGrid* grid, EditCtlCode* rows);
// Clicking the control runs the command, then `after` (when given); nothing while
// the dialog has no helper or no rows. Helper and rows are read at each click.
void WireCodeRowCommand(TControl* control, TBaseSet* const& helper, TStringGrid* grid,
                        EditCtlCode* const& rows, CodeRowCommand run,
                        std::function<void()> after = {});

// The items of the combo box from the text, the value chosen (the first item when
// the value is none of them).
void SelectChoice(TComboBox* combo, const AnsiString& items, const AnsiString& value);
