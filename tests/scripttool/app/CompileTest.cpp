// The compile of the project into the *.PDC download image: the body byte for
// byte, the warnings and fatal conditions, the signed file.
#include "FileFixture.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"
#include "StringLines.h"
#include "SysUtils.h"
#include "TestFolder.h"
#include "bcompile.h"

#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>

namespace {
// Numbers in the image have their high byte first: 0x01 0x08 reads as 264. Nothing checks the
// range, so at + 1 must lie inside the buffer.
unsigned B16(const Bytes& b, size_t at) {
    return (b[at] << 8) | b[at + 1];
}

uint32_t B32(const Bytes& b, size_t at) {
    return (static_cast<uint32_t>(B16(b, at)) << 16) | B16(b, at + 2);
}

// Only the low 16 bits of v are written, so lengths passed in must be below 65536.
void PutB16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// An IR code of type E0 (230 bytes): E0, then the fill byte.
std::string IrCode(uint8_t fill) {
    // Two digits, a blank and the terminating zero fill the four characters exactly.
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X ", fill);
    std::string text = "E0 ";
    for (int i = 1; i < 230; ++i)
        text += pair;
    return text;
}

// A serial code text of n bytes 0xAB.
std::string SerialCode(int n) {
    // Each token stands for one byte, and n = 0 gives an empty text, which packs to no item.
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "AB ";
    return text;
}

// An IR slot text: code A of the type (0xE0-0xE3) with its bytes after the type
// byte all fill, then, when typeB is not 0, code B likewise.
std::string IrSlots(uint8_t typeA, uint8_t fill, uint8_t typeB = 0) {
    // A slot is 614 bytes long whatever the type, and the unused tail is 0xFF. For 0xE0 that means
    // the type byte, fill up to byte 229, then 0xFF from byte 230. The type indexes the length
    // table, so it must be 0xE0 to 0xE3.
    auto slot = [fill](uint8_t type) {
        const int lengths[] = {230, 358, 486, 614};
        std::string text;
        for (int i = 0; i < 614; ++i) {
            const int v = i == 0 ? type : i < lengths[type - 0xE0] ? fill : 0xFF;
            char pair[4];
            std::snprintf(pair, sizeof pair, "%02X ", v);
            text += pair;
        }
        return text;
    };
    return slot(typeA) + (typeB != 0 ? slot(typeB) : std::string());
}

// Everything of the open project that its file keeps, as text.
std::string ProjectText() {
    // Two dumps can be compared to see whether a project survived saving and loading. The small
    // integers are cast to int because a stream would print a uint8_t as a character.
    std::ostringstream s;
    const PrjTree& t = MyTree;
    s << t.PrjHeader.ProjectName.str() << '|' << t.PrjHeader.DeviceAddress << '|'
      << int(t.DeviceSerial[0]) << ',' << int(t.DeviceSerial[1]) << ',' << int(t.DeviceInterface)
      << '|' << int(t.CodeMode) << '\n';
    for (int p = 0; p < 2; ++p)
        s << "port " << int(t.Ports[p][0]) << ',' << int(t.Ports[p][1]) << ','
          << int(t.PortInterfaces[p]) << '\n';
    // The length is given explicitly, as the memory may contain zero bytes that would end a plain
    // C string.
    s << "memory " << std::string(reinterpret_cast<const char*>(t.MemoryImage), MemoryImageSize)
      << '\n';
    // Free slots are skipped and slot indexes are not written, so the dump shows names, values and
    // order but not gaps.
    for (const VariableSlot& v : t.Variables)
        if (v.VariableState == StateUsed)
            s << "var " << v.Variable->Name.str() << '=' << v.Variable->InitialValue << '\n';
    for (const SlotEntry& slot : t.Slots) {
        if (slot.SlotState != StateUsed)
            continue;
        if (slot.IsScript == 1) {
            const ScriptButton& b = *slot.Script;
            s << "script " << b.Name.str() << ' ' << b.StartId << '-' << b.EndId << ' '
              << b.MaxRunTime << '\n'
              << b.Source.str() << '\n';
            continue;
        }
        const BtnDef& k = *slot.Key;
        s << "key " << k.Name.str() << ' ' << k.KeyId << ' ' << k.RowCount << ' '
          << k.DeviceRowCount << '\n';
        // A delay keeps its content only: it has no target to switch.
        for (const CodeDef& r : k.CodeRows)
            if (r.RowState != StateFree) {
                s << int(r.RowState) << ' ' << int(r.RowKind) << ' ' << int(r.Channel) << ' '
                  << r.Name.str() << '|' << r.Content.str();
                if (r.RowKind != KindDelay)
                    s << '|' << r.KeptSerial.str() << '|' << r.KeptIr.str() << '|'
                      << r.KeptRelay.str();
                s << '\n';
            }
    }
    return s.str();
}

// The key file of this program's tests, set before the first compile loads it.
std::string TestKeyFile() {
    // Both statics are made once and last until the program ends, so each caller gets the same
    // path. The folder is declared first because the initialiser of the path uses it.
    static const TestFolder folder("pdc-keys");
    static const std::string path = [] {
        if (folder.Path().empty())
            return std::string();
        const std::string file = folder / "signing-keys";
        SigningKeySet keys;
        LoadOrCreateSigningKeys(file, keys);
        return file;
    }();
    return path;
}

const SigningKeySet& TestKeys() {
    // The variable must be set before the keys are requested. The final 1 overwrites a value that
    // is already there.
    setenv("M63_SIGNING_KEYS", TestKeyFile().c_str(), 1);
    const SigningKeySet* keys = ProgramSigningKeys();
    // EXPECT is needed here because ASSERT cannot be used in a function that returns a value; the
    // static then gives the returned reference something to bind to.
    EXPECT_NE(keys, nullptr);
    static SigningKeySet none{};
    return keys != nullptr ? *keys : none;
}

// The image of a script as the compiler makes it over the project's variables.
Bytes ScriptImage(const char* source) {
    // The variables are declared after bc_init and before the first pass, so that names in the
    // source are known when it is read. The result is copied out because bc_image is one global
    // buffer that the next compile fills again.
    bc_init();
    EXPECT_GE(MyPrjData.DeclareVariables(), 0);
    bc_pass1(nullptr, source, 1);
    bc_pass2();
    EXPECT_EQ(bc_get_error(), 0);
    bc_create_image();
    bc_close();
    ScriptImageHeader h;
    std::memcpy(&h, bc_image, sizeof h);
    return Bytes(bc_image, bc_image + h.total_size);
}
} // namespace

