/*
 * Implements string lists, byte streams and a worker thread class on top of POSIX calls and Qt.
 * The string list base builds its text, comma-text, file and bulk operations from a few
 * overridable primitives, and nested update counts fold many edits into one change notification.
 * Streams share checked reads, checked writes and chunked copying, while the memory and file
 * variants supply the raw transfers and positioning. A thread object keeps its progress in a
 * separately owned, mutex-guarded state block, so waiters and queued starts can outlive the object
 * itself. Code that must run on the main thread goes through the vcl helpers, which the waiting
 * loop also services.
 */
#include "Classes.h"
#include "AtomicFile.h"
#include "Forms.h"
#include "Gbk.h"
#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
[[noreturn]] void SortedListError() {
    throw EStringListError("Operation not allowed on sorted list");
}

bool IsQuoteNeeded(const std::string& s) {
    // Bytes are compared unsigned. As signed chars, values of 0x80 and above would be negative,
    // count as below a space and force quotes around multibyte text.
    for (unsigned char c : s)
        if (c <= ' ' || c == '"' || c == ',')
            return true;
    return false;
}

// Wraps the text in quotes and doubles the quotes inside it, so a"b becomes "a""b". SetCommaText
// turns each doubled quote back into one.
AnsiString Quoted(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"')
            r += '"';
        r += c;
    }
    r += '"';
    return AnsiString(std::move(r));
}

// Largest single Read/Write the streams are asked for when moving 64-bit sizes.
constexpr int kChunk = 1 << 30;
constexpr int kCopyBuffer = 0xF000;
} // namespace

// ---------------------------------------------------------------------------
// TStringsItem

TStringsItem::TStringsItem(TStrings& owner, int index)
    : AnsiString(owner.Strings(index)), owner_(owner), index_(index) {}

// Writes through to the owning list as well as to this local copy, so the item still reads back
// the new text afterwards. The list is written first: if SetStrings throws, the local text stays
// as it was.
TStringsItem& TStringsItem::operator=(const AnsiString& value) {
    AnsiString copy = value; // value may be this item
    owner_.SetStrings(index_, copy);
    AnsiString::operator=(copy);
    return *this;
}

TStringsItem& TStringsItem::operator+=(const AnsiString& value) {
    return *this = static_cast<const AnsiString&>(*this) + value;
}

// ---------------------------------------------------------------------------
// TStrings

void TStrings::ListIndexError(int index) {
    throw EStringListError(AnsiString("List index out of bounds (") + AnsiString(index) + ")");
}

int TStrings::Add(const AnsiString& s) {
    int index = GetCount();
    Insert(index, s);
    return index;
}

// PutObject uses the index that Add returned rather than the old count, because a list may place
// the string somewhere other than the end.
int TStrings::AddObject(const AnsiString& s, void* object) {
    int index = Add(s);
    PutObject(index, object);
    return index;
}

void TStrings::InsertObject(int index, const AnsiString& s, void* object) {
    Insert(index, s);
    PutObject(index, object);
}

// Generic replacement by delete and reinsert. The object must be fetched before Delete, since the
// slot that holds it is gone afterwards.
void TStrings::Put(int index, const AnsiString& s) {
    void* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

void* TStrings::GetObject(int) const {
    return nullptr;
}

// Objects are dropped by default: GetObject answers null and this does nothing, so a list that
// stores objects has to override both.
void TStrings::PutObject(int, void*) {}

int TStrings::CompareStrings(const AnsiString& a, const AnsiString& b) const {
    return a.AnsiCompareIC(b);
}

// Linear search that returns the first match, or -1. Equality is whatever CompareStrings says, so
// overriding that changes the lookup too.
int TStrings::IndexOf(const AnsiString& s) const {
    int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (CompareStrings(Get(i), s) == 0)
            return i;
    return -1;
}

// Ends every line with CR LF, the last one included. An empty list therefore gives empty text,
// while a list holding one empty string gives a single CR LF, and SetTextStr can tell them apart.
AnsiString TStrings::GetTextStr() const {
    std::string r;
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
        r += Get(i).str();
        r += "\r\n";
    }
    return AnsiString(std::move(r));
}

