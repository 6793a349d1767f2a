// The about box.
#pragma once

#include "Buttons.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "StdCtrls.h"

class TAboutBox : public TForm {
public:
    explicit TAboutBox(TComponent* AOwner);
    ~TAboutBox() override;
    const char* ClassName() const override { return "TAboutBox"; }

    TButton* OKButton;
    TLabel* Version;     // the program and its version, as --version prints them
    TLabel* Description; // what the program is
    TImage* ProgramIcon;

    void FormCreate(TObject* Sender);
};

extern TAboutBox* AboutBox;
