// The script tool's download window and worker against the simulated device:
// the file checks, the 128-byte blocks, the end command, failures and cancel.
#include "Down.h"

#include "LinkFixture.h"
#include "LinkWindows.h"
#include "MainThread.h"
#include "ProtectionHeader.h"
#include "RealEvents.h"
#include "ScriptImage.h"
#include "SigningKeys.h"
#include "TestFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;
// Clicks through the download window zrDown against a simulated device and judges the outcome by
// the message boxes, the memo, the buttons and the requests the device has recorded. A test starts
// the device, writes file_, opens the link and picks the file through a scripted dialog; a refused
// file leaves DownloadThread null, an accepted one starts a worker. The worker hands its window
// updates to the thread the test runs on, so the wait loops must keep serving them until the
// worker is gone. The signing keys are found through an environment variable, which the tests
// share as state of the whole process.
const char* const NoDevice = "找不到设备,请检查设备是否在下载状态,电缆是否连接好 !";
const char* const BadLength = "文件长度无效 !";

// Bytes that look like a signed header, signed by no key.
Bytes NoiseBytes(size_t count) {
    // The fixed start value gives the same bytes on each run. It must not be 0, because shifts and
    // xors of 0 stay 0.
    Bytes bytes(count);
    uint32_t x = 2463534242u;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

// A folder for the key file that lives as long as the program.
const std::string& KeyFolder() {
    // Declared before path, so it is built first and destroyed last. The lambda runs once, at the
    // first call, and writes the key file into the folder.
    static const TestFolder folder("m63-down-keys");
    static const std::string path = [] {
        SigningKeySet keys;
        if (!folder.Path().empty())
            LoadOrCreateSigningKeys(folder / "keys", keys);
        return folder.Path();
    }();
    return path;
}

const SigningKeySet& TestKeys() {
    // Set on each call and before the keys are asked for, since the key file test points the
    // variable elsewhere and leaves it unset.
    setenv("M63_SIGNING_KEYS", (KeyFolder() + "/keys").c_str(), 1);
    const SigningKeySet* keys = ProgramSigningKeys();
    // Gives the returned reference something to refer to when no keys were loaded; the expectation
    // below has then already failed the test.
    static SigningKeySet none{};
    EXPECT_NE(keys, nullptr);
    return keys != nullptr ? *keys : none;
}

uint32_t AddressOf(const Bytes& r) {
    // The block address is 24 bits, high byte first: bytes 00 08 00 in r[3] to r[5] give 0x800.
    // The request must have at least six bytes, which is why the request logs check the size
    // before they call this.
    return static_cast<uint32_t>(r[3]) << 16 | static_cast<uint32_t>(r[4]) << 8 | r[5];
}

class DownloadTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // Fills zrDown, which the helpers below use without a check.
        Application->CreateForm(zrDown);
        file_ = root_ + "/Script.PDC";
    }
    void TearDown() override {
        // The window goes before the link it works on, the reverse of SetUp.
        delete zrDown;
        LinkTest::TearDown();
    }

    void WriteFile(const Bytes& bytes) {
        // Opening for output empties an existing file, so a loop over cases can reuse the one
        // path, and no bytes at all give an empty file.
        std::ofstream out(file_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Takes a copy because the signing changes the bytes in place; the file comes out 1024 bytes
    // longer than the body. A failed assertion leaves this helper but not the calling test.
    void WritePdc(Bytes body) {
        ASSERT_TRUE(protect_download_image(body, TestKeys()));
        WriteFile(body);
    }

    void FinishWorker() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        // Both marks are awaited, the flag and the thread pointer. The deadline turns a stuck
        // worker into a failed assertion instead of an endless loop.
        while ((DownloadRunning || DownloadThread != nullptr) &&
               std::chrono::steady_clock::now() < end) {
            // Runs the calls the worker has queued for the main thread. Without it a worker that
            // waits for such a call would not get on.
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(DownloadThread, nullptr);
    }

    // In order: open the link, download, close the link, cancel. The tests meet three states: only
    // b1 with the link closed, b2 and b3 with it open and idle, and only b4 during a transfer.
    void ExpectButtons(bool b1, bool b2, bool b3, bool b4) {
        EXPECT_EQ(zrDown->Button1->Enabled(), b1);
        EXPECT_EQ(zrDown->Button2->Enabled(), b2);
        EXPECT_EQ(zrDown->Button3->Enabled(), b3);
        EXPECT_EQ(zrDown->Button4->Enabled(), b4);
    }

    std::vector<std::string> MemoLines() {
        std::vector<std::string> lines;
        for (int i = 0; i < zrDown->Memo1->Lines()->Count(); ++i)
            lines.push_back(zrDown->Memo1->Lines()->Strings(i).str());
        return lines;
    }

    // Clicks 打开USB and serves the worker until the hello is over.
    void OpenLink() {
        user::Click(zrDown->Button1);
        // The hello runs on the worker too, so a null thread means it is over, whether or not a
        // device answered. Open adds the check that the link is really open.
        ASSERT_TRUE(real::WaitUntil([] { return DownloadThread == nullptr; }, 60000));
    }

    // Opens the link and asks to download file_.
    void Open() {
        OpenLink();
        ASSERT_TRUE(PipesOpen());
    }
    void Download() {
        // The answer is queued first, because the click itself brings up the dialog. The helper
        // does not wait for the transfer: on return DownloadThread tells whether one was started.
        dialogs_.AnswerFileDialog(AnsiString(file_));
        user::Click(zrDown->Button2);
    }

    // Serves the worker's GUI requests until the device has had count requests.
    void ServeUntil(const devicesim::Device& device, size_t count) {
        // The count includes the hello, so n blocks need a count of n + 1. More requests may have
        // arrived by the time the loop ends, hence the "at least" below.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (device.RequestCount() < count && std::chrono::steady_clock::now() < end) {
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
        }
        ASSERT_GE(device.RequestCount(), count);
    }

    std::vector<Bytes> Blocks(const devicesim::Device& device) {
        std::vector<Bytes> blocks;
        // The second byte tells data blocks from the hello and the end command; the size is
        // checked first so that r[1] exists.
        for (const Bytes& r : device.Requests())
            if (r.size() > 1 && r[1] == 0x78)
                blocks.push_back(r);
        return blocks;
    }

    ScriptedDialogs dialogs_;
    // The path Download gives to the dialog. A test may point it at another file.
    std::string file_;
};

} // namespace

