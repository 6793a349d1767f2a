/*
 * Turns a Windows-style file name into an open handle and routes reads and writes to the object
 * behind it. CreateFileA tries serial port names first, then USB device paths, then what stat
 * finds: a FIFO, a folder or a character device. The first FIFO opened in a folder locks that
 * folder, and later ones in this process share the lock while it is held. Reads and writes look
 * the handle up and call the object's virtual methods; for a FIFO these alternate a non-blocking
 * transfer with poll until bytes move or the deadline passes.
 */
#include "FileApi.h"
#include "HandleTable.h"
#include "SerialPort.h"
#include "SetupApi.h"
#include "UsbBus.h"
#include "../vcl/Gbk.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline; -1 for none.
int MillisecondsLeft(bool infinite, Clock::time_point deadline) {
    if (infinite)
        return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast drops fractions, so less than one millisecond left already counts as expired.
    if (left.count() <= 0)
        return 0;
    // A DWORD time-out can exceed what poll's int takes; the caller's loop asks again after a
    // capped wait.
    return left.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left.count());
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice, perhaps after the number had been reused for
    // another file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A device folder locked for this process: one download or learning session uses a
// device at a time, across processes. The pipes of one device opened here share it.
class FolderClaim {
public:
    explicit FolderClaim(int fd) : fd_(fd) {}

private:
    FileDescriptor fd_; // the lock goes with the descriptor
};

std::mutex g_claimMutex;
// Weak pointers, so the map itself keeps no folder locked; the pipes own the claims.
std::map<std::string, std::weak_ptr<FolderClaim>> g_claims;

// The claim on the folder, or null with ERROR_BUSY when another process holds it.
std::shared_ptr<FolderClaim> ClaimFolder(const std::string& folder) {
    // Held through the flock call, so two threads opening pipes of one folder cannot both miss the
    // entry and then compete for the lock.
    std::lock_guard<std::mutex> lock(g_claimMutex);
    for (auto it = g_claims.begin(); it != g_claims.end();)
        it = it->second.expired() ? g_claims.erase(it) : std::next(it);
    if (auto held = g_claims[folder].lock())
        return held;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED
                                                       : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // flock belongs to the open file description, so even a second open in this same process would
    // be refused; that is why a live claim is looked up and shared first.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        SetLastError(ERROR_BUSY);
        return nullptr;
    }
    auto claim = std::make_shared<FolderClaim>(fd);
    g_claims[folder] = claim;
    return claim;
}

// One pipe of a USB device. The FIFO is held open for reading and writing, so that
// the device coming or going never blocks an open, never ends a read and never
// raises SIGPIPE; every wait is bounded by the pipe's time-out.
class DevicePipe : public win32::TimedPipe {
public:
    DevicePipe(int fd, DWORD access, std::shared_ptr<FolderClaim> claim)
        : fd_(fd), access_(access), claim_(std::move(claim)) {}

    BOOL Read(void* buffer, DWORD count, DWORD* read) override {
        *read = 0;
        // The FIFO is open in both directions whatever the caller asked for, so the requested
        // access has to be enforced here.
        if ((access_ & GENERIC_READ) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return Transfer(POLLIN, count, read,
                        [&](size_t n) { return ::read(fd_.get(), buffer, n); });
    }

    BOOL Write(const void* buffer, DWORD count, DWORD* written) override {
        *written = 0;
        if ((access_ & GENERIC_WRITE) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return Transfer(POLLOUT, count, written,
                        [&](size_t n) { return ::write(fd_.get(), buffer, n); });
    }

    void SetTimeout(DWORD ms) override { timeout_.store(ms); }

private:
    // Tries the operation before waiting, so a time-out of 0 still moves what is ready. A partial
    // transfer is a success: with 10 bytes in the FIFO, a read of 64 returns at once with *moved =
    // 10.
    template <class Op> BOOL Transfer(short event, DWORD count, DWORD* moved, Op op) {
        if (count == 0)
            return TRUE;
        DWORD timeout = timeout_.load();
        bool infinite = timeout == INFINITE;
        // Fixed once, so interrupted waits and repeated tries do not lengthen the total. A
        // time-out changed meanwhile applies from the next transfer.
        Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeout);
        for (;;) {
            ssize_t n = op(count);
            if (n > 0) {
                *moved = static_cast<DWORD>(n);
                return TRUE;
            }
            // EAGAIN means the FIFO is empty or full, EINTR that a signal came in; both go on to
            // the wait below, and other errors end the transfer.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                SetLastError(event == POLLIN ? ERROR_READ_FAULT : ERROR_WRITE_FAULT);
                return FALSE;
            }
            int wait = MillisecondsLeft(infinite, deadline);
            if (wait == 0) {
                SetLastError(ERROR_SEM_TIMEOUT);
                return FALSE;
            }
            // The result of poll is not needed: after readiness, expiry or a signal the loop tries
            // the operation once more, so data arriving at the last moment is still taken.
            pollfd p{fd_.get(), event, 0};
            ::poll(&p, 1, wait);
        }
    }

