/*
 * Carries the Win32 serial calls on Linux terminal devices. A COM name is resolved to a device
 * path; the path is opened, locked and wrapped in an object for the handle table, and the Comm
 * functions find that object again by its handle. The object keeps the last accepted DCB and the
 * time-outs under a mutex, while reads and writes copy the time-outs and then wait with poll on a
 * non-blocking descriptor. The device roots are separate shared state with a mutex of their own.
 */
#include "SerialPort.h"
#include "CommApi.h"
#include "HandleTable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct BaudRate {
    DWORD rate;
    speed_t speed;
};
constexpr BaudRate BaudRates[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool SpeedOf(DWORD rate, speed_t& speed) {
    for (const BaudRate& b : BaudRates)
        if (b.rate == rate) {
            speed = b.speed;
            return true;
        }
    return false;
}

// Gives 0 for a speed outside the table. B0 is not in the table either, so 0 is never a real rate.
DWORD RateOf(speed_t speed) {
    for (const BaudRate& b : BaudRates)
        if (b.speed == speed)
            return b.rate;
    return 0;
}

// Milliseconds from now to the deadline, never below 0.
int MillisecondsTo(Clock::time_point deadline) {
    // The cast drops fractions, so 0.9 ms left counts as 0 and the wait ends. The upper bound
    // keeps a long time-out within the int that poll takes.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 0x7FFFFFFF));
}

// Sets or clears a modem line. A pseudo-terminal has none and refuses the call,
// which is of no consequence to what the port carries.
void SetModemLine(int fd, int line, bool on) {
    ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

// An open port, which owns its descriptor from construction on. The mutex guards only the DCB and
// the time-outs. It is not held while a read or write waits, so a reader that blocks for long does
// not stop another thread from writing or from changing the settings.
class SerialPort : public win32::KernelObject {
public:
    // Fills the DCB from the device's present settings, so that GetCommState has something to
    // report before the first SetCommState. If tcgetattr fails, the fields other than DCBlength
    // and fBinary stay zero.
    SerialPort(int fd, DWORD access) : fd_(fd), access_(access) {
        dcb_.DCBlength = sizeof(DCB);
        termios t;
        if (::tcgetattr(fd_, &t) == 0) {
            dcb_.BaudRate = RateOf(::cfgetospeed(&t));
            switch (t.c_cflag & CSIZE) {
            case CS5:
                dcb_.ByteSize = 5;
                break;
            case CS6:
                dcb_.ByteSize = 6;
                break;
            case CS7:
                dcb_.ByteSize = 7;
                break;
            default:
                dcb_.ByteSize = 8;
                break;
            }
            dcb_.Parity = (t.c_cflag & PARENB) == 0   ? NOPARITY
                          : (t.c_cflag & PARODD) != 0 ? ODDPARITY
                                                      : EVENPARITY;
            dcb_.StopBits = (t.c_cflag & CSTOPB) != 0 ? TWOSTOPBITS : ONESTOPBIT;
            dcb_.fOutxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
            dcb_.fRtsControl = dcb_.fOutxCtsFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
            dcb_.fDtrControl = DTR_CONTROL_ENABLE;
            dcb_.fOutX = (t.c_iflag & IXON) != 0;
            dcb_.fInX = (t.c_iflag & IXOFF) != 0;
            dcb_.XonChar = static_cast<char>(t.c_cc[VSTART]);
            dcb_.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
        }
        dcb_.fBinary = 1;
    }

    // The exclusive mark belongs to the terminal, not to the descriptor, so it is cleared before
    // the close. The flock goes away with the descriptor.
    ~SerialPort() override {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }

    BOOL GetState(DCB* dcb) {
        std::lock_guard<std::mutex> lock(mutex_);
        *dcb = dcb_;
        return TRUE;
    }

    // Checks the numeric fields, changes the device and only then stores the DCB, so a setting the
    // device refuses leaves GetState with the last accepted one. The stored copy is the caller's
    // own, so ONE5STOPBITS reads back as given although the device is set with the same flag as
    // for two stop bits.
    BOOL SetState(const DCB& dcb) {
        speed_t speed;
        if (!SpeedOf(dcb.BaudRate, speed) || dcb.ByteSize < 5 || dcb.ByteSize > 8 ||
            dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        termios t;
        if (::tcgetattr(fd_, &t) != 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        ::cfmakeraw(&t);
        // Indexed by ByteSize - 5, so 8 data bits pick CS8 at index 3. The range check above keeps
        // the index within 0 to 3.
        static constexpr tcflag_t Sizes[] = {CS5, CS6, CS7, CS8};
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        // CLOCAL ignores carrier detect, so a device that does not drive that line can still be
        // used.
        t.c_cflag |= Sizes[dcb.ByteSize - 5] | CREAD | CLOCAL;
        if (dcb.Parity != NOPARITY)
            t.c_cflag |= PARENB;
        // CMSPAR turns odd and even into a fixed parity bit: mark with PARODD, space without it.
        // MARKPARITY therefore sets PARENB, PARODD and CMSPAR, and SPACEPARITY sets PARENB and
        // CMSPAR.
        if (dcb.Parity == ODDPARITY || dcb.Parity == MARKPARITY)
            t.c_cflag |= PARODD;
        if (dcb.Parity == MARKPARITY || dcb.Parity == SPACEPARITY)
            t.c_cflag |= CMSPAR;
        if (dcb.StopBits != ONESTOPBIT)
            t.c_cflag |= CSTOPB;
        if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
            t.c_cflag |= CRTSCTS;
        t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
        if (dcb.fParity)
            t.c_iflag |= INPCK;
        if (dcb.fOutX)
            t.c_iflag |= IXON;
        if (dcb.fInX)
            t.c_iflag |= IXOFF;
        if (dcb.fOutX || dcb.fInX) {
            t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
            t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
        }
        // Reads wait by poll, never in the driver.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (dcb.fDtrControl != DTR_CONTROL_HANDSHAKE)
            SetModemLine(fd_, TIOCM_DTR, dcb.fDtrControl == DTR_CONTROL_ENABLE);
        // Under RTS_CONTROL_HANDSHAKE the driver moves RTS itself through CRTSCTS, so only the two
        // fixed states are written here.
        if (dcb.fRtsControl == RTS_CONTROL_ENABLE || dcb.fRtsControl == RTS_CONTROL_DISABLE)
            SetModemLine(fd_, TIOCM_RTS, dcb.fRtsControl == RTS_CONTROL_ENABLE);
        std::lock_guard<std::mutex> lock(mutex_);
        dcb_ = dcb;
        dcb_.DCBlength = sizeof(DCB);
        return TRUE;
    }

    COMMTIMEOUTS Timeouts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return timeouts_;
    }

    void SetTimeouts(const COMMTIMEOUTS& t) {
        std::lock_guard<std::mutex> lock(mutex_);
        timeouts_ = t;
    }

    BOOL Purge(DWORD flags) {
        if ((flags & PURGE_RXCLEAR) != 0)
            ::tcflush(fd_, TCIFLUSH);
        if ((flags & PURGE_TXCLEAR) != 0)
            ::tcflush(fd_, TCOFLUSH);
        return TRUE;
    }

    // The Windows rules: with every read time-out 0 the read waits for all count
    // bytes; an interval of MAXDWORD with no total takes what is there; an interval
    // of MAXDWORD with a multiplier of MAXDWORD waits up to the constant for the
    // first byte and returns what has come; otherwise the read ends after the
    // total (multiplier x count + constant) or when the gap after a byte exceeds
    // the interval. A read that times out succeeds with the bytes that came.
    BOOL Read(void* buffer, DWORD count, DWORD* read) override {
        *read = 0;
        if ((access_ & GENERIC_READ) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (count == 0)
            return TRUE;
        const COMMTIMEOUTS t = Timeouts();
        auto* bytes = static_cast<uint8_t*>(buffer);
        const Clock::time_point start = Clock::now();
        bool takeAvailable = false, anyByte = false, hasTotal = false, hasInterval = false;
        Clock::time_point total{};
        if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
            t.ReadTotalTimeoutConstant == 0) {
            takeAvailable = true;
        } else if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                   t.ReadTotalTimeoutConstant != MAXDWORD) {
            anyByte = true;
            hasTotal = true;
            total = start + std::chrono::milliseconds(t.ReadTotalTimeoutConstant);
        } else {
            hasTotal = t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0;
            // The product is formed in 64 bits, since two large DWORDs would wrap in 32. A
            // multiplier of 2, a count of 50 and a constant of 100 give 2 x 50 + 100 = 200 ms from
            // the start of the call.
            const uint64_t ms =
                uint64_t(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
            total = start + std::chrono::milliseconds(ms);
            hasInterval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD;
        }
        DWORD got = 0;
        Clock::time_point lastByte = start;
        bool hungUp = false;
        // Each pass reads first and waits only when nothing came, so bytes already in the driver
        // are returned even with a total time-out that has just run out.
        while (got < count) {
            ssize_t n = ::read(fd_, bytes + got, count - got);
            if (n > 0) {
                got += static_cast<DWORD>(n);
                lastByte = Clock::now();
                if (anyByte)
                    break;
                continue;
            }
            // The other end is gone and what it left has been read.
            if (hungUp || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                *read = got;
                SetLastError(ERROR_READ_FAULT);
                return FALSE;
            }
            if (takeAvailable)
                break;
            int wait = -1;
            if (hasTotal)
                wait = MillisecondsTo(total);
            // The gap limit starts only after a byte has come, so on a silent line an interval of
            // 20 with no total waits without end. Once a byte is there the nearer deadline counts:
            // 150 ms of total left and a gap of 20 ms give a wait of 20.
            if (hasInterval && got > 0) {
                const int gap =
                    MillisecondsTo(lastByte + std::chrono::milliseconds(t.ReadIntervalTimeout));
                wait = wait < 0 ? gap : std::min(wait, gap);
            }
            if (wait == 0)
                break;
            // A hung-up terminal also reports input, which then reads as nothing.
            pollfd p{fd_, POLLIN, 0};
            // A hang-up does not end the read here. The loop reads once more, and only a read that
            // gets nothing while the flag is set fails, so data the other end left behind is still
            // delivered. Each poll sets the flag anew; an interrupted poll returns -1 and clears
            // it, and the next pass works out the remaining time again.
            hungUp = ::poll(&p, 1, wait) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        }
        *read = got;
        return TRUE;
    }

    // Loops until the driver has taken all bytes or the total time-out ends. Running out of time
    // is not an error: if 60 of 100 bytes were taken by then, the call returns TRUE with 60 in
    // written. With both write time-outs 0 it waits without limit, as poll gets -1.
    BOOL Write(const void* buffer, DWORD count, DWORD* written) override {
        *written = 0;
        if ((access_ & GENERIC_WRITE) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        const COMMTIMEOUTS t = Timeouts();
        const bool hasTotal =
            t.WriteTotalTimeoutMultiplier != 0 || t.WriteTotalTimeoutConstant != 0;
        const Clock::time_point total =
            Clock::now() +
            std::chrono::milliseconds(uint64_t(t.WriteTotalTimeoutMultiplier) * count +
                                      t.WriteTotalTimeoutConstant);
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        DWORD done = 0;
        while (done < count) {
            ssize_t n = ::write(fd_, bytes + done, count - done);
            if (n > 0) {
                done += static_cast<DWORD>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                *written = done;
                SetLastError(ERROR_WRITE_FAULT);
                return FALSE;
            }
            const int wait = hasTotal ? MillisecondsTo(total) : -1;
            if (wait == 0)
                break;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, wait);
        }
        *written = done;
        return TRUE;
    }

private:
    int fd_;
    // The rights asked for at the open. They do not change afterwards, so Read and Write test them
    // without the lock.
    DWORD access_;
    std::mutex mutex_;
    DCB dcb_{};
    // Zero at first, so both directions wait without limit until SetCommTimeouts is called.
    COMMTIMEOUTS timeouts_{};
};

HANDLE SerialPortFail(DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

// Looks a handle up as a serial port and sets the error if it is not one. The shared pointer keeps
// the object alive for the caller's whole call, even if the handle is closed on another thread
// meanwhile.
std::shared_ptr<SerialPort> Port(HANDLE file) {
    std::shared_ptr<SerialPort> port = win32::FindHandleOf<SerialPort>(file);
    if (!port)
        SetLastError(ERROR_INVALID_HANDLE);
    return port;
}

} // namespace

namespace {

std::mutex g_rootsMutex;
std::string g_devRoot = "/dev";
std::string g_sysRoot = "/sys";

// Names come in directory order, without those that begin with a dot. A folder that cannot be
// opened gives an empty list, so a machine without by-id links needs no special case.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

// "ttyUSB10" after "ttyUSB9".
bool ByNumber(const std::string& a, const std::string& b) {
    // The names compared share a prefix, so the shorter one has fewer digits and the smaller
    // number. Equal lengths compare as text.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The kernel's UART type of an on-board port; 0 when the port has none.
bool HasUart(const std::string& sys, const std::string& name) {
    std::ifstream in(sys + "/class/tty/" + name + "/type");
    int type = 0;
    return static_cast<bool>(in >> type) && type != 0;
}

} // namespace

void win32::SetSerialPortRoots(const std::string& dev, const std::string& sys) {
    std::lock_guard<std::mutex> lock(g_rootsMutex);
    g_devRoot = dev;
    g_sysRoot = sys;
}

std::vector<std::string> win32::MachineSerialPorts() {
    std::string dev, sys;
    {
        // The roots are copied as a pair under the lock, so the folder scans below run without it.
        std::lock_guard<std::mutex> lock(g_rootsMutex);
        dev = g_devRoot;
        sys = g_sysRoot;
    }
    std::vector<std::string> ports;
    std::vector<std::string> named; // the devices the links name
    const std::string byId = dev + "/serial/by-id";
    std::vector<std::string> links = Entries(byId);
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        const std::string path = byId + "/" + link;
        char target[4096];
        // readlink writes no terminator, hence the byte kept free and the zero added at n. An
        // entry that is not a link fails here and is passed over.
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        // A target of ../../ttyUSB0 leaves ttyUSB0, which the groups below then skip so that one
        // adapter is not listed twice. Without a slash rfind gives npos, npos + 1 wraps to 0 and
        // the whole target stays.
        const std::string base = std::string(target).substr(std::string(target).rfind('/') + 1);
        named.push_back(base);
        ports.push_back(path);
    }
    std::vector<std::string> all = Entries(dev);
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        std::vector<std::string> group;
        // Takes the prefix followed by digits alone: ttyS0 passes, while ttyS and ttySAC0 do not.
        for (const std::string& name : all)
            if (name.rfind(prefix, 0) == 0 && name.size() > std::strlen(prefix) &&
                std::all_of(name.begin() + static_cast<long>(std::strlen(prefix)), name.end(),
                            ::isdigit) &&
                std::find(named.begin(), named.end(), name) == named.end())
                group.push_back(name);
        std::sort(group.begin(), group.end(), ByNumber);
        // Only the ttyS nodes need the UART test, as the kernel can create them for ports that
        // have no hardware.
        for (const std::string& name : group)
            if (std::strcmp(prefix, "ttyS") != 0 || HasUart(sys, name))
                ports.push_back(dev + "/" + name);
    }
    return ports;
}

std::optional<std::string> win32::SerialPortPath(const char* name) {
    if (name == nullptr || std::strlen(name) != 4 || ::strncasecmp(name, "COM", 3) != 0 ||
        name[3] < '1' || name[3] > '8')
        return std::nullopt;
    const std::string setting = std::string("M63_COM") + name[3];
    const char* path = std::getenv(setting.c_str());
    if (path != nullptr && *path != '\0')
        return std::string(path);
    const std::vector<std::string> ports = MachineSerialPorts();
    // COM3 gives index 2, the third port of the list. The list is built anew by each call that
    // gets this far, so plugging in an adapter can shift the numbers of ports that have no
    // setting.
    const size_t index = static_cast<size_t>(name[3] - '1');
    return index < ports.size() ? ports[index] : std::string();
}

HANDLE win32::OpenSerialPort(const std::string& path, DWORD desiredAccess,
                             DWORD creationDisposition) {
    if (creationDisposition != OPEN_EXISTING)
        return SerialPortFail(ERROR_INVALID_PARAMETER);
    // O_NONBLOCK keeps the open from waiting for a carrier. It stays on for the life of the
    // descriptor, which is what lets Read and Write do their own waiting with poll.
    int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const bool reads = (desiredAccess & GENERIC_READ) != 0;
    const bool writes = (desiredAccess & GENERIC_WRITE) != 0;
    // A request with neither right also opens read-only; the object then refuses both reads and
    // writes by its access mask.
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return SerialPortFail(errno == ENOENT || errno == ENXIO || errno == ENODEV
                                  ? ERROR_FILE_NOT_FOUND
                              : errno == EBUSY ? ERROR_BUSY
                                               : ERROR_ACCESS_DENIED);
    if (!::isatty(fd)) {
        ::close(fd);
        return SerialPortFail(ERROR_ACCESS_DENIED);
    }
    // No sharing: a port in use by this or another program is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return SerialPortFail(ERROR_BUSY);
    }
    return win32::AddHandle(std::make_shared<SerialPort>(fd, desiredAccess));
}

BOOL GetCommState(HANDLE file, LPDCB dcb) {
    std::shared_ptr<SerialPort> port = Port(file);
    if (!port)
        return FALSE;
    if (dcb == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return port->GetState(dcb);
}

BOOL SetCommState(HANDLE file, LPDCB dcb) {
    std::shared_ptr<SerialPort> port = Port(file);
    if (!port)
        return FALSE;
    if (dcb == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return port->SetState(*dcb);
}

// Checks the handle only. The two queue sizes are ignored and the kernel's buffers stay as they
// are.
BOOL SetupComm(HANDLE file, DWORD, DWORD) {
    return Port(file) ? TRUE : FALSE;
}

BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
    std::shared_ptr<SerialPort> port = Port(file);
    if (!port)
        return FALSE;
    if (timeouts == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *timeouts = port->Timeouts();
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
    std::shared_ptr<SerialPort> port = Port(file);
    if (!port)
        return FALSE;
    if (timeouts == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    port->SetTimeouts(*timeouts);
    return TRUE;
}

// Bits outside the four purge flags are refused. The abort flags pass the check but start no
// action, since Purge looks only at the two clear flags.
BOOL PurgeComm(HANDLE file, DWORD flags) {
    std::shared_ptr<SerialPort> port = Port(file);
    if (!port)
        return FALSE;
    if ((flags & ~DWORD(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return port->Purge(flags);
}
