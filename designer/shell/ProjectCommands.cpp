// The project commands of the main window: new, open, save, save as and close.
#include "MainForm.h"

#include "Classes.h"
#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "IconObjects.h"
#include "MacroObjects.h"
#include "Option.h"
#include "PanelObjects.h"
#include "ProjectFile.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "AtomicFile.h"
#include "Recovery.h"
#include "SysUtils.h"

#include <memory>

namespace {

const char* const kProjectCommandsWarningCaption = "系统警告";
const char* const kProjectFilter = "Project file (*.MFP)|*.MFP";
// The screen model of a new project: 320 x 240, 65536 colours.
constexpr uint16_t kNewProjectModel = 15;
const char* const kRecoveryKind = "project";

} // namespace

AnsiString TMainForm::ForceFileExtension(const AnsiString& fileName, const AnsiString& ext) {
    return ChangeFileExt(fileName, "." + ext);
}

uint32_t TMainForm::SelectedHandle() const {
    if (Project == nullptr || Project->CurrentItem == nullptr)
        return 0;
    return Project->CurrentItem->Handle;
}

// ---------------------------------------------------------------------------
// New

void TMainForm::NewPrjClick(TObject*) {
    if (Project != nullptr) {
        MMCloseProjectClick(this);
        if (Project != nullptr)
            return;
    }
    ScreenWidth = ScreenSizeTable[kNewProjectModel].Width;
    ScreenHeight = ScreenSizeTable[kNewProjectModel].Height;
    ProjectType = ProjectObjectBaseClassV0100::GetProjectType(kNewProjectModel);
    CreateProject();
    Project->ModelNumber = kNewProjectModel;

    // AddItem destroys what it refuses, so an object is used only when accepted.
    auto* system = new SysDeviceObjectBaseClassV0100();
    if (Project->AddItem(system)) {
        Project->CurrentItem = system;
        Project->ActiveItem = system;
        for (int i = 0; i < 4; ++i) {
            auto* key = new SysButtonObjectBaseClassV0100();
            if (system->AddItem(key))
                Project->CurrentItem = key;
        }
        for (int i = 0; i < 9; ++i) {
            auto* key = new ButtonObjectBaseClassV0100();
            if (system->AddItem(key))
                Project->CurrentItem = key;
        }
    }
    auto* icons = new IconLibObjectBaseClassV0100();
    if (Project->AddItem(icons)) {
        Project->CurrentItem = icons;
        Project->ActiveItem = icons;
        IconLibrary = icons;
    }
    auto* macros = new MacroDeviceObjectBaseClassV0100();
    if (Project->AddItem(macros)) {
        Project->CurrentItem = macros;
        Project->ActiveItem = macros;
        MacroDevice = macros;
    }
    auto* page = new FormObjectBaseClassV0100();
    if (Project->AddItem(page)) {
        page->ItemName = SystemPageName;
        Project->CurrentItem = page;
        Project->ActiveItem = page;
    }

    Project->Modified = 1;
    ShowSidePanel(true);
    RefreshIconList();
    Project->RefreshView();
    SetCaption(GetTitle());
    if (TTreeNode* first = TreeView2->Items()->GetFirstNode())
        first->Expand(false);
    RefreshStatusBar();
}

// ---------------------------------------------------------------------------
// Open

void TMainForm::MMOpenProjectClick(TObject*) {
    bool named = false;
    if (Project != nullptr) {
        uint32_t handle = SelectedHandle();
        OpenDialog->SetFileName(Project->FileName);
        named = !Project->FileName.IsEmpty();
        MMCloseProjectClick(this);
        if (Project != nullptr) {
            SelectObjectNode(handle);
            return;
        }
    }
    // Without a project file of its own the dialog starts in the last one's folder.
    const AnsiString folder = ProjectFolder();
    if (!named && !folder.IsEmpty()) {
        OpenDialog->SetFileName("");
        OpenDialog->SetInitialDir(folder);
    }
    OpenDialog->SetFilter(kProjectFilter);
    if (OpenDialog->Execute()) {
        AnsiString name = OpenDialog->FileName();
        if (!FileExists(name))
            Application->MessageBox("文件不存在 !", kProjectCommandsWarningCaption, MB_OK);
        else
            OpenProjectFile(name);
    }
    if (Project == nullptr)
        SetCaption(GetTitle());
}

AnsiString TMainForm::ProjectFolder() const {
    if (Project != nullptr && !Project->FileName.IsEmpty())
        return ExtractFileDir(Project->FileName);
    return LastProjectFile.IsEmpty() ? AnsiString() : ExtractFileDir(LastProjectFile);
}

void TMainForm::OpenProjectFile(const AnsiString& fileName) {
    // Another running instance with the project open is named first.
    if (!vcl::Recovery::Instance().MayOpen(fileName))
        return;
    if (!LoadProject(fileName, fileName))
        return;
    if (OptionForm != nullptr) {
        OptionForm->AddRecentFile(ProjectHistory, fileName);
        OptionForm->RefreshRecentMenus();
    }
    Project->Modified = 0;
    RefreshStatusBar();
    vcl::Recovery::Instance().Opened(kRecoveryKind, fileName);
}

bool TMainForm::RestoreProjectCopy(const AnsiString& copy, const AnsiString& original) {
    if (Project != nullptr || !LoadProject(copy, original))
        return false;
    Project->Modified = 1;
    RefreshStatusBar();
    return true;
}

