/*
 * Moves bytes between records and streams in exact counts and, on top of that, stores key code
 * entries and lists. All stream reads and writes here pass through ReadExact and WriteExact, so a
 * short stream comes back as false. The readers gather a whole entry or list before they change
 * the caller's object. RecordSink lets a record be built and dropped again: without a successful
 * Keep its destructor takes back what was written directly, or the buffer is simply discarded. The
 * size functions add up the same block sizes that the writers put out.
 */
#include "ObjectRecords.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "BatchCode.h"
#include "Classes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace records {

// A position before the start or past the end also gives 0, so the result is never negative.
int64_t Remaining(TStream* stream) {
    const int64_t position = stream->Position();
    const int64_t size = stream->Size();
    return position < 0 || position >= size ? 0 : size - position;
}

// The remaining bytes are checked before the read, so a refused count leaves both the buffer and
// the stream position alone. The upper limit keeps the cast to int from overflowing.
bool ReadExact(TStream* stream, void* buffer, int64_t count) {
    if (count < 0 || count > 0x7FFFFFFF || Remaining(stream) < count)
        return false;
    // A count of 0 succeeds without touching the stream, which lets an empty text pass.
    return count == 0 || stream->Read(buffer, static_cast<int>(count)) == count;
}

bool WriteExact(TStream* stream, const void* buffer, int64_t count) {
    if (count < 0 || count > 0x7FFFFFFF)
        return false;
    return count == 0 || stream->Write(buffer, static_cast<int>(count)) == count;
}

RecordSink::RecordSink(TStream* destination)
    : destination_(destination), stream_(destination),
      memory_(dynamic_cast<TMemoryStream*>(destination)) {
    start_ = destination->Position();
    // Direct writing needs a memory stream positioned at its end: in the middle, the record would
    // overwrite later bytes, and cutting back to start_ would drop them.
    if (memory_ == nullptr || start_ != memory_->Size()) {
        buffer_ = std::make_unique<TMemoryStream>();
        stream_ = memory_ = buffer_.get();
        start_ = 0;
    }
}

RecordSink::~RecordSink() {
    // Only a directly written record has to be cut off again; a buffered one never reached the
    // destination unless Keep wrote it.
    if (!kept_ && !buffer_)
        destination_->SetSize(start_);
}

int64_t RecordSink::Size() {
    // Measured from the current position, so seeking back within the record makes it look shorter.
    return stream_->Position() - start_;
}

uint8_t* RecordSink::Bytes() {
    // The pointer goes into the stream's own memory, which may move as it grows: fetch it again
    // after writing more.
    return Size() > 0 ? static_cast<uint8_t*>(memory_->Memory()) + start_ : nullptr;
}

bool RecordSink::Keep() {
    if (buffer_ && !WriteExact(destination_, buffer_->Memory(), buffer_->Size()))
        return false;
    kept_ = true;
    return true;
}

int64_t PutTextLengths(uint8_t* lengths, const AnsiString* const* texts, int count) {
    int64_t sum = 0;
    // All lengths are checked before the first is stored, so a result of -1 leaves the block
    // unchanged.
    for (int i = 0; i < count; ++i)
        if (texts[i]->Length() > 0xFFFF)
            return -1;
    for (int i = 0; i < count; ++i) {
        PutU16(lengths + 2 * i, static_cast<uint16_t>(texts[i]->Length()));
        sum += texts[i]->Length();
    }
    return sum;
}

bool WriteTexts(TStream* stream, const AnsiString* const* texts, int count) {
    for (int i = 0; i < count; ++i)
        if (!WriteExact(stream, texts[i]->c_str(), texts[i]->Length()))
            return false;
    return true;
}

bool ReadTexts(TStream* stream, const uint8_t* lengths, std::string* texts, int count) {
    for (int i = 0; i < count; ++i) {
        // The count is 16 bits wide, so damaged data can ask for at most 65535 bytes per text
        // here.
        texts[i].resize(GetU16(lengths + 2 * i));
        if (!ReadExact(stream, texts[i].data(), static_cast<int64_t>(texts[i].size())))
            return false;
    }
    return true;
}

} // namespace records

