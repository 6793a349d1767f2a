#include "Recovery.h"

#include "AtomicFile.h"
#include "Classes.h"
#include "Forms.h"
#include "Gbk.h"
#include "Hooks.h"
#include "SysUtils.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kHead = "HEAD";

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

int Mode(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// A pid that named a process once and names none now.
long GonePid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Stderr into a file while it lives.
class StderrToFile {
public:
    explicit StderrToFile(fs::path path) : path_(std::move(path)) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        file_ = std::fopen(path_.c_str(), "w");
        ::dup2(::fileno(file_), 2);
    }
    ~StderrToFile() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        std::fclose(file_);
    }
    std::string Text() const {
        std::fflush(stderr);
        return Read(path_);
    }

private:
    fs::path path_;
    int saved_ = -1;
    FILE* file_ = nullptr;
};

// A child process, killed at the end of the test at the latest.
struct Child {
    pid_t Pid;
    explicit Child(pid_t pid) : Pid(pid) {}
    ~Child() { Kill(); }
    void Kill() {
        if (Pid <= 0)
            return;
        ::kill(Pid, SIGKILL);
        int status = 0;
        ::waitpid(Pid, &status, 0);
        Pid = 0;
    }
};

bool IsInstanceId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The boxes the service shows, answered from a queue.
struct Boxes {
    struct Box {
        std::string Text, Caption;
        int Flags;
    };
    std::vector<Box> Shown;
    std::vector<int> Answers;
    vcl::MessageBoxHook Previous;
    Boxes() {
        Previous = vcl::SetMessageBoxHook(
            [this](const AnsiString& text, const AnsiString& caption, int flags) -> int {
                Shown.push_back({text.str(), caption.str(), flags});
                if (Answers.empty())
                    return IDCANCEL;
                const int answer = Answers.front();
                Answers.erase(Answers.begin());
                return answer;
            });
    }
    ~Boxes() { vcl::SetMessageBoxHook(Previous); }
};

// A kind of document as a program watches it.
struct DocKind {
    const char* Kind;
    const char* Extension;
    const char* Family;
};
const DocKind kProject = {"project", "MFP", ""};
const DocKind kKinds[] = {kProject, {"macro-0", "PRT", "macro"}};

// A document whose state the test sets.
struct Work {
    bool Modified = true;
    AnsiString File;
    std::string Bytes = kHead + " one";
    std::vector<std::pair<std::string, std::string>> Restored; // copy bytes, original
    bool RestoreFails = false;
};

