#include "DeviceFrame.h"
#include "Crc8.h"
#include "FileApi.h"
#include "Forms.h"
#include "UsbDevice.h"
#include "ZRComm.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int MaxTransfers = 500;
constexpr int Tries = 3;
// A read that waits longer looks this often whether the device is still there.
constexpr DWORD PresenceCheck = 100;

using Clock = std::chrono::steady_clock;

// What is left of the caller's time-out, for the next read or write.
class Deadline {
public:
    explicit Deadline(DWORD timeout)
        : infinite_(timeout == INFINITE),
          end_(Clock::now() + std::chrono::milliseconds(infinite_ ? 0 : timeout)) {}
    explicit Deadline(Clock::time_point end) : infinite_(false), end_(end) {}
    DWORD Left() const {
        if (infinite_)
            return INFINITE;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
        return left.count() <= 0 ? 0 : static_cast<DWORD>(left.count());
    }

private:
    bool infinite_;
    Clock::time_point end_;
};

std::atomic<double> timeScale{1.0};

DWORD Scaled(DWORD timeout) {
    if (timeout == INFINITE)
        return timeout;
    const double scaled = timeout * timeScale.load();
    return scaled < 1 ? 1 : static_cast<DWORD>(scaled + 0.5);
}

DWORD Windows(DWORD window, int count) {
    return static_cast<DWORD>(std::min<uint64_t>(uint64_t(window) * count, INFINITE - 1));
}