using namespace records;

uint32_t AllProjectObjectBaseClassV0100::GetCodeEntrySize(const ZR_BatchCodeSingleV0100* entry) {
    if (entry == nullptr)
        return 0;
    // A text of 5 bytes gives 40 + 5 = 45.
    return CodeEntryBlockSize + static_cast<uint32_t>(entry->Text.Length());
}

bool AllProjectObjectBaseClassV0100::WriteCodeEntry(TStream* destination,
                                                    const ZR_BatchCodeSingleV0100* entry) {
    if (destination == nullptr || entry == nullptr || entry->Text.Length() > 0xFFFF)
        return false;
    // Zeroed first so that bytes not set below, such as block[1], are written as 0.
    uint8_t block[CodeEntryBlockSize] = {};
    block[0] = entry->Kind;
    PutU16(block + 2, entry->Value);
    // The length field always tells the bytes that follow.
    PutU16(block + 4, static_cast<uint16_t>(entry->Text.Length()));
    std::memcpy(block + 6, entry->Name, BatchCodeNameSize);
    return WriteExact(destination, block, CodeEntryBlockSize) &&
           WriteExact(destination, entry->Text.c_str(), entry->Text.Length());
}

bool AllProjectObjectBaseClassV0100::ReadCodeEntry(TStream* source,
                                                   ZR_BatchCodeSingleV0100* entry) {
    if (source == nullptr || entry == nullptr)
        return false;
    uint8_t block[CodeEntryBlockSize];
    if (!ReadExact(source, block, CodeEntryBlockSize))
        return false;
    const uint16_t length = GetU16(block + 4);
    std::string text(length, '\0');
    if (!ReadExact(source, text.data(), length))
        return false;
    // The entry is changed only from here on, when block and text have both been read; a failure
    // above leaves it as it was.
    entry->Kind = block[0];
    entry->Value = GetU16(block + 2);
    entry->Length = length;
    std::memcpy(entry->Name, block + 6, BatchCodeNameSize);
    entry->Text = AnsiString(text);
    return true;
}

uint32_t AllProjectObjectBaseClassV0100::GetKeyCodeListSize(const ZR_BatchCodeV0100* list) {
    if (list == nullptr)
        return 0;
    uint32_t size = KeyCodeListHeadSize;
    // Count is capped so that a too large value cannot run past Entries. Two entries with texts of
    // 5 and 0 bytes give 4 + 45 + 40 = 89.
    const int count = std::min<int>(list->Count, MaxBatchCodeEntries);
    for (int i = 0; i < count; ++i)
        size += GetCodeEntrySize(&list->Entries[i]);
    return size;
}

bool AllProjectObjectBaseClassV0100::WriteKeyCodeList(TStream* destination,
                                                      const ZR_BatchCodeV0100* list) {
    if (destination == nullptr || list == nullptr || list->Count > MaxBatchCodeEntries)
        return false;
    uint8_t head[KeyCodeListHeadSize] = {};
    PutU16(head, list->Count);
    head[2] = list->Flag;
    if (!WriteExact(destination, head, KeyCodeListHeadSize))
        return false;
    for (int i = 0; i < list->Count; ++i)
        if (!WriteCodeEntry(destination, &list->Entries[i]))
            return false;
    return true;
}

bool AllProjectObjectBaseClassV0100::ReadKeyCodeList(TStream* source, ZR_BatchCodeV0100* list) {
    if (source == nullptr || list == nullptr)
        return false;
    uint8_t head[KeyCodeListHeadSize];
    if (!ReadExact(source, head, KeyCodeListHeadSize))
        return false;
    const uint16_t count = GetU16(head);
    // Checked before the loop, because count comes from the stream and indexes Entries.
    if (count > MaxBatchCodeEntries)
        return false;
    // Read into a list of its own so that a refused list leaves the object's as it was.
    auto read = std::make_unique<ZR_BatchCodeV0100>();
    for (int i = 0; i < count; ++i)
        if (!ReadCodeEntry(source, &read->Entries[i]))
            return false;
    read->Count = count;
    read->Flag = head[2];
    *list = std::move(*read);
    return true;
}
