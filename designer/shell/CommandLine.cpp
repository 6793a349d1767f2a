#include "CommandLine.h"

#include "CompileCommand.h"
#include "MainForm.h"
#include "Option.h"
#include "Startup.h"

#include "Classes.h"
#include "FileHead.h"
#include "Forms.h"
#include "Gbk.h"
#include "SigningKeys.h"
#include "SysUtils.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {
const char* const Warning = "系统警告";

// The checks of 打开工程 after its dialog; false when no project is open.
bool OpenNamedProject(const AnsiString& name) {
    if (!FileExists(name))
        Application->MessageBox("文件不存在 !", Warning, MB_OK);
    else
        MainForm->OpenProjectFile(name);
    return MainForm->Project != nullptr;
}

// False, after the box, for a file whose head is no project's (an image, a script
// project): its head's bytes are no message.
bool IsProjectFile(const AnsiString& name) {
    std::ifstream in(vcl::NativePath(name), std::ios::binary);
    std::vector<uint8_t> head(static_cast<size_t>(FileHeadSize));
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    if (in.gcount() == static_cast<std::streamsize>(head.size()) &&
        ProjectModelOfHead(ParseFileHead(head.data(), head.size())) == 0) {
        Application->MessageBox("由于文件类型或者版本不对，不能打开该文件：" + name, Warning,
                                MB_OK);
        return false;
    }
    return true;
}
} // namespace

const vcl::CommandLineProgram& DesignerProgram() {
    static const vcl::CommandLineProgram program = {
        "m63", "The panel designer: opens PROJECT.MFP in its window when one is named.",
        "PROJECT.MFP", "IMAGE.XJP", "XJP"};
    return program;
}

void OpenCommandLineProject(const std::string& file) {
    const AnsiString name = vcl::CommandLineFileName(file);
    vcl::OpenWhenRunning([name] {
        if (MainForm != nullptr && !OpenNamedProject(name))
            MainForm->SetCaption(TMainForm::GetTitle());
    });
}

int CompileCommandLineProject(int& argc, char** argv, const vcl::CommandLine& line) {
    SignedImage image;
    return vcl::RunWindowlessCompile(
        DesignerProgram(), line,
        [&](TDateTime when, const AnsiString&, vcl::CommandLineMessages&,
            std::vector<uint8_t>& bytes) {
            Application->Initialize(argc, argv);
            Application->Title = "m63";
            CreateStartupForms();
            const AnsiString name = vcl::CommandLineFileName(line.File);
            if (!IsProjectFile(name))
                return false;
            // A batch compile leaves the user's list of recent projects alone.
            TOptionForm* options = OptionForm;
            OptionForm = nullptr;
            const bool opened = OpenNamedProject(name);
            OptionForm = options;
            if (!opened)
                return false;
            if (!BuildProjectImageFile(MainForm->Project, image, when))
                return false;
            bytes = image.Bytes;
            return true;
        },
        [&](std::vector<uint8_t>& bytes) { return KeepKeysOfCompiledImage(image, bytes); });
}
