// Learning an IR code through the serial learner: opens the port, starts learning,
// polls every second, reads the code in one or four parts, tests it and saves it
// as an *.IR file. A caller prepares it with a name, shows it modally, then takes
// the first 614 bytes of CodeBuffer when CodeValid is set, and CodeName.
#pragma once

#include "Forms.h"
#include "StaticTexts.h"
#include "StdCtrls.h"
#include "Timers.h"

#include <cstdint>

constexpr int LearnedCodeBufferSize = 4096;
// A code of one part (result 1) and of four parts (results 2 to 4).
constexpr int SinglePartCodeSize = 230;
constexpr int FourPartCodeSize = 614;

class TIRLearnForm : public TForm {
public:
    explicit TIRLearnForm(TComponent* AOwner);
    ~TIRLearnForm() override;
    const char* ClassName() const override { return "TIRLearnForm"; }

    TMemo* IRPrompt;
    TButton* Button1; // 打开串口
    TButton* Button2; // 关闭串口
    TButton* Button3; // 学  习
    TButton* Button4; // 上  传, never shown
    TButton* Button5; // 测  试
    TButton* Button6; // 停  止
    TEdit* IRNameInput;
    TStaticText* StaticText1;
    TButton* Button7; // 确  认
    TButton* Button8; // 取  消
    TButton* Button9; // 保存文件
    TTimer* Timer1;
    TComboBox* ComboBox1;

    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    void Button7Click(TObject* Sender);
    void Button8Click(TObject* Sender);
    void Button9Click(TObject* Sender);
    void Timer1Timer(TObject* Sender);

    // 1 port open and idle, 2 learning.
    void SetLearnState(int state);
    void ReadLearnedCode(int result);
    bool ReadCodeParts(int result);
    void BuildSinglePartCode();
    // What a caller does before showing the dialog: only open, accept and cancel
    // enabled, the two first steps in the prompt, name as the code's name.
    void PrepareLearning(const AnsiString& name);

    uint8_t ResultCode = 0;
    uint8_t CodeBuffer[LearnedCodeBufferSize];
    AnsiString CodeName;
    uint8_t CodeValid = 0;

private:
    void Prompt(const char* text);
    bool PortOpen() const;
    // One learner request; a port found gone on the way is closed (PortLost).
    bool Ask(uint8_t command, int replyLength);
    // Says that the port is gone and goes back to a closed port, ready to open.
    void PortLost();
};

extern TIRLearnForm* IRLearnForm;
