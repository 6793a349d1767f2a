// The compile command: the open project into a signed download image file.
#include "CompileCommand.h"

#include "MainForm.h"

#include "Classes.h"
#include "Dialogs.h"
#include "Gbk.h"
#include "ProjectImage.h"
#include "ProjectObjectBaseClassV0100.h"
#include "SigningKeys.h"
#include "SysUtils.h"

AnsiString ProposedImageFile(ProjectObjectBaseClassV0100* project) {
    const AnsiString dir = ExtractFileDir(project->FileName);
    // The name is the project's, never a path: a folder in it is dropped.
    std::string base = project->ItemName.str();
    const size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base.erase(0, slash + 1);
    if (base.empty() || base == "." || base == "..")
        base = ChangeFileExt(ExtractFileName(project->FileName), "").str();
    if (base.empty() || base == ".")
        base = "Project";
    const AnsiString name = AnsiString(base) + ".XJP";
    return dir.IsEmpty() ? name : IncludeTrailingPathDelimiter(dir) + name;
}

bool BuildProjectImageFile(ProjectObjectBaseClassV0100* project, SignedImage& image,
                           TDateTime when) {
    return BuildProjectImage(project, image, when);
}

bool WriteProjectImageFile(const AnsiString& name, SignedImage& image) {
    return WriteSignedImageFile(name, image);
}

void TMainForm::N7Click(TObject*) {
    if (Project == nullptr)
        return;
    SaveDialog->SetFileName(ExtractFileName(ProposedImageFile(Project)));
    // The dialog is shared with the other file commands: start in the project's folder.
    SaveDialog->SetInitialDir(ExtractFileDir(Project->FileName));
    SaveDialog->SetFilter("Download file (*.XJP)|*.XJP");
    SaveDialog->SetDefaultExt("XJP");
    if (!SaveDialog->Execute())
        return;
    const AnsiString name = ForceFileExtension(SaveDialog->FileName(), "XJP");
    SaveDialog->SetFileName(name);
    // The old file is replaced only once the new one is complete.
    if (FileExists(name) &&
        Application->MessageBox("文件已存在,按'Y'覆盖,按'N'取消 !", "系统警告", MB_YESNO) != IDYES)
        return;
    SignedImage image;
    if (BuildProjectImageFile(Project, image, Now()))
        WriteProjectImageFile(name, image);
}
