// Byte helpers shared by the object record readers and writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class AnsiString;
class TMemoryStream;
class TStream;

inline constexpr int CodeEntryBlockSize = 40;
inline constexpr int KeyCodeListHeadSize = 4;

namespace records {
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Bytes between the stream's position and its end.
int64_t Remaining(TStream* stream);
// Reads exactly count bytes, or nothing useful: false when fewer remain.
bool ReadExact(TStream* stream, void* buffer, int64_t count);
// Writes exactly count bytes.
bool WriteExact(TStream* stream, const void* buffer, int64_t count);

// The texts of a record: their u16 byte counts stand one after another in the block
// at `lengths`, their bytes follow the block without terminators.
// Sets the counts; the sum of the lengths, or -1 (nothing set) when a text is longer
// than 65535 bytes.
int64_t PutTextLengths(uint8_t* lengths, const AnsiString* const* texts, int count);
bool WriteTexts(TStream* stream, const AnsiString* const* texts, int count);
// Reads the texts of the counts at `lengths`; false when the data ends early.
bool ReadTexts(TStream* stream, const uint8_t* lengths, std::string* texts, int count);

// Where a record is written: straight into a memory stream that ends at its position,
// so that nested records are written once; through a buffer into any other stream. A
// record not kept leaves the destination as it was.
class RecordSink {
public:
    explicit RecordSink(TStream* destination);
    ~RecordSink();
    RecordSink(const RecordSink&) = delete;
    RecordSink& operator=(const RecordSink&) = delete;

    TStream* Stream() { return stream_; }
    // Bytes of the record so far.
    int64_t Size();
    // The record's first byte (null while it is empty).
    uint8_t* Bytes();
    // Keeps the record; false when it could not be passed on.
    bool Keep();

private:
    TStream* destination_;
    std::unique_ptr<TMemoryStream> buffer_;
    TStream* stream_;
    TMemoryStream* memory_;
    int64_t start_ = 0;
    bool kept_ = false;
};
} // namespace records

inline constexpr int LeafRecordSize = 332;
inline constexpr int IconRefBlockSize = 514;
inline constexpr int ContainerRecordSize = 216;
inline constexpr int PageRecordSize = 256;
inline constexpr int ProjectRecordSize = 1228;
