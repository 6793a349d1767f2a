/*
 * Runs a download without the window: the console runner gets the loader, the sender and the hello
 * timeout that Down.h declares, and its result is returned unchanged.
 */
#include "DownloadCommandLine.h"

#include "ConsoleDownload.h"
#include "Down.h"

int RunScriptDownloadCommand(const char* program, const std::string& imageFile,
                             const std::string& deviceFolder, bool quiet) {
    return RunConsoleDownload(program, imageFile, deviceFolder, quiet,
                              {PipeOpenPolicy::ScriptTool, DownloadHelloTimeout, LoadDownloadFile,
                               SendDownloadImage, nullptr});
}
