// Sending a download's data blocks so that a finish means every block was stored.
#pragma once

#include "AnsiString.h"
#include "DeviceFrame.h"
#include "WinTypes.h"

#include <cstdint>
#include <functional>

enum class BlockTransferOutcome { Confirmed, Failed, Cancelled };

struct BlockSender {
    // One block's exchange; true when the block was acknowledged.
    std::function<bool(uint32_t block)> Send;
    // Asked after each block: true ends the transfer at once.
    std::function<bool()> Cancelled;
};

// Why a transfer failed: the link's fault, or Refused with the block whose exchange
// went through but was not acknowledged.
struct TransferEnd {
    LinkFault fault = LinkFault::None;
    uint32_t block = 0;
};

// Sends blocks 0 to count - 1 in order, then confirms them with a barrier hello
// (ConfirmLine). Acknowledgements name no block, and when the line is found in doubt
// the replies dropped to put it back in step may have been those of the blocks just
// before; so the last ResendDepth blocks acknowledged since the line was last
// confirmed go out again (a block goes to a fixed address, so a repeat is harmless)
// and are confirmed before the transfer goes on. Confirmed when every block was
// acknowledged and confirmed; Failed (with why in end) when a block was not
// acknowledged, the link failed, the line was in doubt again at each of
// MaxBlockResends re-sends in a row, or the exchanges that found it in doubt took
// NoiseBudgetWindows reply windows in all. Cancelled when the sender says so after a
// block, or the link was stopped (StopLink).
inline constexpr int MaxBlockResends = 4;
inline constexpr uint32_t ResendDepth = 3;
inline constexpr int NoiseBudgetWindows = 20;
BlockTransferOutcome SendBlocks(uint32_t count, DWORD timeout, const BlockSender& sender,
                                TransferEnd* end = nullptr);

// How a whole download ended, and what it tells the one who started it; both
// programs' downloads report through these.
enum class DownloadOutcome { Finished, Failed, Cancelled };

struct DownloadCallbacks {
    // Percentages of the two progress bars (the second is always 0).
    std::function<void(uint32_t, uint32_t)> Progress;
    // A status line: on a failure first why, then "Download Fail !".
    std::function<void(const AnsiString&)> Status;
    // Asked after each block: true ends the transfer with no end command. Whoever
    // sets it also stops the link (StopLink), so that a wait for the device ends too.
    std::function<bool()> Cancelled;
};

// A window's log line after a cancelled download, as the command line's "download
// interrupted; the panel holds an incomplete image".
inline const char* const DownloadCancelledText = "下载已取消，设备中的数据不完整";
// The same when the link was stopped before any block went out.
inline const char* const LinkCancelledText = "下载已取消，设备中的数据没有改变";
