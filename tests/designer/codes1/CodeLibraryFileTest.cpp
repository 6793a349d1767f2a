/*
 * Checks the bytes ControlCodeLibrary reads and writes, the ways a load can fail, and its name
 * lookup. Header and Concat put expected files together by hand, so Build, Write and Load are held
 * against fixed bytes and not just against each other. A full file is a 256-byte header and a
 * body; a short one may be the body alone. Many load tests start from LampLibrary so that the
 * outcomes can be told apart: Refused and NoFile keep its category, Lost empties the library,
 * Loaded replaces the content.
 */
#include "CodesFixture.h"

#include "ControlCodeLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Bytes = std::vector<uint8_t>;

// The array has 23 bytes with its closing NUL. Header copies the 22 letters and adds the 0x00 that
// follows them itself.
const char kMagic[] = "QuisterfarnLBTolvaskel";

// Numbers go in low byte first: the length at offset 24, the checksum at 28, the number of
// categories at 32. The length covers header and body. The checksum is the plain sum of the file's
// bytes with its own field taken as zero; for the empty library that is 58622, or 0xE4FE.
Bytes Header(uint32_t length, uint32_t checksum, uint16_t count) {
    Bytes b(kMagic, kMagic + 22);
    b.insert(b.end(), {0x00, 0x01});
    // A length of 258 is 0x0102 and becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(length >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(checksum >> (8 * i)));
    b.push_back(static_cast<uint8_t>(count));
    b.push_back(static_cast<uint8_t>(count >> 8));
    b.push_back(0x00);
    // The fields so far take 22 + 2 + 4 + 4 + 2 + 1 = 35 bytes, and 221 more make 256. These bytes
    // count in the checksum, so changing them changes the expected sums.
    b.insert(b.end(), 221, 0xFF);
    return b;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 灯光 holding 开灯 = "ON" 0D 0A.
const Bytes kLampBody = {0x01, 0x00, 0x04, 0x00, 0xB5, 0xC6, 0xB9, 0xE2, 0x01,
                         0x00, 0x04, 0x00, 0xBF, 0xAA, 0xB5, 0xC6, 0x09, 0x00,
                         0x22, 0x4F, 0x4E, 0x22, 0x30, 0x44, 0x20, 0x30, 0x41};

// Its body is kLampBody: 2 bytes of category count, 2 + 4 for the GBK name, 2 of code count, 2 + 4
// for the code's name and 2 + 9 for its text, 27 in all. A change to a text here needs a matching
// kLampBody, length 283 and checksum 0xED0B.
ControlCodeLibrary LampLibrary() {
    ControlCodeLibrary library;
    library.Categories.push_back(CodeLibType{"灯光", {CodeLib{"开灯", "\"ON\"0D 0A"}}});
    return library;
}

class CodeLibraryFileTest : public CodesFixture {};
} // namespace

