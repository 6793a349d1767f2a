// The designer's download without a window, against the simulated device: the
// image on the panel, the reasons of a failure, refused files and Ctrl+C.
#include "DownloadCommandLine.h"

#include "CommandFixture.h"
#include "DeviceSim.h"
#include "DownloadSession.h"
#include "ProjectGlobals.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"
#include "../ProgramRun.h"

#include <filesystem>

namespace {

const char* const Program = "m63";
constexpr uint32_t BodySize = 0x5000 + 100; // 16 blocks of 4096 bytes

class DesignerCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        ProjectType = 6;
        file_ = root_ + "/Panel.XJP";
        image_ = SignedImage(*ProgramKeys());
        WriteFile(file_, image_);
    }

    // The keys of this program and of the programs it starts (the same settings folder).
    static const SigningKeySet* ProgramKeys() {
        const SigningKeySet* keys = ProgramSigningKeys();
        EXPECT_NE(keys, nullptr);
        EXPECT_EQ(KeepProgramSigningKeys(), KeyKeeping::Kept);
        return keys;
    }
    static Bytes SignedImage(const SigningKeySet& keys) {
        Bytes body;
        for (uint32_t i = 0; i < BodySize; ++i)
            body.push_back(static_cast<uint8_t>(i * 5 + 1));
        return ProtectDesignerImage(body.data(), BodySize, keys);
    }

    // The script tool's image of the same body, signed with the same keys.
    static Bytes ScriptImage() {
        Bytes body(BodySize, 0x3C);
        for (uint32_t i = 0; i < BodySize; ++i)
            body[i] = static_cast<uint8_t>(i * 7 + 3);
        EXPECT_TRUE(protect_download_image(body, *ProgramKeys()));
        return body;
    }

    int Download(const std::string& file, const std::string& device) {
        return Run(RunDesignerDownloadCommand_, file, device);
    }
    std::string Prefix(const std::string& file) const {
        return std::string(Program) + ": " + file + ": ";
    }

    // The panel holds 32 bytes 0xFF and the body, the image's header left out.
    void ExpectImageOnThePanel(const devicesim::Device& device) {
        EXPECT_EQ(device.Memory(0, 32), Bytes(32, 0xFF));
        EXPECT_EQ(device.Memory(32, BodySize),
                  Bytes(image_.begin() + DownloadHeaderSize, image_.end()));
        EXPECT_EQ(device.EndCount(), 1);
    }

    const Command RunDesignerDownloadCommand_ = [](const std::string& f, const std::string& d) {
        return RunDesignerDownloadCommand(Program, f, d);
    };
    static Bytes Join8(Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    std::string file_;
    Bytes image_;
};

// Named by its folder, or the device the window would open; the file relative to
// the current folder.
TEST_F(DesignerCommandTest, AGoodDownloadExitsZeroWithTheImageOnThePanel) {
    for (bool named : {true, false}) {
        SCOPED_TRACE(named);
        devices_.clear();
        devicesim::Device& device = StartDevice(named ? "named" : "found");
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        const int status = Download("Panel.XJP", named ? device.Folder() : "");
        std::filesystem::current_path(before);
        EXPECT_EQ(status, 0);
        ExpectImageOnThePanel(device);
        EXPECT_EQ(ErrLines(),
                  Join(Tenths(Prefix("Panel.XJP")), {Prefix("Panel.XJP") + "Down Load Finish !"}));
        EXPECT_FALSE(PipesOpen());
    }
}

TEST_F(DesignerCommandTest, OnATerminalTheProgressLineIsRewritten) {
    devicesim::Device& device = StartDevice();
    ASSERT_EQ(RunOnTerminal(RunDesignerDownloadCommand_, file_, device.Folder()), 0);
    const std::string p = Prefix(file_);
    std::string expected;
    for (int block = 0; block < 16; ++block) {
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d %%", block * 100 / 16);
        expected += "\r" + p + percent;
    }
    expected += "\n" + p + "Down Load Finish !\n";
    EXPECT_EQ(err_, expected);
}

