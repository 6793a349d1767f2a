// Soak of the designer's download over a late link: SOAK_RUNS downloads of a 16-block
// image, each against a fresh simulated device with the run's pattern, with the
// program's own time-outs. Prints one line per run and the tally.
#include "Classes.h"
#include "DownloadSession.h"
#include "LinkFixture.h"
#include "SoakPatterns.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DesignerSoak : public LinkTest {};

} // namespace

TEST_F(DesignerSoak, Downloads) {
    using namespace linksoak;
    const unsigned runs = Setting("SOAK_RUNS", 1);
    const unsigned first = Setting("SOAK_FIRST", 0);
    const unsigned seed = Setting("SOAK_SEED", 1);
    // Every block carries image bytes.
    const uint32_t fileSize = 0x10000 - 32 + DownloadHeaderSize;
    Bytes file(fileSize);
    for (uint32_t i = 0; i < fileSize; ++i)
        file[i] = static_cast<uint8_t>(i * 7 + 3);
    Bytes image(32, 0xFF);
    image.insert(image.end(), file.begin() + DownloadHeaderSize, file.end());

    ScriptedDialogs dialogs;
    Tally tally;
    for (unsigned run = first; run < first + runs; ++run) {
        auto device = std::make_unique<devicesim::Device>("soak" + std::to_string(run), root_);
        ASSERT_TRUE(device->Start()) << device->Error();
        const Pattern p =
            MakePattern(run, seed, 16, DownloadTimeout, 0x90, DownloadBlockSize, 1, *device);
        std::string status;
        OpenDevicePipes(PipeOpenPolicy::Designer);
        if (Transact(HelloRequest, 7, DownloadTimeout) && MyComm.ReplyBuffer[2] == 0x00 &&
            MyComm.ReplyBuffer[3] == 0x07) {
            TMemoryStream stream;
            stream.WriteBuffer(file.data(), static_cast<int>(file.size()));
            stream.SetPosition(DownloadHeaderSize);
            DownloadCallbacks callbacks;
            callbacks.Status = [&](const AnsiString& s) { status = s.str(); };
            RunDownload(stream, fileSize, false, callbacks);
        }
        CloseDevicePipes();
        const bool stored =
            device->Written(0, image.size()) && device->Memory(0, image.size()) == image;
        tally.Add(status, stored, run, p);
    }
    tally.Print("designer");
    EXPECT_EQ(tally.falseFinishes, 0);
}
