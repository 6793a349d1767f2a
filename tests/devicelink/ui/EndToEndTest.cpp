// A new project compiled by the compile command and downloaded through the
// window: the device holds 32 bytes 0xFF and then the file's body.
#include "ImageFixture.h"

#include "DeviceSim.h"
#include "MainThread.h"
#include "RealEvents.h"
#include "SetupApi.h"
#include "UsbDevice.h"
#include "Zrdown.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Takes a fresh project through compile, hello and transfer, then compares the simulated device's
// memory with the compiled file. The fixture gives the run a temporary folder for that file and
// for the usb directory, which the environment variable and the device's constructor both name.
// The download window's script is registered before the window opens and runs inside it.
class EndToEndTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        // mkdtemp overwrites the six X's in place, so tmpl is a real path only after the call.
        std::string tmpl = (std::filesystem::temp_directory_path() / "m63-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        folder_ = tmpl;
        setenv(win32::UsbRootVariable, (folder_ + "/usb").c_str(), 1);
        CloseDevicePipes();
    }
    void TearDown() override {
        CloseDevicePipes();
        device_.reset();
        unsetenv(win32::UsbRootVariable);
        ImageTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string folder_;
    std::unique_ptr<devicesim::Device> device_;
};

} // namespace

TEST_F(EndToEndTest, ACompiledNewProjectLandsOnTheDevice) {
    DesignerTestKeys();
    NewProject(15);
    const std::string file = folder_ + "/Panel.XJP";
    dialogs.AnswerFileDialog(AnsiString(file));
    MainForm->N7Click(MainForm);
    std::ifstream in(file, std::ios::binary);
    Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(image.size(), 1024u);

    device_ = std::make_unique<devicesim::Device>("device0", folder_ + "/usb");
    ASSERT_TRUE(device_->Start()) << device_->Error();
    ASSERT_NE(zrDown, nullptr);
    dialogs.OnModal<TzrDown>([&](TzrDown* w) {
        user::Click(w->BitBtn1);
        // The open button's worker must have ended before the download button is clicked.
        ASSERT_TRUE(real::WaitUntil([] { return DownloadThread == nullptr; }, 60000));
        dialogs.AnswerFileDialog(AnsiString(file));
        user::Click(w->BitBtn3);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Serves the worker's synchronised calls and the window's events, for 120 seconds at most.
        while ((DownloadRunning || DownloadThread != nullptr) &&
               std::chrono::steady_clock::now() < end) {
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
        }
        ASSERT_GT(w->Memo1->Lines()->Count(), 0);
        EXPECT_EQ(w->Memo1->Lines()->Strings(w->Memo1->Lines()->Count() - 1), "Down Load Finish !");
    });
    MainForm->N8Click(MainForm);
    // Without this, a window that never opened would skip the script's checks unnoticed.
    ASSERT_EQ(dialogs.ModalForms().size(), 1u);
    EXPECT_EQ(dialogs.ModalForms()[0].ClassName, "TzrDown");

    // The file's first 1024 bytes are not expected on the device: a 1152-byte file would give 32 +
    // 128 = 160 bytes.
    Bytes expected(32, 0xFF);
    expected.insert(expected.end(), image.begin() + 1024, image.end());
    EXPECT_EQ(device_->Memory(0, expected.size()), expected);
    EXPECT_EQ(device_->EndCount(), 1);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}
