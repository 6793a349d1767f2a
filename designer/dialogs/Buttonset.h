// The touch button's property dialog: its looks, caption, frame, position and
// size, and its code list with the key settings.
#pragma once

#include "KeySetForm.h"

class TButtonForm : public TKeyCodeSetForm {
public:
    explicit TButtonForm(TComponent* AOwner);
    ~TButtonForm() override;
    const char* ClassName() const override { return "TButtonForm"; }

    // Names of the shared key dialog's controls in this form.
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox6, *GroupBox7;
    TLabel *Label17, *Label18, *Label22, *Label31, *Label32;
    // Code tab: the page switch and the settings only the touch button has.
    TLabel* Label21;
    TComboBox* ComboBox16;
    TLabel *Label36, *Label37, *Label38;
    TComboBox *ComboBox9, *ComboBox10, *ComboBox11;

    void FormCreate(TObject* Sender);
    void ComboBox16Change(TObject* Sender);
    void ComboBox9Change(TObject* Sender);

protected:
    void MapControls() override;
    AllProjectObjectBaseClassV0100* NewWorkCopy() override;
};

extern TButtonForm* ButtonForm;
