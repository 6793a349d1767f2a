// The numeric display's property dialog.
#pragma once

#include "PlainObjectSet.h"

// Extends the shared object dialog with two more combo boxes. The base works with them through the
// three protected overrides, which supply the control mapping, the work copy and the texts.
class TDataObjForm : public TPlainObjectSetForm {
public:
    explicit TDataObjForm(TComponent* AOwner);
    ~TDataObjForm() override;
    const char* ClassName() const override { return "TDataObjForm"; }

    TComboBox* ComboBox4; // 数值显示方式
    TLabel* Label35;
    TComboBox* ComboBox8; // 反馈ID

    void ComboBox4Change(TObject* Sender);
    void ComboBox8Change(TObject* Sender);

protected:
    void MapControls() override;
    AllProjectObjectBaseClassV0100* NewWorkCopy() override;
    void SetTexts() override;
};

extern TDataObjForm* DataObjForm;
