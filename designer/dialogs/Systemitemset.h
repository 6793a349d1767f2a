// The system status item's property dialog: its kind and its font colour.
#pragma once

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "StdCtrls.h"

#include <cstdint>

class AllProjectObjectBaseClassV0100;
class TBaseSet;

class TSystemItemSetForm : public TForm {
public:
    explicit TSystemItemSetForm(TComponent* AOwner);
    ~TSystemItemSetForm() override;
    const char* ClassName() const override { return "TSystemItemSetForm"; }

    TLabel* Label1;
    TComboBox* ComboBox1; // 系统状态
    TLabel* Label2;
    TPanel* Panel1;   // 标题颜色
    TImage* Image1;   // preview
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void Panel1DblClick(TObject* Sender);
    void ComboBox1Change(TObject* Sender);

    // Made in FormShow, freed in FormClose.
    TBaseSet* BaseSet = nullptr;
    AllProjectObjectBaseClassV0100* WorkCopy = nullptr;
    AllProjectObjectBaseClassV0100* EditedObject = nullptr;
    uint8_t DialogModified = 0;

private:
    void FreeEdit();
};

extern TSystemItemSetForm* SystemItemSetForm;
