/*
 * Checks how a model object shows, sets and describes its shared properties, using a small tree of
 * one project, one device, one page, a key and a label. A property is reached either by numeric
 * id, where an id the shared part does not handle is declined with false, or by its Chinese title,
 * where the visible part also gets a turn and an unknown title produces a message box. Text that
 * is not a number leaves both routes as EConvertError, with the field untouched. Edit descriptions
 * requested by title land in one record, Project()->EditData, which the next request overwrites.
 * Several tests end by requiring that no message box appeared, so staying silent on success is
 * part of the contract.
 */
#include "ModelFixture.h"

#include "BatchCode.h"
#include "PropertyVocabulary.h"

#include "Classes.h"
#include "Graphics.h"
#include "SysUtils.h"

namespace {

// Every test starts from the same tree: the project holds the device, the device holds the page,
// and the page holds the key and the label. Counts and lists expected below depend on this shape,
// so adding an object here changes them.
class CommonPropertiesTest : public ModelTest {
protected:
    void SetUp() override {
        // The base set-up has to come first because the next lines already use Project().
        ModelTest::SetUp();
        device = Add(Project(), otDevice);
        page = Add(device, otForm);
        Project()->CurrentItem = page;
        key = Add(page, otKeystoke);
        label = Add(page, otLabel);
    }

    // Returns the shown text and also fails the test when the id is declined. The preset
    // "unchanged" exposes a getter that returns true without writing its result.
    AnsiString Shown(AllProjectObjectBaseClassV0100* object, uint16_t id) {
        AnsiString text = "unchanged";
        EXPECT_TRUE(object->GetPropertiyValueString(id, text)) << id;
        return text;
    }

