// m63 at the command line: help, version and usage without a display, the
// windowless compile, and a project named for the window.
#include "CompilesTogether.h"
#include "CompositeKeys.h"
#include "ImageFixture.h"
#include "ProgramRun.h"

#include "Classes.h"
#include "CommandLine.h"
#include "CompileCommand.h"
#include "Gbk.h"
#include "BatchCode.h"
#include "ProjectFile.h"
#include "ProjectImage.h"
#include "ProtectionHeader.h"
#include "SysUtils.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {
using clitest::Lines;
using clitest::Names;
using clitest::ReadAll;
using clitest::RunProgram;
using clitest::RunProgramBytes;
using clitest::U8;

// Most tests here start m63 as a child process in a temporary folder and check its exit status,
// both output streams and the files left behind. The fixture saves projects with the designer code
// linked into the test, and ImageInProcess builds the expected image from the same file, keys and
// time, so that a child's image can be compared byte for byte. Tests about making a key set drop
// the key variable and point the settings folder at an empty one. The parser, the platform choice
// and the window are called directly in this process.
constexpr long long Epoch = 1700000000;

QProcessEnvironment CompileEnvironment(const char* keyFile = nullptr) {
    // Null stands for the tests' own key file, so case tables can leave the key file out. The
    // fixed time makes an image depend on nothing but project and keys.
    return clitest::CompileEnvironment(keyFile ? keyFile : TestKeyFilePath(), Epoch);
}

// The helpers open a project in this process and close it before they return. The open project is
// one shared state, so a helper that left it open would show up in the next one and in the window
// tests.
class DesignerCommandLineTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        DesignerTestKeys();
    }
    // A project as the new-project command makes it, saved under that name.
    std::string SaveProject(uint16_t model, const std::string& name) {
        // The path comes back even when the save failed: EXPECT_TRUE records the failure and goes
        // on, and the compile that follows then fails as well.
        NewProject(model);
        const std::string path = folder / name;
        EXPECT_TRUE(SaveProjectFile(Project(), AnsiString(path)));
        CloseProject();
        return path;
    }
    // A project whose image leaves a code out: its compile warns.
    std::string SaveProjectThatWarns(const std::string& name) {
        NewProject(14);
        // The fifth child of the project's first child is an object that can hold codes; the check
        // after it stops a silent change of the default project from turning this into a project
        // without warnings.
        AllProjectObjectBaseClassV0100* key = Child(Child(Project(), 0), 4);
        EXPECT_NE(key->BatchCode, nullptr);
        key->BatchCode->Count = 1;
        key->BatchCode->Entries[0].Kind = bcControlCode;
        key->BatchCode->Entries[0].Text = "31 32";
        // Length counts the characters of the text, blank included: "31 32" has five.
        key->BatchCode->Entries[0].Length = 5;
        const std::string path = folder / name;
        EXPECT_TRUE(SaveProjectFile(Project(), AnsiString(path)));
        CloseProject();
        return path;
    }
    // The same with the project's own name set first.
    std::string SaveProjectNamed(const std::string& name, const AnsiString& itemName) {
        NewProject(15);
        Project()->ItemName = itemName;
        const std::string path = folder / name;
        EXPECT_TRUE(SaveProjectFile(Project(), AnsiString(path)));
        CloseProject();
        return path;
    }
    static clitest::ProgramRun Compile(const std::string& project, const std::string& output,
                                       const QStringList& more = {}) {
        // An empty output leaves -o out, so the program has to find the name itself. No working
        // folder is passed, which is why callers give full paths; options in more come last.
        QStringList arguments{"--compile", QString::fromStdString(project)};
        if (!output.empty())
            arguments << "-o" << QString::fromStdString(output);
        return RunProgram("m63", arguments + more, CompileEnvironment());
    }
    // The image the compile command builds in this process for that project file.
    clitest::Bytes ImageInProcess(const std::string& path) {
        // The path is converted from the file system's bytes, so names that are no valid UTF-8
        // open here too.
        MainForm->OpenProjectFile(vcl::FromNativePath(path));
        EXPECT_NE(Project(), nullptr);
        TMemoryStream image;
        // A TDateTime counts days from 30 December 1899, and 1 January 1970 is day 25569.
        // 1700000000 / 86400 is about 19675.926, giving 45244.926. It has to be the moment the
        // child gets through Epoch, or the images would differ.
        const TDateTime when = 25569.0 + static_cast<double>(Epoch) / 86400.0;
        EXPECT_GT(BuildProjectImage(Project(), &image, DesignerTestKeys(), when), 0u);
        CloseProject();
        const auto* p = static_cast<const uint8_t*>(image.Memory());
        // Copied out, since the stream and its memory end with this function.
        return clitest::Bytes(p, p + image.Size());
    }
    // The one stderr line of a refused compile, starting with the message.
    static void ExpectRefusal(const clitest::ProgramRun& run, const std::string& file,
                              const std::string& message) {
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Out, "");
        const auto lines = Lines(run.Err);
        // A failed ASSERT returns from this helper, not from the test that called it; here it
        // keeps lines[0] from being read when there is none.
        ASSERT_EQ(lines.size(), 1u) << run.Err;
        // rfind with position 0 finds the text at the very start or not at all, so this is a
        // prefix test. What follows the message is not checked; tests that care compare the whole
        // of stderr themselves.
        EXPECT_EQ(lines[0].rfind("m63: " + file + ": " + message, 0), 0u) << run.Err;
    }
    clitest::Folder folder;
};

// The window without a display: one line that says so, not Qt's abort.
TEST(DesignerCommandLine, TheWindowWithoutADisplaySaysSoInOneLine) {
    clitest::Folder folder;
    for (const QProcessEnvironment& env : clitest::DisplaysThatAreNotThere()) {
        // With and without a project named: the missing display has to be noticed before the file
        // is looked for, as p.MFP does not exist in the folder and the message is the same for
        // both.
        for (const QStringList& arguments : {QStringList{}, QStringList{"p.MFP"}}) {
            SCOPED_TRACE(env.toStringList().filter("DISPLAY").join(' ').toStdString());
            const auto run = RunProgram("m63", arguments, env, folder.Path);
            EXPECT_EQ(run.Exit, 1);
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Err, "m63: no display found (DISPLAY and WAYLAND_DISPLAY unset or not "
                               "answering); --compile and --download need none\n");
        }
    }
}

TEST(DesignerCommandLine, HelpAndVersionNeedNoDisplay) {
    for (const char* option : {"--help", "-h"}) {
        const auto run = RunProgram("m63", {option});
        EXPECT_EQ(run.Exit, 0) << option;
        EXPECT_EQ(run.Out.rfind("Usage: m63 [OPTIONS] [PROJECT.MFP]\n", 0), 0u) << run.Out;
        // These texts are looked for anywhere in the help, so its layout may change freely, but an
        // option, a device form or an exit status dropped from it is noticed.
        for (const char* named :
             {"--compile", "--output", "--download", "--device", "--quiet", "--werror",
              "- for standard output", "by default the project file's name with .XJP in its folder",
              "usb:VVVV:PPPP", "usb:BUS:ADDRESS", "130, 143, 129"})
            EXPECT_NE(run.Out.find(named), std::string::npos) << named;
        EXPECT_EQ(run.Err, "");
    }
    for (const char* option : {"--version", "-v"}) {
        const auto run = RunProgram("m63", {option});
        EXPECT_EQ(run.Exit, 0);
        // The macro is a string literal joined to its neighbours when compiled, so the test
        // follows the project's version without a change.
        EXPECT_EQ(run.Out, "m63 " M63_PROJECT_VERSION "\n");
        EXPECT_EQ(run.Err, "");
    }
}

