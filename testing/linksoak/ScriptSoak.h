// The script tool's download as soak runs: a 32-block image (96 in the random mix),
// each run through the download window and its worker, the opening hello at the
// window's own time-out.
#pragma once

#include "Down.h"

#include "MainThread.h"
#include "ProtectionHeader.h"
#include "ScriptImage.h"
#include "ScriptedDialogs.h"
#include "SigningKeys.h"
#include "SoakPatterns.h"
#include "UsbDevice.h"

#include <QCoreApplication>
#include <chrono>
#include <fstream>

namespace linksoak {

// The worker's time-out: the soak's windows are its.
inline constexpr unsigned ScriptWindow = 10000;

// The image's last byte but one: 0x1000 bytes sent, 32 blocks; in the random mix
// 0x3000 (12 KB), 96 blocks.
inline uint32_t ScriptSoakEnd(const Settings& settings) {
    return settings.mix.every > 0 ? 0x26FE : 0x6FE;
}
inline int ScriptSoakBlocks(const Settings& settings) {
    return static_cast<int>(ScriptTransferSize(ScriptSoakEnd(settings) + 2) / 128);
}

// folder takes the signing keys and the image file.
inline void SoakScript(const std::string& folder, DeviceSource& source, const Settings& settings,
                       std::vector<RunRecord>* records = nullptr) {
    using Bytes = std::vector<uint8_t>;
    SigningKeySet made;
    const KeyFileResult keysMade = LoadOrCreateSigningKeys(folder + "/keys", made);
    ASSERT_TRUE(keysMade == KeyFileResult::Created || keysMade == KeyFileResult::Loaded);
    setenv("M63_SIGNING_KEYS", (folder + "/keys").c_str(), 1);
    const SigningKeySet* keys = ProgramSigningKeys();
    ASSERT_NE(keys, nullptr);

    const uint32_t end = ScriptSoakEnd(settings);
    const Bytes body = ScriptBody(end + 2, end, 0x40);
    Bytes pdc = body;
    ASSERT_TRUE(protect_download_image(pdc, *keys));
    const std::string file = folder + "/Soak.PDC";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(pdc.data()), static_cast<std::streamsize>(pdc.size()));
    Bytes image(DownloadLeadSize, 0xFF);
    image.insert(image.end(), body.begin(), body.begin() + end + 2);
    image.resize(ScriptTransferSize(end + 2), 0xFF);
    const int blocks = ScriptSoakBlocks(settings);
    ASSERT_EQ(static_cast<size_t>(blocks) * 128, image.size());

    Application->CreateForm(zrDown);
    ScriptedDialogs dialogs;
    const latelink::BlockLink link{0x78, 128, blocks, ScriptWindow};
    Soak(
        "script", source, link, image, settings,
        [&](std::vector<std::string>& lines) {
            bool done = true;
            zrDown->Memo1->Clear();
            SetLinkTimeScale(1);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(30);
            auto serveWorker = [&] {
                while ((DownloadRunning || DownloadThread != nullptr) &&
                       std::chrono::steady_clock::now() < limit) {
                    vcl::CheckSynchronize(2);
                    QCoreApplication::processEvents();
                }
                return DownloadThread == nullptr;
            };
            user::Click(zrDown->Button1);
            done = serveWorker();
            SetLinkTimeScale(settings.ScaleFor(ScriptWindow));
            if (done && DevicePipesOpen()) {
                dialogs.AnswerFileDialog(AnsiString(file));
                user::Click(zrDown->Button2);
                done = serveWorker();
            }
            EXPECT_TRUE(done);
            for (int i = 0; i < zrDown->Memo1->Lines()->Count(); ++i)
                lines.push_back(zrDown->Memo1->Lines()->Strings(i).str());
            CloseDevicePipes();
            return done;
        },
        records);
    if (::testing::Test::HasFatalFailure())
        return; // the worker may still be running
    delete zrDown;
    zrDown = nullptr;
}

} // namespace linksoak
