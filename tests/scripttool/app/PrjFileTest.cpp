// The project definition file: the current layout written byte for byte, read
// back, and refused when damaged.
#include "FileFixture.h"

// Only a dot in the last part of the path starts an extension, and only the last such dot: "p.q.r"
// keeps "p.q", and the dot in the folder "b.c" is left alone.
TEST(ChangeFileExtensionTest, ActsOnTheFileName) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"x.dsc", "x.DSC"},
                 {"p.q.r", "p.q.DSC"},
                 {"noext", "noext.DSC"},
                 {"a/b.c/name", "a/b.c/name.DSC"},
                 {"a/b.c/n.x", "a/b.c/n.DSC"}};
    for (auto& c : cases)
        EXPECT_EQ(ChangeFileExtension(c.in, "DSC"), c.out) << c.in;
}

TEST_F(PrjFileTest, EmptyProjectByteForByte) {
    Bytes b = Save("e.DSC");
    // 256 for the header, 23 + 32 + 4096 for the memory record, and 25 + 32 + 3 * 39 for the
    // settings record.
    ASSERT_EQ(b.size(), 4581u);
    Bytes expect(256, 0xFF);
    std::memcpy(expect.data(), "Farnquister DataoGren:", 22);
    expect[22] = 0x00;
    expect[23] = 0x50;
    // 4581 is 0x11E5, stored as 0xE5, 0x11.
    expect[24] = 4581 & 0xFF;
    expect[25] = 4581 >> 8;
    expect[26] = expect[27] = 0;
    // Two records, the memory and the settings; even an empty project has both.
    expect[32] = 2;
    expect[33] = 0;
    expect[34] = 1;
    expect[35] = 0;
    std::fill(expect.begin() + 36, expect.begin() + 67, 0);
    std::memcpy(expect.data() + 36, "新建工程", 8);
    Append(expect, Item("Memory"));
    Append(expect, {0x01, 0x00, 0x00, 0xFF, 0x20, 0x10, 0x00, 0x00});
    // Fills the head up to 32 bytes after the eight that are set; 0x20, 0x10 in it is 4128, the
    // head plus the memory.
    expect.resize(expect.size() + 24, 0xFF);
    expect.resize(expect.size() + 4096, 0);
    Append(expect, Item("系统设置"));
    // 149 is the 32-byte head plus three entries of 39 bytes, and the final 3 is the number of
    // entries.
    Append(expect, {0, 0, 0, 0, 149, 0, 0, 0, 3});
    expect.resize(expect.size() + 23, 0xFF);
    for (int i = 0; i < 3; ++i) {
        Bytes entry(39, 0xFF);
        entry[0] = 39;
        entry[1] = 0;
        entry[2] = 0;
        entry[19] = 0x08;
        entry[20] = 5;
        entry[21] = 1;
        entry[22] = 0;
        Append(expect, entry);
    }
    // The sum comes from the test's own helper, so a mistake in the writer's checksum can't cancel
    // itself out.
    FixChecksum(expect);
    ASSERT_EQ(expect.size(), b.size());
    EXPECT_EQ(b, expect);
    EXPECT_EQ(U16(b, 30), 0u);

    // Set so that the load can be seen to clear it.
    MyTree.Modified = 1;
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0);
    EXPECT_EQ(MyTree.Modified, 0);
    // Loading succeeds, but without a key or script there is nothing to compile.
    EXPECT_FALSE(F()->Compile->Enabled());
    EXPECT_EQ(MyTree.PrjHeader.ProjectName, "新建工程");
    EXPECT_EQ(F()->Caption(), "Q517_Pro Farnquister V5.1.3    - " + (dir / "in.DSC").string());
}