// Runs first: no key set has been loaded in this program yet. A key file that cannot be
// read says why; with none at the default place the download makes none and says where
// it looked.
TEST_F(DownloadTest, AKeyFileThatCannotBeLoadedSendsNothing) {
    const std::string broken = root_ + "/broken-keys";
    const std::string unreadable = root_ + "/unreadable-keys";
    const std::string settings = root_ + "/settings";
    fs::create_directory(settings);
    // One write serves two cases: the bytes are copied as the broken key file and then moved to be
    // the unreadable one, which leaves file_ free for the image.
    WriteFile(Bytes(100, 0x5A));
    fs::copy_file(file_, broken);
    fs::rename(file_, unreadable);
    fs::permissions(unreadable, fs::perms::none);
    // Equal bytes are refused as another kind of file further down, so this file is noise and the
    // complaint about the keys is the one expected.
    WriteFile(NoiseBytes(4000));
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    struct Case {
        const char* what;
        std::string named; // M63_SIGNING_KEYS, empty for none
        std::string box;
        bool skip = false;
    };
    const std::vector<Case> cases = {
        {"damaged", broken,
         "签名密钥文件无效：" + broken + "\r\n原因：文件已损坏，或者不是签名密钥文件"},
        {"named and missing", root_ + "/typo/keys",
         "签名密钥文件无效：" + root_ + "/typo/keys\r\n原因：文件不存在"},
        // Root reads any file.
        {"unreadable", unreadable, "签名密钥文件无效：" + unreadable + "\r\n原因：没有读权限",
         geteuid() == 0},
        {"none made yet", "",
         "找不到签名密钥文件：" + settings +
             "/m63/signing-keys\r\n可以用环境变量 M63_SIGNING_KEYS 指定签名密钥文件"},
    };
    devicesim::Device& device = StartDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.skip)
            continue;
        if (c.named.empty())
            unsetenv("M63_SIGNING_KEYS");
        else
            setenv("M63_SIGNING_KEYS", c.named.c_str(), 1);
        // Points the default place at an empty folder, so the last case finds no key set there and
        // its message can name the full path.
        setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
        dialogs_.Clear();
        Open();
        // Taken after the hello, so an equal count later means that the download sent nothing.
        const size_t hellos = device.RequestCount();
        Download();
        // Put back before the assertions, so a failure that ends the test leaves the setting as it
        // was.
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
        EXPECT_EQ(dialogs_.MessageBoxes()[0].Text, AnsiString(c.box));
        EXPECT_EQ(dialogs_.MessageBoxes()[0].Caption, "Message Box");
        EXPECT_EQ(DownloadThread, nullptr);
        EXPECT_EQ(device.RequestCount(), hellos);
        // Closes the link again, since the next case starts with a click on the open button.
        user::Click(zrDown->Button3);
    }
    // A download never makes a key set.
    EXPECT_FALSE(fs::exists(settings + "/m63"));
    EXPECT_FALSE(fs::exists(root_ + "/typo"));
    unsetenv("M63_SIGNING_KEYS");
}

