// The designer's download as soak runs: a 16-block image, every block carrying image
// bytes, each run through the pipes' opening, the opening hello and RunDownload.
#pragma once

#include "Classes.h"
#include "DownloadSession.h"
#include "ScriptedDialogs.h"
#include "SoakPatterns.h"
#include "UsbDevice.h"
#include "ZRComm.h"

namespace linksoak {

inline constexpr int DesignerSoakBlocks = 16;

inline void SoakDesigner(DeviceSource& source, const Settings& settings,
                         std::vector<RunRecord>* records = nullptr) {
    using Bytes = std::vector<uint8_t>;
    // The header is not part of the image, and 32 bytes of 0xFF go in front of what remains, so
    // the image is exactly 0x10000 bytes: 16 blocks of 4096.
    const uint32_t fileSize = 0x10000 - 32 + DownloadHeaderSize;
    Bytes file(fileSize);
    for (uint32_t i = 0; i < fileSize; ++i)
        file[i] = static_cast<uint8_t>(i * 7 + 3);
    Bytes image(32, 0xFF);
    image.insert(image.end(), file.begin() + DownloadHeaderSize, file.end());

    ScriptedDialogs dialogs;
    const latelink::BlockLink link{0x90, DownloadBlockSize, DesignerSoakBlocks, DownloadTimeout};
    // This is request 0 of each run, so block n is request n + 1, the numbering Soak and its fault
    // patterns count on.
    const Bytes hello = {0x02, 0x00, 0x00};
    Soak(
        "designer", source, link, image, settings,
        [&](std::vector<std::string>& lines) {
            OpenDevicePipes(PipeOpenPolicy::Designer);
            // If the hello fails, lines stays empty and the run is tallied as "other", not as a
            // failed download.
            if (Transact(hello, 7, DownloadTimeout) && MyComm.ReplyBuffer[2] == 0x00 &&
                MyComm.ReplyBuffer[3] == 0x07) {
                TMemoryStream stream;
                stream.WriteBuffer(file.data(), static_cast<int>(file.size()));
                stream.SetPosition(DownloadHeaderSize);
                DownloadCallbacks callbacks;
                // The tally reads its verdict from the last line collected here.
                callbacks.Status = [&](const AnsiString& s) { lines.push_back(s.str()); };
                RunDownload(stream, fileSize, false, callbacks);
            }
            CloseDevicePipes();
            // RunDownload is called directly and has returned by now, so a run is never reported
            // as hanging.
            return true;
        },
        records);
}

} // namespace linksoak
