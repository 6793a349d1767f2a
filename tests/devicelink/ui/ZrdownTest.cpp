// The download window with its worker against the simulated device: buttons,
// file checks, the whole transfer, cancel and close during it.
#include "Zrdown.h"

#include "DownloadSession.h"
#include "LinkFixture.h"
#include "LinkWindows.h"
#include "MainThread.h"
#include "ProjectGlobals.h"
#include "ProtectionHeader.h"
#include "RealEvents.h"
#include "SigningKeys.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWindow>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;
const char* const NoDevice = "找不到设备,请检查设备是否在下载状态,电缆是否连接好 !";

uint32_t Address24Of(const Bytes& r) {
    return static_cast<uint32_t>(r[3]) << 16 | static_cast<uint32_t>(r[4]) << 8 | r[5];
}

bool IsBlockAt(const Bytes& r, uint32_t address) {
    return r.size() > 6 && r[1] == 0x90 && Address24Of(r) == address;
}

// Waits (bounded, so a broken test ends) until done holds.
void WaitUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class ZrdownTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        Application->CreateForm(zrDown);
        ProjectType = 6;
        file_ = root_ + "/Panel.XJP";
    }
    void TearDown() override {
        delete zrDown;
        LinkTest::TearDown();
    }

    // An image of that many bytes signed with the program's keys; a file too short
    // for the header is plain bytes.
    void WriteFile(uint32_t size) {
        Bytes bytes;
        for (uint32_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<uint8_t>(i * 5 + 1));
        const SigningKeySet* keys = ProgramSigningKeys();
        ASSERT_NE(keys, nullptr);
        ASSERT_EQ(KeepProgramSigningKeys(), KeyKeeping::Kept);
        if (size >= DownloadHeaderSize)
            bytes = ProtectDesignerImage(bytes.data() + DownloadHeaderSize,
                                         size - DownloadHeaderSize, *keys);
        WriteBytes(bytes);
    }
    void WriteBytes(const Bytes& bytes) {
        std::ofstream out(file_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // Runs the GUI thread's side until the worker and its end handler are done.
    void FinishWorker() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((DownloadRunning || DownloadThread != nullptr) &&
               std::chrono::steady_clock::now() < end) {
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(DownloadThread, nullptr);
    }

    // Clicks 打开串口 and serves the worker until the hello is over.
    void OpenLink() {
        user::Click(zrDown->BitBtn1);
        FinishWorker();
    }

    // Serves the worker until the device has seen the flag set.
    void ServeUntil(const std::atomic<bool>& flag) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!flag && std::chrono::steady_clock::now() < end) {
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(flag);
    }

    void ExpectButtons(bool b1, bool b2, bool b3, bool b4) {
        EXPECT_EQ(zrDown->BitBtn1->Enabled(), b1);
        EXPECT_EQ(zrDown->BitBtn2->Enabled(), b2);
        EXPECT_EQ(zrDown->BitBtn3->Enabled(), b3);
        EXPECT_EQ(zrDown->BitBtn4->Enabled(), b4);
    }
    void ExpectClosedState() { ExpectButtons(true, false, false, false); }

    std::vector<std::string> MemoLines() {
        std::vector<std::string> lines;
        for (int i = 0; i < zrDown->Memo1->Lines()->Count(); ++i)
            lines.push_back(zrDown->Memo1->Lines()->Strings(i).str());
        return lines;
    }

    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : dialogs_.MessageBoxes())
            texts.push_back(box.Text.str());
        return texts;
    }

    // Serves the worker until it has sent half of a 32-block file (16 blocks) or has
    // ended; whether it got half way.
    bool WaitHalfWay() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (zrDown->ProgressBar1->Position() < 50 && DownloadThread != nullptr &&
               std::chrono::steady_clock::now() < end) {
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
        }
        return zrDown->ProgressBar1->Position() >= 50;
    }

    // Opens the link and starts sending file_.
    void Start() {
        OpenLink();
        ASSERT_TRUE(PipesOpen());
        dialogs_.AnswerFileDialog(AnsiString(file_));
        user::Click(zrDown->BitBtn3);
        ASSERT_NE(DownloadThread, nullptr);
        ExpectButtons(false, false, false, true);
    }

    ScriptedDialogs dialogs_;
    std::string file_;
};

} // namespace

