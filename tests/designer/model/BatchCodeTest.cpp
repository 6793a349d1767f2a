/*
 * Tests the code list of a project object and the text through which it is edited. Typed codes are
 * normalised to hexadecimal digits, and links to other objects are kept as 16 digits holding two
 * handles. FormatKeyCodeText turns the list and the key settings into blocks of lines in
 * CodeTextList, and ParseKeyCodeText reads those lines back, so the text has to be in CodeTextList
 * before a parse. The later tests cover removing links, which is recorded in the project's DoTemp
 * list, and then inserting entries, the property calls and copying. Most of them share the small
 * object tree built by KeyCodeTextTest.
 */
#include "BatchCode.h"
#include "ModelFixture.h"

#include "Classes.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// ---------------------------------------------------------------------------------------
// Normalising typed code text

struct NormalizeCase {
    // Also becomes the suffix of the generated test name, so it must be unique within the suite
    // and hold just letters, digits and underscores.
    const char* name;
    const char* typed;
    const char* code;
};

// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const NormalizeCase& c, std::ostream* os) {
    *os << c.name;
}

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeTest, GivesHexDigitsAndTheirLength) {
    const NormalizeCase& c = GetParam();
    // Starts non-empty so that the cases with an empty result show that the output is replaced,
    // not appended to.
    AnsiString code = "stale";
    const uint16_t length = AllProjectObjectBaseClassV0100::NormalizeCodeText(c.typed, code);
    EXPECT_EQ(code.str(), std::string(c.code));
    EXPECT_EQ(length, std::strlen(c.code));
}

