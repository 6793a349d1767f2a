// Compiled on its own (no unity batch, no precompiled header): the large-file and
// fortify macros would rename the open functions defined here.
#undef _FILE_OFFSET_BITS
#undef _FORTIFY_SOURCE

#include "DeniedNode.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

// bus << 8 | address of the denied node, 0 for none.
std::atomic<unsigned> denied{0};
// Grows by one per refused opening and is not reset when a Denial ends, so a caller compares the
// values before and after a step.
std::atomic<int> refusals{0};

// The wrappers below ask this before they pass a call on. On true errno is already set, and they
// only have to return -1.
bool Refused(const char* path, int flags) {
    const unsigned node = denied.load();
    // O_RDONLY is 0, so the access bits are masked out first; otherwise O_RDONLY | O_CLOEXEC would
    // not count as reading. A null path is left to the next definition, because sscanf could not
    // read it.
    if (node == 0 || path == nullptr || (flags & O_ACCMODE) == O_RDONLY)
        return false;
    unsigned bus = 0, address = 0;
    char end = 0;
    // The %c catches anything after the address: "/dev/bus/usb/001/002" converts two fields and
    // gives 1 << 8 | 2 = 258, while "/dev/bus/usb/001/0021" converts a third, the "1", and is not
    // refused.
    if (std::sscanf(path, "/dev/bus/usb/%3u/%3u%c", &bus, &address, &end) != 2 ||
        (bus << 8 | address) != node)
        return false;
    refusals.fetch_add(1);
    // Set last, so that nothing between here and the caller's return of -1 can change it.
    errno = EACCES;
    return true;
}

// Tells whether the caller passed a mode at all; reading one that was not passed is undefined.
// O_TMPFILE includes the bit of O_DIRECTORY, so its whole value is compared, or opening a plain
// directory would seem to carry a mode.
bool TakesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// RTLD_NEXT starts the search after the object holding this code, so a wrapper finds the following
// definition and not itself.
template <class F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);
using Open2Function = int (*)(const char*, int);

} // namespace

// There is one slot for the whole process: a second Denial replaces the first one's node, and
// whichever ends first clears it. Keep their lifetimes apart.
deniednode::Denial::Denial(uint8_t bus, uint8_t address) {
    denied.store(unsigned(bus) << 8 | address);
}

deniednode::Denial::~Denial() {
    denied.store(0);
}

int deniednode::Refusals() {
    return refusals.load();
}

// The next definition is looked up once, on the first call that is not refused. The mode is passed
// on even when the caller gave none; it is then 0, and the flags tell the callee not to read it.
#define M63_DENYING_OPEN(name)                                                                     \
    extern "C" int name(const char* path, int flags, ...) {                                        \
        mode_t mode = 0;                                                                           \
        if (TakesMode(flags)) {                                                                    \
            va_list args;                                                                          \
            va_start(args, flags);                                                                 \
            mode = static_cast<mode_t>(va_arg(args, int));                                         \
            va_end(args);                                                                          \
        }                                                                                          \
        if (Refused(path, flags))                                                                  \
            return -1;                                                                             \
        static const OpenFunction next = Next<OpenFunction>(#name);                                \
        return next(path, flags, mode);                                                            \
    }
// The directory plays no part in the refusal: with an absolute path openat ignores it, and a
// relative path to the node does not match and goes on.
#define M63_DENYING_OPENAT(name)                                                                   \
    extern "C" int name(int directory, const char* path, int flags, ...) {                         \
        mode_t mode = 0;                                                                           \
        if (TakesMode(flags)) {                                                                    \
            va_list args;                                                                          \
            va_start(args, flags);                                                                 \
            mode = static_cast<mode_t>(va_arg(args, int));                                         \
            va_end(args);                                                                          \
        }                                                                                          \
        if (Refused(path, flags))                                                                  \
            return -1;                                                                             \
        static const OpenAtFunction next = Next<OpenAtFunction>(#name);                            \
        return next(directory, path, flags, mode);                                                 \
    }
// What _FORTIFY_SOURCE builds (libusb among them) call for open(path, flags).
#define M63_DENYING_OPEN2(name)                                                                    \
    extern "C" int name(const char* path, int flags) {                                             \
        if (Refused(path, flags))                                                                  \
            return -1;                                                                             \
        static const Open2Function next = Next<Open2Function>(#name);                              \
        return next(path, flags);                                                                  \
    }

// A library calls whichever of these names its build settings chose, so the plain, 64-bit and
// fortified forms are all defined; a form left out would open the denied node.
M63_DENYING_OPEN(open)
M63_DENYING_OPEN(open64)
M63_DENYING_OPENAT(openat)
M63_DENYING_OPENAT(openat64)
M63_DENYING_OPEN2(__open_2)
M63_DENYING_OPEN2(__open64_2)