    FileDescriptor fd_;
    DWORD access_;
    std::shared_ptr<FolderClaim> claim_;
    // Atomic because SetPipeTimeout may run on one thread while another is inside a transfer.
    std::atomic<DWORD> timeout_{INFINITE};
};

// A device interface: its folder, held open while the handle lives.
class DeviceInterface : public win32::KernelObject {
public:
    explicit DeviceInterface(int fd) : fd_(fd) {}

private:
    FileDescriptor fd_;
};

HANDLE Fail(DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

DWORD ErrorFromErrno(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    // Whatever has no closer match ends here, for example ENOTDIR when a part of the path is a
    // plain file.
    default:
        return ERROR_PATH_NOT_FOUND;
    }
}

// Claims the folder before touching the FIFO: "dev/out" claims "dev", a bare "out" claims ".". If
// a later step fails, the local claim goes on return, and the lock with it unless another pipe
// shares it.
HANDLE OpenDevicePipe(const std::string& path, DWORD access) {
    const size_t slash = path.rfind('/');
    std::shared_ptr<FolderClaim> claim =
        ClaimFolder(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
    if (!claim)
        return INVALID_HANDLE_VALUE;
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Fail(ErrorFromErrno(errno));
    struct stat st;
    // Checks the opened descriptor rather than the path, which may have been replaced since the
    // caller's stat.
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return Fail(ERROR_ACCESS_DENIED);
    }
    return win32::AddHandle(std::make_shared<DevicePipe>(fd, access, std::move(claim)));
}

HANDLE OpenDeviceInterface(const std::string& path) {
    if (!win32::IsUsbDeviceFolder(path))
        return Fail(ERROR_ACCESS_DENIED);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Fail(ErrorFromErrno(errno));
    return win32::AddHandle(std::make_shared<DeviceInterface>(fd));
}

} // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD, HANDLE) {
    if (fileName == nullptr || *fileName == '\0')
        return Fail(ERROR_PATH_NOT_FOUND);
    // Comes before the path is converted and looked up, because a name such as "COM3" is a port
    // and not a file on disk.
    if (std::optional<std::string> port = win32::SerialPortPath(fileName))
        return win32::OpenSerialPort(*port, desiredAccess, creationDisposition);
    std::string path = vcl::NativePath(fileName);
    if (win32::IsUsbDevicePath(path)) {
        if (creationDisposition != OPEN_EXISTING)
            return Fail(ERROR_INVALID_PARAMETER);
        // Stays -1 when the path names the device itself; 0 selects the write pipe and 1 the read
        // pipe, and the matching suffix is cut off so that path is left as the device.
        int pipe = -1;
        for (int i : {0, 1}) {
            const std::string suffix =
                std::string("/") + (i == 0 ? win32::UsbWritePipeName : win32::UsbReadPipeName);
            // The length test keeps the unsigned subtraction from wrapping on short paths and
            // ensures that something remains before the suffix.
            if (path.size() > suffix.size() &&
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
                pipe = i;
                path.resize(path.size() - suffix.size());
            }
        }
        return win32::OpenUsbDevice(path, pipe, desiredAccess);
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return Fail(ErrorFromErrno(errno));
    // Devices exist or not: they are never created.
    if (S_ISFIFO(st.st_mode) || S_ISDIR(st.st_mode)) {
        if (creationDisposition != OPEN_EXISTING)
            return Fail(ERROR_INVALID_PARAMETER);
        return S_ISFIFO(st.st_mode) ? OpenDevicePipe(path, desiredAccess)
                                    : OpenDeviceInterface(path);
    }
    if (S_ISCHR(st.st_mode))
        return win32::OpenSerialPort(path, desiredAccess, creationDisposition);
    // Plain files are not opened through this call yet.
    return Fail(ERROR_ACCESS_DENIED);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
    DWORD dummy = 0;
    if (read == nullptr)
        read = &dummy;
    *read = 0;
    // Calls are synchronous, so an OVERLAPPED is refused. A null buffer passes only with a count
    // of 0.
    if (overlapped != nullptr || (buffer == nullptr && count != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // This shared pointer keeps the object alive through the call, even if another thread closes
    // the handle meanwhile. FindHandle has already set the error when it returns null.
    std::shared_ptr<win32::KernelObject> object = win32::FindHandle(file);
    if (!object)
        return FALSE;
    return object->Read(buffer, count, read);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
    DWORD dummy = 0;
    if (written == nullptr)
        written = &dummy;
    *written = 0;
    if (overlapped != nullptr || (buffer == nullptr && count != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<win32::KernelObject> object = win32::FindHandle(file);
    if (!object)
        return FALSE;
    return object->Write(buffer, count, written);
}

BOOL CloseHandle(HANDLE object) {
    // RemoveHandle reports failure without setting an error code, unlike FindHandle, so it is set
    // here; closing a handle twice ends this way.
    if (!win32::RemoveHandle(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL SetPipeTimeout(HANDLE pipe, DWORD milliseconds) {
    std::shared_ptr<win32::TimedPipe> p = win32::FindHandleOf<win32::TimedPipe>(pipe);
    // Null covers both an unknown handle and an open one of another kind, such as a device
    // interface; the failed cast sets no error itself.
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    p->SetTimeout(milliseconds);
    return TRUE;
}
