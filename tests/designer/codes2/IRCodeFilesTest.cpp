/*
 * Tests the infrared code model and the readers of the three layouts that fill it: tagged, AMX and
 * headed. The layout tests build a file image in memory, pass it through Tag, Amx or Headed, and
 * compare the header, code list and code text that result. A malformed tagged or AMX file gives no
 * library at all, whereas a headed file that passes its check gives one holding whatever could be
 * read. The last tests write files to disk, where LoadIRCodeFile picks the reader by extension.
 */
#include "IRCodeFiles.h"
#include "IRFixtures.h"

#include "Classes.h"
#include "SysUtils.h"

#include <filesystem>
#include <unistd.h>
#include <gtest/gtest.h>
#include <memory>

namespace {
using Library = std::unique_ptr<IRHeaderDetialClass>;

// The returned library owns what the reader made; a refused file gives null, which the tests check
// as a truth value.
Library Tag(const Bytes& b) {
    return Library(ReadTaggedIRBytes(b.data(), b.size()));
}
Library Amx(const Bytes& b) {
    return Library(ReadAMXIRBytes(b.data(), b.size()));
}
Library Headed(const Bytes& b) {
    // ReadRemoteControlBytes fills a library it is handed, so the check has to come first. Null
    // from this helper therefore means a failed check, never a file that ended early.
    if (!CheckRemoteControlBytes(b.data(), b.size()))
        return nullptr;
    auto lib = std::make_unique<IRHeaderDetialClass>();
    ReadRemoteControlBytes(lib.get(), b.data(), b.size());
    return lib;
}

Bytes SonyPower(unsigned fourth) {
    Bytes b = TaggedStart();
    b.append(Tagged(0xF3, "Sony")).append(Tagged(0x01, "Power")).raw({0x02, 0xFF});
    // The 06 counts itself, the key 01 and four data bytes, of which the parameter is the last.
    // The 00 closes the code block.
    b.raw({0x06, 0x01, 0xAA, 0xBB, 0xCC, fourth, 0x00});
    return b;
}
} // namespace

// --- the code model ---

TEST(IRCodeModel, DisplayTextShowsTheIndexInEightHexDigits) {
    IRCodeClass code;
    code.SetName("Power");
    code.SetIndex(10);
    EXPECT_EQ(code.GetDisplayText(), "Power - [0000000A]");
    code.SetIndex(255);
    EXPECT_EQ(code.GetDisplayText(), "Power - [000000FF]");
}

TEST(IRCodeModel, NewCodeHasNoCodeTextAndTypeZero) {
    IRCodeClass code;
    EXPECT_EQ(code.GetCodeText(), "");
    EXPECT_EQ(code.GetCodeType(), 0);
    // Each sub code starts with type 1, yet the code above reports 0: a type does not show while
    // there is no data.
    for (const IRSubCode& sub : code.SubCodes) {
        EXPECT_EQ(sub.Type, 1);
        EXPECT_EQ(sub.Length, 0);
    }
}

TEST(IRCodeModel, RawSubCodeRepeatCountFromTheFourthDataByte) {
    struct Case {
        std::vector<uint8_t> raw;
        int repeat;
    } cases[] = {
        {{4, 0xAA, 0xBB, 0xCC, 0x35}, 3},
        {{4, 0xAA, 0xBB, 0xCC, 0x05}, 4},
        {{4, 0xAA, 0xBB, 0xCC, 0xF0}, 15},
        {{3, 0xAA, 0xBB, 0xFF}, 4},
        {{0}, 4},
    };
    // The first raw byte is the number of data bytes. The high half of the fourth data byte is the
    // repeat count, so 35 gives 3 and F0 gives 15. A high half of 0, as in 05, falls back to 4,
    // and so does a record with fewer than four data bytes. The last two cases hold no fourth
    // byte, so the length must be looked at before it is read.
    for (const Case& c : cases) {
        IRCodeClass code;
        code.SetRawSubCode(c.raw.data(), 1);
        EXPECT_EQ(code.SubCodes[1].RepeatCount, c.repeat);
        EXPECT_EQ(code.SubCodes[1].Type, 8);
        EXPECT_EQ(code.SubCodes[1].Length, c.raw[0]);
    }
}

