/*
 * Reads IR code libraries in three binary layouts into an IRHeaderDetialClass, which owns a linked
 * list of codes with a few sub-code slots each. LoadIRCodeFile chooses by extension; the Load
 * functions fetch the bytes of a file and the Read functions parse them through IRByteReader,
 * which refuses to pass the end. The AMX and tagged readers build the library after everything has
 * parsed and give null otherwise. The headed reader fills a library handed to it and keeps what it
 * had stored before a failure, so CheckRemoteControlBytes belongs before it. GetCodeText and
 * GetCodeType then yield the text and type that IsValidIRCode judges.
 */
#include "IRCodeFiles.h"

#include "Classes.h"
#include "SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

// --- byte reader ------------------------------------------------------------

bool IRByteReader::U8(uint8_t& v) {
    // As in the other reads, the room is checked first: a failed read changes neither the position
    // nor the output.
    if (Left() < 1)
        return false;
    v = data_[pos_++];
    return true;
}

bool IRByteReader::U16(uint16_t& v) {
    if (Left() < 2)
        return false;
    // Low byte first: the bytes 34 12 give 0x1234.
    v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
}

bool IRByteReader::U32(uint32_t& v) {
    if (Left() < 4)
        return false;
    // The casts come before the shifts because a byte promotes to int, where a shift by 24 could
    // reach the sign bit.
    v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
        (static_cast<uint32_t>(data_[pos_ + 2]) << 16) |
        (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return true;
}

// Hands out a pointer into the reader's buffer, not a copy, so it is valid only as long as that
// buffer.
bool IRByteReader::Bytes(size_t n, const uint8_t*& p) {
    if (Left() < n)
        return false;
    p = data_ + pos_;
    pos_ += n;
    return true;
}

bool IRByteReader::Skip(size_t n) {
    const uint8_t* p;
    return Bytes(n, p);
}

// Takes the full n bytes but ends the text at the first zero byte: a 21-byte field holding "TV"
// and zeros gives "TV" and still moves on by 21.
bool IRByteReader::Text(size_t n, AnsiString& s) {
    const uint8_t* p;
    if (!Bytes(n, p))
        return false;
    // Handled apart because the pointer of an empty buffer may be null, which memchr must not be
    // given.
    if (n == 0) {
        s = AnsiString();
        return true;
    }
    const void* nul = std::memchr(p, 0, n);
    size_t len = nul ? static_cast<const uint8_t*>(nul) - p : n;
    s = AnsiString(std::string(reinterpret_cast<const char*>(p), len));
    return true;
}

// --- IRCodeClass ------------------------------------------------------------

AnsiString IRCodeClass::GetDisplayText() const {
    // A code "Play" with Index 10 shows as "Play - [0000000A]".
    return Name + " - [" + IntToHex(static_cast<int>(Index), 8) + "]";
}

// raw is a count byte followed by that many data bytes, which the caller must guarantee. The high
// half of the fourth data byte is the repeat count, with 4 standing in when it is 0 or there are
// fewer than four bytes: 04 10 20 30 5A gives Length 4 and RepeatCount 5.
void IRCodeClass::SetRawSubCode(const uint8_t* raw, int slot) {
    if (slot < 0 || slot >= SubCodeCount)
        return;
    IRSubCode& sub = SubCodes[slot];
    uint8_t count = raw[0];
    sub.Data.assign(raw + 1, raw + 1 + count);
    sub.Type = 8;
    sub.Length = count;
    uint8_t high = count >= 4 ? static_cast<uint8_t>(raw[4] >> 4) : 0;
    sub.RepeatCount = high != 0 ? high : 4;
}

void IRCodeClass::SetAMXSubCode(const AMXIRStruct& record, int slot) {
    if (slot < 0 || slot >= SubCodeCount)
        return;
    IRSubCode& sub = SubCodes[slot];
    // The same limit of 150 words that ReadAMXRecord enforces.
    int words = std::min<int>(record.TotalBytes / 2, 150);
    sub.Data.clear();
    sub.Data.reserve(4 + words * 2);
    // Data opens with both byte counts, low byte first, so the split between them survives in the
    // code text. OnceBytes 4 and RepeatBytes 2 with three words give 04 00 02 00 and six more
    // bytes, Length 10.
    sub.Data.push_back(record.OnceBytes & 0xFF);
    sub.Data.push_back(record.OnceBytes >> 8);
    sub.Data.push_back(record.RepeatBytes & 0xFF);
    sub.Data.push_back(record.RepeatBytes >> 8);
    for (int i = 0; i < words; ++i) {
        sub.Data.push_back(record.Words[i] & 0xFF);
        sub.Data.push_back(record.Words[i] >> 8);
    }
    sub.Length = static_cast<uint16_t>(sub.Data.size());
    sub.RepeatCount = record.B & 0xFF;
    sub.Type = 9;
}

// A Length of 0 is what marks a slot as free, here and in the methods below.
bool IRCodeClass::HasFreeSlot() const {
    for (const IRSubCode& sub : SubCodes)
        if (sub.Length == 0)
            return true;
    return false;
}

// Fills the first free slot with a type byte, a repeat byte and n data bytes. After a failure the
// reader may already have moved past the first two. An n of 0 would leave the slot counting as
// free, so callers should pass at least 1.
bool IRCodeClass::ReadSubCode(IRByteReader& reader, int n) {
    if (n < 0 || n > 0xFFFF)
        return false;
    for (IRSubCode& sub : SubCodes) {
        if (sub.Length != 0)
            continue;
        uint8_t type, repeat;
        const uint8_t* p;
        if (!reader.U8(type) || !reader.U8(repeat) || !reader.Bytes(static_cast<size_t>(n), p))
            return false;
        // Stored only after the three reads have succeeded, so cut-off input leaves the slot free.
        sub.Type = type;
        sub.RepeatCount = repeat;
        sub.Data.assign(p, p + n);
        sub.Length = static_cast<uint16_t>(n);
        return true;
    }
    return false;
}

// Joins one hex block per used slot: size, repeat count, FF, data. The data AA BB with RepeatCount
// 4 gives "040004FFAABB".
AnsiString IRCodeClass::GetCodeText() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    auto hex = [&](uint8_t b) {
        text += digits[b >> 4];
        text += digits[b & 15];
    };
    for (const IRSubCode& sub : SubCodes) {
        if (sub.Length == 0)
            continue;
        // The size covers the repeat byte, the FF and the data, but not its own two bytes.
        uint16_t block = static_cast<uint16_t>(sub.Length + 2);
        hex(block & 0xFF);
        hex(block >> 8);
        hex(sub.RepeatCount);
        hex(0xFF);
        for (uint16_t i = 0; i < sub.Length && i < sub.Data.size(); ++i)
            hex(sub.Data[i]);
    }
    return AnsiString(std::move(text));
}