class CompileTest : public PrjFileTest {
protected:
    // The pinned clock is global and would reach later tests if it were not cleared here.
    void TearDown() override {
        vcl::SetClock(nullptr);
        PrjFileTest::TearDown();
    }
    // A key of ordinal n with its rows set directly; RowCount follows.
    BtnDef& NewKey(const char* name) {
        const int n = AddKey();
        BtnDef& k = Key(n);
        k.Name = name;
        return k;
    }
    // Values go straight into the row, without the checks of the editors. RowCount grows only when
    // a free row from index 2 on is taken, so setting a row twice counts it once. The kept texts
    // and DeviceRowCount are not touched; tests that compare them set them.
    CodeDef& SetRow(BtnDef& k, int i, uint8_t kind, const std::string& content,
                    uint8_t channel = 0) {
        CodeDef& row = k.CodeRows[i];
        if (i >= 2 && row.RowState == StateFree)
            ++k.RowCount;
        row.RowState = i < 2 ? StateFixed : StateUsed;
        row.RowKind = kind;
        row.Content = content;
        row.Channel = channel;
        return row;
    }
    // A key whose data (its items with their headers) is exactly length bytes.
    BtnDef& KeyOfLength(const char* name, uint32_t length) {
        // A full serial item takes 260 bytes, 5 of header and 255 of data. Full items are added
        // until at most 520 bytes remain, which two items can share. For 32763, 125 full items
        // leave 263, split into 131 and 132, so 126 and 127 data bytes. The length must be at
        // least 12, or a half would have no data and pack to nothing.
        BtnDef& k = NewKey(name);
        int row = 2;
        while (length > 520) {
            SetRow(k, row++, KindSerialCode, SerialCode(255));
            length -= 260;
        }
        const int first = static_cast<int>(length / 2);
        SetRow(k, row++, KindSerialCode, SerialCode(first - 5));
        SetRow(k, row++, KindSerialCode, SerialCode(static_cast<int>(length) - first - 5));
        return k;
    }
    // The key has a row for each kind of item: serial, IR, delay and relay. Memory is marked at
    // its first and last byte, which would reveal a shifted or shortened copy, and -5 tests the
    // sign bytes of a variable.
    void CompileFixture() {
        BtnDef& k = NewKey("电源");
        SetRow(k, 0, KindSerialPress, "01 02 \"ab\"", 1);
        SetRow(k, 1, KindIrRepeat, ExpandIrHexText(IrCode(0x11)).str());
        SetRow(k, 2, KindDelay, MakeDelayText(0, 1, 20).str());
        SetRow(k, 3, KindSerialCode, "aa");
        SetRow(k, 4, KindIrCode, ExpandIrHexText(IrCode(0x22)).str(), 0);
        SetRow(k, 5, KindRelay, "On", 2);
        F()->ToolButtonAddScriptClick(nullptr);
        Script(2).Source = "PRINT 1";
        Script(2).EndId = 9;
        F()->VarAddClick(nullptr);
        F()->VarAddClick(nullptr);
        MyTree.Variables[0].Variable->InitialValue = 3;
        MyTree.Variables[1].Variable->InitialValue = -5;
        MyTree.MemoryImage[0] = 0x12;
        MyTree.MemoryImage[4095] = 0xEF;
        MyTree.Ports[1][0] = 0x0E;
        MyTree.Ports[1][1] = 9;
        MyTree.PortInterfaces[0] = 0;
        MyTree.CodeMode = 1;
        MyTree.PrjHeader.DeviceAddress = 0x0107;
    }
    // Nothing is written to disk: the body is built in memory, and a failed build is reported
    // without ending the test.
    Bytes Body() {
        Bytes body;
        EXPECT_TRUE(MyPrjData.BuildDownloadBody(body, "out.PDC"));
        return body;
    }
    // The Compile command with the file name answered.
    void Compile(const fs::path& name) {
        // The name is queued first, because the dialog opens inside CompileClick.
        dialogs.AnswerFileDialog(name.string().c_str());
        F()->CompileClick(nullptr);
    }
    // The record of the given id, found by walking the body.
    Bytes Record(const Bytes& body, unsigned id) {
        // Records start after the 256-byte header, each with its id and then a length that counts
        // its own header too, so adding the length reaches the next one. The walk ends at the
        // 0xFFFF mark. An id that is not found gives an empty result, which tests use to show that
        // a key was left out.
        size_t at = 256;
        while (at + 5 <= body.size() && B16(body, at) != 0xFFFF) {
            const unsigned length = B16(body, at + 2);
            if (B16(body, at) == id)
                return Bytes(body.begin() + at, body.begin() + at + length);
            at += length;
        }
        return Bytes();
    }
};

