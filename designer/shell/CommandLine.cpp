#include "CommandLine.h"

#include "CompileCommand.h"
#include "MainForm.h"
#include "Option.h"
#include "Startup.h"

#include "Classes.h"
#include "Forms.h"
#include "Gbk.h"
#include "SysUtils.h"

#include <cstdio>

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
} // namespace

const vcl::CommandLineProgram& DesignerProgram() {
    static const vcl::CommandLineProgram program = {
        "m63", "The panel designer: opens PROJECT.MFP in its window when one is named.",
        "PROJECT.MFP", "IMAGE.XJP", "the project's name with .XJP in the project's folder"};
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
    return vcl::RunWindowlessCompile(
        "m63", line.File, [&](TDateTime when, vcl::CommandLineMessages& messages) {
            Application->Initialize(argc, argv);
            Application->Title = "m63";
            CreateStartupForms();
            // A batch compile leaves the user's list of recent projects alone.
            TOptionForm* options = OptionForm;
            OptionForm = nullptr;
            const bool opened = OpenNamedProject(vcl::CommandLineFileName(line.File));
            OptionForm = options;
            if (!opened)
                return false;
            ProjectObjectBaseClassV0100* project = MainForm->Project;
            const AnsiString image = line.Output.empty() ? ProposedImageFile(project)
                                                         : vcl::CommandLineFileName(line.Output);
            TMemoryStream bytes;
            if (!BuildProjectImageFile(project, bytes, when))
                return false;
            messages.SetFile(line.Output.empty() ? vcl::NativePath(image) : line.Output);
            if (!WriteProjectImageFile(image, bytes))
                return false;
            std::printf("%s\n", vcl::NativePath(image).c_str());
            return true;
        });
}
