// m63 --compile as a user runs it, start to exit: a project as the new-project command
// makes it, and one of 250 pages of 60 objects; --version for the start alone.
#include "BenchFolder.h"
#include "BenchPages.h"
#include "BenchProcess.h"
#include "Hooks.h"
#include "MainForm.h"
#include "ProjectFile.h"
#include "SigningKeys.h"
#include "Startup.h"

#include "ProgramFonts.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Saves the main window's project and closes it; false when it could not be saved.
bool SaveAndClose(const std::string& path) {
    const bool saved = SaveProjectFile(MainForm->Project, AnsiString(path));
    benchpages::CloseProject();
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
        CreateStartupForms();
        const std::string keys = dir + "/signing-keys";
        SigningKeySet made;
        const std::string small = dir + "/small.MFP";
        const std::string large = dir + "/pages.MFP";
        MainForm->NewPrjClick(MainForm);
        bool ready =
            LoadOrCreateSigningKeys(keys, made) == KeyFileResult::Created && SaveAndClose(small);
        benchpages::BuildProject(15, 250, 60);
        ready = SaveAndClose(large) && ready;
        if (ready) {
            setenv("M63_SIGNING_KEYS", keys.c_str(), 1);
            setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
            benchprocess::RegisterRun("Version", "m63", {"--version"});
            benchprocess::RegisterRun("CompileNewProject", "m63",
                                      {"--quiet", "--compile", small, "-o", dir + "/small.XJP"});
            benchprocess::RegisterRun("Compile250PagesOf60Objects", "m63",
                                      {"--quiet", "--compile", large, "-o", dir + "/pages.XJP"});
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            benchprocess::KeepFiles(
                dir, {"signing-keys", "small.MFP", "small.XJP", "pages.MFP", "pages.XJP"});
            status = 0;
        }
    }
    return status;
}