// Runs first: no valid key set has been loaded yet.
TEST_F(CompileTest, AnInvalidKeyFileStopsTheCompileBeforeAnythingIsWritten) {
    const fs::path keyFile = dir / "broken-keys";
    // One hundred equal bytes are no key file. The file must be the same afterwards, which shows
    // that it is not replaced by newly made keys.
    const Bytes garbage(100, 0x5A);
    WriteAll(keyFile, garbage);
    setenv("M63_SIGNING_KEYS", keyFile.c_str(), 1);
    NewKey("K");
    SetRow(Key(1), 0, KindSerialPress, "01");
    dialogs.AnswerFileDialog((dir / "out").string().c_str());
    EXPECT_FALSE(MyPrjData.compile_project());
    EXPECT_EQ(LastBox(), "签名密钥文件无效：" + AnsiString(keyFile.string()) +
                             "\r\n原因：文件已损坏，或者不是签名密钥文件");
    EXPECT_EQ(dialogs.MessageBoxes().back().Caption, "系统警告");
    EXPECT_FALSE(fs::exists(dir / "out.PDC"));
    EXPECT_EQ(ReadAll(keyFile), garbage);
    // The variable is removed so that it does not point later tests at the broken file.
    unsetenv("M63_SIGNING_KEYS");
}

// The expected body is put together by hand from the layout instead of by the packing code, so a
// changed order, length or fill byte shows up as a difference.
TEST_F(CompileTest, FixtureBodyByteForByte) {
    CompileFixture();
    const Bytes body = Body();
    Bytes expect(256, 0xFF);
    std::memcpy(expect.data(), "Farnquister DataoGren:", 22);
    // Settings: COM_1 (RS-485, 8 data bits, no parity) twice, COM_2.
    PutB16(expect, 0);
    // The record is 5 bytes of header, 3 of item header and 256 of data, 264 in all; the item
    // length of 259 leaves out the record header. Six data bytes are followed by 250 of fill.
    PutB16(expect, 264);
    expect.push_back(1);
    PutB16(expect, 259);
    expect.push_back(0);
    Append(expect, {0x18, 5, 0x18, 5, 0x0F, 9});
    expect.resize(expect.size() + 250, 0xFF);
    // Memory and variables.
    Append(expect, {0xFF, 0x00, 0x10, 0x08, 1, 0x10, 0x03, 6});
    Bytes memory(4096, 0);
    memory[0] = 0x12;
    memory[4095] = 0xEF;
    Append(expect, memory);
    Append(expect, {0xFF, 0x01, 0x10, 0x08, 1, 0x10, 0x03, 7});
    // The values are 32 bits each with the low byte first, unlike the lengths around them: -5
    // becomes FB FF FF FF.
    Bytes values(4096, 0);
    values[0] = 3;
    values[4] = 0xFB;
    values[5] = values[6] = values[7] = 0xFF;
    Append(expect, values);
    // The key: press code, IR repeat code, delay, code, IR code, relay.
    Bytes key = {0, 1, 0, 0, 6};
    // An item begins with its length including the 5 header bytes, its kind, its channel and, for
    // a serial code, the number of bytes. Here 5 + 4 = 9, and the quoted ab is sent as its
    // characters.
    Append(key, {0, 9, 4, 1, 4, 0x01, 0x02, 'a', 'b'});
    // For an IR code the fifth byte tells which parts are present, here 1 for the first alone. The
    // length is 5 + 230 = 235.
    Append(key, {0, 235, 9, 0, 1, 0xE0});
    key.resize(key.size() + 229, 0x11);
    // 1 s 20 ms is 1020 ms, which is 51 units of 20 ms. A delay has no channel byte.
    Append(key, {0, 5, 1, 0, 51});
    Append(key, {0, 6, 2, 0, 1, 0xAA});
    Append(key, {0, 235, 8, 0, 1, 0xE0});
    key.resize(key.size() + 229, 0x22);
    Append(key, {0, 6, 0x0B, 2, 1, 1});
    key[2] = static_cast<uint8_t>(key.size() >> 8);
    key[3] = static_cast<uint8_t>(key.size());
    Append(expect, key);
    const size_t firstScript = expect.size();
    // The script: record, item, head, image.
    const Bytes image = ScriptImage("PRINT 1");
    PutB16(expect, 2);
    // 24 is the record header of 5, the item header of 3, the 6 bytes of ids and run time and 10
    // bytes of fill. The item length leaves out the record header and so uses 19.
    PutB16(expect, static_cast<unsigned>(24 + image.size()));
    expect.push_back(1);
    PutB16(expect, static_cast<unsigned>(19 + image.size()));
    expect.push_back(5);
    Append(expect, {0, 2, 0, 9, 0, 100});
    expect.resize(expect.size() + 10, 0xFF);
    Append(expect, image);
    const size_t endMark = expect.size();
    Append(expect, {0xFF, 0xFF});
    // The header fields and the checksum over everything before the end mark.
    expect[22] = 0x50;
    expect[23] = 0x01;
    expect[24] = 0;
    expect[25] = static_cast<uint8_t>(endMark >> 16);
    expect[26] = static_cast<uint8_t>(endMark >> 8);
    expect[27] = static_cast<uint8_t>(endMark);
    // The checksum field must be zero while the sum is taken, as it lies inside the range that is
    // summed. The other header fields have to be final by then.
    expect[28] = expect[29] = expect[30] = expect[31] = 0;
    expect[32] = 0;
    // Three records are counted: settings, key and script. The memory and variable records are
    // left out of this number.
    expect[33] = 3;
    // Of the address 0x0107 only the low byte is written.
    expect[34] = 0x07;
    expect[35] = 0xFF;
    expect[36] = 0;
    expect[37] = static_cast<uint8_t>(firstScript >> 16);
    expect[38] = static_cast<uint8_t>(firstScript >> 8);
    expect[39] = static_cast<uint8_t>(firstScript);
    uint32_t sum = 0;
    for (size_t i = 0; i < endMark; ++i)
        sum += expect[i];
    expect[28] = static_cast<uint8_t>(sum >> 24);
    expect[29] = static_cast<uint8_t>(sum >> 16);
    expect[30] = static_cast<uint8_t>(sum >> 8);
    expect[31] = static_cast<uint8_t>(sum);
    ASSERT_EQ(body.size(), expect.size());
    EXPECT_EQ(body, expect);
    EXPECT_EQ(MyPrjData.CompileWarnings, 0);
    // SizeCounter starts from 2048 and does not include the two bytes of the end mark.
    EXPECT_EQ(MyPrjData.SizeCounter, 2048 + endMark);
}