class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(std::getenv("XDG_CONFIG_HOME")) / "recovery-state";
        fs::remove_all(root_);
        fs::create_directories(root_);
        setenv("XDG_STATE_HOME", root_.c_str(), 1);
        folder_ = root_ / "m63" / "recovery";
        unsetenv("M63_RECOVERY_INTERVAL_MS");
    }
    void TearDown() override {
        vcl::Recovery::Instance().Reset();
        vcl::SetMachineIdentitySources({});
        unsetenv("XDG_STATE_HOME");
        fs::remove_all(root_);
    }

    vcl::Recovery& Start(Work& work, const char* program = "test") {
        return Start(work, kProject, program);
    }
    vcl::Recovery& Start(Work& work, const DocKind& kind, const char* program = "test") {
        vcl::Recovery& r = vcl::Recovery::Instance();
        r.Start(program);
        vcl::RecoveryDocument d;
        d.Kind = kind.Kind;
        d.Extension = kind.Extension;
        d.Family = kind.Family;
        d.Head = kHead;
        d.Modified = [&work] { return work.Modified; };
        d.FileName = [&work] { return work.File; };
        d.Serialise = [&work](TMemoryStream& out) {
            out.Write(work.Bytes.data(), static_cast<int>(work.Bytes.size()));
            return true;
        };
        d.Restore = [&work](const AnsiString& copy, const AnsiString& original) {
            if (work.RestoreFails)
                return false;
            work.Restored.push_back({Read(vcl::NativePath(copy)), original.str()});
            return true;
        };
        r.Watch(std::move(d));
        return r;
    }

    // This instance's id.
    static std::string Mine() { return vcl::Recovery::Instance().InstanceId(); }
    // A copy and its record by their writer: an instance's id, or a pid (the older form).
    fs::path Copy(const std::string& writer) const {
        return folder_ / ("test-" + writer + "-project.MFP");
    }
    fs::path Record(const std::string& writer) const {
        return folder_ / ("test-" + writer + "-project.rec");
    }
    fs::path Copy(long pid) const { return Copy(std::to_string(pid)); }
    fs::path Record(long pid) const { return Record(std::to_string(pid)); }

    // A copy left by a process: its bytes and a record that matches them.
    void Leave(long pid, const std::string& start, const std::string& bytes,
               const std::string& file = "", int64_t time = 1700000000) {
        fs::create_directories(folder_);
        Write(Copy(pid), bytes);
        vcl::RecoveryRecord r;
        r.Program = "test";
        r.Kind = "project";
        r.File = file;
        r.Time = time;
        r.Pid = pid;
        r.Start = start;
        r.Size = bytes.size();
        r.Hash = vcl::RecoveryHash(bytes.data(), bytes.size());
        r.Original = vcl::IdentityOf(file);
        Write(Record(pid), vcl::FormatRecoveryRecord(r));
    }

    // The open-file lock of an instance, and one of the older form.
    fs::path LockOf(const std::string& file, const std::string& instance) const {
        return folder_ / (LockStem(file) + "-" + instance + ".lock");
    }
    fs::path OldLockOf(const std::string& file) const {
        return folder_ / (LockStem(file) + ".lock");
    }
    static std::string LockStem(const std::string& file) {
        const std::string path = fs::weakly_canonical(file).string();
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(vcl::RecoveryHash(path.data(), path.size())));
        return std::string("lock-") + hash;
    }

    // Another instance in a process of its own, alive until killed: its copy of
    // "<head> other" written and file opened (when given). Its id in id.
    pid_t StartOther(std::string& id, const std::string& file = "") {
        // No writer thread runs here when the child is made: it starts its own.
        vcl::Recovery::Instance().Reset();
        int ready[2];
        if (::pipe(ready) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            Work work;
            work.Bytes = kHead + " other";
            work.File = AnsiString(file);
            vcl::Recovery& r = Start(work);
            if (!file.empty())
                r.Opened("project", AnsiString(file));
            r.CopyNow();
            r.WaitForWrites();
            const std::string mine = r.InstanceId();
            vcl::WriteAllToFd(ready[1], mine.data(), mine.size());
            ::close(ready[1]);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        id.clear();
        char text[64];
        for (ssize_t n; (n = ::read(ready[0], text, sizeof text)) > 0;)
            id.append(text, static_cast<size_t>(n));
        ::close(ready[0]);
        return child;
    }

    // The names in the recovery folder but damaged/, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder_, ec))
            if (e.path().filename() != "damaged")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // This instance's own file and, for a kind, its copy and record.
    std::vector<std::string> OwnFiles(const DocKind* kind = nullptr) const {
        std::vector<std::string> names = {"instance-" + Mine() + ".lock"};
        if (kind != nullptr) {
            const std::string stem = "test-" + Mine() + "-" + kind->Kind;
            names.push_back(stem + "." + kind->Extension);
            names.push_back(stem + ".rec");
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_, folder_;
};

// Where a process dies while it writes a copy: at the nth temporary file it opens (the
// record's, then the copy's), or after a step.
struct Moment {
    const char* What;
    int Temporary;
    std::optional<vcl::RecoveryStep> Step;
    bool NewCopyInPlace;
};
const Moment kMoments[] = {
    {"record's temporary file opened", 1, {}, false},
    {"new record whole beside the old", 0, vcl::RecoveryStep::RecordPrepared, false},
    {"new record in place, copy not yet", 0, vcl::RecoveryStep::RecordReplaced, false},
    {"copy's temporary file opened", 2, {}, false},
    {"new copy whole beside the old", 0, vcl::RecoveryStep::CopyPrepared, false},
    {"new copy in place", 0, vcl::RecoveryStep::CopyReplaced, true},
};
const int kDied = 42;
const int kLived = 43;

// Ends this (child) process at the moment, as a kill would.
void DieAt(const Moment& moment) {
    auto temporaries = std::make_shared<int>(0);
    vcl::SetTemporaryFileHook([temporaries, moment](const std::string&) {
        if (++*temporaries == moment.Temporary)
            ::_exit(kDied);
    });
    vcl::SetRecoveryStepHook([moment](vcl::RecoveryStep step) {
        if (moment.Step == step)
            ::_exit(kDied);
    });
}

bool Died(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == kDied;
}

class RecoveryKilledWriter : public RecoveryTest {
protected:
    // A process whose work of the kind has a copy of "one" and, unless first, then
    // changed to "two": it dies while it writes the copy of that.
    pid_t DieWhileCopying(const DocKind& kind, const Moment& moment, bool first) {
        // No writer thread runs here when the child is made: it starts its own.
        vcl::Recovery::Instance().Reset();
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        Work work;
        vcl::Recovery& r = Start(work, kind);
        if (!first) {
            r.CopyNow();
            r.WaitForWrites();
            work.Bytes = kHead + " two";
        }
        DieAt(moment);
        r.CopyNow();
        r.WaitForWrites();
        ::_exit(kLived);
    }
    // The next start: what it offers (restored, as 是 was answered), what it shows.
    std::vector<std::string> NextStart(const DocKind& kind, Boxes& boxes) {
        Work work;
        boxes.Answers = {IDYES};
        Start(work, kind).OfferCopies();
        vcl::Recovery::Instance().WaitForWrites();
        std::vector<std::string> restored;
        for (const auto& [bytes, original] : work.Restored)
            restored.push_back(bytes);
        return restored;
    }
};

TEST(RecoveryRecord, IsTextOfFixedKeysAndReadsBack) {
    vcl::RecoveryRecord r;
    r.Program = "m63";
    r.Kind = "project";
    r.File = "/home/u/工程 1/a.MFP";
    r.Time = 1700000001;
    r.Pid = 4242;
    r.Start = "boot-id:12345";
    r.Size = 96;
    r.Hash = 0x0123456789abcdefULL;
    r.Original = {true, 90, 1700000000123456789LL};
    const std::string text = vcl::FormatRecoveryRecord(r);
    EXPECT_EQ(text, "m63 recovery 1\nprogram=m63\nkind=project\nfile=/home/u/工程 1/a.MFP\n"
                    "time=1700000001\npid=4242\nstart=boot-id:12345\nsize=96\n"
                    "hash=0123456789abcdef\noriginal=1:90:1700000000123456789\n");
    vcl::RecoveryRecord back;
    ASSERT_TRUE(vcl::ParseRecoveryRecord(text, back));
    EXPECT_EQ(vcl::FormatRecoveryRecord(back), text);
    EXPECT_FALSE(back.HasPrevious);
    // The copy still in place while a new one is written.
    vcl::RecoveryRecord replacing = r;
    replacing.HasPrevious = true;
    replacing.PreviousSize = 90;
    replacing.PreviousHash = 0xfedcba9876543210ULL;
    replacing.PreviousTime = 1700000000;
    const std::string two = vcl::FormatRecoveryRecord(replacing);
    EXPECT_EQ(two, text + "previous=90:fedcba9876543210:1700000000\n");
    ASSERT_TRUE(vcl::ParseRecoveryRecord(two, back));
    EXPECT_EQ(vcl::FormatRecoveryRecord(back), two);

    // The writing instance, in records of the newer form.
    vcl::RecoveryRecord ofInstance = r;
    ofInstance.Instance = "0123456789abcdef0123456789abcdef";
    const std::string withInstance = vcl::FormatRecoveryRecord(ofInstance);
    EXPECT_EQ(withInstance, std::string(text).insert(
                                text.find("size="), "instance=0123456789abcdef0123456789abcdef\n"));
    ASSERT_TRUE(vcl::ParseRecoveryRecord(withInstance, back));
    EXPECT_EQ(back.Instance, ofInstance.Instance);

    const std::string bad[] = {
        "",
        // An instance id names a file of the folder: nothing else.
        std::string(withInstance)
            .replace(withInstance.find("0123456789abcdef0123"), 32,
                     "../../../../../../../../../etc/x"),
        "m63 recovery 2\n" + text.substr(15),
        text.substr(0, text.size() - 30),                     // cut short
        std::string(text).replace(text.find("4242"), 4, "x"), // no number
        "m63 recovery 1\nprogram=m63\n",
        std::string(text).replace(text.find("pid=4242"), 8, "pid4242"),
        text + "previous=90:x\n",
    };
    for (const std::string& b : bad) {
        vcl::RecoveryRecord out;
        EXPECT_FALSE(vcl::ParseRecoveryRecord(b, out)) << b;
    }
}

TEST(ProcessIdentity, TellsALiveProcessFromAGoneOrReusedOne) {
    const std::string self = vcl::ProcessStartIdentity(::getpid());
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(vcl::ProcessAlive(::getpid(), self));
    EXPECT_TRUE(vcl::ProcessAlive(::getppid(), vcl::ProcessStartIdentity(::getppid())));
    // The same pid started at another time is another process.
    EXPECT_FALSE(vcl::ProcessAlive(::getpid(), self + "1"));
    const long gone = GonePid();
    EXPECT_FALSE(vcl::ProcessAlive(gone, self));
    EXPECT_EQ(vcl::ProcessStartIdentity(gone), "");
    EXPECT_FALSE(vcl::ProcessAlive(0, self));
}

TEST(ProcessIdentity, AKilledChildNotYetReapedIsGone) {
    // A command name that reads as a sleeping process to a parser taking the first bracket.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_NAME, "m63) S (x y", 0, 0, 0);
        for (;;)
            ::pause();
    }
    std::string start;
    for (int i = 0; i < 2000; ++i) {
        start = vcl::ProcessStartIdentity(child);
        if (Read("/proc/" + std::to_string(child) + "/comm").rfind("m63) S (x y", 0) == 0)
            break;
        ::usleep(1000);
    }
    ASSERT_FALSE(start.empty());
    EXPECT_TRUE(vcl::ProcessAlive(child, start));
    EXPECT_FALSE(vcl::ProcessAlive(child, start + "1"));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    // Waits for its end without reaping it: the child stays a zombie.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, child, &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(Read("/proc/" + std::to_string(child) + "/comm"), "m63) S (x y\n");
    EXPECT_FALSE(vcl::ProcessAlive(child, start));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(vcl::ProcessAlive(child, start));
}

TEST_F(RecoveryTest, WritesTheModifiedWorkOwnerOnlyAndOnlyWhenItChanged) {
    Work work;
    work.File = AnsiString((root_ / "a.MFP").string());
    Write(root_ / "a.MFP", kHead + " saved");
    vcl::Recovery& r = Start(work);
    EXPECT_EQ(r.Interval(), 60000);
    r.CopyNow();
    r.WaitForWrites();
    EXPECT_EQ(Read(Copy(Mine())), work.Bytes);
    EXPECT_EQ(Mode(folder_), 0700);
    EXPECT_EQ(Mode(Copy(Mine())), 0600);
    EXPECT_EQ(Mode(Record(Mine())), 0600);
    vcl::RecoveryRecord rec;
    ASSERT_TRUE(vcl::ParseRecoveryRecord(Read(Record(Mine())), rec));
    EXPECT_EQ(rec.Program, "test");
    EXPECT_EQ(rec.File, (root_ / "a.MFP").string());
    EXPECT_EQ(rec.Pid, ::getpid());
    EXPECT_EQ(rec.Start, vcl::ProcessStartIdentity(::getpid()));
    EXPECT_EQ(rec.Instance, Mine());
    EXPECT_EQ(rec.Size, work.Bytes.size());
    EXPECT_EQ(rec.Original, vcl::IdentityOf((root_ / "a.MFP").string()));
    // The user's file and its folder are not touched.
    EXPECT_EQ(Read(root_ / "a.MFP"), kHead + " saved");

    // Unchanged work is not written again; changed work is.
    fs::remove(Copy(Mine()));
    r.CopyNow();
    r.WaitForWrites();
    EXPECT_FALSE(fs::exists(Copy(Mine())));
    work.Bytes = kHead + " two";
    r.CopyNow();
    r.WaitForWrites();
    EXPECT_EQ(Read(Copy(Mine())), work.Bytes);

    // Work that is not modified gets no copy.
    r.Closed("project");
    r.WaitForWrites();
    work.Modified = false;
    r.CopyNow();
    r.WaitForWrites();
    EXPECT_FALSE(fs::exists(Copy(Mine())));
}

TEST_F(RecoveryTest, WorkTheWriterRefusesGetsNoCopyAndShowsNoBox) {
    Work work;
    Boxes boxes;
    vcl::Recovery& r = Start(work);
    vcl::RecoveryDocument refusing;
    refusing.Kind = "refused";
    refusing.Extension = "MFP";
    refusing.Head = kHead;
    refusing.Modified = [] { return true; };
    refusing.Serialise = [](TMemoryStream& out) {
        out.Write(kHead.data(), static_cast<int>(kHead.size()));
        Application->MessageBox("too long to save", "warning", MB_OK);
        return true;
    };
    r.Watch(std::move(refusing));
    r.CopyNow();
    r.WaitForWrites();
    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_FALSE(fs::exists(folder_ / ("test-" + Mine() + "-refused.MFP")));
    // The other work is copied, and the boxes of the program reach the user again.
    EXPECT_TRUE(fs::exists(Copy(Mine())));
    Application->MessageBox("shown", "c", MB_OK);
    EXPECT_EQ(boxes.Shown.size(), 1u);
}

TEST_F(RecoveryTest, TheIntervalComesFromTheEnvironment) {
    setenv("M63_RECOVERY_INTERVAL_MS", "250", 1);
    Work work;
    vcl::Recovery& r = Start(work);
    EXPECT_EQ(r.Interval(), 250);
    // The timer writes the copy by itself.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(Record(Mine())) && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    r.WaitForWrites();
    EXPECT_EQ(Read(Copy(Mine())), work.Bytes);
}

TEST_F(RecoveryTest, ASaveACloseAndACleanExitRemoveTheCopyAFailedSaveKeepsIt) {
    Work work;
    vcl::Recovery& r = Start(work);
    auto copied = [&] {
        r.CopyNow();
        r.WaitForWrites();
        return fs::exists(Copy(Mine())) && fs::exists(Record(Mine()));
    };
    // A failed save calls nothing: the copy stays.
    ASSERT_TRUE(copied());
    r.Saved("project", AnsiString((root_ / "b.MFP").string()));
    r.WaitForWrites();
    EXPECT_FALSE(fs::exists(Copy(Mine())));
    EXPECT_FALSE(fs::exists(Record(Mine())));

    work.Bytes += "x";
    ASSERT_TRUE(copied());
    r.Closed("project");
    r.WaitForWrites();
    EXPECT_FALSE(fs::exists(Copy(Mine())));

    // An exit with the work still modified keeps it; one without removes it.
    work.Bytes += "y";
    ASSERT_TRUE(copied());
    r.Finish();
    EXPECT_TRUE(fs::exists(Copy(Mine())));
    r.Reset();
    Work clean;
    vcl::Recovery& again = Start(clean);
    again.CopyNow();
    again.WaitForWrites();
    clean.Modified = false;
    again.Finish();
    EXPECT_FALSE(fs::exists(Copy(Mine())));
    EXPECT_FALSE(fs::exists(Record(Mine())));
}

TEST_F(RecoveryTest, CopiesOfGoneProcessesAreOfferedYesRestoresNoRemovesCancelKeeps) {
    const long gone = GonePid();
    const std::string original = (root_ / "o.MFP").string();
    Write(original, kHead + " on disk");
    Leave(gone, "boot:1", kHead + " restored", original);
    Work work;
    Boxes boxes;
    boxes.Answers = {IDCANCEL};
    vcl::Recovery& r = Start(work);
    r.OfferCopies();
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption, "系统提示");
    EXPECT_EQ(boxes.Shown[0].Flags, MB_YESNOCANCEL);
    EXPECT_NE(boxes.Shown[0].Text.find("文件：" + original), std::string::npos);
    const time_t at = 1700000000;
    struct tm parts {};
    localtime_r(&at, &parts);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &parts);
    EXPECT_NE(boxes.Shown[0].Text.find(std::string("时间：") + when), std::string::npos)
        << boxes.Shown[0].Text;
    EXPECT_EQ(boxes.Shown[0].Text.find("已被修改"), std::string::npos);
    EXPECT_TRUE(work.Restored.empty());
    EXPECT_TRUE(fs::exists(Copy(gone)));

    // Yes: the copy opens named as its file and becomes this process's own.
    boxes.Answers = {IDYES};
    r.OfferCopies();
    ASSERT_EQ(work.Restored.size(), 1u);
    EXPECT_EQ(work.Restored[0].first, kHead + " restored");
    EXPECT_EQ(work.Restored[0].second, original);
    EXPECT_FALSE(fs::exists(Copy(gone)));
    EXPECT_EQ(Read(Copy(Mine())), kHead + " restored");
    vcl::RecoveryRecord rec;
    ASSERT_TRUE(vcl::ParseRecoveryRecord(Read(Record(Mine())), rec));
    EXPECT_EQ(rec.Pid, ::getpid());

    // No: removed.
    r.Closed("project");
    r.Reset();
    const long other = GonePid();
    Leave(other, "boot:2", kHead + " never saved");
    Work second;
    boxes.Shown.clear();
    boxes.Answers = {IDNO};
    Start(second).OfferCopies();
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_NE(boxes.Shown[0].Text.find("从未保存的工程"), std::string::npos);
    EXPECT_FALSE(fs::exists(Copy(other)));
    EXPECT_FALSE(fs::exists(Record(other)));
    EXPECT_TRUE(second.Restored.empty());
}

