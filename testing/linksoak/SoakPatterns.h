// The late-link fault patterns and the fault mix of the soak runs, their loop, their
// tally and the recovery of each mixed run in reply windows.
#pragma once

#include "DeviceFrame.h"
#include "DeviceSim.h"
#include "LateLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace linksoak {

// Run n of a soak. Even runs: every data block's reply late by 1.5, 2.5 or 3.5 reply
// windows (give or take a fifth of a window) with one block refused every time it
// comes (the first, one in the middle or the last); every fourth of these instead
// delays a few chosen block replies, and refuses a block in only half of those. Odd
// runs: one block's acknowledgement comes twice (the copy 0.02 to 0.3 windows after
// it) or behind an acknowledgement nobody asked for, at the middle or the last block,
// with no block refused or the one before, at or after it. Runs 24-47 of every 48
// have a device that answers each request its delay after it came.
struct Pattern {
    bool everyBlock = true;
    double windows = 0;
    int refused = -1; // block index, -1 for none
    std::string text;
};

inline Pattern MakePattern(unsigned run, unsigned seed, int blocks, unsigned window,
                           uint8_t blockCommand, uint32_t blockSize, int firstBlockRequest,
                           devicesim::Device& device) {
    std::mt19937 random(seed * 7919u + run);
    Pattern p;
    char text[160];
    if (run % 2 == 1) {
        const unsigned k = run / 2;
        const int at = k % 4 < 2 ? blocks / 2 : blocks - 1;
        const int around[] = {-1, at - 1, at, at + 1};
        p.everyBlock = false;
        p.refused = around[(k / 4) % 4] < blocks ? around[(k / 4) % 4] : -1;
        const size_t request = static_cast<size_t>(firstBlockRequest + at);
        if (k % 2 == 0) {
            p.windows = std::uniform_real_distribution<double>(0.02, 0.3)(random);
            device.RepeatReply(request, static_cast<unsigned>(p.windows * window));
            std::snprintf(text, sizeof text, "block %d acknowledged twice, %.2f windows apart", at,
                          p.windows);
        } else {
            const uint8_t ack = blockCommand == 0x90 ? 0x08 : blockCommand;
            device.UnaskedBeforeReply(request, {ack, 0x00});
            std::snprintf(text, sizeof text, "unasked acknowledgement before block %d's reply", at);
        }
    } else {
        const unsigned k = run / 2;
        static const double factors[] = {1.5, 2.5, 3.5};
        p.windows = factors[k % 3] + std::uniform_real_distribution<double>(-0.2, 0.2)(random);
        const int where[] = {0, blocks / 2, blocks - 1};
        p.everyBlock = k % 4 != 3;
        p.refused = p.everyBlock || k % 8 == 3 ? where[(k / 3) % 3] : -1;
        const unsigned delay = static_cast<unsigned>(p.windows * window);
        if (p.everyBlock) {
            device.SetCommandDelay(blockCommand, delay);
            std::snprintf(text, sizeof text, "every block late %.2f windows", p.windows);
        } else {
            // Requests: the hello, then the blocks from firstBlockRequest on.
            const int late = 1 + static_cast<int>(random() % 3);
            std::string which;
            for (int i = 0; i < late; ++i) {
                const int block = static_cast<int>(random() % static_cast<unsigned>(blocks));
                device.DelayReply(static_cast<size_t>(firstBlockRequest + block), delay);
                which += " " + std::to_string(block);
            }
            std::snprintf(text, sizeof text, "replies of blocks%s late %.2f windows", which.c_str(),
                          p.windows);
        }
    }
    p.text = text;
    // Half the runs with a device that answers each request its delay after it came.
    if ((run / 24) % 2 == 1) {
        device.SetPipelined(true);
        p.text += ", pipelined";
    }
    if (p.refused >= 0) {
        device.RefuseBlockAt(static_cast<uint32_t>(p.refused) * blockSize);
        p.text += ", block " + std::to_string(p.refused) + " refused";
    }
    return p;
}

