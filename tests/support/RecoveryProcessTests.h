// The recovery tests of a program run as processes on the test's X server: the
// program's start-up with a user's script (RecoveryDriver.h), killed with SIGKILL
// as a crash kills it, started again. A test program defines kRecoveryProgram and
// includes this file once.
#pragma once

#include "Recovery.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

struct RecoveryProgram {
    const char* Driver;  // the program with the driver
    const char* Binary;  // the program itself
    const char* Name;    // "m63"
    const char* Ext;     // of its projects: "MFP"
    const char* Edit;    // steps that change the open project, or make new unsaved work
    const char* NewWork; // steps that make never-saved work
    const char* NoWork;  // state.txt of a program with nothing open
};
extern const RecoveryProgram kRecoveryProgram;

namespace recoverytest {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline std::string U8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

inline std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Files compared whole; a failure shows their sizes, not their bytes.
#define EXPECT_SAME_BYTES(a, b)                                                                    \
    do {                                                                                           \
        const std::string left_ = (a), right_ = (b);                                               \
        EXPECT_TRUE(left_ == right_) << #a << " (" << left_.size() << " bytes) differs from "      \
                                     << #b << " (" << right_.size() << " bytes)";                  \
    } while (false)

inline bool WaitFor(const std::function<bool()>& condition, int seconds = 60) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// One run of the program.
class ProgramRun {
public:
    // newSteps: the script of an instance the run starts to restore a copy (out/new).
    // inNamespace: in a PID namespace of its own (see PidNamespaces), as sandboxes and
    // containers start it; Pid() is then the outer process's.
    ProgramRun(const fs::path& root, const std::string& name, const std::string& steps,
               const std::string& answers, const QStringList& args = {},
               const std::string& newSteps = "", bool inNamespace = false)
        : out_(root / name) {
        fs::create_directories(out_);
        // Another run's in the same folder.
        fs::remove(out_ / "instance");
        fs::remove(out_ / "pid");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_STATE_HOME", QString::fromStdString((root / "state").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
        env.insert("M63_RECOVERY_INTERVAL_MS", "300");
        env.insert("RECOVERY_OUT", QString::fromStdString(out_.string()));
        env.insert("RECOVERY_SIGNALS", QString::fromStdString((root / "signals").string()));
        env.insert("RECOVERY_STEPS", QString::fromStdString(steps));
        env.insert("RECOVERY_ANSWERS", QString::fromStdString(answers));
        env.insert("RECOVERY_NEW_STEPS", QString::fromStdString(newSteps));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(QString::fromStdString(root.string()));
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        if (inNamespace)
            process_.start("unshare", PidNamespaceArgs() +
                                          QStringList{"sh", "-c", "\"$0\" \"$@\" & wait",
                                                      kRecoveryProgram.Driver} +
                                          args);
        else
            process_.start(QString::fromLatin1(kRecoveryProgram.Driver), args);
        process_.waitForStarted();
        pid_ = static_cast<long>(process_.processId());
    }
    ~ProgramRun() {
        Kill();
        // An instance it started is no child of the test's: killed while it is still
        // the driver.
        const long started = std::atol(Read(out_ / "new" / "pid").c_str());
        std::error_code ec;
        if (started > 0 && fs::read_symlink("/proc/" + std::to_string(started) + "/exe", ec) ==
                               fs::canonical(kRecoveryProgram.Driver, ec))
            ::kill(static_cast<pid_t>(started), SIGKILL);
    }
    long Pid() const { return pid_; }
    // The pid the program has in its own PID namespace.
    std::string InnerPid() const {
        WaitFor([&] { return !Read(out_ / "pid").empty(); });
        return Read(out_ / "pid");
    }
    // Its recovery instance's id, once it has one.
    std::string Instance(int seconds = 60) const {
        WaitFor([&] { return Read(out_ / "instance").size() == 32; }, seconds);
        return Read(out_ / "instance");
    }
    // unshare's arguments for a PID namespace of its own, where this machine allows one
    // (as root, else as root of a user namespace); empty where it does not.
    static QStringList PidNamespaceArgs() {
        static const QStringList allowed = [] {
            for (QStringList args : {QStringList{}, QStringList{"--user", "--map-root-user"}}) {
                args += {"--pid", "--fork", "--kill-child", "--mount-proc"};
                QProcess probe;
                probe.setProcessChannelMode(QProcess::ForwardedOutputChannel);
                probe.start("unshare", args + QStringList{"true"});
                if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
                    probe.exitCode() == 0)
                    return args;
            }
            return QStringList{};
        }();
        return allowed;
    }
    // Waits until step n of the script has finished.
    bool Done(int n, int seconds = 60) {
        return WaitFor([&] { return fs::exists(out_ / ("done-" + std::to_string(n))); }, seconds);
    }
    bool Exited(int seconds = 60) { return process_.waitForFinished(seconds * 1000); }
    void Kill() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
            process_.waitForFinished(10000);
        }
    }
    std::string Boxes() const { return Read(out_ / "boxes.txt"); }
    std::string Model() const { return Read(out_ / "model.bin"); }
    std::string State() const { return Read(out_ / "state.txt"); }
    const fs::path& Out() const { return out_; }