TEST_F(RecoveryTest, TheQuestionSaysFirstWhenTheFileChangedAfterTheCopy) {
    const long gone = GonePid();
    const std::string original = (root_ / "o.MFP").string();
    Write(original, kHead + " at copy");
    Leave(gone, "boot:1", kHead + " copy", original);
    Write(original, kHead + " changed since");
    Work work;
    Boxes boxes;
    boxes.Answers = {IDYES, IDNO};
    vcl::Recovery& r = Start(work);
    r.OfferCopies();
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text.rfind("注意：原文件在这个恢复副本之后已被修改", 0), 0u);
    // Its save asks before it overwrites the newer file.
    EXPECT_FALSE(r.MayOverwrite("project", AnsiString(original)));
    ASSERT_EQ(boxes.Shown.size(), 2u);
    EXPECT_EQ(boxes.Shown[1].Caption, "系统警告");
}

TEST_F(RecoveryTest, ACopyOfALiveProcessIsNeitherOfferedNorRemoved) {
    fs::create_directories(folder_);
    Leave(::getppid(), vcl::ProcessStartIdentity(::getppid()), kHead + " live");
    Work work;
    Boxes boxes;
    vcl::Recovery& r = Start(work);
    r.OfferCopies();
    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_TRUE(fs::exists(Copy(::getppid())));
    // The same pid with another start identity is a process that is gone.
    r.Reset();
    Leave(::getppid(), "reused", kHead + " old");
    boxes.Answers = {IDCANCEL};
    Start(work).OfferCopies();
    EXPECT_EQ(boxes.Shown.size(), 1u);
}

