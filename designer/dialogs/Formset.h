// The page's dialog: name, grid spacing and display, background and grid colour,
// move by grid and page ID, with a miniature of the background; OK writes the
// mapped properties from a working copy as one undoable step.
#pragma once

#include "Baseset.h"

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "Grids.h"
#include "StdCtrls.h"

#include <cstdint>

// Pointers are all this header needs, so the full classes are included only by the implementation.
class AllProjectObjectBaseClassV0100;
class FormObjectBaseClassV0100;

// Handlers fall into two groups: those that change WorkCopy and set Changed, and those that show,
// confirm or close. The page itself is written only in BitBtn1Click.
class TFormSetForm : public TForm {
public:
    explicit TFormSetForm(TComponent* AOwner);
    ~TFormSetForm() override;
    const char* ClassName() const override { return "TFormSetForm"; }

    TLabel* Label16;
    TEdit* Edit2;
    TLabel* Label2;
    TEdit* Edit1;
    TLabel* Label1;
    TEdit* Edit3;
    TLabel* Label3;
    TComboBox* ComboBox1;
    TLabel* Label10;
    TPanel* Panel1;
    TLabel* Label5;
    TComboBox* ComboBox2;
    TLabel* Label4;
    TPanel* Panel2;
    TLabel* Label6;
    TComboBox* ComboBox3;
    TStringGrid* StringGrid;
    TImage* Image1;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void Edit2Enter(TObject* Sender);
    void Edit2Exit(TObject* Sender);
    void Edit2KeyPress(TObject* Sender, char& Key);
    void Edit1Enter(TObject* Sender);
    void Edit1Exit(TObject* Sender);
    void Edit1KeyPress(TObject* Sender, char& Key);
    void Edit1Change(TObject* Sender);
    void Edit3Enter(TObject* Sender);
    void Edit3Exit(TObject* Sender);
    void Edit3KeyPress(TObject* Sender, char& Key);
    void Edit3Change(TObject* Sender);
    void ComboBox1Change(TObject* Sender);
    void ComboBox2Change(TObject* Sender);
    void ComboBox3Change(TObject* Sender);
    void Panel1DblClick(TObject* Sender);
    void Panel2DblClick(TObject* Sender);

    // Depends on the global project type, so the same index can mean a different control in
    // another kind of project.
    bool GetMapEntry(int index, ControlMapEntry& entry) const;
    void FitGridColumns();
    void ShowColorPanels();
    void DrawPagePreview();

    // Made in FormShow, freed in FormClose.
    FormObjectBaseClassV0100* WorkCopy = nullptr;
    // Points to the project's own page and is never deleted here.
    AllProjectObjectBaseClassV0100* EditedPage = nullptr;
    // Text of the focused edit when entered or last committed; equality means there is nothing to
    // write.
    AnsiString SavedText;
    // Spacing text before the latest digit, restored when the number exceeds 32.
    AnsiString DigitsText;
    // Nonzero once the copy has been given a user's change; it decides whether OK writes and
    // whether closing asks.
    uint8_t Changed = 0;

private:
    void FreeEdit();
    // The four Spacing methods hold the logic common to Edit1 and Edit3, whose handlers only pass
    // the edit and its label.
    void SpacingEnter(TEdit* edit);
    void SpacingKeyPress(TEdit* edit, char& key);
    void SpacingChange(TEdit* edit);
    void SpacingExit(TEdit* edit, TLabel* title);
    // Expects a live WorkCopy and a panel whose text is the colour number.
    void PickStandardColor(TPanel* panel, TLabel* title);
    void ExitFocusedEdit();
};

extern TFormSetForm* FormSetForm;