TEST_F(CodeLibraryFileTest, EmptyLibraryIsTheHeaderAndACountOfZero) {
    ControlCodeLibrary library;
    Bytes file;
    ASSERT_TRUE(library.Build(file));
    // The category count stands both in the header and at the start of the body, so an empty
    // library still has two bytes behind the header: 256 + 2 = 258.
    EXPECT_EQ(file, Concat(Header(258, 0xE4FE, 0), {0x00, 0x00}));
    ASSERT_TRUE(library.Write(PathOf("empty.clb")));
    EXPECT_EQ(ReadBytes(PathOf("empty.clb")), file);

    // Starting from a filled library shows that loading replaces the categories instead of adding
    // to them.
    ControlCodeLibrary read = LampLibrary();
    EXPECT_EQ(read.Load(PathOf("empty.clb")), ControlCodeLibrary::LoadResult::Loaded);
    EXPECT_TRUE(read.Categories.empty());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(CodeLibraryFileTest, OneCategoryWithOneCodeExactBytesAndRoundTrip) {
    Bytes expected = Concat(Header(283, 0xED0B, 1), kLampBody);
    ASSERT_EQ(expected.size(), 283u);
    ASSERT_TRUE(LampLibrary().Write(PathOf("lamp.clb")));
    EXPECT_EQ(ReadBytes(PathOf("lamp.clb")), expected);

    ControlCodeLibrary read;
    ASSERT_EQ(read.Load(PathOf("lamp.clb")), ControlCodeLibrary::LoadResult::Loaded);
    ASSERT_EQ(read.Categories.size(), 1u);
    EXPECT_EQ(read.Categories[0].Name, AnsiString("灯光"));
    ASSERT_EQ(read.Categories[0].Codes.size(), 1u);
    EXPECT_EQ(read.Categories[0].Codes[0].Name, AnsiString("开灯"));
    EXPECT_EQ(read.Categories[0].Codes[0].Code, AnsiString("\"ON\"0D 0A"));
    ASSERT_TRUE(read.Write(PathOf("again.clb")));
    EXPECT_EQ(ReadBytes(PathOf("again.clb")), expected);
}

// Flipping the lowest bit moves a byte by exactly one, so the sum moves by one and no longer fits
// the stored checksum; within the checksum field it is the stored value that moves. A file with a
// damaged magic must not pass as a body without a header either.
TEST_F(CodeLibraryFileTest, EverySingleByteChangeIsRefused) {
    const Bytes good = Concat(Header(283, 0xED0B, 1), kLampBody);
    for (size_t i = 0; i < good.size(); ++i) {
        Bytes changed = good;
        changed[i] ^= 0x01;
        WriteBytes(PathOf("changed.clb"), changed);
        ControlCodeLibrary library = LampLibrary();
        // Without this the boxes of earlier rounds would pile up, and the comparison below expects
        // one message per round.
        dialogs.Clear();
        EXPECT_EQ(library.Load(PathOf("changed.clb")), ControlCodeLibrary::LoadResult::Refused)
            << "byte " << i;
        EXPECT_EQ(Messages(), (std::vector<std::string>{"非法的代码码库文件"})) << "byte " << i;
        // The library stays as it was.
        EXPECT_EQ(library.Categories.size(), 1u);
    }
    EXPECT_EQ(dialogs.MessageBoxes().back().Caption, AnsiString("系统警告"));
}

TEST_F(CodeLibraryFileTest, ShortFilesAreBodiesWithoutHeader) {
    struct Case {
        const char* what;
        Bytes body;
        bool loads;
        std::vector<std::pair<std::string, std::vector<std::string>>> content;
    };
    // A 200-byte body: one category whose name is 194 bytes long.
    Bytes long200 = {0x01, 0x00, 194, 0x00};
    // 2 bytes of category count, 2 of name length, 194 of name and 2 of code count make the 200.
    long200.insert(long200.end(), 194, 'N');
    long200.insert(long200.end(), {0x00, 0x00});
    ASSERT_EQ(long200.size(), 200u);
    // In "NUL cuts" the name's length of 4 covers a, b, NUL and c: the reader moves on by all four
    // bytes but the name ends at the NUL, as "ab". "codes missing" promises two codes and then
    // ends.
    const Case cases[] = {
        {"200 bytes", long200, true, {{std::string(194, 'N'), {}}}},
        {"lamp body", kLampBody, true, {{"灯光", {"开灯"}}}},
        {"NUL cuts",
         {0x01, 0x00, 0x04, 0x00, 'a', 'b', 0x00, 'c', 0x01, 0x00, 0x02, 0x00, 'x', 0x00, 0x01,
          0x00, '1'},
         true,
         {{"ab", {"x"}}}},
        {"no categories", {0x00, 0x00}, true, {}},
        {"name past the end", {0x01, 0x00, 0x04, 0x00, 0xB5, 0xC6}, false, {}},
        {"codes missing", {0x01, 0x00, 0x01, 0x00, 'a', 0x02, 0x00}, false, {}},
        {"count cut", {0x01}, false, {}},
        {"empty file", {}, false, {}},
    };
    for (const Case& c : cases) {
        WriteBytes(PathOf("short.clb"), c.body);
        ControlCodeLibrary library = LampLibrary();
        dialogs.Clear();
        auto result = library.Load(PathOf("short.clb"));
        if (!c.loads) {
            EXPECT_EQ(result, ControlCodeLibrary::LoadResult::Lost) << c.what;
            EXPECT_EQ(Messages(), (std::vector<std::string>{"文件读操作错误，请检查文件的正确性"}))
                << c.what;
            // A body that breaks off leaves neither the old lamp category nor a half-read one.
            EXPECT_TRUE(library.Categories.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(result, ControlCodeLibrary::LoadResult::Loaded) << c.what;
        EXPECT_TRUE(dialogs.MessageBoxes().empty()) << c.what;
        std::vector<std::pair<std::string, std::vector<std::string>>> content;
        for (const CodeLibType& category : library.Categories) {
            std::vector<std::string> names;
            for (const CodeLib& code : category.Codes)
                names.push_back(code.Name.str());
            content.emplace_back(category.Name.str(), names);
        }
        EXPECT_EQ(content, c.content) << c.what;
    }
    // The NUL case keeps the code text up to its end.
    WriteBytes(PathOf("nul.clb"), {0x01, 0x00, 0x01, 0x00, 'k', 0x01, 0x00, 0x01, 0x00, 'n', 0x03,
                                   0x00, '4', 0x00, '1'});
    ControlCodeLibrary library;
    ASSERT_EQ(library.Load(PathOf("nul.clb")), ControlCodeLibrary::LoadResult::Loaded);
    // The stored length of 3 covers 4, NUL and 1, and the text stops at the NUL.
    EXPECT_EQ(library.Categories[0].Codes[0].Code, AnsiString("4"));
}

TEST_F(CodeLibraryFileTest, TruncatedBodyBehindAValidHeaderLosesTheLibrary) {
    // The lamp file cut inside its code text, with header fields made to match.
    Bytes body(kLampBody.begin(), kLampBody.end() - 3);
    // The body keeps 27 - 3 = 24 bytes, so the length is 280. The checksum field stays zero until
    // the sum is taken, since it must not count itself.
    Bytes file = Concat(Header(static_cast<uint32_t>(256 + body.size()), 0, 1), body);
    uint32_t sum = 0;
    for (uint8_t b : file)
        sum += b;
    for (int i = 0; i < 4; ++i)
        file[28 + i] = static_cast<uint8_t>(sum >> (8 * i));
    WriteBytes(PathOf("cut.clb"), file);
    ControlCodeLibrary library = LampLibrary();
    // The header holds, so the fault shows only in the body: the code text claims 9 bytes and 6
    // are left.
    EXPECT_EQ(library.Load(PathOf("cut.clb")), ControlCodeLibrary::LoadResult::Lost);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"文件读操作错误，请检查文件的正确性"}));
    EXPECT_TRUE(library.Categories.empty());
}

