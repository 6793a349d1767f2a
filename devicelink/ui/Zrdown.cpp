#include "Zrdown.h"

#include "DownloadSession.h"
#include "Gbk.h"
#include "MainForm.h"
#include "MainThread.h"
#include "Option.h"
#include "ProjectGlobals.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"
#include "SysUtils.h"
#include "LinkWindows.h"
#include "DeviceFrame.h"
#include "ZRComm.h"

#include <exception>
#include <vector>

TzrDown* zrDown = nullptr;
std::unique_ptr<TStream> DownloadFile;
uint32_t DownloadSize = 0;
zrThread* DownloadThread = nullptr;
std::atomic<bool> DownloadRunning{false};

namespace {
const char* const LinkNotReadyText = "串口未准备好,请按'打开串口'设置串口 !";
const char* const MessageCaption = "Message Box";
constexpr uint8_t MonochromeProject = 4;

} // namespace

TzrDown::TzrDown(TComponent* AOwner) : TForm(AOwner) {
    SetUpDownloadForm(this);
    MakeDownloadProgress(this, ProgressBar1, ProgressBar2, StaticText1, StaticText2, Memo1,
                         OpenDialog1);
    BitBtn1 = MakeLinkControl<TBitBtn>(this, this, "BitBtn1", 12, 218, 90, 28);
    BitBtn2 = MakeLinkControl<TBitBtn>(this, this, "BitBtn2", 114, 218, 90, 28);
    BitBtn3 = MakeLinkControl<TBitBtn>(this, this, "BitBtn3", 216, 218, 90, 28);
    BitBtn4 = MakeLinkControl<TBitBtn>(this, this, "BitBtn4", 318, 218, 90, 28);
    WaitLabel = MakeLinkControl<TLabel>(this, this, "WaitLabel", 12, 203, 396, 13);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
    BitBtn4->OnClick = [this](TObject* s) { BitBtn4Click(s); };
    DownloadThread = nullptr;
    CloseDevicePipes();
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // Quitting the program while a download runs cancels it once the quit is certain:
    // the main window's close query is asked first, with the download still running;
    // then the window closes, then the one behind it.
    OnBlockedClose = [this](TObject*) {
        if (DownloadThread == nullptr || !DownloadRunning)
            return;
        TForm* main = Application->MainForm();
        if (main != nullptr && BlockedCloseWindow() == main->Widget()->windowHandle() &&
            !main->CloseQuery())
            return;
        quitting_ = true;
        Close();
    };
}

TzrDown::~TzrDown() {
    WaitForWorker();
    DoDestroy();
    DownloadFile.reset();
    if (zrDown == this)
        zrDown = nullptr;
}

void TzrDown::FormCreate(TObject*) {
    SetCaption("Download");
    StaticText1->SetCaption("Download");
    StaticText2->SetCaption("Write");
    BitBtn1->SetCaption("打开串口");
    BitBtn2->SetCaption("关闭串口");
    BitBtn3->SetCaption("下载数据 ");
    BitBtn4->SetCaption("取消下载");
    UpdateButtons();
}

void TzrDown::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
}

void TzrDown::UpdateButtons() {
    bool open = DevicePipesOpen();
    BitBtn1->SetEnabled(!open);
    BitBtn2->SetEnabled(open);
    BitBtn3->SetEnabled(open);
    BitBtn4->SetEnabled(false);
}

void TzrDown::EnableButtons(bool enable) {
    BitBtn3->SetEnabled(enable);
    BitBtn1->SetEnabled(enable);
    BitBtn2->SetEnabled(enable);
    BitBtn4->SetEnabled(!enable);
}

void TzrDown::BitBtn1Click(TObject*) {
    if (!OpenLinkPipes(Memo1, PipeOpenPolicy::Designer))
        return;
    // The hello's reply is waited for on the worker, so that the wait can be stopped.
    EnableButtons(false);
    DownloadThread = new zrThread(ProgressBar1, Memo1, ProgressBar2, WaitLabel, true);
    DownloadThread->OnTerminate = [this](TObject* s) { DownloadDone(s); };
}

void TzrDown::BitBtn2Click(TObject*) {
    CloseDevicePipes();
    UpdateButtons();
}

void TzrDown::BitBtn3Click(TObject*) {
    if (DevicePipesOpen()) {
        StartDownload();
        return;
    }
    Memo1->Lines()->Add(LinkNotReadyText);
    UpdateButtons();
}

