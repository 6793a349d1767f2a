// The non-visual classes of the class library: string lists, streams and threads.
#pragma once

#include "AnsiString.h"
#include "SysUtils.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

typedef std::function<void(TObject* Sender)> TNotifyEvent;

class TStream;

// ---------------------------------------------------------------------------
// String lists

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings;

// What (*list)[i] gives: the line's text, and assigning to it sets the line.
class TStringsItem : public AnsiString {
public:
    TStringsItem(TStrings& owner, int index);
    TStringsItem& operator=(const AnsiString& value);
    TStringsItem& operator=(const TStringsItem& value) {
        return *this = static_cast<const AnsiString&>(value);
    }
    TStringsItem& operator+=(const AnsiString& value);

private:
    TStrings& owner_;
    int index_;
};

// The abstract list of lines. Subclasses keep the lines (a TStringList, or a
// control's items) and implement Get, GetCount, Insert, Delete and Clear.
class TStrings : public TObject {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Count() const { return GetCount(); }
    // Index errors raise EStringListError "List index out of bounds (n)".
    AnsiString Strings(int index) const { return Get(index); }
    void SetStrings(int index, const AnsiString& s) { Put(index, s); }
    void* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, void* object) { PutObject(index, object); }
    AnsiString operator[](int index) const { return Get(index); }
    TStringsItem operator[](int index) { return TStringsItem(*this, index); }

    // Adds a line and returns its index.
    virtual int Add(const AnsiString& s);
    virtual int AddObject(const AnsiString& s, void* object);
    virtual void Insert(int index, const AnsiString& s) = 0;
    virtual void InsertObject(int index, const AnsiString& s, void* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    // Index of the first line equal to s ignoring case, or -1.
    virtual int IndexOf(const AnsiString& s) const;

    // Every line followed by CR LF. Setting splits on CR LF, LF or CR.
    AnsiString Text() const { return GetTextStr(); }
    void SetText(const AnsiString& text) { SetTextStr(text); }
    // Lines separated by commas; lines holding a space, comma or quote are quoted.
    AnsiString CommaText() const;
    void SetCommaText(const AnsiString& text);

    // The file's bytes as they are (GBK text).
    void LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName) const;
    // From the stream's position to its end.
    virtual void LoadFromStream(TStream* stream);
    virtual void SaveToStream(TStream* stream) const;

    virtual void Assign(const TStrings& source);
    void AddStrings(const TStrings& strings);

    void BeginUpdate();
    void EndUpdate();

protected:
    virtual AnsiString Get(int index) const = 0;
    virtual void Put(int index, const AnsiString& s);
    virtual int GetCount() const = 0;
    virtual void* GetObject(int index) const;
    virtual void PutObject(int index, void* object);
    virtual AnsiString GetTextStr() const;
    virtual void SetTextStr(const AnsiString& text);
    // Called when the first BeginUpdate starts and the last EndUpdate ends an update.
    virtual void SetUpdateState(bool updating);
    // Case-insensitive comparison of two lines.
    virtual int CompareStrings(const AnsiString& a, const AnsiString& b) const;
    int UpdateCount() const { return updateCount_; }
    [[noreturn]] static void ListIndexError(int index);

private:
    int updateCount_ = 0;
};

class TStringList : public TStrings {
public:
    TStringList() = default;

    // A sorted list puts s in its place (see Duplicates).
    int Add(const AnsiString& s) override { return AddObject(s, nullptr); }
    int AddObject(const AnsiString& s, void* object) override;
    void Insert(int index, const AnsiString& s) override;
    void InsertObject(int index, const AnsiString& s, void* object) override;
    void Delete(int index) override;
    void Clear() override;
    int IndexOf(const AnsiString& s) const override;
    // Binary search of a sorted list: true when found; index is the line
    // found or where s would be inserted.
    virtual bool Find(const AnsiString& s, int& index) const;
    virtual void Sort();

    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }

    TNotifyEvent OnChange;

protected:
    AnsiString Get(int index) const override;
    void Put(int index, const AnsiString& s) override;
    int GetCount() const override { return static_cast<int>(items_.size()); }
    void* GetObject(int index) const override;
    void PutObject(int index, void* object) override;
    void SetUpdateState(bool updating) override;
    virtual void Changed();
    void InsertItem(int index, const AnsiString& s, void* object);

private:
    struct Item {
        AnsiString text;
        void* object;
    };
    std::vector<Item> items_;
    bool sorted_ = false;
    TDuplicates duplicates_ = dupIgnore;
};

// ---------------------------------------------------------------------------
// Streams

enum TSeekOrigin { soBeginning, soCurrent, soEnd };
enum : uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// File modes; the share flags are accepted and ignored.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFFFF,
};

