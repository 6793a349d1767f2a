/*
 * Drives the macro project's save, save-as, open and delete-key commands through the main window
 * and compares the files on disk byte for byte. The fixture's scripted dialogs must be given their
 * answers before a click, because the command uses them up while it runs. Expected files are put
 * together by hand from Header and Record; Finish comes last, since size and checksum cover all
 * the bytes before it. Opening a file adds a project and makes it the current one, so M() after an
 * open describes what was read, not what was saved. Tests that open damaged files or force failing
 * writes check that the model and the old file stay as they were.
 */
#include "CodeText.h"
#include "IrHexText.h"
#include "MacroFixture.h"

namespace macro_file_test {
using namespace macrotest;

namespace {
// An IR slot text of one E0 code whose bytes count up from 0xE0.
AnsiString IrSlot() {
    // A slot is 614 groups of three characters, 1842 in all: 230 code bytes, then FF as fill.
    uint8_t code[230];
    // The cast wraps at 256: i = 31 gives FF, i = 32 gives 00, and the last byte, i = 229, is C5.
    for (int i = 0; i < 230; ++i)
        code[i] = static_cast<uint8_t>(0xE0 + i);
    AnsiString text;
    for (int i = 0; i < 614; ++i)
        text += i < 230 ? IntToHex(code[i], 2) + " " : AnsiString("FF ");
    return text;
}
} // namespace

using MacroFileTest = MacroFixture;

// Compares a whole saved file with one built by hand, so a moved field, a changed fill byte or a
// wrong checksum shows up. The second key's name holds a line break, which must reach the file
// unchanged.
TEST_F(MacroFileTest, AGoldenVersion5File) {
    NewProjectWithKeys({{"K1", "01 02"}, {"IR\r\nTwo", ""}});
    MacroDef& ir = M().Keys[1];
    ir.Type = MacroIrCode;
    ir.Code = IrSlot();
    // Only the raw image is set, not the Icon made from it; the record is expected to carry these
    // bytes as they are.
    M().Keys[0].IconData = IconImage();
    // The name is answered without an extension; the file is then looked for as golden.PRT, so the
    // save has to add it.
    dialogs.AnswerFileDialog(Path("golden"));
    F()->SaveMacroPrjClick(nullptr);
    EXPECT_EQ(Boxes(), 0);

    Bytes expected = Header(5, 2, "新建宏001");
    Bytes r1 = Record(5, 1, "K1", "01 02", IconImage());
    Bytes r2 = Record(5, 2, "IR\r\nTwo", IrSlot().str());
    expected.insert(expected.end(), r1.begin(), r1.end());
    expected.insert(expected.end(), r2.begin(), r2.end());
    // Must follow both inserts: the size at 24 and the sum at 28 take in the records as well as
    // the header.
    Finish(expected);
    const Bytes written = ReadAll(dir / "golden.PRT");
    EXPECT_EQ(written, expected);
    // The fixed fields where the layout puts them.
    ASSERT_GE(written.size(), 280u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 22), "FQ Macro oGren V5.0   ");
    EXPECT_EQ(written[22], 5);
    EXPECT_EQ(written[32], 2);
    // The name field runs from 36 to 66 and is filled up with zeros; 67 is the first byte of the
    // FF fill that reaches to the end of the 256-byte header.
    EXPECT_EQ(written[66], 0);
    EXPECT_EQ(written[67], 0xFF);
    EXPECT_EQ(written[255], 0xFF);
    // The first record starts at 256 with 16 pad bytes, so its type byte is at 272; 1 is the
    // control code type.
    EXPECT_EQ(written[256 + 16], 1);
    // No backup beside it, the project saved and named.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_EQ(M().Modified, 0);
    EXPECT_EQ(M().FileName, Path("golden.PRT"));
    EXPECT_EQ(F()->MacroTreeView->Items()->Item(0)->Text(), "新建宏001--" + Path("golden.PRT"));
}

