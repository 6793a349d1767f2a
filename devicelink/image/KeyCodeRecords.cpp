/*
 * Turns the code entries of keys, mostly hex text, into binary records and packs them into counted
 * lists. WriteCodeList sends each entry through WriteKeyCodeRecord, which picks a format writer by
 * Kind; system keys go through WriteSystemKeyCodeRecord instead. A writer finishes its checks
 * before its first write, so a refused entry leaves no partial record. Refused entries gather in
 * one vector shared by the whole file; call ClearCodeRefusals before a build if CodeRefusalReport
 * is to cover that build alone.
 */
#include "KeyCodeRecords.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "BatchCode.h"
#include "Classes.h"
#include "DeviceImage.h"
#include "ObjectTypes.h"
#include "RecordFrame.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t IrBufferSize = 1024;
constexpr size_t ProntoBufferSize = 1024;
constexpr size_t SmallBufferSize = 256;
// The symbol area ends at byte 106 + 128 = 234, so an accepted text may stop two bytes short of
// it; the 0xFF fill of the buffer covers them.
constexpr size_t IrMinimumBytes = 232;
constexpr size_t IrCodeArea = 10;
// 48 words are 96 bytes, which reach from byte 10 to the symbol area at 106. Pair i is w[3i + 1]
// and w[3i + 2], so 16 pairs end exactly at w[47].
constexpr int IrCodeWords = 48;
constexpr size_t IrSymbolArea = 106;
constexpr size_t IrSymbolBytes = 128;
constexpr int IrMaxPairs = 16;
constexpr int ProntoMaxPairs = 256;
constexpr uint8_t ProntoMaxRepeat = 15;
// A system key's text record keeps its length in a word with the 4-byte head.
constexpr size_t SystemTextMax = 0xFFFF - 4;

const char* const ControlCodeReason = "控制代码没有下载记录";
const char* const CodeListFullReason = "一个代码表最多写入255条代码";

std::vector<CodeRefusal> Refusals;

bool Refuse(AnsiString* reason, const char* text) {
    if (reason != nullptr)
        *reason = text;
    return false;
}

// The length counts these four bytes too: a record with one data word has length 6.
void WriteCodeHead(TStream* stream, uint16_t length, uint8_t type) {
    WriteDeviceWord(stream, length);
    WriteDeviceByte(stream, type);
    WriteDeviceByte(stream, 0xFF);
}

// The characters of an entry's text, never more than the text holds.
size_t EntryTextLength(const ZR_BatchCodeSingleV0100& entry) {
    return std::min<size_t>(entry.Length, static_cast<size_t>(entry.Text.Length()));
}

// The texts hold these words low byte first whatever the device order is; WriteDeviceWord reorders
// them on output. The bytes 34 12 give 0x1234.
uint16_t LowFirstWord(const uint8_t* b) {
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// A system key's link word: the hex value of the fifth to eighth characters after
// the first "["; 0 without one or when the text ends before them.
uint16_t SystemLinkWord(const char* text, size_t length) {
    const void* found = std::memchr(text, '[', length);
    if (found == nullptr)
        return 0;
    // For "[0001002A" the start is index 5, the digits are "002A" and the result is 42.
    const size_t start = static_cast<size_t>(static_cast<const char*>(found) - text) + 5;
    if (start + 4 > length)
        return 0;
    uint16_t value = 0;
    for (size_t i = start; i < start + 4; ++i)
        value = static_cast<uint16_t>(value << 4 |
                                      AllProjectObjectBaseClassV0100::HexDigitValue(text[i]));
    return value;
}

} // namespace

// "A 1F2" gives 0x0A, 0x1F and 0x02 in three calls: a blank ends a byte early, and a run without
// blanks is cut after every two digits. Without a digit the byte stays unchanged, but the position
// still moves past the blanks.
bool ParseHexByte(const char* text, uint8_t* byte, size_t* position, size_t length) {
    size_t p = *position;
    while (p < length && text[p] == ' ')
        ++p;
    int value = 0;
    int digits = 0;
    while (digits < 2 && p < length && text[p] != ' ') {
        value = value << 4 | AllProjectObjectBaseClassV0100::HexDigitValue(text[p]);
        ++p;
        ++digits;
    }
    *position = p;
    if (digits == 0)
        return false;
    *byte = static_cast<uint8_t>(value);
    return true;
}

size_t ParseHexBytes(const char* text, size_t length, uint8_t* out, size_t capacity) {
    size_t count = 0;
    size_t position = 0;
    uint8_t byte = 0;
    while (count < capacity && ParseHexByte(text, &byte, &position, length))
        out[count++] = byte;
    return count;
}