// No device, a device that does not answer, one that is gone mid-transfer, one
// that refuses a block: exit 1 with the reason.
TEST_F(DesignerCommandTest, ADeadOrRefusingPanelExitsOneWithTheReason) {
    const ScaledLink scaled(0.1);
    const std::string p = Prefix(file_);
    struct Case {
        const char* what;
        std::function<std::string()> device; // the folder named, "" for none
        Lines tail;
    };
    const std::vector<Case> cases = {
        {"no device", [] { return std::string(); }, {p + NoDeviceText + Fail}},
        {"no device at the folder named",
         [this] { return root_ + "/nothing"; },
         {p + NoDeviceText + " " + root_ + "/nothing: no such folder" + Fail}},
        {"silent",
         [this] {
             devicesim::Device& d = StartDevice("silent");
             d.SetSilent(true);
             return d.Folder();
         },
         {p + "Communication Error !!! " + NoDeviceText + Fail}},
        {"refusing",
         [this] {
             devicesim::Device& d = StartDevice("refusing");
             d.RefuseBlockAt(0x3000);
             return d.Folder();
         },
         {p + "0 %", p + "10 %", p + "设备拒绝了数据块 0x3000 Download Fail !"}},
        {"gone",
         [this] {
             devicesim::Device& d = StartDevice("gone");
             // Block 0x3000 is still answered.
             d.SetRequestLog([&d](const Bytes& r) {
                 if (r.size() > 6 && r[1] == 0x90 && r[4] == 0x30) {
                     d.SetSilent(true);
                     devicesim::RemoveDeviceFolder(d.Folder());
                 }
             });
             return d.Folder();
         },
         {p + "0 %", p + "10 %", p + "20 %",
          p + "Communication Error !!! 设备已断开 Download Fail !"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devices_.clear();
        const std::string device = c.device();
        EXPECT_EQ(Download(file_, device), 1);
        EXPECT_EQ(ErrLines(), Utf8(c.tail));
        EXPECT_FALSE(PipesOpen());
    }
}

// The program itself, given a device path that is no device, names it and says why.
TEST_F(DesignerCommandTest, ADevicePathThatIsNoDeviceIsNamedWithTheReason) {
    ExpectPathsThatAreNoDeviceNamed(Program, file_);
}

// Refused with the window's words before the link is opened.
TEST_F(DesignerCommandTest, AFileTheWindowWouldRefuseSendsNothing) {
    devicesim::Device& device = StartDevice();
    struct Case {
        const char* what;
        std::string name;
        Bytes bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"too small", "Small.XJP", Bytes(DownloadMinFileSize - 1, 0x11), "文件长度无效 !"},
        {"the script tool's image", "Script.XJP", ScriptImage(),
         "由于文件类型或者版本不对，不能打开该文件：" + root_ + "/Script.XJP"},
        {"not there", "Missing.XJP", {}, "文件不存在 !"},
        {"a folder", "Folder.XJP", {}, "这是文件夹，不是文件"},
        // Root reads any file.
        {"unreadable", geteuid() == 0 ? "" : "Unreadable.XJP", image_,
         "文件读操作错误，原因：没有读权限"},
    };
    std::filesystem::create_directory(root_ + "/Folder.XJP");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.name.empty())
            continue;
        const std::string path = root_ + "/" + c.name;
        if (!c.bytes.empty())
            WriteFile(path, c.bytes);
        if (c.name == "Unreadable.XJP")
            std::filesystem::permissions(path, std::filesystem::perms::none);
        EXPECT_EQ(Download(path, device.Folder()), 1);
        EXPECT_EQ(ErrLines(), Utf8(Lines{Prefix(path) + c.message + Fail}));
    }
    EXPECT_EQ(device.RequestCount(), 0u);
}

