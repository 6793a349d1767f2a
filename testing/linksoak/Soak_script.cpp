// Soak of the script tool's download over a late link: SOAK_RUNS downloads of a
// 32-block image through the download window and its worker, each against a fresh
// simulated device with the run's pattern, with the program's own time-outs.
#include "Down.h"

#include "LinkFixture.h"
#include "MainThread.h"
#include "ProtectionHeader.h"
#include "ScriptImage.h"
#include "SigningKeys.h"
#include "SoakPatterns.h"

#include <QCoreApplication>
#include <chrono>
#include <fstream>

namespace {

using Bytes = std::vector<uint8_t>;

class ScriptSoak : public LinkTest {};

} // namespace

TEST_F(ScriptSoak, Downloads) {
    constexpr unsigned Window = 10000; // the worker's time-out
    SigningKeySet made;
    ASSERT_EQ(LoadOrCreateSigningKeys(root_ + "/keys", made), KeyFileResult::Created);
    setenv("M63_SIGNING_KEYS", (root_ + "/keys").c_str(), 1);
    const SigningKeySet* keys = ProgramSigningKeys();
    ASSERT_NE(keys, nullptr);

    // 0x1000 bytes sent: 32 blocks; in the random mix 0x3000 (12 KB): 96 blocks.
    const uint32_t end =
        linksoak::MixSetting().every > 0 || linksoak::MixSetting().isolated > 0 ? 0x26FE : 0x6FE;
    const Bytes body = ScriptBody(end + 2, end, 0x40);
    Bytes pdc = body;
    ASSERT_TRUE(protect_download_image(pdc, *keys));
    const std::string file = root_ + "/Soak.PDC";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(pdc.data()), static_cast<std::streamsize>(pdc.size()));
    Bytes image(DownloadLeadSize, 0xFF);
    image.insert(image.end(), body.begin(), body.begin() + end + 2);
    image.resize(ScriptTransferSize(end + 2), 0xFF);
    const int blocks = static_cast<int>(image.size() / 128);

    Application->CreateForm(zrDown);
    ScriptedDialogs dialogs;
    const latelink::BlockLink link{0x78, 128, blocks, Window};
    linksoak::Soak("script", root_, link, image, [&](std::vector<std::string>& lines) {
        bool done = true;
        zrDown->Memo1->Clear();
        // The hello that opens the link at its own time-out: the soak's windows are
        // the worker's.
        SetLinkTimeScale(1);
        user::Click(zrDown->Button1);
        SetLinkTimeScale(linksoak::Scale(Window));
        if (DevicePipesOpen()) {
            dialogs.AnswerFileDialog(AnsiString(file));
            user::Click(zrDown->Button2);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(30);
            while ((DownloadRunning || DownloadThread != nullptr) &&
                   std::chrono::steady_clock::now() < limit) {
                vcl::CheckSynchronize(2);
                QCoreApplication::processEvents();
            }
            done = DownloadThread == nullptr;
            EXPECT_TRUE(done);
        }
        for (int i = 0; i < zrDown->Memo1->Lines()->Count(); ++i)
            lines.push_back(zrDown->Memo1->Lines()->Strings(i).str());
        CloseDevicePipes();
        return done;
    });
    if (HasFatalFailure())
        return; // the worker may still be running
    delete zrDown;
}