private:
    fs::path out_;
    QProcess process_;
    long pid_ = 0;
};

class RecoveryProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "m63-recovery-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        root_ = name;
        fs::create_directories(root_ / "signals");
        fs::create_directories(root_ / "config");
        folder_ = root_ / "state" / "m63" / "recovery";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A copy and its record by the instance that wrote them.
    fs::path CopyOf(const std::string& instance, const std::string& kind = "project",
                    const std::string& ext = kRecoveryProgram.Ext) const {
        return folder_ /
               (std::string(kRecoveryProgram.Name) + "-" + instance + "-" + kind + "." + ext);
    }
    fs::path RecordOf(const std::string& instance, const std::string& kind = "project") const {
        return folder_ /
               (std::string(kRecoveryProgram.Name) + "-" + instance + "-" + kind + ".rec");
    }
    // The files of the recovery folder but damaged/ and the live instances' own files.
    std::vector<std::string> Files() const { return Names(false); }
    std::vector<std::string> InstanceFiles() const { return Names(true); }
    std::vector<std::string> Names(bool instances) const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder_, ec)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && (name.rfind("instance-", 0) == 0) == instances)
                names.push_back(name);
        }
        return names;
    }
    // Waits for the run's copy and returns it with its record (written before the copy).
    bool CopyWritten(const ProgramRun& run, std::string& copy, vcl::RecoveryRecord& record,
                     const std::string& kind = "project",
                     const std::string& ext = kRecoveryProgram.Ext) {
        return WaitFor([&] {
            copy = Read(CopyOf(run.Instance(0), kind, ext));
            return vcl::ParseRecoveryRecord(Read(RecordOf(run.Instance(0), kind)), record) &&
                   record.Size == copy.size() &&
                   record.Hash == vcl::RecoveryHash(copy.data(), copy.size());
        });
    }
    // A saved project: the new work of a run, dumped; made by the first test that asks.
    fs::path SavedProject() {
        static std::string made;
        if (made.empty()) {
            ProgramRun make(root_, "make", std::string(kRecoveryProgram.NewWork) + ",dump", "");
            EXPECT_TRUE(make.Done(1));
            make.Kill();
            made = make.Model();
            fs::remove_all(folder_);
        }
        const fs::path file = root_ / (std::string("saved.") + kRecoveryProgram.Ext);
        std::ofstream(file, std::ios::binary) << made;
        return file;
    }
    // The model a save of these bytes opened as a file gives (the open lays out
    // what the view needs, so it is compared after an open, not with the bytes);
    // opened once per bytes for all tests.
    std::string OpenedModel(const std::string& bytes) {
        static std::map<std::string, std::string> opened;
        if (const auto it = opened.find(bytes); it != opened.end())
            return it->second;
        const fs::path oracle = root_ / "oracle";
        fs::create_directories(oracle / "config");
        const std::string n = std::to_string(++oracles_);
        const fs::path file = oracle / ("copy" + n + "." + kRecoveryProgram.Ext);
        std::ofstream(file, std::ios::binary) << bytes;
        ProgramRun open(oracle, "open" + n, "dump", "", {QString::fromStdString(file.string())});
        const bool done = open.Done(0);
        EXPECT_TRUE(done);
        if (done)
            opened.emplace(bytes, open.Model());
        return open.Model();
    }
    // A copy left by a run killed while its work was unsaved.
    std::string Crash(const std::string& steps, const QStringList& args = {},
                      vcl::RecoveryRecord* record = nullptr, const std::string& answers = "",
                      bool inNamespace = false) {
        ProgramRun a(root_, "crash", steps, answers, args, "", inNamespace);
        std::string copy;
        vcl::RecoveryRecord r;
        EXPECT_TRUE(CopyWritten(a, copy, r));
        a.Kill();
        crashed_ = a.Instance();
        crashedPid_ = a.InnerPid();
        if (record != nullptr)
            *record = r;
        return copy;
    }

    fs::path root_, folder_;
    std::string crashed_;    // the instance of the last crash
    std::string crashedPid_; // its pid in its PID namespace
    int oracles_ = 0;
};