// Each group of digits is padded in front to an even count: "1 23 ABC" has the groups 1, 23 and
// ABC and gives 01, 23 and 0ABC. Quoted characters become the hexadecimal value of their bytes,
// and the other kind of quote inside them is data, so "A'" in double quotes gives 4127. A
// double-byte character outside quotes is dropped without ending the group, which is why 2是3 gives
// 23 and not 0203. An unclosed quote takes in blanks too: 'a 1 gives 61 20 31.
INSTANTIATE_TEST_SUITE_P(
    Vectors, NormalizeTest,
    ::testing::Values(NormalizeCase{"BlanksSplitGroups", "1 23 ABC", "01230ABC"},
                      NormalizeCase{"QuotedBytes", "'AB' 0d", "41420d"},
                      NormalizeCase{"CommaSeparatesBytes", "12,3", "1203"},
                      NormalizeCase{"QuoteRightAfterDigits", "FF'a'", "FF61"},
                      NormalizeCase{"OddGroupsPadded", "1 2", "0102"},
                      NormalizeCase{"CaseKept", "0d", "0d"},
                      NormalizeCase{"DoubleQuotes", "\"A'\" 1", "412701"},
                      NormalizeCase{"OtherCharactersPassedOver", "0x1F\r\nzz", "001F"},
                      NormalizeCase{"GbkBytesInQuotes", "'是'", "CAC7"},
                      // 丄 is 81 41: its trail byte is not the digit A.
                      NormalizeCase{"DoubleByteCharacterPassedOver", "丄1 2是3", "0123"},
                      NormalizeCase{"UnclosedQuoteQuotesTheRest", "12'a 1", "12612031"},
                      NormalizeCase{"UnclosedQuoteAtTheEnd", "7'", "07"},
                      NormalizeCase{"EmptyQuotes", "''1", "01"}, NormalizeCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Link texts and hexadecimal text

TEST(LinkTextTest, HandlesLowestByteFirst) {
    // The container comes first and the target second, eight digits each. 0x12 is written as the
    // bytes 12 00 00 00.
    EXPECT_EQ(MakeLinkText(0x12, 0x34).str(), "1200000034000000");
    EXPECT_EQ(MakeLinkText(0x12345678, 0xAABBCCDD).str(), "78563412DDCCBBAA");
    EXPECT_EQ(MakeLinkText(0, 0x4001).str(), "0000000001400000");
}

struct LinkReadCase {
    const char* name;
    const char* text;
    // Expected handles. Digits missing from the text count as zero, so "05" gives container 5 and
    // target 0.
    uint32_t container;
    uint32_t target;
};

void PrintTo(const LinkReadCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkReadTest : public ::testing::TestWithParam<LinkReadCase> {};

TEST_P(LinkReadTest, ReadsBothHandles) {
    const LinkReadCase& c = GetParam();
    // 99 is no expected result, so a handle that the call left unwritten would show up, even in
    // the cases that expect 0.
    uint32_t container = 99, target = 99;
    ReadLinkHandles(c.text, container, target);
    EXPECT_EQ(container, c.container);
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(LinkTargetHandle(c.text), c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LinkReadTest,
    ::testing::Values(LinkReadCase{"Plain", "1200000034000000", 0x12, 0x34},
                      LinkReadCase{"BlanksBetweenBytes", "12 00 00 00 34 00 00 00", 0x12, 0x34},
                      LinkReadCase{"LowerCase", "78563412ddccbbaa", 0x12345678, 0xAABBCCDD},
                      LinkReadCase{"Short", "05", 5, 0}, LinkReadCase{"Empty", "", 0, 0},
                      LinkReadCase{"LongerTextReadsTheFirst16", "010000000200000003", 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Digits are taken in pairs, and blanks between the pairs are passed over. The result is the
// number of bytes stored, not the number of digits read.
TEST(HexTextTest, BytesFromDigitPairs) {
    uint8_t bytes[4] = {};
    EXPECT_EQ(AllProjectObjectBaseClassV0100::HexTextToBytes("0A 1b", bytes, 4), 2);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0x1B);
    EXPECT_EQ(AllProjectObjectBaseClassV0100::HexTextToBytes("0A1B", bytes, 4), 2);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0x1B);
    // A digit without a partner becomes the high half of its byte, so "A" gives A0. A blank also
    // ends a pair: " 1 2 " gives 10 and 20. NormalizeCodeText pads on the other side and would
    // give 01 and 02, so a text has to be normalised before its bytes are read if single digits
    // are to keep their value.
    EXPECT_EQ(AllProjectObjectBaseClassV0100::HexTextToBytes("A", bytes, 4), 1);
    EXPECT_EQ(bytes[0], 0xA0);
    EXPECT_EQ(AllProjectObjectBaseClassV0100::HexTextToBytes(" 1 2 ", bytes, 4), 2);
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(bytes[1], 0x20);
}

TEST(HexTextTest, StopsWhenTheBufferIsFull) {
    // The call is told of two bytes only; the third is a guard that must keep 0xEE although the
    // text holds four bytes.
    uint8_t bytes[3] = {0, 0, 0xEE};
    EXPECT_EQ(AllProjectObjectBaseClassV0100::HexTextToBytes("01020304", bytes, 2), 2);
    EXPECT_EQ(bytes[2], 0xEE);
}

TEST(HexTextTest, DigitValues) {
    // Characters that are no digits give 0, the same as '0', so the result can't be used to test
    // whether a character is a digit. '\xCA' is negative where char is signed and must give 0 as
    // well.
    const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'a', 10},  {'F', 15},
                                          {'g', 0}, {' ', 0}, {'\xCA', 0}};
    for (auto [c, value] : cases)
        EXPECT_EQ(AllProjectObjectBaseClassV0100::HexDigitValue(c), value) << c;
}

// ---------------------------------------------------------------------------------------
// Storage by class

TEST_F(ModelTest, KeyCodeStorageByClass) {
    // Types for which NewObject gives no object are passed over. The trace names the type, since
    // the same expectations run for each of them.
    for (uint16_t type = otProject; type <= otSystemItem; ++type) {
        std::unique_ptr<AllProjectObjectBaseClassV0100> object(NewObject(type));
        if (!object)
            continue;
        const bool full =
            type == otKeystoke || type == otTiming || type == otButton || type == otMacroButton;
        SCOPED_TRACE(type);
        EXPECT_EQ(object->BatchCode != nullptr, full);
        EXPECT_EQ(object->DownCode != nullptr, full);
        EXPECT_EQ(object->RepeatCode != nullptr, full);
        EXPECT_EQ(object->DelayCode != nullptr, full);
        // A lock has UpCode and a text list but no code list and none of the other three entries.
        // Code that handles any object must therefore test each pointer by itself.
        EXPECT_EQ(object->UpCode != nullptr, full || type == otLock);
        EXPECT_EQ(object->CodeTextList != nullptr, full || type == otLock);
        if (full) {
            EXPECT_EQ(object->BatchCode->Count, 0);
            // An entry that was never written can be read and is empty, up to the last index.
            EXPECT_EQ(object->BatchCode->Entries[255].Text.Length(), 0);
        }
    }
}

TEST_F(ModelTest, ClearKeyCodesEmptiesThePasswordOfALock) {
    std::unique_ptr<AllProjectObjectBaseClassV0100> lock(NewObject(otLock));
    lock->UpCode->Text = "1234";
    lock->UpCode->Length = 4;
    lock->UpCode->Kind = 2;
    lock->UpCode->SetName("pw");
    // Must work with the lock's null BatchCode, DownCode, RepeatCode and DelayCode.
    lock->ClearKeyCodes();
    EXPECT_EQ(lock->UpCode->Text.Length(), 0);
    EXPECT_EQ(lock->UpCode->Length, 0);
    EXPECT_EQ(lock->UpCode->Kind, 0);
    EXPECT_EQ(lock->UpCode->NameText().Length(), 0);
}

TEST_F(ModelTest, ClearKeyCodesEmptiesEverything) {
    std::unique_ptr<AllProjectObjectBaseClassV0100> key(NewObject(otKeystoke));
    key->BatchCode->Count = 3;
    key->BatchCode->Flag = 1;
    // Index 200 lies far past Count, which is 3. Clearing must reach such entries too, or old data
    // would reappear when the list grows.
    key->BatchCode->Entries[200].Text = "AA";
    key->BatchCode->Entries[200].Value = 9;
    key->DelayCode->Text = "01";
    key->ClearKeyCodes();
    EXPECT_EQ(key->BatchCode->Count, 0);
    EXPECT_EQ(key->BatchCode->Flag, 0);
    EXPECT_EQ(key->BatchCode->Entries[200].Text.Length(), 0);
    EXPECT_EQ(key->BatchCode->Entries[200].Value, 0);
    EXPECT_EQ(key->DelayCode->Text.Length(), 0);
}

TEST(BatchCodeEntryTest, NameIsCutTo32Bytes) {
    ZR_BatchCodeSingleV0100 entry;
    // The name buffer has 33 bytes: 32 for the name and one for the closing zero.
    entry.SetName(AnsiString::StringOfChar('n', 40));
    EXPECT_EQ(entry.NameText().str(), std::string(32, 'n'));
    EXPECT_EQ(entry.Name[32], 0);
    // A shorter name must not leave the rest of the longer one visible.
    entry.SetName("ab");
    EXPECT_EQ(entry.NameText().str(), "ab");
    std::memset(entry.Name, 'z', sizeof entry.Name); // no zero byte at all
    // Without a zero byte, reading stops at the end of the buffer, so the length is 33 and not the
    // usual maximum of 32.
    EXPECT_EQ(entry.NameText().Length(), 33);
}

// The list keeps what was written to each index, whatever else is written, copied,
// moved or cleared; an index never written reads as the empty entry.
TEST(BatchCodeListTest, EntriesKeepTheirIndexThroughGrowthCopiesAndClearing) {
    // Takes in both ends, neighbouring indices and wide gaps, so that check also sees unwritten
    // entries between written ones.
    const int written[] = {0, 15, 16, 17, 200, 255};
    auto fill = [&](ZR_BatchCodeV0100& list) {
        for (int i : written) {
            list.Entries[i].Kind = static_cast<uint8_t>(i % 10);
            list.Entries[i].Value = static_cast<uint16_t>(1000 + i);
            list.Entries[i].Text = IntToStr(i);
            list.Entries[i].SetName("name" + IntToStr(i));
        }
    };
    // Walks all 256 indices of a const list. With filled set to false every entry is expected to
    // be empty, including those in the written array.
    auto check = [&](const ZR_BatchCodeV0100& list, const char* what, bool filled = true) {
        for (int i = 0; i < MaxBatchCodeEntries; ++i) {
            const bool isWritten =
                filled && std::find(std::begin(written), std::end(written), i) != std::end(written);
            const ZR_BatchCodeSingleV0100& e = list.Entries[i];
            EXPECT_EQ(e.Value, isWritten ? 1000 + i : 0) << what << " " << i;
            EXPECT_EQ(e.Text.str(), isWritten ? IntToStr(i).str() : "") << what << " " << i;
            EXPECT_EQ(e.NameText().str(), isWritten ? ("name" + IntToStr(i)).str() : "")
                << what << " " << i;
        }
    };
    ZR_BatchCodeV0100 list;
    // An entry taken by reference stays where it is while later ones are made.
    ZR_BatchCodeSingleV0100& first = list.Entries[0];
    fill(list);
    // Callers may hold a reference to an entry while others are added, so growth must not move
    // existing entries.
    EXPECT_EQ(&first, &list.Entries[0]);
    check(list, "filled");

    ZR_BatchCodeV0100 copy = list;
    // Changing the source after the copy shows that the two lists share no entries.
    list.Entries[200].Text = "changed";
    EXPECT_EQ(copy.Entries[200].Text.str(), "200");
    list.Entries[200].Text = "200";
    check(copy, "copy");
    ZR_BatchCodeV0100 assigned;
    // Index 3 is not among the written ones, so check fails if assignment merges into the old
    // content instead of replacing it.
    assigned.Entries[3].Text = "stale";
    assigned = copy;
    check(assigned, "assigned");
    ZR_BatchCodeV0100 moved = std::move(assigned);
    check(moved, "moved");

    int seen = 0;
    // Iterating over the const list must visit each written entry once. Index 0 counts as well,
    // since its text is "0" and not empty.
    for (const ZR_BatchCodeSingleV0100& e : std::as_const(list).Entries)
        seen += e.Text.IsEmpty() ? 0 : 1;
    EXPECT_EQ(seen, static_cast<int>(std::size(written)));

    list.Count = 6;
    list.Flag = 1;
    list.Clear();
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Flag, 0);
    check(list, "cleared", false);
    // A cleared list must be usable again, with nothing left from the first filling.
    fill(list);
    check(list, "filled again");
}

// Indices past the limit reach no entry of the list.
TEST(BatchCodeListTest, IndicesPastTheLimitLeaveTheListAlone) {
    ZR_BatchCodeV0100 list;
    list.Entries[255].Text = "last";
    // Writing past the limit is allowed and has no lasting effect: the next read of the same index
    // gives an empty entry, and no valid entry changes.
    list.Entries[256].Text = "beyond";
    list.Entries[1000].Kind = 9;
    EXPECT_EQ(std::as_const(list).Entries[256].Text.Length(), 0);
    EXPECT_EQ(std::as_const(list).Entries[1000].Kind, 0);
    EXPECT_EQ(list.Entries[255].Text.str(), "last");
    EXPECT_EQ(list.Entries[0].Text.Length(), 0);
}

// ---------------------------------------------------------------------------------------
// The text form

class KeyCodeTextTest : public ModelTest {
protected:
    // Builds project, device, page and two keys, and beside them a macro device with one macro.
    // Handles are given out in the order of the Add calls, with macros counted from 16384, and the
    // tests below use the numbers 3, 5, 16384 and 16385 directly. A new object therefore has to be
    // added after these, or those numbers no longer fit.
    void SetUp() override {
        ModelTest::SetUp();
        device = Add(Project(), otDevice);      // 2
        page = Add(device, otForm);             // 3
        key = Add(page, otKeystoke);            // 4
        target = Add(page, otKeystoke);         // 5
        macros = Add(Project(), otMacroDevice); // 16384
        macro = Add(macros, otMacroButton);     // 16385
        ASSERT_EQ(target->Handle, 5u);
        ASSERT_EQ(macro->Handle, 16385u);
    }

    // Appends at Count and raises it. The object must have a code list with room for one more
    // entry. Length is the number of characters in the text, not the number of bytes they encode,
    // and the text is stored as given, without normalising.
    static void AddEntry(AllProjectObjectBaseClassV0100* object, uint8_t kind, const char* text,
                         uint16_t value, const char* name) {
        ZR_BatchCodeSingleV0100& entry = object->BatchCode->Entries[object->BatchCode->Count++];
        entry.Kind = kind;
        entry.Text = text;
        entry.Length = static_cast<uint16_t>(std::strlen(text));
        entry.Value = value;
        entry.SetName(name);
    }

    static void SetSettings(AllProjectObjectBaseClassV0100* object) {
        // The numbers all differ, so a setting stored in the wrong field shows up.
        object->HasKeyId = 1;
        object->KeyId = 12;
        object->Latching = 0;
        object->GroupOrKind = 3;
        object->Semaphore = 4;
        object->KeyValue = 5;
    }

    // As the code-list dialog puts the text back: one line per item.
    static void SetLines(AllProjectObjectBaseClassV0100* object, const AnsiString& text) {
        object->CodeTextList->SetText(text);
    }

    static void ExpectSameEntry(const ZR_BatchCodeSingleV0100& a,
                                const ZR_BatchCodeSingleV0100& b) {
        EXPECT_EQ(a.Kind, b.Kind);
        EXPECT_EQ(a.Value, b.Value);
        EXPECT_EQ(a.Length, b.Length);
        EXPECT_EQ(a.Text, b.Text);
        // Compares the whole name buffer, so bytes after the closing zero must agree as well. That
        // is stricter than comparing NameText.
        EXPECT_EQ(0, std::memcmp(a.Name, b.Name, sizeof a.Name));
    }

    AllProjectObjectBaseClassV0100* device = nullptr;
    AllProjectObjectBaseClassV0100* page = nullptr;
    AllProjectObjectBaseClassV0100* key = nullptr;
    AllProjectObjectBaseClassV0100* target = nullptr;
    AllProjectObjectBaseClassV0100* macros = nullptr;
    AllProjectObjectBaseClassV0100* macro = nullptr;
};

TEST_F(KeyCodeTextTest, TitlesNameGrandparentAndParent) {
    // A title names up to two ancestors below the project and ends with the object's own handle as
    // eight hexadecimal digits. The macro's handle 16385 is therefore shown as 00004001.
    EXPECT_EQ(target->GetObjectTitle(), "设备0001的页0001的Key0002 - [00000005]");
    EXPECT_EQ(device->GetObjectTitle(), "设备0001 - [00000002]");
    EXPECT_EQ(page->GetObjectTitle(), "设备0001的页0001 - [00000003]");
    EXPECT_EQ(macro->GetObjectTitle(), "设备宏的宏定义0001 - [00004001]");
    EXPECT_EQ(key->GetObjectTitleByHandle(5), target->GetObjectTitle());
    // A handle that belongs to no object gives an empty title. The writer has to leave out links
    // to such objects, as a test below shows.
    EXPECT_EQ(key->GetObjectTitleByHandle(77).Length(), 0);
}

TEST_F(KeyCodeTextTest, WritesTheBlocksByteForByte) {
    AddEntry(key, bcControlCode, "0102AB", 7, "ctl");
    AddEntry(key, bcLink, MakeLinkText(3, 5).c_str(), 0, "lnk");
    SetSettings(key);
    key->FormatKeyCodeText();
    // Two code blocks and five setting blocks, each one item of the list although it holds several
    // lines. A code block has five lines: header, code, value, kind and name. A link shows the
    // title of its target in place of its digits. The key id block has four lines and the other
    // settings three, each closed by a line with just a dot. Text() then joins the items with line
    // breaks.
    ASSERT_EQ(key->CodeTextList->Count(), 7);
    EXPECT_EQ(key->CodeTextList->Strings(0), "[BatchCode]\r\n.0102AB\r\n.7\r\n.0\r\n.ctl");
    EXPECT_EQ(key->CodeTextList->Text(),
              "[BatchCode]\r\n.0102AB\r\n.7\r\n.0\r\n.ctl\r\n"
              "[BatchCode]\r\n.设备0001的页0001的Key0002 - [00000005]\r\n.0\r\n.4\r\n.lnk\r\n"
              "按键ID\r\n.是\r\n.12\r\n.\r\n"
              "使用自锁功能\r\n.否\r\n.\r\n"
              "分组号\r\n.3\r\n.\r\n"
              "信号量\r\n.4\r\n.\r\n"
              "按键值\r\n.5\r\n.\r\n");
    // GBK bytes of the key-id header: B0 B4 BC FC 49 44.
    EXPECT_EQ(key->CodeTextList->Strings(2).str().substr(0, 6), "\xB0\xB4\xBC\xFC\x49\x44");
}

TEST_F(KeyCodeTextTest, WriterLeavesOutLinksToMissingObjectsAndEmptyLinks) {
    AddEntry(key, bcLink, MakeLinkText(3, 77).c_str(), 0, "gone");
    AddEntry(key, bcLink, "", 0, "empty");
    AddEntry(key, bcDelay, "64", 0, "delay");
    key->FormatKeyCodeText();
    // One code block for the delay and five for the settings; the two links are left out without
    // an empty block.
    ASSERT_EQ(key->CodeTextList->Count(), 6);
    EXPECT_EQ(key->CodeTextList->Strings(0), "[BatchCode]\r\n.64\r\n.0\r\n.3\r\n.delay");
    EXPECT_EQ(key->BatchCode->Count, 3); // the list itself is kept until the text is read
}

TEST_F(KeyCodeTextTest, ObjectsWithoutAListWriteNothing) {
    std::unique_ptr<AllProjectObjectBaseClassV0100> lock(NewObject(otLock));
    lock->CodeTextList->Add("kept");
    // Without a code list the writer returns before it touches the text, so the line added above
    // stays.
    lock->FormatKeyCodeText();
    EXPECT_EQ(lock->CodeTextList->Text(), "kept\r\n");
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    label->FormatKeyCodeText(); // no list, no text list: nothing happens
    label->ParseKeyCodeText();
    EXPECT_EQ(label->CodeTextList, nullptr);
}

TEST_F(KeyCodeTextTest, RoundTripOfEveryKind) {
    AddEntry(key, bcControlCode, "0102AB", 7, "控制码");
    AddEntry(key, bcLearnedIR, "0A0B0C", 1, "learned");
    AddEntry(key, bcX10, "1F", 2, "x10");
    AddEntry(key, bcDelay, "64", 3, "delay");
    AddEntry(key, bcLink, MakeLinkText(3, 5).c_str(), 4, "key link");
    AddEntry(key, bcLink, MakeLinkText(16384, 16385).c_str(), 5, "macro link");
    AddEntry(key, bcPronto, "0000006D0022", 6, "pronto");
    for (uint8_t kind = 6; kind <= 9; ++kind)
        AddEntry(key, kind, "ABCDEF", kind, "ir");
    // An empty code and an empty name must survive as lines holding just a dot, and 65535 is the
    // largest value that fits the field.
    AddEntry(key, bcControlCode, "", 65535, "");
    SetSettings(key);
    key->KeyValue = 65535;
    key->Semaphore = 300;
    key->FormatKeyCodeText();
    const AnsiString text = key->CodeTextList->Text();

    AllProjectObjectBaseClassV0100* other = Add(page, otKeystoke);
    // The settings start out different from those of the source, so a match afterwards can only
    // come from the text.
    other->Semaphore = other->KeyValue = other->KeyId = 1;
    other->HasKeyId = 0;
    other->Latching = 1;
    other->BatchCode->Flag = 1;
    other->UpCode->Text = "FF";
    // The formatted items hold several lines each, while the parser expects one line per item.
    // Setting the joined text splits them up.
    SetLines(other, text);
    other->ParseKeyCodeText();

    ASSERT_EQ(other->BatchCode->Count, key->BatchCode->Count);
    for (int i = 0; i < key->BatchCode->Count; ++i) {
        SCOPED_TRACE(i);
        ExpectSameEntry(other->BatchCode->Entries[i], key->BatchCode->Entries[i]);
    }
    // The text carries neither the flag nor the four single entries, so a successful parse resets
    // them.
    EXPECT_EQ(other->BatchCode->Flag, 0);
    EXPECT_EQ(other->UpCode->Text.Length(), 0);
    EXPECT_EQ(other->HasKeyId, 1);
    EXPECT_EQ(other->KeyId, 12);
    EXPECT_EQ(other->Latching, 0);
    EXPECT_EQ(other->GroupOrKind, 3);
    EXPECT_EQ(other->Semaphore, 300);
    EXPECT_EQ(other->KeyValue, 65535);

    // Writing the copy gives the same text.
    other->FormatKeyCodeText();
    EXPECT_EQ(other->CodeTextList->Text(), text);
}

TEST_F(KeyCodeTextTest, ReadBackNormalisesCodesAndCutsNames) {
    // "1 2" is stored as 0102, and Length is 4 because it is counted after normalising. The name
    // of 40 characters is cut to 32.
    SetLines(key, "[BatchCode]\r\n.1 2\r\n.0\r\n.0\r\n." + AnsiString::StringOfChar('n', 40) +
                      "\r\n[BatchCode]\r\n.0d\r\n.0\r\n.5\r\n.p\r\n");
    key->ParseKeyCodeText();
    ASSERT_EQ(key->BatchCode->Count, 2);
    EXPECT_EQ(key->BatchCode->Entries[0].Text, "0102");
    EXPECT_EQ(key->BatchCode->Entries[0].Length, 4);
    EXPECT_EQ(key->BatchCode->Entries[0].NameText().str(), std::string(32, 'n'));
    EXPECT_EQ(key->BatchCode->Entries[1].Text, "0d");
    EXPECT_EQ(key->BatchCode->Entries[1].Kind, bcPronto);
}

TEST_F(KeyCodeTextTest, ReadBackOfALinkGivesTheDigitPairs) {
    // Only the handle in the brackets is used; the words before it are not checked. The container
    // is not in the text and comes from the target's parent, which is page 3 for key 5.
    SetLines(key, "[BatchCode]\r\n.anything - [00000005]\r\n.0\r\n.4\r\n.\r\n");
    key->ParseKeyCodeText();
    ASSERT_EQ(key->BatchCode->Count, 1);
    EXPECT_EQ(key->BatchCode->Entries[0].Text, "0300000005000000");
    EXPECT_EQ(key->BatchCode->Entries[0].Length, 16);
    EXPECT_EQ(key->BatchCode->Entries[0].Kind, bcLink);
}

// The codes are always replaced, while a setting changes only if the text holds a block for it.
// The two old entries give way to the single one in the text, and DownCode is emptied.
TEST_F(KeyCodeTextTest, TextWithoutSettingsKeepsTheSettings) {
    SetSettings(key);
    key->BatchCode->Count = 2;
    key->DownCode->Text = "01";
    SetLines(key, "[BatchCode]\r\n.01\r\n.0\r\n.0\r\n.\r\n");
    key->ParseKeyCodeText();
    EXPECT_EQ(key->BatchCode->Count, 1);
    EXPECT_EQ(key->DownCode->Text.Length(), 0);
    EXPECT_EQ(key->HasKeyId, 1);
    EXPECT_EQ(key->KeyId, 12);
    EXPECT_EQ(key->GroupOrKind, 3);
    EXPECT_EQ(key->Semaphore, 4);
    EXPECT_EQ(key->KeyValue, 5);
}

struct FieldCase {
    const char* name;
    const char* text;
    uint16_t semaphore;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case is read by way of Semaphore, because its block is a header and a single value line.
class FieldTest : public KeyCodeTextTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldTest, FirstCharacterOfTheTrimmedLineIsDropped) {
    // 999 differs from every expected result, so a block that was passed over can't look like a
    // success.
    key->Semaphore = 999;
    SetLines(key, GetParam().text);
    key->ParseKeyCodeText();
    EXPECT_EQ(key->Semaphore, GetParam().semaphore);
}

// Value lines are trimmed and then lose their first character whatever it is, so 12 without the
// dot gives 2. Numbers keep their low 16 bits: 65537 - 65536 = 1. Headers are compared without
// trimming, and a line that is no header is passed over together with the one after it. After "x"
// the first 信号量 is lost in this way, and the second one is read as the header.
INSTANTIATE_TEST_SUITE_P(Lines, FieldTest,
                         ::testing::Values(FieldCase{"WithoutTheDot", "信号量\r\n12\r\n.", 2},
                                           FieldCase{"WithTheDot", "信号量\r\n.12\r\n.", 12},
                                           FieldCase{"BlanksAround", "信号量\r\n  .12 \t\r\n.", 12},
                                           FieldCase{"LowSixteenBits", "信号量\r\n.65537\r\n.", 1},
                                           FieldCase{"HeaderWithTrailingBlankIsNoHeader",
                                                     "信号量 \r\n.12\r\n信号量\r\n.7\r\n.", 7},
                                           FieldCase{"UnknownLinesSkippedInPairs",
                                                     "x\r\n信号量\r\n信号量\r\n.8\r\n.", 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyCodeTextTest, HeaderWithTrailingBlankSkipsItsBlockPiecewise) {
    // "[BatchCode] " and its next line are passed over; the rest of the block is then
    // read as headers in turn, two lines at a time.
    SetLines(key, "[BatchCode] \r\n.01\r\n.0\r\n.0\r\n分组号\r\n.9\r\n.");
    key->ParseKeyCodeText();
    EXPECT_EQ(key->BatchCode->Count, 0);
    EXPECT_EQ(key->GroupOrKind, 9);
    // With all five lines the pairs fall so that the next header is passed over.
    SetLines(key, "[BatchCode] \r\n.01\r\n.0\r\n.0\r\n.n\r\n分组号\r\n.7\r\n.");
    key->ParseKeyCodeText();
    // The 9 remains from the first parse, since the second one finds no block for this setting.
    EXPECT_EQ(key->GroupOrKind, 9);
}

TEST_F(KeyCodeTextTest, KeyIdBlockWithALoneDot) {
    key->KeyId = 5;
    // The number line and the closing dot are separate lines, so the id is read from ".0" and not
    // from the last line.
    SetLines(key, "按键ID\r\n.是\r\n.0\r\n.");
    key->ParseKeyCodeText();
    EXPECT_EQ(key->HasKeyId, 1);
    EXPECT_EQ(key->KeyId, 0);
    // The id is stored even if the answer is no, cut to 16 bits: 70000 - 65536 = 4464. The block
    // must use up exactly four lines, or the header after it would be missed.
    SetLines(key, "按键ID\r\n.否\r\n.70000\r\n.\r\n使用自锁功能\r\n.是\r\n.");
    key->ParseKeyCodeText();
    EXPECT_EQ(key->HasKeyId, 0);
    EXPECT_EQ(key->KeyId, 70000 & 0xFFFF);
    EXPECT_EQ(key->Latching, 1);
}

// A failed read leaves the list, the four entries and the settings as they were.
struct FailureCase {
    const char* name;
    const char* text;
    // True for a text that is no number, false for a block that ends before its last line.
    bool conversion; // else the list's index error
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseFailureTest : public KeyCodeTextTest,
                         public ::testing::WithParamInterface<FailureCase> {};

// The parser may store nothing before the whole text has been read. Several cases start with a
// good block, such as a semaphore of 9 before a bad value, and that block must have no effect
// either.
TEST_P(ParseFailureTest, ChangesNothing) {
    AddEntry(key, bcControlCode, "AA", 1, "one");
    AddEntry(key, bcDelay, "10", 2, "two");
    key->BatchCode->Flag = 1;
    key->UpCode->Text = "0102";
    SetSettings(key);
    SetLines(key, GetParam().text);
    if (GetParam().conversion)
        EXPECT_THROW(key->ParseKeyCodeText(), EConvertError);
    else
        EXPECT_THROW(key->ParseKeyCodeText(), EStringListError);
    EXPECT_EQ(key->BatchCode->Count, 2);
    EXPECT_EQ(key->BatchCode->Flag, 1);
    EXPECT_EQ(key->BatchCode->Entries[0].Text, "AA");
    EXPECT_EQ(key->BatchCode->Entries[1].NameText(), "two");
    EXPECT_EQ(key->UpCode->Text, "0102");
    EXPECT_EQ(key->HasKeyId, 1);
    EXPECT_EQ(key->KeyId, 12);
    EXPECT_EQ(key->GroupOrKind, 3);
    EXPECT_EQ(key->Semaphore, 4);
    EXPECT_EQ(key->KeyValue, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseFailureTest,
    ::testing::Values(
        FailureCase{"BadValue", "信号量\r\n.9\r\n.\r\n[BatchCode]\r\n.01\r\n.x\r\n.0\r\n.n", true},
        FailureCase{"BadKind", "[BatchCode]\r\n.01\r\n.0\r\n.four\r\n.n", true},
        FailureCase{"BadSettingAfterCodes",
                    "[BatchCode]\r\n.01\r\n.0\r\n.0\r\n.n\r\n按键值\r\n.abc\r\n.", true},
        FailureCase{"TruncatedCodeBlock", "[BatchCode]\r\n.01\r\n.0\r\n.0", false},
        FailureCase{"TruncatedKeyIdBlock", "分组号\r\n.1\r\n.\r\n按键ID\r\n.是", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The extra 44 blocks must still be read line by line, so that the key value after them is found.
// The last one kept is number 255, with the code FF and the value 255.
TEST_F(KeyCodeTextTest, MoreThan256CodeBlocksKeepTheFirst256) {
    AnsiString text;
    for (int i = 0; i < 300; ++i)
        text +=
            "[BatchCode]\r\n." + IntToHex(i & 0xFF, 2) + "\r\n." + IntToStr(i) + "\r\n.0\r\n.n\r\n";
    text += "按键值\r\n.77\r\n.\r\n";
    SetLines(key, text);
    key->ParseKeyCodeText();
    ASSERT_EQ(key->BatchCode->Count, 256);
    EXPECT_EQ(key->BatchCode->Entries[255].Value, 255);
    EXPECT_EQ(key->BatchCode->Entries[255].Text, "FF");
    EXPECT_EQ(key->KeyValue, 77); // blocks after the extra ones are still read
}

TEST_F(KeyCodeTextTest, LinkToAMissingObjectIsDropped) {
    // Emptied first, so that the last check sees only messages raised by this parse.
    dialogs.Clear();
    SetLines(key, "[BatchCode]\r\n.01\r\n.0\r\n.0\r\n.a\r\n"
                  "[BatchCode]\r\n.Gone - [00000077]\r\n.0\r\n.4\r\n.b\r\n"
                  "[BatchCode]\r\n.02\r\n.0\r\n.0\r\n.c\r\n");
    key->ParseKeyCodeText();
    // The entry after the dropped link moves up, so the list has no gap and Count covers just the
    // two kept entries.
    ASSERT_EQ(key->BatchCode->Count, 2);
    EXPECT_EQ(key->BatchCode->Entries[0].NameText(), "a");
    EXPECT_EQ(key->BatchCode->Entries[1].NameText(), "c");
    EXPECT_EQ(key->BatchCode->Entries[1].Text, "02");
    // The slot of the dropped entry is left empty.
    EXPECT_EQ(key->BatchCode->Entries[2].Text.Length(), 0);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(KeyCodeTextTest, LinkToAMacroTakesTheMacroDevice) {
    // Uses the real title to show that what the writer puts out can be read back. The handles are
    // 0x4000 and 0x4001, so the digits are 0040000001400000.
    SetLines(key, "[BatchCode]\r\n." + macro->GetObjectTitle() + "\r\n.0\r\n.4\r\n.m\r\n");
    key->ParseKeyCodeText();
    ASSERT_EQ(key->BatchCode->Count, 1);
    EXPECT_EQ(key->BatchCode->Entries[0].Text, MakeLinkText(16384, 16385));
}

// ---------------------------------------------------------------------------------------
// Links to deleted objects, and the entry helpers

TEST_F(KeyCodeTextTest, RemoveLinksToRecordsEachRemovalAtItsIndex) {
    const AnsiString link = MakeLinkText(3, 5);
    AddEntry(key, bcLink, link.c_str(), 0, "1");
    AddEntry(key, bcLink, link.c_str(), 0, "2");
    AddEntry(key, bcLink, link.c_str(), 0, "3");
    // Opens the record that RemoveLinksTo adds its nodes to; the loop below reads them from
    // DoTemp.
    Project()->BeginDoRecord(DoDeleteObjects);
    key->RemoveLinksTo(5);
    EXPECT_EQ(key->BatchCode->Count, 0);
    int nodes = 0;
    // The head is a node of the list itself and holds the first removal, so the walk starts at its
    // address and not at its Next.
    for (DoNodeStruct* node = &Project()->DoTemp.Head; node != nullptr; node = node->Next) {
        ASSERT_EQ(node->Kind, dnCodeLink);
        auto* removed = static_cast<DoCodeLinkStruct*>(node->Before);
        EXPECT_EQ(removed->ObjectHandle, key->Handle);
        EXPECT_EQ(removed->TargetHandle, 5u);
        // The later entries shift down after each removal, so all three links are found at index
        // 0. An index is valid only for the list as it was at that moment, so putting entries back
        // has to start with the last removal.
        EXPECT_EQ(removed->Index, 0);
        ++nodes;
    }
    EXPECT_EQ(nodes, 3);
}

TEST_F(KeyCodeTextTest, RemoveLinksToKeepsOtherEntriesInOrder) {
    // Holds the digits of a link but has another kind. The kind decides, so this entry stays.
    AddEntry(key, bcControlCode, MakeLinkText(3, 5).c_str(), 0, "not a link");
    AddEntry(key, bcLink, MakeLinkText(3, 5).c_str(), 0, "gone");
    AddEntry(key, bcLink, MakeLinkText(16384, 16385).c_str(), 0, "macro");
    // Blanks between the digit pairs don't hide the target, so this one is removed as well.
    AddEntry(key, bcLink, "03 00 00 00 05 00 00 00", 0, "gone too");
    AddEntry(key, bcDelay, "10", 0, "delay");
    Project()->BeginDoRecord(DoDeleteObjects);
    key->RemoveLinksTo(5);
    ASSERT_EQ(key->BatchCode->Count, 3);
    EXPECT_EQ(key->BatchCode->Entries[0].NameText(), "not a link");
    EXPECT_EQ(key->BatchCode->Entries[1].NameText(), "macro");
    EXPECT_EQ(key->BatchCode->Entries[2].NameText(), "delay");
    auto* first = static_cast<DoCodeLinkStruct*>(Project()->DoTemp.Head.Before);
    auto* second = static_cast<DoCodeLinkStruct*>(Project()->DoTemp.Head.Next->Before);
    // The first link goes from index 1. That moves the second from 3 to 2, which is the index
    // recorded for it.
    EXPECT_EQ(first->Index, 1);
    EXPECT_EQ(second->Index, 2);
    EXPECT_EQ(Project()->DoTemp.Head.Next->Next, nullptr);
}

TEST_F(KeyCodeTextTest, DeleteBatchCodeLinksWalksTheSubtreeButNotTheContainer) {
    AllProjectObjectBaseClassV0100* page2 = Add(device, otForm);
    AllProjectObjectBaseClassV0100* key2 = Add(page2, otKeystoke);
    AddEntry(key, bcLink, MakeLinkText(3, 5).c_str(), 0, "");
    AddEntry(key2, bcLink, MakeLinkText(3, 5).c_str(), 0, "");
    AddEntry(macro, bcLink, MakeLinkText(3, 5).c_str(), 0, "");
    Project()->BeginDoRecord(DoDeleteObjects);
    // Starting at the project reaches the keys on both pages and the macro under the macro device.
    AllProjectObjectBaseClassV0100::DeleteBatchCodeLinks(Project(), 5);
    EXPECT_EQ(key->BatchCode->Count, 0);
    EXPECT_EQ(key2->BatchCode->Count, 0);
    EXPECT_EQ(macro->BatchCode->Count, 0);

    AddEntry(key, bcLink, MakeLinkText(3, 5).c_str(), 0, "");
    // Only objects below the one given are searched, so the key's own link stays. The call with
    // page2 also leaves it alone, because the key is on the other page.
    AllProjectObjectBaseClassV0100::DeleteBatchCodeLinks(key, 5); // the container itself
    EXPECT_EQ(key->BatchCode->Count, 1);
    AllProjectObjectBaseClassV0100::DeleteBatchCodeLinks(page2, 5);
    EXPECT_EQ(key->BatchCode->Count, 1);
    AllProjectObjectBaseClassV0100::DeleteBatchCodeLinks(page, 5);
    EXPECT_EQ(key->BatchCode->Count, 0);
}

TEST_F(KeyCodeTextTest, RemoveBatchCodeEntryShiftsDown) {
    AddEntry(key, bcControlCode, "01", 1, "a");
    AddEntry(key, bcControlCode, "02", 2, "b");
    AddEntry(key, bcControlCode, "03", 3, "c");
    // An index outside the used entries is ignored: with three entries the valid ones are 0 to 2.
    key->RemoveBatchCodeEntry(3); // past the end
    key->RemoveBatchCodeEntry(-1);
    EXPECT_EQ(key->BatchCode->Count, 3);
    key->RemoveBatchCodeEntry(0);
    ASSERT_EQ(key->BatchCode->Count, 2);
    EXPECT_EQ(key->BatchCode->Entries[0].Text, "02");
    EXPECT_EQ(key->BatchCode->Entries[0].Value, 2);
    EXPECT_EQ(key->BatchCode->Entries[1].NameText(), "c");
}

struct InsertCase {
    const char* name;
    // Index passed to the call. With two entries in the list, 9 is cut to 2 and -3 is raised to 0.
    int index;
    int at; // where the link lands
};

void PrintTo(const InsertCase& c, std::ostream* os) {
    *os << c.name;
}

class InsertLinkTest : public KeyCodeTextTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertLinkTest, ShiftsUpAndClampsTheIndex) {
    AddEntry(key, bcControlCode, "01", 1, "a");
    AddEntry(key, bcControlCode, "02", 2, "b");
    ASSERT_TRUE(key->InsertLinkEntry(target, GetParam().index));
    ASSERT_EQ(key->BatchCode->Count, 3);
    const int at = GetParam().at;
    EXPECT_EQ(key->BatchCode->Entries[at].Kind, bcLink);
    // The caller passes only the target; the container, page 3, is taken from its parent.
    EXPECT_EQ(key->BatchCode->Entries[at].Text, "0300000005000000");
    EXPECT_EQ(key->BatchCode->Entries[at].Length, 16);
    // Collects the other two texts in order, since the insertion may shift entries but must not
    // swap or lose them.
    std::vector<std::string> rest;
    for (int i = 0; i < 3; ++i)
        if (i != at)
            rest.push_back(key->BatchCode->Entries[i].Text.str());
    EXPECT_EQ(rest, (std::vector<std::string>{"01", "02"}));
}

INSTANTIATE_TEST_SUITE_P(Indices, InsertLinkTest,
                         ::testing::Values(InsertCase{"First", 0, 0}, InsertCase{"Middle", 1, 1},
                                           InsertCase{"End", 2, 2}, InsertCase{"PastTheEnd", 9, 2},
                                           InsertCase{"Negative", -3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyCodeTextTest, InsertLinkEntryDoesNothingWhenFull) {
    for (int i = 0; i < MaxBatchCodeEntries; ++i)
        AddEntry(key, bcControlCode, "01", static_cast<uint16_t>(i), "");
    // A full list refuses the link and keeps its first and last entries, so nothing is pushed out
    // at the end. The label below has no code list and gets the same answer.
    EXPECT_FALSE(key->InsertLinkEntry(target, 0));
    EXPECT_EQ(key->BatchCode->Count, 256);
    EXPECT_EQ(key->BatchCode->Entries[0].Value, 0);
    EXPECT_EQ(key->BatchCode->Entries[255].Value, 255);
    std::unique_ptr<AllProjectObjectBaseClassV0100> label(NewObject(otLabel));
    EXPECT_FALSE(label->InsertLinkEntry(target, 0));
}

// ---------------------------------------------------------------------------------------
// The property protocol and copying

TEST_F(KeyCodeTextTest, KeyCodePropertiesShareOneText) {
    AddEntry(key, bcControlCode, "0102", 0, "a");
    SetSettings(key);
    // Asking for the edit type of any of these properties also rewrites CodeTextList, so it must
    // be done before the lines are shown. The result is the same for all: one code block and five
    // setting blocks, which makes 6 items.
    for (uint16_t id : {ptUpCode, ptDownCode, ptRepeatCode, ptDelayCode, ptGroupNumber, ptLatching,
                        ptEventCodeTable, ptKeyId}) {
        SCOPED_TRACE(id);
        key->CodeTextList->Clear();
        uint16_t kind = 0;
        // Filled beforehand, because both must come back empty: the content travels through
        // CodeTextList.
        AnsiString choices = "x", value = "y";
        ASSERT_TRUE(key->GetPropertiyEditType(id, kind, choices, value));
        EXPECT_EQ(kind, ekKeyCodes);
        EXPECT_EQ(choices.Length(), 0);
        EXPECT_EQ(value.Length(), 0);
        EXPECT_EQ(key->CodeTextList->Count(), 6);
    }
    // Any of the titles reads the text back; the value text is not used.
    SetLines(key, "[BatchCode]\r\n.03\r\n.0\r\n.0\r\n.b\r\n分组号\r\n.8\r\n.");
    // Parses the lines set above, so the lines must be in place before this call.
    ASSERT_TRUE(key->SetPropertiyValue(ptLatching, "ignored"));
    ASSERT_EQ(key->BatchCode->Count, 1);
    EXPECT_EQ(key->BatchCode->Entries[0].Text, "03");
    EXPECT_EQ(key->GroupOrKind, 8);
}

TEST_F(KeyCodeTextTest, CodeEntriesShowTheirText) {
    key->DownCode->Text = "AB12";
    AnsiString text = "stale";
    ASSERT_TRUE(key->GetPropertiyValueString(ptDownCode, text));
    EXPECT_EQ(text, "AB12");
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    // A label has no UpCode, yet the property is answered with an empty text and not refused.
    ASSERT_TRUE(label->GetPropertiyValueString(ptUpCode, text));
    EXPECT_EQ(text.Length(), 0);
}

TEST_F(KeyCodeTextTest, CopyFromCopiesTheListAndTheEntries) {
    AddEntry(key, bcControlCode, "0102", 7, "a");
    // Past Count, so a copy that stopped at the used entries would miss it.
    key->BatchCode->Entries[200].Text = "stale but copied";
    key->BatchCode->Flag = 1;
    key->UpCode->Text = "11";
    key->DelayCode->SetName("d");
    SetSettings(key);
    AllProjectObjectBaseClassV0100* copy = Add(page, otKeystoke);
    ASSERT_TRUE(copy->CopyFrom(key));
    EXPECT_EQ(copy->BatchCode->Count, 1);
    EXPECT_EQ(copy->BatchCode->Flag, 1);
    ExpectSameEntry(copy->BatchCode->Entries[0], key->BatchCode->Entries[0]);
    EXPECT_EQ(copy->BatchCode->Entries[200].Text, "stale but copied");
    EXPECT_EQ(copy->UpCode->Text, "11");
    EXPECT_EQ(copy->DelayCode->NameText(), "d");
    // Each object needs its own list, or an edit to one key would change the other.
    EXPECT_NE(copy->BatchCode, key->BatchCode); // a copy, not a shared list
    EXPECT_EQ(copy->HasKeyId, 1);
    EXPECT_EQ(copy->KeyId, 12);
    EXPECT_EQ(copy->GroupOrKind, 3);
}

} // namespace
