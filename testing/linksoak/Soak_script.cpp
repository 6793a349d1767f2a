// Soak of the script tool's download over a late link: SOAK_RUNS downloads of a
// 32-block image through the download window and its worker, each against a fresh
// simulated device with the run's pattern, with the program's own time-outs.
#include "Down.h"

#include "LinkFixture.h"
#include "MainThread.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"
#include "SoakPatterns.h"

#include <QCoreApplication>
#include <chrono>
#include <fstream>

namespace {

using Bytes = std::vector<uint8_t>;

void PutBigEndian(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A body with its end and start offsets and the checksum the header check expects.
Bytes Body(uint32_t size, uint32_t end, uint32_t start) {
    Bytes body(size);
    for (uint32_t i = 0; i < size; ++i)
        body[i] = static_cast<uint8_t>(i * 7 + 3);
    PutBigEndian(body, 24, end);
    PutBigEndian(body, 36, start);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < size; ++i)
        if (i < 28 || i > 31)
            sum += body[i];
    PutBigEndian(body, 28, sum - 510);
    return body;
}

class ScriptSoak : public LinkTest {};

} // namespace

TEST_F(ScriptSoak, Downloads) {
    using namespace linksoak;
    const unsigned runs = Setting("SOAK_RUNS", 1);
    const unsigned first = Setting("SOAK_FIRST", 0);
    const unsigned seed = Setting("SOAK_SEED", 1);
    constexpr unsigned Window = 10000; // the worker's time-out
    setenv("M63_SIGNING_KEYS", (root_ + "/keys").c_str(), 1);
    const SigningKeySet* keys = ProgramSigningKeys();
    ASSERT_NE(keys, nullptr);

    const uint32_t end = 0x6FE; // 0x1000 bytes sent: 32 blocks
    const Bytes body = Body(0x700, end, 0x40);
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
    Tally tally;
    for (unsigned run = first; run < first + runs; ++run) {
        auto device = std::make_unique<devicesim::Device>("soak" + std::to_string(run), root_);
        ASSERT_TRUE(device->Start()) << device->Error();
        const Pattern p = MakePattern(run, seed, blocks, Window, 0x78, 128, 1, *device);
        zrDown->Memo1->Clear();
        user::Click(zrDown->Button1);
        if (DevicePipesOpen()) {
            dialogs.AnswerFileDialog(AnsiString(file));
            user::Click(zrDown->Button2);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(30);
            while ((DownloadRunning || DownloadThread != nullptr) &&
                   std::chrono::steady_clock::now() < limit) {
                vcl::CheckSynchronize(20);
                QCoreApplication::processEvents();
            }
            ASSERT_EQ(DownloadThread, nullptr);
        }
        std::string status;
        for (int i = 0; i < zrDown->Memo1->Lines()->Count(); ++i)
            status = zrDown->Memo1->Lines()->Strings(i).str();
        CloseDevicePipes();
        const bool stored =
            device->Written(0, image.size()) && device->Memory(0, image.size()) == image;
        tally.Add(status, stored, run, p);
    }
    delete zrDown;
    tally.Print("script");
    EXPECT_EQ(tally.falseFinishes, 0);
}