TEST(IRCodeModel, AddCodesNumbersFromZeroThenAfterTheGivenIndex) {
    IRHeaderDetialClass lib;
    TStringList names;
    names.Add("a");
    names.Add("b");
    names.Add("c");
    // The list is still empty, so the 7 has no effect and numbering begins at 0.
    lib.AddCodes(7, names);
    EXPECT_EQ(lib.GetCodeListText(), "a - [00000000]\r\nb - [00000001]\r\nc - [00000002]\r\n");
    TStringList more;
    more.Add("x");
    more.Add("y");
    // Two codes go in after index 0, so indices 1 and 2 become 3 and 4 while the list positions
    // stay. From here on a position in the list no longer tells the index.
    lib.AddCodes(0, more);
    // b and c move up by two; x and y take 1 and 2 at the end of the list.
    EXPECT_EQ(lib.GetCodeListText(), "a - [00000000]\r\nb - [00000003]\r\nc - [00000004]\r\n"
                                     "x - [00000001]\r\ny - [00000002]\r\n");
}

TEST(IRCodeModel, HeaderTextIsThreeLines) {
    IRHeaderDetialClass lib;
    // The fourth line is dropped, and the text read back ends in a line break that the input
    // lacked.
    lib.SetHeaderText("Maker\r\nTV\r\nnote\r\nignored");
    EXPECT_EQ(lib.Manufacturer, "Maker");
    EXPECT_EQ(lib.Device, "TV");
    EXPECT_EQ(lib.Remark, "note");
    EXPECT_EQ(lib.GetHeaderText(), "Maker\r\nTV\r\nnote\r\n");
    EXPECT_EQ(lib.GetCodeListText(), "");
    // An index without a code gives an empty text and type 0 instead of an error.
    EXPECT_EQ(lib.GetCodeTextByIndex(0), "");
    EXPECT_EQ(lib.GetCodeTypeByIndex(0), 0);
}

TEST(IRCodeModel, ValidCodeNeedsAnIRRowKindAndAFittingText) {
    struct Case {
        AnsiString text;
        int type;
        bool valid;
    } cases[] = {
        {"040004FF0102", 1, true},
        {"040004FF0102", 5, true},
        {"040004FF0102", 6, true},
        {"040004FF0102", 7, true},
        {"040004FF0102", 8, true},
        {"040004FF0102", 9, true},
        {"040004FF0102", 0, false},
        {"040004FF0102", 2, false},
        {"040004FF0102", 3, false},
        {"040004FF0102", 4, false},
        {"040004FF0102", 10, false},
        {"040004FF0102", 255, false},
        {"", 6, false},
        {"0000", 6, false},
        {AnsiString::StringOfChar('A', 65535), 6, true},
        {AnsiString::StringOfChar('A', 65536), 6, false},
    };
    // Types 1 and 5 to 9 pass; the others in the table fail with the very same text. The length is
    // limited at both ends: 4 characters are too few, and 65535 is the most, as for a 16-bit
    // length.
    for (const Case& c : cases)
        EXPECT_EQ(IsValidIRCode(c.text, static_cast<uint8_t>(c.type)), c.valid)
            << c.text.Length() << " type " << c.type;
}

// --- tagged layout ---

TEST(TaggedIRFile, ReadsTheExactVector) {
    Library lib = Tag(SonyPower(0x35));
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->Manufacturer, "Sony");
    EXPECT_EQ(lib->GetCodeListText(), "Power - [00000000]\r\n");
    // Read it as 06, the four data bytes plus two; 00; 03, the high half of 35; FF; then the data.
    // With 05 as the last byte the repeat count falls back to 04, as shown below.
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "060003FFAABBCC35");
    EXPECT_EQ(lib->GetCodeTypeByIndex(0), 8);
    Library lib5 = Tag(SonyPower(0x05));
    ASSERT_TRUE(lib5);
    EXPECT_EQ(lib5->GetCodeTextByIndex(0), "060004FFAABBCC05");
}