TEST_F(DownloadTest, OpenSaysHelloOrReportsNoDevice) {
    ExpectButtons(true, false, false, false);
    EXPECT_EQ(zrDown->Caption(), "下载数据");
    EXPECT_EQ(zrDown->Button1->Caption(), "打开USB");
    OpenLink();
    EXPECT_EQ(MemoLines(), std::vector<std::string>{NoDevice});
    ExpectButtons(true, false, false, false);

    devicesim::Device& device = StartDevice();
    OpenLink();
    // The line from the failed attempt is gone: opening the link anew clears the memo.
    EXPECT_TRUE(MemoLines().empty());
    EXPECT_EQ(device.Requests(), std::vector<Bytes>{HelloRequest});
    ExpectButtons(false, true, true, false);
    user::Click(zrDown->Button3);
    EXPECT_FALSE(PipesOpen());
    ExpectButtons(true, false, false, false);

    // Download with the link closed.
    zrDown->Button2Click(nullptr);
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"找不到有效设备 !"});
    // The closed link is noticed before a file is asked for. The handler was called directly
    // because its button is disabled in this state.
    EXPECT_TRUE(dialogs_.FileDialogs().empty());
}

TEST_F(DownloadTest, TheImageGoesOutIn128ByteBlocksBehindTheLead) {
    devicesim::Device& device = StartDevice();
    // The arguments are the body's size, the end offset and the start offset. An end of 0x1000
    // makes an image of 0x1002 bytes, so the rest of the 0x1400 bytes must not go out.
    const Bytes body = ScriptBody(0x1400, 0x1000, 0x40);
    WritePdc(body);
    Open();
    Download();
    ASSERT_NE(DownloadThread, nullptr);
    ExpectButtons(false, false, false, true);
    FinishWorker();
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"Down Load Finish !"});
    const std::vector<Bytes> blocks = Blocks(device);
    // 0x1002 bytes become a transfer of 0x2000, and 0x2000 / 128 = 64.
    ASSERT_EQ(blocks.size(), 64u);
    Bytes sent;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Bytes& r = blocks[i];
        ASSERT_EQ(r.size(), 7u + 128u);
        EXPECT_EQ(r[0], 0x86);
        EXPECT_EQ(r[2], 0x00);
        // Addresses count from the start of the lead, so the first image byte lands at 0x800.
        EXPECT_EQ(AddressOf(r), i * 128);
        EXPECT_EQ(r[6], 0x80);
        sent.insert(sent.end(), r.begin() + 7, r.end());
    }
    const Bytes lead(2048, 0xFF);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 2048), lead);
    EXPECT_EQ(Bytes(sent.begin() + 2048, sent.begin() + 2048 + 0x1002),
              Bytes(body.begin(), body.begin() + 0x1002));
    // What remains of the 0x2000 bytes, here 2046, is filled with 0xFF and not with the body's
    // tail.
    EXPECT_EQ(Bytes(sent.begin() + 2048 + 0x1002, sent.end()), Bytes(0x2000 - 2048 - 0x1002, 0xFF));
    // The end command after the last block, then the link closed.
    EXPECT_EQ(device.Requests().back(), (Bytes{0x01, 0x7A}));
    EXPECT_EQ(device.ScriptEndCount(), 1);
    EXPECT_FALSE(PipesOpen());
    ExpectButtons(true, false, false, false);
    EXPECT_EQ(zrDown->ProgressBar1->Position(), 0);
}

