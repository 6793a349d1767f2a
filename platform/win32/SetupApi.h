// The device set-up calls over device folders:
//   <root>/<interface class GUID>/<device>/PIPE00 and PIPE01 (FIFOs)
// <root> is $M63_USB_ROOT, else $XDG_RUNTIME_DIR/m63-usb, else /tmp/m63-usb-<uid>.
// After the folders come the panels on the USB bus (UsbBus.h), whose device path is
// their node.
// The device path of an interface is its folder; CreateFileA opens the folder as the
// device and "<device path>\PIPE00" as the pipe.
#pragma once

#include "LastError.h"
#include "WinTypes.h"

#include <string>

typedef void* HDEVINFO;

enum : DWORD {
    DIGCF_DEFAULT = 0x1,
    DIGCF_PRESENT = 0x2,
    DIGCF_ALLCLASSES = 0x4,
    DIGCF_PROFILE = 0x8,
    DIGCF_DEVICEINTERFACE = 0x10,
};

enum : DWORD {
    SPINT_ACTIVE = 0x1,
    SPINT_DEFAULT = 0x2,
    SPINT_REMOVED = 0x4,
};

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
typedef SP_DEVINFO_DATA* PSP_DEVINFO_DATA;

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};
typedef SP_DEVICE_INTERFACE_DATA* PSP_DEVICE_INTERFACE_DATA;

// The 32-bit layout: cbSize is 5, the path follows the size field.
#pragma pack(push, 1)
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    DWORD cbSize;
    CHAR DevicePath[1];
};
#pragma pack(pop)
typedef SP_DEVICE_INTERFACE_DETAIL_DATA_A* PSP_DEVICE_INTERFACE_DETAIL_DATA_A;

// INVALID_HANDLE_VALUE on bad arguments; a class without devices gives an empty set.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, PCSTR enumerator, HWND parent, DWORD flags);
// FALSE with ERROR_NO_MORE_ITEMS past the last interface.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfoData,
                                 const GUID* interfaceClassGuid, DWORD memberIndex,
                                 PSP_DEVICE_INTERFACE_DATA deviceInterfaceData);
// Without a record large enough: FALSE, ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO deviceInfoSet,
                                      PSP_DEVICE_INTERFACE_DATA deviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                      PDWORD requiredSize, PSP_DEVINFO_DATA deviceInfoData);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO deviceInfoSet);

namespace win32 {
inline constexpr const char* UsbRootVariable = "M63_USB_ROOT";
// The device root now in force (not created here).
std::string UsbDeviceRoot();
// "{8E120C45-4968-4188-BA19-9A82361C8FA8}": upper-case hex in braces.
std::string GuidText(const GUID& guid);
// <root>/<GUID text>
std::string DeviceClassFolder(const std::string& root, const GUID& guid);
// Names of the two pipes a device folder holds.
inline constexpr const char* UsbWritePipeName = "PIPE00";
inline constexpr const char* UsbReadPipeName = "PIPE01";
// True when the folder holds both pipes as FIFOs.
bool IsUsbDeviceFolder(const std::string& folder);
// Devices are looked for only below a root that is the user's own and that nobody
// else can write to.
bool IsPrivateFolder(const std::string& folder);
} // namespace win32
