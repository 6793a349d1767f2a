#include "ObjectRecords.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "BatchCode.h"
#include "Classes.h"
#include "SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace records {

int64_t Remaining(TStream* stream) {
    const int64_t position = stream->Position();
    const int64_t size = stream->Size();
    return position < 0 || position >= size ? 0 : size - position;
}

bool ReadExact(TStream* stream, void* buffer, int64_t count) {
    if (count < 0 || count > 0x7FFFFFFF || Remaining(stream) < count)
        return false;
    return count == 0 || stream->Read(buffer, static_cast<int>(count)) == count;
}

bool WriteExact(TStream* stream, const void* buffer, int64_t count) {
    if (count < 0 || count > 0x7FFFFFFF)
        return false;
    return count == 0 || stream->Write(buffer, static_cast<int>(count)) == count;
}

namespace {
uint8_t* MemoryStreamBytes(TStream* stream) {
    return static_cast<uint8_t*>(static_cast<TMemoryStream*>(stream)->Memory());
}
uint8_t* ByteVectorStreamBytes(TStream* stream) {
    return static_cast<ByteVectorStream*>(stream)->Memory();
}

// Huge pages for a large room: filling it then costs a page fault per 2 MB instead of
// one per 4 KB.
void AdviseHugePages(uint8_t* data, size_t capacity) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const uintptr_t at = reinterpret_cast<uintptr_t>(data);
    const uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (at + capacity) & ~(kHugePage - 1);
    if (capacity >= kHugePage && end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)capacity;
#endif
}
} // namespace

void ByteVectorStream::Reserve(int64_t size) {
    if (size > INT_MAX)
        throw EStreamError("Out of memory while expanding memory stream");
    const auto wanted = static_cast<size_t>(std::max<int64_t>(size, 0));
    if (wanted <= bytes_.capacity())
        return;
    try {
        bytes_.reserve(std::max(wanted, std::min<size_t>(2 * bytes_.capacity(), INT_MAX)));
    } catch (const std::bad_alloc&) {
        throw EStreamError("Out of memory while expanding memory stream");
    }
    AdviseHugePages(bytes_.data(), bytes_.capacity());
}

int ByteVectorStream::Read(void* buffer, int count) {
    const int64_t size = Size();
    if (count <= 0 || position_ < 0 || position_ >= size)
        return 0;
    const int n = static_cast<int>(std::min<int64_t>(count, size - position_));
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int ByteVectorStream::Write(const void* buffer, int count) {
    if (count <= 0 || position_ < 0 || position_ > INT64_MAX - count)
        return 0;
    const int64_t end = position_ + count;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // Bytes of this stream itself are kept aside when growing would move them.
    std::vector<uint8_t> own;
    const std::less<const uint8_t*> before;
    if (static_cast<uint64_t>(end) > bytes_.capacity() && !bytes_.empty() &&
        !before(bytes, bytes_.data()) && before(bytes, bytes_.data() + bytes_.size())) {
        own.assign(bytes, bytes + count);
        bytes = own.data();
    }
    if (end > Size()) {
        Reserve(end);
        if (position_ == Size()) {
            // Appended without filling the new room first.
            bytes_.insert(bytes_.end(), bytes, bytes + count);
            position_ = end;
            return count;
        }
        bytes_.resize(static_cast<size_t>(end));
    }
    std::memmove(bytes_.data() + position_, bytes, static_cast<size_t>(count));
    position_ = end;
    return count;
}

int64_t ByteVectorStream::Seek(int64_t offset, int origin) {
    int64_t base;
    switch (origin) {
    case soBeginning:
        base = 0;
        break;
    case soCurrent:
        base = position_;
        break;
    case soEnd:
        base = Size();
        break;
    default:
        return position_;
    }
    int64_t target;
    if (!__builtin_add_overflow(base, offset, &target))
        position_ = target;
    return position_;
}

void ByteVectorStream::SetSize(int64_t newSize) {
    newSize = std::max<int64_t>(newSize, 0);
    Reserve(newSize);
    bytes_.resize(static_cast<size_t>(newSize));
    position_ = std::min(position_, newSize);
}

void ByteVectorStream::SetCapacity(int64_t capacity) {
    Reserve(capacity);
}

RecordSink::RecordSink(TStream* destination)
    : destination_(destination), stream_(destination), memory_(nullptr) {
    if (dynamic_cast<TMemoryStream*>(destination) != nullptr)
        memory_ = MemoryStreamBytes;
    else if (dynamic_cast<ByteVectorStream*>(destination) != nullptr)
        memory_ = ByteVectorStreamBytes;
    start_ = destination->Position();
    if (memory_ == nullptr || start_ != destination->Size()) {
        buffer_ = std::make_unique<TMemoryStream>();
        stream_ = buffer_.get();
        memory_ = MemoryStreamBytes;
        start_ = 0;
    }
}

RecordSink::~RecordSink() {
    if (!kept_ && !buffer_)
        destination_->SetSize(start_);
}

int64_t RecordSink::Size() {
    return stream_->Position() - start_;
}

uint8_t* RecordSink::Bytes() {
    return Size() > 0 ? memory_(stream_) + start_ : nullptr;
}

bool RecordSink::Keep() {
    if (buffer_ && !WriteExact(destination_, buffer_->Memory(), buffer_->Size()))
        return false;
    kept_ = true;
    return true;
}

int64_t PutTextLengths(uint8_t* lengths, const AnsiString* const* texts, int count) {
    int64_t sum = 0;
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
    return CodeEntryBlockSize + static_cast<uint32_t>(entry->Text.Length());
}

bool AllProjectObjectBaseClassV0100::WriteCodeEntry(TStream* destination,
                                                    const ZR_BatchCodeSingleV0100* entry) {
    if (destination == nullptr || entry == nullptr || entry->Text.Length() > 0xFFFF)
        return false;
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
