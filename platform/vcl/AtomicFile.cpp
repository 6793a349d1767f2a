#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::atomic<unsigned> g_counter{0};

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
    return dir + "." + base + tail;
}

// Returns 0, or the errno of the failed write.
int WriteAll(int fd, const void* data, size_t size) {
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
} // namespace

vcl::FileWriteStatus vcl::WriteFileReplacing(const std::string& path, const void* data, size_t size,
                                             int mode) {
    auto fail = [](FileWriteResult result, int error) { return FileWriteStatus{result, error}; };
    if (path.empty())
        return fail(FileWriteResult::CreateFailed, ENOENT);
    struct stat old {};
    bool haveOld = ::stat(path.c_str(), &old) == 0;
    // A folder or a file we may not write stays as it is, as an in-place write would.
    if (haveOld && S_ISDIR(old.st_mode))
        return fail(FileWriteResult::CreateFailed, EISDIR);
    if (haveOld && ::access(path.c_str(), W_OK) != 0)
        return fail(FileWriteResult::CreateFailed, errno);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempNameFor(path);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode >= 0 ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(FileWriteResult::CreateFailed, errno);
    }
    if (fd < 0)
        return fail(FileWriteResult::CreateFailed, EEXIST);

    int error = 0;
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        error = errno;
    else if (mode < 0 && haveOld && ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (error == 0)
        error = WriteAll(fd, data, size);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return fail(FileWriteResult::WriteFailed, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        return fail(FileWriteResult::ReplaceFailed, error);
    }
    return {};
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
        reason = "文件夹不存在";
        break;
    default:
        // The system's own words, the same in every locale.
        reason = ::strerrordesc_np(error);
        if (reason == nullptr)
            return text + "\r\n原因：" + "error " + IntToStr(error);
    }
    return text + "\r\n原因：" + reason;
}