TEST_F(PrjFileTest, FixtureRoundTrip) {
    BuildFixture();
    Bytes first = Save("f.DSC");
    // Header, memory, two variables, settings, key, script.
    EXPECT_EQ(U16(first, 32), 6u);
    EXPECT_EQ(U32(first, 24), first.size());
    // Project and memory are emptied first, so the values checked below can only come from the
    // file.
    ResetProject(MyTree);
    std::memset(MyTree.MemoryImage, 0, sizeof MyTree.MemoryImage);
    ASSERT_TRUE(Load(first));
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    EXPECT_EQ(MyTree.PrjHeader.ProjectName, "工程");
    const BtnDef& k = Key(1);
    EXPECT_EQ(k.Name, "电源");
    EXPECT_EQ(k.RowCount, 6);
    EXPECT_EQ(k.CodeRows[1].RowKind, KindIrRepeat);
    EXPECT_EQ(k.CodeRows[1].Content.Length(), 1842);
    EXPECT_EQ(k.CodeRows[2].RowKind, KindDelay);
    EXPECT_EQ(k.CodeRows[2].Content, MakeDelayText(0, 1, 20));
    EXPECT_EQ(k.CodeRows[3].Content, "01 02 \"ab\"");
    EXPECT_EQ(k.CodeRows[3].Channel, 1);
    EXPECT_EQ(k.CodeRows[4].RowKind, KindIrCode);
    EXPECT_EQ(k.CodeRows[5].RowKind, KindRelay);
    EXPECT_EQ(k.CodeRows[5].Content, "On");
    EXPECT_EQ(Script(2).Source, "A = 1\r\nPRINT A");
    EXPECT_EQ(Script(2).EndId, 7);
    EXPECT_EQ(MyTree.Variables[1].Variable->Name, "Var0001");
    // A negative value shows that the sign survives the four stored bytes.
    EXPECT_EQ(MyTree.Variables[1].Variable->InitialValue, -5);
    EXPECT_EQ(MyTree.MemoryImage[4095], 0xEF);
    EXPECT_EQ(MyTree.Ports[1][0], 0x0E);
    EXPECT_EQ(MyTree.Ports[1][1], 9);
    EXPECT_EQ(MyTree.PortInterfaces[0], 0);
    EXPECT_EQ(MyTree.CodeMode, 1);
    Bytes second = Save("g.DSC");
    // Equal bytes also cover the fields that are not checked one by one above.
    EXPECT_EQ(first, second);
}

TEST_F(PrjFileTest, AnyChangedByteOutsideTheChecksumIsRefused) {
    BuildFixture();
    Bytes good = Save("f.DSC");
    // Tries each byte of the header and the first record's start, then each 37th to keep the test
    // short. Flipping the lowest bit moves the sum by exactly 1, so the stored 16 bits can't match
    // by chance.
    for (size_t i = 0; i < good.size(); i += (i < 300 ? 1 : 37)) {
        if (i >= 28 && i < 32)
            continue;
        // A fresh copy each time, so exactly one byte is wrong.
        Bytes bad = good;
        bad[i] ^= 0x01;
        dialogs.Clear();
        EXPECT_FALSE(Load(bad)) << i;
        EXPECT_EQ(LastBox(), "非法的工程文件") << i;
        EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0) << i;
        EXPECT_TRUE(MyTree.WriteFileName.IsEmpty()) << i;
    }
}

TEST_F(PrjFileTest, NamesAreKeptToThirtyOneBytes) {
    // The third name has 16 characters of two bytes, 32 in all. Cutting at 31 would split the last
    // one, so it is dropped whole and 15 characters, 30 bytes, come back.
    struct {
        std::string name, back;
    } cases[] = {{std::string(31, 'A'), std::string(31, 'A')},
                 {std::string(40, 'B'), std::string(31, 'B')},
                 {"一二三四五六七八九十一二三四五六", "一二三四五六七八九十一二三四五"}};
    for (auto& c : cases) {
        MyTree.PrjHeader.ProjectName = c.name;
        Bytes b = Save("n.DSC");
        // The first byte after the name field. A 31-byte name fills bytes 36 to 66 with no closing
        // zero, so reading must stop at the end of the field.
        EXPECT_EQ(b[67], 0xFF);
        ASSERT_TRUE(Load(b));
        EXPECT_EQ(MyTree.PrjHeader.ProjectName.str(), c.back);
    }
}

