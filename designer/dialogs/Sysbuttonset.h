// The system device's dialog: the thirteen keys of the panel, picked on the panel
// picture, each with its name and page switch, the buttons also with their code
// list and key settings; OK writes all thirteen as one undoable step.
#pragma once

#include "Baseset.h"

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "Grids.h"
#include "StdCtrls.h"

#include <cstdint>
#include <vector>

class AllProjectObjectBaseClassV0100;

class TSysButtonSetForm : public TForm {
public:
    explicit TSysButtonSetForm(TComponent* AOwner);
    ~TSysButtonSetForm() override;
    const char* ClassName() const override { return "TSysButtonSetForm"; }

    TImage* Image1;
    TLabel* Label16;
    TEdit* Edit1;
    TLabel* Label21;
    TComboBox* ComboBox16;
    TGroupBox* GroupBox1;
    TStringGrid* StringGrid;
    TBitBtn *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn10, *BitBtn4, *BitBtn5, *BitBtn6, *BitBtn7;
    TBitBtn *MoveUp, *MoveDown;
    TButton *Button1, *Button4, *Button10, *Button11;
    TCheckBox* CheckBox1;
    TLabel* Label33;
    TComboBox* ComboBox7;
    TCheckBox* CheckBox2;
    TLabel* Label34;
    TLabel* Label35;
    TComboBox* ComboBox8;
    TLabel* Label36;
    TComboBox* ComboBox9;
    TBitBtn* BitBtn8; // 确认
    TBitBtn* BitBtn9; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void BitBtn8Click(TObject* Sender);
    void BitBtn9Click(TObject* Sender);
    void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Image1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void Edit1Enter(TObject* Sender);
    void Edit1Exit(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void CheckBox2Click(TObject* Sender);
    void ComboBox7Change(TObject* Sender);
    void ComboBox8Change(TObject* Sender);
    void ComboBox9Change(TObject* Sender);
    void StringGridDblClick(TObject* Sender);
    void StringGridDrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect,
                            TGridDrawState State);

    void ShowKey();
    // False (with the warning, nothing stored) when the code list holds more rows
    // than a key takes.
    bool StoreKey();
    void ApplyKeys();
    void EnableCodePanel(bool on);
    void UpdateRowButtons(bool mayAdd);
    void ApplyKeyIdMode();
    bool GetControlMapEntry(int index, ControlMapEntry& entry) const;

    // Made in FormShow, freed in FormClose.
    std::vector<AllProjectObjectBaseClassV0100*> RealKeys;
    std::vector<AllProjectObjectBaseClassV0100*> KeyCopies;
    AllProjectObjectBaseClassV0100* CurrentKey = nullptr;
    EditCtlCode* Rows = nullptr;
    TBaseSet* BaseSet = nullptr;
    uint8_t Changed = 0;
    AnsiString SavedName;

private:
    void FreeEdit();
    int CurrentIndex() const;
    bool CurrentIsButton() const;
    void AfterAdd();
    // The shown key's controls are being filled: their events are no edits.
    bool filling_ = false;
};

extern TSysButtonSetForm* SysButtonSetForm;
