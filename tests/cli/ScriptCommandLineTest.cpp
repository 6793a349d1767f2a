// FQScript at the command line: help, version and usage without a display, the
// windowless compile, and a project named for the window.
#include "CompilesTogether.h"
#include "CompositeKeys.h"
#include "FileFixture.h"
#include "ProgramRun.h"

#include "CommandLine.h"
#include "PrjCompile.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

namespace {
using clitest::Lines;
using clitest::RunProgram;
using clitest::RunProgramBytes;
using clitest::U8;

// Most tests run FQScript as a separate process and judge it by its exit status, its two output
// streams and the files it leaves; one opens a project in this process's own window instead. The
// fixture builds a project through the form, saves it in the test folder, and hands its path to
// the run. This process and the compiles share one key file and this one Epoch, so an image built
// here by MyPrjData can be compared byte for byte with the program's. SetUp calls Keys() first,
// which puts the key file in the environment before a test needs it.
constexpr long long Epoch = 1700000000;

// The key file is made on the first call and its path is kept, so later tests in this process
// reuse the same keys.
std::string KeyFile() {
    // Static, so the folder stays for as long as the process does; it is declared before the path
    // so that it exists when the lambda below writes the keys into it.
    static const clitest::Folder folder;
    static const std::string file = [] {
        const std::string path = folder / "signing-keys";
        SigningKeySet keys;
        LoadOrCreateSigningKeys(path, keys);
        return path;
    }();
    return file;
}

// The keys of this process and of the programs it starts.
const SigningKeySet& Keys() {
    // The variable is set before ProgramSigningKeys is called, and the 1 replaces a value
    // inherited from the user's shell, so the tests work with the key file made above and not with
    // the user's own.
    setenv("M63_SIGNING_KEYS", KeyFile().c_str(), 1);
    const SigningKeySet* keys = ProgramSigningKeys();
    EXPECT_NE(keys, nullptr);
    // EXPECT_NE records a null set but does not stop the function, so there has to be something to
    // refer to; it is static because the function returns a reference.
    static SigningKeySet none{};
    return keys != nullptr ? *keys : none;
}

// Pairs the shared key file with the fixed Epoch; change either and the images the program writes
// no longer match those the tests build with Keys() and Epoch.
QProcessEnvironment CompileEnvironment() {
    return clitest::CompileEnvironment(KeyFile(), Epoch);
}

class ScriptCommandLineTest : public PrjFileTest {
protected:
    // The base fixture is set up first; Keys() is then called for its effect on the environment,
    // and its result is not used here.
    void SetUp() override {
        PrjFileTest::SetUp();
        Keys();
    }
    // A project with a key of a relay row and a script, saved under that name;
    // more changes it before the save.
    std::string SaveProject(const char* name, const char* source,
                            const std::function<void()>& more = {}) {
        // AddKey gives the index of the new key, and the script added below is expected right
        // after it, at n + 1. A change in that order would put the source into the wrong entry.
        const int n = AddKey();
        Key(n).Name = "电源";
        F()->DeviceCodeButtonClick(24); // relay 1 on
        F()->ToolButtonAddScriptClick(nullptr);
        Script(n + 1).Source = source;
        // Runs once the key and the script are both there, so a key that more adds comes third:
        // the tests below expect 脚本002 for the script and 按键003 for such a key.
        if (more)
            more();
        Save(name);
        // The tree is emptied and rebuilt after the save, so a test can call SaveProject several
        // times and have the numbering start again: bad.DSC and twice.DSC both report 脚本002.
        ResetProject(MyTree);
        BuildProjectTree(MyTree);
        return (dir / name).string();
    }
    // Both paths go in as given and no working folder is named, so callers pass full paths; an
    // output of "-" asks for the image on standard output.
    clitest::ProgramRun Compile(const std::string& project, const std::string& output) {
        return RunProgram(
            "FQScript",
            {"--compile", QString::fromStdString(project), "-o", QString::fromStdString(output)},
            CompileEnvironment());
    }
};

// The window without a display: one line that says so, not Qt's abort.
TEST(ScriptCommandLine, TheWindowWithoutADisplaySaysSoInOneLine) {
    clitest::Folder folder;
    for (const QProcessEnvironment& env : clitest::DisplaysThatAreNotThere()) {
        // p.DSC is not in the new folder, yet the expected message is still the one about the
        // display: that refusal comes before any complaint about the file.
        for (const QStringList& arguments : {QStringList{}, QStringList{"p.DSC"}}) {
            // The filter keeps the entries containing DISPLAY, which covers WAYLAND_DISPLAY too,
            // so a failure shows which display setting was in use.
            SCOPED_TRACE(env.toStringList().filter("DISPLAY").join(' ').toStdString());
            const auto run = RunProgram("FQScript", arguments, env, folder.Path);
            EXPECT_EQ(run.Exit, 1);
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Err,
                      "FQScript: no display found (DISPLAY and WAYLAND_DISPLAY unset or not "
                      "answering); --compile and --download need none\n");
        }
    }
}

