/*
 * Checks how a button's codes become grid rows and how the rows become text and entries again,
 * without running the button dialog. The plain tests feed fixed inputs to the static conversions
 * of TBaseSet. The fixture tests fill the object's BatchCode, call Load, change rows through the
 * helper and read the result with Applied. Grid and rows array must stay in step: grid row r
 * belongs to rows[r - 1], because grid row 0 holds the headings. An entry's number can differ from
 * its row's, since an entry with a delay takes two rows and some entries take none.
 */
#include "DialogsFixture.h"
#include "GridRows.h"

#include "BatchCode.h"
#include "Gbk.h"

#include <QImage>
#include <vector>

namespace {
// The settings part that ends the applied text of a button whose settings are all off or zero.
// Each setting is its title, its values on lines that start with a dot, and a lone dot as the end.
// The key ID has two values, a yes or no and the number.
const char* const kSettings = "按键ID\r\n.否\r\n.0\r\n.\r\n"
                              "使用自锁功能\r\n.否\r\n.\r\n"
                              "分组号\r\n.0\r\n.\r\n"
                              "信号量\r\n.0\r\n.\r\n"
                              "按键值\r\n.0\r\n.\r\n";

// Writes entry i straight into the object, so it has to run before Load, which reads the entries.
void SetEntry(AllProjectObjectBaseClassV0100* object, int i, uint8_t kind, const char* code,
              const char* name, uint16_t value = 0) {
    ZR_BatchCodeSingleV0100& e = object->BatchCode->Entries[i];
    e.Kind = kind;
    e.Text = code;
    // Two hex digits make one byte, so "0102" has length 2. This holds only for codes written
    // without spaces.
    e.Length = static_cast<uint16_t>(e.Text.Length() / 2);
    e.Value = value;
    e.SetName(name);
    // Count grows to take in entry i and does not shrink: writing entry 2 when Count is 1 makes it
    // 3, while rewriting an earlier entry leaves it alone.
    if (object->BatchCode->Count <= i)
        object->BatchCode->Count = static_cast<uint16_t>(i + 1);
}

} // namespace

class CodeGridTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        button = objects[otKeystoke];
        button->HasKeyId = 0;
        // The helper gets only a raw pointer to these rows and cannot enlarge the vector, so the
        // full size is set once, before data() is handed out.
        rows.resize(CodeRowsAllocated);
    }
    // Sets grid, which Applied and the row commands need, and fills both grid and rows from the
    // object.
    void Load() {
        Begin(otKeystoke, true);
        grid = form->StringGrid;
        helper->LoadCodeList(grid, rows.data());
    }
    // What the dialog hands to the object.
    AnsiString Applied() {
        // Applying changes the object, so a test can check BatchCode after this call as well as
        // the returned text.
        helper->ApplyCodeList(grid, rows.data());
        return button->CodeTextList->Text();
    }
    AllProjectObjectBaseClassV0100* button = nullptr;
    TStringGrid* grid = nullptr;
    std::vector<EditCtlCode> rows;
};

// ---------------------------------------------------------------------------
// Texts of codes

