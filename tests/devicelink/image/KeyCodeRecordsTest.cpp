// Exact bytes of the key-code records, the code lists of keys and the report of
// the codes an image leaves out.
#include "ImageFixture.h"

#include "BatchCode.h"
#include "Classes.h"
#include "StreamBytes.h"
#include "KeyCodeRecords.h"
#include "ProjectGlobals.h"
#include "ProjectImage.h"

#include <cstring>
#include <string>

namespace {

// Pins the records that key codes turn into, from a code's hex text to its bytes in a key's code
// list. The plain tests set the byte order with a ByteOrder guard and call one record writer
// through Write, which returns the outcome, the bytes and the refusal reason. The ImageTest cases
// fill a key's BatchCode instead and read the finished list through RecordOf or a whole compile.
// Codes that are left out collect in a shared refusal list, which has to be cleared before a count
// taken after RecordOf means anything.
std::string HexText(const Bytes& bytes, const char* separator = "") {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += separator;
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Both byte orders: 4 and 5 high byte first, 6 low byte first.
class ByteOrder {
public:
    // The old type is saved before the global is changed, and the destructor puts it back even
    // when a failed ASSERT leaves the test early.
    explicit ByteOrder(uint8_t type) : saved_(ProjectType) { ProjectType = type; }
    ~ByteOrder() { ProjectType = saved_; }

private:
    uint8_t saved_;
};

using CodeWriter = bool (*)(TStream*, const char*, size_t, AnsiString*);

// Outcome of one writer call. A refusal is expected to leave bytes empty and reason filled.
struct Written {
    bool ok;
    Bytes bytes;
    AnsiString reason;
};

// Gives the writer a fresh stream, so the bytes are exactly what that one call appended.
Written Write(CodeWriter writer, const std::string& text) {
    TMemoryStream stream;
    Written w;
    w.ok = writer(&stream, text.data(), text.size(), &w.reason);
    w.bytes = StreamBytes(stream);
    return w;
}

// A word as the device holds it in the current byte order.
Bytes DevWord(uint16_t v) {
    // Spelled out by hand instead of using the program's own writer, so expected bytes do not
    // share its mistakes: 30 is 1E 00 for type 6 and 00 1E otherwise.
    if (ProjectType == 6)
        return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// Concatenates the parts in order, so an expected record can mix words in device order with plain
// bytes.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A learned-code record of 234 bytes: the prefix, the code words (big-endian) and
// the symbol area.
Bytes LearnedCode(const std::vector<uint16_t>& words, const Bytes& symbolArea) {
    // 10 prefix bytes, 48 words and 128 symbol bytes make 234. Whatever the caller does not set
    // stays 0xFF.
    Bytes b(234, 0xFF);
    b[0] = b[1] = b[2] = b[3] = 0;
    // 0xE0 is 224, the 96 word bytes plus the 128 symbol bytes that follow the prefix.
    b[4] = 0xE0;
    for (int i = 0; i < 5; ++i)
        b[5 + static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // The words stay high byte first whatever ProjectType says; the writer has to turn them into
    // device order.
    for (size_t i = 0; i < words.size() && i < 48; ++i) {
        b[10 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
        b[11 + 2 * i] = static_cast<uint8_t>(words[i]);
    }
    for (size_t i = 0; i < symbolArea.size() && i < 128; ++i)
        b[106 + i] = symbolArea[i];
    return b;
}

// `count` symbols 1, 2, 3 ... (never 0xF) packed high half first, then the end.
Bytes Symbols(int count) {
    Bytes area;
    for (int i = 0; i < count; i += 2) {
        // Values run from 1 to 14 and start again, so no symbol can be mistaken for the 0xF that
        // ends the list.
        const int high = 1 + i % 14;
        // An odd count leaves the last low half free for the end mark, so three symbols are 0x12,
        // 0x3F. An even count gets a whole 0xFF byte below.
        const int low = i + 1 < count ? 1 + (i + 1) % 14 : 0xF;
        area.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    if (count % 2 == 0)
        area.push_back(0xFF);
    return area;
}

// Two timing pairs (0x0100, 0x0200) and (0x0300, 0x0400); W[3] = 0x0033; the third
// word of the second triple is W[6].
std::vector<uint16_t> TwoPairs(uint16_t w6, uint16_t w9 = 0xFFFF) {
    // Word 0 is the marker 0xFFFE; triples follow, each with two timings and a third word. 0xFFFF
    // in w[6] makes the writer count the symbols itself, while other values are taken as a count.
    std::vector<uint16_t> w(48, 0xFFFF);
    w[0] = 0xFFFE;
    w[1] = 0x0100;
    w[2] = 0x0200;
    w[3] = 0x0033;
    w[4] = 0x0300;
    w[5] = 0x0400;
    w[6] = w6;
    w[7] = 0xFFFF; // ends the pairs
    w[9] = w9;
    w[12] = 0x0007;
    return w;
}

} // namespace

// A space ends a byte early, so "1 2" gives 01 02, and a character that is no hex digit counts as
// 0, so "zz" gives 00. The length argument is the limit, not the string's end: "12 34" cut to 4
// characters gives 12 03.
TEST(KeyCodeText, ParsesOneOrTwoCharactersPerByte) {
    struct Case {
        std::string text;
        size_t length; // characters looked at
        Bytes bytes;
    } const cases[] = {
        {"12 34", 5, {0x12, 0x34}},
        {"1234", 4, {0x12, 0x34}},
        {"1 2", 3, {0x01, 0x02}},
        {"123", 3, {0x12, 0x03}},
        {"  ab  ", 6, {0xAB}},
        {"zz g1", 5, {0x00, 0x01}},
        {"e0E3", 4, {0xE0, 0xE3}},
        {"", 0, {}},
        {"    ", 4, {}},
        {"1234", 2, {0x12}},
        {"12 34", 4, {0x12, 0x03}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t out[8];
        const size_t n = ParseHexBytes(c.text.data(), c.length, out, sizeof out);
        EXPECT_EQ(Bytes(out, out + n), c.bytes);
    }
}

TEST(KeyCodeText, ParsingStopsAtTheBuffersEnd) {
    const std::string text(3000, 'A');
    // Four guard bytes behind the 256 the parser may fill. The text would give 1500 bytes, so a
    // missing limit would overwrite the 0x55.
    uint8_t out[256 + 4];
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(ParseHexBytes(text.data(), text.size(), out, 256), 256u);
    EXPECT_EQ(out[255], 0xAA);
    EXPECT_EQ(out[256], 0x55);
}

// The position carries over from call to call. It stops at 3, just behind the digit; the second
// call finds nothing but a space, returns false and leaves the byte alone.
TEST(KeyCodeText, ParseHexByteReportsThePosition) {
    const char* text = "  7 ";
    uint8_t byte = 0;
    size_t position = 0;
    EXPECT_TRUE(ParseHexByte(text, &byte, &position, 4));
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(position, 3u);
    EXPECT_FALSE(ParseHexByte(text, &byte, &position, 4));
    EXPECT_EQ(byte, 7);
}

TEST(KeyCodeRecords, IrCodeVectorsInBothByteOrders) {
    for (uint8_t type : {5, 6}) {
        SCOPED_TRACE(int{type});
        ByteOrder order(type);
        // 19 symbols: D = 10, length 30.
        const Bytes nineteen = LearnedCode(TwoPairs(0xFFFF), Symbols(19));
        // Two digits per byte and no separators: 234 x 2 = 468 characters.
        const std::string text = HexText(nineteen);
        ASSERT_EQ(text.size(), 468u);
        uint8_t parsed[1024];
        EXPECT_EQ(ParseHexBytes(text.data(), text.size(), parsed, sizeof parsed), 234u);
        Written w = Write(WriteIrCodeRecord, text);
        ASSERT_TRUE(w.ok);
        // A 12-byte head with the pair count 2 and the symbol counts 19 and 0, then two timing
        // pairs. The 7 in w[12] is not used here, because the symbols were counted. 12 + 8 + 10
        // symbol bytes give 30.
        const Bytes head = Join({DevWord(30),
                                 {1, 0xFF, 0xFF, 2, 19, 0, 0, 0xFF},
                                 DevWord(0x0033),
                                 DevWord(0x0100),
                                 DevWord(0x0200),
                                 DevWord(0x0300),
                                 DevWord(0x0400)});
        EXPECT_EQ(w.bytes, Join({head, Slice(nineteen, 106, 10)}));

        // 17 symbols: D = 9 + 1; the byte after the end is 0xFF whatever the text holds.
        Bytes seventeen = LearnedCode(TwoPairs(0xFFFF), Symbols(17));
        // Puts a stray value behind the ninth symbol byte. The pad must be written as 0xFF, not
        // copied from the text.
        seventeen[106 + 9] = 0x12;
        w = Write(WriteIrCodeRecord, HexText(seventeen, " "));
        ASSERT_TRUE(w.ok);
        ASSERT_EQ(w.bytes.size(), 30u);
        EXPECT_EQ(w.bytes[6], 17);
        EXPECT_EQ(Slice(w.bytes, 20, 9), Slice(seventeen, 106, 9));
        EXPECT_EQ(w.bytes[29], 0xFF);

        // Counts from W[6], W[9], W[12]: N = 5 + 8, D = 7 + 1.
        w = Write(WriteIrCodeRecord, HexText(LearnedCode(TwoPairs(5, 8), Symbols(3))));
        ASSERT_TRUE(w.ok);
        // With given counts the head carries 5, 8 and the 7 of w[12]. Thirteen symbols fill 7
        // bytes, padded to 8, so the length is 12 + 8 + 8 = 28.
        EXPECT_EQ(Slice(w.bytes, 0, 10), Join({DevWord(28), {1, 0xFF, 0xFF, 2, 5, 8, 7, 0xFF}}));
        EXPECT_EQ(Slice(w.bytes, 20, 8), (Bytes{0x12, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    }
}

TEST(KeyCodeRecords, IrCodeRefusals) {
    const Bytes good = LearnedCode(TwoPairs(0xFFFF), Symbols(19));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"231 bytes", Slice(good, 0, 231)});
    // Each defect goes into a new copy of the good record, so a refusal can come from that one
    // defect alone.
    Bytes b = good;
    b[10] = 0x00; // W[0] is not 0xFFFE
    cases.push_back({"marker", b});
    b = good;
    b[4] = 0xE1;
    cases.push_back({"area length", b});
    b = good;
    b[8] = 9;
    cases.push_back({"prefix", b});
    b = good;
    // Overwrites W[1] with the mark that ends the pairs, so the list ends before its first pair.
    b[12] = b[13] = 0xFF; // no timing pair
    cases.push_back({"no pair", b});
    // Symbol counts asking for more than the symbol area: refused, never read.
    cases.push_back({"N 65534", LearnedCode(TwoPairs(0x7FFF, 0x7FFF), Symbols(3))});
    cases.push_back({"N 0xFFFE", LearnedCode(TwoPairs(0xFFFE, 0xFFFE), Symbols(3))});
    // 200 + 60 = 260 symbols need 130 bytes, two more than the symbol area has.
    cases.push_back({"D 130", LearnedCode(TwoPairs(200, 60), Symbols(3))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Written w = Write(WriteIrCodeRecord, HexText(c.bytes));
        EXPECT_FALSE(w.ok);
        EXPECT_TRUE(w.bytes.empty());
        EXPECT_FALSE(w.reason.IsEmpty());
    }
    // A text above 1024 characters is refused; 128 symbol bytes are the most.
    EXPECT_FALSE(Write(WriteIrCodeRecord, HexText(good, " ") + std::string(400, ' ')).ok);
    // 254 symbols take 127 bytes, padded to 128: the largest count that fills the area without
    // passing its end.
    const Written full = Write(WriteIrCodeRecord, HexText(LearnedCode(TwoPairs(200, 54), {})));
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(full.bytes.size(), 12u + 8u + 128u);
}

TEST(KeyCodeRecords, X10DelayAndLinkVectors) {
    struct Case {
        CodeWriter writer;
        const char* text;
        uint16_t length;
        uint8_t type;
        // X10 puts the second byte on top and the low nibbles of the last two bytes below it in
        // reverse: 05 02 03 gives 0x0532. Missing bytes count as 0, and a second byte of 0 or 7 is
        // refused. A delay is one word, low byte first. A link is two longs, low byte first, each
        // cut to its low 16 bits: 01 02 03 04 gives 0x0201.
        std::vector<uint16_t> words; // empty: refused
    } const cases[] = {
        {WriteX10CodeRecord, "00 05 02 03", 6, 2, {0x0532}},
        {WriteX10CodeRecord, "00 01", 6, 2, {0x0100}},
        {WriteX10CodeRecord, "00 06 1F 2E", 6, 2, {0x06EF}},
        {WriteX10CodeRecord, "00 07 02 03", 0, 0, {}},
        {WriteX10CodeRecord, "00 00", 0, 0, {}},
        {WriteX10CodeRecord, "05", 0, 0, {}},
        {WriteDelayCodeRecord, "64 00", 6, 3, {100}},
        {WriteDelayCodeRecord, "6400 FF", 6, 3, {100}},
        {WriteDelayCodeRecord, "64", 0, 0, {}},
        {WriteLinkCodeRecord, "01 00 00 00 05 00 00 00", 8, 4, {1, 5}},
        {WriteLinkCodeRecord, "0102030405060708", 8, 4, {0x0201, 0x0605}},
        {WriteLinkCodeRecord, "01 00 00 00 05 00 00", 0, 0, {}},
    };
    for (uint8_t type : {4, 6}) {
        ByteOrder order(type);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " in form " + std::to_string(type));
            const Written w = Write(c.writer, c.text);
            // Refused texts must leave the stream empty as well, since a partial record would
            // shift whatever is written after it.
            if (c.words.empty()) {
                EXPECT_FALSE(w.ok);
                EXPECT_TRUE(w.bytes.empty());
                continue;
            }
            ASSERT_TRUE(w.ok);
            Bytes expected = Join({DevWord(c.length), {c.type, 0xFF}});
            for (uint16_t v : c.words)
                expected = Join({expected, DevWord(v)});
            EXPECT_EQ(w.bytes, expected);
        }
    }
}

// The repeat count 20 is capped at 15, and V[1] is doubled from 0x6D to 0xDA. The length is 14
// plus 4 bytes per pair, here 18. For the first duration, (0x22 x 0xDA) >> 4 = 0x1CF, which the
// scaling raises to 0x1D0.
TEST(KeyCodeRecords, ProntoVectors) {
    // Length, repeat 20, 0xFF, V[0] 0, V[1] 0x6D, one burst pair of 0x22 and 0x44.
    const std::string text = "10 00 14 FF 00 00 6D 00 01 00 00 00 22 00 44 00";
    for (uint8_t type : {5, 6}) {
        SCOPED_TRACE(int{type});
        ByteOrder order(type);
        const Written w = Write(WriteProntoCodeRecord, text);
        ASSERT_TRUE(w.ok);
        // 0x44: (0x44 x 0xDA) >> 4 = 0x39E, times 0x100B0 >> 16 = 0x3A0.
        EXPECT_EQ(w.bytes, Join({DevWord(18),
                                 {5, 0xFF, 0xFE, 15},
                                 DevWord(0),
                                 DevWord(0xDA),
                                 DevWord(1),
                                 DevWord(0),
                                 DevWord(0x1D0),
                                 DevWord(0x3A0)}));
    }
    ByteOrder order(6);
    // A repeat count within 15 is kept; F2 wraps in 16 bits.
    Written w = Write(WriteProntoCodeRecord, "10 00 03 FF 00 00 01 80 00 00 01 00 22 00 44 00");
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.bytes[5], 3);
    EXPECT_EQ(Slice(w.bytes, 8, 2), DevWord(0x0002));
    // Refused: an odd byte count, more bytes than the pairs take, more than 256 pairs.
    for (const char* refused : {"10 00 14 FF 00 00 6D 00 01 00 00 00 22 00 44",
                                "10 00 14 FF 00 00 6D 00 01 00 00 00 22 00 44 00 00 00",
                                "10 00 14 FF 00 00 6D 00 01 01 00 00"}) {
        SCOPED_TRACE(refused);
        w = Write(WriteProntoCodeRecord, refused);
        EXPECT_FALSE(w.ok);
        EXPECT_TRUE(w.bytes.empty());
    }
}

TEST(KeyCodeRecords, ProntoWith256PairsReadsNothingPastItsBytes) {
    ByteOrder order(4);
    // P = 256 asks for 512 durations; the text holds the first one only.
    Written w = Write(WriteProntoCodeRecord, "00 00 01 FF 00 00 6D 00 00 01 00 00 22 00");
    ASSERT_TRUE(w.ok);
    ASSERT_EQ(w.bytes.size(), 4u * 256u + 14u);
    EXPECT_EQ(Slice(w.bytes, 0, 2), DevWord(4 * 256 + 14));
    EXPECT_EQ(Slice(w.bytes, 14, 4), Join({DevWord(0x1D0), DevWord(0)}));
    EXPECT_EQ(Slice(w.bytes, w.bytes.size() - 2, 2), DevWord(0));
    // A text filling the whole work buffer.
    std::string full = "00 00 01 FF 00 00 6D 00 00 01 00 00";
    // 12 head bytes and 1012 more fill 1024. That is 506 durations of the 512 asked for, so the
    // last six must come out as 0 and not from memory behind the buffer.
    for (int i = 0; i < 1012; ++i)
        full += " 22";
    w = Write(WriteProntoCodeRecord, full);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(Slice(w.bytes, w.bytes.size() - 2, 2), DevWord(0));
}

// System keys follow rules of their own. A delay holds the word 5 whatever its text says. A link
// takes the four hex digits that start five characters after "[", or 0 when they are incomplete or
// the bracket is missing. Other kinds keep their text unchanged behind the 4-byte head, with an
// odd length padded by a 0xFF that the length word does not count.
TEST(KeyCodeRecords, SystemKeyRecords) {
    struct Case {
        uint8_t kind;
        std::string text;
        Bytes high; // high-byte-first form; empty: refused
    } const cases[] = {
        {bcDelay, "64 00", {0, 6, 3, 0xFF, 0, 5}},
        {bcDelay, "", {0, 6, 3, 0xFF, 0, 5}},
        {bcLink, "[0000ABCD", {0, 6, 4, 0xFF, 0xAB, 0xCD}},
        {bcLink, "xx[....12ef]", {0, 6, 4, 0xFF, 0x12, 0xEF}},
        {bcLink, "[0000ABC", {0, 6, 4, 0xFF, 0, 0}},
        {bcLink, "0100000005000000", {0, 6, 4, 0xFF, 0, 0}},
        {bcControlCode, "31 32", {0, 9, 0, 0xFF, '3', '1', ' ', '3', '2', 0xFF}},
        {bcControlCode, "3132", {0, 8, 0, 0xFF, '3', '1', '3', '2'}},
        {bcX10, "", {0, 4, 2, 0xFF}},
        {9, "A", {0, 5, 9, 0xFF, 'A', 0xFF}},
        {bcControlCode, std::string(65532, 'A'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 16));
        ZR_BatchCodeSingleV0100 entry;
        entry.Kind = c.kind;
        entry.Text = AnsiString(c.text.data(), static_cast<int>(c.text.size()));
        entry.Length = static_cast<uint16_t>(c.text.size());
        for (uint8_t type : {4, 6}) {
            ByteOrder order(type);
            TMemoryStream stream;
            AnsiString reason;
            const bool ok = WriteSystemKeyCodeRecord(&stream, entry, &reason);
            EXPECT_EQ(ok, !c.high.empty());
            if (!ok) {
                EXPECT_EQ(stream.Size(), 0);
                EXPECT_FALSE(reason.IsEmpty());
                continue;
            }
            Bytes expected = c.high;
            if (type == 6) {
                // The table holds the high-byte-first form. For type 6 the length is swapped, and
                // so is the data word of delays and links; copied text has no byte order.
                std::swap(expected[0], expected[1]);
                if (c.kind == bcDelay || c.kind == bcLink)
                    std::swap(expected[4], expected[5]);
            }
            EXPECT_EQ(StreamBytes(stream), expected);
        }
    }
    // The longest text that still fits the length word.
    ByteOrder order(4);
    ZR_BatchCodeSingleV0100 entry;
    entry.Text = AnsiString(std::string(65531, 'B').c_str());
    // 4 + 65531 = 65535 just fits the length word. It is odd, so the pad brings the stream to
    // 65536. One character more is the refused row in the table above.
    entry.Length = 65531;
    TMemoryStream stream;
    ASSERT_TRUE(WriteSystemKeyCodeRecord(&stream, entry));
    EXPECT_EQ(stream.Size(), 65536);
    EXPECT_EQ(StreamBytes(stream)[0], 0xFF);
    EXPECT_EQ(StreamBytes(stream)[1], 0xFF);
}

TEST(KeyCodeRecords, TheLengthFieldBoundsTheText) {
    ByteOrder order(4);
    ZR_BatchCodeSingleV0100 entry;
    entry.Kind = bcDelay;
    entry.Text = "64 00";
    // The text holds two bytes, but a length of 2 lets the writer see one, which is too short for
    // a delay.
    entry.Length = 2; // "64"
    TMemoryStream stream;
    EXPECT_FALSE(WriteKeyCodeRecord(&stream, entry));
    // A length beyond the text is cut to the text itself, so nothing behind it is read. The result
    // also shows that the refused call before it left no bytes in the stream.
    entry.Length = 0xFFFF; // longer than the text
    EXPECT_TRUE(WriteKeyCodeRecord(&stream, entry));
    EXPECT_EQ(StreamBytes(stream), (Bytes{0, 6, 3, 0xFF, 0, 100}));
    entry.Kind = bcControlCode;
    TMemoryStream system;
    EXPECT_TRUE(WriteSystemKeyCodeRecord(&system, entry));
    EXPECT_EQ(StreamBytes(system), (Bytes{0, 9, 0, 0xFF, '6', '4', ' ', '0', '0', 0xFF}));
}

namespace {

// Keeps Length in step with Text; the writers go by the smaller of the two.
void SetEntry(ZR_BatchCodeSingleV0100& entry, uint8_t kind, const std::string& text) {
    entry.Kind = kind;
    entry.Text = AnsiString(text.c_str());
    entry.Length = static_cast<uint16_t>(text.size());
}

} // namespace

TEST_F(ImageTest, CodeListsOfHardwareKeys) {
    NewProject(14);
    AllProjectObjectBaseClassV0100* key = Child(Child(Project(), 0), 4);
    ASSERT_NE(key->BatchCode, nullptr);
    ZR_BatchCodeV0100& list = *key->BatchCode;

    // A single control code: an empty list, the code reported.
    list.Count = 1;
    SetEntry(list.Entries[0], bcControlCode, "31 32");
    // RecordOf adds to the refusal list, so it is emptied before each record whose refusals are
    // counted.
    ClearCodeRefusals();
    Bytes k = RecordOf(key);
    ASSERT_EQ(k.size(), 46u);
    EXPECT_EQ(Slice(k, 32, 14), (Bytes{0, 0, 0, 14, 1, 0xFF, 0, 0, 0, 8, 0x0A, 0xFF, 0, 0}));
    ASSERT_EQ(CodeRefusals().size(), 1u);
    EXPECT_EQ(CodeRefusals()[0].Row, 1);
    EXPECT_EQ(CodeRefusals()[0].Object, key->GetObjectTitle());

    // A delay and a control code: one record, count 1.
    list.Count = 2;
    SetEntry(list.Entries[0], bcDelay, "64 00");
    SetEntry(list.Entries[1], bcControlCode, "31 32");
    ClearCodeRefusals();
    k = RecordOf(key);
    // 32 + 6 + 6 + 2 bytes up to the first record, then 6 for the delay; the control code takes no
    // space.
    ASSERT_EQ(k.size(), 52u);
    EXPECT_EQ(Slice(k, 32, 20),
              (Bytes{0, 0, 0, 20, 1, 0xFF, 0, 0, 0, 14, 0x0A, 0xFF, 1, 0, 0, 6, 3, 0xFF, 0, 100}));
    ASSERT_EQ(CodeRefusals().size(), 1u);
    // Rows count from 1 by position in the key's list, so the refused code keeps row 2 though one
    // record was written.
    EXPECT_EQ(CodeRefusals()[0].Row, 2);

    // 256 delays: 255 records, the last one reported.
    list.Count = 256;
    for (ZR_BatchCodeSingleV0100& entry : list.Entries)
        SetEntry(entry, bcDelay, "01 00");
    ClearCodeRefusals();
    k = RecordOf(key);
    EXPECT_EQ(k.size(), 32u + 6u + 6u + 2u + 255u * 6u);
    EXPECT_EQ(k[44], 255);
    ASSERT_EQ(CodeRefusals().size(), 1u);
    EXPECT_EQ(CodeRefusals()[0].Row, 256);
}

TEST_F(ImageTest, CodeListsOfSystemKeys) {
    NewProject(15);
    AllProjectObjectBaseClassV0100* sysKey = Child(Child(Project(), 0), 0);
    // A system key without a list has no code list.
    EXPECT_EQ(RecordOf(sysKey).size(), 38u);
    sysKey->CreateKeyCodes();
    ZR_BatchCodeV0100& list = *sysKey->BatchCode;
    // A list that exists but has no entries is written like no list at all: the 32-byte head and
    // the empty block.
    EXPECT_EQ(RecordOf(sysKey).size(), 38u);

    list.Count = 1;
    SetEntry(list.Entries[0], bcControlCode, "31 32");
    ClearCodeRefusals();
    Bytes k = RecordOf(sysKey);
    // A control code on its own gives a system key no list, and the code is reported.
    ASSERT_EQ(k.size(), 38u);
    EXPECT_EQ(Slice(k, 32, 6), (Bytes{6, 0, 0, 0, 0, 0xFF}));
    EXPECT_EQ(CodeRefusals().size(), 1u);

    // A control code and a delay: two records, the text unchanged and the word 5.
    list.Count = 2;
    SetEntry(list.Entries[1], bcDelay, "64 00");
    ClearCodeRefusals();
    k = RecordOf(sysKey);
    // Next to a delay the same control code is written: 4 head bytes, 5 characters and a pad. The
    // list is 6 + 2 + 10 + 6 = 24 bytes and the block 30. The delay's word is 5 although its text
    // says 100.
    const Bytes block = {30, 0, 0,    0,   1,   0xFF, 24,  0,   0,    0, 0x0A, 0xFF, 2,    0, 9,
                         0,  0, 0xFF, '3', '1', ' ',  '3', '2', 0xFF, 6, 0,    3,    0xFF, 5, 0};
    ASSERT_EQ(k.size(), 32u + block.size());
    EXPECT_EQ(Slice(k, 32, block.size()), block);
    EXPECT_TRUE(CodeRefusals().empty());
}

TEST_F(ImageTest, ACompileWithABadCodeNamesItsObjectAndRow) {
    NewProject(15);
    AllProjectObjectBaseClassV0100* key = Child(Child(Project(), 0), 5);
    ZR_BatchCodeV0100& list = *key->BatchCode;
    list.Count = 3;
    SetEntry(list.Entries[0], bcDelay, "64 00");
    // Three bytes where a link needs eight, placed between two good codes to show that the report
    // names row 2 and not its neighbours.
    SetEntry(list.Entries[1], bcLink, "01 02 03");
    SetEntry(list.Entries[2], bcX10, "00 05 02 03");
    TMemoryStream out;
    EXPECT_GT(BuildProjectImage(Project(), &out, DesignerTestKeys(), Now()), 0u);
    EXPECT_GT(out.Size(), 0);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    const AnsiString& text = dialogs.MessageBoxes()[0].Text;
    EXPECT_NE(text.Pos(key->GetObjectTitle() + " 第2行："), 0);
    EXPECT_EQ(text.Pos("第1行"), 0);
    EXPECT_EQ(text.Pos("第3行"), 0);

    // A compile with nothing left out shows no box.
    SetEntry(list.Entries[1], bcLink, "01 00 00 00 05 00 00 00");
    TMemoryStream again;
    EXPECT_GT(BuildProjectImage(Project(), &again, DesignerTestKeys(), Now()), 0u);
    // The dialogs are not cleared between the compiles, so the count stays at the one box of the
    // first.
    EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);
}

TEST_F(ImageTest, KeysWithCodesOfEveryKindWalk) {
    const std::string ir = HexText(LearnedCode(TwoPairs(0xFFFF), Symbols(19)));
    for (uint16_t model : {13, 14, 15}) {
        SCOPED_TRACE(model);
        NewProject(model);
        AllProjectObjectBaseClassV0100* system = Child(Project(), 0);
        // Children 0 to 3 are system keys, which may have no list yet, and 4 to 12 are hardware
        // keys.
        for (int i = 0; i < 13; ++i) {
            AllProjectObjectBaseClassV0100* key = Child(system, i);
            if (key->BatchCode == nullptr)
                key->CreateKeyCodes();
            ZR_BatchCodeV0100& list = *key->BatchCode;
            list.Count = 8;
            // Seven characters, an odd length, so the system keys' records include a pad for the
            // walk to check.
            SetEntry(list.Entries[0], bcControlCode, "31 32 3");
            SetEntry(list.Entries[1], bcLearnedIR, ir);
            SetEntry(list.Entries[2], bcX10, "00 05 02 03");
            SetEntry(list.Entries[3], bcDelay, "64 00");
            SetEntry(list.Entries[4], bcLink, "01 00 00 00 05 00 00 00");
            SetEntry(list.Entries[5], bcPronto, "10 00 14 FF 00 00 6D 00 01 00 00 00 22 00 44 00");
            SetEntry(list.Entries[6], 6, ir);
            SetEntry(list.Entries[7], 7, "01");
        }
        // Each compile has to start a new refusal list: the RecordOf calls at the end of a pass
        // add refusals, and the next model must still count 18.
        const Bytes body = Body();
        ASSERT_FALSE(body.empty());
        EXPECT_TRUE(WalkImageBody(body));
        // Hardware keys leave out the control code and kind 7: 9 keys, 2 rows each.
        EXPECT_EQ(CodeRefusals().size(), 18u);
        // The first hardware key's list holds 6 records.
        const Bytes key = RecordOf(Child(system, 4));
        // Eight rows less the control code and kind 7. Kind 6 stays, with the same text as the
        // learned code.
        EXPECT_EQ(key[44], 6);
        // A system key's list holds all 8.
        const Bytes sysKey = RecordOf(Child(system, 0));
        EXPECT_EQ(sysKey[44], 8);
        dialogs.Clear();
        CloseProject();
    }
}

// Entry.Length is at its highest value here. Delays and links take a few characters from the front
// and still fit. On a system key the other kinds would copy the whole text, and 4 + 65535 exceeds
// the length word.
TEST(KeyCodeRecords, TextsOf65535CharactersAreBoundedOrRefused) {
    ByteOrder order(6);
    struct Case {
        uint8_t kind;
        char fill;
        bool written;       // by the record of its kind
        bool systemWritten; // by a system key
    } const cases[] = {
        {bcLearnedIR, 'F', false, false},   {6, '0', false, false},
        {bcX10, 'F', false, false},         {bcX10, '1', false, false},
        {bcDelay, 'A', true, true},         {bcLink, '7', true, true},
        {bcPronto, 'F', false, false},      {bcPronto, '0', false, false},
        {bcControlCode, 'x', false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + c.fill);
        ZR_BatchCodeSingleV0100 entry;
        entry.Kind = c.kind;
        entry.Text = AnsiString(std::string(65535, c.fill).c_str());
        entry.Length = 65535;
        TMemoryStream stream;
        AnsiString reason;
        // One outcome is checked three ways: the return value, whether bytes were written, and
        // whether the reason stayed empty.
        EXPECT_EQ(WriteKeyCodeRecord(&stream, entry, &reason), c.written);
        EXPECT_EQ(stream.Size() > 0, c.written);
        EXPECT_EQ(reason.IsEmpty(), c.written);
        TMemoryStream system;
        EXPECT_EQ(WriteSystemKeyCodeRecord(&system, entry), c.systemWritten);
    }
}