TEST(ScriptCommandLine, HelpAndVersionNeedNoDisplay) {
    const auto help = RunProgram("FQScript", {"--help"});
    EXPECT_EQ(help.Exit, 0);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with"; the
    // rest of the help text may change freely.
    EXPECT_EQ(help.Out.rfind("Usage: FQScript [OPTIONS] [PROJECT.DSC]\n", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find("--compile PROJECT.DSC"), std::string::npos);
    EXPECT_EQ(help.Err, "");
    const auto version = RunProgram("FQScript", {"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out, "FQScript " M63_PROJECT_VERSION "\n");
    EXPECT_EQ(version.Err, "");
}

TEST(ScriptCommandLine, UsageErrorsExitWith2) {
    // In order: an unknown option, two projects, an output without a compile, a download together
    // with a compile, and a download together with a project.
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
        // ASSERT rather than EXPECT, because lines[1] is read next and would be out of range with
        // fewer lines. The first line, which tells the error, is left unchecked.
        ASSERT_EQ(lines.size(), 2u) << run.Err;
        EXPECT_EQ(lines[1], "Usage: FQScript [OPTIONS] [PROJECT.DSC]");
    }
}

TEST_F(ScriptCommandLineTest, CompilesTheImageOfTheImageBuilder) {
    const std::string project = SaveProject("keys.DSC", "PRINT 1");
    // SaveProject leaves an empty tree behind, so the saved file is loaded again and the expected
    // image is built from what the file holds, as the program does it.
    ASSERT_TRUE(MyPrjData.LoadProjectFile(project));
    std::vector<uint8_t> expected;
    // The time is a count of days: 1700000000 / 86400 is about 19675.926, and 25569 more, the days
    // from 1899-12-30 to 1970-01-01, gives about 45244.926. It has to be the moment the program
    // gets through Epoch.
    ASSERT_TRUE(MyPrjData.BuildDownloadImage(expected, Keys(), 25569.0 + Epoch / 86400.0));
    const std::string image = (dir / "out.PDC").string();
    // The first run creates the image and the second finds it there; both must exit with 0 and
    // leave the same bytes.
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
    // The size goes in as the length of the whole file and comes back as the length of the decoded
    // body, which then lies at the front of the same buffer. The vector itself keeps its full
    // length.
    uint32_t size = static_cast<uint32_t>(file.size());
    ASSERT_TRUE(DecodeDownloadFile(file.data(), size, Keys()));
    std::vector<uint8_t> body;
    ASSERT_TRUE(MyPrjData.BuildDownloadBody(body, AnsiString(image)));
    // Compared before the bytes, since std::equal walks the length of body and takes it on trust
    // that the other range is as long.
    ASSERT_EQ(size, body.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), file.begin()));
}

TEST_F(ScriptCommandLineTest, WithoutOutputTheImageGoesBesideTheProject) {
    const std::string project = SaveProject("beside.DSC", "PRINT 1");
    // The project is named relative to the working folder, while the path printed is expected in
    // full.
    const auto run =
        RunProgram("FQScript", {"--compile", "beside.DSC"}, CompileEnvironment(), dir.string());
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, (dir / "beside.PDC").string() + "\n");
    EXPECT_TRUE(fs::exists(dir / "beside.PDC"));
}

