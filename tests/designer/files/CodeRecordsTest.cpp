/*
 * Checks the byte layout and the refusals of code-entry and key-code-list records, which the Base
 * class writes to and reads from a stream. An entry is a 40-byte block followed by its text; a
 * list is a 4-byte head followed by its entries. Entry and List build the inputs, the writers fill
 * a memory stream, and the tests compare raw bytes or rewind and read back. A refused read has to
 * leave the target as it was.
 */
#include "AllProjectObjectBaseClassV0100.h"
#include "BatchCode.h"
#include "ObjectRecords.h"

#include "Classes.h"
#include "StreamBytes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Base = AllProjectObjectBaseClassV0100;

// Length is taken from Text after the assignment, so the two agree.
ZR_BatchCodeSingleV0100 Entry(uint8_t kind, uint16_t value, const char* name, const char* text) {
    ZR_BatchCodeSingleV0100 e;
    e.Kind = kind;
    e.Value = value;
    e.SetName(name);
    e.Text = text;
    e.Length = static_cast<uint16_t>(e.Text.Length());
    return e;
}

// Kind stands at 0, value at 2, text length at 4, name at 6 and the text at 40. Multi-byte fields
// go low byte first, so 0x1234 becomes 34 12. The size is 40 + 4 = 44, and a null entry counts as
// 0.
TEST(CodeEntry, ExactBytes) {
    const ZR_BatchCodeSingleV0100 e = Entry(5, 0x1234, "Power", "0A0B");
    TMemoryStream s;
    ASSERT_TRUE(Base::WriteCodeEntry(&s, &e));
    std::vector<uint8_t> expected(44, 0);
    expected[0] = 5;
    expected[2] = 0x34;
    expected[3] = 0x12;
    expected[4] = 4;
    std::memcpy(expected.data() + 6, "Power", 5);
    std::memcpy(expected.data() + 40, "0A0B", 4);
    EXPECT_EQ(StreamBytes(s), expected);
    EXPECT_EQ(Base::GetCodeEntrySize(&e), 44u);
    EXPECT_EQ(Base::GetCodeEntrySize(nullptr), 0u);
}

// The 33 name bytes have no terminating zero, so the name must be copied by size and not as a
// string. It covers offsets 6 to 38; byte 39 stays zero.
TEST(CodeEntry, NameKeepsAllThirtyThreeBytes) {
    ZR_BatchCodeSingleV0100 e = Entry(1, 2, "", "");
    for (int i = 0; i < BatchCodeNameSize; ++i)
        e.Name[i] = static_cast<char>('a' + i % 26);
    TMemoryStream s;
    ASSERT_TRUE(Base::WriteCodeEntry(&s, &e));
    ASSERT_EQ(s.Size(), 40);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(s.Memory()) + 6, e.Name, 33), 0);
    EXPECT_EQ(static_cast<uint8_t*>(s.Memory())[39], 0);
    s.SetPosition(0);
    ZR_BatchCodeSingleV0100 back;
    ASSERT_TRUE(Base::ReadCodeEntry(&s, &back));
    EXPECT_EQ(std::memcmp(back.Name, e.Name, 33), 0);
    EXPECT_EQ(back.Length, 0);
    EXPECT_TRUE(back.Text.IsEmpty());
}

TEST(CodeEntry, RoundTrip) {
    const ZR_BatchCodeSingleV0100 e = Entry(4, 7, "链接", "0000000100000002");
    TMemoryStream s;
    ASSERT_TRUE(Base::WriteCodeEntry(&s, &e));
    s.SetPosition(0);
    ZR_BatchCodeSingleV0100 back;
    ASSERT_TRUE(Base::ReadCodeEntry(&s, &back));
    EXPECT_EQ(back.Kind, 4);
    EXPECT_EQ(back.Value, 7);
    EXPECT_EQ(back.Length, 16);
    EXPECT_EQ(back.Text.str(), e.Text.str());
    EXPECT_EQ(back.NameText().str(), AnsiString("链接").str());
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(CodeEntry, TextLengthPastTheEndIsRefused) {
    const ZR_BatchCodeSingleV0100 e = Entry(0, 0, "x", "ABCDEF");
    TMemoryStream s;
    ASSERT_TRUE(Base::WriteCodeEntry(&s, &e));
    std::vector<uint8_t> bytes = StreamBytes(s);
    // The entry takes 40 + 6 = 46 bytes, so the cuts end inside the block or inside the text. The
    // old text "99" would reveal a failed read that had already stored something.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryStream t;
        if (cut > 0)
            t.Write(bytes.data(), static_cast<int>(cut));
        t.SetPosition(0);
        ZR_BatchCodeSingleV0100 back = Entry(9, 9, "keep", "99");
        EXPECT_FALSE(Base::ReadCodeEntry(&t, &back)) << cut;
        EXPECT_EQ(back.Text.str(), std::string("99")) << cut;
    }
    // A length field of 0xFFFF with six bytes present.
    bytes[4] = 0xFF;
    bytes[5] = 0xFF;
    TMemoryStream t;
    t.Write(bytes.data(), static_cast<int>(bytes.size()));
    t.SetPosition(0);
    ZR_BatchCodeSingleV0100 back;
    EXPECT_FALSE(Base::ReadCodeEntry(&t, &back));
}