TEST_F(PrjFileTest, HostileFilesAreRefused) {
    Bytes empty = Save("e.DSC");
    // 5000 records announced.
    Bytes many = empty;
    // 5000 is 0x1388, stored as 0x88, 0x13. The file ends after two records, so the third read
    // fails and the box is the one for read errors. The checksum is renewed in each case here, or
    // it would hide the check that is meant.
    many[32] = 5000 & 0xFF;
    many[33] = 5000 >> 8;
    FixChecksum(many);
    EXPECT_FALSE(Load(many));
    EXPECT_EQ(LastBox(), "文件读操作错误，请检查文件的正确性");
    // A text length past the end.
    Bytes past = empty;
    // Byte 256 starts the first record, so this makes its name 65535 bytes long in a file of 4581.
    past[256] = 0xFF;
    past[257] = 0xFF;
    FixChecksum(past);
    EXPECT_FALSE(Load(past));
    // A memory size of 10.
    Bytes small = empty;
    // 23 bytes are the name item of the memory record; bytes 4 and 5 of the head behind it hold
    // the size, which should be 4128.
    small[256 + 23 + 4] = 10;
    small[256 + 23 + 5] = 0;
    FixChecksum(small);
    EXPECT_FALSE(Load(small));
    EXPECT_EQ(LastBox(), "非法的工程文件");
    // A key of 255 code entries with no head rows runs past the table.
    Bytes key = empty;
    // The key is a third record, appended after the settings.
    key[32] = 3;
    Append(key, Item("k"));
    Bytes head(32, 0xFF);
    head[0] = head[1] = 0;
    head[2] = 1;
    head[3] = 0;
    head[8] = 255;
    Append(key, head);
    for (int i = 0; i < 255; ++i) {
        Append(key, Item("r"));
        Bytes entry(19, 0xFF);
        entry[0] = 19 + 17;
        entry[1] = 0;
        entry[2] = 1;
        entry[3] = 0;
        entry[4] = 1;
        Append(key, entry);
        Append(key, Item(MakeDelayText(0, 0, 0).str(), 1));
    }
    // The file has grown, so its size is written anew before the checksum. Byte 27 keeps the zero
    // it had in the empty project.
    key[24] = key.size() & 0xFF;
    key[25] = (key.size() >> 8) & 0xFF;
    key[26] = (key.size() >> 16) & 0xFF;
    FixChecksum(key);
    dialogs.Clear();
    EXPECT_FALSE(Load(key));
    EXPECT_EQ(LastBox(), "非法的工程文件");
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0);
    // Slot 1 would have held the key; it is given up together with the rows already read.
    EXPECT_EQ(MyPrjData.FindSlot(1), nullptr);
    // Version 1 is not read; a 0x3000 header over records of the current
    // layout is refused.
    for (uint8_t v : {0x01, 0x30}) {
        Bytes old = empty;
        old[22] = 0;
        old[23] = v;
        FixChecksum(old);
        dialogs.Clear();
        EXPECT_FALSE(Load(old));
        EXPECT_EQ(LastBox(), "非法的工程文件");
    }
}

TEST_F(PrjFileTest, AFailedWriteKeepsTheOldFile) {
    AddKey();
    // A folder with the name of the target makes the write fail without any change to permissions.
    fs::create_directories(dir / "t.DSC");
    MyTree.Modified = 1;
    MyTree.WriteFileName = (dir / "t.DSC").string();
    EXPECT_FALSE(MyPrjData.SaveProjectFile());
    EXPECT_EQ(LastBox(), "文件写操作错误，请检查存储介质的正确性\r\n文件：" +
                             (dir / "t.DSC").string() + "\r\n原因：Is a directory");
    // The project must still count as changed, or the user could close it without being asked.
    EXPECT_EQ(MyTree.Modified, 1);
    EXPECT_TRUE(fs::is_directory(dir / "t.DSC"));
    // The folder itself is the only entry, so no half-written or temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PrjFileTest, TooLongTextsAreRefusedBeforeWriting) {
    F()->ToolButtonAddScriptClick(nullptr);
    // The limit is met exactly: 65468 bytes are refused, 65467 are saved. The box names the
    // script, which is how the user finds it.
    Script(1).Source = std::string(65468, 'x');
    MyTree.WriteFileName = (dir / "l.DSC").string();
    EXPECT_FALSE(MyPrjData.SaveProjectFile());
    EXPECT_EQ(LastBox(), "数据太长，不能保存：脚本001");
    // The length is checked before the file is created, so a refused save leaves nothing on the
    // disk.
    EXPECT_FALSE(fs::exists(dir / "l.DSC"));
    Script(1).Source = std::string(65467, 'x');
    EXPECT_TRUE(MyPrjData.SaveProjectFile());
}

