/*
 * Saves and loads macro code files through the main window and checks the exact bytes, messages
 * and dialogs. An image is a 48-byte head followed by the rows; rows of kind 4, the links, are
 * left out. Tests build images by hand or with BuildMacroCodeImage, alter single bytes and seal
 * them again, so that just one check can refuse them. Dialog answers must be queued before the
 * call that shows the dialog. The last tests run the same save and load from the code-list grid.
 */
#include "Baseset.h"
#include "Gbk.h"
#include "Grids.h"
#include "MacroCodeFile.h"
#include "ShellFixture.h"
#include "ShellHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// The texts the program is expected to show. Where a message ends in a value, the test adds it:
// kTooMany is followed by the total number of rows, such as 256.
const char* const kOverwrite = "文件已存在,按'Y'覆盖,按'N'取消 !";
const char* const kMissing = "文件不存在 !";
const char* const kWrongType = "由于文件类型或者版本不对，不能打开该文件：";
const char* const kDamaged = "由于文件被损坏，不能打开该文件：";
const char* const kDamagedTail = "\r\nProjectObjectBaseClassV0100::ReadForBinaryFile";
const char* const kTooMany = "超出可定义的最多的控制码，";
const char* const kFilter = "Macro code file (*.MCF)|*.MCF";

// Builds a string from byte values and keeps zero bytes, which a string literal would end at.
Bytes Hex(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes)
        out.push_back(static_cast<char>(b));
    return out;
}

// Gives the fixed 32-byte type field of the head: the text, filled up with zero bytes.
Bytes TypeText(const char* text) {
    Bytes out(text);
    out.resize(32, '\0');
    return out;
}

EditCtlCode Row(uint8_t kind, const char* name, const char* code) {
    EditCtlCode row;
    row.kind = kind;
    row.name = name;
    row.code = code;
    return row;
}

// Puts the file size and byte sum of an image as the save does.
void Seal(Bytes& image) {
    // The image must have its full 48-byte head, as bytes 40 to 47 are written without a check.
    // Both numbers are stored with the low byte first.
    const uint32_t size = static_cast<uint32_t>(image.size());
    for (int i = 0; i < 4; ++i) {
        image[40 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        // The sum field is zeroed before the bytes are added up, so it does not count itself. The
        // size field is already filled in and does count.
        image[44 + i] = 0;
    }
    uint32_t sum = 0;
    // The bytes are taken as unsigned. As signed characters, values from 0x80 on would lower the
    // sum.
    for (unsigned char c : image)
        sum += c;
    for (int i = 0; i < 4; ++i)
        image[44 + i] = static_cast<char>((sum >> (8 * i)) & 0xFF);
}

// A file of n kind-0 rows named "r<i>" with code "0A".
Bytes RowsImage(int n) {
    std::vector<EditCtlCode> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(Row(0, ("r" + std::to_string(i)).c_str(), "0A"));
    return BuildMacroCodeImage(static_cast<uint16_t>(rows.size()), rows.data());
}

} // namespace

