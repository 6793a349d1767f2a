/*
 * Gives the console download the designer's pipe policy, reply time-out and functions to open,
 * send and release the file, and returns its exit code.
 */
#include "DownloadCommandLine.h"

#include "ConsoleDownload.h"
#include "DownloadSession.h"
#include "Zrdown.h"

int RunDesignerDownloadCommand(const char* program, const std::string& imageFile,
                               const std::string& deviceFolder, bool quiet) {
    return RunConsoleDownload(program, imageFile, deviceFolder, quiet,
                              {PipeOpenPolicy::Designer, DownloadTimeout, OpenDownloadFile,
                               SendDownloadFile, [] { DownloadFile.reset(); }});
}
