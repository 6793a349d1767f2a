/*
 * Builds a small modal dialog with one text line and two buttons, and reports only which button
 * closed it. The caller sets the caption and the text before ShowModal and reads Edit1 afterwards;
 * nothing here checks or stores the text.
 */
#include "Codenameedit.h"

#include "Option.h"

TEditInputForm* EditInputForm = nullptr;

TEditInputForm::TEditInputForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("EditInputForm");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(316);
    SetClientHeight(82);
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(this);
    Edit1->SetBounds(12, 12, 292, 21);
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(128, 46, 82, 27);
    BitBtn1->SetDefault(true);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(222, 46, 82, 27);
    BitBtn2->SetCancel(true);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

TEditInputForm::~TEditInputForm() {
    DoDestroy();
    // The global is cleared only when it points at this form, so null tests on EditInputForm
    // notice that the form is gone.
    if (EditInputForm == this)
        EditInputForm = nullptr;
}

void TEditInputForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
}

void TEditInputForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    // The caret goes to the start with nothing selected, so typing adds to a preset name instead
    // of replacing it.
    SetActiveControl(Edit1);
    Edit1->SetSelStart(0);
    Edit1->SetSelLength(0);
}

void TEditInputForm::BitBtn1Click(TObject*) {
    SetModalResult(mrOk);
}

void TEditInputForm::BitBtn2Click(TObject*) {
    SetModalResult(mrCancel);
}
