// The script tool's download without a window, against the simulated device: the
// image on the panel, the reasons of a failure, refused files and Ctrl+C.
#include "DownloadCommandLine.h"

#include "CommandFixture.h"
#include "../ProgramRun.h"
#include "DeviceSim.h"
#include "Down.h"
#include "ProtectionHeader.h"
#include "ScriptImage.h"
#include "SigningKeys.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
const char* const Program = "FQScript";
// 0x1002 bytes of image: 64 blocks of 128 bytes behind the 2048-byte lead.
constexpr uint32_t BodySize = 0x1400;
constexpr uint32_t ImageEnd = 0x1000;

int RunScriptDownloadCommand_(const std::string& file, const std::string& device) {
    return RunScriptDownloadCommand(Program, file, device);
}

// A key file that lives as long as the program.
const SigningKeySet& TestKeys() {
    // The test program's private configuration folder goes with the program.
    static const std::string keyFile = [] {
        const std::string file = std::string(std::getenv("XDG_CONFIG_HOME")) + "/cli-keys";
        SigningKeySet keys;
        LoadOrCreateSigningKeys(file, keys);
        return file;
    }();
    setenv("M63_SIGNING_KEYS", keyFile.c_str(), 1);
    const SigningKeySet* keys = ProgramSigningKeys();
    static SigningKeySet none{};
    EXPECT_NE(keys, nullptr);
    return keys != nullptr ? *keys : none;
}

class ScriptCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        file_ = root_ + "/Script.PDC";
        body_ = ScriptBody(BodySize, ImageEnd, 0x40);
        Bytes pdc = body_;
        ASSERT_TRUE(protect_download_image(pdc, TestKeys()));
        WriteFile(file_, pdc);
    }

    int Download(const std::string& file, const std::string& device) {
        return Run(RunScriptDownloadCommand_, file, device);
    }
    std::string Prefix(const std::string& file) const {
        return std::string(Program) + ": " + file + ": ";
    }

    std::string file_;
    Bytes body_;
};

// Runs first: no key set has been loaded in this program yet.
TEST_F(CommandTest, AScriptImageWithAKeyFileThatCannotBeLoadedSendsNothing) {
    devicesim::Device& device = StartDevice();
    const std::string keyFile = root_ + "/broken-keys";
    const std::string file = root_ + "/Script.PDC";
    WriteFile(keyFile, Bytes(100, 0x5A));
    WriteFile(file, Bytes(3000, 0x11));
    setenv("M63_SIGNING_KEYS", keyFile.c_str(), 1);
    EXPECT_EQ(Run(RunScriptDownloadCommand_, file, device.Folder()), 1);
    unsetenv("M63_SIGNING_KEYS");
    EXPECT_EQ(ErrLines(),
              Utf8({std::string(Program) + ": " + file + ": 签名密钥文件无效：" + keyFile}));
    EXPECT_EQ(device.RequestCount(), 0u);
}

TEST_F(ScriptCommandTest, AGoodDownloadExitsZeroWithTheImageOnThePanel) {
    for (bool named : {true, false}) {
        SCOPED_TRACE(named);
        devices_.clear();
        devicesim::Device& device = StartDevice(named ? "named" : "found");
        const fs::path before = fs::current_path();
        fs::current_path(root_);
        const int status = Download("Script.PDC", named ? device.Folder() : "");
        fs::current_path(before);
        EXPECT_EQ(status, 0);
        // The lead, the image to its end mark, 0xFF to the end of the last block.
        EXPECT_EQ(device.Memory(0, 2048), Bytes(2048, 0xFF));
        EXPECT_EQ(device.Memory(2048, ImageEnd + 2),
                  Bytes(body_.begin(), body_.begin() + ImageEnd + 2));
        EXPECT_TRUE(device.Written(0, 0x2000));
        EXPECT_EQ(device.ScriptEndCount(), 1);
        EXPECT_EQ(ErrLines(), Utf8(Join(Tenths(Prefix("Script.PDC")),
                                        {Prefix("Script.PDC") + "Down Load Finish !"})));
        EXPECT_FALSE(PipesOpen());
    }
}

