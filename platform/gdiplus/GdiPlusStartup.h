// GDI+ for the programs. Their start-up, the designer's main window and every KQBitmap
// start it and stop it again; it runs from the first start to the last stop.
#pragma once

#include "GdiPlusFlat.h"

// Starts GDI+ (version 1) for one more user; only the first user really starts it.
Gdiplus::Status StartGdiPlus();
// Ends one user's start; the last one shuts GDI+ down. Without a user, nothing happens.
void StopGdiPlus();
// The number of users started and not yet stopped.
int GdiPlusUsers();

// One user for the lifetime of the object: a program's start-up holds one.
class GdiPlusSession {
public:
    GdiPlusSession() : started_(StartGdiPlus() == Gdiplus::Ok) {}
    ~GdiPlusSession() {
        if (started_)
            StopGdiPlus();
    }
    GdiPlusSession(const GdiPlusSession&) = delete;
    GdiPlusSession& operator=(const GdiPlusSession&) = delete;

private:
    bool started_;
};
