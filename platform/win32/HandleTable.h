// The objects behind the HANDLEs that CreateFileA gives out. Each kind of object
// (device pipe, device interface; files and serial ports join the same way) derives
// from KernelObject and overrides what it supports.
#pragma once

#include "WinTypes.h"

#include <memory>

namespace win32 {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // As ReadFile and WriteFile; the base fails with ERROR_INVALID_FUNCTION.
    virtual BOOL Read(void* buffer, DWORD count, DWORD* read);
    virtual BOOL Write(const void* buffer, DWORD count, DWORD* written);
};

// A device pipe: its reads and writes wait at most its time-out (SetPipeTimeout).
class TimedPipe : public KernelObject {
public:
    virtual void SetTimeout(DWORD milliseconds) = 0;
};

// Registers an open object and returns its handle. Handles are never null, never
// INVALID_HANDLE_VALUE and never given out twice.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object behind an open handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<KernelObject> FindHandle(HANDLE h);
template <class T> std::shared_ptr<T> FindHandleOf(HANDLE h) {
    return std::dynamic_pointer_cast<T>(FindHandle(h));
}
// Forgets the handle; the object goes when the last call that uses it returns.
bool RemoveHandle(HANDLE h);

} // namespace win32
