/*
 * Checks reading, writing, seeking, sizing and copying of memory and file streams, and the
 * exceptions they raise. Rules that hold for both kinds run over a small table of factories, each
 * giving a stream of ten known bytes at position 0. The other tests cover one kind, or copying
 * between them. Files live in a folder below XDG_CONFIG_HOME that is emptied before use, and are
 * compared through plain file access, so a stream is not checked by its own reading. A last group
 * has a source that ends early and saving over an existing file.
 */
#include "Classes.h"
#include "FileBytes.h"
#include "Raised.h"
#include "Gbk.h"
#include "SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {
// Removes the folder with all it holds before making it again, so a second call with the same name
// discards the files of the first.
fs::path StreamsDir(const std::string& name) {
    fs::path dir = fs::path(std::getenv("XDG_CONFIG_HOME")) / "streams" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The streams take file names in the program's own form, so native paths are converted here first.
AnsiString Name(const fs::path& p) {
    return vcl::FromNativePath(p.string());
}

// An empty stream may have no memory at all, and a string must not be built from a null pointer.
std::string Content(TMemoryStream& s) {
    return s.Size() == 0
               ? std::string()
               : std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// Both kinds of stream, holding "0123456789" with the position at 0.
struct StreamKind {
    const char* name;
    // Receives an empty folder for its files. The memory kind ignores it.
    std::function<std::unique_ptr<TStream>(const fs::path&)> make;
};

const StreamKind kKinds[] = {
    {"memory",
     [](const fs::path&) {
         auto s = std::make_unique<TMemoryStream>();
         s->WriteBuffer("0123456789", 10);
         // Writing left the position at 10, and the tests expect to start at 0.
         s->SetPosition(0);
         return std::unique_ptr<TStream>(std::move(s));
     }},
    {"file",
     [](const fs::path& dir) {
         WriteBytes(dir / "ten.bin", "0123456789");
         return std::unique_ptr<TStream>(
             std::make_unique<TFileStream>(Name(dir / "ten.bin"), fmOpenReadWrite));
     }},
};
} // namespace

TEST(Stream, ReadBufferPastTheEndRaisesReadError) {
    for (const StreamKind& kind : kKinds) {
        std::unique_ptr<TStream> s = kind.make(StreamsDir(kind.name));
        char buf[16] = {};
        s->SetPosition(6);
        EXPECT_EQ(s->Read(buf, 16), 4) << kind.name; // Read gives what there is
        EXPECT_EQ(std::string(buf, 4), "6789");
        s->SetPosition(6);
        // Only 10 - 6 = 4 bytes are left. Read would give those four, but ReadBuffer needs the
        // full count and raises.
        EXPECT_EQ(MessageOf<EReadError>([&] { s->ReadBuffer(buf, 5); }), "Stream read error")
            << kind.name;
        s->SetPosition(6);
        EXPECT_NO_THROW(s->ReadBuffer(buf, 4));
        // The position is at the end now. Asking for nothing there is no error.
        EXPECT_NO_THROW(s->ReadBuffer(buf, 0));
        EXPECT_EQ(s->Read(buf, 1), 0);
        EXPECT_EQ(s->Read(buf, -1), 0);
    }
}

TEST(Stream, ReadErrorIsAStreamError) {
    TMemoryStream s;
    char c;
    try {
        s.ReadBuffer(&c, 1);
        FAIL() << "nothing raised";
    } catch (const EStreamError& e) {
        // Caught as EStreamError, the exception still reports its own class, so handlers for the
        // general kind can tell what happened.
        EXPECT_STREQ(e.ClassName(), "EReadError");
    }
}

TEST(Stream, SeekOriginsAndPosition) {
    struct Case {
        int64_t offset;
        int origin;
        int64_t position;
    };
    // Each case starts at 5 in ten bytes: 5 + 2 = 7, 5 - 4 = 1, 10 - 2 = 8 and 10 + 4 = 14.
    const Case cases[] = {
        {3, soFromBeginning, 3}, {3, soBeginning, 3}, {2, soFromCurrent, 7}, {-4, soCurrent, 1},
        {-2, soFromEnd, 8},      {0, soEnd, 10},      {4, soFromEnd, 14}, // past the end is allowed
    };
    for (const StreamKind& kind : kKinds) {
        std::unique_ptr<TStream> s = kind.make(StreamsDir(kind.name));
        for (const Case& c : cases) {
            // Set again for each case, since the one before moved the position.
            s->SetPosition(5);
            EXPECT_EQ(s->Seek(c.offset, c.origin), c.position) << kind.name;
            EXPECT_EQ(s->Position(), c.position) << kind.name;
            EXPECT_EQ(s->Size(), 10) << kind.name; // seeking never changes the size
        }
    }
}

TEST(Stream, WritingPastTheEndFillsTheGapWithZeros) {
    for (const StreamKind& kind : kKinds) {
        fs::path dir = StreamsDir(kind.name);
        std::unique_ptr<TStream> s = kind.make(dir);
        char buf[4] = {};
        // Three bytes past the end: reading gives nothing, and a write at 13 makes the size 14
        // with zeros at 10 to 12.
        s->SetPosition(13);
        EXPECT_EQ(s->Read(buf, 4), 0) << kind.name;
        s->WriteBuffer("X", 1);
        EXPECT_EQ(s->Size(), 14) << kind.name;
        EXPECT_EQ(s->Position(), 14) << kind.name;
        s->SetPosition(9);
        char all[5] = {};
        s->ReadBuffer(all, 5);
        // The length is given because the literal holds zero bytes, at which the string would
        // otherwise end.
        EXPECT_EQ(std::string(all, 5), std::string("9\0\0\0X", 5)) << kind.name;
    }
}

TEST(Stream, SetSizeMovesThePositionAsTheLibraryDoes) {
    // Memory stream: the position stays unless it lies past the new end.
    TMemoryStream m;
    m.WriteBuffer("0123456789", 10);
    m.SetPosition(4);
    m.SetSize(20);
    EXPECT_EQ(m.Position(), 4);
    EXPECT_EQ(Content(m), std::string("0123456789") + std::string(10, '\0'));
    // Still longer than the position 4, so only the next cut, to 2, moves it.
    m.SetSize(6);
    EXPECT_EQ(m.Position(), 4);
    m.SetSize(2);
    EXPECT_EQ(m.Position(), 2);
    EXPECT_EQ(Content(m), "01");

    // File stream: the position is left at the new size.
    fs::path dir = StreamsDir("setsize");
    WriteBytes(dir / "f.bin", "0123456789");
    TFileStream f(Name(dir / "f.bin"), fmOpenReadWrite | fmShareDenyNone);
    f.SetPosition(2);
    f.SetSize(4);
    EXPECT_EQ(f.Position(), 4);
    EXPECT_EQ(f.Size(), 4);
    // Growing again must not bring back the "45" that was cut off. The two new bytes read as zeros
    // below.
    f.SetSize(6);
    EXPECT_EQ(f.Position(), 6);
    f.SetPosition(0);
    char buf[6];
    f.ReadBuffer(buf, 6);
    EXPECT_EQ(std::string(buf, 6), std::string("0123\0\0", 6));
}

TEST(Stream, CopyFromCountZeroTakesTheWholeSource) {
    TMemoryStream source;
    source.WriteBuffer("abcdef", 6); // position at the end
    TMemoryStream target;
    target.WriteBuffer(">", 1);
    // A count of 0 also goes back to the start of the source. Its position was 6, where nothing
    // was left to copy.
    EXPECT_EQ(target.CopyFrom(&source, 0), 6);
    EXPECT_EQ(Content(target), ">abcdef");
    EXPECT_EQ(source.Position(), 6);

    source.SetPosition(2);
    // Any other count copies from where the source stands: from 2, three bytes are "cde".
    EXPECT_EQ(target.CopyFrom(&source, 3), 3);
    EXPECT_EQ(Content(target), ">abcdefcde");
    EXPECT_EQ(source.Position(), 5);

    // The source stands at 5 with one byte left, so two cannot be had. The copy raises rather than
    // returning a short count.
    EXPECT_EQ(MessageOf<EReadError>([&] { target.CopyFrom(&source, 2); }), "Stream read error");

    TMemoryStream empty;
    EXPECT_EQ(target.CopyFrom(&empty, 0), 0);
}

TEST(Stream, CopyFromMovesLargeStreamsInPieces) {
    // Larger than the copy buffer, between a file and memory.
    std::string bytes;
    // The term i / 256 shifts the pattern from one block of 256 to the next: byte 0 is 0 and byte
    // 256 is 1. A piece repeated or left out by a few blocks is therefore noticed.
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
    fs::path dir = StreamsDir("bigcopy");
    WriteBytes(dir / "in.bin", bytes);
    TFileStream in(Name(dir / "in.bin"), fmOpenRead);
    TMemoryStream m;
    EXPECT_EQ(m.CopyFrom(&in, 0), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(Content(m), bytes);
    {
        TFileStream out(Name(dir / "out.bin"), fmCreate);
        // The count given below is not 0, so the copy starts at the current position and has to be
        // set to the start first.
        m.SetPosition(0);
        EXPECT_EQ(out.CopyFrom(&m, m.Size()), m.Size());
    }
    EXPECT_EQ(ReadBytes(dir / "out.bin"), bytes);
}

TEST(Stream, FileStreamOpenErrors) {
    fs::path dir = StreamsDir("open");
    AnsiString missing = Name(dir / "missing.bin");
    for (uint16_t mode : {fmOpenRead, fmOpenWrite, fmOpenReadWrite}) {
        EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream f(missing, mode | fmShareDenyWrite); }),
                  "Cannot open file \"" + missing.str() + "\"");
    }
    // None of the three modes creates a file, not even those that write. Only fmCreate does.
    EXPECT_FALSE(fs::exists(dir / "missing.bin"));
    AnsiString folder = Name(dir);
    EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream f(folder, fmOpenRead); }),
              "Cannot open file \"" + folder.str() + "\"");
    AnsiString noFolder = Name(dir / "no" / "x.bin");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { TFileStream f(noFolder, fmCreate); }),
              "Cannot create file \"" + noFolder.str() + "\"");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { TFileStream f(folder, fmCreate); }),
              "Cannot create file \"" + folder.str() + "\"");
}

