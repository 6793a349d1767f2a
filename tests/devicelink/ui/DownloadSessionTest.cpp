// The transfer alone against the simulated device: blocks, filler, the query of
// monochrome projects, refused blocks, cancel and late replies.
#include "DownloadSession.h"
#include "LateLink.h"
#include "LinkFixture.h"

#include "Classes.h"

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FileOfSize(uint32_t size) {
    Bytes file(size);
    for (uint32_t i = 0; i < size; ++i)
        file[i] = static_cast<uint8_t>(i * 7 + 3);
    return file;
}

uint32_t AddressOf(const Bytes& request) {
    return static_cast<uint32_t>(request[2]) << 24 | static_cast<uint32_t>(request[3]) << 16 |
           static_cast<uint32_t>(request[4]) << 8 | request[5];
}

class DownloadSessionTest : public LinkTest {
protected:
    // Failed tries wait for a quiet line and a hello: time-outs and delays are scaled
    // down alike.
    static constexpr double Scale = 0.5;

    void SetUp() override {
        LinkTest::SetUp();
        SetLinkTimeScale(Scale);
        device_ = &StartDevice();
        device_->SetTimeScale(Scale);
        OpenPipes();
    }
    void TearDown() override {
        SetLinkTimeScale(1);
        LinkTest::TearDown();
    }

    DownloadOutcome Run(const Bytes& file, bool monochrome,
                        std::function<bool()> cancelled = nullptr) {
        TMemoryStream stream;
        stream.WriteBuffer(file.data(), static_cast<int>(file.size()));
        stream.SetPosition(DownloadHeaderSize);
        DownloadCallbacks callbacks;
        callbacks.Progress = [this](uint32_t p1, uint32_t p2) {
            progress_.push_back(p1);
            EXPECT_EQ(p2, 0u);
        };
        callbacks.Status = [this](const AnsiString& s) { status_.push_back(s.str()); };
        callbacks.Cancelled = std::move(cancelled);
        return RunDownload(stream, static_cast<uint32_t>(file.size()), monochrome, callbacks);
    }

    std::vector<Bytes> Blocks() const {
        std::vector<Bytes> blocks;
        for (const Bytes& r : device_->Requests())
            if (r.size() > 1 && r[1] == 0x90)
                blocks.push_back(r);
        return blocks;
    }

    ScriptedDialogs dialogs_;
    devicesim::Device* device_ = nullptr;
    std::vector<uint32_t> progress_;
    std::vector<std::string> status_;
};

} // namespace

TEST(DownloadSizes, TransferSizeIsBodyPlus32RoundedTo64K) {
    struct Case {
        uint32_t file;
        uint32_t sent;
    } cases[] = {
        {1152, 0x10000},
        {0x10000 - 32 + 1024, 0x10000},
        {0x10000 - 31 + 1024, 0x20000},
        {0x20000 - 32 + 1024, 0x20000},
        {0x3200000, 0x3200000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadTransferSize(c.file), c.sent) << c.file;
    EXPECT_FALSE(DownloadFileSizeValid(1151));
    EXPECT_TRUE(DownloadFileSizeValid(1152));
    EXPECT_TRUE(DownloadFileSizeValid(0x3200000));
    EXPECT_FALSE(DownloadFileSizeValid(0x3200001));
}

TEST_F(DownloadSessionTest, ASmallestFileGoesOutAs16BlocksWithFiller) {
    const Bytes file = FileOfSize(1152);
    EXPECT_EQ(Run(file, false), DownloadOutcome::Finished);
    const std::vector<Bytes> requests = device_->Requests();
    // The 16 blocks, the hello that confirms them, the end command.
    ASSERT_EQ(requests.size(), 18u);
    for (uint32_t i = 0; i < 16; ++i) {
        const Bytes& r = requests[i];
        ASSERT_EQ(r.size(), 4103u);
        const Bytes head = {0x00, 0x90, 0x00, 0x00, static_cast<uint8_t>(i << 4), 0x00, 0x00};
        EXPECT_EQ(Bytes(r.begin(), r.begin() + 7), head) << i;
        Bytes expected(4096, 0xFF);
        if (i == 0)
            std::copy(file.begin() + 1024, file.end(), expected.begin() + 32);
        EXPECT_EQ(Bytes(r.begin() + 7, r.end()), expected) << i;
    }
    EXPECT_EQ(requests[16], HelloRequest);
    EXPECT_EQ(requests[17], EndRequest);
    EXPECT_EQ(status_, std::vector<std::string>{"Down Load Finish !"});
    // 0 % before each block, in steps of 1/16, then back to 0.
    ASSERT_EQ(progress_.size(), 17u);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(progress_[i], i * 4096 * 100 / 0x10000);
    EXPECT_EQ(progress_.back(), 0u);
    Bytes memory = device_->Memory(0, 0x10000);
    EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 32), Bytes(32, 0xFF));
    EXPECT_EQ(Bytes(memory.begin() + 32, memory.begin() + 160),
              Bytes(file.begin() + 1024, file.end()));
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// Body + 32 a whole multiple of 0x10000: no extra 64 KB. The filler after the last
// file byte is 0xFF, not the previous block's bytes.
TEST_F(DownloadSessionTest, AnExactMultipleNeedsNoExtraBlockAndTheLastBlockIsPadded) {
    for (uint32_t file : {0x10000u - 32 + 1024, 0x10000u - 32 + 1024 - 100}) {
        SCOPED_TRACE(file);
        const size_t before = device_->RequestCount();
        const Bytes bytes = FileOfSize(file);
        EXPECT_EQ(Run(bytes, false), DownloadOutcome::Finished);
        EXPECT_EQ(device_->RequestCount() - before, 18u);
        Bytes memory = device_->Memory(0, 0x10000);
        const size_t body = file - 1024;
        EXPECT_EQ(Bytes(memory.begin() + 32, memory.begin() + 32 + static_cast<long>(body)),
                  Bytes(bytes.begin() + 1024, bytes.end()));
        EXPECT_EQ(Bytes(memory.begin() + 32 + static_cast<long>(body), memory.end()),
                  Bytes(0x10000 - 32 - body, 0xFF));
    }
}

