// A download started from the command line, with the window's own steps: its
// boxes and log lines become "program: FILE: text" lines on stderr (UTF-8), its
// progress bar a line rewritten in place on a terminal or a line per tenth
// otherwise, and Ctrl+C (SIGINT), SIGTERM and SIGHUP its cancel button.
#pragma once

#include "AnsiString.h"
#include "BlockTransfer.h"
#include "UsbDevice.h"

#include <functional>
#include <string>

// What differs between the programs' downloads.
struct ConsoleDownloadSteps {
    PipeOpenPolicy Policy;
    // The wait for the hello that opens the link.
    DWORD HelloTimeout;
    // The window's file checks: false after the window's box.
    std::function<bool(const AnsiString& fileName)> Load;
    // The window's transfer over the open pipes.
    std::function<DownloadOutcome(const DownloadCallbacks&)> Send;
    // Lets go of what Load took.
    std::function<void()> Release;
};

// Checks the file, opens the link (deviceFolder, or when empty the device the window
// would find) and sends the image. 0 when the device confirmed the whole image, 128 +
// the signal when interrupted (130, 143, 129) after a line that says so, else 1. A
// failure is one line: the refusal or the transfer's reasons, then "Download Fail !";
// quiet leaves only errors on stderr. A log that cannot be written (a closed pipe)
// never stops the transfer.
int RunConsoleDownload(const char* program, const std::string& imageFile,
                       const std::string& deviceFolder, bool quiet,
                       const ConsoleDownloadSteps& steps);
