// What the container dialogs share: the key under a point of the panel picture,
// the check of a key container's children, the filling of mapped controls, the
// dialog colours and the fitting of a two-column property grid.
#pragma once

#include "Baseset.h"

#include <vector>

class AllProjectObjectBaseClassV0100;
class TComboBox;
class TEdit;
class TForm;
class TLabel;
class TStringGrid;

// Index of the first key whose rectangle holds (x, y) (Left <= x < Left + Width,
// Top <= y < Top + Height); -1 when none does.
int FindKeyAt(const std::vector<AllProjectObjectBaseClassV0100*>& keys, int x, int y);

// The container's children when they are, in order, `types` (and possibly more);
// otherwise the internal-error warning with `method`, and an empty list.
std::vector<AllProjectObjectBaseClassV0100*>
TakeContainerKeys(AllProjectObjectBaseClassV0100* container, const std::vector<int>& types,
                  const char* method);

// The controls of one entry from a property's title and value; a choice combo gets
// the object's choices and the item of its edit value (none when no item equals it).
void FillMappedEntry(AllProjectObjectBaseClassV0100* object, const ControlMapEntry& entry,
                     const AnsiString& title, const AnsiString& value);

// The map of the key dialogs: entry 0 the name edit, entry 1 the page switch, then
// up to entry 9 none. False past entry 9.
bool KeyNameMapEntry(int index, TLabel* nameTitle, TEdit* name, TLabel* pageTitle, TComboBox* page,
                     ControlMapEntry& entry);

// Each copy over its key (as many as both lists hold), recorded as one change step.
void ApplyKeyCopies(const std::vector<AllProjectObjectBaseClassV0100*>& keys,
                    const std::vector<AllProjectObjectBaseClassV0100*>& copies);

// Window and text colour from the options' dialog colours.
void ApplyDialogColors(TForm* form);

// Column 0 as wide as its widest text + 32, column 1 the rest (less 4, or less 22
// for the scroll bar from `scrollRows` rows on); the grid scrolls down one row when
// the selected row lies more than `lookAhead` rows below the top row.
void FitTwoColumnGrid(TStringGrid* grid, int scrollRows, int lookAhead);
