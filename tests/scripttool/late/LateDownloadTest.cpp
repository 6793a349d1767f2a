// The script tool's download window over a late link: block replies that come after
// their time-out, with a block the device refuses. A download either finishes with
// every block stored as sent or ends with "Download Fail !". Time-outs and delays are
// scaled down alike, so a reply late by 1.5 windows is still later than the time-out
// and the quiet window that follows it.
#include "Down.h"

#include "GmpOracle.h"
#include "LinkFixture.h"
#include "MainThread.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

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
constexpr int Blocks = 32;
constexpr int FirstBodyBlock = 16; // after the 2048-byte lead

void PutBigEndian(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A body with its end and start offsets and the checksum the header check expects.
Bytes Body() {
    Bytes body(End + 2);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(i * 7 + 3);
    PutBigEndian(body, 24, End);
    PutBigEndian(body, 36, 0x40);
    uint32_t sum = 0;
    for (size_t i = 0; i < body.size(); ++i)
        if (i < 28 || i > 31)
            sum += body[i];
    PutBigEndian(body, 28, sum - 510);
    return body;
}

// The key file of the tests' own keys, in a folder that lives as long as the program.
const std::string& KeyFile() {
    static const std::string file = [] {
        std::string tmpl = (fs::temp_directory_path() / "m63-late-keys-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr)
            return std::string();
        uint8_t bytes[SigningKeyFileSize];
        SerializeSigningKeys(TestKeySet(), bytes);
        const std::string path = tmpl + "/keys";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        return path;
    }();
    return file;
}

enum class Late { EveryBlock, ChosenBlocks, None };

struct Case {
    Late late;
    double windows; // how late, in reply windows
    int refused;    // the block refused every time it comes, -1 for none
    unsigned seed;  // jitter of the delay and the chosen blocks; an even seed makes the
                    // device answer each request its delay after it came (pipelined)
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    const char* late[] = {"EveryBlock", "ChosenBlocks", "None"};
    std::string name = late[static_cast<int>(c.late)];
    name += "Late" + std::to_string(static_cast<int>(c.windows * 10)) + "Tenths";
    name += c.refused < 0 ? "NoneRefused" : "Refused" + std::to_string(c.refused);
    return name + "Seed" + std::to_string(c.seed);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (double windows : {1.5, 2.5, 3.5}) {
        for (int refused : {0, FirstBodyBlock, Blocks - 1})
            for (unsigned seed : {1u, 2u})
                cases.push_back({Late::EveryBlock, windows, refused, seed});
        for (int refused : {-1, 0, FirstBodyBlock, Blocks - 1})
            for (unsigned seed : {1u, 2u})
                cases.push_back({Late::ChosenBlocks, windows, refused, seed});
    }
    cases.push_back({Late::None, 0, -1, 1});
    return cases;
}

class LateDownloadTest : public LinkTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        Application->CreateForm(zrDown);
        device_ = &StartDevice();
        device_->SetTimeScale(Scale);
        setenv("M63_SIGNING_KEYS", KeyFile().c_str(), 1);
        const SigningKeySet* keys = ProgramSigningKeys();
        ASSERT_NE(keys, nullptr);
        const Bytes body = Body();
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

    bool Stored() const {
        return device_->Written(0, image_.size()) && device_->Memory(0, image_.size()) == image_;
    }

    // The delay of a late reply, in unscaled milliseconds, jittered by a fifth of a
    // window either way.
    static unsigned DelayOf(double windows, std::mt19937& random) {
        const double jitter = std::uniform_real_distribution<double>(-0.2, 0.2)(random);
        return static_cast<unsigned>((windows + jitter) * Window);
    }

    // Time-outs and delays are scaled by this.
    double scale_ = Scale;
    ScriptedDialogs dialogs_;
    devicesim::Device* device_ = nullptr;
    std::string file_;
    Bytes image_;
};

} // namespace

TEST_P(LateDownloadTest, FinishesOnlyWithEveryBlockStored) {
    const Case& c = GetParam();
    // A refused block can only fail; every block late leaves no block acknowledged in
    // time; otherwise every late reply is waited out and the block sent again. Runs
    // that must finish get wider windows, so that a busy machine does not fail them.
    const bool mustFail = c.refused >= 0 || c.late == Late::EveryBlock;
    if (!mustFail) {
        scale_ = Wider;
        device_->SetTimeScale(Wider);
    }
    std::mt19937 random(c.seed);
    device_->SetPipelined(c.seed % 2 == 0);
    if (c.late == Late::EveryBlock)
        device_->SetCommandDelay(0x78, DelayOf(c.windows, random));
    if (c.late == Late::ChosenBlocks) {
        // Request 0 is the hello, block n is request n + 1 unless sent again.
        const int late = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < late; ++i)
            device_->DelayReply(1 + random() % Blocks, DelayOf(c.windows, random));
    }
    if (c.refused >= 0)
        device_->RefuseBlockAt(static_cast<uint32_t>(c.refused) * BlockSize);

    const std::vector<std::string> lines = Download();
    ASSERT_EQ(lines.size(), 1u);
    if (lines[0] == "Down Load Finish !")
        EXPECT_TRUE(Stored()) << "a finish with a block missing";
    else
        EXPECT_EQ(lines[0], "Download Fail !");
    EXPECT_EQ(lines[0], mustFail ? "Download Fail !" : "Down Load Finish !");
    EXPECT_FALSE(PipesOpen());
}

INSTANTIATE_TEST_SUITE_P(LateLink, LateDownloadTest, ::testing::ValuesIn(Cases()), Name);

// A block's acknowledgement that comes where the end command's reply belongs is not
// taken for it: the end command goes out again after a hello.
TEST_F(LateDownloadTest, TheEndCommandDoesNotTakeABlockReply) {
    scale_ = Wider;
    device_->SetTimeScale(Wider);
    const Bytes end = {0x01, 0x7A};
    device_->SetRequestLog([this, end](const Bytes& r) {
        if (r == end && device_->ScriptEndCount() == 1)
            device_->QueueUnaskedReply({0x78, 0x00});
    });
    EXPECT_EQ(Download(), std::vector<std::string>{"Down Load Finish !"});
    device_->SetRequestLog(nullptr);
    EXPECT_TRUE(Stored());
    // The first end command, then a hello before it goes out again.
    const std::vector<Bytes> requests = device_->Requests();
    const auto first = std::find(requests.begin(), requests.end(), end);
    ASSERT_LT(first + 2, requests.end());
    EXPECT_EQ(first[1], HelloRequest);
    EXPECT_EQ(requests.back(), end);
}