bool WriteIrCodeRecord(TStream* stream, const char* text, size_t length, AnsiString* reason) {
    if (length > IrBufferSize)
        return Refuse(reason, "红外代码太长");
    uint8_t b[IrBufferSize];
    // The fill makes missing bytes read as end marks: 0xFFFF ends the pairs and a 0xF half ends
    // the symbols.
    std::memset(b, 0xFF, sizeof b);
    const size_t count = ParseHexBytes(text, length, b, sizeof b);
    if (count < IrMinimumBytes)
        return Refuse(reason, "红外代码太短");
    bool prefix = b[4] == 0xE0;
    for (int i = 0; i < 5; ++i)
        prefix = prefix && b[5 + i] == i;
    if (!prefix)
        return Refuse(reason, "红外代码的格式不对");
    uint16_t w[IrCodeWords];
    // These words are high byte first, unlike those LowFirstWord reads.
    for (int i = 0; i < IrCodeWords; ++i)
        w[i] = static_cast<uint16_t>(b[IrCodeArea + 2 * i] << 8 | b[IrCodeArea + 2 * i + 1]);
    if (w[0] != 0xFFFE)
        return Refuse(reason, "红外代码的格式不对");
    int pairs = 0;
    while (pairs < IrMaxPairs && w[1 + 3 * pairs] != 0xFFFF)
        ++pairs;
    if (pairs == 0)
        return Refuse(reason, "红外代码没有脉冲");

    // Symbols: high half first, 0xF ends them.
    const uint8_t* symbols = b + IrSymbolArea;
    // k counts symbols without the end mark; scanned counts bytes, including the one that holds
    // the mark. The bytes 01 2F give k = 3 and scanned = 2.
    size_t k = 0;
    size_t scanned = 0;
    while (scanned < IrSymbolBytes) {
        const uint8_t s = symbols[scanned++];
        if ((s >> 4) == 0xF)
            break;
        ++k;
        if ((s & 0x0F) == 0x0F)
            break;
        ++k;
    }
    uint8_t a, bb, c;
    size_t n;
    // Without a count in w[6], the number of symbols scanned is the first count and the other two
    // are 0. Otherwise the counts come from the text; the first two make up n, while the third is
    // written to the record but adds no symbol bytes.
    if (w[6] == 0xFFFF) {
        a = static_cast<uint8_t>(k);
        bb = c = 0;
        n = k;
    } else {
        a = static_cast<uint8_t>(w[6]);
        bb = static_cast<uint8_t>(w[9]);
        c = static_cast<uint8_t>(w[12]);
        n = size_t{w[6]} + w[9];
    }
    // Two symbols share a byte, and the byte count is rounded up to even: 5 symbols need 3 bytes
    // and take 4.
    size_t d = (n + 1) / 2;
    if (d % 2 != 0)
        ++d;
    // Counts taken from the text can ask for more than the 256 symbols that the 128-byte area
    // holds.
    if (d > IrSymbolBytes)
        return Refuse(reason, "红外代码的符号数超出符号区");

    WriteCodeHead(stream, static_cast<uint16_t>(12 + 4 * pairs + d), 1);
    WriteDeviceByte(stream, 0xFF);
    WriteDeviceByte(stream, static_cast<uint8_t>(pairs));
    WriteDeviceByte(stream, a);
    WriteDeviceByte(stream, bb);
    WriteDeviceByte(stream, c);
    WriteDeviceByte(stream, 0xFF);
    WriteDeviceWord(stream, w[3]);
    for (int i = 0; i < pairs; ++i) {
        WriteDeviceWord(stream, w[1 + 3 * i]);
        WriteDeviceWord(stream, w[2 + 3 * i]);
    }
    // Bytes past the scanned symbols are written as 0xFF.
    for (size_t i = 0; i < d; ++i)
        WriteDeviceByte(stream, i < scanned ? symbols[i] : 0xFF);
    return true;
}

bool WriteX10CodeRecord(TStream* stream, const char* text, size_t length, AnsiString* reason) {
    uint8_t x[SmallBufferSize] = {};
    if (ParseHexBytes(text, length, x, sizeof x) < 2)
        return Refuse(reason, "X10代码不完整");
    if (x[1] < 1 || x[1] > 6)
        return Refuse(reason, "X10代码的功能不对");
    WriteCodeHead(stream, 6, 2);
    // The bytes 00 02 05 03 give 0x0235. Only the first two are required; the others read as 0
    // when absent.
    WriteDeviceWord(stream, static_cast<uint16_t>(x[1] << 8 | (x[3] & 0x0F) << 4 | (x[2] & 0x0F)));
    return true;
}

