// The project's dialog: start page, name, device address and status bar, with the
// other properties listed read-only; OK writes them as one undoable step.
#pragma once

#include "Baseset.h"

#include "Buttons.h"
#include "Forms.h"
#include "Grids.h"
#include "StdCtrls.h"

#include <cstdint>

class AllProjectObjectBaseClassV0100;

class TPrjSetForm : public TForm {
public:
    explicit TPrjSetForm(TComponent* AOwner);
    const char* ClassName() const override { return "TPrjSetForm"; }

    TStringGrid* StringGrid;
    TLabel* Label1;
    TComboBox* ComboBox1;
    TLabel* Label16;
    TEdit* Edit2;
    TLabel* Label2;
    TComboBox* ComboBox2;
    TLabel* Label3;
    TComboBox* ComboBox3;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void Edit2KeyPress(TObject* Sender, char& Key);
    void Edit2Exit(TObject* Sender);
    void ComboBox1Change(TObject* Sender);

    bool GetMapEntry(int index, ControlMapEntry& entry) const;
    void FitGridColumns();

    AllProjectObjectBaseClassV0100* EditedObject = nullptr;
    uint8_t Changed = 0;
};

extern TPrjSetForm* PrjSetForm;