TEST_F(PrjFileTest, ChannelsNoCommandMakesAreReadAsTheKindsDefault) {
    const int n = AddKey();
    // AddKey gives rows 0 and 1; the four buttons add rows 2 to 5 in the order of these calls.
    F()->DeviceCodeButtonClick(31); // relay 8 on
    F()->DeviceCodeButtonClick(15); // Com16
    F()->DeviceCodeButtonClick(23); // IR_8
    F()->DeviceCodeButtonClick(16); // IR_1
    BtnDef& k = Key(n);
    ASSERT_EQ(k.RowCount, 6);
    k.CodeRows[0].Channel = 16;
    // Serial rows 0 and 3 fall back to 1, relay row 2 and IR row 4 to 0. On an IR row 255 is kept
    // as it is, while 9 is not.
    struct {
        int row;
        uint8_t stored, read;
    } cases[] = {{0, 16, 1}, {2, 8, 0}, {3, 200, 1}, {4, 9, 0}, {5, 255, 255}};
    for (auto& c : cases)
        k.CodeRows[c.row].Channel = c.stored;
    ASSERT_TRUE(Load(Save("r.DSC")));
    for (auto& c : cases)
        EXPECT_EQ(Key(1).CodeRows[c.row].Channel, c.read) << c.row;
    // Only the channel is replaced; the content of the relay row stays.
    EXPECT_EQ(Key(1).CodeRows[2].Content, "On");
}

TEST_F(PrjFileTest, SaveAsksANameOnceAndMarksTheProjectSaved) {
    AddKey();
    // No extension, so the save has to add ".DSC" itself.
    const std::string name = (dir / "p").string();
    dialogs.AnswerFileDialog(name.c_str());
    F()->FileSaveClick(nullptr);
    ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
    EXPECT_TRUE(dialogs.FileDialogs()[0].Save);
    EXPECT_EQ(dialogs.FileDialogs()[0].Filter, "工程代码文件 (*.DSC)|*.DSC");
    EXPECT_TRUE(fs::exists(dir / "p.DSC"));
    EXPECT_EQ(MyTree.WriteFileName, name + ".DSC");
    EXPECT_EQ(MyTree.Modified, 0);
    EXPECT_TRUE(F()->Compile->Enabled());
    EXPECT_EQ(F()->Caption(), "Q517_Pro Farnquister V5.1.3    - " + name + ".DSC");
    // The next save asks nothing.
    MyTree.Modified = 1;
    // The toolbar button saves under the name already chosen, so the count of file dialogs stays
    // at 1.
    F()->ToolButton3->Click();
    EXPECT_EQ(dialogs.FileDialogs().size(), 1u);
    EXPECT_EQ(MyTree.Modified, 0);
}

