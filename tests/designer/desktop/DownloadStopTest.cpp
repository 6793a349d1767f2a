// Stopping the designer's download, and quitting during it (DownloadStops.h).
#include "EventsFixture.h"

#include "DownloadSession.h"
#include "DownloadStops.h"
#include "LinkWindows.h"
#include "ProjectGlobals.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"
#include "support/FileBytes.h"
#include "StatusBars.h"
#include "TestFolder.h"
#include "Zrdown.h"

namespace {
class DownloadStop : public EventsFixture {
protected:
    // Prepares a protected image on disk and the project type before each test. An ASSERT in the
    // base SetUp only leaves that function, hence the explicit check before going on.
    void SetUp() override {
        EventsFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The program's own key set, made and kept here.
        const SigningKeySet* keys = ProgramSigningKeys();
        ASSERT_NE(keys, nullptr);
        ASSERT_EQ(KeepProgramSigningKeys(), KeyKeeping::Kept);
        // Sixteen blocks.
        std::vector<uint8_t> body(0x5000 + 100);
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<uint8_t>(i * 5 + 1);
        const std::vector<uint8_t> xjp =
            ProtectDesignerImage(body.data(), static_cast<uint32_t>(body.size()), *keys);
        // The string is built from a pair of iterators, so zero bytes in the image do not cut it
        // short.
        WriteBytes(image, std::string(xjp.begin(), xjp.end()));
        ProjectType = 6;
        ASSERT_NE(zrDown, nullptr);
    }

    // Reads the form pointers at the moment of the call, so it may be used only after SetUp has
    // found the forms in place. The lambdas look up the live state each time they run.
    static stops::Download Window() {
        return {
            zrDown,
            zrDown->BitBtn1,
            zrDown->BitBtn3,
            zrDown->BitBtn4,
            zrDown->WaitLabel,
            [] { return DownloadRunning.load(); },
            zrDown->Memo1,
            [] {
                // Text counts only while the bar is visible and in its simple-panel mode.
                // Otherwise the answer is an empty string, the same as for a bar showing no text.
                TStatusBar* bar = MainForm->StatusBar1;
                return bar->Visible() && bar->SimplePanel() ? bar->SimpleText().str()
                                                            : std::string();
            },
            [] { MainForm->RefreshStatusBar(); },
            // The download command's key.
            [] { real::Key(Qt::Key_F2); },
            0x90,
            [](const devicesim::Device& device) { return device.EndCount(); },
        };
    }

    // Must stay declared before the image path, which is built from it during construction. Both
    // exist before SetUp writes the file.
    const TestFolder folder{"m63-stop"};
    const std::string image = folder / "Panel.XJP";
};
} // namespace

TEST_F(DownloadStop, EveryStopEndsTheWaitAndTheMainWindowSaysWhatThePanelHolds) {
    stops::EveryStopEndsTheWait(folder.Path(), image, Window(), boxes);
}

TEST_F(DownloadStop, AQuitTakenBackLeavesTheDownloadRunning) {
    // A new project is unsaved work.
    stops::AQuitTakenBackLeavesTheDownloadRunning(
        folder.Path(), image, Window(), boxes,
        [] {
            real::Key(Qt::Key_N, Qt::ControlModifier);
            real::Process();
            // A failure here leaves only this lambda, not the test, but is still recorded as
            // fatal.
            ASSERT_NE(MainForm->Project, nullptr);
        },
        "您修改工程文件数据后没有保存它，现在需要保存吗？", QStringLiteral("取消"), 150);
}