TEST(TaggedIRFile, HeaderTextsFromTheirTags) {
    Bytes b = TaggedStart();
    b.append(Tagged(0xF1, "rem")).append(Tagged(0xF2, "010203")).append(Tagged(0xF4, "Dev"));
    b.append(Tagged(0xF5, "x")).append(Tagged(0xF6, "y")).append(Tagged(0xF7, "z"));
    // F1 is the remark, F3 the maker and F4 the device, in whatever order they come; F2 and F5 to
    // F7 are accepted but stay out of the header text. The code block here runs to the end of the
    // file, so its closing 0 may be left out.
    b.append(Tagged(0xF3, "Mk")).append(Tagged(0x05, "Up")).raw({0x02, 0xFF, 0x03, 0x05, 0x11});
    Library lib = Tag(b);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetHeaderText(), "Mk\r\nDev\r\nrem\r\n");
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "030004FF11");
}

TEST(TaggedIRFile, EachNameTakesTheRecordOfItsKey) {
    Bytes b = TaggedStart();
    b.append(Tagged(0x01, "One")).append(Tagged(0x02, "Two")).raw({0x02, 0xFF});
    // The records stand in reverse, key 2 before key 1, so pairing them by position would swap the
    // two codes.
    b.raw({0x03, 0x02, 0x22, 0x03, 0x01, 0x11, 0x00});
    Library lib = Tag(b);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "030004FF11");
    EXPECT_EQ(lib->GetCodeTextByIndex(1), "030004FF22");
}

TEST(TaggedIRFile, NameWithoutARecordOfItsKeyTakesTheFirstRecord) {
    Bytes b = TaggedStart();
    b.append(Tagged(0x01, "One")).append(Tagged(0x07, "Seven")).raw({0x02, 0xFF});
    // Key 7 has no record. It takes the first one, 11, and not the unclaimed 99 of key 9. The
    // second record is still needed, since a file with fewer records than names is refused.
    b.raw({0x03, 0x01, 0x11, 0x03, 0x09, 0x99});
    Library lib = Tag(b);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetCodeTextByIndex(1), "030004FF11");
}

TEST(TaggedIRFile, NamesAfterTheCodeBlockCount) {
    Bytes b = TaggedStart();
    // The 00 closes the block, after which names may follow until the next 0xFF. Record 02 of the
    // second block then serves the name Two.
    b.append(Tagged(0x01, "One")).raw({0x02, 0xFF, 0x03, 0x01, 0x11, 0x00});
    b.append(Tagged(0x02, "Two")).raw({0x02, 0xFF, 0x03, 0x02, 0x22});
    Library lib = Tag(b);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->CodeCount(), 2);
    EXPECT_EQ(lib->GetCodeTextByIndex(1), "030004FF22");
}