// The first used slot speaks for the whole code; 0 means no slot is used, and IsValidIRCode
// refuses that type.
uint8_t IRCodeClass::GetCodeType() const {
    for (const IRSubCode& sub : SubCodes)
        if (sub.Length != 0)
            return sub.Type;
    return 0;
}

// --- IRHeaderDetialClass ----------------------------------------------------

IRHeaderDetialClass::~IRHeaderDetialClass() {
    IRCodeClass* code = FirstCode;
    while (code != nullptr) {
        // Next has to be read before the code holding it is deleted.
        IRCodeClass* next = code->Next;
        delete code;
        code = next;
    }
}

AnsiString IRHeaderDetialClass::GetHeaderText() const {
    return Manufacturer + "\r\n" + Device + "\r\n" + Remark + "\r\n";
}

// Takes back the lines GetHeaderText writes. Missing lines empty their fields, and lines after the
// third are ignored.
void IRHeaderDetialClass::SetHeaderText(const AnsiString& text) {
    TStringList lines;
    lines.SetText(text);
    Manufacturer = lines.Count() > 0 ? lines[0] : AnsiString();
    Device = lines.Count() > 1 ? lines[1] : AnsiString();
    Remark = lines.Count() > 2 ? lines[2] : AnsiString();
}

AnsiString IRHeaderDetialClass::GetCodeListText() const {
    AnsiString text;
    for (IRCodeClass* code = FirstCode; code != nullptr; code = code->Next)
        text += code->GetDisplayText() + "\r\n";
    return text;
}

