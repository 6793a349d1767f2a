// A simulated USB device of the panel: a device folder with its two FIFOs under the
// device root, answering the framed requests of the designer's and the script tool's
// downloads and of IR learning, keeping the data blocks it receives as its memory.
// It can be told to spoil its replies.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace devicesim {

// One spoiled reply.
enum class Fault {
    CorruptCrc,   // the CRC byte is wrong
    Drop,         // no reply at all
    Truncate,     // the last two bytes never come
    LongerFrame,  // a good frame with one payload byte more than the command's reply
    ShorterFrame, // a good frame with one payload byte less
    Twice,        // the good reply and then the same again
};

// What happens to one reply when the device draws a fate for each (SetRandomFates).
// Delays and gaps are parts of the reply window given there.
enum class Fate {
    Clean,
    CorruptCrc,    // the CRC byte is wrong
    Drop,          // no reply
    Truncate,      // the last two bytes never come
    LongerFrame,   // a good frame with one payload byte more
    LateWithin,    // 0.2 to 0.8 windows late
    LateBeyond,    // 1.2 to 2.5 windows late
    Twice,         // the reply, and again 0.02 to 0.3 windows after it
    UnaskedBefore, // a data block's acknowledgement nobody asked for just before it
    Noise,         // garbage and frame-like bytes before and after it
    Pieces,        // written in two to four pieces within half a window
    Refuse,        // a data block is refused (not stored) this once; others are clean
    PipesGone,     // the device folder vanishes for a moment, the reply comes after
    Dead,          // no reply, to this request or any later one
};
inline constexpr int FateKinds = 13; // the faults, Clean not counted
const char* FateName(Fate fate);

// Dallas/Maxim CRC-8, bit by bit (kept apart from the link's table on purpose).
uint8_t Crc8(const uint8_t* data, size_t count);
// 0x55, L, payload, CRC, 0xAA; a payload of 256 bytes is sent with L = 0.
std::vector<uint8_t> MakeFrame(const std::vector<uint8_t>& payload);
// <root>/<interface GUID>/<name> with the FIFOs PIPE00 and PIPE01; the root is made
// owner-only when it is created here. Returns the folder, or "" with a reason in error.
std::string CreateDeviceFolder(const std::string& root, const std::string& name,
                               std::string* error);
void RemoveDeviceFolder(const std::string& folder);

// The code a learner hands over for one key of a remote control (NEC, 38 kHz): the
// marker word 0xFFFE, four timing pairs ended by 0xFFFF, then the 34 symbols of the
// frame ended by 0xF, as a panel learns it; the rest 0xFF.
std::vector<uint8_t> DefaultIrCode();

class Device {
public:
    static constexpr size_t IrCodeSize = 224;

    // Nothing happens before Start. An empty root means the device root in force.
    explicit Device(std::string name = "device0", std::string root = "");
    ~Device(); // stops and removes the device folder
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Creates the device folder and starts answering; false (see Error) when the
    // folder exists already or cannot be made.
    bool Start();
    void Stop();
    const std::string& Folder() const { return folder_; }
    const std::string& Error() const { return error_; }

    // Spoils the next count replies (queued after those already asked for).
    void QueueFault(Fault fault, int count = 1);
    // Waits this long before every reply. The most specific delay holds: the one of
    // a chosen reply, else the one of its command, else this one.
    void SetReplyDelay(unsigned milliseconds);
    // Waits this long before every reply to the command (0x90, 0x78 ...); 0 clears.
    void SetCommandDelay(uint8_t command, unsigned milliseconds);
    // Waits this long before the reply to the index-th good request frame (from 0).
    void DelayReply(size_t index, unsigned milliseconds);
    // Each reply is sent its delay after its request came, while the device goes on
    // reading and answering: a reply delayed longer than a later one comes after it.
    // Off at first: the device answers one request after the other.
    void SetPipelined(bool pipelined);
    // Every delay is multiplied by this (1 at first), so tests can shorten them all.
    void SetTimeScale(double scale);
    // Sends a frame with this payload just before the next reply, as a late reply
    // to an older request would come.
    void QueueUnaskedReply(const std::vector<uint8_t>& payload);
    // The reply to the index-th good request frame (from 0) goes out again gap
    // milliseconds after it, as a device that repeats an acknowledgement would.
    void RepeatReply(size_t index, unsigned gap);
    // A frame with this payload goes out just before the reply to the index-th good
    // request frame (from 0): an acknowledgement nobody asked for.
    void UnaskedBeforeReply(size_t index, const std::vector<uint8_t>& payload);
    // Every request of the command is answered with this payload instead (as a panel
    // that acknowledges every command alike would); an empty payload restores the
    // command's own reply.
    void AnswerWith(uint8_t command, const std::vector<uint8_t>& payload);
    // Still reads requests, never answers.
    void SetSilent(bool silent);
    // The 0x90 block at this address is answered 55 02 90 FF (not taken) and not
    // stored, every time it comes; a 0x78 block there gets the wrong answer
    // 55 02 79 FF.
    void RefuseBlockAt(uint32_t address);
    // The index-th good request frame (from 0) is refused once: a data block as at a
    // refused address, any other request is not answered.
    void RefuseFrame(size_t index);

