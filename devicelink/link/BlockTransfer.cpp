#include "BlockTransfer.h"

#include "DeviceFrame.h"

BlockTransferOutcome SendBlocks(uint32_t count, DWORD timeout, const BlockSender& sender) {
    uint32_t confirmed = 0; // the blocks below were acknowledged on a confirmed line
    uint32_t next = 0;
    uint32_t barrierAt = count;
    int resends = 0;
    for (;;) {
        if (next < barrierAt) {
            const unsigned doubts = LinkDoubts();
            const bool acknowledged = sender.Send(next);
            if (sender.Cancelled && sender.Cancelled())
                return BlockTransferOutcome::Cancelled;
            if (!acknowledged)
                return BlockTransferOutcome::Failed;
            // A line re-synchronised before this block's acknowledgement: any taken
            // since the last confirmation may have answered another block.
            if (LinkDoubts() == doubts || next == confirmed) {
                ++next;
                continue;
            }
            barrierAt = next + 1;
        } else {
            const LineCheck check = ConfirmLine(timeout);
            if (check == LineCheck::Failed)
                return BlockTransferOutcome::Failed;
            if (check == LineCheck::Clean) {
                confirmed = next;
                resends = 0;
                if (next == count)
                    return BlockTransferOutcome::Confirmed;
                barrierAt = count;
                continue;
            }
        }
        if (++resends > MaxBlockResends)
            return BlockTransferOutcome::Failed;
        next = confirmed;
    }
}