// Makes room in the numbering after position after: with codes 0, 1, 2, after 0 and two names, the
// old 1 and 2 become 3 and 4 and the new codes get 1 and 2. In an empty list after is ignored and
// numbering starts at 0.
void IRHeaderDetialClass::AddCodes(int after, const TStringList& names) {
    int first = 0;
    if (FirstCode != nullptr) {
        first = after + 1;
        for (IRCodeClass* code = FirstCode; code != nullptr; code = code->Next)
            if (code->Index >= first)
                code->Index = static_cast<uint16_t>(code->Index + names.Count());
    }
    // New codes go to the end of the chain whatever their Index, so chain order and index order
    // can differ.
    for (int i = 0; i < names.Count(); ++i) {
        auto* code = new IRCodeClass;
        code->SetName(names[i]);
        code->SetIndex(static_cast<uint16_t>(first + i));
        code->Previous = LastCode;
        if (LastCode != nullptr)
            LastCode->Next = code;
        else
            FirstCode = code;
        LastCode = code;
    }
}

// Searches by Index, not by place in the chain; of several codes with one Index the first in the
// chain is found.
IRCodeClass* IRHeaderDetialClass::FindCode(uint16_t index) const {
    for (IRCodeClass* code = FirstCode; code != nullptr; code = code->Next)
        if (code->Index == index)
            return code;
    return nullptr;
}

// An index without a code is passed over silently.
void IRHeaderDetialClass::SetRawSubCode(uint16_t index, const uint8_t* raw, int slot) {
    if (IRCodeClass* code = FindCode(index))
        code->SetRawSubCode(raw, slot);
}

void IRHeaderDetialClass::SetAMXSubCode(uint16_t index, const AMXIRStruct& record, int slot) {
    if (IRCodeClass* code = FindCode(index))
        code->SetAMXSubCode(record, slot);
}

// An unknown index and a code without data both give empty text.
AnsiString IRHeaderDetialClass::GetCodeTextByIndex(uint16_t index) const {
    IRCodeClass* code = FindCode(index);
    return code != nullptr ? code->GetCodeText() : AnsiString();
}

uint8_t IRHeaderDetialClass::GetCodeTypeByIndex(uint16_t index) const {
    IRCodeClass* code = FindCode(index);
    return code != nullptr ? code->GetCodeType() : 0;
}

int IRHeaderDetialClass::CodeCount() const {
    int n = 0;
    for (IRCodeClass* code = FirstCode; code != nullptr; code = code->Next)
        ++n;
    return n;
}

// --- AMX layout -------------------------------------------------------------

