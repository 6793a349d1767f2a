// The script tool's download over a panel on an emulated USB bus: from its window and
// from the command line it stores what it stores over the folder device, and a panel
// it may not open is named with what to do. (The script tool learns IR codes through a
// serial learner, not through the panel.)
#include "DeniedWays.h"
#include "Down.h"
#include "DownloadCommandLine.h"
#include "Gbk.h"
#include "MainThread.h"
#include "ProtectionHeader.h"
#include "RealEvents.h"
#include "ScriptImage.h"
#include "ScriptedDialogs.h"
#include "SigningKeys.h"
#include "UsbBench.h"
#include "SetupApi.h"
#include "UsbBus.h"
#include "UsbDevice.h"

#include "ProgramRun.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t BodySize = 0x1400;
constexpr uint32_t ImageEnd = 0x1000;

// The key file of this program and of the programs it starts: the keys are loaded once.
const std::string& KeyFile() {
    static const clitest::Folder folder;
    static const std::string file = [] {
        const std::string path = folder / "keys";
        SigningKeySet keys;
        EXPECT_EQ(LoadOrCreateSigningKeys(path, keys), KeyFileResult::Created);
        return path;
    }();
    return file;
}

// How many of this process's descriptors are open on the node.
int NodeDescriptors(const std::string& node) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(entry.path(), linkError).string();
        if (!linkError && target.size() >= node.size() &&
            target.compare(target.size() - node.size(), node.size(), node) == 0)
            ++count;
    }
    return count;
}

class UsbScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("M63_SIGNING_KEYS", KeyFile().c_str(), 1);
        const SigningKeySet* keys = ProgramSigningKeys();
        ASSERT_NE(keys, nullptr);
        Bytes pdc = ScriptBody(BodySize, ImageEnd, 0x40);
        ASSERT_TRUE(protect_download_image(pdc, *keys));
        file_ = folder_ / "Script.PDC";
        clitest::WriteAll(file_, pdc);
        root_ = folder_ / "devices";
        std::filesystem::create_directories(root_);
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all);
        setenv(win32::UsbRootVariable, root_.c_str(), 1);
        CloseDevicePipes();
    }
    void TearDown() override {
        CloseDevicePipes();
        for (usbpanel::Panel* p : panels_)
            bench->Unplug(p);
        unsetenv(win32::UsbIdsVariable);
        unsetenv(win32::UsbRootVariable);
        unsetenv("M63_SIGNING_KEYS");
    }

    usbpanel::Panel& Plug() {
        usbpanel::Panel* p = bench->Plug({});
        EXPECT_NE(p, nullptr) << bench->Error();
        panels_.push_back(p);
        return *p;
    }

    static std::vector<std::string> MemoLines() {
        std::vector<std::string> lines;
        TStrings* memo = zrDown->Memo1->Lines();
        for (int i = 0; i < memo->Count(); ++i)
            lines.push_back(vcl::GbkToUtf8(memo->Strings(i).c_str()));
        return lines;
    }

    clitest::Folder folder_;
    std::string file_;
    std::string root_;
    std::vector<usbpanel::Panel*> panels_;
    ScriptedDialogs dialogs_;
};

TEST_F(UsbScriptTest, TheProgramStoresTheSameBytesAsOverTheFolderDevice) {
    QProcessEnvironment env = clitest::NoDisplay();
    env.insert("M63_SIGNING_KEYS", QString::fromStdString(KeyFile()));
    env.insert(win32::UsbRootVariable, QString::fromStdString(root_));

    devicesim::Device simulated("folder", root_);
    ASSERT_TRUE(simulated.Start());
    clitest::ProgramRun run =
        clitest::RunProgram("FQScript", {"--download", QString::fromStdString(file_)}, env);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    simulated.Stop();

    usbpanel::Panel& panel = Plug();
    run = clitest::RunProgram(
        "FQScript", {"--download", QString::fromStdString(file_), "--device", "usb:1a2b:3c4d"},
        env);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(panel.Device().Memory(0, 0x2000), simulated.Memory(0, 0x2000));
    EXPECT_TRUE(panel.Device().Written(0, 0x2000));
    EXPECT_EQ(panel.Device().ScriptEndCount(), 1);
}

