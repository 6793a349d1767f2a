// Soak of the designer's download: SOAK_RUNS downloads of a 16-block image, each against
// a fresh simulated device (or emulated USB panel) with the run's pattern or the mix.
// Prints one line per run and the tally.
#include "DesignerSoak.h"
#include "LinkFixture.h"
#include "SoakSource.h"

namespace {

class DesignerSoak : public LinkTest {};

} // namespace

TEST_F(DesignerSoak, Downloads) {
    const linksoak::Settings settings = linksoak::EnvironmentSettings();
    const std::unique_ptr<linksoak::DeviceSource> source = linksoak::MakeSource(settings, root_);
    ASSERT_NE(source, nullptr);
    linksoak::SoakDesigner(*source, settings);
}