TEST_F(DownloadTest, TransferSizes) {
    // Each size is the image plus 0x900, rounded up to a multiple of 0x800 and kept to 24 bits.
    // 0x700 + 0x900 = 0x1000 just fits, 0x701 goes over and takes 0x1800. 0xFFFFFF + 0x900 rounds
    // up to 0x1001000, which wraps to 0x001000.
    const std::vector<std::pair<uint32_t, uint32_t>> cases = {
        {0x1002, 0x2000}, {2, 0x1000},          {0x700, 0x1000},
        {0x701, 0x1800},  {0xFFEF00, 0xFFF800}, {0xFFFFFF, 0x001000}};
    for (const auto& [image, sent] : cases)
        EXPECT_EQ(ScriptTransferSize(image), sent) << std::hex << image;
}

TEST_F(DownloadTest, FilesThatDoNotFitAreRefused) {
    StartDevice();
    struct Case {
        const char* what;
        Bytes file;
        // True signs the bytes first, so that the refusal comes from the lengths and not from the
        // signature.
        bool pdc;
        // Null stands for the message about the wrong kind of file, which is put together with the
        // path in the loop.
        const char* box = BadLength;
    };
    // Several cases miss their limit by one: an end of 0x7FF needs 0x7FF + 2 = 0x801 bytes in a
    // body of 0x800, and scripts of 0x60000 - 31 bytes are one over 0x60000 - 32.
    const std::vector<Case> cases = {
        {"empty", Bytes(), false},
        {"one byte past the buffer", Bytes(0x180000 - 2048 + 1, 0x11), false},
        {"no image", Bytes(3000, 0x22), false, nullptr},
        {"too short for the offsets", Bytes(30, 0x33), true},
        {"end past the body", ScriptBody(0x800, 0x7FF, 0x40), true},
        {"start above end", ScriptBody(0x800, 0x100, 0x200), true},
        {"scripts over 0x60000 - 32", ScriptBody(0x60100, 0x60000 - 31, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pdc)
            WritePdc(c.file);
        else
            WriteFile(c.file);
        dialogs_.Clear();
        Open();
        Download();
        ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
        // Bytes that cannot be a signed header are of another kind.
        EXPECT_EQ(dialogs_.MessageBoxes()[0].Text,
                  c.box != nullptr
                      ? AnsiString(c.box)
                      : "由于文件类型或者版本不对，不能打开该文件：" + AnsiString(file_));
        EXPECT_EQ(dialogs_.MessageBoxes()[0].Caption, "Message Box");
        EXPECT_EQ(DownloadThread, nullptr);
        // A refusal leaves the link open, ready for another file.
        ExpectButtons(false, true, true, false);
        user::Click(zrDown->Button3);
    }
}

// An image signed with another key set, cut short, with a byte changed, or the
// designer's: each refused as what it is, nothing sent after the hello.
TEST_F(DownloadTest, AForeignOrDamagedImageIsRefusedAsSuch) {
    devicesim::Device& device = StartDevice();
    static SigningKeySet others;
    // Static like the set it fills, so the keys are generated once per program even if the test is
    // repeated.
    static const bool generated = GenerateSigningKeys(others);
    ASSERT_TRUE(generated);
    const Bytes body = ScriptBody(0x1002, 0x1000, 0x40);
    Bytes good = body;
    ASSERT_TRUE(protect_download_image(good, TestKeys()));
    Bytes foreign = body;
    ASSERT_TRUE(protect_download_image(foreign, others));
    // Flips the lowest bit in a copy of the good file, so the byte is sure to differ and good
    // stays intact for the next use.
    auto changed = [&](size_t at) {
        Bytes bytes = good;
        bytes[at] ^= 0x01;
        return bytes;
    };
    const Bytes panel =
        ProtectDesignerImage(body.data(), static_cast<uint32_t>(body.size()), TestKeys());
    struct Case {
        const char* what;
        Bytes file;
        std::string box;
    };
    // Offsets count from the start of the file. 1024 + 0x800 lies behind the 1024 added bytes, at
    // 0x800 in the body; 6 * 128 + 9 = 777 lies within them. The short file lacks just its last
    // byte and must be called incomplete, not damaged.
    const std::vector<Case> cases = {
        {"other keys", foreign, "该文件不是用您的签名密钥签名的下载文件 !"},
        {"cut short", Bytes(good.begin(), good.end() - 1), "下载文件不完整 !"},
        {"a body byte changed", changed(1024 + 0x800), "下载文件已损坏 !"},
        {"a table block changed", changed(6 * 128 + 9), "下载文件已损坏 !"},
        {"the designer's image", panel, "由于文件类型或者版本不对，不能打开该文件：" + file_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.file);
        dialogs_.Clear();
        Open();
        const size_t hello = device.RequestCount();
        Download();
        ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
        EXPECT_EQ(dialogs_.MessageBoxes()[0].Text, c.box);
        EXPECT_EQ(dialogs_.MessageBoxes()[0].Caption, "Message Box");
        EXPECT_EQ(DownloadThread, nullptr);
        EXPECT_EQ(device.RequestCount(), hello);
        user::Click(zrDown->Button3);
    }
    EXPECT_EQ(device.ScriptEndCount(), 0);
}

TEST_F(DownloadTest, TheLargestFileIsTaken) {
    devicesim::Device& device = StartDevice();
    // The largest body that fits: with 1024 bytes added by signing and the 2048-byte lead it comes
    // to exactly 0x180000. The end offset of bodySize - 2 makes the image fill the whole body,
    // while the scripts take only 0x1000 - 2 bytes.
    const uint32_t bodySize = 0x180000 - 2048 - 1024;
    WritePdc(ScriptBody(bodySize, bodySize - 2, bodySize - 0x1000));
    ASSERT_EQ(fs::file_size(file_), 0x180000u - 2048u);
    // Slows the device down so that the transfer is still running when it is cancelled.
    device.SetReplyDelay(5);
    Open();
    Download();
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
    ASSERT_NE(DownloadThread, nullptr);
    // The hello and two blocks are enough to show that the file was taken; the full transfer would
    // be 0x180000 / 128 = 12288 blocks.
    ServeUntil(device, 3);
    user::Click(zrDown->Button4);
    // Nothing is served between the click and this check, so the cancel button itself must wait
    // for the worker to end.
    EXPECT_EQ(DownloadThread, nullptr);
    EXPECT_FALSE(DownloadRunning);
}

TEST_F(DownloadTest, ACancelledDialogJustReturns) {
    StartDevice();
    Open();
    dialogs_.CancelFileDialog();
    user::Click(zrDown->Button2);
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
    EXPECT_EQ(DownloadThread, nullptr);
    // A file that is not there.
    file_ = root_ + "/missing.PDC";
    // The link is still open after the cancelled dialog, so no second Open is needed.
    Download();
    ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs_.MessageBoxes()[0].Text, "文件不存在 !");
}

