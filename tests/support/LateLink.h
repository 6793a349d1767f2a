// Downloads over a late link: the table of runs and the faults each sets up on the
// simulated device, for either program's block command and block size.
#pragma once

#include "DeviceSim.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace latelink {

enum class Late { EveryBlock, ChosenBlocks, None };

struct Case {
    Late late;
    double windows; // how late, in reply windows
    int refused;    // the block refused every time it comes, -1 for none
    unsigned seed;  // jitter of the delay and the chosen blocks; an even seed makes the
                    // device answer each request its delay after it came (pipelined)
};

inline std::string Name(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    const char* late[] = {"EveryBlock", "ChosenBlocks", "None"};
    std::string name = late[static_cast<int>(c.late)];
    name += "Late" + std::to_string(static_cast<int>(c.windows * 10)) + "Tenths";
    name += c.refused < 0 ? "NoneRefused" : "Refused" + std::to_string(c.refused);
    return name + "Seed" + std::to_string(c.seed);
}

// Every block late, or a few chosen ones, by 1.5, 2.5 and 3.5 windows, with the first,
// the middle or the last block refused; and one run with nothing late.
inline std::vector<Case> Cases(int blocks, std::initializer_list<unsigned> everyBlockSeeds) {
    std::vector<Case> cases;
    for (double windows : {1.5, 2.5, 3.5}) {
        for (int refused : {0, blocks / 2, blocks - 1})
            for (unsigned seed : everyBlockSeeds)
                cases.push_back({Late::EveryBlock, windows, refused, seed});
        for (int refused : {-1, 0, blocks / 2, blocks - 1})
            for (unsigned seed : {1u, 2u})
                cases.push_back({Late::ChosenBlocks, windows, refused, seed});
    }
    cases.push_back({Late::None, 0, -1, 1});
    return cases;
}

// The data blocks of one program's download.
struct BlockLink {
    uint8_t command;    // the block command, whose replies are delayed
    uint32_t blockSize; // bytes a block
    int blocks;         // blocks a download
    unsigned window;    // the reply window, in unscaled milliseconds
};

// A refused block can only fail; every block late leaves no block acknowledged in
// time; otherwise every late reply is waited out and the block sent again.
inline bool MustFail(const Case& c) {
    return c.refused >= 0 || c.late == Late::EveryBlock;
}

// The delay of a late reply, in unscaled milliseconds, jittered by a fifth of a
// window either way.
inline unsigned DelayOf(double windows, unsigned window, std::mt19937& random) {
    const double jitter = std::uniform_real_distribution<double>(-0.2, 0.2)(random);
    return static_cast<unsigned>((windows + jitter) * window);
}

// Sets up the case's faults on the device.
inline void SetUp(devicesim::Device& device, const Case& c, const BlockLink& link) {
    std::mt19937 random(c.seed);
    device.SetPipelined(c.seed % 2 == 0);
    if (c.late == Late::EveryBlock)
        device.SetCommandDelay(link.command, DelayOf(c.windows, link.window, random));
    if (c.late == Late::ChosenBlocks) {
        // Request 0 is the hello, block n is request n + 1 unless sent again.
        const int late = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < late; ++i)
            device.DelayReply(1 + random() % link.blocks, DelayOf(c.windows, link.window, random));
    }
    if (c.refused >= 0)
        device.RefuseBlockAt(static_cast<uint32_t>(c.refused) * link.blockSize);
}

// Whether the device holds the image from address 0, every byte of it written.
inline bool Stored(const devicesim::Device& device, const std::vector<uint8_t>& image) {
    return device.Written(0, image.size()) && device.Memory(0, image.size()) == image;
}

// A late-link download test over a link fixture: the device, the time scale of the
// link and the image the device must hold after a finish.
template <typename LinkTest>
class Fixture : public LinkTest, public ::testing::WithParamInterface<Case> {
protected:
    // Sets up the case's faults and returns whether the run must fail. Runs that must
    // finish get the wider scale, so that a busy machine does not fail them.
    bool Arrange(const Case& c, const BlockLink& link, double wider) {
        const bool mustFail = MustFail(c);
        if (!mustFail) {
            scale_ = wider;
            device_->SetTimeScale(wider);
        }
        SetUp(*device_, c, link);
        return mustFail;
    }

    bool Stored() const { return latelink::Stored(*device_, image_); }

    // Time-outs and delays are scaled by this.
    double scale_ = 1;
    ScriptedDialogs dialogs_;
    devicesim::Device* device_ = nullptr;
    std::vector<uint8_t> image_;
};

} // namespace latelink
