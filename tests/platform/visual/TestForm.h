// A small form written the way the system's forms are: controls built in the
// constructor as published members, handlers wired by name.
#pragma once

#include "Buttons.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Gbk.h"
#include "StdCtrls.h"

#include <string>
#include <vector>

// Builds a small dialog whose handlers write their names to Log, so the order of its events can be
// checked. An edit in Edit1 sets Changed, which makes closing ask first unless the modal result is
// OK, and a click on BitBtn1 copies the text of Edit1 into Result. The form owns its controls,
// each created with it as owner.
class TNameForm : public TForm {
public:
    TLabel* Label1;
    TEdit* Edit1;
    TEdit* Edit2;
    TCheckBox* CheckBox1;
    TPanel* Panel1;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;

    explicit TNameForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("Name");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetClientWidth(260);
        SetClientHeight(120);
        Font()->SetName("宋体");

        Label1 = new TLabel(this);
        Label1->SetParent(this);
        Label1->SetBounds(8, 12, 40, 12);
        Label1->SetCaption("名称");

        Edit1 = new TEdit(this);
        Edit1->SetName("Edit1");
        Edit1->SetParent(this);
        Edit1->SetBounds(56, 8, 190, 20);

        Edit2 = new TEdit(this);
        Edit2->SetName("Edit2");
        Edit2->SetParent(this);
        Edit2->SetBounds(56, 34, 190, 20);

        CheckBox1 = new TCheckBox(this);
        CheckBox1->SetParent(this);
        CheckBox1->SetBounds(8, 60, 120, 17);
        CheckBox1->SetCaption("键盘");

        Panel1 = new TPanel(this);
        Panel1->SetParent(this);
        // Fills the bottom of the client area, 84 + 36 = 120. The buttons on it are placed
        // relative to the panel, so their top of 6 is 90 on the form.
        Panel1->SetBounds(0, 84, 260, 36);
        Panel1->SetBevelOuter(bvNone);

        BitBtn1 = new TBitBtn(this);
        BitBtn1->SetParent(Panel1);
        BitBtn1->SetBounds(96, 6, 75, 25);
        BitBtn1->SetKind(bkOK);
        // Set after the kind, so that a caption the kind brings does not replace it.
        BitBtn1->SetCaption("确认");

        BitBtn2 = new TBitBtn(this);
        BitBtn2->SetParent(Panel1);
        BitBtn2->SetBounds(180, 6, 75, 25);
        BitBtn2->SetKind(bkCancel);
        BitBtn2->SetCaption("取消");

        OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
        OnShow = [this](TObject* Sender) { FormShow(Sender); };
        OnCloseQuery = [this](TObject* Sender, bool& CanClose) {
            FormCloseQuery(Sender, CanClose);
        };
        OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
        // Edit2 and CheckBox1 have no such handler, so changing them does not make closing ask.
        Edit1->OnChange = [this](TObject* Sender) { Edit1Change(Sender); };
        BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };
    }

    void FormCreate(TObject*) { Log.push_back("FormCreate"); }
    void FormShow(TObject*) {
        Log.push_back("FormShow");
        // Text put into Edit1 before the form is shown does not count as a change.
        Changed = false;
    }
    void Edit1Change(TObject*) { Changed = true; }
    void BitBtn1Click(TObject*) {
        Log.push_back("BitBtn1Click");
        Result = Edit1->Text();
    }
    // Closing with changes asks first.
    void FormCloseQuery(TObject*, bool& CanClose) {
        Log.push_back("FormCloseQuery");
        // Without changes, or after OK, CanClose keeps the value it came with. Otherwise an answer
        // other than Yes refuses the close.
        if (Changed && ModalResult() != mrOk)
            CanClose = Application->MessageBox("已经修改了设置！，放弃吗？", "系统警告",
                                               MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    // The action comes from a field, so a test can choose it before closing the form.
    void FormClose(TObject*, TCloseAction& Action) {
        Log.push_back("FormClose");
        Action = CloseAction;
    }

    std::vector<std::string> Log;
    bool Changed = false;
    AnsiString Result;
    // Hiding keeps the form object, so Log and Result can still be read after it closes.
    TCloseAction CloseAction = caHide;
};

#include <ostream>

// Readable GBK text in test failures.
static inline void PrintTo(const AnsiString& s, std::ostream* os) {
    *os << '"' << vcl::GbkToUtf8(s.view()) << '"';
}
