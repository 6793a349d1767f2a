// The serial ports behind CreateFileA.
#pragma once

#include "WinTypes.h"

#include <optional>
#include <string>

#include <vector>

namespace win32 {
// The machine's serial ports in a stable order: USB serial adapters first (the links
// of /dev/serial/by-id by name, then the /dev/ttyUSB* and /dev/ttyACM* they do not
// name, by number), then the on-board /dev/ttyS* ports that have a UART.
std::vector<std::string> MachineSerialPorts();
// The folders that stand for /dev and /sys (tests point them at a private folder).
void SetSerialPortRoots(const std::string& dev, const std::string& sys);
// The device path of "COM1" to "COM8" (any case): the setting M63_COMn, else the n-th
// of the machine's serial ports ("" when it has fewer). Nothing for any other name.
std::optional<std::string> SerialPortPath(const char* name);
// Opens a terminal device as a serial port, exclusively and without making it the
// controlling terminal. Anything that is not a terminal is refused; a port another
// program uses fails with ERROR_BUSY, one the user may not open with
// ERROR_ACCESS_DENIED.
HANDLE OpenSerialPort(const std::string& path, DWORD desiredAccess, DWORD creationDisposition);
} // namespace win32
