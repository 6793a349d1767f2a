#include "RecoveryInstances.h"

#include "AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const InkHead = "m63 instance 1";
constexpr size_t InkIdLength = 32;
// A start writes its file within moments of making it; one not whole after this long,
// and not locked, was left by a start that died there.
constexpr time_t InkUnfinishedSeconds = 60;

vcl::MachineIdentitySources& Sources() {
    static vcl::MachineIdentitySources sources;
    return sources;
}

std::string FirstLine(const std::string& path) {
    bool ok = false;
    std::string text = vcl::ReadWholeFile(path, ok);
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string BootId() {
    return FirstLine(Sources().BootIdPath);
}

int LockFile(int fd, int operation) {
    if (Sources().LockError != 0) {
        errno = Sources().LockError;
        return -1;
    }
    return ::flock(fd, operation);
}

// Errors that say the file system keeps no locks, not that one is held.
bool NoLocksHere(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// The state letter and the start identity of a process from /proc/<pid>/stat; false when
// there is no such process.
bool ProcessStat(long pid, char& state, std::string& start) {
    bool ok = false;
    const std::string stat = vcl::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", ok);
    // The command name may hold anything; the fields count from its closing bracket.
    const size_t close = stat.rfind(')');
    if (!ok || close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // Field 3 is the state; the start time is field 22.
    for (int i = 3; i <= 22; ++i) {
        if (!(fields >> field))
            return false;
        if (i == 3)
            state = field[0];
    }
    start = BootId() + ":" + field;
    return true;
}

std::string NewInstanceId() {
    std::random_device random;
    std::string id;
    while (id.size() < InkIdLength) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        id += part;
    }
    return id;
}

std::string InstancePath(const std::string& folder, const std::string& id) {
    return folder + "/instance-" + id + ".lock";
}

std::string FormatInstance(const vcl::InstanceInfo& i) {
    // The PID namespace comes last: a file that has its line was written whole.
    return std::string(InkHead) + "\nprogram=" + i.Program + "\npid=" + std::to_string(i.Pid) +
           "\nstart=" + i.Start + "\nboot=" + i.Boot + "\nmachine=" + i.Machine +
           "\nhost=" + i.Host + (i.Locked ? "" : "\nlock=none") + "\npidns=" + i.PidNamespace +
           "\n";
}

// What the file says; whole: it was written to its end.
vcl::InstanceInfo ParseInstance(const std::string& text, bool& whole) {
    vcl::InstanceInfo i;
    whole = false;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != InkHead)
        return i;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        const std::string key = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (key == "program")
            i.Program = value;
        else if (key == "pid")
            i.Pid = std::strtol(value.c_str(), nullptr, 10);
        else if (key == "start")
            i.Start = value;
        else if (key == "boot")
            i.Boot = value;
        else if (key == "machine")
            i.Machine = value;
        else if (key == "host")
            i.Host = value;
        else if (key == "lock")
            i.Locked = value != "none";
        else if (key == "pidns") {
            i.PidNamespace = value;
            whole = !in.eof();
        }
    }
    return i;
}

// The pid of a file of the older form: "<program>-<digits>-..." or a temporary file's
// ".<name>.<pid>.<n>.<random>.tmp"; 0 for other names.
long OlderFormPid(const std::string& name) {
    auto number = [](const std::string& text) -> long {
        if (text.empty() || text.size() > 9 ||
            text.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return std::strtol(text.c_str(), nullptr, 10);
    };
    if (name.size() > 5 && name[0] == '.' && name.ends_with(".tmp")) {
        // From the end: random, n, pid.
        std::string rest = name.substr(0, name.size() - 4);
        for (int part = 0; part < 2; ++part) {
            const size_t dot = rest.rfind('.');
            if (dot == std::string::npos)
                return 0;
            rest.erase(dot);
        }
        const size_t dot = rest.rfind('.');
        return dot == std::string::npos ? 0 : number(rest.substr(dot + 1));
    }
    const size_t first = name.find('-');
    if (first == std::string::npos || name.rfind("lock-", 0) == 0 ||
        name.rfind("instance-", 0) == 0)
        return 0;
    const size_t second = name.find('-', first + 1);
    return second == std::string::npos ? 0 : number(name.substr(first + 1, second - first - 1));
}

} // namespace

