/*
 * Pins down the byte string used for text and file names, together with number parsing, path
 * helpers, the replaceable clock and message boxes. Strings hold GBK bytes and are indexed from 1,
 * so lengths and positions count bytes and not characters. The last two tests follow names from
 * the system's bytes into a string, through Qt and back, where bytes that are no valid text must
 * survive. The clock is global and has to be set back by the test that replaces it.
 */
#include "AnsiString.h"
#include "Forms.h"
#include "Gbk.h"
#include "ScriptedDialogs.h"
#include "SysUtils.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {
// Gives the bytes as hex pairs with blanks between them, and an empty text for an empty string.
// The loop reads unsigned char because a negative char would be widened to int and print as
// FFFFFFCF instead of CF. The buffer holds exactly two digits, a blank and the terminator.
std::string Hex(const AnsiString& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s.str()) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}
} // namespace

TEST(AnsiString, LiteralsAreGbkBytes) {
    EXPECT_EQ(Hex("系统警告"), "CF B5 CD B3 BE AF B8 E6");
    // Four characters take two bytes each in GBK, so the length is 8.
    EXPECT_EQ(AnsiString("系统警告").Length(), 8);
    EXPECT_EQ(vcl::GbkToUtf8(AnsiString("系统警告").view()), "\xE7\xB3\xBB\xE7\xBB\x9F\xE8\xAD\xA6\xE5\x91\x8A");
    EXPECT_EQ(vcl::FromQString(vcl::ToQString("名称")), AnsiString("名称"));
}

TEST(AnsiString, OneBasedOperations) {
    AnsiString s = "Hello World";
    EXPECT_EQ(s.SubString(1, 5), "Hello");
    // The text is 11 bytes long. A count running past the end is cut, a start at 12 gives an empty
    // string, and a start at 0 is treated as 1.
    EXPECT_EQ(s.SubString(7, 100), "World");
    EXPECT_EQ(s.SubString(12, 1), "");
    EXPECT_EQ(s.SubString(0, 3), "Hel");
    EXPECT_EQ(s.Pos("World"), 7);
    // Zero means not found, which is free for this use because positions begin at 1. An empty
    // search text also counts as not found.
    EXPECT_EQ(s.Pos("xyz"), 0);
    EXPECT_EQ(s.Pos(""), 0);
    EXPECT_EQ(s[1], 'H');
    // Indexes 1 to 11 are valid, so 0 and 12 are the nearest ones on either side that throw.
    EXPECT_THROW(s[0], ERangeError);
    EXPECT_THROW(s[12], ERangeError);
    AnsiString d = s;
    // Removes the blank and the five letters after it, leaving 5 bytes. Inserting at 6, one past
    // the end, then appends.
    d.Delete(6, 6);
    EXPECT_EQ(d, "Hello");
    d.Insert(", there", 6);
    EXPECT_EQ(d, "Hello, there");
    d.Insert("<", 1);
    EXPECT_EQ(d, "<Hello, there");
    EXPECT_EQ(AnsiString("a.b.c").LastDelimiter("."), 4);
}

TEST(AnsiString, PosOfGbkText) {
    AnsiString s = "工程对象 - [1A]";
    // The two characters in front fill bytes 1 to 4, so this pair starts at 5 and the ASCII part
    // at 9.
    EXPECT_EQ(s.Pos("对象"), 5);
    EXPECT_EQ(s.Pos(" - ["), 9);
    EXPECT_EQ(s.SubString(1, 4), "工程");
    EXPECT_EQ(ByteType(s, 1), mbLeadByte);
    EXPECT_EQ(ByteType(s, 2), mbTrailByte);
    EXPECT_EQ(ByteType(s, 9), mbSingleByte);
    // Byte 3 is the first half of the second character, so a limit of 3 keeps only one whole
    // character. A limit of 4 has room for both.
    EXPECT_EQ(TruncateGbk(s, 3), "工");
    EXPECT_EQ(TruncateGbk(s, 4), "工程");
}