TEST_F(RecoveryTest, DamagedCopiesAreMovedAsideAndNamedOnce) {
    const std::string good = kHead + " good";
    const struct {
        const char* what;
        std::string recorded; // the copy its record describes
        std::string copy;     // the copy as found
        bool recordBroken;
        bool namesTheCopyBefore; // the record also names a copy before it
    } cases[] = {
        {"cut short", good, good.substr(0, 6), false, false},
        {"damaged", good, kHead + " gooX", false, false},
        {"wrong kind", "XXXX good", "XXXX good", false, false},
        {"record broken", good, good, true, false},
        {"neither the copy nor the one before", good, kHead + " gooX", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long gone = GonePid();
        Leave(gone, "boot:1", c.recorded);
        Write(Copy(gone), c.copy);
        if (c.namesTheCopyBefore) {
            vcl::RecoveryRecord r;
            ASSERT_TRUE(vcl::ParseRecoveryRecord(Read(Record(gone)), r));
            const std::string before = kHead + " before";
            r.HasPrevious = true;
            r.PreviousSize = before.size();
            r.PreviousHash = vcl::RecoveryHash(before.data(), before.size());
            Write(Record(gone), vcl::FormatRecoveryRecord(r));
        }
        if (c.recordBroken)
            Write(Record(gone), "m63 recovery 1\nprogram=test\n");
        Work work;
        // A copy whose hash passes but that the program's reader refuses goes too.
        Boxes boxes;
        vcl::Recovery& r = Start(work);
        r.OfferCopies();
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Flags, MB_OK);
        EXPECT_NE(boxes.Shown[0].Text.find("恢复副本已损坏"), std::string::npos);
        EXPECT_NE(boxes.Shown[0].Text.find((folder_ / "damaged").string()), std::string::npos);
        EXPECT_TRUE(work.Restored.empty());
        EXPECT_FALSE(fs::exists(Copy(gone)));
        EXPECT_FALSE(fs::exists(Record(gone)));
        EXPECT_FALSE(fs::is_empty(folder_ / "damaged"));
        // Named once: the next start finds nothing.
        boxes.Shown.clear();
        r.Reset();
        Start(work).OfferCopies();
        EXPECT_TRUE(boxes.Shown.empty());
        vcl::Recovery::Instance().Reset();
    }
    // One the program's reader refuses.
    const long gone = GonePid();
    Leave(gone, "boot:1", good);
    Work refusing;
    refusing.RestoreFails = true;
    Boxes boxes;
    boxes.Answers = {IDYES};
    Start(refusing).OfferCopies();
    ASSERT_EQ(boxes.Shown.size(), 2u);
    EXPECT_NE(boxes.Shown[1].Text.find("恢复副本已损坏"), std::string::npos);
    EXPECT_FALSE(fs::exists(Copy(Mine())));
}