TEST_F(CompileTest, TheSignedFileDecodesToTheBodyAndAPinnedClockRepeatsIt) {
    const SigningKeySet& keys = TestKeys();
    CompileFixture();
    const Bytes body = Body();
    // With the time held still, two compiles of one project must give the same file byte for byte.
    vcl::SetClock([] { return EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 8); });
    dialogs.Clear();
    // A name without an extension gets .PDC; the second compile gives the extension itself and it
    // is not added twice.
    Compile(dir / "a");
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(LastBox(), "编译完成");
    EXPECT_EQ(dialogs.MessageBoxes().back().Caption, "系统提示");
    ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
    EXPECT_TRUE(dialogs.FileDialogs()[0].Save);
    EXPECT_EQ(dialogs.FileDialogs()[0].Filter, "工程文件 (*.PDC)|*.PDC");
    Bytes first = ReadAll(dir / "a.PDC");
    Compile(dir / "b.PDC");
    EXPECT_EQ(ReadAll(dir / "b.PDC"), first);
    ASSERT_EQ(first.size(), 1024 + body.size());
    // The size goes in as the whole file, 1024 bytes more than the body, and comes back as the
    // length of the body, which decoding leaves at the start of the same buffer.
    uint32_t size = static_cast<uint32_t>(first.size());
    ASSERT_TRUE(DecodeDownloadFile(first.data(), size, keys));
    ASSERT_EQ(size, body.size());
    EXPECT_EQ(Bytes(first.begin(), first.begin() + size), body);
    // The project is not changed, and the next save asks for a .DSC name.
    EXPECT_EQ(Key(1).Name, "电源");
    dialogs.AnswerFileDialog((dir / "p").string().c_str());
    F()->FileSaveAsClick(nullptr);
    EXPECT_EQ(dialogs.FileDialogs().back().Filter, "工程代码文件 (*.DSC)|*.DSC");
    EXPECT_TRUE(fs::exists(dir / "p.DSC"));
}

// A key with a row from every button of the device-code tool bar: the grid names
// each output, and a save and reopen keeps every channel, so the body is the same.
TEST_F(CompileTest, EveryToolBarRowSurvivesASaveAndCompilesTheSame) {
    const int n = AddKey();
    for (int b = 0; b < 40; ++b)
        F()->DeviceCodeButtonClick(b);
    ASSERT_EQ(Key(n).RowCount, 42);
    for (int i = 2; i < 42; ++i) {
        CodeDef& row = Key(n).CodeRows[i];
        // The serial and IR rows need a code, or they would give no item. The row index is part of
        // each code, so two rows that changed places would be noticed.
        if (row.RowKind == KindSerialCode)
            ASSERT_TRUE(Store(3, i + 2, "0A " + IntToHex(i, 2)));
        else if (row.RowKind == KindIrCode)
            row.Content = row.KeptIr = ExpandIrHexText(IrCode(static_cast<uint8_t>(i)));
    }
    // Button b made row b + 2: Com1-Com16, IR_1-IR_8, relays 1-8 on, relays 1-8 off.
    auto expectRows = [&](const char* when) {
        Select(6);
        for (int b = 0; b < 40; ++b) {
            const CodeDef& row = Key(1).CodeRows[b + 2];
            // Each group counts its channels from 0. The relays go through them twice: buttons 24
            // and 32 both give channel 0, the first on and the second off.
            const int channel = b < 16 ? b : b < 24 ? b - 16 : (b - 24) % 8;
            const AnsiString name = b < 16   ? "COM_" + IntToStr(channel + 1)
                                    : b < 24 ? "IR_" + IntToStr(channel + 1)
                                             : "RELAY_" + IntToStr(channel + 1);
            EXPECT_EQ(row.Channel, channel) << when << " " << b;
            EXPECT_EQ(Cell(2, b + 4), name) << when << " " << b;
        }
        // Row 29 comes from button 27, relay 4 on, and row 41 from button 39, relay 8 off.
        EXPECT_EQ(Key(1).CodeRows[29].Content, "On") << when;
        EXPECT_EQ(Key(1).CodeRows[41].Content, "Off") << when;
    };
    expectRows("before");
    const Bytes before = Body();
    EXPECT_EQ(MyPrjData.CompileWarnings, 0);
    const Bytes key = Record(before, Key(1).KeyId);
    // Byte 4 of the record is its item count: 40 rows with a code, while the two empty fixed rows
    // add nothing.
    ASSERT_EQ(key[4], 40);
    // The last item: relay 8 off.
    EXPECT_EQ(Bytes(key.end() - 6, key.end()), (Bytes{0, 6, 0x0B, 7, 1, 0}));

    const Bytes file = Save("t.DSC");
    // The project is emptied before loading, so what is checked next can only come from the file.
    ResetProject(MyTree);
    ASSERT_TRUE(Load(file));
    expectRows("reopened");
    EXPECT_EQ(Body(), before);
    EXPECT_EQ(Save("u.DSC"), file);
}

