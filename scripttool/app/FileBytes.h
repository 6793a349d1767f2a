// The little-endian fields of the script tool's files, and the warning box and
// texts their readers and writers show.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

namespace filebytes {

inline const char* const Warning = "系统警告";
inline const char* const ReadError = "文件读操作错误，请检查文件的正确性";

// The text in a box captioned Warning, with OK.
void Box(const char* text);

// The stream's bytes from its position to its end, read in one piece.
void ReadToEnd(std::istream& in, std::vector<uint8_t>& data);

inline void Put16(uint8_t* p, unsigned v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

inline unsigned Get16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

inline uint32_t Get32(const uint8_t* p) {
    return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16);
}

} // namespace filebytes
