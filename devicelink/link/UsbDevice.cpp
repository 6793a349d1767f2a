/*
 * Enumerates the present interfaces of one class, opens the two pipes of a device by path and
 * keeps the handles in the globals WritePipe and ReadPipe. OpenDevicePipes closes what was open,
 * chooses openers for the device found or the device given, and passes them to
 * OpenDevicePipesWith, which clears the failure record and makes the tries. OpenUsbPipe and
 * OpenUsbPipeAt fill that record when an open fails, so the reason belongs to the latest opening
 * and is lost at the next.
 */
#include "UsbDevice.h"
#include "FileApi.h"
#include "Gbk.h"
#include "UsbBus.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/stat.h>
#include <vector>

const GUID DeviceInterfaceGuid = {
    0x8E120C45, 0x4968, 0x4188, {0xBA, 0x19, 0x9A, 0x82, 0x36, 0x1C, 0x8F, 0xA8}};

HANDLE WritePipe = INVALID_HANDLE_VALUE;
HANDLE ReadPipe = INVALID_HANDLE_VALUE;

namespace {

// The longest pipe name appended to a device path.
constexpr int PipeNameLength = 6;

// The device path of the last pipe opened.
AnsiString pipeDevice;
// Why the last pipe did not open, and on which device.
DWORD openError = ERROR_SUCCESS;
AnsiString openDevice;
// Set only for a device named by the caller; it stays empty when the device was searched for.
std::string openProblem;

// Why a path named as the device is none, or "" for a device folder.
std::string DeviceFolderProblem(const std::string& folder) {
    struct stat st {};
    // ENOTDIR means that a part of the path before its end is a file, which counts as a missing
    // folder too.
    if (::stat(folder.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "no such folder" : strerrordesc_np(errno);
    if (!S_ISDIR(st.st_mode))
        return "a file, not a device folder";
    if (!win32::IsUsbDeviceFolder(folder))
        return "a folder without the device pipes PIPE00 and PIPE01";
    // A proper device folder has no problem text; why its pipes did not open is then told by
    // openError alone.
    return std::string();
}

HANDLE OpenForReadWrite(const AnsiString& path) {
    // OPEN_EXISTING makes a missing path fail instead of creating it.
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Up to tries calls of open until one gives a handle.
void TryOpen(HANDLE& pipe, const std::function<HANDLE()>& open, int tries) {
    // A pipe that is already open ends the loop before the first call, so a later round keeps the
    // handle of an earlier one.
    for (int i = 0; i < tries && pipe == INVALID_HANDLE_VALUE; ++i)
        pipe = open();
}

} // namespace

HANDLE OpenUsbInterface(HDEVINFO deviceInfoSet, PSP_DEVICE_INTERFACE_DATA interfaceData,
                        AnsiString& path) {
    DWORD needed = 0;
    // The first call passes no buffer and only asks for the size, so its result is not looked at.
    SetupDiGetDeviceInterfaceDetailA(deviceInfoSet, interfaceData, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
        return INVALID_HANDLE_VALUE;
    std::vector<char> record(needed);
    auto detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(record.data());
    // cbSize is the size of the fixed structure, not of the buffer; the call rejects other values.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(deviceInfoSet, interfaceData, detail, needed, nullptr,
                                          nullptr))
        return INVALID_HANDLE_VALUE;
    const char* devicePath =
        record.data() + offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    // The path is handed out before the length test and the open, so the caller sees it even when
    // this interface is passed over.
    path = AnsiString(devicePath, static_cast<int>(strnlen(devicePath, needed)));
    // The path, "\" and a pipe name must fit in MAX_PATH with the closing zero.
    if (path.Length() + 1 + PipeNameLength >= MAX_PATH)
        return INVALID_HANDLE_VALUE;
    // With MAX_PATH at 260, a device path of 252 characters still gets here (252 + 1 + 6 = 259),
    // one of 253 does not.
    return OpenForReadWrite(path);
}

HANDLE FindUsbDevice(const GUID& classGuid, AnsiString& path) {
    HDEVINFO info =
        SetupDiGetClassDevsA(&classGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (info == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    HANDLE device = INVALID_HANDLE_VALUE;
    // The bound only keeps the loop finite. It ends at the first interface that opens or at the
    // end of the list; another enumeration error just moves on to the next index.
    for (DWORD index = 0; index < 0x7FFFFFFF; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (SetupDiEnumDeviceInterfaces(info, nullptr, &classGuid, index, &data)) {
            device = OpenUsbInterface(info, &data, path);
            if (device != INVALID_HANDLE_VALUE)
                break;
        } else if (GetLastError() == ERROR_NO_MORE_ITEMS) {
            break;
        }
    }
    // Both ways out of the loop come through here, so the list is freed whether or not a device
    // opened.
    SetupDiDestroyDeviceInfoList(info);
    return device;
}

bool UsbDevicePresent(const GUID& classGuid, AnsiString& path) {
    HANDLE device = FindUsbDevice(classGuid, path);
    if (device == INVALID_HANDLE_VALUE)
        return false;
    // The handle only showed that the interface opens; the pipes are opened by path with handles
    // of their own.
    CloseHandle(device);
    return true;
}

HANDLE OpenUsbPipe(const char* name) {
    AnsiString device;
    // The search runs again at each call, so a device plugged in between two tries is still found.
    if (!UsbDevicePresent(DeviceInterfaceGuid, device)) {
        // No pipe was tried here, so the error is set by hand; the empty device tells this case
        // from a pipe that refused to open.
        openError = ERROR_FILE_NOT_FOUND;
        openDevice = AnsiString();
        return INVALID_HANDLE_VALUE;
    }
    return OpenUsbPipeAt(device, name);
}

HANDLE OpenUsbPipeAt(const AnsiString& device, const char* name) {
    const HANDLE pipe = OpenForReadWrite(device + "\\" + name);
    if (pipe != INVALID_HANDLE_VALUE) {
        pipeDevice = device;
    } else {
        // Read at once, before another call can replace the error. A success leaves openError
        // alone, so it has a meaning only while the pipes are not open.
        openError = GetLastError();
        openDevice = device;
    }
    return pipe;
}

HANDLE OpenWritePipe() {
    return OpenUsbPipe("PIPE00");
}

HANDLE OpenReadPipe() {
    return OpenUsbPipe("PIPE01");
}

bool DevicePipesOpen() {
    return WritePipe != INVALID_HANDLE_VALUE && ReadPipe != INVALID_HANDLE_VALUE;
}

bool DevicePipesPresent() {
    // Without a path there is nothing to look up, and the device counts as present.
    if (pipeDevice.IsEmpty())
        return true;
    const std::string native = vcl::NativePath(pipeDevice);
    return win32::IsUsbDevicePath(native) ? win32::UsbDevicePathPresent(native)
                                          : win32::IsUsbDeviceFolder(native);
}

void CloseDevicePipes() {
    // Works with both, one or no pipe open: each handle is closed once and then marked as closed.
    if (WritePipe != INVALID_HANDLE_VALUE) {
        CloseHandle(WritePipe);
        WritePipe = INVALID_HANDLE_VALUE;
    }
    if (ReadPipe != INVALID_HANDLE_VALUE) {
        CloseHandle(ReadPipe);
        ReadPipe = INVALID_HANDLE_VALUE;
    }
}

DWORD DevicePipesOpenError() {
    return openError;
}

AnsiString DevicePipesOpenDevice() {
    return openDevice;
}

std::string DevicePipesOpenProblem() {
    return openProblem;
}

void OpenDevicePipesWith(PipeOpenPolicy policy, const std::function<HANDLE()>& openWrite,
                         const std::function<HANDLE()>& openRead) {
    pipeDevice = AnsiString();
    openError = ERROR_SUCCESS;
    openDevice = AnsiString();
    openProblem.clear();
    if (policy == PipeOpenPolicy::ScriptTool) {
        TryOpen(WritePipe, openWrite, 1);
        TryOpen(ReadPipe, openRead, 1);
        return;
    }
    // The second round gives the write pipe another chance after the read pipe's tries. A pipe
    // that never opens is tried 12 times, one that opened is left alone.
    TryOpen(WritePipe, openWrite, 4);
    TryOpen(ReadPipe, openRead, 4);
    TryOpen(WritePipe, openWrite, 8);
    TryOpen(ReadPipe, openRead, 8);
}

void OpenDevicePipes(PipeOpenPolicy policy, const AnsiString& device) {
    // TryOpen skips a pipe that holds a handle, so without this the former device would stay in
    // use.
    CloseDevicePipes();
    if (device.IsEmpty()) {
        OpenDevicePipesWith(policy, OpenWritePipe, OpenReadPipe);
        return;
    }
    AnsiString path = device;
    std::string problem;
    if (win32::IsUsbSelector(device.c_str())) {
        std::optional<std::string> node = win32::ResolveUsbSelector(device.c_str(), &problem);
        if (!node) {
            // Openers that give nothing leave both pipes closed but still clear the old failure
            // record. The new one must be filled in afterwards, or the clearing would wipe it.
            OpenDevicePipesWith(
                policy, [] { return INVALID_HANDLE_VALUE; }, [] { return INVALID_HANDLE_VALUE; });
            openError = ERROR_FILE_NOT_FOUND;
            openDevice = device;
            openProblem = problem;
            return;
        }
        path = vcl::FromNativePath(*node);
    }
    OpenDevicePipesWith(
        policy, [&] { return OpenUsbPipeAt(path, win32::UsbWritePipeName); },
        [&] { return OpenUsbPipeAt(path, win32::UsbReadPipeName); });
    const std::string native = vcl::NativePath(path);
    if (!DevicePipesOpen() && !win32::IsUsbDevicePath(native))
        openProblem = DeviceFolderProblem(native);
}
