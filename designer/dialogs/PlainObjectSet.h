// The controls and handlers the label, clock, numeric display and value bar
// dialogs share: name, caption font, alignment and colour, frame shape, icon
// (not in every one), background, position and size of a display-only panel
// object with one look.
#pragma once

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "StdCtrls.h"

#include <cstdint>

class AllProjectObjectBaseClassV0100;
class TBaseSet;

class TPlainObjectSetForm : public TForm {
public:
    ~TPlainObjectSetForm() override;

    TLabel* Label16;
    TEdit* Edit1;
    TGroupBox* GroupBox1; // 标题
    TLabel* Label1;
    TLabel* Label2;
    TComboBox* ComboBox1;
    TLabel* Label3;
    TPanel* Panel2;
    TLabel* Label7;
    TPanel* Panel16;
    TGroupBox* GroupBox2;      // 外形
    TLabel* Label26 = nullptr; // the icon controls, where the object has an icon
    TPanel* Panel14 = nullptr;
    TLabel* Label4;
    TComboBox* ComboBox2;
    TLabel* Label6;
    TComboBox* ComboBox3;
    TLabel* Label8;
    TComboBox* ComboBox5;
    TLabel* Label10;
    TPanel* Panel5;
    TLabel* Label31 = nullptr;
    TPanel* Panel7 = nullptr;
    TBitBtn* BitBtn3 = nullptr; // 取消图标
    TGroupBox* GroupBox6;       // 位 置
    TImage* PositionImage;
    TLabel* Label19;
    TEdit* Edit2;
    TLabel* Label24;
    TLabel* Label20;
    TEdit* Edit3;
    TLabel* Label25;
    TGroupBox* GroupBox7; // 大 小
    TImage* SizeImage;
    TLabel* Label22;
    TEdit* Edit4;
    TLabel* Label28;
    TLabel* Label23;
    TEdit* Edit5;
    TLabel* Label29;
    TImage* Image1;   // preview
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void BitBtn3Click(TObject* Sender);
    void Edit1Enter(TObject* Sender);
    void Edit1Exit(TObject* Sender);
    void Panel2DblClick(TObject* Sender);
    void Panel5DblClick(TObject* Sender);
    void Panel7DblClick(TObject* Sender);
    void Panel16DblClick(TObject* Sender);
    void ComboBox1Change(TObject* Sender);
    void ComboBox2Change(TObject* Sender);
    void ComboBox3Change(TObject* Sender);
    void ComboBox5Change(TObject* Sender);

    // Made in FormShow, freed in FormClose.
    TBaseSet* BaseSet = nullptr;
    AllProjectObjectBaseClassV0100* WorkCopy = nullptr;
    AllProjectObjectBaseClassV0100* EditedObject = nullptr;
    AnsiString SavedName;
    // Changes made outside the helper (the name).
    uint8_t DialogModified = 0;

protected:
    TPlainObjectSetForm(TComponent* AOwner, const char* name, int clientWidth, int clientHeight,
                        bool iconControls = true);
    // The control map of the object's property list.
    virtual void MapControls() = 0;
    virtual AllProjectObjectBaseClassV0100* NewWorkCopy() = 0;
    // The caption panel that a new font shows in, or none.
    virtual TPanel* CaptionPanel() const { return nullptr; }
    // The title label of ComboBox2's property.
    virtual TLabel* ComboBox2Title() const { return Label4; }
    // The caption of the form and the texts of its controls.
    virtual void SetTexts();

    TLabel* MakeLabel(TWinControl* parent, const char* name, const char* caption, int left,
                      int top);
    TEdit* MakeEdit(TWinControl* parent, const char* name, int left, int top, int width);
    TComboBox* MakeCombo(TWinControl* parent, const char* name, int left, int top, int width);
    TPanel* MakePanel(TWinControl* parent, const char* name, int left, int top, int width);
    void WireNumberEdit(TEdit* edit, int kind);
    // A click gives the control the focus.
    static void FocusOnClick(TWinControl* control);

private:
    // A name typed into the focused name edit is applied first.
    void ApplyFocusedName();
};
