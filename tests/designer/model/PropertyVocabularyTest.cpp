/*
 * Pins the two-way mapping between numeric property ids and their GBK titles, together with the
 * choice lists and repeat-rate texts. Expected titles are kept as hex digits and compared through
 * Hex and HexBytes, so a failed match prints readable bytes and the main check doesn't depend on
 * how source literals are encoded. One test then ties the literals to GBK, which the tests that
 * compare against Chinese literals rely on. A ScriptedDialogs object set up before a lookup
 * records the message boxes, which is how a failed lookup is told from a genuine "undefined"
 * answer.
 */
#include "ModelFixture.h"

#include "PropertyVocabulary.h"

#include "SysUtils.h"

#include <set>
#include <sstream>

namespace {

// Each byte becomes two upper-case digits and a space, including a space after the last one, so C3
// FB gives "C3 FB ". Compare its result with another Hex result or with a literal that ends in a
// space. The loop variable is unsigned because a negative char would be widened to int and printed
// as FFFFFFC3 instead of C3.
std::string Hex(const AnsiString& text) {
    std::string out;
    for (unsigned char c : text.str()) {
        // Two digits, the space and the terminating zero fill this exactly.
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X ", c);
        out += pair;
    }
    return out;
}

// The digits have no trailing space, so they must pass through HexBytes before they can be matched
// with Hex output or used as a title.
struct TitleRow {
    uint16_t id;
    const char* bytes;
};

// Every id with its title as GBK bytes.
const TitleRow TitleRows[] = {
    {0, "CE B4 B6 A8 D2 E5"},
    {1, "C3 FB B3 C6"},
    {2, "CB F8 B6 A8 CA F4 D0 D4"},
    {3, "B6 D4 CF F3 CA B9 C4 DC"},
    {4, "BE E4 B1 FA"},
    {5, "D2 B3 C7 D0 BB BB"},
    {6, "B8 B8 B6 D4 CF F3"},
    {7, "B6 A5 D7 F8 B1 EA"},
    {8, "D7 F3 D7 F8 B1 EA"},
    {9, "B8 DF B6 C8"},
    {10, "BF ED B6 C8"},
    {11, "C4 DA C8 DD"},
    {12, "B6 D4 C6 EB B7 BD CA BD"},
    {13, "D7 D6 CC E5"},
    {14, "B1 EA CC E2 D1 D5 C9 AB"},
    {15, "B1 B3 BE B0 D1 D5 C9 AB"},
    {16, "CD BC B1 EA"},
    {17, "CD BC B1 EA B6 D4 C6 EB B7 BD CA BD"},
    {18, "B0 B4 C5 A5 CD E2 D0 CE"},
    {19, "B1 DF BF F2 BF ED B6 C8"},
    {20, "B1 DF BF F2 BC E4 B8 F4"},
    {21, "B1 DF BF F2 D1 D5 C9 AB"},
    {22, "D4 B2 BD C7 B1 DF BF F2"},
    {23, "CA B9 D3 C3 CD B8 C3 F7"},
    {24, "BA F1 B6 C8"},
    {25, "C8 FD CE AC B7 E7 B8 F1"},
    {26, "B1 B3 BE B0 C9 AB"},
    {27, "B7 B4 B9 E2 D1 D5 C9 AB"},
    {28, "D2 F5 D3 B0 D1 D5 C9 AB"},
    {29, "CA C7 B7 F1 BF C9 CA D3"},
    {30, "D7 D3 B6 D4 CF F3 CA FD C1 BF"},
    {31, "B8 F9 CA F4 D0 D4"},
    {32, "CD E2 D0 CE B7 E7 B8 F1"},
    {33, "CD BC B1 EA B5 D7 C9 AB"},
    {34, "CD F8 B8 F1 C9 AB"},
    {35, "CF D4 CA BE CE BB D6 C3"},
    {100, "CA FD D6 B5 CF D4 CA BE B7 BD CA BD"},
    {101, "CA FD D6 B5 CC F5 D1 D5 C9 AB"},
    {102, "D7 EE B4 F3 D6 B5"},
    {103, "D7 EE D0 A1 D6 B5"},
    {104, "CF D4 CA BE B7 BD CF F2"},
    {105, "B7 B4 C0 A1 49 44"},
    {256, "B9 A4 B3 CC CE C4 BC FE C3 FB"},
    {257, "D3 C3 BB A7 B0 E6 B1 BE BA C5"},
    {258, "C6 C1 C4 BB BF ED B6 C8"},
    {259, "C6 C1 C4 BB B8 DF B6 C8"},
    {260, "B2 CA C9 AB CA FD C4 BF"},
    {261, "C5 E4 C9 AB B1 ED"},
    {262, "BF AA BB FA D2 B3"},
    {512, "CD F8 B8 F1 BA E1 CF F2 BC E4 B8 F4"},
    {513, "CD F8 B8 F1 D7 DD CF F2 BC E4 B8 F4"},
    {514, "CA B9 D3 C3 CD F8 B8 F1 CF DF"},
    {515, "CF D4 CA BE CD F8 B8 F1"},
    {516, "B0 B4 CD F8 B8 F1 D2 C6 B6 AF"},
    {768, "B5 AF C6 F0 B4 FA C2 EB"},
    {769, "B0 B4 CF C2 B4 FA C2 EB"},
    {770, "D6 D8 B8 B4 B4 FA C2 EB"},
    {771, "D1 D3 B3 D9 B4 FA C2 EB"},
    {772, "D1 D3 B3 D9 CA B1 BC E4"},
    {773, "B7 D6 D7 E9 BA C5"},
    {774, "CA B9 D3 C3 D7 D4 CB F8 B9 A6 C4 DC"},
    {775, "CA C2 BC FE B4 FA C2 EB B1 ED"},
    {776, "D6 D8 B8 B4 C6 B5 C2 CA"},
    {777, "B0 B4 CF C2 D7 B4 CC AC"},
    {778, "B9 FD C2 CB CD BC B1 EA B5 D7 C9 AB"},
    {779, "CA B1 BC E4 CF D4 CA BE B8 F1 CA BD"},
    {780, "B0 B4 BC FC 49 44"},
    {781, "C9 E8 B1 B8 B5 D8 D6 B7"},
    {782, "C3 DC C2 EB"},
    {783, "B0 B4 BC FC 49 44 20 4F 6E 6C 79"},
    {784, "CF B5 CD B3 D7 B4 CC AC"},
    {785, "D0 C5 BA C5 C1 BF"},
    {786, "B0 B4 BC FC D6 B5"},
    {787, "C9 E8 B1 B8 49 44"},
    {788, "D2 B3 49 44"},
    {1024, "D0 A3 D1 E9 C4 A3 CA BD"},
    {1025, "CD A3 D6 B9 CE BB B3 A4 B6 C8"},
    {1026, "CA FD BE DD CE BB B3 A4 B6 C8"},
    {1027, "B2 A8 CC D8 C2 CA"},
    {1028, "BD D3 BF DA C0 E0 D0 CD"},
    {1029, "CF D4 CA BE D7 B4 CC AC CC F5"},
    {1030, "CF D4 CA BE CF B5 CD B3 D2 B3"},
};

TEST(PropertyVocabulary, EveryIdHasItsTitleBytes) {
    ScriptedDialogs dialogs;
    // The id ranges contribute 36 + 6 + 7 + 5 + 21 + 7 rows. A new property needs a row here and a
    // new count both here and in the table test below.
    ASSERT_EQ(std::size(TitleRows), 82u);
    for (const TitleRow& row : TitleRows) {
        const AnsiString title =
            MakeFormProjectMethodsBaseClassV0100::GetPropertiyTypeString(row.id);
        EXPECT_EQ(Hex(title), Hex(HexBytes(row.bytes))) << "id " << row.id;
        // The reverse lookup also catches two ids sharing one title, since a single title can lead
        // back to only one of them.
        EXPECT_EQ(MakeFormProjectMethodsBaseClassV0100::GetPropertiyType(HexBytes(row.bytes)),
                  row.id);
    }
    // The dialogs cover the whole loop, so a warning from either direction for one row is enough
    // to fail here.
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// Sets drop repeats, so in a table of 82 entries a repeated id or title leaves the matching set
// smaller than 82.
TEST(PropertyVocabulary, TableHoldsEachIdAndTitleOnce) {
    std::set<uint16_t> ids;
    std::set<std::string> titles;
    for (const PropertyTitleEntry& entry : PropertyTitleTable) {
        ids.insert(entry.Id);
        titles.insert(entry.Title);
    }
    EXPECT_EQ(ids.size(), 82u);
    EXPECT_EQ(titles.size(), 82u);
}

TEST(PropertyVocabulary, SourceLiteralsAreGbk) {
    // In UTF-8 these two characters would take six bytes instead of four, so this fails first when
    // the compiler's narrow character set is wrong.
    EXPECT_EQ(Hex("名称"), "C3 FB B3 C6 ");
    EXPECT_EQ(MakeFormProjectMethodsBaseClassV0100::GetPropertiyTypeString(ptKeyIdOnly),
              "按键ID Only");
}

// Id 36 is the first one after the run 0 to 35. The lookup still returns a usable text, the title
// of id 0, and reports the bad number and its own name in one box.
TEST(PropertyVocabulary, UnknownIdWarnsAndGivesUndefined) {
    ScriptedDialogs dialogs;
    EXPECT_EQ(MakeFormProjectMethodsBaseClassV0100::GetPropertiyTypeString(36), "未定义");
    // Stops the test when no box was raised, because the next lines index the first one.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "System Warning");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              "发现一个无法识别的属性类型，请通知软件供应商检查这个错误：36\r\n"
              "MakeFormProjectMethodsBaseClassV0100::GetPropertiyTypeString");
}

// Titles must match exactly: a space before or after, different letter case or an empty text is
// enough to miss. The result is then 0, the same as for the undefined title, so only the warning
// tells the two apart.
TEST(PropertyVocabulary, UnknownTitleWarnsWithTabCaption) {
    struct Case {
        const char* title;
    } cases[] = {{"名称 "}, {" 名称"}, {"按键id only"}, {""}, {"Name"}};
    for (const Case& c : cases) {
        // Made anew for each case so that the count of one box belongs to that title alone.
        ScriptedDialogs dialogs;
        EXPECT_EQ(MakeFormProjectMethodsBaseClassV0100::GetPropertiyType(c.title), 0) << c.title;
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << c.title;
        EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "System\tWarning");
        EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
                  AnsiString("发现一个无法识别的属性类型，请通知软件供应商检查这个错误：") +
                      c.title + "\r\nMakeFormProjectMethodsBaseClassV0100::GetPropertiyType");
    }
}

