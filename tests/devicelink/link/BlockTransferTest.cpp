// Sending blocks with SendBlocks against the simulated device: an acknowledgement
// that came twice or unasked never makes a transfer with a block missing count as
// confirmed.
#include "BlockTransfer.h"
#include "LinkFixture.h"

namespace sendblocks {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t Blocks = 8;
constexpr uint32_t BlockSize = 128;
constexpr DWORD Window = 200;

Bytes Data(uint32_t block) {
    Bytes data(BlockSize);
    for (uint32_t i = 0; i < BlockSize; ++i)
        data[i] = static_cast<uint8_t>(block * 31 + i);
    return data;
}

// A 0x78 block of 128 bytes at block * 128.
Bytes Request(uint32_t block) {
    return ScriptBlock(block * BlockSize, Data(block));
}

enum class Extra { Repeated, Unasked };

struct Case {
    Extra extra;
    uint32_t at; // the block whose acknowledgement comes twice or behind an unasked one
    int refused; // the block refused every time, -1 for none
    bool pipelined;
};

class BlockTransferTest : public LinkTest {
protected:
    // A fresh device with the pipes open and greeted.
    void Fresh(const std::string& name) {
        CloseDevicePipes();
        devices_.clear();
        device_ = &StartDevice(name);
        OpenPipes();
        ASSERT_TRUE(Transact(HelloRequest, 7, Window));
    }

    BlockTransferOutcome Send() {
        BlockSender sender;
        sender.Send = [](uint32_t block) {
            return Transact(Request(block), 6, Window) && MyComm.ReplyBuffer[2] == 0x78;
        };
        return SendBlocks(Blocks, Window, sender);
    }

    bool Stored() const {
        for (uint32_t b = 0; b < Blocks; ++b)
            if (!device_->Written(b * BlockSize, BlockSize) ||
                device_->Memory(b * BlockSize, BlockSize) != Data(b))
                return false;
        return true;
    }

    ScriptedDialogs dialogs_;
    devicesim::Device* device_ = nullptr;
};

TEST_F(BlockTransferTest, ACleanLineSendsEachBlockOnceThenOneHello) {
    Fresh("clean");
    EXPECT_EQ(Send(), BlockTransferOutcome::Confirmed);
    EXPECT_TRUE(Stored());
    std::vector<Bytes> expected = {HelloRequest};
    for (uint32_t b = 0; b < Blocks; ++b)
        expected.push_back(Request(b));
    expected.push_back(HelloRequest);
    EXPECT_EQ(device_->Requests(), expected);
}

// A doubled or unasked acknowledgement at a middle or the last block, with a block
// refused before, at or after it or none, from a device that answers in order or one
// that goes on reading while a reply waits: every block acknowledged since the line
// was confirmed goes out again, so a refused block always ends in failure.
TEST_F(BlockTransferTest, AnExtraAcknowledgementNeverConfirmsAMissingBlock) {
    std::vector<Case> cases;
    for (Extra extra : {Extra::Repeated, Extra::Unasked})
        for (uint32_t at : {Blocks / 2, Blocks - 1})
            for (int refused : {-1, int(at) - 1, int(at), int(at) + 1})
                for (bool pipelined : {false, true})
                    if (refused < int(Blocks))
                        cases.push_back({extra, at, refused, pipelined});
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.extra == Extra::Repeated ? "repeated" : "unasked") << " at " << c.at
                     << ", refused " << c.refused << (c.pipelined ? ", pipelined" : ""));
        Fresh("run" + std::to_string(run++));
        device_->SetPipelined(c.pipelined);
        // Request 0 is the hello, block n request n + 1.
        if (c.extra == Extra::Repeated)
            device_->RepeatReply(1 + c.at, Window / 5);
        else
            device_->UnaskedBeforeReply(1 + c.at, {0x78, 0x00});
        if (c.refused >= 0)
            device_->RefuseBlockAt(static_cast<uint32_t>(c.refused) * BlockSize);
        const BlockTransferOutcome outcome = Send();
        EXPECT_EQ(outcome,
                  c.refused >= 0 ? BlockTransferOutcome::Failed : BlockTransferOutcome::Confirmed);
        if (outcome == BlockTransferOutcome::Confirmed)
            EXPECT_TRUE(Stored());
        dialogs_.Clear();
    }
}

