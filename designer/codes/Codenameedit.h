// The one-line name input of the control-code library's categories.
#pragma once

#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"

class TEditInputForm : public TForm {
public:
    explicit TEditInputForm(TComponent* AOwner);
    ~TEditInputForm() override;
    const char* ClassName() const override { return "TEditInputForm"; }

    TEdit* Edit1;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
};

extern TEditInputForm* EditInputForm;