class TStream : public TObject {
public:
    // Return the number of bytes moved; never more than count, 0 for count <= 0.
    virtual int Read(void* buffer, int count) = 0;
    virtual int Write(const void* buffer, int count) = 0;
    // origin is soBeginning/soFromBeginning, soCurrent/soFromCurrent or soEnd/soFromEnd.
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, int origin) = 0;

    // Raise EReadError "Stream read error" / EWriteError "Stream write error"
    // unless all count bytes move.
    void ReadBuffer(void* buffer, int count);
    void WriteBuffer(const void* buffer, int count);
    // Copies count bytes from source's position; count 0 copies the whole
    // source from its start. Returns the number copied.
    int64_t CopyFrom(TStream* source, int64_t count);

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize);
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    // The position may be set past the end; reading there gives nothing and
    // writing there fills the gap with zeros.
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    // Keeps the position unless it lies past the new end, then it moves to the end.
    // A size above 2 GB - 1 raises EStreamError.
    void SetSize(int64_t newSize) override;
    // Room for a content of that many bytes, so that writes up to it do not move the
    // content again; the size does not change. A capacity above 2 GB - 1 raises
    // EStreamError.
    void SetCapacity(int64_t capacity);

    void* Memory() { return data_.empty() ? nullptr : data_.data(); }
    void Clear();
    // Replaces the content with the whole of stream (read from its start).
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const AnsiString& fileName);
    // Writes the whole content, whatever the position.
    void SaveToStream(TStream* stream);
    void SaveToFile(const AnsiString& fileName);

private:
    void Resize(int64_t newSize);

    // The content in one block that grows by realloc: a large block then grows where
    // it lies (remapped) instead of being copied into fresh memory.
    class Room {
    public:
        Room() = default;
        Room(const Room&) = delete;
        Room& operator=(const Room&) = delete;
        ~Room() { Release(); }
        unsigned char* data() { return bytes_; }
        size_t size() const { return size_; }
        size_t capacity() const { return capacity_; }
        bool empty() const { return size_ == 0; }
        // Room for n bytes; false, with nothing changed, when memory is short.
        bool Reserve(size_t n);
        // Within the room: a size of n, the bytes past the old size set to zero.
        void Resize(size_t n);
        // Within the room: a size of n, the bytes up to it written already.
        void Keep(size_t n);
        // Within the room: count bytes appended.
        void Append(const unsigned char* bytes, size_t count);
        void Release();

    private:
        unsigned char* bytes_ = nullptr;
        size_t size_ = 0;
        size_t capacity_ = 0;
    };

    Room data_;
    int64_t position_ = 0;
};

class TFileStream : public TStream {
public:
    // Raises EFCreateError "Cannot create file "name"" (fmCreate) or
    // EFOpenError "Cannot open file "name"".
    TFileStream(const AnsiString& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    // Returns -1 (position unchanged) when the position would be negative.
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override;
    // Truncates or extends the file and leaves the position at the new size.
    void SetSize(int64_t newSize) override;

private:
    int fd_ = -1;
};

// ---------------------------------------------------------------------------
// Threads

// A worker thread. Execute runs on its own thread. A thread created running
// starts once its constructor has finished and the creating GUI thread gets
// back to its event loop (or earlier through Start, Resume or WaitFor).
class TThread : public TObject {
public:
    explicit TThread(bool createSuspended);
    // Terminates and waits for a running thread that does not free itself.
    // That wait comes after the derived destructors, so a derived class whose
    // Execute uses its own members terminates and waits in its own destructor.
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();
    void Start() { Resume(); }
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Suspended() const;
    // Waits for the end of Execute and of OnTerminate and returns ReturnValue.
    // On the GUI thread it keeps running the workers' Synchronize calls. Safe
    // for a thread that frees itself: the object is not touched while waiting.
    uint32_t WaitFor();

    bool FreeOnTerminate() const { return freeOnTerminate_; }
    void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }

    // Runs on the GUI thread after Execute; a thread that frees itself is
    // deleted right after it.
    TNotifyEvent OnTerminate;

protected:
    virtual void Execute() = 0;
    // Runs method on the GUI thread and waits; its exception is raised here.
    void Synchronize(const std::function<void()>& method);
    template <typename T> void Synchronize(void (T::*method)()) {
        T* self = static_cast<T*>(this);
        Synchronize(std::function<void()>([self, method] { (self->*method)(); }));
    }
    int ReturnValue() const { return returnValue_; }
    void SetReturnValue(int value) { returnValue_ = value; }

private:
    struct State;
    static void Run(TThread* self, std::shared_ptr<State> state);
    void StartLocked();

    std::shared_ptr<State> state_;
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> freeOnTerminate_{false};
    int returnValue_ = 0;
    std::exception_ptr fatalException_;
};