TEST_F(PrjFileTest, SaveAsOverAnExistingFileAsks) {
    AddKey();
    WriteAll(dir / "old.DSC", {1, 2, 3});
    const std::string old = (dir / "old.DSC").string();
    // No asks for another name; cancelling it ends the command.
    dialogs.AnswerFileDialog(old.c_str());
    dialogs.AnswerMessageBox(IDNO);
    F()->FileSaveAsClick(nullptr);
    EXPECT_EQ(LastBox(), "文件已存在，覆盖这个文件吗 ?");
    EXPECT_EQ(ReadAll(dir / "old.DSC"), Bytes({1, 2, 3}));
    // Cancel ends it at once.
    dialogs.AnswerFileDialog(old.c_str());
    dialogs.AnswerMessageBox(IDCANCEL);
    F()->FileSaveAsClick(nullptr);
    EXPECT_EQ(ReadAll(dir / "old.DSC"), Bytes({1, 2, 3}));
    // Yes writes over it.
    dialogs.AnswerFileDialog(old.c_str());
    dialogs.AnswerMessageBox(IDYES);
    F()->FileSaveAsClick(nullptr);
    // 4581 is the size of an empty project, so a larger file must contain the key as well.
    EXPECT_GT(ReadAll(dir / "old.DSC").size(), 4581u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PrjFileTest, CloseAndNewAskToSaveAChangedProject) {
    // Each answer is tried with Close and with New. Only Cancel keeps the project, and only Yes
    // writes a file.
    struct {
        int answer;
        bool dialog;
        bool closed;
    } cases[] = {{IDCANCEL, false, false}, {IDNO, false, true}, {IDYES, true, true}};
    for (auto& c : cases) {
        for (bool closeCommand : {true, false}) {
            // Both commands may empty the project, so each round builds it again and AddKey makes
            // it a changed one.
            ResetProject(MyTree);
            BuildProjectTree(MyTree);
            AddKey();
            dialogs.Clear();
            dialogs.AnswerMessageBox(c.answer);
            const std::string name = (dir / ("s" + std::to_string(c.answer))).string();
            if (c.dialog)
                dialogs.AnswerMessageBox(IDYES), dialogs.AnswerFileDialog(name.c_str());
            // A mark that shows whether New has set the caption.
            F()->SetCaption("x");
            if (closeCommand)
                F()->FileCloseClick(nullptr);
            else
                F()->NewProjectClick(nullptr);
            EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "已修改了工程定义文件，需要保存吗 ?");
            EXPECT_EQ(MyTree.PrjHeader.KeyCount, c.closed ? 0 : 1) << c.answer;
            if (closeCommand) {
                EXPECT_EQ(MyPrjData.NewCancelled, c.closed ? 0 : 1) << c.answer;
            } else {
                EXPECT_EQ(F()->Caption(), c.closed ? "Q517_Pro Farnquister V5.1.3" : "x");
            }
            if (c.closed) {
                EXPECT_EQ(MyTree.Modified, 0);
                EXPECT_FALSE(F()->Compile->Enabled());
                // The tree of a project without keys and scripts.
                EXPECT_EQ(Nodes(), 6);
            }
            EXPECT_EQ(fs::exists(name + ".DSC"), c.dialog) << c.answer;
        }
    }
}

TEST_F(PrjFileTest, OpenAsksAgainForAMissingFile) {
    BuildFixture();
    Save("f.DSC");
    // Otherwise opening would first ask whether to save, and use up the answers queued below.
    MyTree.Modified = 0;
    dialogs.AnswerFileDialog((dir / "missing.DSC").string().c_str());
    dialogs.AnswerMessageBox(IDNO);
    EXPECT_FALSE(MyPrjData.OpenProjectFile());
    EXPECT_EQ(LastBox(), "文件不存在，重新选择吗 ?");
    dialogs.AnswerFileDialog((dir / "missing.DSC").string().c_str());
    dialogs.AnswerMessageBox(IDYES);
    // The name is given without its extension; f.DSC is what gets looked for and opened.
    dialogs.AnswerFileDialog((dir / "f").string().c_str());
    F()->ToolButton2->Click();
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    EXPECT_EQ(MyTree.PrjHeader.ProjectName, "工程");
    EXPECT_EQ(F()->SelectedIndex(), 0);
    EXPECT_TRUE(F()->Compile->Enabled());
    EXPECT_EQ(MyTree.WriteFileName, (dir / "f.DSC").string());
}

