// Soak of the script tool's download: SOAK_RUNS downloads of a 32-block image through
// the download window and its worker, each against a fresh simulated device (or
// emulated USB panel) with the run's pattern or the mix.
#include "LinkFixture.h"
#include "ScriptSoak.h"
#include "SoakSource.h"

namespace {

class ScriptSoak : public LinkTest {};

} // namespace

TEST_F(ScriptSoak, Downloads) {
    const linksoak::Settings settings = linksoak::EnvironmentSettings();
    const std::unique_ptr<linksoak::DeviceSource> source = linksoak::MakeSource(settings, root_);
    ASSERT_NE(source, nullptr);
    linksoak::SoakScript(root_, *source, settings);
}