struct Tally {
    int finished = 0;      // "Down Load Finish !" with every byte stored as sent
    int failed = 0;        // "Download Fail !"
    int falseFinishes = 0; // "Down Load Finish !" with a byte missing or wrong
    int other = 0;         // neither status line (the link did not open)

    void Add(const std::vector<std::string>& lines, bool stored, unsigned run,
             const std::string& text) {
        const std::string status = lines.empty() ? "" : lines.back();
        const char* verdict = "other";
        if (status == "Down Load Finish !") {
            verdict = stored ? "finished" : "FALSE FINISH";
            ++(stored ? finished : falseFinishes);
        } else if (status == "Download Fail !") {
            verdict = "failed";
            ++failed;
        } else {
            ++other;
        }
        std::printf("run %u: %s: %s\n", run, text.c_str(), verdict);
        std::fflush(stdout);
    }
    void Print(const char* program) const {
        std::printf("TALLY %s finished %d failed %d false %d other %d\n", program, finished, failed,
                    falseFinishes, other);
        std::fflush(stdout);
    }
};

// The random mix: every N gives every reply a seeded fate, one in N faulted; isolated
// K (a Fate, 1 to FateKinds) gives that one fault to one block's reply; chosen gives
// the replies to these requests (from 0, the hello that opens the link) these fates;
// clean gives no fault at all.
struct MixRun {
    unsigned every = 0;
    int isolated = 0;
    std::vector<std::pair<size_t, devicesim::Fate>> chosen;
    bool clean = false;
};

// What a soak runs: runs downloads from run first on with seed; the reply window every
// time-out is scaled to (windowMs), else scale multiplying every time-out of the link
// and every delay of the device (1: the programs' own time-outs); the late-link
// patterns or the mix; devices in folders or panels on an emulated USB bus.
struct Settings {
    unsigned runs = 1;
    unsigned first = 0;
    unsigned seed = 1;
    unsigned windowMs = 0;
    double scale = 1;
    MixRun mix;
    bool usb = false;

    bool Mixed() const {
        return mix.every > 0 || mix.isolated > 0 || !mix.chosen.empty() || mix.clean;
    }
    double ScaleFor(unsigned window) const {
        return windowMs > 0 ? double(windowMs) / window : scale;
    }
};

inline unsigned Setting(const char* name, unsigned fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? static_cast<unsigned>(std::strtoul(v, nullptr, 10))
                                      : fallback;
}

// SOAK_RUNS, SOAK_FIRST, SOAK_SEED, SOAK_WINDOW (ms) or SOAK_SCALE, SOAK_EVERY or
// SOAK_ISOLATED, SOAK_USB=1.
inline Settings EnvironmentSettings() {
    Settings s;
    s.runs = Setting("SOAK_RUNS", 1);
    s.first = Setting("SOAK_FIRST", 0);
    s.seed = Setting("SOAK_SEED", 1);
    s.windowMs = Setting("SOAK_WINDOW", 0);
    const char* scale = std::getenv("SOAK_SCALE");
    s.scale = scale != nullptr && std::strtod(scale, nullptr) > 0 ? std::strtod(scale, nullptr) : 1;
    s.mix.every = Setting("SOAK_EVERY", 0);
    s.mix.isolated = static_cast<int>(Setting("SOAK_ISOLATED", 0));
    s.usb = Setting("SOAK_USB", 0) != 0;
    return s;
}

inline void ArrangeMix(const MixRun& mix, unsigned run, unsigned seed, int blocks, unsigned window,
                       devicesim::Device& device) {
    if (mix.clean)
        return;
    if (!mix.chosen.empty()) {
        for (const auto& [request, fate] : mix.chosen)
            device.SetFate(request, fate, window);
    } else if (mix.isolated > 0) {
        std::mt19937 random(seed * 7919u + run);
        // Request 0 is the hello that opens the link; block n is request n + 1.
        const size_t request = 1 + random() % static_cast<unsigned>(blocks);
        device.SetFate(request, static_cast<devicesim::Fate>(mix.isolated), window);
    } else {
        device.SetRandomFates(seed * 7919u + run, mix.every, window);
    }
}

