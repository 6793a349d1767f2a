/*
 * Sets up a download window, opens the device pipes and greets the device, words open failures and
 * link faults for the user, and runs a transfer on a worker thread. The pipes must be open before
 * the greeting, and a greeting that fails closes them again. The worker leaves each progress,
 * status or wait value in a field and has Synchronize show it, so the controls are touched on the
 * GUI thread. Cancelling goes through the link's stop flag, which is shared by every exchange.
 */
#include "LinkWindows.h"

#include "DeviceFrame.h"

#include "Dialogs.h"
#include "Forms.h"
#include "Gbk.h"
#include "ProgressBars.h"
#include "StaticTexts.h"
#include "StdCtrls.h"
#include "UsbBus.h"
#include "ZRComm.h"

#include <cstdio>
#include <vector>

void SetUpDownloadForm(TForm* form) {
    form->SetName("zrDown");
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetClientWidth(420);
    form->SetClientHeight(260);
    // Escape closes the window as its close box does, wherever the focus is
    // (the log takes it first and would keep the key).
    form->SetKeyPreview(true);
    form->OnKeyDown = [form](TObject*, WORD& key, TShiftState shift) {
        // Escape with Shift, Ctrl or Alt held is left to the focused control.
        if (key == VK_ESCAPE && shift.Empty()) {
            key = 0;
            form->Close();
        }
    };
}

// The second bar and its label start hidden, so a window with two-stage progress has to show them
// itself. Both bars run from 0 to 100, so positions are percentages.
void MakeDownloadProgress(TForm* form, TProgressBar*& bar1, TProgressBar*& bar2,
                          TStaticText*& text1, TStaticText*& text2, TMemo*& log,
                          TOpenDialog*& openDialog) {
    bar1 = MakeLinkControl<TProgressBar>(form, form, "ProgressBar1", 84, 16, 320, 18);
    bar1->SetSmooth(true);
    bar2 = MakeLinkControl<TProgressBar>(form, form, "ProgressBar2", 84, 42, 320, 18);
    bar2->SetVisible(false);
    text1 = MakeLinkControl<TStaticText>(form, form, "StaticText1", 12, 18, 64, 17);
    text2 = MakeLinkControl<TStaticText>(form, form, "StaticText2", 12, 44, 64, 17);
    text2->SetVisible(false);
    log = MakeLinkControl<TMemo>(form, form, "Memo1", 12, 70, 396, 130);
    log->SetReadOnly(true);
    openDialog = new TOpenDialog(form);
    openDialog->SetName("OpenDialog1");
    for (TProgressBar* bar : {bar1, bar2}) {
        bar->SetMin(0);
        bar->SetMax(100);
        bar->SetStep(1);
        bar->SetPosition(0);
    }
}

namespace {
bool OpenLinkPipes(const std::function<void(const AnsiString&)>& report, PipeOpenPolicy policy,
                   const AnsiString& device) {
    // Success is read back from DevicePipesOpen; the failure lines describe this latest attempt,
    // so they are fetched before anything else opens pipes.
    OpenDevicePipes(policy, device);
    if (DevicePipesOpen())
        return true;
    for (const AnsiString& line : DeviceOpenFailureLines())
        report(line);
    return false;
}
} // namespace

// The log is cleared first, so the lines of a failed attempt stand alone in it. The empty device
// name leaves the choice of device to OpenDevicePipes.
bool OpenLinkPipes(TMemo* log, PipeOpenPolicy policy) {
    log->Clear();
    return OpenLinkPipes([log](const AnsiString& line) { log->Lines()->Add(line); }, policy,
                         AnsiString());
}

DownloadOutcome GreetDevice(const std::function<void(const AnsiString&)>& report, DWORD timeout) {
    static const std::vector<uint8_t> hello = {0x02, 0x00, 0x00};
    // Transact is given no matcher here, so it accepts any good 7-byte frame; the two byte tests
    // then insist on the hello's reply. Another frame leaves the fault at None and ends as Failed,
    // not Cancelled.
    if (Transact(hello, 7, timeout) && MyComm.ReplyBuffer[2] == 0x00 &&
        MyComm.ReplyBuffer[3] == 0x07)
        return DownloadOutcome::Finished;
    const bool stopped = LastLinkFault() == LinkFault::Stopped;
    report(stopped ? LinkCancelledText : DeviceNotFoundText);
    CloseDevicePipes();
    return stopped ? DownloadOutcome::Cancelled : DownloadOutcome::Failed;
}

bool OpenDownloadLink(const std::function<void(const AnsiString&)>& report, PipeOpenPolicy policy,
                      DWORD timeout, const AnsiString& device) {
    if (!OpenLinkPipes(report, policy, device))
        return false;
    // The greeting's outcome is not returned: true means only that the pipes opened. After a
    // failed greeting they are closed again, so a caller has to test DevicePipesOpen before
    // sending.
    GreetDevice(report, timeout);
    return true;
}

namespace {
// How to put a panel on the id list for good: the two lines to add to the settings
// file, as they are to be typed there.
AnsiString KnownPanelAdvice(win32::UsbId id) {
    const std::vector<std::string> entry = win32::UsbIdsSettingsLines(id);
    return "如果它是面板，请在设置文件 " + vcl::FromNativePath(win32::UsbIdsSettingsFile()) +
           " 的末尾加上两行 " + entry[0].c_str() + " 和 " + entry[1].c_str() +
           "（文件不存在就新建）；也可以把 " + win32::UsbIdText(id).c_str() + " 加入环境变量 " +
           win32::UsbIdsVariable;
}
} // namespace

