// What a download started from the command line shows instead of its window: the
// window's boxes and log lines as "program: FILE: text" lines on stderr (UTF-8),
// its progress bar as a line rewritten in place on a terminal or a line per tenth
// otherwise, and Ctrl+C as its cancel button.
#pragma once

#include "AnsiString.h"
#include "BlockTransfer.h"
#include "Hooks.h"

#include <atomic>
#include <csignal>
#include <string>

class ConsoleDownload {
public:
    // While it lives, message boxes come out as lines and SIGINT cancels.
    ConsoleDownload(const char* program, const std::string& file);
    ~ConsoleDownload();
    ConsoleDownload(const ConsoleDownload&) = delete;
    ConsoleDownload& operator=(const ConsoleDownload&) = delete;

    // One line of the window's log or boxes.
    void Say(const AnsiString& text);
    // Progress, status lines and the cancel for the transfer.
    DownloadCallbacks Callbacks();
    bool Interrupted() const;
    // 0 when finished, 130 when interrupted, else 1.
    int ExitStatus(DownloadOutcome outcome) const;

private:
    void ShowProgress(uint32_t percent);
    void EndProgressLine();

    std::string prefix_;
    bool terminal_;
    bool lineOpen_ = false;
    int shown_ = -1;
    vcl::MessageBoxHook previousHook_;
    struct sigaction previousAction_ {};
};
