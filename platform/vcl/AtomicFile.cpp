#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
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

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
} // namespace

vcl::FileWriteResult vcl::WriteFileReplacing(const std::string& path, const void* data, size_t size,
                                             int mode) {
    if (path.empty())
        return FileWriteResult::CreateFailed;
    struct stat old {};
    bool haveOld = ::stat(path.c_str(), &old) == 0;
    // A folder or a file we may not write stays as it is, as an in-place write would.
    if (haveOld && (S_ISDIR(old.st_mode) || ::access(path.c_str(), W_OK) != 0))
        return FileWriteResult::CreateFailed;

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempNameFor(path);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode >= 0 ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return FileWriteResult::CreateFailed;
    }
    if (fd < 0)
        return FileWriteResult::CreateFailed;

    bool ok = true;
    if (mode >= 0)
        ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    else if (haveOld)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, data, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return FileWriteResult::WriteFailed;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return FileWriteResult::ReplaceFailed;
    }
    return FileWriteResult::Ok;
}