// Accepts CR LF, a lone CR or a lone LF as one line break. For "a\r\n\nb" the lines are "a", ""
// and "b"; a break at the very end adds no extra empty line.
void TStrings::SetTextStr(const AnsiString& text) {
    BeginUpdate();
    try {
        Clear();
        const std::string& s = text.str();
        size_t p = 0;
        while (p < s.size()) {
            size_t start = p;
            while (p < s.size() && s[p] != '\r' && s[p] != '\n')
                ++p;
            Add(AnsiString(s.substr(start, p - start)));
            if (p < s.size() && s[p] == '\r')
                ++p;
            if (p < s.size() && s[p] == '\n')
                ++p;
        }
    } catch (...) {
        // The update count must be balanced on the error path too, otherwise later changes would
        // stay silent for good.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

AnsiString TStrings::CommaText() const {
    int n = GetCount();
    // A lone empty string is written as a pair of quotes, because the plain join would give empty
    // text, which reads back as an empty list.
    if (n == 1 && Get(0).IsEmpty())
        return "\"\"";
    std::string r;
    for (int i = 0; i < n; ++i) {
        AnsiString s = Get(i);
        if (i > 0)
            r += ',';
        r += IsQuoteNeeded(s.str()) ? Quoted(s.str()).str() : s.str();
    }
    return AnsiString(std::move(r));
}

// Splits on commas and also on blanks outside quotes, so "a,b c" gives three items. A quoted item
// keeps its blanks and commas, and a missing closing quote lets the item run to the end of the
// text.
void TStrings::SetCommaText(const AnsiString& text) {
    auto blank = [](unsigned char c) { return c >= 1 && c <= ' '; };
    BeginUpdate();
    try {
        Clear();
        const std::string& s = text.str();
        size_t p = 0;
        while (p < s.size() && blank(static_cast<unsigned char>(s[p])))
            ++p;
        while (p < s.size()) {
            std::string item;
            if (s[p] == '"') {
                ++p;
                while (p < s.size()) {
                    if (s[p] == '"') {
                        // Two quotes in a row stand for one literal quote and the item goes on; a
                        // single one closes it.
                        if (p + 1 < s.size() && s[p + 1] == '"') {
                            item += '"';
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    item += s[p++];
                }
            } else {
                size_t start = p;
                while (p < s.size() && static_cast<unsigned char>(s[p]) > ' ' && s[p] != ',')
                    ++p;
                item = s.substr(start, p - start);
            }
            Add(AnsiString(std::move(item)));
            while (p < s.size() && blank(static_cast<unsigned char>(s[p])))
                ++p;
            if (p < s.size() && s[p] == ',') {
                // A comma as the last character means one more empty item follows. The loop would
                // end without adding it, so it is added here: "," gives two empty items.
                if (p + 1 == s.size())
                    Add(AnsiString());
                do
                    ++p;
                while (p < s.size() && blank(static_cast<unsigned char>(s[p])));
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::LoadFromFile(const AnsiString& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

// Builds the whole text before touching the file. A failed write raises EWriteError, and any other
// failure is reported as a file that cannot be created.
void TStrings::SaveToFile(const AnsiString& fileName) const {
    AnsiString text = GetTextStr();
    switch (vcl::WriteFileReplacing(vcl::NativePath(fileName), text.data(),
                                    static_cast<size_t>(text.Length()))
                .Result) {
    case vcl::FileWriteResult::Ok:
        return;
    case vcl::FileWriteResult::WriteFailed:
        throw EWriteError("Stream write error");
    default:
        throw EFCreateError(AnsiString("Cannot create file \"") + fileName + "\"");
    }
}

// Loads from the stream's current position to its end, not from its start. A short read is
// accepted and only the bytes received are parsed, unlike TMemoryStream::LoadFromStream, which
// raises an error.
void TStrings::LoadFromStream(TStream* stream) {
    if (stream == nullptr)
        return;
    BeginUpdate();
    try {
        int64_t left = stream->Size() - stream->Position();
        // Read takes an int count, so a larger remainder is refused before the cast below could
        // truncate it.
        if (left > INT_MAX - 1)
            throw EReadError("Stream read error");
        std::string buffer(static_cast<size_t>(std::max<int64_t>(left, 0)), '\0');
        int got = buffer.empty() ? 0 : stream->Read(buffer.data(), static_cast<int>(left));
        buffer.resize(static_cast<size_t>(std::max(got, 0)));
        SetTextStr(AnsiString(std::move(buffer)));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::SaveToStream(TStream* stream) const {
    if (stream == nullptr)
        return;
    AnsiString text = GetTextStr();
    stream->WriteBuffer(text.data(), text.Length());
}

void TStrings::Assign(const TStrings& source) {
    // Assigning a list to itself must stop here, since Clear would empty the source before it is
    // copied.
    if (&source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        AddStrings(source);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::AddStrings(const TStrings& strings) {
    // Copy first: strings may be this list.
    int n = strings.GetCount();
    std::vector<std::pair<AnsiString, void*>> lines;
    lines.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        lines.emplace_back(strings.Get(i), strings.GetObject(i));
    BeginUpdate();
    try {
        for (auto& line : lines)
            AddObject(line.first, line.second);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Calls may nest. Only the outermost pair reaches SetUpdateState, so SetTextStr inside
// LoadFromStream does not notify by itself.
void TStrings::BeginUpdate() {
    if (updateCount_ == 0)
        SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate() {
    if (updateCount_ <= 0)
        return;
    // The count drops before SetUpdateState runs, because TStringList::Changed stays silent while
    // an update is still open.
    --updateCount_;
    if (updateCount_ == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// ---------------------------------------------------------------------------
// TStringList

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

// Closing the outermost update notifies once, even when nothing was altered in between.
void TStringList::SetUpdateState(bool updating) {
    if (!updating)
        Changed();
}

AnsiString TStringList::Get(int index) const {
    if (index < 0 || index >= GetCount())
        ListIndexError(index);
    return items_[static_cast<size_t>(index)].text;
}

// Replacing text in place could break the order that Find's binary search relies on, so a sorted
// list refuses it.
void TStringList::Put(int index, const AnsiString& s) {
    if (sorted_)
        SortedListError();
    if (index < 0 || index >= GetCount())
        ListIndexError(index);
    items_[static_cast<size_t>(index)].text = s;
    Changed();
}

void* TStringList::GetObject(int index) const {
    if (index < 0 || index >= GetCount())
        ListIndexError(index);
    return items_[static_cast<size_t>(index)].object;
}

// Allowed on a sorted list, because ordering looks only at the text and never at the object.
void TStringList::PutObject(int index, void* object) {
    if (index < 0 || index >= GetCount())
        ListIndexError(index);
    items_[static_cast<size_t>(index)].object = object;
    Changed();
}

// Does no checking of its own: the caller must pass an index from 0 to the count and, on a sorted
// list, the place that Find gave.
void TStringList::InsertItem(int index, const AnsiString& s, void* object) {
    items_.insert(items_.begin() + index, Item{s, object});
    Changed();
}

// An unsorted list appends and never checks for duplicates. A sorted one inserts where Find
// points; with dupIgnore an existing equal string wins, its index is returned and the new object
// is not stored.
int TStringList::AddObject(const AnsiString& s, void* object) {
    int index = GetCount();
    if (sorted_ && Find(s, index)) {
        if (duplicates_ == dupIgnore)
            return index;
        if (duplicates_ == dupError)
            throw EStringListError("String list does not allow duplicates");
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Insert(int index, const AnsiString& s) {
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const AnsiString& s, void* object) {
    if (sorted_)
        SortedListError();
    if (index < 0 || index > GetCount())
        ListIndexError(index);
    InsertItem(index, s, object);
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= GetCount())
        ListIndexError(index);
    items_.erase(items_.begin() + index);
    Changed();
}

// Gives the storage back as well as removing the items. An already empty list returns early and
// sends no notification.
void TStringList::Clear() {
    if (items_.empty())
        return;
    items_.clear();
    items_.shrink_to_fit();
    Changed();
}

// Binary search that needs the items ordered by CompareStrings. On a miss, index is the insertion
// point that keeps the order. In "a", "c", searching "b" ends with index 1.
bool TStringList::Find(const AnsiString& s, int& index) const {
    bool found = false;
    int lo = 0;
    int hi = GetCount() - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareStrings(items_[static_cast<size_t>(mid)].text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Without accepted duplicates one match is enough: hi is already mid - 1, so
                // setting lo to mid ends the loop there. With dupAccept the search goes on
                // leftwards and ends at the first equal item: in "a", "b", "b", "c", looking for
                // "b" gives 1.
                if (duplicates_ != dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

int TStringList::IndexOf(const AnsiString& s) const {
    if (!sorted_)
        return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

// Strings that compare equal keep their relative order. A list already flagged as sorted is taken
// to be in order and is left alone.
void TStringList::Sort() {
    if (sorted_ || items_.size() < 2)
        return;
    std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
        return CompareStrings(a.text, b.text) < 0;
    });
    Changed();
}

void TStringList::SetSorted(bool value) {
    if (sorted_ == value)
        return;
    // Sort must run while the flag is still false, as it returns at once on a sorted list.
    // Switching the flag off leaves the items in their current order.
    if (value)
        Sort();
    sorted_ = value;
}

// ---------------------------------------------------------------------------
// TStream

void TStream::ReadBuffer(void* buffer, int count) {
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int count) {
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

// Measures by seeking to the end and back, so the position is restored for the caller. Streams
// with a cheaper way can override it.
int64_t TStream::Size() {
    int64_t pos = Seek(0, soCurrent);
    int64_t end = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return end;
}

void TStream::SetSize(int64_t) {}

// A count of 0 means the whole source from its beginning; any other count starts at the source's
// current position. With 100000 bytes the loop moves 61440 and then 38560. If the source runs
// short, ReadBuffer throws and the blocks already written stay written.
int64_t TStream::CopyFrom(TStream* source, int64_t count) {
    if (source == nullptr || count < 0)
        return 0;
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    int64_t total = count;
    std::vector<unsigned char> buffer(static_cast<size_t>(std::min<int64_t>(count, kCopyBuffer)));
    while (count > 0) {
        int n = static_cast<int>(std::min<int64_t>(count, kCopyBuffer));
        source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return total;
}

// ---------------------------------------------------------------------------
// TMemoryStream

namespace {

// Large rooms are advised to be backed by huge pages: filling one then costs a page
// fault per 2 MB instead of one per 4 KB.
void AdviseHugePages(unsigned char* data, size_t capacity) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    if (capacity < kHugePage)
        return;
    const uintptr_t at = reinterpret_cast<uintptr_t>(data);
    // Only whole 2 MB pages inside the block are advised, so the start rounds up and the end
    // rounds down. A block from 3 MB to 7 MB gives the range 4 MB to 6 MB.
    const uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (at + capacity) & ~(kHugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)capacity;
#endif
}

} // namespace

// Only ever grows the block and leaves size_ alone. The block may move, so earlier pointers into
// it become invalid; when realloc fails, the old block and its capacity stay as they were.
bool TMemoryStream::Room::Reserve(size_t n) {
    if (n <= capacity_)
        return true;
    auto* grown = static_cast<unsigned char*>(std::realloc(bytes_, n));
    if (grown == nullptr)
        return false;
    bytes_ = grown;
    capacity_ = n;
    AdviseHugePages(bytes_, capacity_);
    return true;
}

// Needs n within the capacity already reserved. Newly exposed bytes are zeroed, because realloc
// leaves them indeterminate.
void TMemoryStream::Room::Resize(size_t n) {
    if (n > size_)
        std::memset(bytes_ + size_, 0, n - size_);
    size_ = n;
}

// Sets the size without clearing, for callers that have already filled the bytes themselves.
void TMemoryStream::Room::Keep(size_t n) {
    size_ = n;
}

// The caller must have reserved the space, and the source must not overlap the destination, since
// this is a memcpy.
void TMemoryStream::Room::Append(const unsigned char* bytes, size_t count) {
    std::memcpy(bytes_ + size_, bytes, count);
    size_ += count;
}

void TMemoryStream::Room::Release() {
    std::free(bytes_);
    bytes_ = nullptr;
    size_ = capacity_ = 0;
}

namespace {

// Room for newSize bytes, grown by doubling; above 2 GB - 1 or out of memory raises
// EStreamError.
template <class Room> void ReserveRoom(Room& data, int64_t newSize) {
    // The library's streams hold at most 2 GB; Memory() is indexed with int.
    if (newSize > INT_MAX)
        throw EStreamError("Out of memory while expanding memory stream");
    // Starting from no capacity, a request for 10 bytes reserves 256; from 256, a request for 300
    // reserves 512 and one for 5000 reserves exactly 5000.
    const size_t wanted = static_cast<size_t>(std::max<int64_t>(newSize, 0));
    if (wanted <= data.capacity())
        return;
    // Growth by doubling, from a first block that small records fit in, so that
    // writing byte by byte does not reallocate each time.
    const size_t grown =
        std::min<size_t>(std::max<size_t>({wanted, 2 * data.capacity(), 256}), INT_MAX);
    // The size asked for may still fit where the doubled one does not.
    if (!data.Reserve(grown) && !data.Reserve(wanted))
        throw EStreamError("Out of memory while expanding memory stream");
}

} // namespace

void TMemoryStream::Resize(int64_t newSize) {
    if (newSize < 0)
        newSize = 0;
    ReserveRoom(data_, newSize);
    data_.Resize(static_cast<size_t>(newSize));
}

int TMemoryStream::Read(void* buffer, int count) {
    int64_t size = Size();
    if (count <= 0 || position_ < 0 || position_ >= size)
        return 0;
    int n = static_cast<int>(std::min<int64_t>(count, size - position_));
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

// Nothing is written when the position is negative or when position plus count would overflow. A
// position beyond the end is allowed: with 4 bytes held, writing 2 at position 10 makes the size
// 12 and leaves bytes 4 to 9 zero.
int TMemoryStream::Write(const void* buffer, int count) {
    if (count <= 0 || position_ < 0 || position_ > std::numeric_limits<int64_t>::max() - count)
        return 0;
    int64_t end = position_ + count;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    // Bytes of this stream itself are kept aside when growing would move them.
    std::vector<unsigned char> own;
    // The source may be unrelated to this block, and the built-in < on such pointers has no
    // specified result; std::less gives a total order.
    const std::less<const unsigned char*> before;
    if (static_cast<uint64_t>(end) > data_.capacity() && !data_.empty() &&
        !before(bytes, data_.data()) && before(bytes, data_.data() + data_.size())) {
        own.assign(bytes, bytes + count);
        bytes = own.data();
    }
    if (end > Size()) {
        if (position_ == Size()) {
            // Appended without filling the new room first.
            ReserveRoom(data_, end);
            data_.Append(bytes, static_cast<size_t>(count));
            position_ = end;
            return count;
        }
        Resize(end);
    }
    // The source may lie in this same room and overlap the target, which memcpy would not allow.
    std::memmove(data_.data() + position_, bytes, static_cast<size_t>(count));
    position_ = end;
    return count;
}

// The position may land past the end or below zero; Read then returns 0. An unknown origin or an
// overflowing sum leaves the position where it was.
int64_t TMemoryStream::Seek(int64_t offset, int origin) {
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

// Shrinking pulls the position back to the new end, while growing leaves it alone and exposes zero
// bytes.
void TMemoryStream::SetSize(int64_t newSize) {
    Resize(newSize);
    if (position_ > Size())
        position_ = Size();
}

// Only raises the capacity. A smaller value is ignored, and neither the content nor the position
// changes.
void TMemoryStream::SetCapacity(int64_t capacity) {
    if (capacity > static_cast<int64_t>(data_.capacity()))
        ReserveRoom(data_, capacity);
}

void TMemoryStream::Clear() {
    data_.Release();
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* stream) {
    if (stream == nullptr)
        return;
    stream->SetPosition(0);
    const int64_t count = std::max<int64_t>(stream->Size(), 0);
    ReserveRoom(data_, count);
    // The bytes are read straight into the room, which then holds them as the content:
    // nothing is cleared first. A failed read leaves the content as sizing it first
    // would have: the old bytes past those read, zeros past the old end.
    const size_t old = data_.size();
    int64_t done = 0;
    try {
        while (done < count) {
            const int n = static_cast<int>(std::min<int64_t>(count - done, kChunk));
            const int got = stream->Read(data_.data() + done, n);
            // Clamping keeps a negative or oversized return value from corrupting the running
            // total, which also decides what the error path keeps.
            done += std::clamp(got, 0, n);
            if (got != n)
                throw EReadError("Stream read error");
        }
    } catch (...) {
        // With 10 old bytes, 50 expected and a failure after 4, this keeps 10 and the next line
        // zeroes bytes 10 to 49. Bytes 4 to 9 still hold the old content.
        data_.Keep(std::max(static_cast<size_t>(done), std::min(old, static_cast<size_t>(count))));
        data_.Resize(static_cast<size_t>(count));
        if (position_ > Size())
            position_ = Size();
        throw;
    }
    data_.Keep(static_cast<size_t>(count));
    if (position_ > Size())
        position_ = Size();
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

// Writes the whole content whatever the current position is, and does not move it. The chunks
// exist because WriteBuffer takes an int count.
void TMemoryStream::SaveToStream(TStream* stream) {
    if (stream == nullptr)
        return;
    int64_t size = Size();
    for (int64_t done = 0; done < size;) {
        int n = static_cast<int>(std::min<int64_t>(size - done, kChunk));
        stream->WriteBuffer(data_.data() + done, n);
        done += n;
    }
}

void TMemoryStream::SaveToFile(const AnsiString& fileName) {
    switch (vcl::WriteFileReplacing(vcl::NativePath(fileName), data_.data(), data_.size()).Result) {
    case vcl::FileWriteResult::Ok:
        return;
    case vcl::FileWriteResult::WriteFailed:
        throw EWriteError("Stream write error");
    default:
        throw EFCreateError(AnsiString("Cannot create file \"") + fileName + "\"");
    }
}

// ---------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const AnsiString& fileName, uint16_t mode) {
    std::string path = vcl::NativePath(fileName);
    if (mode == fmCreate) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFCreateError(AnsiString("Cannot create file \"") + fileName + "\"");
        return;
    }
    int flags;
    switch (mode & 0x3) {
    case fmOpenRead:
        flags = O_RDONLY;
        break;
    case fmOpenWrite:
        flags = O_WRONLY;
        break;
    case fmOpenReadWrite:
        flags = O_RDWR;
        break;
    default:
        flags = -1;
        break;
    }
    if (flags != -1)
        fd_ = path.empty() ? -1 : ::open(path.c_str(), flags | O_CLOEXEC);
    // Opening a directory read-only succeeds on POSIX, so the type is checked afterwards. The
    // descriptor is closed here because a throwing constructor never runs its destructor.
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        throw EFOpenError(AnsiString("Cannot open file \"") + fileName + "\"");
}

TFileStream::~TFileStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Repeats short reads until count bytes have arrived and retries when a signal interrupts the
// call. A result below count means end of file or an error; ReadBuffer turns either into an
// exception.
int TFileStream::Read(void* buffer, int count) {
    if (count <= 0)
        return 0;
    char* p = static_cast<char*>(buffer);
    int done = 0;
    while (done < count) {
        ssize_t n = ::read(fd_, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int>(n);
    }
    return done;
}

// The kernel may take only part of the data, so the rest is offered again. The result is the
// number of bytes accepted before any failure.
int TFileStream::Write(const void* buffer, int count) {
    if (count <= 0)
        return 0;
    const char* p = static_cast<const char*>(buffer);
    int done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int>(n);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, int origin) {
    int whence;
    switch (origin) {
    case soBeginning:
        whence = SEEK_SET;
        break;
    case soCurrent:
        whence = SEEK_CUR;
        break;
    case soEnd:
        whence = SEEK_END;
        break;
    default:
        return -1;
    }
    off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

// Asks the file system instead of seeking, so the file position is not disturbed.
int64_t TFileStream::Size() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
    // Seeking first leaves the position at the new end of the file once the size has been set.
    if (newSize < 0 || Seek(newSize, soBeginning) < 0 ||
        ::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(AnsiString("Cannot set the size of the file: ") + std::strerror(errno));
}

// ---------------------------------------------------------------------------
// TThread

struct TThread::State {
    std::mutex mutex;
    std::condition_variable cv;
    TThread* self = nullptr; // null once the object is gone
    bool suspended = false;
    bool started = false;
    bool done = false;
    // Holds the default id, which matches no running thread, until Run fills it in.
    std::thread::id worker;
    uint32_t result = 0;
};

TThread::TThread(bool createSuspended) : state_(std::make_shared<State>()) {
    state_->self = this;
    state_->suspended = createSuspended;
    if (createSuspended)
        return;
    // The derived constructors have not run yet; start from the event loop.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The queued call holds only a weak reference, so it does not keep the state alive after
        // the thread object is gone.
        std::weak_ptr<State> weak = state_;
        QMetaObject::invokeMethod(
            app,
            [weak] {
                std::shared_ptr<State> st = weak.lock();
                if (!st)
                    return;
                std::lock_guard<std::mutex> lock(st->mutex);
                // Resume or WaitFor may have started the thread already. Holding the mutex also
                // keeps the destructor from clearing self between this test and the start.
                if (st->self != nullptr && !st->started)
                    st->self->StartLocked();
            },
            Qt::QueuedConnection);
    }
}

TThread::~TThread() {
    std::shared_ptr<State> st = state_;
    bool wait = false;
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        if (st->started && st->worker == std::this_thread::get_id()) {
            // Freed by its own worker (FreeOnTerminate, or deleted inside Execute).
            st->self = nullptr;
            // A thread cannot join itself, and destroying a joinable std::thread terminates the
            // program, so the handle is detached.
            if (thread_.joinable())
                thread_.detach();
            return;
        }
        if (!st->started)
            st->self = nullptr; // never ran; a pending start is dropped
        else
            wait = !st->done;
    }
    if (wait) {
        Terminate();
        // WaitFor comes before join because on the main thread it keeps serving synchronized
        // calls. A plain join would deadlock with a worker waiting for one of them.
        WaitFor();
    }
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(st->mutex);
    st->self = nullptr;
}

// The caller must hold the state mutex. Run takes the same mutex first, so the worker cannot go on
// to Execute before thread_ has been assigned.
void TThread::StartLocked() {
    state_->started = true;
    state_->suspended = false;
    thread_ = std::thread(&TThread::Run, this, state_);
}

void TThread::Resume() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->started)
        StartLocked();
}

bool TThread::Suspended() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->suspended;
}

// Returns the result once the worker has finished. A thread still suspended, or a call from the
// worker itself, gets the current result at once, since waiting could never end.
uint32_t TThread::WaitFor() {
    // From here on only the shared state is used: the thread may free itself.
    std::shared_ptr<State> st = state_;
    std::unique_lock<std::mutex> lock(st->mutex);
    if (!st->started) {
        if (st->suspended)
            return st->result; // would never end
        // The start may still sit in the event queue. Waiting on the main thread would keep that
        // queue from running, so the thread is started here.
        StartLocked();
    }
    if (st->worker == std::this_thread::get_id())
        return st->result;
    if (!vcl::IsMainThread()) {
        st->cv.wait(lock, [&] { return st->done; });
        return st->result;
    }
    while (!st->done) {
        // The mutex must be free while synchronized calls run, because they may use this thread
        // object and the worker needs it to report that it is done.
        lock.unlock();
        vcl::CheckSynchronize();
        lock.lock();
        // Tested again because the worker may have finished while the mutex was released. The
        // short timeout brings the loop back to serve synchronized calls, which do not signal this
        // condition variable.
        if (!st->done)
            st->cv.wait_for(lock, std::chrono::milliseconds(2));
    }
    return st->result;
}

void TThread::Synchronize(const std::function<void()>& method) {
    vcl::RunOnMainThread(method);
}

void TThread::Run(TThread* self, std::shared_ptr<State> st) {
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        st->worker = std::this_thread::get_id();
    }
    // Terminating before the start skips Execute, but OnTerminate, the freeing and the completion
    // signal below still happen.
    if (!self->terminated_) {
        try {
            self->Execute();
        } catch (...) {
            self->fatalException_ = std::current_exception();
        }
    }
    // Both values are copied before OnTerminate runs and before the object may be deleted, so
    // changes the handler makes to them come too late.
    bool freeIt = self->freeOnTerminate_;
    uint32_t result = static_cast<uint32_t>(self->returnValue_);
    if (self->OnTerminate) {
        try {
            vcl::RunOnMainThread([self] {
                // Exceptions from the handler are shown on the main thread, where they occur,
                // instead of ending the worker.
                try {
                    self->OnTerminate(self);
                } catch (const std::exception& e) {
                    Application->ShowException(e);
                }
            });
        } catch (...) {
        }
    }
    // The mutex must not be held here, because the destructor locks it. Deleting before done is
    // set means waiters wake only after the object is gone, and from here on only st is used.
    if (freeIt)
        delete self;
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        st->result = result;
        st->done = true;
    }
    st->cv.notify_all();
}
