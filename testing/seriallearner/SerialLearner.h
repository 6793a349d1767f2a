// A simulated serial IR learner on a pseudo-terminal: it skips the zero bytes a
// host sends to clear the line and answers the framed requests of the script
// tool's IR learning (probe, learn, poll, the four code parts, test, stop). It can
// be told to spoil its replies.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace seriallearner {

// One spoiled reply.
enum class Fault {
    BadCrc,      // the CRC byte is wrong
    Silence,     // no reply at all
    MissingByte, // the reply comes without its last byte
};

// Dallas/Maxim CRC-8, bit by bit.
uint8_t Crc8(const uint8_t* data, size_t count);
// 0x55, L, payload, CRC, 0xAA; a payload of 256 bytes is sent with L = 0.
std::vector<uint8_t> MakeFrame(const std::vector<uint8_t>& payload);

// What came over the line, in order: runs of zero bytes and good request frames.
struct Event {
    size_t Zeros = 0;             // a run of this many zero bytes, or
    std::vector<uint8_t> Request; // a request as the host's buffer: L, payload
};

class Learner {
public:
    // The bytes of a learned code: part 0 (224 bytes) and parts 1 to 3 (128 each).
    static constexpr size_t Part0Size = 224;
    static constexpr size_t PartSize = 128;
    static constexpr size_t CodeSize = Part0Size + 3 * PartSize;

    Learner();  // opens the pseudo-terminal and starts answering
    ~Learner(); // stops and closes it
    Learner(const Learner&) = delete;
    Learner& operator=(const Learner&) = delete;

    // The terminal a host opens as its serial port; "" when none could be made.
    const std::string& PortPath() const { return port_; }
    const std::string& Error() const { return error_; }

    // The code and the result (0 no code, 1 to 4) learning ends with, and how many
    // polls after the learn command report "still learning".
    void SetCode(const std::vector<uint8_t>& code);
    void SetResult(int result);
    void SetNotReadyPolls(int polls);
    // Spoils the next count replies (queued after those already asked for).
    void QueueFault(Fault fault, int count = 1);
    // Waits this long before every reply.
    void SetReplyDelay(unsigned milliseconds);

    std::vector<Event> Events() const;
    std::vector<std::vector<uint8_t>> Requests() const;
    // Waits until at least count requests have come, at most timeout milliseconds.
    bool WaitForRequests(size_t count, unsigned timeoutMs) const;
    void ClearEvents();

private:
    void Run();
    void TakeByte(uint8_t byte);
    void Answer(const std::vector<uint8_t>& request);
    std::vector<uint8_t> ReplyPayload(uint8_t command);
    void Send(std::vector<uint8_t> frame);

    int master_ = -1;
    int slave_ = -1;
    std::string port_;
    std::string error_;
    std::thread thread_;
    std::atomic<bool> stop_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;
    std::deque<Fault> faults_;
    unsigned delay_ = 0;
    std::vector<uint8_t> code_;
    int result_ = 1;
    int notReadyPolls_ = 0;
    int pollsLeft_ = 0;
    bool learning_ = false;

    // The frame being read: 0 waiting for 0x55, 1 the length, 2 the payload, 3 the
    // CRC, 4 the end mark.
    int state_ = 0;
    size_t need_ = 0;
    std::vector<uint8_t> frame_;
    uint8_t crc_ = 0;
};

} // namespace seriallearner
