// The late-link fault patterns of the soak runs, their loop and their tally.
#pragma once

#include "DeviceFrame.h"
#include "DeviceSim.h"
#include "LateLink.h"

#include <gtest/gtest.h>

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
    int other = 0;         // neither status line

    void Add(const std::string& status, bool stored, unsigned run, const Pattern& p) {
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
        std::printf("run %u: %s: %s\n", run, p.text.c_str(), verdict);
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

// SOAK_SCALE: every time-out of the link and every delay of the device are multiplied
// by it (1, the programs' own time-outs, when unset).
inline double Scale() {
    const char* v = std::getenv("SOAK_SCALE");
    const double scale = v != nullptr ? std::strtod(v, nullptr) : 0;
    return scale > 0 ? scale : 1;
}

// SOAK_RUNS downloads from run SOAK_FIRST on with SOAK_SEED, each against a fresh
// device under root with the run's pattern; download(status) sets the status line the
// program showed, and a fatal failure in it ends the soak. Prints a line per run and the
// tally; no run may finish with the image not stored as sent.
template <typename Download>
void Soak(const char* program, const std::string& root, const latelink::BlockLink& link,
          const std::vector<uint8_t>& image, Download download) {
    const unsigned runs = Setting("SOAK_RUNS", 1);
    const unsigned first = Setting("SOAK_FIRST", 0);
    const unsigned seed = Setting("SOAK_SEED", 1);
    const double scale = Scale();
    SetLinkTimeScale(scale);
    Tally tally;
    for (unsigned run = first; run < first + runs; ++run) {
        auto device = std::make_unique<devicesim::Device>("soak" + std::to_string(run), root);
        ASSERT_TRUE(device->Start()) << device->Error();
        device->SetTimeScale(scale);
        const Pattern p = MakePattern(run, seed, link.blocks, link.window, link.command,
                                      link.blockSize, 1, *device);
        std::string status;
        download(status);
        if (::testing::Test::HasFatalFailure())
            return;
        tally.Add(status, latelink::Stored(*device, image), run, p);
    }
    tally.Print(program);
    EXPECT_EQ(tally.falseFinishes, 0);
}

} // namespace linksoak
