// FQScript at the command line: help, version and usage without a display, the
// windowless compile, and a project named for the window.
#include "FileFixture.h"
#include "ProgramRun.h"

#include "CommandLine.h"
#include "PrjCompile.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"

#include <QTest>

#include <functional>

namespace {
using clitest::Lines;
using clitest::RunProgram;
using clitest::U8;

constexpr long long Epoch = 1700000000;

std::string KeyFile() {
    static const clitest::Folder folder;
    return folder / "signing-keys";
}

// The keys of this process and of the programs it starts.
const SigningKeySet& Keys() {
    setenv("M63_SIGNING_KEYS", KeyFile().c_str(), 1);
    const SigningKeySet* keys = ProgramSigningKeys();
    EXPECT_NE(keys, nullptr);
    static SigningKeySet none{};
    return keys != nullptr ? *keys : none;
}

QProcessEnvironment CompileEnvironment() {
    return clitest::CompileEnvironment(KeyFile(), Epoch);
}

class ScriptCommandLineTest : public PrjFileTest {
protected:
    void SetUp() override {
        PrjFileTest::SetUp();
        Keys();
    }
    // A project with a key of a relay row and a script, saved under that name;
    // more changes it before the save.
    std::string SaveProject(const char* name, const char* source,
                            const std::function<void()>& more = {}) {
        const int n = AddKey();
        Key(n).Name = "电源";
        F()->DeviceCodeButtonClick(24); // relay 1 on
        F()->ToolButtonAddScriptClick(nullptr);
        Script(n + 1).Source = source;
        if (more)
            more();
        Save(name);
        ResetProject(MyTree);
        BuildProjectTree(MyTree);
        return (dir / name).string();
    }
    clitest::ProgramRun Compile(const std::string& project, const std::string& output) {
        return RunProgram(
            "FQScript",
            {"--compile", QString::fromStdString(project), "-o", QString::fromStdString(output)},
            CompileEnvironment());
    }
};

TEST(ScriptCommandLine, HelpAndVersionNeedNoDisplay) {
    const auto help = RunProgram("FQScript", {"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_EQ(help.Out.rfind("Usage: FQScript [OPTIONS] [PROJECT.DSC]\n", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find("--compile PROJECT.DSC"), std::string::npos);
    EXPECT_EQ(help.Err, "");
    const auto version = RunProgram("FQScript", {"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out, "FQScript " M63_PROJECT_VERSION "\n");
    EXPECT_EQ(version.Err, "");
}

TEST(ScriptCommandLine, UsageErrorsExitWith2) {
    const QStringList cases[] = {
        {"-x"},
        {"a.DSC", "b.DSC"},
        {"--output", "x.PDC", "a.DSC"},
        {"--download", "x.PDC", "--compile", "a.DSC"},
        {"--download", "x.PDC", "a.DSC"},
    };
    for (const QStringList& arguments : cases) {
        const auto run = RunProgram("FQScript", arguments);
        EXPECT_EQ(run.Exit, 2) << arguments.join(' ').toStdString();
        const auto lines = Lines(run.Err);
        ASSERT_EQ(lines.size(), 2u) << run.Err;
        EXPECT_EQ(lines[1], "Usage: FQScript [OPTIONS] [PROJECT.DSC]");
    }
}

TEST_F(ScriptCommandLineTest, CompilesTheImageOfTheImageBuilder) {
    const std::string project = SaveProject("keys.DSC", "PRINT 1");
    ASSERT_TRUE(MyPrjData.LoadProjectFile(project));
    std::vector<uint8_t> expected;
    ASSERT_TRUE(MyPrjData.BuildDownloadImage(expected, Keys(), 25569.0 + Epoch / 86400.0));
    const std::string image = (dir / "out.PDC").string();
    for (int time = 0; time < 2; ++time) {
        const auto run = Compile(project, image);
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Out, image + "\n");
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(ReadAll(image), expected);
    }
    // The program's reader of images opens the header with the check keys and finds
    // the body the compile builds.
    clitest::Bytes file = ReadAll(image);
    uint32_t size = static_cast<uint32_t>(file.size());
    ASSERT_TRUE(DecodeDownloadFile(file.data(), size, Keys()));
    std::vector<uint8_t> body;
    ASSERT_TRUE(MyPrjData.BuildDownloadBody(body, AnsiString(image)));
    ASSERT_EQ(size, body.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), file.begin()));
}

TEST_F(ScriptCommandLineTest, WithoutOutputTheImageGoesBesideTheProject) {
    const std::string project = SaveProject("beside.DSC", "PRINT 1");
    const auto run =
        RunProgram("FQScript", {"--compile", "beside.DSC"}, CompileEnvironment(), dir.string());
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, (dir / "beside.PDC").string() + "\n");
    EXPECT_TRUE(fs::exists(dir / "beside.PDC"));
}

TEST_F(ScriptCommandLineTest, EachRefusalIsOneLineExit1AndNoFileChanged) {
    const std::string good = SaveProject("good.DSC", "PRINT 1");
    const std::string bad = SaveProject("bad.DSC", "PRINT 1\r\nGOTO NOWHERE");
    const std::string twice = SaveProject("twice.DSC", "PRINT 1", [this] {
        F()->VarAddClick(nullptr);
        F()->VarAddClick(nullptr);
        MyTree.Variables[1].Variable->Name = MyTree.Variables[0].Variable->Name;
    });
    clitest::Bytes damaged = ReadAll(good);
    damaged[damaged.size() / 2] ^= 0xFF;
    clitest::WriteAll(dir / "damaged.DSC", damaged);
    clitest::WriteAll(dir / "plain", {0});
    const std::string output = (dir / "kept.PDC").string();
    const clitest::Bytes old{4, 5, 6};
    clitest::WriteAll(output, old);
    const std::string unwritable = (dir / "plain/out.PDC").string();
    const struct {
        std::string Project, Output, File, Message;
    } cases[] = {
        {bad, output, bad, U8(u8"script 脚本002 line 2: Wrong label name: NOWHERE")},
        {twice, output, twice, U8(u8"script 脚本002: 变量无效 : Var0000")},
        {(dir / "damaged.DSC").string(), output, (dir / "damaged.DSC").string(),
         U8(u8"非法的工程文件")},
        {(dir / "none.DSC").string(), output, (dir / "none.DSC").string(), ""},
        {good, unwritable, unwritable, U8(u8"文件写操作错误，请检查存储介质的正确性")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Project + " " + c.Output);
        const auto run = Compile(c.Project, c.Output);
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Out, "");
        const auto lines = Lines(run.Err);
        ASSERT_EQ(lines.size(), 1u) << run.Err;
        EXPECT_EQ(lines[0].rfind("FQScript: " + c.File + ": " + c.Message, 0), 0u) << run.Err;
        EXPECT_EQ(ReadAll(output), old);
        EXPECT_FALSE(fs::exists(unwritable));
    }
}