// Every test works in a temporary folder of its own, which is removed together with the fixture.
class MacroCodeFileTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }
    AnsiString Path(const QString& name) const {
        return vcl::FromNativePath((dir_.path() + "/" + name).toStdString());
    }
    // A file that cannot be opened gives a marker text instead of an empty string, so a missing
    // file is not mistaken for an empty one.
    Bytes ReadBytes(const QString& name) const {
        QFile f(dir_.path() + "/" + name);
        if (!f.open(QIODevice::ReadOnly))
            return "<unreadable>";
        QByteArray data = f.readAll();
        return Bytes(data.constData(), static_cast<size_t>(data.size()));
    }
    void WriteBytes(const QString& name, const Bytes& bytes) {
        QFile f(dir_.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }
    // Hidden and system files are listed as well, so a temporary file left behind by a save would
    // show up.
    QStringList Files() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // The answer is queued first, because the save asks for the file name while it runs.
    void Save(const QString& name, const std::vector<EditCtlCode>& rows) {
        dialogs.AnswerFileDialog(Path(name));
        MainForm->SaveMacroCodeFile(static_cast<uint16_t>(rows.size()), rows.data());
    }
    // Loads a file into a 256-row buffer whose rows are marked first.
    bool Load(const QString& name, uint16_t present, uint16_t& count,
              std::vector<EditCtlCode>& buffer) {
        buffer.assign(256, Row(99, "untouched", "FF"));
        // The count is marked too. Whatever value the caller's variable had is overwritten, so
        // 7777 afterwards means the load did not set it.
        count = 7777;
        dialogs.AnswerFileDialog(Path(name));
        return MainForm->LoadMacroCodeFile(present, count, buffer.data());
    }
    // The one message box shown, its caption and buttons checked.
    AnsiString OnlyMessage(int flags = MB_OK) {
        EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);
        // The failed count is already reported above. This return keeps the code below from
        // reading a box that does not exist.
        if (dialogs.MessageBoxes().size() != 1)
            return "";
        const RecordedMessageBox& box = dialogs.MessageBoxes()[0];
        EXPECT_EQ(box.Caption, kWarningCaption);
        EXPECT_EQ(box.Flags, flags);
        return box.Text;
    }
    // A load of the image that must be refused with the message, the buffer untouched.
    void ExpectRefused(const Bytes& image, const AnsiString& message, uint16_t present = 0) {
        // The recorded dialogs are cleared first, so several refusals can be checked in one test,
        // each with exactly one message.
        WriteBytes("bad.MCF", image);
        dialogs.Clear();
        uint16_t count = 0;
        std::vector<EditCtlCode> buffer;
        EXPECT_FALSE(Load("bad.MCF", present, count, buffer));
        EXPECT_EQ(count, 7777);
        EXPECT_EQ(buffer[0].kind, 99);
        EXPECT_EQ(buffer[0].name, "untouched");
        EXPECT_EQ(OnlyMessage(), message);
    }

    QTemporaryDir dir_;
};

// The bare head is 48 bytes: 32 of type text, version 200 (0xC8), row count 0, the value 48, file
// size 48 (0x30) and byte sum 0x095C. A list of links alone gives the same bytes, and no message
// is shown.
TEST_F(MacroCodeFileTest, NoRowsOrOnlyLinksGiveTheBareHead) {
    const Bytes expected = TypeText("CodeMacro_160x240MonoCV100") +
                           Hex({0xC8, 0, 0, 0, 0x30, 0, 0, 0, 0x30, 0, 0, 0, 0x5C, 0x09, 0, 0});
    Save("none", {});
    EXPECT_EQ(ReadBytes("none.MCF"), expected);
    Save("links", {Row(4, "", "<Key 0x00000012>"), Row(4, "", "<Key 0x00000013>")});
    EXPECT_EQ(ReadBytes("links.MCF"), expected);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    ASSERT_EQ(dialogs.FileDialogs().size(), 2u);
    EXPECT_TRUE(dialogs.FileDialogs()[0].Save);
    EXPECT_EQ(dialogs.FileDialogs()[0].Filter, kFilter);

    uint16_t count = 0;
    std::vector<EditCtlCode> buffer;
    EXPECT_TRUE(Load("none.MCF", 0, count, buffer));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(buffer[0].kind, 99);
    EXPECT_FALSE(dialogs.FileDialogs().back().Save);
    EXPECT_EQ(dialogs.FileDialogs().back().Filter, kFilter);
}

TEST_F(MacroCodeFileTest, OneRowIsWrittenByteForByte) {
    // The row takes 10 bytes: one for the kind, two for the name's length, three for the name, two
    // for the code's length and two for the code. That makes 48 + 10 = 58 bytes, stored as 0x3A,
    // while the 0x30 before it stays.
    Save("one", {Row(0, "abc", "01")});
    const Bytes expected = TypeText("CodeMacro_160x240MonoCV100") +
                           Hex({0xC8, 0, 0x01, 0, 0x30, 0, 0, 0, 0x3A, 0, 0, 0, 0xF3, 0x0A, 0, 0}) +
                           Hex({0x00, 0x03, 0x00, 'a', 'b', 'c', 0x02, 0x00, '0', '1'});
    EXPECT_EQ(ReadBytes("one.MCF"), expected);
    // Only the file itself: the temporary file is gone.
    EXPECT_EQ(Files(), QStringList{"one.MCF"});
}

