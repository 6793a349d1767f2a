// Older layouts of the project definition file, made by hand: version 0x3000
// and the older magic in its three versions.
#include "FileFixture.h"

namespace {
// A text with a 1- or 2-byte length that counts its closing zero.
Bytes Text(const std::string& text, int lengthBytes) {
    // With a 1-byte length the text may have at most 254 bytes, or the count wraps. "Memory"
    // becomes 7, the six letters and 0.
    Bytes b = {static_cast<uint8_t>(text.size() + 1)};
    if (lengthBytes == 2)
        b.push_back(static_cast<uint8_t>((text.size() + 1) >> 8));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

// Low byte first, so 33 gives 33, 0.
Bytes Le16(unsigned v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

// A header of that magic and version, with the record count.
Bytes Header(const char* magic, uint8_t b22, uint8_t b23, unsigned records) {
    Bytes b(256, 0xFF);
    // Both magics used here are exactly 22 characters long, so no closing zero is copied and the
    // version follows at once, low byte first.
    std::memcpy(b.data(), magic, 22);
    b[22] = b22;
    b[23] = b23;
    b[32] = static_cast<uint8_t>(records);
    b[33] = static_cast<uint8_t>(records >> 8);
    // Version3000 reads bytes 34 and 35 back as device address 4.
    b[34] = 4;
    b[35] = 0;
    // The name field is bytes 36 to 66, 31 in all. Zeroing it first closes the 6-byte name; byte
    // 67 keeps its 0xFF.
    std::fill(b.begin() + 36, b.begin() + 67, 0);
    std::memcpy(b.data() + 36, "旧工程", 6);
    return b;
}

// The size and checksum fields of a finished file.
Bytes Sealed(Bytes b) {
    // The size goes in before the checksum because its four bytes are part of the sum. The
    // argument is a copy, so a caller can go on appending to its own bytes.
    const uint32_t size = static_cast<uint32_t>(b.size());
    for (int i = 0; i < 4; ++i)
        b[24 + i] = static_cast<uint8_t>(size >> (8 * i));
    FixChecksum(b);
    return b;
}

// Records of a version-0x3000 file.
Bytes MemoryRecordV30(uint8_t first) {
    Bytes b = Text("Memory", 1);
    // Bytes that are not set below stay 0xFF, as in the other record heads of this layout.
    Bytes head(32, 0xFF);
    head[0] = 1;
    head[1] = 0;
    head[2] = 0x00;
    head[3] = 0xFF;
    // 0x1020 is 4128, the 32 bytes of this head plus the 4096 bytes of memory.
    head[4] = 0x20;
    head[5] = 0x10;
    head[6] = head[7] = 0;
    Append(b, head);
    Bytes memory(4096, 0);
    memory[0] = first;
    Append(b, memory);
    return b;
}

Bytes SettingsRecordV30(int items, uint8_t settings, uint8_t baud, uint8_t interface,
                        uint8_t codeMode) {
    Bytes b = Text("系统设置", 1);
    Bytes head(32, 0xFF);
    // A key record also starts with 0, 0. What differs is bytes 2 and 3: zero here, the id of the
    // key there.
    head[0] = head[1] = head[2] = head[3] = 0;
    // The count must match the items appended below, since the next record starts right after
    // them. Bytes 4 to 7 stay 0xFF, where the current layout writes 149.
    head[8] = static_cast<uint8_t>(items);
    Append(b, head);
    for (int i = 0; i < items; ++i) {
        // An item is 39 bytes and begins with its own length. Bytes 19 to 22 are the four values
        // that Version3000 looks for in DeviceSerial, DeviceInterface and CodeMode.
        Bytes item(39, 0xFF);
        item[0] = 39;
        item[1] = 0;
        item[2] = 0;
        item[19] = settings;
        item[20] = baud;
        item[21] = interface;
        item[22] = codeMode;
        Append(b, item);
    }
    return b;
}

struct Entry {
    std::string name;
    uint8_t kind;
    std::string text;
};

// One list serves both old layouts and ExpectEntryKey, so a change here must be made there too.
// Kind 7 stands between known kinds on purpose: reading must drop it and still find the entry
// behind it.
const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        {"按", 4, "01 02 "}, {"重", 3, "03 "},          {"延", 1, MakeDelayText(0, 1, 500).str()},
        {"码", 2, "AA "},    {"未知", 7, "never read"}, {"码2", 2, "BB "}};
    return entries;
}

Bytes KeyRecordV30(uint16_t id) {
    Bytes b = Text("键", 1);
    Bytes head(32, 0xFF);
    head[0] = head[1] = 0;
    head[2] = static_cast<uint8_t>(id);
    head[3] = static_cast<uint8_t>(id >> 8);
    // The count is 6 and includes the entry of kind 7, though only five rows come out of it.
    head[8] = static_cast<uint8_t>(Entries().size());
    Append(b, head);
    for (const Entry& e : Entries()) {
        Append(b, Text(e.name, 1));
        Bytes code(19, 0xFF);
        code[0] = 19;
        code[1] = 0;
        code[2] = e.kind;
        Append(b, code);
        // Kind 7 gets no text at all. A reader that looked for one would take the name of the next
        // entry as its length and lose its place.
        if (e.kind <= 4)
            Append(b, Text(e.text, 2));
    }
    return b;
}

Bytes ScriptRecordV30() {
    Bytes b = Text("脚", 1);
    Bytes head(32, 0xFF);
    // The first byte tells the records apart: 1 for memory, 2 for a variable, 3 for a script. The
    // fields after it read back as StartId 9, EndId 11 and MaxRunTime 50.
    head[0] = 3;
    head[1] = 0;
    head[2] = 9;
    head[3] = 0;
    head[6] = 11;
    head[7] = 0;
    head[8] = 50;
    head[9] = 0;
    head[10] = 1;
    Append(b, head);
    Bytes item(19, 0xFF);
    item[0] = 0;
    item[1] = 0;
    item[2] = 5;
    Append(b, item);
    // The source has a 2-byte length, while the name of the record has only one byte for it.
    Append(b, Text("A = 1", 2));
    return b;
}

Bytes VariableRecordV30() {
    Bytes b = Text("Level", 1);
    Bytes head(32, 0xFF);
    head[0] = 2;
    head[1] = 0;
    head[2] = 0x01;
    head[3] = 0xFF;
    // A variable has nothing after its head, so its size is just the 32 bytes of the head.
    head[4] = 32;
    head[5] = 0;
    head[6] = head[7] = 0;
    // The initial value takes four bytes, low byte first.
    head[8] = 7;
    head[9] = head[10] = head[11] = 0;
    Append(b, head);
    return b;
}

// A file of the older magic: settings of the version, then one key.
Bytes OldFile(unsigned version, uint8_t baud) {
    // The two records are the settings and the key. KeyCount is expected to be 1, so settings are
    // not counted as a key.
    Bytes b = Header("Farnquister DataTolva:", version & 0xFF, version >> 8, 2);
    Append(b, Text("系统", 1));
    // The same five bytes that a key has after its name: an id, here 0, two zeros and a count,
    // here of one item.
    Append(b, {0, 0, 0, 0, 1});
    Append(b, {9, 9, 9, 9, 9}); // item head and two bytes not used
    Append(b, {0x0E, baud});
    // The interface byte is there from 0x1402 on and the code mode byte only in 0x2802. A reader
    // that expects the wrong number of them starts the key record at the wrong byte.
    if (version == 0x1402 || version == 0x2802)
        b.push_back(0);
    if (version == 0x2802)
        b.push_back(1);
    Append(b, Text("旧键", 1));
    Append(b, Le16(33));
    Append(b, {0, 0, static_cast<uint8_t>(Entries().size())});
    for (const Entry& e : Entries()) {
        Append(b, Text(e.name, 1));
        // An entry has a 3-byte head here, against 19 bytes in version 0x3000.
        Append(b, {e.kind, 0, 0});
        if (e.kind <= 4)
            Append(b, Text(e.text, 2));
    }
    return Sealed(b);
}
} // namespace

