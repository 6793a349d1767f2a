// Whose file of the recovery folder it is and whether its writer lives, told on a machine
// whose boot id, machine id and host name the test sets.
#include "RecoveryInstances.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// Named apart from the other tests compiled in the same batch.
namespace instances {

const std::string kBoot = "11111111-2222-3333-4444-555555555555";
// An instance id is 32 lowercase hex digits; this one names the lock file the tests write by hand.
const std::string kId(32, 'a');

// Gives an empty string for a file that cannot be opened, the same as for an empty one.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the data is in the file before the
// caller judges it.
void Write(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// Sets access and modification time an hour back. Call it after Write, which makes the file new
// again.
void MakeOld(const fs::path& path) {
    const struct timespec times[2] = {{std::time(nullptr) - 3600, 0},
                                      {std::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The link's text, of the form pid:[number], as an instance file records it after pidns=. With the
// error code a failed read gives an empty string instead of throwing.
std::string OwnPidNamespace() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/ns/pid", ec).string();
}

// Gives each test an empty folder and a machine identity read from files in it. XDG_CONFIG_HOME
// must be set, since a path cannot be made from a null pointer.
class RecoveryInstancesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(std::getenv("XDG_CONFIG_HOME")) / "instances";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Comes after the folder is made, because Machine writes its identity files there.
        Machine("", "host-a");
    }
    void TearDown() override {
        // The identity sources outlive the test object, so they are put back before the files they
        // point to are deleted.
        vcl::SetMachineIdentitySources({});
        fs::remove_all(folder_);
    }

    // This machine: the test's boot id, a machine id (none when empty) and host name.
    void Machine(const std::string& machineId, const std::string& host, int lockError = 0) {
        Write(folder_ / "boot_id", kBoot + "\n");
        // No machine id means an empty file here, not a missing one.
        Write(folder_ / "machine-id", machineId.empty() ? "" : machineId + "\n");
        vcl::MachineIdentitySources sources;
        sources.BootIdPath = (folder_ / "boot_id").string();
        sources.MachineIdPaths = {(folder_ / "machine-id").string()};
        sources.HostName = host;
        sources.LockError = lockError;
        vcl::SetMachineIdentitySources(sources);
    }

    // Judges as a fresh start would: a new object, identified after the latest Machine call, that
    // takes no instance file of its own. The writer is given by id with pid 0, so the verdict has
    // to come from the instance file.
    vcl::WriterLife LifeOf(const std::string& id, vcl::InstanceInfo& info) {
        vcl::RecoveryInstances self;
        self.Identify("test");
        return self.Life(folder_.string(), {id, 0, ""}, info);
    }

    fs::path folder_;
};

// A free lock proves a death only if the file was written on this system. The same boot id settles
// it; otherwise the machine ids must match, and host names count only when neither side has a
// machine id. So m1 against m1 is Gone despite host-a and host-b, while m1 against none stays
// Unknown though both hosts are host-a.
TEST_F(RecoveryInstancesTest, AFreeLockIsADeathOnlyWhereTheFileNamesThisSystem) {
    const std::string ns = OwnPidNamespace();
    const struct {
        const char* What;
        std::string ThisMachine, ThisHost; // this start's
        std::string Boot, Machine, Host;   // the file's
        vcl::WriterLife Life;
    } cases[] = {
        {"this boot", "", "host-a", kBoot, "", "", vcl::WriterLife::Gone},
        {"an earlier boot, same machine id", "m1", "host-a", "b0", "m1", "host-b",
         vcl::WriterLife::Gone},
        {"an earlier boot, no machine id, same host", "", "host-a", "b0", "", "host-a",
         vcl::WriterLife::Gone},
        {"no machine id, another host", "", "host-a", "b0", "", "host-b", vcl::WriterLife::Unknown},
        {"another machine id", "m1", "host-a", "b0", "m2", "host-a", vcl::WriterLife::Unknown},
        {"a machine id there, none here", "", "host-a", "b0", "m2", "host-a",
         vcl::WriterLife::Unknown},
        {"none there, one here", "m1", "host-a", "b0", "", "host-a", vcl::WriterLife::Unknown},
        {"the older file: no host", "", "host-a", "b0", "", "", vcl::WriterLife::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Machine(c.ThisMachine, c.ThisHost);
        const fs::path file = folder_ / ("instance-" + kId + ".lock");
        // The host line is left out when empty, as in the older form, and info.Host must then come
        // back empty.
        Write(file, "m63 instance 1\nprogram=test\npid=7\nstart=x\nboot=" + c.Boot +
                        "\nmachine=" + c.Machine + (c.Host.empty() ? "" : "\nhost=" + c.Host) +
                        "\npidns=" + ns + "\n");
        vcl::InstanceInfo info;
        EXPECT_EQ(LifeOf(kId, info), c.Life);
        EXPECT_EQ(info.Host, c.Host);
        // Held, it lives wherever it runs.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // flock belongs to the open file, not the process, so this lock conflicts with another
        // open of the file even from here. Closing the descriptor frees it for the next case.
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        EXPECT_EQ(LifeOf(kId, info), vcl::WriterLife::Alive);
        ::close(fd);
    }
    // Removed at its exit.
    fs::remove(folder_ / ("instance-" + kId + ".lock"));
    vcl::InstanceInfo info;
    // The last case was Unknown with its file present on this same machine, so the missing file
    // alone makes it Gone.
    EXPECT_EQ(LifeOf(kId, info), vcl::WriterLife::Gone);
}

TEST_F(RecoveryInstancesTest, AFileItsStartNeverFinishedIsADeathOnceItIsOld) {
    // Names another boot and host-b with no machine id, so when complete it cannot be told from
    // host-a, however old it is.
    const std::string whole = "m63 instance 1\nprogram=test\npid=7\nstart=x\nboot=other\n"
                              "machine=\nhost=host-b\npidns=" +
                              OwnPidNamespace() + "\n";
    const fs::path file = folder_ / ("instance-" + kId + ".lock");
    // Age decides only for an incomplete file, which a start may still be writing while it is new.
    // Cutting three characters takes the final newline and the end of the namespace; the first 30
    // characters stop inside the pid key, after two whole lines of 15 and 13.
    const struct {
        const char* What;
        std::string Text;
        bool Old;
        vcl::WriterLife Life;
    } cases[] = {
        {"empty, just made", "", false, vcl::WriterLife::Unknown},
        {"empty, old", "", true, vcl::WriterLife::Gone},
        {"cut in its last line, old", whole.substr(0, whole.size() - 3), true,
         vcl::WriterLife::Gone},
        {"half written, old", whole.substr(0, 30), true, vcl::WriterLife::Gone},
        {"whole, of another machine, old", whole, true, vcl::WriterLife::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Write(file, c.Text);
        if (c.Old)
            MakeOld(file);
        vcl::InstanceInfo info;
        EXPECT_EQ(LifeOf(kId, info), c.Life);
        // Its lock held, it is being written.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // A held lock outweighs both age and content, so even the old, cut files count as Alive.
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        EXPECT_EQ(LifeOf(kId, info), vcl::WriterLife::Alive);
        ::close(fd);
    }
}

TEST_F(RecoveryInstancesTest, WithoutLocksAnInstanceIsJudgedByTheProcessTable) {
    // Makes taking a lock fail with ENOLCK, as on a file system without locks.
    Machine("", "host-a", ENOLCK);
    vcl::RecoveryInstances own;
    own.Identify("test");
    ASSERT_EQ(own.Take(folder_.string()), 0);
    ASSERT_TRUE(vcl::IsInstanceId(own.Id()));
    // The file itself says that no lock was held, so a later start cannot take its free lock for a
    // death. The newlines make the search match a whole line.
    EXPECT_NE(Read(folder_ / ("instance-" + own.Id() + ".lock")).find("\nlock=none\n"),
              std::string::npos);
    // Another start of this system sees this process run.
    vcl::InstanceInfo info;
    EXPECT_EQ(LifeOf(own.Id(), info), vcl::WriterLife::Alive);

    // One that died: gone on this system, whether or not locks work when it is judged.
    const pid_t child = ::fork();
    // The child ends with _exit, which runs no destructors, so its instance file stays behind as
    // after a crash. Its id reaches the parent through a file, and its exit status tells whether
    // Take worked.
    if (child == 0) {
        vcl::RecoveryInstances dead;
        dead.Identify("test");
        const int taken = dead.Take(folder_.string());
        Write(folder_ / "dead-id", dead.Id());
        ::_exit(taken == 0 ? 0 : 1);
    }
    int status = 0;
    // Reaping the child removes its pid from the process table before it is judged.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string dead = Read(folder_ / "dead-id");
    EXPECT_EQ(LifeOf(dead, info), vcl::WriterLife::Gone);
    // Locks work again from here, yet the running instance must stay Alive although its lock is
    // free.
    Machine("", "host-a");
    EXPECT_EQ(LifeOf(dead, info), vcl::WriterLife::Gone);
    EXPECT_EQ(LifeOf(own.Id(), info), vcl::WriterLife::Alive);

    // Of another PID namespace it cannot be told; of an earlier boot it is gone.
    const fs::path file = folder_ / ("instance-" + dead + ".lock");
    const std::string text = Read(file);
    // Everything from pidns= on is replaced while the boot stays this one, so the recorded pid
    // means nothing in this namespace.
    Write(file, text.substr(0, text.find("pidns=")) + "pidns=pid:[1]\n");
    EXPECT_EQ(LifeOf(dead, info), vcl::WriterLife::Unknown);
    const size_t boot = text.find("boot=") + 5;
    // Starts again from the original text, so only the boot value differs: 5 skips "boot=" and the
    // replacement ends before the newline. No process outlives its boot, and the host still
    // matches.
    Write(file, std::string(text).replace(boot, text.find('\n', boot) - boot, "earlier"));
    EXPECT_EQ(LifeOf(dead, info), vcl::WriterLife::Gone);
}

// A name yields either an instance id or a pid, never both. In the temporary name ending
// .77.3.1a2b3c4d.tmp the id wins and 77 is not reported; the old lock's temporary name has no id,
// so 4242 is its writer. An id one digit short, 31 instead of 32, names nobody.
TEST(RecoveryInstanceNames, TellTheWriterOfEachKindOfFile) {
    const std::string id = "0123456789abcdef0123456789abcdef";
    const struct {
        std::string Name;
        std::string Instance;
        long Pid;
    } cases[] = {
        {"m63-" + id + "-project.MFP", id, 0},
        {"FQScript-" + id + "-macro-2.rec", id, 0},
        {".m63-" + id + "-project.MFP.77.3.1a2b3c4d.tmp", id, 0},
        {"lock-0011223344556677-" + id + ".lock", id, 0},
        {"instance-" + id + ".lock", id, 0},
        // The older form: named by the writer's pid.
        {"m63-99998-project.MFP", "", 99998},
        {".m63-99998-project.MFP.99998.3.1a2b3c4d.tmp", "", 99998},
        {".lock-0011223344556677.lock.4242.1.12345678.tmp", "", 4242},
        // Nobody's.
        {".notes.tmp", "", 0},
        {"m63-x-project.MFP", "", 0},
        {"lock-0011223344556677.lock", "", 0},
        {"m63-" + id.substr(1) + "-project.MFP", "", 0},
    };
    for (const auto& c : cases) {
        const vcl::FileWriter w = vcl::WriterOfName(c.Name);
        EXPECT_EQ(w.Instance, c.Instance) << c.Name;
        EXPECT_EQ(w.Pid, c.Pid) << c.Name;
    }
}

} // namespace instances
} // namespace
