// A memory stream written in small pieces, appended, overwritten and extended past
// its end holds exactly the bytes written, however its room grew.
#include "Classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace memory_stream_growth_test {

std::vector<uint8_t> Content(TMemoryStream& s) {
    const auto* p = static_cast<const uint8_t*>(s.Memory());
    return p == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + s.Size());
}

TEST(MemoryStreamGrowth, PiecesOfEverySizeAppendInOrder) {
    TMemoryStream s;
    std::vector<uint8_t> expected;
    uint8_t next = 0;
    for (int piece : {1, 1, 2, 3, 255, 256, 257, 1, 4096, 7, 70000, 1, 2}) {
        std::vector<uint8_t> bytes(static_cast<size_t>(piece));
        for (uint8_t& b : bytes)
            b = next++;
        s.WriteBuffer(bytes.data(), piece);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        ASSERT_EQ(s.Position(), static_cast<int64_t>(expected.size()));
    }
    EXPECT_EQ(Content(s), expected);
}

TEST(MemoryStreamGrowth, OverwritesGapsAndItsOwnBytes) {
    TMemoryStream s;
    const uint8_t head[] = {1, 2, 3, 4, 5, 6};
    s.WriteBuffer(head, 6);
    // Over the end: the first two bytes overwrite, the rest extend.
    s.Seek(4, soBeginning);
    const uint8_t over[] = {9, 9, 9, 9};
    s.WriteBuffer(over, 4);
    // Past the end: zeros fill the gap.
    s.Seek(3, soEnd);
    const uint8_t tail[] = {7};
    s.WriteBuffer(tail, 1);
    EXPECT_EQ(Content(s), (std::vector<uint8_t>{1, 2, 3, 4, 9, 9, 9, 9, 0, 0, 0, 7}));
    // Its own bytes appended to itself, whether or not its room has to grow.
    for (int round = 0; round < 6; ++round) {
        const std::vector<uint8_t> before = Content(s);
        s.Seek(0, soEnd);
        s.WriteBuffer(s.Memory(), static_cast<int>(s.Size()));
        std::vector<uint8_t> doubled = before;
        doubled.insert(doubled.end(), before.begin(), before.end());
        ASSERT_EQ(Content(s), doubled);
    }
    s.Clear();
    EXPECT_EQ(s.Size(), 0);
    s.WriteBuffer(tail, 1);
    EXPECT_EQ(Content(s), (std::vector<uint8_t>{7}));
}

// Room made beforehand keeps the size and the content, and writes within it leave the
// content where it is.
TEST(MemoryStreamGrowth, CapacityKeepsContentAndTakesWritesInPlace) {
    TMemoryStream s;
    const uint8_t head[] = {1, 2, 3};
    s.WriteBuffer(head, 3);
    s.SetCapacity(1 << 16);
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(Content(s), (std::vector<uint8_t>{1, 2, 3}));
    const void* where = s.Memory();
    std::vector<uint8_t> expected(head, head + 3);
    for (int i = 0; i < 255; ++i) {
        std::vector<uint8_t> piece(256, static_cast<uint8_t>(i));
        s.WriteBuffer(piece.data(), 256);
        expected.insert(expected.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(s.Memory(), where);
    EXPECT_EQ(Content(s), expected);
    // Less room than held changes nothing; more than a stream holds is refused.
    s.SetCapacity(1);
    EXPECT_EQ(Content(s), expected);
    EXPECT_THROW(s.SetCapacity(int64_t{1} << 31), EStreamError);
    EXPECT_EQ(Content(s), expected);
}

} // namespace memory_stream_growth_test