// Cut short, a byte changed, signed with other keys or no image at all: refused
// with what is wrong before the link is opened.
TEST_F(DesignerCommandTest, ADamagedOrForeignImageSendsNothing) {
    devicesim::Device& device = StartDevice();
    static SigningKeySet others;
    static const bool generated = GenerateSigningKeys(others);
    ASSERT_TRUE(generated);
    auto changed = [this](size_t at) {
        Bytes bytes = image_;
        bytes[at] ^= 0x10;
        return bytes;
    };
    Bytes project(4000, 0x20);
    const std::string head = "KQ_Project_800x480_64K_ColorV100";
    std::copy(head.begin(), head.end(), project.begin());
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"cut short", Bytes(image_.begin(), image_.end() - 100), "下载文件不完整 !"},
        {"longer", Join8(image_, Bytes(5, 0)), "文件长度无效 !"},
        {"a body byte changed", changed(DownloadHeaderSize + 0x3000), "下载文件已损坏 !"},
        {"the last byte changed", changed(image_.size() - 1), "下载文件已损坏 !"},
        {"a header byte changed", changed(5 * 128 + 7), "下载文件已损坏 !"},
        {"block 0 changed", changed(3), "下载文件已损坏 !"},
        {"other keys", SignedImage(others), "该文件不是用您的签名密钥签名的下载文件 !"},
        {"a project file", project,
         "由于文件类型或者版本不对，不能打开该文件：" + root_ + "/Damaged.XJP"},
        {"noise", NoiseBytes(image_.size()), "该文件不是用您的签名密钥签名的下载文件 !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = root_ + "/Damaged.XJP";
        WriteFile(path, c.bytes);
        EXPECT_EQ(Download(path, device.Folder()), 1);
        EXPECT_EQ(ErrLines(), Utf8(Lines{Prefix(path) + c.message + Fail}));
    }
    EXPECT_EQ(device.RequestCount(), 0u);

    // The program itself says the same.
    const std::string path = root_ + "/Short.XJP";
    WriteFile(path, cases[0].bytes);
    const clitest::ProgramRun run =
        clitest::RunProgram("m63", {"--download", QString::fromStdString(path), "--device",
                                    QString::fromStdString(device.Folder())});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, Utf8(Lines{Prefix(path) + "下载文件不完整 !" + Fail})[0] + "\n");
    EXPECT_EQ(device.RequestCount(), 0u);
}

// A key file named by M63_SIGNING_KEYS that is not there (a typo) is an error, not
// the place of a new key set.
TEST_F(DesignerCommandTest, ANamedKeyFileThatIsMissingIsAnError) {
    devicesim::Device& device = StartDevice();
    const std::string keys = root_ + "/typo/signing-keys";
    QProcessEnvironment env = clitest::NoDisplay();
    env.insert("M63_SIGNING_KEYS", QString::fromStdString(keys));
    const clitest::ProgramRun run =
        clitest::RunProgram("m63",
                            {"--download", QString::fromStdString(file_), "--device",
                             QString::fromStdString(device.Folder())},
                            env);
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, Utf8(Lines{Prefix(file_) + "签名密钥文件无效：" + keys +
                                  " 原因：文件不存在" + Fail})[0] +
                           "\n");
    EXPECT_FALSE(std::filesystem::exists(root_ + "/typo"));
    EXPECT_EQ(device.RequestCount(), 0u);
}

// Ctrl+C, SIGTERM and SIGHUP end the transfer as the cancel button does, with a line
// that says the panel holds part of the image: while the download waits for a reply
// that was lost, well within one reply window (ten seconds here, so that a busy machine
// cannot blur the two), and nothing goes to the device after the signal.
TEST_F(DesignerCommandTest, CtrlCEndsTheTransferAsTheCancelButtonDoes) {
    const ScaledLink scaled(10);
    for (const Interruption& interruption : Interruptions) {
        SCOPED_TRACE(strsignal(interruption.Signal));
        devices_.clear();
        devicesim::Device& device = StartDevice();
        StopWhileWaiting stop(device, 1 + 3, 0x90, 0x3000, interruption.Signal);
        EXPECT_EQ(Download(file_, device.Folder()), interruption.Exit);
        stop.Join();
        EXPECT_LT(stop.Since(), std::chrono::seconds(5));
        EXPECT_EQ(device.RequestCount(), stop.Sent());
        EXPECT_EQ(device.EndCount(), 0);
        EXPECT_FALSE(device.Written(0x4000, 1));
        EXPECT_EQ(ErrLines(), Utf8((Lines{Prefix(file_) + "0 %", Prefix(file_) + "10 %",
                                          Prefix(file_) + InterruptedText})));
        EXPECT_FALSE(PipesOpen());
        // The handlers are the caller's again.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            struct sigaction action {};
            sigaction(signal, nullptr, &action);
            EXPECT_EQ(action.sa_handler, SIG_DFL) << strsignal(signal);
        }
    }
}