class OlderLayoutsTest : public PrjFileTest {
protected:
    // The key of the entries above, as read.
    void ExpectEntryKey(const BtnDef& k) {
        // Six entries were written and the one of kind 7 is dropped without leaving a gap, so "码2"
        // moves up to row 4 and row 5 is free.
        EXPECT_EQ(k.RowCount, 5);
        EXPECT_EQ(k.CodeRows[0].Name, "按");
        EXPECT_EQ(k.CodeRows[0].RowKind, KindSerialPress);
        EXPECT_EQ(k.CodeRows[0].Content, "01 02 ");
        EXPECT_EQ(k.CodeRows[0].KeptSerial, "01 02 ");
        EXPECT_EQ(k.CodeRows[1].Name, "重");
        EXPECT_EQ(k.CodeRows[1].Content, "03 ");
        EXPECT_EQ(k.CodeRows[2].Name, "延");
        EXPECT_EQ(k.CodeRows[2].RowKind, KindDelay);
        EXPECT_EQ(k.CodeRows[2].Content, MakeDelayText(0, 1, 500));
        EXPECT_EQ(k.CodeRows[3].Name, "码");
        EXPECT_EQ(k.CodeRows[3].RowKind, KindSerialCode);
        EXPECT_EQ(k.CodeRows[3].Content, "AA ");
        EXPECT_EQ(k.CodeRows[3].KeptSerial, "AA ");
        EXPECT_EQ(k.CodeRows[4].Name, "码2");
        EXPECT_EQ(k.CodeRows[4].Content, "BB ");
        EXPECT_EQ(k.CodeRows[5].RowState, StateFree);
    }
};