// Set when the device whose pipes are open has gone: no further try can reach it.
// Cleared when pipes are opened anew.
bool deviceGone = false;
// When the read pipe last gave a byte.
Clock::time_point lastHeard = Clock::time_point::min();
// Set by StopLink, possibly in a signal handler.
std::atomic<bool> stopped{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Reads whatever the read pipe holds within milliseconds (0: only what is there),
// in slices of StopCheck, looking every PresenceCheck whether the device is still
// there. The number of bytes read; -1 when the pipe is closed or broken, the device
// has gone or the link was stopped.
int ReadSome(uint8_t* into, DWORD size, DWORD milliseconds) {
    Deadline deadline(milliseconds);
    Clock::time_point nextPresence = Clock::now() + std::chrono::milliseconds(PresenceCheck);
    for (;;) {
        if (stopped.load() || ReadPipe == INVALID_HANDLE_VALUE || deviceGone ||
            !SetPipeTimeout(ReadPipe, std::min(deadline.Left(), StopCheck)))
            return -1;
        DWORD got = 0;
        if (ReadFile(ReadPipe, into, size, &got, nullptr)) {
            if (got > 0)
                lastHeard = Clock::now();
            return static_cast<int>(got);
        }
        if (GetLastError() != ERROR_SEM_TIMEOUT) {
            // A USB device fails its transfers at once when unplugged.
            if (!DevicePipesPresent())
                deviceGone = true;
            return -1;
        }
        const bool last = deadline.Left() == 0;
        if (milliseconds > 0 && (last || Clock::now() >= nextPresence)) {
            if (!DevicePipesPresent()) {
                deviceGone = true;
                return -1;
            }
            nextPresence = Clock::now() + std::chrono::milliseconds(PresenceCheck);
        }
        if (last)
            return 0;
    }
}

// Replies carry nothing that names their request. Once a try has gone wrong, a hello
// sent at once marks where the old replies end on a device that answers requests in the
// order they came: its reply (55 03 00 07, which no other request gets) comes after
// every reply still owed, and what comes after it answers the next request.
// A device that goes on reading while a reply waits may send a reply written off at the
// marker after it: read as the next request's, that one's would be read as the one after
// it, and so on, the last one's coming after the download. So while a reply written off
// may still come, no request but a hello goes out: the link waits for those replies, or
// until OvertakeWindows windows after the last request went out, by when a device that
// answers every request within SilentWindows windows has sent them all. A reply then
// read for a request is its own, or one of an earlier try of the same request.
// What the link knows of all that, for one opening of the read pipe (one exchange at a
// time).
constexpr int OvertakeWindows = 4;

struct Line {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    bool doubt = false;         // a try timed out or went wrong, or bytes came unasked
    int owed = 0;               // tries since the last marker that heard nothing
    int writtenOff = 0;         // their replies, not come before the marker's
    int hellosOut = 0;          // hellos sent whose reply has not been read
    size_t heard = 0;           // bytes read since the pipes were opened
    std::vector<uint8_t> loose; // bytes read outside a reply, not yet a whole frame
    Clock::time_point lastSend = Clock::time_point::min(); // a request other than a hello

    // A new opening of the pipes starts trusted.
    void Follow() {
        if (pipe != ReadPipe) {
            *this = Line();
            pipe = ReadPipe;
            deviceGone = false;
        }
    }
    // Bytes that are no request's awaited reply; the number of hello replies among them.
    int Take(const uint8_t* bytes, size_t count) {
        heard += count;
        int hellos = 0;
        const int frames = TakeReplyFrames(loose, bytes, count, hellos);
        hellosOut = std::max(0, hellosOut - hellos);
        for (int i = hellos; i < frames; ++i) {
            if (owed > 0)
                --owed;
            else if (writtenOff > 0)
                --writtenOff; // one written off after all
            else
                doubt = true; // repeated or unasked
        }
        return hellos;
    }
    // Takes what is waiting in the read pipe, at most within milliseconds; true when
    // there was something.
    bool TakeWaiting(DWORD milliseconds = 0) {
        uint8_t chunk[512];
        bool found = false;
        for (int i = 0, got; i < 256 && (got = ReadSome(chunk, sizeof chunk, milliseconds)) > 0;
             ++i) {
            Take(chunk, static_cast<size_t>(got));
            found = true;
        }
        return found;
    }
};

Line line;
// How often a try found the line in doubt; it only grows.
std::atomic<unsigned> doubts{0};
thread_local LinkWaitHook waitHook;
thread_local LinkFault lastFault = LinkFault::None;

// A device that sent not a byte in this many windows in a row has stopped answering;
// one that is there answers every request within them.
constexpr int SilentWindows = 3;

const uint8_t HelloBytes[] = {0x02, 0x00, 0x00};

// Command 0x00 with its one argument byte.
bool IsHelloRequest(std::span<const uint8_t> request) {
    return request.size() >= 3 && request[0] == 0x02 && request[1] == 0x00;
}

enum class Resync { Done, Failed, Gone };

// Sends a hello and reads, within one window (or until silentAt, when that is
// sooner), until its reply has come: every reply before it is an old one. Hello
// replies all look alike; while older hellos are owed a reply (a hello went unanswered
// for a window), the replies of all of them are read, or, when some do not come, until
// SilentWindows windows pass without a byte (a live device answers within them). What
// comes meanwhile is dropped.
Resync Resynchronise(DWORD window, Clock::time_point silentAt) {
    const int older = line.hellosOut;
    ++line.hellosOut;
    if (!SendFrame(HelloBytes, window))
        return DevicePipesOpen() && !deviceGone && !stopped ? Resync::Failed : Resync::Gone;
    Deadline limit(std::min(Clock::now() + std::chrono::milliseconds(window), silentAt));
    // Bytes that keep coming end the wait all the same.
    Deadline cap(Windows(window, SilentWindows * (older + 2)));
    const DWORD quiet = Windows(window, SilentWindows);
    int replies = 0;
    uint8_t chunk[512];
    for (;;) {
        const DWORD wait = replies == 0 ? limit.Left() : std::min(quiet, cap.Left());
        const int got = ReadSome(chunk, sizeof chunk, wait);
        if (got < 0)
            return Resync::Gone;
        if (got == 0) {
            if (replies == 0 || cap.Left() == 0)
                return Resync::Failed;
            break;
        }
        replies += line.Take(chunk, static_cast<size_t>(got));
        if (replies > older)
            break;
    }
    // Replies owed and not come before the marker's are not coming.
    line.writtenOff += line.owed;
    line.owed = 0;
    line.hellosOut = 0;
    line.doubt = false;
    line.loose.clear();
    return Resync::Done;
}

// Waits for the replies written off at a marker: until they have all come, or until
// OvertakeWindows windows after the last request other than a hello went out. A frame
// more than those puts the line in doubt.
Resync Settle(DWORD window) {
    const Deadline until(line.lastSend +
                         std::chrono::milliseconds(Windows(window, OvertakeWindows)));
    uint8_t chunk[512];
    for (DWORD left; line.writtenOff > 0 && (left = until.Left()) > 0;) {
        const int got = ReadSome(chunk, sizeof chunk, left);
        if (got < 0)
            return Resync::Gone;
        line.Take(chunk, static_cast<size_t>(got));
    }
    // Those that have not come were lost.
    line.writtenOff = 0;
    return Resync::Done;
}

// Reads up to count bytes into the buffer within the time-out, zeroing it first;
// the number of bytes read. late, when given, is called once when the bytes have not
// all come after lateAfter milliseconds.
int ReadUpTo(int count, std::span<uint8_t> buffer, DWORD timeout,
             const std::function<void()>& late = nullptr, DWORD lateAfter = INFINITE) {
    std::memset(buffer.data(), 0, static_cast<size_t>(count));
    Deadline deadline(timeout);
    const bool tell = late && lateAfter < timeout;
    Deadline lateAt(tell ? lateAfter : 0);
    bool told = !tell;
    int got = 0;
    for (int i = 0; i < MaxTransfers && got < count;) {
        const int read = ReadSome(buffer.data() + got, static_cast<DWORD>(count - got),
                                  told ? deadline.Left() : lateAt.Left());
        if (read < 0 || (read == 0 && told))
            break;
        if (read == 0) {
            told = true;
            late();
            continue;
        }
        got += read;
        ++i;
    }
    return got;
}

// Tells the thread's hook once that an exchange waits longer than the notice for a
// reply or puts the line back in step, and again when that wait is over.
class WaitReport {
public:
    WaitReport() = default;
    WaitReport(const WaitReport&) = delete;
    WaitReport& operator=(const WaitReport&) = delete;
    ~WaitReport() { End(); }
    void Begin() {
        if (!begun_ && waitHook) {
            begun_ = true;
            waitHook(true);
        }
    }
    void End() {
        if (begun_) {
            begun_ = false;
            waitHook(false);
        }
    }

private:
    bool begun_ = false;
};

} // namespace

