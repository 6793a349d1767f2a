// A main window's place between runs: kept in the registry when it closes,
// given back before it is shown at the next start.
#pragma once

#include "AnsiString.h"
#include "Forms.h"
#include "Registry.h"

#include <vector>

namespace vcl {

// Writes under the key the form's bounds (a maximised form's normal ones; a minimised
// form keeps the bounds written before), whether it is maximised, and the size of each
// pane a splitter moves, by the pane's name: its width when it is aligned left or right,
// else its height.
void SaveFormPlacement(TForm* form, HKEY root, const AnsiString& key,
                       const std::vector<TControl*>& panes);
// Gives a form not shown yet what the key holds; false when it holds no bounds (a form
// kept maximised is maximised all the same). A size above the screen's is brought into
// it, and a place on no screen of the machine gives way to the screen's centre.
bool RestoreFormPlacement(TForm* form, HKEY root, const AnsiString& key,
                          const std::vector<TControl*>& panes);

} // namespace vcl
