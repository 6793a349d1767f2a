// The IR library file: exact bytes, the save dialog's questions, the reader's
// checks and the name cut at 32 bytes.
#include "IrLibraryFile.h"

#include "ScriptedDialogs.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <functional>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
const char* const Warning = "系统警告";
const char* const Illegal = "非法的红外码库文件";
// Tests append the full path and then the reason, each on its own line. It is a std::string so
// that + can join them.
const std::string WriteError = "文件写操作错误，请检查存储介质的正确性\r\n文件：";

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& data) {
    // Truncates, so a shorter file written over a longer one keeps no old tail.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

// As 13 is odd, 256 bytes in a row are all different, starting 5, 18, 31, and a code stored a
// little out of place is noticed.
Bytes Code(int length) {
    Bytes code(length);
    for (int i = 0; i < length; ++i)
        code[i] = static_cast<uint8_t>(i * 13 + 5);
    return code;
}

// The file as laid down, built here byte by byte.
Bytes Expected(const std::string& storedName, const Bytes& code) {
    // The header is 256 bytes of 0xFF with the fields written over it; the code follows directly
    // at offset 256.
    Bytes b(256, 0xFF);
    const std::string magic = "IR_GeneratorTooloGren:";
    std::copy(magic.begin(), magic.end(), b.begin());
    // The name field is bytes 22 to 53, right after the 22 characters of the magic, padded with
    // zeros. storedName must be at most 32 bytes, or it would run into the next field.
    std::fill(b.begin() + 22, b.begin() + 54, 0);
    std::copy(storedName.begin(), storedName.end(), b.begin() + 22);
    b[54] = 0x00;
    b[55] = 0x02;
    // The length is stored low byte first: 614 is 0x0266, giving 0x66 and 0x02. The two high bytes
    // are zero for the lengths used here.
    b[56] = code.size() & 0xFF;
    b[57] = (code.size() >> 8) & 0xFF;
    b[58] = b[59] = 0;
    // The checksum field counts as zero in its own sum, so it has to be cleared before adding up
    // and filled in afterwards.
    b[60] = b[61] = b[62] = b[63] = 0;
    b.insert(b.end(), code.begin(), code.end());
    // A plain sum of all bytes, header and code, kept to 32 bits and stored low byte first.
    uint32_t sum = 0;
    for (uint8_t x : b)
        sum += x;
    for (int i = 0; i < 4; ++i)
        b[60 + i] = static_cast<uint8_t>(sum >> (8 * i));
    return b;
}

class IrLibraryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        new TMainForm(nullptr);
        // Process id and test name together keep tests apart, whether they run in one process or
        // several.
        dir = fs::temp_directory_path() /
              ("irfile-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        delete MainForm;
        QCoreApplication::processEvents();
        fs::remove_all(dir);
    }
    std::string Path(const std::string& name) { return (dir / name).string(); }
    bool Save(const AnsiString& name, const Bytes& code, const std::string& file) {
        // The answer is queued before the call, because the save asks for its file name while it
        // runs.
        dialogs.AnswerFileDialog(Path(file).c_str());
        return save_ir_library_file(name, static_cast<int>(code.size()), code.data());
    }
    // Results land in the fixture's name and length, which keep their values from one read to the
    // next.
    bool Read(const std::string& file) {
        return read_ir_library_file(Path(file).c_str(), name, length);
    }
    ScriptedDialogs dialogs;
    fs::path dir;
    AnsiString name;
    uint32_t length = 0;
};

TEST_F(IrLibraryFileTest, GoldenBytesForBothCodeLengths) {
    for (int size : {230, 614}) {
        const Bytes code = Code(size);
        ASSERT_TRUE(Save("电视 Power", code, "tv"));
        EXPECT_EQ(ReadAll(Path("tv.IR")), Expected("电视 Power", code)) << size;
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        // Removed so that the second round does not meet an existing file and ask whether to
        // overwrite it.
        fs::remove(Path("tv.IR"));
    }
    ASSERT_EQ(dialogs.FileDialogs().size(), 2u);
    EXPECT_EQ(dialogs.FileDialogs()[0].Filter, "红外码库文件 (*.IR)|*.IR");
}