// Odd entries carry four text bytes and even ones none, so sizes alternate between 44 and 40 and a
// reader with a fixed step would lose its place.
std::unique_ptr<ZR_BatchCodeV0100> List(int count) {
    auto list = std::make_unique<ZR_BatchCodeV0100>();
    list->Clear();
    list->Count = static_cast<uint16_t>(count);
    list->Flag = 3;
    for (int i = 0; i < count; ++i)
        list->Entries[i] =
            Entry(static_cast<uint8_t>(i % 6), static_cast<uint16_t>(i), "n", i % 2 ? "0102" : "");
    return list;
}

TEST(KeyCodeList, ExactBytesAndSize) {
    auto list = List(2);
    TMemoryStream s;
    ASSERT_TRUE(Base::WriteKeyCodeList(&s, list.get()));
    const std::vector<uint8_t> bytes = StreamBytes(s);
    ASSERT_EQ(bytes.size(), 4u + 40 + 44);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[4], 0);      // first entry's kind
    EXPECT_EQ(bytes[44], 1);     // second entry's kind
    EXPECT_EQ(bytes[44 + 4], 4); // its text length
    EXPECT_EQ(Base::GetKeyCodeListSize(list.get()), bytes.size());
    auto empty = List(0);
    EXPECT_EQ(Base::GetKeyCodeListSize(empty.get()), 4u);
}

// 256 is 0x0100, so a count handled as one byte would come back as 0. The total is 4 + 128 * 40 +
// 128 * 44 = 10756 bytes.
TEST(KeyCodeList, FullListRoundTrip) {
    auto list = List(256);
    TMemoryStream s;
    ASSERT_TRUE(Base::WriteKeyCodeList(&s, list.get()));
    EXPECT_EQ(static_cast<uint32_t>(s.Size()), Base::GetKeyCodeListSize(list.get()));
    s.SetPosition(0);
    auto back = List(0);
    ASSERT_TRUE(Base::ReadKeyCodeList(&s, back.get()));
    EXPECT_EQ(back->Count, 256);
    EXPECT_EQ(back->Flag, 3);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(back->Entries[i].Value, i);
        EXPECT_EQ(back->Entries[i].Text.str(), list->Entries[i].Text.str());
    }
}

TEST(KeyCodeList, CountAbove256IsRefused) {
    auto list = List(256);
    TMemoryStream s;
    ASSERT_TRUE(Base::WriteKeyCodeList(&s, list.get()));
    // Count 257 with a 257th entry present.
    const ZR_BatchCodeSingleV0100 extra = Entry(0, 0, "x", "");
    // This lands after entry 255, so the data is long enough for 257 entries and the refusal has
    // to come from the count, set to 0x0101 below.
    ASSERT_TRUE(Base::WriteCodeEntry(&s, &extra));
    auto* p = static_cast<uint8_t*>(s.Memory());
    p[0] = 0x01;
    p[1] = 0x01;
    s.SetPosition(0);
    auto back = List(1);
    EXPECT_FALSE(Base::ReadKeyCodeList(&s, back.get()));
    EXPECT_EQ(back->Count, 1);
    // The writer refuses such a list as well.
    list->Count = 257;
    TMemoryStream w;
    EXPECT_FALSE(Base::WriteKeyCodeList(&w, list.get()));
}

TEST(KeyCodeList, TruncatedListIsRefusedAndKeepsTheOld) {
    auto list = List(3);
    TMemoryStream s;
    ASSERT_TRUE(Base::WriteKeyCodeList(&s, list.get()));
    const std::vector<uint8_t> bytes = StreamBytes(s);
    // Three entries take 4 + 40 + 44 + 40 = 128 bytes. A cut right after a complete entry is
    // refused too, because the count promises more.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryStream t;
        if (cut > 0)
            t.Write(bytes.data(), static_cast<int>(cut));
        t.SetPosition(0);
        auto back = List(1);
        EXPECT_FALSE(Base::ReadKeyCodeList(&t, back.get())) << cut;
        EXPECT_EQ(back->Count, 1) << cut;
        EXPECT_EQ(back->Flag, 3) << cut;
    }
}

} // namespace
