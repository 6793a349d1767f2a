// The OBRU (Pronto hex) code input.
#pragma once

#include "AnsiString.h"
#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "UpDowns.h"

#include <cstdint>

// The words of a Pronto code as the checks read them.
struct ProntoWords {
    uint16_t Header[4] = {};
    uint16_t Burst[1024] = {};
    int BurstCount = 0; // 2n
};

// Keys the words memo takes: Ctrl+C, Ctrl+V, Backspace, Enter, % ' . blank,
// digits and a-f / A-F.
bool ProntoMemoKeyAllowed(char key);
// Keys the repeat-count edit takes: Backspace, Enter, and a digit that keeps
// the text (with the selection replaced by it) a number of at most 15.
bool ProntoRepeatKeyAllowed(const AnsiString& text, int selStart, int selLength, char key);
// Hex digits upper case, everything else a separator; groups of four digits
// joined by single blanks.
AnsiString NormaliseProntoText(const AnsiString& text);
// The next word at pos (0-based) of a normalised text; false when none is left.
bool ReadProntoWord(const AnsiString& text, int& pos, uint16_t& word);
// Checks the words of a text in their order; on failure gives the message
// ("" for an empty text).
bool CheckProntoWords(const AnsiString& text, ProntoWords& words, AnsiString& message);
// One IR code block from the checked words and the repeat count.
AnsiString BuildProntoCode(const ProntoWords& words, int repeatCount);

class TProntoCCFForm : public TForm {
public:
    explicit TProntoCCFForm(TComponent* AOwner);
    ~TProntoCCFForm() override;
    const char* ClassName() const override { return "TProntoCCFForm"; }

    TLabel* Label1;
    TMemo* Memo1;
    TLabel* Label2;
    TEdit* Edit1;
    TLabel* Label3;
    TEdit* Edit2;
    TUpDown* UpDown1;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void Memo1KeyPress(TObject* Sender, char& Key);
    void Edit2KeyPress(TObject* Sender, char& Key);
    void Edit2Exit(TObject* Sender);
    void FieldChange(TObject* Sender);
    void UpDown1Click(TObject* Sender, TUDBtnType Button);
    void BitBtn1Click(TObject* Sender);
    bool ParseProntoCode();

    bool Modified = false;
    ProntoWords Words;
    AnsiString NormalText;
    int ReadPosition = 0;
    AnsiString ProntoCode;
};

extern TProntoCCFForm* ProntoCCFForm;