TEST_F(OlderLayoutsTest, Version3000) {
    // Five records follow, in an order where the settings come after the memory and the variable.
    Bytes b = Header("Farnquister DataoGren:", 0, 0x30, 5);
    Append(b, MemoryRecordV30(0x5A));
    Append(b, VariableRecordV30());
    Append(b, SettingsRecordV30(1, 0x0D, 8, 0, 1));
    Append(b, KeyRecordV30(21));
    Append(b, ScriptRecordV30());
    ASSERT_TRUE(Load(Sealed(b)));
    EXPECT_EQ(MyPrjData.VersionRead, 0x3000);
    // The project takes the current version text at once; only VersionRead remembers what the file
    // was.
    EXPECT_EQ(MyTree.PrjHeader.Version, "5.00");
    EXPECT_EQ(MyTree.PrjHeader.ProjectName, "旧工程");
    EXPECT_EQ(MyTree.PrjHeader.DeviceAddress, 4);
    // The key and the script count, the other three records don't.
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    EXPECT_EQ(MyTree.MemoryImage[0], 0x5A);
    ASSERT_TRUE(MyTree.Variables[0].Variable);
    EXPECT_EQ(MyTree.Variables[0].Variable->Name, "Level");
    EXPECT_EQ(MyTree.Variables[0].Variable->InitialValue, 7);
    EXPECT_EQ(MyTree.DeviceSerial[0], 0x0D);
    EXPECT_EQ(MyTree.DeviceSerial[1], 8);
    EXPECT_EQ(MyTree.DeviceInterface, 0);
    EXPECT_EQ(MyTree.CodeMode, 1);
    // The ports keep their reset values.
    EXPECT_EQ(MyTree.Ports[0][1], 5);
    EXPECT_EQ(Key(1).KeyId, 21);
    EXPECT_EQ(Key(1).Name, "键");
    ExpectEntryKey(Key(1));
    EXPECT_EQ(Script(2).Name, "脚");
    EXPECT_EQ(Script(2).StartId, 9);
    EXPECT_EQ(Script(2).EndId, 11);
    EXPECT_EQ(Script(2).MaxRunTime, 50);
    EXPECT_EQ(Script(2).Source, "A = 1");
    EXPECT_TRUE(F()->Compile->Enabled());

    // Saved again, it is written in the current layout and reads back the same.
    Bytes saved = Save("v30.DSC");
    // The high byte of the version, so 0x50 stands for 0x5000. The load below therefore goes
    // through the current layout and no longer through the old one.
    EXPECT_EQ(saved[23], 0x50);
    ASSERT_TRUE(Load(saved));
    ExpectEntryKey(Key(1));
    EXPECT_EQ(Script(2).Source, "A = 1");
}