TEST(TaggedIRFile, RefusesMalformedFiles) {
    // Names and records are equal in number, so 256 fails for the count alone. All names share key
    // 1, which shows that repeated keys are accepted.
    auto names = [](int n) {
        Bytes b = TaggedStart();
        for (int i = 0; i < n; ++i)
            b.append(Tagged(0x01, "n"));
        b.raw({0x02, 0xFF});
        for (int i = 0; i < n; ++i)
            b.raw({0x03, 0x01, 0x10});
        return b;
    };
    ASSERT_TRUE(Tag(names(255)));
    EXPECT_EQ(Tag(names(255))->CodeCount(), 255);

    // L counts its own byte and the tag, so 2 is the smallest record. A 0 has a meaning only
    // inside a code block, where it closes the block. The number of records must equal the number
    // of names, so both one too few and one too many are refused.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"wrong magic", Bytes().raw({0x04, 0xF0, 0x58, 0x52})},
        {"short first record", Bytes().raw({0x04, 0xF0, 0x49})},
        {"empty file", Bytes()},
        {"first L not 4", Bytes().raw({0x05, 0xF0, 'I', 'R', 0})},
        {"L = 0 outside the block", TaggedStart().raw({0x00})},
        {"L = 1", TaggedStart().raw({0x01, 0x01})},
        {"L = 1 in the block", TaggedStart().append(Tagged(1, "a")).raw({0x02, 0xFF, 0x01, 0x01})},
        {"0xFF with L 3", TaggedStart().append(Tagged(1, "a")).raw({0x03, 0xFF, 0x00})},
        {"0xFF before a name", TaggedStart().raw({0x02, 0xFF, 0x03, 0x01, 0x10})},
        {"tag 0", TaggedStart().append(Tagged(0x00, "a"))},
        {"second 0xF0", TaggedStart().append(Tagged(0xF0, "IR"))},
        {"tag 0xF8", TaggedStart().append(Tagged(0xF8, ""))},
        {"tag 0xFE", TaggedStart().append(Tagged(0xFE, ""))},
        {"payload past the end", TaggedStart().raw({0x09, 0x01, 'a'})},
        {"code past the end",
         TaggedStart().append(Tagged(1, "a")).raw({0x02, 0xFF, 0x06, 0x01, 1})},
        {"two names, one record", TaggedStart()
                                      .append(Tagged(1, "a"))
                                      .append(Tagged(2, "b"))
                                      .raw({0x02, 0xFF, 0x03, 0x01, 0x10})},
        {"more records than names", TaggedStart()
                                        .append(Tagged(1, "a"))
                                        .raw({0x02, 0xFF, 0x03, 0x01, 0x10, 0x03, 0x01, 0x10})},
        {"names without records", TaggedStart().append(Tagged(1, "a"))},
        {"256 names", names(256)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Tag(c.file)) << c.what;
}

// --- AMX layout ---

TEST(AMXIRFile, ReadsTheExactVectors) {
    Bytes b = AMXHeader("Maker", "TV", "note");
    b.append(AMXRecord("Power", 1, {0x0010, 0x0020}, 0, 4));
    Library lib = Amx(b);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetHeaderText(), "Maker\r\nTV\r\nnote\r\n");
    EXPECT_EQ(lib->GetCodeListText(), "Power - [00000000]\r\n");
    // 0A is ten, the eight data bytes plus two, and 04 is the record's repeat count. The data open
    // with two byte counts, 4 and 0, followed by the words low byte first: 10 00 and 20 00. With 1
    // as the fourth argument, as below, the same two words are split into counts of 2 and 2.
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "0A0004FF0400000010002000");
    EXPECT_EQ(lib->GetCodeTypeByIndex(0), 9);

    Bytes m1 = AMXHeader();
    m1.append(AMXRecord("Power", 1, {0x0010, 0x0020}, 1, 4));
    Library lib1 = Amx(m1);
    ASSERT_TRUE(lib1);
    EXPECT_EQ(lib1->GetCodeTextByIndex(0), "0A0004FF0200020010002000");
}

TEST(AMXIRFile, NumberingStopsAtTheFirstMissingIndex) {
    Bytes b = AMXHeader();
    // Only the low byte of 0x7702 counts, so B is number 2 and gets index 1. Number 3 is absent,
    // so D with number 4 is not listed although the file is accepted.
    b.append(AMXRecord("A", 1, {1, 2})).append(AMXRecord("B", 0x7702, {3, 4}));
    b.append(AMXRecord("D", 4, {5, 6}));
    Library lib = Amx(b);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetCodeListText(), "A - [00000000]\r\nB - [00000001]\r\n");
}

