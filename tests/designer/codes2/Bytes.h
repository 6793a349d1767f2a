// Builders of the byte fixtures the tests write.
#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

// Builds a file image byte by byte. The appending calls return the object so that they chain, and
// numbers go in low byte first: u16(0x0102) adds 02 01. put32 overwrites four bytes that must
// already be there, so a header field can be set once the rest is built.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(unsigned v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& raw(std::initializer_list<unsigned> vs) {
        for (unsigned v : vs)
            u8(v);
        return *this;
    }
    Bytes& str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // A text in a fixed field padded with NULs.
    Bytes& field(const std::string& s, size_t n) {
        // A text of n or more characters fills the field with no NUL: field("abcd", 3) gives abc.
        std::string t = s.substr(0, n);
        t.resize(n, '\0');
        return str(t);
    }
    Bytes& append(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    size_t size() const { return b.size(); }
    const uint8_t* data() const { return b.data(); }
};

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