bool WriteDelayCodeRecord(TStream* stream, const char* text, size_t length, AnsiString* reason) {
    uint8_t x[SmallBufferSize] = {};
    if (ParseHexBytes(text, length, x, sizeof x) < 2)
        return Refuse(reason, "延时代码不完整");
    WriteCodeHead(stream, 6, 3);
    WriteDeviceWord(stream, LowFirstWord(x));
    return true;
}

bool WriteLinkCodeRecord(TStream* stream, const char* text, size_t length, AnsiString* reason) {
    uint8_t x[SmallBufferSize] = {};
    if (ParseHexBytes(text, length, x, sizeof x) < 8)
        return Refuse(reason, "链接代码不完整");
    WriteCodeHead(stream, 8, 4);
    WriteDeviceWord(stream, LowFirstWord(x));
    WriteDeviceWord(stream, LowFirstWord(x + 4));
    return true;
}

bool WriteProntoCodeRecord(TStream* stream, const char* text, size_t length, AnsiString* reason) {
    uint8_t x[ProntoBufferSize] = {};
    const size_t count = ParseHexBytes(text, length, x, sizeof x);
    if (count % 2 != 0)
        return Refuse(reason, "Pronto代码的字节数不对");
    // Values past the parsed bytes read as 0.
    auto value = [&](size_t index) -> uint16_t {
        // Four leading bytes come before the words, so value(0) is at byte 4 and the first pulse,
        // value(4), at byte 12.
        const size_t at = 4 + 2 * index;
        return at + 1 < count ? LowFirstWord(x + at) : 0;
    };
    const uint16_t f2 = static_cast<uint16_t>(2 * value(1));
    const size_t pairs = size_t{value(2)} + value(3);
    if (pairs > ProntoMaxPairs)
        return Refuse(reason, "Pronto代码的脉冲对太多");
    // The text may hold at most 4 leading bytes, four words and two words per pair. Fewer bytes
    // pass, and the missing values are written as 0.
    if (count > 4 * pairs + 12)
        return Refuse(reason, "Pronto代码的字节数不对");
    WriteCodeHead(stream, static_cast<uint16_t>(4 * pairs + 14), 5);
    WriteDeviceByte(stream, 0xFE);
    WriteDeviceByte(stream, std::min(x[2], ProntoMaxRepeat));
    WriteDeviceWord(stream, value(0));
    WriteDeviceWord(stream, f2);
    WriteDeviceWord(stream, value(2));
    WriteDeviceWord(stream, value(3));
    for (size_t i = 0; i < 2 * pairs; ++i) {
        const uint32_t product = uint32_t{value(4 + i)} * f2;
        // Multiplying by 0x100B0 and dropping 16 bits scales by about 1.0027 in integers. A value
        // of 100 with f2 = 218 gives the product 21800, 1362 after the first shift and 1365 in the
        // record.
        const uint32_t t = static_cast<uint32_t>((product >> 4) * 0x100B0u) >> 16;
        WriteDeviceWord(stream, static_cast<uint16_t>(t));
    }
    return true;
}

bool WriteSystemKeyCodeRecord(TStream* stream, const ZR_BatchCodeSingleV0100& entry,
                              AnsiString* reason) {
    const char* text = entry.Text.c_str();
    const size_t length = EntryTextLength(entry);
    switch (entry.Kind) {
    case bcDelay:
        WriteCodeHead(stream, 6, 3);
        // A system key's delay is written as 5 whatever the entry's text says.
        WriteDeviceWord(stream, 5);
        return true;
    case bcLink:
        WriteCodeHead(stream, 6, 4);
        WriteDeviceWord(stream, SystemLinkWord(text, length));
        return true;
    default:
        if (length > SystemTextMax)
            return Refuse(reason, "代码太长");
        // The pad byte below is not counted in the length: 3 characters give length 7 but take 8
        // bytes.
        WriteCodeHead(stream, static_cast<uint16_t>(length + 4), entry.Kind);
        if (length > 0)
            stream->WriteBuffer(text, static_cast<int>(length));
        if (length % 2 != 0)
            WriteDeviceByte(stream, 0xFF);
        return true;
    }
}

