// The script tool says in its log when its recovery copies cannot be written.
#include "ScriptFixture.h"
#include "ScriptRecovery.h"

#include "Recovery.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;

class ScriptRecoveryWarning : public ScriptFixture {};

TEST_F(ScriptRecoveryWarning, CopiesThatCannotBeWrittenAreSaidInTheLog) {
    // A file where the state folder should be: nobody makes the folder.
    const fs::path blocked = fs::path(std::getenv("XDG_CONFIG_HOME")) / "blocked-state";
    std::ofstream(blocked) << "x";
    setenv("XDG_STATE_HOME", blocked.c_str(), 1);
    StartScriptRecovery();
    QCoreApplication::processEvents();
    vcl::Recovery::Instance().Reset();
    unsetenv("XDG_STATE_HOME");
    fs::remove(blocked);
    TStrings* log = MainForm->Log->Lines();
    int said = 0;
    for (int i = 0; i < log->Count(); ++i)
        if (log->Strings(i).Pos("不能写入恢复副本") > 0 && log->Strings(i).Pos(blocked.c_str()) > 0)
            ++said;
    EXPECT_EQ(said, 1);
}

} // namespace
