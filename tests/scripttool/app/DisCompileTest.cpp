// Reading a download body back into a project: hand-built bodies of the
// earlier layout, and the malformed ones that are refused.
#include "FileFixture.h"

#include <functional>

namespace {
// Writes high byte first, the order of the number fields in a body. Bits above the low 16 are
// dropped by the casts.
void Big16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// Splits the value into two Big16 halves, upper half first, so 0x0000016B becomes 00 00 01 6B.
void Big32(Bytes& b, uint32_t v) {
    Big16(b, v >> 16);
    Big16(b, v & 0xFFFF);
}

// A body of the earlier layout: header, records with 32-byte headers and items
// with 19-byte headers, the end mark.
struct BodyBuilder {
    // Written big-endian to bytes 22-23. It also decides how the reader adds up delays, see
    // DelayValuesByFormat.
    unsigned Format = 0x5000;
    uint8_t DeviceAddress = 3;
    int ExtraRecords = 0; // added to the record count in the header
    std::vector<Bytes> Records;

    // Starts a record; items follow with Item().
    BodyBuilder& Record(unsigned id) {
        // Unset header bytes stay 0xFF. Bytes 4-7 take the record length, which is unknown until
        // the items are in, so Build() fills them.
        Bytes r(32, 0xFF);
        r[2] = static_cast<uint8_t>(id >> 8);
        r[3] = static_cast<uint8_t>(id);
        // Item count of the record. Item() raises it, so it has to start at 0 instead of the 0xFF
        // fill.
        r[8] = 0;
        Records.push_back(r);
        return *this;
    }
    // Appends to the record started last, so Record() must have been called before. A size of 0 or
    // more is written as given while the data stays unchanged, which lets a test declare a size
    // that disagrees with the bytes.
    BodyBuilder& Item(uint8_t kind, const Bytes& data, int size = -1) {
        Bytes& r = Records.back();
        Bytes head(19, 0xFF);
        // The stored size counts its own two bytes, the kind byte and the data, but not the other
        // 16 header bytes: a code item with data {2, 1, 2} takes 22 bytes and stores 6.
        const unsigned s = size >= 0 ? static_cast<unsigned>(size) : 3 + data.size();
        head[0] = static_cast<uint8_t>(s >> 8);
        head[1] = static_cast<uint8_t>(s);
        head[2] = kind;
        Append(r, head);
        Append(r, data);
        // The count is one byte, so a record can describe at most 255 items before it wraps to 0.
        ++r[8];
        return *this;
    }
    // One unit is 20 ms in the expected results: 25 units read back as 500 ms.
    BodyBuilder& Delay(unsigned units) {
        Bytes d;
        Big16(d, units);
        return Item(1, d);
    }
    // The data begins with a one-byte length, so a code of two bytes gives three data bytes and an
    // item size of 6.
    BodyBuilder& Code(uint8_t kind, const Bytes& bytes) {
        Bytes d = {static_cast<uint8_t>(bytes.size())};
        Append(d, bytes);
        return Item(kind, d);
    }
    // The settings travel in a record with id 0 that holds one item of kind 0. The reader does not
    // count that record as a key.
    BodyBuilder& Settings(uint8_t settings, uint8_t baud) {
        Record(0);
        return Item(0, {settings, baud}, 5);
    }
    // Puts header, records and end mark together. The order matters: the end offset is known after
    // the last record, and Seal() reads that offset back from bytes 24-27, so it runs last.
    Bytes Build() const {
        Bytes b(256, 0xFF);
        // Copies the 22 characters without the closing null; the format follows directly at byte
        // 22.
        std::memcpy(b.data(), "Farnquister DataoGren:", 22);
        b[22] = static_cast<uint8_t>(Format >> 8);
        b[23] = static_cast<uint8_t>(Format);
        b[32] = static_cast<uint8_t>((Records.size() + ExtraRecords) >> 8);
        b[33] = static_cast<uint8_t>(Records.size() + ExtraRecords);
        b[34] = DeviceAddress;
        // Each record is copied, so filling in its length leaves the builder unchanged. The length
        // includes the 32-byte record header.
        for (Bytes r : Records) {
            const uint32_t length = static_cast<uint32_t>(r.size());
            r[4] = static_cast<uint8_t>(length >> 24);
            r[5] = static_cast<uint8_t>(length >> 16);
            r[6] = static_cast<uint8_t>(length >> 8);
            r[7] = static_cast<uint8_t>(length);
            Append(b, r);
        }
        // Offset of the two-byte end mark, taken before the mark is appended.
        const uint32_t end = static_cast<uint32_t>(b.size());
        Append(b, {0xFF, 0xFF});
        Bytes endMark;
        Big32(endMark, end);
        std::copy(endMark.begin(), endMark.end(), b.begin() + 24);
        Seal(b);
        return b;
    }
    // The checksum over the bytes before the end mark, 28-31 taken as 0.
    static void Seal(Bytes& b) {
        // Takes the end offset from the body itself, so a test that edits this field and seals
        // again gets a sum over the new range. The size test in the loop keeps an offset past the
        // buffer from reading outside it.
        const uint32_t end = (b[24] << 24) | (b[25] << 16) | (b[26] << 8) | b[27];
        uint32_t sum = 0;
        for (uint32_t i = 0; i < end && i < b.size(); ++i)
            sum += (i >= 28 && i < 32) ? 0 : b[i];
        Bytes s;
        Big32(s, sum);
        std::copy(s.begin(), s.end(), b.begin() + 28);
    }
};
} // namespace