TEST_F(RecoveryTest, AnUnwritableFolderIsSaidOnceOnStderrAndTheProgramGoesOn) {
    // A file where the state folder should be: nobody, root included, makes it.
    Write(root_ / "blocked", "x");
    setenv("XDG_STATE_HOME", (root_ / "blocked").c_str(), 1);
    std::optional<StderrToFile> err(root_ / "stderr.txt");
    Work work;
    Boxes boxes;
    vcl::Recovery& r = Start(work, "m63");
    r.CopyNow();
    r.WaitForWrites();
    r.OfferCopies();
    EXPECT_TRUE(r.MayOpen(AnsiString((root_ / "a.MFP").string())));
    r.Opened("project", AnsiString((root_ / "a.MFP").string()));
    r.CopyNow();
    r.Finish();
    const std::string text = err->Text();
    err.reset();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.rfind("m63: " + (root_ / "blocked").string() + "/m63/recovery: ", 0), 0u)
        << text;
    EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(RecoveryTest, AFullFolderIsSaidOnceAndCopiesComeBackWhenThereIsRoom) {
    // The copy's name taken by a folder fails the write as a full disk would.
    Work work;
    vcl::Recovery& r = Start(work);
    fs::create_directories(Copy(Mine()));
    std::optional<StderrToFile> err(root_ / "stderr.txt");
    r.CopyNow();
    r.WaitForWrites();
    r.CopyNow();
    r.WaitForWrites();
    const std::string text = err->Text();
    err.reset();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    fs::remove(Copy(Mine()));
    r.CopyNow();
    r.WaitForWrites();
    EXPECT_EQ(Read(Copy(Mine())), work.Bytes);
}

TEST_F(RecoveryTest, AProjectOpenInAnotherLiveInstanceIsNamedBeforeItOpens) {
    const std::string file = (root_ / "shared.MFP").string();
    Write(file, kHead);
    // Another instance has it open.
    std::string other;
    Child child(StartOther(other, file));
    ASSERT_TRUE(IsInstanceId(other));
    const fs::path theirs = LockOf(file, other);
    ASSERT_TRUE(fs::exists(theirs));
    EXPECT_EQ(Mode(theirs), 0600);
    Work work;
    Boxes boxes;
    vcl::Recovery& r = Start(work);
    // The box names its process (of this PID namespace); No keeps it closed.
    boxes.Answers = {IDNO, IDYES};
    EXPECT_FALSE(r.MayOpen(AnsiString(file)));
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_NE(boxes.Shown[0].Text.find("（进程 " + std::to_string(child.Pid) + "）"),
              std::string::npos)
        << boxes.Shown[0].Text;
    EXPECT_EQ(boxes.Shown[0].Flags, MB_YESNO | MB_DEFBUTTON2);
    EXPECT_TRUE(r.MayOpen(AnsiString(file)));
    // The same file by another path is the same project.
    fs::create_directory_symlink(root_, root_ / "link");
    boxes.Answers = {IDNO};
    EXPECT_FALSE(r.MayOpen(AnsiString((root_ / "link" / ".." / "link" / "shared.MFP").string())));
    EXPECT_EQ(boxes.Shown.size(), 3u);
    // Opened all the same: each has a lock of its own; this one's goes at its close.
    r.Opened("project", AnsiString(file));
    EXPECT_TRUE(fs::exists(LockOf(file, Mine())));
    r.Closed("project");
    EXPECT_FALSE(fs::exists(LockOf(file, Mine())));
    EXPECT_TRUE(fs::exists(theirs));

    // Once it is gone its lock holds nothing, and the next start removes it.
    child.Kill();
    boxes.Shown.clear();
    EXPECT_TRUE(r.MayOpen(AnsiString(file)));
    EXPECT_TRUE(boxes.Shown.empty());
    vcl::Recovery::Instance().Reset();
    Start(work).OfferCopies();
    EXPECT_FALSE(fs::exists(theirs));
    // The older form of a lock: a live process of this system still has it open.
    Write(OldLockOf(file), "program=m63\npid=" + std::to_string(::getppid()) + "\nstart=" +
                               vcl::ProcessStartIdentity(::getppid()) + "\nfile=" + file + "\n");
    boxes.Answers = {IDNO};
    EXPECT_FALSE(vcl::Recovery::Instance().MayOpen(AnsiString(file)));
    EXPECT_NE(boxes.Shown.back().Text.find("（进程 " + std::to_string(::getppid()) + "）"),
              std::string::npos);
}

TEST_F(RecoveryTest, ASaveOverAFileChangedOnDiskAsks) {
    const std::string file = (root_ / "a.MFP").string();
    Write(file, kHead + " opened");
    Work work;
    Boxes boxes;
    vcl::Recovery& r = Start(work);
    r.Opened("project", AnsiString(file));
    EXPECT_TRUE(r.MayOverwrite("project", AnsiString(file)));
    EXPECT_TRUE(boxes.Shown.empty());
    // Another file name is the save-as question's business.
    Write(root_ / "other.MFP", "x");
    EXPECT_TRUE(r.MayOverwrite("project", AnsiString((root_ / "other.MFP").string())));
    Write(file, kHead + " changed by another program");
    boxes.Answers = {IDNO, IDYES};
    EXPECT_FALSE(r.MayOverwrite("project", AnsiString(file)));
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_NE(boxes.Shown[0].Text.find(file), std::string::npos);
    EXPECT_EQ(boxes.Shown[0].Flags, MB_YESNO | MB_DEFBUTTON2);
    EXPECT_TRUE(r.MayOverwrite("project", AnsiString(file)));
    // After the save the file as written is the one compared.
    Write(file, kHead + " saved here");
    r.Saved("project", AnsiString(file));
    EXPECT_TRUE(r.MayOverwrite("project", AnsiString(file)));
    EXPECT_EQ(boxes.Shown.size(), 2u);
}