TEST_F(ZrdownTest, OpenSaysHelloOrReportsNoDevice) {
    ExpectClosedState();
    EXPECT_EQ(zrDown->Caption(), "Download");
    OpenLink();
    EXPECT_EQ(MemoLines(), std::vector<std::string>{NoDevice});
    ExpectClosedState();

    devicesim::Device& device = StartDevice();
    OpenLink();
    EXPECT_TRUE(MemoLines().empty());
    EXPECT_TRUE(PipesOpen());
    EXPECT_EQ(device.Requests(), std::vector<Bytes>{HelloRequest});
    ExpectButtons(false, true, true, false);

    user::Click(zrDown->BitBtn2);
    EXPECT_FALSE(PipesOpen());
    ExpectClosedState();

    // No answer to the hello: the link is closed again.
    device.SetSilent(true);
    const ScaledLink scaled(0.1);
    dialogs_.Clear();
    OpenLink();
    EXPECT_EQ(MemoLines(), std::vector<std::string>{NoDevice});
    EXPECT_FALSE(PipesOpen());
    ExpectClosedState();
}

// A device that is there, whose reply to the open button's hello is spoiled, comes
// twice, late, in pieces or among junk: the link opens all the same.
TEST_F(ZrdownTest, OpenSaysHelloThroughANoisyReply) {
    using devicesim::Fate;
    const ScaledLink scaled(0.2);
    int run = 0;
    for (Fate fate : {Fate::CorruptCrc, Fate::Drop, Fate::Truncate, Fate::LongerFrame,
                      Fate::LateBeyond, Fate::Twice, Fate::Noise, Fate::Pieces}) {
        SCOPED_TRACE(devicesim::FateName(fate));
        devices_.clear();
        devicesim::Device& device = StartDevice("noisy" + std::to_string(run++));
        device.SetTimeScale(0.2);
        device.SetFate(0, fate, DownloadTimeout);
        OpenLink();
        EXPECT_TRUE(MemoLines().empty());
        EXPECT_TRUE(PipesOpen());
        ExpectButtons(false, true, true, false);
        EXPECT_TRUE(dialogs_.MessageBoxes().empty());
        user::Click(zrDown->BitBtn2);
    }
}

TEST_F(ZrdownTest, DownloadWithTheLinkClosedAsksToOpenIt) {
    zrDown->BitBtn3Click(zrDown);
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"串口未准备好,请按'打开串口'设置串口 !"});
    EXPECT_TRUE(dialogs_.FileDialogs().empty());
    ExpectClosedState();
}

TEST_F(ZrdownTest, FileChoicesThatStartNothing) {
    StartDevice();
    OpenLink();
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* box; // nullptr: none
    } cases[] = {
        {"cancelled", [&] { dialogs_.CancelFileDialog(); }, nullptr},
        {"missing", [&] { dialogs_.AnswerFileDialog(AnsiString(root_ + "/none.XJP")); },
         "文件不存在 !"},
        {"short",
         [&] {
             WriteFile(1151);
             dialogs_.AnswerFileDialog(AnsiString(file_));
         },
         "文件长度无效 !"},
        {"long",
         [&] {
             std::filesystem::resize_file(file_, 0x3200001);
             dialogs_.AnswerFileDialog(AnsiString(file_));
         },
         "文件长度无效 !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.Clear();
        c.prepare();
        user::Click(zrDown->BitBtn3);
        EXPECT_EQ(DownloadThread, nullptr);
        if (c.box == nullptr) {
            EXPECT_TRUE(dialogs_.MessageBoxes().empty());
        } else {
            ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
            EXPECT_EQ(dialogs_.MessageBoxes()[0].Text, c.box);
            EXPECT_EQ(dialogs_.MessageBoxes()[0].Caption, "Message Box");
        }
        ExpectButtons(false, true, true, false);
    }
    EXPECT_EQ(dialogs_.FileDialogs().back().Filter, "Project file (*.XJP)|*.XJP");
    EXPECT_EQ(dialogs_.FileDialogs().back().FileName, "");
}