TEST_F(PrjFileTest, VersionsWithTwoByteNameLengthsAndVersion4000) {
    Bytes empty = Save("e.DSC");
    // The name is led by two length bytes in place of the 16-byte head. The high one is fixed at
    // 0, so a text must stay below 255 bytes.
    auto shortItem = [](const std::string& text) {
        Bytes b = {static_cast<uint8_t>(text.size() + 1), 0};
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        return b;
    };
    // 23 is the length of the "Memory" item in the current layout, so this is where the head of
    // the memory record begins.
    const size_t memoryHead = 256 + 23;
    const size_t settings = memoryHead + 32 + 4096;
    for (unsigned version : {0x0002u, 0x1402u, 0x2802u}) {
        Bytes b(empty.begin(), empty.begin() + 256);
        b[22] = version & 0xFF;
        b[23] = version >> 8;
        // Memory, settings and the variable appended last.
        b[32] = 3;
        Append(b, shortItem("Memory"));
        b.insert(b.end(), empty.begin() + memoryHead, empty.begin() + settings);
        // The image was just appended, so its first byte lies 4096 before the end.
        b[b.size() - 4096] = 0x42;
        Append(b, shortItem("系统设置"));
        // Skips the 25 bytes of the settings name, 16 + 8 + 1, as the short form has just replaced
        // it.
        b.insert(b.end(), empty.begin() + settings + 25, empty.end());
        Append(b, shortItem("Level"));
        Bytes head(32, 0xFF);
        head[0] = 2;
        head[1] = 0;
        head[2] = 0x01;
        head[3] = 0xFF;
        head[4] = 32;
        head[5] = 0;
        head[6] = head[7] = 0;
        head[8] = 7;
        head[9] = head[10] = head[11] = 0;
        Append(b, head);
        // Bytes 24 to 27 keep 4581 although this file has 4593 bytes, and the load is expected to
        // succeed with that.
        FixChecksum(b);
        ASSERT_TRUE(Load(b)) << version;
        EXPECT_EQ(MyTree.MemoryImage[0], 0x42);
        ASSERT_TRUE(MyTree.Variables[0].Variable);
        EXPECT_EQ(MyTree.Variables[0].Variable->Name, "Level");
        EXPECT_EQ(MyTree.Variables[0].Variable->InitialValue, 7);
        EXPECT_EQ(MyPrjData.VersionRead, version);
    }
    Bytes v4 = empty;
    // The bytes are otherwise those of version 0x5000, so both are read in the same way here.
    v4[23] = 0x40;
    FixChecksum(v4);
    EXPECT_TRUE(Load(v4));
    EXPECT_EQ(MyPrjData.VersionRead, 0x4000);
}

TEST_F(PrjFileTest, KeyRecordByteForByte) {
    AddKey();
    Key(1).Name = "K";
    Bytes b = Save("k.DSC");
    const size_t key = 4581; // the key follows the settings record
    Bytes expect = Item("K");
    // Bytes 2 and 3 are the key id 1, and the last byte says that two entries follow.
    Append(expect, {0, 0, 1, 0, 154, 0, 0, 0, 2});
    expect.resize(expect.size() + 23, 0xFF);
    // The two rows that AddKey makes, the press with kind 4 and the repeat with kind 3.
    const char* names[2] = {"按下代码", "重发代码"};
    const uint8_t kinds[2] = {4, 3};
    for (int i = 0; i < 2; ++i) {
        Append(expect, Item(names[i]));
        Bytes entry(19, 0xFF);
        // 73 bytes: the 19 of this entry, 17 for each of the three items after it and 3 for the
        // letters of "Off". The name item in front is not included.
        entry[0] = 19 + 3 * 17 + 3;
        entry[1] = 0;
        entry[2] = kinds[i];
        entry[3] = 0;
        // The number of items that follow this entry.
        entry[4] = 3;
        Append(expect, entry);
        Append(expect, Item("", 2));
        Append(expect, Item("", 8));
        Append(expect, Item("Off", 11));
    }
    // Also makes sure that b reaches past key before it is cut there.
    ASSERT_EQ(b.size(), key + expect.size());
    EXPECT_EQ(Bytes(b.begin() + key, b.end()), expect);
    EXPECT_EQ(U16(b, 32), 3u);
}

