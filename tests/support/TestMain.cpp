// Entry point of every test program: an offscreen application with the program's
// fonts and a folder of its own under TMPDIR, removed afterwards, also after a crash:
// config/ is XDG_CONFIG_HOME, tmp/ is TMPDIR, run/ is XDG_RUNTIME_DIR when none is set.
// What the tests leave in tmp/ fails the program.
#include "ProgramFonts.h"
#include "WatchForEnd.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

std::string g_folder;
pid_t g_owner = 0;

// Runs at exit, after the folders that function-local statics own are gone; a forked
// child that exits leaves the folder to its parent.
void RemoveProgramFolder() {
    if (::getpid() != g_owner)
        return;
    std::string left;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(g_folder) / "tmp", ec))
        left += " " + e.path().filename().string();
    fs::remove_all(g_folder, ec);
    if (!left.empty()) {
        std::fprintf(stderr, "Left behind in TMPDIR:%s\n", left.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
}

void MakeProgramFolder() {
    std::string folder = (fs::temp_directory_path() / "m63-test-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        return;
    for (const char* name : {"config", "tmp", "run"})
        if (::mkdir((folder + "/" + name).c_str(), 0700) != 0) {
            std::error_code ec;
            fs::remove_all(folder, ec);
            return;
        }
    g_folder = folder;
    g_owner = ::getpid();
    std::atexit(RemoveProgramFolder);
    WatchForEnd(folder);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 0);
}

// A death test's child started anew keeps its parent's folders.
bool DeathTestChild(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--gtest_internal_run_death_test", 0) == 0)
            return true;
    return false;
}
} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!DeathTestChild(argc, argv))
        MakeProgramFolder();
    ::testing::InitGoogleTest(&argc, argv);
    auto app = vcl::NewApplication(argc, argv);
    return RUN_ALL_TESTS();
}
