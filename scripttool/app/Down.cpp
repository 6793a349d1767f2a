#include "Down.h"

#include "BlockTransfer.h"
#include "DeviceFrame.h"
#include "Gbk.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"
#include "LinkWindows.h"
#include "Unit1.h"
#include "ZRComm.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

TzrDown* zrDown = nullptr;
uint8_t DownloadBuffer[DownloadLeadSize + DownloadFileLimit];
uint32_t DownloadSize = 0;
uint32_t DownloadSent = 0;
zrThread* DownloadThread = nullptr;
std::atomic<bool> DownloadRunning{false};

namespace {
const char* const NoLinkText = "找不到有效设备 !";
const char* const BadLengthText = "文件长度无效 !";
const char* const MessageCaption = "Message Box";
constexpr DWORD BlockTimeout = 10000;
constexpr uint32_t BlockSize = 128;
constexpr uint32_t ScriptAreaLimit = 0x60000;
constexpr size_t EndOffsetField = 24;
constexpr size_t StartOffsetField = 36;

uint32_t ReadBigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

uint32_t ScriptTransferSize(uint32_t imageSize) {
    const uint64_t padded = (uint64_t(imageSize) + 0x900 + 0x7FF) & ~uint64_t(0x7FF);
    return static_cast<uint32_t>(padded) & 0x00FFF800;
}

TzrDown::TzrDown(TComponent* AOwner) : TForm(AOwner) {
    SetUpDownloadForm(this);
    Button1 = MakeLinkControl<TButton>(this, this, "Button1", 12, 218, 90, 28);
    Button2 = MakeLinkControl<TButton>(this, this, "Button2", 114, 218, 90, 28);
    MakeDownloadProgress(this, ProgressBar1, ProgressBar2, StaticText1, StaticText2, Memo1,
                         OpenDialog1);
    Button3 = MakeLinkControl<TButton>(this, this, "Button3", 216, 218, 90, 28);
    Button4 = MakeLinkControl<TButton>(this, this, "Button4", 318, 218, 90, 28);
    Label1 = MakeLinkControl<TLabel>(this, this, "Label1", 12, 204, 200, 13);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    Button4->OnClick = [this](TObject* s) { Button4Click(s); };
    DownloadThread = nullptr;
    CloseDevicePipes();
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // Quitting the program while a download runs cancels it once the quit is certain:
    // the main window's close query is asked first, with the download still running;
    // then the window closes, then the one behind it, which asks nothing again.
    OnBlockedClose = [this](TObject*) {
        if (DownloadThread == nullptr || !DownloadRunning)
            return;
        TForm* main = Application->MainForm();
        if (main != nullptr && BlockedCloseWindow() == main->Widget()->windowHandle()) {
            if (!main->CloseQuery())
                return;
            MyPrjData.CloseConfirmed = 1;
        }
        quitting_ = true;
        Close();
    };
}

TzrDown::~TzrDown() {
    WaitForWorker();
    DoDestroy();
    if (zrDown == this)
        zrDown = nullptr;
}

void TzrDown::FormCreate(TObject*) {
    UpdateButtons();
    Memo1->Clear();
    SetCaption("下载数据");
    Button1->SetCaption("打开USB");
    Button2->SetCaption("下载数据");
    Button3->SetCaption("关闭USB");
    Button4->SetCaption("取消下载");
    StaticText1->SetCaption("");
    StaticText2->SetCaption("Write");
    Label1->SetCaption("");
}

void TzrDown::UpdateButtons() {
    const bool open = DevicePipesOpen();
    Button1->SetEnabled(!open);
    Button2->SetEnabled(open);
    Button3->SetEnabled(open);
    Button4->SetEnabled(false);
}

void TzrDown::EnableButtons(bool enable) {
    Button2->SetEnabled(enable);
    Button1->SetEnabled(enable);
    Button3->SetEnabled(enable);
    Button4->SetEnabled(!enable);
}

void TzrDown::Button1Click(TObject*) {
    if (!OpenLinkPipes(Memo1, PipeOpenPolicy::ScriptTool))
        return;
    // The hello's reply is waited for on the worker, so that the wait can be stopped.
    EnableButtons(false);
    DownloadThread = new zrThread(ProgressBar1, Memo1, ProgressBar2, Label1, true);
    DownloadThread->OnTerminate = [this](TObject* s) { DownloadDone(s); };
    DownloadThread->Start();
}

void TzrDown::Button2Click(TObject*) {
    if (!DevicePipesOpen()) {
        Memo1->Lines()->Add(NoLinkText);
        UpdateButtons();
        return;
    }
    StartDownload();
}

bool TzrDown::StartDownload() {
    OpenDialog1->SetFilter("工程文件 (*.PDC)|*.PDC");
    OpenDialog1->SetFileName("");
    // The images are where the compile proposes them: in the project's folder.
    OpenDialog1->SetInitialDir(MyPrjData.ProjectFolder());
    // A cancelled dialog just returns.
    if (!OpenDialog1->Execute() || OpenDialog1->FileName().IsEmpty())
        return false;
    if (!LoadDownloadFile(OpenDialog1->FileName())) {
        UpdateButtons();
        return false;
    }
    EnableButtons(false);
    DownloadThread = new zrThread(ProgressBar1, Memo1, ProgressBar2, Label1);
    DownloadThread->OnTerminate = [this](TObject* s) { DownloadDone(s); };
    DownloadThread->Start();
    return true;
}

namespace {
bool Refuse(const AnsiString& text) {
    Application->MessageBox(text, MessageCaption, MB_OK);
    return false;
}
} // namespace

bool LoadDownloadFile(const AnsiString& fileName) {
    // Everything past the image is sent as 0xFF.
    std::fill(std::begin(DownloadBuffer), std::end(DownloadBuffer), 0xFF);
    std::ifstream file(vcl::NativePath(fileName), std::ios::binary);
    if (!file)
        return Refuse("文件不存在 !");
    DownloadSent = 0;
    uint8_t* const body = DownloadBuffer + DownloadLeadSize;
    file.read(reinterpret_cast<char*>(body), DownloadFileLimit);
    DownloadSize = static_cast<uint32_t>(file.gcount());
    file.close();
    if (DownloadSize == 0 || DownloadSize + DownloadLeadSize > DownloadFileLimit)
        return Refuse(BadLengthText);
    if (!MayHaveSignedHeader(body, DownloadSize))
        return Refuse(ImageCheckText(ImageCheck::OtherKind, fileName));
    // A download checks with the user's keys and never makes a set.
    const SigningKeySet* keys = ProgramSigningKeys(KeyUse::Check);
    if (keys == nullptr)
        return Refuse(SigningKeysFailureText());
    const ImageCheck check = CheckPdcHeader(body, DownloadSize, *keys);
    if (check != ImageCheck::Good)
        return Refuse(ImageCheckText(check, fileName));
    // The header holds: what fails now is the body's checksum.
    if (!DecodeDownloadFile(body, DownloadSize, *keys))
        return Refuse(ImageCheckText(ImageCheck::Damaged, fileName));
    // The offsets in the body's head must lie inside the body.
    if (DownloadSize < StartOffsetField + 4)
        return Refuse(BadLengthText);
    const uint32_t end = ReadBigEndian(body + EndOffsetField);
    const uint32_t start = ReadBigEndian(body + StartOffsetField);
    if (start > end || uint64_t(end) + 2 > DownloadSize || end - start + 32 > ScriptAreaLimit)
        return Refuse(BadLengthText);
    DownloadSize = end + 2;
    // The file's tail after the image is not sent.
    std::fill(body + DownloadSize, std::end(DownloadBuffer), 0xFF);
    return true;
}

void TzrDown::DownloadDone(TObject* Sender) {
    const auto* worker = static_cast<const zrThread*>(Sender);
    DownloadThread = nullptr;
    // An answered hello leaves the link open for the download.
    if (!worker->Greeting || worker->Outcome != DownloadOutcome::Finished)
        CloseDevicePipes();
    // The window may be closed by now: the main window says what a stop left in the panel.
    if (worker->Outcome == DownloadOutcome::Cancelled && !quitting_ && MainForm != nullptr &&
        !worker->Status.IsEmpty())
        MainForm->Log->Lines()->Add(worker->Status);
    UpdateButtons();
}

void TzrDown::WaitForWorker() {
    // The worker frees itself only after DownloadDone ran here on the GUI
    // thread; WaitFor keeps serving its Synchronize calls and its error box.
    if (DownloadThread != nullptr && DownloadRunning) {
        DownloadThread->CancelAndWait();
    }
}

void TzrDown::Button3Click(TObject*) {
    CloseDevicePipes();
    MyComm.Close();
    UpdateButtons();
}

void TzrDown::Button4Click(TObject*) {
    WaitForWorker();
    CloseDevicePipes();
    UpdateButtons();
}

void TzrDown::FormClose(TObject*, TCloseAction&) {
    WaitForWorker();
    quitting_ = false;
    MyComm.Close();
    UpdateButtons();
}

zrThread::zrThread(TProgressBar* bar1, TMemo* memo, TProgressBar* bar2, TLabel* waitLabel,
                   bool greeting)
    : DownloadWorker(true, bar1, memo, bar2, waitLabel), Greeting(greeting) {
    SetFreeOnTerminate(true);
    DownloadRunning = true;
}

zrThread::~zrThread() = default;

namespace {
bool SendDataBlock(const uint8_t* data, int count) {
    std::vector<uint8_t> request = {0x86,
                                    0x78,
                                    0x00,
                                    static_cast<uint8_t>(DownloadSent >> 16),
                                    static_cast<uint8_t>(DownloadSent >> 8),
                                    static_cast<uint8_t>(DownloadSent),
                                    static_cast<uint8_t>(count)};
    request.insert(request.end(), data, data + count);
    DownloadSent += static_cast<uint32_t>(count);
    if (!Transact(request, 6, BlockTimeout))
        return false;
    return MyComm.ReplyBuffer[0] == 0x55 && MyComm.ReplyBuffer[1] == 0x02 &&
           MyComm.ReplyBuffer[2] == 0x78;
}
} // namespace

DownloadOutcome SendDownloadImage(const DownloadCallbacks& callbacks) {
    auto progress = [&](uint32_t p1) {
        if (callbacks.Progress)
            callbacks.Progress(p1, 0);
    };
    auto status = [&](const AnsiString& text) {
        if (callbacks.Status)
            callbacks.Status(text);
    };
    auto cancelled = [&] { return callbacks.Cancelled && callbacks.Cancelled(); };
    // Never past the buffer, whatever the size.
    DownloadSize = std::min<uint32_t>(ScriptTransferSize(DownloadSize),
                                      sizeof DownloadBuffer & ~(BlockSize - 1));
    DownloadSent = 0;
    progress(0);
    // Nothing has gone out yet.
    if (cancelled())
        return DownloadOutcome::Cancelled;
    BlockSender sender;
    // A block may go out again: each is sent from its own place in the buffer.
    sender.Send = [&](uint32_t block) {
        DownloadSent = block * BlockSize;
        progress(static_cast<uint32_t>(uint64_t(DownloadSent) * 100 / DownloadSize));
        return SendDataBlock(DownloadBuffer + DownloadSent, BlockSize);
    };
    sender.Cancelled = callbacks.Cancelled;
    TransferEnd end;
    bool sent = false;
    switch (SendBlocks(DownloadSize / BlockSize, BlockTimeout, sender, &end)) {
    case BlockTransferOutcome::Confirmed:
        sent = true;
        break;
    case BlockTransferOutcome::Failed:
        break;
    case BlockTransferOutcome::Cancelled:
        end.fault = LinkFault::Stopped;
        break;
    }
    if (sent && cancelled()) {
        sent = false;
        end.fault = LinkFault::Stopped;
    }
    // The blocks are confirmed, so any good frame is the end command's reply.
    static const std::vector<uint8_t> endCommand = {0x01, 0x7A};
    if (sent && !Transact(endCommand, 6, BlockTimeout)) {
        sent = false;
        end = {LastLinkFault(), 0};
    }
    DownloadOutcome outcome = DownloadOutcome::Finished;
    if (end.fault == LinkFault::Stopped || (!sent && cancelled())) {
        status(DownloadCancelledText);
        outcome = DownloadOutcome::Cancelled;
    } else {
        // Every failure is reported, why first.
        if (!sent && end.fault != LinkFault::None)
            status(LinkFaultText(end.fault, end.block * BlockSize));
        status(sent ? "Down Load Finish !" : "Download Fail !");
        outcome = sent ? DownloadOutcome::Finished : DownloadOutcome::Failed;
    }
    progress(0);
    return outcome;
}

void zrThread::Execute() {
    struct Running {
        ~Running() { DownloadRunning = false; }
    } running;
    DownloadWorker::Execute();
}

DownloadOutcome zrThread::Transfer(const DownloadCallbacks& callbacks) {
    return Greeting ? GreetDevice(callbacks.Status, DownloadHelloTimeout)
                    : SendDownloadImage(callbacks);
}

void TMainForm::DownLoadClick(TObject*) {
    if (zrDown != nullptr)
        zrDown->ShowModal();
}