TEST(Stream, FileModes) {
    fs::path dir = StreamsDir("modes");
    fs::path p = dir / "\xE6\x96\x87\xE4\xBB\xB6.bin"; // a GBK name on the caller's side
    // Built with a backslash and the program's own encoding, while p holds the same name as UTF-8
    // bytes. Reading p afterwards shows that both reach one file.
    AnsiString name = Name(dir) + "\\" + AnsiString("文件.bin");
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("hello", 5);
        EXPECT_EQ(f.Size(), 5);
    }
    EXPECT_EQ(ReadBytes(p), "hello");
    {
        // fmOpenWrite keeps the content and starts at 0.
        TFileStream f(name, fmOpenWrite | fmShareExclusive);
        // Replaces only the first letter, turning "hello" into "Jello".
        f.WriteBuffer("J", 1);
        char c;
        EXPECT_EQ(f.Read(&c, 1), 0); // not readable
    }
    EXPECT_EQ(ReadBytes(p), "Jello");
    {
        TFileStream f(name, fmOpenRead | fmShareDenyNone);
        EXPECT_EQ(MessageOf<EWriteError>([&] { f.WriteBuffer("x", 1); }), "Stream write error");
        char buf[5];
        // The whole content is still ahead, so the refused write did not move the position.
        f.ReadBuffer(buf, 5);
        EXPECT_EQ(std::string(buf, 5), "Jello");
    }
    {
        TFileStream f(name, fmCreate); // fmCreate empties an existing file
        EXPECT_EQ(f.Size(), 0);
    }
    EXPECT_EQ(ReadBytes(p), "");
}

