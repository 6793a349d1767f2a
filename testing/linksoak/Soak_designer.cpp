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
    // Every block carries image bytes.
    const uint32_t fileSize = 0x10000 - 32 + DownloadHeaderSize;
    Bytes file(fileSize);
    for (uint32_t i = 0; i < fileSize; ++i)
        file[i] = static_cast<uint8_t>(i * 7 + 3);
    Bytes image(32, 0xFF);
    image.insert(image.end(), file.begin() + DownloadHeaderSize, file.end());

    ScriptedDialogs dialogs;
    const latelink::BlockLink link{0x90, DownloadBlockSize, 16, DownloadTimeout};
    linksoak::Soak("designer", root_, link, image, [&](std::vector<std::string>& lines) {
        OpenDevicePipes(PipeOpenPolicy::Designer);
        if (Transact(HelloRequest, 7, DownloadTimeout) && MyComm.ReplyBuffer[2] == 0x00 &&
            MyComm.ReplyBuffer[3] == 0x07) {
            TMemoryStream stream;
            stream.WriteBuffer(file.data(), static_cast<int>(file.size()));
            stream.SetPosition(DownloadHeaderSize);
            DownloadCallbacks callbacks;
            callbacks.Status = [&](const AnsiString& s) { lines.push_back(s.str()); };
            RunDownload(stream, fileSize, false, callbacks);
        }
        CloseDevicePipes();
        return true;
    });
}