namespace {
constexpr int AMXMaxRecords = 512;
constexpr int AMXMaxWords = 150;

// One record with its words; the flag tells that a second record follows.
bool ReadAMXRecord(IRByteReader& r, AMXIRStruct& rec, uint16_t& flag) {
    // n counts the words of the record, m those of its first part. With n 10 and m 4, OnceBytes is
    // 8 and RepeatBytes 12; with m 0 the whole record is the first part, 20 and 0.
    uint16_t index, n, m, unused;
    if (!r.Text(21, rec.Name) || !r.U16(index) || !r.U16(n) || !r.U16(m) || !r.U16(unused) ||
        !r.U16(rec.A) || !r.U16(rec.B) || !r.U16(flag))
        return false;
    // Checked before the words are read: it bounds the writes to Words and keeps n - m from going
    // negative.
    if (n > AMXMaxWords || m > n)
        return false;
    // Only the low byte of the index counts, which is why the numbering in ReadAMXIRBytes searches
    // no further than 255.
    rec.Index = index & 0xFF;
    for (int i = 0; i < n; ++i)
        if (!r.U16(rec.Words[i]))
            return false;
    if (m != 0) {
        rec.OnceBytes = static_cast<uint16_t>(2 * m);
        rec.RepeatBytes = static_cast<uint16_t>(2 * (n - m));
    } else {
        rec.OnceBytes = static_cast<uint16_t>(2 * n);
        rec.RepeatBytes = 0;
    }
    rec.TotalBytes = static_cast<uint16_t>(2 * n);
    return true;
}
} // namespace

// Expects three fixed-width texts, a remark behind its 16-bit length, and then records up to the
// end of the data. The second text is read only to get past it. The caller owns the returned
// library.
IRHeaderDetialClass* ReadAMXIRBytes(const uint8_t* data, size_t size) {
    if (size < 31)
        return nullptr;
    IRByteReader r(data, size);
    AnsiString text1, text2, text3, text4;
    uint16_t remarkLength;
    if (!r.Text(31, text1) || !r.Text(21, text2) || !r.Text(21, text3) || !r.U16(remarkLength) ||
        !r.Text(remarkLength, text4))
        return nullptr;

    std::vector<AMXIRStruct> records;
    while (!r.AtEnd()) {
        if (static_cast<int>(records.size()) >= AMXMaxRecords)
            return nullptr;
        AMXIRStruct rec;
        uint16_t flag;
        if (!ReadAMXRecord(r, rec, flag))
            return nullptr;
        records.push_back(rec);
        // A low flag byte of 2 announces a partner record. It takes over the name and index of the
        // first, so that the pair can be recognized by equal indices below; at the end of the data
        // the flag is ignored.
        if ((flag & 0xFF) == 2 && !r.AtEnd()) {
            if (static_cast<int>(records.size()) >= AMXMaxRecords)
                return nullptr;
            AMXIRStruct second;
            uint16_t ignored;
            if (!ReadAMXRecord(r, second, ignored))
                return nullptr;
            second.Name = rec.Name;
            second.Index = rec.Index;
            records.push_back(second);
        }
    }

    auto library = std::make_unique<IRHeaderDetialClass>();
    library->Manufacturer = text1;
    library->Device = text3;
    library->Remark = text4;

    // Codes are numbered by the first record of each index 1, 2, ...; the
    // numbering stops at the first index without a record.
    TStringList names;
    // Entry i is the record that gave code i its name.
    std::vector<size_t> firstRecord;
    // Records with the indices 1, 2 and 4 give two codes, for 1 and 2; the one with 4 is left out.
    for (int k = 1; k <= 255; ++k) {
        auto it = std::find_if(records.begin(), records.end(),
                               [k](const AMXIRStruct& rec) { return rec.Index == k; });
        if (it == records.end())
            break;
        names.Add(it->Name);
        firstRecord.push_back(static_cast<size_t>(it - records.begin()));
    }
    // The library is still empty, so the codes get 0, 1, ... and record index k ends up as code k
    // - 1.
    library->AddCodes(0, names);
    for (size_t i = 0; i < firstRecord.size(); ++i) {
        size_t at = firstRecord[i];
        uint16_t index = static_cast<uint16_t>(i);
        library->SetAMXSubCode(index, records[at], 0);
        // The second slot goes to the record directly behind, if it has the same index; further
        // records of that index are not used.
        if (at + 1 < records.size() && records[at + 1].Index == records[at].Index)
            library->SetAMXSubCode(index, records[at + 1], 1);
    }
    return library.release();
}

// --- tagged layout ----------------------------------------------------------

