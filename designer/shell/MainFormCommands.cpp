// Handlers of the main window's commands that the compile, object, tree,
// design-tool and alignment commands fill. Until then a command
// does nothing.
#include "MainForm.h"

#include "Iconmatch.h"
#include "Menus.h"
#include "Screen.h"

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

// Design tools.
void TMainForm::S2Click(TObject*) {}
void TMainForm::S3Click(TObject*) {}
void TMainForm::T1Click(TObject*) {}
void TMainForm::C3Click(TObject*) {}
void TMainForm::B1Click(TObject*) {}
void TMainForm::R1Click(TObject*) {}
void TMainForm::H1Click(TObject*) {}
void TMainForm::F1Click(TObject*) {}
void TMainForm::I1Click(TObject*) {}
void TMainForm::P2Click(TObject*) {}
// The icon-match tool: its dialog beside the mouse; armed only on result 1.
void TMainForm::M1Click(TObject*) {
    const bool armed = M1->Checked();
    M1->SetChecked(false);
    ToolButton12->SetDown(false);
    MultiStruct.ToolActive = 0;
    if (Project == nullptr || armed || IconMatchForm == nullptr)
        return;
    const TPoint at = Mouse->CursorPos();
    IconMatchForm->SetLeft(at.x + 4);
    IconMatchForm->SetTop(at.y + 4);
    if (IconMatchForm->ShowModal() != mrOk)
        return;
    M1->SetChecked(true);
    ToolButton12->SetDown(true);
    MultiStruct.ToolActive = 1;
    MultiStruct.ToolId = 10;
}
void TMainForm::ToolButton43Click(TObject*) {}

// Alignment, spacing and centring.
void TMainForm::N26Click(TObject*) {}
void TMainForm::N22Click(TObject*) {}
void TMainForm::N23Click(TObject*) {}
void TMainForm::S1Click(TObject*) {}
void TMainForm::Z1Click(TObject*) {}
void TMainForm::K1Click(TObject*) {}
void TMainForm::AlignButtonClick(TObject*) {}
void TMainForm::SpacingButtonClick(TObject*) {}
