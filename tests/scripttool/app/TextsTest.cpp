// Code targets, IR hex text, code texts, delay texts, key ids and numbers.
#include "CodeText.h"
#include "DeviceData.h"
#include "IrHexText.h"
#include "ParseNumber.h"
#include "SysUtils.h"
#include "PrjData.h"
#include "ScriptFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Adds count groups of three characters to whatever first holds. As first brings its own group,
// Groups("E0 ", 229) is 230 groups or 690 characters.
std::string Groups(const std::string& first, int count) {
    std::string s = first;
    for (int i = 0; i < count; ++i)
        s += "FF ";
    return s;
}

// An IR slot text: the code's type byte, then pairs up to 614 bytes.
std::string IrSlot(const char* type, const std::vector<std::pair<int, int>>& bytes = {}) {
    // The type is byte 0, so the loop starts at 1 and the text ends up with 614 pairs, 1842
    // characters. Bytes that are not listed become 0x11, which keeps them apart from the FF used
    // as padding.
    std::string s = std::string(type) + " ";
    for (int i = 1; i < 614; ++i) {
        int v = 0x11;
        for (auto& b : bytes)
            if (b.first == i)
                v = b.second;
        // Two digits, the space and the closing zero just fit.
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X ", v);
        s += pair;
    }
    return s;
}
} // namespace

TEST(DeviceDataTest, TargetNamesChannelsAndRelayStates) {
    DeviceData d;
    // Every channel the device-code tool bar makes is kept and named; others fall
    // back to the kind's default.
    struct {
        // The names count from 1 and the channels from 0, so channel 7 is COM_8. Kinds 0, 1 and 3
        // name serial ports, 4 to 6 IR outputs and 7 relays, and the others tried give a single
        // space. A channel out of range falls back to COM_2, IR_1 or RELAY_1, and 255 is a real
        // channel just for kind 5 here, as IR_USER.
        uint8_t kind, channel;
        const char* name;
        uint8_t normal;
    } cases[] = {
        {3, 7, "COM_8", 7},    {0, 0, "COM_1", 0},   {1, 1, "COM_2", 1},   {3, 2, "COM_3", 2},
        {3, 15, "COM_16", 15}, {3, 16, "COM_2", 1},  {0, 255, "COM_2", 1}, {6, 9, "IR_1", 0},
        {5, 3, "IR_4", 3},     {6, 7, "IR_8", 7},    {6, 8, "IR_1", 0},    {5, 255, "IR_USER", 255},
        {4, 0, "IR_1", 0},     {2, 5, " ", 0},       {7, 0, "RELAY_1", 0}, {7, 4, "RELAY_5", 4},
        {7, 7, "RELAY_8", 7},  {7, 8, "RELAY_1", 0}, {9, 1, " ", 0}};
    for (auto& c : cases) {
        EXPECT_EQ(d.TargetName(c.kind, c.channel), c.name) << int(c.kind) << "/" << int(c.channel);
        EXPECT_EQ(d.NormaliseChannel(c.kind, c.channel), c.normal) << int(c.kind);
    }
    // The list offers fewer targets than TargetFromName accepts: COM_16 and IR_8 are read below
    // but not listed.
    EXPECT_EQ(d.TargetList(), "COM_1\r\nCOM_2\r\nIR_1\r\nIR_USER\r\n");
    EXPECT_EQ(d.RelayStateList(), "On\r\nOff\r\n");
    struct {
        const char* name;
        bool ok;
        uint8_t kind, channel;
    } targets[] = {{"COM_1", true, 3, 0},    {"COM_2", true, 3, 1},   {"COM_16", true, 3, 15},
                   {"IR_1", true, 6, 0},     {"IR_8", true, 6, 7},    {"IR_USER", true, 6, 255},
                   {"com_1", false, 9, 9},   {"COM_17", false, 9, 9}, {"IR_9", false, 9, 9},
                   {"RELAY_1", false, 9, 9}, {"", false, 9, 9}};
    for (auto& t : targets) {
        // The 9s show whether a refused name leaves both outputs untouched. Names must match in
        // case, and relay names are refused too.
        uint8_t kind = 9, channel = 9;
        EXPECT_EQ(d.TargetFromName(t.name, kind, channel), t.ok) << t.name;
        EXPECT_EQ(kind, t.kind) << t.name;
        EXPECT_EQ(channel, t.channel) << t.name;
    }
    // The comparison is exact, so "ON" is an unknown state and falls back to "Off".
    EXPECT_EQ(d.NormaliseRelayState("ON"), "Off");
    EXPECT_EQ(d.NormaliseRelayState("On"), "On");
    EXPECT_EQ(d.NormaliseRelayState("Off"), "Off");
    EXPECT_EQ(d.RelayStateValue("On"), 1);
    EXPECT_EQ(d.RelayStateValue("x"), 0);
}