bool TzrDown::StartDownload() {
    OpenDialog1->SetFilter("Project file (*.XJP)|*.XJP");
    OpenDialog1->SetFileName("");
    // A cancelled dialog just returns.
    if (!OpenDialog1->Execute() || OpenDialog1->FileName().IsEmpty())
        return false;
    if (!OpenDownloadFile(OpenDialog1->FileName())) {
        UpdateButtons();
        return false;
    }
    EnableButtons(false);
    DownloadThread = new zrThread(ProgressBar1, Memo1, ProgressBar2, WaitLabel);
    DownloadThread->OnTerminate = [this](TObject* s) { DownloadDone(s); };
    return true;
}

namespace {
bool Refuse(const AnsiString& text) {
    Application->MessageBox(text, MessageCaption, MB_OK);
    return false;
}
} // namespace

bool OpenDownloadFile(const AnsiString& fileName) {
    DownloadFile.reset();
    // The whole file is read and checked once; what is sent is what was checked.
    auto bytes = std::make_unique<TMemoryStream>();
    try {
        TFileStream file(fileName, fmOpenRead);
        constexpr int Chunk = 1 << 20;
        std::vector<uint8_t> chunk(Chunk);
        for (int got; (got = file.Read(chunk.data(), Chunk)) > 0;) {
            bytes->WriteBuffer(chunk.data(), got);
            if (bytes->Size() > DownloadMaxFileSize)
                break;
        }
    } catch (const std::exception&) {
        return Refuse("文件不存在 !");
    }
    const int64_t size = bytes->Size();
    if (!DownloadFileSizeValid(size))
        return Refuse("文件长度无效 !");
    const auto* file = static_cast<const uint8_t*>(bytes->Memory());
    if (!MayHaveSignedHeader(file, static_cast<size_t>(size)))
        return Refuse(ImageCheckText(ImageCheck::OtherKind, fileName));
    // A download checks with the user's keys and never makes a set.
    const SigningKeySet* keys = ProgramSigningKeys(KeyUse::Check);
    if (keys == nullptr)
        return Refuse(SigningKeysFailureText());
    const ImageCheck check = CheckDesignerImage(file, static_cast<size_t>(size), *keys);
    if (check != ImageCheck::Good)
        return Refuse(ImageCheckText(check, fileName));
    DownloadSize = static_cast<uint32_t>(size);
    // The signed header stays on the host.
    bytes->SetPosition(DownloadHeaderSize);
    DownloadFile = std::move(bytes);
    return true;
}

DownloadOutcome SendDownloadFile(const DownloadCallbacks& callbacks) {
    return RunDownload(*DownloadFile, DownloadSize, ProjectType == MonochromeProject, callbacks);
}

void TzrDown::DownloadDone(TObject* Sender) {
    const auto* worker = static_cast<const zrThread*>(Sender);
    DownloadThread = nullptr;
    // An answered hello leaves the link open for the download.
    if (!worker->Greeting || worker->Outcome != DownloadOutcome::Finished) {
        DownloadFile.reset();
        CloseDevicePipes();
    }
    // The window may be closed by now: the main window says what a stop left in the panel.
    if (worker->Outcome == DownloadOutcome::Cancelled && !quitting_ && MainForm != nullptr)
        MainForm->ShowStatusText(worker->Status);
    UpdateButtons();
}

void TzrDown::WaitForWorker() {
    // The worker frees itself only after DownloadDone ran here on the GUI thread,
    // so while it runs the pointer stays good; WaitFor keeps serving its
    // Synchronize calls and its error box.
    if (DownloadThread != nullptr && DownloadRunning) {
        DownloadThread->CancelAndWait();
    }
}

void TzrDown::BitBtn4Click(TObject*) {
    WaitForWorker();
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
    : DownloadWorker(false, bar1, memo, bar2, waitLabel), Greeting(greeting) {
    SetFreeOnTerminate(true);
    DownloadRunning = true;
}

zrThread::~zrThread() = default;

void zrThread::Execute() {
    struct Running {
        ~Running() { DownloadRunning = false; }
    } running;
    DownloadWorker::Execute();
}

DownloadOutcome zrThread::Transfer(const DownloadCallbacks& callbacks) {
    return Greeting ? GreetDevice(callbacks.Status, DownloadTimeout) : SendDownloadFile(callbacks);
}
