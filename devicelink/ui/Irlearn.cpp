/*
 * Runs the dialog that learns an infrared code from the device and keeps it as hex text with a
 * repeat count. Each exchange runs on a worker held in request_, one at a time, and its end
 * handler takes the next step on the GUI thread. BitBtn1 opens the pipes and sends the learn
 * command, Timer1 then polls until a code is read, BuildLearnedCode builds and checks the record,
 * and BitBtn4 accepts it. The steps share learnState_, CodeValid, Modified and CodeText. A running
 * request must be stopped before the pipes are closed.
 */
#include "Irlearn.h"

#include "Classes.h"
#include "DeviceFrame.h"
#include "KeyCodeRecords.h"
#include "Option.h"
#include "LinkWindows.h"
#include "ZRComm.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

TIRLearnForm* IRLearnForm = nullptr;

namespace {
const char* const IrlearnWarningCaption = "系统警告";
const char* const NoValidCodeText = "无有效的红外码";
constexpr DWORD LinkTimeout = 1000;
// Taken when the box holds no count from 1 to MaxRepeat.
constexpr int DefaultRepeat = 4;
constexpr int MaxRepeat = 15;

// A poll's reply is 7 bytes long, as the hello's is; a late hello reply is not it.
bool NotAHelloReply(const uint8_t* reply) {
    return !IsHelloReply(reply);
}

// Waits for the reply, so it is called only inside exchanges that run on the worker. The reply is
// then read from MyComm.ReplyBuffer.
bool Send(uint8_t command, int replyLength) {
    const std::vector<uint8_t> request = {0x01, command};
    return Transact(request, replyLength, LinkTimeout, replyLength == 7 ? NotAHelloReply : nullptr);
}

} // namespace

// One exchange of the window with the device, on the download windows' worker: the
// wait text in the window while the device is slow, the link's box on the GUI thread,
// a stop through CancelAndWait. Finished when the exchange succeeded.
class IrLearnRequest : public DownloadWorker {
public:
    // The exchange reports no progress, so both bars are null. The thread is created suspended to
    // let StartRequest set its end handler first.
    IrLearnRequest(TMemo* prompt, TLabel* waitLabel, std::function<bool()> exchange)
        : DownloadWorker(true, nullptr, prompt, nullptr, waitLabel),
          exchange_(std::move(exchange)) {
        // The worker deletes itself after its end handler, so the form has to drop its pointer
        // there.
        SetFreeOnTerminate(true);
    }

protected:
    DownloadOutcome Transfer(const DownloadCallbacks&) override {
        if (exchange_())
            return DownloadOutcome::Finished;
        return LastLinkFault() == LinkFault::Stopped ? DownloadOutcome::Cancelled
                                                     : DownloadOutcome::Failed;
    }

private:
    // Runs on the worker thread and must not touch the window's controls.
    std::function<bool()> exchange_;
};

void FillLearnedCode(uint8_t (&record)[LearnedCodeSize], uint8_t repeatCount, const uint8_t* code) {
    record[0] = 232;
    record[1] = 0;
    // Byte 2 of the record is the pair of hex characters at offset 4 of the text, where
    // BitBtn4Click later puts a new count.
    record[2] = repeatCount;
    record[3] = 0xFF;
    record[4] = 0xE0;
    for (int i = 0; i < 5; ++i)
        record[5 + i] = static_cast<uint8_t>(i);
    // Ten bytes stand before the code, so the source must hold LearnedCodeBytes bytes and the
    // record ten more.
    std::memcpy(record + 10, code, LearnedCodeBytes);
}

AnsiString HexText(const uint8_t* data, int count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        // Each byte gives two characters, 0x0A becoming "0A", so byte i always stands at offset 2
        // * i.
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 0x0F]);
    }
    return AnsiString(text);
}

int RepeatCountOf(const AnsiString& text) {
    const std::string& s = text.str();
    // Two digits at most keep the value below 100. "07" gives 7 and "15" gives 15, while "0", "16"
    // and an empty text give 0, which means no usable count.
    if (s.empty() || s.size() > 2)
        return 0;
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= MaxRepeat ? value : 0;
}

