// The compile command: save dialog, overwrite question, key file, writing.
#include "ImageFixture.h"

#include "Classes.h"
#include "ProjectImage.h"
#include "ProtectionHeader.h"
#include "SysUtils.h"
#include "TestFolder.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty Bytes, so the tests pair this with a size or
// existence check.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class CompileCommandTest : public ImageTest {
protected:
    // The dialog answer has to be in place before the click, because N7Click asks for the file
    // name while it runs. Answers to message boxes must be set by the test before this call for
    // the same reason.
    void Compile(const std::string& path) {
        dialogs.AnswerFileDialog(AnsiString(path));
        MainForm->N7Click(MainForm);
    }
    void SetUp() override {
        ImageTest::SetUp();
        // With an empty folder name the targets would become paths such as "/out.XJP" in the root
        // directory.
        ASSERT_FALSE(folder_.empty());
    }
    // Must stay declared before folder_: members are initialised in declaration order, and folder_
    // is filled from own_.Path().
    const TestFolder own_{"m63-compile"};
    const std::string folder_ = own_.Path();
};

} // namespace

// Runs before any test of this program loads the program's keys.
TEST_F(CompileCommandTest, AnInvalidKeyFileStopsTheCompileBeforeAnythingIsWritten) {
    const std::string keyFile = folder_ + "/broken-keys";
    // The same bytes are compared again after the compile, which shows that the command neither
    // repairs nor replaces a key file it rejects.
    const Bytes garbage(100, 0x5A);
    WriteFile(keyFile, garbage);
    setenv("M63_SIGNING_KEYS", keyFile.c_str(), 1);
    NewProject(15);
    const std::string target = folder_ + "/out.XJP";
    Compile(target);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "签名密钥文件无效：" + AnsiString(keyFile) +
                                                  "\r\n原因：文件已损坏，或者不是签名密钥文件");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统警告");
    EXPECT_FALSE(FileExists(AnsiString(target)));
    EXPECT_EQ(ReadFile(keyFile), garbage);
    unsetenv("M63_SIGNING_KEYS");
}

TEST_F(CompileCommandTest, WritesTheSignedImageOfTheProject) {
    // The returned set carries check keys that match the program's signing keys, so the file
    // written below can be decoded with it.
    const SigningKeySet& keys = DesignerTestKeys();
    for (uint16_t model : {15, 14, 13}) {
        SCOPED_TRACE(model);
        NewProject(model);
        const std::string target = folder_ + "/Panel" + std::to_string(model) + ".dat";
        dialogs.Clear();
        // Counted after Clear, so the check below holds whether or not Clear also empties the list
        // of file dialogs.
        const size_t dialogsBefore = dialogs.FileDialogs().size();
        Compile(target);
        ASSERT_EQ(dialogs.FileDialogs().size(), dialogsBefore + 1);
        const vcl::FileDialogRequest& request = dialogs.FileDialogs().back();
        EXPECT_TRUE(request.Save);
        EXPECT_EQ(request.Filter, "Download file (*.XJP)|*.XJP");
        EXPECT_EQ(request.FileName, Project()->ItemName + ".XJP");
        EXPECT_TRUE(dialogs.MessageBoxes().empty());

        // The chosen name gets the extension XJP.
        const std::string written = folder_ + "/Panel" + std::to_string(model) + ".XJP";
        EXPECT_FALSE(FileExists(AnsiString(target)));
        Bytes file = ReadFile(written);
        // Builds the body a second time from the same project. A refused build gives an empty
        // result, which the next check catches before the sizes are compared.
        const Bytes body = Body();
        ASSERT_FALSE(body.empty());
        ASSERT_EQ(file.size(), 1024 + body.size());
        // Goes in as the length of the whole file and comes back as the length of the decoded
        // body, which then lies at the front of the buffer. With a body of 3000 bytes it changes
        // from 4024 to 3000.
        uint32_t size = static_cast<uint32_t>(file.size());
        // The designer's body carries no script checksum, so the reader stops after
        // decoding it in place.
        DecodeDownloadFile(file.data(), size, keys);
        ASSERT_EQ(size, body.size());
        EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(size)), body);
        // The comparison above uses the same builder on both sides, so the walk is what checks the
        // layout itself.
        EXPECT_TRUE(WalkImageBody(body));
    }
}

TEST_F(CompileCommandTest, CancelWritesNothing) {
    // Called for its effect: the first call creates the key file and points M63_SIGNING_KEYS at
    // it.
    DesignerTestKeys();
    NewProject(15);
    dialogs.CancelFileDialog();
    MainForm->N7Click(MainForm);
    EXPECT_EQ(dialogs.FileDialogs().size(), 1u);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    EXPECT_FALSE(FileExists(AnsiString(folder_ + "/System Page.XJP")));
}

