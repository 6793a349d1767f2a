/*
 * Drives a serial infrared learner from a modal dialog. The open button picks and opens the port;
 * the learn button sends the start request and turns on a one-second timer. Each tick asks for the
 * state, and once a result comes the timer stops and the code is read into CodeBuffer, in one
 * reply or four. Requests go through Ask and share MyComm.ReplyBuffer, so a reply must be used
 * before the next request. CodeValid and ResultCode say whether the buffer holds a code and of
 * which kind.
 */
#include "IrSerialLearn.h"

#include "Com.h"
#include "IrLibraryFile.h"
#include "LinkWindows.h"

#include "Gbk.h"
#include "SerialPort.h"

#include <cstring>

TIRLearnForm* IRLearnForm = nullptr;

namespace {
const char* const NoPort = "没有找到串口，请复位连接的设备";
const char* const IrSerialLearnNoCode = "无有效红外码";
constexpr DWORD RequestTimeout = 1000;
// The first part brings 224 bytes, each later one 128. With six head bytes a one-part code takes 6
// + 224 = 230 bytes, and a four-part one 230 + 3 * 128 = 614.
constexpr int Part0Size = 224;
constexpr int PartSize = 128;

// Looks at the reply of the last request, so it must follow directly on the Ask whose answer it
// checks.
bool ReplyBegins(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    const uint8_t* r = MyComm.ReplyBuffer;
    return r[0] == b0 && r[1] == b1 && r[2] == b2 && r[3] == b3;
}
} // namespace

TIRLearnForm::TIRLearnForm(TComponent* AOwner) : TForm(AOwner) {
    std::memset(CodeBuffer, 0xFF, sizeof CodeBuffer);
    SetName("IRLearnForm");
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons());
    SetPosition(poScreenCenter);
    SetClientWidth(410);
    SetClientHeight(300);
    IRPrompt = MakeLinkControl<TMemo>(this, this, "IRPrompt", 12, 12, 270, 200);
    IRPrompt->SetReadOnly(true);
    IRPrompt->SetScrollBars(ssVertical);
    ComboBox1 = MakeLinkControl<TComboBox>(this, this, "ComboBox1", 296, 12, 102, 21);
    Button1 = MakeLinkControl<TButton>(this, this, "Button1", 296, 42, 102, 25);
    Button2 = MakeLinkControl<TButton>(this, this, "Button2", 296, 72, 102, 25);
    Button3 = MakeLinkControl<TButton>(this, this, "Button3", 296, 102, 102, 25);
    Button4 = MakeLinkControl<TButton>(this, this, "Button4", 296, 132, 102, 25);
    Button4->SetVisible(false);
    Button5 = MakeLinkControl<TButton>(this, this, "Button5", 296, 132, 102, 25);
    Button6 = MakeLinkControl<TButton>(this, this, "Button6", 296, 162, 102, 25);
    Button9 = MakeLinkControl<TButton>(this, this, "Button9", 296, 192, 102, 25);
    StaticText1 = MakeLinkControl<TStaticText>(this, this, "StaticText1", 12, 228, 76, 17);
    IRNameInput = MakeLinkControl<TEdit>(this, this, "IRNameInput", 92, 224, 190, 21);
    Button7 = MakeLinkControl<TButton>(this, this, "Button7", 206, 262, 90, 27);
    Button8 = MakeLinkControl<TButton>(this, this, "Button8", 308, 262, 90, 27);
    Button8->SetCancel(true);
    Timer1 = new TTimer(this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1000);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    Button5->OnClick = [this](TObject* s) { Button5Click(s); };
    Button6->OnClick = [this](TObject* s) { Button6Click(s); };
    Button7->OnClick = [this](TObject* s) { Button7Click(s); };
    Button8->OnClick = [this](TObject* s) { Button8Click(s); };
    Button9->OnClick = [this](TObject* s) { Button9Click(s); };
    // The handler has to be in place before DoCreate, which runs it to fill in the captions and
    // the port list.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    DoCreate();
}

TIRLearnForm::~TIRLearnForm() {
    delete Timer1;
    Timer1 = nullptr;
}

void TIRLearnForm::FormCreate(TObject*) {
    SetCaption("红外码学习");
    Button1->SetCaption("打开串口");
    Button2->SetCaption("关闭串口");
    Button3->SetCaption("学  习");
    Button4->SetCaption("上  传");
    Button5->SetCaption("测  试");
    Button6->SetCaption("停  止");
    StaticText1->SetCaption("红外码名称:");
    Button7->SetCaption("确  认");
    Button8->SetCaption("取  消");
    Button9->SetCaption("保存文件");
    // Each name with the device it stands for.
    for (const char* name : PortNames) {
        const std::string path = win32::SerialPortPath(name).value_or("");
        ComboBox1->Items()->Add(path.empty() ? AnsiString(name)
                                             : AnsiString(name) + "  " + vcl::FromNativePath(path));
    }
    ComboBox1->SetText("COM1");
}

void TIRLearnForm::Prompt(const char* text) {
    IRPrompt->Lines()->Add(text);
}