// Reads a file back and writes the result under a second name. Equal bytes mean that nothing the
// file holds was lost or changed on the way through the model.
TEST_F(MacroFileTest, ASavedFileImportsAndSavesToTheSameBytes) {
    NewProjectWithKeys({{"A", "\"AT\" 0D"}, {"B\r\nline", "01\r\n02"}});
    M().Keys[0].IconData = IconImage();
    M().Keys[0].Icon = PrjMacro::MakeIcon(M().Keys[0].IconData);
    dialogs.AnswerFileDialog(Path("one"));
    F()->SaveMacroPrjClick(nullptr);
    dialogs.AnswerFileDialog(Path("one.PRT"));
    F()->OpenMacroPrjClick(nullptr);
    // Opening a file whose project is still open adds a second project instead of going back to
    // the first. The checks below need this, as they look at the newly read one.
    ASSERT_EQ(M().ProjectCount, 2);
    EXPECT_EQ(M().KeyCount, 2);
    EXPECT_EQ(M().ProjectName, "新建宏001");
    EXPECT_EQ(M().Keys[1].Name, "B\r\nline");
    EXPECT_EQ(M().Keys[1].Code, "01\r\n02");
    EXPECT_TRUE(M().Keys[0].Icon);
    // The image itself is 16 x 16 and the test sets no width; 32 is the size a key gets when it is
    // read with an icon.
    EXPECT_EQ(M().Keys[0].IconWidth, 32);
    EXPECT_EQ(F()->MacroTreeView->Items()->Count(), 2);
    EXPECT_TRUE(F()->MacroTreeView->Items()->Item(1)->Selected());
    dialogs.AnswerFileDialog(Path("two"));
    // Save-as works on the selected project, here the imported one, so two.PRT is written from
    // what was read out of one.PRT.
    F()->SaveAsMacroPrjClick(nullptr);
    EXPECT_EQ(ReadAll(dir / "two.PRT"), ReadAll(dir / "one.PRT"));
}

// Macro projects at the edges of what the tool saves: one key; and as many keys as a
// project holds, with the longest name, one-byte and long control codes, IR codes of
// one and of two slots, with and without an icon. Saved, opened and saved
// again, each gives the same bytes and the same keys.
TEST_F(MacroFileTest, EdgeProjectsRoundTrip) {
    const std::string longName = "一二三四五六七八九十一二三四五六"; // 32 bytes
    // 255 groups of three characters, 765 in all.
    const std::string longCode = [] {
        std::string code;
        for (int i = 0; i < 255; ++i)
            code += "A5 ";
        return code;
    }();
    const AnsiString slot = ExpandIrHexText(ShortIrCode());
    const AnsiString codes[] = {"01", longCode, slot, slot + slot};
    // Puts the current project into one text: its name, then a line per key with state, type,
    // name, code and icon sizes. It reads M() at each call, so the same lambda describes the
    // project before the save and the imported one after the open.
    auto keysText = [this] {
        std::string text = M().ProjectName.str() + "\n";
        for (int i = 0; i < M().KeyCount; ++i) {
            const MacroDef& k = M().Keys[i];
            text += std::to_string(k.State) + " " + std::to_string(k.Type) + " " + k.Name.str() +
                    "|" + k.Code.str() + "|" + std::to_string(k.IconData.size()) + " " +
                    std::to_string(k.IconWidth) + "x" + std::to_string(k.IconHeight) + "\n";
        }
        return text;
    };
    // Both rounds share one window and folder. The file stems differ, edge1 for the first, so the
    // second save meets no existing file and no overwrite question.
    for (int keys : {1, MacroKeyLimit}) {
        SCOPED_TRACE(keys);
        F()->NewMacroPrjClick(nullptr);
        // Fifteen two-byte characters and an A make 31 bytes, exactly the header's name field. One
        // byte more would be cut on saving and the model texts would no longer match.
        M().ProjectName = keys == 1 ? "M" : "一二三四五六七八九十一二三四五A";
        for (int i = 0; i < keys; ++i) {
            F()->AddMacroClick(nullptr);
            MacroDef& key = M().Keys[M().CurrentKey];
            // Kind repeats every 4 keys, the long name every 2 and the icon every 3, so twelve
            // keys in a row go through all the combinations. For example, i = 3 has the two-slot
            // IR code, the long name and an icon.
            const int kind = i % 4;
            key.Type = kind < 2 ? MacroControlCode : MacroIrCode;
            key.Name = i % 2 ? longName : "k";
            key.Code = codes[kind];
            if (i % 3 == 0) {
                key.IconData = IconImage();
                key.Icon = PrjMacro::MakeIcon(key.IconData);
                // Set by hand because keysText includes the sizes and an imported icon comes back
                // as 32 x 32.
                key.IconWidth = key.IconHeight = 32;
            }
        }
        ASSERT_EQ(M().KeyCount, keys);
        const std::string model = keysText();
        const std::string stem = "edge" + std::to_string(keys);
        dialogs.AnswerFileDialog(Path(stem.c_str()));
        F()->SaveMacroPrjClick(nullptr);
        const Bytes first = ReadAll(dir / (stem + ".PRT"));
        // ReadAll gives an empty vector for a file that can't be opened, so without this check two
        // failed saves would compare as equal.
        ASSERT_FALSE(first.empty());
        dialogs.AnswerFileDialog(Path((stem + ".PRT").c_str()));
        F()->OpenMacroPrjClick(nullptr);
        EXPECT_EQ(keysText(), model);
        dialogs.AnswerFileDialog(Path((stem + "again").c_str()));
        F()->SaveAsMacroPrjClick(nullptr);
        EXPECT_EQ(ReadAll(dir / (stem + "again.PRT")), first);
        EXPECT_EQ(Boxes(), 0) << LastBox().str();
    }
}

