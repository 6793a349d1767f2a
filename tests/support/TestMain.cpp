// Entry point of every test program: an offscreen application with the program's
// fonts and a private configuration folder, removed afterwards.
#include "ProgramFonts.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string tmpl = (std::filesystem::temp_directory_path() / "m63-test-XXXXXX").string();
    char* dir = mkdtemp(tmpl.data());
    if (dir != nullptr)
        setenv("XDG_CONFIG_HOME", dir, 1);
    ::testing::InitGoogleTest(&argc, argv);
    auto app = vcl::NewApplication(argc, argv);
    int rc = RUN_ALL_TESTS();
    if (dir != nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return rc;
}
