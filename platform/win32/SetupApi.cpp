/*
 * Answers the Win32 device set-up calls from device folders and USB nodes. Opening a class takes
 * one snapshot of the device paths into a heap object, and the address of that object, registered
 * in a global list under a mutex, is the handle. Enumeration leaves the member index plus 1 in the
 * caller's record, and the detail call uses that number to fetch the path, so a record must go
 * back with the set that filled it. Destroying the set ends the handle.
 */
#include "SetupApi.h"
#include "UsbBus.h"
#include "../vcl/Gbk.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct DeviceInfoSet {
    GUID classGuid;
    std::vector<AnsiString> paths; // device paths in enumeration order
};

std::mutex g_setupApiMutex;
std::set<DeviceInfoSet*> g_sets;

bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Compares addresses and does not look inside the handle, so null or a handle that is not in the
// list gives nullptr.
DeviceInfoSet* FindSet(HDEVINFO h) {
    std::lock_guard<std::mutex> lock(g_setupApiMutex);
    auto it = g_sets.find(static_cast<DeviceInfoSet*>(h));
    return it == g_sets.end() ? nullptr : *it;
}

// lstat does not follow links, so a link that points to a FIFO does not count as one.
bool IsFifo(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Sub-folders of a folder (no links, no hidden names), sorted by name.
std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        struct stat st;
        std::string path = folder + "/" + e->d_name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::string win32::UsbDeviceRoot() {
    const char* root = std::getenv(UsbRootVariable);
    if (root != nullptr && *root != '\0')
        return root;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0')
        return std::string(runtime) + "/m63-usb";
    return "/tmp/m63-usb-" + std::to_string(::geteuid());
}

std::string win32::GuidText(const GUID& g) {
    // 32 hex digits, four dashes, two braces and the terminator take 39 of the 40 bytes.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::string win32::DeviceClassFolder(const std::string& root, const GUID& guid) {
    return root + "/" + GuidText(guid);
}

bool win32::IsUsbDeviceFolder(const std::string& folder) {
    return IsFifo(folder + "/" + UsbWritePipeName) && IsFifo(folder + "/" + UsbReadPipeName);
}

// stat follows links, so a linked root is judged by its target. A folder of the effective user
// with mode 0755 passes; 0775 fails on the group write bit.
bool win32::IsPrivateFolder(const std::string& folder) {
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, PCSTR, HWND, DWORD flags) {
    if (classGuid == nullptr || (flags & DIGCF_DEVICEINTERFACE) == 0 ||
        (flags & DIGCF_ALLCLASSES) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto set = new DeviceInfoSet{*classGuid, {}};
    std::string root = win32::UsbDeviceRoot();
    // A root that is missing or fails this test does not fail the call. Its folders are skipped
    // and the USB panels are still added.
    if (win32::IsPrivateFolder(root)) {
        std::string classFolder = win32::DeviceClassFolder(root, *classGuid);
        for (const std::string& name : SubFolders(classFolder)) {
            std::string folder = classFolder + "/" + name;
            // Without DIGCF_PRESENT a folder is listed even when its pipes are missing.
            if ((flags & DIGCF_PRESENT) != 0 && !win32::IsUsbDeviceFolder(folder))
                continue;
            // A name that does not survive the trip through GBK would open something else.
            AnsiString path = vcl::FromNativePath(folder);
            if (vcl::NativePath(path) == folder)
                set->paths.push_back(path);
        }
    }
    // Then the panels on the USB bus.
    for (const std::string& node : win32::UsbPanelPaths())
        set->paths.push_back(vcl::FromNativePath(node));
    // Other threads can find the set only from here on, so filling it above needs no lock.
    std::lock_guard<std::mutex> lock(g_setupApiMutex);
    g_sets.insert(set);
    return set;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA,
                                 const GUID* interfaceClassGuid, DWORD memberIndex,
                                 PSP_DEVICE_INTERFACE_DATA data) {
    DeviceInfoSet* set = FindSet(deviceInfoSet);
    if (set == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (interfaceClassGuid == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // A class other than the set's own ends the enumeration in the same way as an index past the
    // end.
    if (!SameGuid(*interfaceClassGuid, set->classGuid) || memberIndex >= set->paths.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->InterfaceClassGuid = set->classGuid;
    data->Flags = SPINT_ACTIVE;
    // Adding 1 keeps 0 free for a record that was not filled: the first device gives 1, and the
    // detail call then reads paths[0].
    data->Reserved = static_cast<ULONG_PTR>(memberIndex) + 1;
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO deviceInfoSet, PSP_DEVICE_INTERFACE_DATA data,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                      PDWORD requiredSize, PSP_DEVINFO_DATA) {
    DeviceInfoSet* set = FindSet(deviceInfoSet);
    if (set == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (data == nullptr || data->Reserved == 0 || data->Reserved > set->paths.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const AnsiString& path = set->paths[data->Reserved - 1];
    // The path starts right after the 4-byte size field, so a path of 20 bytes needs 4 + 20 + 1 =
    // 25. A caller can pass a null record and size 0 to learn this number, then call again with a
    // buffer that large.
    size_t needed = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.Length() + 1;
    if (requiredSize != nullptr)
        *requiredSize = static_cast<DWORD>(needed);
    if (detail == nullptr || detailSize < needed) {
        SetLastError(detail == nullptr && detailSize != 0 ? ERROR_INVALID_USER_BUFFER
                                                          : ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // cbSize holds the fixed size of the record, 5 in this layout, and not the size of the
    // caller's buffer.
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    char* out =
        reinterpret_cast<char*>(detail) + offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    std::memcpy(out, path.c_str(), static_cast<size_t>(path.Length()) + 1);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO deviceInfoSet) {
    // Taking the set out of the list under the lock means that of two threads destroying the same
    // handle only one deletes it; the other gets ERROR_INVALID_HANDLE.
    DeviceInfoSet* set = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_setupApiMutex);
        auto it = g_sets.find(static_cast<DeviceInfoSet*>(deviceInfoSet));
        if (it != g_sets.end()) {
            set = *it;
            g_sets.erase(it);
        }
    }
    if (set == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete set;
    return TRUE;
}
