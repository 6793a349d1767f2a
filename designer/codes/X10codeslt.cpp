/*
 * Lets the user set a lighting code from three drop-down lists and give it a name. The constructor
 * builds the controls, FormCreate fills the lists, and FormShow applies the colours and the state
 * of the confirm button. The form keeps no result of its own: after mrOk the caller reads the
 * controls, and since FormShow does not reset them, earlier choices remain unless the caller sets
 * new ones.
 */
#include "X10codeslt.h"

#include "Option.h"

TX10CodeSltForm* X10CodeSltForm = nullptr;

TX10CodeSltForm::TX10CodeSltForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("X10CodeSltForm");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(300);
    SetClientHeight(184);
    // Addresses of the members, so that one loop can create the controls and store them in their
    // fields.
    TLabel** labels[] = {&Label1, &Label2, &Label3, &Label4};
    TComboBox** boxes[] = {&ComboBox1, &ComboBox2, &ComboBox3};
    for (int i = 0; i < 4; ++i) {
        auto* l = new TLabel(this);
        l->SetName("Label" + IntToStr(i + 1));
        l->SetParent(this);
        // Rows are 32 pixels apart. The fourth label lands at 19 + 96 = 115, beside Edit1 at 111,
        // which is created after the loop.
        l->SetBounds(16, 19 + 32 * i, 70, 13);
        *labels[i] = l;
        if (i < 3) {
            auto* c = new TComboBox(this);
            c->SetName("ComboBox" + IntToStr(i + 1));
            c->SetParent(this);
            c->SetBounds(96, 15 + 32 * i, 188, 21);
            // A list to pick from: every text has its index.
            c->SetStyle(csDropDownList);
            // House and unit lists have 16 entries each, so they open without scrolling.
            c->SetDropDownCount(16);
            *boxes[i] = c;
        }
    }
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(this);
    Edit1->SetBounds(96, 111, 188, 21);
    ComboBox3->OnChange = [this](TObject* s) { ComboBox3Change(s); };
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(110, 148, 82, 27);
    BitBtn1->SetDefault(true);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(202, 148, 82, 27);
    BitBtn2->SetCancel(true);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

TX10CodeSltForm::~TX10CodeSltForm() {
    DoDestroy();
    if (X10CodeSltForm == this)
        X10CodeSltForm = nullptr;
}

void TX10CodeSltForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("照明码设置");
    Label1->SetCaption("房间码：");
    Label2->SetCaption(" 单元码：");
    Label3->SetCaption(" 功能码：");
    Label4->SetCaption("名称");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    // Index 0 is A and index 15 is P; in the unit list below, unit n has index n - 1.
    for (char house = 'A'; house <= 'P'; ++house)
        ComboBox1->Items()->Add(AnsiString(std::string(1, house)));
    for (int unit = 1; unit <= 16; ++unit)
        ComboBox2->Items()->Add(IntToStr(unit));
    // The order matters: UpdateConfirm takes index 0 as no function and 1 to 6 as real ones.
    for (const char* function : {"无", "开", "关", "明", "暗", "全开", "全关"})
        ComboBox3->Items()->Add(function);
}

void TX10CodeSltForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    // Setting ItemIndex from code does not fire OnChange, so the button is brought in line with
    // the preset function here.
    UpdateConfirm();
    SetActiveControl(Edit1);
    Edit1->SetSelStart(0);
    Edit1->SetSelLength(0);
}

void TX10CodeSltForm::UpdateConfirm() {
    // The index is -1 when nothing is chosen, which the range test rejects just like index 0.
    int function = ComboBox3->ItemIndex();
    BitBtn1->SetEnabled(function >= 1 && function <= 6);
}

void TX10CodeSltForm::ComboBox3Change(TObject*) {
    UpdateConfirm();
}

void TX10CodeSltForm::BitBtn1Click(TObject*) {
    SetModalResult(mrOk);
}

void TX10CodeSltForm::BitBtn2Click(TObject*) {
    SetModalResult(mrCancel);
}