bool TMainForm::LoadProject(const AnsiString& source, const AnsiString& fileName) {
    // A file that cannot be opened raises the stream error before anything changes.
    // The file is read once; the head test and the records work on the bytes in memory.
    auto stream = std::make_unique<TMemoryStream>();
    {
        TFileStream file(source, fmOpenRead | fmShareDenyNone);
        stream->LoadFromStream(&file);
    }
    CreateProject();
    Project->FileName = fileName;
    if (Project->ReadForBinaryFile(stream.get()) == 0) {
        // The head test has shown its own message; the empty project goes unasked.
        DiscardProject();
    } else if (!ReadProjectRecords(stream.get())) {
        if (Project != nullptr)
            DiscardProject();
        Application->MessageBox("工程文件无效", kProjectCommandsWarningCaption, MB_OK);
    } else {
        ShowSidePanel(true);
        PrepareOpenedProject(Project);
        Project->RefreshView();
    }
    stream.reset();
    if (Project == nullptr) {
        SetCaption(GetTitle());
        return false;
    }
    if (Project->FileName.IsEmpty())
        SetCaption(GetTitle());
    else
        SetCaption(GetTitle() + " - " + Project->FileName);
    RefreshIconList();
    return true;
}

bool TMainForm::ReadProjectRecords(TStream* stream) {
    MacroDevice = nullptr;
    IconLibrary = nullptr;
    ProjectFileLinks links;
    if (Project != nullptr && ::ReadProjectRecords(Project, stream, links)) {
        MacroDevice = links.MacroDevice;
        IconLibrary = links.IconLibrary;
        return true;
    }
    // The reader has destroyed every object it read but the project.
    if (Project != nullptr)
        ProjectObjectBaseClassV0100::DeleteObjectByType(Project);
    Project = nullptr;
    return false;
}

// ---------------------------------------------------------------------------
// Save

void TMainForm::MMSaveProjectClick(TObject*) {
    if (Project == nullptr)
        return;
    uint32_t handle = SelectedHandle();
    if (Project->FileName.IsEmpty()) {
        // Save as names the file, saves it and notes it in the history.
        MMSaveAsProjectClick(this);
        SelectObjectNode(handle);
        return;
    }
    SaveProjectTo(Project->FileName);
    SelectObjectNode(handle);
}

bool TMainForm::SaveProjectTo(const AnsiString& fileName) {
    // A file another program changed since it was opened or saved here is not
    // overwritten unasked.
    if (!vcl::Recovery::Instance().MayOverwrite(kRecoveryKind, fileName))
        return false;
    int error = 0;
    if (!SaveProjectFile(Project, fileName, &error)) {
        // The old file is intact and the project stays modified.
        Application->MessageBox(vcl::FileWriteErrorText(fileName, error),
                                kProjectCommandsWarningCaption, MB_OK);
        return false;
    }
    vcl::Recovery::Instance().Saved(kRecoveryKind, fileName);
    if (OptionForm != nullptr) {
        OptionForm->AddRecentFile(ProjectHistory, fileName);
        OptionForm->RefreshRecentMenus();
    }
    return true;
}

void TMainForm::MMSaveAsProjectClick(TObject*) {
    if (Project == nullptr)
        return;
    uint32_t handle = SelectedHandle();
    if (!Project->FileName.IsEmpty()) {
        SaveDialog->SetFileName(Project->FileName);
        SaveDialog->SetDefaultExt("MFP");
    }
    SaveDialog->SetFilter(kProjectFilter);
    if (SaveDialog->Execute()) {
        AnsiString name = ForceFileExtension(SaveDialog->FileName(), "MFP");
        SaveDialog->SetFileName(name);
        if (FileExists(name) &&
            Application->MessageBox("文件已存在,按'Y'覆盖,按'N'取消 !",
                                    kProjectCommandsWarningCaption, MB_YESNO) != IDYES) {
            // Without a name the next save asks for one.
            Project->FileName = "";
            SelectObjectNode(handle);
            return;
        }
        Project->RefreshView();
        Project->Modified = 1;
        // The project takes the new name only once its file is written.
        if (SaveProjectTo(name))
            Project->FileName = name;
    }
    if (Project != nullptr && !Project->FileName.IsEmpty())
        SetCaption(GetTitle() + " - " + Project->FileName);
    else
        SetCaption(GetTitle());
    SelectObjectNode(handle);
}

// ---------------------------------------------------------------------------
// Close

void TMainForm::MMCloseProjectClick(TObject*) {
    if (Project == nullptr)
        return;
    uint32_t handle = SelectedHandle();
    if (Project->Modified) {
        int answer = Application->MessageBox("您修改工程文件数据后没有保存它，现在需要保存吗？",
                                             kProjectCommandsWarningCaption, MB_YESNOCANCEL);
        if (answer == IDYES) {
            MMSaveProjectClick(this);
            if (Project != nullptr && Project->Modified) {
                SelectObjectNode(handle);
                return;
            }
        } else if (answer != IDNO) {
            SelectObjectNode(handle);
            return;
        }
    }
    DiscardProject();
}

void TMainForm::DiscardProject() {
    if (Project == nullptr)
        return;
    if (!Project->FileName.IsEmpty())
        LastProjectFile = Project->FileName;
    // Saved or discarded: its recovery copy and lock go.
    vcl::Recovery::Instance().Closed(kRecoveryKind);
    Closing = 1;
    L3Click(this);
    TreeView1->Items()->Clear();
    TreeView2->Items()->Clear();
    ShowSidePanel(false);
    Closing = 0;
    ProjectObjectBaseClassV0100::DeleteObjectByType(Project);
    Project = nullptr;
    // Nothing may keep pointing into the destroyed tree.
    MacroDevice = nullptr;
    IconLibrary = nullptr;
    CurrentObject = nullptr;
    MultiStruct.LastSelected = nullptr;
    DisableProjectCommands();
    SetCaption(ClosedProjectTitle);
    // The panels of the closed project go with it.
    RefreshStatusBar();
}