// Where each run's device comes from.
class DeviceSource {
public:
    virtual ~DeviceSource() = default;
    // A started device for the run; null with why in error.
    virtual devicesim::Device* Fresh(unsigned run, std::string& error) = 0;
    // The device was dealt Fate::PipesGone (called on its thread): a folder device
    // hides its folder itself; a panel on a bus leaves it.
    virtual void PipesGone() {}
    // The run is over: the device goes.
    virtual void Release() = 0;
};

// A fresh simulated device folder under the root for each run.
class FolderDevices : public DeviceSource {
public:
    explicit FolderDevices(std::string root) : root_(std::move(root)) {}
    devicesim::Device* Fresh(unsigned run, std::string& error) override {
        device_ = std::make_unique<devicesim::Device>("soak" + std::to_string(run), root_);
        if (device_->Start())
            return device_.get();
        error = device_->Error();
        device_.reset();
        return nullptr;
    }
    void Release() override { device_.reset(); }

private:
    std::string root_;
    std::unique_ptr<devicesim::Device> device_;
};

// One run of the mix, in reply windows.
struct RunRecord {
    unsigned run = 0;
    std::string verdict; // finished, failed, FALSE, hang, open (the link did not open)
    std::string ends;    // the line before "Download Fail !": refused, gone, silent, noisy, none
    std::vector<devicesim::Device::FateRecord> fates;
    bool eligible = true;    // no reply refused, no pipes gone, device not dead
    bool liveSilent = false; // called silent though not dead
    double windows = 0;      // the download's time
    double deadWindows = -1; // from the request the dead device left unanswered to the end
    double goneWindows = -1; // from the request at which the pipes went to the end
    double heldWindows = 0;  // what replies late or in pieces held the device back
};

inline RunRecord Judge(unsigned run, const devicesim::Device& device,
                       const std::vector<std::chrono::steady_clock::time_point>& arrivals,
                       const std::vector<std::string>& lines, bool stored, bool done,
                       std::chrono::steady_clock::time_point start,
                       std::chrono::steady_clock::time_point end, double window) {
    using devicesim::Fate;
    auto windows = [window](std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / window;
    };
    RunRecord r;
    r.run = run;
    r.fates = device.Fates();
    for (const auto& f : r.fates) {
        if (f.fate == Fate::Refuse || f.fate == Fate::PipesGone || f.fate == Fate::Dead)
            r.eligible = false;
        if (f.fate == Fate::Dead && r.deadWindows < 0)
            r.deadWindows = windows(end - f.at);
        if (f.fate == Fate::PipesGone && r.goneWindows < 0)
            r.goneWindows = windows(end - f.at);
        // A device answering in order reads the next request only once the late or
        // pieced reply is out.
        const bool held =
            f.fate == Fate::LateWithin || f.fate == Fate::LateBeyond || f.fate == Fate::Pieces;
        if (held && f.request + 1 < arrivals.size())
            r.heldWindows += std::max(0.0, windows(arrivals[f.request + 1] - f.at));
    }
    const std::string status = lines.empty() ? "" : lines.back();
    r.verdict = !done                            ? "hang"
                : status == "Down Load Finish !" ? (stored ? "finished" : "FALSE")
                : status == "Download Fail !"    ? "failed"
                                                 : "open";
    r.ends = "none";
    if (lines.size() >= 2 && status == "Download Fail !") {
        const std::string& why = lines[lines.size() - 2];
        r.ends = why == "设备已断开"                     ? "gone"
                 : why == "设备没有应答"                 ? "silent"
                 : why == "线路干扰太多"                 ? "noisy"
                 : why.rfind("设备拒绝了数据块", 0) == 0 ? "refused"
                                                         : "none";
    }
    r.liveSilent = r.ends == "silent" && r.deadWindows < 0;
    r.windows = windows(end - start);
    return r;
}

