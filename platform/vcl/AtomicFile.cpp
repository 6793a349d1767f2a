#include "AtomicFile.h"

#include "SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<unsigned> g_counter{0};

// The temporary file being written, for the signal handler to remove.
char g_pendingTemp[PATH_MAX];
std::atomic<bool> g_pendingSet{false};
std::atomic<bool> g_pendingBusy{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::function<void(const std::string&)> g_tempHook;

const int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemovePendingAndDie(int signal) {
    if (g_pendingSet.load())
        ::unlink(g_pendingTemp);
    // The handler was reset: the signal ends the program once this returns.
    ::raise(signal);
}

// Holds the cleanup signals back while the temporary file is made and noted.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : CleanupSignals)
            sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Notes the temporary file for the signal handler; false when another write holds the note.
bool NotePending(const std::string& temp) {
    if (temp.size() >= sizeof g_pendingTemp || g_pendingBusy.exchange(true))
        return false;
    std::memcpy(g_pendingTemp, temp.c_str(), temp.size() + 1);
    g_pendingSet.store(true);
    return true;
}

void ForgetPending(bool noted) {
    if (!noted)
        return;
    g_pendingSet.store(false);
    g_pendingBusy.store(false);
}

// The descriptors the program was started with, sorted; noted once at the start.
std::vector<int> g_inherited;
bool g_inheritedNoted = false;

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The descriptor a path names through the program's own descriptor folder
// (/proc/self/fd/N, /proc/<pid>/fd/N, /proc/<pid>/task/<tid>/fd/N, /dev/fd/N, or a
// folder linked to one), or -1. The folder is resolved, never the descriptor's link.
int OwnDescriptor(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!AllDigits(name) || name.size() > 9 || (name.size() > 1 && name[0] == '0'))
        return -1;
    const std::string dir = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? std::string("/")
                                                       : path.substr(0, slash);
    char real[PATH_MAX];
    if (::realpath(dir.c_str(), real) == nullptr)
        return -1;
    char self[PATH_MAX];
    const std::string own = ::realpath("/proc/self", self) != nullptr
                                ? std::string(self)
                                : "/proc/" + std::to_string(::getpid());
    const std::string_view folder(real);
    bool ours = folder == own + "/fd";
    const std::string task = own + "/task/";
    if (!ours && folder.size() > task.size() + 3 && folder.starts_with(task) &&
        folder.ends_with("/fd"))
        ours = AllDigits(folder.substr(task.size(), folder.size() - task.size() - 3));
    return ours ? std::stoi(name) : -1;
}

// Where a path leads once its symbolic links are followed: the file (the path itself
// when it is no link; a link to a file yet to be made gives that file's path), or one
// of the program's own descriptors (descriptor >= 0).
bool FollowLinks(const std::string& path, std::string& target, int& descriptor, int& error) {
    target = path;
    for (int hop = 0; hop < 40; ++hop) {
        descriptor = OwnDescriptor(target);
        if (descriptor >= 0)
            return true;
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) {
            error = errno;
            return false;
        }
        link.resize(static_cast<size_t>(n));
        const size_t slash = target.rfind('/');
        if (!link.empty() && link[0] != '/' && slash != std::string::npos)
            link = target.substr(0, slash + 1) + link;
        target = link;
    }
    error = ELOOP;
    return false;
}

// A new name beside path, within the folder's longest name: the part taken from the
// target's name is cut short where the whole would be too long.
std::string TempNameFor(const std::string& path) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::string dir;
    std::string base = path;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        dir = path.substr(0, slash + 1);
        base = path.substr(slash + 1);
    }
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%ld.%u.%08x.tmp", static_cast<long>(getpid()),
                  g_counter.fetch_add(1), static_cast<unsigned>(rng()));
    long longest = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    const size_t fixed = 1 + std::strlen(tail);
    const size_t room = static_cast<size_t>(longest) > fixed ? longest - fixed : 0;
    if (base.size() > room)
        base.resize(room);
    return dir + "." + base + tail;
}

} // namespace

void vcl::NoteInheritedDescriptors() {
    bool closed[3] = {};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        closed[fd] = true;
        const int held = ::open("/dev/null", O_RDWR);
        if (held >= 0 && held != fd)
            ::close(held);
    }
    std::vector<int> open;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (!AllDigits(entry->d_name) || std::strlen(entry->d_name) > 9)
                continue;
            const int fd = std::atoi(entry->d_name);
            if (fd != ::dirfd(dir))
                open.push_back(fd);
        }
        ::closedir(dir);
    } else {
        for (int fd = 0; fd < 1024; ++fd)
            if (::fcntl(fd, F_GETFD) != -1)
                open.push_back(fd);
    }
    // The standard descriptors just held are none the program was given.
    std::erase_if(open, [&closed](int fd) { return fd <= 2 && closed[fd]; });
    std::sort(open.begin(), open.end());
    g_inherited = std::move(open);
    g_inheritedNoted = true;
}

bool vcl::InheritedDescriptor(int fd) {
    if (fd < 0 || ::fcntl(fd, F_GETFD) == -1)
        return false;
    return !g_inheritedNoted || std::binary_search(g_inherited.begin(), g_inherited.end(), fd);
}

