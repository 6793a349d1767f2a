// Downloads over a late link: the table of runs and the faults each sets up on the
// simulated device, for either program's block command and block size.
#pragma once

#include "DeviceSim.h"
#include "Gbk.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace latelink {

// Replies late, or an acknowledgement that comes twice (the copy a gap after it) or
// behind one nobody asked for; or the first block's first reply late and every block
// reply after a part of a window, so that on a device that goes on reading while a
// reply waits the replies after a late one pass each other.
enum class Late { EveryBlock, ChosenBlocks, None, RepeatedAck, UnaskedAck, FirstBlock };

struct Case {
    Late late;
    double windows;  // how late, in reply windows; the gap before a repeated reply's copy
    int refused;     // the block refused every time it comes, -1 for none
    unsigned seed;   // jitter of the delay and the chosen blocks; an even seed makes the
                     // device answer each request its delay after it came (pipelined)
    int at = -1;     // the block whose acknowledgement comes twice or behind another
    double each = 0; // FirstBlock: every block reply after this part of a window
};

inline std::string Name(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    const char* late[] = {"EveryBlock",  "ChosenBlocks", "None",
                          "RepeatedAck", "UnaskedAck",   "FirstBlock"};
    std::string name = late[static_cast<int>(c.late)];
    auto tenths = [](double windows) { return std::to_string(int(windows * 10 + 0.5)) + "Tenths"; };
    if (c.at >= 0)
        name += "AtBlock" + std::to_string(c.at);
    else
        name += "Late" + tenths(c.windows);
    if (c.late == Late::FirstBlock)
        name += "Then" + tenths(c.each);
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
    // An extra acknowledgement at a middle or the last block, a block refused before,
    // at or after it or none, from a device answering in order or pipelined.
    for (Late extra : {Late::RepeatedAck, Late::UnaskedAck})
        for (int at : {blocks / 2, blocks - 1})
            for (int refused : {-1, at - 1, at, at + 1})
                for (unsigned seed : {1u, 2u})
                    if (refused < blocks)
                        cases.push_back({extra, 0, refused, seed, at});
    // The first reply L windows late, every block reply after d windows: pairs that
    // once made replies pass each other unnoticed, the last block refused or none.
    const std::pair<double, double> passing[] = {{1.1, 0.3}, {1.1, 0.5}, {1.2, 0.5},
                                                 {1.5, 0.1}, {1.5, 0.3}, {2.0, 0.1},
                                                 {2.5, 0.1}, {2.5, 0.3}, {2.9, 0.3}};
    for (auto [first, each] : passing)
        for (int refused : {blocks - 1, -1})
            for (unsigned seed : {1u, 2u})
                cases.push_back({Late::FirstBlock, first, refused, seed, -1, each});
    return cases;
}

// The data blocks of one program's download.
struct BlockLink {
    uint8_t command;    // the block command, whose replies are delayed
    uint32_t blockSize; // bytes a block
    int blocks;         // blocks a download
    unsigned window;    // the reply window, in unscaled milliseconds
};

// The acknowledgement of a data block sent with the command.
inline uint8_t Acknowledgement(uint8_t blockCommand) {
    return blockCommand == 0x90 ? 0x08 : blockCommand;
}

// A copy of a reply comes this long after it: 0.02 to 0.3 reply windows.
inline unsigned RepeatGap(unsigned window, std::mt19937& random) {
    return static_cast<unsigned>(std::uniform_real_distribution<double>(0.02, 0.3)(random) *
                                 window);
}

// A device that sends not a byte for this many windows may be taken as silent.
constexpr double SilentWindows = 3;
// A reply this near that bound may pass it on a busy machine: the windows count from
// before the request goes out, and the device's delay from when it has read it.
constexpr double SilenceMargin = 0.5;

// Whether a live device's reply may come too late for the link: a reply later than
// the three tries' windows is one a live device does not send, and an in-order device
// whose first reply comes near the bound holds back every byte until then (one that
// goes on reading answers the hellos meanwhile).
inline bool MaySeemSilent(const Case& c) {
    if (c.late == Late::ChosenBlocks)
        return c.windows > SilentWindows;
    return c.late == Late::FirstBlock && c.seed % 2 == 1 &&
           c.windows > SilentWindows - SilenceMargin;
}

// A refused block can only fail; every block late leaves no block acknowledged in
// time; otherwise every late reply is waited out and the block sent again, and an
// extra acknowledgement makes the last blocks since the line was confirmed go out
// again. A device that may seem silent may fail a run that nothing refuses.
enum class Expect { Finish, Fail, Either };
inline Expect Expected(const Case& c) {
    if (c.late == Late::EveryBlock || c.refused >= 0)
        return Expect::Fail;
    return MaySeemSilent(c) ? Expect::Either : Expect::Finish;
}
inline bool MustFail(const Case& c) {
    return Expected(c) == Expect::Fail;
}

// Whether the lines of a run's end are a finish, or a failure with one of the reasons
// (one of those given, when any are) before "Download Fail !". Which reason a late link
// ends with depends on how late the machine lets the device be, so the late runs take
// any.
inline ::testing::AssertionResult EndsWell(const std::vector<std::string>& lines, bool finished,
                                           const std::vector<std::string>& given) {
    static const std::vector<std::string> reasons = {"设备已断开", "设备没有应答", "线路干扰太多"};
    if (finished) {
        if (lines == std::vector<std::string>{"Down Load Finish !"})
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "a finish shows " << lines.size() << " lines";
    }
    if (lines.size() != 2 || lines[1] != "Download Fail !")
        return ::testing::AssertionFailure() << "a failure shows " << lines.size() << " lines";
    auto among = [&](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), lines[0]) != list.end();
    };
    const bool known = given.empty()
                           ? among(reasons) || lines[0].rfind("设备拒绝了数据块 0x", 0) == 0
                           : among(given);
    if (!known)
        return ::testing::AssertionFailure() << "a failure says why wrongly: " << lines[0];
    return ::testing::AssertionSuccess();
}

// The reasons a run may give for its failure, none for any: a device whose replies
// pass each other but come within their windows refuses the last block by name, or
// is silent when it may seem so.
inline std::vector<std::string> Reason(const Case& c, const BlockLink& link) {
    if (c.late != Late::FirstBlock || c.refused < 0)
        return {};
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(c.refused) * link.blockSize);
    std::vector<std::string> reasons = {std::string("设备拒绝了数据块 ") + hex};
    if (MaySeemSilent(c))
        reasons.push_back("设备没有应答");
    return reasons;
}

// A run's status lines, as the window shows them.
inline std::string Said(const std::vector<std::string>& lines) {
    std::string said;
    for (const std::string& line : lines)
        said += vcl::GbkToUtf8(line) + "\n";
    return said;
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
    if (c.late == Late::RepeatedAck)
        device.RepeatReply(static_cast<size_t>(1 + c.at), RepeatGap(link.window, random));
    if (c.late == Late::FirstBlock) {
        device.SetCommandDelay(link.command, static_cast<unsigned>(c.each * link.window));
        device.DelayReply(1, static_cast<unsigned>(c.windows * link.window));
    }
    if (c.late == Late::UnaskedAck)
        device.UnaskedBeforeReply(static_cast<size_t>(1 + c.at),
                                  {Acknowledgement(link.command), 0x00});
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
    // finish get the wider scale, so that a busy machine does not fail them; so do the
    // runs whose replies pass each other, which must name the block refused.
    bool Arrange(const Case& c, const BlockLink& link, double wider) {
        const bool mustFail = MustFail(c);
        if (!mustFail || c.late == Late::FirstBlock) {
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
