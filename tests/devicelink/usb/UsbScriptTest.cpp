// The script tool's download over a panel on an emulated USB bus: the program run as a
// user runs it stores what it stores over the folder device.
#include "DownloadCommandLine.h"
#include "ProtectionHeader.h"
#include "ScriptImage.h"
#include "SigningKeys.h"
#include "UsbBench.h"
#include "SetupApi.h"
#include "UsbBus.h"

#include "ProgramRun.h"

#include <filesystem>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t BodySize = 0x1400;
constexpr uint32_t ImageEnd = 0x1000;

TEST(UsbScriptDownloadTest, TheProgramStoresTheSameBytesAsOverTheFolderDevice) {
    clitest::Folder folder;
    const std::string keyFile = folder.Path + "/keys";
    {
        SigningKeySet keys;
        ASSERT_EQ(LoadOrCreateSigningKeys(keyFile, keys), KeyFileResult::Created);
    }
    setenv("M63_SIGNING_KEYS", keyFile.c_str(), 1);
    const SigningKeySet* keys = ProgramSigningKeys();
    ASSERT_NE(keys, nullptr);
    Bytes pdc = ScriptBody(BodySize, ImageEnd, 0x40);
    ASSERT_TRUE(protect_download_image(pdc, *keys));
    const std::string file = folder.Path + "/Script.PDC";
    clitest::WriteAll(file, pdc);
    const std::string root = folder.Path + "/devices";
    std::filesystem::create_directories(root);
    std::filesystem::permissions(root, std::filesystem::perms::owner_all);
    QProcessEnvironment env = clitest::NoDisplay();
    env.insert("M63_SIGNING_KEYS", QString::fromStdString(keyFile));
    env.insert(win32::UsbRootVariable, QString::fromStdString(root));

    devicesim::Device simulated("folder", root);
    ASSERT_TRUE(simulated.Start());
    clitest::ProgramRun run =
        clitest::RunProgram("FQScript", {"--download", QString::fromStdString(file)}, env);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    simulated.Stop();

    usbpanel::Panel* panel = bench->Plug({});
    ASSERT_NE(panel, nullptr) << bench->Error();
    run = clitest::RunProgram(
        "FQScript", {"--download", QString::fromStdString(file), "--device", "usb:1a2b:3c4d"}, env);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(panel->Device().Memory(0, 0x2000), simulated.Memory(0, 0x2000));
    EXPECT_TRUE(panel->Device().Written(0, 0x2000));
    EXPECT_EQ(panel->Device().ScriptEndCount(), 1);
    bench->Unplug(panel);
    unsetenv("M63_SIGNING_KEYS");
}

} // namespace