TEST_F(CompileCommandTest, AnExistingFileIsReplacedOnlyAfterYes) {
    DesignerTestKeys();
    NewProject(15);
    const std::string target = folder_ + "/old.XJP";
    // Three bytes cannot be mistaken for a compiled file, which takes more than 1024.
    const Bytes old{1, 2, 3};
    WriteFile(target, old);

    dialogs.AnswerMessageBox(IDNO);
    Compile(target);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "文件已存在,按'Y'覆盖,按'N'取消 !");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统警告");
    EXPECT_EQ(ReadFile(target), old);

    dialogs.AnswerMessageBox(IDYES);
    Compile(target);
    // The exact size also shows that the old three bytes were replaced and not appended to.
    EXPECT_EQ(ReadFile(target).size(), 1024 + Body().size());
}

TEST_F(CompileCommandTest, AFailedWriteKeepsTheOldFile) {
    DesignerTestKeys();
    NewProject(15);
    const std::string target = folder_ + "/kept.XJP";
    const Bytes old(10, 7);
    WriteFile(target, old);
    // Files cannot grow past 512 bytes while the command runs.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The image header alone takes 1024 bytes, so the write must fail, while the ten old bytes
    // fit. The hard limit is left as it was, since an unprivileged process could not raise it
    // again.
    small.rlim_cur = 512;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, whose text
    // is the "File too large" expected below.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    dialogs.AnswerMessageBox(IDYES);
    Compile(target);
    // Limit and signal handler are restored before the first ASSERT, because a failing ASSERT
    // leaves the test at once and later tests would inherit them.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    // The first box is the overwrite question, the second reports the failed write.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, "文件写操作错误，请检查存储介质的正确性\r\n文件：" +
                                                  target + "\r\n原因：File too large");
    EXPECT_EQ(ReadFile(target), old);
}

TEST_F(CompileCommandTest, TheSameProjectAtThePinnedClockGivesTheSameFile) {
    DesignerTestKeys();
    NewProject(13);
    // Both compiles see the same time, so a clock value that reaches the image cannot make the two
    // files differ.
    vcl::SetClock([] { return EncodeDate(2026, 3, 4) + EncodeTime(10, 20, 30, 400); });
    const std::string first = folder_ + "/first.XJP", second = folder_ + "/second.XJP";
    Compile(first);
    Compile(second);
    vcl::SetClock({});
    const Bytes a = ReadFile(first);
    // Without this check two missing files would both read as empty and compare equal.
    EXPECT_EQ(a.size(), 1024 + Body().size());
    EXPECT_EQ(a, ReadFile(second));
}

TEST_F(CompileCommandTest, AnObjectWithoutARecordRefusesTheCompile) {
    DesignerTestKeys();
    NewProject(14);
    // Child counts from 0, and NewProject adds the system device, the icon library, the macro
    // device and then the page, so 3 is the page.
    auto* page = Child(Project(), 3);
    // A page of the 4096-colour form writes every child; a device on it, as a file
    // may hold, has no object record.
    auto* stray = new DeviceObjectBaseClassV0100();
    page->AppendItem(stray);
    const std::string target = folder_ + "/refused.XJP";
    Compile(target);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    // Pos counts from 1 and gives 0 when the text is absent, so this asks that the message names
    // the object.
    EXPECT_NE(dialogs.MessageBoxes()[0].Text.Pos(stray->Description), 0);
    EXPECT_NE(dialogs.MessageBoxes()[0].Text.Pos(stray->GetObjectTitle()), 0);
    EXPECT_FALSE(FileExists(AnsiString(target)));
}

// A page record holds its object count in one byte, which ends at 255; 256 would wrap to 0. The
// 256 labels pass that limit even on a page that starts empty.
TEST_F(CompileCommandTest, MoreThan255ObjectsOnAPageRefuseTheCompile) {
    DesignerTestKeys();
    NewProject(15);
    auto* page = Child(Project(), 3);
    // More than a page takes through its commands, as a file may hold.
    for (int i = 0; i < 256; ++i)
        page->AppendItem(new LabelObjectBaseClassV0100());
    const std::string target = folder_ + "/many.XJP";
    Compile(target);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_NE(dialogs.MessageBoxes()[0].Text.Pos("页面上的对象超过255个"), 0);
    EXPECT_FALSE(FileExists(AnsiString(target)));
}