class DisCompileTest : public PrjFileTest {
protected:
    // Goes through a real file, because LoadBodyFile takes a path. Each call overwrites the same
    // b.PDC and loads into the shared project, so a later read replaces the earlier one.
    bool ReadBack(const Bytes& body) {
        WriteAll(dir / "b.PDC", body);
        return MyPrjData.LoadBodyFile((dir / "b.PDC").string());
    }
    // The project must be the new, empty one after a refusal.
    void ExpectEmptyProject(const std::string& what) {
        EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0) << what;
        EXPECT_EQ(MyPrjData.FindSlot(1), nullptr) << what;
        EXPECT_EQ(MyTree.PrjHeader.ProjectName, "新建工程") << what;
        EXPECT_TRUE(MyTree.WriteFileName.IsEmpty()) << what;
        EXPECT_FALSE(F()->Compile->Enabled()) << what;
    }
};

// The blank follows the last byte too, which is why expected row contents such as "55 " end in
// one. A count of 0 gives an empty text.
TEST(BytesToHexTextTest, TwoUpperCaseDigitsAndABlankPerByte) {
    const uint8_t bytes[] = {0x01, 0xAB, 0x0F};
    EXPECT_EQ(BytesToHexText(bytes, 2), "01 AB ");
    EXPECT_EQ(BytesToHexText(bytes, 3), "01 AB 0F ");
    EXPECT_EQ(BytesToHexText(bytes, 0), "");
}

