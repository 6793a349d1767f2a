// The byte vector stream reads, writes, seeks and sizes as a memory stream does; records
// are written straight into it.
#include "ObjectRecords.h"

#include "Classes.h"
#include "StreamBytes.h"
#include "SysUtils.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Compares records::ByteVectorStream with TMemoryStream by running one script of steps on both and
// matching the returned text, the position and the content after every step. A step gives its
// result as text, so that counts, positions and bytes read can all be compared in the same way.
// The other tests cover what the script leaves out: writing from the stream's own storage, the
// size limit, and records written through nested RecordSink objects.
struct Step {
    const char* Name;
    std::function<std::string(TStream&)> Run; // what the step returns, as text
};

std::string WriteText(TStream& s, const std::string& text) {
    return std::to_string(s.Write(text.data(), static_cast<int>(text.size())));
}

// Gives the count and the bytes read, such as "2:cd". A negative count reaches Read unchanged;
// only the buffer size and the text length are held at zero or more.
std::string ReadCount(TStream& s, int count) {
    std::string buffer(static_cast<size_t>(std::max(count, 0)), '\0');
    const int n = s.Read(buffer.data(), count);
    return std::to_string(n) + ":" + buffer.substr(0, static_cast<size_t>(std::max(n, 0)));
}

// The steps run in this order on one stream, and a step starts from the content and position the
// last one left. After "abcdef" the position is 6, seeking back by 4 gives 2, reading two bytes
// gives "cd", and "XY" then replaces "ef". Adding or moving a step changes what the later ones
// exercise.
const std::vector<Step> kSteps = {
    {"append", [](TStream& s) { return WriteText(s, "abcdef"); }},
    {"read at the end", [](TStream& s) { return ReadCount(s, 4); }},
    {"seek back", [](TStream& s) { return std::to_string(s.Seek(-4, soCurrent)); }},
    {"read within", [](TStream& s) { return ReadCount(s, 2); }},
    {"overwrite within", [](TStream& s) { return WriteText(s, "XY"); }},
    {"overwrite across the end", [](TStream& s) { return WriteText(s, "1234"); }},
    {"seek past the end", [](TStream& s) { return std::to_string(s.Seek(3, soEnd)); }},
    {"read past the end", [](TStream& s) { return ReadCount(s, 5); }},
    {"write past the end fills with zeros", [](TStream& s) { return WriteText(s, "Z"); }},
    {"seek before the start", [](TStream& s) { return std::to_string(s.Seek(-100, soBeginning)); }},
    {"write before the start", [](TStream& s) { return WriteText(s, "q"); }},
    {"read before the start", [](TStream& s) { return ReadCount(s, 3); }},
    {"seek by an unknown origin", [](TStream& s) { return std::to_string(s.Seek(5, 7)); }},
    {"nothing", [](TStream& s) { return WriteText(s, "") + ReadCount(s, 0) + ReadCount(s, -1); }},
    {"shrink below the position",
     [](TStream& s) {
         // Puts the position at the end first, so that the new size of 5 falls below it.
         s.Seek(0, soEnd);
         s.SetSize(5);
         return std::to_string(s.Position()) + "/" + std::to_string(s.Size());
     }},
    {"grow with zeros",
     [](TStream& s) {
         s.SetSize(9);
         return std::to_string(s.Position()) + "/" + std::to_string(s.Size());
     }},
    {"negative size empties",
     [](TStream& s) {
         s.SetSize(-3);
         return std::to_string(s.Position()) + "/" + std::to_string(s.Size());
     }},
    {"append again", [](TStream& s) { return WriteText(s, "0123456789abcdef"); }},
};

// The content, written out by the stream's own reads.
Bytes Content(TStream& s) {
    // The position is saved and put back, because the next step continues from it.
    const int64_t at = s.Position();
    Bytes b(static_cast<size_t>(s.Size()));
    s.Seek(0, soBeginning);
    if (!b.empty())
        EXPECT_EQ(s.Read(b.data(), static_cast<int>(b.size())), static_cast<int>(b.size()));
    s.Seek(at, soBeginning);
    return b;
}

TEST(ByteVectorStream, EveryStepGivesWhatAMemoryStreamGives) {
    TMemoryStream memory;
    Bytes bytes;
    records::ByteVectorStream vector(bytes);
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.Name);
        EXPECT_EQ(step.Run(vector), step.Run(memory));
        EXPECT_EQ(vector.Position(), memory.Position());
        EXPECT_EQ(bytes, StreamBytes(memory));
        // The vector is compared directly above; here the same bytes must also come back through
        // Seek and Read.
        EXPECT_EQ(Content(vector), bytes);
    }
}

