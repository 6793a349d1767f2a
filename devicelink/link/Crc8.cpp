/*
 * Computes a one-byte checksum by one table lookup per input byte, from a 256-entry table built at
 * compile time.
 */
#include "Crc8.h"

#include <array>

namespace {
constexpr std::array<uint8_t, 256> MakeTable() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        uint8_t crc = static_cast<uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8C)
                            : static_cast<uint8_t>(crc >> 1);
        t[static_cast<size_t>(i)] = crc;
    }
    return t;
}
constexpr std::array<uint8_t, 256> kTable = MakeTable();
} // namespace

// Passing each result back in as crc checksums data piece by piece; from 0, byte 0x01 gives
// kTable[1], 0x5E.
uint8_t Crc8Step(uint8_t byte, uint8_t crc) {
    return kTable[static_cast<uint8_t>(byte ^ crc)];
}

uint8_t Crc8(const uint8_t* buffer, size_t count) {
    uint8_t crc = 0;
    for (size_t i = 0; i < count; ++i)
        crc = Crc8Step(buffer[i], crc);
    return crc;
}
