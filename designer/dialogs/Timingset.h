// The timer's property dialog: the touch button's dialog without page switch,
// repeat rate, semaphore and key value, its delete and OBRU buttons swapped.
#pragma once

#include "KeySetForm.h"

class TTimingSetForm : public TKeyCodeSetForm {
public:
    explicit TTimingSetForm(TComponent* AOwner);
    ~TTimingSetForm() override;
    const char* ClassName() const override { return "TTimingSetForm"; }

    // Names of the shared key dialog's controls in this form.
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox6, *GroupBox7;
    TLabel *Label17, *Label21, *Label22, *Label31, *Label32;

    void FormCreate(TObject* Sender);

protected:
    void MapControls() override;
    AllProjectObjectBaseClassV0100* NewWorkCopy() override;
    bool TabsTakeFontColor() const override { return false; }
};

extern TTimingSetForm* TimingSetForm;
