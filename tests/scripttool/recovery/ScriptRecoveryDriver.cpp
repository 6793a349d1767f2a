// FQScript with a user's script (RecoveryDriver.h).
#include "Gbk.h"
#include "Hooks.h"
#include "Menus.h"
#include "PrjData.h"
#include "PrjMacro.h"
#include "RecoveryDriver.h"
#include "ScriptStartup.h"
#include "Unit1.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
// A click whose file dialog is answered with macro.PRT in the run's folder.
void WithMacroFile(TMenuItem* item) {
    const std::string path = (std::filesystem::current_path() / "macro.PRT").string();
    // The lambda holds its own copy of the path, so the answer stays valid for as long as the hook
    // is installed.
    vcl::FileDialogHook previous = vcl::SetFileDialogHook([path](vcl::FileDialogRequest& r) {
        r.FileName = vcl::FromNativePath(path);
        return true;
    });
    item->Click();
    // Put back once the click has returned, so only dialogs raised during that click get this
    // answer and later ones meet the earlier hook again.
    vcl::SetFileDialogHook(previous);
}

// The open macro project: the bytes a save would write, its file and state.
void DumpMacro() {
    const std::filesystem::path out = std::getenv("RECOVERY_OUT");
    std::vector<uint8_t> bytes;
    // With no valid working project the vector stays empty and macro.bin is written with no bytes,
    // replacing any earlier dump.
    if (MyPrjMacro.WorkingValid)
        MyPrjMacro.BuildMacroImage(MyPrjMacro.Keys, MyPrjMacro.ProjectName, bytes,
                                   MyPrjMacro.RunningChecksum);
    std::ofstream(out / "macro.bin", std::ios::binary) << std::string(bytes.begin(), bytes.end());
    std::ofstream(out / "macro.txt", std::ios::binary)
        << "file=" << vcl::GbkToUtf8(MyPrjMacro.FileName.str())
        << "\nmodified=" << int(MyPrjMacro.Modified) << "\nprojects=" << MyPrjMacro.ProjectCount
        << "\n";
}

void Install() {
    RecoveryDriverProgram program;
    program.Shown = [] { return MainForm != nullptr && MainForm->Visible(); };
    // The names are those in the comma-separated step lists of the tests, so renaming one here
    // means changing the lists too.
    program.Steps = {
        {"edit", [] { MainForm->BtnAdd->Click(); }},
        {"save", [] { MainForm->FileSave->Click(); }},
        {"quit", [] { MainForm->Close(); }},
        {"macro-new", [] { MainForm->MacroPrjNew->Click(); }},
        {"macro-add", [] { MainForm->MacroAdd->Click(); }},
        {"macro-open", [] { WithMacroFile(MainForm->LoadMacro); }},
        {"macro-save", [] { WithMacroFile(MainForm->MacroPrjSave); }},
        {"macro-close", [] { MainForm->MacroPrjClose->Click(); }},
        {"macro-dump", DumpMacro},
    };
    program.Model = [] {
        std::vector<uint8_t> bytes;
        MyPrjData.RecoveryImage(bytes);
        return std::string(bytes.begin(), bytes.end());
    };
    // The text is compared as it stands: with no file name and Modified 0 it gives
    // "file=\nmodified=0\n", as spelled in kRecoveryProgram.
    program.State = [] {
        return "file=" + vcl::GbkToUtf8(MyTree.WriteFileName.str()) +
               "\nmodified=" + std::to_string(MyTree.Modified) + "\n";
    };
    StartRecoveryDriver(std::move(program));
}
} // namespace

// Qt calls Install while the application object is being constructed, before any form need exist,
// which is why Shown tests MainForm for null first.
Q_COREAPP_STARTUP_FUNCTION(Install)

int main(int argc, char** argv) {
    return RunScriptTool(argc, argv);
}