TEST_F(MacroFileTest, ADeletedMiddleKeyLeavesTwoRecordsAndNoHole) {
    NewProjectWithKeys({{"A", "01"}, {"B", "02"}, {"C", "03"}});
    // A newly added key is the selected one, here C. The selection is moved to B by hand, together
    // with CurrentKey, so that the delete acts on B.
    M().Keys[2].Selected = 0;
    M().Keys[1].Selected = 1;
    M().CurrentKey = 1;
    dialogs.AnswerMessageBox(IDYES);
    F()->DelMacroClick(nullptr);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "确定要删除宏按键：B");
    EXPECT_EQ(M().KeyCount, 2);
    dialogs.AnswerFileDialog(Path("holes"));
    F()->SaveMacroPrjClick(nullptr);
    const Bytes file = ReadAll(dir / "holes.PRT");
    ASSERT_GT(file.size(), 34u);
    // The low byte of the record count: the two keys left, not the three places once used.
    EXPECT_EQ(file[32], 2);
    dialogs.AnswerFileDialog(Path("holes.PRT"));
    F()->OpenMacroPrjClick(nullptr);
    EXPECT_EQ(M().KeyCount, 2);
    EXPECT_EQ(M().Keys[0].Name, "A");
    EXPECT_EQ(M().Keys[1].Name, "C");
    EXPECT_EQ(M().Keys[2].State, MacroFree);
    // One column is 92 pixels wide, so C now stands directly beside A where B was.
    EXPECT_EQ(M().Keys[1].Left, M().Keys[0].Left + 92);
}