    // From now on every reply gets a fate drawn with the seed: one in every `every`
    // replies a fault, its kind drawn evenly from all of them (0: none). Delays are
    // measured in windows of windowMs (before the time scale).
    void SetRandomFates(unsigned seed, unsigned every, unsigned windowMs);
    // The reply to the index-th good request frame (from 0) gets this fate, whatever
    // was drawn; windows of windowMs.
    void SetFate(size_t index, Fate fate, unsigned windowMs);
    struct FateRecord {
        size_t request;
        Fate fate;
        std::chrono::steady_clock::time_point at; // when the request came
    };
    // The faults that were dealt (refusals only to data blocks), in order.
    std::vector<FateRecord> Fates() const;

    // IR learning: the code a remote control sends, and how many polls after the
    // learn command report "not yet" before the code is ready.
    void SetIrCode(const std::vector<uint8_t>& code);
    void SetPollsBeforeCode(int polls);

    // Every good request frame received, as the host's request buffer (L, payload).
    std::vector<std::vector<uint8_t>> Requests() const;
    size_t RequestCount() const;
    // Waits until at least count requests have come, at most timeout milliseconds.
    bool WaitForRequests(size_t count, unsigned timeoutMs) const;
    // The device memory; 0xFF where nothing was written.
    std::vector<uint8_t> Memory(uint32_t address, size_t count) const;
    // True when a data block stored every byte of the range (0xFF ones too).
    bool Written(uint32_t address, size_t count) const;
    int EndCount() const;       // 0x10
    int ScriptEndCount() const; // 0x7A
    int TestCount() const;      // 0x48
    // Called on the device's thread for every request (the program prints them).
    void SetRequestLog(std::function<void(const std::vector<uint8_t>&)> log);

private:
    void Run();
    void RunWriter(); // sends the pipelined replies when they are due
    void TakeBytes(const uint8_t* data, size_t count);
    void Handle(const std::vector<uint8_t>& request);
    std::vector<uint8_t> Answer(const std::vector<uint8_t>& request);
    void Store(uint32_t address, const uint8_t* data, size_t count);
    void Reply(std::vector<uint8_t> payload, unsigned delay, size_t index, Fate fate);
    Fate DrawFate(size_t index, uint8_t command); // under the mutex
    unsigned Windows(double low, double high);    // under the mutex
    void Vanish();
    unsigned DelayOf(size_t index, uint8_t command) const; // under the mutex
    bool Pause(unsigned milliseconds);                     // false when stopped meanwhile

    std::string name_;
    std::string root_;
    std::string folder_;
    std::string error_;
    int in_ = -1;
    int out_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::thread writer_;
    std::atomic<bool> stopping_{false};
    std::vector<uint8_t> pending_;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::deque<Fault> faults_;
    std::deque<std::vector<uint8_t>> unasked_;
    std::map<size_t, unsigned> repeatGaps_;
    std::map<uint8_t, std::vector<uint8_t>> answers_;
    std::map<size_t, std::vector<uint8_t>> unaskedBefore_;
    unsigned delay_ = 0;
    std::map<uint8_t, unsigned> commandDelays_;
    std::map<size_t, unsigned> replyDelays_;
    double scale_ = 1.0;
    std::vector<size_t> refusedFrames_;
    bool pipelined_ = false;
    std::multimap<std::chrono::steady_clock::time_point, std::vector<uint8_t>> due_;
    std::condition_variable dueChanged_;
    bool silent_ = false;
    std::mt19937 random_;
    unsigned fateEvery_ = 0;
    unsigned fateWindow_ = 1000;
    std::map<size_t, Fate> fates_;
    uint8_t blockAck_ = 0x08; // the acknowledgement of the last data block's command
    std::vector<FateRecord> dealt_;
    std::vector<uint32_t> refused_;
    std::vector<uint8_t> irCode_;
    int pollsBeforeCode_ = 1;
    bool learning_ = false;
    int polls_ = 0;
    bool codeReady_ = false;
    std::vector<std::vector<uint8_t>> requests_;
    std::map<uint32_t, std::vector<uint8_t>> pages_;
    std::map<uint32_t, std::vector<bool>> written_;
    int ends_ = 0;
    int scriptEnds_ = 0;
    int tests_ = 0;
    std::function<void(const std::vector<uint8_t>&)> log_;
};

} // namespace devicesim