TEST(Stream, FilePositionsBeyondFourGigabytes) {
    fs::path dir = StreamsDir("large");
    // This is 4294967301, which cut to 32 bits would be 5, so a position held too narrowly is sure
    // to be noticed.
    const int64_t far = (int64_t{1} << 32) + 5;
    {
        TFileStream f(Name(dir / "sparse.bin"), fmCreate);
        EXPECT_EQ(f.Seek(far, soBeginning), far);
        f.WriteBuffer("Z", 1);
        EXPECT_EQ(f.Size(), far + 1);
        EXPECT_EQ(f.Seek(-1, soEnd), far);
        char c = 0;
        f.ReadBuffer(&c, 1);
        EXPECT_EQ(c, 'Z');
        // After the read the position is far + 1, so this would lead to -9. The result is -1 and
        // the position stays.
        EXPECT_EQ(f.Seek(-far - 10, soCurrent), -1); // before the start: refused
        EXPECT_EQ(f.Position(), far + 1);
    }
    fs::remove(dir / "sparse.bin");
}

TEST(Stream, MemoryStreamSizesAreGuarded) {
    TMemoryStream m;
    m.WriteBuffer("ab", 2);
    // Past the largest position a write cannot happen.
    m.Seek(std::numeric_limits<int64_t>::max(), soBeginning);
    // The new position could not be represented, so nothing is written and 0 is returned.
    // WriteBuffer turns that short count into an exception.
    EXPECT_EQ(m.Write("x", 1), 0);
    EXPECT_EQ(MessageOf<EWriteError>([&] { m.WriteBuffer("x", 1); }), "Stream write error");
    EXPECT_EQ(m.Size(), 2);
    // Overflowing seeks leave the position alone.
    m.SetPosition(10);
    // 10 plus the largest value overflows. The seek returns the unchanged position instead of a
    // negative one.
    EXPECT_EQ(m.Seek(std::numeric_limits<int64_t>::max(), soCurrent), 10);
    // A size the stream cannot hold raises instead of wrapping.
    EXPECT_THROW(m.SetSize(std::numeric_limits<int64_t>::max()), EStreamError);
    EXPECT_THROW(m.SetSize(int64_t{1} << 40), EStreamError);
    m.SetPosition(INT_MAX);
    // The position itself is allowed, but one more byte would need a size of 2147483648, above
    // INT_MAX. Here Write raises instead of returning 0.
    EXPECT_THROW(m.Write("x", 1), EStreamError);
    EXPECT_EQ(Content(m), "ab");
    // Negative positions read and write nothing.
    m.Seek(-5, soBeginning);
    char c;
    EXPECT_EQ(m.Read(&c, 1), 0);
    EXPECT_EQ(m.Write("x", 1), 0);
    EXPECT_EQ(Content(m), "ab");
}

