// A USB device node the test program may not open for writing, as for a user the
// node's mode (0664 root) leaves out when no udev rule gives access: the program's
// own open functions come before those of the preloaded libraries (the sanitizer
// runtime, umockdev's) and fail such an opening with EACCES, as the kernel does;
// every other opening goes on to the next definition unchanged.
#pragma once

#include <cstdint>

namespace deniednode {

// While it lives, /dev/bus/usb/BBB/DDD of the bus and address opens only for reading.
class Denial {
public:
    Denial(uint8_t bus, uint8_t address);
    ~Denial();
    Denial(const Denial&) = delete;
    Denial& operator=(const Denial&) = delete;
};

// How many openings were refused since the program started.
int Refusals();

} // namespace deniednode