TIRLearnForm::TIRLearnForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("IRLearnForm");
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    SetPosition(poScreenCenter);
    SetClientWidth(360);
    SetClientHeight(300);
    IRNameInput = MakeLinkControl<TEdit>(this, this, "IRNameInput", 96, 14, 248, 21);
    StaticText1 = MakeLinkControl<TStaticText>(this, this, "StaticText1", 16, 17, 72, 17);
    GroupBox1 = MakeLinkControl<TGroupBox>(this, this, "GroupBox1", 12, 44, 336, 200);
    IRPrompt = MakeLinkControl<TMemo>(this, GroupBox1, "IRPrompt", 10, 18, 316, 100);
    IRPrompt->SetReadOnly(true);
    IRPrompt->SetScrollBars(ssVertical);
    Label1 = MakeLinkControl<TLabel>(this, GroupBox1, "Label1", 10, 130, 60, 13);
    Edit2 = MakeLinkControl<TEdit>(this, GroupBox1, "Edit2", 76, 126, 40, 21);
    Edit2->SetText("1");
    UpDown1 = MakeLinkControl<TUpDown>(this, GroupBox1, "UpDown1", 116, 126, 15, 21);
    UpDown1->SetMin(1);
    UpDown1->SetMax(MaxRepeat);
    // The arrows stop at 1 and 15 instead of jumping to the other end.
    UpDown1->SetWrap(false);
    UpDown1->SetPosition(1);
    UpDown1->SetAssociate(Edit2);
    BitBtn1 = MakeLinkControl<TBitBtn>(this, GroupBox1, "BitBtn1", 10, 160, 96, 28);
    BitBtn2 = MakeLinkControl<TBitBtn>(this, GroupBox1, "BitBtn2", 120, 160, 96, 28);
    BitBtn3 = MakeLinkControl<TBitBtn>(this, GroupBox1, "BitBtn3", 230, 160, 96, 28);
    BitBtn4 = MakeLinkControl<TBitBtn>(this, this, "BitBtn4", 90, 258, 82, 28);
    // Enter presses this button, and Escape presses BitBtn5.
    BitBtn4->SetDefault(true);
    BitBtn5 = MakeLinkControl<TBitBtn>(this, this, "BitBtn5", 188, 258, 82, 28);
    BitBtn5->SetCancel(true);
    WaitLabel = MakeLinkControl<TLabel>(this, GroupBox1, "WaitLabel", 140, 130, 186, 13);
    Timer1 = new TTimer(this);
    // Polling is off until the learn command's exchange has ended.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(2000);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

    // The handlers are attached after the starting values are set, so those do not count as
    // changes by the user.
    IRNameInput->OnChange = [this](TObject* s) { Edit2Change(s); };
    IRNameInput->OnExit = [this](TObject* s) { IRNameInputExit(s); };
    Edit2->OnChange = [this](TObject* s) { Edit2Change(s); };
    Edit2->OnExit = [this](TObject* s) { Edit2Exit(s); };
    Edit2->OnKeyPress = [this](TObject* s, char& k) { Edit2KeyPress(s, k); };
    UpDown1->OnChanging = [this](TObject* s, bool& a) { UpDown1Changing(s, a); };
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
    BitBtn4->OnClick = [this](TObject* s) { BitBtn4Click(s); };
    BitBtn5->OnClick = [this](TObject* s) { BitBtn5Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnHide = [this](TObject* s) { FormHide(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
}

TIRLearnForm::~TIRLearnForm() {
    // The worker's end handler uses this form, so the worker must have ended before the members
    // go.
    StopLearning();
    delete Timer1;
    // StopLearning tests this pointer, so it must not keep pointing at the deleted timer.
    Timer1 = nullptr;
    DoDestroy();
    if (IRLearnForm == this)
        IRLearnForm = nullptr;
}

void TIRLearnForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("红外码学习");
    StaticText1->SetCaption("红外码名称");
    Label1->SetCaption("重复次数");
    BitBtn1->SetCaption("打开串口");
    BitBtn2->SetCaption("停 止");
    BitBtn3->SetCaption("测 试");
    BitBtn4->SetCaption("确认");
    BitBtn5->SetCaption("取消");
}

void TIRLearnForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    UpdateLearnButtons(0);
    Modified = 0;
    // In edit mode the code already held counts as valid at once; otherwise one must be learned
    // before BitBtn4 is enabled.
    CodeValid = EditMode;
    IRNameInputExit(this);
}

void TIRLearnForm::FormHide(TObject*) {
    StopLearning();
}

void TIRLearnForm::UpdateLearnButtons(int state) {
    // The state is 0 when the window is shown, 1 when the pipes are open and nothing is being
    // learned, 2 during learning and 4 once a code was read.
    learnState_ = state;
    ShowLearnButtons();
}

void TIRLearnForm::ShowLearnButtons() {
    const bool idle = request_ == nullptr;
    BitBtn1->SetEnabled(learnState_ != 2 && idle);
    BitBtn3->SetEnabled(learnState_ == 4 && idle);
    // BitBtn2 does not depend on idle, because it is the way to stop a request that is still
    // running.
    BitBtn2->SetEnabled(learnState_ == 2);
}

