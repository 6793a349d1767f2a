// The script tool's download without a window, against the simulated device: the
// image on the panel, the reasons of a failure, refused files and Ctrl+C.
#include "DownloadCommandLine.h"

#include "CommandFixture.h"
#include "../ProgramRun.h"
#include "DeviceSim.h"
#include "Down.h"
#include "ProtectionHeader.h"
#include "ScriptImage.h"
#include "SigningKeys.h"

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
// Runs the script download against a simulated panel, both by calling the command inside the test
// process and by starting the built FQScript program, then compares the exit status, the stderr
// text and what the panel recorded. The fixture signs one generated body with the test key set,
// writes it as the file to send and keeps the unsigned body to compare with panel memory. The key
// file's path travels through the environment variable M63_SIGNING_KEYS, so started programs can
// read the same keys. Order matters at the start: the test of an unloadable key file has to come
// before the fixture first loads a good set.
const char* const Program = "FQScript";
// 0x1002 bytes of image: 64 blocks of 128 bytes behind the 2048-byte lead.
constexpr uint32_t BodySize = 0x1400;
// Offset of the two-byte end mark in the body. The panel gets the 2048-byte lead and then the body
// up to and including the mark, so data ends at 2048 + 0x1002 = 6146, and padding fills the rest
// up to 64 * 128 = 0x2000. The 0x3FE body bytes behind the mark are not part of what the tests
// expect on the panel.
constexpr uint32_t ImageEnd = 0x1000;

// Gives the command the two-argument shape that Run takes, with the program name filled in. The
// quiet argument is left out here; the test of --quiet passes its own lambda.
int RunScriptDownloadCommand_(const std::string& file, const std::string& device) {
    return RunScriptDownloadCommand(Program, file, device);
}

// A key file that lives as long as the program.
const SigningKeySet& TestKeys() {
    // The test program's private configuration folder goes with the program.
    static const std::string keyFile = [] {
        // XDG_CONFIG_HOME must be set before this runs, since a std::string cannot be built from a
        // null pointer.
        const std::string file = std::string(std::getenv("XDG_CONFIG_HOME")) + "/cli-keys";
        SigningKeySet keys;
        LoadOrCreateSigningKeys(file, keys);
        return file;
    }();
    // Set on each call, not just when the file is made: the broken-key test removes the variable,
    // and programs started later need it to find the keys this process signed with.
    setenv("M63_SIGNING_KEYS", keyFile.c_str(), 1);
    const SigningKeySet* keys = ProgramSigningKeys();
    // Stands in when no keys could be loaded, so the function can still return a valid reference.
    // The failure is reported by EXPECT_NE, because ASSERT_NE cannot be used in a function that
    // returns a value.
    static SigningKeySet none{};
    EXPECT_NE(keys, nullptr);
    return keys != nullptr ? *keys : none;
}

// Fixture with a correctly signed image ready in the test's own folder. Its SetUp loads the
// program's keys, so a test that needs them not yet loaded has to use CommandTest directly.
class ScriptCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        file_ = root_ + "/Script.PDC";
        body_ = ScriptBody(BodySize, ImageEnd, 0x40);
        // Signing changes the buffer in place, so it works on a copy and body_ keeps the plain
        // bytes that should arrive on the panel. If signing fails, the ASSERT ends SetUp and
        // GoogleTest skips the test body.
        Bytes pdc = body_;
        ASSERT_TRUE(protect_download_image(pdc, TestKeys()));
        WriteFile(file_, pdc);
    }

    int Download(const std::string& file, const std::string& device) {
        return Run(RunScriptDownloadCommand_, file, device);
    }
    // The start of a stderr line, with the file spelled just as it was passed: "FQScript:
    // Script.PDC: " for a relative name.
    std::string Prefix(const std::string& file) const {
        return std::string(Program) + ": " + file + ": ";
    }

    std::string file_;
    Bytes body_;
};

