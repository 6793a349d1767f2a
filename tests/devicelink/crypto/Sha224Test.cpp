// SHA-224 against OpenSSL's: every length around the block and padding edges, large
// inputs, and the published "abc" vector.
#include "Sha224.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <array>
#include <random>
#include <vector>

namespace {
using Digest = std::array<uint8_t, Sha224Size>;

// Digest{} starts as zeros, so bytes left unwritten would be compared as 0 and not as stray
// memory.
Digest Ours(const std::vector<uint8_t>& data) {
    Digest d{};
    Sha224(data.data(), data.size(), d.data());
    return d;
}

Digest Oracle(const std::vector<uint8_t>& data) {
    Digest d{};
    SHA224(data.data(), data.size(), d.data());
    return d;
}
} // namespace

TEST(Sha224, MatchesOpenSslForEveryLengthAndLargeInputs) {
    std::mt19937 rng(224);
    std::vector<size_t> lengths;
    // Covers the places where the padding spills into another block, such as 55 to 56 and 119 to
    // 120 bytes, and whole blocks such as 64.
    for (size_t n = 0; n <= 200; ++n)
        lengths.push_back(n);
    // 65536 + 55 leaves 55 bytes in the last block, the most that still fit with the 0x80 byte and
    // the 8-byte length.
    for (size_t n : {1000u, 4095u, 4096u, 65536u + 55, 3u << 20})
        lengths.push_back(n);
    for (size_t n : lengths) {
        std::vector<uint8_t> data(n);
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(rng());
        EXPECT_EQ(Ours(data), Oracle(data)) << n << " bytes";
    }
}

TEST(Sha224, PublishedVector) {
    const Digest expect = {0x23, 0x09, 0x7d, 0x22, 0x34, 0x05, 0xd8, 0x22, 0x86, 0x42,
                           0xa4, 0x77, 0xbd, 0xa2, 0x55, 0xb3, 0x2a, 0xad, 0xbc, 0xe4,
                           0xbd, 0xa0, 0xb3, 0xf7, 0xe3, 0x6c, 0x9d, 0xa7};
    EXPECT_EQ(Ours({'a', 'b', 'c'}), expect);
}
