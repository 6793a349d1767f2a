// CreateFileA, ReadFile, WriteFile and CloseHandle over the objects of HandleTable.h.
// Opened so far: the pipes of a USB device (FIFOs, see SetupApi.h), the device
// interface itself (its folder) and serial ports (CommApi.h).
#pragma once

#include "LastError.h"
#include "WinTypes.h"

// A device pipe claims its device: while a pipe of it is open in this process, opening
// one in another process fails with ERROR_BUSY.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// On a device pipe: waits up to the pipe's time-out for data, then returns what is
// there (at most count bytes). Nothing within the time-out: FALSE, ERROR_SEM_TIMEOUT.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
// On a device pipe: writes what fits, waiting up to the pipe's time-out for room.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
BOOL CloseHandle(HANDLE object);

// The time-out of reads and writes on a device pipe, in milliseconds: INFINITE (the
// default of a new handle) waits for ever, 0 takes only what is there at once.
BOOL SetPipeTimeout(HANDLE pipe, DWORD milliseconds);
