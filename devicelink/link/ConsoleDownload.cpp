#include "ConsoleDownload.h"

#include "CommandLineTool.h"
#include "DeviceFrame.h"
#include "Forms.h"
#include "Gbk.h"
#include "LinkWindows.h"
#include "SysUtils.h"
#include "ZRComm.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {
// The signal that interrupted the download, 0 while none did.
std::atomic<int> interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnInterrupt(int signal) {
    interrupted = signal;
    // Whatever the link waits for ends now, and nothing more is sent.
    StopLink();
}

// The window's last log line of a failed download.
const char* const FailText = "Download Fail !";

const int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SignalCount = sizeof(InterruptSignals) / sizeof(InterruptSignals[0]);

class ConsoleDownload {
public:
    // While it lives, message boxes come out as lines and SIGINT, SIGTERM and SIGHUP
    // cancel.
    ConsoleDownload(const char* program, const std::string& file, bool quiet);
    ~ConsoleDownload();
    ConsoleDownload(const ConsoleDownload&) = delete;
    ConsoleDownload& operator=(const ConsoleDownload&) = delete;

    // One line of the window's log or boxes.
    void Say(const AnsiString& text);
    // From now on the link's boxes and log lines are kept for Report.
    void Collect() { collecting_ = true; }
    // The kept lines: of a failure one line ending "Download Fail !", of a success
    // each, unless quiet; of an interruption the line that says so.
    void Report(DownloadOutcome outcome);
    // Progress, status lines and the cancel for the transfer.
    DownloadCallbacks Callbacks();
    bool Interrupted() const;
    // 0 when finished, 128 + the signal when interrupted, else 1.
    int ExitStatus(DownloadOutcome outcome) const;
    // From now on blocks may be on their way to the panel.
    void Sending() { sending_ = true; }

private:
    void ShowProgress(uint32_t percent);
    void EndProgressLine();

    vcl::CommandLineMessages messages_;
    std::string prefix_;
    bool quiet_;
    bool terminal_;
    bool collecting_ = false;
    bool sending_ = false;
    std::vector<AnsiString> log_;
    bool lineOpen_ = false;
    int shown_ = -1;
    struct sigaction previousActions_[SignalCount] {};
    bool handled_[SignalCount] = {};
    struct sigaction previousPipe_ {};
};