// Projects with every value at the first and at the last of what a user can give
// it: the file saved, reopened and saved again is the same, the reopened project
// equals the first, and it compiles to the same body and the same signed file.
TEST_F(CompileTest, EdgeProjectsRoundTripThroughTheFileAndTheCompile) {
    TestKeys();
    const std::string longName = std::string(30, 'N') + "名"; // 32 bytes: the cell's limit
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "last values" : "first values");
        // Resetting alone is not enough: the tree is built again before keys and scripts are added
        // to it.
        ResetProject(MyTree);
        BuildProjectTree(MyTree);
        MyTree.PrjHeader.ProjectName = last ? "一二三四五六七八九十一二三四五A" : "P";
        for (int p = 0; p < 2; ++p) {
            MyTree.Ports[p][0] = last ? 0x0E : 0x08; // even parity, two stop bits / none, one
            MyTree.Ports[p][1] = last ? 9 : 2;
            MyTree.PortInterfaces[p] = last ? 1 : 0;
        }
        // The device settings are given the same values as port 0, because the dump compares both.
        MyTree.DeviceSerial[0] = MyTree.Ports[0][0];
        MyTree.DeviceSerial[1] = MyTree.Ports[0][1];
        MyTree.DeviceInterface = MyTree.PortInterfaces[0];
        MyTree.CodeMode = last ? 1 : 0;
        std::memset(MyTree.MemoryImage, last ? 0xFF : 0x00, MemoryImageSize);
        MyTree.MemoryImage[0] = 0x5A;

        // Variables: one, or as many as the list takes, with the extreme values.
        const int variables = last ? 1008 : 1;
        for (int i = 0; i < variables; ++i) {
            MyTree.Variables[i].VariableState = StateUsed;
            MyTree.Variables[i].Variable = std::make_unique<SingleVariable>();
            MyTree.Variables[i].Variable->Name =
                i == 1 && last ? std::string(32, 'V') : "V" + std::to_string(i);
            MyTree.Variables[i].Variable->InitialValue = i % 2 == 0
                                                             ? std::numeric_limits<int32_t>::min()
                                                             : std::numeric_limits<int32_t>::max();
        }

        // A key with only its fixed rows, and one with a row of every kind, target and
        // channel the commands make, up to the most rows a key takes.
        BtnDef& bare = NewKey(last ? longName.c_str() : "K");
        bare.KeyId = last ? 3998 : 1;
        BtnDef& k = NewKey(last ? longName.c_str() : "全");
        k.KeyId = last ? 3999 : 2;
        // The last pass fills both IR parts with the longest type, while the first has only one.
        // Content set directly must be copied to the kept text, as ProjectText compares that too.
        CodeDef& press = SetRow(k, 0, KindIrPress, IrSlots(0xE3, 0x33, last ? 0xE3 : 0), 255);
        press.KeptIr = press.Content;
        CodeDef& repeat =
            SetRow(k, 1, KindSerialRepeat, last ? SerialCode(255) : "00", last ? 15 : 0);
        repeat.KeptSerial = repeat.Content;
        int row = 2;
        // With 40 as the end there are 38 rows, one for each group below. With 255 there are 253,
        // and the two fixed rows bring the key to 255 items, the most it may have.
        const int rows = last ? 255 : 40;
        while (row < rows) {
            const int i = row - 2;
            // Groups 0-15 are the serial channels, 16-23 the IR channels with each type twice, 24
            // the IR channel 255, 25-32 the relays and 33-37 delays.
            const int group = i % 38;
            CodeDef* r = nullptr;
            if (group < 16) {
                r = &SetRow(k, row, KindSerialCode, "01", static_cast<uint8_t>(group));
                r->KeptSerial = r->Content;
            } else if (group < 24) {
                const uint8_t type = static_cast<uint8_t>(0xE0 + group % 4);
                r = &SetRow(k, row, KindIrCode, IrSlots(type, 0x44),
                            static_cast<uint8_t>(group - 16));
                r->KeptIr = r->Content;
            } else if (group < 25) {
                r = &SetRow(k, row, KindIrCode, IrSlots(0xE0, 0x55), 255);
                r->KeptIr = r->Content;
            } else if (group < 33) {
                r = &SetRow(k, row, KindRelay, group % 2 ? "On" : "Off",
                            static_cast<uint8_t>(group - 25));
                r->KeptRelay = r->Content;
            } else {
                // Delays: the shortest the compile keeps, the longest the editor offers.
                r = &SetRow(
                    k, row, KindDelay,
                    (group % 2 ? MakeDelayText(0, 0, 20) : MakeDelayText(9, 59, 999)).str());
            }
            r->Name = last ? longName : AnsiString("r");
            ++row;
        }
        // SetRow does not keep this count, and the dump compares it.
        k.DeviceRowCount = k.RowCount;

        // Scripts: the shortest and the longest source the file takes.
        F()->ToolButtonAddScriptClick(nullptr);
        ScriptButton& script = Script(3);
        script.Name = last ? longName : AnsiString("S");
        // The ids stay clear of the two keys, which hold 1 and 2 or 3998 and 3999, since equal ids
        // stop the compile.
        script.StartId = script.EndId = last ? 3997 : 3;
        script.MaxRunTime = last ? 999 : 0;
        std::string source = "V0 = V0 + 1\r\n";
        if (last) {
            // Each line adds 16 bytes. From 13 bytes, 4090 lines lead to 65453, and the last line
            // fills the remaining 14 with an apostrophe and 13 characters. The loop stops short of
            // 65467, so the subtraction below cannot go negative.
            while (source.size() + 16 < 65467)
                source += "' 1234567890ab\r\n";
            source += "'" + std::string(65467 - source.size() - 1, 'x');
        }
        script.Source = source;

        // The dump is taken before anything is compiled or saved, so a change made by either would
        // also show.
        const std::string model = ProjectText();
        dialogs.Clear();
        const Bytes body = Body();
        EXPECT_EQ(Boxes(), 0) << LastBox().str();
        const uint8_t warnings = MyPrjData.CompileWarnings;
        EXPECT_EQ(warnings, 0x01); // the key with only its empty fixed rows
        const Bytes file = Save("e.DSC");
        const std::string stem = last ? "last" : "first";
        Compile(dir / (stem + "1"));
        const Bytes signed1 = ReadAll(dir / (stem + "1.PDC"));
        ASSERT_EQ(signed1.size(), 1024 + body.size());

        ResetProject(MyTree);
        // The memory gets a pattern that neither pass uses in bulk, so bytes the load fails to
        // restore are found.
        std::memset(MyTree.MemoryImage, 0xA5, MemoryImageSize);
        ASSERT_TRUE(Load(file));
        EXPECT_EQ(FirstDifferentLine(ProjectText(), model), "");
        EXPECT_TRUE(Save("f.DSC") == file);
        EXPECT_TRUE(Body() == body);
        EXPECT_EQ(MyPrjData.CompileWarnings, warnings);
        Compile(dir / (stem + "2"));
        // No clock is pinned in this test, so the second file is decoded and its body compared,
        // not its signed bytes.
        Bytes signed2 = ReadAll(dir / (stem + "2.PDC"));
        uint32_t size = static_cast<uint32_t>(signed2.size());
        ASSERT_TRUE(DecodeDownloadFile(signed2.data(), size, TestKeys()));
        EXPECT_TRUE(Bytes(signed2.begin(), signed2.begin() + size) == body);
    }
}