TEST_F(MacroCodeFileTest, LinksAreLeftOutAndTheRestReadBackInOrder) {
    // The link stands in the middle, so the row after it has to move up: the third row given comes
    // back as the second.
    Save("three", {Row(0, "电视开", "A1B2"), Row(4, "", "<Key 0x00000012>"), Row(3, "", "05 00 ")});
    const Bytes file = ReadBytes("three.MCF");
    // The row count is at offset 34 and counts the stored rows, not the ones passed in.
    EXPECT_EQ(file.substr(34, 2), Hex({2, 0}));
    uint16_t count = 0;
    std::vector<EditCtlCode> buffer;
    ASSERT_TRUE(Load("three.MCF", 0, count, buffer));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(buffer[0].kind, 0);
    EXPECT_EQ(buffer[0].name, "电视开");
    EXPECT_EQ(buffer[0].code, "A1B2");
    EXPECT_EQ(buffer[1].kind, 3);
    EXPECT_EQ(buffer[1].name, "");
    EXPECT_EQ(buffer[1].code, "05 00 ");
    EXPECT_EQ(buffer[2].kind, 99);
}

TEST_F(MacroCodeFileTest, WriteReadWriteGivesTheSameFile) {
    std::vector<EditCtlCode> rows = {Row(0, "开机", "0102030405"), Row(1, "学习码", "00A004FF"),
                                     Row(2, "灯", "02040500"),     Row(3, "", "0A 00 "),
                                     Row(5, "OBRU", "0000006D"),   Row(9, "", "")};
    // Lengths above 255 need both bytes of the length field: 300 is stored as 0x2C, 0x01.
    rows.push_back(Row(7, std::string(300, 'n').c_str(), std::string(1000, 'C').c_str()));
    Save("first", rows);
    uint16_t count = 0;
    std::vector<EditCtlCode> buffer;
    ASSERT_TRUE(Load("first.MCF", 0, count, buffer));
    ASSERT_EQ(count, rows.size());
    // Only the loaded rows are kept. The marked rows behind them would otherwise be saved as well.
    buffer.resize(count);
    Save("second", buffer);
    EXPECT_EQ(ReadBytes("second.MCF"), ReadBytes("first.MCF"));
    EXPECT_EQ(ReadBytes("first.MCF").substr(34, 2), Hex({7, 0}));
    EXPECT_EQ(buffer[6].name.Length(), 300);
    EXPECT_EQ(buffer[6].code.Length(), 1000);
}

TEST_F(MacroCodeFileTest, Versions100And200LoadOthersAndOtherTypesAreRefused) {
    Bytes image = BuildMacroCodeImage(1, std::vector<EditCtlCode>{Row(0, "abc", "01")}.data());
    for (int version : {100, 200}) {
        image[32] = static_cast<char>(version);
        // The image is sealed again after each change of the version, so that its sum is right and
        // only the version can decide.
        Seal(image);
        WriteBytes("v.MCF", image);
        dialogs.Clear();
        uint16_t count = 0;
        std::vector<EditCtlCode> buffer;
        EXPECT_TRUE(Load("v.MCF", 0, count, buffer)) << version;
        EXPECT_EQ(count, 1);
        EXPECT_EQ(buffer[0].name, "abc");
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
    }
    // 300 is 0x012C, so the version needs its second byte here: 0x2C and then 0x01.
    image[32] = static_cast<char>(300 & 0xFF);
    image[33] = static_cast<char>(300 >> 8);
    Seal(image);
    ExpectRefused(image, AnsiString(kWrongType) + "CodeMacro_160x240MonoCV100 - 300");

    // A correct head of another file type. The eight zero bytes leave room for the size and sum
    // that Seal fills in.
    Bytes page =
        TypeText("XPG_160x240MonoCV100") + Hex({0xC8, 0, 0, 0, 0x30, 0, 0, 0}) + Bytes(8, '\0');
    Seal(page);
    ExpectRefused(page, AnsiString(kWrongType) + "XPG_160x240MonoCV100 - 200");
}

