#include "CommandLine.h"

#include "CompileCommand.h"
#include "MainForm.h"

#include "KQBitmap.h"
#include "ProjectFile.h"
#include "ProjectImage.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Classes.h"
#include "FileHead.h"
#include "Forms.h"
#include "Gbk.h"
#include "SigningKeys.h"
#include "SysUtils.h"

#include <fstream>
#include <iterator>
#include <memory>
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

// The project of the file as the window opens it (OpenNamedProject), without the
// window: null after the box of a refusal.
std::unique_ptr<ProjectObjectBaseClassV0100> ReadProject(const AnsiString& name) {
    if (!FileExists(name)) {
        Application->MessageBox("文件不存在 !", Warning, MB_OK);
        return nullptr;
    }
    TMemoryStream stream;
    {
        TFileStream file(name, fmOpenRead | fmShareDenyNone);
        stream.LoadFromStream(&file);
    }
    auto project = std::make_unique<ProjectObjectBaseClassV0100>();
    // The image builder draws into the project's bitmaps; it owns them.
    project->CompositionBitmap = new KQBitmap();
    project->WorkBitmap = new KQBitmap();
    project->Modified = 0;
    project->FileName = name;
    if (project->ReadForBinaryFile(&stream) == 0)
        return nullptr;
    ProjectFileLinks links;
    if (!ReadProjectRecords(project.get(), &stream, links)) {
        Application->MessageBox("工程文件无效", Warning, MB_OK);
        return nullptr;
    }
    PrepareOpenedProject(project.get());
    return project;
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
            // No window: the compile needs the model, the project reader and the image
            // builder only.
            SetDesignerObjectSize();
            const AnsiString name = vcl::CommandLineFileName(line.File);
            if (!IsProjectFile(name))
                return false;
            const std::unique_ptr<ProjectObjectBaseClassV0100> project = ReadProject(name);
            if (project == nullptr)
                return false;
            // Signed once nothing refuses the image: a refused compile needs no key set.
            return BuildUnsignedProjectImage(project.get(), image, when);
        },
        [&](std::vector<uint8_t>& bytes) { return SignCompiledImage(image, bytes); });
}