TEST(DesignerCommandLine, UsageErrorsExitWith2AndOpenNoWindow) {
    clitest::Folder folder;
    // Each row breaks one rule: an unknown option, too many files, an option without the one it
    // belongs to, two modes at once, a missing value, or an option given twice.
    const QStringList cases[] = {
        {"--bogus"},
        {"a.MFP", "b.MFP"},
        {"-o", "x.XJP"},
        {"--device", "/tmp"},
        {"--compile", "a.MFP", "--download", "b.XJP"},
        {"--compile", "a.MFP", "c.MFP"},
        {"--compile"},
        {"--compile", "a.MFP", "-o", "x.XJP", "-o", "y.XJP"},
        {"--quiet"},
        {"--werror", "a.MFP"},
        {"--download", "a.XJP", "--werror"},
    };
    for (const QStringList& arguments : cases) {
        // Without a display, a window would end the program with Qt's abort instead.
        const auto run = RunProgram("m63", arguments, clitest::NoDisplay(), folder.Path);
        // Status 2 is for arguments that make no sense, 1 for work that was refused. The files
        // named do not exist, so a 1 here would mean that the program looked for one before it had
        // judged the arguments.
        EXPECT_EQ(run.Exit, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.Out, "");
        const auto lines = Lines(run.Err);
        ASSERT_EQ(lines.size(), 2u) << run.Err;
        EXPECT_EQ(lines[0].rfind("m63: ", 0), 0u);
        EXPECT_EQ(lines[1], "Usage: m63 [OPTIONS] [PROJECT.MFP]");
    }
    // Some rows name an output, so this also shows that none was created before the error was
    // found.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path));
}

// After "--" every argument is a file; the usage errors keep their texts.
TEST(DesignerCommandLine, OptionsEndAtDoubleDashAndFilesAreBytes) {
    using Mode = vcl::CommandLine::Mode;
    // The parser is called directly, so arguments can hold any bytes. Two rows differ finely:
    // "--output=--" names a file "--", while "-o -- --quiet" passes over the "--" and takes
    // "--quiet" as the file. In "-compile" just c is unknown, since o is an option that takes the
    // rest as its value.
    const struct {
        std::vector<std::string> Arguments;
        Mode Run;
        std::string File, Output, Text;
    } cases[] = {
        {{"--compile", "--", "-p.MFP"}, Mode::Compile, "-p.MFP", "", ""},
        {{"--", "-p.MFP"}, Mode::Window, "-p.MFP", "", ""},
        {{"--", "--help"}, Mode::Window, "--help", "", ""},
        {{"-"}, Mode::Window, "-", "", ""},
        {{"--compile=-p.MFP", "-o", "-x.XJP"}, Mode::Compile, "-p.MFP", "-x.XJP", ""},
        {{"--compile", "-p.MFP", "-o-x.XJP"}, Mode::Compile, "-p.MFP", "-x.XJP", ""},
        {{"--compile", "a.MFP", "--output=--"}, Mode::Compile, "a.MFP", "--", ""},
        {{"--compile", "a.MFP", "-o", "--", "--quiet"}, Mode::Compile, "a.MFP", "--quiet", ""},
        {{"a\xFF\xFE.MFP"}, Mode::Window, "a\xFF\xFE.MFP", "", ""},
        {{"--compile", "\xF0\x9F\x98\x80.MFP", "-o", "o\xFF.XJP"},
         Mode::Compile,
         "\xF0\x9F\x98\x80.MFP",
         "o\xFF.XJP",
         ""},
        {{"-hv"}, Mode::Help, "", "", ""},
        {{"--quiet", "--compile", "a.MFP", "--", "-o"},
         Mode::UsageError,
         "",
         "",
         "a file is named besides --compile or --download: -o"},
        {{"a.MFP", "--", "b.MFP"}, Mode::UsageError, "", "", "one file at most: b.MFP"},
        {{"--compile", "--"}, Mode::UsageError, "", "", "Missing value after '--compile'."},
        {{"-ho"}, Mode::UsageError, "", "", "Missing value after '-ho'."},
        {{"--bogus"}, Mode::UsageError, "", "", "Unknown option 'bogus'."},
        {{"-xyz"}, Mode::UsageError, "", "", "Unknown options: x, y, z."},
        {{"-compile", "a.MFP"}, Mode::UsageError, "", "", "Unknown option 'c'."},
        {{"-h=3"}, Mode::UsageError, "", "", "Unexpected value after '-h'."},
        {{"--quiet=3", "--bogus"}, Mode::UsageError, "", "", "Unexpected value after '--quiet'."},
        {{"--compile", "a.MFP", "--compile=b.MFP"},
         Mode::UsageError,
         "",
         "",
         "an option is given twice"},
        {{"--compile="}, Mode::UsageError, "", "", "an option is given an empty value"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"m63"};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        // argv is built as main gets it: the program's name first and a null pointer last. The
        // pointers lead into the strings of arguments, which therefore stays unchanged until the
        // parser has returned.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const vcl::CommandLine line = vcl::ParseCommandLine(
            DesignerProgram(), static_cast<int>(arguments.size()), argv.data());
        std::string shown;
        for (const std::string& argument : c.Arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(line.Run, c.Run);
        EXPECT_EQ(line.File, c.File);
        EXPECT_EQ(line.Output, c.Output);
        // The text is compared for usage errors alone; the rows for the other modes leave it empty
        // without saying anything about it.
        if (c.Run == Mode::UsageError) {
            EXPECT_EQ(line.Text, c.Text);
        }
    }
}

TEST(DesignerCommandLine, ThePlatformIsXcbWhereWaylandAndX11AreBothFound) {
    // Null means unset, on both sides. With both displays and no choice made, xcb is set; a choice
    // already made stays; with one display the variable is left alone. A windowless run gets
    // "offscreen" even against a chosen "xcb".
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
    // An optional keeps "unset" apart from "set but empty". The values are put back at the end
    // because the environment belongs to the whole test process.
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names)
        saved.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name))
                                          : std::nullopt);
    for (const auto& c : cases) {
        // All three are set anew for each row. ChooseQtPlatform writes the variable it also reads,
        // so the "xcb" of the first row would otherwise look like the user's choice in a later
        // one.
        put("QT_QPA_PLATFORM", c.Chosen);
        put("WAYLAND_DISPLAY", c.Wayland);
        put("DISPLAY", c.X11);
        vcl::ChooseQtPlatform(c.Windowless);
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        // Compared as strings, with a word for unset, so that a failure prints readable values and
        // no null pointer is made into a std::string.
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
        // Built before the child runs and from the saved file, not from the project in memory, so
        // that both sides read the same bytes.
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
        // size goes in as the file's length and comes back as the body's. The file is 1024 bytes
        // longer than its body: 5120 bytes of file would leave 4096.
        DecodeDownloadFile(file.data(), size, DesignerTestKeys());
        // An ASSERT, because the next line takes size bytes from the buffer and a wrong size could
        // reach past its end.
        ASSERT_EQ(size + 1024, file.size());
        EXPECT_TRUE(WalkImageBody(Bytes(file.begin(), file.begin() + size)));
    }
}

TEST_F(DesignerCommandLineTest, WithoutOutputTheImageIsTheProjectFilesNameBesideIt) {
    const std::string project = SaveProject(15, "proj.MFP");
    // A settings folder of its own, so that the search at the end sees what this run wrote and
    // nothing from the user's or another test's settings.
    clitest::Folder settings;
    QProcessEnvironment env = CompileEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(settings.Path));
    // Relative to the current folder.
    const auto run = RunProgram("m63", {"--compile", "proj.MFP"}, env, folder.Path);
    const std::string image = folder / "proj.XJP";
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, image + "\n");
    EXPECT_EQ(ReadAll(image), ImageInProcess(project));
    // The compile leaves the window's list of recent projects as it was.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(settings.Path)) {
        if (!entry.is_regular_file())
            continue;
        const clitest::Bytes bytes = ReadAll(entry.path());
        // The project's full path is looked for as bytes in each settings file, whatever the
        // file's format. Finding none gives the end of the file's bytes.
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), project.begin(), project.end()),
                  bytes.end())
            << entry.path();
    }
}