TEST(Stream, MemoryStreamFilesAndStreams) {
    fs::path dir = StreamsDir("memfile");
    std::string bytes("\x00\x01\xFF\r\n\xC3\xFB", 7);
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    m.SetPosition(3);
    m.SaveToFile(Name(dir / "m.bin")); // whatever the position
    EXPECT_EQ(ReadBytes(dir / "m.bin"), bytes);
    EXPECT_EQ(m.Position(), 3);

    TMemoryStream back;
    // Longer than the seven bytes loaded next, so a load that did not shorten the stream would
    // leave old text behind.
    back.WriteBuffer("old content that is longer", 26);
    back.SetPosition(0);
    back.LoadFromFile(Name(dir / "m.bin"));
    EXPECT_EQ(Content(back), bytes);
    EXPECT_EQ(back.Position(), 0);

    TMemoryStream copy;
    back.SetPosition(5);
    copy.LoadFromStream(&back); // from the start of the source
    EXPECT_EQ(Content(copy), bytes);
    TMemoryStream appended;
    appended.WriteBuffer("<", 1);
    copy.SetPosition(4);
    // Writes the whole content although the position is 4, and adds it where the target stands,
    // after "<".
    copy.SaveToStream(&appended);
    EXPECT_EQ(Content(appended), "<" + bytes);

    copy.Clear();
    EXPECT_EQ(copy.Size(), 0);
    EXPECT_EQ(copy.Position(), 0);
    EXPECT_EQ(copy.Memory(), nullptr);

    AnsiString missing = Name(dir / "none.bin");
    EXPECT_EQ(MessageOf<EFOpenError>([&] { back.LoadFromFile(missing); }),
              "Cannot open file \"" + missing.str() + "\"");
    // A file that cannot be opened must leave the stream's former content as it was.
    EXPECT_EQ(Content(back), bytes);
    AnsiString noFolder = Name(dir / "no" / "m.bin");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { m.SaveToFile(noFolder); }),
              "Cannot create file \"" + noFolder.str() + "\"");
}

