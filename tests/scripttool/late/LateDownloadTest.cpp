// The script tool's download window over a late link: block replies that come after
// their time-out, with a block the device refuses. A download either finishes with
// every block stored as sent or ends with "Download Fail !". Time-outs and delays are
// scaled down alike, so a reply late by 1.5 windows is still later than the time-out
// and the quiet window that follows it.
#include "Down.h"

#include "GmpOracle.h"
#include "LateLink.h"
#include "LinkFixture.h"
#include "MainThread.h"
#include "ProtectionHeader.h"
#include "RealEvents.h"
#include "ScriptImage.h"
#include "SigningKeys.h"
#include "TestFolder.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// One reply window of the worker (10000 ms) becomes 25 ms.
constexpr double Scale = 0.0025;
// Where the requests are checked one by one, 100 ms, so that a busy machine does not
// delay a reply past its window.
constexpr double Wider = 0.01;
constexpr unsigned Window = 10000;
constexpr uint32_t BlockSize = 128;
constexpr uint32_t End = 0x6FE; // the image's end offset: 0x1000 bytes, 32 blocks, go out
constexpr int Blocks = 32;      // the middle one, 16, is the first after the 2048-byte lead

// The key file of the tests' own keys, in a folder that lives as long as the program.
const std::string& KeyFile() {
    static const TestFolder folder("m63-late-keys");
    static const std::string file = [] {
        if (folder.Path().empty())
            return std::string();
        uint8_t bytes[SigningKeyFileSize];
        SerializeSigningKeys(TestKeySet(), bytes);
        const std::string path = folder / "keys";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        return path;
    }();
    return file;
}

using namespace latelink;

constexpr BlockLink Link{0x78, BlockSize, Blocks, Window};

class LateDownloadTest : public Fixture<LinkTest> {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        Application->CreateForm(zrDown);
        device_ = &StartDevice();
        scale_ = Scale;
        device_->SetTimeScale(Scale);
        setenv("M63_SIGNING_KEYS", KeyFile().c_str(), 1);
        const SigningKeySet* keys = ProgramSigningKeys();
        ASSERT_NE(keys, nullptr);
        const Bytes body = ScriptBody(End + 2, End, 0x40);
        Bytes pdc = body;
        ASSERT_TRUE(protect_download_image(pdc, *keys));
        file_ = root_ + "/Late.PDC";
        std::ofstream(file_, std::ios::binary)
            .write(reinterpret_cast<const char*>(pdc.data()),
                   static_cast<std::streamsize>(pdc.size()));
        image_.assign(DownloadLeadSize, 0xFF);
        image_.insert(image_.end(), body.begin(), body.end());
        image_.resize(Blocks * BlockSize, 0xFF);
    }
    void TearDown() override {
        delete zrDown;
        SetLinkTimeScale(1);
        LinkTest::TearDown();
    }

    // Opens the link, downloads the file and serves the worker until it has ended;
    // the memo's lines.
    std::vector<std::string> Download() {
        // The hello at its own time-out: the late link is the transfer's.
        SetLinkTimeScale(1);
        user::Click(zrDown->Button1);
        EXPECT_TRUE(real::WaitUntil([] { return DownloadThread == nullptr; }, 60000));
        SetLinkTimeScale(scale_);
        EXPECT_TRUE(PipesOpen());
        dialogs_.AnswerFileDialog(AnsiString(file_));
        user::Click(zrDown->Button2);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((DownloadRunning || DownloadThread != nullptr) &&
               std::chrono::steady_clock::now() < end) {
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(DownloadThread, nullptr);
        std::vector<std::string> lines;
        for (int i = 0; i < zrDown->Memo1->Lines()->Count(); ++i)
            lines.push_back(zrDown->Memo1->Lines()->Strings(i).str());
        return lines;
    }

    std::string file_;
};

} // namespace

TEST_P(LateDownloadTest, FinishesOnlyWithEveryBlockStored) {
    const Case& c = GetParam();
    const bool mustFail = Arrange(c, Link, Wider);

    const std::vector<std::string> lines = Download();
    const bool finished = !lines.empty() && lines.back() == "Down Load Finish !";
    if (finished)
        EXPECT_TRUE(Stored()) << "a finish with a block missing";
    EXPECT_TRUE(EndsWell(lines, finished, Reason(c, Link)));
    if (Expected(c) != Expect::Either)
        EXPECT_EQ(finished, !mustFail) << Said(lines);
    EXPECT_FALSE(PipesOpen());
}

INSTANTIATE_TEST_SUITE_P(LateLink, LateDownloadTest, ::testing::ValuesIn(Cases(Blocks, {1u, 2u})),
                         Name);

// The end command goes out after the hello that confirms the blocks and takes any good
// frame for its reply: a device that answers it as it answers a block still finishes.
TEST_F(LateDownloadTest, TheEndCommandFollowsTheBarrierAndTakesAnyGoodReply) {
    scale_ = Wider;
    device_->SetTimeScale(Wider);
    device_->AnswerWith(0x7A, {0x78, 0x00});
    EXPECT_EQ(Download(), std::vector<std::string>{"Down Load Finish !"});
    EXPECT_TRUE(Stored());
    const std::vector<Bytes> requests = device_->Requests();
    ASSERT_EQ(requests.size(), 1 + Blocks + 2u);
    // The last block (at 0xF80), then the hello.
    EXPECT_EQ(Bytes(requests[Blocks].begin(), requests[Blocks].begin() + 7),
              (Bytes{0x86, 0x78, 0x00, 0x00, 0x0F, 0x80, 0x80}));
    EXPECT_EQ(requests[Blocks + 1], HelloRequest);
    EXPECT_EQ(requests.back(), (Bytes{0x01, 0x7A}));
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x78, 0x00}));
}