// A compile that has to make the user's key set says so once, with its path, even when
// quiet; the next compile uses that set and says nothing.
TEST_F(DesignerCommandLineTest, AKeySetMadeForACompileIsToldOnce) {
    const std::string project = SaveProject(15, "keys.MFP");
    clitest::Folder settings;
    QProcessEnvironment env = clitest::NoDisplay();
    // With the variable gone the program falls back to the key file in the settings folder, which
    // is still empty and so has to be filled.
    env.remove("M63_SIGNING_KEYS");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(settings.Path));
    env.insert("SOURCE_DATE_EPOCH", "1000000000");
    const std::string keyFile = settings.Path + "/m63/signing-keys";
    // The notice appears in spite of --quiet, because images signed with the new set depend on the
    // user keeping it. The whole of stderr is compared, so a second notice would fail too.
    const auto first = RunProgram("m63", {"--quiet", "--compile", "keys.MFP"}, env, folder.Path);
    EXPECT_EQ(first.Exit, 0) << first.Err;
    EXPECT_EQ(first.Err, "m63: " + keyFile +
                             ": made a new signing key set; images it signs download only with "
                             "it (keep it private, keep a copy)\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(keyFile));
    // The same project again without --quiet: now an empty stderr proves that there was nothing to
    // tell, not that it was held back.
    const auto second = RunProgram("m63", {"--compile", "keys.MFP"}, env, folder.Path);
    EXPECT_EQ(second.Exit, 0) << second.Err;
    EXPECT_EQ(second.Err, "");
}

// Compiles started together with no key set yet: each writes its image, all signed with
// the one set stored.
TEST_F(DesignerCommandLineTest, CompilesStartedTogetherAllWriteImagesThatDownload) {
    std::vector<std::string> projects;
    for (int i = 0; i < 8; ++i) {
        // Plain names without a path: the helper puts them unquoted into shell commands that run
        // in the folder.
        projects.push_back("p" + std::to_string(i) + ".MFP");
        if (i == 0)
            SaveProject(15, projects[0]);
        else
            std::filesystem::copy_file(folder / projects[0], folder / projects.back());
    }
    clitest::ExpectCompilesStartedTogetherAllDownload(projects, folder.Path);
}

// The same with the script tool's compiles among them.
TEST_F(DesignerCommandLineTest, CompilesOfBothProgramsStartedTogetherAllWriteImages) {
    const std::string script = M63_SOURCE_DIR "/tests/fixtures/cli/Remote.DSC";
    std::vector<std::string> projects;
    for (int i = 0; i < 8; ++i) {
        // Even numbers are designer projects, odd ones script projects. Number 0 is even, so
        // projects[0] is a designer project that can be saved here and then copied for 2, 4 and 6.
        projects.push_back("p" + std::to_string(i) + (i % 2 == 0 ? ".MFP" : ".DSC"));
        if (i == 0)
            SaveProject(15, projects[0]);
        else
            std::filesystem::copy_file(i % 2 == 0 ? folder / projects[0] : script,
                                       folder / projects.back());
    }
    clitest::ExpectCompilesStartedTogetherAllDownload(projects, folder.Path);
}

// A refused compile makes no key set and tells of none: only an image written makes one.
TEST_F(DesignerCommandLineTest, ARefusedCompileMakesNoKeySet) {
    SaveProject(15, "p.MFP");
    SaveProjectThatWarns("codes.MFP");
    // Five refusals at different points: the output is the project itself, a warning counts as an
    // error, descriptor 9 is closed, /proc takes no new file, and the output's folder is missing.
    // In each, making the keys before the output was known to work would leave a key set behind.
    for (const char* script : {
             "\"$M63\" --compile p.MFP -o p.MFP",
             "\"$M63\" --compile codes.MFP --werror",
             "\"$M63\" --compile p.MFP -o /dev/fd/9 9>&-",
             "\"$M63\" --compile p.MFP -o /proc/p.XJP",
             "\"$M63\" --compile p.MFP -o gone/p.XJP",
         }) {
        SCOPED_TRACE(script);
        clitest::ExpectRefusedWithoutKeySet(script, folder.Path);
    }
    // The two projects alone are left, so no refused run left an image or a temporary file.
    EXPECT_EQ(Names(folder.Path), (std::vector<std::string>{"codes.MFP", "p.MFP"}));
}

// A run from the command line writes its outputs and, the first time, the key set: no
// settings are made, and settings already there keep their bytes and times.
TEST_F(DesignerCommandLineTest, ACommandLineRunLeavesTheSettingsAlone) {
    SaveProject(15, "quiet.MFP");
    clitest::Folder settings;
    QProcessEnvironment env = clitest::NoDisplay();
    env.remove("M63_SIGNING_KEYS");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(settings.Path));
    env.insert("SOURCE_DATE_EPOCH", "1000000000");
    const QStringList runs[] = {
        {"--compile", "quiet.MFP", "-o", "quiet.XJP"},
        {"--help"},
        {"--version"},
        {"--bogus"},
        {"--download", "missing.XJP"},
    };
    auto runAll = [&] {
        for (const QStringList& arguments : runs) {
            const auto run = RunProgram("m63", arguments, env, folder.Path);
            // The runs end with different statuses, among them a usage error and a missing file,
            // so nothing more than -1 is ruled out here. What counts is the state of the settings
            // afterwards.
            EXPECT_NE(run.Exit, -1) << arguments.join(' ').toStdString();
        }
    };
    runAll();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "quiet.XJP"));
    // After the first round the settings hold the key set, made by the compile, and its folder.
    // The names are compared as a whole, so a registry or any other file made by one of the runs
    // would show.
    const std::map<std::string, std::string> keysOnly = clitest::TreeState(settings.Path);
    std::vector<std::string> names;
    for (const auto& entry : keysOnly)
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"m63", "m63/signing-keys"}));
    // Settings a window left.
    const std::string registry = settings.Path + "/m63/registry";
    std::filesystem::create_directories(registry);
    for (const char* root : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"})
        std::ofstream(registry + "/" + root) << "; m63 registry\n"
                                                "[Software\\MarnTechJuboEditor]\n"
                                                "\"Version\"=sz:\"1.0\"\n";
    const std::map<std::string, std::string> before = clitest::TreeState(settings.Path);
    // A file written again with the same bytes differs just in its time. The pause makes sure that
    // such a rewrite gets a later time than the one recorded in before.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    runAll();
    EXPECT_EQ(clitest::TreeState(settings.Path), before);
}