void TIRLearnForm::UpdateAccept() {
    BitBtn4->SetEnabled(!IRNameInput->Text().IsEmpty() && CodeValid != 0);
}

void TIRLearnForm::SetCodeValid(uint8_t valid) {
    CodeValid = valid;
    UpdateAccept();
}

void TIRLearnForm::StopLearning() {
    // The timer goes off first, so that no new poll can follow the request being stopped.
    if (Timer1 != nullptr)
        Timer1->SetEnabled(false);
    StopRequest();
}

void TIRLearnForm::StartRequest(std::function<bool()> exchange, std::function<void(bool)> done) {
    // Callers make sure that request_ is null; a second request would overwrite the pointer to the
    // first.
    request_ = new IrLearnRequest(IRPrompt, WaitLabel, std::move(exchange));
    request_->OnTerminate = [this, done = std::move(done)](TObject* sender) {
        const auto* request = static_cast<const IrLearnRequest*>(sender);
        // Cleared before done runs, because done may call StopLearning, which would otherwise wait
        // for the very worker whose end is being handled.
        request_ = nullptr;
        ShowLearnButtons();
        // A stopped request has no sequel.
        if (!request->Terminated() && done)
            done(request->Outcome == DownloadOutcome::Finished);
    };
    // The buttons are locked before the worker starts, so a second click cannot ask for another
    // exchange.
    ShowLearnButtons();
    // Comes last, since the worker may end right away and its handler must be in place by then.
    request_->Start();
}

void TIRLearnForm::StopRequest() {
    // The worker frees itself only after its end handler ran here, so the pointer
    // is good while it is set; the wait serves the worker's box and wait text.
    if (request_ != nullptr)
        request_->CancelAndWait();
}

void TIRLearnForm::IRNameInputExit(TObject*) {
    UpdateAccept();
}

void TIRLearnForm::Edit2Exit(TObject*) {
    // The count is put right on leaving the box and not while typing, so the box may be empty for
    // a moment.
    if (RepeatCountOf(Edit2->Text()) == 0) {
        UpDown1->SetPosition(DefaultRepeat);
        Edit2->SetText(IntToStr(DefaultRepeat));
    }
}

void TIRLearnForm::Edit2Change(TObject*) {
    // Serves the name box as well as the count box, so a new name alone is also a change.
    Modified = 1;
    UpdateAccept();
}

void TIRLearnForm::Edit2KeyPress(TObject*, char& Key) {
    // Backspace and Enter pass unchanged.
    if (Key == 8 || Key == 13)
        return;
    if (Key < '0' || Key > '9') {
        // A key set to 0 is swallowed.
        Key = 0;
        return;
    }
    std::string text = Edit2->Text().str();
    // Start and length are held within the text, because replace throws when the start lies past
    // the end.
    size_t start =
        static_cast<size_t>(std::min<int>(Edit2->SelStart(), static_cast<int>(text.size())));
    size_t length = std::min(static_cast<size_t>(Edit2->SelLength()), text.size() - start);
    // The key is tried in place of the selection: behind a "1", the key 5 makes 15 and passes, 6
    // makes 16 and is refused. A lone 0 passes here and is replaced in Edit2Exit.
    text.replace(start, length, 1, Key);
    int value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value > UpDown1->Max()) {
            Key = 0;
            return;
        }
    }
}

void TIRLearnForm::UpDown1Changing(TObject*, bool&) {
    // The second argument is left as it came, so the step itself is neither allowed nor refused
    // here.
    Modified = 1;
}

void TIRLearnForm::FormCloseQuery(TObject*, bool& CanClose) {
    // BitBtn4Click clears Modified before it sets its result, so accepting the code does not bring
    // up this question.
    if (Modified && Application->MessageBox("已经修改了设置！，放弃吗？", IrlearnWarningCaption,
                                            MB_YESNO) == IDNO) {
        CanClose = false;
        return;
    }
    // The worker uses the pipes, so it has to end before they are closed.
    StopLearning();
    CloseDevicePipes();
}

void TIRLearnForm::Timer1Timer(TObject*) {
    // One request at a time: a tick while one runs (or its link error box is open)
    // leaves the poll to the next.
    if (request_ != nullptr || !Timer1->Enabled() || !DevicePipesOpen())
        return;
    // Byte 4 of the 0x60 reply is nonzero once a code is there; only then does 0x50 fetch it. The
    // 230-byte reply stays in MyComm.ReplyBuffer for BuildLearnedCode.
    StartRequest([] { return Send(0x60, 7) && MyComm.ReplyBuffer[4] != 0 && Send(0x50, 230); },
                 [this](bool read) {
                     // A poll that failed or found no code changes nothing, and the next tick asks
                     // again. A timer switched off means that learning was stopped in the
                     // meantime.
                     if (!read || !Timer1->Enabled())
                         return;
                     // Polling ends before the reply is used, since another exchange would
                     // overwrite the buffer.
                     StopLearning();
                     UpdateLearnButtons(4);
                     BuildLearnedCode();
                     Modified = 1;
                     UpdateAccept();
                     IRPrompt->Lines()->Add(CodeValid ? "红外码有效" : NoValidCodeText);
                 });
}