// Runs first: no key set has been loaded in this program yet.
TEST_F(CommandTest, AScriptImageWithAKeyFileThatCannotBeLoadedSendsNothing) {
    devicesim::Device& device = StartDevice();
    const std::string keyFile = root_ + "/broken-keys";
    const std::string file = root_ + "/Script.PDC";
    WriteFile(keyFile, Bytes(100, 0x5A));
    // Noise gets past the check of the file's kind and on to the signature check, which needs the
    // keys. A file of one repeated byte would be refused for its kind, and the key error would not
    // show.
    WriteFile(file, NoiseBytes(3000));
    setenv("M63_SIGNING_KEYS", keyFile.c_str(), 1);
    EXPECT_EQ(Run(RunScriptDownloadCommand_, file, device.Folder()), 1);
    unsetenv("M63_SIGNING_KEYS");
    EXPECT_EQ(ErrLines(), Utf8({std::string(Program) + ": " + file + ": 签名密钥文件无效：" +
                                keyFile + " 原因：文件已损坏，或者不是签名密钥文件" + Fail}));
    EXPECT_EQ(device.RequestCount(), 0u);
}

TEST_F(ScriptCommandTest, AGoodDownloadExitsZeroWithTheImageOnThePanel) {
    for (bool named : {true, false}) {
        SCOPED_TRACE(named);
        devices_.clear();
        devicesim::Device& device = StartDevice(named ? "named" : "found");
        const fs::path before = fs::current_path();
        // A relative file name only resolves from root_. The old folder is restored before the
        // checks, so a failed one cannot leave later tests in the wrong place.
        fs::current_path(root_);
        const int status = Download("Script.PDC", named ? device.Folder() : "");
        fs::current_path(before);
        EXPECT_EQ(status, 0);
        // The lead, the image to its end mark, 0xFF to the end of the last block.
        EXPECT_EQ(device.Memory(0, 2048), Bytes(2048, 0xFF));
        EXPECT_EQ(device.Memory(2048, ImageEnd + 2),
                  Bytes(body_.begin(), body_.begin() + ImageEnd + 2));
        // Covers the padding too: 0x2000 is 8192 bytes, while the lead and the image end at 6146.
        EXPECT_TRUE(device.Written(0, 0x2000));
        EXPECT_EQ(device.ScriptEndCount(), 1);
        EXPECT_EQ(ErrLines(), Utf8(Join(Tenths(Prefix("Script.PDC")),
                                        {Prefix("Script.PDC") + "Down Load Finish !"})));
        EXPECT_FALSE(PipesOpen());
    }
}

