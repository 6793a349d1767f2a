// The bytes a memory stream holds, and little-endian readers over them.
#pragma once

#include "Classes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Copies the stream's whole contents, so the offsets given to the two unchecked readers count from
// its start, not from its current position.
inline std::vector<uint8_t> StreamBytes(TMemoryStream& s) {
    auto* p = static_cast<const uint8_t*>(s.Memory());
    return s.Size() == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + s.Size());
}

// Needs at + 1 < b.size(); bytes 34 12 give 0x1234.
inline uint16_t LeU16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline uint32_t LeU32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened first because 0x80 or more shifted by 24 would not fit an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