TEST_F(OlderLayoutsTest, Version3000WithTwoSettingsItemsIsRefused) {
    Bytes b = Header("Farnquister DataoGren:", 0, 0x30, 2);
    Append(b, MemoryRecordV30(0));
    // The items themselves are well formed and the file is sealed, so the count of 2 is what gets
    // it refused.
    Append(b, SettingsRecordV30(2, 0x08, 5, 1, 0));
    EXPECT_FALSE(Load(Sealed(b)));
    EXPECT_EQ(LastBox(), "非法的工程文件");
    // The name of a new project and not "旧工程" from the header: nothing of a refused file stays.
    EXPECT_EQ(MyTree.PrjHeader.ProjectName, "新建工程");
    EXPECT_TRUE(MyTree.WriteFileName.IsEmpty());
}

TEST_F(OlderLayoutsTest, OlderMagicInItsThreeVersions) {
    struct {
        unsigned version;
        uint8_t interface;
        uint8_t codeMode;
    } cases[] = {{0x0002, 1, 0}, {0x1402, 0, 0}, {0x2802, 0, 1}};
    for (auto& c : cases) {
        // The opposite of what version 0x0002 must give. Its file has neither byte, so the load
        // itself has to set the interface to 1 and the code mode to 0.
        MyTree.DeviceInterface = 0;
        MyTree.CodeMode = 1;
        dialogs.Clear();
        ASSERT_TRUE(Load(OldFile(c.version, 9))) << c.version;
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        EXPECT_EQ(MyPrjData.VersionRead, c.version);
        EXPECT_EQ(MyTree.PrjHeader.Version, "5.00");
        EXPECT_EQ(MyTree.PrjHeader.ProjectName, "旧工程");
        EXPECT_EQ(MyTree.PrjHeader.KeyCount, 1);
        EXPECT_EQ(MyTree.DeviceSerial[0], 0x0E);
        EXPECT_EQ(MyTree.DeviceSerial[1], 9);
        EXPECT_EQ(MyTree.DeviceInterface, c.interface) << c.version;
        EXPECT_EQ(MyTree.CodeMode, c.codeMode) << c.version;
        EXPECT_EQ(Key(1).KeyId, 33);
        EXPECT_EQ(Key(1).Name, "旧键");
        ExpectEntryKey(Key(1));
    }
}

TEST_F(OlderLayoutsTest, RefusedOlderFiles) {
    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    // One above the 9 that the test before this one loads with success.
    cases.push_back({"a baud index of 10", OldFile(0x2802, 10)});
    {
        Bytes b = OldFile(0x0002, 5);
        // The version becomes 0x5002. Sealing again makes the checksum right, so the refusal comes
        // from the version under this magic.
        b[23] = 0x50;
        cases.push_back({"another version", Sealed(b)});
    }
    {
        Bytes b = OldFile(0x1402, 5);
        b[5] = 'x';
        cases.push_back({"another magic", Sealed(b)});
    }
    {
        Bytes b = OldFile(0x1402, 5);
        // Changes the last blank of "01 02 " in the first entry. The file is left unsealed, so the
        // old checksum no longer fits.
        b[300] ^= 1;
        cases.push_back({"a changed byte", b});
    }
    {
        // The unheaded layout of version 1.
        Bytes b(256, 0xFF);
        std::memcpy(b.data(), "old", 4);
        std::fill(b.begin() + 4, b.begin() + 35, 0);
        b[22] = 0;
        b[23] = 1;
        b[32] = 1;
        b[34] = 1;
        Append(b, Text("k", 1));
        cases.push_back({"version 1", b});
    }
    for (const Case& c : cases) {
        dialogs.Clear();
        EXPECT_FALSE(Load(c.file)) << c.what;
        // One box for each refused file, not one for each step that fails. The assertion also
        // guards LastBox below.
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << c.what;
        EXPECT_EQ(LastBox(), "非法的工程文件") << c.what;
        EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0) << c.what;
        EXPECT_EQ(MyPrjData.FindSlot(1), nullptr) << c.what;
    }
}
