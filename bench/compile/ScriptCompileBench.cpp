// FQScript --compile as a user runs it, start to exit: a project of one key with a relay
// row and one script, and one of 250 keys of 60 code rows with a script for every tenth
// key; --version for the start alone.
#include "BenchFolder.h"
#include "BenchProcess.h"
#include "DeviceData.h"
#include "Hooks.h"
#include "PrjData.h"
#include "PrjTree.h"
#include "ScriptStartup.h"
#include "SigningKeys.h"
#include "Unit1.h"

#include "ProgramFonts.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Adds a key after the last slot as the window's command does, with rows relay rows
// (channels and states in turn): its ordinal.
int AddKey(int rows) {
    MainForm->BtnAddClick(nullptr);
    const int n = MainForm->SelectedIndex() - 5;
    for (int r = 0; r < rows; ++r)
        MainForm->DeviceCodeButtonClick(24 + r % 16);
    return n;
}

void AddScript(int key, const char* source) {
    MainForm->ToolButtonAddScriptClick(nullptr);
    MyPrjData.FindSlot(key + 1)->Script->Source = source;
}

// Saves the open project under path and starts a new one; false when it could not be saved.
bool SaveAndReset(const std::string& path) {
    MyTree.WriteFileName = path.c_str();
    const bool saved = MyPrjData.SaveProjectFile();
    ResetProject(MyTree);
    BuildProjectTree(MyTree);
    if (!saved)
        std::fprintf(stderr, "%s could not be saved\n", path.c_str());
    return saved;
}

} // namespace

// Runs offscreen with a private configuration folder, removed afterwards. The key set
// is made once, here, and named to the programs by M63_SIGNING_KEYS; SOURCE_DATE_EPOCH
// keeps their images alike from run to run.
int main(int argc, char** argv) {
    BenchFolder folder;
    const std::string dir = folder.Path().string();
    int status = 1;
    {
        auto app = vcl::NewApplication(argc, argv);
        vcl::SetMessageBoxHook([](const AnsiString& text, const AnsiString&, int) {
            std::fprintf(stderr, "message: %s\n", text.c_str());
            return 1;
        });
        CreateScriptForms();
        const std::string keys = dir + "/signing-keys";
        SigningKeySet made;
        bool ready = LoadOrCreateSigningKeys(keys, made) == KeyFileResult::Created;
        const std::string small = dir + "/small.DSC";
        const std::string large = dir + "/keys.DSC";
        AddScript(AddKey(1), "PRINT 1, \"Hello\"");
        ready = SaveAndReset(small) && ready;
        for (int k = 0; k < 250; ++k) {
            const int n = AddKey(60);
            if (k % 10 == 9)
                AddScript(n, "PRINT 1, \"Hello\"\r\nPRINT 2, \"World\"\r\nEND");
        }
        ready = SaveAndReset(large) && ready;
        if (ready) {
            setenv("M63_SIGNING_KEYS", keys.c_str(), 1);
            setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
            benchprocess::RegisterRun("Version", "FQScript", {"--version"});
            benchprocess::RegisterRun("CompileOneKeyAndScript", "FQScript",
                                      {"--quiet", "--compile", small, "-o", dir + "/small.PDC"});
            benchprocess::RegisterRun("Compile250KeysOf60Rows", "FQScript",
                                      {"--quiet", "--compile", large, "-o", dir + "/keys.PDC"});
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            benchprocess::KeepFiles(
                dir, {"signing-keys", "small.DSC", "small.PDC", "keys.DSC", "keys.PDC"});
            status = 0;
        }
    }
    return status;
}
