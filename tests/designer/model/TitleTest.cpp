/*
 * Checks the texts by which the designer names an object: titles that end in a handle, the wording
 * of page-switch targets, and the report on an unknown property. A table of titles runs through
 * the handle parser, and each row also states which warning box, if one, must follow. The fixture
 * tests build small object trees in which handles are given out in the order of adding, so the
 * expected strings can carry fixed numbers such as [00000005]. Message boxes are collected by the
 * scripted dialogs and read back after the call.
 */
#include "ModelFixture.h"

#include "Classes.h"

namespace {

struct TitleCase {
    const char* name;
    const char* title;
    // 0 is the answer for a refused title; the rows that expect it also expect a warning.
    uint32_t handle;
    const char* caption; // of the warning; empty for none
};

// GoogleTest finds this overload by argument type and prints the row's name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

// The handle is read from the last bracket, eight digits at most: "[0000000123]" gives 00000001,
// so 1, and the title with two markers gives 0x0B rather than 9. Fewer than eight digits, as in
// "[1C]", are refused. The two captions differ only in a tab against a blank, and the comparison
// is exact, so the rows must keep them apart.
const TitleCase TitleCases[] = {
    {"NodeText", "Key0003 - [0000001C]", 0x1C, ""},
    {"LowerCaseDigits", "Key0003 - [0000001c]", 0x1C, ""},
    {"NameWithBracket", "Key[7] - [0000002A]", 0x2A, ""},
    {"NameWithTitleMarker", "A - [00000009] - [0000000B]", 0x0B, ""},
    {"MoreThanEightDigits", "Page - [0000000123]", 0x1, ""},
    {"ChinesePrefix", "设备0001的页0001 - [00000005]", 5, ""},
    {"EightDigitsWithoutBracket", "00004001", 0x4001, ""},
    {"PlainBracket", "x[000000FF]", 0xFF, ""},
    {"TwoDigitsAndBracket", "Key - [1C]", 0, "System\tWarning"},
    {"LetterNoHexDigit", "Key0001", 0, "System\tWarning"},
    {"NothingAfterBracket", "Key - [", 0, "System\tWarning"},
    {"BlanksAfterBracket", "Key - [        ]", 0, "System\tWarning"},
    {"Empty", "", 0, "System Warning"},
    {"Zero", "0", 0, "System Warning"},
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, HandleOutOfATitle) {
    const TitleCase& c = GetParam();
    // Has to exist before the parser runs, because the boxes it collected are what the rest of the
    // test reads.
    ScriptedDialogs dialogs;
    EXPECT_EQ(MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(c.title), c.handle);
    if (c.caption[0] == '\0') {
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
    } else {
        // An ASSERT, since the next lines index the first box and need it to be there.
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
        EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, c.caption);
        EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
                  AnsiString("这个内部使用的标题不合法，请通知软件供应商检查这个错误：") + c.title +
                      "\r\nMakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle");
    }
}