// The key set made for a compile is told once, with its path.
TEST_F(ScriptCommandLineTest, AKeySetMadeForACompileIsToldOnce) {
    SaveProject("keys.DSC", "PRINT 1");
    clitest::Folder settings;
    QProcessEnvironment env = clitest::NoDisplay();
    // Keys() set this variable in the test process and a child could inherit it; without it the
    // program turns to the key file under XDG_CONFIG_HOME, which is a new, empty folder here.
    env.remove("M63_SIGNING_KEYS");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(settings.Path));
    const std::string keyFile = settings.Path + "/m63/signing-keys";
    const auto first = RunProgram("FQScript", {"--compile", "keys.DSC"}, env, dir.string());
    EXPECT_EQ(first.Exit, 0) << first.Err;
    EXPECT_EQ(first.Err, "FQScript: " + keyFile +
                             ": made a new signing key set; images it signs download only with "
                             "it (keep it private, keep a copy)\n");
    // The key file exists by now, so the same command must find it and print nothing on stderr.
    const auto second = RunProgram("FQScript", {"--compile", "keys.DSC"}, env, dir.string());
    EXPECT_EQ(second.Exit, 0) << second.Err;
    EXPECT_EQ(second.Err, "");
}

// Compiles started together with no key set yet: each writes its image, all signed with
// the one set stored.
TEST_F(ScriptCommandLineTest, CompilesStartedTogetherAllWriteImagesThatDownload) {
    SaveProject("p0.DSC", "PRINT 1");
    std::vector<std::string> projects;
    // p0.DSC is already saved, so only p1 to p7 are copied from it; the list holds all eight
    // names.
    for (int i = 0; i < 8; ++i) {
        projects.push_back("p" + std::to_string(i) + ".DSC");
        if (i > 0)
            fs::copy_file(dir / "p0.DSC", dir / projects.back());
    }
    clitest::ExpectCompilesStartedTogetherAllDownload(projects, dir.string());
}

// A refused compile makes no key set and tells of none: only an image written makes one.
TEST_F(ScriptCommandLineTest, ARefusedCompileMakesNoKeySet) {
    SaveProject("p.DSC", "PRINT 1");
    // The extra key has no codes, which gives a warning; with --werror that warning is enough to
    // refuse the compile.
    SaveProject("warn.DSC", "PRINT 1", [this] { AddKey(); });
    // Five ways to be refused: the output is the project, a warning under --werror, a descriptor
    // the shell has closed with 9>&-, a place in /proc where no file can be made, and a folder
    // that does not exist.
    for (const char* script : {
             "\"$FQSCRIPT\" --compile p.DSC -o p.DSC",
             "\"$FQSCRIPT\" --compile warn.DSC --werror",
             "\"$FQSCRIPT\" --compile p.DSC -o /dev/fd/9 9>&-",
             "\"$FQSCRIPT\" --compile p.DSC -o /proc/p.PDC",
             "\"$FQSCRIPT\" --compile p.DSC -o gone/p.PDC",
         }) {
        SCOPED_TRACE(script);
        clitest::ExpectRefusedWithoutKeySet(script, dir.string());
    }
    // The warn.DSC case names no output, so its image would have gone beside the project; both
    // default names are looked for.
    EXPECT_FALSE(fs::exists(dir / "p.PDC"));
    EXPECT_FALSE(fs::exists(dir / "warn.PDC"));
}

