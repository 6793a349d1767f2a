// The property dialog of one macro: its name and its code list.
#pragma once

#include "Baseset.h"

#include "Buttons.h"
#include "Forms.h"
#include "Grids.h"
#include "StdCtrls.h"

class AllProjectObjectBaseClassV0100;
class MacroButtonObjectBaseClassV0100;

class TMacroButtonForm : public TForm {
public:
    explicit TMacroButtonForm(TComponent* AOwner);
    ~TMacroButtonForm() override;
    const char* ClassName() const override { return "TMacroButtonForm"; }

    TLabel* Label1; // the name's property title
    TEdit* Edit1;   // the name
    TStringGrid* StringGrid;
    TBitBtn* MoveUp;
    TBitBtn* MoveDown;
    TBitBtn* BitBtn3; // 照明码
    TBitBtn* BitBtn4; // 红外学习
    TBitBtn* BitBtn5; // 红外码文件
    TBitBtn* BitBtn8; // 红外码库
    TBitBtn* BitBtn6; // 延  迟
    TBitBtn* BitBtn7; // 删 除
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消
    TButton* Button1; // 代码库, never shown
    TButton* Button8; // 代 码, never shown

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Edit1Enter(TObject* Sender);
    void Edit1Exit(TObject* Sender);
    void StringGridDrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect,
                            TGridDrawState State);
    void StringGridDblClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);

    // The add commands follow the flag; 删 除 needs a code in the current row.
    void UpdateRowButtons(bool flag);
    void LoadCodes();
    // The working copy's name onto the edited macro, then the code list into it.
    void ApplyName();
    // Runs the name field's exit step when it still has the focus, so that a name
    // confirmed with Enter counts, then tells whether anything changed.
    bool CheckModified();

    // Made in FormShow, freed in FormClose.
    MacroButtonObjectBaseClassV0100* WorkCopy = nullptr;
    AllProjectObjectBaseClassV0100* EditedMacro = nullptr;
    EditCtlCode* Rows = nullptr;
    TBaseSet* BaseSet = nullptr;
    bool Modified = false;
    AnsiString SavedName;

private:
    void FreeEdit();
};

extern TMacroButtonForm* MacroButtonForm;