// The row names become part of the test names, so they must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Titles, TitleTest, ::testing::ValuesIn(TitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTest, NodeTextRoundTrips) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    // Names that hold brackets, or even the start of a handle marker, must not mislead the parser;
    // the empty name leaves a text that begins with the separator.
    for (const char* name : {"Key[1]", "a - [b]", "", "设备[0001] - ["}) {
        AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
        key->ItemName = name;
        EXPECT_EQ(key->TreeNodeText(), AnsiString(name) + " - [" + HandleText(key->Handle) + "]");
        EXPECT_EQ(MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(key->TreeNodeText()),
                  key->Handle);
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// Padding to eight places matters because the title parser refuses shorter numbers: 16384 is
// 0x4000 and must come out as 00004000.
TEST(HandleText, EightUpperCaseDigits) {
    EXPECT_EQ(HandleText(0x1C), "0000001C");
    EXPECT_EQ(HandleText(16384), "00004000");
    EXPECT_EQ(HandleText(0xFFFFFFFFu), "FFFFFFFF");
}

// ---------------------------------------------------------------------------------------
// Page-switch texts

TEST_F(ModelTest, PageSwitchTexts) {
    AllProjectObjectBaseClassV0100* device = Add(Project(), otDevice);
    AllProjectObjectBaseClassV0100* page = Add(device, otForm);
    // The targets 0xFFF8 to 0xFFFF are commands instead of handles. 999 belongs to no object here
    // and must read like 0, "no target".
    struct Case {
        uint32_t target;
        const char* text;
    };
    const Case cases[] = {
        {0, "无"},
        {0xFFF8, "下一次使用的页"},
        {0xFFF9, "上一次使用的页"},
        {0xFFFA, "下一设备"},
        {0xFFFB, "上一设备"},
        {0xFFFC, "上一页"},
        {0xFFFD, "下一页"},
        {0xFFFE, "页面设置"},
        {0xFFFF, "系统设置"},
        {page->Handle, "页0001"},
        {device->Handle, "设备0001"},
        {999, "无"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(page->GetPageSwitchText(c.target), c.text) << c.target;
        // Both ends of the range count as special; 0, 999 and the two real handles must not.
        EXPECT_EQ(IsSpecialPageSwitch(c.target), c.target >= 0xFFF8 && c.target <= 0xFFFF);
    }
}

TEST_F(ModelTest, PageSwitchChoicesLeaveOutTheObjectsOwnPageAndDevice) {
    AllProjectObjectBaseClassV0100* tv = Add(Project(), otDevice);       // 2
    AllProjectObjectBaseClassV0100* tvPage1 = Add(tv, otForm);           // 3
    AllProjectObjectBaseClassV0100* tvPage2 = Add(tv, otForm);           // 4
    AllProjectObjectBaseClassV0100* dvd = Add(Project(), otDevice);      // 5
    AllProjectObjectBaseClassV0100* dvdPage = Add(dvd, otForm);          // 6
    Add(dvd, otSysDevice);                                               // 7
    AllProjectObjectBaseClassV0100* systemPage = Add(Project(), otForm); // 8
    AllProjectObjectBaseClassV0100* key = Add(tvPage1, otKeystoke);      // 9
    (void)tvPage2;
    (void)systemPage;

    // The key sits on page 3 of device 2, so neither of these is offered. The page directly under
    // the project (8) and the system device (7) are missing from the list as well.
    key->PageSwitch = dvdPage->Handle;
    key->SetPageSwitchChoices();
    EXPECT_EQ(Project()->EditData.Choices,
              "无\r\n页面设置\r\n系统设置\r\n下一页\r\n上一页\r\n上一设备\r\n下一设备\r\n"
              "上一次使用的页\r\n下一次使用的页\r\n设备0002 - [00000005]\r\n"
              "设备0001的页0002 - [00000004]\r\n设备0002的页0001 - [00000006]\r\n");
    // The preset value has the same form as its row in the list, so the two can be matched as
    // text.
    EXPECT_EQ(Project()->EditData.ValueText, "设备0002的页0001 - [00000006]");

    // Special targets and 0 are shown by their wording alone, without a handle in brackets.
    key->PageSwitch = psNextPage;
    key->SetPageSwitchChoices();
    EXPECT_EQ(Project()->EditData.ValueText, "下一页");

    key->PageSwitch = 0;
    key->SetPageSwitchChoices();
    EXPECT_EQ(Project()->EditData.ValueText, "无");
}

TEST_F(ModelTest, StartPageTargetsListEverything) {
    AllProjectObjectBaseClassV0100* tv = Add(Project(), otDevice);
    AllProjectObjectBaseClassV0100* page1 = Add(tv, otForm);
    Add(tv, otForm);
    TStringList list;
    // Emptied first, so that a value found afterwards can only come from the call.
    Project()->EditData.ValueText = "";
    // With true the device and both its pages are listed, the chosen page included, and the pages
    // carry no device prefix.
    Project()->AddPageSwitchTargets(&list, true, page1->Handle);
    EXPECT_EQ(list.Text(),
              "设备0001 - [00000002]\r\n页0001 - [00000003]\r\n页0002 - [00000004]\r\n");
    EXPECT_EQ(Project()->EditData.ValueText, "页0001 - [00000003]");
    list.Clear();
    Project()->AddPageSwitchTargets(&list, true, tv->Handle);
    EXPECT_EQ(Project()->EditData.ValueText, "设备0001 - [00000002]");
}

// ---------------------------------------------------------------------------------------
// Reports

TEST_F(ModelTest, UnknownPropertyReport) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    // Drops boxes from the setup, so that the count of one below belongs to the report.
    dialogs.Clear();
    // The two arguments are appended to the message in the box only; the returned string is the
    // bare message.
    AnsiString result = page->ReportUnknownProperty("名称 ", "\r\nX::Y");
    EXPECT_EQ(result, "发现一个无法识别的属性类型，请通知软件供应商检查这个错误：");
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "System Warning");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              "发现一个无法识别的属性类型，请通知软件供应商检查这个错误：名称 \r\nX::Y");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags, MB_OK);
}

} // namespace