TEST_F(ScriptCommandTest, ADeadOrRefusingPanelExitsOneWithTheReason) {
    const ScaledLink scaled(0.01); // 10-second reply windows become 100 ms
    const std::string p = Prefix(file_);
    struct Case {
        const char* what;
        std::function<std::string()> device;
        Lines tail;
    };
    const std::vector<Case> cases = {
        {"no device", [] { return std::string(); }, {p + NoDeviceText}},
        {"refusing",
         [this] {
             devicesim::Device& d = StartDevice("refusing");
             d.RefuseBlockAt(0x800);
             return d.Folder();
         },
         Join(Tenths(p, 20), {p + "设备拒绝了数据块 0x800", p + "Download Fail !"})},
        {"gone",
         [this] {
             devicesim::Device& d = StartDevice("gone");
             // Block 0x800 is still answered.
             d.SetRequestLog([&d](const Bytes& r) {
                 if (r.size() > 6 && r[1] == 0x78 && r[4] == 0x08 && r[5] == 0x00) {
                     d.SetSilent(true);
                     devicesim::RemoveDeviceFolder(d.Folder());
                 }
             });
             return d.Folder();
         },
         Join(Tenths(p, 20),
              {p + "Communication Error !!!", p + "设备已断开", p + "Download Fail !"})},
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

TEST_F(ScriptCommandTest, AFileTheWindowWouldRefuseSendsNothing) {
    devicesim::Device& device = StartDevice();
    Bytes designerImage(1024 + 0x5000, 0x5A);
    struct Case {
        const char* what;
        std::string name;
        Bytes bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty", "Empty.PDC", {}, "文件长度无效 !"},
        {"a bad header", "Bad.PDC", Bytes(3000, 0x22), "该文件不是用您的签名密钥签名的下载文件 !"},
        {"the designer's image", "Panel.XJP", designerImage,
         "由于文件类型或者版本不对，不能打开该文件：" + root_ + "/Panel.XJP"},
        {"not there", "Missing.PDC", {}, "文件不存在 !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = root_ + "/" + c.name;
        if (c.name != "Missing.PDC")
            WriteFile(path, c.bytes);
        EXPECT_EQ(Download(path, device.Folder()), 1);
        EXPECT_EQ(ErrLines(), Utf8(Lines{Prefix(path) + c.message}));
    }
    EXPECT_EQ(device.RequestCount(), 0u);
}

TEST_F(ScriptCommandTest, CtrlCEndsTheTransferAsTheCancelButtonDoes) {
    devicesim::Device& device = StartDevice();
    InterruptAtBlock(device, 0x78, 0x200);
    EXPECT_EQ(Download(file_, device.Folder()), 130);
    device.SetRequestLog(nullptr);
    EXPECT_EQ(device.ScriptEndCount(), 0);
    EXPECT_FALSE(device.Written(0x300, 1));
    EXPECT_EQ(ErrLines(), Utf8((Lines{Prefix(file_) + "0 %"})));
    EXPECT_FALSE(PipesOpen());
}

// The program itself, from a terminal without a display: `FQScript --download`.
TEST_F(ScriptCommandTest, TheProgramDownloadsAndSaysWhyItFailed) {
    devicesim::Device& good = StartDevice("good");
    clitest::ProgramRun run =
        clitest::RunProgram("FQScript", {"--download", QString::fromStdString(file_), "--device",
                                         QString::fromStdString(good.Folder())});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(good.Memory(2048, ImageEnd + 2), Bytes(body_.begin(), body_.begin() + ImageEnd + 2));
    EXPECT_EQ(good.ScriptEndCount(), 1);
    EXPECT_NE(run.Err.find(Prefix(file_) + "Down Load Finish !\n"), std::string::npos) << run.Err;

    run = clitest::RunProgram("FQScript", {"--download", QString::fromStdString(file_), "--device",
                                           QString::fromStdString(root_ + "/nothing")});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find(Utf8({Prefix(file_) + NoDeviceText + "\n"})[0]), std::string::npos)
        << run.Err;
}

} // namespace
