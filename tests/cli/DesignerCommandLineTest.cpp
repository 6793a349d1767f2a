// m63 at the command line: help, version and usage without a display, the
// windowless compile, and a project named for the window.
#include "ImageFixture.h"
#include "ProgramRun.h"

#include "Classes.h"
#include "CommandLine.h"
#include "ProjectFile.h"
#include "ProjectImage.h"
#include "ProtectionHeader.h"
#include "SysUtils.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {
using clitest::Lines;
using clitest::ReadAll;
using clitest::RunProgram;
using clitest::U8;

constexpr long long Epoch = 1700000000;

QProcessEnvironment CompileEnvironment(const char* keyFile = nullptr) {
    return clitest::CompileEnvironment(keyFile ? keyFile : TestKeyFilePath(), Epoch);
}

class DesignerCommandLineTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        DesignerTestKeys();
    }
    // A project as the new-project command makes it, saved under that name.
    std::string SaveProject(uint16_t model, const std::string& name) {
        NewProject(model);
        const std::string path = folder / name;
        EXPECT_TRUE(SaveProjectFile(Project(), AnsiString(path)));
        CloseProject();
        return path;
    }
    // The image the compile command builds in this process for that project file.
    clitest::Bytes ImageInProcess(const std::string& path) {
        MainForm->OpenProjectFile(AnsiString(path));
        EXPECT_NE(Project(), nullptr);
        TMemoryStream image;
        const TDateTime when = 25569.0 + static_cast<double>(Epoch) / 86400.0;
        EXPECT_GT(BuildProjectImage(Project(), &image, DesignerTestKeys(), when), 0u);
        CloseProject();
        const auto* p = static_cast<const uint8_t*>(image.Memory());
        return clitest::Bytes(p, p + image.Size());
    }
    // The one stderr line of a refused compile, starting with the message.
    static void ExpectRefusal(const clitest::ProgramRun& run, const std::string& file,
                              const std::string& message) {
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Out, "");
        const auto lines = Lines(run.Err);
        ASSERT_EQ(lines.size(), 1u) << run.Err;
        EXPECT_EQ(lines[0].rfind("m63: " + file + ": " + message, 0), 0u) << run.Err;
    }
    clitest::Folder folder;
};

TEST(DesignerCommandLine, HelpAndVersionNeedNoDisplay) {
    for (const char* option : {"--help", "-h"}) {
        const auto run = RunProgram("m63", {option});
        EXPECT_EQ(run.Exit, 0) << option;
        EXPECT_EQ(run.Out.rfind("Usage: m63 [OPTIONS] [PROJECT.MFP]\n", 0), 0u) << run.Out;
        for (const char* named : {"--compile", "--output", "--download", "--device"})
            EXPECT_NE(run.Out.find(named), std::string::npos) << named;
        EXPECT_EQ(run.Err, "");
    }
    for (const char* option : {"--version", "-v"}) {
        const auto run = RunProgram("m63", {option});
        EXPECT_EQ(run.Exit, 0);
        EXPECT_EQ(run.Out, "m63 " M63_PROJECT_VERSION "\n");
        EXPECT_EQ(run.Err, "");
    }
}

TEST(DesignerCommandLine, UsageErrorsExitWith2AndOpenNoWindow) {
    clitest::Folder folder;
    const QStringList cases[] = {
        {"--bogus"},
        {"a.MFP", "b.MFP"},
        {"-o", "x.XJP"},
        {"--device", "/tmp"},
        {"--compile", "a.MFP", "--download", "b.XJP"},
        {"--compile", "a.MFP", "c.MFP"},
        {"--compile"},
        {"--compile", "a.MFP", "-o", "x.XJP", "-o", "y.XJP"},
    };
    for (const QStringList& arguments : cases) {
        // Without a display, a window would end the program with Qt's abort instead.
        const auto run = RunProgram("m63", arguments, clitest::NoDisplay(), folder.Path);
        EXPECT_EQ(run.Exit, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.Out, "");
        const auto lines = Lines(run.Err);
        ASSERT_EQ(lines.size(), 2u) << run.Err;
        EXPECT_EQ(lines[0].rfind("m63: ", 0), 0u);
        EXPECT_EQ(lines[1], "Usage: m63 [OPTIONS] [PROJECT.MFP]");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path));
}

