/*
 * Cuts an image body into numbered blocks, sends them and turns the link's results into status
 * lines, progress and one outcome. RunDownload works out the padded size, gives SendBlocks a
 * function that reads a block from the stream by its number, and sends the end command last. Each
 * ending reports its text and puts progress back to 0. The reply is judged in MyComm's shared
 * buffer, so that must happen right after the exchange.
 */
#include "DownloadSession.h"

#include "BlockTransfer.h"
#include "Classes.h"
#include "DeviceFrame.h"
#include "LinkWindows.h"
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
        // Read may give less than asked for, so it is repeated until the count is reached or
        // nothing more comes.
        int n = stream.Read(into + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }
    // The caller's buffer is reused from block to block; the fill keeps bytes of an earlier block
    // out of a short one.
    std::memset(into + got, 0xFF, static_cast<size_t>(count - got));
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
    // Needs a size of at least DownloadHeaderSize, or the unsigned subtraction wraps. A file of
    // 1152 bytes gives 128 + 32 = 160, stepped up to 0x100A0 and masked to 0x10000, which is 16
    // blocks.
    uint32_t size = fileSize - DownloadHeaderSize + LeadBytes;
    if (size % SizeStep != 0)
        size += SizeStep;
    return size & AddressMask;
}

bool SendDownloadBlock(uint32_t address, const uint8_t* data) {
    std::vector<uint8_t> request(7 + DownloadBlockSize);
    request[0] = 0x00;
    request[1] = 0x90;
    // The address goes out high byte first in 28 bits: 0x11000 becomes 00 01 10 00.
    request[2] = static_cast<uint8_t>((address >> 24) & 0x0F);
    request[3] = static_cast<uint8_t>(address >> 16);
    request[4] = static_cast<uint8_t>(address >> 8);
    request[5] = static_cast<uint8_t>(address);
    request[6] = static_cast<uint8_t>(DownloadBlockSize & 0xFF);
    std::memcpy(request.data() + 7, data, DownloadBlockSize);
    // A good frame is not enough; the block counts only when the reply is also the
    // acknowledgement.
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
    // Why it failed, then the failure's own line.
    auto fail = [&](LinkFault fault, uint32_t address) {
        if (callbacks.Status && fault != LinkFault::None)
            callbacks.Status(LinkFaultText(fault, address));
        status(DownloadFailText);
        progress(0);
        return DownloadOutcome::Failed;
    };
    auto cancelled = [&] {
        status(DownloadCancelledText);
        progress(0);
        return DownloadOutcome::Cancelled;
    };
    // A failure because the link was stopped is the cancel.
    auto failed = [&](LinkFault fault, uint32_t address) {
        return fault == LinkFault::Stopped ? cancelled() : fail(fault, address);
    };

    static const std::vector<uint8_t> query = {0x01, 0x00};
    // When the query fails, the transfer ends before a block is sent.
    if (monochrome && !Transact(query, 6, DownloadTimeout))
        return failed(LastLinkFault(), 0);

    const uint32_t size = DownloadTransferSize(fileSize);
    // Block 0 carries the 32 bytes 0xFF and the body's start; block n the body from
    // n * 4096 - 32. A block may go out again, so each is read where it lies.
    const int64_t bodyStart = body.Position();
    std::vector<uint8_t> buffer(DownloadBlockSize);
    BlockSender sender;
    sender.Send = [&](uint32_t block) {
        const uint32_t address = block * DownloadBlockSize;
        // The product needs 64 bits, since a body near 50 MB times 100 exceeds 32. The value
        // counts what lies before this block: the last of 16 blocks shows 93.
        progress(static_cast<uint32_t>(uint64_t(address) * 100 / size));
        if (block == 0) {
            std::memset(buffer.data(), 0xFF, LeadBytes);
            body.SetPosition(bodyStart);
            ReadFilled(body, buffer.data() + LeadBytes, DownloadBlockSize - LeadBytes);
        } else {
            // Block 1 starts at body offset 4064, just behind the 4064 bytes that block 0 took.
            body.SetPosition(bodyStart + address - LeadBytes);
            ReadFilled(body, buffer.data(), DownloadBlockSize);
        }
        return SendDownloadBlock(address, buffer.data());
    };
    sender.Cancelled = callbacks.Cancelled;
    TransferEnd end;
    switch (SendBlocks(size / DownloadBlockSize, DownloadTimeout, sender, &end)) {
    case BlockTransferOutcome::Cancelled:
        return cancelled();
    case BlockTransferOutcome::Failed:
        // The block number becomes the device address that the log line names.
        return fail(end.fault, end.block * DownloadBlockSize);
    case BlockTransferOutcome::Confirmed:
        break;
    }
    // A cancel that comes after the last block still counts, because the end command has not gone
    // out.
    if (callbacks.Cancelled && callbacks.Cancelled())
        return cancelled();
    // Every block is confirmed: any good frame is the end command's reply.
    static const std::vector<uint8_t> endCommand = {0x01, 0x10};
    if (!Transact(endCommand, 6, DownloadTimeout))
        return failed(LastLinkFault(), 0);
    status(DownloadFinishText);
    progress(0);
    return DownloadOutcome::Finished;
}