bool SendFrame(std::span<const uint8_t> request, DWORD timeout) {
    if (!DevicePipesOpen() || request.empty())
        return false;
    size_t count = request[0] == 0 ? 4103 : static_cast<size_t>(request[0]) + 1;
    if (request.size() < count)
        return false;
    std::vector<uint8_t> frame;
    frame.reserve(count + 3);
    frame.push_back(0x55);
    uint8_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc = Crc8Step(request[i], crc);
        frame.push_back(request[i]);
    }
    frame.push_back(crc);
    frame.push_back(0xAA);

    // A stopped link sends nothing more, not even the rest of a frame begun.
    Deadline deadline(timeout);
    size_t sent = 0;
    for (int i = 0; i < MaxTransfers && sent < frame.size() && !stopped.load();) {
        DWORD wrote = 0;
        SetPipeTimeout(WritePipe, std::min(deadline.Left(), StopCheck));
        const bool wroteSome = WriteFile(WritePipe, frame.data() + sent,
                                         static_cast<DWORD>(frame.size() - sent), &wrote, nullptr);
        // A pipe that is broken or gone fails at once; a full one is waited for.
        if (!wroteSome && GetLastError() != ERROR_SEM_TIMEOUT)
            break;
        sent += wrote;
        if (wrote > 0)
            ++i;
        if (sent < frame.size() && deadline.Left() == 0)
            break;
    }
    return sent == frame.size();
}

bool ReadReply(int count, std::span<uint8_t> buffer, DWORD timeout) {
    if (count < 0 || static_cast<size_t>(count) > buffer.size())
        return false;
    return ReadUpTo(count, buffer, timeout) == count;
}

void StopLink() {
    stopped.store(true);
}

void ResumeLink() {
    stopped.store(false);
}

bool LinkStopped() {
    return stopped.load();
}

void SetLinkTimeScale(double scale) {
    timeScale = scale > 0 ? scale : 1.0;
}

bool IsHelloReply(const uint8_t* reply) {
    return reply[0] == 0x55 && reply[1] == 0x03 && reply[2] == 0x00 && reply[3] == 0x07 &&
           MyComm.CheckFrame(reply, 7);
}

namespace {

// The length of the whole good frame at loose[at], or 0.
size_t WholeFrameAt(const std::vector<uint8_t>& loose, size_t at) {
    if (loose.size() - at < 2 || loose[at] != 0x55)
        return 0;
    const size_t length = (loose[at + 1] == 0 ? 256 : loose[at + 1]) + 4u;
    if (loose.size() - at < length ||
        !MyComm.CheckFrame(loose.data() + at, static_cast<int>(length)))
        return 0;
    return length;
}

} // namespace

int TakeReplyFrames(std::vector<uint8_t>& loose, const uint8_t* bytes, size_t count, int& hellos) {
    loose.insert(loose.end(), bytes, bytes + count);
    int frames = 0;
    size_t at = 0;
    while (loose.size() - at >= 2) {
        if (loose[at] != 0x55) {
            ++at;
            continue;
        }
        const size_t length = (loose[at + 1] == 0 ? 256 : loose[at + 1]) + 4u;
        if (loose.size() - at < length) {
            // A start mark whose frame has not all come is junk when a whole frame
            // begins after it.
            size_t later = at + 1;
            while (later < loose.size() && WholeFrameAt(loose, later) == 0)
                ++later;
            if (later == loose.size())
                break;
            at = later;
            continue;
        }
        if (!MyComm.CheckFrame(loose.data() + at, static_cast<int>(length))) {
            ++at;
            continue;
        }
        if (length == 7 && IsHelloReply(loose.data() + at))
            ++hellos;
        ++frames;
        at += length;
    }
    loose.erase(loose.begin(), loose.begin() + static_cast<long>(at));
    return frames;
}

