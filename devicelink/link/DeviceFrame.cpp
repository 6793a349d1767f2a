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

// Reads whatever the read pipe holds within milliseconds (0: only what is there).
// The number of bytes read; -1 when the pipe is closed or broken.
int ReadSome(uint8_t* into, DWORD size, DWORD milliseconds) {
    if (ReadPipe == INVALID_HANDLE_VALUE || !SetPipeTimeout(ReadPipe, milliseconds))
        return -1;
    DWORD got = 0;
    if (ReadFile(ReadPipe, into, size, &got, nullptr))
        return static_cast<int>(got);
    return GetLastError() == ERROR_SEM_TIMEOUT ? 0 : -1;
}

// Replies carry nothing that names their request, so one pairs with the request just
// sent only while no other reply can still come: every earlier request has had its
// reply, and none came late or unasked. What the link knows of that, for one opening
// of the read pipe (one request and its reply at a time, from one thread).
struct Line {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    int owed = 0;       // requests sent whose reply has not come
    bool doubt = false; // a reply came late or spoiled, or bytes came unasked
    bool helloSeen = false;
    int frames = 0;             // whole frames taken
    std::vector<uint8_t> loose; // bytes read outside a reply, not yet a whole frame

    // A new opening of the pipes starts trusted.
    void Follow() {
        if (pipe != ReadPipe) {
            *this = Line();
            pipe = ReadPipe;
        }
    }
    // Bytes that are no request's awaited reply: every whole frame among them is the
    // reply to one of the requests still owed one.
    void Take(const uint8_t* bytes, size_t count) {
        bool hello = false;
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

// A reply still owed after the line has been quiet this many windows is taken as
// lost; a line that does not settle within SettleWindows cannot be re-synchronised.
constexpr int LostAfterWindows = 4;
constexpr int SettleWindows = 8;
// How long the hello's reply is waited for, in windows.
constexpr int HelloWindows = 2;

// Reads until every reply still owed has come (or is taken as lost) and then nothing
// comes for a whole window.
bool Settle(DWORD window) {
    Deadline limit(Windows(window, SettleWindows));
    uint8_t chunk[512];
    int quiet = 0;
    while (limit.Left() >= window) {
        const int got = ReadSome(chunk, sizeof chunk, window);
        if (got < 0)
            return false;
        if (got > 0) {
            line.Take(chunk, static_cast<size_t>(got));
            quiet = 0;
            continue;
        }
        if (line.owed > 0 && ++quiet < LostAfterWindows)
            continue;
        line.owed = 0;
        return true;
    }
    return false;
}

// Sends the hello and reads until its reply (55 03 00 07, which no other request
// gets) has come, alone: another frame now would be a reply later than the line's
// quiet windows, and more of those may follow.
bool AwaitHello(DWORD window) {
    static const uint8_t hello[] = {0x02, 0x00, 0x00};
    line.loose.clear();
    line.helloSeen = false;
    line.frames = 0;
    ++line.owed;
    if (!SendFrame(hello, window))
        return false;
    Deadline limit(Windows(window, HelloWindows));
    uint8_t chunk[512];
    for (DWORD left = limit.Left(); left > 0 && !line.helloSeen; left = limit.Left()) {
        const int got = ReadSome(chunk, sizeof chunk, left);
        if (got < 0)
            return false;
        line.Take(chunk, static_cast<size_t>(got));
    }
    return line.helloSeen && line.frames == 1 && line.loose.empty();
}

// Waits for the replies still owed and a quiet line, then for the reply to a hello;
// only then may the next reply be taken for the next request's.
bool Resynchronise(DWORD window) {
    if (!Settle(window) || !AwaitHello(window))
        return false;
    line.doubt = false;
    return true;
}

// Reads up to count bytes into the buffer within the time-out, zeroing it first;
// the number of bytes read.
int ReadUpTo(int count, std::span<uint8_t> buffer, DWORD timeout) {
    std::memset(buffer.data(), 0, static_cast<size_t>(count));
    if (ReadPipe == INVALID_HANDLE_VALUE)
        return 0;
    Deadline deadline(timeout);
    int got = 0;
    for (int i = 0; i < MaxTransfers && got < count; ++i) {
        DWORD read = 0;
        SetPipeTimeout(ReadPipe, deadline.Left());
        ReadFile(ReadPipe, buffer.data() + got, static_cast<DWORD>(count - got), &read, nullptr);
        got += static_cast<int>(read);
        if (got < count && deadline.Left() == 0)
            break;
    }
    return got;
}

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
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (!DevicePipesOpen() || !fits)
            continue;
        line.Follow();
        if (line.TakeWaiting())
            line.doubt = true;
        if (!line.Trusted() && !Resynchronise(window))
            continue;
        ++line.owed;
        if (!SendFrame(request, window)) {
            line.doubt = true;
            continue;
        }
        const int got = ReadUpTo(replyLength, MyComm.ReplyBuffer, window);
        // A reply of another length than the request expects fails the try.
        if (got == replyLength && MyComm.CheckFrame(MyComm.ReplyBuffer, replyLength)) {
            --line.owed;
            if (matches == nullptr || matches(MyComm.ReplyBuffer))
                return true;
        } else {
            line.Take(MyComm.ReplyBuffer, static_cast<size_t>(got));
        }
        line.doubt = true;
    }
    Application->MessageBox("Communication Error !!!", "Message Box", MB_OK);
    return false;
}