TEST_F(MacroCodeFileTest, DamagedFilesAreRefused) {
    const Bytes good = BuildMacroCodeImage(
        2, std::vector<EditCtlCode>{Row(0, "abc", "01"), Row(1, "de", "FF00")}.data());
    const AnsiString damaged =
        AnsiString(kDamaged) + "CodeMacro_160x240MonoCV100 - 200" + kDamagedTail;

    Bytes changed = good;
    // Offset 52 is the second letter of the first name, so "abc" becomes "acc": the size still
    // fits and the sum is one too low. The added zero byte is the opposite case, where the sum
    // still fits and the size does not.
    changed[52] = static_cast<char>(changed[52] + 1);
    Bytes appended = good + Bytes(1, '\0');
    // A row length past the end, with size and sum matching the bytes.
    Bytes pastEnd = good;
    // The first name now claims 240 bytes from offset 51 on, in a file of 69 bytes.
    pastEnd[49] = static_cast<char>(0xF0);
    Seal(pastEnd);
    // More rows announced than the file holds.
    Bytes moreRows = good;
    moreRows[34] = 3;
    Seal(moreRows);
    for (const Bytes& image : {changed, appended, pastEnd, moreRows})
        ExpectRefused(image, damaged);

    // One byte short of a full head. The type and version are still complete, so the message can
    // show both. With 20 bytes the type text is cut and the version is shown as 0.
    ExpectRefused(good.substr(0, 47), damaged);
    ExpectRefused(good.substr(0, 20),
                  AnsiString(kDamaged) + good.substr(0, 20) + " - 0" + kDamagedTail);
    ExpectRefused(Bytes(), AnsiString(kDamaged) + " - 0" + kDamagedTail);
}

// The rows already present count towards the limit: 200 + 55 = 255 is accepted and 200 + 56 = 256
// is refused, with the total in the message.
TEST_F(MacroCodeFileTest, ALoadMayBringTheListTo255Rows) {
    WriteBytes("r55.MCF", RowsImage(55));
    WriteBytes("r56.MCF", RowsImage(56));
    uint16_t count = 0;
    std::vector<EditCtlCode> buffer;
    ASSERT_TRUE(Load("r55.MCF", 200, count, buffer));
    EXPECT_EQ(count, 55);
    EXPECT_EQ(buffer[54].name, "r54");
    EXPECT_EQ(buffer[55].kind, 99);
    // The refused load leaves the buffer as it was. In the check after it, 65535 + 1 would wrap to
    // 0 in 16 bits and wrongly pass the limit.
    ExpectRefused(RowsImage(56), AnsiString(kTooMany) + "256", 200);
    // The sum is not taken in 16 bits.
    ExpectRefused(RowsImage(1), AnsiString(kTooMany) + "65536", 65535);
}

TEST_F(MacroCodeFileTest, MoreThan255StorableRowsAreNotSaved) {
    std::vector<EditCtlCode> rows;
    for (int i = 0; i < 256; ++i)
        rows.push_back(Row(0, "x", "01"));
    // Refused before any file dialog is shown.
    MainForm->SaveMacroCodeFile(static_cast<uint16_t>(rows.size()), rows.data());
    EXPECT_EQ(OnlyMessage(), AnsiString(kTooMany) + "256");
    EXPECT_TRUE(dialogs.FileDialogs().empty());
    EXPECT_TRUE(Files().isEmpty());

    // Links do not count: 255 codes and a link save.
    dialogs.Clear();
    // Exchanging one code for a link leaves 255 rows to store, although 256 are still passed in.
    rows[100] = Row(4, "", "<Key 0x00000012>");
    Save("full", rows);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    const Bytes file = ReadBytes("full.MCF");
    EXPECT_EQ(file.substr(34, 2), Hex({0xFF, 0}));
    uint16_t count = 0;
    std::vector<EditCtlCode> buffer;
    EXPECT_TRUE(Load("full.MCF", 0, count, buffer));
    EXPECT_EQ(count, 255);
}