TEST_F(DisCompileTest, SettingsAndHeader) {
    BodyBuilder b;
    b.Format = 0x1402;
    b.DeviceAddress = 9;
    // Code mode, RS-232, 8 data bits, 2 stop bits, even parity; baud 7.
    b.Settings(0x2F, 7);
    Bytes body = b.Build();
    // Set beforehand so that the check for 0 below shows that loading clears the mark.
    MyTree.Modified = 1;
    ASSERT_TRUE(ReadBack(body));
    EXPECT_EQ(MyTree.PrjHeader.ProjectName, "反编译工程");
    EXPECT_EQ(MyTree.PrjHeader.Version, "2.20");
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0);
    EXPECT_EQ(MyTree.PrjHeader.DeviceAddress, 9);
    // The header word is the low half of the 32-bit checksum that Seal() put in bytes 28-31.
    EXPECT_EQ(MyTree.PrjHeader.HeaderWord, static_cast<uint16_t>((body[30] << 8) | body[31]));
    EXPECT_EQ(MyTree.CodeMode, 1);
    EXPECT_EQ(MyTree.DeviceInterface, 1);
    EXPECT_EQ(MyTree.DeviceSerial[0], 0x0E);
    EXPECT_EQ(MyTree.DeviceSerial[1], 7);
    EXPECT_EQ(MyTree.Modified, 0);
    EXPECT_FALSE(F()->Compile->Enabled());
    EXPECT_EQ(F()->Caption(), "Q517_Pro Farnquister V5.1.3    - " + (dir / "b.PDC").string());

    // In these cases the serial byte is the low four bits less one in their lowest two: 0x0B gives
    // 0x0A, 0x02 gives 0x01. With those two bits 0, as in 0x10, nothing is taken off. Bit 0x10
    // selects interface 0, and bit 0x20, set in the 0x2F above, selects code mode 1.
    struct {
        uint8_t settings;
        uint8_t serial;
        uint8_t interface;
        uint8_t codeMode;
    } cases[] = {{0x10, 0x00, 0, 0}, {0x01, 0x00, 1, 0}, {0x02, 0x01, 1, 0}, {0x0B, 0x0A, 1, 0}};
    for (auto& c : cases) {
        BodyBuilder s;
        s.Settings(c.settings, 2);
        ASSERT_TRUE(ReadBack(s.Build()));
        EXPECT_EQ(MyTree.DeviceSerial[0], c.serial) << int(c.settings);
        EXPECT_EQ(MyTree.DeviceInterface, c.interface) << int(c.settings);
        EXPECT_EQ(MyTree.CodeMode, c.codeMode) << int(c.settings);
    }
}

TEST_F(DisCompileTest, KeysWithCodesAndRunningDelays) {
    BodyBuilder b;
    b.Format = 0x1402;
    b.Settings(0x08, 5);
    // The delays are running totals here, so 10, 25, 25 means 25 units in the end, 25 * 20 = 500
    // ms. They become a single row, placed before the code that follows them.
    b.Record(12).Delay(10).Delay(25).Delay(25).Code(2, {0x01, 0xAB});
    // Kinds 4 and 3 fill the two head rows wherever they stand in the record; kind 2 codes take
    // the rows from 2 on in file order.
    b.Record(40).Code(2, {0x10}).Code(2, {0x20}).Code(4, {0x30}).Code(3, {0x31}).Code(2, {0x40});
    ASSERT_TRUE(ReadBack(b.Build()));
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
    EXPECT_TRUE(F()->Compile->Enabled());
    EXPECT_EQ(F()->SelectedIndex(), 0);
    const BtnDef& k = Key(1);
    EXPECT_EQ(k.KeyId, 12);
    EXPECT_EQ(k.Name, "按键001");
    // Two head rows, one delay row and one code row. The delay and the code draw their numbers
    // from one counter, hence 001 and then 002.
    EXPECT_EQ(k.RowCount, 4);
    EXPECT_EQ(k.CodeRows[0].Name, "按下代码");
    EXPECT_EQ(k.CodeRows[1].Name, "重发代码");
    EXPECT_EQ(k.CodeRows[2].RowKind, KindDelay);
    EXPECT_EQ(k.CodeRows[2].Name, "延时001");
    EXPECT_EQ(k.CodeRows[2].Content, MakeDelayText(0, 0, 500));
    EXPECT_EQ(k.CodeRows[3].RowKind, KindSerialCode);
    EXPECT_EQ(k.CodeRows[3].Name, "代码002");
    EXPECT_EQ(k.CodeRows[3].Content, "01 AB ");
    EXPECT_EQ(k.CodeRows[4].RowState, StateFree);
    const BtnDef& m = Key(2);
    EXPECT_EQ(m.Name, "按键002");
    EXPECT_EQ(m.CodeRows[0].Content, "30 ");
    EXPECT_EQ(m.CodeRows[1].Content, "31 ");
    EXPECT_EQ(m.CodeRows[2].Content, "10 ");
    EXPECT_EQ(m.CodeRows[3].Content, "20 ");
    EXPECT_EQ(m.CodeRows[4].Content, "40 ");
    EXPECT_EQ(m.RowCount, 5);
    // What was read is kept as the serial code of its rows, so a save keeps it.
    EXPECT_EQ(m.CodeRows[0].KeptSerial, "30 ");
    EXPECT_EQ(m.CodeRows[4].KeptSerial, "40 ");
}

