/*
 * One worker thread plays the device. Run reads the master side and feeds TakeByte, which
 * assembles a frame byte by byte; a frame whose CRC and end mark fit is logged as an event, then
 * goes through Answer, ReplyPayload and Send on that same thread. The frame-reading state belongs
 * to that thread and needs no lock, while the settings, the fault queue, the events and the
 * learning state are shared with the caller under mutex_. That mutex is not recursive, so each
 * step lets go of it before calling the next.
 */
#include "SerialLearner.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace seriallearner {

// Works lowest bit first, hence the right shift and the reflected polynomial 0x8C. The single byte
// 0x01 gives 0x5E.
uint8_t Crc8(const uint8_t* data, size_t count) {
    uint8_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<uint8_t>((crc >> 1) ^ 0x8C) : crc >> 1;
    }
    return crc;
}

std::vector<uint8_t> MakeFrame(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame{0x55, static_cast<uint8_t>(payload.size() & 0xFF)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The CRC covers the length byte and the payload but not the 0x55. Payload {0x00} becomes 55
    // 01 00 C4 AA.
    frame.push_back(Crc8(frame.data() + 1, frame.size() - 1));
    frame.push_back(0xAA);
    return frame;
}

Learner::Learner() : code_(CodeSize) {
    for (size_t i = 0; i < CodeSize; ++i)
        code_[i] = static_cast<uint8_t>(i * 7 + 1);
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        error_ = "no pseudo-terminal";
        return;
    }
    // Held open so that the line stays up while hosts come and go.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode keeps the line discipline from echoing, translating or holding back bytes, which
    // would garble binary frames. The master is made non-blocking so that a full line cannot hang
    // Send.
    termios t;
    if (slave_ < 0 || ::tcgetattr(slave_, &t) != 0) {
        error_ = "the terminal does not open";
        return;
    }
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Set only once everything has worked, so an empty port means failure. The thread starts last,
    // when both descriptors are ready.
    port_ = name;
    thread_ = std::thread([this] { Run(); });
}

Learner::~Learner() {
    // The thread is joined before the descriptors close because it still polls and writes master_.
    // A reply delay already begun is slept out first.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

void Learner::SetCode(const std::vector<uint8_t>& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    code_ = code;
    // Pads a short code with 0xFF and cuts a long one, so the part ranges in ReplyPayload stay
    // inside the vector.
    code_.resize(CodeSize, 0xFF);
}

void Learner::SetResult(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
}

void Learner::SetNotReadyPolls(int polls) {
    std::lock_guard<std::mutex> lock(mutex_);
    notReadyPolls_ = polls;
}

void Learner::QueueFault(Fault fault, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < count; ++i)
        faults_.push_back(fault);
}

void Learner::SetReplyDelay(unsigned milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    delay_ = milliseconds;
}

std::vector<Event> Learner::Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

std::vector<std::vector<uint8_t>> Learner::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::vector<uint8_t>> requests;
    for (const Event& e : events_)
        if (!e.Request.empty())
            requests.push_back(e.Request);
    return requests;
}

bool Learner::WaitForRequests(size_t count, unsigned timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t n = 0;
        for (const Event& e : events_)
            n += e.Request.empty() ? 0 : 1;
        return n >= count;
    });
}

void Learner::ClearEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

void Learner::Run() {
    uint8_t buffer[512];
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The 20 ms limit lets the loop notice stop_ on a silent line.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i)
            TakeByte(buffer[i]);
    }
}

void Learner::TakeByte(uint8_t byte) {
    switch (state_) {
    case 0:
        if (byte == 0x00) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Zeros in a row extend one event; a request event has Zeros 0, so zeros after it
            // start a new run. Inside a frame a zero is ordinary data and never gets here.
            if (events_.empty() || events_.back().Zeros == 0)
                events_.push_back(Event{});
            ++events_.back().Zeros;
        } else if (byte == 0x55) {
            state_ = 1;
        }
        return;
    case 1:
        frame_.assign(1, byte);
        crc_ = Crc8(&byte, 1);
        need_ = byte == 0 ? 256 : byte;
        state_ = 2;
        return;
    case 2:
        frame_.push_back(byte);
        // frame_ also holds the length byte, hence the + 1: length 0x01 is complete at two bytes,
        // length 0 at 257.
        if (frame_.size() == need_ + 1)
            state_ = 3;
        return;
    case 3:
        state_ = byte == Crc8(frame_.data(), frame_.size()) ? 4 : 0;
        return;
    default:
        state_ = 0;
        if (byte == 0xAA) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Logged before answering, so a host that has its reply can already find the
                // request among the events.
                events_.push_back(Event{0, frame_});
            }
            changed_.notify_all();
            Answer(frame_);
        }
        return;
    }
}

// The payload answering a one-byte request; empty for a command it does not know.
std::vector<uint8_t> Learner::ReplyPayload(uint8_t command) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (command) {
    case 0x00:
    case 0x88:
        return {command, 0x00};
    case 0x80:
        learning_ = true;
        pollsLeft_ = notReadyPolls_;
        return {command, 0x00};
    case 0x98:
        learning_ = false;
        return {command, 0x00};
    case 0xA0: {
        // With three not-ready polls, the first three after a learn command get status 0x01 and
        // the fourth gets 0x00 and the result. That ends learning, so a further poll reports
        // result 0.
        if (learning_ && pollsLeft_ > 0) {
            --pollsLeft_;
            return {command, 0x01, 0x00};
        }
        const uint8_t result = learning_ ? static_cast<uint8_t>(result_) : 0;
        learning_ = false;
        return {command, 0x00, result};
    }
    case 0x90: {
        std::vector<uint8_t> payload{0x90, 0xE0};
        payload.insert(payload.end(), code_.begin(), code_.begin() + Part0Size);
        return payload;
    }
    case 0x91:
    case 0x92:
    case 0x93: {
        std::vector<uint8_t> payload{command, 0x80};
        // Command 0x92, for example, takes bytes 352 to 479, and 0x93 ends exactly at CodeSize.
        auto from = code_.begin() + Part0Size + (command - 0x91) * PartSize;
        payload.insert(payload.end(), from, from + PartSize);
        return payload;
    }
    default:
        return {};
    }
}

void Learner::Answer(const std::vector<uint8_t>& request) {
    // Two bytes are the length and a one-byte command. Longer requests stay in the events but get
    // no reply.
    if (request.size() != 2)
        return;
    std::vector<uint8_t> payload = ReplyPayload(request[1]);
    if (payload.empty())
        return;
    Send(MakeFrame(payload));
}

void Learner::Send(std::vector<uint8_t> frame) {
    // Each reply uses up one queued fault. The value-initialised fault equals BadCrc, so spoiled
    // has to tell whether one was really taken.
    Fault fault{};
    bool spoiled = false;
    unsigned delay;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        delay = delay_;
        if (!faults_.empty()) {
            fault = faults_.front();
            faults_.pop_front();
            spoiled = true;
        }
    }
    if (spoiled && fault == Fault::Silence)
        return;
    // The CRC sits just before the end mark; XOR with a nonzero value is sure to change it.
    if (spoiled && fault == Fault::BadCrc)
        frame[frame.size() - 2] ^= 0x5A;
    if (spoiled && fault == Fault::MissingByte)
        frame.pop_back();
    if (delay != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    size_t done = 0;
    // A write may take part of the frame or nothing, so the rest is retried after a short wait,
    // until stop_ is set.
    while (done < frame.size() && !stop_) {
        ssize_t n = ::write(master_, frame.data() + done, frame.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 20);
    }
}

} // namespace seriallearner