TEST_F(RecoveryProcessTest, AKilledProgramsNeverSavedWorkIsRestoredAsNewWork) {
    const std::string copy = Crash(kRecoveryProgram.NewWork);
    ASSERT_FALSE(copy.empty());
    ProgramRun b(root_, "b", "dump", U8(u8"是"));
    ASSERT_TRUE(b.Done(0));
    EXPECT_NE(b.Boxes().find(U8(u8"从未保存的工程")), std::string::npos) << b.Boxes();
    EXPECT_EQ(b.State(), "file=\nmodified=1\n");
    EXPECT_SAME_BYTES(b.Model(), OpenedModel(copy));
    // The copy is now the new instance's own.
    EXPECT_FALSE(fs::exists(CopyOf(crashed_)));
    EXPECT_TRUE(fs::exists(CopyOf(b.Instance())));
}

TEST_F(RecoveryProcessTest, ARestoredProjectIsNamedAsItsFileAndSavedThereAndLeavesNoCopy) {
    const fs::path file = SavedProject();
    vcl::RecoveryRecord record;
    const std::string copy =
        Crash(kRecoveryProgram.Edit, {QString::fromStdString(file.string())}, &record);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(record.File, file.string());
    EXPECT_FALSE(copy == Read(file));
    ProgramRun b(root_, "b", "dump,save,quit", U8(u8"是"));
    ASSERT_TRUE(b.Exited());
    EXPECT_NE(b.Boxes().find(U8(u8"文件：") + file.string()), std::string::npos) << b.Boxes();
    EXPECT_EQ(b.State(), "file=" + file.string() + "\nmodified=1\n");
    EXPECT_SAME_BYTES(b.Model(), OpenedModel(copy));
    // The save wrote the restored project to the file; save and exit left nothing behind,
    // and the start removed the dead instance's own file.
    EXPECT_SAME_BYTES(Read(file), b.Model());
    EXPECT_TRUE(Files().empty()) << Files().front();
    EXPECT_TRUE(InstanceFiles().empty()) << InstanceFiles().front();
}

TEST_F(RecoveryProcessTest, CancelKeepsTheCopyForALaterStartNoRemovesIt) {
    const std::string copy = Crash(kRecoveryProgram.NewWork);
    ASSERT_FALSE(copy.empty());
    {
        ProgramRun b(root_, "b", "dump,quit", U8(u8"取消"));
        ASSERT_TRUE(b.Exited());
        EXPECT_EQ(b.State(), kRecoveryProgram.NoWork);
    }
    EXPECT_SAME_BYTES(Read(CopyOf(crashed_)), copy);
    {
        ProgramRun c(root_, "c", "quit", U8(u8"否"));
        ASSERT_TRUE(c.Exited());
        EXPECT_NE(c.Boxes(), "");
    }
    EXPECT_TRUE(Files().empty());
    ProgramRun d(root_, "d", "dump", "");
    ASSERT_TRUE(d.Done(0));
    EXPECT_EQ(d.Boxes(), "");
}

