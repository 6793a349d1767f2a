// The delay picker: a pause between two codes of a key, 0.1 to 9.9 seconds.
#pragma once

#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <cstdint>
#include <optional>

// The delay a text gives, in tenths of a second: whole seconds (0-9), a point
// and a fraction read as an integer (0-9); nothing when it does not parse.
std::optional<int> ParseDelayText(const AnsiString& text);
// The text of a delay: whole seconds, a point and the tenths.
AnsiString DelayShownText(int tenths);

class TDelayForm : public TForm {
public:
    explicit TDelayForm(TComponent* AOwner);
    ~TDelayForm() override;
    const char* ClassName() const override { return "TDelayForm"; }

    TLabel* Label1;
    TMemo* Memo1;
    TLabel* Label3;
    TLabel* Label2;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void Memo1KeyPress(TObject* Sender, char& Key);
    void Memo1Change(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);

    // In and out: the delay in tenths of a second.
    uint16_t DelayTenths = 1;
    // Set by the caller while a new row is made, clear for an edit.
    bool DelayNewEntry = false;
    // The value of the text last parsed.
    int CurrentTenths = 1;
    bool Modified = false;
    AnsiString SavedText;
    int SavedCaret = 0;

private:
    bool restoring_ = false;
};

extern TDelayForm* DelayForm;
