/*
 * Maps the Win32 library calls onto dlopen, dlsym and dlclose. A requested name is first turned
 * into one absolute path under the plug-in folder, and a name that gives no path fails before
 * dlopen runs. Failed loads and lookups set the thread's last error. The module handle is the
 * dlopen handle itself, so it goes straight into the symbol lookup and the release.
 */
#include "LibraryLoader.h"

#include <dlfcn.h>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace {
constexpr DWORD ErrorModNotFound = 126;
constexpr DWORD ErrorProcNotFound = 127;

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}
} // namespace

std::string win32::PluginPath(const std::string& fileName) {
    if (fileName.empty() || fileName.find_first_of("/\\") != std::string::npos || fileName == "." ||
        fileName == "..")
        return std::string();
    std::string base = fileName;
    // The size test leaves a bare ".dll" whole: "Zip.DLL" becomes "Zip", while ".dll" stays and
    // gives lib.dll.so.
    if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".dll") == 0)
        base.resize(base.size() - 4);
    std::filesystem::path folder = ProgramFolder();
    if (folder.empty() || base.empty())
        return std::string();
    return (folder / M63_PLUGIN_FOLDER / ("lib" + base + ".so")).lexically_normal().string();
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    std::string path = win32::PluginPath(fileName != nullptr ? fileName : "");
    if (path.empty()) {
        SetLastError(ErrorModNotFound);
        return nullptr;
    }
    // RTLD_NOW makes a plug-in with unresolved functions fail here instead of at a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        SetLastError(ErrorModNotFound);
    return handle;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (module == nullptr || procName == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = dlsym(module, procName);
    if (symbol == nullptr) {
        SetLastError(ErrorProcNotFound);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return dlclose(module) == 0 ? TRUE : FALSE;
}