// A run from the command line writes its outputs and, the first time, the key set: no
// settings are made, and settings already there keep their bytes and times.
TEST_F(ScriptCommandLineTest, ACommandLineRunLeavesTheSettingsAlone) {
    SaveProject("quiet.DSC", "PRINT 1");
    clitest::Folder settings;
    QProcessEnvironment env = clitest::NoDisplay();
    env.remove("M63_SIGNING_KEYS");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(settings.Path));
    env.insert("SOURCE_DATE_EPOCH", "1000000000");
    // A compile that works, two runs that only print, a usage error and a download of a file that
    // is not there, so the failing ways out are covered as well.
    const QStringList runs[] = {
        {"--compile", "quiet.DSC", "-o", "quiet.PDC"},
        {"--help"},
        {"--version"},
        {"-x"},
        {"--download", "missing.PDC"},
    };
    auto runAll = [&] {
        for (const QStringList& arguments : runs) {
            const auto run = RunProgram("FQScript", arguments, env, dir.string());
            // These runs rightly end with different statuses, so only -1 is ruled out; what
            // matters is the state of the settings folder afterwards.
            EXPECT_NE(run.Exit, -1) << arguments.join(' ').toStdString();
        }
    };
    runAll();
    EXPECT_TRUE(fs::is_regular_file(dir / "quiet.PDC"));
    std::vector<std::string> names;
    // The map is walked in the order of its keys, so the folder m63 comes before m63/signing-keys
    // and the list can be compared as it stands.
    for (const auto& entry : clitest::TreeState(settings.Path))
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"m63", "m63/signing-keys"}));
    // Settings a window left.
    const fs::path registry = fs::path(settings.Path) / "m63" / "registry";
    fs::create_directories(registry);
    for (const char* root : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"})
        std::ofstream(registry / root) << "; m63 registry\n"
                                          "[Software\\FQScript]\n"
                                          "\"Unused\"=sz:\"1\"\n";
    const std::map<std::string, std::string> before = clitest::TreeState(settings.Path);
    // Puts a gap between the two states, so that a file rewritten with equal bytes would still
    // show a later time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The key set was stored by the first round, so this round has no reason to write anything
    // under the settings folder.
    runAll();
    EXPECT_EQ(clitest::TreeState(settings.Path), before);
}

TEST_F(ScriptCommandLineTest, EachRefusalIsOneLineExit1AndNoFileChanged) {
    const std::string good = SaveProject("good.DSC", "PRINT 1");
    const std::string bad = SaveProject("bad.DSC", "PRINT 1\r\nGOTO NOWHERE");
    // Two variables are added and the second is given the first one's name, so the compile meets a
    // duplicate.
    const std::string twice = SaveProject("twice.DSC", "PRINT 1", [this] {
        F()->VarAddClick(nullptr);
        F()->VarAddClick(nullptr);
        MyTree.Variables[1].Variable->Name = MyTree.Variables[0].Variable->Name;
    });
    clitest::Bytes damaged = ReadAll(good);
    // XOR with 0xFF flips all eight bits, so the middle byte is sure to differ from what was
    // saved.
    damaged[damaged.size() / 2] ^= 0xFF;
    clitest::WriteAll(dir / "damaged.DSC", damaged);
    // An ordinary file, used below as if it were a folder: plain/out.PDC can never be created
    // under it.
    clitest::WriteAll(dir / "plain", {0});
    const std::string output = (dir / "kept.PDC").string();
    // Stands for an image from an earlier compile; a refusal must leave these three bytes as they
    // are.
    const clitest::Bytes old{4, 5, 6};
    clitest::WriteAll(output, old);
    const std::string unwritable = (dir / "plain/out.PDC").string();
    // File is the path the message has to name: the project when that is at fault, the output when
    // it cannot be written.
    const struct {
        std::string Project, Output, File, Message;
    } cases[] = {
        {bad, output, bad, U8(u8"script 脚本002 line 2: Wrong label name: NOWHERE")},
        {twice, output, twice, U8(u8"script 脚本002: 变量无效 : Var0000")},
        {(dir / "damaged.DSC").string(), output, (dir / "damaged.DSC").string(),
         U8(u8"非法的工程文件")},
        {(dir / "none.DSC").string(), output, (dir / "none.DSC").string(), U8(u8"文件不存在 !")},
        {dir.string(), output, dir.string(), U8(u8"这是文件夹，不是文件")},
        {good, unwritable, unwritable, U8(u8"文件写操作错误，请检查存储介质的正确性")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Project + " " + c.Output);
        const auto run = Compile(c.Project, c.Output);
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Out, "");
        const auto lines = Lines(run.Err);
        ASSERT_EQ(lines.size(), 1u) << run.Err;
        // Only the beginning of the line is compared, so the program may add a reason after the
        // message.
        EXPECT_EQ(lines[0].rfind("FQScript: " + c.File + ": " + c.Message, 0), 0u) << run.Err;
        EXPECT_EQ(ReadAll(output), old);
        // exists gives false, not an exception, when a part of the path is a file and not a
        // folder.
        EXPECT_FALSE(fs::exists(unwritable));
    }
}