TEST_F(CompileTest, EmptyKeysGiveTheirWarnings) {
    TestKeys();
    NewKey("A");
    NewKey("B");
    Compile(dir / "e");
    // The warning names the keys without codes.
    EXPECT_EQ(LastBox(), "编译完成\r\n\r\n发现空的控制码：A, B\r\n\r\n无有效的按键");
    const Bytes body = Body();
    // Only the settings are counted. With no script, the field for the first script points at the
    // end mark, two bytes before the end.
    EXPECT_EQ(B16(body, 32), 1u);
    EXPECT_EQ(body.size(), 256u + 264 + 4104 + 4104 + 2);
    EXPECT_EQ(B32(body, 36), body.size() - 2);
}

TEST_F(CompileTest, DelaysPackInUnitsOfTwentyMilliseconds) {
    struct {
        int minutes, seconds, ms;
        // The division drops the remainder: 39 ms is 1 unit and 599999 ms is 29999. Below 20 ms
        // nothing is left and no item is packed. Measuring and packing must agree on that, or the
        // key's lengths would be wrong.
        int units; // 0: no item
    } cases[] = {{0, 0, 19, 0}, {0, 0, 20, 1}, {0, 0, 39, 1}, {9, 59, 999, 29999}, {0, 0, 0, 0}};
    for (auto& c : cases) {
        ResetProject(MyTree);
        BuildProjectTree(MyTree);
        BtnDef& k = NewKey("D");
        SetRow(k, 2, KindDelay, MakeDelayText(c.minutes, c.seconds, c.ms).str());
        EXPECT_EQ(MyPrjData.MeasureKeyCodes(k), c.units ? 1 : 0) << c.ms;
        Bytes packed;
        MyPrjData.PackKeyCodes(k, packed);
        if (c.units)
            EXPECT_EQ(packed, Bytes({0, 5, 1, static_cast<uint8_t>(c.units >> 8),
                                     static_cast<uint8_t>(c.units)}));
        else
            EXPECT_TRUE(packed.empty());
    }
}

TEST_F(CompileTest, ALongCodeIsCutTo255Bytes) {
    TestKeys();
    BtnDef& k = NewKey("L");
    SetRow(k, 2, KindSerialCode, SerialCode(300), 1);
    Compile(dir / "l");
    EXPECT_EQ(LastBox(), "编译完成\r\n\r\n控制码数据超过255个，超过部分丢失");
    const Bytes record = Record(Body(), 1);
    // Of 300 bytes 255 are kept, as the count is one byte. The item length is 5 + 255 = 260,
    // written as 1, 4.
    ASSERT_EQ(record.size(), 5u + 5 + 255);
    EXPECT_EQ(Bytes(record.begin() + 5, record.begin() + 10), Bytes({1, 4, 2, 1, 255}));
}

TEST_F(CompileTest, RowsThatGiveNothing) {
    BtnDef& k = NewKey("N");
    SetRow(k, 0, KindSerialPress, "");
    SetRow(k, 1, KindIrRepeat, "E0 12");                  // too short for its type
    SetRow(k, 2, KindIrCode, ExpandIrHexText("x").str()); // no IR code
    SetRow(k, 3, KindSerialCode, "\"\"");                 // no byte
    SetRow(k, 4, KindRelay, "Off", 1);                    // a relay always packs
    // Measuring has to skip the same rows as packing: only the relay item of 6 bytes is left.
    EXPECT_EQ(MyPrjData.MeasureKeyCodes(k), 1);
    EXPECT_EQ(MyPrjData.KeyDataLength, 6u);
    Bytes packed;
    MyPrjData.PackKeyCodes(k, packed);
    EXPECT_EQ(packed, Bytes({0, 6, 0x0B, 1, 1, 0}));
    // Two IR codes in a slot text pack both, with both part flags.
    const std::string both = ExpandIrHexText(IrCode(1)).str() + ExpandIrHexText(IrCode(2)).str();
    // Row 4 is already in use, so it is replaced and the row count stays. The length is 5 + 2 x
    // 230 = 465, or 0x01D1, and the part flags 1 and 2 add up to 3.
    SetRow(k, 4, KindIrCode, both);
    packed.clear();
    MyPrjData.PackKeyCodes(k, packed);
    ASSERT_EQ(packed.size(), 5u + 460);
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 6), Bytes({0x01, 0xD1, 8, 0, 3, 0xE0}));
    EXPECT_EQ(packed[5 + 230], 0xE0);
    EXPECT_EQ(packed.back(), 0x02);
}