TEST_F(DisCompileTest, DelayValuesByFormat) {
    // For 0x5000 the last running total counts, 25 * 20 = 500. For 0x5001 the values are added up,
    // (10 + 25) * 20 = 700.
    struct {
        unsigned format;
        std::vector<unsigned> delays;
        int ms; // of the one delay row
    } cases[] = {{0x5000, {10, 25, 25}, 500},
                 {0x0002, {50}, 1000},
                 {0x5001, {10, 25}, 700},
                 {0x3000, {33000}, 660000},
                 {0x1402, {1}, 20}};
    for (auto& c : cases) {
        BodyBuilder b;
        b.Format = c.format;
        b.Record(1);
        for (unsigned d : c.delays)
            b.Delay(d);
        ASSERT_TRUE(ReadBack(b.Build())) << c.format;
        const BtnDef& k = Key(1);
        // A delay left at the end of the record becomes a row too.
        EXPECT_EQ(k.RowCount, 3) << c.format;
        // Mirrors the limits of a delay row: milliseconds are cut to steps of 10, and minutes
        // above 9 become 0. For 660000 that is 11 minutes, so the expected row is all zero.
        const int ms = c.ms % 60000 / 10 * 10 + (c.ms / 60000 <= 9 ? c.ms / 60000 * 60000 : 0);
        EXPECT_EQ(k.CodeRows[2].Content, MakeDelayText(ms / 60000, ms % 60000 / 1000, ms % 1000))
            << c.format;
    }
}

// Calls InsertDelayRow directly for values that whole 20 ms units cannot produce. 599999 is the
// largest with 9 minutes and is cut to 990 ms; 5 ms is cut to 0; 11 minutes turn into 0.
TEST_F(DisCompileTest, InsertDelayRowText) {
    struct {
        int ms;
        const char* minutes;
        const char* seconds;
        const char* millis;
    } cases[] = {{660000, "0", "00", "000"},
                 {599999, "9", "59", "990"},
                 {61234, "1", "01", "230"},
                 {5, "0", "00", "000"}};
    for (auto& c : cases) {
        BtnDef key;
        PrjData::InitCodeRows(key);
        // The row name takes the counter's value before it is raised: 007 in the name, 8 left for
        // the next row.
        key.NameCounter = 7;
        MyPrjData.InsertDelayRow(key, c.ms, 2);
        EXPECT_EQ(key.CodeRows[2].Content,
                  AnsiString(c.minutes) + " 分 " + c.seconds + " 秒 " + c.millis + " 毫秒")
            << c.ms;
        EXPECT_EQ(key.CodeRows[2].Name, "延时007");
        EXPECT_EQ(key.CodeRows[2].RowState, StateUsed);
        EXPECT_EQ(key.NameCounter, 8);
    }
}

