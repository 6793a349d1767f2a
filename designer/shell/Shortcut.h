// The popup in which the choice design tools pick their value: shape, style,
// border width, icon background filter or pressed state, by the property id in
// the project's edit record.
#pragma once

#include "Buttons.h"
#include "Forms.h"
#include "RadioGroups.h"
#include "StdCtrls.h"

class ProjectObjectBaseClassV0100;

class Tzrshortcut : public TForm {
public:
    explicit Tzrshortcut(TComponent* AOwner);
    ~Tzrshortcut() override;
    const char* ClassName() const override { return "Tzrshortcut"; }

    TRadioGroup* RadioGroup1;
    TRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4, *RadioButton5,
        *RadioButton6;
    TBitBtn* BitBtn1; // 确认

    void FormShow(TObject* Sender);
    void BitBtn1Click(TObject* Sender);

    ProjectObjectBaseClassV0100* Project = nullptr;

private:
    TRadioButton* Radio(int i) const;
};

extern Tzrshortcut* zrshortcut;
