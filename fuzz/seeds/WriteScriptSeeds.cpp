// Writes the seeds of the script tool's project-file target with its own writer:
//   fuzz_seeds_script OUTPUT_FOLDER
// makes OUTPUT_FOLDER/script_project/<name>.
#include "FuzzSupport.h"

#include "Btnren.h"
#include "PrjData.h"
#include "PrjFile.h"
#include "PrjTree.h"
#include "Unit1.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void Save(const fs::path& folder, const char* name) {
    MyTree.WriteFileName = AnsiString((folder / name).string().c_str());
    if (!MyPrjData.SaveProjectFile()) {
        std::fprintf(stderr, "cannot write %s\n", name);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    fuzz::Init();
    new TMainForm(nullptr);
    BtnRename = new TBtnRename(nullptr);
    const fs::path folder = fs::path(argv[1]) / "script_project";
    fs::create_directories(folder);
    ResetProject(MyTree);
    BuildProjectTree(MyTree);
    MyTree.PrjHeader.ProjectName = "工程";
    Save(folder, "empty.DSC");

    // A key with a delay, a control code and a device output, a script and two variables.
    MainForm->BtnAddClick(nullptr);
    const int key = MainForm->SelectedIndex() - 5;
    MyPrjData.FindSlot(key)->Key->Name = "电源";
    MainForm->DelayAddClick(nullptr);
    MainForm->CtlCodeAddClick(nullptr);
    MainForm->DeviceCodeButtonClick(24);
    MainForm->ToolButtonAddScriptClick(nullptr);
    MyPrjData.FindSlot(key + 1)->Script->Source = "A = 1\r\nPRINT A";
    MainForm->VarAddClick(nullptr);
    MainForm->VarAddClick(nullptr);
    MyTree.MemoryImage[0] = 0x12;
    MyTree.CodeMode = 1;
    Save(folder, "keys.DSC");
    std::printf("2 seeds written to %s\n", folder.string().c_str());
    std::fflush(stdout);
    std::_Exit(0);
}
