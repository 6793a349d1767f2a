// The soak tool's devices: folders under the test's root, or with SOAK_USB=1 panels on
// an emulated USB bus (the runner under umockdev's preload library).
#pragma once

#include "SoakPatterns.h"
#ifdef M63_SOAK_USB
#include "UsbPanels.h"
#endif

#include <gtest/gtest.h>

namespace linksoak {

// The source for the settings; null (with a failure) when it cannot be had.
inline std::unique_ptr<DeviceSource> MakeSource(const Settings& settings, const std::string& root) {
    if (!settings.usb)
        return std::make_unique<FolderDevices>(root);
#ifdef M63_SOAK_USB
    auto panels = std::make_unique<UsbPanels>();
    if (panels->Usable())
        return panels;
    ADD_FAILURE() << "SOAK_USB needs umockdev's preload library in LD_PRELOAD (run-soak --usb)";
#else
    ADD_FAILURE() << "built without umockdev: no emulated USB bus";
#endif
    return nullptr;
}

} // namespace linksoak
