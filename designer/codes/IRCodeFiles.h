// IR code files (*.irl, *.ir) and the in-memory IR library they are read into.
#pragma once

#include "AnsiString.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

class TStringList;

// One record of an AMX-layout file while it is read.
struct AMXIRStruct {
    AnsiString Name;
    uint8_t Index = 0;
    uint16_t OnceBytes = 0;
    uint16_t RepeatBytes = 0;
    uint16_t A = 0;
    uint16_t B = 0;
    uint16_t TotalBytes = 0;
    uint16_t Words[150] = {};
};

// One slot of a code: raw bytes with their type and repeat count.
struct IRSubCode {
    std::vector<uint8_t> Data;
    uint8_t Type = 1;
    uint8_t RepeatCount = 0;
    uint16_t Length = 0; // 0: the slot is empty
};

// Reads little-endian fields from a byte buffer; a read past the end fails
// and leaves the position where it was.
class IRByteReader {
public:
    IRByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Position() const { return pos_; }
    size_t Left() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    bool U8(uint8_t& v);
    bool U16(uint16_t& v);
    bool U32(uint32_t& v);
    bool Bytes(size_t n, const uint8_t*& p);
    bool Skip(size_t n);
    // A text field of n bytes, cut at the first NUL.
    bool Text(size_t n, AnsiString& s);

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class IRCodeClass {
public:
    static constexpr int SubCodeCount = 3;

    IRCodeClass() = default;
    IRCodeClass(const IRCodeClass&) = delete;
    IRCodeClass& operator=(const IRCodeClass&) = delete;

    void SetName(const AnsiString& name) { Name = name; }
    void SetIndex(uint16_t index) { Index = index; }
    // name - [XXXXXXXX]
    AnsiString GetDisplayText() const;
    // raw: a count byte followed by that many data bytes.
    void SetRawSubCode(const uint8_t* raw, int slot);
    void SetAMXSubCode(const AMXIRStruct& record, int slot);
    // Type, repeat count and n data bytes into the first empty slot; nothing
    // when every slot is in use or the bytes are not there.
    bool ReadSubCode(IRByteReader& reader, int n);
    bool HasFreeSlot() const;
    AnsiString GetCodeText() const;
    uint8_t GetCodeType() const;

    AnsiString Name;
    IRSubCode SubCodes[SubCodeCount];
    IRCodeClass* Previous = nullptr;
    IRCodeClass* Next = nullptr;
    uint16_t Index = 0;
};

class IRHeaderDetialClass {
public:
    IRHeaderDetialClass() = default;
    ~IRHeaderDetialClass();
    IRHeaderDetialClass(const IRHeaderDetialClass&) = delete;
    IRHeaderDetialClass& operator=(const IRHeaderDetialClass&) = delete;

    AnsiString GetHeaderText() const;
    void SetHeaderText(const AnsiString& text);
    AnsiString GetCodeListText() const;
    void AddCodes(int after, const TStringList& names);
    void SetRawSubCode(uint16_t index, const uint8_t* raw, int slot);
    void SetAMXSubCode(uint16_t index, const AMXIRStruct& record, int slot);
    IRCodeClass* FindCode(uint16_t index) const;
    AnsiString GetCodeTextByIndex(uint16_t index) const;
    uint8_t GetCodeTypeByIndex(uint16_t index) const;
    int CodeCount() const;

    AnsiString Manufacturer;
    AnsiString Device;
    AnsiString Remark;
    IRCodeClass* FirstCode = nullptr;
    IRCodeClass* LastCode = nullptr;
};

// Readers of the file bytes; none shows a message. A refused file gives null.
IRHeaderDetialClass* ReadAMXIRBytes(const uint8_t* data, size_t size);
IRHeaderDetialClass* ReadTaggedIRBytes(const uint8_t* data, size_t size);
bool CheckRemoteControlBytes(const uint8_t* data, size_t size);
void ReadRemoteControlBytes(IRHeaderDetialClass* library, const uint8_t* data, size_t size);

// The bytes of a file opened for reading with others allowed to read and write;
// a file that cannot be opened raises EFOpenError. A file larger than `limit` is
// not read and gives no bytes.
std::vector<uint8_t> ReadIRFileBytes(const AnsiString& fileName, int64_t limit = INT_MAX);

// The same on a file; a file that cannot be opened raises EFOpenError.
IRHeaderDetialClass* LoadAMXIRFile(const AnsiString& fileName);
IRHeaderDetialClass* LoadTaggedIRFile(const AnsiString& fileName);
bool CheckRemoteControlFile(const AnsiString& fileName);
void LoadRemoteControlFile(IRHeaderDetialClass* library, const AnsiString& fileName);

// Reads an IR code file by its extension, ignoring case: ".ir" tagged, else
// headed; ".irl" AMX; any other extension reads nothing.
IRHeaderDetialClass* LoadIRCodeFile(const AnsiString& fileName);

// A code the pickers may hand back: a code text that is not empty, not "0000",
// fits the 16-bit length of a code entry, and an IR row kind as its type.
bool IsValidIRCode(const AnsiString& codeText, uint8_t codeType);
