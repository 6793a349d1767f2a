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

// Reads whatever the read pipe holds within milliseconds (0: only what is there),
// looking every PresenceCheck whether the device is still there. The number of bytes
// read; -1 when the pipe is closed or broken or the device has gone.
int ReadSome(uint8_t* into, DWORD size, DWORD milliseconds) {
    Deadline deadline(milliseconds);
    for (;;) {
        if (ReadPipe == INVALID_HANDLE_VALUE || deviceGone ||
            !SetPipeTimeout(ReadPipe, std::min(deadline.Left(), PresenceCheck)))
            return -1;
        DWORD got = 0;
        if (ReadFile(ReadPipe, into, size, &got, nullptr))
            return static_cast<int>(got);
        if (GetLastError() != ERROR_SEM_TIMEOUT)
            return -1;
        if (milliseconds > 0 && !DevicePipesPresent()) {
            deviceGone = true;
            return -1;
        }
        if (deadline.Left() == 0)
            return 0;
    }
}

// Replies carry nothing that names their request, so one pairs with the request just
// sent only while no other reply can still come: every earlier request has had its
// reply, and none came late or unasked. What the link knows of that, for one opening
// of the read pipe (one request and its reply at a time, from one thread).
struct Line {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    int owed = 0;         // requests sent whose reply has not come
    bool doubt = false;   // a reply came late or spoiled, or bytes came unasked
    bool unheard = false; // the last wait for a reply brought not a byte
    bool helloSeen = false;
    size_t heard = 0;           // bytes read since the pipes were opened
    int frames = 0;             // whole frames taken
    std::vector<uint8_t> loose; // bytes read outside a reply, not yet a whole frame

    // A new opening of the pipes starts trusted.
    void Follow() {
        if (pipe != ReadPipe) {
            *this = Line();
            pipe = ReadPipe;
            deviceGone = false;
        }
    }
    // Bytes that are no request's awaited reply: every whole frame among them is the
    // reply to one of the requests still owed one.
    void Take(const uint8_t* bytes, size_t count) {
        bool hello = false;
        heard += count;
        unheard = unheard && count == 0;
        const int whole = TakeReplyFrames(loose, bytes, count, hello);
        helloSeen = helloSeen || hello;
        frames += whole;
        owed = std::max(owed - whole, 0);
    }
    // Takes what is waiting in the read pipe; true when there was something.
    bool TakeWaiting() {
        uint8_t chunk[512];
        bool found = false;
        for (int i = 0, got; i < 256 && (got = ReadSome(chunk, sizeof chunk, 0)) > 0; ++i) {
            Take(chunk, static_cast<size_t>(got));
            found = true;
        }
        return found;
    }
    bool Trusted() const { return !doubt && owed == 0; }
};

Line line;
// How often a try found the line in doubt; it only grows.
std::atomic<unsigned> doubts{0};
thread_local LinkWaitHook waitHook;

// A reply still owed after the line has been quiet this many windows is taken as
// lost; a line that does not settle within SettleWindows cannot be re-synchronised.
constexpr int LostAfterWindows = 4;
constexpr int SettleWindows = 8;
// How long the hello's reply is waited for, in windows.
constexpr int HelloWindows = 2;

const uint8_t HelloBytes[] = {0x02, 0x00, 0x00};

bool SendHello(DWORD window) {
    ++line.owed;
    return SendFrame(HelloBytes, window);
}

enum class Resync { Done, Failed, Silent };

// Reads until every reply still owed has come (or is taken as lost) and then nothing
// comes for a whole window. After a wait that heard nothing a hello goes out first: a
// device that answers neither it nor the request meanwhile has fallen silent.
Resync Settle(DWORD window) {
    const bool probe = line.unheard;
    const size_t heard = line.heard;
    if (probe && !SendHello(window))
        return Resync::Failed;
    Deadline limit(Windows(window, SettleWindows));
    uint8_t chunk[512];
    int quiet = 0;
    while (limit.Left() >= window) {
        const int got = ReadSome(chunk, sizeof chunk, window);
        if (got < 0)
            return Resync::Failed;
        if (got > 0) {
            line.Take(chunk, static_cast<size_t>(got));
            quiet = 0;
            continue;
        }
        if (line.owed > 0 && ++quiet < LostAfterWindows)
            continue;
        if (probe && line.heard == heard)
            return Resync::Silent;
        line.owed = 0;
        return Resync::Done;
    }
    return Resync::Failed;
}