TEST(AnsiString, TrimAndCase) {
    EXPECT_EQ(AnsiString(" \t ab c\r\n").Trim(), "ab c");
    EXPECT_EQ(AnsiString("  x ").TrimLeft(), "x ");
    EXPECT_EQ(AnsiString("  x ").TrimRight(), "  x");
    EXPECT_EQ(AnsiString("abc名称xyz").UpperCase(), "ABC名称XYZ");
    // A trail byte in the letter range stays untouched.
    AnsiString withTrail("\x81\x61z");
    // Here 0x61 is the second half of a two-byte character, although alone it would be the letter
    // a. Changing case byte by byte would turn it into a different character.
    EXPECT_EQ(withTrail.UpperCase(), AnsiString("\x81\x61Z"));
    EXPECT_EQ(AnsiString("ABC").LowerCase(), "abc");
}

TEST(AnsiString, NumberConversions) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0", true, 0},           {"123", true, 123},    {"-45", true, -45},
        {"  7", true, 7},         {"$FF", true, 255},    {"0x1A", true, 26},
        {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0}, {"", false, 0},        {"12a", false, 0},
        {"7 ", false, 0},         {"abc", false, 0},     {"-", false, 0},
    };
    // Leading blanks, a sign, and hex after $ or 0x are accepted. Trailing characters, even a
    // blank, are refused, and so is 2147483648, one more than an int can hold. The fallback -9 is
    // not the value of any valid row, so it cannot be mistaken for a parsed number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.ok) {
            EXPECT_EQ(AnsiString(c.text).ToInt(), c.value);
            EXPECT_EQ(StrToIntDef(c.text, -9), c.value);
        } else {
            EXPECT_THROW(AnsiString(c.text).ToInt(), EConvertError);
            EXPECT_EQ(AnsiString(c.text).ToIntDef(-9), -9);
        }
    }
    try {
        StrToInt("x1z");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'x1z' is not a valid integer value");
    }
    EXPECT_EQ(IntToStr(-12), "-12");
    EXPECT_EQ(AnsiString(42), "42");
    // The second argument is a minimum width: 255 is padded to four digits, while ABCDE keeps all
    // five though only two were asked for. A negative number appears as its 32-bit two's
    // complement.
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0xABCDE, 2), "ABCDE");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(Format("%s=%d (%04X)", AnsiString("名称"), 5, 0x1F), "名称=5 (001F)");
}

TEST(SysUtils, FileNames) {
    EXPECT_EQ(ExtractFileName("C:\\dir.x\\name"), "name");
    EXPECT_EQ(ExtractFilePath("C:\\dir.x\\name"), "C:\\dir.x\\");
    // The only dot belongs to the folder, so the name has no extension. ChangeFileExt follows the
    // same rule and appends instead of cutting the folder's name.
    EXPECT_EQ(ExtractFileExt("C:\\dir.x\\name"), "");
    EXPECT_EQ(ExtractFileExt("/tmp/a.b.c"), ".c");
    EXPECT_EQ(ChangeFileExt("/tmp/dir.x/name", ".MFP"), "/tmp/dir.x/name.MFP");
    EXPECT_EQ(ChangeFileExt("a.b.c", ".MFP"), "a.b.MFP");
    EXPECT_EQ(vcl::NativePath("dir\\sub\\f.txt"), "dir/sub/f.txt");
}

TEST(SysUtils, ClockCanBePinned) {
    // A date and a time of day add up to one moment. The leap day and the 250 milliseconds would
    // reveal a conversion that is off by a day or rounds to whole seconds.
    vcl::SetClock([] { return EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 250); });
    Word y, m, d, h, mi, s, ms;
    DecodeDate(Now(), y, m, d);
    DecodeTime(Now(), h, mi, s, ms);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(mi, 45);
    EXPECT_EQ(s, 30);
    EXPECT_EQ(ms, 250);
    EXPECT_EQ(DayOfWeek(Now()), 5); // a Thursday
    // Goes back to the real clock, so that later tests in the same process do not run at the
    // pinned time.
    vcl::SetClock(nullptr);
    DecodeDate(Now(), y, m, d);
    EXPECT_GE(y, 2024);
}

TEST(Application, MessageBoxAnsweredByHookFromAnyThread) {
    ScriptedDialogs dialogs;
    // Only the first box gets a scripted answer. The worker's box is left to the default, which
    // the test expects to be IDOK.
    dialogs.AnswerMessageBox(IDNO);
    EXPECT_EQ(Application->MessageBox("是否保存？", "系统提示", MB_YESNOCANCEL), IDNO);
    int fromWorker = 0;
    std::thread worker([&] { fromWorker = Application->MessageBox("Communication Error !!!", "Message Box", MB_OK); });
    // This thread keeps handling messages until the worker's box has been recorded, and only then
    // joins. Joining first would stop message handling while the worker waits for its answer.
    while (dialogs.MessageBoxes().size() < 2)
        Application->ProcessMessages();
    worker.join();
    EXPECT_EQ(fromWorker, IDOK);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统提示");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, "Communication Error !!!");
}

