// Handlers of the main window's commands that the compile, object, tree,
// design-tool and alignment commands fill. Until then a command
// does nothing.
#include "MainForm.h"

#include "Iconmatch.h"
#include "Menus.h"
#include "Screen.h"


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
