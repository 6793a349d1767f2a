// Whole-file reads and writes of raw bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Binary mode both ways keeps every byte unchanged; a file that cannot be opened reads as empty.
inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held; its folder must already exist.
inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}