TEST(CodeTexts, X10CodeText) {
    // The highest byte is the house, then come the unit and the function, with the first two
    // counted from zero. 0x02040500 is house 2 (C), unit 4 (shown as 5) and function 5. Functions
    // 0 and 8 have no name and make the whole text empty, not just its last part.
    struct Case {
        uint32_t value;
        const char* text;
    } cases[] = {{0x02040500, "房间码：C 单元码：5 功能码：全开"},
                 {0x00000100, "房间码：A 单元码：1 功能码：开"},
                 {0x0F0F0700, "房间码：P 单元码：16 功能码：无"},
                 {0x02040000, ""},
                 {0x02040800, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(TBaseSet::X10CodeText(c.value), AnsiString(c.text)) << std::hex << c.value;
}

TEST(CodeTexts, DelayText) {
    // The code is a 16-bit count of tenths with the low byte first. "5802" is 0x0258, or 600
    // tenths, shown as one minute. "5D02" is 605, shown as one minute and 0.5 seconds. A zero
    // delay and an empty code both give an empty text.
    struct Case {
        const char* code;
        const char* text;
    } cases[] = {{"0F00", "1.5秒"},    {"0F 00 ", "1.5秒"}, {"0500", "0.5秒"}, {"5802", "1分"},
                 {"5D02", "1分0.5秒"}, {"1400", "2秒"},     {"0000", ""},      {"", ""}};
    for (const Case& c : cases) {
        // The text starts out filled, so the empty results show that DelayText overwrites what was
        // there.
        AnsiString text = "x";
        TBaseSet::DelayText(text, c.code);
        EXPECT_EQ(text, AnsiString(c.text)) << c.code;
    }
}

TEST(CodeTexts, HexTextToBytes) {
    // Spaces between pairs are skipped, but a digit is not joined to one beyond a space. In "F 0"
    // the F becomes F0 and the last 0 becomes 00, giving two bytes instead of one.
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {{"0F 00 ", {0x0F, 0x00}},
                 {"0F00", {0x0F, 0x00}},
                 {"F 0", {0xF0, 0x00}},
                 {"0f0A", {0x0F, 0x0A}},
                 {"", {}},
                 {"  ", {}}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(TBaseSet::HexTextToBytes(c.text, bytes), c.bytes.size()) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
    // Lower-case digits count too. A character that is no hex digit yields 0, so callers cannot
    // tell it from a real zero.
    EXPECT_EQ(TBaseSet::HexDigitValue('b'), 11);
    EXPECT_EQ(TBaseSet::HexDigitValue('G'), 0);
}

TEST(CodeTexts, PickerPresetsReadOnlyWhatTheCodeHolds) {
    // The -1 start values show that the call sets all three results.
    int house = -1, unit = -1, function = -1;
    // The text holds the low byte first: 00, function 05, unit 04, house 02. The indices come back
    // as house, unit, function.
    TBaseSet::X10Indices("00050402", house, unit, function);
    EXPECT_EQ(std::vector<int>({house, unit, function}), std::vector<int>({2, 4, 5}));
    // Indices outside the picker's lists become 0.
    TBaseSet::X10Indices("00071012", house, unit, function);
    // The code above held function 7, unit 16 and house 18. X10CodeText has a name for function 7,
    // yet the picker's list does not reach it.
    EXPECT_EQ(std::vector<int>({house, unit, function}), std::vector<int>({0, 0, 0}));
    TBaseSet::X10Indices("00", house, unit, function);
    EXPECT_EQ(std::vector<int>({house, unit, function}), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(TBaseSet::X10Code(2, 4, 5), AnsiString("00050402"));

    // The count is the third byte, here 09. A code too short to have one gives 4.
    EXPECT_EQ(TBaseSet::CodeRepeatCount("0A0B09FF"), 9);
    EXPECT_EQ(TBaseSet::CodeRepeatCount("0A0B"), 4);
    EXPECT_EQ(TBaseSet::CodeRepeatCount(""), 4);

    // 605 is 0x025D, written low byte first as 5D 02. The flag of DelayCode selects the spaced
    // form, and DelayTenths reads both forms.
    EXPECT_EQ(TBaseSet::DelayTenths("0F 00 "), 15);
    EXPECT_EQ(TBaseSet::DelayTenths("5D02"), 605);
    EXPECT_EQ(TBaseSet::DelayCode(15, true), AnsiString("0F 00 "));
    EXPECT_EQ(TBaseSet::DelayCode(15, false), AnsiString("0F00"));
    EXPECT_EQ(TBaseSet::DelayCode(605, false), AnsiString("5D02"));

    // Word 0 = 6: two Pronto words, words 2 and 3.
    EXPECT_EQ(TBaseSet::ProntoWordsText("0600000034120A00FFFF"), AnsiString("1234 000A "));
    // Word 0 promises ten words; the code holds two.
    EXPECT_EQ(TBaseSet::ProntoWordsText("160000003412AB00"), AnsiString("1234 00AB "));
    // "06" is half a word and "0100" gives a first word of 1, too small to promise any words. Both
    // yield an empty text.
    EXPECT_EQ(TBaseSet::ProntoWordsText("06"), AnsiString(""));
    EXPECT_EQ(TBaseSet::ProntoWordsText("0100"), AnsiString(""));
}

TEST(CodeTexts, RowCellsByKind) {
    // Kinds 3 and 4 leave the name cell empty although the row has the name "n". Kinds 1, 5, 6, 7
    // and 9 only report that a code is present, while kinds 0 and 4 show the code text itself.
    struct Case {
        uint8_t kind;
        const char* code;
        std::vector<std::string> cells;
    } cases[] = {
        {0, "0102", Cells("代码", "n", "0102")},
        {1, "0A0B04", Cells("红外码", "n", "红外码有效")},
        {2, "00050402", Cells("电器照明码", "n", "房间码：C 单元码：5 功能码：全开")},
        {3, "0F 00 ", Cells("延迟时间", "", "1.5秒")},
        {4, "t - [00000001]", Cells("按钮连接", "", "t - [00000001]")},
        {5, "01", Cells("OBRU 控制码", "n", "OBRU 码有效")},
        {6, "01", Cells("红外码", "n", "红外码有效")},
        {7, "01", Cells("OBRU 控制码", "n", "OBRU 码有效")},
        {9, "01", Cells("红外码", "n", "红外码有效")},
    };
    for (const Case& c : cases) {
        AnsiString a, b, d;
        TBaseSet::RowCells(TBaseSet::MakeRow(c.kind, "n", c.code), a, b, d);
        // The cast makes a failure print the kind as a number, since a uint8_t would be streamed
        // as a character.
        EXPECT_EQ((std::vector<std::string>{a.str(), b.str(), d.str()}), c.cells) << int(c.kind);
    }
}

// ---------------------------------------------------------------------------
// The text exchanged with the object

TEST_F(CodeGridTest, AKeyWithoutCodesShowsOneEmptyRowAndWritesOnlyTheSettings) {
    Load();
    // A list without codes still has two grid rows, the headings and a blank one. The row count
    // alone cannot tell this from a single code, which is what IsEmptyList is for.
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(Row(grid, 0), Cells("类型", "名称", "代码"));
    EXPECT_TRUE(TBaseSet::IsEmptyList(grid));
    EXPECT_EQ(Applied(), AnsiString(kSettings));
    EXPECT_EQ(button->BatchCode->Count, 0);
}

TEST_F(CodeGridTest, ThreeCodesWithALinkRoundTrip) {
    AllProjectObjectBaseClassV0100* target = objects[otTiming];
    SetEntry(button, 0, 0, "0102", "a");
    // The link goes in at index 1 once entry 0 exists, and entry 2 is written after it, so the
    // three entries are contiguous.
    ASSERT_TRUE(button->InsertLinkEntry(target, 1));
    SetEntry(button, 2, 1, "0A0B04", "ir");
    const AnsiString title = target->GetObjectTitle();
    Load();
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(Row(grid, 1), Cells("代码", "a", "0102"));
    EXPECT_EQ(Row(grid, 2), Cells("按钮连接", "", title.c_str()));
    EXPECT_EQ(Row(grid, 3), Cells("红外码", "ir", "红外码有效"));
    // Each code is a [BatchCode] line followed by its code, a 0, its kind and its name. A link
    // gives the target's title as its code and leaves the name empty.
    EXPECT_EQ(Applied(), "[BatchCode]\r\n.0102\r\n.0\r\n.0\r\n.a\r\n"
                         "[BatchCode]\r\n." +
                             title +
                             "\r\n.0\r\n.4\r\n.\r\n"
                             "[BatchCode]\r\n.0A0B04\r\n.0\r\n.1\r\n.ir\r\n" +
                             kSettings);
    ASSERT_EQ(button->BatchCode->Count, 3);
    // The title in the text has been turned back into a link: the stored entry holds the target's
    // handle again.
    EXPECT_EQ(button->BatchCode->Entries[1].Kind, bcLink);
    EXPECT_EQ(LinkTargetHandle(button->BatchCode->Entries[1].Text), target->Handle);
}

TEST_F(CodeGridTest, KindTenAndEmptyCodesGetNoRow) {
    // Two of the three entries are skipped by Load. Applying writes only what the grid holds, so
    // they are also gone from the applied text.
    SetEntry(button, 0, 10, "01", "ten");
    SetEntry(button, 1, 0, "", "empty");
    SetEntry(button, 2, 0, "02", "kept");
    Load();
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(Row(grid, 1), Cells("代码", "kept", "02"));
    EXPECT_EQ(Applied(), AnsiString("[BatchCode]\r\n.02\r\n.0\r\n.0\r\n.kept\r\n") + kSettings);
}

TEST_F(CodeGridTest, AValueLoadsAsTheDelayRowBeforeItsEntry) {
    // The value 15 means 15 tenths, which becomes a separate delay row with the code 0F00 in front
    // of the entry's own row.
    SetEntry(button, 0, 0, "02", "b", 15);
    Load();
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(Row(grid, 1), Cells("延迟时间", "", "1.5秒"));
    EXPECT_EQ(rows[0].code, AnsiString("0F00"));
    EXPECT_EQ(rows[0].kind, bcDelay);
    EXPECT_EQ(Row(grid, 2), Cells("代码", "b", "02"));
    EXPECT_EQ(Applied(), AnsiString("[BatchCode]\r\n.0F00\r\n.0\r\n.3\r\n.\r\n"
                                    "[BatchCode]\r\n.02\r\n.0\r\n.0\r\n.b\r\n") +
                             kSettings);
    // The delay is now an entry of its own at index 0. The value of the code after it has to be 0,
    // or the next load would show the delay twice.
    EXPECT_EQ(button->BatchCode->Entries[1].Value, 0);
}

TEST_F(CodeGridTest, KeySettingsAndTheKeyIdList) {
    button->HasKeyId = 1;
    button->KeyId = 42;
    button->Latching = 1;
    button->GroupOrKind = 7;
    button->Semaphore = 3;
    button->KeyValue = 200;
    Load();
    EXPECT_EQ(helper->KeyIdEnabled, 1);
    EXPECT_EQ(helper->KeyId, 42);
    EXPECT_EQ(helper->Latching, 1);
    EXPECT_EQ(helper->GroupNumber, 7);
    EXPECT_EQ(helper->Semaphore, 3);
    EXPECT_EQ(helper->KeyValue, 200);
    // The list begins with the current ID and then counts up from 0, so 42 comes first. SubString
    // counts from 1, and 12 characters end in the middle of the line break after the 2.
    EXPECT_EQ(helper->KeyIdChoices.SubString(1, 12), AnsiString("42\r\n0\r\n1\r\n2\r"));
    EXPECT_EQ(helper->ByteChoices.SubString(1, 6), AnsiString("0\r\n1\r\n"));
    EXPECT_EQ(helper->ByteChoices.SubString(helper->ByteChoices.Length() - 4, 5),
              AnsiString("255\r\n"));
    // Switching the key ID off changes only the yes or no line. The number 42 stays in the text.
    helper->KeyIdEnabled = 0;
    EXPECT_EQ(Applied(), AnsiString("按键ID\r\n.否\r\n.42\r\n.\r\n使用自锁功能\r\n.是\r\n.\r\n"
                                    "分组号\r\n.7\r\n.\r\n信号量\r\n.3\r\n.\r\n"
                                    "按键值\r\n.200\r\n.\r\n"));
    EXPECT_EQ(button->HasKeyId, 0);
    EXPECT_EQ(button->GroupOrKind, 7);
}

TEST_F(CodeGridTest, ANameIsCutAtTheLastWholeCharacter) {
    Load();
    AnsiString name = "a";
    for (int i = 0; i < 16; ++i)
        name += "中";
    // One byte for the letter and two for each of the 16 Chinese characters make 33.
    ASSERT_EQ(name.Length(), 33);
    helper->AddRow(grid, rows.data(), TBaseSet::MakeRow(0, name, "01"));
    Applied();
    AnsiString kept = "a";
    for (int i = 0; i < 15; ++i)
        kept += "中";
    EXPECT_EQ(button->BatchCode->Entries[0].NameText(), kept);
    // The stored name has room for 31 bytes and a closing zero. The letter and 15 characters fill
    // exactly 31, so the sixteenth is dropped whole.
    EXPECT_EQ(button->BatchCode->Entries[0].NameText().Length(), 31);
    EXPECT_EQ(button->BatchCode->Entries[0].Name[31], 0);
}

// ---------------------------------------------------------------------------
// Row commands

TEST_F(CodeGridTest, TheFirstAddFillsTheEmptyRowTheNextGoesAfterTheCurrent) {
    Load();
    // The blank row is filled instead of a new one being added, so the grid stays at two rows.
    helper->AddRow(grid, rows.data(), TBaseSet::MakeRow(0, "a", "01"));
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(Row(grid, 1), Cells("代码", "a", "01"));
    EXPECT_EQ(helper->Modified, 1);
    helper->AddRow(grid, rows.data(), TBaseSet::MakeRow(3, "", TBaseSet::DelayCode(15, true)));
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(Row(grid, 2), Cells("延迟时间", "", "1.5秒"));
    // With row 1 current, the X10 row goes in at row 2 and pushes the delay to row 3. The rows
    // array has to shift in the same way, as the checks on rows[1] and rows[2] show.
    grid->SetRow(1);
    helper->AddRow(grid, rows.data(), TBaseSet::MakeRow(2, "x", TBaseSet::X10Code(2, 4, 5)));
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(Row(grid, 1)[1], "a");
    EXPECT_EQ(Row(grid, 2)[2], AnsiString("房间码：C 单元码：5 功能码：全开").str());
    EXPECT_EQ(Row(grid, 3)[0], AnsiString("延迟时间").str());
    EXPECT_EQ(rows[1].code, AnsiString("00050402"));
    EXPECT_EQ(rows[2].code, AnsiString("0F 00 "));

    // Moving and deleting keep rows and cells together.
    helper->MoveCodeRowDown(grid, rows.data());
    // The selection follows the moved row, so repeated moves act on the same code.
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(rows[2].kind, bcX10);
    EXPECT_EQ(Row(grid, 3)[1], "x");
    helper->MoveCodeRowUp(grid, rows.data());
    helper->MoveCodeRowUp(grid, rows.data());
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(rows[0].kind, bcX10);
    // At the top a further move up changes nothing, and the heading row stays in place.
    helper->MoveCodeRowUp(grid, rows.data());
    EXPECT_EQ(grid->Row(), 1);
    dialogs.AnswerMessageBox(IDYES);
    helper->DeleteCodeRow(grid, rows.data());
    EXPECT_EQ(dialogs.MessageBoxes().back().Text, AnsiString("确认删除控制码吗？"));
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(Row(grid, 1), Cells("代码", "a", "01"));
    EXPECT_EQ(rows[0].name, AnsiString("a"));
    EXPECT_EQ(rows[1].kind, bcDelay);
    // Answering no must leave the list as it was.
    dialogs.AnswerMessageBox(IDNO);
    helper->DeleteCodeRow(grid, rows.data());
    EXPECT_EQ(grid->RowCount(), 3);
}

TEST_F(CodeGridTest, DeletingTheOnlyRowLeavesOneEmptyRow) {
    Load();
    // On an empty list there is nothing to delete, so no question is asked.
    helper->DeleteCodeRow(grid, rows.data());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    helper->AddRow(grid, rows.data(), TBaseSet::MakeRow(0, "a", "01"));
    dialogs.AnswerMessageBox(IDYES);
    helper->DeleteCodeRow(grid, rows.data());
    // The last row is cleared and not removed, which keeps the blank row that the first add fills.
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(Row(grid, 1), Cells("", "", ""));
    EXPECT_TRUE(TBaseSet::IsEmptyList(grid));
    EXPECT_EQ(Applied(), AnsiString(kSettings));
}

TEST_F(CodeGridTest, AddsStopAt256GridRowsAndResumeAfterADelete) {
    Load();
    // The first add fills the blank row and the other 254 add one each: 2 + 254 = 256 grid rows,
    // or 255 codes.
    for (int i = 0; i < 255; ++i)
        helper->AddRow(grid, rows.data(), TBaseSet::MakeRow(0, "", IntToHex(i, 2)));
    EXPECT_EQ(grid->RowCount(), 256);
    EXPECT_FALSE(TBaseSet::CanAddRows(grid));
    // At the limit AddRow does nothing, so the count stays at 256.
    helper->AddRow(grid, rows.data(), TBaseSet::MakeRow(0, "", "FF"));
    EXPECT_EQ(grid->RowCount(), 256);
    dialogs.AnswerMessageBox(IDYES);
    helper->DeleteCodeRow(grid, rows.data());
    EXPECT_TRUE(TBaseSet::CanAddRows(grid));
    EXPECT_TRUE(helper->CheckCodeRowCount(grid));
}

TEST_F(CodeGridTest, MoreThan256CodesAreRefusedAndNothingIsApplied) {
    // 256 entries that each carry a delay load as 512 rows.
    for (int i = 0; i < MaxBatchCodeEntries; ++i)
        SetEntry(button, i, 0, "01", "", 15);
    Load();
    // 256 entries of two rows each and the headings make 513.
    EXPECT_EQ(grid->RowCount(), 513);
    // A changed colour and the set flag give Commit something to apply, so the checks below can
    // tell that the refusal stopped the properties as well as the codes.
    workCopy->TitleColor = 0x123;
    helper->Modified = 1;
    EXPECT_FALSE(helper->CheckCodeRowCount(grid));
    EXPECT_FALSE(helper->Commit(false, 0, rows.data(), grid));
    // CheckCodeRowCount and Commit each show the warning once.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("控制码不能超过256个 !"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_NE(button->TitleColor, 0x123u);
    EXPECT_EQ(button->BatchCode->Entries[0].Value, 15);
    // 256 rows are applied.
    grid->SetRowCount(257);
    // 257 grid rows are the headings and 256 codes, the most that Commit takes. The add commands
    // stop one code earlier, at 256 grid rows.
    EXPECT_TRUE(helper->Commit(false, 0, rows.data(), grid));
    EXPECT_EQ(button->BatchCode->Count, 256);
}

TEST_F(CodeGridTest, ColumnsFitTheTextsAndTheLastTakesTheRest) {
    Load();
    helper->AddRow(grid, rows.data(), TBaseSet::MakeRow(0, "name", "0102030405"));
    TCanvas* canvas = grid->Canvas();
    // The first two columns are as wide as their widest text, heading included, plus 4. The last
    // one gets what is left.
    const int w0 = canvas->TextWidth("类型") + 4;
    const int w1 = canvas->TextWidth("name") + 4;
    EXPECT_EQ(grid->ColWidths(0), w0);
    EXPECT_EQ(grid->ColWidths(1), w1);
    EXPECT_EQ(grid->ColWidths(2), grid->Width() - 6 - w0 - w1);
    EXPECT_EQ(helper->ColumnWidths[2], grid->ColWidths(2));
    // With more rows than the grid shows, a scroll bar takes its room.
    for (int i = 0; i < 20; ++i)
        helper->AddRow(grid, rows.data(), TBaseSet::MakeRow(0, "name", "01"));
    EXPECT_LT(grid->VisibleRowCount(), grid->RowCount() - 1);
    // The deduction is 28 instead of 6, which leaves 22 pixels for the scroll bar.
    EXPECT_EQ(grid->ColWidths(2), grid->Width() - 28 - w0 - w1);
}

TEST_F(CodeGridTest, ScreenshotOfTheCodeGrid) {
    SetEntry(button, 0, 0, "0102", "开灯");
    SetEntry(button, 1, 3, "0F00", "");
    SetEntry(button, 2, 2, "00050402", "客厅");
    Load();
    // A TColor has blue in its high byte and red in its low byte, so 0xC08040 is red 40, green 80,
    // blue C0, as the QColor below spells it. It is set before the grab because the grid uses it
    // while painting.
    OptionForm->FormColor = static_cast<TColor>(0xC08040);
    QImage shot = grid->Widget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2 + 3, 2 + 3), QColor(0x40, 0x80, 0xC0));
    EXPECT_TRUE(shot.save(QString(M63_BINARY_DIR) + "/dialogs_code_grid.png"));
}
