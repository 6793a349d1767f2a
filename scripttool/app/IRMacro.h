// The IR side of macro keys: the choice of a new key's kind, the IR macro key
// dialog with codes A and B, and the setting of one code.
#pragma once

#include "Forms.h"
#include "GraphicControls.h"
#include "StaticTexts.h"
#include "StdCtrls.h"

#include <cstdint>

class TChoiceIRCtrl : public TForm {
public:
    explicit TChoiceIRCtrl(TComponent* AOwner);
    const char* ClassName() const override { return "TChoiceIRCtrl"; }

    TButton* Button1;
    TButton* Button2;
    TStaticText* StaticText1;

    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
};

class TIRMacroDef : public TForm {
public:
    explicit TIRMacroDef(TComponent* AOwner);
    const char* ClassName() const override { return "TIRMacroDef"; }

    TStaticText* StaticText1;
    TEdit* IRName;
    TGroupBox* GroupBox1;
    TPaintBox* IconPaint;
    TButton* AddIcon;
    TButton* DelIcon;
    TGroupBox* A_Code;
    TGroupBox* B_Code;
    TButton* IRFile;
    TMemo* IRFileName;
    TButton* IROK;
    TButton* IRCancel;
    TButton* IRLearn;
    TStaticText* StaticText2;
    TButton* BIRFile;
    TButton* BIRLearn;
    TButton* IRDelete;
    TButton* BIRDelete;
    TButton* IREdit;
    TButton* BIREdit;

    AnsiString FileCodeName;
    uint32_t FileCodeLength = 0;
    AnsiString SlotText;

    void FormCreate(TObject* Sender);
    // which: 0 code A, 1 code B.
    bool PutIrCode(int which, const AnsiString& text);
    void DeleteIrCode(int which);
    void LoadIrCodeFile(int which);
    void LearnIrCode(int which);
    void EditIrCodeSetting(int which);
    void IROKClick(TObject* Sender);
    void IRCancelClick(TObject* Sender);
    void AddIconClick(TObject* Sender);
    void DelIconClick(TObject* Sender);
};

class TIRCodeEdit : public TForm {
public:
    explicit TIRCodeEdit(TComponent* AOwner);
    const char* ClassName() const override { return "TIRCodeEdit"; }

    TButton* IROK;
    TButton* IRCancel;
    TComboBox* ComboBox1;

    uint8_t SettingCode[614] = {};
    uint8_t SettingAccepted = 0;

    void FormCreate(TObject* Sender);
    void IROKClick(TObject* Sender);
    void IRCancelClick(TObject* Sender);
};

extern TChoiceIRCtrl* ChoiceIRCtrl;
extern TIRMacroDef* IRMacroDef;
extern TIRCodeEdit* IRCodeEdit;

// The IR macro dialog's status of the codes of a slot text and its two
// setting buttons.
void ShowIrCodeStatus(const AnsiString& text);
// 614 groups "FF ".
AnsiString EmptyIrSlot();
