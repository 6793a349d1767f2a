#include "DownloadCommandLine.h"

#include "ConsoleDownload.h"
#include "DownloadSession.h"
#include "Forms.h"
#include "Gbk.h"
#include "LinkWindows.h"
#include "SysUtils.h"
#include "ZRComm.h"
#include "Zrdown.h"

int RunDesignerDownloadCommand(const char* program, const std::string& imageFile,
                               const std::string& deviceFolder) {
    ConsoleDownload console(program, imageFile);
    const AnsiString fileName = vcl::FromNativePath(imageFile);
    // The window's open dialog offers only download images.
    if (ExtractFileExt(fileName).UpperCase() != ".XJP") {
        Application->MessageBox(AnsiString("由于文件类型或者版本不对，不能打开该文件：") + fileName,
                                "Message Box", MB_OK);
        return 1;
    }
    if (!OpenDownloadFile(fileName))
        return 1;
    struct Closing {
        ~Closing() {
            DownloadFile.reset();
            CloseDevicePipes();
            MyComm.Close();
        }
    } closing;
    OpenDownloadLink([&](const AnsiString& line) { console.Say(line); }, PipeOpenPolicy::Designer,
                     DownloadTimeout, vcl::FromNativePath(deviceFolder));
    if (console.Interrupted())
        return console.ExitStatus(DownloadOutcome::Cancelled);
    if (!DevicePipesOpen())
        return 1;
    return console.ExitStatus(SendDownloadFile(console.Callbacks()));
}
