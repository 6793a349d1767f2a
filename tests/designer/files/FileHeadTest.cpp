/*
 * Checks the 48-byte head that starts a saved file: type text at 0, version at 32, head size at
 * 36, file size at 40 and checksum at 44. WriteBinaryFileHead starts an image, the body is
 * appended, and SaveWithCheckSum copies it out with the last two fields filled in. CheckFileHead
 * then judges type, version range, size and checksum, and TestFileHead also reports a refusal in a
 * message box. ProjectModelOfHead maps a parsed head to a model number.
 */
#include "FileHead.h"

#include "Classes.h"
#include "StreamBytes.h"
#include "ScriptedDialogs.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A complete file image: head of the type text and version, then the body bytes.
std::vector<uint8_t> MakeFile(const AnsiString& typeText, uint16_t version,
                              const std::vector<uint8_t>& body) {
    TMemoryStream image;
    uint8_t head[FileHeadSize];
    BuildFileHeadBytes(head, typeText, version);
    image.Write(head, FileHeadSize);
    if (!body.empty())
        image.Write(body.data(), static_cast<int>(body.size()));
    TMemoryStream out;
    // An EXPECT is used because the ASSERT macros return without a value, which doesn't compile in
    // a function that returns a vector.
    EXPECT_EQ(SaveWithCheckSum(&image, &out), FileHeadSize + body.size());
    return StreamBytes(out);
}

// The text has 20 characters, and the rest of its 32-byte field is zero. File size and checksum
// also stay zero until SaveWithCheckSum fills them.
TEST(FileHead, WrittenHeadBytes) {
    TMemoryStream image;
    ASSERT_EQ(WriteBinaryFileHead(&image, PageFileTypeText), 48u);
    std::vector<uint8_t> expected(48, 0);
    std::memcpy(expected.data(), "XPG_160x240MonoCV100", 20);
    expected[32] = 200; // version 200, little-endian
    expected[36] = 48;  // head size
    EXPECT_EQ(StreamBytes(image), expected);
    EXPECT_EQ(WriteBinaryFileHead(nullptr, PageFileTypeText), 0u);
}

// A 32-character text leaves no room for a terminating zero, and the next byte is the version,
// 200. The parser must therefore stop at the field's end and not search for a zero.
TEST(FileHead, ThirtyTwoCharacterTextFillsTheField) {
    uint8_t head[FileHeadSize];
    BuildFileHeadBytes(head, ProjectTypeTexts[2], 200);
    EXPECT_EQ(std::memcmp(head, "KQ_Project_800x480_64K_ColorV100", 32), 0);
    EXPECT_EQ(head[32], 200);
    EXPECT_EQ(head[33], 0);
    EXPECT_EQ(ParseFileHead(head, FileHeadSize).TypeText.str(),
              std::string("KQ_Project_800x480_64K_ColorV100"));
    // A longer text is cut to the field.
    BuildFileHeadBytes(head, AnsiString("KQ_Project_800x480_64K_ColorV100EXTRA"), 200);
    EXPECT_EQ(ParseFileHead(head, FileHeadSize).TypeText.Length(), 32);
}

TEST(FileHead, SaveWithCheckSumVector) {
    // Head "AB", version 200, body 01 02 FF: sum = 'A'+'B'+200+48+size(51)+1+2+255.
    TMemoryStream image;
    ASSERT_EQ(WriteBinaryFileHead(&image, "AB"), 48u);
    const uint8_t body[] = {1, 2, 0xFF};
    image.Write(body, 3);
    // Stale values in the size and checksum fields do not count.
    const uint8_t junk[8] = {9, 9, 9, 9, 7, 7, 7, 7};
    // Writing 8 bytes from 40 leaves the position at 48. The save must still give all 51 bytes, so
    // it can't depend on where the image stands.
    image.SetPosition(40);
    image.Write(junk, 8);
    TMemoryStream out;
    ASSERT_EQ(SaveWithCheckSum(&image, &out), 51u);
    const std::vector<uint8_t> file = StreamBytes(out);
    ASSERT_EQ(file.size(), 51u);
    // The sum is 688, or 0x02B0, so byte 44 is B0 and byte 45 is 02. The file size counts towards
    // it; the checksum field doesn't.
    const uint32_t sum = 'A' + 'B' + 200 + 48 + 51 + 1 + 2 + 255;
    EXPECT_EQ(file[40], 51);
    EXPECT_EQ(file[41] | file[42] | file[43], 0);
    EXPECT_EQ(file[44], sum & 0xFF);
    EXPECT_EQ(file[45], (sum >> 8) & 0xFF);
    EXPECT_EQ(file[46] | file[47], 0);
    // The same sum comes out although the checksum field is now filled, which is what lets a
    // reader verify a finished file.
    EXPECT_EQ(FileImageCheckSum(file.data(), file.size()), sum);
    // Re-saving the finished file gives the same bytes.
    TMemoryStream again;
    again.Write(file.data(), static_cast<int>(file.size()));
    TMemoryStream out2;
    ASSERT_EQ(SaveWithCheckSum(&again, &out2), 51u);
    EXPECT_EQ(StreamBytes(out2), file);
}