TEST_F(MacroCodeFileTest, TheExtensionReplacesTheLastDotOfTheFileNameOnly) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("f.d"));
    struct Case {
        QString chosen;
        QString written;
    } cases[] = {{"plain", "plain.MCF"},
                 {"codes.txt", "codes.MCF"},
                 {"a.b.c", "a.b.MCF"},
                 {"f.d/inner", "f.d/inner.MCF"}};
    for (const Case& c : cases) {
        Save(c.chosen, {Row(0, "abc", "01")});
        // 58 bytes is the size of a file with this one row. A file missing under the expected name
        // would give the 12 characters of the marker text.
        EXPECT_EQ(ReadBytes(c.written).size(), 58u) << c.chosen.toStdString();
    }
    // Nothing is written beside the folder whose name holds the dot.
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + "/f.MCF"));
}

TEST_F(MacroCodeFileTest, AnExistingFileIsReplacedOnlyOnYes) {
    WriteBytes("old.MCF", "old content");
    // The question about overwriting comes up during the save, so its answer is queued before it.
    dialogs.AnswerMessageBox(IDNO);
    Save("old.MCF", {Row(0, "abc", "01")});
    EXPECT_EQ(OnlyMessage(MB_YESNO), kOverwrite);
    EXPECT_EQ(ReadBytes("old.MCF"), "old content");

    dialogs.Clear();
    dialogs.AnswerMessageBox(IDYES);
    Save("old.MCF", {Row(0, "abc", "01")});
    EXPECT_EQ(OnlyMessage(MB_YESNO), kOverwrite);
    EXPECT_EQ(ReadBytes("old.MCF").size(), 58u);
    EXPECT_EQ(Files(), QStringList{"old.MCF"});
}

// Lists at the edges: no row; and the most rows a file takes, of every stored kind,
// with empty and the longest texts. Saved, loaded and saved again they give the same
// rows and the same bytes.
TEST_F(MacroCodeFileTest, EdgeListsRoundTrip) {
    // 65535 is the largest length a 16-bit field can hold.
    const std::string longest(65535, 'F');
    for (const int n : {0, MaxMacroCodeRows}) {
        std::vector<EditCtlCode> rows;
        for (int i = 0; i < n; ++i) {
            // Steps over kind 4: remainders 0 to 3 stay as they are and 4 to 8 become 5 to 9, so i
            // = 4 gives kind 5.
            const uint8_t kind = static_cast<uint8_t>(i % 9 < 4 ? i % 9 : i % 9 + 1); // no links
            // The first row has the longest name and the second the longest code. Later names are
            // empty on odd rows, and codes are empty on rows divisible by three, so row 3 has
            // neither.
            rows.push_back(Row(kind,
                               i == 0  ? longest.c_str()
                               : i % 2 ? ""
                                       : "名",
                               i == 1  ? longest.c_str()
                               : i % 3 ? "0A"
                                       : ""));
        }
        const QString name = "edge" + QString::number(n);
        dialogs.Clear();
        Save(name, rows);
        const Bytes first = ReadBytes(name + ".MCF");
        uint16_t count = 0;
        std::vector<EditCtlCode> buffer;
        ASSERT_TRUE(Load(name + ".MCF", 0, count, buffer));
        ASSERT_EQ(count, n);
        buffer.resize(count);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(buffer[i].kind, rows[i].kind) << i;
            EXPECT_EQ(buffer[i].name, rows[i].name) << i;
            EXPECT_EQ(buffer[i].code, rows[i].code) << i;
        }
        Save(name + "again", buffer);
        // Compared inside EXPECT_TRUE, so a failure does not print images of more than 130000
        // bytes.
        EXPECT_TRUE(ReadBytes(name + "again.MCF") == first);
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
    }
}

