// The modal editor of an object's caption, with an on-screen character picker:
// two keyboard pages and pages of the font's codes from 127 up.
#pragma once

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "StdCtrls.h"

#include <cstdint>
#include <vector>

// The two keyboard pages, four rows of twelve characters each.
extern const char* const KeyboardRows[8];

class TTextInputDialog : public TForm {
public:
    TMemo* Memo1;
    TGroupBox* GroupBox1;
    TCheckBox* CheckBox1;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;
    TImage* Image1;
    TImage* Image2;

    explicit TTextInputDialog(TComponent* AOwner);
    ~TTextInputDialog() override;
    const char* ClassName() const override { return "TTextInputDialog"; }

    // Edits the text in the font; true when confirmed (text then holds the edit).
    bool Execute(AnsiString& text, TFont* font);

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void BitBtnClick(TObject* Sender);
    void LeftBitBtnClick(TObject* Sender);
    void RightBitBtnClick(TObject* Sender);
    void ShowPickerPage();

    // 0 previous page, 1 next page, 2 + 12 * row + column a character button.
    std::vector<TSpeedButton*> PickerButtons;
    int MemoShortHeight = 200;
    int MemoFullHeight = 360;
    uint8_t FirstChar = 32;
    uint8_t LastChar = 126;
    int NextChar = 127;
    int PageCount = 2;
    int PageIndex = 0;
};

extern TTextInputDialog* TextInputDialog;