// Reads the same two keys from files of versions 4, 3 and 2 and from bare version 2 records
// without a header. Record leaves out the pad below version 4 and the type byte below version 3.
TEST_F(MacroFileTest, OlderLayoutsAndHeaderlessFilesAreRead) {
    struct Case {
        int version;
        bool header;
        uint8_t type;
        const char* name;
    } cases[] = {{4, true, 2, "v4"}, {3, true, 2, "v3"}, {2, true, 1, "v2"}, {2, false, 1, ""}};
    for (const Case& c : cases) {
        // Version and header flag in one number: 41, 31, 21 and 20.
        SCOPED_TRACE(c.version * 10 + c.header);
        // The second key: an IR code in the short form (v3, v4) or a control code.
        std::string irText;
        for (int i = 0; i < 230; ++i)
            irText += i == 0 ? "E0 " : "11 ";
        Bytes file;
        if (c.header)
            file = Header(c.version, 2, c.name);
        // A headerless file holds bytes 22-23 inside the first name; "UV" is no version.
        const std::string first = c.header ? "first" : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
        Bytes r1 = Record(c.version, 1, first, "01 02");
        // The 300 X characters make a code that fails the check and also bring the headerless file
        // to 364 bytes. With a short code it would be under the 256 bytes asserted below.
        Bytes r2 = c.type == 2 ? Record(c.version, 2, "second", irText)
                               : Record(c.version, 1, "second", "01 " + std::string(300, 'X'));
        file.insert(file.end(), r1.begin(), r1.end());
        file.insert(file.end(), r2.begin(), r2.end());
        // A bare file must not go through Finish, which would write size and checksum over bytes
        // 24 to 31, in the middle of the first name.
        if (c.header)
            Finish(file);
        ASSERT_GE(file.size(), 256u);
        WriteAll(dir / "old.PRT", file);
        dialogs.Clear();
        dialogs.AnswerFileDialog(Path("old.PRT"));
        F()->OpenMacroPrjClick(nullptr);
        EXPECT_EQ(Boxes(), 0);
        // Without a header, bytes 0 and 1 are the name length and the name starts at 2, so bytes
        // 22 and 23 are its letters 20 and 21, U and V. They read as 0x5655.
        EXPECT_EQ(M().VersionRead, c.header ? c.version : ('U' | ('V' << 8)));
        EXPECT_EQ(M().ProjectName, c.name);
        ASSERT_EQ(M().KeyCount, 2);
        EXPECT_EQ(M().Keys[0].Name, first);
        EXPECT_EQ(M().Keys[0].Type, 1);
        EXPECT_EQ(M().Keys[0].Code, "01 02");
        EXPECT_EQ(M().Keys[1].Name, "second");
        EXPECT_EQ(M().Keys[1].Type, c.type);
        if (c.type == 2) {
            // The file holds 230 groups, 690 characters; after reading, the code has the full slot
            // length of 614 groups.
            EXPECT_EQ(M().Keys[1].Code.Length(), 1842);
            EXPECT_EQ(IrCodeFlags(M().Keys[1].Code), 1);
        } else {
            // A code that fails the check is kept empty.
            EXPECT_EQ(M().Keys[1].Code, "");
        }
    }
}