// The limit applies to the whole record, so the 5 bytes of its header are taken off the data
// length asked for.
TEST_F(CompileTest, RecordLengthLimits) {
    // 32768 bytes fit; 32769 are left out while later keys are packed.
    KeyOfLength("fits", 32768 - 5);
    KeyOfLength("over", 32769 - 5);
    NewKey("after");
    SetRow(Key(3), 0, KindSerialPress, "01");
    Bytes body = Body();
    EXPECT_EQ(Record(body, 1).size(), 32768u);
    EXPECT_TRUE(Record(body, 2).empty());
    // The small key is 5 bytes of record header, 5 of item header and one byte of data. Finding it
    // proves that an oversized key is skipped and does not end the packing.
    EXPECT_EQ(Record(body, 3).size(), 11u);
    EXPECT_EQ(MyPrjData.CompileWarnings, WarnKeyTooBig);
    EXPECT_EQ(B16(body, 32), 3u);
}

TEST_F(CompileTest, AKeyOver65535BytesIsMeasuredInThirtyTwoBits) {
    // 54 items of two IR codes of 614 bytes: 66587 bytes, 1051 in 16 bits.
    BtnDef& k = NewKey("huge");
    std::string code = "E3 ";
    for (int i = 1; i < 614; ++i)
        code += "00 ";
    SetRow(k, 0, KindIrPress, code + code);
    SetRow(k, 1, KindIrRepeat, code + code);
    for (int i = 2; i < 54; ++i)
        SetRow(k, i, KindIrCode, code + code);
    EXPECT_EQ(MyPrjData.MeasureKeyCodes(k), 54);
    // One item is 5 + 2 x 614 = 1233 bytes. Cut to 16 bits, the total would look small enough to
    // pass the limit of 32768.
    EXPECT_EQ(MyPrjData.KeyDataLength, 54u * 1233);
    NewKey("next");
    SetRow(Key(2), 0, KindSerialPress, "02");
    Bytes body = Body();
    EXPECT_TRUE(Record(body, 1).empty());
    EXPECT_EQ(Record(body, 2).size(), 11u);
    EXPECT_EQ(MyPrjData.CompileWarnings, WarnKeyTooBig);
}

// The limit is 0x40000, or 262144. Seven keys and the fixed parts use 240152, an eighth would
// reach 272920, and the 21992 bytes left are enough for the short script.
TEST_F(CompileTest, TheImageLimitStopsTheKeysButLaterScriptsStillFit) {
    for (int i = 0; i < 8; ++i)
        KeyOfLength("big", 32768 - 5);
    F()->ToolButtonAddScriptClick(nullptr);
    Script(9).Source = "PRINT 1";
    Bytes body = Body();
    EXPECT_EQ(MyPrjData.CompileWarnings, WarnTooBig);
    // 2048 + 256 + 264 + 4104 + 4104 + 7 x 32768 fits, an eighth key does not.
    EXPECT_EQ(B16(body, 32), 1u + 7 + 1);
    EXPECT_TRUE(Record(body, 8).empty());
    EXPECT_FALSE(Record(body, 9).empty());
    EXPECT_LE(MyPrjData.SizeCounter, 0x40000u);
}

TEST_F(CompileTest, RecordCountAndEmptyScripts) {
    for (const char* name : {"a", "b", "c"}) {
        BtnDef& k = NewKey(name);
        SetRow(k, 0, KindSerialPress, "01");
    }
    F()->ToolButtonAddScriptClick(nullptr);
    Script(4).Source = "PRINT 2";
    // The second script has no source. It must give neither a record nor a warning, so the count
    // is one settings record, three keys and one script.
    F()->ToolButtonAddScriptClick(nullptr);
    Bytes body = Body();
    EXPECT_EQ(B16(body, 32), 5u);
    EXPECT_EQ(MyPrjData.CompileWarnings, 0);
    // The first script record follows the keys.
    EXPECT_EQ(B16(body, B32(body, 36)), 4u);
}

TEST_F(CompileTest, FatalConditionsWriteNothing) {
    TestKeys();
    struct {
        const char* what;
        std::function<void()> build;
        std::string box;
    } cases[] = {
        {"two slots with one id",
         [this] {
             NewKey("甲");
             NewKey("乙");
             // The id is written directly so that two keys can share one.
             Key(2).KeyId = 1;
         },
         "按键：甲\n\r按键：乙\n\r的按键ID相同"},
        {"a script that does not compile",
         [this] {
             F()->ToolButtonAddScriptClick(nullptr);
             Script(1).Source = "GOTO NOWHERE";
         },
         "脚本无效 : 脚本001"},
        {"two variables of one name",
         [this] {
             F()->VarAddClick(nullptr);
             F()->VarAddClick(nullptr);
             // The variable cases also add a valid script, and the message names that script along
             // with the variable at fault.
             MyTree.Variables[1].Variable->Name = MyTree.Variables[0].Variable->Name;
             F()->ToolButtonAddScriptClick(nullptr);
             Script(1).Source = "PRINT 1";
         },
         "脚本无效 : 脚本001\r\n变量无效 : Var0000"},
        {"a variable name the compiler refuses",
         [this] {
             F()->VarAddClick(nullptr);
             F()->VarAddClick(nullptr);
             F()->VarAddClick(nullptr);
             // A variable without a name is reported by its position, counted from 1, so index 2
             // is the third.
             MyTree.Variables[2].Variable->Name = "";
             F()->ToolButtonAddScriptClick(nullptr);
             Script(1).Source = "PRINT 1";
         },
         "脚本无效 : 脚本001\r\n变量无效 : 第3个"},
        {"a variable past the indexes of the byte code",
         [this] {
             // 1009 variables, as a file from a tool that let the list take more.
             for (int i = 0; i < 1009; ++i) {
                 MyTree.Variables[i].VariableState = StateUsed;
                 MyTree.Variables[i].Variable = std::make_unique<SingleVariable>();
                 MyTree.Variables[i].Variable->Name = "v" + IntToStr(i);
             }
             F()->ToolButtonAddScriptClick(nullptr);
             Script(1).Source = "PRINT 1";
         },
         "脚本无效 : 脚本001\r\n变量无效 : v1008"},
        {"more than 255 code items",
         [this] {
             BtnDef& k = NewKey("k");
             // Rows 0 to 255 give 256 items, one more than the limit. Row 1 gets its kind by
             // adding 1 to KindSerialPress, which needs the repeat kind to follow it directly.
             for (int i = 0; i < 256; ++i)
                 SetRow(k, i, static_cast<uint8_t>(i < 2 ? KindSerialPress + i : KindSerialCode),
                        "01");
         },
         "控制码个数超过255个，数据溢出"},
    };
    for (auto& c : cases) {
        // Each case starts from an empty project, as otherwise the fault of the case before would
        // still be there.
        ResetProject(MyTree);
        BuildProjectTree(MyTree);
        c.build();
        dialogs.Clear();
        Compile(dir / "f");
        // The first box gives the cause and the second says the compile was not finished; no file
        // may exist afterwards.
        ASSERT_EQ(dialogs.MessageBoxes().size(), 2u) << c.what;
        EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString(c.box)) << c.what;
        EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统警告") << c.what;
        EXPECT_EQ(dialogs.MessageBoxes()[1].Text, "编译未完成") << c.what;
        EXPECT_EQ(dialogs.MessageBoxes()[1].Caption, "系统提示") << c.what;
        EXPECT_FALSE(fs::exists(dir / "f.PDC")) << c.what;
    }
}

