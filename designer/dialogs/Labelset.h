// The label's property dialog.
#pragma once

#include "PlainObjectSet.h"

// Supplies the hooks the base form calls: MapControls and NewWorkCopy on each show, SetTexts from
// FormCreate, and CaptionPanel when a font is picked for the caption.
class TLabelForm : public TPlainObjectSetForm {
public:
    explicit TLabelForm(TComponent* AOwner);
    ~TLabelForm() override;
    const char* ClassName() const override { return "TLabelForm"; }

    TPanel* Panel1; // the caption

    void Panel1DblClick(TObject* Sender);

protected:
    void MapControls() override;
    AllProjectObjectBaseClassV0100* NewWorkCopy() override;
    TPanel* CaptionPanel() const override { return Panel1; }
    void SetTexts() override;
};

extern TLabelForm* LabelForm;