    // These are plain pointers filled in by SetUp; nothing in this class deletes them.
    AllProjectObjectBaseClassV0100* device = nullptr;
    AllProjectObjectBaseClassV0100* page = nullptr;
    AllProjectObjectBaseClassV0100* key = nullptr;
    AllProjectObjectBaseClassV0100* label = nullptr;
};

TEST_F(CommonPropertiesTest, ShownTexts) {
    key->Locked = 1;
    key->Enabled = 0;
    key->PageSwitch = psNextPage;
    key->ObjectId = 300;
    key->DelayTime = 1234;
    // One field feeds three properties in the table below: 3 is the group number "3", the time
    // format "23:59:59" and the system status "设备名称".
    key->GroupOrKind = 3;
    key->Latching = 1;
    key->KeyId = 4001;
    // The field holds neither the rate nor its place in the choice list in all cases: 2 is shown
    // as "4次/秒", while setting "2次/秒" stores 4 (see SetValues).
    key->RepeatRate = 2;
    struct Case {
        uint16_t id;
        AnsiString text;
    } cases[] = {
        {ptName, key->ItemName},
        {ptLocked, "是"},
        {ptEnabled, "否"},
        {ptHandle, HandleText(key->Handle)},
        {ptPageSwitch, "下一页"},
        {ptParent, page->ItemName},
        {ptChildCount, "0"},
        {ptFeedbackId, "300"},
        {ptDelayTime, "1234"},
        {ptGroupNumber, "3"},
        {ptLatching, "是"},
        {ptEventCodeTable, ""},
        {ptRepeatRate, "4次/秒"},
        {ptTimeFormat, "23:59:59"},
        {ptKeyId, "4001"},
        {ptKeyIdOnly, "4001"},
        {ptSystemStatus, "设备名称"},
    };
    // The id is appended to the failure message, since the loop would otherwise not tell which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(Shown(key, c.id), c.text) << c.id;
    // The two children are the key and the label added in SetUp; the key itself has none and shows
    // "0".
    EXPECT_EQ(Shown(page, ptChildCount), "2");
    EXPECT_EQ(Shown(page, ptParent), device->ItemName);
    // The project is the root of the tree, so its parent text is empty, yet the id still counts as
    // answered.
    EXPECT_EQ(Shown(Project(), ptParent), "");
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(CommonPropertiesTest, EmptyNameShowsBlank) {
    key->ItemName = "";
    // The replacement is for display: an empty name is a legal value and reads as "Blank".
    EXPECT_EQ(Shown(key, ptName), "Blank");
}

TEST_F(CommonPropertiesTest, TimeFormatAndStatusTexts) {
    // The last two entries are the fallback: kinds 3 and 4 have no format of their own and show
    // the first one.
    const char* formats[] = {"23:59:59", "23:59", "11:59AM", "23:59:59", "23:59:59"};
    // Values 0 to 5 have their own text. The seventh entry repeats the first because 6 is already
    // out of range.
    const char* kinds[] = {"电池电量", "系统时间", "系统日期", "设备名称",
                           "页面号码", "发射图标", "电池电量"};
    for (uint8_t v = 0; v < 7; ++v) {
        label->GroupOrKind = v;
        // The formats array has five entries, so this guard keeps v = 5 and 6 from reading past
        // its end.
        if (v < 5) {
            EXPECT_EQ(Shown(label, ptTimeFormat), formats[v]) << int(v);
        }
        EXPECT_EQ(Shown(label, ptSystemStatus), kinds[v]) << int(v);
    }
    // A value far outside both ranges falls back to the first text of each list instead of failing
    // or showing nothing.
    label->GroupOrKind = 200;
    EXPECT_EQ(Shown(label, ptTimeFormat), "23:59:59");
    EXPECT_EQ(Shown(label, ptSystemStatus), "电池电量");
}

TEST_F(CommonPropertiesTest, DeclinedIdsChangeNothing) {
    // Declined here means declined by the shared part. Some of these ids, such as ptTop and
    // ptPressedState, belong to properties that are still reachable by title, as
    // TitlesRoundTripThroughTheProtocol shows.
    for (uint16_t id :
         {uint16_t(ptUndefined), uint16_t(ptTop), uint16_t(ptRoot), uint16_t(ptDeviceAddress),
          uint16_t(ptPressedState), uint16_t(ptParity), uint16_t(ptShowStatusBar)}) {
        AnsiString text = "unchanged";
        EXPECT_FALSE(key->GetPropertiyValueString(id, text)) << id;
        EXPECT_EQ(text, "unchanged");
        EXPECT_FALSE(key->SetPropertiyValue(id, "1")) << id;
        // The odd starting values reveal what a declined call touches: the kind stays 77, but
        // choices and value are emptied although the result is false. Callers cannot rely on the
        // old strings surviving, unlike the text passed to GetPropertiyValueString.
        uint16_t kind = 77;
        AnsiString choices = "x", value = "y";
        EXPECT_FALSE(key->GetPropertiyEditType(id, kind, choices, value)) << id;
        EXPECT_EQ(kind, 77);
        EXPECT_EQ(choices, "");
        EXPECT_EQ(value, "");
    }
    // Read-only here: shown, not set.
    for (uint16_t id : {uint16_t(ptEnabled), uint16_t(ptHandle), uint16_t(ptParent),
                        uint16_t(ptChildCount), uint16_t(ptTimeFormat), uint16_t(ptSystemStatus)})
        EXPECT_FALSE(key->SetPropertiyValue(id, "1")) << id;
    EXPECT_EQ(key->Enabled, 1);
}

TEST_F(CommonPropertiesTest, NameChangesTheCaptionThatEqualsIt) {
    // The rule rests on this precondition: a new key's caption equals its name, so renaming it to
    // "Power" carries the caption along.
    ASSERT_EQ(key->Content, key->ItemName);
    EXPECT_TRUE(key->SetPropertiyValue(ptName, "Power"));
    EXPECT_EQ(key->ItemName, "Power");
    EXPECT_EQ(key->Content, "Power");
    // Once the caption differs from the name it counts as the user's own text, and a later rename
    // leaves it alone.
    key->Content = "开";
    EXPECT_TRUE(key->SetPropertiyValue(ptName, "电源"));
    EXPECT_EQ(key->ItemName, "电源");
    EXPECT_EQ(key->Content, "开");
}

TEST_F(CommonPropertiesTest, SetValues) {
    // Each row gives the text set and the text shown afterwards, which differ where input is
    // adjusted. The feedback id wraps at 16 bits (65537 - 65536 = 1), whereas the delay is clamped
    // to 0..255 (-1 gives 0, 300 gives 255). An unknown word is accepted too: "yes" is shown as
    // "否" and "10次/秒" as "无".
    struct Case {
        uint16_t id;
        const char* text;
        const char* shown;
    } cases[] = {
        {ptLocked, "是", "是"},
        {ptLocked, "否", "否"},
        {ptLocked, "yes", "否"},
        {ptFeedbackId, "300", "300"},
        {ptFeedbackId, "65537", "1"},
        {ptDelayTime, "250", "250"},
        {ptDelayTime, "-1", "0"},
        {ptDelayTime, "300", "255"},
        {ptRepeatRate, "2次/秒", "2次/秒"},
        {ptRepeatRate, "无", "无"},
        {ptRepeatRate, "10次/秒", "无"},
        {ptKeyIdOnly, "12", "12"},
        {ptPageSwitch, "系统设置", "系统设置"},
    };
    // The rows run in order on the same key, so each one starts from the state the previous row
    // left.
    for (const Case& c : cases) {
        EXPECT_TRUE(key->SetPropertiyValue(c.id, c.text)) << c.id << " " << c.text;
        EXPECT_EQ(Shown(key, c.id), c.shown) << c.id << " " << c.text;
    }
    // Reading back through the same mapping would hide a wrong stored number, so the raw field is
    // checked as well: two times per second is kept as 4.
    key->SetPropertiyValue(ptRepeatRate, "2次/秒");
    EXPECT_EQ(key->RepeatRate, 4);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(CommonPropertiesTest, KeyIdOnlySetsTheFlag) {
    EXPECT_TRUE(key->SetPropertiyValue(ptKeyIdOnly, "12"));
    EXPECT_EQ(key->KeyId, 12);
    // The flag follows the number: a nonzero id sets it, and setting "0" further down clears both.
    // Code that changes KeyId by this property must keep the pair in step.
    EXPECT_EQ(key->HasKeyId, 1);
    uint16_t kind = 0;
    AnsiString choices = "x", value;
    EXPECT_TRUE(key->GetPropertiyEditType(ptKeyIdOnly, kind, choices, value));
    // The property is declared a choice although its list comes back empty; the preset "x" proves
    // that the list was really cleared.
    EXPECT_EQ(kind, ekChoice);
    EXPECT_EQ(choices, "");
    EXPECT_EQ(value, "12");
    EXPECT_TRUE(key->SetPropertiyValue(ptKeyIdOnly, "0"));
    EXPECT_EQ(key->KeyId, 0);
    EXPECT_EQ(key->HasKeyId, 0);
}

// The text and its length are kept separately: the text stays whole, while the length stops at 8.
// A caller must therefore not take Length as the size of Text.
TEST_F(CommonPropertiesTest, PasswordKeepsTheTextAndCountsAtMostEight) {
    AllProjectObjectBaseClassV0100* lock = Add(page, otLock);
    // The rows below read through UpCode, so the test stops here if the lock was created without
    // it.
    ASSERT_NE(lock->UpCode, nullptr);
    // A Chinese character counts as two: "密码锁" gives 3 * 2 = 6, and "一二三四五" would give 10 but is
    // capped at 8. Plain digits count one each, so "1234" gives 4.
    struct Case {
        const char* text;
        uint16_t length;
    } cases[] = {{"1234", 4}, {"1234567890", 8}, {"密码锁", 6}, {"一二三四五", 8}, {"", 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(lock->SetPropertiyValue(ptPassword, c.text));
        EXPECT_EQ(lock->UpCode->Text, c.text);
        EXPECT_EQ(lock->UpCode->Length, c.length) << c.text;
        EXPECT_EQ(Shown(lock, ptPassword), c.text);
        uint16_t kind = 0;
        AnsiString choices = "x", value;
        EXPECT_TRUE(lock->GetPropertiyEditType(ptPassword, kind, choices, value));
        EXPECT_EQ(kind, ekEdit);
        EXPECT_EQ(choices, "");
        EXPECT_EQ(value, c.text);
    }
    // Without the entry nothing is kept, and still the value is taken.
    ASSERT_EQ(label->UpCode, nullptr);
    // The setter returns true even with a null UpCode, so its result does not prove that a
    // password was stored; the empty text shown next does.
    EXPECT_TRUE(label->SetPropertiyValue(ptPassword, "1234"));
    EXPECT_EQ(Shown(label, ptPassword), "");
}

TEST_F(CommonPropertiesTest, BadNumbersRaiseAndKeepTheField) {
    key->ObjectId = 7;
    key->DelayTime = 8;
    key->KeyId = 9;
    // Set together with KeyId so that a failed conversion can be seen to leave both alone. The
    // text has to be converted before either field is written.
    key->HasKeyId = 1;
    for (uint16_t id : {uint16_t(ptFeedbackId), uint16_t(ptDelayTime), uint16_t(ptKeyIdOnly)})
        for (const char* text : {"", "abc", "12a", "1.5", "99999999999"})
            EXPECT_THROW(key->SetPropertiyValue(id, text), EConvertError) << id << " " << text;
    // None of the fifteen failed calls may leave a trace. "99999999999" is too large for a 32-bit
    // integer and raises, unlike 65537 in SetValues, which converts and only then wraps.
    EXPECT_EQ(key->ObjectId, 7);
    EXPECT_EQ(key->DelayTime, 8);
    EXPECT_EQ(key->KeyId, 9);
    EXPECT_EQ(key->HasKeyId, 1);
    // Through the protocol the error reaches the caller as well.
    EXPECT_THROW(key->SetPropertiy("反馈ID", "x"), EConvertError);
    EXPECT_EQ(key->ObjectId, 7);
}

TEST_F(CommonPropertiesTest, PageSwitchTexts) {
    // Fixed words map to reserved numbers counting down from 0xFFFF, and "无" is 0. Any other title
    // is read by the hexadecimal handle in its brackets: "[0000ABCD]" gives 0xABCD. The words
    // before the brackets play no part, as two different titles both give 5.
    struct Case {
        const char* text;
        uint32_t target;
    } cases[] = {
        {"无", 0},
        {"系统设置", 0xFFFF},
        {"页面设置", 0xFFFE},
        {"下一页", 0xFFFD},
        {"上一页", 0xFFFC},
        {"上一设备", 0xFFFB},
        {"下一设备", 0xFFFA},
        {"上一次使用的页", 0xFFF9},
        {"下一次使用的页", 0xFFF8},
        {"设备0001的页0001 - [00000005]", 5},
        {"Anything - [00000005]", 5},
        {"X - [0000ABCD]", 0xABCD},
    };
    for (const Case& c : cases) {
        // The parser is checked by itself first and then through the setter, which must store the
        // same number.
        EXPECT_EQ(key->GetPageSwitchHandle(c.text), c.target) << c.text;
        EXPECT_TRUE(key->SetPropertiyValue(ptPageSwitch, c.text));
        EXPECT_EQ(key->PageSwitch, c.target) << c.text;
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    // A bare name is no title.
    EXPECT_EQ(key->GetPageSwitchHandle("页0001"), 0u);
    // The bare name gives 0, the same result as "无", so only the message box tells a bad title
    // from a deliberate choice of no target.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    // This caption has a tab between the words; the warning for an unknown property title uses a
    // space instead.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "System\tWarning");
}

TEST_F(CommonPropertiesTest, EditKindsChoicesAndValues) {
    key->ObjectId = 17;
    key->DelayTime = 30;
    // 3 is not a value that the rate texts have been seen to store, yet it is shown as "2次/秒",
    // just as 4 is.
    key->RepeatRate = 3;
    // With 1 the same field must give the second entry of both lists: "23:59" and "系统时间".
    key->GroupOrKind = 1;
    // The edit value is not always the shown text: handle and parent come back read-only with an
    // empty value, while the child count fills in "0". Time format and system status offer choices
    // here even though SetPropertiyValue declines both ids.
    struct Case {
        uint16_t id;
        uint16_t kind;
        AnsiString choices;
        AnsiString value;
    } cases[] = {
        {ptName, ekName, "", key->ItemName},
        {ptLocked, ekChoice, "是\r\n否", "否"},
        {ptHandle, ekReadOnly, "", ""},
        {ptParent, ekReadOnly, "", ""},
        {ptChildCount, ekReadOnly, "", "0"},
        {ptFeedbackId, ekChoice, NumberChoiceList(0, 254), "17"},
        {ptDelayTime, ekEdit, "", "30"},
        {ptRepeatRate, ekChoice, "无\r\n8次/秒\r\n4次/秒\r\n2次/秒\r\n1次/秒", "2次/秒"},
        {ptTimeFormat, ekChoice, "23:59:59\r\n23:59\r\n11:59AM", "23:59"},
        {ptSystemStatus, ekChoice,
         "电池电量\r\n系统时间\r\n系统日期\r\n设备名称\r\n页面号码\r\n发射图标", "系统时间"},
    };
    for (const Case& c : cases) {
        uint16_t kind = 0;
        // Old content must be replaced, including by an empty string, so both start out as
        // "stale".
        AnsiString choices = "stale", value = "stale";
        EXPECT_TRUE(key->GetPropertiyEditType(c.id, kind, choices, value)) << c.id;
        EXPECT_EQ(kind, c.kind) << c.id;
        EXPECT_EQ(choices, c.choices) << c.id;
        EXPECT_EQ(value, c.value) << c.id;
    }
}

TEST_F(CommonPropertiesTest, EditTypeSelectFillsTheProjectsRecord) {
    // 254 is the last entry of the offered list, which runs from 0 to 254.
    key->ObjectId = 254;
    key->EditTypeSelect("反馈ID");
    // Held by reference, so the second EditTypeSelect call below shows up in it without fetching
    // the record again.
    const PropertiyEditDataStruct& record = Project()->EditData;
    EXPECT_EQ(record.Title, "反馈ID");
    EXPECT_EQ(record.PropertyId, ptFeedbackId);
    EXPECT_EQ(record.EditKind, ekChoice);
    EXPECT_EQ(record.Choices, NumberChoiceList(0, 254));
    EXPECT_EQ(record.ValueText, "254");
    // The visible part answers what the shared part declines.
    key->EditTypeSelect("外形风格");
    EXPECT_EQ(record.PropertyId, ptShapeStyle);
    EXPECT_EQ(record.EditKind, ekChoice);
    // This list ends with a line break, while the shared part's word lists, such as "是\r\n否", do
    // not. Code that splits or compares lists has to cope with both forms.
    EXPECT_EQ(record.Choices, "二维方式\r\n阴影方式\r\n");
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// The list starts with the fixed words, followed by one title per target page. The key's own page
// does not appear, only the other page of the device.
TEST_F(CommonPropertiesTest, PageSwitchEditListsTheTargets) {
    AllProjectObjectBaseClassV0100* other = Add(device, otForm);
    key->PageSwitch = other->Handle;
    key->EditTypeSelect("页切换");
    const PropertiyEditDataStruct& record = Project()->EditData;
    EXPECT_EQ(record.EditKind, ekChoice);
    // A target title joins the device name, "的" and the page's tree text, so pages with the same
    // name under different devices can be told apart.
    const AnsiString title = device->ItemName + "的" + other->TreeNodeText();
    EXPECT_EQ(record.ValueText, title);
    EXPECT_EQ(record.Choices,
              AnsiString("无\r\n页面设置\r\n系统设置\r\n下一页\r\n上一页\r\n上一设备\r\n"
                         "下一设备\r\n上一次使用的页\r\n下一次使用的页\r\n") +
                  title + "\r\n");
    // The offered text is fed straight back: what the edit record holds must be accepted by the
    // setter and lead to the same handle.
    EXPECT_TRUE(key->SetPropertiy("页切换", record.ValueText));
    EXPECT_EQ(key->PageSwitch, other->Handle);
}

TEST_F(CommonPropertiesTest, UnknownTitleInTheProtocol) {
    key->EditTypeSelect("根属性");
    // The failure is reported twice, in the record's value text and in one message box that names
    // the object's class and the method.
    EXPECT_EQ(Project()->EditData.ValueText, UnknownSentence);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "System Warning");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString(UnknownSentence) + "根属性" +
                                                  "\r\nKeystokeObjectBaseClassV0100::"
                                                  "EditTypeSelect(AnsiString asItem)");
    // Emptied so that the count of one below belongs to SetPropertiy alone.
    dialogs.Clear();
    EXPECT_FALSE(key->SetPropertiy("根属性", "1"));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
}

TEST_F(CommonPropertiesTest, SettingMarksTheShowingPageForRedraw) {
    // Only the address is used, to make PageWindow non-null and so have the page count as showing.
    // It is no TSubForm, so nothing may read through it.
    static int window;
    page->PageWindow = reinterpret_cast<TSubForm*>(&window);
    page->NeedRedraw = 0;
    EXPECT_FALSE(key->SetPropertiyValue(ptHandle, "1")); // declined ids too
    EXPECT_EQ(page->NeedRedraw, 1);
    // Reset between the two calls, otherwise the mark left by the declined one would hide a
    // missing mark from the accepted one.
    page->NeedRedraw = 0;
    EXPECT_TRUE(key->SetPropertiyValue(ptDelayTime, "5"));
    EXPECT_EQ(page->NeedRedraw, 1);
    // Taken back before the fixture is torn down, because the page outlives this test body and the
    // pointer leads to no real window.
    page->PageWindow = nullptr;
}

// A label whose property list is given by the test.
class ListedLabel : public LabelObjectBaseClassV0100 {
public:
    AnsiString List;
    // ShowPropertiesResultString walks the titles returned here, so each test decides which
    // properties are reported and in what order.
    AnsiString GetPropertiesList() override { return List; }
};

TEST_F(CommonPropertiesTest, ResultStringTrimsAndStopsAtAnUnknownTitle) {
    auto* object = new ListedLabel;
    ASSERT_TRUE(page->AddItem(object));
    object->ItemName = "L";
    object->List = "名称\r\n事件代码表\r\n句柄";
    // An empty value in the middle keeps its line, so values still line up with their titles:
    // name, blank line, handle.
    EXPECT_EQ(object->ShowPropertiesResultString(), "L\r\n\r\n" + HandleText(object->Handle));
    object->List = "名称\r\n事件代码表";
    // With the empty value at the end, its line break is trimmed and only one line remains for two
    // titles. A reader that pairs lines with titles must allow for that.
    EXPECT_EQ(object->ShowPropertiesResultString(), "L");
    object->List = "名称\r\n顶坐标";
    // The top coordinate is declined by the shared part and answered by the visible part, within
    // the same result string.
    EXPECT_EQ(object->ShowPropertiesResultString(), "L\r\n" + IntToStr(object->Top));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    object->List = "名称\r\n根属性\r\n句柄";
    // One unknown title discards the whole result: the name already found is lost and the caller
    // gets "0" with a single message.
    EXPECT_EQ(object->ShowPropertiesResultString(), "0");
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              AnsiString(UnknownSentence) + "根属性" +
                  "\r\nLabelObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

// A key stroke that lists the given titles.
class ListedKey : public KeystokeObjectBaseClassV0100 {
public:
    AnsiString List;
    AnsiString GetPropertiesList() override { return List; }
};

TEST_F(CommonPropertiesTest, TitlesRoundTripThroughTheProtocol) {
    AllProjectObjectBaseClassV0100* target = Add(device, otForm);
    auto* object = new ListedKey;
    ASSERT_TRUE(page->AddItem(object));
    // The value set and the line shown differ in two rows. A page target is set by its tree text
    // but shown by name alone, and content of two lines shows just the first, which keeps one line
    // per title.
    struct Case {
        const char* title;
        AnsiString value;
        AnsiString shown;
    } cases[] = {
        {"名称", "Power", "Power"},
        {"锁定属性", "否", "否"},
        {"页切换", target->TreeNodeText(), target->ItemName},
        {"页切换", "上一设备", "上一设备"},
        {"反馈ID", "77", "77"},
        {"延迟时间", "200", "200"},
        {"重复频率", "1次/秒", "1次/秒"},
        {"按键ID Only", "4000", "4000"},
        {"顶坐标", "20", "20"},
        {"左坐标", "30", "30"},
        {"高度", "40", "40"},
        {"宽度", "50", "50"},
        {"内容", "电源\r\n开关", "电源"},
        {"对齐方式", "右下角", "右下角"},
        {"标题颜色", "255", "255"},
        {"背景颜色", "65280", "65280"},
        {"图标对齐方式", "向上", "向上"},
        {"按钮外形", "椭圆形", "椭圆形"},
        {"边框宽度", "厚", "厚"},
        {"边框间隔", "3", "3"},
        {"边框颜色", "12", "12"},
        {"厚度", "6", "6"},
        {"背景色", "13", "13"},
        {"反光颜色", "14", "14"},
        {"阴影颜色", "15", "15"},
        {"是否可视", "否", "否"},
        {"外形风格", "阴影方式", "阴影方式"},
        {"图标底色", "16", "16"},
        {"网格色", "17", "17"},
        {"显示位置", "2", "2"},
        {"数值条颜色", "18", "18"},
        {"过滤图标底色", "是", "是"},
        {"按下状态", "是", "是"},
    };
    std::string list;
    for (const Case& c : cases)
        list += std::string(list.empty() ? "" : "\r\n") + c.title;
    object->List = list;
    // Splitting titles and values the same way lets a position in one list stand for the same
    // position in the other.
    TStringList titles;
    titles.SetText(object->List);
    for (const Case& c : cases) {
        EXPECT_TRUE(object->SetPropertiy(c.title, c.value)) << c.title;
        TStringList values;
        values.SetText(object->ShowPropertiesResultString());
        // Checked before indexing: a value that added or dropped a line would shift all later ones
        // and make the comparison meaningless.
        ASSERT_EQ(values.Count(), titles.Count()) << c.title;
        // "页切换" is listed twice and IndexOf finds the first place. That is enough, since both
        // places show the same field.
        const int index = titles.IndexOf(c.title);
        EXPECT_EQ(values.Strings(index), c.shown) << c.title;
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    // A bad number through the protocol: raised, nothing changed.
    EXPECT_THROW(object->SetPropertiy("顶坐标", "2O"), EConvertError);
    // The rejected text ends in the letter O, not a zero, so the 20 set by the table has to
    // remain.
    EXPECT_EQ(object->Top, 20);
    EXPECT_THROW(object->SetPropertiy("延迟时间", ""), EConvertError);
    EXPECT_EQ(object->DelayTime, 200);
}

TEST_F(CommonPropertiesTest, CopyCommonProperties) {
    AllProjectObjectBaseClassV0100* source = Add(page, otKeystoke);
    source->ItemName = "Src";
    source->Content = "源";
    source->Top = 40;
    source->Left = 50;
    source->Height = 60;
    source->Width = 70;
    source->PageSwitch = 0xFFFD;
    source->FileHandle = 99;
    source->CaptionAlign = akLeftTop;
    source->Font->SetName("宋体");
    source->Font->SetSize(17);
    // The colours and handles from here on are numbered differently from one another, so a copy
    // that swaps two of them, such as normal and pressed, fails.
    source->FillColor = 1;
    source->IconAlign = akBottom;
    source->Shape = bsEllipse;
    source->BorderWidth = 4;
    source->ShapeStyle = 1;
    source->ShadowDepth = 3;
    source->PressedState = 1;
    source->FilterIconBaseColor = 1;
    source->TitleColor = 2;
    source->PressedTitleColor = 3;
    source->BorderColor = 4;
    source->PressedBorderColor = 5;
    source->BackColor = 6;
    source->PressedBackColor = 7;
    source->ShadowColor = 8;
    source->PressedShadowColor = 9;
    source->IconBaseColor = 10;
    source->PressedIconBaseColor = 11;
    source->IconHandle = 12;
    // Arbitrary non-null addresses, used only for comparing pointers. They are not bitmaps and
    // must be cleared before the objects are destroyed.
    source->IconPicture = reinterpret_cast<KQBitmap*>(source);
    source->PressedIconHandle = 13;
    source->PressedIconPicture = reinterpret_cast<KQBitmap*>(page);
    source->DelayTime = 14;
    source->GroupOrKind = 15;
    source->ObjectId = 16;
    source->HasKeyId = 1;
    source->KeyId = 17;
    source->RepeatRate = 8;
    source->Latching = 1;
    // Not copied.
    source->Locked = 1;
    source->Enabled = 0;
    source->BorderSpacing = 5;
    source->Visible = 0;
    source->Thickness = 9;
    source->HighlightColor = 77;
    source->KeyValue = 1234;
    source->DisplayLayer = 2;

    // Remembered before the copy because the handle is the target's identity and must not be taken
    // over from the source.
    const uint32_t handle = key->Handle;
    ASSERT_TRUE(key->CopyFrom(source));
    EXPECT_EQ(key->ItemName, "Src");
    EXPECT_EQ(key->Content, "源");
    EXPECT_EQ(key->Top, 40);
    EXPECT_EQ(key->Left, 50);
    EXPECT_EQ(key->Height, 60);
    EXPECT_EQ(key->Width, 70);
    EXPECT_EQ(key->PageSwitch, 0xFFFDu);
    EXPECT_EQ(key->FileHandle, 99u);
    EXPECT_EQ(key->CaptionAlign, akLeftTop);
    // The font is copied by content into the target's own object; sharing the pointer would make a
    // later change to one key alter the other.
    EXPECT_NE(key->Font, source->Font);
    EXPECT_EQ(key->Font->Name(), "宋体");
    EXPECT_EQ(key->Font->Size(), 17);
    EXPECT_EQ(key->FillColor, 1u);
    EXPECT_EQ(key->IconAlign, akBottom);
    EXPECT_EQ(key->Shape, bsEllipse);
    EXPECT_EQ(key->BorderWidth, 4);
    EXPECT_EQ(key->ShapeStyle, 1);
    EXPECT_EQ(key->ShadowDepth, 3);
    EXPECT_EQ(key->PressedState, 1);
    EXPECT_EQ(key->FilterIconBaseColor, 1);
    EXPECT_EQ(key->TitleColor, 2u);
    EXPECT_EQ(key->PressedTitleColor, 3u);
    EXPECT_EQ(key->BorderColor, 4u);
    EXPECT_EQ(key->PressedBorderColor, 5u);
    EXPECT_EQ(key->BackColor, 6u);
    EXPECT_EQ(key->PressedBackColor, 7u);
    EXPECT_EQ(key->ShadowColor, 8u);
    EXPECT_EQ(key->PressedShadowColor, 9u);
    EXPECT_EQ(key->IconBaseColor, 10u);
    EXPECT_EQ(key->PressedIconBaseColor, 11u);
    EXPECT_EQ(key->IconHandle, 12u);
    // Unlike the font, the pictures are copied as pointers, so both keys refer to the same one
    // afterwards.
    EXPECT_EQ(key->IconPicture, source->IconPicture);
    EXPECT_EQ(key->PressedIconHandle, 13u);
    EXPECT_EQ(key->PressedIconPicture, source->PressedIconPicture);
    EXPECT_EQ(key->DelayTime, 14);
    EXPECT_EQ(key->GroupOrKind, 15);
    EXPECT_EQ(key->ObjectId, 16);
    EXPECT_EQ(key->HasKeyId, 1);
    EXPECT_EQ(key->KeyId, 17);
    EXPECT_EQ(key->RepeatRate, 8);
    EXPECT_EQ(key->Latching, 1);

    EXPECT_EQ(key->Handle, handle);
    // From here on the target must keep the values it had before the copy; a thickness of 4, for
    // instance, instead of the source's 9.
    EXPECT_EQ(key->Locked, 0);
    EXPECT_EQ(key->Enabled, 1);
    EXPECT_EQ(key->BorderSpacing, 0);
    EXPECT_EQ(key->Visible, 1);
    EXPECT_EQ(key->Thickness, 4);
    EXPECT_EQ(key->HighlightColor, 0u);
    EXPECT_EQ(key->KeyValue, 1234); // the key stroke's own part of CopyFrom
    EXPECT_EQ(key->DisplayLayer, 0);
    EXPECT_EQ(key->ParentItem, page);
    // Cleared on both keys, since the copy spread the false bitmap addresses to the target as
    // well.
    source->IconPicture = source->PressedIconPicture = nullptr;
    key->IconPicture = key->PressedIconPicture = nullptr;
}

TEST_F(CommonPropertiesTest, CopyFromAnotherTypeCopiesNothing) {
    label->ItemName = "Other";
    const AnsiString name = key->ItemName;
    // The type is compared before anything is written: a label offered to a key is refused with
    // false, and the name stays as it was.
    EXPECT_FALSE(key->CopyFrom(label));
    EXPECT_EQ(key->ItemName, name);
}

TEST_F(CommonPropertiesTest, StartPageChoices) {
    AllProjectObjectBaseClassV0100* second = Add(device, otForm);
    AllProjectObjectBaseClassV0100* device2 = Add(Project(), otDevice);
    AllProjectObjectBaseClassV0100* third = Add(device2, otForm);
    // Takes a handle, not a title, and fills the same edit record as EditTypeSelect.
    Project()->SetStartPageChoices(second->Handle);
    const PropertiyEditDataStruct& record = Project()->EditData;
    // The list is grouped by kind, not nested: "无", then both devices, then the pages of all
    // devices. The titles are plain tree texts, without the device prefix used for page switch
    // targets.
    EXPECT_EQ(record.Choices, "无\r\n" + device->TreeNodeText() + "\r\n" + device2->TreeNodeText() +
                                  "\r\n" + page->TreeNodeText() + "\r\n" + second->TreeNodeText() +
                                  "\r\n" + third->TreeNodeText() + "\r\n");
    EXPECT_EQ(record.ValueText, second->TreeNodeText());
    Project()->SetStartPageChoices(0);
    // Handle 0 stands for no start page and selects the first entry.
    EXPECT_EQ(record.ValueText, "无");
}

} // namespace
