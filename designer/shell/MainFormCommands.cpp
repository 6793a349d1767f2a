// Handlers of the main window's commands that the compile, object, tree,
// part-file, design-tool and alignment commands fill. Until then a command
// does nothing.
#include "MainForm.h"

#include "Menus.h"

// Object commands.
void TMainForm::D2Click(TObject*) {}
void TMainForm::MMNewFormClick(TObject*) {}
void TMainForm::MMNewKeyStokeClick(TObject*) {}
void TMainForm::MMNewLabelClick(TObject*) {}
void TMainForm::MMNewTimeClick(TObject*) {}
void TMainForm::MMNewTimingClick(TObject*) {}
void TMainForm::MMNewLockClick(TObject*) {}
void TMainForm::V2Click(TObject*) {}
void TMainForm::AddVolumnBarClick(TObject*) {}
void TMainForm::S4Click(TObject*) {}
void TMainForm::ToolButton61Click(TObject*) {}
void TMainForm::ToolButton62Click(TObject*) {}
void TMainForm::ToolButton63Click(TObject*) {}
void TMainForm::U1Click(TObject*) {}
void TMainForm::O1Click(TObject*) {}
void TMainForm::C2Click(TObject*) {}
void TMainForm::P1Click(TObject*) {}
void TMainForm::A2Click(TObject*) {}
void TMainForm::E3Click(TObject*) {}

// Project tree and page windows.
void TMainForm::N4Click(TObject*) {}
void TMainForm::N17Click(TObject*) {}
void TMainForm::N18Click(TObject*) {}

// Part files and libraries.
void TMainForm::N32Click(TObject*) {}
void TMainForm::N33Click(TObject*) {}
void TMainForm::N34Click(TObject*) {}
void TMainForm::N35Click(TObject*) {}
void TMainForm::N36Click(TObject*) {}
void TMainForm::R3Click(TObject*) {}
void TMainForm::N37Click(TObject*) {}
void TMainForm::E5Click(TObject*) {}
void TMainForm::OpenIconLibraryFile(const AnsiString&) {}
void TMainForm::OpenMacroDeviceFile(const AnsiString&) {}

// Alignment, spacing and centring.
void TMainForm::N26Click(TObject*) {}
void TMainForm::N22Click(TObject*) {}
void TMainForm::N23Click(TObject*) {}
void TMainForm::S1Click(TObject*) {}
void TMainForm::Z1Click(TObject*) {}
void TMainForm::K1Click(TObject*) {}
void TMainForm::AlignButtonClick(TObject*) {}
void TMainForm::SpacingButtonClick(TObject*) {}
