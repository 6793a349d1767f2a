// The control-code definition dialog: a code's name and its text of quoted
// strings and hexadecimal bytes.
#pragma once

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StaticTexts.h"
#include "StdCtrls.h"

// Whether a character typed into the code text passes: textBeforeCaret is the
// GBK text in front of the caret.
bool FilterControlCodeKey(const AnsiString& textBeforeCaret, char key);
// Whether a code text keeps to the input rules: outside quoted strings only
// hexadecimal digits and blanks (line breaks are ignored).
bool CheckControlCodeText(const AnsiString& text);

// Longest name or code text a code may have (the 16-bit lengths of its files).
constexpr int MaxControlCodeText = 65535;

class TDefMacro : public TForm {
public:
    explicit TDefMacro(TComponent* AOwner);
    ~TDefMacro() override;
    const char* ClassName() const override { return "TDefMacro"; }

    TStaticText* StaticText1;
    TEdit* MacroName;
    TGroupBox* MCodeGroup;
    TMemo* MacroCode;
    TPanel* Panel1;
    TStaticText* StaticText2;
    TStaticText* StaticText3;
    TStaticText* StaticText4;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void MacroNameChange(TObject* Sender);
    void MacroCodeChange(TObject* Sender);
    void MacroCodeKeyPress(TObject* Sender, char& Key);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);

    bool Modified = false;
};

extern TDefMacro* DefMacro;
