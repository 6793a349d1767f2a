// A recovery copy of the designer's project holds the bytes a save of it writes, whether
// the project was never saved, grew past the last copy's room or shrank; the copy leaves
// the project changed.
#include "DesignerRecovery.h"
#include "ModelFixture.h"
#include "ProjectFile.h"

#include "Classes.h"
#include "MainForm.h"
#include "Recovery.h"
#include "SysUtils.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Opened in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error, so callers must check the size before trusting a match.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets its own temporary folder as the state home, so copies left by one test are not
// found by another.
class DesignerRecoveryCopy : public ModelTest {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "m63-recovery-copy-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        root_ = name;
        // The variable has to be set before StartDesignerRecovery below, so that recovery starts
        // with the test's folder in place.
        setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
        ModelTest::SetUp();
        StartDesignerRecovery();
        ASSERT_TRUE(vcl::Recovery::Instance().Started());
    }
    void TearDown() override {
        // Recovery is reset first, while the project and the state folder still exist.
        vcl::Recovery::Instance().Reset();
        ModelTest::TearDown();
        unsetenv("XDG_STATE_HOME");
        // With an error code remove_all reports a failure instead of throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A page of n panel objects of every kind in turn, on a new device.
    AllProjectObjectBaseClassV0100* AddPage(int n) {
        AllProjectObjectBaseClassV0100* device = Add(Project(), otDevice);
        AllProjectObjectBaseClassV0100* page = device != nullptr ? Add(device, otForm) : nullptr;
        EXPECT_NE(page, nullptr);
        if (page == nullptr)
            return nullptr;
        // The index wraps after six: n = 1 adds only a label, 6 adds one of each kind, 60 adds ten
        // of each.
        const uint16_t kinds[] = {otLabel, otKeystoke, otTime, otTiming, otData, otVolumeBar};
        for (int i = 0; i < n; ++i) {
            AllProjectObjectBaseClassV0100* o = Add(page, kinds[i % 6]);
            EXPECT_NE(o, nullptr);
            if (o != nullptr)
                o->ItemName = AnsiString("对象") + IntToStr(i);
        }
        // The device is returned, not the page, so that deleting it takes the page and its objects
        // along.
        return device;
    }

    // The copy made now of the changed project, and the bytes a save of it writes.
    void CopyAndSave(std::string& copy, std::string& saved) {
        Project()->Modified = 1;
        vcl::Recovery& recovery = vcl::Recovery::Instance();
        recovery.CopyNow();
        // The file is read only after the pending writes have ended; without the wait it could be
        // missing or incomplete.
        recovery.WaitForWrites();
        // Checked before the save below, so that it speaks of the copy alone.
        EXPECT_EQ(Project()->Modified, 1);
        copy = ReadFile(fs::path(recovery.Folder()) /
                        ("m63-" + recovery.InstanceId() + "-project.MFP"));
        const fs::path file = root_ / "saved.MFP";
        ASSERT_TRUE(SaveProjectFile(Project(), AnsiString(file.string())));
        saved = ReadFile(file);
    }

    fs::path root_;
};

// The cases build on one project and must keep their order: the device added by the second is the
// one the last deletes.
TEST_F(DesignerRecoveryCopy, ACopyHoldsTheBytesASaveWrites) {
    const AnsiString named = AnsiString((root_ / "named.MFP").string());
    AllProjectObjectBaseClassV0100* big = nullptr;
    const struct {
        const char* Case;
        std::function<void()> Edit;
    } cases[] = {
        {"never saved", [this] { AddPage(6); }},
        {"grown far past the last copy", [&] { big = AddPage(60); }},
        {"saved under a name, then grown",
         [&] {
             ASSERT_TRUE(SaveProjectFile(Project(), named));
             Project()->FileName = named;
             AddPage(1);
         }},
        {"shrunk",
         [&] {
             ASSERT_NE(big, nullptr);
             ASSERT_TRUE(Project()->DeleteItem(big));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        c.Edit();
        std::string copy, saved;
        CopyAndSave(copy, saved);
        // Two files that could not be read would both be empty and compare equal; this rules that
        // out.
        ASSERT_GT(saved.size(), 64u);
        // Compared as a bool, so that a failure prints the two sizes and not the binary contents.
        EXPECT_TRUE(copy == saved) << "copy " << copy.size() << " bytes, save " << saved.size();
    }
}

TEST_F(DesignerRecoveryCopy, CopiesThatCannotBeWrittenAreSaidInTheStatusBar) {
    vcl::Recovery::Instance().Reset();
    // A file where the state folder should be: nobody makes the folder.
    const fs::path blocked = root_ / "blocked";
    // The temporary stream closes at the end of the statement, so the file is there before
    // recovery starts again.
    std::ofstream(blocked) << "x";
    setenv("XDG_STATE_HOME", blocked.c_str(), 1);
    StartDesignerRecovery();
    QCoreApplication::processEvents();
    const AnsiString text = MainForm->StatusBar1->SimpleText();
    // Pos counts from 1 and gives 0 when the text is not found.
    EXPECT_GT(text.Pos("不能写入恢复副本"), 0) << text.str();
    EXPECT_GT(text.Pos(blocked.c_str()), 0) << text.str();
}

} // namespace