TEST_F(DisCompileTest, MalformedBodiesAreRefused) {
    // Layout used by the offsets below: header 0-255, settings record 256-308 (32 + 19 + 2 bytes),
    // key record 309-362, end mark at 363.
    const Bytes good = [] {
        BodyBuilder b;
        b.Settings(0x08, 5);
        b.Record(1).Code(2, {1, 2});
        return b.Build();
    }();
    // Shows that the base body loads, so a refusal below comes from the change made to it.
    ASSERT_TRUE(ReadBack(good));

    struct Case {
        const char* what;
        Bytes body;
        const char* box;
    };
    std::vector<Case> cases;
    // Build() seals the body, so these cases have a matching checksum and have to be refused for
    // their content.
    auto built = [](std::function<void(BodyBuilder&)> f) {
        BodyBuilder b;
        f(b);
        return b.Build();
    };
    const char* illegal = "非法的工程文件";
    const char* readError = "文件读操作错误，请检查文件的正确性";
    {
        Bytes b = good;
        // Byte 300 is 0xFF filler in the settings item's header. The body is not sealed again, so
        // the checksum is what gives the change away.
        b[300] ^= 1;
        cases.push_back({"a changed byte", b, illegal});
    }
    {
        Bytes b = good;
        b[0] = 'f';
        // Sealed again so that the sum matches and the changed text is the remaining reason to
        // refuse.
        BodyBuilder::Seal(b);
        cases.push_back({"another text", b, illegal});
    }
    {
        Bytes b = good;
        b[24] = b[25] = b[26] = 0;
        b[27] = 200;
        BodyBuilder::Seal(b);
        cases.push_back({"an end mark inside the header", b, illegal});
    }
    {
        Bytes b = good;
        // Turns the end offset 363 into more than a million, far past the 365 bytes of the file.
        // This is reported as a read error, not as an illegal file.
        b[25] = 0x10;
        cases.push_back({"an end mark past the file", b, readError});
    }
    cases.push_back({"a short file", Bytes(good.begin(), good.begin() + 30), readError});
    cases.push_back(
        {"an unknown item kind", built([](BodyBuilder& b) { b.Record(1).Item(5, {}); }), illegal});
    // A size of 3 leaves no room for data, yet the length byte announces three code bytes.
    cases.push_back({"a code longer than its item", built([](BodyBuilder& b) {
                         b.Record(1).Item(2, {3, 1, 2, 3}, 3);
                     }),
                     illegal});
    // Just the declared size is 277; the item really carries two data bytes.
    cases.push_back({"an item over 276 bytes", built([](BodyBuilder& b) {
                         b.Record(1).Item(2, {1, 1}, 277);
                     }),
                     illegal});
    cases.push_back(
        {"a baud code of 10", built([](BodyBuilder& b) { b.Settings(0, 10); }), illegal});
    cases.push_back({"a settings item of another size", built([](BodyBuilder& b) {
                         b.Record(0).Item(0, {0, 1}, 6);
                     }),
                     illegal});
    cases.push_back({"two settings items", built([](BodyBuilder& b) {
                         b.Settings(0, 1).Item(0, {0, 1}, 5);
                     }),
                     illegal});
    // The header announces two records but one is written, so where the second should start there
    // are just the two bytes of the end mark.
    cases.push_back({"more records than the file holds", built([](BodyBuilder& b) {
                         b.Record(1).Code(2, {1});
                         b.ExtraRecords = 1;
                     }),
                     readError});
    {
        // Record lengths under 32 and past the file.
        for (uint8_t length : {0, 31}) {
            Bytes b = good;
            // 256 + 32 + 21 is 309, the start of the key record; its length is in bytes 4-7. A
            // length below 32 would not even cover the record's own header.
            b[256 + 32 + 21 + 4] = b[256 + 32 + 21 + 5] = b[256 + 32 + 21 + 6] = 0;
            b[256 + 32 + 21 + 7] = length;
            BodyBuilder::Seal(b);
            cases.push_back({"a short record", b, illegal});
        }
        Bytes b = good;
        // Sets the top length byte of the settings record, giving 0x7F000035. The sign bit stays
        // clear, so the value is huge but positive even as a signed number.
        b[256 + 4] = 0x7F;
        BodyBuilder::Seal(b);
        cases.push_back({"a record past the file", b, illegal});
    }
    // 254 codes and the two head rows make 256 rows, one more than a key may have. The item count
    // of 254 still fits its byte.
    cases.push_back({"rows past 255", built([](BodyBuilder& b) {
                         b.Record(1);
                         for (int i = 0; i < 254; ++i)
                             b.Code(2, {1});
                     }),
                     illegal});
    {
        BodyBuilder b;
        for (int i = 0; i < 4000; ++i)
            b.Record(1 + i).Code(2, {1});
        cases.push_back({"keys past the last slot", b.Build(), illegal});
    }
    // A complete body stands behind 1024 other bytes. The reader expects the header text at offset
    // 0 and does not search for it.
    cases.push_back({"a signed file",
                     [] {
                         Bytes b(1024, 0x5A);
                         BodyBuilder body;
                         Append(b, body.Build());
                         return b;
                     }(),
                     illegal});
    for (const Case& c : cases) {
        // Loads a project with a key before each case, so the empty project afterwards shows that
        // the refusal cleared it. Clearing the dialogs then makes the count of one box belong to
        // this case.
        ASSERT_TRUE(ReadBack(good)) << c.what;
        dialogs.Clear();
        EXPECT_FALSE(ReadBack(c.body)) << c.what;
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << c.what;
        EXPECT_EQ(LastBox(), c.box) << c.what;
        EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统警告") << c.what;
        ExpectEmptyProject(c.what);
    }
    // 253 code rows after the two heads still fit.
    BodyBuilder most;
    most.Record(1);
    for (int i = 0; i < 253; ++i)
        most.Code(2, {1});
    EXPECT_TRUE(ReadBack(most.Build()));
    EXPECT_EQ(Key(1).RowCount, 255);
}