bool Transact(std::span<const uint8_t> request, int replyLength, DWORD timeout,
              ReplyMatch matches) {
    const DWORD window = Scaled(timeout);
    const bool fits = replyLength >= 0 && replyLength <= ZRComm::ReplyBufferSize;
    const bool hello = IsHelloRequest(request);
    WaitReport wait;
    bool gone = false;
    int sends = 0;  // tries: the request went out
    int rounds = 0; // tries and re-synchronisations that failed
    int quiet = 0;  // windows in a row that brought not a byte
    // Also silent once SilentWindows windows passed without a byte since the last one,
    // the start or the last re-synchronisation that ended well, whichever is latest: a
    // try whose window brought only some bytes of an older reply does not put that off
    // by a window.
    Clock::time_point since = Clock::now();
    auto silentAt = [&] {
        return std::max(lastHeard, since) +
               std::chrono::milliseconds(Windows(window, SilentWindows));
    };
    // Waits end on their deadline's millisecond.
    auto silent = [&] {
        return quiet >= SilentWindows ||
               (rounds > 0 && Clock::now() + std::chrono::milliseconds(2) >= silentAt());
    };
    while (sends < Tries && rounds < 2 * Tries && !silent() && !gone && !stopped.load()) {
        ++rounds;
        if (!DevicePipesOpen() || !fits) {
            gone = !DevicePipesOpen();
            ++sends;
            continue;
        }
        line.Follow();
        if (deviceGone)
            break;
        if (line.TakeWaiting()) {
            line.doubt = true;
            quiet = 0;
        }
        if (line.doubt) {
            ++doubts;
            wait.Begin();
            const size_t heard = line.heard;
            const Resync resync = Resynchronise(window, silentAt());
            quiet = line.heard == heard ? quiet + 1 : 0;
            gone = resync == Resync::Gone || deviceGone;
            if (resync != Resync::Done)
                continue;
            since = Clock::now();
        }
        // Hello replies are told apart from all others: a hello need not wait.
        if (!hello && line.writtenOff > 0) {
            wait.Begin();
            gone = Settle(window) == Resync::Gone || deviceGone;
            since = Clock::now();
            if (gone || line.doubt)
                continue;
        }
        const Clock::time_point sent = Clock::now();
        ++sends;
        if (!hello)
            line.lastSend = sent;
        if (!SendFrame(request, window)) {
            line.doubt = true;
            gone = deviceGone || !DevicePipesOpen();
            continue;
        }
        const int got = ReadUpTo(
            replyLength, MyComm.ReplyBuffer, window, [&] { wait.Begin(); }, Scaled(LinkWaitNotice));
        line.heard += static_cast<size_t>(got);
        quiet = got == 0 ? quiet + 1 : 0;
        // A reply of another length than the request expects fails the try.
        if (got == replyLength && MyComm.CheckFrame(MyComm.ReplyBuffer, replyLength) &&
            (matches == nullptr || matches(MyComm.ReplyBuffer))) {
            lastFault = LinkFault::None;
            return true;
        }
        // Its reply may still come.
        if (got == 0)
            ++(hello ? line.hellosOut : line.owed);
        line.doubt = true;
        gone = gone || deviceGone;
    }
    wait.End();
    if (stopped.load()) {
        // The one who stopped the link says why.
        lastFault = LinkFault::Stopped;
        return false;
    }
    if (gone || deviceGone || !DevicePipesOpen())
        lastFault = LinkFault::Gone;
    else if (silent())
        lastFault = LinkFault::Silent;
    else
        lastFault = LinkFault::Noisy;
    Application->MessageBox("Communication Error !!!", "Message Box", MB_OK);
    return false;
}

LinkFault LastLinkFault() {
    return lastFault;
}

DWORD LinkWindow(DWORD timeout) {
    return Scaled(timeout);
}

unsigned LinkDoubts() {
    return doubts.load();
}

LineCheck ConfirmLine(DWORD timeout) {
    const unsigned before = doubts.load();
    if (!Transact(HelloBytes, 7, timeout, IsHelloReply))
        return LineCheck::Failed;
    return doubts.load() == before ? LineCheck::Clean : LineCheck::Doubtful;
}

LinkWaitHook SetLinkWaitHook(LinkWaitHook hook) {
    std::swap(hook, waitHook);
    return hook;
}