IRHeaderDetialClass* ReadTaggedIRBytes(const uint8_t* data, size_t size) {
    // A record starts with a length byte that counts itself and the tag, so a name of three
    // characters has length 5. The first one must be 04 F0 'I' 'R', which tells this layout from
    // the headed one.
    IRByteReader r(data, size);
    uint8_t length, tag;
    const uint8_t* p;
    if (!r.U8(length) || length != 4 || !r.U8(tag) || tag != 0xF0 || !r.Bytes(2, p) ||
        p[0] != 'I' || p[1] != 'R')
        return nullptr;

    struct CodeRecord {
        uint8_t Key;
        std::vector<uint8_t> Raw; // the count byte and its data
    };
    AnsiString manufacturer, device, remark;
    TStringList names;
    // Runs parallel to names: keys[i] is the tag under which names[i] was stored and by which its
    // code is found.
    std::vector<uint8_t> keys;
    std::vector<CodeRecord> codes;

    while (!r.AtEnd()) {
        // A length below 2 could not cover its own two bytes and would make the payload size wrap.
        if (!r.U8(length) || length < 2 || !r.U8(tag))
            return nullptr;
        size_t payload = length - 2;
        if (tag >= 0x01 && tag <= 0xEF) {
            AnsiString name;
            if (!r.Text(payload, name))
                return nullptr;
            if (names.Count() >= 255)
                return nullptr;
            names.Add(name);
            keys.push_back(tag);
            continue;
        }
        switch (tag) {
        case 0xF1:
            if (!r.Text(payload, remark))
                return nullptr;
            break;
        case 0xF3:
            if (!r.Text(payload, manufacturer))
                return nullptr;
            break;
        case 0xF4:
            if (!r.Text(payload, device))
                return nullptr;
            break;
        // Known tags whose content is not kept; a tag outside the cases rejects the whole file.
        case 0xF2:
        case 0xF5:
        case 0xF6:
        case 0xF7:
            if (!r.Skip(payload))
                return nullptr;
            break;
        case 0xFF: {
            // The block needs names before it, because the number of codes is checked against them
            // while it is read.
            if (length != 2 || names.Count() == 0)
                return nullptr;
            // The code block: records up to one with L = 0 or the end of the file.
            while (!r.AtEnd()) {
                uint8_t codeLength, key;
                if (!r.U8(codeLength))
                    return nullptr;
                if (codeLength == 0)
                    break;
                // This length also counts itself and the key: 6 means four data bytes.
                if (codeLength < 2 || !r.U8(key) || !r.Bytes(codeLength - 2, p))
                    return nullptr;
                if (static_cast<int>(codes.size()) >= names.Count())
                    return nullptr;
                std::vector<uint8_t> raw;
                // Puts the count in front of the data, the form SetRawSubCode expects; at most
                // 253, so it fits the byte.
                raw.push_back(static_cast<uint8_t>(codeLength - 2));
                raw.insert(raw.end(), p, p + (codeLength - 2));
                codes.push_back({key, std::move(raw)});
            }
            break;
        }
        default:
            return nullptr;
        }
    }
    // Tested at the end because further names and code blocks may follow a code block. Equal
    // counts also guarantee that codes[0] exists whenever the loop below runs.
    if (static_cast<int>(codes.size()) != names.Count())
        return nullptr;

    auto library = std::make_unique<IRHeaderDetialClass>();
    library->Manufacturer = manufacturer;
    library->Device = device;
    library->Remark = remark;
    library->AddCodes(0, names);
    for (int k = 0; k < names.Count(); ++k) {
        size_t found = 0; // a name without a record of its key takes the first record
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i].Key == keys[k]) {
                found = i;
                break;
            }
        library->SetRawSubCode(static_cast<uint16_t>(k), codes[found].Raw.data(), 0);
    }
    return library.release();
}

// --- headed layout ----------------------------------------------------------