TEST(IrHexTextTest, Normalize) {
    // Single digits get a leading zero and the case of the letters is kept. One character that
    // does not belong empties the whole result, as "1 G" shows, and a quote counts as such here
    // although code texts allow it.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"e0,1 2", "e0 01 02 "}, {"A", "0A "}, {"AB\"", ""}, {"G", ""}, {"1 G", ""}, {"", ""},
        {"aBc", "aB 0c "}};
    for (auto& c : cases)
        EXPECT_EQ(NormalizeHexText(c.in), c.out) << c.in;
    // The length is given because the text has a zero byte in it, at which a plain C string would
    // end. That byte separates the digits like a blank.
    EXPECT_EQ(NormalizeHexText(AnsiString("1\0 2", 4)), "01 02 ");
}

TEST(IrHexTextTest, ExpandShortForms) {
    std::string e0 = Groups("E0 ", 229);
    std::string e1 = Groups("E1 ", 229);
    ASSERT_EQ(e0.size(), 690u);
    // A short E0 code has 230 groups, and 384 groups of FF fill it up to the 614 of a full slot.
    // E1 has no such short form: alone it gives a slot of nothing but FF, and after an E0 code it
    // is dropped. Texts of exactly 1842 or 3684 characters pass through without a look at their
    // content, and the odd length of 100 gives an empty text.
    struct {
        std::string in;
        std::string out;
    } cases[] = {
        {e0, Groups(e0, 384)},
        {e1, Groups("", 614)},
        {e0 + e0, Groups(e0, 384) + Groups(e0, 384)},
        {e0 + e1, Groups(e0, 384)},
        {std::string(1842, 'x'), std::string(1842, 'x')},
        {std::string(3684, 'y'), std::string(3684, 'y')},
        {std::string(100, 'z'), ""},
    };
    for (auto& c : cases) {
        AnsiString out = ExpandIrHexText(c.in);
        EXPECT_EQ(out.str(), c.out) << c.in.size();
    }
    EXPECT_EQ(ExpandIrHexText(e0).Length(), 1842);
    EXPECT_EQ(ExpandIrHexText(e0 + e0).Length(), 3684);
}

