/*
 * Keeps the process-wide map from handle numbers to shared objects, and a last error code for each
 * thread. Lookups copy the shared pointer under the mutex, so removing a handle on one thread does
 * not destroy an object another is using. The mutex covers just the map and the counter, not the
 * reads and writes on the objects.
 */
#include "HandleTable.h"
#include "LastError.h"

#include <mutex>
#include <unordered_map>

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;

std::mutex g_handleTableMutex;
std::unordered_map<uintptr_t, std::shared_ptr<win32::KernelObject>> g_handles;
uintptr_t g_nextHandle = 0x100;
} // namespace

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD code) {
    t_lastError = code;
}

BOOL win32::KernelObject::Read(void*, DWORD, DWORD* read) {
    if (read != nullptr)
        *read = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL win32::KernelObject::Write(const void*, DWORD, DWORD* written) {
    if (written != nullptr)
        *written = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

HANDLE win32::AddHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> lock(g_handleTableMutex);
    // Numbers run 0x100, 0x104, 0x108 and are not reused, so a stale handle fails the lookup
    // instead of reaching a newer object.
    uintptr_t value = g_nextHandle;
    g_nextHandle += 4;
    g_handles.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<win32::KernelObject> win32::FindHandle(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_handleTableMutex);
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == g_handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

bool win32::RemoveHandle(HANDLE h) {
    // Declared before the lock's block so that it outlives the lock: a destructor that used the
    // handle table would otherwise deadlock on the non-recursive mutex.
    std::shared_ptr<KernelObject> gone;
    {
        std::lock_guard<std::mutex> lock(g_handleTableMutex);
        auto it = g_handles.find(reinterpret_cast<uintptr_t>(h));
        if (it == g_handles.end())
            return false;
        gone = std::move(it->second);
        g_handles.erase(it);
    }
    return true; // the object is released outside the lock
}
