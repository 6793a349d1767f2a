// GDI+ for the designer. The main window and every KQBitmap start it and stop it
// again; it runs from the first start to the last stop.
#pragma once

#include "gdiplus/GdiPlusFlat.h"

// Starts GDI+ (version 1) for one more user; only the first user really starts it.
Gdiplus::Status StartGdiPlus();
// Ends one user's start; the last one shuts GDI+ down. Without a user, nothing happens.
void StopGdiPlus();
// The number of users started and not yet stopped.
int GdiPlusUsers();