TEST(IrHexTextTest, FlagsCountsAndStatus) {
    std::string a0 = Groups("E0 ", 613);
    std::string a3 = IrSlot("E3");
    std::string b3 = IrSlot("e3");
    // Flag 1 stands for the first slot and 2 for the second. The byte count depends on the type,
    // not on the slot's length: E0 counts 230 and E3 all 614, so both together give 844. A slot of
    // FF holds no code, and a wrong length, a stray character or the type E4 makes the whole text
    // count as nothing.
    struct {
        std::string text;
        int flags;
        int bytes;
        const char* status;
    } cases[] = {
        {a0, 1, 230, "A_Code 红外码有效"},
        {a0 + b3, 3, 844, "A_Code ,B_Code 红外码有效"},
        {Groups("", 614) + a3, 2, 614, "B_Code 红外码有效"},
        {Groups("", 614), 0, 0, "无有效红外码"},
        {Groups("E0 ", 100), 0, 0, "无有效红外码"},
        {a0 + "G", 0, 0, "无有效红外码"},
        {Groups("E4 ", 613), 0, 0, "无有效红外码"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(IrCodeFlags(c.text), c.flags) << c.text.substr(0, 6);
        EXPECT_EQ(IrCodeByteCount(c.text), c.bytes) << c.text.substr(0, 6);
        EXPECT_EQ(IrCodeStatusText(c.text), c.status) << c.text.substr(0, 6);
    }
}

TEST(IrHexTextTest, FieldOfEachCode) {
    std::string a = IrSlot("E1", {{18, 0x12}, {19, 0x34}, {30, 0xAB}, {31, 0xCD}});
    std::string b = IrSlot("E2", {{18, 0xFF}, {19, 0xFF}, {30, 0x01}, {31, 0x02}});
    // The value is read from bytes 30 and 31, high byte first.
    EXPECT_EQ(IrCodeField(a, 0), 0xABCD);
    // The text has one slot, so asking for the second gives 0.
    EXPECT_EQ(IrCodeField(a, 1), 0);
    EXPECT_EQ(IrCodeField(a + b, 1), 0); // bytes 18-19 are FFFF
    EXPECT_EQ(IrCodeField(b + a, 1), 0xABCD);
    EXPECT_EQ(IrCodeField(Groups("", 614), 0), 0);
}

TEST(IrBytesTest, DecodesByTypeAndRefusesShortCodes) {
    // Room for two full slots of 614 bytes.
    uint8_t buffer[1228] = {};
    std::string a = IrSlot("e0");
    EXPECT_EQ(IrTextToBytes(buffer, a), 230);
    EXPECT_EQ(buffer[0], 0xE0);
    EXPECT_EQ(buffer[229], 0x11);
    EXPECT_EQ(IrTextToBytes(buffer, IrSlot("E3")), 614);
    // The type is known, but three bytes are fewer than E3 needs, so nothing is decoded.
    EXPECT_EQ(IrTextToBytes(buffer, "E3 00 01 "), 0);
    EXPECT_EQ(IrTextToBytes(buffer, "E4 00"), 0);
    // The codes are packed end to end without the unused rest of each slot. E0 takes 230 bytes and
    // E1 358, so the second begins at index 230.
    EXPECT_EQ(IrCodeBytes(IrSlot("E0") + IrSlot("E1"), buffer), 230 + 358);
    EXPECT_EQ(buffer[230], 0xE1);
    // An empty first slot takes no room, so the second slot's code is the whole result.
    EXPECT_EQ(IrCodeBytes(Groups("", 614) + IrSlot("E0"), buffer), 230);
}

TEST(CodeTextTest, NormalFormAndRefusals) {
    // Outside quotes commas become blanks and single digits are padded. Quoted text is kept as
    // typed and no blank follows it. A lone quote at the very end is closed, but one with text
    // behind it is refused. The caret is the offset from 0 of the character at fault, so "1G"
    // gives 1.
    struct {
        const char* in;
        bool valid;
        const char* out;
        int caret;
    } cases[] = {
        {"1,2 ab \"x y\" F", true, "01 02 ab \"x y\"0F ", 0},
        {"12 \"", true, "12 \"\"", 0},
        {"\"x", false, "", 0},
        {"12 \"x", false, "", 3},
        {"12 G", false, "", 3},
        {"1G", false, "", 1},
        {"aBc", true, "aB 0c ", 0},
        {"", true, "", 0},
    };
    for (auto& c : cases) {
        // The check works in place on the global EditText: an accepted text is replaced by its
        // normal form, a refused one stays as typed so that it can be corrected.
        MyPrjData.EditText = c.in;
        EXPECT_EQ(MyPrjData.CheckCodeText(), c.valid) << c.in;
        if (c.valid) {
            EXPECT_EQ(MyPrjData.EditText, c.out) << c.in;
        } else {
            EXPECT_EQ(MyPrjData.EditText, c.in) << c.in;
            EXPECT_EQ(MyPrjData.CaretPos, c.caret) << c.in;
        }
    }
    // Three hex bytes, three quoted characters with the blank among them, and one more hex byte
    // make 7.
    EXPECT_EQ(PrjData::CodeByteCount("1,2 ab \"x y\" F"), 7);
    EXPECT_EQ(PrjData::CodeByteCount("\"\""), 0);
}

TEST(CodeTextTest, BytesAndAllowedKeys) {
    uint8_t buffer[255];
    // Quoted characters stand for their own codes, so the text gives three hex bytes and two
    // letters.
    ASSERT_EQ(HexTextToBytes("01 aB \"xy\"0F ", buffer), 5);
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(buffer[1], 0xAB);
    EXPECT_EQ(buffer[2], 'x');
    EXPECT_EQ(buffer[3], 'y');
    EXPECT_EQ(buffer[4], 0x0F);
    // The text holds more bytes than the buffer. Decoding must stop at 255 and not write past the
    // end.
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "7F ";
    EXPECT_EQ(HexTextToBytes(many, buffer), 255);

    // Whether a key is allowed depends on the text so far. Inside an open quote a G may be typed;
    // once the quote is closed it is refused again. Backspace has to pass, or nothing could be
    // erased.
    struct {
        const char* text;
        char key;
        bool ok;
    } keys[] = {{"", 'a', true},
                {"", 'G', false},
                {"", '\b', true},
                {"", '.', true},
                {"", '"', true},
                {"", ' ', true},
                {"\"", 'G', true},
                {"\"a\"", 'G', false},
                {"12", 'F', true},
                // Commas separate bytes, as the hint of the code boxes says.
                {"01", ',', true},
                {"", ';', false}};
    for (auto& k : keys)
        EXPECT_EQ(CodeKeyAllowed(k.text, k.key), k.ok) << k.text << " " << k.key;
}

TEST(CodeTextTest, DelayTextIsNineteenBytes) {
    AnsiString zero = MakeDelayText(0, 0, 0);
    EXPECT_EQ(zero, "0 分 00 秒 000 毫秒");
    // The length is in GBK bytes, two for each Chinese character. This puts the minutes at 1, the
    // seconds at 6 and the milliseconds at 12, counted from 1 as SubString does.
    ASSERT_EQ(zero.Length(), 19);
    AnsiString t = MakeDelayText(9, 59, 999);
    EXPECT_EQ(t.SubString(1, 1), "9");
    EXPECT_EQ(t.SubString(6, 2), "59");
    EXPECT_EQ(t.SubString(12, 3), "999");
    struct {
        int m, s, ms, total;
    } cases[] = {{0, 0, 0, 0}, {0, 0, 15, 15}, {1, 2, 3, 62003}, {9, 59, 999, 599999}};
    for (auto& c : cases)
        EXPECT_EQ(PrjData::DelayMs(MakeDelayText(c.m, c.s, c.ms)), c.total);
    // Missing parts count as zero, so a lone 5 is read as five minutes: 5 * 60000.
    EXPECT_EQ(PrjData::DelayMs("5"), 300000);
}

TEST(CodeTextTest, KeyIdsAndHandlers) {
    EXPECT_EQ(PrjData::EventHandlerIndex(0xF080), 1);
    EXPECT_EQ(PrjData::EventHandlerIndex(0xF300), 9);
    // An ordinary key id belongs to no handler and gives 0.
    EXPECT_EQ(PrjData::EventHandlerIndex(5), 0);
    EXPECT_EQ(PrjData::KeyIdText(0xF100), "Second Handler");
    EXPECT_EQ(PrjData::KeyIdText(7), "007");
    EXPECT_EQ(PrjData::KeyIdText(1234), "1234");
    EXPECT_EQ(PrjData::KeyIdFromText("Page Flip Handler"), 0xF300);
    EXPECT_EQ(PrjData::KeyIdFromText("042"), 42);
    // Handler names must match in case. Any other text is converted as a number, which fails here
    // with an exception, so callers have to be ready for it.
    EXPECT_THROW(PrjData::KeyIdFromText("page flip handler"), EConvertError);
}

TEST(CodeTextTest, PadNumber) {
    EXPECT_EQ(PadNumber(7, 3), "007");
    // The width is a minimum: a longer number is not cut.
    EXPECT_EQ(PadNumber(1234, 3), "1234");
    EXPECT_EQ(PadNumber(1, 2), "01");
}

TEST(CodeTextTest, HistoryDropsTheOldestWhenFull) {
    PrjData& d = MyPrjData;
    d.HistoryCount = 0;
    // While CodeValid is 0 nothing is remembered.
    d.CodeValid = 0;
    d.RememberCode("01 ");
    EXPECT_EQ(d.HistoryCount, 0);
    d.CodeValid = 1;
    for (int i = 0; i < 102; ++i)
        d.RememberCode(IntToHex(i, 2) + " ");
    EXPECT_EQ(d.HistoryCount, CodeHistorySize);
    // The newest entry is at index 0. The last of the 102 codes is 101, hex 65, so index 100 holds
    // 01.
    EXPECT_EQ(d.CodeHistory[0], "65 ");
    EXPECT_EQ(d.CodeHistory[100], "01 ");
    // Hex 50 is already in the list, and remembering it again does not move it to the front.
    d.RememberCode("50 ");
    EXPECT_EQ(d.CodeHistory[0], "65 ");
    // These tests run without the fixture on the global MyPrjData, so the history is emptied by
    // hand for whatever runs next.
    d.HistoryCount = 0;
    d.CodeValid = 0;
}

TEST(ParseNumberTest, Cases) {
    // Digits are read up to the first that does not fit the base, so "&O19" gives 1 and "0b102"
    // gives 2, and a bare "0x" gives 0. A leading zero does not mean octal. 4294967295 has all 32
    // bits set and wraps to -1 in the signed result.
    struct {
        const char* text;
        bool ok;
        int kind;
        int32_t value;
    } cases[] = {
        {"0x1FF", true, 1, 0x1FF},   {"12.5", false, -9, 0}, {"&B101", true, 1, 5},
        {"&O19", true, 1, 1},        {"-7", true, 1, -7},    {"-0x10", true, 1, 16},
        {"-&H10", false, -9, 0},     {"", false, -9, 0},     {"&Z1", false, -1, 0},
        {"  +42", true, 1, 42},      {"0b102", true, 1, 2},  {"0h1f", true, 1, 31},
        {"abc", false, -9, 0},       {".5", false, -9, 0},   {"09", true, 1, 9},
        {"4294967295", true, 1, -1}, {"0x", true, 1, 0},
    };
    for (auto& c : cases) {
        // The 99s can't come from any case, so they show that kind is written on failure too: -9,
        // or -1 after an unknown letter behind the &. The value is compared only on success.
        int kind = 99;
        int32_t value = 99;
        EXPECT_EQ(ParseNumber(c.text, kind, value), c.ok) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // Only the low four bits are used, so 0x1A gives the digit for 0xA.
    EXPECT_EQ(HexDigitChar(0x1A), 'A');
    EXPECT_TRUE(IsBlank('\v'));
    EXPECT_FALSE(IsBlank('x'));
}
