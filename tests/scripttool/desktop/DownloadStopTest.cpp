// Stopping the script tool's download, and quitting during it (DownloadStops.h).
#include "DesktopFixture.h"

#include "Down.h"
#include "DownloadStops.h"
#include "LinkWindows.h"
#include "ProtectionHeader.h"
#include "ScriptImage.h"
#include "SigningKeys.h"
#include "support/FileBytes.h"
#include "TestFolder.h"

namespace {
class DownloadStop : public DesktopFixture {
protected:
    void SetUp() override {
        // The base creates the forms, and zrDown is checked further down, so this has to run
        // first.
        DesktopFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the setup would carry on with missing forms.
        if (HasFatalFailure())
            return;
        // The program's own key set, made and kept here.
        const SigningKeySet* keys = ProgramSigningKeys();
        ASSERT_NE(keys, nullptr);
        ASSERT_EQ(KeepProgramSigningKeys(), KeyKeeping::Kept);
        // Sixty-four blocks.
        std::vector<uint8_t> pdc = ScriptBody(0x1400, 0x1000, 0x40);
        ASSERT_TRUE(protect_download_image(pdc, *keys));
        WriteBytes(image, std::string(pdc.begin(), pdc.end()));
        ASSERT_NE(zrDown, nullptr);
    }
    static stops::Download Window() {
        // The values are matched to the fields of stops::Download by position, so their order
        // matters.
        return {
            zrDown,
            zrDown->Button1,
            zrDown->Button2,
            zrDown->Button4,
            zrDown->Label1,
            [] { return DownloadRunning.load(); },
            zrDown->Memo1,
            [] {
                // Gives the newest log line, index Count() - 1, or an empty string when the log
                // has no lines to index.
                TStrings* lines = MainForm->Log->Lines();
                return lines->Count() > 0 ? lines->Strings(lines->Count() - 1).str()
                                          : std::string();
            },
            [] { MainForm->Log->Clear(); },
            [] { ChooseMenu(MainForm->B1, MainForm->DownLoad); },
            0x78,
            [](const devicesim::Device& device) { return device.ScriptEndCount(); },
        };
    }

    // Must stay above image, whose initializer uses it: members are built in the order they are
    // declared.
    const TestFolder folder{"m63-stop"};
    const std::string image = folder / "Script.PDC";
    real::BoxAnswers boxes;
};
} // namespace

TEST_F(DownloadStop, EveryStopEndsTheWaitAndTheMainWindowSaysWhatThePanelHolds) {
    stops::EveryStopEndsTheWait(folder.Path(), image, Window(), boxes);
}

TEST_F(DownloadStop, AQuitTakenBackLeavesTheDownloadRunning) {
    // An edited memory byte is unsaved work.
    stops::AQuitTakenBackLeavesTheDownloadRunning(
        folder.Path(), image, Window(), boxes,
        [] {
            // The memory node is clicked first, then the byte; ClickByte returns once the entry
            // box has focus, so the keys below land in it.
            ClickNode(4);
            ClickByte(5);
            // Selects the box's old text so that the typed value replaces it instead of being
            // added to it.
            real::Key(Qt::Key_A, Qt::ControlModifier);
            real::Type(QStringLiteral("0x5A"));
            real::Key(Qt::Key_Return);
            // Lets pending events run before the memory image is read.
            real::Process();
            ASSERT_EQ(MyTree.MemoryImage[5], 0x5A);
        },
        "已修改了工程定义文件，需要保存吗 ?", QStringLiteral("Cancel"), 40);
}