ConsoleDownload::ConsoleDownload(const char* program, const std::string& file, bool quiet)
    : messages_(program), prefix_(std::string(program) + ": " + file + ": "), quiet_(quiet),
      terminal_(isatty(STDERR_FILENO) == 1) {
    messages_.SetFile(file);
    // A box ends the progress line before it is printed.
    messages_.Rewrite = [this](const AnsiString& text) {
        EndProgressLine();
        return text;
    };
    messages_.Take = [this](const AnsiString& text) {
        if (collecting_)
            log_.push_back(text);
        return collecting_;
    };
    interrupted = 0;
    ResumeLink();
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // A second signal ends the program at once.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < SignalCount; ++i) {
        sigaction(InterruptSignals[i], nullptr, &previousActions_[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        handled_[i] = previousActions_[i].sa_handler != SIG_IGN;
        if (handled_[i])
            sigaction(InterruptSignals[i], &action, nullptr);
    }
    // A reader of stderr that goes away (`2>&1 | head -1`) does not end the transfer.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe_);
}

ConsoleDownload::~ConsoleDownload() {
    EndProgressLine();
    for (int i = 0; i < SignalCount; ++i)
        if (handled_[i])
            sigaction(InterruptSignals[i], &previousActions_[i], nullptr);
    sigaction(SIGPIPE, &previousPipe_, nullptr);
    ResumeLink();
}

void ConsoleDownload::Say(const AnsiString& text) {
    if (collecting_) {
        log_.push_back(text);
        return;
    }
    EndProgressLine();
    messages_.Print(text);
}

void ConsoleDownload::Report(DownloadOutcome outcome) {
    collecting_ = false;
    if (outcome == DownloadOutcome::Finished) {
        if (!quiet_)
            for (const AnsiString& line : log_)
                Say(line);
    } else if (outcome == DownloadOutcome::Cancelled) {
        EndProgressLine();
        messages_.PrintUtf8(sending_ ? "download interrupted; the panel holds an incomplete image"
                                     : "download interrupted before anything was sent");
    } else {
        AnsiString line;
        for (const AnsiString& part : log_)
            line += (line.IsEmpty() ? "" : " ") + part;
        if (log_.empty() || log_.back() != FailText)
            line += AnsiString(line.IsEmpty() ? "" : " ") + FailText;
        Say(line);
    }
    log_.clear();
}

void ConsoleDownload::ShowProgress(uint32_t percent) {
    if (quiet_)
        return;
    // The bar goes back to 0 when the transfer ends; that is not shown.
    const int value = static_cast<int>(percent);
    if (terminal_) {
        if (value <= shown_)
            return;
        std::fprintf(stderr, "\r%s%3d %%", prefix_.c_str(), value);
        lineOpen_ = true;
    } else {
        const int tenth = value / 10 * 10;
        if (tenth <= shown_)
            return;
        std::fprintf(stderr, "%s%d %%\n", prefix_.c_str(), tenth);
    }
    shown_ = terminal_ ? value : value / 10 * 10;
    std::fflush(stderr);
}

void ConsoleDownload::EndProgressLine() {
    if (!lineOpen_)
        return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    lineOpen_ = false;
}

DownloadCallbacks ConsoleDownload::Callbacks() {
    DownloadCallbacks callbacks;
    callbacks.Progress = [this](uint32_t percent, uint32_t) { ShowProgress(percent); };
    callbacks.Status = [this](const AnsiString& text) { Say(text); };
    callbacks.Cancelled = [] { return interrupted.load() != 0; };
    return callbacks;
}

bool ConsoleDownload::Interrupted() const {
    return interrupted.load() != 0;
}

int ConsoleDownload::ExitStatus(DownloadOutcome outcome) const {
    if (outcome == DownloadOutcome::Finished)
        return 0;
    // As a shell shows a program the signal ended.
    return outcome == DownloadOutcome::Cancelled ? 128 + interrupted.load() : 1;
}

} // namespace

int RunConsoleDownload(const char* program, const std::string& imageFile,
                       const std::string& deviceFolder, bool quiet,
                       const ConsoleDownloadSteps& steps) {
    ConsoleDownload console(program, imageFile, quiet);
    const AnsiString fileName = vcl::FromNativePath(imageFile);
    // The file's content decides what it is, not its name.
    console.Collect();
    if (const std::optional<AnsiString> refusal = vcl::CommandLineInputError(imageFile)) {
        console.Say(*refusal);
        console.Report(DownloadOutcome::Failed);
        return 1;
    }
    if (!steps.Load(fileName)) {
        console.Report(DownloadOutcome::Failed);
        return 1;
    }
    struct Closing {
        const ConsoleDownloadSteps& steps;
        ~Closing() {
            if (steps.Release)
                steps.Release();
            CloseDevicePipes();
            MyComm.Close();
        }
    } closing{steps};
    OpenDownloadLink([&](const AnsiString& line) { console.Say(line); }, steps.Policy,
                     steps.HelloTimeout, vcl::FromNativePath(deviceFolder));
    if (console.Interrupted()) {
        console.Report(DownloadOutcome::Cancelled);
        return console.ExitStatus(DownloadOutcome::Cancelled);
    }
    if (!DevicePipesOpen()) {
        console.Report(DownloadOutcome::Failed);
        return 1;
    }
    console.Sending();
    const DownloadOutcome outcome = steps.Send(console.Callbacks());
    console.Report(outcome);
    return console.ExitStatus(outcome);
}