TEST(PropertyVocabulary, UndefinedTitleIsZeroWithoutWarning) {
    ScriptedDialogs dialogs;
    EXPECT_EQ(MakeFormProjectMethodsBaseClassV0100::GetPropertiyType("未定义"), 0);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// Entries are separated by 0D 0A with none after the last, unlike NumberChoiceList, which ends
// each number with one.
TEST(PropertyVocabulary, ChoiceListBytes) {
    struct Case {
        const char* name;
        AnsiString list;
        const char* bytes;
    } cases[] = {
        {"yes/no", YesNoChoices, "CA C7 0D 0A B7 F1"},
        {"repeat rate", RepeatRateChoices,
         "CE DE 0D 0A 38 B4 CE 2F C3 EB 0D 0A 34 B4 CE 2F C3 EB 0D 0A 32 B4 CE 2F C3 EB 0D 0A "
         "31 B4 CE 2F C3 EB"},
        {"time format", TimeFormatChoices,
         "32 33 3A 35 39 3A 35 39 0D 0A 32 33 3A 35 39 0D 0A 31 31 3A 35 39 41 4D"},
        {"system status", SystemStatusChoices,
         "B5 E7 B3 D8 B5 E7 C1 BF 0D 0A CF B5 CD B3 CA B1 BC E4 0D 0A CF B5 CD B3 C8 D5 C6 DA 0D "
         "0A C9 E8 B1 B8 C3 FB B3 C6 0D 0A D2 B3 C3 E6 BA C5 C2 EB 0D 0A B7 A2 C9 E4 CD BC B1 EA"},
        {"colour count", ColorCountChoices, "32 0D 0A 34 0D 0A 31 36 0D 0A 32 35 36"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(c.list), Hex(HexBytes(c.bytes))) << c.name;
}

TEST(PropertyVocabulary, NumberChoiceLists) {
    struct Case {
        int first, last;
    } cases[] = {{0, 254}, {1, 254}, {0, 255}, {0, 8000}};
    for (const Case& c : cases) {
        std::string expected;
        for (int n = c.first; n <= c.last; ++n)
            expected += std::to_string(n) + "\r\n";
        const AnsiString list = NumberChoiceList(c.first, c.last);
        EXPECT_EQ(list.str(), expected) << c.first << ".." << c.last;
        EXPECT_EQ(list.str().substr(0, std::to_string(c.first).size() + 2),
                  std::to_string(c.first) + "\r\n");
    }
    // Counts the bytes with each line end: 0 to 9 take 3, 10 to 99 take 4 and 100 to 254 take 5,
    // giving 30 + 360 + 775 = 1165.
    EXPECT_EQ(NumberChoiceList(0, 254).Length(), 10 * 3 + 90 * 4 + 155 * 5);
    const AnsiString big = NumberChoiceList(0, 8000);
    EXPECT_EQ(big.str().substr(big.str().size() - 6), "8000\r\n");
}

// The mapping does not round-trip for all rates: 3 shows the same text as 4, and 5 and 9 the same
// as 8, and reading those texts back gives 4 and 8. An unknown or empty text reads as 0, just like
// the text for rate 0.
TEST(PropertyVocabulary, RepeatRateTexts) {
    struct Case {
        uint8_t rate;
        const char* text;
    } cases[] = {{0, "无"},     {1, "8次/秒"}, {2, "4次/秒"}, {3, "2次/秒"},
                 {4, "2次/秒"}, {5, "1次/秒"}, {8, "1次/秒"}, {9, "1次/秒"}};
    for (const Case& c : cases)
        EXPECT_EQ(RepeatRateText(c.rate), c.text) << int(c.rate);
    struct Back {
        const char* text;
        uint8_t rate;
    } backs[] = {{"8次/秒", 1}, {"4次/秒", 2}, {"2次/秒", 4}, {"1次/秒", 8},
                 {"无", 0},     {"3次/秒", 0}, {"", 0}};
    for (const Back& b : backs)
        EXPECT_EQ(RepeatRateFromText(b.text), b.rate) << b.text;
}

} // namespace