// A signal while the first compile makes its key set (Ctrl+C, kill, a closed terminal)
// leaves no key file; the program ends as the signal ends it.
TEST_F(DesignerCommandLineTest, ASignalWhileTheKeySetIsMadeLeavesNoKeyFile) {
    SaveProject(15, "keys.MFP");
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    // The processor time of a whole compile with a key set. A compile without one that
    // has taken half as much again and runs on is making its set.
    rusage before{};
    // RUSAGE_CHILDREN sums up all children already waited for, those of earlier tests too. The
    // difference between two readings is this one compile, provided Wait has reaped it before the
    // second.
    getrusage(RUSAGE_CHILDREN, &before);
    {
        clitest::StartedProgram keyed("m63", {"--compile", "keys.MFP", "-o", "keyed.XJP"},
                                      CompileEnvironment(), folder / "err", folder.Path);
        ASSERT_EQ(keyed.Wait(), 0);
    }
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const double whole = seconds(after.ru_utime) + seconds(after.ru_stime) -
                         seconds(before.ru_utime) - seconds(before.ru_stime);
    // Removed, so that the runs below start from the folder as it was.
    std::filesystem::remove(folder / "keyed.XJP");
    // Its processor time so far; negative once it has ended.
    auto used = [](pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // In /proc/PID/stat the program's name stands in parentheses and may itself hold blanks or
        // a parenthesis, so reading starts two characters after the last one, at the state.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string state;
        unsigned long long skip = 0, user = 0, system = 0;
        fields >> state;
        // Ten fields lie between the state (field 3) and the user and system times (14 and 15).
        // These count clock ticks: 20 + 10 ticks at 100 a second are 0.3 seconds.
        for (int i = 0; i < 10; ++i)
            fields >> skip;
        fields >> user >> system;
        // A child that has ended stays in /proc as "Z" until it is waited for, so the state is
        // what tells the end, not a missing file.
        return !fields || state == "Z" ? -1.0
                                       : double(user + system) / double(sysconf(_SC_CLK_TCK));
    };
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        clitest::Folder home;
        QProcessEnvironment env = clitest::NoDisplay();
        env.remove("M63_SIGNING_KEYS");
        env.insert("HOME", QString::fromStdString(home.Path));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
        clitest::StartedProgram program("m63", {"--compile", "keys.MFP"}, env, home / "err",
                                        folder.Path);
        ASSERT_GT(program.Pid(), 0);
        double time = 0;
        // Processor time is watched, not the clock, so a busy machine does not bring the signal
        // too early. With a whole compile of 0.2 seconds the signal is sent once this one has used
        // more than 0.3.
        while ((time = used(program.Pid())) >= 0 && time <= 1.5 * whole)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The loop also ends when the program does, with a time of -1. Signalling then would test
        // nothing, so the test stops here.
        ASSERT_GT(time, 1.5 * whole) << "the compile ended before it was signalled";
        ASSERT_EQ(::kill(program.Pid(), signal), 0);
        const int status = program.Wait();
        // The program has to end by the signal itself and not by an exit with 130 or the like, so
        // that a shell or make sees the interruption.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        // The name is looked for anywhere in each path, so a temporary file named after the key
        // file counts as left behind too.
        for (const auto& entry : clitest::TreeState(home / "config"))
            EXPECT_EQ(entry.first.find("signing-keys"), std::string::npos) << entry.first;
        EXPECT_FALSE(std::filesystem::exists(folder / "keys.XJP"));
    }
}

