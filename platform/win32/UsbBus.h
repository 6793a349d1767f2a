// Real panels on the USB bus, through libusb. A panel is a device whose
// vendor:product id is on the panel id list; its device path is its node
// (/dev/bus/usb/BBB/DDD), "<node>\PIPE00" its interface's first endpoint (OUT) and
// "<node>\PIPE01" its second (IN), each bulk or interrupt.
#pragma once

#include "WinTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace win32 {

struct UsbId {
    uint16_t vendor = 0;
    uint16_t product = 0;
    bool operator==(const UsbId&) const = default;
};

inline constexpr const char* UsbIdsVariable = "M63_USB_IDS";
// The settings entry of the same form: this key and value of HKEY_LOCAL_MACHINE, the
// settings file the designer keeps (HKEY_CURRENT_USER is read too).
inline constexpr const char* UsbIdsSettingsKey = "\\Software\\m63";
inline constexpr const char* UsbIdsSettingsValue = "UsbIds";

// "VVVV:PPPP" entries (hex) separated by commas, blanks around them ignored;
// nothing on a malformed entry.
std::optional<std::vector<UsbId>> ParseUsbIds(const std::string& text);
// "1A2B:3C4D"
std::string UsbIdText(UsbId id);
// The panel id list: M63_USB_IDS, then the settings entry (malformed entries of
// either are ignored).
std::vector<UsbId> PanelUsbIds();
// The settings file that holds the entry, as a full path ("" without a home folder).
std::string UsbIdsSettingsFile();
// The two lines that, added to that file, put the id on the list with the ids the
// file lists already: "[Software\m63]" and "\"UsbIds\"=sz:\"...\"".
std::vector<std::string> UsbIdsSettingsLines(UsbId id);

// A device on the bus as the device set-up sees it.
struct UsbDeviceInfo {
    UsbId id;
    uint8_t bus = 0;
    uint8_t address = 0;
    std::string node;            // /dev/bus/usb/BBB/DDD
    std::string name;            // the product name the system gives, or ""
    bool vendorSpecific = false; // the device or one of its interfaces has class 0xFF
    bool listed = false;         // on the panel id list
    std::string endpointProblem; // why its endpoints do not make the two pipes, or ""
};

// The devices on the bus, in the order libusb lists them (empty without a bus).
std::vector<UsbDeviceInfo> ScanUsbDevices(const std::vector<UsbId>& panelIds);
// The device paths of the listed devices whose endpoints fit.
std::vector<std::string> UsbPanelPaths();
// A device chosen on the command line: "usb:VVVV:PPPP" (hex, four digits each) the
// first device with that id whose endpoints fit, "usb:BUS:ADDRESS" (decimal) that
// device. Its device path, or nothing with why in problem.
bool IsUsbSelector(const std::string& text);
std::optional<std::string> ResolveUsbSelector(const std::string& selector, std::string* problem);

// True for a device path of the bus (/dev/bus/usb/...).
bool IsUsbDevicePath(const std::string& path);
// The device at the path is still on the bus.
bool UsbDevicePathPresent(const std::string& path);
// "1A2B:3C4D /dev/bus/usb/001/004" for a device on the bus, else the path.
std::string DescribeUsbDevice(const std::string& path);

// CreateFileA on a device path of the bus: the interface (a presence check) or,
// with pipe 0 or 1, that pipe. Opening a pipe claims the interface (a kernel
// driver bound to it is detached meanwhile); the claim ends with the device's last
// pipe. ERROR_BUSY when another program holds the claim, ERROR_ACCESS_DENIED
// without permission, ERROR_FILE_NOT_FOUND when the device is not there.
HANDLE OpenUsbDevice(const std::string& path, int pipe, DWORD access);

} // namespace win32