TEST_F(IrLibraryFileTest, RoundTripGivesNameAndLength) {
    const Bytes code = Code(614);
    // The lower-case extension is replaced as well, which is why the file is read back as ac.IR.
    ASSERT_TRUE(Save("空调", code, "ac.ir"));
    ASSERT_TRUE(Read("ac.IR"));
    EXPECT_EQ(name, "空调");
    EXPECT_EQ(length, 614u);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// Codes of both lengths the learner gives, with the shortest and the longest names:
// a file read back gives its name, length and code, and saving those again gives
// the same bytes.
TEST_F(IrLibraryFileTest, EdgeFilesRoundTrip) {
    // Sixteen characters of two bytes each fill the 32-byte name field exactly.
    for (const char* codeName : {"A", "一二三四五六七八九十一二三四五六"}) {
        for (int size : {230, 614}) {
            // All 0x00 and all 0xFF look like the header's padding and filler, so a reader that
            // searched for the end of the code would go wrong on them.
            for (const Bytes& code : {Bytes(size, 0x00), Bytes(size, 0xFF), Code(size)}) {
                SCOPED_TRACE(std::string(codeName) + " " + std::to_string(size));
                ASSERT_TRUE(Save(codeName, code, "a"));
                const Bytes first = ReadAll(Path("a.IR"));
                ASSERT_TRUE(Read("a.IR"));
                EXPECT_EQ(name, codeName);
                ASSERT_EQ(length, static_cast<uint32_t>(size));
                // The reader returns name and length but not the code, so the code is cut from the
                // file's bytes after the 256-byte header.
                const Bytes back(first.begin() + 256, first.begin() + 256 + length);
                EXPECT_EQ(back, code);
                ASSERT_TRUE(Save(name, back, "b"));
                EXPECT_EQ(ReadAll(Path("b.IR")), first);
                fs::remove(Path("a.IR"));
                fs::remove(Path("b.IR"));
            }
        }
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(IrLibraryFileTest, ExtensionIsForcedOnTheFileNameOnly) {
    // The dot in the folder name is the trap: cutting at the last dot of the whole path would turn
    // a.b/plain into a.IR.
    fs::create_directories(dir / "a.b");
    ASSERT_TRUE(Save("x", Code(230), "a.b/code.txt"));
    EXPECT_TRUE(fs::exists(Path("a.b/code.IR")));
    ASSERT_TRUE(Save("x", Code(230), "a.b/plain"));
    EXPECT_TRUE(fs::exists(Path("a.b/plain.IR")));
}

TEST_F(IrLibraryFileTest, NamesAreCutToWholeCharactersWithin32Bytes) {
    struct Case {
        std::string name;
        std::string stored;
    } cases[] = {
        {std::string(40, 'A'), std::string(32, 'A')},
        {std::string(32, 'B'), std::string(32, 'B')},
        // 31 single bytes and a double-byte character: the character is left out.
        {std::string(31, 'C') + "键", std::string(31, 'C')},
        {"", ""},
    };
    for (const Case& c : cases) {
        const Bytes code = Code(230);
        ASSERT_TRUE(Save(c.name.c_str(), code, "n.IR"));
        EXPECT_EQ(ReadAll(Path("n.IR")), Expected(c.stored, code)) << c.name;
        ASSERT_TRUE(Read("n.IR"));
        EXPECT_EQ(name, c.stored.empty() ? std::string("未知名") : c.stored);
        // Answers the overwrite question of the next round, since n.IR stays in place. The first
        // round finds no file and asks nothing.
        dialogs.AnswerMessageBox(IDYES);
    }
}

TEST_F(IrLibraryFileTest, OverwriteQuestionAnswers) {
    WriteAll(Path("old.IR"), Bytes{1, 2, 3});
    const Bytes code = Code(230);

    // Cancel ends the save and leaves the file.
    dialogs.AnswerMessageBox(IDCANCEL);
    EXPECT_FALSE(Save("a", code, "old"));
    EXPECT_EQ(ReadAll(Path("old.IR")), (Bytes{1, 2, 3}));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "文件已存在，覆盖这个文件吗 ?");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, Warning);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags, MB_YESNOCANCEL);

    // No asks again for a name; a new one is written without a question.
    dialogs.Clear();
    // The answers are used in order: old is chosen, the question is answered No, and the second
    // file dialog gives new.
    dialogs.AnswerMessageBox(IDNO);
    dialogs.AnswerFileDialog(Path("old").c_str());
    dialogs.AnswerFileDialog(Path("new").c_str());
    // Called directly, because the Save helper would queue a file answer of its own.
    EXPECT_TRUE(save_ir_library_file("a", 230, code.data()));
    EXPECT_EQ(ReadAll(Path("new.IR")), Expected("a", code));
    EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);

    // Yes writes over it.
    dialogs.AnswerMessageBox(IDYES);
    EXPECT_TRUE(Save("b", code, "old"));
    EXPECT_EQ(ReadAll(Path("old.IR")), Expected("b", code));

    // A cancelled dialog writes nothing.
    dialogs.CancelFileDialog();
    EXPECT_FALSE(save_ir_library_file("c", 230, code.data()));
}