// The record length has 16 bits and is the image size plus 24, so 65511 is the largest image that
// fits: 65511 + 24 = 65535.
TEST_F(CompileTest, AScriptImageOver65511BytesIsRefused) {
    // A script of n assignments: find n whose image passes 65511 bytes while
    // its code stays within the compiler's buffer.
    auto compile = [](int lines, ScriptImageHeader& h) {
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += "PRINT 1\r\n";
        bc_init();
        bc_pass1(nullptr, text.c_str(), 1);
        bc_pass2();
        const bool ok = bc_get_error() == 0;
        if (ok)
            bc_create_image();
        bc_close();
        std::memcpy(&h, bc_image, sizeof h);
        return ok ? text : std::string();
    };
    ScriptImageHeader h1{}, h2{}, h{};
    ASSERT_FALSE(compile(1000, h1).empty());
    ASSERT_FALSE(compile(2000, h2).empty());
    // Two trial sizes give the bytes per line and the fixed part, provided each line adds the same
    // amount. The division below is rounded up, so the line count is the smallest that reaches
    // 65512 bytes.
    const uint32_t perLine = (h2.total_size - h1.total_size) / 1000;
    const uint32_t base = h1.total_size - 1000 * perLine;
    const int lines = static_cast<int>((65512 - base + perLine - 1) / perLine);
    const std::string source = compile(lines, h);
    // The compiler itself must accept the source, or the refusal below could come from a script
    // error instead of the size.
    ASSERT_FALSE(source.empty());
    ASSERT_GT(h.total_size, 65511u);
    F()->ToolButtonAddScriptClick(nullptr);
    Script(1).Source = source;
    Bytes body;
    EXPECT_FALSE(MyPrjData.BuildDownloadBody(body, "out"));
    EXPECT_EQ(LastBox(), "脚本无效 : 脚本001");
    // The log says why.
    TStrings* log = F()->Log->Lines();
    ASSERT_GE(log->Count(), 2);
    EXPECT_EQ(log->Strings(log->Count() - 2), "脚本无效 : 脚本001");
    EXPECT_EQ(log->Strings(log->Count() - 1),
              "Script image too large: " + IntToStr(static_cast<int>(h.total_size)) +
                  " bytes, at most 65511");
}

TEST_F(CompileTest, OverwriteQuestionAndFailedWrite) {
    TestKeys();
    NewKey("K");
    // The key gets a code so that a successful compile shows its plain message without a warning.
    SetRow(Key(1), 0, KindSerialPress, "01");
    const Bytes old = {1, 2, 3};
    WriteAll(dir / "o.PDC", old);
    dialogs.AnswerMessageBox(IDNO);
    Compile(dir / "o.PDC");
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "文件已存在，覆盖这个文件吗 ?");
    EXPECT_EQ(LastBox(), "编译未完成");
    EXPECT_EQ(ReadAll(dir / "o.PDC"), old);
    // A target that cannot be written keeps what is there, and the project's
    // own file is not touched.
    WriteAll(dir / "p.DSC", old);
    // The project's own file is named here to show that a failed compile does not write to it.
    MyTree.WriteFileName = (dir / "p.DSC").string();
    // A directory with the target's name makes the write fail whatever rights the test runs with.
    // It also counts as existing, so the overwrite question comes first and three boxes appear.
    fs::create_directories(dir / "d.PDC");
    dialogs.Clear();
    dialogs.AnswerMessageBox(IDYES);
    Compile(dir / "d");
    ASSERT_EQ(dialogs.MessageBoxes().size(), 3u);
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, "文件写操作错误，请检查存储介质的正确性\r\n文件：" +
                                                  (dir / "d.PDC").string() +
                                                  "\r\n原因：Is a directory");
    EXPECT_EQ(LastBox(), "编译未完成");
    EXPECT_TRUE(fs::is_directory(dir / "d.PDC"));
    EXPECT_EQ(ReadAll(dir / "p.DSC"), old);
    // The three entries are o.PDC, p.DSC and the directory d.PDC, so the failed write left no
    // temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    // Yes replaces the old file; cancelling the dialog writes nothing.
    dialogs.Clear();
    dialogs.AnswerMessageBox(IDYES);
    Compile(dir / "o");
    EXPECT_EQ(LastBox(), "编译完成");
    EXPECT_GT(ReadAll(dir / "o.PDC").size(), 1024u);
    dialogs.Clear();
    dialogs.CancelFileDialog();
    F()->Compile->Click();
    EXPECT_EQ(LastBox(), "编译未完成");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}