// A key file whose numbers all agree but one of whose script-tool keys has a p or q that
// is no prime: what it signs would not open with its check keys, so the compile is refused
// with the key file named and the reason, not left for the download to blame the image.
TEST_F(ScriptCommandLineTest, AKeyFileWhoseSignaturesWouldNotOpenIsRefusedByName) {
    const std::string project = SaveProject("keys.DSC", "PRINT 1");
    const std::string output = (dir / "keys.PDC").string();
    for (CompositeFactor which : {CompositeFactor::P, CompositeFactor::Q}) {
        const bool p = which == CompositeFactor::P;
        SCOPED_TRACE(p ? "p composite" : "q composite");
        const std::string keyFile = (dir / (p ? "composite-p-keys" : "composite-q-keys")).string();
        // The bytes written are kept so that the end of the loop can show that the refused compile
        // did not replace or repair the key file.
        const clitest::Bytes bytes =
            clitest::WriteKeyFileWithCompositePrime(keyFile, clitest::KeyUser::ScriptTool, which);
        // Run in the folder with a relative name, so the message shows keys.DSC as typed, but the
        // key file by its full path.
        const auto run = RunProgram("FQScript", {"--compile", "keys.DSC", "-o", "keys.PDC"},
                                    clitest::CompileEnvironment(keyFile, Epoch), dir.string());
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "FQScript: keys.DSC: " + U8(u8"签名密钥文件无效：") + keyFile +
                               clitest::NotOpeningReason() + "\n");
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(ReadAll(keyFile), bytes);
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
    // The four characters after the warning are the three digits of the key's number and the
    // newline, as in 按键003; a longer text or a second warning would fail here.
    EXPECT_EQ(run.Err.size(), warning.size() + 4) << run.Err;
    EXPECT_TRUE(fs::exists(image));
}

// The project, named through any path or link, or by default when its own name
// has the image's extension, is never the output.
TEST_F(ScriptCommandLineTest, TheProjectItselfIsNeverTheOutput) {
    const std::string project = SaveProject("p.DSC", "PRINT 1");
    const std::string image = (dir / "p.PDC").string();
    // p.PDC now holds a project. Compiled without -o, its default output has the same name, which
    // is the last case below.
    fs::copy_file(project, image);
    // The link's target is relative and is resolved from the folder of the link, so it leads to
    // the project saved above.
    fs::create_symlink("p.DSC", dir / "link.PDC");
    const clitest::Bytes bytes = ReadAll(project);
    // Shown is the output as the message names it: the path as it was given, not the file it leads
    // to. An empty Output leaves out -o.
    const struct {
        std::string Project, Output, Shown;
    } cases[] = {
        {project, project, project},
        {project, (dir / "link.PDC").string(), (dir / "link.PDC").string()},
        {project, (dir / "./p.DSC").string(), (dir / "./p.DSC").string()},
        {image, "", image},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Project + " -o " + c.Output);
        QStringList arguments{"--compile", QString::fromStdString(c.Project)};
        if (!c.Output.empty())
            arguments << "-o" << QString::fromStdString(c.Output);
        const auto run = RunProgram("FQScript", arguments, CompileEnvironment());
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Err, "FQScript: " + c.Shown +
                               ": the output is the project file itself; nothing written\n");
        EXPECT_EQ(ReadAll(project), bytes);
        EXPECT_EQ(ReadAll(image), bytes);
    }
}

