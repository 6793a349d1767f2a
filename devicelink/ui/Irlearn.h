// Learning an IR code through the device: start, poll, read and test over the
// link; hands the code back as upper-case hex text with the name the user gave.
// Each request runs on a worker, so the window stays responsive while the device
// is slow or silent, and a stop ends the wait within a poll of the link.
#pragma once

#include "Buttons.h"
#include "Forms.h"
#include "StaticTexts.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "UpDowns.h"

#include <cstdint>
#include <functional>

class IrLearnRequest;

inline constexpr int LearnedCodeSize = 234;
inline constexpr int LearnedCodeBytes = 224;

// The learned-code record: length 232, repeat count, 0xFF, 0xE0, 0 to 4, the code.
void FillLearnedCode(uint8_t (&record)[LearnedCodeSize], uint8_t repeatCount, const uint8_t* code);
// Two upper-case hex digits per byte, no separators.
AnsiString HexText(const uint8_t* data, int count);
// The repeat count in a text of the box: 1 to 15, or 0 for anything else.
int RepeatCountOf(const AnsiString& text);

class TIRLearnForm : public TForm {
public:
    explicit TIRLearnForm(TComponent* AOwner);
    ~TIRLearnForm() override;
    const char* ClassName() const override { return "TIRLearnForm"; }

    TEdit* IRNameInput;
    TStaticText* StaticText1;
    TGroupBox* GroupBox1;
    TMemo* IRPrompt;
    TLabel* Label1;
    TEdit* Edit2;
    TUpDown* UpDown1;
    TTimer* Timer1;
    TBitBtn* BitBtn1;  // 打开串口: start
    TBitBtn* BitBtn2;  // 停 止
    TBitBtn* BitBtn3;  // 测 试
    TBitBtn* BitBtn4;  // 确认
    TBitBtn* BitBtn5;  // 取消
    TLabel* WaitLabel; // says when the device is slow to answer

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormHide(TObject* Sender);
    void IRNameInputExit(TObject* Sender);
    void Edit2Exit(TObject* Sender);
    void Edit2Change(TObject* Sender);
    void Edit2KeyPress(TObject* Sender, char& Key);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void UpDown1Changing(TObject* Sender, bool& AllowChange);
    void Timer1Timer(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void BitBtn3Click(TObject* Sender);
    void BitBtn4Click(TObject* Sender);
    void BitBtn5Click(TObject* Sender);

    // 0 shown, 1 idle, 2 learning, 4 code learned. While a request runs, none
    // that starts another is enabled.
    void UpdateLearnButtons(int state);
    void BuildLearnedCode();
    // Whether a request to the device is under way.
    bool RequestRunning() const { return request_ != nullptr; }

    uint8_t CodeValid = 0;
    uint8_t Modified = 0;
    uint8_t LearnedCode[LearnedCodeSize] = {};
    AnsiString CodeText;
    uint8_t EditMode = 0;

private:
    void SetCodeValid(uint8_t valid);
    void UpdateAccept();
    void ShowLearnButtons();
    // Stops the timer and any request.
    void StopLearning();
    // Runs exchange on a worker; done gets its result on the GUI thread unless the
    // request was stopped.
    void StartRequest(std::function<bool()> exchange, std::function<void(bool)> done);
    // Ends the request under way, if any: the link sends nothing more for it.
    void StopRequest();
    int learnState_ = 0;
    IrLearnRequest* request_ = nullptr;
};

extern TIRLearnForm* IRLearnForm;