TEST_F(IrLibraryFileTest, FailedWriteKeepsWhatWasThereAndLeavesNoTemporary) {
    // A folder in the file's place cannot be replaced.
    fs::create_directories(dir / "keep.IR");
    WriteAll(dir / "keep.IR" / "inside", Bytes{9, 9});
    dialogs.AnswerMessageBox(IDYES);
    EXPECT_FALSE(Save("k", Code(230), "keep"));
    EXPECT_EQ(ReadAll(dir / "keep.IR" / "inside"), (Bytes{9, 9}));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text,
              WriteError + (dir / "keep.IR").string() + "\r\n原因：Is a directory");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Caption, Warning);
    // One entry, the folder itself, so the failed write left no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A folder that does not exist.
    dialogs.Clear();
    // There is no file to overwrite here, so the error is the one box shown.
    EXPECT_FALSE(Save("k", Code(230), "none/k"));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              WriteError + (dir / "none/k.IR").string() + "\r\n原因：文件夹不存在");
}

TEST_F(IrLibraryFileTest, ReaderRefusals) {
    // Each case spoils a fresh copy of this file in one way. Cut to 256 + 600 bytes it lacks 14 of
    // its 614 code bytes; cut to 255 it lacks part of the header and gets the read error instead.
    const Bytes good = Expected("ok", Code(614));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        const char* box;
    } cases[] = {
        {"checksum field", [](Bytes& b) { b[60] ^= 1; }, Illegal},
        {"code byte", [](Bytes& b) { b[300] ^= 0x10; }, Illegal},
        {"magic", [](Bytes& b) { b[21] = '.'; }, Illegal},
        {"length 615",
         [](Bytes& b) {
             // 0x0267 is 615. The byte added at the end makes the file long enough for that, so
             // the refusal cannot come from a short file.
             b[56] = 0x67;
             b[57] = 0x02;
             b.push_back(0);
         },
         Illegal},
        {"length past the end", [](Bytes& b) { b.resize(256 + 600); }, Illegal},
        {"huge length", [](Bytes& b) { b[59] = 0x80; }, Illegal},
        {"short header", [](Bytes& b) { b.resize(255); }, "文件读操作错误，请检查文件的正确性"},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.change(b);
        WriteAll(Path("bad.IR"), b);
        dialogs.Clear();
        // A value no case would produce, so the check below shows that a refused file leaves the
        // caller's length untouched.
        length = 77;
        EXPECT_FALSE(Read("bad.IR")) << c.what;
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << c.what;
        EXPECT_EQ(dialogs.MessageBoxes()[0].Text, c.box) << c.what;
        EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, Warning);
        EXPECT_EQ(length, 77u) << c.what;
    }
    dialogs.Clear();
    EXPECT_FALSE(Read("missing.IR"));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "红外码库文件不存在");
}

TEST_F(IrLibraryFileTest, ReaderTakesAnyLengthTheFileHolds) {
    // A zero-length code and trailing bytes after the code are accepted.
    Bytes empty = Expected("z", {});
    WriteAll(Path("z.IR"), empty);
    ASSERT_TRUE(Read("z.IR"));
    EXPECT_EQ(length, 0u);
    Bytes trailing = Expected("t", Code(230));
    // Added after the checksum was worked out, so the file is accepted because the sum covers the
    // stored length and not the whole file.
    trailing.push_back(0x42);
    WriteAll(Path("t.IR"), trailing);
    ASSERT_TRUE(Read("t.IR"));
    EXPECT_EQ(length, 230u);
    EXPECT_EQ(name, "t");
}
} // namespace
