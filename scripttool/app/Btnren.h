// The rename dialog of the project, keys and scripts.
#pragma once

#include "Forms.h"
#include "StaticTexts.h"
#include "StdCtrls.h"

// The controls are created with the form as their owner, so the form frees them and these pointers
// must not be used after it is gone.
class TBtnRename : public TForm {
public:
    explicit TBtnRename(TComponent* AOwner);
    const char* ClassName() const override { return "TBtnRename"; }

    TStaticText* StaticText1;
    TStaticText* BtnOld;
    TStaticText* StaticText2;
    TEdit* RenBtn;
    TButton* BtnRenOk;
    TButton* BtnRenCancel;

    void FormCreate(TObject* Sender);
    void BtnRenOkClick(TObject* Sender);
    void BtnRenCancelClick(TObject* Sender);
    void RenBtnKeyPress(TObject* Sender, char& Key);
};

// Null at start; the constructor does not set it.
extern TBtnRename* BtnRename;