TEST_F(ScriptCommandTest, ADeadOrRefusingPanelExitsOneWithTheReason) {
    const ScaledLink scaled(0.01); // 10-second reply windows become 100 ms
    const std::string p = Prefix(file_);
    struct Case {
        const char* what;
        // Called inside the loop, after devices_ is cleared, so a case meets just the device it
        // starts itself. The "no device" case depends on this, because an empty name makes the
        // download look for a device, and one left from another case could be found.
        std::function<std::string()> device;
        Lines tail;
    };
    const std::vector<Case> cases = {
        {"no device", [] { return std::string(); }, {p + NoDeviceText + Fail}},
        {"refusing",
         [this] {
             devicesim::Device& d = StartDevice("refusing");
             // Address 0x800 is block 16 of 64, the first one behind the lead. The transfer stands
             // at 16 * 100 / 64 = 25 % there, so the progress lines end with the one for 20 %.
             d.RefuseBlockAt(0x800);
             return d.Folder();
         },
         Join(Tenths(p, 20), {p + "设备拒绝了数据块 0x800 Download Fail !"})},
        {"gone",
         [this] {
             devicesim::Device& d = StartDevice("gone");
             // Block 0x800 is still answered.
             d.SetRequestLog([&d](const Bytes& r) {
                 // The size check comes first so that the indexed bytes exist. Bytes 4 and 5 hold
                 // the block address, high byte first; both are compared because the next block,
                 // 0x880, has the same high byte 0x08.
                 if (r.size() > 6 && r[1] == 0x78 && r[4] == 0x08 && r[5] == 0x00) {
                     d.SetSilent(true);
                     devicesim::RemoveDeviceFolder(d.Folder());
                 }
             });
             return d.Folder();
         },
         Join(Tenths(p, 20), {p + "Communication Error !!! 设备已断开 Download Fail !"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devices_.clear();
        const std::string device = c.device();
        EXPECT_EQ(Download(file_, device), 1);
        EXPECT_EQ(ErrLines(), Utf8(c.tail));
        EXPECT_FALSE(PipesOpen());
    }
}

TEST_F(ScriptCommandTest, AFileTheWindowWouldRefuseSendsNothing) {
    devicesim::Device& device = StartDevice();
    Bytes designerImage(1024 + 0x5000, 0x5A);
    struct Case {
        const char* what;
        std::string name;
        Bytes bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty", "Empty.PDC", {}, "文件长度无效 !"},
        {"no image", "Bad.PDC", Bytes(3000, 0x22),
         "由于文件类型或者版本不对，不能打开该文件：" + root_ + "/Bad.PDC"},
        {"noise", "Noise.PDC", NoiseBytes(3000), "该文件不是用您的签名密钥签名的下载文件 !"},
        {"the designer's image", "Panel.XJP", designerImage,
         "由于文件类型或者版本不对，不能打开该文件：" + root_ + "/Panel.XJP"},
        {"not there", "Missing.PDC", {}, "文件不存在 !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = root_ + "/" + c.name;
        // Decided by name and not by empty bytes, as the "empty" case also has none but needs a
        // file of length zero on disk.
        if (c.name != "Missing.PDC")
            WriteFile(path, c.bytes);
        EXPECT_EQ(Download(path, device.Folder()), 1);
        EXPECT_EQ(ErrLines(), Utf8(Lines{Prefix(path) + c.message + Fail}));
    }
    // One device serves the whole table, so a single count of zero at the end covers each refused
    // file.
    EXPECT_EQ(device.RequestCount(), 0u);
}

// Ctrl+C, SIGTERM and SIGHUP end the transfer as the cancel button does, with a line
// that says the panel holds part of the image: while the download waits for a reply
// that was lost, well within the ten-second reply window, and nothing goes to the
// device after the signal.
TEST_F(ScriptCommandTest, CtrlCEndsTheTransferAsTheCancelButtonDoes) {
    for (const Interruption& interruption : Interruptions) {
        SCOPED_TRACE(strsignal(interruption.Signal));
        devices_.clear();
        devicesim::Device& device = StartDevice();
        // Has to be in place before Download, which blocks until the transfer ends. With 128-byte
        // blocks 0x200 is block 4, hence the 4 in the request number, next to one request ahead of
        // the blocks. Progress is 4 * 100 / 64 = 6 % by then, so "0 %" is the sole progress line
        // expected below.
        StopWhileWaiting stop(device, 1 + 4, 0x78, 0x200, interruption.Signal);
        EXPECT_EQ(Download(file_, device.Folder()), interruption.Exit);
        // Join comes before the time and the request count are read, so that both are final.
        stop.Join();
        EXPECT_LT(stop.Since(), std::chrono::seconds(5));
        EXPECT_EQ(device.RequestCount(), stop.Sent());
        EXPECT_EQ(device.ScriptEndCount(), 0);
        EXPECT_FALSE(device.Written(0x300, 1));
        EXPECT_EQ(ErrLines(),
                  Utf8((Lines{Prefix(file_) + "0 %", Prefix(file_) + InterruptedText})));
        EXPECT_FALSE(PipesOpen());
    }
}

// The program itself, killed by the signal from elsewhere while it waits for a lost
// reply.
TEST_F(ScriptCommandTest, TheProgramSaysItWasInterrupted) {
    for (const Interruption& interruption : Interruptions) {
        SCOPED_TRACE(strsignal(interruption.Signal));
        devices_.clear();
        devicesim::Device& device = StartDevice();
        const std::string err = root_ + "/err";
        clitest::StartedProgram program("FQScript",
                                        {"--download", file_, "--device", device.Folder()},
                                        clitest::NoDisplay(), err);
        // Checked before the pid is handed on as a signal target: to kill(), 0 or -1 means a group
        // of processes, not one.
        ASSERT_GT(program.Pid(), 0);
        StopWhileWaiting stop(device, 1 + 4, 0x78, 0x200, interruption.Signal, program.Pid());
        const int status = program.Wait();
        stop.Join();
        EXPECT_LT(stop.Since(), std::chrono::seconds(5));
        EXPECT_EQ(device.RequestCount(), stop.Sent());
        // The program must catch the signal and exit by itself. Had the signal killed it, there
        // would be no exit status to compare.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), interruption.Exit);
        EXPECT_EQ(device.ScriptEndCount(), 0);
        const std::string text = ReadText(err);
        // The leading line break requires the message to start a line of its own, not to trail
        // behind a progress line.
        EXPECT_NE(text.find("\n" + Prefix(file_) + InterruptedText + "\n"), std::string::npos)
            << text;
    }
}

// Without a key set a download makes none: it says where it looked and what names one.
TEST_F(ScriptCommandTest, WithoutAKeySetTheProgramMakesNoneAndSaysWhereItLooked) {
    devicesim::Device& device = StartDevice();
    const std::string home = root_ + "/home";
    fs::create_directory(home);
    QProcessEnvironment env = clitest::NoDisplay();
    // With both variables gone the search falls back to .config below HOME, which points to an
    // empty folder here. The listing at the end shows that not even .config was created.
    env.remove("M63_SIGNING_KEYS");
    env.remove("XDG_CONFIG_HOME");
    env.insert("HOME", QString::fromStdString(home));
    const clitest::ProgramRun run =
        clitest::RunProgram("FQScript",
                            {"--download", QString::fromStdString(file_), "--device",
                             QString::fromStdString(device.Folder())},
                            env);
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, Utf8(Lines{Prefix(file_) + "找不到签名密钥文件：" + home +
                                  "/.config/m63/signing-keys 可以用环境变量 M63_SIGNING_KEYS "
                                  "指定签名密钥文件" +
                                  Fail})[0] +
                           "\n");
    EXPECT_EQ(clitest::Names(home), std::vector<std::string>{});
    EXPECT_EQ(device.RequestCount(), 0u);
}

// What the file holds decides, never its name: a good image under any name is sent; a
// project renamed as an image is of another kind.
TEST_F(ScriptCommandTest, TheContentDecidesNotTheName) {
    const std::string project = root_ + "/Project.PDC";
    // A project is imitated by its opening text, padded with spaces to 4000 bytes. The name ends
    // in .PDC, so a refusal can only come from the content.
    Bytes dsc(4000, 0x20);
    const std::string head = "FQScript project";
    std::copy(head.begin(), head.end(), dsc.begin());
    WriteFile(project, dsc);
    for (const char* name : {"p.bin", "tmp.Xa81fQ"}) {
        SCOPED_TRACE(name);
        devices_.clear();
        devicesim::Device& device = StartDevice();
        const std::string path = root_ + "/" + name;
        fs::copy_file(file_, path, fs::copy_options::overwrite_existing);
        const clitest::ProgramRun run =
            clitest::RunProgram("FQScript", {"--download", QString::fromStdString(path), "--device",
                                             QString::fromStdString(device.Folder())});
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(device.ScriptEndCount(), 1);
    }
    devicesim::Device& device = StartDevice("project");
    const clitest::ProgramRun run =
        clitest::RunProgram("FQScript", {"--download", QString::fromStdString(project), "--device",
                                         QString::fromStdString(device.Folder())});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, Utf8(Lines{Prefix(project) + "由于文件类型或者版本不对，不能打开该文件：" +
                                  project + Fail})[0] +
                           "\n");
    EXPECT_EQ(device.RequestCount(), 0u);
}

TEST_F(ScriptCommandTest, AFolderOrAnUnreadableFileSendsNothing) {
    devicesim::Device& device = StartDevice();
    const std::string folder = root_ + "/Folder.PDC";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(Download(folder, device.Folder()), 1);
    EXPECT_EQ(ErrLines(), Utf8(Lines{Prefix(folder) + "这是文件夹，不是文件" + Fail}));
    // Root reads any file.
    if (geteuid() != 0) {
        // Done last, because the fixture's image cannot be read after this.
        fs::permissions(file_, fs::perms::none);
        EXPECT_EQ(Download(file_, device.Folder()), 1);
        EXPECT_EQ(ErrLines(),
                  Utf8(Lines{Prefix(file_) + "文件读操作错误，原因：没有读权限" + Fail}));
    }
    EXPECT_EQ(device.RequestCount(), 0u);
}

// --quiet: a download that ends well says nothing; a failure is still its one line.
TEST_F(ScriptCommandTest, QuietLeavesOnlyTheFailure) {
    const ScaledLink scaled(0.01);
    devicesim::Device& good = StartDevice("good");
    EXPECT_EQ(
        Run([](const std::string& f,
               const std::string& d) { return RunScriptDownloadCommand(Program, f, d, true); },
            file_, good.Folder()),
        0);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(good.ScriptEndCount(), 1);
    devicesim::Device& refusing = StartDevice("refusing");
    refusing.RefuseBlockAt(0x800);
    EXPECT_EQ(
        Run([](const std::string& f,
               const std::string& d) { return RunScriptDownloadCommand(Program, f, d, true); },
            file_, refusing.Folder()),
        1);
    // Without the quiet argument the progress lines for 0, 10 and 20 % would stand before this
    // one.
    EXPECT_EQ(ErrLines(), Utf8(Lines{Prefix(file_) + "设备拒绝了数据块 0x800 Download Fail !"}));
}

// `FQScript --download ... 2>&1 | head -1`: the reader of stderr goes away at once; the
// image still reaches the panel whole.
TEST_F(ScriptCommandTest, AClosedStderrPipeDoesNotStopTheDownload) {
    devicesim::Device& device = StartDevice("piped");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The read end is closed before the program starts, so its very first write to stderr already
    // meets a pipe without a reader.
    close(pipeFds[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these out in the order added: the pipe has to become stderr before the
    // spare descriptor is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    // The signal as a shell leaves it, whatever this test program does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag posix_spawn ignores the signal set given above. An ignored SIGPIPE would
    // be inherited by the program, and the test would no longer show that it copes with the signal
    // itself.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const std::string program = M63_BINARY_DIR "/bin/FQScript";
    std::vector<std::string> arguments = {program, "--download", file_, "--device",
                                          device.Folder()};
    // Holds pointers into the strings of arguments, which must therefore stay unchanged until the
    // spawn. The null pointer marks the end of the list.
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QProcessEnvironment env = clitest::NoDisplay();
    // The strings are collected completely before pointers are taken. A vector that grows moves
    // its strings, and pointers to short ones would then dangle.
    std::vector<std::string> environment;
    for (const QString& entry : env.toStringList())
        environment.push_back(entry.toStdString());
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()),
              0);
    close(pipeFds[1]);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    int status = 0;
    // Waiting for the program's end also makes sure the transfer is over before the panel's memory
    // is read.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(device.Memory(2048, ImageEnd + 2),
              Bytes(body_.begin(), body_.begin() + ImageEnd + 2));
    EXPECT_EQ(device.ScriptEndCount(), 1);
}

// The program itself, from a terminal without a display: `FQScript --download`.
TEST_F(ScriptCommandTest, TheProgramDownloadsAndSaysWhyItFailed) {
    devicesim::Device& good = StartDevice("good");
    clitest::ProgramRun run =
        clitest::RunProgram("FQScript", {"--download", QString::fromStdString(file_), "--device",
                                         QString::fromStdString(good.Folder())});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(good.Memory(2048, ImageEnd + 2), Bytes(body_.begin(), body_.begin() + ImageEnd + 2));
    EXPECT_EQ(good.ScriptEndCount(), 1);
    EXPECT_NE(run.Err.find(Prefix(file_) + "Down Load Finish !\n"), std::string::npos) << run.Err;

    // A device path that is no device is named with the reason.
    ExpectPathsThatAreNoDeviceNamed(Program, file_);
}

} // namespace