TEST(AMXIRFile, SecondRecordBecomesTheSecondSubCode) {
    Bytes b = AMXHeader();
    b.append(AMXRecord("Vol", 1, {0x0011}, 0, 2, 0x0102));
    // This record gives only its words and repeat count to Vol; its name and its number 9 are
    // dropped. Next therefore follows as number 2 without a gap.
    b.append(AMXRecord("ignored", 9, {0x0022, 0x0033}, 0, 3, 0x0002));
    b.append(AMXRecord("Next", 2, {0x0044}));
    Library lib = Amx(b);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetCodeListText(), "Vol - [00000000]\r\nNext - [00000001]\r\n");
    IRCodeClass* vol = lib->FindCode(0);
    ASSERT_NE(vol, nullptr);
    EXPECT_EQ(vol->SubCodes[0].Type, 9);
    EXPECT_EQ(vol->SubCodes[1].Type, 9);
    EXPECT_EQ(vol->GetCodeText(), "080002FF020000001100"
                                  "0A0003FF0400000022003300");
}

TEST(AMXIRFile, RefusesMalformedFiles) {
    auto many = [](int n) {
        Bytes b = AMXHeader();
        // The numbers repeat after 200, so the limit of 512 applies to records, not to distinct
        // numbers.
        for (int i = 0; i < n; ++i)
            b.append(AMXRecord("x", 1 + i % 200, {1}));
        return b;
    };
    ASSERT_TRUE(Amx(many(512)));
    std::vector<unsigned> words150(150, 7), words151(151, 7);
    ASSERT_TRUE(Amx(AMXHeader().append(AMXRecord("w", 1, words150))));
    Bytes truncated = AMXHeader().append(AMXRecord("x", 1, {1, 2}));
    // Half of the last word goes, so the record declares more than the file holds.
    truncated.b.pop_back();

    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"30 bytes", Bytes().field("Maker", 30)},
        {"ends in text 3", Bytes().field("Maker", 31).field("", 30)},
        {"remark past the end", Bytes().field("M", 31).field("", 42).u16(10).str("abc")},
        {"513 records", many(513)},
        {"151 words", AMXHeader().append(AMXRecord("w", 1, words151))},
        {"M > N", AMXHeader().append(AMXRecord("w", 1, {1, 2}, 3))},
        {"words past the end", truncated},
        {"record header cut", AMXHeader().field("name", 21).u16(1)},
        {"declared words missing", AMXHeader().append(AMXRecord("w", 1, {1}, 0, 4, 0, 100))},
    };
    // The remark follows its 16-bit length, so a length of 10 with three letters is refused, as
    // are 100 declared words with one present. This layout does not keep the part read before a
    // fault, unlike the headed one.
    for (const Case& c : cases)
        EXPECT_FALSE(Amx(c.file)) << c.what;
}

// --- headed layout ---

TEST(HeadedIRFile, ReadsTheExactVector) {
    Bytes b = HeadedFile({{1, "Power"}}, {{1, 6, 4, {0x01, 0x02}}});
    SealHeaded(b);
    Library lib = Headed(b);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetHeaderText(), "Maker\r\nVCR\r\nremark\r\n");
    EXPECT_EQ(lib->GetCodeListText(), "Power - [00000000]\r\n");
    // The headed record states type 6 and repeat count 4 itself, so neither is worked out from the
    // data 01 02.
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "040004FF0102");
    EXPECT_EQ(lib->GetCodeTypeByIndex(0), 6);
}

TEST(HeadedIRFile, CheckFailsOnAnyDifference) {
    Bytes good = HeadedFile({{1, "Power"}}, {{1, 6, 4, {0x01, 0x02}}});
    SealHeaded(good);
    ASSERT_TRUE(CheckRemoteControlBytes(good.data(), good.size()));
    Bytes changed = good;
    // Offset 40 lies past the 32-byte header, in which 24 holds the file size and 28 the checksum.
    // The copies stay unsealed, since sealing would fit these fields to the change.
    changed.b[40] ^= 1;
    Bytes longer = good;
    longer.put32(24, good.size() + 1);
    Bytes magic = good;
    magic.b[0] = 'i';
    Bytes sum = good;
    sum.b[28] ^= 0x80;
    Bytes shortFile;
    shortFile.b.assign(good.b.begin(), good.b.begin() + 31);
    for (const Bytes* b : {&changed, &longer, &magic, &sum, &shortFile})
        EXPECT_FALSE(CheckRemoteControlBytes(b->data(), b->size()));
}