bool WriteKeyCodeRecord(TStream* stream, const ZR_BatchCodeSingleV0100& entry,
                        AnsiString* reason) {
    const char* text = entry.Text.c_str();
    const size_t length = EntryTextLength(entry);
    switch (entry.Kind) {
    case bcLearnedIR:
    // Kind 6 is parsed like bcLearnedIR, and its record carries the same type 1.
    case 6:
        return WriteIrCodeRecord(stream, text, length, reason);
    case bcX10:
        return WriteX10CodeRecord(stream, text, length, reason);
    case bcDelay:
        return WriteDelayCodeRecord(stream, text, length, reason);
    case bcLink:
        return WriteLinkCodeRecord(stream, text, length, reason);
    case bcPronto:
        return WriteProntoCodeRecord(stream, text, length, reason);
    case bcControlCode:
        return Refuse(reason, ControlCodeReason);
    default:
        return Refuse(reason, "这类代码没有下载记录");
    }
}

int WriteCodeList(TStream* stream, const ZR_BatchCodeV0100* list,
                  const AllProjectObjectBaseClassV0100* owner) {
    TMemoryStream body;
    WriteDeviceByte(&body, 0);
    WriteDeviceByte(&body, 0);
    int written = 0;
    const int count = list != nullptr ? std::min<int>(list->Count, MaxBatchCodeEntries) : 0;
    TMemoryStream record;
    for (int i = 0; i < count; ++i) {
        AnsiString reason;
        record.Clear();
        // Each entry is built in a separate record and joined to the list only if there is room.
        // Entries after the 255th record are still converted, so a bad one is noted with its own
        // reason.
        if (!WriteKeyCodeRecord(&record, list->Entries[i], &reason)) {
            NoteCodeRefusal(owner, i, reason);
        } else if (written == MaxCodeRecords) {
            NoteCodeRefusal(owner, i, CodeListFullReason);
        } else {
            AppendRecord(&body, &record);
            ++written;
        }
    }
    PatchDeviceByte(&body, 0, static_cast<uint8_t>(written));
    AppendRecord(stream, &body);
    return written;
}

namespace {

bool SingleControlCode(const ZR_BatchCodeV0100* list) {
    return list->Count == 1 && list->Entries[0].Kind == bcControlCode;
}

} // namespace

void AddCodeListSubRecord(SubRecordBlock& block, const AllProjectObjectBaseClassV0100* owner) {
    const ZR_BatchCodeV0100* list = owner->BatchCode;
    if (list == nullptr || list->Count == 0)
        return;
    // A button goes on to WriteCodeList, which notes the control code as refused and leaves a list
    // with count 0.
    if (SingleControlCode(list) && owner->ItemType != otButton) {
        NoteCodeRefusal(owner, 0, ControlCodeReason);
        return;
    }
    WriteCodeList(block.BeginSubRecord(srCodeList), list, owner);
    block.EndSubRecord();
}

void AddSystemKeyCodeListSubRecord(SubRecordBlock& block,
                                   const AllProjectObjectBaseClassV0100* owner) {
    const ZR_BatchCodeV0100* list = owner->BatchCode;
    if (list == nullptr || list->Count == 0)
        return;
    if (SingleControlCode(list)) {
        NoteCodeRefusal(owner, 0, "系统按键只有一条控制代码时不写入");
        return;
    }
    TMemoryStream* body = block.BeginSubRecord(srCodeList);
    // The place of the count is read from the body, not taken as 0 as in WriteCodeList, which
    // starts its own empty stream.
    const int64_t countAt = body->Position();
    WriteDeviceByte(body, 0);
    WriteDeviceByte(body, 0);
    int written = 0;
    const int count = std::min<int>(list->Count, MaxBatchCodeEntries);
    for (int i = 0; i < count; ++i) {
        AnsiString reason;
        // Records go straight into the body here, so the limit has to be tested before the write
        // and not after it.
        if (written == MaxCodeRecords)
            NoteCodeRefusal(owner, i, CodeListFullReason);
        else if (WriteSystemKeyCodeRecord(body, list->Entries[i], &reason))
            ++written;
        else
            NoteCodeRefusal(owner, i, reason);
    }
    PatchDeviceByte(body, countAt, static_cast<uint8_t>(written));
    block.EndSubRecord();
}

const std::vector<CodeRefusal>& CodeRefusals() {
    return Refusals;
}

void ClearCodeRefusals() {
    Refusals.clear();
}

void NoteCodeRefusal(const AllProjectObjectBaseClassV0100* owner, int index,
                     const AnsiString& reason) {
    // The title is kept as text, so the note does not need the object afterwards. Index 0 becomes
    // row 1.
    Refusals.push_back({owner->GetObjectTitle(), index + 1, reason});
}

AnsiString CodeRefusalReport() {
    if (Refusals.empty())
        return "";
    AnsiString text = "下列代码没有写入下载数据：";
    for (const CodeRefusal& r : Refusals)
        text += "\r\n" + r.Object + " 第" + IntToStr(r.Row) + "行：" + r.Reason;
    return text;
}
