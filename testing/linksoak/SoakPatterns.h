// The late-link fault patterns of the soak runs, their loop and their tally.
#pragma once

#include "DeviceFrame.h"
#include "DeviceSim.h"
#include "LateLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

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

// SOAK_RUNS runs from SOAK_FIRST with SOAK_SEED.
inline unsigned Setting(const char* name, unsigned fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? static_cast<unsigned>(std::strtoul(v, nullptr, 10))
                                      : fallback;
}

// SOAK_WINDOW: the reply window in milliseconds every time-out is scaled to; else
// SOAK_SCALE multiplies every time-out of the link and every delay of the device (1,
// the programs' own time-outs, when neither is set).
inline double Scale(unsigned window) {
    if (const unsigned ms = Setting("SOAK_WINDOW", 0); ms > 0)
        return double(ms) / window;
    const char* v = std::getenv("SOAK_SCALE");
    const double scale = v != nullptr ? std::strtod(v, nullptr) : 0;
    return scale > 0 ? scale : 1;
}

// The random mix: SOAK_EVERY N gives every reply a seeded fate, one in N faulted;
// SOAK_ISOLATED K (a Fate, 1 to FateKinds) gives that one fault to one block's reply.
// Each run prints a line
//   MIX <program> <every> <isolated> <verdict> <ends> <eligible> <liveSilent> <windows>
//       <deadWindows>
// verdict: finished, failed, FALSE, hang or open (the link did not open); ends: the
// line before "Download Fail !" (refused, gone, silent, noisy, none); eligible: no
// reply refused, no pipes gone, device not dead; liveSilent: called silent though not
// dead; windows: the download's time in reply windows; deadWindows: from the request
// the dead device left unanswered to the end (-1 without).
struct MixRun {
    unsigned every = 0;
    int isolated = 0;
};

inline MixRun MixSetting() {
    return {Setting("SOAK_EVERY", 0), static_cast<int>(Setting("SOAK_ISOLATED", 0))};
}

inline void ArrangeMix(const MixRun& mix, unsigned run, unsigned seed, int blocks, unsigned window,
                       devicesim::Device& device) {
    if (mix.isolated > 0) {
        std::mt19937 random(seed * 7919u + run);
        // Request 0 is the hello that opens the link; block n is request n + 1.
        const size_t request = 1 + random() % static_cast<unsigned>(blocks);
        device.SetFate(request, static_cast<devicesim::Fate>(mix.isolated), window);
    } else {
        device.SetRandomFates(seed * 7919u + run, mix.every, window);
    }
}

inline void ReportMix(const char* program, const MixRun& mix, const devicesim::Device& device,
                      const std::vector<std::string>& lines, bool stored, bool done,
                      std::chrono::steady_clock::time_point start,
                      std::chrono::steady_clock::time_point end, double window) {
    using devicesim::Fate;
    bool eligible = true;
    bool dead = false;
    double deadWindows = -1;
    std::string fates;
    for (const auto& f : device.Fates()) {
        fates += std::string(fates.empty() ? "" : ",") + devicesim::FateName(f.fate);
        if (f.fate == Fate::Refuse || f.fate == Fate::PipesGone || f.fate == Fate::Dead)
            eligible = false;
        if (f.fate == Fate::Dead && !dead) {
            dead = true;
            deadWindows = std::chrono::duration<double, std::milli>(end - f.at).count() / window;
        }
    }
    const std::string status = lines.empty() ? "" : lines.back();
    const char* verdict = !done                            ? "hang"
                          : status == "Down Load Finish !" ? (stored ? "finished" : "FALSE")
                          : status == "Download Fail !"    ? "failed"
                                                           : "open";
    const char* ends = "none";
    if (lines.size() >= 2 && status == "Download Fail !") {
        const std::string& why = lines[lines.size() - 2];
        ends = why == "设备已断开"                     ? "gone"
               : why == "设备没有应答"                 ? "silent"
               : why == "线路干扰太多"                 ? "noisy"
               : why.rfind("设备拒绝了数据块", 0) == 0 ? "refused"
                                                       : "none";
    }
    const bool liveSilent = std::string(ends) == "silent" && !dead;
    const double windows = std::chrono::duration<double, std::milli>(end - start).count() / window;
    std::printf("MIX %s %u %d %s %s %d %d %.2f %.2f %s\n", program, mix.every, mix.isolated,
                verdict, ends, eligible ? 1 : 0, liveSilent ? 1 : 0, windows, deadWindows,
                fates.empty() ? "-" : fates.c_str());
    std::fflush(stdout);
}

// SOAK_RUNS downloads from run SOAK_FIRST on with SOAK_SEED, each against a fresh
// device under root with the run's pattern (or the random mix when SOAK_EVERY or
// SOAK_ISOLATED is set); download(lines) sets the lines the program showed and returns
// false when it did not end, and a fatal failure in it ends the soak. Prints a line per
// run and the tally; no run may finish with the image not stored as sent.
template <typename Download>
void Soak(const char* program, const std::string& root, const latelink::BlockLink& link,
          const std::vector<uint8_t>& image, Download download) {
    const unsigned runs = Setting("SOAK_RUNS", 1);
    const unsigned first = Setting("SOAK_FIRST", 0);
    const unsigned seed = Setting("SOAK_SEED", 1);
    const double scale = Scale(link.window);
    const MixRun mix = MixSetting();
    const bool mixed = mix.every > 0 || mix.isolated > 0;
    SetLinkTimeScale(scale);
    Tally tally;
    for (unsigned run = first; run < first + runs; ++run) {
        auto device = std::make_unique<devicesim::Device>("soak" + std::to_string(run), root);
        ASSERT_TRUE(device->Start()) << device->Error();
        device->SetTimeScale(scale);
        Pattern p;
        if (mixed)
            ArrangeMix(mix, run, seed, link.blocks, link.window, *device);
        else
            p = MakePattern(run, seed, link.blocks, link.window, link.command, link.blockSize, 1,
                            *device);
        std::vector<std::string> lines;
        const auto start = std::chrono::steady_clock::now();
        const bool done = download(lines);
        const auto end = std::chrono::steady_clock::now();
        if (::testing::Test::HasFatalFailure())
            return;
        const bool stored = latelink::Stored(*device, image);
        if (mixed)
            ReportMix(program, mix, *device, lines, stored, done, start, end, link.window * scale);
        tally.Add(lines, stored, run, mixed ? std::string("mix") : p.text);
    }
    tally.Print(program);
    EXPECT_EQ(tally.falseFinishes, 0);
}

} // namespace linksoak
