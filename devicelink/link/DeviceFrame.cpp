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

// Replies pair with requests only while every reply came within its window. The
// read pipe whose pairing is in doubt: set when a try timed out or went wrong or
// stray bytes were waiting, cleared when the line has been re-synchronised. A new
// opening of the pipes starts trusted.
std::atomic<HANDLE> doubtedPipe{INVALID_HANDLE_VALUE};

bool PairingInDoubt() {
    return ReadPipe != INVALID_HANDLE_VALUE && doubtedPipe.load() == ReadPipe;
}
void DoubtPairing() {
    doubtedPipe = ReadPipe;
}
std::atomic<double> timeScale{1.0};

DWORD Scaled(DWORD timeout) {
    if (timeout == INFINITE)
        return timeout;
    const double scaled = timeout * timeScale.load();
    return scaled < 1 ? 1 : static_cast<DWORD>(scaled + 0.5);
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

// Bytes waiting before a request goes out can only be the late reply to an earlier
// one: they are dropped, and what follows is no longer trusted.
bool StrayBytesWaiting() {
    uint8_t scrap[512];
    bool found = false;
    for (int i = 0; i < 256 && ReadSome(scrap, sizeof scrap, 0) > 0; ++i)
        found = true;
    return found;
}

// The line is quiet when nothing comes for a whole window; a line that never
// quietens within QuietWindows windows cannot be re-synchronised.
constexpr int QuietWindows = 4;
// How long the hello's reply is waited for, in windows.
constexpr int HelloWindows = 2;

DWORD Windows(DWORD window, int count) {
    return static_cast<DWORD>(std::min<uint64_t>(uint64_t(window) * count, INFINITE - 1));
}

bool WaitForQuiet(DWORD window) {
    Deadline limit(Windows(window, QuietWindows));
    uint8_t scrap[512];
    while (limit.Left() >= window) {
        const int got = ReadSome(scrap, sizeof scrap, window);
        if (got <= 0)
            return got == 0;
    }
    return false;
}

// Sends the hello and drops every byte until its reply has come; true when the
// reply came with nothing after it, so the device has answered all it was sent.
bool AwaitHello(DWORD window) {
    static const uint8_t hello[] = {0x02, 0x00, 0x00};
    if (!SendFrame(hello, window))
        return false;
    Deadline limit(Windows(window, HelloWindows));
    std::vector<uint8_t> seen;
    uint8_t chunk[512];
    for (DWORD left = limit.Left(); left > 0; left = limit.Left()) {
        const int got = ReadSome(chunk, sizeof chunk, left);
        if (got < 0)
            return false;
        seen.insert(seen.end(), chunk, chunk + got);
        for (size_t i = 0; i + 7 <= seen.size(); ++i)
            if (IsHelloReply(seen.data() + i))
                return i + 7 == seen.size();
        // Only the tail can still begin a hello reply.
        if (seen.size() > 6)
            seen.erase(seen.begin(), seen.end() - 6);
    }
    return false;
}

// Waits until the line is quiet, then for the reply to a hello: every reply the
// device still owed came before it.
bool Resynchronise(DWORD window) {
    if (!WaitForQuiet(window) || !AwaitHello(window))
        return false;
    doubtedPipe = INVALID_HANDLE_VALUE;
    return true;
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
    std::memset(buffer.data(), 0, static_cast<size_t>(count));
    if (ReadPipe == INVALID_HANDLE_VALUE)
        return count == 0;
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
    return got == count;
}

void SetLinkTimeScale(double scale) {
    timeScale = scale > 0 ? scale : 1.0;
}

bool IsHelloReply(const uint8_t* reply) {
    return reply[0] == 0x55 && reply[1] == 0x03 && reply[2] == 0x00 && reply[3] == 0x07 &&
           MyComm.CheckFrame(reply, 7);
}

bool Transact(std::span<const uint8_t> request, int replyLength, DWORD timeout,
              ReplyMatch matches) {
    const DWORD window = Scaled(timeout);
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (!DevicePipesOpen())
            continue;
        if (StrayBytesWaiting())
            DoubtPairing();
        if (PairingInDoubt() && !Resynchronise(window))
            continue;
        if (!SendFrame(request, window)) {
            DoubtPairing();
            continue;
        }
        const bool complete = ReadReply(replyLength, MyComm.ReplyBuffer, window);
        // A reply of another length than the request expects fails the try.
        if (complete && replyLength <= ZRComm::ReplyBufferSize &&
            MyComm.CheckFrame(MyComm.ReplyBuffer, replyLength) &&
            (matches == nullptr || matches(MyComm.ReplyBuffer)))
            return true;
        DoubtPairing();
    }
    Application->MessageBox("Communication Error !!!", "Message Box", MB_OK);
    return false;
}