TEST(HeadedIRFile, FourthRecordOfAnIndexIsSkipped) {
    Bytes b = HeadedFile({{1, "A"}, {2, "B"}}, {{1, 6, 1, {0x11}},
                                                {1, 7, 2, {0x22}},
                                                {1, 8, 3, {0x33}},
                                                {1, 9, 4, {0x44}},
                                                {2, 6, 5, {0x55, 0x66}}});
    SealHeaded(b);
    Library lib = Headed(b);
    ASSERT_TRUE(lib);
    // Index 1 has room for three sub codes, so 44 is dropped while the record after it still
    // reaches B. The code's type is that of its first record, 6.
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "030001FF11030002FF22030003FF33");
    EXPECT_EQ(lib->GetCodeTextByIndex(1), "040005FF5566");
    EXPECT_EQ(lib->GetCodeTypeByIndex(0), 6);
}

TEST(HeadedIRFile, TypeSevenStaysTheCodeType) {
    Bytes b = HeadedFile({{1, "O"}}, {{1, 7, 4, {0x01}}});
    SealHeaded(b);
    Library lib = Headed(b);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetCodeTypeByIndex(0), 7);
}

TEST(HeadedIRFile, ShortRecordsEndTheirTableAndFiveIsSkipped) {
    // L = 5: skipped; unknown index: skipped; then a good record.
    Bytes b = HeadedFile({{1, "A"}}, {{1, 6, 1, {}}, {9, 6, 1, {0x99}}, {1, 6, 2, {0x12}}});
    SealHeaded(b);
    Library lib = Headed(b);
    ASSERT_TRUE(lib);
    // A record without data is 5 bytes long: two for L, then index, type and repeat count. Index 9
    // has no name to belong to. Reading goes on past both, and only 12 shows in the text of A.
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "030002FF12");

    // L = 0 ends the code records (and does not hang).
    Bytes zero = HeadedFile({{1, "A"}}, {{1, 6, 1, {0x11}}});
    // A length of 0 would never move the reader forward, so it has to stop there, and the 22
    // behind it stays unread. The bytes are added before sealing so that size and checksum cover
    // them.
    zero.u16(0).u8(1).u8(6).u8(1).u8(0x22);
    SealHeaded(zero);
    lib = Headed(zero);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "030001FF11");

    // A record whose bytes pass the end ends the reading.
    Bytes past = HeadedFile({{1, "A"}}, {});
    // L claims 40 bytes where six are present. The name table was read before this, so A stays in
    // the library with an empty text.
    past.u16(40).u8(1).u8(6).u8(1).u8(0x22);
    SealHeaded(past);
    lib = Headed(past);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "");
}

TEST(HeadedIRFile, ShortNameEntryEndsTheNameTable) {
    Bytes b;
    // The 22 letters and two bytes reach offset 24, where the zeros for size and checksum stand
    // until sealing fills them.
    b.str("IR-RemoteControlTolva:").u16(0).u32(0).u32(0);
    for (int i = 0; i < 6; ++i)
        b.u16(2);
    for (int i = 0; i < 256; ++i)
        b.u8(0);
    b.u16(4).u8(1).str("A").u16(0); // L = 0 ends the table
    // Length 6 is two for itself plus index, type, repeat count and one data byte. Had the name
    // table gone on past the 0, this would have been taken for a name.
    b.u16(6).u8(1).u8(6).u8(2).u8(0x42);
    SealHeaded(b);
    Library lib = Headed(b);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetCodeListText(), "A - [00000000]\r\n");
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "030002FF42");
}

TEST(HeadedIRFile, FieldsPastTheEndEndTheReading) {
    // Cut after each of the strings, inside the skipped block and inside the name table.
    Bytes full = HeadedFile({{1, "Power"}}, {{1, 6, 4, {0x01, 0x02}}});
    // 32 is the shortest length the check accepts. Every cut is below the full size, so the code
    // record at the end is never whole. Each piece is sealed anew, as the check would otherwise
    // refuse it before its fields are read.
    for (size_t cut = 32; cut < full.size(); cut += 7) {
        Bytes b;
        b.b.assign(full.b.begin(), full.b.begin() + cut);
        SealHeaded(b);
        Library lib = Headed(b);
        ASSERT_TRUE(lib) << cut;
        EXPECT_EQ(lib->GetCodeTextByIndex(0), "") << cut;
    }
}