// State 2 is the closed port; other values count as open.
bool TIRLearnForm::PortOpen() const {
    return MyComm.State != 2;
}

// True says only that the request succeeded; the reply's content is left to the caller. After
// false the port may already be closed, the timer off and the buttons reset, so a caller that goes
// on must look at PortOpen again.
bool TIRLearnForm::Ask(uint8_t command, int replyLength) {
    const uint8_t request[] = {0x01, command};
    if (ir_learn_request(request, replyLength, RequestTimeout))
        return true;
    if (LearnerPortLost() && PortOpen())
        PortLost();
    return false;
}

// Needs the port still marked open: Button2Click returns at once on a closed one and would leave
// the buttons as they were.
void TIRLearnForm::PortLost() {
    Timer1->SetEnabled(false);
    // As the close button leaves it; accept and cancel are off while learning.
    Button2Click(this);
    Button7->SetEnabled(true);
    Button8->SetEnabled(true);
    Prompt(NoPort);
}

void TIRLearnForm::PrepareLearning(const AnsiString& name) {
    Button1->SetEnabled(true);
    Button7->SetEnabled(true);
    Button8->SetEnabled(true);
    Button2->SetEnabled(false);
    Button3->SetEnabled(false);
    Button5->SetEnabled(false);
    Button6->SetEnabled(false);
    Button9->SetEnabled(false);
    IRPrompt->Lines()->Clear();
    Prompt("步骤-1:按 <打开串口> 键打开串口");
    Prompt("步骤-2:按 <学    习> 键开始红外学习");
    IRNameInput->SetText(name);
    CodeName = name;
}

// State 1 leaves Button9 alone, so saving stays as learning or the last read left it. Values other
// than 1 and 2 change nothing.
void TIRLearnForm::SetLearnState(int state) {
    if (state == 1) {
        Button1->SetEnabled(false);
        Button2->SetEnabled(true);
        Button3->SetEnabled(true);
        Button5->SetEnabled(false);
        Button6->SetEnabled(false);
        Button7->SetEnabled(true);
        Button8->SetEnabled(true);
    } else if (state == 2) {
        Button2->SetEnabled(false);
        Button3->SetEnabled(false);
        Button5->SetEnabled(false);
        Button6->SetEnabled(true);
        Button7->SetEnabled(false);
        Button8->SetEnabled(false);
        Button9->SetEnabled(false);
    }
}

void TIRLearnForm::Button1Click(TObject*) {
    CodeValid = 0;
    if (PortOpen())
        MyComm.Close();
    // The name before the device path a choice shows.
    AnsiString port = ComboBox1->Text().Trim();
    // The list shows entries such as "COM3  /dev/ttyUSB0"; the first blank is at position 5, so
    // SubString(1, 4) gives "COM3".
    if (const int blank = port.Pos(" "); blank > 0)
        port = port.SubString(1, blank - 1);
    bool known = false;
    for (const char* name : PortNames)
        known = known || port == name;
    // Text that names no entry of PortNames falls back to COM1, in the box as well as for the
    // opening.
    if (!known) {
        ComboBox1->SetText("COM1");
        port = "COM1";
    }
    if (MyComm.Open(port.c_str(), LearnerBaudRate))
        IRPrompt->Lines()->Add("设备连接到 " + port);
    if (!PortOpen()) {
        const AnsiString device =
            port + " (" + vcl::FromNativePath(win32::SerialPortPath(port.c_str()).value_or("")) +
            ")";
        if (LearnerOpenError() == ERROR_BUSY)
            IRPrompt->Lines()->Add("串口 " + device + " 正被其他程序使用，请先关闭那个程序");
        else if (LearnerOpenError() == ERROR_ACCESS_DENIED)
            IRPrompt->Lines()->Add("没有权限打开串口 " + device +
                                   "：请把用户加入 dialout 组，重新登录后再试");
        Prompt(NoPort);
    } else
        SetLearnState(1);
}

void TIRLearnForm::Button2Click(TObject*) {
    if (!PortOpen())
        return;
    MyComm.Close();
    CodeValid = 0;
    Button1->SetEnabled(true);
    Button2->SetEnabled(false);
    Button3->SetEnabled(false);
    Button5->SetEnabled(false);
    Button6->SetEnabled(false);
    Button9->SetEnabled(false);
}

void TIRLearnForm::Button3Click(TObject*) {
    if (!PortOpen()) {
        Prompt(NoPort);
        return;
    }
    // Polling starts only after the request succeeded; on failure the buttons stay as they are,
    // unless Ask found the port lost.
    if (Ask(0x80, 6)) {
        SetLearnState(2);
        Timer1->SetEnabled(true);
    }
}

