// What the download and IR-learning windows of both programs share: their
// controls' making, the download window's frame and progress controls, and the
// greeting of the device when the link opens.
#pragma once

#include "BlockTransfer.h"
#include "DeviceFrame.h"
#include "UsbDevice.h"

#include "AnsiString.h"
#include "Classes.h"
#include "Controls.h"
#include "WinTypes.h"

#include <cstdint>
#include <functional>
#include <vector>

class TForm;
class TLabel;
class TMemo;
class TOpenDialog;
class TProgressBar;
class TStaticText;

inline const char* const DeviceNotFoundText =
    "找不到设备,请检查设备是否在下载状态,电缆是否连接好 !";
// The device is there but claimed: by another program, or by another download or
// learning session of ours.
inline const char* const DeviceInUseText =
    "设备正在使用中（另一个程序，或另一个下载或学习正在使用它），请关闭它或等它结束后再试";
// What the log says when the pipes did not open: the device in use or not permitted
// (with the device), or not found, then a line for each USB device seen that is not
// on the panel id list or whose endpoints do not fit.
std::vector<AnsiString> DeviceOpenFailureLines();
// Shown while a download or a learning request has waited for a reply longer than
// LinkWaitNotice.
inline const char* const LinkWaitText = "正在等待设备应答...";

// Why a download failed, in the log before the failure's own line: the device refused
// the block at the address, went away, stopped answering, or the line stayed too noisy;
// or that it was cancelled (Stopped). Empty when there is nothing to say.
AnsiString LinkFaultText(LinkFault fault, uint32_t address = 0);

// A control of the owner with its name, parent and bounds.
template <class T>
T* MakeLinkControl(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w,
                   int h) {
    T* c = new T(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
}

// The download window "zrDown": a dialog of 420 x 260 client pixels in the
// screen's centre, closed by Escape.
void SetUpDownloadForm(TForm* form);
// Its two progress bars from 0 to 100 (the second hidden) with their texts, the
// read-only log and the open dialog.
void MakeDownloadProgress(TForm* form, TProgressBar*& bar1, TProgressBar*& bar2,
                          TStaticText*& text1, TStaticText*& text2, TMemo*& log,
                          TOpenDialog*& openDialog);

// Opens the pipes with the policy's tries and says hello to the device, each log line
// handed to report, in the device folder given or, when none is, in the device found;
// when no pipe opens or the device does not answer, the log says so (and pipes that
// opened are closed again). False when no pipe opened.
bool OpenDownloadLink(const std::function<void(const AnsiString&)>& report, PipeOpenPolicy policy,
                      DWORD timeout, const AnsiString& device = AnsiString());
// Its first step: clears the log and opens the pipes; false when they did not open,
// after the log said why.
bool OpenLinkPipes(TMemo* log, PipeOpenPolicy policy);
// Its second step, over the open pipes: Finished when the device answered the hello;
// else the pipes are closed again, and the log says that no device answered (Failed)
// or that the link was stopped before anything reached the panel (Cancelled).
DownloadOutcome GreetDevice(const std::function<void(const AnsiString&)>& report, DWORD timeout);

// The download and learning windows' worker: runs Transfer with its progress, log
// lines and wait text shown in the window's controls on the GUI thread (a worker that
// reports no progress needs no bars); CancelAndWait cancels.
// Once it ended, Outcome says how and Status holds the last log line.
class DownloadWorker : public TThread {
public:
    DownloadWorker(bool createSuspended, TProgressBar* bar1, TMemo* memo, TProgressBar* bar2,
                   TLabel* waitLabel);

    uint32_t Progress1 = 0;
    uint32_t Progress2 = 0;
    TProgressBar* ProgressBar1;
    TMemo* Memo1;
    TProgressBar* ProgressBar2;
    TLabel* WaitLabel;
    AnsiString Status;
    bool Waiting = false;
    DownloadOutcome Outcome = DownloadOutcome::Failed;

    // Ends the transfer at once, whatever the link waits for, and waits for the
    // worker's end (serving its Synchronize calls); on the GUI thread, while the
    // worker runs. The worker may have freed itself when this returns.
    void CancelAndWait();

    void ShowProgress();
    void ShowStatus();
    // The wait text in WaitLabel while Waiting, else nothing.
    void ShowWait();

protected:
    void Execute() override;
    virtual DownloadOutcome Transfer(const DownloadCallbacks& callbacks) = 0;
};