void TIRLearnForm::BuildLearnedCode() {
    // The code stays invalid until the check at the end has passed.
    SetCodeValid(0);
    int count = RepeatCountOf(Edit2->Text());
    if (count == 0) {
        count = DefaultRepeat;
        UpDown1->SetPosition(count);
        Edit2->SetText(IntToStr(count));
    }
    // The code starts at byte 4 of the reply, so this must run before the next exchange.
    FillLearnedCode(LearnedCode, static_cast<uint8_t>(count), MyComm.ReplyBuffer + 4);
    CodeText = HexText(LearnedCode, LearnedCodeSize);
    // Only a code the download image can carry is valid.
    TMemoryStream record;
    // The stream is thrown away; only whether the record could be written matters.
    SetCodeValid(
        WriteIrCodeRecord(&record, CodeText.c_str(), static_cast<size_t>(CodeText.Length())) ? 1
                                                                                             : 0);
}

void TIRLearnForm::BitBtn1Click(TObject*) {
    if (request_ != nullptr)
        return;
    OpenDevicePipes(PipeOpenPolicy::Designer);
    if (!DevicePipesOpen()) {
        for (const AnsiString& line : DeviceOpenFailureLines())
            IRPrompt->Lines()->Add(line);
        return;
    }
    UpdateLearnButtons(1);
    // The earlier code is given up as soon as learning starts, which disables BitBtn4 until a new
    // one is read.
    SetCodeValid(0);
    EditMode = 0;
    // 停 止 ends the wait for the learn command's reply too; polling starts after it,
    // whatever the reply.
    UpdateLearnButtons(2);
    // The exchange reports success whatever was answered. After a stop the end handler is skipped,
    // so the timer stays off.
    StartRequest(
        [] {
            Send(0x40, 6);
            return true;
        },
        [this](bool) { Timer1->SetEnabled(true); });
}

void TIRLearnForm::BitBtn2Click(TObject*) {
    EditMode = 0;
    if (CodeValid)
        Modified = 1;
    // The state changes before the stop, so the request's end handler already shows the buttons
    // for state 1.
    UpdateLearnButtons(1);
    StopLearning();
}

void TIRLearnForm::BitBtn3Click(TObject*) {
    if (request_ != nullptr)
        return;
    if (!DevicePipesOpen())
        IRPrompt->Lines()->Add("没有找到串口，请复位连接的设备");
    // Nothing follows this request: its result is not used, and the buttons come back when it
    // ends.
    StartRequest([] { return Send(0x48, 6); }, nullptr);
}

void TIRLearnForm::BitBtn4Click(TObject*) {
    StopLearning();
    CloseDevicePipes();
    if (IRNameInput->Text().IsEmpty()) {
        Application->MessageBox("必须输入名称!", IrlearnWarningCaption, MB_OK);
        // Without a modal result the window stays open for another attempt.
        return;
    }
    if (!CodeValid) {
        Application->MessageBox(NoValidCodeText, IrlearnWarningCaption, MB_OK);
        return;
    }
    if (!Modified) {
        // Nothing was changed, so the result is the one BitBtn5Click gives.
        SetModalResult(2);
        return;
    }
    // The count in the box replaces the one in the code (characters 5 and 6).
    const uint8_t count = static_cast<uint8_t>(RepeatCountOf(Edit2->Text()));
    std::string text = CodeText.str();
    // A count of 0 means that the box holds no usable number, and the one in the code stays. A
    // count of 12 is written as "0C".
    if (count != 0 && text.size() >= 6) {
        text.replace(4, 2, HexText(&count, 1).str());
        CodeText = AnsiString(text);
        // Keeps the bytes in step with the text.
        LearnedCode[2] = count;
    }
    // Cleared before the result is set, so that FormCloseQuery lets the window close without
    // asking.
    Modified = 0;
    SetModalResult(1);
}

void TIRLearnForm::BitBtn5Click(TObject*) {
    StopLearning();
    CloseDevicePipes();
    // Modified is left as it is, so the question about unsaved changes remains with
    // FormCloseQuery.
    SetModalResult(2);
}