TEST_F(RecoveryProcessTest, SeveralCopiesAreAskedAboutInTurnAndTheSecondOpensInANewWindow) {
    const fs::path file = SavedProject();
    const std::string never = Crash(kRecoveryProgram.NewWork);
    const std::string neverPid = crashed_;
    vcl::RecoveryRecord record;
    // The second run keeps the first's copy for later.
    const std::string named = Crash(kRecoveryProgram.Edit, {QString::fromStdString(file.string())},
                                    &record, U8(u8"取消"));
    ASSERT_FALSE(never.empty());
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(record.File, file.string());
    // The never-saved copy is the older one, whatever second the two were made in.
    {
        vcl::RecoveryRecord older;
        ASSERT_TRUE(vcl::ParseRecoveryRecord(Read(RecordOf(neverPid)), older));
        older.Time -= 60;
        std::ofstream(RecordOf(neverPid), std::ios::binary | std::ios::trunc)
            << vcl::FormatRecoveryRecord(older);
    }
    ProgramRun b(root_, "b", "dump", U8(u8"是,是"), {}, "dump,save,quit");
    ASSERT_TRUE(b.Done(0)) << b.Boxes();
    const std::string boxes = b.Boxes();
    const size_t first = boxes.find(U8(u8"从未保存的工程"));
    const size_t second = boxes.find(U8(u8"文件：") + file.string());
    ASSERT_NE(first, std::string::npos) << boxes;
    ASSERT_NE(second, std::string::npos) << boxes;
    EXPECT_LT(first, second);
    // Only the second box, whose work this window already has, offers a new window.
    const size_t elsewhere = boxes.find(U8(u8"是：在新窗口中恢复"));
    EXPECT_NE(elsewhere, std::string::npos) << boxes;
    EXPECT_GT(elsewhere, second);
    // This window has the older copy.
    EXPECT_EQ(b.State(), "file=\nmodified=1\n");
    EXPECT_SAME_BYTES(b.Model(), OpenedModel(never));
    // The new window has the other, unasked, named as its file; its save writes there.
    const fs::path other = b.Out() / "new";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(other / "done-2"); })) << Read(other / "boxes.txt");
    EXPECT_EQ(Read(other / "boxes.txt"), "");
    // Started under the program's own name, as this window was.
    EXPECT_EQ(Read(other / "argv0"), Read(b.Out() / "argv0"));
    EXPECT_EQ(Read(other / "state.txt"), "file=" + file.string() + "\nmodified=1\n");
    EXPECT_SAME_BYTES(Read(other / "model.bin"), OpenedModel(named));
    EXPECT_SAME_BYTES(Read(file), Read(other / "model.bin"));
    // Nothing is lost: this window keeps its copy, the other saved and left none.
    const std::vector<std::string> mine = {CopyOf(b.Instance()).filename().string(),
                                           RecordOf(b.Instance()).filename().string()};
    EXPECT_TRUE(WaitFor([&] {
        std::vector<std::string> files = Files();
        std::sort(files.begin(), files.end());
        std::vector<std::string> expected = mine;
        std::sort(expected.begin(), expected.end());
        return files == expected;
    })) << Files().size();
    EXPECT_SAME_BYTES(OpenedModel(Read(CopyOf(b.Instance()))), b.Model());
}

TEST_F(RecoveryProcessTest, AnInstanceStartedForACopyTakesOnlyAPlainNameInTheFolder) {
    const std::string copy = Crash(kRecoveryProgram.NewWork);
    ASSERT_FALSE(copy.empty());
    const std::string stem = RecordOf(crashed_).stem().string();
    // A run started as the program starts one for a copy: its folder is out/new.
    int n = 0;
    auto handed = [&](const std::string& name) {
        qputenv("M63_RECOVERY_COPY", QByteArray::fromStdString(name));
        auto run = std::make_unique<ProgramRun>(root_, "handed" + std::to_string(++n), "", "",
                                                QStringList{}, "dump");
        qunsetenv("M63_RECOVERY_COPY");
        EXPECT_TRUE(WaitFor([&] { return fs::exists(run->Out() / "new" / "done-0"); })) << name;
        return run;
    };
    const std::string refused[] = {"../recovery/" + stem, (folder_ / stem).string(),
                                   stem + "." + kRecoveryProgram.Ext, "x-" + stem, ""};
    for (const std::string& name : refused) {
        const auto run = handed(name);
        EXPECT_EQ(Read(run->Out() / "new" / "boxes.txt"), "") << name;
        EXPECT_EQ(Read(run->Out() / "new" / "state.txt"), kRecoveryProgram.NoWork) << name;
        EXPECT_SAME_BYTES(Read(CopyOf(crashed_)), copy);
    }
    const auto run = handed(stem);
    EXPECT_EQ(Read(run->Out() / "new" / "boxes.txt"), "");
    EXPECT_EQ(Read(run->Out() / "new" / "state.txt"), "file=\nmodified=1\n");
    EXPECT_SAME_BYTES(Read(run->Out() / "new" / "model.bin"), OpenedModel(copy));
    EXPECT_FALSE(fs::exists(CopyOf(crashed_)));
}

