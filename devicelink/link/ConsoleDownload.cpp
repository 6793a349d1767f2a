#include "ConsoleDownload.h"

#include "Gbk.h"

#include <cstdio>
#include <unistd.h>

namespace {
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int) {
    interrupted = true;
}

constexpr int ExitInterrupted = 130;
} // namespace

ConsoleDownload::ConsoleDownload(const char* program, const std::string& file)
    : prefix_(std::string(program) + ": " + file + ": "), terminal_(isatty(STDERR_FILENO) == 1) {
    previousHook_ = vcl::SetMessageBoxHook([this](const AnsiString& text, const AnsiString&, int) {
        Say(text);
        return IDOK;
    });
    interrupted = false;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // A second Ctrl+C ends the program at once, while the first waits for the block.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousAction_);
}

ConsoleDownload::~ConsoleDownload() {
    EndProgressLine();
    sigaction(SIGINT, &previousAction_, nullptr);
    vcl::SetMessageBoxHook(previousHook_);
}

void ConsoleDownload::Say(const AnsiString& text) {
    EndProgressLine();
    std::fprintf(stderr, "%s%s\n", prefix_.c_str(), vcl::GbkToUtf8(text.str()).c_str());
    std::fflush(stderr);
}

void ConsoleDownload::ShowProgress(uint32_t percent) {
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
    callbacks.Cancelled = [] { return interrupted.load(); };
    return callbacks;
}

bool ConsoleDownload::Interrupted() const {
    return interrupted;
}

int ConsoleDownload::ExitStatus(DownloadOutcome outcome) const {
    if (outcome == DownloadOutcome::Finished)
        return 0;
    return outcome == DownloadOutcome::Cancelled ? ExitInterrupted : 1;
}