TEST(DesignerCommandLine, ThePlatformIsXcbWhereWaylandAndX11AreBothFound) {
    const struct {
        const char *Chosen, *Wayland, *X11;
        bool Windowless;
        const char* Platform;
    } cases[] = {
        {nullptr, "wayland-0", ":0", false, "xcb"},
        {"wayland", "wayland-0", ":0", false, "wayland"},
        {nullptr, "wayland-0", nullptr, false, nullptr},
        {nullptr, nullptr, ":0", false, nullptr},
        {"xcb", nullptr, ":0", true, "offscreen"},
        {nullptr, nullptr, nullptr, true, "offscreen"},
    };
    auto put = [](const char* name, const char* value) {
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    };
    const char* const names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names)
        saved.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name))
                                          : std::nullopt);
    for (const auto& c : cases) {
        put("QT_QPA_PLATFORM", c.Chosen);
        put("WAYLAND_DISPLAY", c.Wayland);
        put("DISPLAY", c.X11);
        vcl::ChooseQtPlatform(c.Windowless);
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        EXPECT_EQ(platform != nullptr ? std::string(platform) : "(unset)",
                  c.Platform != nullptr ? c.Platform : "(unset)");
    }
    for (size_t i = 0; i < saved.size(); ++i)
        put(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

TEST_F(DesignerCommandLineTest, CompilesTheImageTheCompileCommandBuilds) {
    for (uint16_t model : {15, 14, 13}) {
        SCOPED_TRACE(model);
        const std::string project = SaveProject(model, "Panel" + std::to_string(model) + ".MFP");
        const clitest::Bytes expected = ImageInProcess(project);
        const std::string image = folder / "out.XJP";
        // A second compile of the same project gives the same bytes, and replaces the
        // first file as a compiler does.
        for (int time = 0; time < (model == 15 ? 2 : 1); ++time) {
            const auto run = RunProgram(
                "m63",
                {"--compile", QString::fromStdString(project), "-o", QString::fromStdString(image)},
                CompileEnvironment());
            EXPECT_EQ(run.Exit, 0) << run.Err;
            EXPECT_EQ(run.Out, image + "\n");
            EXPECT_EQ(run.Err, "");
            EXPECT_EQ(ReadAll(image), expected);
        }
        // The image opens with the keys and holds a whole body.
        clitest::Bytes file = ReadAll(image);
        uint32_t size = static_cast<uint32_t>(file.size());
        DecodeDownloadFile(file.data(), size, DesignerTestKeys());
        ASSERT_EQ(size + 1024, file.size());
        EXPECT_TRUE(WalkImageBody(Bytes(file.begin(), file.begin() + size)));
    }
}

TEST_F(DesignerCommandLineTest, WithoutOutputWritesWhereTheCompileDialogProposes) {
    NewProject(15);
    const AnsiString itemName = Project()->ItemName;
    CloseProject();
    const std::string project = SaveProject(15, "proj.MFP");
    clitest::Folder settings;
    QProcessEnvironment env = CompileEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(settings.Path));
    // Relative to the current folder.
    const auto run = RunProgram("m63", {"--compile", "proj.MFP"}, env, folder.Path);
    const std::string image = folder / (itemName.str() + ".XJP");
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, image + "\n");
    EXPECT_EQ(ReadAll(image), ImageInProcess(project));
    // The compile leaves the window's list of recent projects as it was.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(settings.Path)) {
        if (!entry.is_regular_file())
            continue;
        const clitest::Bytes bytes = ReadAll(entry.path());
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), project.begin(), project.end()),
                  bytes.end())
            << entry.path();
    }
}

TEST_F(DesignerCommandLineTest, EachRefusalIsOneLineExit1AndNoFileChanged) {
    const std::string project = SaveProject(15, "good.MFP");
    const std::string output = folder / "kept.XJP";
    const clitest::Bytes old{1, 2, 3};
    clitest::WriteAll(output, old);
    clitest::Bytes damaged = ReadAll(project);
    damaged.resize(damaged.size() - 10);
    const std::string broken = folder / "broken.MFP";
    clitest::WriteAll(broken, damaged);
    const std::string keys = folder / "keys";
    const clitest::Bytes garbage(100, 0x5A);
    clitest::WriteAll(keys, garbage);
    clitest::WriteAll(folder / "plain", {0});

    struct Case {
        const char* What;
        std::string Project, Output, File;
        std::string Message;
        const char* KeyFile;
    } cases[] = {
        {"damaged", broken, output, broken, U8(u8"由于文件被损坏，不能打开该文件：") + broken,
         nullptr},
        {"missing", folder / "none.MFP", output, folder / "none.MFP", U8(u8"文件不存在 !"),
         nullptr},
        {"unwritable folder", project, folder / "plain/out.XJP", folder / "plain/out.XJP",
         U8(u8"文件写操作错误，请检查存储介质的正确性 文件：") + (folder / "plain/out.XJP") +
             U8(u8" 原因：文件夹不存在"),
         nullptr},
        {"key file", project, output, project, U8(u8"签名密钥文件无效：") + keys, keys.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const auto run = RunProgram("m63",
                                    {"--compile", QString::fromStdString(c.Project), "--output",
                                     QString::fromStdString(c.Output)},
                                    CompileEnvironment(c.KeyFile));
        ExpectRefusal(run, c.File, c.Message);
        EXPECT_EQ(ReadAll(output), old);
        EXPECT_FALSE(std::filesystem::exists(folder / "plain/out.XJP"));
    }
    EXPECT_EQ(ReadAll(keys), garbage);
}

TEST_F(DesignerCommandLineTest, ANonNumericSourceDateEpochIsRefused) {
    const std::string project = SaveProject(15, "good.MFP");
    QProcessEnvironment env = CompileEnvironment();
    env.insert("SOURCE_DATE_EPOCH", "yesterday");
    const auto run =
        RunProgram("m63", {"--compile", QString::fromStdString(project)}, env, folder.Path);
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "m63: SOURCE_DATE_EPOCH: not a time in seconds since 1970: yesterday\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path),
                            std::filesystem::directory_iterator()),
              1);
}

// The window-mode path: the open waits for the running loop, then the window
// shows the project as after 打开工程.
TEST_F(DesignerCommandLineTest, AFileNamedForTheWindowOpensInIt) {
    const std::string project = SaveProject(15, "named.MFP");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path);
    OpenCommandLineProject("named.MFP");
    std::filesystem::current_path(before);
    EXPECT_EQ(Project(), nullptr);
    QTRY_VERIFY(Project() != nullptr);
    EXPECT_EQ(Project()->FileName, AnsiString(project));
    EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle() + " - " + AnsiString(project));
    ASSERT_GT(MainForm->TreeView2->Items()->Count(), 0);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(DesignerCommandLineTest, AMissingFileLeavesTheWindowEmptyAfterItsBox) {
    OpenCommandLineProject(folder / "none.MFP");
    QTRY_COMPARE(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "文件不存在 !");
    EXPECT_EQ(Project(), nullptr);
    EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle());
}
} // namespace
