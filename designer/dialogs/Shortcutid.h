// The start value and step of the main window's key-ID design tool.
#pragma once

#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"

class TzrShortCutID : public TForm {
public:
    explicit TzrShortCutID(TComponent* AOwner);
    ~TzrShortCutID() override;
    const char* ClassName() const override { return "TzrShortCutID"; }

    TLabel* Label1;
    TComboBox* ComboBox1; // start value, "0" to "8000"
    TLabel* Label2;
    TComboBox* ComboBox2; // step, "0" to "16"
    TBitBtn* BitBtn1;     // 确认

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
};

extern TzrShortCutID* zrShortCutID;