namespace {
const char RemoteControlMagic[] = "IR-RemoteControlTolva:";

// The sum wraps at 32 bits; the check below stays correct because its subtraction wraps the same
// way.
uint32_t ByteSum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
} // namespace

// The header is 32 bytes: the 22 characters of the magic without its closing zero, the file size
// at offset 24 and the byte sum at 28. The sum leaves out its own four bytes, hence the
// subtraction.
bool CheckRemoteControlBytes(const uint8_t* data, size_t size) {
    if (size < 32 || std::memcmp(data, RemoteControlMagic, 22) != 0)
        return false;
    if (Le32(data + 24) != size)
        return false;
    uint32_t sum = ByteSum(data, size) - ByteSum(data + 28, 4);
    return sum == Le32(data + 28);
}

// The library must come in without codes, since the numbering below pairs its chain with the names
// read here. The header is skipped, not checked, and cut-off data ends the reading without a
// report.
void ReadRemoteControlBytes(IRHeaderDetialClass* library, const uint8_t* data, size_t size) {
    if (library == nullptr)
        return;
    IRByteReader r(data, size);
    if (!r.Skip(32))
        return;
    for (int i = 1; i <= 6; ++i) {
        uint16_t length;
        AnsiString s;
        if (!r.U16(length))
            return;
        // The length includes its own two bytes: 6 means four characters, and up to 2 means an
        // empty text. Texts 1, 2 and 5 are read only to get past them.
        if (length > 2 && !r.Text(length - 2, s))
            return;
        if (i == 3)
            library->Manufacturer = s;
        else if (i == 4)
            library->Device = s;
        else if (i == 6)
            library->Remark = s;
    }
    if (!r.Skip(256))
        return;

    // Name table up to 0xFFFF; an entry too short to hold its index ends it.
    TStringList names;
    std::vector<uint8_t> indices;
    // Names read before a cut-off still become codes, but no code records are looked for after it.
    bool complete = true;
    while (!r.AtEnd()) {
        uint16_t length;
        uint8_t index;
        AnsiString name;
        if (!r.U16(length)) {
            complete = false;
            break;
        }
        if (length == 0xFFFF || length < 3)
            break;
        // Two length bytes and the index are already counted, so a length of 5 holds a name of two
        // characters.
        if (!r.U8(index) || !r.Text(length - 3, name)) {
            complete = false;
            break;
        }
        names.Add(name);
        indices.push_back(index);
    }
    library->AddCodes(0, names);
    int k = 0;
    // Replaces the running numbers from AddCodes with the file's own, counted from 0. The chain
    // was appended in the order of names, so the k-th code belongs to indices[k]. An index of 0
    // becomes 65535, as it does in the lookup below, so the two still match.
    for (IRCodeClass* code = library->FirstCode; code != nullptr; code = code->Next, ++k)
        code->SetIndex(static_cast<uint16_t>(indices[k] - 1));
    if (!complete)
        return;

    // Code records; one too short to hold its header ends them.
    while (!r.AtEnd()) {
        uint16_t length;
        uint8_t index;
        if (!r.U16(length) || length < 5 || !r.U8(index))
            return;
        // The length counts itself and the index, 3 bytes already read.
        size_t rest = length - 3; // type, repeat count and data
        if (r.Left() < rest)
            return;
        // A record of length 5 has no data and would leave its slot free, so it is skipped like
        // one with an unknown index.
        IRCodeClass* code =
            length > 5 ? library->FindCode(static_cast<uint16_t>(index - 1)) : nullptr;
        // Records of one index fill its slots in turn. The free slot is tested here because
        // ReadSubCode also returns false for a full code, which would end the reading instead of
        // skipping one record.
        if (code != nullptr && code->HasFreeSlot()) {
            if (!code->ReadSubCode(r, length - 5))
                return;
        } else if (!r.Skip(rest)) {
            return;
        }
    }
}

// --- files ------------------------------------------------------------------

