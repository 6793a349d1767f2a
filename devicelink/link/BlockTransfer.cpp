#include "BlockTransfer.h"

#include <algorithm>
#include <chrono>

BlockTransferOutcome SendBlocks(uint32_t count, DWORD timeout, const BlockSender& sender,
                                TransferEnd* end) {
    using Clock = std::chrono::steady_clock;
    const auto budget =
        std::chrono::milliseconds(uint64_t(LinkWindow(timeout)) * NoiseBudgetWindows);
    Clock::duration lost{};
    auto fail = [&](LinkFault fault, uint32_t block) {
        if (fault == LinkFault::Stopped)
            return BlockTransferOutcome::Cancelled;
        if (end != nullptr)
            *end = {fault, block};
        return BlockTransferOutcome::Failed;
    };
    // Times an exchange; true when it found the line in doubt.
    auto doubted = [&](const auto& exchange) {
        const unsigned doubts = LinkDoubts();
        const Clock::time_point start = Clock::now();
        exchange();
        if (LinkDoubts() == doubts)
            return false;
        lost += Clock::now() - start;
        return true;
    };
    uint32_t confirmed = 0; // the blocks below were acknowledged on a confirmed line
    uint32_t next = 0;
    uint32_t barrierAt = count;
    int resends = 0;
    for (;;) {
        uint32_t suspect = next; // the blocks from here on go out again
        if (next < barrierAt) {
            bool acknowledged = false;
            const bool doubt = doubted([&] { acknowledged = sender.Send(next); });
            if (sender.Cancelled && sender.Cancelled())
                return BlockTransferOutcome::Cancelled;
            if (!acknowledged && LastLinkFault() != LinkFault::None)
                return fail(LastLinkFault(), next);
            // A refusal may be another block's reply when the line was out of step:
            // it names this block only when a barrier right after it is clean.
            if (!acknowledged && !doubt) {
                LineCheck check = LineCheck::Failed;
                doubted([&] { check = ConfirmLine(timeout); });
                if (check == LineCheck::Failed)
                    return fail(LastLinkFault(), next);
                if (check == LineCheck::Clean)
                    return fail(LinkFault::Refused, next);
            }
            if (lost >= budget)
                return fail(LinkFault::Noisy, next);
            // Put back in step before this block's acknowledgement: the replies
            // dropped meanwhile may have been those of the blocks just before.
            if (acknowledged && (!doubt || next == confirmed)) {
                ++next;
                continue;
            }
            barrierAt = std::max(barrierAt == count ? 0 : barrierAt, next + 1);
            suspect = next;
        } else {
            LineCheck check = LineCheck::Failed;
            doubted([&] { check = ConfirmLine(timeout); });
            if (check == LineCheck::Failed)
                return fail(LastLinkFault(), next);
            if (lost >= budget)
                return fail(LinkFault::Noisy, next);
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
            return fail(LinkFault::Noisy, next);
        next = std::max(confirmed, suspect >= ResendDepth ? suspect - ResendDepth : 0);
    }
}