// Each case breaks one rule and keeps the others, so the refusal can come from that rule alone.
// The project that was open before must still be the current one.
TEST_F(MacroFileTest, BrokenFilesAreRefused) {
    NewProjectWithKeys({{"kept", "01"}});
    Bytes good = Header(5, 1, "x");
    Bytes r = Record(5, 1, "A", "01", IconImage());
    good.insert(good.end(), r.begin(), r.end());
    Finish(good);
    struct Case {
        const char* what;
        Bytes file;
        const char* box;
    };
    Bytes badSum = good;
    // Flips one bit inside the icon image and leaves the stored sum alone. The lengths stay right,
    // so only the checksum gives the damage away.
    badSum[300] ^= 1;
    Bytes iconPastEnd = good;
    iconPastEnd.resize(iconPastEnd.size() - 1);
    // Size and sum are made right again for the shorter file. What remains wrong is the icon
    // length of 1128 with 1127 bytes left.
    Finish(iconPastEnd);
    Bytes nameCut = Header(5, 1, "x");
    Bytes cut = Record(5, 1, "a long name", "01");
    // Keeps the pad, the type, the name length and four letters. The length still says 12, eleven
    // letters and the closing zero, so the name runs past the end of the file.
    cut.resize(16 + 1 + 2 + 4);
    nameCut.insert(nameCut.end(), cut.begin(), cut.end());
    Finish(nameCut);
    const Case cases[] = {{"checksum", badSum, "非法的宏文件"},
                          {"icon past the end", iconPastEnd, "非法的宏文件"},
                          {"name cut", nameCut, "非法的宏文件"},
                          {"short", Bytes(good.begin(), good.begin() + 255), nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(dir / "bad.PRT", c.file);
        dialogs.Clear();
        dialogs.AnswerFileDialog(Path("bad.PRT"));
        F()->OpenMacroPrjClick(nullptr);
        // The 255-byte file is one byte short of a header and is refused without a message, unlike
        // the other cases.
        if (c.box != nullptr) {
            EXPECT_EQ(Boxes(), 1);
            EXPECT_EQ(LastBox(), c.box);
        } else {
            EXPECT_EQ(Boxes(), 0);
        }
        // The previous project is shown again, nothing was added.
        EXPECT_EQ(M().ProjectCount, 1);
        EXPECT_EQ(F()->MacroTreeView->Items()->Count(), 1);
        EXPECT_EQ(M().KeyCount, 1);
        EXPECT_EQ(M().Keys[0].Name, "kept");
        EXPECT_EQ(M().WorkingValid, 1);
    }
}

// Two ways for a write to fail: the code doesn't fit the format, and the target can't be replaced.
// In both the earlier file, the project's file name and the folder must stay as they were.
TEST_F(MacroFileTest, AFailedWriteKeepsTheOldFile) {
    NewProjectWithKeys({{"A", "01"}});
    dialogs.AnswerFileDialog(Path("keep"));
    F()->SaveMacroPrjClick(nullptr);
    const Bytes before = ReadAll(dir / "keep.PRT");
    ASSERT_FALSE(before.empty());
    // A code too long for its 16-bit length cannot be written.
    M().Keys[0].Code = AnsiString::StringOfChar('1', 70000);
    M().Modified = 1;
    // No file dialog answer is needed, as the project already has its name from the first save.
    F()->SaveMacroPrjClick(nullptr);
    EXPECT_EQ(LastBox(), "文件写操作错误，请检查存储介质的正确性\r\n文件：" + Path("keep.PRT"));
    EXPECT_EQ(M().Modified, 1);
    EXPECT_EQ(ReadAll(dir / "keep.PRT"), before);
    // A target that cannot be replaced.
    fs::create_directories(dir / "busy.PRT");
    M().Keys[0].Code = "01";
    dialogs.Clear();
    dialogs.AnswerFileDialog(Path("busy"));
    // Answers the overwrite question, since busy.PRT exists; the error box comes after it.
    dialogs.AnswerMessageBox(IDYES);
    F()->SaveAsMacroPrjClick(nullptr);
    EXPECT_EQ(LastBox(), "文件写操作错误，请检查存储介质的正确性\r\n文件：" + Path("busy.PRT") +
                             "\r\n原因：Is a directory");
    EXPECT_EQ(M().FileName, Path("keep.PRT"));
    EXPECT_TRUE(fs::is_directory(dir / "busy.PRT"));
    // The entries are keep.PRT and the folder busy.PRT, so the failed writes left no partial file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(MacroFileTest, TheProjectNameIsCutAtACharacterBoundary) {
    NewProjectWithKeys({{"A", "01"}});
    // Sixteen two-byte characters: 32 bytes, the field holds 31.
    M().ProjectName = "一二三四五六七八九十一二三四五六";
    dialogs.AnswerFileDialog(Path("cut"));
    F()->SaveMacroPrjClick(nullptr);
    const Bytes file = ReadAll(dir / "cut.PRT");
    ASSERT_GT(file.size(), 67u);
    // The field is bytes 36 to 66. Fifteen characters take 30 of them; the sixteenth would be
    // split, so it is dropped and the last byte stays zero.
    const std::string field(file.begin() + 36, file.begin() + 67);
    EXPECT_EQ(field.substr(0, 30), std::string("一二三四五六七八九十一二三四五"));
    EXPECT_EQ(field[30], '\0');
}

TEST_F(MacroFileTest, TheOverwriteQuestionAsksAgainOnNo) {
    NewProjectWithKeys({{"A", "01"}});
    WriteAll(dir / "exists.PRT", Bytes{1, 2, 3});
    dialogs.AnswerFileDialog(Path("exists"));
    dialogs.AnswerMessageBox(IDNO);
    // Used after the No, when the file dialog comes up a second time. No file other.PRT exists
    // yet, so the question isn't asked again and one message box is the whole count.
    dialogs.AnswerFileDialog(Path("other"));
    F()->SaveMacroPrjClick(nullptr);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "文件已存在，覆盖这个文件吗 ?");
    EXPECT_EQ(ReadAll(dir / "exists.PRT"), (Bytes{1, 2, 3}));
    EXPECT_TRUE(fs::exists(dir / "other.PRT"));
    EXPECT_EQ(dialogs.FileDialogs()[0].Filter, "宏定义文件 (*.PRT)|*.PRT");
}

} // namespace macro_file_test
