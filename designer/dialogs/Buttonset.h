// The touch button's property dialog: its looks, caption, frame, position and
// size, and its code list with the key settings.
#pragma once

#include "Baseset.h"
#include "CodeTab.h"

#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "Grids.h"
#include "PageControls.h"
#include "StdCtrls.h"

#include <cstdint>
#include <vector>

class AllProjectObjectBaseClassV0100;

class TButtonForm : public TForm {
public:
    explicit TButtonForm(TComponent* AOwner);
    ~TButtonForm() override;
    const char* ClassName() const override { return "TButtonForm"; }

    TPageControl* PageControl1;
    TTabSheet *TabSheet1, *TabSheet2, *TabSheet3;
    // Look tab.
    TLabel* Label16;
    TEdit* Edit1;
    TLabel* Label30;
    TComboBox* ComboBox6;
    TGroupBox* GroupBox3;
    TLabel *Label17, *Label18;
    TImage *Image1, *Image2;
    TGroupBox* GroupBox4;
    TLabel *Label1, *Label2, *Label3;
    TPanel *Panel1, *Panel2;
    TComboBox* ComboBox1;
    TGroupBox *GroupBox1, *GroupBox2;
    TLabel *Label5, *Label9, *Label10, *Label11, *Label26, *Label31;
    TPanel *Panel3, *Panel4, *Panel5, *Panel6, *Panel14, *Panel7;
    TLabel *Label12, *Label13, *Label14, *Label15, *Label27, *Label32;
    TPanel *Panel8, *Panel9, *Panel10, *Panel11, *Panel15, *Panel12;
    TBitBtn *BitBtn3, *BitBtn4;
    TGroupBox* GroupBox5;
    TLabel *Label7, *Label8, *Label4, *Label6;
    TComboBox *ComboBox4, *ComboBox5, *ComboBox2, *ComboBox3;
    // Code tab.
    TLabel* Label21;
    TComboBox* ComboBox16;
    TStringGrid* StringGrid;
    TBitBtn *BitBtn5, *BitBtn6, *BitBtn7, *BitBtn12, *BitBtn8, *BitBtn9, *BitBtn10, *BitBtn11;
    TBitBtn *MoveUp, *MoveDown;
    TButton *Button1, *Button8, *Button10, *Button11;
    TLabel* Label33;
    TCheckBox* CheckBox1;
    TComboBox* ComboBox7;
    TLabel* Label34;
    TCheckBox* CheckBox2;
    TLabel *Label35, *Label36, *Label37, *Label38;
    TComboBox *ComboBox8, *ComboBox9, *ComboBox10, *ComboBox11;
    // Position and size tab.
    TGroupBox *GroupBox6, *GroupBox7;
    TImage *PositionImage, *SizeImage;
    TLabel *Label19, *Label20, *Label22, *Label23, *Label24, *Label25, *Label28, *Label29;
    TEdit *Edit2, *Edit3, *Edit4, *Edit5;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void Edit1Enter(TObject* Sender);
    void Edit1Exit(TObject* Sender);
    void Panel1DblClick(TObject* Sender);
    void Panel2DblClick(TObject* Sender);
    void ComboBox6Change(TObject* Sender);
    void ComboBox16Change(TObject* Sender);
    void StringGridDblClick(TObject* Sender);
    void StringGridDrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect,
                            TGridDrawState State);
    void PageControl1DrawTab(TObject* Control, int TabIndex, const TRect& Rect, bool Active);

    // Made in FormShow, freed in FormClose.
    TBaseSet* BaseSet = nullptr;
    AllProjectObjectBaseClassV0100* WorkCopy = nullptr;
    AllProjectObjectBaseClassV0100* EditedObject = nullptr;
    AnsiString SavedName;
    uint8_t DialogModified = 0;
    EditCtlCode* Rows = nullptr;
    CodeTabControls CodeTab;

private:
    void ApplyFocusedName();
    void FreeEdit();
    // After an add command: the adds stay on below the row limit.
    void AfterAdd();
};

extern TButtonForm* ButtonForm;
