// The body of a script tool download image, before its protection header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline void PutBigEndian(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A body of size bytes with its end and start offsets in the head and the checksum at
// 28 that the header check expects.
inline std::vector<uint8_t> ScriptBody(uint32_t size, uint32_t end, uint32_t start) {
    std::vector<uint8_t> body(size);
    for (uint32_t i = 0; i < size; ++i)
        body[i] = static_cast<uint8_t>(i * 7 + 3);
    PutBigEndian(body, 24, end);
    PutBigEndian(body, 36, start);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < size; ++i)
        if (i < 28 || i > 31)
            sum += body[i];
    PutBigEndian(body, 28, sum - 510);
    return body;
}