// Prints a line for the run:
//   MIX <program> <every> <isolated> <verdict> <ends> <eligible> <liveSilent> <windows>
//       <deadWindows> <fates> <heldWindows> <goneWindows>
// the fields of RunRecord (eligible and liveSilent 1 or 0, -1 for no dead or vanished
// device), fates the faults dealt by name with "_" for blanks, "-" for none.
inline void ReportMix(const char* program, const MixRun& mix, const RunRecord& r) {
    std::string fates;
    for (const auto& f : r.fates)
        fates += std::string(fates.empty() ? "" : ",") + devicesim::FateName(f.fate);
    for (char& c : fates)
        c = c == ' ' ? '_' : c;
    std::printf("MIX %s %u %d %s %s %d %d %.2f %.2f %s %.2f %.2f\n", program, mix.every,
                mix.isolated, r.verdict.c_str(), r.ends.c_str(), r.eligible ? 1 : 0,
                r.liveSilent ? 1 : 0, r.windows, r.deadWindows, fates.empty() ? "-" : fates.c_str(),
                r.heldWindows, r.goneWindows);
    std::fflush(stdout);
}

// The runs of the settings, each against a fresh device from the source with the run's
// pattern (or the mix); download(lines) sets the lines the program showed and returns
// false when it did not end, and a fatal failure in it ends the soak. Prints a line per
// run and the tally; no run may finish with the image not stored as sent. The mix's
// runs are kept in records when given.
template <typename Download>
void Soak(const char* program, DeviceSource& source, const latelink::BlockLink& link,
          const std::vector<uint8_t>& image, const Settings& settings, Download download,
          std::vector<RunRecord>* records = nullptr) {
    using Clock = std::chrono::steady_clock;
    const double scale = settings.ScaleFor(link.window);
    const bool mixed = settings.Mixed();
    SetLinkTimeScale(scale);
    Tally tally;
    for (unsigned run = settings.first; run < settings.first + settings.runs; ++run) {
        std::string error;
        devicesim::Device* device = source.Fresh(run, error);
        ASSERT_NE(device, nullptr) << error;
        device->SetTimeScale(scale);
        // When each request came; a device dealt Fate::PipesGone loses them.
        std::mutex mutex;
        std::vector<Clock::time_point> arrivals;
        device->SetRequestLog([&, device](const std::vector<uint8_t>&) {
            size_t index;
            {
                std::lock_guard<std::mutex> lock(mutex);
                arrivals.push_back(Clock::now());
                index = arrivals.size() - 1;
            }
            const auto fates = device->Fates();
            if (!fates.empty() && fates.back().request == index &&
                fates.back().fate == devicesim::Fate::PipesGone)
                source.PipesGone();
        });
        Pattern p;
        if (mixed)
            ArrangeMix(settings.mix, run, settings.seed, link.blocks, link.window, *device);
        else
            p = MakePattern(run, settings.seed, link.blocks, link.window, link.command,
                            link.blockSize, 1, *device);
        std::vector<std::string> lines;
        const auto start = Clock::now();
        const bool done = download(lines);
        const auto end = Clock::now();
        if (::testing::Test::HasFatalFailure()) {
            source.Release();
            return;
        }
        const bool stored = latelink::Stored(*device, image);
        if (mixed) {
            std::vector<Clock::time_point> seen;
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen = arrivals;
            }
            const RunRecord r =
                Judge(run, *device, seen, lines, stored, done, start, end, link.window * scale);
            ReportMix(program, settings.mix, r);
            if (records != nullptr)
                records->push_back(r);
        }
        source.Release();
        tally.Add(lines, stored, run, mixed ? std::string("mix") : p.text);
    }
    tally.Print(program);
    EXPECT_EQ(tally.falseFinishes, 0);
}

} // namespace linksoak
