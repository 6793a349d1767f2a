// The calling thread's last error code.
#pragma once

#include "WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD code);
