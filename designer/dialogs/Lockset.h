// The password lock's property dialog: the touch button's look tab with the
// page switch and the password, and the position and size tab; no code list.
#pragma once

#include "KeySetForm.h"

class TLockSetForm : public TKeySetForm {
public:
    explicit TLockSetForm(TComponent* AOwner);
    ~TLockSetForm() override;
    const char* ClassName() const override { return "TLockSetForm"; }

    // Names of the shared key dialog's controls in this form.
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox6, *GroupBox7;
    TLabel *Label17, *Label18, *Label22, *Label32, *Label33;
    TLabel* Label21;
    TComboBox* ComboBox16; // page switch
    TLabel* Label31;
    TEdit* Edit6; // password

    void FormCreate(TObject* Sender);
    void Edit6Enter(TObject* Sender);
    void Edit6Exit(TObject* Sender);
    void ComboBox16Change(TObject* Sender);

protected:
    void MapControls() override;
    AllProjectObjectBaseClassV0100* NewWorkCopy() override;
    void ApplyFocusedEdit() override;
    bool ShowResetsFocus() const override { return true; }
};

extern TLockSetForm* LockSetForm;