TEST_F(RecoveryProcessTest, TwoInstancesDoNotOfferEachOthersCopy) {
    ProgramRun a(root_, "a", kRecoveryProgram.NewWork, "");
    std::string copy;
    vcl::RecoveryRecord record;
    ASSERT_TRUE(CopyWritten(a, copy, record));
    ProgramRun b(root_, "b", std::string(kRecoveryProgram.NewWork) + ",dump", "");
    ASSERT_TRUE(b.Done(1));
    std::string mine;
    ASSERT_TRUE(CopyWritten(b, mine, record));
    EXPECT_EQ(b.Boxes(), "");
    EXPECT_SAME_BYTES(Read(CopyOf(a.Instance())), copy);
    EXPECT_EQ(a.Boxes(), "");
}

// A program started in a PID namespace of its own has the same pid at every start.
TEST_F(RecoveryProcessTest, AKilledProgramsWorkIsOfferedToTheNextStartThatHasTheSamePid) {
    if (ProgramRun::PidNamespaceArgs().isEmpty())
        GTEST_SKIP() << "this machine allows no PID namespace; the platform's recovery tests "
                        "give a start the pid of a killed instance's record instead";
    const std::string copy = Crash(kRecoveryProgram.NewWork, {}, nullptr, "", true);
    ASSERT_FALSE(copy.empty());
    ProgramRun b(root_, "b", "dump", U8(u8"是"), {}, "", true);
    ASSERT_TRUE(b.Done(0)) << b.Boxes();
    EXPECT_EQ(b.InnerPid(), crashedPid_);
    EXPECT_NE(b.Boxes().find(U8(u8"上次程序没有正常退出")), std::string::npos) << b.Boxes();
    EXPECT_EQ(b.State(), "file=\nmodified=1\n");
    EXPECT_SAME_BYTES(b.Model(), OpenedModel(copy));
    EXPECT_FALSE(fs::exists(CopyOf(crashed_)));
    EXPECT_TRUE(fs::exists(CopyOf(b.Instance())));
}

// A live instance in a PID namespace of its own keeps its copy and its open file: for
// a second instance with the same pid (a namespace of its own too), and for one of
// another PID namespace.
TEST_F(RecoveryProcessTest, AnInstanceInAnotherPidNamespaceKeepsItsCopyAndItsOpenFile) {
    if (ProgramRun::PidNamespaceArgs().isEmpty())
        GTEST_SKIP() << "this machine allows no PID namespace; the platform's recovery tests "
                        "give other instances the pid of this one instead";
    const fs::path file = SavedProject();
    const QStringList args = {QString::fromStdString(file.string())};
    ProgramRun a(root_, "a", kRecoveryProgram.Edit, "", args, "", true);
    std::string copy;
    vcl::RecoveryRecord record;
    ASSERT_TRUE(CopyWritten(a, copy, record));
    ProgramRun b(root_, "b", "dump", U8(u8"否"), args, "", true);
    ASSERT_TRUE(b.Done(0)) << b.Boxes();
    EXPECT_EQ(b.InnerPid(), a.InnerPid());
    ProgramRun c(root_, "c", "dump", U8(u8"否"), args);
    ASSERT_TRUE(c.Done(0)) << c.Boxes();
    for (ProgramRun* run : {&b, &c}) {
        const std::string boxes = run->Boxes();
        // Told, with no pid of another namespace, and never asked about a crash.
        EXPECT_NE(boxes.find(U8(u8"该工程已在另一个程序窗口中打开：")), std::string::npos) << boxes;
        EXPECT_EQ(boxes.find(U8(u8"上次程序没有正常退出")), std::string::npos) << boxes;
        EXPECT_EQ(run->State(), kRecoveryProgram.NoWork);
    }
    EXPECT_SAME_BYTES(Read(CopyOf(a.Instance())), copy);
    EXPECT_FALSE(a.Exited(0));
    EXPECT_EQ(a.Boxes(), "");
}

TEST_F(RecoveryProcessTest, ADamagedCopyIsMovedAsideNamedOnceAndNeverOpened) {
    const std::string copy = Crash(kRecoveryProgram.NewWork);
    ASSERT_GT(copy.size(), 40u);
    std::ofstream(CopyOf(crashed_), std::ios::binary | std::ios::trunc) << copy.substr(0, 40);
    {
        ProgramRun b(root_, "b", "dump", U8(u8"确定"));
        ASSERT_TRUE(b.Done(0));
        EXPECT_NE(b.Boxes().find(U8(u8"恢复副本已损坏")), std::string::npos) << b.Boxes();
        EXPECT_NE(b.Boxes().find((folder_ / "damaged").string()), std::string::npos);
        EXPECT_EQ(b.State(), kRecoveryProgram.NoWork);
    }
    EXPECT_TRUE(Files().empty());
    EXPECT_SAME_BYTES(Read(folder_ / "damaged" / CopyOf(crashed_).filename()), copy.substr(0, 40));
    ProgramRun c(root_, "c", "dump", "");
    ASSERT_TRUE(c.Done(0));
    EXPECT_EQ(c.Boxes(), "");
}

