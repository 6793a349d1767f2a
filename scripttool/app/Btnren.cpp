/*
 * Builds a small rename dialog in code and hands its result over through the shared
 * MyPrjData.EditText. The constructor creates the controls, wires their events and ends with
 * DoCreate. After that, OK or Enter stores a non-empty text and closes, while Cancel or Escape
 * closes without storing.
 */
#include "Btnren.h"

#include "PrjData.h"

TBtnRename* BtnRename = nullptr;

TBtnRename::TBtnRename(TComponent* AOwner) : TForm(AOwner) {
    SetName("BtnRename");
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons());
    SetClientWidth(300);
    SetClientHeight(120);
    StaticText1 = new TStaticText(this);
    StaticText1->SetName("StaticText1");
    StaticText1->SetParent(this);
    StaticText1->SetBounds(16, 16, 70, 17);
    BtnOld = new TStaticText(this);
    BtnOld->SetName("BtnOld");
    BtnOld->SetParent(this);
    BtnOld->SetAutoSize(false);
    BtnOld->SetBounds(96, 16, 188, 17);
    StaticText2 = new TStaticText(this);
    StaticText2->SetName("StaticText2");
    StaticText2->SetParent(this);
    StaticText2->SetBounds(16, 48, 70, 17);
    RenBtn = new TEdit(this);
    RenBtn->SetName("RenBtn");
    RenBtn->SetParent(this);
    RenBtn->SetBounds(96, 44, 188, 21);
    RenBtn->OnKeyPress = [this](TObject* s, char& k) { RenBtnKeyPress(s, k); };
    BtnRenOk = new TButton(this);
    BtnRenOk->SetName("BtnRenOk");
    BtnRenOk->SetParent(this);
    BtnRenOk->SetBounds(56, 84, 75, 25);
    BtnRenOk->OnClick = [this](TObject* s) { BtnRenOkClick(s); };
    BtnRenCancel = new TButton(this);
    BtnRenCancel->SetName("BtnRenCancel");
    BtnRenCancel->SetParent(this);
    BtnRenCancel->SetBounds(168, 84, 75, 25);
    BtnRenCancel->OnClick = [this](TObject* s) { BtnRenCancelClick(s); };
    // Set after the controls exist, because FormCreate dereferences them, and before DoCreate,
    // which raises OnCreate; otherwise the captions would stay unset.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    DoCreate();
}

void TBtnRename::FormCreate(TObject*) {
    SetCaption("按键重命名");
    StaticText1->SetCaption("原按键名：");
    StaticText2->SetCaption("新按键名：");
    BtnRenOk->SetCaption("确 认");
    BtnRenCancel->SetCaption("取 消");
}

void TBtnRename::BtnRenOkClick(TObject*) {
    // An empty text leaves EditText as it was and still closes, so EditText alone does not tell
    // this case from Cancel.
    if (!RenBtn->Text().IsEmpty())
        MyPrjData.EditText = RenBtn->Text();
    Close();
}

void TBtnRename::BtnRenCancelClick(TObject*) {
    Close();
}

void TBtnRename::RenBtnKeyPress(TObject* Sender, char& Key) {
    if (Key == '\r') {
        // Key is a reference; zeroing it keeps the edit control from handling the keystroke too.
        Key = 0;
        BtnRenOkClick(Sender);
    } else if (Key == 27) {
        Key = 0;
        Close();
    }
}
