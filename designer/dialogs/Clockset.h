// The clock's property dialog.
#pragma once

#include "PlainObjectSet.h"

// Extends the plain object dialog with one combo box and its change handler, and overrides the
// hooks for mapping controls, creating the work copy and setting texts.
class TClockSetForm : public TPlainObjectSetForm {
public:
    explicit TClockSetForm(TComponent* AOwner);
    ~TClockSetForm() override;
    const char* ClassName() const override { return "TClockSetForm"; }

    TComboBox* ComboBox6; // the time format

    void ComboBox6Change(TObject* Sender);

protected:
    void MapControls() override;
    AllProjectObjectBaseClassV0100* NewWorkCopy() override;
    void SetTexts() override;
};

extern TClockSetForm* ClockSetForm;
