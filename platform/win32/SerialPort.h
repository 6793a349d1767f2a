// The serial ports behind CreateFileA.
#pragma once

#include "WinTypes.h"

#include <optional>
#include <string>

namespace win32 {
// The device path of "COM1" to "COM8" (any case): the setting M63_COMn, by default
// /dev/ttyS(n-1). Nothing for any other name.
std::optional<std::string> SerialPortPath(const char* name);
// Opens a terminal device as a serial port, exclusively and without making it the
// controlling terminal. Anything that is not a terminal is refused.
HANDLE OpenSerialPort(const std::string& path, DWORD desiredAccess, DWORD creationDisposition);
} // namespace win32