// Texts longer than the 16-bit lengths can tell are refused before the file dialog;
// links are not stored, so their texts do not count. 65535 bytes still fit.
TEST_F(MacroCodeFileTest, TextsLongerThanTheLengthsHoldAreNotSaved) {
    const std::string longest(65535, 'A');
    // 70000 does not fit in 16 bits: cut to them it would be 4464, and the file would announce far
    // less text than it holds.
    const std::string over(70000, 'B');
    // The message names the row by its name, or by its number counted from 1 when the name is
    // empty. In the first case the second row is the one too long, so its name is shown.
    struct Case {
        std::vector<EditCtlCode> rows;
        std::string message; // empty: saved
    } cases[] = {
        {{Row(0, "短", "01"), Row(1, "长码", over.c_str())}, "数据太长，不能保存：长码"},
        {{Row(0, "", over.c_str())}, "数据太长，不能保存：1"},
        // The name is shown with its first 32 bytes.
        {{Row(0, over.c_str(), "01")}, "数据太长，不能保存：" + std::string(32, 'B')},
        {{Row(4, "链接", over.c_str()), Row(0, longest.c_str(), longest.c_str())}, ""},
    };
    for (const Case& c : cases) {
        dialogs.Clear();
        QFile::remove(dir_.path() + "/long.MCF");
        if (!c.message.empty()) {
            MainForm->SaveMacroCodeFile(static_cast<uint16_t>(c.rows.size()), c.rows.data());
            EXPECT_EQ(OnlyMessage(), AnsiString(c.message));
            EXPECT_TRUE(dialogs.FileDialogs().empty());
            EXPECT_TRUE(Files().isEmpty());
            // The image builder refuses such rows as well and returns an empty string, so the
            // limit does not depend on the window's check.
            EXPECT_EQ(BuildMacroCodeImage(static_cast<uint16_t>(c.rows.size()), c.rows.data()), "");
            continue;
        }
        Save("long", c.rows);
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        uint16_t count = 0;
        std::vector<EditCtlCode> buffer;
        ASSERT_TRUE(Load("long.MCF", 0, count, buffer));
        ASSERT_EQ(count, 1);
        EXPECT_EQ(buffer[0].name.str(), longest);
        EXPECT_EQ(buffer[0].code.str(), longest);
    }
}

TEST_F(MacroCodeFileTest, AFailedWriteKeepsNothingAndSaysSo) {
    // The target's folder does not exist: no file can be made beside it.
    Save("gone/x", {Row(0, "abc", "01")});
    // The message gives the full path with the extension already added, followed by the reason.
    EXPECT_EQ(OnlyMessage(), "文件写操作错误，请检查存储介质的正确性\r\n文件：" +
                                 Path("gone/x.MCF") + "\r\n原因：文件夹不存在");
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(MacroCodeFileTest, CancelledDialogsAndMissingFilesChangeNothing) {
    dialogs.CancelFileDialog();
    MainForm->SaveMacroCodeFile(1, std::vector<EditCtlCode>{Row(0, "abc", "01")}.data());
    EXPECT_TRUE(Files().isEmpty());

    // This buffer is marked by hand, since the cancelled load below calls the main window directly
    // and not through Load.
    std::vector<EditCtlCode> buffer(256, Row(99, "untouched", "FF"));
    uint16_t count = 7777;
    dialogs.CancelFileDialog();
    EXPECT_FALSE(MainForm->LoadMacroCodeFile(0, count, buffer.data()));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());

    EXPECT_FALSE(Load("absent.MCF", 0, count, buffer));
    EXPECT_EQ(count, 7777);
    EXPECT_EQ(buffer[0].kind, 99);
    // The message about a missing file has OK and Cancel, unlike the other load messages with
    // their single OK button.
    EXPECT_EQ(OnlyMessage(MB_OKCANCEL), kMissing);
}

// The open-macro and save-macro commands of the code-list grid.
class MacroCommandsTest : public MacroCodeFileTest {
protected:
    void SetUp() override {
        MacroCodeFileTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetClientWidth(400);
        form->SetClientHeight(300);
        grid = new TStringGrid(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(0, 0, 380, 280);
        grid->SetColCount(3);
        // Row 0 is the heading, so grid row r belongs to rows[r - 1]. An empty list still has one
        // blank row, which the first code added fills, so after 200 codes the grid has 201 rows.
        grid->SetRowCount(2);
        // Allocated in full at the start, because the helper is given only the pointer and cannot
        // enlarge the vector when it adds rows.
        rows.resize(CodeRowsAllocated);
    }
    void Add(const EditCtlCode& row) { helper.AddRow(grid, rows.data(), row); }
    // Joins each row's stored name with the text in the grid's second column, so a difference
    // between the two shows in one comparison.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int r = 1; r < grid->RowCount(); ++r)
            names.push_back(rows[r - 1].name.str() + "|" + grid->Cells(1, r).str());
        return names;
    }