void TIRLearnForm::Timer1Timer(TObject*) {
    if (!PortOpen()) {
        SetLearnState(1);
        Timer1->SetEnabled(false);
        return;
    }
    // A failed request or a nonzero byte 3 leaves the timer running, so the next tick asks again;
    // for a lost port PortLost has already stopped it.
    if (!Ask(0xA0, 7) || MyComm.ReplyBuffer[3] != 0)
        return;
    // Must come before ReadLearnedCode: state 1 turns off the test button, which a good read turns
    // on again.
    SetLearnState(1);
    Timer1->SetEnabled(false);
    // Kept in a local because reading the code overwrites ReplyBuffer.
    const int result = MyComm.ReplyBuffer[4];
    if (result == 0)
        Prompt(IrSerialLearnNoCode);
    else
        ReadLearnedCode(result);
}

// Starts from no valid code, so a failure at any step leaves CodeValid 0. Results other than 1 to
// 4 end with the no-code message. ResultCode is set only for a valid code, and Button9Click
// derives the length from it.
void TIRLearnForm::ReadLearnedCode(int result) {
    CodeValid = 0;
    ResultCode = 0;
    if (!PortOpen()) {
        Prompt(NoPort);
        return;
    }
    if (result == 1) {
        if (Ask(0x90, 230))
            BuildSinglePartCode();
    } else if (result >= 2 && result <= 4) {
        if (ReadCodeParts(result)) {
            Button9->SetEnabled(true);
            Button5->SetEnabled(true);
            CodeValid = 1;
        }
    }
    if (CodeValid) {
        ResultCode = static_cast<uint8_t>(result);
        Prompt("红外码有效");
    } else {
        Prompt(IrSerialLearnNoCode);
    }
}

// Works on the reply to 0x90 that ReadLearnedCode has just fetched. Of its 230 bytes the four
// checked ones are skipped, 224 go behind the head and the last two are not used. The buffer past
// 230 stays 0xFF.
void TIRLearnForm::BuildSinglePartCode() {
    std::memset(CodeBuffer, 0xFF, sizeof CodeBuffer);
    CodeValid = 0;
    if (!ReplyBegins(0x55, 0xE2, 0x90, 0xE0))
        return;
    static const uint8_t head[] = {0xE0, 0x00, 0x01, 0x02, 0x03, 0x04};
    std::memcpy(CodeBuffer, head, sizeof head);
    std::memcpy(CodeBuffer + sizeof head, MyComm.ReplyBuffer + 4, Part0Size);
    Button9->SetEnabled(true);
    Button5->SetEnabled(true);
    CodeValid = 1;
}

// The first head byte depends on the result: 2 gives 0xE1, 4 gives 0xE3. All four parts are read
// whatever the result. When a later part fails, the buffer keeps the earlier ones, but the caller
// leaves CodeValid at 0.
bool TIRLearnForm::ReadCodeParts(int result) {
    std::memset(CodeBuffer, 0xFF, sizeof CodeBuffer);
    if (!Ask(0x90, 230) || !ReplyBegins(0x55, 0xE2, 0x90, 0xE0))
        return false;
    const uint8_t head[] = {static_cast<uint8_t>(0xE0 + result - 1), 0x00, 0x01, 0x02, 0x03, 0x04};
    std::memcpy(CodeBuffer, head, sizeof head);
    std::memcpy(CodeBuffer + sizeof head, MyComm.ReplyBuffer + 4, Part0Size);
    int offset = SinglePartCodeSize;
    for (uint8_t command = 0x91; command <= 0x93; ++command) {
        if (!Ask(command, 134) || !ReplyBegins(0x55, 0x82, command, 0x80))
            return false;
        std::memcpy(CodeBuffer + offset, MyComm.ReplyBuffer + 4, PartSize);
        offset += PartSize;
    }
    return true;
}

void TIRLearnForm::Button5Click(TObject*) {
    if (!PortOpen()) {
        Prompt(NoPort);
        return;
    }
    Ask(0x88, 6);
}

void TIRLearnForm::Button6Click(TObject*) {
    // When Ask finds the port lost, PortLost has set the buttons for a closed port, and state 1
    // would undo that. Any other failure still ends the polling here.
    const bool open = PortOpen();
    Ask(0x98, 6);
    if (open && !PortOpen())
        return;
    SetLearnState(1);
    Timer1->SetEnabled(false);
}

void TIRLearnForm::Button9Click(TObject*) {
    CodeName = IRNameInput->Text();
    if (CodeName.IsEmpty()) {
        Application->MessageBox("红外码名称空", "系统警告", MB_OK);
        IRNameInput->SetFocus();
        return;
    }
    int length = 0;
    if (ResultCode == 1)
        length = SinglePartCodeSize;
    else if (ResultCode >= 2 && ResultCode <= 4)
        length = FourPartCodeSize;
    else
        return;
    // Only a written file disables the button; a cancelled or failed save keeps it.
    if (save_ir_library_file(CodeName, length, CodeBuffer))
        Button9->SetEnabled(false);
}

// Closes the port directly, since Button2Click would also clear CodeValid, which the caller reads
// after the dialog.
void TIRLearnForm::Button7Click(TObject*) {
    CodeName = IRNameInput->Text();
    if (PortOpen())
        MyComm.Close();
    Close();
}

void TIRLearnForm::Button8Click(TObject*) {
    if (PortOpen())
        MyComm.Close();
    CodeValid = 0;
    Close();
}
