// The device's dialog: name, caption font and colour, device address, system-page
// display and device ID, written straight into the device as one undoable step.
#pragma once

#include "Baseset.h"

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <cstdint>

class AllProjectObjectBaseClassV0100;
class TFont;

class TDeviceForm : public TForm {
public:
    explicit TDeviceForm(TComponent* AOwner);
    ~TDeviceForm() override;
    const char* ClassName() const override { return "TDeviceForm"; }

    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    TEdit* Edit1;
    TPanel *Panel1, *Panel2;
    TComboBox *ComboBox1, *ComboBox2, *ComboBox3;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void Panel1DblClick(TObject* Sender);
    void Panel2DblClick(TObject* Sender);
    void Edit1KeyPress(TObject* Sender, char& Key);

    bool GetMapEntry(int index, ControlMapEntry& entry) const;

    // The device shown; the font and colour chosen, set up in FormShow.
    AllProjectObjectBaseClassV0100* Device = nullptr;
    TFont* DialogFont = nullptr;
    uint32_t ColorValue = 0;
};

extern TDeviceForm* DeviceForm;
