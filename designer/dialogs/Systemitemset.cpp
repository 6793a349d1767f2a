/*
 * Lets the user change the kind and font colour of the main form's current object, working on a
 * copy until OK. FormShow builds a TBaseSet and the copy and ties two label and control pairs into
 * its map. The change handlers only forward to that TBaseSet, and OK asks it to commit. FormClose
 * frees both, so they last for one showing of the form.
 */
#include "Systemitemset.h"

#include "Baseset.h"

#include "MainForm.h"
#include "PanelObjects.h"
#include "ProjectObjectBaseClassV0100.h"

TSystemItemSetForm* SystemItemSetForm = nullptr;

TSystemItemSetForm::TSystemItemSetForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("SystemItemSetForm");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(330);
    SetClientHeight(190);

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetCaption("类型：");
    Label1->SetBounds(16, 20, 70, 12);
    ComboBox1 = new TComboBox(this);
    ComboBox1->SetName("ComboBox1");
    ComboBox1->SetParent(this);
    ComboBox1->SetStyle(csDropDownList);
    ComboBox1->SetBounds(100, 16, 130, 20);
    Label2 = new TLabel(this);
    Label2->SetName("Label2");
    Label2->SetParent(this);
    Label2->SetCaption("字体颜色：");
    Label2->SetBounds(16, 52, 70, 12);
    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetBounds(100, 48, 130, 20);
    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(16, 84, 214, 56);
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetCaption("确认");
    BitBtn1->SetBounds(244, 16, 75, 25);
    BitBtn1->SetDefault(true);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetCaption("取消");
    BitBtn2->SetBounds(244, 50, 75, 25);
    BitBtn2->SetCancel(true);

    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    Panel1->OnDblClick = [this](TObject* s) { Panel1DblClick(s); };
    // A panel does not take the focus on a click by itself, so it is given here.
    Panel1->OnClick = [this](TObject*) { Panel1->SetFocus(); };
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    ComboBox1->OnClick = [this](TObject*) { ComboBox1->SetFocus(); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // Called directly and last, when the controls and handlers it may rely on exist; no OnCreate
    // handler is set.
    FormCreate(this);
}

// FreeEdit also covers a form destroyed without FormClose having run. After a normal close it
// finds null pointers and does nothing.
TSystemItemSetForm::~TSystemItemSetForm() {
    DoDestroy();
    FreeEdit();
}

// Can be called repeatedly, since both pointers are nulled. BaseSet goes first because BeginEdit
// gave it WorkCopy, so it does not outlive the copy. EditedObject is only borrowed from the main
// form and is not freed here.
void TSystemItemSetForm::FreeEdit() {
    delete BaseSet;
    BaseSet = nullptr;
    if (WorkCopy != nullptr)
        ProjectObjectBaseClassV0100::DeleteObjectByType(WorkCopy);
    WorkCopy = nullptr;
}

void TSystemItemSetForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("系统状态设置");
}

// The form keeps its own colours here, not the options' dialog colours.
void TSystemItemSetForm::FormShow(TObject*) {
    // Drops what an earlier showing may have left, so the pointers below are not overwritten while
    // they still own something.
    FreeEdit();
    BaseSet = new TBaseSet;
    // Each entry pairs a title label with its control. The handlers below name the same pairs, so
    // a control swapped here must be swapped there too.
    ControlMapEntry colour;
    colour.TitleHolder = Label2;
    colour.ValuePanel = Panel1;
    ControlMapEntry kind;
    kind.TitleHolder = Label1;
    kind.ChoiceCombo = ComboBox1;
    BaseSet->AllocControlMap(3, false);
    BaseSet->SetControlMapEntry(0, colour);
    BaseSet->SetControlMapEntry(1, kind);
    BaseSet->SetControlMapEntry(2, ControlMapEntry());
    WorkCopy = new SystemItemObjectBaseClassV0100();
    // Null without a main form or a current object. BeginEdit is then skipped and OK ends as a
    // cancel.
    EditedObject = MainForm != nullptr ? MainForm->CurrentObject : nullptr;
    if (EditedObject != nullptr)
        BaseSet->BeginEdit(EditedObject, WorkCopy, Image1, nullptr);
    // Cleared after BeginEdit, so that a change flagged while the controls are being filled does
    // not count as the user's edit.
    DialogModified = 0;
    BaseSet->Modified = 0;
}

void TSystemItemSetForm::FormClose(TObject*, TCloseAction&) {
    FreeEdit();
}

// The null tests come first, so Commit runs only with an edit set up. If it returns false the
// dialog still closes, but the caller sees mrCancel.
void TSystemItemSetForm::BitBtn1Click(TObject*) {
    if (BaseSet != nullptr && EditedObject != nullptr &&
        BaseSet->Commit(DialogModified != 0, 0, nullptr, nullptr))
        SetModalResult(mrOk);
    else
        SetModalResult(mrCancel);
}

// Closes without asking.
void TSystemItemSetForm::BitBtn2Click(TObject*) {
    Close();
}

void TSystemItemSetForm::Panel1DblClick(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->PickColor(Panel1, Label2->Caption(), false);
}

void TSystemItemSetForm::ComboBox1Change(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->ComboChange(Label1, ComboBox1);
}
