// The control-code macro key dialog, the macro project rename dialog and the
// icons of macro keys.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "StaticTexts.h"
#include "StdCtrls.h"

// A control of the dialogs, named and placed on its parent.
template <class T>
T* MakeControl(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w,
               int h) {
    auto* c = new T(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
}

class TDefMacro : public TForm {
public:
    explicit TDefMacro(TComponent* AOwner);
    const char* ClassName() const override { return "TDefMacro"; }

    TStaticText* StaticText1;
    TEdit* MacroName;
    TGroupBox* MCodeGroup;
    TMemo* MacroCode;
    TPanel* Panel1;
    TStaticText* StaticText2;
    TStaticText* StaticText3;
    TStaticText* StaticText4;
    TGroupBox* GroupBox1;
    TPaintBox* IconPaint;
    TButton* AddIcon;
    TButton* DelIcon;
    TButton* MacroOk;
    TButton* MacroCancel;

    void FormCreate(TObject* Sender);
    void MacroOkClick(TObject* Sender);
    void MacroCancelClick(TObject* Sender);
    void MacroCodeKeyPress(TObject* Sender, char& Key);
    void AddIconClick(TObject* Sender);
    void DelIconClick(TObject* Sender);
    void FormPaint(TObject* Sender);
};

class TMacroRen : public TForm {
public:
    explicit TMacroRen(TComponent* AOwner);
    const char* ClassName() const override { return "TMacroRen"; }

    TStaticText* StaticText1;
    TStaticText* BtnOld;
    TStaticText* StaticText2;
    TEdit* RenBtn;
    TButton* BtnRenOk;
    TButton* BtnRenCancel;

    void FormCreate(TObject* Sender);
    void RenBtnKeyPress(TObject* Sender, char& Key);
    void BtnRenOkClick(TObject* Sender);
    void BtnRenCancelClick(TObject* Sender);
};

extern TDefMacro* DefMacro;
extern TMacroRen* MacroRen;

// The current macro key's icon in a dialog's icon box: drawn centred, or
// removed from the key with the box cleared.
void DrawMacroIcon();
void DrawIrMacroIcon();
void DeleteMacroIcon();
void DeleteIrMacroIcon();
// The box cleared, then the current key's icon drawn centred in it.
void DrawKeyIcon(TPaintBox* box);
// Asks for an .ico file with the main window's picture dialog; true when one
// was chosen.
bool AskIconFile();