void vcl::RemoveTemporaryFileOnSignals() {
    for (int signal : CleanupSignals) {
        struct sigaction old {};
        sigaction(signal, nullptr, &old);
        // A signal the program was started to ignore stays ignored.
        if (old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemovePendingAndDie;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void vcl::SetTemporaryFileHook(std::function<void(const std::string& temp)> hook) {
    g_tempHook = std::move(hook);
}

vcl::FileReplacement::~FileReplacement() {
    Abandon();
}

void vcl::FileReplacement::Abandon() {
    if (fd_ >= 0)
        ::close(fd_);
    if (prepared_ && !temp_.empty())
        ::unlink(temp_.c_str());
    ForgetPending(noted_);
    temp_.clear();
    target_.clear();
    fd_ = -1;
    descriptor_ = -1;
    noted_ = false;
    prepared_ = false;
    data_ = nullptr;
    size_ = 0;
}

vcl::FileWriteStatus vcl::FileReplacement::Prepare(const std::string& path, const void* data,
                                                   size_t size, int mode) {
    Abandon();
    auto fail = [](FileWriteResult result, int error) { return FileWriteStatus{result, error}; };
    if (path.empty())
        return fail(FileWriteResult::CreateFailed, ENOENT);
    data_ = data;
    size_ = size;
    // A symbolic link stays: the file it names is replaced.
    std::string target;
    int descriptor = -1;
    int linkError = 0;
    if (!FollowLinks(path, target, descriptor, linkError))
        return fail(FileWriteResult::CreateFailed, linkError);
    // The shell's stdout and the like: whatever it opened is written through, never
    // replaced. A descriptor of the program's own is no output.
    if (descriptor >= 0) {
        if (!InheritedDescriptor(descriptor))
            return fail(FileWriteResult::CreateFailed, EBADF);
        descriptor_ = descriptor;
        prepared_ = true;
        return {};
    }
    struct stat old {};
    bool haveOld = ::stat(target.c_str(), &old) == 0;
    // A folder or a file we may not write stays as it is, as an in-place write would.
    if (haveOld && S_ISDIR(old.st_mode))
        return fail(FileWriteResult::CreateFailed, EISDIR);
    if (haveOld && ::access(target.c_str(), W_OK) != 0)
        return fail(FileWriteResult::CreateFailed, errno);
    // A device or a pipe is written to, never replaced by a file.
    if (haveOld && !S_ISREG(old.st_mode)) {
        fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            return fail(FileWriteResult::CreateFailed, errno);
        prepared_ = true;
        return {};
    }

    std::string temp;
    int fd = -1;
    bool noted = false;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempNameFor(target);
        const SignalsHeld held;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode >= 0 ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(FileWriteResult::CreateFailed, errno);
        if (fd >= 0)
            noted = NotePending(temp);
    }
    if (fd < 0)
        return fail(FileWriteResult::CreateFailed, EEXIST);
    if (g_tempHook)
        g_tempHook(temp);

    int error = 0;
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        error = errno;
    else if (mode < 0 && haveOld && ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (error == 0)
        error = vcl::WriteAllToFd(fd, data, size);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        ForgetPending(noted);
        return fail(FileWriteResult::WriteFailed, error);
    }
    temp_ = std::move(temp);
    target_ = std::move(target);
    noted_ = noted;
    prepared_ = true;
    return {};
}

vcl::FileWriteStatus vcl::FileReplacement::Rewrite(const void* data, size_t size) {
    if (!prepared_)
        return {FileWriteResult::CreateFailed, EINVAL};
    data_ = data;
    size_ = size;
    if (descriptor_ >= 0 || fd_ >= 0)
        return {};
    int error = 0;
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        error = errno;
    if (error == 0)
        error = vcl::WriteAllToFd(fd, data, size);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (fd >= 0 && ::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return {};
    Abandon();
    return {FileWriteResult::WriteFailed, error};
}

vcl::FileWriteStatus vcl::FileReplacement::Commit() {
    if (!prepared_)
        return {FileWriteResult::CreateFailed, EINVAL};
    prepared_ = false;
    int error = 0;
    FileWriteResult result = FileWriteResult::WriteFailed;
    if (descriptor_ >= 0) {
        error = vcl::WriteAllToFd(descriptor_, data_, size_);
    } else if (fd_ >= 0) {
        error = vcl::WriteAllToFd(fd_, data_, size_);
        if (::close(fd_) != 0 && error == 0)
            error = errno;
        fd_ = -1;
    } else if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = errno;
        result = FileWriteResult::ReplaceFailed;
        ::unlink(temp_.c_str());
    }
    temp_.clear();
    ForgetPending(noted_);
    noted_ = false;
    return error != 0 ? FileWriteStatus{result, error} : FileWriteStatus{};
}

vcl::FileWriteStatus vcl::WriteFileReplacing(const std::string& path, const void* data, size_t size,
                                             int mode) {
    FileReplacement replacement;
    const FileWriteStatus prepared = replacement.Prepare(path, data, size, mode);
    return prepared == FileWriteResult::Ok ? replacement.Commit() : prepared;
}

AnsiString vcl::FileWriteErrorText(const AnsiString& path, int error) {
    AnsiString text = AnsiString("文件写操作错误，请检查存储介质的正确性") + "\r\n文件：" + path;
    const char* reason = nullptr;
    switch (error) {
    case 0:
        return text;
    case ENOSPC:
    case EDQUOT:
        reason = "磁盘已满";
        break;
    case EROFS:
    case EACCES:
    case EPERM:
        reason = "文件夹或文件只读，或者没有写权限";
        break;
    case ENOENT:
    case ENOTDIR:
        // A folder such as /proc is there but takes no new file.
        reason = DirectoryExists(ExtractFileDir(path)) ? "该文件夹中不能建立文件" : "文件夹不存在";
        break;
    default:
        // The system's own words, the same in every locale.
        reason = ::strerrordesc_np(error);
        if (reason == nullptr)
            return text + "\r\n原因：" + "error " + IntToStr(error);
    }
    return text + "\r\n原因：" + reason;
}

int vcl::WriteAllToFd(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}
