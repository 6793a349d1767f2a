#include "DownloadCommandLine.h"

#include "ConsoleDownload.h"
#include "Down.h"
#include "Forms.h"
#include "Gbk.h"
#include "LinkWindows.h"
#include "SysUtils.h"
#include "ZRComm.h"

int RunScriptDownloadCommand(const char* program, const std::string& imageFile,
                             const std::string& deviceFolder) {
    ConsoleDownload console(program, imageFile);
    const AnsiString fileName = vcl::FromNativePath(imageFile);
    // The window's open dialog offers only download images.
    if (ExtractFileExt(fileName).UpperCase() != ".PDC") {
        Application->MessageBox(AnsiString("由于文件类型或者版本不对，不能打开该文件：") + fileName,
                                "Message Box", MB_OK);
        return 1;
    }
    if (!LoadDownloadFile(fileName))
        return 1;
    struct Closing {
        ~Closing() {
            CloseDevicePipes();
            MyComm.Close();
        }
    } closing;
    OpenDownloadLink([&](const AnsiString& line) { console.Say(line); }, PipeOpenPolicy::ScriptTool,
                     DownloadHelloTimeout, vcl::FromNativePath(deviceFolder));
    if (console.Interrupted())
        return console.ExitStatus(DownloadOutcome::Cancelled);
    if (!DevicePipesOpen())
        return 1;
    return console.ExitStatus(SendDownloadImage(console.Callbacks()));
}
