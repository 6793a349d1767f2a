// The File commands: new, open, save, save as and close of the project.
#include "PrjData.h"

#include "Gbk.h"
#include "PrjFile.h"
#include "Recovery.h"
#include "Unit1.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace {
const char* const PrjFileCommandsWarning = "系统警告";
const char* const Extension = "DSC";
const char* const Filter = "工程代码文件 (*.DSC)|*.DSC";

// The caption of a project with no file.
void ShowNoFileCaption() {
    if (MainForm != nullptr)
        MainForm->SetCaption("Q517_Pro Farnquister V5.1.3");
}

bool PrjFileCommandsExists(const AnsiString& name) {
    std::error_code ec;
    return std::filesystem::exists(vcl::NativePath(name), ec);
}

int Ask(const char* text) {
    return Application->MessageBox(text, PrjFileCommandsWarning, MB_YESNOCANCEL);
}

// The project's own name for the save dialog: its file, or for a project never
// saved its name as a file name in the current folder.
AnsiString OwnSaveName() {
    if (!MyTree.WriteFileName.IsEmpty())
        return MyTree.WriteFileName;
    const AnsiString name = MyTree.PrjHeader.ProjectName.Trim();
    if (name.IsEmpty() || name.Pos("/") > 0 || name.Pos("\\") > 0)
        return "";
    return name + "." + Extension;
}
} // namespace

bool PrjData::AskProjectSaveName() {
    if (MainForm == nullptr)
        return false;
    // The compile shares the dialog with another filter.
    MainForm->SaveFile->SetFilter(Filter);
    if (!MainForm->SaveFile->Execute())
        return false;
    MainForm->SaveFile->SetFileName(ChangeFileExtension(MainForm->SaveFile->FileName(), Extension));
    return true;
}

bool PrjData::AskProjectOpenName() {
    if (MainForm == nullptr)
        return false;
    MainForm->OpenFile->SetFilter(Filter);
    if (!MainForm->OpenFile->Execute())
        return false;
    MainForm->OpenFile->SetFileName(ChangeFileExtension(MainForm->OpenFile->FileName(), Extension));
    return true;
}

AnsiString PrjData::ChooseSaveName() {
    if (!AskProjectSaveName())
        return "";
    while (PrjFileCommandsExists(MainForm->SaveFile->FileName())) {
        const int answer = Ask("文件已存在，覆盖这个文件吗 ?");
        if (answer == IDYES)
            break;
        if (answer != IDNO || !AskProjectSaveName())
            return "";
    }
    return MainForm->SaveFile->FileName();
}

void PrjData::ShowFileState() {
    if (MainForm != nullptr)
        MainForm->Compile->SetEnabled(MyTree.PrjHeader.KeyCount != 0);
}

void PrjData::SaveProject() {
    AnsiString name = MyTree.WriteFileName;
    if (name.IsEmpty()) {
        MainForm->SaveFile->SetFileName("");
        name = ChooseSaveName();
        if (name.IsEmpty())
            return;
    }
    if (SaveProjectFile(name)) {
        MyTree.Modified = 0;
        ShowFileState();
    }
}

void PrjData::SaveProjectAs() {
    MainForm->SaveFile->SetFileName(MyTree.WriteFileName);
    const AnsiString name = ChooseSaveName();
    if (name.IsEmpty())
        return;
    if (SaveProjectFile(name)) {
        MyTree.Modified = 0;
        ShowFileState();
    }
}

bool PrjData::SaveBeforeClosing() {
    if (!MyTree.Modified)
        return true;
    const int answer = Ask("已修改了工程定义文件，需要保存吗 ?");
    if (answer == IDNO)
        return true;
    if (answer != IDYES)
        return false;
    MainForm->SaveFile->SetFileName(OwnSaveName());
    const AnsiString name = ChooseSaveName();
    return !name.IsEmpty() && SaveProjectFile(name);
}

namespace {
// The project's memory image as a fresh start has it: nothing of the project that went.
void ClearMemoryImage() {
    std::fill(std::begin(MyTree.MemoryImage), std::end(MyTree.MemoryImage), uint8_t{0});
}
} // namespace

void PrjData::CloseProject() {
    NewCancelled = 0;
    if (!SaveBeforeClosing()) {
        NewCancelled = 1;
        return;
    }
    if (!MyTree.WriteFileName.IsEmpty())
        LastProjectFile = MyTree.WriteFileName;
    // Saved or discarded: its recovery copy and lock go.
    vcl::Recovery::Instance().Closed("project");
    ResetProject(MyTree);
    ClearMemoryImage();
    ShowNoFileCaption();
    EditorExitSuppressed = 1;
    BuildProjectTree(MyTree);
    if (MyTree.PrjHeader.KeyCount == 0)
        MyTree.Modified = 0;
    ShowFileState();
}

void PrjData::NewProject() {
    if (!SaveBeforeClosing())
        return;
    vcl::Recovery::Instance().Closed("project");
    ResetProject(MyTree);
    ClearMemoryImage();
    BuildProjectTree(MyTree);
    if (MyTree.PrjHeader.KeyCount == 0)
        MyTree.Modified = 0;
    ShowFileState();
    ShowNoFileCaption();
    HistoryCount = 0;
    for (AnsiString& text : CodeHistory)
        text = "";
    UpdateKeyAddCommand();
}

AnsiString PrjData::ProjectFolder() const {
    if (!MyTree.WriteFileName.IsEmpty())
        return ExtractFileDir(MyTree.WriteFileName);
    return LastProjectFile.IsEmpty() ? AnsiString() : ExtractFileDir(LastProjectFile);
}

bool PrjData::OpenProjectFile() {
    // The dialog offers the open project's file, taken before the close forgets it;
    // without one it starts in the folder of the project closed last.
    const AnsiString current = MyTree.WriteFileName;
    CloseProject();
    if (NewCancelled)
        return false;
    MainForm->OpenFile->SetFileName(current);
    if (current.IsEmpty() && !ProjectFolder().IsEmpty())
        MainForm->OpenFile->SetInitialDir(ProjectFolder());
    if (!AskProjectOpenName())
        return false;
    while (!PrjFileCommandsExists(MainForm->OpenFile->FileName())) {
        if (Ask("文件不存在，重新选择吗 ?") != IDYES || !AskProjectOpenName())
            return false;
    }
    return LoadProjectFile(MainForm->OpenFile->FileName());
}
