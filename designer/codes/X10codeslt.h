// The X10 lighting-code picker: house, unit and function, and a row name.
#pragma once

#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"

class TX10CodeSltForm : public TForm {
public:
    explicit TX10CodeSltForm(TComponent* AOwner);
    ~TX10CodeSltForm() override;
    const char* ClassName() const override { return "TX10CodeSltForm"; }

    TLabel* Label1;
    TComboBox* ComboBox1; // house code A-P
    TLabel* Label2;
    TComboBox* ComboBox2; // unit code 1-16
    TLabel* Label3;
    TComboBox* ComboBox3; // function
    TLabel* Label4;
    TEdit* Edit1;     // the row's name
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void ComboBox3Change(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);

private:
    // 确认 needs a function other than 无.
    void UpdateConfirm();
};

extern TX10CodeSltForm* X10CodeSltForm;