// One spoiled or lost reply in the middle of a longer transfer: the block goes out
// again and only the few blocks before it, then a hello confirms them; the blocks
// before those are not sent again.
TEST_F(BlockTransferTest, ADoubtSendsOnlyTheLastBlocksAgain) {
    constexpr uint32_t Many = 24;
    for (devicesim::Fault fault : {devicesim::Fault::CorruptCrc, devicesim::Fault::Drop}) {
        SCOPED_TRACE(static_cast<int>(fault));
        Fresh(fault == devicesim::Fault::Drop ? "lost" : "spoiled");
        // The first reply to block 20 (at 0xA00).
        bool spoiled = false;
        device_->SetRequestLog([this, fault, &spoiled](const Bytes& r) {
            if (!spoiled && r.size() > 6 && r[1] == 0x78 && r[4] == 0x0A && r[5] == 0x00) {
                spoiled = true;
                device_->QueueFault(fault);
            }
        });
        BlockSender sender;
        sender.Send = [](uint32_t block) {
            return Transact(Request(block), 6, Window) && MyComm.ReplyBuffer[2] == 0x78;
        };
        ASSERT_EQ(SendBlocks(Many, Window, sender), BlockTransferOutcome::Confirmed);
        device_->SetRequestLog(nullptr);
        std::vector<Bytes> expected = {HelloRequest};
        for (uint32_t b = 0; b <= 20; ++b)
            expected.push_back(Request(b));
        expected.push_back(HelloRequest);
        expected.push_back(Request(20));
        for (uint32_t b = 20 - ResendDepth; b <= 20; ++b)
            expected.push_back(Request(b));
        expected.push_back(HelloRequest);
        for (uint32_t b = 21; b < Many; ++b)
            expected.push_back(Request(b));
        expected.push_back(HelloRequest);
        EXPECT_EQ(device_->Requests(), expected);
    }
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// A lost reply is waited for until four windows after its request before its block
// goes again, since a device whose replies pass each other may still send it; that
// wait is reported once, with the re-synchronisation's. Where every block
// reply is later than its window and the device reads on meanwhile, so that replies
// pass each other, a refusal of the last block is never missed.
TEST_F(BlockTransferTest, ALostReplyIsWaitedForBeforeItsBlockGoesAgain) {
    int waits = 0;
    const LinkWaitHook before = SetLinkWaitHook([&waits](bool waiting) { waits += waiting; });
    {
        // Windows of a second, so that a busy machine does not make a reply slow.
        constexpr DWORD Wide = 1000;
        Fresh("inorder");
        bool lost = false;
        device_->SetRequestLog([this, &lost](const Bytes& r) {
            if (!lost && r.size() > 6 && r[1] == 0x78 && r[4] == 0x03 && r[5] == 0x80) {
                lost = true;
                device_->QueueFault(devicesim::Fault::Drop);
            }
        });
        BlockSender sender;
        sender.Send = [](uint32_t block) {
            return Transact(Request(block), 6, Wide) && MyComm.ReplyBuffer[2] == 0x78;
        };
        EXPECT_EQ(SendBlocks(Blocks, Wide, sender), BlockTransferOutcome::Confirmed);
        device_->SetRequestLog(nullptr);
        EXPECT_TRUE(lost);
        EXPECT_TRUE(Stored());
        EXPECT_EQ(waits, 1) << "only the exchange whose reply was lost waits";
    }
    for (int refused : {int(Blocks) - 1, -1}) {
        SCOPED_TRACE(refused);
        Fresh("passing" + std::to_string(refused));
        device_->SetPipelined(true);
        device_->SetCommandDelay(0x78, Window * 3 / 2);
        if (refused >= 0)
            device_->RefuseBlockAt(static_cast<uint32_t>(refused) * BlockSize);
        const BlockTransferOutcome outcome = Send();
        if (refused >= 0)
            EXPECT_EQ(outcome, BlockTransferOutcome::Failed);
        else if (outcome == BlockTransferOutcome::Confirmed)
            EXPECT_TRUE(Stored());
        dialogs_.Clear();
    }
    SetLinkWaitHook(before);
}

// The simulated device deals every reply a seeded fate, one in four faulted (spoiled,
// lost, cut short, lengthened, late, doubled, behind an unasked acknowledgement, among
// junk, in pieces, a refused block, pipes gone for a moment, the device dead): a
// transfer confirms only what the device stored, and each failure names a cause the
// device gave: a refusal, pipes gone, a dead device; noise otherwise.
TEST_F(BlockTransferTest, ARandomMixOfFaultsNeverConfirmsWhatWasNotStored) {
    using devicesim::Fate;
    constexpr DWORD Slow = 1000; // windows of 100 ms, so a busy machine is not a dead device
    const ScaledLink scaled(0.1);
    int confirmed = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        Fresh("mix" + std::to_string(seed));
        device_->SetTimeScale(0.1);
        device_->SetRandomFates(seed, 4, Slow);
        BlockSender sender;
        sender.Send = [](uint32_t block) {
            return Transact(Request(block), 6, Slow) && MyComm.ReplyBuffer[2] == 0x78;
        };
        TransferEnd end;
        const BlockTransferOutcome outcome = SendBlocks(Blocks, Slow, sender, &end);
        auto dealt = [this](Fate fate) {
            for (const auto& f : device_->Fates())
                if (f.fate == fate)
                    return true;
            return false;
        };
        if (outcome == BlockTransferOutcome::Confirmed) {
            ++confirmed;
            EXPECT_TRUE(Stored());
        } else {
            ASSERT_EQ(outcome, BlockTransferOutcome::Failed);
            if (end.fault == LinkFault::Refused)
                EXPECT_TRUE(dealt(Fate::Refuse));
            if (end.fault == LinkFault::Gone)
                EXPECT_TRUE(dealt(Fate::PipesGone));
            if (end.fault == LinkFault::Silent)
                EXPECT_TRUE(dealt(Fate::Dead));
        }
        dialogs_.Clear();
    }
    EXPECT_GT(confirmed, 0);
}

// A line that is in doubt at every re-send is given up.
TEST_F(BlockTransferTest, ALineInDoubtAtEveryResendFails) {
    Fresh("doubtful");
    for (size_t i = 0; i < 200; i += 3)
        device_->UnaskedBeforeReply(i, {0x78, 0x00});
    EXPECT_EQ(Send(), BlockTransferOutcome::Failed);
    EXPECT_EQ(device_->ScriptEndCount(), 0);
}

// A cancel asked during a block ends the transfer after it, with no barrier.
TEST_F(BlockTransferTest, ACancelEndsAfterTheBlockInProgress) {
    Fresh("cancel");
    BlockSender sender;
    sender.Send = [](uint32_t block) { return Transact(Request(block), 6, Window); };
    sender.Cancelled = [this] { return device_->RequestCount() >= 4; };
    EXPECT_EQ(SendBlocks(Blocks, Window, sender), BlockTransferOutcome::Cancelled);
    EXPECT_EQ(device_->RequestCount(), 4u);
}

} // namespace sendblocks
