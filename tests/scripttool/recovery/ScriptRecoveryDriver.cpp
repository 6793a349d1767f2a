// FQScript with a user's script (RecoveryDriver.h).
#include "Gbk.h"
#include "Menus.h"
#include "PrjData.h"
#include "RecoveryDriver.h"
#include "ScriptStartup.h"
#include "Unit1.h"

#include <QCoreApplication>

namespace {
void Install() {
    RecoveryDriverProgram program;
    program.Shown = [] { return MainForm != nullptr && MainForm->Visible(); };
    program.Steps = {
        {"edit", [] { MainForm->BtnAdd->Click(); }},
        {"save", [] { MainForm->FileSave->Click(); }},
        {"quit", [] { MainForm->Close(); }},
    };
    program.Model = [] {
        std::vector<uint8_t> bytes;
        MyPrjData.RecoveryImage(bytes);
        return std::string(bytes.begin(), bytes.end());
    };
    program.State = [] {
        return "file=" + vcl::GbkToUtf8(MyTree.WriteFileName.str()) +
               "\nmodified=" + std::to_string(MyTree.Modified) + "\n";
    };
    StartRecoveryDriver(std::move(program));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)

int main(int argc, char** argv) {
    return RunScriptTool(argc, argv);
}