TEST_F(ScriptCommandLineTest, CompileWarningsAreLinesOfAWrittenImage) {
    const std::string project = SaveProject("empty.DSC", "PRINT 1", [this] { AddKey(); });
    const std::string image = (dir / "empty.PDC").string();
    const auto run = Compile(project, image);
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, image + "\n");
    // The warning names the key without codes ("按键" and its number).
    const std::string warning = "FQScript: " + project + ": " + U8(u8"发现空的控制码：按键");
    EXPECT_EQ(run.Err.rfind(warning, 0), 0u) << run.Err;
    EXPECT_EQ(run.Err.size(), warning.size() + 4) << run.Err;
    EXPECT_TRUE(fs::exists(image));
}

TEST_F(ScriptCommandLineTest, AFileNamedForTheWindowOpensInIt) {
    const std::string project = SaveProject("named.DSC", "PRINT 1");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    OpenCommandLineProject("named.DSC");
    fs::current_path(before);
    QTRY_VERIFY(MyTree.WriteFileName == AnsiString(project));
    EXPECT_NE(F()->Caption().Pos(AnsiString(project)), 0);
    bool shown = false;
    for (int i = 0; i < Nodes(); ++i)
        shown = shown || NodeText(i) == "电源";
    EXPECT_TRUE(shown);
    EXPECT_EQ(Boxes(), 0);
}
} // namespace
