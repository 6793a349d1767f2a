#include "DownloadSession.h"

#include "Classes.h"
#include "DeviceFrame.h"
#include "ZRComm.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint32_t LeadBytes = 32;
constexpr uint32_t SizeStep = 0x10000;
constexpr uint32_t AddressMask = 0x0FFF0000;

// Reads up to count bytes; the rest of the range is set to 0xFF.
void ReadFilled(TStream& stream, uint8_t* into, int count) {
    int got = 0;
    while (got < count) {
        int n = stream.Read(into + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }
    std::memset(into + got, 0xFF, static_cast<size_t>(count - got));
}

// The end command's reply: never the acknowledgement or refusal of a data block.
bool NotABlockReply(const uint8_t* reply) {
    return reply[2] != 0x08 && reply[2] != 0x90;
}

bool Acknowledged() {
    return MyComm.ReplyBuffer[0] == 0x55 && MyComm.ReplyBuffer[1] == 0x02 &&
           MyComm.ReplyBuffer[2] == 0x08;
}

} // namespace

bool DownloadFileSizeValid(int64_t fileSize) {
    return fileSize >= DownloadMinFileSize && fileSize <= DownloadMaxFileSize;
}

uint32_t DownloadTransferSize(uint32_t fileSize) {
    uint32_t size = fileSize - DownloadHeaderSize + LeadBytes;
    if (size % SizeStep != 0)
        size += SizeStep;
    return size & AddressMask;
}

bool SendDownloadBlock(uint32_t address, const uint8_t* data) {
    std::vector<uint8_t> request(7 + DownloadBlockSize);
    request[0] = 0x00;
    request[1] = 0x90;
    request[2] = static_cast<uint8_t>((address >> 24) & 0x0F);
    request[3] = static_cast<uint8_t>(address >> 16);
    request[4] = static_cast<uint8_t>(address >> 8);
    request[5] = static_cast<uint8_t>(address);
    request[6] = static_cast<uint8_t>(DownloadBlockSize & 0xFF);
    std::memcpy(request.data() + 7, data, DownloadBlockSize);
    return Transact(request, 6, DownloadTimeout) && Acknowledged();
}

DownloadOutcome RunDownload(TStream& body, uint32_t fileSize, bool monochrome,
                            const DownloadCallbacks& callbacks) {
    auto progress = [&](uint32_t p1) {
        if (callbacks.Progress)
            callbacks.Progress(p1, 0);
    };
    auto status = [&](const char* text) {
        if (callbacks.Status)
            callbacks.Status(text);
    };
    auto fail = [&] {
        status(DownloadFailText);
        progress(0);
        return DownloadOutcome::Failed;
    };

    static const std::vector<uint8_t> query = {0x01, 0x00};
    if (monochrome && !Transact(query, 6, DownloadTimeout))
        return fail();

    const uint32_t size = DownloadTransferSize(fileSize);
    std::vector<uint8_t> buffer(DownloadBlockSize, 0xFF);
    ReadFilled(body, buffer.data() + LeadBytes, DownloadBlockSize - LeadBytes);
    uint32_t sent = 0;
    for (uint32_t offset = 0; offset < size; offset += DownloadBlockSize) {
        progress(static_cast<uint32_t>(uint64_t(sent) * 100 / size));
        bool ok = SendDownloadBlock(sent, buffer.data());
        sent += DownloadBlockSize;
        ReadFilled(body, buffer.data(), DownloadBlockSize);
        if (callbacks.Cancelled && callbacks.Cancelled())
            return DownloadOutcome::Cancelled;
        if (!ok)
            return fail();
    }
    static const std::vector<uint8_t> end = {0x01, 0x10};
    if (!Transact(end, 6, DownloadTimeout, NotABlockReply))
        return fail();
    status(DownloadFinishText);
    progress(0);
    return DownloadOutcome::Finished;
}