// A stream that says it holds more than it gives.
class ShortStream : public TStream {
public:
    // Hands out "x" until given_ is used up, then 0, which a reader takes as the end although Size
    // promised more.
    int Read(void* buffer, int count) override {
        const int n = std::min(count, given_);
        std::memset(buffer, 'x', static_cast<size_t>(std::max(n, 0)));
        given_ -= n;
        return n;
    }
    int Write(const void*, int) override { return 0; }
    // Accepts a seek without doing anything, so going back to the start does not refill what Read
    // may give.
    int64_t Seek(int64_t, int) override { return 0; }
    int64_t Size() override { return size_; }
    ShortStream(int64_t size, int given) : size_(size), given_(given) {}

private:
    // The size claimed, independent of what Read gives.
    int64_t size_;
    // How many bytes Read may still give. It goes down with each call.
    int given_;
};

TEST(Stream, LoadFromStreamThatEndsEarly) {
    // The content is sized first: what was read, the old bytes after it, then zeros.
    struct Case {
        const char* old;
        int64_t size;
        int given;
        std::string expect;
    };
    // In the first case "abcdef" grows to 10 bytes, four "x" cover "abcd", "ef" stays and four
    // zeros follow. In the third, twelve letters are cut to "abcde" and two are covered, giving
    // "xxcde".
    const Case cases[] = {
        {"abcdef", 10, 4, std::string("xxxxef") + std::string(4, '\0')},
        {"ab", 10, 4, std::string("xxxx") + std::string(6, '\0')},
        {"abcdefghijkl", 5, 2, "xxcde"},
        {"", 3, 0, std::string(3, '\0')},
    };
    for (const Case& c : cases) {
        TMemoryStream m;
        m.WriteBuffer(c.old, static_cast<int>(std::strlen(c.old)));
        ShortStream source(c.size, c.given);
        EXPECT_THROW(m.LoadFromStream(&source), EReadError) << c.old;
        EXPECT_EQ(Content(m), c.expect) << c.old;
        // The failed load may leave the position anywhere within the content, but not past its
        // end.
        EXPECT_LE(m.Position(), m.Size()) << c.old;
    }
}

TEST(Stream, SaveToFileReplacesOnlyWhenComplete) {
    fs::path dir = StreamsDir("replace");
    WriteBytes(dir / "t.bin", "previous");
    // A mode that differs from the usual one for new files, so the check below shows it was
    // carried over to the saved file.
    fs::permissions(dir / "t.bin", fs::perms(0640));
    TMemoryStream m;
    m.WriteBuffer("next", 4);
    m.SaveToFile(Name(dir / "t.bin"));
    EXPECT_EQ(ReadBytes(dir / "t.bin"), "next");
    EXPECT_EQ(fs::status(dir / "t.bin").permissions() & fs::perms::all, fs::perms(0640));
    // Only the saved file is in the folder, so no temporary file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(Stream, MemoryExposesTheBytes) {
    TMemoryStream m;
    EXPECT_EQ(m.Memory(), nullptr);
    m.WriteBuffer("abc", 3);
    // Memory gives the stream's own bytes and not a copy, so a change made through it is what the
    // next read returns.
    static_cast<char*>(m.Memory())[1] = 'X';
    m.SetPosition(0);
    char buf[3];
    m.ReadBuffer(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "aXc");
}