// What is checked with the user's keys before anything is sent: the length the
// signed header carries, every byte, the signer and the kind of file.
TEST_F(ZrdownTest, ADamagedOrForeignFileIsRefusedAndNothingIsSent) {
    devicesim::Device& device = StartDevice();
    OpenLink();
    ASSERT_TRUE(PipesOpen());
    const size_t hello = device.RequestCount();
    static SigningKeySet others;
    static const bool generated = GenerateSigningKeys(others);
    ASSERT_TRUE(generated);
    WriteFile(1152 + 0x10000);
    std::ifstream in(file_, std::ios::binary);
    const Bytes good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto changed = [&](size_t at) {
        Bytes bytes = good;
        bytes[at] = static_cast<uint8_t>(bytes[at] + 1);
        return bytes;
    };
    Bytes foreign(good.begin() + DownloadHeaderSize, good.end());
    foreign = ProtectDesignerImage(foreign.data(), static_cast<uint32_t>(foreign.size()), others);
    Bytes project(3000, 0);
    const std::string head = "KQ_Project_800x480_64K_ColorV100";
    std::copy(head.begin(), head.end(), project.begin());
    Bytes pdc(good.begin() + DownloadHeaderSize, good.end());
    ASSERT_TRUE(protect_download_image(pdc, *ProgramSigningKeys()));
    const std::string wrongKind = "由于文件类型或者版本不对，不能打开该文件：" + file_;
    struct Case {
        const char* name;
        Bytes bytes;
        std::string box;
    } cases[] = {
        {"cut short", Bytes(good.begin(), good.end() - 4096), "下载文件不完整 !"},
        {"a body byte changed", changed(DownloadHeaderSize + 100), "下载文件已损坏 !"},
        {"a header byte changed", changed(200), "下载文件已损坏 !"},
        {"signed with other keys", foreign, "该文件不是用您的签名密钥签名的下载文件 !"},
        {"a project file", project, wrongKind},
        {"the script tool's image", pdc, wrongKind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.Clear();
        WriteBytes(c.bytes);
        dialogs_.AnswerFileDialog(AnsiString(file_));
        user::Click(zrDown->BitBtn3);
        EXPECT_EQ(DownloadThread, nullptr);
        ASSERT_EQ(BoxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(dialogs_.MessageBoxes()[0].Caption, "Message Box");
        ExpectButtons(false, true, true, false);
    }
    EXPECT_EQ(device.RequestCount(), hello);
    EXPECT_EQ(device.EndCount(), 0);
}

TEST_F(ZrdownTest, AWholeDownloadEndsWithFinishAndTheLinkClosed) {
    devicesim::Device& device = StartDevice();
    WriteFile(1152 + 0x10000);
    for (uint8_t type : {6, 4}) {
        SCOPED_TRACE(int(type));
        ProjectType = type;
        // Each reply has a second to come: when the whole host stalls longer (a loaded
        // CI machine), the program ends the run with its own error box. Such a run is
        // repeated, at most twice; any other early end fails at once.
        size_t before = 0;
        for (int attempt = 0;; ++attempt) {
            dialogs_.Clear();
            before = device.RequestCount();
            ASSERT_NO_FATAL_FAILURE(Start());
            if (WaitHalfWay() || attempt == 2 ||
                BoxTexts() != std::vector<std::string>{"Communication Error !!!"})
                break;
            ASSERT_NO_FATAL_FAILURE(FinishWorker());
            std::cerr << "download timed out on a stalled host, repeated\n";
        }
        ASSERT_GE(zrDown->ProgressBar1->Position(), 50)
            << "worker running: " << (DownloadThread != nullptr) << "\n"
            << ::testing::PrintToString(MemoLines()) << "\n"
            << ::testing::PrintToString(BoxTexts());
        std::filesystem::create_directories(SCREENSHOT_DIR);
        EXPECT_TRUE(zrDown->Widget()->grab().save(SCREENSHOT_DIR "/download-window.png"));
        FinishWorker();
        EXPECT_EQ(MemoLines().back(), "Down Load Finish !");
        EXPECT_EQ(zrDown->ProgressBar1->Position(), 0);
        EXPECT_FALSE(PipesOpen());
        ExpectClosedState();
        const std::vector<Bytes> requests = device.Requests();
        // Hello, the query for a monochrome project, 32 blocks, the hello that confirms
        // them, the end command.
        ASSERT_EQ(requests.size() - before, type == 4 ? 36u : 35u);
        EXPECT_EQ(requests[before + 1] == QueryRequest, type == 4);
        EXPECT_EQ(requests[requests.size() - 2], HelloRequest);
        EXPECT_EQ(requests.back(), EndRequest);
    }
    std::ifstream in(file_, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes expected(32, 0xFF);
    expected.insert(expected.end(), file.begin() + 1024, file.end());
    EXPECT_EQ(device.Memory(0, expected.size()), expected);
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// Cancel and closing the window during block 5: nothing after the block, no end
// command, the cancel said, the link closed. The reply window is ten times as long, so
// that on a busy machine the stop still comes before block 5's reply is given up (which
// would send a hello).
TEST_F(ZrdownTest, CancelOrCloseDuringABlockStopsAfterIt) {
    const ScaledLink scaled(10);
    devicesim::Device& device = StartDevice();
    WriteFile(1152);
    for (bool close : {false, true}) {
        SCOPED_TRACE(close);
        std::atomic<bool> atBlock5{false};
        device.SetRequestLog([&](const Bytes& r) {
            if (IsBlockAt(r, 0x5000)) {
                atBlock5 = true;
                WaitUntil([] { return DownloadThread == nullptr || DownloadThread->Terminated(); });
            }
        });
        const size_t before = device.RequestCount();
        ASSERT_NO_FATAL_FAILURE(Start());
        ServeUntil(atBlock5);
        if (close) {
            TCloseAction action = caHide;
            zrDown->FormClose(zrDown, action);
        } else {
            user::Click(zrDown->BitBtn4);
        }
        FinishWorker();
        device.SetRequestLog(nullptr);
        const std::vector<Bytes> requests = device.Requests();
        ASSERT_EQ(requests.size() - before, 7u); // hello and blocks 0 to 5
        EXPECT_TRUE(IsBlockAt(requests.back(), 0x5000));
        EXPECT_EQ(device.EndCount(), 0);
        EXPECT_EQ(MemoLines(), std::vector<std::string>{DownloadCancelledText});
        EXPECT_EQ(zrDown->ProgressBar1->Position(), 0);
        EXPECT_FALSE(PipesOpen());
        ExpectClosedState();
        zrDown->Memo1->Clear();
    }
}

// Block 3's reply lost, and the download stopped while the worker waits for it: by
// 取消下载 clicked as a person does, by Escape and by the close box. Each ends the
// worker well within one reply window (ten seconds here, so that a busy machine cannot
// blur the two), nothing goes to the device after it, and the log says that the panel
// holds an incomplete image.
TEST_F(ZrdownTest, AStopWhileAReplyIsLostEndsAtOnceAndSendsNothingMore) {
    WriteFile(1152 + 8 * 4096);
    const ScaledLink scaled(10);
    const struct {
        const char* way;
        std::function<void()> stop;
    } ways[] = {
        {"取消下载", [] { real::Click(zrDown->BitBtn4); }},
        {"Escape", [] { real::Key(Qt::Key_Escape); }},
        {"close box", [] { zrDown->Widget()->window()->windowHandle()->close(); }},
    };
    // Shown once: Escape needs it active, the close box only shown.
    zrDown->Show();
    ASSERT_TRUE(real::Activate(zrDown->Widget()));
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        CloseDevicePipes();
        devices_.clear();
        zrDown->Memo1->Clear();
        devicesim::Device& device = StartDevice();
        if (!zrDown->Visible())
            zrDown->Show();
        device.SetFate(1 + 3, devicesim::Fate::Drop, DownloadTimeout); // after the hello
        std::atomic<bool> lost{false};
        device.SetRequestLog([&](const Bytes& r) { lost = lost || IsBlockAt(r, 0x3000); });
        ASSERT_NO_FATAL_FAILURE(Start());
        ServeUntil(lost);
        real::Process(300); // the worker waits for the reply
        const size_t sent = device.RequestCount();
        const auto stop = std::chrono::steady_clock::now();
        way.stop();
        FinishWorker();
        EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(5));
        real::Process(300);
        device.SetRequestLog(nullptr);
        EXPECT_EQ(device.RequestCount(), sent);
        EXPECT_EQ(device.EndCount(), 0);
        EXPECT_EQ(MemoLines(), std::vector<std::string>{DownloadCancelledText});
        EXPECT_EQ(zrDown->ProgressBar1->Position(), 0);
        EXPECT_TRUE(dialogs_.MessageBoxes().empty());
        EXPECT_FALSE(PipesOpen());
        ExpectClosedState();
    }
}

// A block's reply that comes late, or a device that stops answering: while the worker
// waits longer than a second the window says that it waits for the device, and
// nothing once the wait is over.
TEST_F(ZrdownTest, TheWindowSaysWhileItWaitsForTheDevice) {
    const ScaledLink scaled(0.1); // 100 ms windows
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent);
        CloseDevicePipes();
        devices_.clear();
        dialogs_.Clear();
        zrDown->Memo1->Clear();
        devicesim::Device& device = StartDevice(silent ? "silent" : "late");
        device.SetTimeScale(0.1);
        WriteFile(1152);
        if (silent)
            device.SetRequestLog([&](const Bytes& r) {
                if (IsBlockAt(r, 0x3000))
                    device.SetSilent(true);
            });
        else
            device.DelayReply(1 + 3, 1500); // block 3's, after the hello
        ASSERT_NO_FATAL_FAILURE(Start());
        bool shown = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (DownloadThread != nullptr && std::chrono::steady_clock::now() < end) {
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
            shown = shown || zrDown->WaitLabel->Caption().str() == LinkWaitText;
        }
        ASSERT_EQ(DownloadThread, nullptr);
        device.SetRequestLog(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_EQ(zrDown->WaitLabel->Caption().str(), "");
        const std::vector<std::string> silentLines = {"设备没有应答", "Download Fail !"};
        EXPECT_EQ(MemoLines(),
                  silent ? silentLines : std::vector<std::string>{"Down Load Finish !"});
        EXPECT_EQ(BoxTexts(), silent ? std::vector<std::string>{"Communication Error !!!"}
                                     : std::vector<std::string>{});
    }
}
