// The real file dialogs as a person answers them.
#pragma once

#include <QString>

class QFileDialog;
class QLineEdit;

// The visible file dialog, or null.
QFileDialog* ShownFileDialog();
// A file dialog is shown and has the keyboard.
bool FileDialogReady();
// The dialog's name field.
QLineEdit* FileNameEdit(QFileDialog* dialog);
// Types the name into the shown dialog's name field and presses Enter (again when
// the first one only took the completion).
void AcceptFileDialog(const QString& name);
