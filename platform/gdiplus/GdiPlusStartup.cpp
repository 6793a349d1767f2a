/*
 * Counts the users of GDI+ under one mutex, so that the library starts for the first of them and
 * shuts down after the last.
 */
#include "GdiPlusStartup.h"

#include <mutex>

namespace {

std::mutex g_lock;
ULONG_PTR g_token = 0;
int g_users = 0;

} // namespace

Gdiplus::Status StartGdiPlus() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_users == 0) {
        Gdiplus::GdiplusStartupInput input; // version 1, no debug callback, nothing suppressed
        Gdiplus::Status status = Gdiplus::GdiplusStartup(&g_token, &input, nullptr);
        if (status != Gdiplus::Ok)
            return status;
    }
    // Reached only with GDI+ running: a failed start leaves the count at 0, and the next caller
    // tries again.
    ++g_users;
    return Gdiplus::Ok;
}

void StopGdiPlus() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_users == 0)
        return;
    if (--g_users == 0) {
        Gdiplus::GdiplusShutdown(g_token);
        g_token = 0;
    }
}

int GdiPlusUsers() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_users;
}