std::string vcl::ReadWholeFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok)
        return std::string();
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ok = !in.bad();
    return data;
}

void vcl::SetMachineIdentitySources(const MachineIdentitySources& sources) {
    Sources() = sources;
}

std::string vcl::ProcessStartIdentity(long pid) {
    char state = 0;
    std::string start;
    return ProcessStat(pid, state, start) ? start : std::string();
}

bool vcl::ProcessAlive(long pid, const std::string& startIdentity) {
    if (pid <= 0 || startIdentity.empty())
        return false;
    char state = 0;
    std::string start;
    if (!ProcessStat(pid, state, start))
        return false;
    // A zombie (not yet reaped by its parent) or dead process has ended.
    if (state == 'Z' || state == 'X' || state == 'x')
        return false;
    return start == startIdentity;
}

bool vcl::IsInstanceId(const std::string& text) {
    return text.size() == InkIdLength &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

vcl::FileWriter vcl::WriterOfName(const std::string& name) {
    FileWriter writer;
    size_t at = 0;
    while (at < name.size()) {
        const size_t end = std::min(name.find_first_of("-.", at), name.size());
        if (IsInstanceId(name.substr(at, end - at))) {
            writer.Instance = name.substr(at, end - at);
            return writer;
        }
        at = end + 1;
    }
    writer.Pid = OlderFormPid(name);
    return writer;
}

vcl::FileWriter vcl::LockHolder(const std::string& path) {
    FileWriter writer;
    writer.Instance = WriterOfName(fs::path(path).filename().string()).Instance;
    if (!writer.Instance.empty())
        return writer;
    bool ok = false;
    std::istringstream in(ReadWholeFile(path, ok));
    std::string line;
    while (ok && std::getline(in, line)) {
        if (line.rfind("pid=", 0) == 0)
            writer.Pid = std::strtol(line.c_str() + 4, nullptr, 10);
        else if (line.rfind("start=", 0) == 0)
            writer.Start = line.substr(6);
    }
    return writer;
}

// ---------------------------------------------------------------------------

vcl::RecoveryInstances::~RecoveryInstances() {
    Release();
}

void vcl::RecoveryInstances::Identify(const std::string& program) {
    self_ = InstanceInfo();
    self_.Program = program;
    self_.Pid = ::getpid();
    self_.Start = ProcessStartIdentity(self_.Pid);
    self_.Boot = BootId();
    for (const std::string& path : Sources().MachineIdPaths)
        if (self_.Machine.empty())
            self_.Machine = FirstLine(path);
    self_.Host = Sources().HostName;
    if (self_.Host.empty()) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0)
            self_.Host = host;
    }
    std::error_code ec;
    self_.PidNamespace = fs::read_symlink("/proc/self/ns/pid", ec).string();
}

int vcl::RecoveryInstances::Take(const std::string& folder) {
    if (Taken())
        return 0;
    for (int tries = 0; tries < 8; ++tries) {
        const std::string id = NewInstanceId();
        const std::string path = InstancePath(folder, id);
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        InstanceInfo self = self_;
        int error = LockFile(fd, LOCK_EX) != 0 ? errno : 0;
        if (NoLocksHere(error)) {
            // Judged by the process table from here on.
            self.Locked = false;
            error = 0;
        }
        const std::string text = FormatInstance(self);
        if (error == 0)
            error = WriteAllToFd(fd, text.data(), text.size());
        if (error == 0 && ::fsync(fd) != 0)
            error = errno;
        if (error != 0) {
            ::unlink(path.c_str());
            ::close(fd);
            return error;
        }
        // Another start's clean-up may have removed the file before it was locked.
        struct stat mine {
        }, named{};
        if (::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &named) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
            self_.Locked = self.Locked;
            id_ = id;
            path_ = path;
            fd_ = fd;
            owner_ = ::getpid();
            return 0;
        }
        ::close(fd);
    }
    return EEXIST;
}

