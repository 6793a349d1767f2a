// Quitting the designer while a download waits for a lost reply (QuitDuringDownload.h).
#include "EventsFixture.h"

#include "DownloadSession.h"
#include "LinkWindows.h"
#include "ProjectGlobals.h"
#include "ProtectionHeader.h"
#include "QuitDuringDownload.h"
#include "SigningKeys.h"
#include "TestFolder.h"
#include "Zrdown.h"

#include <fstream>

namespace {
class DownloadQuit : public EventsFixture {};
} // namespace

TEST_F(DownloadQuit, TheMainWindowsCloseBoxStopsTheDownloadAtOnce) {
    const TestFolder folder("m63-quit");
    // The program's own key set, made and kept here.
    const SigningKeySet* keys = ProgramSigningKeys();
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(KeepProgramSigningKeys(), KeyKeeping::Kept);
    // 20580 bytes, deliberately no round size, so the image does not end on a 0x1000 boundary.
    std::vector<uint8_t> body(0x5000 + 100);
    // The values run 1, 6, 11 and so on modulo 256. As 5 is odd, the pattern repeats only after
    // 256 bytes, which makes shifted or swapped data show up.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(i * 5 + 1);
    const std::vector<uint8_t> xjp =
        ProtectDesignerImage(body.data(), static_cast<uint32_t>(body.size()), *keys);
    const std::string image = folder / "Panel.XJP";
    // The stream is a temporary that dies at the end of this statement, so the file is flushed and
    // closed before the download opens it.
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(xjp.data()), static_cast<std::streamsize>(xjp.size()));
    ProjectType = 6;
    ASSERT_NE(zrDown, nullptr);
    const quit::Download download = {
        zrDown,
        zrDown->BitBtn1,
        zrDown->BitBtn3,
        [] { return DownloadRunning.load(); },
        [] {
            // The memo is read anew on each call and copied into plain strings, so the caller can
            // compare the lines at different moments of the download.
            std::vector<std::string> lines;
            for (int i = 0; i < zrDown->Memo1->Lines()->Count(); ++i)
                lines.push_back(zrDown->Memo1->Lines()->Strings(i).str());
            return lines;
        },
        0x90,
        0x3000,
        1 + 3,
    };
    // The download command's key.
    quit::QuitWhileAReplyIsLost(
        folder.Path(), image, download, [] { real::Key(Qt::Key_F2); }, DownloadCancelledText);
}