// A compile that warns: --werror refuses it with nothing written, --quiet keeps the
// warnings back; the code lost beyond the image's end is such a warning.
TEST_F(ScriptCommandLineTest, WarningsUnderWerrorAndQuiet) {
    // Fills one code row with serial text. Rows 0 and 1 are marked fixed and later ones used.
    auto setRow = [](BtnDef& k, int i, const std::string& content) {
        CodeDef& row = k.CodeRows[i];
        // The count grows only when a free row is taken, so this has to be tested before RowState
        // is overwritten; filling the same row again does not count it twice.
        if (i >= 2 && row.RowState == StateFree)
            ++k.RowCount;
        row.RowState = i < 2 ? StateFixed : StateUsed;
        row.RowKind = KindSerialCode;
        // What the file keeps of a serial row.
        row.Content = content;
        row.KeptSerial = content;
    };
    // Gives n bytes as hex text of three characters each: serial(2) is "AB AB ".
    auto serial = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "AB ";
        return text;
    };
    const std::string lost = SaveProject("lost.DSC", "PRINT 1", [&] {
        // Eight keys of 32 KB: the last is beyond the image's end.
        for (int key = 0; key < 8; ++key) {
            BtnDef& k = Key(AddKey());
            k.Name = "big";
            // Each row is reckoned as its bytes plus 5. From 32763, 125 full rows of 255 + 5 = 260
            // leave 263, which is split into 131 and 132, so the last two rows hold 126 and 127
            // bytes.
            uint32_t length = 32768 - 5;
            int row = 2;
            // Stopping at 520 or below leaves 261 to 520 for the last two rows, so neither needs
            // more than 255 bytes and neither comes out empty.
            while (length > 520) {
                setRow(k, row++, serial(255));
                length -= 260;
            }
            const int first = static_cast<int>(length / 2);
            setRow(k, row++, serial(first - 5));
            setRow(k, row++, serial(static_cast<int>(length) - first - 5));
        }
    });
    const std::string empty = SaveProject("empty.DSC", "PRINT 1", [this] { AddKey(); });
    const struct {
        std::string Project, Warning;
    } cases[] = {
        {lost, U8(u8"编译形成的代码超出范围，超出部分丢失")},
        {empty, U8(u8"发现空的控制码：按键003")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Project);
        const std::string image = (dir / "out.PDC").string();
        const std::string warning = "FQScript: " + c.Project + ": " + c.Warning;
        auto run = Compile(c.Project, image);
        EXPECT_EQ(run.Exit, 0);
        EXPECT_EQ(run.Err, warning + "\n");
        // remove returns true only if there was a file, so this proves the image was written and
        // also clears the way for the next run, which uses the same path.
        EXPECT_TRUE(fs::remove(image));
        run = RunProgram("FQScript",
                         {"--compile", QString::fromStdString(c.Project), "-o",
                          QString::fromStdString(image), "--quiet"},
                         CompileEnvironment());
        EXPECT_EQ(run.Exit, 0);
        EXPECT_EQ(run.Out, image + "\n");
        EXPECT_EQ(run.Err, "");
        EXPECT_TRUE(fs::remove(image));
        // The warning is still printed under --werror, followed by the line that refuses; the
        // image removed above must not come back.
        run = RunProgram("FQScript",
                         {"--compile", QString::fromStdString(c.Project), "-o",
                          QString::fromStdString(image), "--werror"},
                         CompileEnvironment());
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, warning + "\nFQScript: " + c.Project +
                               ": warnings are errors (--werror); nothing written\n");
        EXPECT_FALSE(fs::exists(image));
    }
}

// The image on standard output, as the file holds it.
TEST_F(ScriptCommandLineTest, TheImageGoesToStandardOutput) {
    const std::string project = SaveProject("keys.DSC", "PRINT 1");
    const std::string image = (dir / "keys.PDC").string();
    // The file is the reference for the comparison below, so the test stops here if it could not
    // be made.
    ASSERT_EQ(Compile(project, image).Exit, 0);
    const auto run = Compile(project, "-");
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // The whole of standard output is compared, so a printed path or one extra newline would fail:
    // with "-" only the image goes there.
    EXPECT_EQ(clitest::Bytes(run.Out.begin(), run.Out.end()), ReadAll(image));
}