// A path is bytes: whatever a name holds comes back from the system's form as itself.
TEST(SysUtils, NativePathsComeBackByteForByte) {
    // Starts at 1 because a zero byte cannot occur in a system path.
    std::string everyByte;
    for (int c = 1; c < 256; ++c)
        everyByte += static_cast<char>(c);
    const std::string paths[] = {
        "/tmp/o\xFF.XJP",
        "bad\xFF\xFE.MFP",
        "\x80\xFD\xA1\xFE\xFE",                 // bytes that read as the codes themselves
        "\xF0\x9F\x98\x80.MFP",                 // an emoji, which GBK lacks
        "\x81\x30\x81\x30\xB9\xA4.MFP",         // GB18030 bytes
        "\xE5\xB7\xA5\xE7\xA8\x8B\xFF.MFP",     // 工程 and a stray byte
        "\xE4\xB8",                             // a character cut short
        "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80", // overlong, a surrogate, past U+10FFFF
        "\xEE\x80\x80\xF3\xA0\x80\x81",         // private use, a tag character
        "a\\b/c\\",                             // a backslash is no separator here
        "\xC2\x80\xE2\x82\xAC",                 // U+0080 and the euro sign
        everyByte,
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const AnsiString name = vcl::FromNativePath(path);
        EXPECT_EQ(vcl::NativePath(name), path);
        // Through the Qt edge and back, as an edit or a caption takes it.
        EXPECT_EQ(vcl::FromQString(vcl::ToQString(name)), name);
        // The name's extension stays what the path's is.
        const size_t dot = path.rfind('.');
        // Only a dot in the last part of the path begins an extension. The string of all bytes,
        // for example, has a slash right after its dot and is skipped here, while a stray byte in
        // front of .MFP must be untouched when the extension becomes .XJP.
        if (dot != std::string::npos && path.find('/', dot) == std::string::npos &&
            path.find('\\', dot) == std::string::npos)
            EXPECT_EQ(vcl::NativePath(ChangeFileExt(name, ".XJP")), path.substr(0, dot) + ".XJP");
    }
}

// Ordinary text and names GBK holds keep the form they had.
TEST(SysUtils, GbkTextIsUnchangedByThePathBytes) {
    EXPECT_EQ(vcl::FromNativePath("/tmp/\xE5\xB7\xA5\xE7\xA8\x8B.MFP"),
              AnsiString("/tmp/工程.MFP"));
    // A backslash written in the program's own text is a separator and becomes a slash. One that
    // came from a system path, as in the test above, returns as a backslash.
    EXPECT_EQ(vcl::NativePath("工程\\a.MFP"), "\xE5\xB7\xA5\xE7\xA8\x8B/a.MFP");
    EXPECT_EQ(vcl::GbkToUtf8("系统\xFF"), "\xE7\xB3\xBB\xE7\xBB\x9F?");
    EXPECT_EQ(vcl::ToQString("名称\xFF"),
              QString::fromUtf8("\xE5\x90\x8D\xE7\xA7\xB0") + QChar(0xF7FF));
    // Qt text carries the stray byte as the single code U+F7FF, and this is the way back to the
    // byte.
    EXPECT_EQ(vcl::FromQString(QString(QChar(0xF7FF))), AnsiString("\xFF"));
    // A byte of a name reads as one unknown character, never as two.
    const AnsiString name = vcl::FromNativePath("o\xFF.XJP");
    EXPECT_EQ(vcl::GbkToUtf8(name.view()), "o\xEF\xBF\xBD.XJP");
    // One character for the stray byte and five for the o and .XJP make 6.
    EXPECT_EQ(vcl::ToQString(name).size(), 6);
    // Here the stray byte comes out as itself and the backslash stays a backslash, whereas
    // GbkToUtf8 replaces the byte and NativePath changes the separator.
    EXPECT_EQ(vcl::NativeText(AnsiString("系统\\") + name), "\xE7\xB3\xBB\xE7\xBB\x9F\\o\xFF.XJP");
}