// The window as a user drives it: 打开USB, 下载数据 and the file chosen; the panel named
// in M63_USB_IDS stores what the folder device stores, and the pipes are closed after.
TEST_F(UsbScriptTest, TheWindowStoresTheSameBytesAsOverTheFolderDevice) {
    setenv(win32::UsbIdsVariable, "1A2B:3C4D", 1);
    auto windowDownload = [this](const std::function<void()>& whileOpen) {
        Application->CreateForm(zrDown);
        user::Click(zrDown->Button1);
        ASSERT_TRUE(real::WaitUntil([] { return DownloadThread == nullptr; }, 60000));
        ASSERT_TRUE(DevicePipesOpen());
        EXPECT_TRUE(MemoLines().empty());
        whileOpen();
        dialogs_.AnswerFileDialog(AnsiString(file_));
        user::Click(zrDown->Button2);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((DownloadRunning || DownloadThread != nullptr) &&
               std::chrono::steady_clock::now() < end) {
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(DownloadThread, nullptr);
        const std::vector<std::string> lines = MemoLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Down Load Finish !");
        EXPECT_FALSE(DevicePipesOpen());
        EXPECT_EQ(WritePipe, INVALID_HANDLE_VALUE);
        EXPECT_EQ(ReadPipe, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(zrDown->Button1->Enabled());
        EXPECT_FALSE(zrDown->Button2->Enabled());
        delete zrDown;
        zrDown = nullptr;
    };
    devicesim::Device simulated("folder", root_);
    ASSERT_TRUE(simulated.Start());
    windowDownload([] {});
    simulated.Stop();

    usbpanel::Panel& panel = Plug();
    const int closedDescriptors = NodeDescriptors(panel.Node());
    windowDownload([&] { EXPECT_EQ(NodeDescriptors(panel.Node()), closedDescriptors + 1); });
    EXPECT_EQ(panel.Device().Memory(0, 0x2000), simulated.Memory(0, 0x2000));
    EXPECT_TRUE(panel.Device().Written(0, 0x2000));
    EXPECT_EQ(panel.Device().ScriptEndCount(), 1);
    // The claim is given back with the node: another program downloads to the panel.
    EXPECT_EQ(NodeDescriptors(panel.Node()), closedDescriptors);
    QProcessEnvironment env = clitest::NoDisplay();
    env.insert("M63_SIGNING_KEYS", QString::fromStdString(KeyFile()));
    env.insert(win32::UsbRootVariable, QString::fromStdString(root_));
    const clitest::ProgramRun run = clitest::RunProgram(
        "FQScript", {"--download", QString::fromStdString(file_), "--device", "usb:1a2b:3c4d"},
        env);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(panel.Device().ScriptEndCount(), 2);
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// A panel this user may not open for writing (no udev rule gives access): the window's
// log and --download name it, its node and the reason, and say what to do.
TEST_F(UsbScriptTest, APanelWithoutPermissionIsNamedWithTheUdevRuleToAdd) {
    setenv(win32::UsbIdsVariable, "1A2B:3C4D", 1);
    usbpanel::Panel& panel = Plug();
    const std::string prefix = "FQScript: " + file_ + ": ";
    auto window = [] {
        Application->CreateForm(zrDown);
        user::Click(zrDown->Button1);
        EXPECT_TRUE(real::WaitUntil([] { return DownloadThread == nullptr; }, 60000));
        EXPECT_FALSE(DevicePipesOpen());
        EXPECT_TRUE(zrDown->Button1->Enabled());
        EXPECT_FALSE(zrDown->Button2->Enabled());
        std::vector<std::string> lines = MemoLines();
        delete zrDown;
        zrDown = nullptr;
        return lines;
    };
    auto command = [this, &prefix](const char* device) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunScriptDownloadCommand("FQScript", file_, device), 1);
        std::vector<std::string> lines;
        std::istringstream err(::testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(err, line);) {
            EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
            lines.push_back(line.substr(std::min(prefix.size(), line.size())));
        }
        return lines;
    };
    deniednode::ExpectEachWayNamesThePanel(
        panel, {{"the window's 打开USB", window},
                {"--download", [&] { return command(""); }},
                {"--download --device usb:1a2b:3c4d", [&] { return command("usb:1a2b:3c4d"); }}});
    EXPECT_EQ(panel.Device().RequestCount(), 0u);
    // Allowed, the window opens the panel.
    Application->CreateForm(zrDown);
    user::Click(zrDown->Button1);
    ASSERT_TRUE(real::WaitUntil([] { return DownloadThread == nullptr; }, 60000));
    EXPECT_TRUE(DevicePipesOpen());
    EXPECT_TRUE(MemoLines().empty());
    delete zrDown;
    zrDown = nullptr;
    EXPECT_EQ(panel.Device().RequestCount(), 1u);
}

} // namespace