TEST_F(DownloadSessionTest, OnlyAMonochromeProjectSendsTheQueryFirst) {
    for (bool monochrome : {true, false}) {
        SCOPED_TRACE(monochrome);
        const size_t before = device_->RequestCount();
        EXPECT_EQ(Run(FileOfSize(1152), monochrome), DownloadOutcome::Finished);
        const std::vector<Bytes> requests = device_->Requests();
        ASSERT_EQ(requests.size() - before, monochrome ? 19u : 18u);
        EXPECT_EQ(requests[before] == QueryRequest, monochrome);
        EXPECT_EQ(requests[before + (monochrome ? 1 : 0)][1], 0x90);
    }
}

TEST_F(DownloadSessionTest, ARefusedBlockEndsInFailWithoutEndCommand) {
    device_->RefuseBlockAt(0x3000);
    EXPECT_EQ(Run(FileOfSize(1152), false), DownloadOutcome::Failed);
    const std::vector<Bytes> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(AddressOf(blocks.back()), 0x3000u);
    EXPECT_EQ(device_->EndCount(), 0);
    EXPECT_EQ(status_, (std::vector<std::string>{"设备拒绝了数据块 0x3000", "Download Fail !"}));
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

TEST_F(DownloadSessionTest, AFailedQueryOrEndCommandEndsInFail) {
    const ScaledLink scaled(0.1);
    // Query: every reply spoiled, the hellos' too: the line is too noisy.
    device_->QueueFault(devicesim::Fault::CorruptCrc, 8);
    EXPECT_EQ(Run(FileOfSize(1152), true), DownloadOutcome::Failed);
    EXPECT_TRUE(Blocks().empty());
    ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs_.MessageBoxes()[0].Text, "Communication Error !!!");
    EXPECT_EQ(status_, (std::vector<std::string>{"线路干扰太多", "Download Fail !"}));
    // End command: every block goes through; its reply comes only after twenty
    // windows, which a device that is there never takes.
    status_.clear();
    device_->SetCommandDelay(0x10, 2000);
    EXPECT_EQ(Run(FileOfSize(1152), false), DownloadOutcome::Failed);
    EXPECT_EQ(Blocks().size(), 16u);
    EXPECT_EQ(device_->EndCount(), 1);
    EXPECT_EQ(status_, (std::vector<std::string>{"设备没有应答", "Download Fail !"}));
    EXPECT_EQ(dialogs_.MessageBoxes().size(), 2u);
}

// Every block confirmed, the end command's reply is any good frame: a device that
// answers it as it answers a block, or refuses it, still ends the download.
TEST_F(DownloadSessionTest, TheEndCommandFinishesOnAnyGoodReply) {
    for (const Bytes& payload : {Bytes{0x10, 0x00}, Bytes{0x08, 0x00}, Bytes{0x90, 0xFF}}) {
        SCOPED_TRACE(::testing::PrintToString(payload));
        status_.clear();
        device_->AnswerWith(0x10, payload);
        EXPECT_EQ(Run(FileOfSize(1152), false), DownloadOutcome::Finished);
        EXPECT_EQ(status_, std::vector<std::string>{"Down Load Finish !"});
        EXPECT_EQ(Reply(6), devicesim::MakeFrame(payload));
    }
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

TEST_F(DownloadSessionTest, CancelAfterBlock5EndsWithoutEndCommandSayingSo) {
    int checks = 0;
    EXPECT_EQ(Run(FileOfSize(1152), false, [&] { return ++checks == 6; }),
              DownloadOutcome::Cancelled);
    const std::vector<Bytes> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(AddressOf(blocks.back()), 0x5000u);
    EXPECT_EQ(device_->EndCount(), 0);
    EXPECT_EQ(status_, std::vector<std::string>{DownloadCancelledText});
}

// Every reply comes after the time-out: no reply is paired with a later request,
// so the download can only fail, whichever block the device refused.
TEST_F(DownloadSessionTest, LateRepliesNeverEndInFinish) {
    const ScaledLink scaled(0.1);
    device_->SetTimeScale(0.1);
    device_->SetReplyDelay(DownloadTimeout + 300);
    device_->RefuseBlockAt(0x1000);
    for (bool monochrome : {true, false}) {
        SCOPED_TRACE(monochrome);
        status_.clear();
        EXPECT_EQ(Run(FileOfSize(1152), monochrome), DownloadOutcome::Failed);
        EXPECT_TRUE(latelink::EndsWell(status_, false, {}));
        EXPECT_EQ(device_->EndCount(), 0);
    }
}