TEST_F(PrjFileTest, OpenStopsWhenTheCloseIsCancelledOrItsSaveFails) {
    BuildFixture();
    Save("f.DSC");
    // Without this the open would ask nothing about saving.
    MyTree.Modified = 1;
    // Cancel in the save question: nothing is asked further and the project stays.
    dialogs.AnswerMessageBox(IDCANCEL);
    F()->FileOpenClick(nullptr);
    EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_TRUE(dialogs.FileDialogs().empty());
    EXPECT_EQ(MyPrjData.NewCancelled, 1);
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    EXPECT_EQ(MyTree.Modified, 1);
    // Yes always asks a name, even with one; a save that fails stops the open.
    fs::create_directories(dir / "busy.DSC");
    dialogs.Clear();
    // The first Yes is for saving the changes, the second for overwriting, since "busy.DSC"
    // already exists as a folder.
    dialogs.AnswerMessageBox(IDYES);
    dialogs.AnswerFileDialog((dir / "busy").string().c_str());
    dialogs.AnswerMessageBox(IDYES);
    F()->FileOpenClick(nullptr);
    ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
    EXPECT_TRUE(dialogs.FileDialogs()[0].Save);
    EXPECT_EQ(LastBox(), "文件写操作错误，请检查存储介质的正确性\r\n文件：" +
                             (dir / "busy.DSC").string() + "\r\n原因：Is a directory");
    EXPECT_EQ(MyPrjData.NewCancelled, 1);
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    // The failed save must not clear the mark, because the changes are still only in memory.
    EXPECT_EQ(MyTree.Modified, 1);
    // No goes on to the open dialog.
    dialogs.Clear();
    dialogs.AnswerMessageBox(IDNO);
    dialogs.AnswerFileDialog((dir / "f").string().c_str());
    F()->FileOpenClick(nullptr);
    // The save dialog of the step before is still in the list, so the open dialog is the entry at
    // index 1.
    ASSERT_EQ(dialogs.FileDialogs().size(), 2u);
    EXPECT_FALSE(dialogs.FileDialogs()[1].Save);
    EXPECT_EQ(MyTree.Modified, 0);
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    EXPECT_EQ(MyTree.WriteFileName, (dir / "f.DSC").string());
}

// A file cut short after any byte is refused with one box and nothing of it is kept.
TEST_F(PrjFileTest, AFileCutShortIsRefused) {
    BuildFixture();
    const Bytes good = Save("f.DSC");
    // Starts with an empty file and stops one step short of the whole one, which would load. Each
    // length up to 300 is tried, then each 37th.
    for (size_t cut = 0; cut < good.size(); cut += (cut < 300 ? 1 : 37)) {
        dialogs.Clear();
        EXPECT_FALSE(Load(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))))
            << cut;
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << cut;
        const std::string box = LastBox().str();
        // Which of the two it is depends on where the cut falls.
        EXPECT_TRUE(box == "非法的工程文件" || box == "文件读操作错误，请检查文件的正确性")
            << cut << " " << box;
        EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0) << cut;
        EXPECT_TRUE(MyTree.WriteFileName.IsEmpty()) << cut;
    }
}

TEST_F(PrjFileTest, ARefusedFileLeavesTheMemoryImageAsItWas) {
    MyTree.MemoryImage[0] = 0x42;
    Bytes b = Save("m.DSC");
    // The settings record becomes a record of an unknown kind, read after the memory.
    const size_t settingsHead = 256 + 23 + 32 + 4096 + 25;
    ASSERT_EQ(b[settingsHead], 0);
    b[settingsHead] = 9;
    FixChecksum(b);
    // Differs from the 0x42 in the file, so the last check tells the two apart. The memory record
    // is read before the bad one, so its bytes may reach the image only once the whole file is
    // accepted.
    MyTree.MemoryImage[0] = 0x77;
    EXPECT_FALSE(Load(b));
    EXPECT_EQ(LastBox(), "非法的工程文件");
    EXPECT_EQ(MyTree.MemoryImage[0], 0x77);
}

TEST_F(PrjFileTest, AnEmptyFieldReadsWithoutABuffer) {
    ProjectFile file;
    file.Data = {1, 2, 3};
    struct Case {
        size_t position;
        size_t count;
        bool ok;
    };
    // With three bytes of data, reading nothing is allowed at the very end, position 3, but not
    // beyond it. Two bytes from position 2 fail because only one is left.
    const Case cases[] = {{0, 0, true}, {3, 0, true}, {4, 0, false}, {2, 2, false}};
    for (const Case& c : cases) {
        file.Position = c.position;
        // The flag is cleared by hand so that a failure in one case can't show in the next.
        file.ReadFailed = false;
        uint8_t buffer[4] = {};
        EXPECT_EQ(ReadFileBytes(file, c.count == 0 ? nullptr : buffer, c.count), c.ok);
        EXPECT_EQ(file.ReadFailed, !c.ok);
        // A failed read doesn't move the position, not even past the bytes that were there.
        EXPECT_EQ(file.Position, c.position + (c.ok ? c.count : 0));
    }
    // One box for each of the two failing cases.
    EXPECT_EQ(Boxes(), 2);
}