TEST(FileHead, ChecksumWrapsModulo32Bits) {
    std::vector<uint8_t> data(48, 0);
    // 17000000 * 255 is 4335000000; less 2^32 that leaves 40032704. The 48 head bytes are zero and
    // add nothing.
    data.resize(48 + 17000000, 0xFF); // 17e6 * 255 > 2^32
    uint64_t wide = 0;
    for (size_t i = 48; i < data.size(); ++i)
        wide += data[i];
    EXPECT_EQ(FileImageCheckSum(data.data(), data.size()), static_cast<uint32_t>(wide));
}

// Three bytes can't hold a head, so nothing is written. A null destination also gives 0.
TEST(FileHead, SaveRefusesShortImageAndFailedDestination) {
    TMemoryStream shortImage;
    shortImage.Write("abc", 3);
    TMemoryStream out;
    EXPECT_EQ(SaveWithCheckSum(&shortImage, &out), 0u);
    EXPECT_EQ(out.Size(), 0);
    TMemoryStream image;
    WriteBinaryFileHead(&image, "AB");
    EXPECT_EQ(SaveWithCheckSum(&image, nullptr), 0u);
}

TEST(FileHead, HeadOnlyFilePasses) {
    const std::vector<uint8_t> file = MakeFile(PageFileTypeText, 200, {});
    EXPECT_EQ(CheckFileHead(file.data(), file.size(), PageFileTypeText, 100, 200),
              HeadTestResult::Passed);
}

// The stored text may go on after the expected one, as with ".12345" here. The last two numbers
// passed to the check are the lowest and highest version accepted.
TEST(FileHead, MagicIsAPrefix) {
    const std::vector<uint8_t> file = MakeFile(PageFileTypeText + ".12345", 200, {7});
    EXPECT_EQ(CheckFileHead(file.data(), file.size(), PageFileTypeText, 100, 200),
              HeadTestResult::Passed);
    EXPECT_EQ(CheckFileHead(file.data(), file.size(), DeviceFileTypeText, 100, 200),
              HeadTestResult::WrongType);
}

// Changing one byte always changes the byte sum, and a flip in the checksum field breaks the
// stored value instead. In the version, 200 ^ 0x01 gives 201 and 200 ^ 0x80 gives 72, both outside
// 100 to 200; so below offset 34 the test asks for a refusal of either kind.
TEST(FileHead, AnyFlippedByteIsRefusedAsDamaged) {
    const std::vector<uint8_t> file = MakeFile(PageFileTypeText, 200, {1, 2, 3, 4, 5, 6, 7, 8});
    for (size_t i = 0; i < file.size(); ++i) {
        for (uint8_t flip : {0x01, 0x80}) {
            std::vector<uint8_t> bad = file;
            bad[i] ^= flip;
            const HeadTestResult r =
                CheckFileHead(bad.data(), bad.size(), PageFileTypeText, 100, 200);
            EXPECT_NE(r, HeadTestResult::Passed) << "byte " << i;
            // Flips inside the magic or the version change the type test instead.
            if (i >= 34) {
                EXPECT_EQ(r, HeadTestResult::Damaged) << "byte " << i;
            }
        }
    }
}

TEST(FileHead, SizeFieldsAndShortFilesAreDamaged) {
    std::vector<uint8_t> file = MakeFile(PageFileTypeText, 200, {1, 2, 3});
    // Size field -1.
    std::vector<uint8_t> bad = file;
    std::memset(bad.data() + 40, 0xFF, 4);
    EXPECT_EQ(CheckFileHead(bad.data(), bad.size(), PageFileTypeText, 100, 200),
              HeadTestResult::Damaged);
    // Size field one byte small, checksum adjusted to match.
    bad = file;
    // The field goes from 51 to 50. With the checksum recomputed, the comparison with the real
    // length is the one test left to fail.
    bad[40] -= 1;
    const uint32_t sum = FileImageCheckSum(bad.data(), bad.size());
    std::memcpy(bad.data() + 44, &sum, 4);
    EXPECT_EQ(CheckFileHead(bad.data(), bad.size(), PageFileTypeText, 100, 200),
              HeadTestResult::Damaged);
    // A 47-byte file, and an empty one.
    std::vector<uint8_t> head = MakeFile(PageFileTypeText, 200, {});
    // One byte short of a head, although the buffer behind the pointer is complete.
    EXPECT_EQ(CheckFileHead(head.data(), 47, PageFileTypeText, 100, 200), HeadTestResult::Damaged);
    EXPECT_EQ(CheckFileHead(nullptr, 0, PageFileTypeText, 100, 200), HeadTestResult::Damaged);
}