TEST_F(RecoveryTest, NothingIsReadOrWrittenBeforeStart) {
    vcl::Recovery& r = vcl::Recovery::Instance();
    Boxes boxes;
    r.CopyNow();
    r.OfferCopies();
    EXPECT_TRUE(r.MayOpen("/nowhere/a.MFP"));
    r.Opened("project", "/nowhere/a.MFP");
    EXPECT_TRUE(r.MayOverwrite("project", "/nowhere/a.MFP"));
    r.Saved("project", "/nowhere/a.MFP");
    r.Closed("project");
    r.Finish();
    EXPECT_FALSE(fs::exists(root_ / "m63"));
    EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(RecoveryKilledWriter, ADeathAtAnyStepOfACopysWriteLeavesAWholeCopyThatIsOffered) {
    for (const DocKind& kind : kKinds)
        for (const bool first : {false, true})
            for (const Moment& moment : kMoments) {
                SCOPED_TRACE(std::string(kind.Kind) + (first ? ", first copy, " : ", ") +
                             moment.What);
                ASSERT_TRUE(Died(DieWhileCopying(kind, moment, first)));
                Boxes boxes;
                const std::vector<std::string> restored = NextStart(kind, boxes);
                // The new copy once it is in place, else the one before it; none before
                // the first is in place.
                if (first && !moment.NewCopyInPlace) {
                    EXPECT_TRUE(boxes.Shown.empty());
                    EXPECT_TRUE(restored.empty());
                    EXPECT_EQ(Files(), OwnFiles());
                } else {
                    ASSERT_EQ(boxes.Shown.size(), 1u);
                    EXPECT_EQ(boxes.Shown[0].Flags, MB_YESNOCANCEL);
                    const std::string expected =
                        kHead + (moment.NewCopyInPlace && !first ? " two" : " one");
                    EXPECT_EQ(restored, std::vector<std::string>{expected});
                    // Nothing of the dead process is left, no temporary file either.
                    EXPECT_EQ(Files(), OwnFiles(&kind));
                }
                EXPECT_FALSE(fs::exists(folder_ / "damaged"));
                vcl::Recovery::Instance().Reset();
                vcl::SetRecoveryStepHook(nullptr);
                fs::remove_all(folder_);
            }
}

TEST_F(RecoveryKilledWriter, ADeathWhileARestoredCopyBecomesThisProcesssOwnLosesNothing) {
    const Moment moments[] = {
        {"its new record written", 0, vcl::RecoveryStep::RestoreRecordWritten, false},
        {"the copy moved to its name", 0, vcl::RecoveryStep::RestoreCopyMoved, false},
    };
    const Moment whole = kMoments[std::size(kMoments) - 1];
    for (const DocKind& kind : kKinds)
        for (const Moment& moment : moments) {
            SCOPED_TRACE(std::string(kind.Kind) + ", " + moment.What);
            ASSERT_TRUE(Died(DieWhileCopying(kind, whole, true)));
            vcl::Recovery::Instance().Reset();
            const pid_t restoring = ::fork();
            if (restoring == 0) {
                DieAt(moment);
                Boxes yes;
                NextStart(kind, yes);
                ::_exit(kLived);
            }
            ASSERT_TRUE(Died(restoring));
            Boxes boxes;
            EXPECT_EQ(NextStart(kind, boxes), std::vector<std::string>{kHead + " one"});
            EXPECT_EQ(boxes.Shown.size(), 1u);
            EXPECT_EQ(Files(), OwnFiles(&kind));
            EXPECT_FALSE(fs::exists(folder_ / "damaged"));
            vcl::Recovery::Instance().Reset();
            fs::remove_all(folder_);
        }
}

TEST_F(RecoveryTest, TheStartRemovesWhatGoneInstancesLeftAndNothingElse) {
    std::string live, gone;
    Child alive(StartOther(live));
    { Child dead(StartOther(gone)); }
    // An instance of another machine whose lock is free: it may live where its locks
    // do not reach this one.
    const std::string foreign(32, 'f');
    Write(folder_ / ("instance-" + foreign + ".lock"),
          "m63 instance 1\nprogram=test\npid=2\nboot=another-boot\nmachine=another-machine\n"
          "pidns=x\n");
    const std::string lock = LockStem((root_ / "a.MFP").string());
    const std::string oldGone = std::to_string(GonePid());
    const std::string oldLive = std::to_string(::getppid());
    const struct {
        std::string Name;
        bool Removed;
    } files[] = {
        {".test-" + gone + "-project.rec.2.3.0badf00d.tmp", true},
        {".test-" + gone + "-macro-0.PRT.2.0.00000001.tmp", true},
        {"test-" + gone + "-macro-0.PRT", true}, // no record
        {"." + lock + "-" + gone + ".lock.2.1.12345678.tmp", true},
        {lock + "-" + gone + ".lock", true},
        {"instance-" + gone + ".lock", true},
        {".test-" + live + "-project.MFP.2.7.0badf00d.tmp", false},
        {"test-" + live + "-macro-0.PRT", false},
        {lock + "-" + live + ".lock", false},
        {"instance-" + live + ".lock", false},
        {".test-" + foreign + "-project.MFP.2.7.0badf00d.tmp", false},
        {"test-" + foreign + "-macro-0.PRT", false},
        {lock + "-" + foreign + ".lock", false},
        {"instance-" + foreign + ".lock", false},
        // Of the older form, by a pid alone: judged by the process table.
        {".test-" + oldGone + "-project.MFP." + oldGone + ".8.0badf00d.tmp", true},
        {"test-" + oldGone + "-macro-0.PRT", true},
        {".test-" + oldLive + "-project.MFP." + oldLive + ".8.0badf00d.tmp", false},
        {"test-" + oldLive + "-macro-0.PRT", false},
        {"other-" + gone + "-project.MFP", false},
        {".notes.tmp", false},
    };
    for (const auto& f : files)
        if (!fs::exists(folder_ / f.Name))
            Write(folder_ / f.Name, kHead);
    Work work;
    Boxes boxes;
    Start(work).OfferCopies();
    // Only the gone instance's copy is asked about (and kept: Cancel).
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(fs::exists(Copy(gone)));
    EXPECT_TRUE(fs::exists(Copy(live)));
    for (const auto& f : files)
        EXPECT_EQ(fs::exists(folder_ / f.Name), !f.Removed) << f.Name;
}

TEST_F(RecoveryTest, AnotherInstancesCopyIsOfferedOnlyOnceItIsGoneWhateverPidTheStartHas) {
    std::string other;
    Child child(StartOther(other));
    ASSERT_TRUE(IsInstanceId(other));
    // In PID namespaces of their own both have the same pid.
    vcl::RecoveryRecord rec;
    ASSERT_TRUE(vcl::ParseRecoveryRecord(Read(Record(other)), rec));
    rec.Pid = ::getpid();
    rec.Start = "another-namespace";
    Write(Record(other), vcl::FormatRecoveryRecord(rec));
    Work work;
    Boxes boxes;
    Start(work).OfferCopies();
    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_TRUE(fs::exists(Copy(other)));
    EXPECT_TRUE(fs::exists(folder_ / ("instance-" + other + ".lock")));

    child.Kill();
    vcl::Recovery::Instance().Reset();
    boxes.Answers = {IDYES};
    Start(work).OfferCopies();
    ASSERT_EQ(boxes.Shown.size(), 1u);
    ASSERT_EQ(work.Restored.size(), 1u);
    EXPECT_EQ(work.Restored[0].first, kHead + " other");
    // A new instance never takes a dead one's name.
    EXPECT_NE(Mine(), other);
    EXPECT_EQ(Files(), OwnFiles(&kProject));
}

TEST_F(RecoveryTest, ACopyWhoseWriterCannotBeToldIsShownAndItsWorkTakenWithoutTouchingItsFiles) {
    // This machine has no machine id; its host name is the test's.
    fs::create_directories(folder_);
    Write(root_ / "boot_id", "this-boot\n");
    vcl::MachineIdentitySources sources;
    sources.BootIdPath = (root_ / "boot_id").string();
    sources.MachineIdPaths = {(root_ / "no-machine-id").string()};
    sources.HostName = "host-a";
    vcl::SetMachineIdentitySources(sources);
    const std::string ns = fs::read_symlink("/proc/self/ns/pid").string();
    const struct {
        const char* What;
        std::string Boot, Machine, Host;
        bool Gone;
        int Answer;
    } cases[] = {
        {"this boot", "this-boot", "another-machine", "host-b", true, IDYES},
        {"an earlier boot of this host, no machine id", "earlier", "", "host-a", true, IDYES},
        {"another machine, taken", "earlier", "", "host-b", false, IDYES},
        {"another machine, removed", "earlier", "another-machine", "host-a", false, IDNO},
        {"another machine, kept", "earlier", "", "host-b", false, IDCANCEL},
    };
    const std::string file = (root_ / "a.MFP").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string id(32, 'e');
        Leave(2, "x", kHead + " elsewhere", file);
        // The same copy named by an instance whose lock is free.
        fs::rename(Copy(2), Copy(id));
        vcl::RecoveryRecord rec;
        ASSERT_TRUE(vcl::ParseRecoveryRecord(Read(Record(2)), rec));
        fs::remove(Record(2));
        rec.Instance = id;
        Write(Record(id), vcl::FormatRecoveryRecord(rec));
        const fs::path instance = folder_ / ("instance-" + id + ".lock");
        Write(instance, "m63 instance 1\nprogram=test\npid=2\nstart=x\nboot=" + c.Boot +
                            "\nmachine=" + c.Machine + "\nhost=" + c.Host + "\npidns=" + ns + "\n");
        Write(LockOf(file, id), "program=test\n");
        const std::vector<std::string> theirs = Files();
        Work work;
        Boxes boxes;
        boxes.Answers = {c.Answer, IDNO};
        vcl::Recovery& r = Start(work);
        r.OfferCopies();
        ASSERT_EQ(boxes.Shown.size(), 1u);
        // What it holds, when and where it was written, and that it may still run there.
        const std::string& text = boxes.Shown[0].Text;
        EXPECT_NE(text.find(AnsiString(file).str()), std::string::npos) << text;
        EXPECT_EQ(text.find("host-b") != std::string::npos, !c.Gone && c.Host == "host-b") << text;
        EXPECT_EQ(text.find("可能仍在那台计算机上运行") != std::string::npos, !c.Gone) << text;
        EXPECT_EQ(work.Restored.size(), c.Answer == IDYES ? 1u : 0u);
        if (c.Answer == IDYES) {
            EXPECT_EQ(work.Restored[0].first, kHead + " elsewhere");
        }
        if (c.Gone) {
            EXPECT_FALSE(fs::exists(Copy(id)));
            EXPECT_FALSE(fs::exists(LockOf(file, id)));
        } else if (c.Answer == IDNO) {
            // Only what the user said goes.
            EXPECT_FALSE(fs::exists(Copy(id)));
            EXPECT_FALSE(fs::exists(Record(id)));
            EXPECT_TRUE(fs::exists(instance));
            EXPECT_TRUE(fs::exists(LockOf(file, id)));
        } else {
            // Its files are as they were; the work taken is this instance's own copy.
            for (const std::string& name : theirs)
                EXPECT_TRUE(fs::exists(folder_ / name)) << name;
            EXPECT_EQ(Read(Copy(id)), kHead + " elsewhere");
            EXPECT_EQ(fs::exists(Copy(Mine())), c.Answer == IDYES);
        }
        // Its lock may still be held there: the user is asked, with no pid of its system.
        boxes.Shown.clear();
        EXPECT_EQ(r.MayOpen(AnsiString(file)), c.Gone);
        ASSERT_EQ(boxes.Shown.size(), c.Gone ? 0u : 1u);
        if (!c.Gone) {
            EXPECT_EQ(boxes.Shown[0].Text.find("进程"), std::string::npos);
        }
        r.Reset();
        fs::remove_all(folder_);
    }
}