// A busy or forbidden device gets one line, since the cause is known. Any other error starts with
// the general line, adds the recorded problem if there is one, then scans the USB devices for
// likely candidates.
std::vector<AnsiString> DeviceOpenFailureLines() {
    const AnsiString device = DevicePipesOpenDevice();
    const std::string native = vcl::NativePath(device);
    const AnsiString named = vcl::FromNativePath(
        win32::IsUsbDevicePath(native) ? win32::DescribeUsbDevice(native) : native);
    switch (DevicePipesOpenError()) {
    case ERROR_BUSY:
        return {AnsiString(DeviceInUseText) + ": " + named};
    case ERROR_ACCESS_DENIED:
        return {AnsiString("没有权限打开设备 ") + named +
                "：请按 /usr/lib/udev/rules.d/70-m63-panel.rules 中的说明把它的 id 加入 udev "
                "规则，然后重新插上设备"};
    default:
        break;
    }
    std::vector<AnsiString> lines = {DeviceNotFoundText};
    if (!DevicePipesOpenProblem().empty())
        lines.push_back(device + ": " + vcl::FromNativePath(DevicePipesOpenProblem()));
    for (const win32::UsbDeviceInfo& d : win32::ScanUsbDevices(win32::PanelUsbIds())) {
        const AnsiString id = win32::UsbIdText(d.id).c_str();
        const AnsiString seen =
            id + (d.name.empty() ? "" : " \"" + d.name + "\"") + " (" + d.node.c_str() + ")";
        // Listed devices appear only when their endpoints are unsuitable, unlisted ones only when
        // vendor-specific; the rest are skipped, which keeps ordinary mice and disks out of the
        // log.
        if (d.listed && !d.endpointProblem.empty())
            lines.push_back(AnsiString("USB 设备 ") + seen +
                            " 的端点不能用作面板的管道: " + d.endpointProblem.c_str());
        else if (!d.listed && d.vendorSpecific)
            lines.push_back(AnsiString("USB 设备 ") + seen + " 不在面板 id 列表中；" +
                            KnownPanelAdvice(d.id));
    }
    return lines;
}

AnsiString LinkFaultText(LinkFault fault, uint32_t address) {
    switch (fault) {
    case LinkFault::Refused: {
        // Sixteen bytes are enough: "0x", at most eight digits and the terminator take 11. Address
        // 4096 prints as 0x1000.
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", address);
        return AnsiString("设备拒绝了数据块 ") + hex;
    }
    case LinkFault::Gone:
        return "设备已断开";
    case LinkFault::Silent:
        return "设备没有应答";
    case LinkFault::Noisy:
        return "线路干扰太多";
    case LinkFault::Stopped:
        return DownloadCancelledText;
    case LinkFault::None:
        break;
    }
    return AnsiString();
}

DownloadWorker::DownloadWorker(bool createSuspended, TProgressBar* bar1, TMemo* memo,
                               TProgressBar* bar2, TLabel* waitLabel)
    : TThread(createSuspended), ProgressBar1(bar1), Memo1(memo), ProgressBar2(bar2),
      WaitLabel(waitLabel) {}

// Runs through Synchronize, which holds the worker until it returns, so the fields cannot change
// while they are read and need no lock.
void DownloadWorker::ShowProgress() {
    ProgressBar1->SetPosition(static_cast<int>(Progress1));
    ProgressBar2->SetPosition(static_cast<int>(Progress2));
}

void DownloadWorker::ShowStatus() {
    Memo1->Lines()->Add(Status);
}

void DownloadWorker::ShowWait() {
    if (WaitLabel != nullptr)
        WaitLabel->SetCaption(Waiting ? LinkWaitText : "");
}

// Terminate comes first, so that Cancelled already answers true when StopLink makes the current
// exchange fail. The link may be resumed only after WaitFor, or the worker could begin another
// exchange.
void DownloadWorker::CancelAndWait() {
    Terminate();
    StopLink();
    WaitFor();
    // The stop has served; the link may be used again.
    ResumeLink();
}

void DownloadWorker::Execute() {
    // The hook is thread-local, so it has to be set here on the worker's own thread and not in the
    // constructor. Its lambda captures this, so the previous hook is put back once Transfer
    // returns.
    const LinkWaitHook previous = SetLinkWaitHook([this](bool waiting) {
        Waiting = waiting;
        Synchronize(&DownloadWorker::ShowWait);
    });
    DownloadCallbacks callbacks;
    callbacks.Progress = [this](uint32_t p1, uint32_t p2) {
        Progress1 = p1;
        Progress2 = p2;
        Synchronize(&DownloadWorker::ShowProgress);
    };
    callbacks.Status = [this](const AnsiString& text) {
        Status = text;
        Synchronize(&DownloadWorker::ShowStatus);
    };
    callbacks.Cancelled = [this] { return Terminated(); };
    Outcome = Transfer(callbacks);
    SetLinkWaitHook(previous);
}