namespace {
// The largest files the layouts hold as their readers keep them: the AMX layout's 512
// records of at most 150 words behind its texts; for *.ir the headed layout's six
// texts, 255 names and three sub-codes of each of 255 codes, each field at most 65535
// bytes by its 16-bit length (the tagged layout's 8-bit records stay far below).
constexpr int64_t AMXMaxFileBytes =
    31 + 21 + 21 + 2 + 0xFFFF + int64_t{AMXMaxRecords} * (35 + 2 * AMXMaxWords);
// Comes to 67239200 bytes, against 237130 for the AMX limit above, where a record is 35 bytes of
// head and up to 300 of words.
constexpr int64_t IRMaxFileBytes = 32 + 6 * 0xFFFF + 256 + 255 * 0xFFFF + 2 + 255 * 3 * 0xFFFF;
} // namespace

// Gives an empty vector for an empty or oversized file, which the readers refuse as too short, so
// callers need no test of their own. A short read trims the vector to the bytes that arrived.
std::vector<uint8_t> ReadIRFileBytes(const AnsiString& fileName, int64_t limit) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    int64_t size = stream.Size();
    std::vector<uint8_t> bytes;
    // Read takes its count as int, so the size must fit one whatever limit the caller gives.
    if (size <= 0 || size > limit || size > INT_MAX)
        return bytes;
    bytes.resize(static_cast<size_t>(size));
    int got = stream.Read(bytes.data(), static_cast<int>(size));
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

IRHeaderDetialClass* LoadAMXIRFile(const AnsiString& fileName) {
    std::vector<uint8_t> bytes = ReadIRFileBytes(fileName, AMXMaxFileBytes);
    return ReadAMXIRBytes(bytes.data(), bytes.size());
}

IRHeaderDetialClass* LoadTaggedIRFile(const AnsiString& fileName) {
    std::vector<uint8_t> bytes = ReadIRFileBytes(fileName, IRMaxFileBytes);
    return ReadTaggedIRBytes(bytes.data(), bytes.size());
}

bool CheckRemoteControlFile(const AnsiString& fileName) {
    std::vector<uint8_t> bytes = ReadIRFileBytes(fileName, IRMaxFileBytes);
    return CheckRemoteControlBytes(bytes.data(), bytes.size());
}

// The library stays as it was when no bytes could be taken from the file.
void LoadRemoteControlFile(IRHeaderDetialClass* library, const AnsiString& fileName) {
    std::vector<uint8_t> bytes = ReadIRFileBytes(fileName, IRMaxFileBytes);
    ReadRemoteControlBytes(library, bytes.data(), bytes.size());
}

// Compares extensions without regard to case. A *.ir file may have either of two layouts, told
// apart by content: the tagged reader goes first, and its null leads to the headed check. The
// caller owns the result; null means another extension or a file that did not pass.
IRHeaderDetialClass* LoadIRCodeFile(const AnsiString& fileName) {
    AnsiString ext = ExtractFileExt(fileName);
    if (SameText(ext, ".ir")) {
        if (IRHeaderDetialClass* library = LoadTaggedIRFile(fileName))
            return library;
        auto library = std::make_unique<IRHeaderDetialClass>();
        if (!CheckRemoteControlFile(fileName))
            return nullptr;
        LoadRemoteControlFile(library.get(), fileName);
        return library.release();
    }
    if (SameText(ext, ".irl"))
        return LoadAMXIRFile(fileName);
    return nullptr;
}

// Judges the text GetCodeText builds, counted in hex digits, two per byte. The AMX reader stores
// type 9 and the tagged one 8, while the headed layout brings its type from the file, so this is
// where an unsuitable one is turned down.
bool IsValidIRCode(const AnsiString& codeText, uint8_t codeType) {
    if (codeText.IsEmpty() || codeText == "0000" || codeText.Length() > 0xFFFF)
        return false;
    return codeType == 1 || (codeType >= 5 && codeType <= 9);
}