TEST_F(RecoveryTest, AnInstancesLockLastsAsLongAsItsProcessNotItsChildren) {
    vcl::Recovery::Instance().Reset();
    int ready[2];
    // Not inherited by the program started below: the read ends with the writer's word.
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::close(ready[0]);
        Work work;
        vcl::Recovery& r = Start(work);
        r.CopyNow();
        r.WaitForWrites();
        // A forked child that ends the service, and a program it starts.
        const pid_t forked = ::fork();
        if (forked == 0) {
            r.Finish();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(forked, &status, 0);
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
        pid_t started = 0;
        ::posix_spawnp(&started, "sleep", nullptr, nullptr, argv, environ);
        const std::string text = r.InstanceId() + " " + std::to_string(started);
        vcl::WriteAllToFd(ready[1], text.data(), text.size());
        ::close(ready[1]);
        for (;;)
            ::pause();
    }
    Child child(writer);
    ::close(ready[1]);
    std::string text;
    char part[64];
    for (ssize_t n; (n = ::read(ready[0], part, sizeof part)) > 0;)
        text.append(part, static_cast<size_t>(n));
    ::close(ready[0]);
    const std::string id = text.substr(0, text.find(' '));
    const pid_t started = static_cast<pid_t>(std::atol(text.c_str() + id.size()));
    ASSERT_TRUE(IsInstanceId(id));
    ASSERT_GT(started, 0);
    Work work;
    Boxes boxes;
    Start(work).OfferCopies();
    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_TRUE(fs::exists(folder_ / ("instance-" + id + ".lock")));
    // Dead while the program it started runs on: its copy is offered.
    child.Kill();
    vcl::Recovery::Instance().Reset();
    Start(work).OfferCopies();
    EXPECT_EQ(boxes.Shown.size(), 1u);
    ::kill(started, SIGKILL);
}

