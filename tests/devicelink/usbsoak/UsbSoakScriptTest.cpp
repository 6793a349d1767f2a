// The script tool's download window under seeded fates over the emulated USB panel.
#include "LinkFixture.h"
#include "ScriptSoak.h"
#include "UsbSoakSweep.h"

namespace {

class ScriptUsbSoak : public LinkTest {
protected:
    // Runs the soak's settings through the download window, keys and image in root_.
    auto Soak() {
        return [this](const linksoak::Settings& s, std::vector<linksoak::RunRecord>* records) {
            linksoak::SoakScript(root_, *panels, s, records);
        };
    }
};

TEST_F(ScriptUsbSoak, EachFaultAloneKeepsItsBounds) {
    usbsoak::SweepIsolatedFaults(Soak());
}

TEST_F(ScriptUsbSoak, ADeadPanelAfterARepeatedReplyIsReportedInTime) {
    linksoak::Settings mixed;
    mixed.mix.clean = true;
    usbsoak::SweepDeadAfterARepeatedReply(Soak(), linksoak::ScriptSoakBlocks(mixed));
}

TEST_F(ScriptUsbSoak, ARandomMixNeverFinishesFalselyAndReportsADeadPanelInTime) {
    usbsoak::SweepMix(Soak(), 3); // 96 blocks a run
}

} // namespace