// Bytes taken from the stream's own content stay right when the write moves it.
TEST(ByteVectorStream, WritingItsOwnBytesWhileGrowingCopiesThemFirst) {
    Bytes bytes;
    records::ByteVectorStream s(bytes);
    Bytes expected;
    for (int i = 0; i < 64; ++i)
        expected.push_back(static_cast<uint8_t>(i * 7));
    ASSERT_EQ(s.Write(expected.data(), 64), 64);
    // Asks for the spare room to be given up, so that the next write has to move the storage its
    // source pointer refers to.
    bytes.shrink_to_fit();
    expected.insert(expected.end(), expected.begin(), expected.end());
    ASSERT_EQ(s.Write(bytes.data(), 64), 64);
    EXPECT_EQ(bytes, expected);
    // Within the room, over itself.
    s.SetCapacity(1000);
    EXPECT_EQ(bytes.capacity(), 1000u);
    ASSERT_EQ(s.Seek(10, soBeginning), 10);
    // Source bytes 0 to 99 overlap target bytes 10 to 109, and no growth is needed. A plain
    // forward copy would overwrite bytes 10 onwards before reading them and repeat the first ten.
    ASSERT_EQ(s.Write(bytes.data(), 100), 100);
    Bytes shifted = expected;
    // Built from the untouched expected vector: bytes 0 to 9 and 110 to 127 keep their values.
    std::copy(expected.begin(), expected.begin() + 100, shifted.begin() + 10);
    EXPECT_EQ(bytes, shifted);
}

TEST(ByteVectorStream, SizesPastTwoGigabytesAreRefusedAsAMemoryStreamRefusesThem) {
    Bytes bytes;
    records::ByteVectorStream s(bytes);
    // The sum is made in 64 bits, since INT_MAX + 1 would overflow an int.
    EXPECT_THROW(s.SetSize(int64_t{INT_MAX} + 1), EStreamError);
    EXPECT_THROW(s.SetCapacity(int64_t{INT_MAX} + 1), EStreamError);
    // The seek alone allocates nothing; one byte written here would need a size of INT_MAX + 1.
    s.Seek(INT_MAX, soBeginning);
    EXPECT_THROW(s.Write("a", 1), EStreamError);
    EXPECT_TRUE(bytes.empty());
}

// Nested records go straight into the vector, at its end; a record not kept leaves it
// as it was; a vector stream not at its end takes a record through a buffer.
TEST(ByteVectorStream, RecordsAreWrittenStraightIntoItAndDroppedWhenNotKept) {
    Bytes bytes = {1, 2, 3};
    records::ByteVectorStream s(bytes);
    s.Seek(0, soEnd);
    {
        records::RecordSink outer(&s);
        // The stream stands at its end, so the sink hands out the stream itself and no buffer.
        EXPECT_EQ(outer.Stream(), &s);
        ASSERT_TRUE(records::WriteExact(outer.Stream(), "ab", 2));
        {
            records::RecordSink inner(outer.Stream());
            EXPECT_EQ(inner.Stream(), &s);
            ASSERT_TRUE(records::WriteExact(inner.Stream(), "cd", 2));
            EXPECT_EQ(inner.Size(), 2);
            // The inner record starts at index 5, after the three first bytes and "ab". The
            // address is taken from the vector anew, because growth may have moved it.
            EXPECT_EQ(inner.Bytes(), bytes.data() + 5);
            EXPECT_TRUE(inner.Keep());
        }
        {
            records::RecordSink dropped(outer.Stream());
            // This sink goes out of scope without Keep, so its three bytes are taken off the end
            // again.
            ASSERT_TRUE(records::WriteExact(dropped.Stream(), "zzz", 3));
        }
        EXPECT_EQ(outer.Bytes(), bytes.data() + 3);
        // "ab" and the kept "cd" make 4; the dropped "zzz" does not count.
        EXPECT_EQ(outer.Size(), 4);
        EXPECT_TRUE(outer.Keep());
    }
    EXPECT_EQ(bytes, (Bytes{1, 2, 3, 'a', 'b', 'c', 'd'}));
    // Position 1 lies inside the seven bytes, so the next sink must not append to the vector
    // directly.
    s.Seek(1, soBeginning);
    {
        records::RecordSink buffered(&s);
        EXPECT_NE(buffered.Stream(), &s);
        ASSERT_TRUE(records::WriteExact(buffered.Stream(), "xy", 2));
        EXPECT_EQ(buffered.Bytes()[0], 'x');
        EXPECT_TRUE(buffered.Keep());
    }
    // The kept record lands at the stream's position and replaces the 2 and 3 at indexes 1 and 2;
    // the length stays 7.
    EXPECT_EQ(bytes, (Bytes{1, 'x', 'y', 'a', 'b', 'c', 'd'}));
}

} // namespace
