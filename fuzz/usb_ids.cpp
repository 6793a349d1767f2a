// The panel id list as the environment or the settings give it: a list that parses
// gives the same ids when written out and parsed again.
#include "FuzzSupport.h"

#include "UsbBus.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::vector<win32::UsbId>> ids = win32::ParseUsbIds(text);
    if (!ids)
        return 0;
    std::string again;
    for (const win32::UsbId& id : *ids)
        again += (again.empty() ? "" : ",") + win32::UsbIdText(id);
    if (win32::ParseUsbIds(again) != ids)
        std::abort();
    return 0;
}