// A key set that cannot be read or made: the line says why, and nothing is written.
TEST_F(DesignerCommandLineTest, AKeyFileThatCannotBeHadSaysWhy) {
    SaveProject(15, "keys.MFP");
    // Permissions do not hold root back. The cases that rest on them would succeed there and are
    // skipped.
    const bool root = geteuid() == 0;
    const std::string damaged = folder / "damaged-keys";
    clitest::WriteAll(damaged, clitest::Bytes(100, 0x5A));
    const std::string unreadable = folder / "unreadable-keys";
    clitest::WriteAll(unreadable, clitest::Bytes(100, 0x5A));
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    // A plain file where XDG_CONFIG_HOME will point: no folder can be made beneath it.
    clitest::WriteAll(folder / "taken", {1});
    // Made with its m63 folder and then closed to writing, so the settings folder is found but the
    // key file cannot be created in it. In "shut" below, the first missing folder already fails.
    std::filesystem::create_directories(folder / "locked/m63");
    std::filesystem::permissions(folder / "locked/m63", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    std::filesystem::create_directory(folder / "shut");
    std::filesystem::permissions(folder / "shut", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec);
    const std::string readOnly = U8(u8"文件夹或文件只读，或者没有写权限");
    struct Case {
        const char* What;
        std::string Named, ConfigHome, Home; // empty: unset
        std::string Message;
        bool Skip;
    } cases[] = {
        {"named and missing", folder / "typo", "", "", folder / "typo" + U8(u8" 原因：文件不存在"),
         false},
        {"damaged", damaged, "", "", damaged + U8(u8" 原因：文件已损坏，或者不是签名密钥文件"),
         false},
        {"unreadable", unreadable, "", "", unreadable + U8(u8" 原因：没有读权限"), root},
        {"a file where the settings folder goes", "", folder / "taken", "",
         folder / "taken/m63/signing-keys" + U8(u8" 原因：不能建立文件夹 ") + (folder / "taken") +
             U8(u8"：已有同名的文件"),
         false},
        {"a settings folder that takes no file", "", folder / "locked", "",
         folder / "locked/m63/signing-keys" + U8(u8" 原因：") + readOnly, root},
        {"a home that cannot be made", "", "", folder / "shut/nonexistent",
         folder / "shut/nonexistent/.config/m63/signing-keys" + U8(u8" 原因：不能建立文件夹 ") +
             (folder / "shut/nonexistent") + U8(u8"：") + readOnly,
         root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Skip)
            continue;
        QProcessEnvironment env = clitest::NoDisplay();
        for (const auto& [name, value] : {std::pair{"M63_SIGNING_KEYS", c.Named},
                                          {"XDG_CONFIG_HOME", c.ConfigHome},
                                          {"HOME", c.Home}}) {
            // Each variable is removed first and set just when the case names a value, so nothing
            // from the tester's own environment decides which key file is looked for.
            env.remove(name);
            if (!value.empty())
                env.insert(name, QString::fromStdString(value));
        }
        const auto run = RunProgram("m63", {"--compile", "keys.MFP"}, env, folder.Path);
        ExpectRefusal(run, "keys.MFP", U8(u8"签名密钥文件无效：") + c.Message);
        // ExpectRefusal checks the beginning alone; this compares the whole line, so that nothing
        // may follow the reason.
        EXPECT_EQ(Lines(run.Err)[0], "m63: keys.MFP: " + U8(u8"签名密钥文件无效：") + c.Message);
        EXPECT_FALSE(std::filesystem::exists(folder / "keys.XJP"));
    }
    // A key file that was named but is missing must be reported and not made: a typing error in
    // the variable would otherwise start a second key set.
    EXPECT_FALSE(std::filesystem::exists(folder / "typo"));
}

// A key file whose numbers all agree but one of whose image keys has a p or q that is no
// prime: what it signs would not open, so the compile is refused with the key file named
// and the reason, and neither an image nor another key file is written.
TEST_F(DesignerCommandLineTest, AKeyFileWhoseSignaturesWouldNotOpenIsRefusedByName) {
    SaveProject(15, "keys.MFP");
    for (CompositeFactor which : {CompositeFactor::P, CompositeFactor::Q}) {
        const bool p = which == CompositeFactor::P;
        SCOPED_TRACE(p ? "p composite" : "q composite");
        const std::string keyFile = folder / (p ? "composite-p-keys" : "composite-q-keys");
        // The helper returns what it wrote, so the file can be compared after the run: a refused
        // key file is not repaired or replaced.
        const clitest::Bytes bytes =
            clitest::WriteKeyFileWithCompositePrime(keyFile, clitest::KeyUser::Designer, which);
        const auto run = RunProgram("m63", {"--compile", "keys.MFP"},
                                    CompileEnvironment(keyFile.c_str()), folder.Path);
        const std::string message =
            U8(u8"签名密钥文件无效：") + keyFile + clitest::NotOpeningReason();
        ExpectRefusal(run, "keys.MFP", message);
        // The exact text besides the prefix: the key file is named once, with the one reason, and
        // no notice of a new key set comes with it.
        EXPECT_EQ(run.Err, "m63: keys.MFP: " + message + "\n");
        EXPECT_FALSE(std::filesystem::exists(folder / "keys.XJP"));
        EXPECT_EQ(ReadAll(keyFile), bytes);
    }
    // Both key files stay for this last check, which also finds a file of any other name.
    EXPECT_EQ(Names(folder.Path),
              (std::vector<std::string>{"composite-p-keys", "composite-q-keys", "keys.MFP"}));
}

// The project's own name (the window's default "Project1" in every project, or any
// text) never names the file.
TEST_F(DesignerCommandLineTest, TheProjectsOwnNameNeverMakesTheOutputPath) {
    std::filesystem::create_directories(folder / "a/b");
    // An absolute name beside the test's folder.
    const std::string escaped = folder.Path + "-escaped";
    // Two projects with the same inner name need two images, or the second compile would replace
    // the first. From a/b the name "../../escaped" would lead back to the test's folder, where the
    // list of names below would show it; the absolute one is looked for by itself at the end.
    const struct {
        std::string File;
        AnsiString ItemName;
        std::string Image;
    } cases[] = {
        {"one.MFP", "Project1", "one.XJP"},
        {"two.MFP", "Project1", "two.XJP"},
        {"a/b/deep.MFP", "../../escaped", "a/b/deep.XJP"},
        {"a/b/abs.MFP", AnsiString(escaped.c_str()), "a/b/abs.XJP"},
        {"empty.MFP", "", "empty.XJP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string project = SaveProjectNamed(c.File, c.ItemName);
        const auto run = Compile(project, "");
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Out, folder / c.Image + "\n");
        EXPECT_EQ(ReadAll(folder / c.Image), ImageInProcess(project));
    }
    // Just "a" stands for the deep projects here, since the list covers one level; the next check
    // looks a level down.
    EXPECT_EQ(Names(folder.Path),
              (std::vector<std::string>{"a", "empty.MFP", "empty.XJP", "one.MFP", "one.XJP",
                                        "two.MFP", "two.XJP"}));
    EXPECT_EQ(Names(folder / "a"), std::vector<std::string>{"b"});
    EXPECT_FALSE(std::filesystem::exists(escaped + ".XJP"));
}

// The window's proposal is named after the project's own name, in the project's folder.
TEST_F(DesignerCommandLineTest, TheCompileDialogsProposalStaysInTheProjectsFolder) {
    // The last part of the name counts, after a slash or a backslash: "a\b" gives b.XJP. Where
    // nothing usable is left, as with "" and "..", the project file's own name steps in, here
    // file.
    const struct {
        AnsiString ItemName;
        std::string Proposed;
    } cases[] = {
        {"Project1", "Project1.XJP"},
        {"../../escaped", "escaped.XJP"},
        {"a\\b", "b.XJP"},
        {"/etc/passwd", "passwd.XJP"},
        {"", "file.XJP"},
        {"..", "file.XJP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ItemName.str());
        const std::string project = SaveProjectNamed("file.MFP", c.ItemName);
        MainForm->OpenProjectFile(AnsiString(project));
        ASSERT_NE(Project(), nullptr);
        EXPECT_EQ(ProposedImageFile(Project()).str(), folder / c.Proposed);
        // 编译工程's dialog proposes the name in the project's folder.
        const size_t before = dialogs.FileDialogs().size();
        // The answer is laid ready first, because the click opens the dialog and does not return
        // before it is answered.
        dialogs.CancelFileDialog();
        MainForm->N7Click(MainForm);
        // An ASSERT, since back() below needs an entry, and one from an earlier round would
        // otherwise be compared.
        ASSERT_EQ(dialogs.FileDialogs().size(), before + 1);
        EXPECT_EQ(dialogs.FileDialogs().back().FileName.str(), c.Proposed);
        EXPECT_EQ(dialogs.FileDialogs().back().InitialDir.str(), folder.Path);
        CloseProject();
    }
}

// As a compiler does: a device or a pipe is written to, a link's file is replaced and
// the link stays, "-" is standard output.
TEST_F(DesignerCommandLineTest, AnOutputThatIsNoRegularFileIsWrittenToNotReplaced) {
    const std::string project = SaveProject(15, "p.MFP");
    const clitest::Bytes expected = ImageInProcess(project);
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing waits for a reader, so the reader has to be there before the
    // compile starts.
    clitest::FifoReader reader(fifo);
    auto run = Compile(project, fifo);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, fifo + "\n");
    EXPECT_EQ(reader.Take(), expected);
    // A program that wrote a temporary file and renamed it over the output would have left a
    // regular file here.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // The system's /dev/null only where a program at fault could not replace it.
    if (::access("/dev", W_OK) != 0) {
        struct stat before {};
        ASSERT_EQ(::stat("/dev/null", &before), 0);
        run = Compile(project, "/dev/null");
        EXPECT_EQ(run.Exit, 0) << run.Err;
        struct stat after {};
        ASSERT_EQ(::stat("/dev/null", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        // The same inode and device number mean the same node; a new character device under the
        // old name would not pass.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    // A device node made here, where the system lets the test make one.
    const std::string node = folder / "null";
    // Device 1, 3 is the null device on Linux. Where making nodes is not permitted the call fails
    // and this part is left out.
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        run = Compile(project, node);
        struct stat st {};
        // lstat looks at the name itself, so a link put in the node's place would not be followed
        // and taken for it.
        ASSERT_EQ(::lstat(node.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
        // A folder mounted without devices refuses the open, with the reason.
        EXPECT_TRUE(run.Exit == 0 || run.Err.find(U8(u8"原因：")) != std::string::npos) << run.Err;
    }

    clitest::WriteAll(folder / "target.XJP", {1, 2, 3});
    // The link's target is relative, so it has to be resolved from the link's folder and not from
    // the one the program runs in.
    std::filesystem::create_symlink("target.XJP", folder / "link.XJP");
    run = Compile(project, folder / "link.XJP");
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.XJP"));
    EXPECT_EQ(ReadAll(folder / "target.XJP"), expected);

    run = Compile(project, "-");
    EXPECT_EQ(run.Exit, 0) << run.Err;
    // stdout is the image byte for byte, so no path may be printed with it. This holds for "-" and
    // not for the named outputs above.
    EXPECT_EQ(clitest::Bytes(run.Out.begin(), run.Out.end()), expected);
    EXPECT_EQ(run.Err, "");
    std::vector<std::string> names = {"fifo", "link.XJP", "p.MFP", "target.XJP"};
    if (std::filesystem::exists(node))
        names.insert(names.begin() + 2, "null");
    // The names come sorted, so "null", when it was made, belongs in third place, between link.XJP
    // and p.MFP.
    EXPECT_EQ(Names(folder.Path), names);
}

// The project named through any path or link is refused as the output before
// anything is written.
TEST_F(DesignerCommandLineTest, TheProjectItselfIsNeverTheOutput) {
    const std::string project = SaveProject(15, "p.MFP");
    const clitest::Bytes bytes = ReadAll(project);
    std::filesystem::create_directories(folder / "sub");
    std::filesystem::create_symlink("p.MFP", folder / "link.XJP");
    std::filesystem::create_hard_link(project, folder / "hard.XJP");
    // Four ways to the same file. Resolving links and ".." would reveal the first three, but a
    // hard link has an ordinary path of its own, and just comparing the files' identity finds it.
    for (const std::string& output :
         {project, folder / "link.XJP", folder / "sub/../p.MFP", folder / "hard.XJP"}) {
        SCOPED_TRACE(output);
        const auto run = Compile(project, output);
        // The line names the output as it was given, not the project, so the user sees which
        // argument is at fault.
        ExpectRefusal(run, output, "the output is the project file itself; nothing written");
        EXPECT_EQ(ReadAll(project), bytes);
    }
    // The project named through a link, the output its file.
    const auto run = Compile(folder / "link.XJP", project);
    ExpectRefusal(run, project, "the output is the project file itself; nothing written");
    EXPECT_EQ(ReadAll(project), bytes);
    EXPECT_EQ(Names(folder.Path),
              (std::vector<std::string>{"hard.XJP", "link.XJP", "p.MFP", "sub"}));
}

// A path printed to, or an image sent to, a stdout that takes nothing is an error.
TEST_F(DesignerCommandLineTest, AFailedWriteToStandardOutputExits1) {
    const std::string project = SaveProject(15, "p.MFP");
    // Two different writes to stdout: with no -o the printed path, with "-" the image.
    for (const char* output : {"", "-"}) {
        SCOPED_TRACE(output);
        QStringList arguments{"--compile", QString::fromStdString(project)};
        if (*output != '\0')
            arguments << "-o" << output;
        // On /dev/full each write fails for want of space. Small output may sit in a buffer until
        // the end, so a program that does not check its last flush would exit with 0 here.
        const auto run =
            RunProgram("m63", arguments, CompileEnvironment(), folder.Path, "/dev/full");
        EXPECT_EQ(run.Exit, 1);
        const auto lines = Lines(run.Err);
        ASSERT_EQ(lines.size(), 1u) << run.Err;
        EXPECT_EQ(lines[0],
                  U8(u8"m63: -: 文件写操作错误，请检查存储介质的正确性 文件：- 原因：磁盘已满"));
    }
}

// Removes from folder all but the names given.
void KeepOnly(const std::string& folder, const std::vector<std::string>& names) {
    // Runs between cases that share a folder, so that each can compare the whole list of names. An
    // empty list of names empties the folder.
    for (const std::string& name : Names(folder))
        if (std::find(names.begin(), names.end(), name) == names.end())
            std::filesystem::remove_all(folder + "/" + name);
}

// What the shell opened (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, a link to
// one) is written through at its own offset, appended to where opened to append, and
// never replaced by a new file; as with "-", no path is printed.
TEST_F(DesignerCommandLineTest, AnOutputThatIsTheShellsDescriptorIsWrittenThrough) {
    const std::string a = SaveProject(15, "a.MFP");
    const std::string b = SaveProject(14, "b.MFP");
    const clitest::Bytes imageA = ImageInProcess(a);
    const clitest::Bytes imageB = ImageInProcess(b);
    const clitest::Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r', '\n'};
    // first is taken by value: the lambda extends its own copy, and imageA and earlier stay as
    // they are for the later rows.
    auto join = [](clitest::Bytes first, const clitest::Bytes& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    // What wc -c prints for image A. A pipe cannot be asked for its length or position, so this
    // row also fails if the program tries to seek or prints a path after the image.
    const std::string count = std::to_string(imageA.size()) + "\n";
    std::filesystem::create_symlink("/dev/stdout", folder / "tostdout.XJP");
    // The scripts write m63's status to a file because a shell reports the last command of a
    // pipeline, here cat or tr. The row with two compiles shares one open file: the second image
    // has to start where the first ended, and opening out.bin afresh would overwrite the first.
    const struct {
        const char* Script;
        bool Append; // out.bin holds earlier lines before the run
        clitest::Bytes Expected;
    } cases[] = {
        {R"("$M63" --compile a.MFP -o /dev/stdout > out.bin; echo $? > status)", false, imageA},
        {R"({ "$M63" --compile a.MFP -o /dev/stdout && "$M63" --compile b.MFP -o /dev/stdout;
              echo $? > status; } > out.bin)",
         false, join(imageA, imageB)},
        {R"("$M63" --compile a.MFP -o /dev/stdout >> out.bin; echo $? > status)", true,
         join(earlier, imageA)},
        {R"({ "$M63" --compile a.MFP -o /dev/stdout; echo $? > status; } | wc -c |
              tr -d ' ' > out.bin)",
         false, clitest::Bytes(count.begin(), count.end())},
        {R"({ "$M63" --compile a.MFP -o /dev/stdout; echo $? > status; } | cat > out.bin)", false,
         imageA},
        {R"("$M63" --compile a.MFP -o /dev/stderr 2> out.bin; echo $? > status)", false, imageA},
        {R"("$M63" --compile a.MFP -o /dev/fd/3 3> out.bin; echo $? > status)", false, imageA},
        {R"("$M63" --compile a.MFP -o /proc/self/fd/3 3>> out.bin; echo $? > status)", true,
         join(earlier, imageA)},
        {R"("$M63" --compile a.MFP -o tostdout.XJP > out.bin; echo $? > status)", false, imageA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        // out.bin and status of the last row go, the two projects and the link stay. Append rows
        // then get their earlier line, which must still stand before the image.
        KeepOnly(folder.Path, {"a.MFP", "b.MFP", "tostdout.XJP"});
        if (c.Append)
            clitest::WriteAll(folder / "out.bin", earlier);
        const auto run = clitest::RunShell(c.Script, CompileEnvironment(), folder.Path);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(ReadAll(folder / "status"), (clitest::Bytes{'0', '\n'}));
        // Equality covers both ends: nothing of the earlier text is lost, and nothing follows the
        // image.
        EXPECT_EQ(ReadAll(folder / "out.bin"), c.Expected);
        // Nothing was made beside it (no temporary file, no "out.bin (deleted)").
        EXPECT_EQ(Names(folder.Path), (std::vector<std::string>{"a.MFP", "b.MFP", "out.bin",
                                                                "status", "tostdout.XJP"}));
        EXPECT_EQ(std::filesystem::read_symlink(folder / "tostdout.XJP"), "/dev/stdout");
    }
}

// Exit status 1 means that nothing changed: a path that cannot be printed leaves the old
// image and the folder as they were.
TEST_F(DesignerCommandLineTest, AStdoutThatTakesNothingLeavesEverythingAsItWas) {
    const std::string project = SaveProject(15, "p.MFP");
    // Three bytes that are no image, so a replaced or shortened file is recognised at once.
    const clitest::Bytes old = {1, 2, 3};
    // The pipe's reader is gone before the program starts.
    ASSERT_EQ(::mkfifo((folder / "sync").c_str(), 0600), 0);
    // In the first row the left side waits to read from sync until the right side has closed its
    // end of the pipe and opens sync. So the write meets a pipe without a reader, and the program
    // must report that with status 1 and not die of SIGPIPE. ">&-" starts it with stdout closed.
    const struct {
        const char* Script;
        const char* File; // as the line names it
        std::string Reason;
    } cases[] = {
        {R"({ read _ < sync; "$M63" --compile p.MFP -o c.XJP; echo $? > status; } |
            { head -c0; exec <&-; : > sync; })",
         "-", "Broken pipe"},
        {R"("$M63" --compile p.MFP -o c.XJP > /dev/full; echo $? > status)", "-", U8(u8"磁盘已满")},
        {R"("$M63" --compile p.MFP -o c.XJP >&-; echo $? > status)", "-", "Bad file descriptor"},
        {R"("$M63" --compile p.MFP >&-; echo $? > status)", "-", "Bad file descriptor"},
        {R"("$M63" --compile p.MFP -o - >&-; echo $? > status)", "-", "Bad file descriptor"},
        {R"("$M63" --compile p.MFP -o /dev/stdout >&-; echo $? > status)", "/dev/stdout",
         "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        KeepOnly(folder.Path, {"p.MFP", "sync"});
        // Written afresh for each row, also for those that name no c.XJP; there the list of names
        // below shows that no p.XJP was made.
        clitest::WriteAll(folder / "c.XJP", old);
        const auto run = clitest::RunShell(c.Script, CompileEnvironment(), folder.Path);
        EXPECT_EQ(ReadAll(folder / "status"), (clitest::Bytes{'1', '\n'}));
        EXPECT_EQ(ReadAll(folder / "c.XJP"), old);
        EXPECT_EQ(Names(folder.Path),
                  (std::vector<std::string>{"c.XJP", "p.MFP", "status", "sync"}));
        const auto lines = Lines(run.Err);
        ASSERT_EQ(lines.size(), 1u) << run.Err;
        // The file stands twice, before the message and within it. Without an output on stdout the
        // path that could not be printed is what failed, so the line says "-" and not c.XJP.
        EXPECT_EQ(lines[0], "m63: " + std::string(c.File) + ": " +
                                U8(u8"文件写操作错误，请检查存储介质的正确性 文件：") + c.File +
                                U8(u8" 原因：") + c.Reason);
    }
}

// A name is refused only where the file system refuses it: the temporary file beside
// the output never needs a longer one.
TEST_F(DesignerCommandLineTest, AnyNameTheFileSystemTakesIsAnOutput) {
    const long longest = ::pathconf(folder.Path.c_str(), _PC_NAME_MAX);
    // The longest row needs a name of 255 bytes; on a file system that allows fewer the test would
    // fail for that reason alone.
    ASSERT_GE(longest, 255);
    for (size_t length : {233u, 234u, 240u, 254u, 255u}) {
        SCOPED_TRACE(length);
        // Four characters are left for the extension: with 255 the stem has 251. A temporary name
        // made by adding a suffix to the output's would be too long in the upper rows.
        const std::string stem(length - 4, 'n');
        const std::string project = folder / (stem + ".MFP");
        // Saved under a short name and renamed, so that the long name does not depend on the
        // window's save.
        std::filesystem::rename(SaveProject(15, "short.MFP"), project);
        const clitest::Bytes expected = ImageInProcess(project);
        // The project's own name with the image's extension.
        auto run = Compile(project, "");
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Out, folder / (stem + ".XJP") + "\n");
        EXPECT_EQ(ReadAll(folder / (stem + ".XJP")), expected);
        // A name given, new and then replaced.
        const std::string output = folder / (std::string(length - 4, 'o') + ".XJP");
        // The first round creates the file, the second replaces one, which are two cases for the
        // temporary file beside it.
        for (int time = 0; time < 2; ++time) {
            run = Compile(project, output);
            EXPECT_EQ(run.Exit, 0) << run.Err;
            EXPECT_EQ(run.Out, output + "\n");
            EXPECT_EQ(ReadAll(output), expected);
        }
        // The project and its two images; a temporary file left by any of the three compiles would
        // make it more.
        EXPECT_EQ(Names(folder.Path).size(), 3u);
        KeepOnly(folder.Path, {});
    }
}

// A compile that leaves codes out of the image warns; --werror refuses it, --quiet
// keeps the warning back.
TEST_F(DesignerCommandLineTest, WarningsOfTheCompileUnderWerrorAndQuiet) {
    const std::string project = SaveProjectThatWarns("codes.MFP");
    const std::string image = folder / "codes.XJP";

    auto run = Compile(project, image);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    ASSERT_EQ(Lines(run.Err).size(), 1u) << run.Err;
    // Kept to be compared below: with --werror the same line has to come again, before the one
    // that refuses.
    const std::string warning = Lines(run.Err)[0];
    EXPECT_EQ(warning.rfind("m63: " + project + ": ", 0), 0u) << warning;
    EXPECT_TRUE(std::filesystem::exists(image));
    // Removed after each run, so that the next check tells whether that run wrote the image.
    std::filesystem::remove(image);

    run = Compile(project, image, {"--quiet"});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, image + "\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(std::filesystem::exists(image));
    std::filesystem::remove(image);

    // --quiet holds a warning back just while it has no effect. Once --werror makes it the reason
    // for the refusal it is shown, so both rows expect the same two lines.
    for (const QStringList& more : {QStringList{"--werror"}, QStringList{"--werror", "--quiet"}}) {
        run = Compile(project, image, more);
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(Lines(run.Err), (std::vector<std::string>{
                                      warning, "m63: " + project +
                                                   ": warnings are errors (--werror); nothing "
                                                   "written"}));
        EXPECT_FALSE(std::filesystem::exists(image));
    }
    // A compile without warnings passes --werror.
    const std::string clean = SaveProject(15, "clean.MFP");
    run = Compile(clean, image, {"--werror"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
}

TEST_F(DesignerCommandLineTest, EachRefusalIsOneLineExit1AndNoFileChanged) {
    const std::string project = SaveProject(15, "good.MFP");
    const std::string output = folder / "kept.XJP";
    const clitest::Bytes old{1, 2, 3};
    clitest::WriteAll(output, old);
    clitest::Bytes damaged = ReadAll(project);
    // Ten bytes short: the head still says what the file is, so the message is about damage and
    // not about the type, as it is for the script project and the image below.
    damaged.resize(damaged.size() - 10);
    const std::string broken = folder / "broken.MFP";
    clitest::WriteAll(broken, damaged);
    const std::string keys = folder / "keys";
    const clitest::Bytes garbage(100, 0x5A);
    clitest::WriteAll(keys, garbage);
    // A plain file in the place of a folder, for the output "plain/out.XJP".
    clitest::WriteAll(folder / "plain", {0});
    // Another program's file: its head, control characters and all, is no message.
    clitest::Bytes script(200, 0x1B);
    // Every third byte lies between 0x80 and 0xBF, the others are escape characters: i = 63 gives
    // 0xBF, and i = 66 starts over at 0x82. Copied into a message these would reach the terminal.
    for (size_t i = 0; i < script.size(); i += 3)
        script[i] = static_cast<uint8_t>(0x80 + i % 64);
    clitest::WriteAll(folder / "g.DSC", script);
    {
        const auto compiled = Compile(project, folder / "g.XJP");
        ASSERT_EQ(compiled.Exit, 0) << compiled.Err;
    }
    const std::string unreadable = folder / "unreadable.MFP";
    clitest::WriteAll(unreadable, ReadAll(project));
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    const std::string typeWrong = U8(u8"由于文件类型或者版本不对，不能打开该文件：");

    // File is the name the line must start with: the project when that is at fault, the output
    // when it cannot be written. A bad key file is reported under the project, with its own name
    // in the message.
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
        {"a folder", folder.Path, output, folder.Path, U8(u8"这是文件夹，不是文件"), nullptr},
        {"a script project", folder / "g.DSC", output, folder / "g.DSC",
         typeWrong + (folder / "g.DSC"), nullptr},
        {"an image", folder / "g.XJP", output, folder / "g.XJP", typeWrong + (folder / "g.XJP"),
         nullptr},
        {"a folder taking no file", project, "/proc/m63-out.XJP", "/proc/m63-out.XJP",
         U8(u8"文件写操作错误，请检查存储介质的正确性 文件：/proc/m63-out.XJP "
            u8"原因：该文件夹中不能建立文件"),
         nullptr},
        // Root reads any file.
        {"unreadable", geteuid() == 0 ? std::string() : unreadable, output, unreadable,
         U8(u8"文件读操作错误，原因：没有读权限"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // An empty project marks a row that does not apply, here the unreadable file when root
        // runs the tests.
        if (c.Project.empty())
            continue;
        const auto run = RunProgram("m63",
                                    {"--compile", QString::fromStdString(c.Project), "--output",
                                     QString::fromStdString(c.Output)},
                                    CompileEnvironment(c.KeyFile));
        ExpectRefusal(run, c.File, c.Message);
        // Every byte printed is text.
        EXPECT_EQ(std::count_if(
                      run.Err.begin(), run.Err.end(),
                      [](char ch) { return ch != '\n' && static_cast<unsigned char>(ch) < 0x20; }),
                  0);
        // kept.XJP is the output of most rows. Its three bytes must survive each of them, and the
        // rows with another output must not touch it either.
        EXPECT_EQ(ReadAll(output), old);
        EXPECT_FALSE(std::filesystem::exists(folder / "plain/out.XJP"));
    }
    // An unusable key file is the user's and stays as it is; a new set must not be written over
    // it.
    EXPECT_EQ(ReadAll(keys), garbage);
}

TEST_F(DesignerCommandLineTest, ANonNumericSourceDateEpochIsRefused) {
    const std::string project = SaveProject(15, "good.MFP");
    QProcessEnvironment env = CompileEnvironment();
    // Replaces the valid time set by CompileEnvironment. Falling back to the clock would give an
    // image that differs from run to run without a word, so the text is refused.
    env.insert("SOURCE_DATE_EPOCH", "yesterday");
    const auto run =
        RunProgram("m63", {"--compile", QString::fromStdString(project)}, env, folder.Path);
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "m63: SOURCE_DATE_EPOCH: not a time in seconds since 1970: yesterday\n");
    // One entry, the project: no image was written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path),
                            std::filesystem::directory_iterator()),
              1);
}

// The window-mode path: the open waits for the running loop, then the window
// shows the project as after 打开工程.
TEST_F(DesignerCommandLineTest, AFileNamedForTheWindowOpensInIt) {
    const std::string project = SaveProject(15, "named.MFP");
    const std::filesystem::path before = std::filesystem::current_path();
    // The name is relative, and the old folder is back before the event loop runs. The project can
    // be found just when the call itself has made the path absolute.
    std::filesystem::current_path(folder.Path);
    OpenCommandLineProject("named.MFP");
    std::filesystem::current_path(before);
    // Nothing is open yet: the call has merely queued the open, and no event has been handled
    // since.
    EXPECT_EQ(Project(), nullptr);
    // Runs the event loop until the project is there or the time is up, which is what lets the
    // queued open happen.
    QTRY_VERIFY(Project() != nullptr);
    EXPECT_EQ(Project()->FileName, AnsiString(project));
    EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle() + " - " + AnsiString(project));
    ASSERT_GT(MainForm->TreeView2->Items()->Count(), 0);
    // A project that opened with a complaint would have left a message box here.
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(DesignerCommandLineTest, AMissingFileLeavesTheWindowEmptyAfterItsBox) {
    OpenCommandLineProject(folder / "none.MFP");
    // The box comes out of the event loop as well, so it has to be waited for. QTRY_COMPARE leaves
    // the test when none arrives, which guards the index in the next line.
    QTRY_COMPARE(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "文件不存在 !");
    EXPECT_EQ(Project(), nullptr);
    EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle());
}
// A project named with a dash is a file after "--" or as an option's value.
TEST_F(DesignerCommandLineTest, ADashedNameIsAFileAfterDoubleDash) {
    // Built once, as all rows compile this one project and differ in the image's name alone.
    const clitest::Bytes expected = ImageInProcess(SaveProject(15, "-p.MFP"));
    // The first row has no output, so the default name keeps the dash: -p.XJP. In the last, "--"
    // stands between -o and its value, and the image is a file called --quiet; read as the option,
    // it would leave -o without a value.
    const struct {
        QStringList Arguments;
        const char* Image;
    } cases[] = {
        {{"--compile", "--", "-p.MFP"}, "-p.XJP"},
        {{"--compile=-p.MFP", "-o", "-x.XJP"}, "-x.XJP"},
        {{"--compile", "-p.MFP", "-o", "--", "--quiet"}, "--quiet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const auto run = RunProgram("m63", c.Arguments, CompileEnvironment(), folder.Path);
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Out, folder / c.Image + "\n");
        EXPECT_EQ(ReadAll(folder / c.Image), expected);
    }
}

// A file name is bytes: invalid UTF-8, a character GBK lacks, a backslash, in and out.
TEST_F(DesignerCommandLineTest, FileNamesAreBytesInAndOut) {
    // An empty Output means that the image is named after the project. On Linux a backslash is an
    // ordinary character in a name, so "a\b.MFP" must give "a\b.XJP" and not a file b in a folder
    // a.
    const struct {
        std::string Project, Output, Image;
    } cases[] = {
        {"bad\xFF\xFE.MFP", "o\xFF.XJP", "o\xFF.XJP"},
        {"bad\xFF\xFE.MFP", "", "bad\xFF\xFE.XJP"},
        {"\xF0\x9F\x98\x80.MFP", "", "\xF0\x9F\x98\x80.XJP"},
        {"\xF0\x9F\x98\x80.MFP", "\xE5\xB7\xA5\xF0\x9F\x98\x80\x81\x30.XJP",
         "\xE5\xB7\xA5\xF0\x9F\x98\x80\x81\x30.XJP"},
        {"a\\b.MFP", "", "a\\b.XJP"},
        {"\xE5\xB7\xA5\xE7\xA8\x8B.MFP", "", "\xE5\xB7\xA5\xE7\xA8\x8B.XJP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Project + " -o " + c.Output);
        const std::string project = folder / c.Project;
        // Saved as p.MFP and renamed, so the odd name is met first by the code that opens it.
        std::filesystem::rename(SaveProject(15, "p.MFP"), project);
        const clitest::Bytes expected = ImageInProcess(project);
        std::vector<std::string> arguments{"--compile", c.Project};
        if (!c.Output.empty())
            arguments.insert(arguments.end(), {"-o", c.Output});
        // The arguments go as bytes: a QString, as RunProgram takes, could not carry 0xFF 0xFE
        // unchanged.
        const auto run = RunProgramBytes("m63", arguments, CompileEnvironment(), folder.Path);
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Out, folder / c.Image + "\n");
        EXPECT_EQ(ReadAll(folder / c.Image), expected);
        std::vector<std::string> names{c.Image, c.Project};
        // Which of the two comes first depends on the row: "o" stands after "b", but ".MFP" before
        // ".XJP".
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Names(folder.Path), names);
        std::filesystem::remove(folder / c.Image);
        std::filesystem::remove(project);
    }
}

// A name's bytes that are no UTF-8 are shown as \xFF, in the line and in its message.
TEST_F(DesignerCommandLineTest, AMessageShowsANamesBytesReadably) {
    // The file exists but is no project, so its name comes up twice in the message, at the start
    // and in the full path, and both must be made readable.
    clitest::WriteAll(folder / "g\xFF\x01.MFP", clitest::Bytes(200, 0x1B));
    // Three treatments in one name: a byte that is no UTF-8 becomes \xFF in four characters, a
    // control character becomes a question mark, and valid UTF-8 such as the four-byte character
    // stays. A line break in a name would otherwise split the message in two.
    const struct {
        std::vector<std::string> Arguments;
        int Exit;
        std::string Err;
    } cases[] = {
        {{"--compile", "none\xFF\xF0\x9F\x98\x80.MFP"},
         1,
         "m63: none\\xFF\xF0\x9F\x98\x80.MFP: " + U8(u8"文件不存在 !") + "\n"},
        {{"--compile", "g\xFF\x01.MFP"},
         1,
         "m63: g\\xFF?.MFP: " + U8(u8"由于文件类型或者版本不对，不能打开该文件：") + folder.Path +
             "/g\\xFF?.MFP\n"},
        {{"a.MFP", "b\xFE\n.MFP"}, 2, "m63: one file at most: b\\xFE?.MFP\n"},
        {{"-\xFF"}, 2, "m63: Unknown option '\\xFF'.\n"},
    };
    for (const auto& c : cases) {
        const auto run = RunProgramBytes("m63", c.Arguments, CompileEnvironment(), folder.Path);
        EXPECT_EQ(run.Exit, c.Exit);
        // The first line alone is compared, because usage errors add a second one. at(0) throws
        // when stderr is empty, which fails the test where an index would read past the end.
        EXPECT_EQ(Lines(run.Err).at(0) + "\n", c.Err);
    }
}

// Under a GB18030 locale a GB18030 name is the same bytes, not the locale's reading of them.
TEST_F(DesignerCommandLineTest, AGb18030NameUnderAGb18030Locale) {
    const std::string locales = clitest::Gb18030Locales();
    // The helper gives an empty path when the locale could not be made; that says nothing about
    // m63, so the test is skipped and not failed.
    if (locales.empty())
        GTEST_SKIP() << "the zh_CN.GB18030 locale cannot be made here";
    // 工程 and U+0080, a four-byte character of GB18030.
    const std::string name = "\xB9\xA4\xB3\xCC\x81\x30\x81\x30";
    const std::string project = folder / (name + ".MFP");
    std::filesystem::rename(SaveProject(15, "p.MFP"), project);
    // LOCPATH lets the child find the locale made for the test, and LC_ALL overrides any other
    // locale setting. The test process keeps its own locale.
    QProcessEnvironment env = CompileEnvironment();
    env.insert("LOCPATH", QString::fromStdString(locales));
    env.insert("LC_ALL", "zh_CN.GB18030");
    auto run = RunProgramBytes("m63", {"--compile", name + ".MFP"}, env, folder.Path);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, folder / (name + ".XJP") + "\n");
    EXPECT_EQ(ReadAll(folder / (name + ".XJP")), ImageInProcess(project));
    // The x makes a name that does not exist, so the message has to show it. It is read as UTF-8
    // in spite of the locale: B9, A4 and B3 fit nowhere and are escaped, as is the second 81,
    // while each 30 is a plain 0.
    run = RunProgramBytes("m63", {"--compile", "x" + name + ".MFP"}, env, folder.Path);
    EXPECT_EQ(run.Exit, 1);
    // CC 81 reads as UTF-8 (U+0301): only the bytes that do not are escaped.
    EXPECT_EQ(run.Err, "m63: x\\xB9\\xA4\\xB3\xCC\x81"
                       "0\\x810.MFP: " +
                           U8(u8"文件不存在 !") + "\n");
}
} // namespace
