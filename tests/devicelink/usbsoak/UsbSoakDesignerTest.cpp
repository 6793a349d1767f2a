// The designer's download under seeded fates over the emulated USB panel.
#include "DesignerSoak.h"
#include "LinkFixture.h"
#include "UsbSoakSweep.h"

namespace {

class DesignerUsbSoak : public LinkTest {
protected:
    // Static, so the sweeps can take it as a plain function; panels is already set by the global
    // environment when a test runs.
    static void Soak(const linksoak::Settings& s, std::vector<linksoak::RunRecord>* records) {
        linksoak::SoakDesigner(*panels, s, records);
    }
};

TEST_F(DesignerUsbSoak, EachFaultAloneKeepsItsBounds) {
    usbsoak::SweepIsolatedFaults(Soak);
}

TEST_F(DesignerUsbSoak, ADeadPanelAfterARepeatedReplyIsReportedInTime) {
    // The block count places the faults: Twice at that index, Dead at the next.
    usbsoak::SweepDeadAfterARepeatedReply(Soak, linksoak::DesignerSoakBlocks);
}

TEST_F(DesignerUsbSoak, ARandomMixNeverFinishesFalselyAndReportsADeadPanelInTime) {
    usbsoak::SweepMix(Soak, 6);
}

} // namespace