TEST_F(RecoveryTest, ACopyAnotherWindowTookOrRemovedFirstIsSaidSoAndWriteFailuresAreStillSaid) {
    const struct {
        const char* What;
        bool Taken;
        const char* Said;
    } cases[] = {
        {"taken", true, "这个恢复副本已被另一个程序窗口取走"},
        {"removed", false, "这个恢复副本已被另一个程序窗口删除"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const long gone = GonePid();
        Leave(gone, "boot:1", kHead + " taken");
        Work work;
        std::vector<std::string> shown;
        const vcl::MessageBoxHook previous =
            vcl::SetMessageBoxHook([&](const AnsiString& text, const AnsiString&, int) -> int {
                shown.push_back(text.str());
                if (shown.size() > 1)
                    return IDOK;
                // The other window answered first: 是 moves the copy under a record of its
                // own, 否 removes it.
                const std::string other(32, 'b');
                std::error_code ec;
                if (c.Taken) {
                    vcl::RecoveryRecord rec;
                    vcl::ParseRecoveryRecord(Read(Record(gone)), rec);
                    rec.Instance = other;
                    Write(Record(other), vcl::FormatRecoveryRecord(rec));
                    fs::rename(Copy(gone), Copy(other), ec);
                } else
                    fs::remove(Copy(gone), ec);
                fs::remove(Record(gone), ec);
                return IDYES;
            });
        std::optional<StderrToFile> err(root_ / "stderr.txt");
        vcl::Recovery& r = Start(work);
        r.OfferCopies();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(shown[1].find(c.Said), std::string::npos) << shown[1];
        EXPECT_TRUE(work.Restored.empty());
        EXPECT_EQ(err->Text(), "");
        // A write that fails later is still said.
        fs::create_directories(Copy(Mine()));
        r.CopyNow();
        r.WaitForWrites();
        EXPECT_NE(err->Text().find(": " + folder_.string() + ": "), std::string::npos)
            << err->Text();
        err.reset();
        vcl::SetMessageBoxHook(previous);
        r.Reset();
        fs::remove_all(folder_);
    }
}

// The state folder's file system full, as a file size limit makes it: no file of it
// grows past 0 bytes.
class FullDisk {
public:
    FullDisk() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit none = saved_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() { Free(); }
    void Free() {
        if (previous_ == SIG_ERR)
            return;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
        previous_ = SIG_ERR;
    }

private:
    struct rlimit saved_ {};
    void (*previous_)(int) = SIG_ERR;
};

TEST_F(RecoveryTest, AStartThatCannotTakeItsLockTriesAgainAndStillAsksAboutOpenFiles) {
    const std::string file = (root_ / "shared.MFP").string();
    Write(file, kHead);
    std::string other;
    Child child(StartOther(other, file));
    ASSERT_TRUE(IsInstanceId(other));
    Work work;
    work.File = AnsiString(file);
    Boxes boxes;
    std::vector<std::string> told;
    vcl::Recovery::Instance().ShowWarningsIn(
        [&told](const AnsiString& text) { told.push_back(text.str()); });
    std::optional<FullDisk> full(std::in_place);
    vcl::Recovery& r = Start(work);
    EXPECT_EQ(r.InstanceId(), "");
    // Another window has the file open: asked, though this one has no lock of its own.
    boxes.Answers = {IDYES};
    EXPECT_TRUE(r.MayOpen(AnsiString(file)));
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_NE(boxes.Shown[0].Text.find("该工程已在另一个程序窗口中打开"), std::string::npos);
    r.Opened("project", AnsiString(file));
    for (int round = 0; round < 3; ++round) {
        r.CopyNow();
        r.WaitForWrites();
    }
    QCoreApplication::processEvents();
    // Said once in the window (and on stderr, which the full disk keeps from a file here).
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("不能写入恢复副本"), std::string::npos);
    EXPECT_NE(told[0].find(folder_.string()), std::string::npos) << told[0];
    // Room again: the next round takes the lock, writes the copy and locks the open file.
    full->Free();
    r.CopyNow();
    r.WaitForWrites();
    ASSERT_TRUE(IsInstanceId(r.InstanceId()));
    EXPECT_EQ(Read(Copy(Mine())), work.Bytes);
    EXPECT_TRUE(fs::exists(LockOf(file, Mine())));
}

TEST_F(RecoveryTest, WithoutLocksCopiesAreWrittenAndOfferedAfterACrash) {
    vcl::MachineIdentitySources sources;
    sources.LockError = ENOLCK;
    vcl::SetMachineIdentitySources(sources);
    std::string other;
    Child child(StartOther(other));
    ASSERT_TRUE(IsInstanceId(other));
    EXPECT_EQ(Read(Copy(other)), kHead + " other");
    Work work;
    Boxes boxes;
    Start(work).OfferCopies();
    EXPECT_TRUE(boxes.Shown.empty());
    child.Kill();
    vcl::Recovery::Instance().Reset();
    boxes.Answers = {IDYES};
    Start(work).OfferCopies();
    ASSERT_EQ(work.Restored.size(), 1u);
    EXPECT_EQ(work.Restored[0].first, kHead + " other");
    EXPECT_EQ(Files(), OwnFiles(&kProject));
}

TEST_F(RecoveryTest, RestoringACopyOfAFileAnotherWindowHoldsAsksAsOpeningItDoes) {
    const std::string file = (root_ / "f.MFP").string();
    Write(file, kHead);
    std::string holder;
    Child child(StartOther(holder, file));
    // A dead writer's copy of the same file.
    Leave(GonePid(), "boot:1", kHead + " edited", file);
    Work work;
    Boxes boxes;
    for (const int answer : {IDNO, IDYES}) {
        boxes.Shown.clear();
        boxes.Answers = {IDYES, answer};
        Start(work).OfferCopies();
        ASSERT_EQ(boxes.Shown.size(), 2u);
        EXPECT_NE(boxes.Shown[1].Text.find("该工程已在另一个程序窗口中打开"), std::string::npos);
        EXPECT_NE(boxes.Shown[1].Text.find("（进程 " + std::to_string(child.Pid) + "）"),
                  std::string::npos);
        // 否: not restored, and the copy waits for the next start.
        EXPECT_EQ(work.Restored.size(), answer == IDYES ? 1u : 0u);
        vcl::Recovery::Instance().Reset();
    }
    EXPECT_EQ(work.Restored[0].first, kHead + " edited");
}

TEST_F(RecoveryTest, TheOtherWindowIsNamedWheneverOneOfItsHoldersRunsHere) {
    const std::string file = (root_ / "f.MFP").string();
    Write(file, kHead);
    std::string a, b;
    Child first(StartOther(a, file));
    Child second(StartOther(b, file));
    // Each in turn runs in another PID namespace, so that either is read first.
    for (const auto& [foreign, local] : {std::pair{a, &second}, std::pair{b, &first}}) {
        const fs::path instance = folder_ / ("instance-" + foreign + ".lock");
        const std::string text = Read(instance);
        // Rewritten in place: its process keeps its lock.
        std::fstream(instance, std::ios::in | std::ios::out | std::ios::binary)
            << std::string(text).replace(text.find("pidns=") + 6, 4, "zzzz");
        Work work;
        Boxes boxes;
        boxes.Answers = {IDNO};
        EXPECT_FALSE(Start(work).MayOpen(AnsiString(file)));
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_NE(boxes.Shown[0].Text.find("（进程 " + std::to_string(local->Pid) + "）"),
                  std::string::npos)
            << boxes.Shown[0].Text;
        std::fstream(instance, std::ios::in | std::ios::out | std::ios::binary) << text;
        vcl::Recovery::Instance().Reset();
    }
}

} // namespace
