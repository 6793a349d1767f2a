// usbpanel-run with the designer's command-line download as its program.
#include "ProgramRun.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"

#include <QProcessEnvironment>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t BodySize = 0x5000 + 100;

class UsbPanelRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string keyFile = folder_.Path + "/keys";
        SigningKeySet keys;
        ASSERT_EQ(LoadOrCreateSigningKeys(keyFile, keys), KeyFileResult::Created);
        Bytes body;
        for (uint32_t i = 0; i < BodySize; ++i)
            body.push_back(static_cast<uint8_t>(i * 3 + 1));
        image_ = folder_.Path + "/Panel.XJP";
        const Bytes image = ProtectDesignerImage(body.data(), BodySize, keys);
        clitest::WriteAll(image_, image);
        // What the panel stores: 32 bytes 0xFF, then the image after its header.
        sent_.assign(32, 0xFF);
        sent_.insert(sent_.end(), image.begin() + 1024, image.end());
        env_.insert("M63_SIGNING_KEYS", QString::fromStdString(keyFile));
        // No folder device of anyone else's.
        const std::string root = folder_.Path + "/devices";
        std::filesystem::create_directories(root);
        std::filesystem::permissions(root, std::filesystem::perms::owner_all);
        env_.insert("M63_USB_ROOT", QString::fromStdString(root));
    }

    clitest::ProgramRun Run(const QStringList& arguments) {
        return clitest::RunProgram("usbpanel-run", arguments, env_, folder_.Path);
    }
    QString M63() const { return QStringLiteral(M63_BINARY_DIR "/bin/m63"); }

    clitest::Folder folder_;
    QProcessEnvironment env_ = clitest::NoDisplay();
    Bytes sent_;
    std::string image_;
};

TEST_F(UsbPanelRunTest, ItsPanelAndItsFolderDeviceStoreTheSameDownload) {
    const QString image = QString::fromStdString(image_);
    const clitest::ProgramRun usb =
        Run({"--dump", "usb.bin", "--", M63(), "--download", image, "--device", "usb:1A2B:3C4D"});
    EXPECT_EQ(usb.Exit, 0) << usb.Err;
    const clitest::ProgramRun folder =
        Run({"--folder", "--dump", "folder.bin", "--", M63(), "--download", image});
    EXPECT_EQ(folder.Exit, 0) << folder.Err;
    for (const clitest::ProgramRun* run : {&usb, &folder}) {
        EXPECT_NE(run->Err.find("Down Load Finish !"), std::string::npos) << run->Err;
        EXPECT_NE(run->Out.find("16 data blocks up to 0x10000, 1 ends (designer), 0 ends"),
                  std::string::npos)
            << run->Out;
    }
    const Bytes stored = clitest::ReadAll(folder_.Path + "/usb.bin");
    ASSERT_EQ(stored.size(), 0x10000u);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + static_cast<long>(sent_.size())), sent_);
    EXPECT_EQ(clitest::ReadAll(folder_.Path + "/folder.bin"), stored);
}

// The program's own exit status comes back; SIGUSR1 unplugs the panel while it
// downloads (once its first tenth is out), and the download fails as gone.
TEST_F(UsbPanelRunTest, SigusrOneUnplugsThePanelMidDownload) {
    const QString download = M63() + " --download " + QString::fromStdString(image_) +
                             " --device usb:1A2B:3C4D 2>download.err";
    const clitest::ProgramRun run = Run(
        {"--delay", "200", "--", "sh", "-c",
         download + " & until grep -q '10 %' download.err || ! kill -0 $! 2>/dev/null;" +
             " do sleep 0.1; done; kill -USR1 $PPID; wait $!; s=$?; cat download.err >&2;" +
             " echo status $s >&2"});
    EXPECT_EQ(run.Exit, 0) << run.Err; // the shell's
    // The program writes UTF-8 to a terminal.
    EXPECT_NE(run.Err.find(reinterpret_cast<const char*>(u8"设备已断开 Download Fail !")),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("status 1"), std::string::npos) << run.Err;
    EXPECT_NE(run.Out.find("usbpanel-run: panel unplugged"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("0 ends (designer)"), std::string::npos) << run.Out;
}

// The emulated bus's sockets live in a short folder of the run's own, whatever the
// length of TMPDIR (here at least 150 bytes, as under a deep checkout's build folder; a
// Unix socket's path holds 107), made in $XDG_RUNTIME_DIR and gone, whole, after the run.
// The runtime folders of these tests are short whatever TMPDIR is: in /tmp, where the
// bus itself goes when $XDG_RUNTIME_DIR is long.
TEST_F(UsbPanelRunTest, ItsBusIsInAShortFolderOfItsOwnWhateverTheTemporaryFolder) {
    std::string tmp = folder_.Path + "/t";
    tmp.resize(std::max<size_t>(tmp.size(), 150), 't');
    const clitest::Folder shortFolder("/tmp");
    const std::string& runtime = shortFolder.Path;
    std::filesystem::create_directories(tmp);
    std::filesystem::permissions(tmp, std::filesystem::perms::owner_all);
    env_.insert("TMPDIR", QString::fromStdString(tmp));
    env_.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    const QString where = QString::fromStdString(folder_.Path + "/where");
    const clitest::ProgramRun run =
        Run({"--", "sh", "-c",
             "echo \"$UMOCKDEV_DIR\" > " + where + "; exec " + M63() + " --download " +
                 QString::fromStdString(image_) + " --device usb:1A2B:3C4D"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_NE(run.Err.find("Down Load Finish !"), std::string::npos) << run.Err;
    const Bytes bus = clitest::ReadAll(where.toStdString());
    EXPECT_EQ(std::string(bus.begin(), bus.end()).rfind(runtime + "/m63-usbbus-", 0), 0u)
        << std::string(bus.begin(), bus.end());
    EXPECT_EQ(clitest::Names(runtime), std::vector<std::string>());
    EXPECT_EQ(clitest::Names(tmp), std::vector<std::string>());
}

// Killed (SIGKILL: no exit handler runs), the bus's folder still goes: its watcher
// removes it.
TEST_F(UsbPanelRunTest, ItsBusFolderGoesWhenItIsKilled) {
    const clitest::Folder shortFolder("/tmp");
    const std::string& runtime = shortFolder.Path;
    env_.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    const QString where = QString::fromStdString(folder_.Path + "/where");
    const clitest::ProgramRun run =
        Run({"--", "sh", "-c", "echo \"$UMOCKDEV_DIR\" > " + where + "; kill -KILL $PPID"});
    EXPECT_EQ(run.Exit, -1); // killed
    const Bytes bus = clitest::ReadAll(where.toStdString());
    EXPECT_EQ(std::string(bus.begin(), bus.end()).rfind(runtime + "/m63-usbbus-", 0), 0u)
        << std::string(bus.begin(), bus.end());
    for (int i = 0; i < 100 && !clitest::Names(runtime).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(clitest::Names(runtime), std::vector<std::string>());
}

TEST_F(UsbPanelRunTest, APanelLeftOffTheIdListIsNamedByTheNoDeviceMessage) {
    const clitest::ProgramRun run = Run({"--id", "0483:5740", "--ids", "", "--", M63(),
                                         "--download", QString::fromStdString(image_)});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find("0483:5740 \"M63 emulated panel\" (/dev/bus/usb/001/002)"),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Out.find("0 requests"), std::string::npos) << run.Out;
}

} // namespace