    // The form is created without an owner, so this pointer alone deletes it, and the grid goes
    // with it.
    std::unique_ptr<TForm> form;
    TStringGrid* grid = nullptr;
    TBaseSet helper;
    std::vector<EditCtlCode> rows;
};

TEST_F(MacroCommandsTest, SaveMacroWritesTheGridRowsAndNothingWhenEmpty) {
    helper.SaveMacroFile(grid, rows.data());
    EXPECT_TRUE(dialogs.FileDialogs().empty());

    Add(Row(0, "abc", "01"));
    Add(Row(4, "", "<Key 0x00000012>"));
    dialogs.AnswerFileDialog(Path("grid"));
    helper.SaveMacroFile(grid, rows.data());
    // Building from the first row alone gives the same file, since the second one is a link.
    EXPECT_EQ(ReadBytes("grid.MCF"), BuildMacroCodeImage(1, rows.data()));
    EXPECT_EQ(ReadBytes("grid.MCF").size(), 58u);
}

TEST_F(MacroCommandsTest, OpenMacroAppendsTheFileRowsAfterTheLast) {
    // Of the four rows only two arrive in the grid: the link is left out, and so is the row of
    // kind 10.
    WriteBytes("in.MCF", BuildMacroCodeImage(
                             4, std::vector<EditCtlCode>{Row(1, "one", "00A004FF"),
                                                         Row(4, "link", "<Key 0x00000012>"),
                                                         Row(10, "ten", "01"), Row(3, "", "05 00 ")}
                                    .data()));
    // Into the empty list: the file's rows from the first row on.
    dialogs.AnswerFileDialog(Path("in.MCF"));
    helper.OpenMacroFile(grid, rows.data());
    EXPECT_EQ(helper.Modified, 1);
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(rows[0].name, "one");
    EXPECT_EQ(rows[1].kind, 3);
    EXPECT_EQ(grid->Cells(0, 1), "红外码");
    EXPECT_EQ(grid->Cells(0, 2), "延迟时间");

    // After rows present: appended after the last.
    grid->SetRow(1);
    dialogs.AnswerFileDialog(Path("in.MCF"));
    helper.OpenMacroFile(grid, rows.data());
    ASSERT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(Names(), (std::vector<std::string>{"one|one", "|", "one|one", "|"}));
}

TEST_F(MacroCommandsTest, ARefusedOpenLeavesTheGrid) {
    for (int i = 0; i < 200; ++i)
        Add(Row(0, ("k" + std::to_string(i)).c_str(), "01"));
    ASSERT_EQ(grid->RowCount(), 201);
    // Reset after the rows were added, so the check below sees only what the refused load does.
    helper.Modified = 0;
    WriteBytes("r56.MCF", RowsImage(56));
    dialogs.AnswerFileDialog(Path("r56.MCF"));
    helper.OpenMacroFile(grid, rows.data());
    EXPECT_EQ(OnlyMessage(), AnsiString(kTooMany) + "256");
    EXPECT_EQ(grid->RowCount(), 201);
    EXPECT_EQ(helper.Modified, 0);

    dialogs.Clear();
    WriteBytes("r55.MCF", RowsImage(55));
    dialogs.AnswerFileDialog(Path("r55.MCF"));
    helper.OpenMacroFile(grid, rows.data());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    // 200 + 55 rows and the heading make 256. The last code is rows[254], shown in grid row 255.
    EXPECT_EQ(grid->RowCount(), 256);
    EXPECT_EQ(rows[254].name, "r54");
    EXPECT_EQ(grid->Cells(1, 255), "r54");
}