TEST(FileHead, RefusalMessages) {
    ScriptedDialogs dialogs;
    // The file is intact and one version too new, so the type message must appear. It carries the
    // text and version from the file but, unlike the damage message, not the caller's name.
    std::vector<uint8_t> file = MakeFile(PageFileTypeText, 201, {});
    EXPECT_EQ(TestFileHead(file.data(), file.size(), PageFileTypeText, 100, 200, "X::Read"),
              HeadTestResult::WrongType);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(
        dialogs.MessageBoxes()[0].Text.str(),
        AnsiString("由于文件类型或者版本不对，不能打开该文件：XPG_160x240MonoCV100 - 201").str());
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption.str(), std::string("System Warning"));
    dialogs.Clear();

    file = MakeFile(PageFileTypeText, 150, {5});
    // The last body byte turns from 5 into 4, so the sum no longer matches.
    file.back() ^= 1;
    EXPECT_EQ(TestFileHead(file.data(), file.size(), PageFileTypeText, 100, 200, "X::Read"),
              HeadTestResult::Damaged);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(
        dialogs.MessageBoxes()[0].Text.str(),
        AnsiString("由于文件被损坏，不能打开该文件：XPG_160x240MonoCV100 - 150\r\nX::Read").str());
    dialogs.Clear();

    file = MakeFile(PageFileTypeText, 150, {5});
    EXPECT_EQ(TestFileHead(file.data(), file.size(), PageFileTypeText, 100, 200, "X::Read"),
              HeadTestResult::Passed);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

struct ProjectHeadCase {
    const char* text;
    uint16_t version;
    uint16_t model; // 0: refused
};

void PrintTo(const ProjectHeadCase& c, std::ostream* os) {
    *os << c.text << " v" << c.version;
}

class ProjectHeadTest : public ::testing::TestWithParam<ProjectHeadCase> {};

// The head makes the full trip through MakeFile and ParseFileHead, so the model is derived from
// stored bytes.
TEST_P(ProjectHeadTest, AcceptsOrRefuses) {
    const ProjectHeadCase& c = GetParam();
    const std::vector<uint8_t> file = MakeFile(c.text, c.version, {1});
    EXPECT_EQ(ProjectModelOfHead(ParseFileHead(file.data(), file.size())), c.model);
}

// Versions 100 and 200 are both inside the range, 99 and 201 outside. The text must match in full:
// one character less, a page file's text or an empty text gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ProjectHeadTest,
    ::testing::Values(ProjectHeadCase{"KQ_Project_160x240_MonoColorV100", 100, 13},
                      ProjectHeadCase{"KQ_Project_160x240_MonoColorV100", 150, 13},
                      ProjectHeadCase{"KQ_Project_160x240_MonoColorV100", 200, 13},
                      ProjectHeadCase{"KQ_Project_160x240_MonoColorV100", 99, 0},
                      ProjectHeadCase{"KQ_Project_160x240_MonoColorV100", 201, 0},
                      ProjectHeadCase{"KQ_Project_240x320_4096ColorV100", 100, 14},
                      ProjectHeadCase{"KQ_Project_240x320_4096ColorV100", 200, 14},
                      ProjectHeadCase{"KQ_Project_240x320_4096ColorV100", 201, 0},
                      ProjectHeadCase{"KQ_Project_240x320_4096ColorV100", 0, 0},
                      ProjectHeadCase{"KQ_Project_800x480_64K_ColorV100", 150, 15},
                      ProjectHeadCase{"KQ_Project_800x480_64K_ColorV100", 200, 15},
                      ProjectHeadCase{"KQ_Project_800x480_64K_ColorV100", 201, 0},
                      ProjectHeadCase{"KQ_Project_800x480_64K_ColorV10", 200, 0},
                      ProjectHeadCase{"XPG_160x240MonoCV100", 200, 0},
                      ProjectHeadCase{"", 200, 0}));

TEST(FileHead, ProjectTypeTexts) {
    // Each text fills the head's field exactly, so no padding follows it.
    for (const AnsiString& t : ProjectTypeTexts)
        EXPECT_EQ(t.Length(), 32);
    EXPECT_EQ(ProjectTypeText(4).str(), ProjectTypeTexts[0].str());
    // 0 falls back to the first text, the same as 4.
    EXPECT_EQ(ProjectTypeText(0).str(), ProjectTypeTexts[0].str());
    EXPECT_EQ(ProjectTypeText(5).str(), ProjectTypeTexts[1].str());
    EXPECT_EQ(ProjectTypeText(6).str(), ProjectTypeTexts[2].str());
}

} // namespace
