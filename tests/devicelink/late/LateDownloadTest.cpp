// The designer's download over a late link: replies that come after their time-out,
// with a block the device refuses. A download either finishes with every block
// stored as sent or ends with "Download Fail !". Time-outs and delays are scaled down
// alike, so a reply late by 1.5 windows is still later than the time-out and the
// quiet window that follows it.
#include "Classes.h"
#include "DownloadSession.h"
#include "LateLink.h"
#include "LinkFixture.h"

#include <algorithm>

namespace {

using Bytes = std::vector<uint8_t>;

// One reply window of the designer (1000 ms) becomes 25 ms.
constexpr double Scale = 0.025;
// Where the requests are checked one by one, 100 ms, so that a busy machine does not
// delay a reply past its window.
constexpr double Wider = 0.1;
constexpr int Blocks = 16;
constexpr uint32_t FileSize = Blocks * DownloadBlockSize - 32 + DownloadHeaderSize;

using namespace latelink;

constexpr BlockLink Link{0x90, DownloadBlockSize, Blocks, DownloadTimeout};

class LateDownloadTest : public Fixture<LinkTest> {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        device_ = &StartDevice();
        scale_ = Scale;
        device_->SetTimeScale(Scale);
        file_.resize(FileSize);
        for (uint32_t i = 0; i < FileSize; ++i)
            file_[i] = static_cast<uint8_t>(i * 7 + 3);
        image_.assign(32, 0xFF);
        image_.insert(image_.end(), file_.begin() + DownloadHeaderSize, file_.end());
    }
    void TearDown() override {
        SetLinkTimeScale(1);
        LinkTest::TearDown();
    }

    // Opens the link with the hello, as the window does, and runs the transfer.
    DownloadOutcome Download() {
        OpenPipes();
        // The hello at its own time-out: the late link is the transfer's.
        SetLinkTimeScale(1);
        EXPECT_TRUE(Transact(HelloRequest, 7, DownloadTimeout));
        SetLinkTimeScale(scale_);
        TMemoryStream stream;
        stream.WriteBuffer(file_.data(), static_cast<int>(file_.size()));
        stream.SetPosition(DownloadHeaderSize);
        DownloadCallbacks callbacks;
        callbacks.Status = [this](const AnsiString& s) { status_.push_back(s.str()); };
        return RunDownload(stream, FileSize, false, callbacks);
    }

    Bytes file_;
    std::vector<std::string> status_;
};

} // namespace

TEST_P(LateDownloadTest, FinishesOnlyWithEveryBlockStored) {
    const Case& c = GetParam();
    const bool mustFail = Arrange(c, Link, Wider);

    const DownloadOutcome outcome = Download();
    const bool finished = outcome == DownloadOutcome::Finished;
    if (finished)
        EXPECT_TRUE(Stored()) << "a finish with a block missing";
    else
        EXPECT_EQ(outcome, DownloadOutcome::Failed);
    EXPECT_TRUE(EndsWell(status_, finished, Reason(c, Link)));
    if (Expected(c) != Expect::Either)
        EXPECT_EQ(outcome, mustFail ? DownloadOutcome::Failed : DownloadOutcome::Finished)
            << Said(status_);
}

INSTANTIATE_TEST_SUITE_P(LateLink, LateDownloadTest,
                         ::testing::ValuesIn(Cases(Blocks, {1u, 2u, 3u})), Name);

// One reply late: the hello sent after its window is answered after it, and the block
// goes out again.
TEST_F(LateDownloadTest, ASingleLateReplyIsWaitedOutAndTheBlockSentAgain) {
    scale_ = Wider;
    for (double windows : {1.5, 2.5}) {
        SCOPED_TRACE(windows);
        devices_.clear();
        device_ = &StartDevice("late" + std::to_string(static_cast<int>(windows)));
        device_->SetTimeScale(Wider);
        device_->DelayReply(1 + 5, static_cast<unsigned>(windows * DownloadTimeout));
        status_.clear();
        EXPECT_EQ(Download(), DownloadOutcome::Finished);
        EXPECT_TRUE(Stored());
        // Hello, blocks 0-5, the hello of the re-synchronisation, block 5 again (after
        // another hello when it is later than two windows), the rest and the end
        // command.
        const std::vector<Bytes> requests = device_->Requests();
        ASSERT_GT(requests.size(), 8u);
        EXPECT_EQ(requests[7], HelloRequest);
        size_t next = 8;
        while (next < requests.size() && requests[next] == HelloRequest)
            ++next;
        ASSERT_LT(next, requests.size());
        EXPECT_EQ(requests[next], requests[6]);
        EXPECT_EQ(requests.back(), EndRequest);
        CloseDevicePipes();
    }
}

// The end command goes out after the hello that confirms the blocks and takes any good
// frame for its reply: a device that answers it as it answers a block still finishes.
TEST_F(LateDownloadTest, TheEndCommandFollowsTheBarrierAndTakesAnyGoodReply) {
    scale_ = Wider;
    device_->SetTimeScale(Wider);
    device_->AnswerWith(0x10, {0x08, 0x00});
    EXPECT_EQ(Download(), DownloadOutcome::Finished);
    EXPECT_TRUE(Stored());
    const std::vector<Bytes> requests = device_->Requests();
    ASSERT_EQ(requests.size(), 1 + Blocks + 2u);
    // The last block (at 0xF000), then the hello.
    EXPECT_EQ(Bytes(requests[Blocks].begin(), requests[Blocks].begin() + 7),
              (Bytes{0x00, 0x90, 0x00, 0x00, 0xF0, 0x00, 0x00}));
    EXPECT_EQ(requests[Blocks + 1], HelloRequest);
    EXPECT_EQ(requests.back(), EndRequest);
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x08, 0x00}));
}