// Sends the hello and reads until its reply (55 03 00 07, which no other request
// gets) has come, alone: another frame now would be a reply later than the line's
// quiet windows, and more of those may follow.
bool AwaitHello(DWORD window) {
    line.loose.clear();
    line.helloSeen = false;
    line.frames = 0;
    const size_t heard = line.heard;
    if (!SendHello(window))
        return false;
    Deadline limit(Windows(window, HelloWindows));
    uint8_t chunk[512];
    for (DWORD left = limit.Left(); left > 0 && !line.helloSeen; left = limit.Left()) {
        const int got = ReadSome(chunk, sizeof chunk, left);
        if (got < 0)
            return false;
        line.Take(chunk, static_cast<size_t>(got));
    }
    line.unheard = line.heard == heard;
    return line.helloSeen && line.frames == 1 && line.loose.empty();
}

// Waits for the replies still owed and a quiet line, then for the reply to a hello;
// only then may the next reply be taken for the next request's.
Resync Resynchronise(DWORD window) {
    const Resync settled = Settle(window);
    if (settled != Resync::Done)
        return settled;
    if (!AwaitHello(window))
        return Resync::Failed;
    line.doubt = false;
    return Resync::Done;
}

// Reads up to count bytes into the buffer within the time-out, zeroing it first;
// the number of bytes read.
int ReadUpTo(int count, std::span<uint8_t> buffer, DWORD timeout) {
    std::memset(buffer.data(), 0, static_cast<size_t>(count));
    Deadline deadline(timeout);
    int got = 0;
    for (int i = 0; i < MaxTransfers && got < count; ++i) {
        const int read =
            ReadSome(buffer.data() + got, static_cast<DWORD>(count - got), deadline.Left());
        if (read <= 0)
            break;
        got += read;
    }
    return got;
}

// Tells the thread's hook once that an exchange waits past its first reply window,
// and again when that wait is over.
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

    Deadline deadline(timeout);
    size_t sent = 0;
    for (int i = 0; i < MaxTransfers && sent < frame.size(); ++i) {
        DWORD wrote = 0;
        SetPipeTimeout(WritePipe, deadline.Left());
        WriteFile(WritePipe, frame.data() + sent, static_cast<DWORD>(frame.size() - sent), &wrote,
                  nullptr);
        sent += wrote;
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

void SetLinkTimeScale(double scale) {
    timeScale = scale > 0 ? scale : 1.0;
}

bool IsHelloReply(const uint8_t* reply) {
    return reply[0] == 0x55 && reply[1] == 0x03 && reply[2] == 0x00 && reply[3] == 0x07 &&
           MyComm.CheckFrame(reply, 7);
}

int TakeReplyFrames(std::vector<uint8_t>& loose, const uint8_t* bytes, size_t count, bool& hello) {
    loose.insert(loose.end(), bytes, bytes + count);
    int frames = 0;
    size_t at = 0;
    while (loose.size() - at >= 2) {
        if (loose[at] != 0x55) {
            ++at;
            continue;
        }
        const size_t length = (loose[at + 1] == 0 ? 256 : loose[at + 1]) + 4u;
        if (loose.size() - at < length)
            break;
        if (!MyComm.CheckFrame(loose.data() + at, static_cast<int>(length))) {
            ++at;
            continue;
        }
        if (length == 7 && IsHelloReply(loose.data() + at))
            hello = true;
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
    WaitReport wait;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (!DevicePipesOpen() || !fits)
            continue;
        line.Follow();
        if (deviceGone)
            break;
        if (line.TakeWaiting())
            line.doubt = true;
        if (!line.Trusted()) {
            ++doubts;
            wait.Begin();
            const Resync resync = Resynchronise(window);
            if (resync == Resync::Silent || deviceGone)
                break;
            if (resync == Resync::Failed)
                continue;
        }
        ++line.owed;
        if (!SendFrame(request, window)) {
            line.doubt = true;
            continue;
        }
        const int got = ReadUpTo(replyLength, MyComm.ReplyBuffer, window);
        line.unheard = got == 0;
        // A reply of another length than the request expects fails the try.
        if (got == replyLength && MyComm.CheckFrame(MyComm.ReplyBuffer, replyLength)) {
            line.heard += static_cast<size_t>(got);
            --line.owed;
            if (matches == nullptr || matches(MyComm.ReplyBuffer))
                return true;
        } else {
            line.Take(MyComm.ReplyBuffer, static_cast<size_t>(got));
        }
        line.doubt = true;
        if (deviceGone)
            break;
    }
    wait.End();
    Application->MessageBox("Communication Error !!!", "Message Box", MB_OK);
    return false;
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
