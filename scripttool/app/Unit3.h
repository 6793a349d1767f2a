// The about box and the picture window of the script tool.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "StdCtrls.h"

class TAboutBox : public TForm {
public:
    explicit TAboutBox(TComponent* AOwner);
    const char* ClassName() const override { return "TAboutBox"; }

    TPanel* Panel1;
    TImage* ProgramIcon;
    TButton* OKButton;
    TLabel* Version;     // the program and its version, as --version prints them
    TLabel* Description; // what the program is
};

// Shown only by the hidden key sequence of the project tree.
class TMarn : public TForm {
public:
    explicit TMarn(TComponent* AOwner);
    const char* ClassName() const override { return "TMarn"; }

    TImage* Image1;
};

extern TAboutBox* AboutBox;
extern TMarn* Marn;

// Draws the program's picture (a stylised remote-control panel with the
// program's name) over the whole canvas area.
void DrawProgramPicture(TCanvas* canvas, int width, int height);