TEST_F(DownloadTest, AWrongAcknowledgementFailsWithoutTheEndCommand) {
    devicesim::Device& device = StartDevice();
    WritePdc(ScriptBody(0x1400, 0x1000, 0x40));
    // 0x800 is the first address behind the lead, so the refused block is the first with image
    // data.
    device.RefuseBlockAt(0x800);
    Open();
    Download();
    FinishWorker();
    // Why first: the block the device refused.
    EXPECT_EQ(MemoLines(), (std::vector<std::string>{"设备拒绝了数据块 0x800", "Download Fail !"}));
    EXPECT_EQ(device.ScriptEndCount(), 0);
    const std::vector<Bytes> blocks = Blocks(device);
    // 0x800 / 128 = 16 blocks were accepted and the 17th was refused. A block sent again or one
    // sent after it would raise the count.
    ASSERT_EQ(blocks.size(), 17u);
    EXPECT_EQ(AddressOf(blocks.back()), 0x800u);
    // A refusal is told in the memo alone; the link error box belongs to a device that does not
    // answer.
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
    EXPECT_FALSE(PipesOpen());
}

TEST_F(DownloadTest, ASilentDeviceGivesOneLinkErrorBox) {
    devicesim::Device& device = StartDevice();
    WritePdc(ScriptBody(0x1400, 0x1000, 0x40));
    Open();
    // Silenced after Open, since the hello still needs its answer.
    device.SetSilent(true);
    const ScaledLink scaled(0.01); // the worker's 10-second windows become 100 ms
    Download();
    FinishWorker();
    ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs_.MessageBoxes()[0].Text, "Communication Error !!!");
    EXPECT_EQ(MemoLines(), (std::vector<std::string>{"设备没有应答", "Download Fail !"}));
    EXPECT_EQ(device.ScriptEndCount(), 0);
}

