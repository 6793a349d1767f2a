#include "DeviceFrame.h"
#include "Crc8.h"
#include "FileApi.h"
#include "Forms.h"
#include "UsbDevice.h"
#include "ZRComm.h"

#include <algorithm>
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

// Bytes a late or overlong reply left in the read pipe would be taken for the next
// reply; they are dropped before a request goes out.
void DiscardPendingReply() {
    if (!SetPipeTimeout(ReadPipe, 0))
        return;
    uint8_t scrap[512];
    DWORD got = 0;
    for (int i = 0; i < 256 && ReadFile(ReadPipe, scrap, sizeof scrap, &got, nullptr) && got > 0;
         ++i)
        ;
}

// A reply that comes after its try timed out must not be taken for the reply to the
// next request: whatever arrives within the grace period is read and dropped.
constexpr DWORD MaxGrace = 2000;

void DrainLateReply(DWORD timeout) {
    Deadline deadline(std::min<DWORD>(timeout, MaxGrace));
    uint8_t scrap[512];
    for (DWORD left = deadline.Left(); left > 0; left = deadline.Left()) {
        if (ReadPipe == INVALID_HANDLE_VALUE || !SetPipeTimeout(ReadPipe, left))
            return;
        DWORD got = 0;
        if (!ReadFile(ReadPipe, scrap, sizeof scrap, &got, nullptr))
            return;
    }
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

bool Transact(std::span<const uint8_t> request, int replyLength, DWORD timeout) {
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (DevicePipesOpen())
            DiscardPendingReply();
        if (!SendFrame(request, timeout))
            continue;
        bool complete = ReadReply(replyLength, MyComm.ReplyBuffer, timeout);
        // A reply of another length than the request expects fails the try.
        if (replyLength <= ZRComm::ReplyBufferSize &&
            MyComm.CheckFrame(MyComm.ReplyBuffer, replyLength))
            return true;
        if (!complete)
            DrainLateReply(timeout);
    }
    Application->MessageBox("Communication Error !!!", "Message Box", MB_OK);
    return false;
}
