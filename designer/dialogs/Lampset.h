// The signal-lamp dialog: a key dialog's controls that nothing opens; its only
// action is to close.
#pragma once

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "Grids.h"
#include "PageControls.h"
#include "StdCtrls.h"

class AllProjectObjectBaseClassV0100;
class EditCtlCode;
class TBaseSet;

class TLampForm : public TForm {
public:
    explicit TLampForm(TComponent* AOwner);
    ~TLampForm() override;
    const char* ClassName() const override { return "TLampForm"; }

    TPageControl* PageControl1;
    TTabSheet *TabSheet1, *TabSheet2, *TabSheet3;
    // Look.
    TLabel* Label16;
    TEdit* Edit1;         // name
    TGroupBox* GroupBox4; // 标题
    TLabel *Label1, *Label2, *Label3;
    TPanel *Panel1, *Panel2; // caption, font
    TComboBox* ComboBox1;    // alignment
    TGroupBox* GroupBox1;    // 弹起状态
    TLabel *Label5, *Label9, *Label10, *Label11;
    TPanel *Panel3, *Panel4, *Panel5, *Panel6;
    TGroupBox* GroupBox5; // 外形
    TLabel *Label7, *Label8, *Label4, *Label6;
    TComboBox *ComboBox4, *ComboBox5, *ComboBox2, *ComboBox3;
    TBitBtn *BitBtn3, *BitBtn4; // 选择图标, 取消图标
    TGroupBox* GroupBox3;       // 图样
    TImage *Image1, *Image2;
    // Codes.
    TStringGrid* StringGrid;
    TButton *Button1, *Button8, *Button10, *Button11;
    TBitBtn *MoveUp, *MoveDown;
    TLabel* Label33;
    TComboBox* ComboBox7; // key ID
    // Position and size.
    TGroupBox *GroupBox6, *GroupBox7;
    TLabel *Label19, *Label20, *Label22, *Label23;
    TEdit *Edit2, *Edit3, *Edit4, *Edit5;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void BitBtn2Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

    // Never made: showing the form creates nothing.
    TBaseSet* BaseSet = nullptr;
    AllProjectObjectBaseClassV0100* WorkCopy = nullptr;
    EditCtlCode* Rows = nullptr;
};

extern TLampForm* LampForm;