TEST_F(RecoveryProcessTest, TheCommandLineModesNeitherAskNorWrite) {
    const fs::path file = SavedProject();
    const std::string copy = Crash(kRecoveryProgram.NewWork);
    const std::vector<std::string> before = Files();
    const fs::file_time_type when = fs::last_write_time(CopyOf(crashed_));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert("XDG_STATE_HOME", QString::fromStdString((root_ / "state").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((root_ / "config").string()));
    env.insert("M63_RECOVERY_INTERVAL_MS", "10");
    const QStringList runs[] = {
        {"--compile", QString::fromStdString(file.string()), "-o",
         QString::fromStdString((root_ / "image.bin").string())},
        {"--download", QString::fromStdString((root_ / "missing.bin").string())},
    };
    for (const QStringList& args : runs) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromLatin1(kRecoveryProgram.Binary), args);
        ASSERT_TRUE(p.waitForFinished(120000));
        const std::string err = p.readAllStandardError().toStdString();
        EXPECT_EQ(err.find(U8(u8"恢复")), std::string::npos) << err;
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(fs::last_write_time(CopyOf(crashed_)), when);
        EXPECT_FALSE(fs::exists(folder_ / "damaged"));
    }
}

TEST_F(RecoveryProcessTest, ASecondInstanceIsToldAndCannotOverwriteTheFirstsSaveSilently) {
    const fs::path file = SavedProject();
    const QStringList args = {QString::fromStdString(file.string())};
    ProgramRun a(root_, "a",
                 std::string("mark:a-open,await:b-open,") + kRecoveryProgram.Edit +
                     ",save,dump,mark:a-saved,await:b-done",
                 "", args);
    ASSERT_TRUE(a.Done(0));
    ProgramRun b(root_, "b",
                 std::string("mark:b-open,await:a-saved,") + kRecoveryProgram.Edit + "," +
                     kRecoveryProgram.Edit + ",save,dump,mark:b-done",
                 U8(u8"是,否"), args);
    ASSERT_TRUE(b.Done(6)) << b.Boxes() << a.Boxes();
    const std::string boxes = b.Boxes();
    const size_t told =
        boxes.find(U8(u8"已在另一个程序窗口中打开（进程 ") + std::to_string(a.Pid()) + U8(u8"）"));
    const size_t asked = boxes.find(U8(u8"已被其它程序修改"));
    EXPECT_NE(told, std::string::npos) << boxes;
    EXPECT_NE(asked, std::string::npos) << boxes;
    EXPECT_LT(told, asked);
    // The first instance's save stands; the second keeps its work unsaved.
    EXPECT_SAME_BYTES(Read(file), a.Model());
    EXPECT_FALSE(Read(file) == b.Model());
    EXPECT_EQ(b.State(), "file=" + file.string() + "\nmodified=1\n");
    EXPECT_EQ(a.Boxes(), "");
}

TEST_F(RecoveryProcessTest, AFileChangedOnDiskByAnotherProgramIsNoticedAtSave) {
    const fs::path file = SavedProject();
    ProgramRun a(root_, "a",
                 std::string(kRecoveryProgram.Edit) + ",mark:edited,await:changed,save,dump",
                 U8(u8"否"), {QString::fromStdString(file.string())});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "signals" / "edited"); }));
    const std::string other = Read(file) + "changed by another program";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << other;
    std::ofstream(root_ / "signals" / "changed").flush();
    ASSERT_TRUE(a.Done(4)) << a.Boxes();
    EXPECT_NE(a.Boxes().find(U8(u8"已被其它程序修改")), std::string::npos) << a.Boxes();
    EXPECT_NE(a.Boxes().find(file.string()), std::string::npos);
    EXPECT_SAME_BYTES(Read(file), other);
    EXPECT_EQ(a.State(), "file=" + file.string() + "\nmodified=1\n");
}

} // namespace recoverytest