// The shell's stdout named as the output is written through: two runs into one
// redirection hold both images. A path that cannot be printed leaves the old image.
TEST_F(ScriptCommandLineTest, TheShellsStdoutIsWrittenThroughAndAFailedPrintChangesNothing) {
    const std::string project = SaveProject("keys.DSC", "PRINT 1");
    ASSERT_TRUE(MyPrjData.LoadProjectFile(project));
    std::vector<uint8_t> image;
    ASSERT_TRUE(MyPrjData.BuildDownloadImage(image, Keys(), 25569.0 + Epoch / 86400.0));
    // Both runs inherit the one file the shell opened. If the second truncated or replaced it,
    // only one image would be left; && makes the status written after them cover both runs.
    auto run = clitest::RunShell(R"({ "$FQSCRIPT" --compile keys.DSC -o /dev/stdout &&
                                      "$FQSCRIPT" --compile keys.DSC -o /dev/stdout;
                                      echo $? > status; } > both.bin)",
                                 CompileEnvironment(), dir.string());
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(clitest::ReadAll(dir / "status"), (clitest::Bytes{'0', '\n'}));
    // Nothing but the two images may be in the file, so no path is printed when the output is the
    // shell's stdout.
    clitest::Bytes both = image;
    both.insert(both.end(), image.begin(), image.end());
    EXPECT_EQ(clitest::ReadAll(dir / "both.bin"), both);

    const clitest::Bytes old = {1, 2, 3};
    clitest::WriteAll(dir / "old.PDC", old);
    // Writes to /dev/full fail as on a full disk. Here the image goes to old.PDC and only its
    // printed path meets the error, which must be enough to give status 1 and keep the old bytes.
    run = clitest::RunShell(R"("$FQSCRIPT" --compile keys.DSC -o old.PDC > /dev/full;
                               echo $? > status)",
                            CompileEnvironment(), dir.string());
    EXPECT_EQ(clitest::ReadAll(dir / "status"), (clitest::Bytes{'1', '\n'}));
    EXPECT_EQ(clitest::ReadAll(dir / "old.PDC"), old);
    // The error names "-", the standard output that failed, and not old.PDC.
    EXPECT_EQ(run.Err, U8(u8"FQScript: -: 文件写操作错误，请检查存储介质的正确性 文件：- "
                          u8"原因：磁盘已满\n"));
}

TEST_F(ScriptCommandLineTest, AFileNamedForTheWindowOpensInIt) {
    const std::string project = SaveProject("named.DSC", "PRINT 1");
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so it is changed only for the call and put
    // back before the checks. The name must be resolved during the call, as the full path is
    // expected afterwards.
    fs::current_path(dir);
    OpenCommandLineProject("named.DSC");
    fs::current_path(before);
    // Keeps the event loop running until the project is open or the wait runs out, so the opening
    // may finish after the call has returned.
    QTRY_VERIFY(MyTree.WriteFileName == AnsiString(project));
    EXPECT_NE(F()->Caption().Pos(AnsiString(project)), 0);
    bool shown = false;
    // Looks for the key SaveProject named, which shows that the tree was filled from the file and
    // not merely that the caption changed.
    for (int i = 0; i < Nodes(); ++i)
        shown = shown || NodeText(i) == "电源";
    EXPECT_TRUE(shown);
    EXPECT_EQ(Boxes(), 0);
}
// A project named with a dash is a file after "--" or as an option's value.
TEST_F(ScriptCommandLineTest, ADashedNameIsAFileAfterDoubleDash) {
    SaveProject("-p.DSC", "PRINT 1");
    // The first case takes the default image name, which begins with a dash too; in the second, -o
    // takes the next word as its value although it looks like an option.
    const struct {
        QStringList Arguments;
        const char* Image;
    } cases[] = {
        {{"--compile", "--", "-p.DSC"}, "-p.PDC"},
        {{"--compile=-p.DSC", "-o", "-x.PDC"}, "-x.PDC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const auto run = RunProgram("FQScript", c.Arguments, CompileEnvironment(), dir.string());
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Out, (dir / c.Image).string() + "\n");
        EXPECT_TRUE(fs::is_regular_file(dir / c.Image));
    }
}