void vcl::RecoveryInstances::Release() {
    if (fd_ < 0)
        return;
    // The lock is never undone by hand: closing the file in a forked child leaves the
    // parent's lock.
    if (owner_ == ::getpid())
        ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

bool vcl::RecoveryInstances::SameMachine(const InstanceInfo& info) const {
    if (!info.Machine.empty())
        return info.Machine == self_.Machine;
    // Without a machine id on either side, the host name stands for the machine.
    return self_.Machine.empty() && !info.Host.empty() && info.Host == self_.Host;
}

bool vcl::RecoveryInstances::SharesProcesses(const InstanceInfo& info) const {
    return info.Pid > 0 && !info.Boot.empty() && info.Boot == self_.Boot &&
           info.PidNamespace == self_.PidNamespace;
}

vcl::WriterLife vcl::RecoveryInstances::ByProcessTable(const InstanceInfo& info) const {
    if (SharesProcesses(info) && !info.Start.empty())
        return ProcessAlive(info.Pid, info.Start) ? WriterLife::Alive : WriterLife::Gone;
    // No process outlives its boot.
    if (!info.Boot.empty() && info.Boot != self_.Boot && SameMachine(info))
        return WriterLife::Gone;
    return WriterLife::Unknown;
}

vcl::WriterLife vcl::RecoveryInstances::InstanceLife(const std::string& folder,
                                                     const std::string& id, InstanceInfo& info,
                                                     bool removeWhenGone) const {
    const std::string path = InstancePath(folder, id);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? WriterLife::Gone : WriterLife::Unknown; // removed at its exit
    char text[2048];
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    bool whole = false;
    info = ParseInstance(std::string(text, n > 0 ? static_cast<size_t>(n) : 0), whole);
    WriterLife life = WriterLife::Unknown;
    const int locked = LockFile(fd, LOCK_SH | LOCK_NB) != 0 ? errno : 0;
    struct stat st {};
    if (locked == EWOULDBLOCK)
        life = WriterLife::Alive;
    else if (locked != 0 && !NoLocksHere(locked))
        life = WriterLife::Unknown;
    else if (!whole) {
        // Its start died between making the file and writing it.
        if (::fstat(fd, &st) == 0 && st.st_mtim.tv_sec + InkUnfinishedSeconds < std::time(nullptr))
            life = WriterLife::Gone;
    } else if (locked != 0 || !info.Locked)
        life = ByProcessTable(info); // no locks to go by
    else if (!info.Boot.empty() && (info.Boot == self_.Boot || SameMachine(info)))
        life = WriterLife::Gone; // ended on this system, or in one of its earlier boots
    if (life == WriterLife::Gone && removeWhenGone)
        ::unlink(path.c_str());
    ::close(fd);
    return life;
}

vcl::WriterLife vcl::RecoveryInstances::Life(const std::string& folder, const FileWriter& writer,
                                             InstanceInfo& info, bool removeWhenGone) const {
    // This instance's own file is never opened again: on a network file system flock is
    // a byte-range lock, which any close of the file in this process would drop.
    if (!writer.Instance.empty())
        return writer.Instance == id_ ? WriterLife::Alive
                                      : InstanceLife(folder, writer.Instance, info, removeWhenGone);
    if (writer.Pid <= 0)
        return WriterLife::Unknown;
    // The older form: a process of this system.
    info.Pid = writer.Pid;
    info.Boot = self_.Boot;
    info.PidNamespace = self_.PidNamespace;
    if (!writer.Start.empty())
        return ProcessAlive(writer.Pid, writer.Start) ? WriterLife::Alive : WriterLife::Gone;
    // Named by its pid alone: gone once no process has it.
    char state = 0;
    std::string start;
    return ProcessStat(writer.Pid, state, start) && state != 'Z' && state != 'X' && state != 'x'
               ? WriterLife::Alive
               : WriterLife::Gone;
}
