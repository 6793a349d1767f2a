// LoadLibraryA, GetProcAddress and FreeLibrary over dlopen. A library named
// without a folder ("Zip.dll") is the plug-in lib<name>.so in the plug-in folder
// (lib/m63 beside the running program's bin/), opened by its absolute path; the
// search path is never used.
#pragma once

#include "LastError.h"
#include "WinTypes.h"

#include <string>

typedef void* HMODULE;
typedef HMODULE HINSTANCE;
typedef void (*FARPROC)();

HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

namespace win32 {
// The absolute path LoadLibraryA opens for a name: "Zip.dll" gives
// <program folder>/../lib/m63/libZip.so. Empty for a name with a folder in it.
std::string PluginPath(const std::string& fileName);
} // namespace win32
