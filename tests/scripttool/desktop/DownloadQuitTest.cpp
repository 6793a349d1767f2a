// Quitting the script tool while a download waits for a lost reply (QuitDuringDownload.h).
#include "DesktopFixture.h"

#include "Down.h"
#include "LinkWindows.h"
#include "ProtectionHeader.h"
#include "QuitDuringDownload.h"
#include "ScriptImage.h"
#include "SigningKeys.h"
#include "TestFolder.h"

#include <fstream>

namespace {
class DownloadQuit : public DesktopFixture {};
} // namespace

TEST_F(DownloadQuit, TheMainWindowsCloseBoxStopsTheDownloadAtOnce) {
    const TestFolder folder("m63-quit");
    const std::string keyFile = folder / "keys";
    SigningKeySet keys;
    // Created, not merely success, shows that the new folder held no key file and that these keys
    // are fresh.
    ASSERT_EQ(LoadOrCreateSigningKeys(keyFile, keys), KeyFileResult::Created);
    // Set before the download starts, so that the variable names the same key file that protects
    // the image below.
    setenv("M63_SIGNING_KEYS", keyFile.c_str(), 1);
    std::vector<uint8_t> pdc = ScriptBody(0x1400, 0x1000, 0x40);
    ASSERT_TRUE(protect_download_image(pdc, keys));
    const std::string image = folder / "Script.PDC";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the download needs it.
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(pdc.data()), static_cast<std::streamsize>(pdc.size()));
    ASSERT_NE(zrDown, nullptr);
    const quit::Download download = {
        zrDown,
        zrDown->Button1,
        zrDown->Button2,
        [] { return DownloadRunning.load(); },
        [] {
            // Copies the memo afresh on each call, so the caller sees the lines as they stand at
            // that moment.
            std::vector<std::string> lines;
            for (int i = 0; i < zrDown->Memo1->Lines()->Count(); ++i)
                lines.push_back(zrDown->Memo1->Lines()->Strings(i).str());
            return lines;
        },
        0x78,
        0x200,
        1 + 4,
    };
    quit::QuitWhileAReplyIsLost(
        folder.Path(), image, download, [] { ChooseMenu(MainForm->B1, MainForm->DownLoad); },
        DownloadCancelledText);
    // The variable belongs to the whole process and would otherwise still name this folder's file
    // in later tests.
    unsetenv("M63_SIGNING_KEYS");
}
