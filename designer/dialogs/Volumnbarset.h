// The value bar's property dialog: the numeric display's build without icon,
// with caption, bar colour, maximum, minimum and direction.
#pragma once

#include "PlainObjectSet.h"

class TVolumnBarlForm : public TPlainObjectSetForm {
public:
    explicit TVolumnBarlForm(TComponent* AOwner);
    ~TVolumnBarlForm() override;
    const char* ClassName() const override { return "TVolumnBarlForm"; }

    TPanel* Panel1; // 内容
    TPanel* Panel3; // 数值条颜色
    TLabel* Label5; // 最大值 (ComboBox2); 最小值 is Label6 with ComboBox3
    TLabel* Label9;
    TComboBox* ComboBox4; // 显示方向
    TLabel* Label35;
    TComboBox* ComboBox8; // 反馈ID

    void Panel1DblClick(TObject* Sender);
    void Panel3DblClick(TObject* Sender);
    void ComboBox4Change(TObject* Sender);
    void ComboBox8Change(TObject* Sender);

protected:
    void MapControls() override;
    AllProjectObjectBaseClassV0100* NewWorkCopy() override;
    void SetTexts() override;
    TPanel* CaptionPanel() const override { return Panel1; }
    TLabel* ComboBox2Title() const override { return Label5; }
};

extern TVolumnBarlForm* VolumnBarlForm;
