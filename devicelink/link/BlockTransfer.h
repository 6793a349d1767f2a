// Sending a download's data blocks so that a finish means every block was stored.
#pragma once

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

// Sends blocks 0 to count - 1 in order, then confirms them with a barrier hello
// (ConfirmLine). Acknowledgements name no block, so whenever the line is found in
// doubt, every block acknowledged since the line was last confirmed is sent again (a
// block goes to a fixed address, so a repeat is harmless) and confirmed before the
// transfer goes on. Confirmed when every block was acknowledged and confirmed; Failed
// when a block was not acknowledged, the link failed, or the line was in doubt again
// at each of MaxBlockResends re-sends in a row.
inline constexpr int MaxBlockResends = 4;
BlockTransferOutcome SendBlocks(uint32_t count, DWORD timeout, const BlockSender& sender);