// A block's reply that comes late, or a device that stops answering: while the worker
// waits longer than a second the window says that it waits for the device, and
// nothing once the wait is over.
TEST_F(DownloadTest, TheWindowSaysWhileItWaitsForTheDevice) {
    WritePdc(ScriptBody(0x1400, 0x1000, 0x40));
    const ScaledLink scaled(0.01); // the worker's 10-second windows become 100 ms
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent);
        // The program's side of the old link is closed before the old device is destroyed, then
        // the second pass starts with a fresh one.
        CloseDevicePipes();
        devices_.clear();
        dialogs_.Clear();
        devicesim::Device& device = StartDevice(silent ? "silent" : "late");
        // The device's delays shrink by the same factor as the worker's windows, so the late reply
        // keeps its proportion to them.
        device.SetTimeScale(0.01);
        if (silent)
            device.SetRequestLog([&](const Bytes& r) {
                // 0x200 / 128 = 4, so blocks 0 to 3 are answered and block 4 is the first without
                // a reply.
                if (r.size() > 6 && r[1] == 0x78 && AddressOf(r) == 0x200)
                    device.SetSilent(true);
            });
        else
            device.DelayReply(1 + 3, 15000); // block 3's, after the hello
        Open();
        Download();
        bool shown = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (DownloadThread != nullptr && std::chrono::steady_clock::now() < end) {
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
            // Remembered once seen, because the caption is cleared when the wait ends and a look
            // after the loop would miss it.
            shown = shown || zrDown->Label1->Caption().str() == LinkWaitText;
        }
        ASSERT_EQ(DownloadThread, nullptr);
        device.SetRequestLog(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_EQ(zrDown->Label1->Caption().str(), "");
        const std::vector<std::string> silentLines = {"设备没有应答", "Download Fail !"};
        EXPECT_EQ(MemoLines(),
                  silent ? silentLines : std::vector<std::string>{"Down Load Finish !"});
        EXPECT_EQ(dialogs_.MessageBoxes().size(), silent ? 1u : 0u);
    }
}

