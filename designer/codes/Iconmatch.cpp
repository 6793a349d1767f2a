/*
 * Lets the user choose, by six check boxes, which icon properties are to be matched. MatchTable
 * ties each box to property names and values, and a null CheckBox ends it. The dialog applies
 * nothing itself: it leaves the table and the box states to be read after mrOk.
 */
#include "Iconmatch.h"

#include "Option.h"

TIconMatchForm* IconMatchForm = nullptr;

TIconMatchForm::TIconMatchForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("IconMatchForm");
    SetBorderStyle(bsDialog);
    SetClientWidth(271);
    SetClientHeight(146);

    // Holds the addresses of the members so the loop can fill them in. Index 4, for example,
    // becomes CheckBox5 in the second column, second row, at 144, 42.
    TCheckBox** boxes[6] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5, &CheckBox6};
    for (int i = 0; i < 6; ++i) {
        TCheckBox* box = new TCheckBox(this);
        box->SetName(AnsiString("CheckBox") + IntToStr(i + 1));
        box->SetParent(this);
        // Two columns of three.
        box->SetBounds(16 + (i / 3) * 128, 14 + (i % 3) * 28, 120, 17);
        *boxes[i] = box;
    }
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(96, 108, 75, 25);
    BitBtn1->SetDefault(true);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(184, 108, 75, 25);
    BitBtn2->SetCancel(true);

    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

TIconMatchForm::~TIconMatchForm() {
    DoDestroy();
    if (IconMatchForm == this)
        IconMatchForm = nullptr;
}

void TIconMatchForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("图标匹配");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    CheckBox1->SetCaption("标题");
    CheckBox2->SetCaption("按钮风格");
    CheckBox3->SetCaption("图标对齐方式");
    CheckBox4->SetCaption("过滤图标底色");
    CheckBox5->SetCaption("背景色");
    CheckBox6->SetCaption("按键大小");
    // The rows copy the box pointers, so the boxes must already exist. One box may govern several
    // rows, as CheckBox6 does for height and width.
    const IconMatchEntry table[8] = {
        {CheckBox1, "内容", ""},
        {CheckBox2, "按钮外形", "无外框线"},
        {CheckBox3, "图标对齐方式", "居中"},
        {CheckBox4, "过滤图标底色", "是"},
        {CheckBox5, "背景色", "4"},
        // The size is computed by the tool from the icon pictures.
        {CheckBox6, "高度", ""},
        {CheckBox6, "宽度", ""},
        {nullptr, "", ""},
    };
    // All eight rows are copied, including the null one that stops the loop in BitBtn1Click.
    for (int i = 0; i < 8; ++i)
        MatchTable[i] = table[i];
    // Done at creation and not in FormShow, so the user's choices carry over to the next show of
    // the same form.
    for (TCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6})
        box->SetChecked(true);
}

void TIconMatchForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
}

void TIconMatchForm::BitBtn1Click(TObject*) {
    bool any = false;
    for (const IconMatchEntry* e = MatchTable; e->CheckBox != nullptr; ++e)
        any = any || e->CheckBox->Checked();
    // Confirming with no box checked counts as a cancel, so mrOk means at least one property was
    // chosen.
    SetModalResult(any ? mrOk : mrCancel);
}

void TIconMatchForm::BitBtn2Click(TObject*) {
    SetModalResult(mrCancel);
}
