// The undo and redo keys of a text editor. A focused editor (a single-line edit,
// a drop-down's edit, a memo, the script editor, a grid's cell editor, the fields of
// Qt's own dialogs) takes Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z for its own text before
// any menu or action of its window sees them; Ctrl+Y redoes where the platform's
// key bindings know only Ctrl+Shift+Z.
#pragma once

class QApplication;

namespace vcl {

// Installs the rule for every widget of the application (once).
void KeepEditingKeysInTextEditors(QApplication* app);

} // namespace vcl
