// What the dialogs of the two-look key objects (touch button, timer, password
// lock) share: the look tab with both looks and the two previews, the position
// and size tab, the name edit, OK, the close query and the close; and, for the
// objects with a code list, the code tab with its key settings.
#pragma once

#include "Baseset.h"
#include "CodeTab.h"

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "Grids.h"
#include "PageControls.h"
#include "StdCtrls.h"

#include <cstdint>
#include <initializer_list>

class AllProjectObjectBaseClassV0100;

// The names of the controls whose names differ between the dialogs.
struct KeySetNames {
    const char* Form;
    const char* CaptionGroup;  // 标题
    const char* ShapeGroup;    // 外形
    const char* ReleasedGroup; // 弹起状态
    const char* PressedGroup;  // 按下状态
    const char* PreviewGroup;  // 图样
    const char* ReleasedPreviewLabel;
    const char* PressedPreviewLabel;
    const char* PositionGroup; // 位 置
    const char* SizeGroup;     // 大 小
    const char* HeightLabel;
    const char* ReleasedIconColorLabel; // 图标底色 of each look
    const char* PressedIconColorLabel;
    bool CodeTab;      // a code tab between the look and position tabs
    bool LookTabPages; // the page switch and the password on the look tab
};

class TKeySetForm : public TForm {
public:
    ~TKeySetForm() override;

    TPageControl* PageControl1;
    TTabSheet *TabSheet1, *TabSheet3;
    TTabSheet* TabSheet2 = nullptr; // codes
    // Look tab.
    TLabel* Label16;
    TEdit* Edit1;
    TLabel* Label30;
    TComboBox* ComboBox6;
    TImage *Image1, *Image2;
    TLabel *Label1, *Label2, *Label3;
    TPanel *Panel1, *Panel2;
    TComboBox* ComboBox1;
    TLabel *Label5, *Label9, *Label10, *Label11, *Label26;
    TPanel *Panel3, *Panel4, *Panel5, *Panel6, *Panel14, *Panel7;
    TLabel *Label12, *Label13, *Label14, *Label15, *Label27;
    TPanel *Panel8, *Panel9, *Panel10, *Panel11, *Panel15, *Panel12;
    TBitBtn *BitBtn3, *BitBtn4;
    TLabel *Label7, *Label8, *Label4, *Label6;
    TComboBox *ComboBox4, *ComboBox5, *ComboBox2, *ComboBox3;
    // Position and size tab.
    TImage *PositionImage, *SizeImage;
    TLabel *Label19, *Label20, *Label23, *Label24, *Label25, *Label28, *Label29;
    TEdit *Edit2, *Edit3, *Edit4, *Edit5;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    // The controls of the names in KeySetNames.
    TGroupBox *CaptionGroup, *ShapeGroup, *ReleasedGroup, *PressedGroup, *PreviewGroup;
    TLabel *ReleasedPreviewLabel, *PressedPreviewLabel;
    TGroupBox *PositionGroup, *SizeGroup;
    TLabel* HeightLabel;
    TLabel *ReleasedIconColorLabel, *PressedIconColorLabel;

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
    void PageControl1DrawTab(TObject* Control, int TabIndex, const TRect& Rect, bool Active);

    // Made in FormShow, freed in FormClose.
    TBaseSet* BaseSet = nullptr;
    AllProjectObjectBaseClassV0100* WorkCopy = nullptr;
    AllProjectObjectBaseClassV0100* EditedObject = nullptr;
    // The text of the name (or password) edit when it got the focus.
    AnsiString SavedName;
    // Changes made outside the helper (name, page switch, pressed state, ...).
    uint8_t DialogModified = 0;

protected:
    TKeySetForm(TComponent* AOwner, const KeySetNames& names);

    // The control map over the object's property list.
    virtual void MapControls() = 0;
    virtual AllProjectObjectBaseClassV0100* NewWorkCopy() = 0;
    // After BeginEdit: the code tab of the objects that have one.
    virtual void BeginCodes() {}
    virtual void FreeCodes() {}
    // The apply step of OK; false leaves the dialog open.
    virtual bool CommitEdit(uint8_t pressedState, bool& applied);
    // An edit confirmed without leaving it is applied first.
    virtual void ApplyFocusedEdit();
    // Whether the page control's font follows the form's.
    virtual bool TabsTakeFontColor() const { return true; }
    // Whether FormShow opens the first tab and focuses the name.
    virtual bool ShowResetsFocus() const { return false; }

    // The texts FormCreate sets on the shared controls.
    void SetLookTexts();
    ControlMapEntry Entry(TLabel* title, TEdit* edit, TComboBox* combo, TPanel* panel) const;
    // The control map of the look and position tabs in property-list order: the
    // form's own entries follow the name; the pressed look pairs with the released.
    void MapKeyControls(int mapCount, std::initializer_list<ControlMapEntry> ownEntries);

    TLabel* MakeLabel(TWinControl* parent, const char* name, const char* caption, int x, int y);
    TPanel* MakePanel(TWinControl* parent, const char* name, int x, int y, int w);
    TComboBox* MakeCombo(TWinControl* parent, const char* name, int x, int y, int w);
    TEdit* MakeEdit(TWinControl* parent, const char* name, int x, int y, int w);
    TGroupBox* MakeGroup(TWinControl* parent, const char* name, int x, int y, int w, int h);
    TBitBtn* MakeBitBtn(TWinControl* parent, const char* name, const char* caption, int x, int y,
                        int w);
    TButton* MakeHiddenButton(TWinControl* parent, const char* name, const char* caption);

private:
    void FreeEdit();
};

// The touch button's and the timer's dialog: the key dialog with its code tab.
class TKeyCodeSetForm : public TKeySetForm {
public:
    ~TKeyCodeSetForm() override;

    TStringGrid* StringGrid;
    TBitBtn *BitBtn5, *BitBtn6, *BitBtn7, *BitBtn12, *BitBtn8, *BitBtn9, *BitBtn10, *BitBtn11;
    TBitBtn *MoveUp, *MoveDown;
    TButton *Button1, *Button8, *Button10, *Button11;
    TLabel* Label33;
    TCheckBox* CheckBox1;
    TComboBox* ComboBox7;
    TLabel* Label34;
    TCheckBox* CheckBox2;
    TLabel* Label35;
    TComboBox* ComboBox8;

    void StringGridDblClick(TObject* Sender);
    void StringGridDrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect,
                            TGridDrawState State);
    void CheckBox1Click(TObject* Sender);
    void CheckBox2Click(TObject* Sender);
    void ComboBox7Change(TObject* Sender);
    void ComboBox8Change(TObject* Sender);

    // The code-list rows, made in FormShow.
    EditCtlCode* Rows = nullptr;
    CodeTabControls CodeTab;

protected:
    // The OBRU add is BitBtn10 and the delete BitBtn11, or the other way round.
    TKeyCodeSetForm(TComponent* AOwner, const KeySetNames& names, bool obruIsBitBtn10);

    void BeginCodes() override;
    void FreeCodes() override;
    bool CommitEdit(uint8_t pressedState, bool& applied) override;
    // The key settings' controls handed to the code tab routines.
    void BindCodeTab();
    // The texts FormCreate sets on the code tab and its commands.
    void SetCodeTexts();

private:
    // After an add command: the adds stay on below the row limit.
    void AfterAdd();

    bool ObruIsBitBtn10;
};
