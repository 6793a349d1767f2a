// The download window's key set: a download checks with the user's keys and never
// makes a set. Runs before any test of this program loads the program's keys.
#include "Zrdown.h"

#include "DownloadSession.h"
#include "LinkFixture.h"
#include "ProjectGlobals.h"
#include "RealEvents.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Bytes that look like a signed header, signed by no key.
Bytes NoiseBytes(size_t count) {
    Bytes bytes(count);
    // A fixed start makes the bytes the same in each run. It must not be zero, since shifts and
    // exclusive-ors would then give zeros for ever.
    uint32_t x = 2463534242u;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    // The stream closes at the end of the function, so the file is complete before a test uses it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class DownloadKeysTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // The form is made after the link set-up and deleted before the link tear-down, so it
        // exists only while the link environment does.
        Application->CreateForm(zrDown);
        ProjectType = 6;
    }
    void TearDown() override {
        delete zrDown;
        LinkTest::TearDown();
    }
    ScriptedDialogs dialogs_;
};

TEST_F(DownloadKeysTest, AKeyFileThatCannotBeLoadedSaysWhyAndNoneIsMade) {
    const std::string image = root_ + "/Panel.XJP";
    // 4096 bytes over the minimum, so the file isn't turned away for its size before the keys are
    // looked at.
    WriteBytes(image, NoiseBytes(DownloadMinFileSize + 4096));
    const std::string broken = root_ + "/broken-keys";
    WriteBytes(broken, Bytes(100, 0x5A));
    const std::string settings = root_ + "/settings";
    fs::create_directory(settings);
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    struct Case {
        const char* what;
        std::string named; // M63_SIGNING_KEYS, empty for none
        std::string box;
    };
    const std::vector<Case> cases = {
        {"damaged", broken,
         "签名密钥文件无效：" + broken + "\r\n原因：文件已损坏，或者不是签名密钥文件"},
        {"none made yet", "",
         "找不到签名密钥文件：" + settings +
             "/m63/signing-keys\r\n可以用环境变量 M63_SIGNING_KEYS 指定签名密钥文件"},
    };
    devicesim::Device& device = StartDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.named.empty())
            unsetenv("M63_SIGNING_KEYS");
        else
            setenv("M63_SIGNING_KEYS", c.named.c_str(), 1);
        setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
        dialogs_.Clear();
        user::Click(zrDown->BitBtn1);
        // The first button works through DownloadThread; the pipes can be judged only once that
        // has ended, within 60 seconds.
        ASSERT_TRUE(real::WaitUntil([] { return DownloadThread == nullptr; }, 60000));
        ASSERT_TRUE(PipesOpen());
        // Counted after connecting, so that the comparison below covers only what the download
        // click sends.
        const size_t hellos = device.RequestCount();
        // Queued before the click, because the file dialog is answered while the click is still
        // being handled.
        dialogs_.AnswerFileDialog(AnsiString(image));
        user::Click(zrDown->BitBtn3);
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        EXPECT_EQ(DownloadThread, nullptr);
        ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
        EXPECT_EQ(dialogs_.MessageBoxes()[0].Text, AnsiString(c.box));
        EXPECT_EQ(dialogs_.MessageBoxes()[0].Caption, "Message Box");
        EXPECT_EQ(device.RequestCount(), hellos);
        user::Click(zrDown->BitBtn2);
    }
    // A missing key file must be reported, not replaced: even the folder that would hold it may
    // not appear.
    EXPECT_FALSE(fs::exists(settings + "/m63"));
    unsetenv("M63_SIGNING_KEYS");
}

} // namespace