// --- files ---

class IRFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs side by side out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("codes2-ir-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    AnsiString Write(const char* name, const Bytes& b) {
        std::string path = (dir_ / name).string();
        WriteFile(path, b.b);
        return AnsiString(path);
    }
    std::filesystem::path dir_;
};

TEST_F(IRFileTest, LoaderPicksTheReaderByExtensionIgnoringCase) {
    Bytes amx = AMXHeader().append(AMXRecord("Power", 1, {0x0010, 0x0020}));
    Bytes headed = HeadedFile({{1, "Power"}}, {{1, 6, 4, {0x01, 0x02}}});
    SealHeaded(headed);
    Bytes badHeaded = headed;
    badHeaded.b.back() ^= 1;

    Library lib(LoadIRCodeFile(Write("a.IRL", amx)));
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "0A0004FF0400000010002000");
    // The .ir extension stands for two layouts, tagged here and headed below, so the content
    // decides between them. reset also frees the library of the load before.
    lib.reset(LoadIRCodeFile(Write("t.Ir", SonyPower(0x35))));
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "060003FFAABBCC35");
    lib.reset(LoadIRCodeFile(Write("h.ir", headed)));
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetCodeTextByIndex(0), "040004FF0102");
    EXPECT_FALSE(LoadIRCodeFile(Write("bad.ir", badHeaded)));
    // Valid AMX bytes are refused under .ir: the extension limits which readers are tried.
    EXPECT_FALSE(LoadIRCodeFile(Write("amx.ir", amx)));
    EXPECT_FALSE(LoadIRCodeFile(Write("x.txt", amx)));
    EXPECT_FALSE(LoadIRCodeFile(Write("empty.irl", Bytes())));
}

// The largest AMX file the reader holds (the longest remark and 512 records of 150
// words) is read; anything longer is not read at all, nor is a *.ir file beyond what
// the headed layout holds.
TEST_F(IRFileTest, FilesBeyondWhatTheLayoutHoldsAreNotRead) {
    // 0xFFFF is the longest remark that a 16-bit length can state.
    Bytes largest = AMXHeader("Maker", "TV", std::string(0xFFFF, 'r'));
    std::vector<unsigned> words(150, 7);
    for (int i = 0; i < 512; ++i)
        largest.append(AMXRecord("x", 1 + i % 255, words));
    Library lib(LoadIRCodeFile(Write("largest.irl", largest)));
    ASSERT_TRUE(lib);
    // Numbers run from 1 to 255 and then repeat, so the 512 records fill indices 0 to 254 only.
    // Index 255 has no code and reports type 0.
    EXPECT_EQ(lib->GetCodeTypeByIndex(254), 9);
    EXPECT_EQ(lib->GetCodeTypeByIndex(255), 0);

    Bytes longer = largest;
    longer.u16(0);
    EXPECT_FALSE(LoadIRCodeFile(Write("longer.irl", longer)));

    // Sparse files of a size no layout holds: a whole read would fill memory.
    for (const char* name : {"huge.irl", "huge.ir"}) {
        const AnsiString path = Write(name, SonyPower(0x35));
        ASSERT_EQ(truncate(path.c_str(), off_t{1} << 30), 0);
        EXPECT_FALSE(LoadIRCodeFile(path)) << name;
    }
}

TEST_F(IRFileTest, MissingFileRaisesTheFileOpenError) {
    AnsiString missing = AnsiString((dir_ / "none.irl").string());
    // A file that cannot be opened throws, while one with bad content gives null, so a caller has
    // to handle both.
    EXPECT_THROW(LoadIRCodeFile(missing), EFOpenError);
}
