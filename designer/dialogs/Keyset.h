// The fixed device's dialog: its four system keys on the picture of the system
// keys, each with its name and page switch; OK writes the four as one undoable step.
#pragma once

#include "Baseset.h"

#include "Buttons.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "StdCtrls.h"

#include <cstdint>
#include <vector>

class AllProjectObjectBaseClassV0100;
class KQBitmap;

class TKeyForm : public TForm {
public:
    explicit TKeyForm(TComponent* AOwner);
    ~TKeyForm() override;
    const char* ClassName() const override { return "TKeyForm"; }

    TImage* Image1;
    TLabel* Label16;
    TEdit* Edit1;
    TLabel* Label21;
    TComboBox* ComboBox16;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Image1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

    void ShowKey();
    void StoreKey();
    void ApplyKeys();
    bool GetMapEntry(int index, ControlMapEntry& entry) const;

    // Made in FormShow, freed in FormClose.
    std::vector<AllProjectObjectBaseClassV0100*> RealKeys;
    std::vector<AllProjectObjectBaseClassV0100*> KeyCopies;
    AllProjectObjectBaseClassV0100* CurrentKey = nullptr;
    KQBitmap* KeyBitmap = nullptr;
    uint8_t Changed = 0;
    uint8_t KeyChanged = 0;

private:
    void FreeEdit();
    bool filling_ = false;
};

extern TKeyForm* KeyForm;