// A device that goes away mid-transfer: the worker fails at once, though its reply
// windows are hours long here.
TEST_F(DownloadTest, AVanishedDeviceFailsAtOnce) {
    WritePdc(ScriptBody(0x1400, 0x1000, 0x40));
    devicesim::Device& device = StartDevice();
    Open();
    // Atomic because the device's log callback sets it while the test reads it.
    std::atomic<bool> atBlock4{false};
    device.SetRequestLog([&](const Bytes& r) {
        if (r.size() > 6 && r[1] == 0x78 && AddressOf(r) == 0x200) {
            device.SetSilent(true);
            atBlock4 = true;
        }
    });
    // A ten-second window becomes 10000 seconds, so a worker that ends within the 90 seconds of
    // FinishWorker cannot have waited for it to run out.
    const ScaledLink scaled(1000);
    Download();
    // The hello and blocks 0 to 4, the last of them at 0x200, where the device falls silent. The
    // worker is then waiting for a reply when the device is removed.
    ServeUntil(device, 1 + 5);
    ASSERT_TRUE(atBlock4);
    // Destroys the device, so the reference to it must not be used from here on.
    devices_.clear();
    FinishWorker();
    ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs_.MessageBoxes()[0].Text, "Communication Error !!!");
    // The memo tells a lost device from one that is there but does not answer.
    EXPECT_EQ(MemoLines(), (std::vector<std::string>{"设备已断开", "Download Fail !"}));
    EXPECT_FALSE(PipesOpen());
}

TEST_F(DownloadTest, CancelMidTransferSendsNoEndCommand) {
    devicesim::Device& device = StartDevice();
    WritePdc(ScriptBody(0x8000, 0x7F00, 0x40));
    device.SetReplyDelay(20);
    Open();
    Download();
    ASSERT_NE(DownloadThread, nullptr);
    ServeUntil(device, 6);
    user::Click(zrDown->Button4);
    EXPECT_EQ(DownloadThread, nullptr);
    EXPECT_FALSE(DownloadRunning);
    EXPECT_FALSE(PipesOpen());
    EXPECT_EQ(device.ScriptEndCount(), 0);
    // The full transfer would be 0x7F02 + 0x900 = 0x8802 bytes, rounded up to 0x9000, which makes
    // 288 blocks. The division drops the remainder, so the bound is exactly 288.
    EXPECT_LT(Blocks(device).size(), (0x7F02u + 0x900u + 0x7FFu) / 128u);
    // A cancelled download is not reported as failed: this is the sole line.
    EXPECT_EQ(MemoLines(), std::vector<std::string>{DownloadCancelledText});
    EXPECT_EQ(zrDown->ProgressBar1->Position(), 0);
    ExpectButtons(true, false, false, false);
}