// The header keeps the file's length in 32 bits: a longer file is refused unread (a
// sparse file here, which reading whole would fill memory with).
TEST_F(CodeLibraryFileTest, FileLongerThanTheLengthFieldIsRefusedUnread) {
    const Bytes header = Header(0, 0, 0);
    // Both lengths are multiples of 2^32. Cut to 32 bits they would be 0, the very length this
    // header states, so a comparison made after such a cut would let them through.
    for (const off_t length : {off_t{0xFFFFFFFF} + 1, off_t{0x100000000} * 3}) {
        const AnsiString path = PathOf("huge.clb");
        WriteBytes(path, header);
        ASSERT_EQ(truncate(path.c_str(), length), 0);
        ControlCodeLibrary library = LampLibrary();
        dialogs.Clear();
        EXPECT_EQ(library.Load(path), ControlCodeLibrary::LoadResult::Refused);
        EXPECT_EQ(Messages(), (std::vector<std::string>{"非法的代码码库文件"}));
        EXPECT_EQ(library.Categories.size(), 1u);
    }
}

// An empty name counts as a missing file for Load, and Write turns it down just as quietly.
TEST_F(CodeLibraryFileTest, MissingFilesFailWithoutAMessage) {
    ControlCodeLibrary library = LampLibrary();
    EXPECT_EQ(library.Load(""), ControlCodeLibrary::LoadResult::NoFile);
    EXPECT_EQ(library.Load(PathOf("none.clb")), ControlCodeLibrary::LoadResult::NoFile);
    EXPECT_EQ(library.Categories.size(), 1u);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    EXPECT_FALSE(library.Write(""));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(CodeLibraryFileTest, AFailedSaveKeepsTheOldFileAndLeavesNoStrayFile) {
    struct Case {
        const char* what;
        std::string folder;
        std::string name;
        bool readOnlyFolder;
        bool smallFiles; // the temporary file is made but cannot take the whole library
        std::string reason;
    };
    const Case cases[] = {
        {"read-only folder", "ro", "lamp.clb", true, false, "文件夹或文件只读，或者没有写权限"},
        {"a write that stops halfway", "small", "lamp.clb", false, true, "File too large"},
    };
    for (const Case& c : cases) {
        // Each case has its own folder, so the count of files at the end sees nothing of the other
        // case.
        QDir(dir.path()).mkdir(QString::fromStdString(c.folder));
        AnsiString folder = PathOf(c.folder.c_str());
        AnsiString target = folder + "/" + AnsiString(c.name);
        const Bytes old = {'o', 'l', 'd'};
        WriteBytes(target, old);
        ASSERT_EQ(ReadBytes(target), old) << c.what;
        if (c.readOnlyFolder) {
            ::chmod(vcl::NativePath(folder).c_str(), 0555);
            if (::access(vcl::NativePath(folder).c_str(), W_OK) == 0) {
                // The superuser writes into any folder; the other case covers the failure.
                ::chmod(vcl::NativePath(folder).c_str(), 0755);
                continue;
            }
        }
        dialogs.Clear();
        // Files of this process may hold no more than a few bytes, for every user.
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit drops; an ordinary user could not raise a lowered hard limit again.
        // 16 bytes are too few for the 283 of the lamp file.
        const rlimit small = {16, limit.rlim_max};
        // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write fails with an error instead, the "File too large" of the expected
        // message.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (c.smallFiles)
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = LampLibrary().Write(target);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(Messages(),
                  (std::vector<std::string>{"文件写操作错误，请检查存储介质的正确性\r\n文件：" +
                                            target.str() + "\r\n原因：" + c.reason}))
            << c.what;
        EXPECT_EQ(ReadBytes(target), old) << c.what;
        // Hidden files are listed too, so a leftover temporary file with a leading dot would be
        // counted.
        QStringList entries = QDir(QString::fromStdString(vcl::NativePath(folder)))
                                  .entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(entries.size(), 1) << c.what << " " << entries.join(",").toStdString();
        ::chmod(vcl::NativePath(folder).c_str(), 0755);
    }
}

TEST_F(CodeLibraryFileTest, TextsOverTheSixteenBitLengthAreNotWritten) {
    ControlCodeLibrary library;
    library.Categories.push_back(
        CodeLibType{"c", {CodeLib{"n", AnsiString(std::string(65536, '1'))}}});
    Bytes file;
    EXPECT_FALSE(library.Build(file));
    library.Categories[0].Codes[0].Code = AnsiString(std::string(65535, '1'));
    EXPECT_TRUE(library.Build(file));
    // Header, category count, length and name "c", code count, length and name "n", text length,
    // then the text: 65803 bytes. 65535 is the largest length two bytes hold.
    EXPECT_EQ(file.size(), 256u + 2 + 3 + 2 + 3 + 2 + 65535);
}

// An index of -1 skips nothing. The second argument leaves out a category's own name but not its
// codes, so "b1" is still found with category 1 skipped. The last two together leave out a single
// code: "a1" is free for code 0 of category 0, while "b1", also a code 0 but in category 1, stays
// taken.
TEST(ControlCodeLibraryNames, OneNamespaceForCategoriesAndCodes) {
    ControlCodeLibrary library;
    library.Categories.push_back(CodeLibType{"A", {CodeLib{"a1", "1"}, CodeLib{"a2", "2"}}});
    library.Categories.push_back(CodeLibType{"B", {CodeLib{"b1", "3"}}});
    struct Case {
        const char* name;
        int skippedCategory, codeCategory, skippedCode;
        bool exists;
    } cases[] = {
        {"A", -1, -1, -1, true}, {"A", 0, -1, -1, false}, {"A", 1, -1, -1, true},
        {"b1", 1, -1, -1, true}, {"a1", -1, 0, 0, false}, {"a1", -1, 0, 1, true},
        {"a2", -1, 0, 0, true},  {"B", -1, 1, 0, true},   {"a", -1, -1, -1, false},
        {"b1", -1, 0, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(library.NameExists(c.name, c.skippedCategory, c.codeCategory, c.skippedCode),
                  c.exists)
            << c.name << " " << c.skippedCategory << " " << c.codeCategory << " " << c.skippedCode;
    EXPECT_FALSE(ControlCodeLibrary().NameExists("A", -1, -1, -1));
}
