// The main window's desktop habits: the recent-project list under 文件, the
// "*" of unsaved changes in the title, and the window's place between runs.
#include "Unit1.h"

#include "Debug.h"
#include "FormPlacement.h"
#include "Gbk.h"
#include "RecentFiles.h"

#include <filesystem>

namespace {
const char* const SettingsKey = "\\Software\\FQScript";
const char* const RecentProjectsCaption = "最近的工程文件";

vcl::RecentFileList RecentProjects() {
    return vcl::RecentFileList(HKEY_CURRENT_USER, AnsiString(SettingsKey) + "\\ProjectFile");
}

AnsiString PlacementKey() {
    return AnsiString(SettingsKey) + "\\MainWindow";
}
} // namespace

void TMainForm::RefreshRecentProjects() {
    // The list follows 退出, after a line of its own.
    const int exit = N1->IndexOf(SystemExit);
    if (exit < 0)
        return;
    while (N1->Count() > exit + 1)
        delete N1->Items(N1->Count() - 1);
    const std::vector<AnsiString> files = RecentProjects().Files();
    if (files.empty())
        return;
    auto* line = new TMenuItem(this);
    line->SetCaption("-");
    N1->Add(line);
    vcl::AddRecentFilesMenu(N1, this, RecentProjectsCaption, files,
                            [this](TObject* s) { OpenRecentProject(s); });
}

AnsiString TMainForm::NewestRecentProject() {
    const std::vector<AnsiString> files = RecentProjects().Files();
    return files.empty() ? AnsiString() : files.front();
}

void TMainForm::RememberProject() {
    if (MyTree.WriteFileName.IsEmpty())
        return;
    RecentProjects().Add(MyTree.WriteFileName);
    RefreshRecentProjects();
}

void TMainForm::OpenRecentProject(TObject* Sender) {
    // The item goes when the list is rebuilt: the path is taken first.
    const AnsiString path = vcl::RecentFilePath(dynamic_cast<TMenuItem*>(Sender));
    if (path.IsEmpty())
        return;
    MyPrjData.CloseProject();
    if (MyPrjData.NewCancelled)
        return;
    std::error_code ec;
    if (!std::filesystem::exists(vcl::NativePath(path), ec)) {
        Application->MessageBox("文件不存在 !", "系统警告", MB_OK);
        return;
    }
    if (MyPrjData.LoadProjectFile(path))
        RememberProject();
}

void TMainForm::ShowModifiedMark() {
    SetModifiedMark(MyTree.Modified != 0);
}

void TMainForm::SavePlacement() {
    vcl::SaveFormPlacement(this, HKEY_CURRENT_USER, PlacementKey(), {TreeView});
}

void TMainForm::RestorePlacement() {
    vcl::RestoreFormPlacement(this, HKEY_CURRENT_USER, PlacementKey(), {TreeView});
}

void TMainForm::FormClose(TObject*, TCloseAction&) {
    SavePlacement();
    if (DebugForm != nullptr && DebugForm->Visible())
        DebugForm->SavePlacement();
}