// The program itself, killed by the signal from elsewhere (a terminal, a service manager)
// while it waits for a lost reply: nothing goes to the device after the signal, and the
// program ends before the lost reply would have cost its four one-second windows.
TEST_F(DesignerCommandTest, TheProgramSaysItWasInterrupted) {
    for (const Interruption& interruption : Interruptions) {
        SCOPED_TRACE(strsignal(interruption.Signal));
        devices_.clear();
        devicesim::Device& device = StartDevice();
        const std::string err = root_ + "/err";
        clitest::StartedProgram program("m63", {"--download", file_, "--device", device.Folder()},
                                        clitest::NoDisplay(), err);
        ASSERT_GT(program.Pid(), 0);
        StopWhileWaiting stop(device, 1 + 3, 0x90, 0x3000, interruption.Signal, program.Pid());
        const int status = program.Wait();
        stop.Join();
        EXPECT_LT(stop.Since(), std::chrono::seconds(3));
        EXPECT_EQ(device.RequestCount(), stop.Sent());
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), interruption.Exit);
        EXPECT_EQ(device.EndCount(), 0);
        const std::string text = ReadText(err);
        EXPECT_NE(text.find("\n" + Prefix(file_) + InterruptedText + "\n"), std::string::npos)
            << text;
    }
}

// Without a key set a download makes none: it says where it looked and what names one.
TEST_F(DesignerCommandTest, WithoutAKeySetTheProgramMakesNoneAndSaysWhereItLooked) {
    devicesim::Device& device = StartDevice();
    const std::string home = root_ + "/home";
    std::filesystem::create_directory(home);
    QProcessEnvironment env = clitest::NoDisplay();
    env.remove("M63_SIGNING_KEYS");
    env.remove("XDG_CONFIG_HOME");
    env.insert("HOME", QString::fromStdString(home));
    const clitest::ProgramRun run =
        clitest::RunProgram("m63",
                            {"--download", QString::fromStdString(file_), "--device",
                             QString::fromStdString(device.Folder())},
                            env);
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, Utf8(Lines{Prefix(file_) + "找不到签名密钥文件：" + home +
                                  "/.config/m63/signing-keys 可以用环境变量 M63_SIGNING_KEYS "
                                  "指定签名密钥文件" +
                                  Fail})[0] +
                           "\n");
    EXPECT_EQ(clitest::Names(home), std::vector<std::string>{});
    EXPECT_EQ(device.RequestCount(), 0u);
}

// What the file holds decides, never its name: a good image under any name is sent.
TEST_F(DesignerCommandTest, AGoodImageOfAnyNameIsSent) {
    for (const char* name : {"p.bin", "tmp.Xa81fQ", "image"}) {
        SCOPED_TRACE(name);
        devices_.clear();
        devicesim::Device& device = StartDevice();
        const std::string path = root_ + "/" + name;
        WriteFile(path, image_);
        const clitest::ProgramRun run =
            clitest::RunProgram("m63", {"--download", QString::fromStdString(path), "--device",
                                        QString::fromStdString(device.Folder())});
        EXPECT_EQ(run.Exit, 0) << run.Err;
        ExpectImageOnThePanel(device);
    }
}

// The program itself, from a terminal without a display: `m63 --download`.
TEST_F(DesignerCommandTest, TheProgramDownloadsAndSaysWhyItFailed) {
    devicesim::Device& good = StartDevice("good");
    clitest::ProgramRun run =
        clitest::RunProgram("m63", {"--download", QString::fromStdString(file_), "--device",
                                    QString::fromStdString(good.Folder())});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    ExpectImageOnThePanel(good);
    EXPECT_NE(run.Err.find(Prefix(file_) + "Down Load Finish !\n"), std::string::npos) << run.Err;

    devicesim::Device& refusing = StartDevice("refusing");
    refusing.RefuseBlockAt(0x3000);
    run = clitest::RunProgram("m63", {"--download", QString::fromStdString(file_), "--device",
                                      QString::fromStdString(refusing.Folder())});
    EXPECT_EQ(run.Exit, 1);
    // The reason and the failure in one line, the last.
    EXPECT_NE(run.Err.find(Utf8({Prefix(file_) + "设备拒绝了数据块 0x3000 Download Fail !\n"})[0]),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(refusing.EndCount(), 0);
}

} // namespace