TEST_F(DisCompileTest, TheCommandAsksForABodyFile) {
    BodyBuilder b;
    b.Record(7).Code(4, {0x55});
    WriteAll(dir / "k.PDC", b.Build());
    AddKey();
    // A changed project is offered for saving first; No goes on.
    dialogs.AnswerMessageBox(IDNO);
    dialogs.AnswerFileDialog((dir / "missing").string().c_str());
    dialogs.AnswerMessageBox(IDYES);
    dialogs.AnswerFileDialog((dir / "k").string().c_str());
    F()->DisCompileClick(nullptr);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "已修改了工程定义文件，需要保存吗 ?");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, "文件不存在，重新选择吗 ?");
    ASSERT_EQ(dialogs.FileDialogs().size(), 2u);
    EXPECT_FALSE(dialogs.FileDialogs()[0].Save);
    EXPECT_EQ(dialogs.FileDialogs()[0].Filter, "工程文件 (*.PDC)|*.PDC");
    EXPECT_EQ(Key(1).KeyId, 7);
    EXPECT_EQ(Key(1).CodeRows[0].Content, "55 ");
    // The path of the body does not become the project's own file name.
    EXPECT_TRUE(MyTree.WriteFileName.IsEmpty());

    // A refused file and a cancelled dialog end in "编译未完成" and the tree
    // of a new project.
    WriteAll(dir / "bad.PDC", Bytes(300, 0));
    // With the project unmodified no save question comes up, so the first box is the refusal
    // itself.
    MyTree.Modified = 0;
    dialogs.Clear();
    dialogs.AnswerFileDialog((dir / "bad").string().c_str());
    F()->DisCompile->Click();
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "非法的工程文件");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, "编译未完成");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Caption, "系统提示");
    ExpectEmptyProject("refused");
    EXPECT_EQ(Nodes(), 6);
    dialogs.Clear();
    dialogs.CancelFileDialog();
    F()->DisCompileClick(nullptr);
    // Cancelling reads no file, so there is no refusal box before the closing message.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(LastBox(), "编译未完成");
}
