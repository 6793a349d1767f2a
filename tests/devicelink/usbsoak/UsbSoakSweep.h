// The seeded-fates sweep of a program's download over a panel on an emulated USB bus
// (testing/linksoak, testing/usbpanel), with the recovery bounds in reply windows: no
// false finish; one fault costs a download that finishes at most two windows over a
// clean one, beyond what the device itself held its reply back, and a lost reply at
// most four and a half: it is waited for until four windows after its request, since
// a device whose replies pass each other may still send it; a dead device is
// reported within 3.5 windows of the request it left unanswered; a panel that drops off
// the bus is reported as gone. The program skips (77) outside umockdev's preload
// library.
#pragma once

#include "SoakPatterns.h"
#include "UsbPanels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

inline linksoak::UsbPanels* panels = nullptr;

class PanelsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        panels = new linksoak::UsbPanels;
        if (!panels->Usable()) {
            std::printf("not under umockdev's preload library: skipped\n");
            std::fflush(stdout);
            std::_Exit(77);
        }
    }
    void TearDown() override {
        delete panels;
        panels = nullptr;
    }
};
inline const auto* const panelsEnvironment =
    ::testing::AddGlobalTestEnvironment(new PanelsEnvironment);

namespace usbsoak {

using linksoak::RunRecord;
using linksoak::Settings;

// Wide enough that a loaded machine under the sanitizers keeps to the bounds.
inline constexpr unsigned WindowMs = 1000;
inline constexpr double FaultWindows = 2;
inline constexpr double LostWindows = 4.5;
inline constexpr double DeadWindows = 3.5;
// The link notices pipes gone within 100 ms.
inline constexpr double GoneWindows = 0.5;

inline Settings Base() {
    Settings s;
    s.windowMs = WindowMs;
    s.usb = true;
    s.seed = 46;
    return s;
}

inline bool Dealt(const RunRecord& r, devicesim::Fate fate) {
    for (const auto& f : r.fates)
        if (f.fate == fate)
            return true;
    return false;
}

// soak(settings, records) runs the program's soak over the panels. Each fault kind
// alone on one block's reply (the block drawn from the seed and the kind), with a clean
// download before and after it: a fault's cost is counted over the slower of them, so
// that the sanitizers' work on a machine busy for a while is not taken for the fault's.
template <typename ProgramSoak> void SweepIsolatedFaults(ProgramSoak soak) {
    using devicesim::Fate;
    auto clean = [&soak](double& windows) {
        Settings s = Base();
        s.mix.clean = true;
        std::vector<RunRecord> runs;
        soak(s, &runs);
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_EQ(runs[0].verdict, "finished");
        windows = runs[0].windows;
    };
    double before = 0;
    clean(before); // also starts libusb
    clean(before);
    if (::testing::Test::HasFatalFailure())
        return;
    for (int kind = 1; kind <= devicesim::FateKinds; ++kind) {
        const Fate fate = static_cast<Fate>(kind);
        SCOPED_TRACE(devicesim::FateName(fate));
        Settings s = Base();
        s.first = static_cast<unsigned>(kind);
        s.mix.isolated = kind;
        std::vector<RunRecord> runs;
        soak(s, &runs);
        double after = 0;
        clean(after);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ(runs.size(), 1u);
        const double cleanWindows = std::max(before, after);
        before = after;
        const RunRecord& r = runs[0];
        ASSERT_EQ(r.fates.size(), 1u);
        EXPECT_EQ(r.fates[0].fate, fate);
        if (fate == Fate::Refuse) {
            EXPECT_EQ(r.verdict, "failed");
            EXPECT_EQ(r.ends, "refused");
        } else if (fate == Fate::PipesGone) {
            EXPECT_EQ(r.verdict, "failed");
            EXPECT_EQ(r.ends, "gone");
            EXPECT_LE(r.goneWindows, GoneWindows);
        } else if (fate == Fate::Dead) {
            EXPECT_EQ(r.verdict, "failed");
            EXPECT_EQ(r.ends, "silent");
            EXPECT_LE(r.deadWindows, DeadWindows);
        } else {
            EXPECT_EQ(r.verdict, "finished");
            EXPECT_LE(r.windows - cleanWindows - r.heldWindows,
                      fate == Fate::Drop ? LostWindows : FaultWindows)
                << "clean " << cleanWindows << ", held back " << r.heldWindows;
        }
    }
}

// The last block's reply comes twice and the device dies at the barrier hello after
// it, which the device reads once the copy is out: the hello's window brings only the
// copy (a block's acknowledgement, one byte shorter than the hello's reply), yet the
// dead device is reported within the bound of the hello's coming.
template <typename ProgramSoak> void SweepDeadAfterARepeatedReply(ProgramSoak soak, int blocks) {
    using devicesim::Fate;
    Settings s = Base();
    const size_t lastBlock = static_cast<size_t>(blocks); // block n is request n + 1
    s.mix.chosen = {{lastBlock, Fate::Twice}, {lastBlock + 1, Fate::Dead}};
    std::vector<RunRecord> runs;
    soak(s, &runs);
    ASSERT_EQ(runs.size(), 1u);
    const RunRecord& r = runs[0];
    ASSERT_EQ(r.fates.size(), 2u);
    EXPECT_EQ(r.fates[1].fate, Fate::Dead);
    EXPECT_EQ(r.verdict, "failed");
    EXPECT_EQ(r.ends, "silent");
    EXPECT_LE(r.deadWindows, DeadWindows);
}

// Seeded fates on every reply, one in ten faulted, until a refusal, the pipes gone or
// a dead device ends the download (or it finishes).
template <typename ProgramSoak> void SweepMix(ProgramSoak soak, unsigned runs) {
    using devicesim::Fate;
    Settings s = Base();
    s.runs = runs;
    s.mix.every = 10;
    std::vector<RunRecord> records;
    soak(s, &records);
    ASSERT_EQ(records.size(), runs);
    int faults = 0;
    for (const RunRecord& r : records) {
        SCOPED_TRACE(r.run);
        faults += static_cast<int>(r.fates.size());
        EXPECT_TRUE(r.verdict == "finished" || r.verdict == "failed") << r.verdict;
        if (Dealt(r, Fate::PipesGone)) {
            EXPECT_EQ(r.ends, "gone");
        } else if (Dealt(r, Fate::Dead)) {
            EXPECT_EQ(r.ends, "silent");
            EXPECT_LE(r.deadWindows, DeadWindows);
        }
    }
    EXPECT_GT(faults, 0);
}

} // namespace usbsoak