// A file name is bytes: invalid UTF-8, a character GBK lacks, a backslash, in and out.
TEST_F(ScriptCommandLineTest, FileNamesAreBytesInAndOut) {
    const std::string plain = SaveProject("p.DSC", "PRINT 1");
    ASSERT_EQ(Compile(plain, (dir / "p.PDC").string()).Exit, 0);
    const clitest::Bytes expected = ReadAll(dir / "p.PDC");
    fs::remove(dir / "p.PDC");
    // Image is the file expected in the folder. With an empty Output it is the project's name with
    // only the extension changed, its other bytes kept.
    const struct {
        std::string Project, Output, Image;
    } cases[] = {
        {"bad\xFF\xFE.DSC", "o\xFF.PDC", "o\xFF.PDC"},
        {"bad\xFF\xFE.DSC", "", "bad\xFF\xFE.PDC"},
        {"\xF0\x9F\x98\x80.DSC", "", "\xF0\x9F\x98\x80.PDC"},
        {"a\\b.DSC", "\xE5\xB7\xA5\xF0\x9F\x98\x80.PDC", "\xE5\xB7\xA5\xF0\x9F\x98\x80.PDC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Project + " -o " + c.Output);
        // The same project is moved from name to name, so the bytes in expected hold for every
        // case: the file's name must not affect the image.
        fs::rename(plain, dir / c.Project);
        std::vector<std::string> arguments{"--compile", c.Project};
        if (!c.Output.empty())
            arguments.insert(arguments.end(), {"-o", c.Output});
        // The arguments go as plain byte strings, because a QString holds Unicode text and could
        // not carry a lone \xFF through unchanged.
        const auto run = RunProgramBytes("FQScript", arguments, CompileEnvironment(), dir.string());
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Out, (dir / c.Image).string() + "\n");
        EXPECT_EQ(ReadAll(dir / c.Image), expected);
        std::vector<std::string> names{c.Image, c.Project};
        std::sort(names.begin(), names.end());
        // The folder must hold the project and the image and nothing else, so a temporary file
        // left behind or a name written in altered form would show.
        EXPECT_EQ(clitest::Names(dir.string()), names);
        fs::remove(dir / c.Image);
        // Gives the project its plain name back, since the next case renames it from there.
        fs::rename(dir / c.Project, plain);
    }
}

// A name's bytes that are no UTF-8 are shown as \xFF, never raw.
TEST_F(ScriptCommandLineTest, AMessageShowsANamesBytesReadably) {
    const auto run = RunProgramBytes("FQScript", {"--compile", "none\xFF\x1B.DSC"},
                                     CompileEnvironment(), dir.string());
    EXPECT_EQ(run.Exit, 1);
    // The byte FF is shown as the four characters \xFF, and the control byte 1B, which a terminal
    // would act on, as a question mark.
    EXPECT_EQ(run.Err, "FQScript: none\\xFF?.DSC: " + U8(u8"文件不存在 !") + "\n");
}

// Under a GB18030 locale a GB18030 name is the same bytes, not the locale's reading of them.
TEST_F(ScriptCommandLineTest, AGb18030NameUnderAGb18030Locale) {
    const std::string locales = clitest::Gb18030Locales();
    if (locales.empty())
        GTEST_SKIP() << "the zh_CN.GB18030 locale cannot be made here";
    // 工程 and U+0080, a four-byte character of GB18030.
    const std::string name = "\xB9\xA4\xB3\xCC\x81\x30\x81\x30";
    // The project is saved under an ASCII name and then renamed, so the GB18030 bytes reach only
    // the file system and the program's argument.
    fs::rename(SaveProject("p.DSC", "PRINT 1"), dir / (name + ".DSC"));
    QProcessEnvironment env = CompileEnvironment();
    // LOCPATH tells the C library where to find the locale made for this test, and LC_ALL outranks
    // the other locale variables, so the child really runs under GB18030.
    env.insert("LOCPATH", QString::fromStdString(locales));
    env.insert("LC_ALL", "zh_CN.GB18030");
    const auto run = RunProgramBytes("FQScript", {"--compile", name + ".DSC"}, env, dir.string());
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, (dir / (name + ".PDC")).string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(dir / (name + ".PDC")));
}
} // namespace
