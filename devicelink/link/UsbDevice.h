// Finding the device by its interface class and opening its two pipes.
#pragma once

#include "AnsiString.h"
#include "SetupApi.h"
#include "WinTypes.h"

#include <functional>
#include <string>

// {8E120C45-4968-4188-BA19-9A82361C8FA8}
extern const GUID DeviceInterfaceGuid;

// Requests go to WritePipe ("PIPE00"), replies come from ReadPipe ("PIPE01");
// INVALID_HANDLE_VALUE (-1) when closed. The pipes are open only when both are.
extern HANDLE WritePipe;
extern HANDLE ReadPipe;
bool DevicePipesOpen();
// False once the device whose pipes are open has gone: its folder no longer holds
// both pipes. The pipes are held open at both ends, so a read alone never tells.
bool DevicePipesPresent();

// An open handle on the first interface of the class that opens, or -1; path holds
// the device path of the last interface looked at.
HANDLE FindUsbDevice(const GUID& classGuid, AnsiString& path);
// An open handle on the interface, or -1. A device path too long to take a pipe name
// within MAX_PATH counts as no device.
HANDLE OpenUsbInterface(HDEVINFO deviceInfoSet, PSP_DEVICE_INTERFACE_DATA interfaceData,
                        AnsiString& path);
// True when FindUsbDevice finds a device; its handle is closed again.
bool UsbDevicePresent(const GUID& classGuid, AnsiString& path);
// An open handle on the named pipe of the device, or -1.
HANDLE OpenUsbPipe(const char* name);
// An open handle on the named pipe in the device folder given, or -1.
HANDLE OpenUsbPipeAt(const AnsiString& device, const char* name);
HANDLE OpenWritePipe();
HANDLE OpenReadPipe();
void CloseDevicePipes();
// Why the last opening of the pipes failed (GetLastError of the failed open:
// ERROR_BUSY when another download or learning session uses the device) and the
// device path it failed on (empty when no device was found).
DWORD DevicePipesOpenError();
AnsiString DevicePipesOpenDevice();
// Why the device given (as "usb:..." or as a folder) was not found (ASCII), or "".
std::string DevicePipesOpenProblem();

// How often each program tries a pipe: the designer up to 4 and then 8 more times,
// the script tool once.
enum class PipeOpenPolicy { Designer, ScriptTool };
// Closes both pipes, then opens WritePipe and ReadPipe with the policy's tries: of
// the device found, or of the device given (a device folder or path, or a USB device
// as "usb:VVVV:PPPP" or "usb:BUS:ADDRESS").
void OpenDevicePipes(PipeOpenPolicy policy, const AnsiString& device = AnsiString());
// The policy's tries with the given openers, their results kept in WritePipe and
// ReadPipe (OpenDevicePipes passes OpenWritePipe and OpenReadPipe).
void OpenDevicePipesWith(PipeOpenPolicy policy, const std::function<HANDLE()>& openWrite,
                         const std::function<HANDLE()>& openRead);