// Block 9's reply (0x480) lost, and the download stopped while the worker waits for it:
// by 取消下载 clicked as a person does, by Escape and by the close box. Within a
// second of waiting the window says so; the stop ends the worker well within the
// ten-second reply window, nothing goes to the device after it, and the log says that
// the panel holds an incomplete image.
TEST_F(DownloadTest, AStopWhileAReplyIsLostEndsAtOnceAndSendsNothingMore) {
    WritePdc(ScriptBody(0x1400, 0x1000, 0x40));
    const struct {
        const char* way;
        std::function<void()> stop;
    } ways[] = {
        {"取消下载", [] { real::Click(zrDown->Button4); }},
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
        devicesim::Device& device = StartDevice();
        // The way tried before may have hidden the window, and Escape needs it shown.
        if (!zrDown->Visible())
            zrDown->Show();
        // Requests count from 0 with the hello first, so 1 + 9 is block 9, at 9 * 128 = 0x480.
        device.SetFate(1 + 9, devicesim::Fate::Drop, 10000); // after the hello
        std::atomic<bool> lost{false};
        device.SetRequestLog([&](const Bytes& r) {
            // Keeps its value once true, so a later request cannot reset it before the test looks.
            lost = lost || (r.size() > 6 && r[1] == 0x78 && AddressOf(r) == 0x480);
        });
        Open();
        Download();
        ASSERT_TRUE(real::WaitUntil([&] { return lost.load(); }, 60000));
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(
            real::WaitUntil([] { return zrDown->Label1->Caption().str() == LinkWaitText; }, 60000));
        // Well under the ten-second reply window, so the text must have appeared during the wait
        // and not after it ran out.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
        // The worker is waiting for the lost reply, so the count stands still here and a rise
        // after the stop would be a new request.
        const size_t sent = device.RequestCount();
        const auto stop = std::chrono::steady_clock::now();
        way.stop();
        FinishWorker();
        EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(5));
        // Gives a late request time to reach the device before the counts are compared.
        real::Process(300);
        // The callback refers to lost, which ends with this round of the loop, so it is taken off
        // before that.
        device.SetRequestLog(nullptr);
        EXPECT_EQ(device.RequestCount(), sent);
        EXPECT_EQ(device.ScriptEndCount(), 0);
        EXPECT_EQ(MemoLines(), std::vector<std::string>{DownloadCancelledText});
        EXPECT_EQ(zrDown->ProgressBar1->Position(), 0);
        EXPECT_EQ(zrDown->Label1->Caption().str(), "");
        EXPECT_TRUE(dialogs_.MessageBoxes().empty());
        EXPECT_FALSE(PipesOpen());
        ExpectButtons(true, false, false, false);
    }
}

TEST_F(DownloadTest, ClosingTheWindowDuringATransferWaitsForTheWorker) {
    devicesim::Device& device = StartDevice();
    WritePdc(ScriptBody(0x8000, 0x7F00, 0x40));
    device.SetReplyDelay(20);
    Open();
    Download();
    ServeUntil(device, 4);
    // FormClose takes the action by reference, so it needs a variable.
    TCloseAction action = caHide;
    zrDown->FormClose(zrDown, action);
    // FormClose has just returned and nothing was served in between, so it must have waited for
    // the worker itself.
    EXPECT_EQ(DownloadThread, nullptr);
    EXPECT_EQ(device.ScriptEndCount(), 0);
}

TEST_F(DownloadTest, ScreenshotMidTransfer) {
    devicesim::Device& device = StartDevice();
    WritePdc(ScriptBody(0x8000, 0x7F00, 0x40));
    device.SetReplyDelay(10);
    zrDown->Show();
    Open();
    Download();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The bar moves only as the worker's calls are served here. The loop may also end by its
    // deadline, which the check after it catches.
    while (zrDown->ProgressBar1->Position() < 20 && std::chrono::steady_clock::now() < end) {
        vcl::CheckSynchronize(2);
        QCoreApplication::processEvents();
    }
    EXPECT_GE(zrDown->ProgressBar1->Position(), 20);
    QDir dir(QStringLiteral(M63_BINARY_DIR "/screenshots/scripttool"));
    // Creates the folder with its missing parents, since saving the picture does not.
    dir.mkpath(QStringLiteral("."));
    EXPECT_TRUE(zrDown->Widget()->grab().save(dir.filePath("download.png")));
    // Ends the worker before TearDown deletes the window it reports to.
    user::Click(zrDown->Button4);
    EXPECT_EQ(DownloadThread, nullptr);
}
