/*
 * Checks the objects that sit on pages and in key containers: their property titles and values,
 * the lock rule, code storage, copying, value limits, default geometry and the highlighting of
 * keys. SetUp gives each test a fresh page to add objects to; objects that need no parent come
 * straight from NewObject and are owned by the test. Properties go in as text through
 * SetPropertiy, land in plain fields, and come back through ShowPropertiesResultString or
 * EditTypeSelect. Refusals show up as recorded message boxes in dialogs, so tests that loop over
 * cases clear that record between them.
 */
#include "ModelFixture.h"

#include "BatchCode.h"
#include "KQBitmap.h"

#include "Classes.h"
#include "Graphics.h"

namespace {

// Joins with CR LF and leaves no break at the end. The separator depends on text being non-empty,
// so an empty first item would vanish without a trace.
std::string Lines(std::initializer_list<const char*> items) {
    std::string text;
    for (const char* item : items) {
        if (!text.empty())
            text += "\r\n";
        text += item;
    }
    return text;
}

struct ListCase {
    uint16_t type;
    std::string titles;
};

class PanelObjectsTest : public ModelTest {
protected:
    // The base set-up has to come first, because the page is added to the project it provides.
    void SetUp() override {
        ModelTest::SetUp();
        page = Add(Project(), otForm);
    }
    AllProjectObjectBaseClassV0100* page = nullptr;
};

// Compares whole lists, so order counts as well as content: values are shown line by line in the
// order of the titles, and a swapped title would label the wrong value.
TEST_F(PanelObjectsTest, PropertyListsOfEveryClass) {
    const ListCase cases[] = {
        {otKeystoke,
         Lines({"按下状态", "名称",     "页切换",       "内容",         "对齐方式", "字体",
                "标题颜色", "图标",     "图标对齐方式", "过滤图标底色", "顶坐标",   "左坐标",
                "高度",     "宽度",     "外形风格",     "按钮外形",     "边框宽度", "边框颜色",
                "背景色",   "阴影颜色", "图标底色",     "按键ID",       "分组号",   "使用自锁功能",
                "重复频率", "延迟时间", "锁定属性",     "信号量",       "按键值"})},
        {otLabel, Lines({"名称", "内容", "对齐方式", "字体", "标题颜色", "图标", "图标对齐方式",
                         "过滤图标底色", "顶坐标", "左坐标", "高度", "宽度", "按钮外形", "背景色",
                         "图标底色", "锁定属性"})},
        {otButton, Lines({"名称", "页切换", "内容", "重复频率", "弹起代码", "按下代码", "重复代码",
                          "延迟代码", "延迟时间"})},
        {otLock,
         Lines({"按下状态", "名称",     "页切换",   "密码",         "内容",         "对齐方式",
                "字体",     "标题颜色", "图标",     "图标对齐方式", "过滤图标底色", "顶坐标",
                "左坐标",   "高度",     "宽度",     "外形风格",     "按钮外形",     "边框宽度",
                "边框颜色", "背景色",   "阴影颜色", "图标底色",     "锁定属性"})},
        {otTime, Lines({"名称", "对齐方式", "字体", "标题颜色", "图标", "图标对齐方式",
                        "过滤图标底色", "顶坐标", "左坐标", "高度", "宽度", "按钮外形", "背景色",
                        "图标底色", "时间显示格式", "锁定属性"})},
        {otTiming, Lines({"按下状态", "名称",     "内容",         "对齐方式",     "字体",
                          "标题颜色", "图标",     "图标对齐方式", "过滤图标底色", "顶坐标",
                          "左坐标",   "高度",     "宽度",         "外形风格",     "按钮外形",
                          "边框宽度", "边框颜色", "背景色",       "阴影颜色",     "图标底色",
                          "按键ID",   "分组号",   "使用自锁功能", "锁定属性"})},
        {otSysButton, Lines({"名称", "页切换", "内容", "按下状态"})},
        {otData, Lines({"名称", "数值显示方式", "对齐方式", "字体", "标题颜色", "图标",
                        "图标对齐方式", "过滤图标底色", "顶坐标", "左坐标", "高度", "宽度",
                        "按钮外形", "背景色", "图标底色", "反馈ID", "锁定属性"})},
        {otVolumeBar, Lines({"名称", "内容", "对齐方式", "字体", "标题颜色", "顶坐标", "左坐标",
                             "高度", "宽度", "按钮外形", "背景色", "数值条颜色", "最大值", "最小值",
                             "显示方向", "反馈ID", "锁定属性"})},
        {otSystemItem, Lines({"标题颜色", "系统状态", "锁定属性"})},
    };
    for (const ListCase& c : cases) {
        // The title list depends on the class alone, so an object without parent or project is
        // enough.
        std::unique_ptr<AllProjectObjectBaseClassV0100> object(NewObject(c.type));
        EXPECT_EQ(object->GetPropertiesList().str(), c.titles) << "type " << c.type;
    }
}

TEST_F(PanelObjectsTest, EveryListedTitleIsShown) {
    const uint16_t types[] = {otLabel, otKeystoke,  otTime,       otTiming,   otLock,
                              otData,  otVolumeBar, otSystemItem, otSysButton};
    for (uint16_t type : types) {
        // The objects are added to a page here, because showing values may need the surroundings
        // that a detached object lacks.
        AllProjectObjectBaseClassV0100* object = Add(page, type);
        ASSERT_NE(object, nullptr) << type;
        const std::string values = object->ShowPropertiesResultString().str();
        // A message box at this point would mean that a listed title was not recognised while its
        // value was looked up.
        EXPECT_TRUE(dialogs.MessageBoxes().empty()) << "type " << type;
        // Cleared in each round so that one failing type does not make the later ones fail too.
        dialogs.Clear();
        // There is one line more than there are breaks. Stepping by 2 moves past the CR LF just
        // found; without the step, the search would find the same break forever.
        size_t lines = 1;
        for (size_t p = values.find("\r\n"); p != std::string::npos; p = values.find("\r\n", p + 2))
            ++lines;
        const std::string titles = object->GetPropertiesList().str();
        size_t titleLines = 1;
        for (size_t p = titles.find("\r\n"); p != std::string::npos; p = titles.find("\r\n", p + 2))
            ++titleLines;
        // Trailing empty values are trimmed away; never more values than titles.
        EXPECT_LE(lines, titleLines) << "type " << type;
    }
}

TEST_F(PanelObjectsTest, SystemItemShowsThreeLines) {
    AllProjectObjectBaseClassV0100* item = Add(page, otSystemItem);
    // Showing the values also resets this field to 0, so the call is not a pure read for a system
    // item.
    item->PressedState = 1;
    const std::string values = item->ShowPropertiesResultString().str();
    EXPECT_EQ(item->PressedState, 0);
    // The first line, the caption colour, is cut off; what remains are the kind and the lock flag.
    EXPECT_EQ(values.substr(values.find("\r\n") + 2), "电池电量\r\n否");
}

TEST_F(PanelObjectsTest, LockedObjectRefusesAllButTheLockFlag) {
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    const AnsiString before = label->Content;
    label->Locked = 1;
    // A locked object answers with the general "unknown property" text, followed by title and
    // value, and leaves the field as it was.
    EXPECT_FALSE(label->SetPropertiy("内容", "x"));
    // Fatal on purpose, since the next lines index the first box.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption.str(), "System Warning");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text.str(),
              "发现一个无法识别的属性类型，请通知软件供应商检查这个错误：内容 = x");
    EXPECT_EQ(label->Content, before);
    // The lock flag is the one title that still gets through; otherwise a locked object could not
    // be unlocked by way of its properties.
    EXPECT_TRUE(label->SetPropertiy("锁定属性", "否"));
    EXPECT_EQ(label->Locked, 0);
    EXPECT_TRUE(label->SetPropertiy("内容", "x"));
    EXPECT_EQ(label->Content.str(), "x");
}

// Labels are covered by the test above. Keys in containers ignore the flag completely: the name is
// taken, the call returns true and no box appears.
TEST_F(PanelObjectsTest, LockRuleHoldsForPageObjectsButNotForKeys) {
    struct Case {
        uint16_t type;
        bool refused;
    } cases[] = {{otKeystoke, true},   {otTime, true},    {otTiming, true},
                 {otLock, true},       {otData, true},    {otVolumeBar, true},
                 {otSystemItem, true}, {otButton, false}, {otSysButton, false}};
    for (const Case& c : cases) {
        std::unique_ptr<AllProjectObjectBaseClassV0100> object(NewObject(c.type));
        object->Locked = 1;
        // Each refusal adds one box, so the exact count below holds only from an empty record.
        dialogs.Clear();
        EXPECT_EQ(object->SetPropertiy("名称", "N"), !c.refused) << c.type;
        EXPECT_EQ(object->ItemName == "N", !c.refused) << c.type;
        EXPECT_EQ(dialogs.MessageBoxes().size(), c.refused ? 1u : 0u) << c.type;
    }
}

TEST_F(PanelObjectsTest, UnknownTitleIsReported) {
    std::unique_ptr<AllProjectObjectBaseClassV0100> lock(NewObject(otLock));
    // This title is valid for a value bar but not for a lock, so recognition depends on the class.
    // The report gives the title and the method, without the value.
    EXPECT_FALSE(lock->SetPropertiy("最大值", "1"));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text.str(),
              "发现一个无法识别的属性类型，请通知软件供应商检查这个错误：最大值\r\n"
              "LockObjectBaseClassV0100::SetPropertiy");
}

// Three groups: "full" types own all four code blocks, the batch code and the text list; a lock
// owns just UpCode, which holds its password, and the text list; the rest own none of these.
TEST_F(PanelObjectsTest, CodeStorageByClass) {
    struct Case {
        uint16_t type;
        bool full;
        bool lock;
    } cases[] = {{otKeystoke, true, false},   {otTiming, true, false}, {otButton, true, false},
                 {otLock, false, true},       {otLabel, false, false}, {otTime, false, false},
                 {otSysButton, false, false}, {otData, false, false},  {otVolumeBar, false, false},
                 {otSystemItem, false, false}};
    for (const Case& c : cases) {
        std::unique_ptr<AllProjectObjectBaseClassV0100> o(NewObject(c.type));
        EXPECT_EQ(o->UpCode != nullptr, c.full || c.lock) << c.type;
        EXPECT_EQ(o->DownCode != nullptr, c.full) << c.type;
        EXPECT_EQ(o->RepeatCode != nullptr, c.full) << c.type;
        EXPECT_EQ(o->DelayCode != nullptr, c.full) << c.type;
        EXPECT_EQ(o->BatchCode != nullptr, c.full) << c.type;
        EXPECT_EQ(o->CodeTextList != nullptr, c.full || c.lock) << c.type;
        // The guard is needed because most types in the table have no batch code.
        if (o->BatchCode != nullptr) {
            EXPECT_EQ(o->BatchCode->Count, 0);
        }
        if (c.lock) {
            EXPECT_TRUE(o->UpCode->Text.IsEmpty());
        }
        // Accepts a null argument and returns false for each type in the table.
        EXPECT_FALSE(o->ReservedWrite(nullptr)) << c.type;
    }
}

TEST_F(PanelObjectsTest, CopyFromTakesOnlyItsOwnType) {
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
    AllProjectObjectBaseClassV0100* other = Add(page, otKeystoke);
    const AnsiString name = key->ItemName;
    // A source of another type is refused as a whole; not even the name, which both types have, is
    // taken.
    EXPECT_FALSE(key->CopyFrom(label));
    EXPECT_EQ(key->ItemName, name);
    other->KeyValue = 17;
    other->Semaphore = 9;
    EXPECT_TRUE(key->CopyFrom(other));
    EXPECT_EQ(key->KeyValue, 17);
    EXPECT_EQ(key->Semaphore, 9);
}

TEST_F(PanelObjectsTest, CopyFromDisplayObjects) {
    AllProjectObjectBaseClassV0100* a = Add(page, otVolumeBar);
    AllProjectObjectBaseClassV0100* b = Add(page, otVolumeBar);
    a->BarColor = 0x123456;
    a->KeyValue = 200;
    a->Semaphore = 3;
    a->BarDirection = 2;
    // The bar-specific fields must come along as well as the shared ones.
    ASSERT_TRUE(b->CopyFrom(a));
    EXPECT_EQ(b->BarColor, 0x123456u);
    EXPECT_EQ(b->KeyValue, 200);
    EXPECT_EQ(b->Semaphore, 3);
    EXPECT_EQ(b->BarDirection, 2);

    AllProjectObjectBaseClassV0100* d1 = Add(page, otData);
    AllProjectObjectBaseClassV0100* d2 = Add(page, otData);
    // Set through the property so that the caption "+127" is derived from the mode; the copy has
    // to bring both over, or they would contradict each other.
    ASSERT_TRUE(d1->SetPropertiy("数值显示方式", "-128 - +127"));
    ASSERT_TRUE(d2->CopyFrom(d1));
    EXPECT_EQ(d2->DisplayMode, 1);
    EXPECT_EQ(d2->Content.str(), "+127");
}

// Numbers outside 0 to 255 are clamped, not cut down to their low byte: 300 gives 255 where a cast
// would give 44, 70000 gives 255 instead of 112, and -5 gives 0. The clamp must therefore come
// before any narrowing.
TEST_F(PanelObjectsTest, KeyValueAndSemaphoreStayWithinAByte) {
    AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
    EXPECT_EQ(key->HasKeyId, 1);
    struct Case {
        const char* title;
        const char* value;
        uint16_t stored;
    } cases[] = {{"按键值", "300", 255},   {"按键值", "42", 42},   {"按键值", "-5", 0},
                 {"信号量", "70000", 255}, {"信号量", "255", 255}, {"信号量", "0", 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(key->SetPropertiy(c.title, c.value));
        // The title decides which of the two fields is read back.
        EXPECT_EQ(std::string(c.title) == "按键值" ? key->KeyValue : key->Semaphore, c.stored)
            << c.title << " " << c.value;
    }
    key->KeyValue = 77;
    // The call returns the edit data and also leaves it in the project's EditData, which is
    // checked a few lines down.
    const PropertiyEditDataStruct edit = key->EditTypeSelect("按键值");
    EXPECT_EQ(edit.EditKind, ekChoice);
    EXPECT_EQ(edit.ValueText.str(), "77");
    // Three one-digit entries with their breaks make 9 characters. The last 7 characters show that
    // this generated list ends with a break, unlike the short fixed lists of other properties.
    EXPECT_EQ(edit.Choices.str().substr(0, 9), "0\r\n1\r\n2\r\n");
    EXPECT_EQ(edit.Choices.str().substr(edit.Choices.Length() - 7), "\r\n255\r\n");
    EXPECT_EQ(Project()->EditData.ValueText.str(), "77");
    const std::string shown = key->ShowPropertiesResultString().str();
    // The semaphore is still 0 from the last case, and 77 was set directly. The last 5 characters
    // cover both values and the break between them.
    EXPECT_EQ(shown.substr(shown.size() - 5), "0\r\n77"); // 信号量, 按键值
}

TEST_F(PanelObjectsTest, ValueBarLimitsAndDirections) {
    AllProjectObjectBaseClassV0100* bar = Add(page, otVolumeBar);
    // A bar keeps its maximum in KeyValue, so the field starts at 255 here.
    EXPECT_EQ(bar->KeyValue, 255);
    EXPECT_EQ(bar->Semaphore, 0);
    EXPECT_EQ(bar->BarColor, 0x808080u);
    // 300 is clamped to 255, the same limit as for a key.
    ASSERT_TRUE(bar->SetPropertiy("最大值", "300"));
    EXPECT_EQ(bar->KeyValue, 255);
    ASSERT_TRUE(bar->SetPropertiy("最小值", "100"));
    ASSERT_TRUE(bar->SetPropertiy("最大值", "10"));
    EXPECT_EQ(bar->KeyValue, 10); // below the minimum, accepted
    // The unknown text comes right after direction 3, which proves that it resets the field to 0
    // and does not merely leave it alone.
    struct Case {
        const char* text;
        uint8_t direction;
        const char* shown;
    } cases[] = {{"向下", 1, "向下"},
                 {"向左", 2, "向左"},
                 {"向右", 3, "向右"},
                 {"斜", 0, "向上"},
                 {"向上", 0, "向上"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(bar->SetPropertiy("显示方向", c.text));
        EXPECT_EQ(bar->BarDirection, c.direction);
        EXPECT_EQ(bar->EditTypeSelect("显示方向").ValueText.str(), c.shown);
    }
    // Written directly, past the property. A value outside the known directions is shown as the
    // first one.
    bar->BarDirection = 9;
    EXPECT_EQ(bar->EditTypeSelect("显示方向").ValueText.str(), "向上");
    // Shape 1 picks the second entry, so the field works as a zero-based index into this list of
    // two.
    bar->Shape = 1;
    PropertiyEditDataStruct edit = bar->EditTypeSelect("按钮外形");
    EXPECT_EQ(edit.Choices.str(), "无外框线\r\n直角矩形");
    EXPECT_EQ(edit.ValueText.str(), "直角矩形");
    edit = bar->EditTypeSelect("数值条颜色");
    EXPECT_EQ(edit.EditKind, ekColor);
    // Colours are handed to the editor as decimal text; the default 0x808080 reads 8421504.
    EXPECT_EQ(edit.ValueText.str(), std::to_string(bar->BarColor));
}

// A height of 0 is raised to the minimum of the class: 1 for the display objects, 12 for a key.
TEST_F(PanelObjectsTest, SmallSizeClampOfDisplayObjects) {
    struct Case {
        uint16_t type;
        int16_t height;
    } cases[] = {{otLabel, 1}, {otTime, 1}, {otData, 1}, {otVolumeBar, 1}, {otKeystoke, 12}};
    for (const Case& c : cases) {
        AllProjectObjectBaseClassV0100* o = Add(page, c.type);
        ASSERT_TRUE(o->SetPropertiy("高度", "0"));
        EXPECT_EQ(o->Height, c.height) << c.type;
    }
}

// The caption is a sample time that follows the format: kind 0 shows 23:59:59, kind 1 shows 23:59
// and kind 2 shows 11:59AM.
TEST_F(PanelObjectsTest, ClockFormatSetsTheCaption) {
    AllProjectObjectBaseClassV0100* clock = Add(page, otTime);
    EXPECT_EQ(clock->Content.str(), "23:59:59");
    ASSERT_TRUE(clock->SetPropertiy("时间显示格式", "11:59AM"));
    EXPECT_EQ(clock->GroupOrKind, 2);
    EXPECT_EQ(clock->Content.str(), "11:59AM");
    // A text that matches no format falls back to kind 0, seen here as a change from 2.
    ASSERT_TRUE(clock->SetPropertiy("时间显示格式", "12:00"));
    EXPECT_EQ(clock->GroupOrKind, 0);
    EXPECT_EQ(clock->Content.str(), "23:59:59");
    // Direct writes leave caption and kind out of step. InitNewObjectDefaults keeps the kind and
    // derives the caption from it again, so "old" is lost.
    clock->Content = "old";
    clock->GroupOrKind = 1;
    clock->InitNewObjectDefaults();
    EXPECT_EQ(clock->Content.str(), "23:59");
}

// The mode chooses both the value range offered and the sample caption: mode 0 goes with "255",
// mode 1 with "+127".
TEST_F(PanelObjectsTest, NumericDisplayMode) {
    AllProjectObjectBaseClassV0100* data = Add(page, otData);
    EXPECT_EQ(data->Content.str(), "255");
    ASSERT_TRUE(data->SetPropertiy("数值显示方式", "-128 - +127"));
    EXPECT_EQ(data->DisplayMode, 1);
    EXPECT_EQ(data->Content.str(), "+127");
    const std::string shown = data->ShowPropertiesResultString().str();
    // The breaks on both sides make sure that the text fills a line of its own; the mode is the
    // second title, so it has a neighbour before and after.
    EXPECT_NE(shown.find("\r\n-128 - +127\r\n"), std::string::npos);
    const PropertiyEditDataStruct edit = data->EditTypeSelect("数值显示方式");
    EXPECT_EQ(edit.Choices.str(), "0 - 255\r\n-128 - +127");
    EXPECT_EQ(edit.ValueText.str(), "-128 - +127");
    // An unknown text selects mode 0, and the caption follows.
    ASSERT_TRUE(data->SetPropertiy("数值显示方式", "anything"));
    EXPECT_EQ(data->DisplayMode, 0);
    EXPECT_EQ(data->Content.str(), "255");
}

// Choosing a kind sets text, width and height together and then keeps the item inside the screen.
TEST_F(PanelObjectsTest, SystemItemKindSizesAndPagePull) {
    // ScreenWidth is a global shared with other tests; the old value is put back at the end.
    const uint16_t savedWidth = ScreenWidth;
    ScreenWidth = 240;
    AllProjectObjectBaseClassV0100* item = Add(page, otSystemItem);
    struct Case {
        const char* text;
        uint8_t kind;
        int16_t width;
    } cases[] = {{"电池电量", 0, 32}, {"系统时间", 1, 56}, {"系统日期", 2, 96}, {"设备名称", 3, 80},
                 {"页面号码", 4, 64}, {"发射图标", 5, 32}, {"其他", 0, 32}};
    for (const Case& c : cases) {
        // With Left at 10, even the widest item ends at 106, well inside 240, so the loop tests
        // sizes without any shift.
        item->Left = 10;
        ASSERT_TRUE(item->SetPropertiy("系统状态", c.text));
        EXPECT_EQ(item->GroupOrKind, c.kind);
        EXPECT_EQ(item->Width, c.width);
        EXPECT_EQ(item->Height, 16);
        // The unknown text becomes kind 0 and takes that kind's caption, not the text given.
        EXPECT_EQ(item->Content.str(), c.kind == 0 ? "电池电量" : c.text);
    }
    // At 200 the 96 wide date would end at 296. It is pulled back until it ends at the screen
    // edge: 240 - 96 = 144.
    item->Left = 200;
    ASSERT_TRUE(item->SetPropertiy("系统状态", "系统日期"));
    EXPECT_EQ(item->Left, 144);
    // Common properties are still taken; the size comes back with the kind.
    ASSERT_TRUE(item->SetPropertiy("宽度", "50"));
    EXPECT_EQ(item->Width, 50);
    // The method belongs to the derived class; the cast fits because the item was added as
    // otSystemItem.
    static_cast<SystemItemObjectBaseClassV0100*>(item)->UpdateKindText();
    EXPECT_EQ(item->Width, 96);
    ScreenWidth = savedWidth;
}

// Drawing is not a pure read here: it overwrites style fields with the fixed look of a system
// item. Five fields start with values that differ from the results, so a missing write would show.
TEST_F(PanelObjectsTest, SystemItemDrawingWritesItsStyle) {
    AllProjectObjectBaseClassV0100* item = Add(page, otSystemItem);
    item->PressedState = 1;
    item->BorderColor = 5;
    item->Shape = 4;
    item->BorderWidth = 3;
    item->CaptionAlign = 2;
    EXPECT_TRUE(item->RefreshView());
    EXPECT_EQ(item->PressedState, 0);
    EXPECT_EQ(item->BorderColor, 0xFF0000u);
    EXPECT_EQ(item->BackColor, TransparentKeyColor);
    EXPECT_EQ(item->Shape, 1);
    EXPECT_EQ(item->CaptionAlign, 0);
    EXPECT_EQ(item->BorderWidth, 1);
}

// The row is chosen by the distance between the key's handle and its container's handle. System
// buttons take distances 1 to 4 and the buttons after them 5 to 13, so the keys must be added in
// this order, directly after the container.
TEST_F(PanelObjectsTest, KeyPositionTables) {
    // A fixed-key container with 4 system buttons and 9 buttons on consecutive handles.
    AllProjectObjectBaseClassV0100* keys = Add(Project(), otSysDevice);
    ASSERT_NE(keys, nullptr);
    std::vector<AllProjectObjectBaseClassV0100*> sys, buttons;
    for (int i = 0; i < 4; ++i)
        sys.push_back(Add(keys, otSysButton));
    for (int i = 0; i < 9; ++i)
        buttons.push_back(Add(keys, otButton));
    // Stops the test early if handles are not consecutive, since the table comparisons would then
    // mean nothing.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(sys[i]->Handle - keys->Handle, static_cast<uint32_t>(1 + i));
    struct Geometry {
        int16_t left, top, width, height;
    };
    const Geometry sysRows[4] = {{2, 20000, 21, -19978},
                                 {32, 20000, 19, -19978},
                                 {59, 20000, 21, -19977},
                                 {87, 20000, 20, -19977}};
    // Five of these rows have a top of 20000. HighlightTest shows the effect: the fill starts
    // outside the picture and the key is not coloured.
    const Geometry rows[9] = {
        {15, 106, 16, 12},       {37, 106, 16, 12},       {74, 106, 16, 12},
        {96, 106, 16, 12},       {41, 20000, 28, -19980}, {41, 20000, 28, -19906},
        {11, 20000, 22, -19926}, {74, 20000, 24, -19926}, {41, 20000, 28, -19928}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sys[i]->Left, sysRows[i].left) << i;
        EXPECT_EQ(sys[i]->Top, sysRows[i].top) << i;
        EXPECT_EQ(sys[i]->Width, sysRows[i].width) << i;
        EXPECT_EQ(sys[i]->Height, sysRows[i].height) << i;
    }
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(buttons[i]->Left, rows[i].left) << i;
        EXPECT_EQ(buttons[i]->Top, rows[i].top) << i;
        EXPECT_EQ(buttons[i]->Width, rows[i].width) << i;
        EXPECT_EQ(buttons[i]->Height, rows[i].height) << i;
    }
    // A system button takes its row again on every call; a sized button keeps its own.
    sys[0]->Left = 7;
    sys[0]->Top = 0;
    // Left and Top were both changed by hand, and both return to the row of distance 1.
    sys[0]->InitNewObjectDefaults();
    EXPECT_EQ(sys[0]->Left, 2);
    EXPECT_EQ(sys[0]->Top, 20000);
    buttons[5]->Top = 0;
    buttons[5]->Height = 12;
    // Here the changed top and height survive the same call.
    buttons[5]->InitNewObjectDefaults();
    EXPECT_EQ(buttons[5]->Top, 0);
    EXPECT_EQ(buttons[5]->Height, 12);
}

// A button at distance 1 falls on a system button's place and finds no row of its own, so it keeps
// the general defaults.
TEST_F(PanelObjectsTest, ButtonOutsideItsRowsKeepsTheDefaultGeometry) {
    AllProjectObjectBaseClassV0100* keys = Add(Project(), otSysDevice);
    AllProjectObjectBaseClassV0100* first = Add(keys, otButton); // 1 above its container
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    ASSERT_EQ(first->Handle - keys->Handle, 1u);
    // A plain label supplies the default size, which saves repeating the numbers here.
    EXPECT_EQ(first->Width, label->Width);
    EXPECT_EQ(first->Height, label->Height);
    EXPECT_NE(first->Top, 20000);
}

class HighlightTest : public PanelObjectsTest {
protected:
    // A 30 x 20 black picture with a grey key at columns 4..13, rows 2..11.
    void Paint(KQBitmap& picture) {
        picture.SetSize(30, 20);
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 20; ++y)
                picture.Canvas()->Pixels[x][y] = (x >= 4 && x <= 13 && y >= 2 && y <= 11)
                                                     ? static_cast<TColor>(0x808080)
                                                     : clBlack;
    }
    // Uses the same 30 x 20 bounds as Paint. The grey key covers 10 x 10 = 100 pixels, which
    // leaves 500 black ones.
    int Count(KQBitmap& picture, TColor colour) {
        int n = 0;
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 20; ++y)
                n += static_cast<TColor>(picture.Canvas()->Pixels[x][y]) == colour;
        return n;
    }
};

// The fill starts 5 right of and 6 below the key's corner and must stop at the black surround.
// Both key types go through the same steps, once by RefreshView and once by calling DrawObject
// directly.
TEST_F(HighlightTest, SelectedKeyTurnsAquaAndOthersWhite) {
    for (uint16_t type : {otButton, otSysButton}) {
        std::unique_ptr<AllProjectObjectBaseClassV0100> key(NewObject(type));
        KQBitmap picture;
        Paint(picture);
        key->Left = 0; // seed (5, 6)
        key->Top = 0;
        key->DrawBitmap = &picture;
        // Active and not part of a multiple selection: the key is filled with 0xFFFF00, which is
        // aqua because TColor keeps blue in the high byte.
        key->Active = 1;
        key->MultiSelected = 0;
        EXPECT_TRUE(key->RefreshView());
        EXPECT_EQ(Count(picture, static_cast<TColor>(0xFFFF00)), 100) << type;
        EXPECT_EQ(Count(picture, clBlack), 500) << type;

        // Painted again so that the second fill starts from grey and not from the aqua just drawn.
        Paint(picture);
        key->Active = 0;
        key->DrawObject();
        EXPECT_EQ(Count(picture, static_cast<TColor>(0xFFFFFF)), 100) << type;
        EXPECT_EQ(Count(picture, clBlack), 500) << type;

        // A seed outside the picture fills nothing.
        Paint(picture);
        // The start row becomes 20006, far below a picture 20 rows high.
        key->Top = 20000;
        key->DrawObject();
        EXPECT_EQ(Count(picture, static_cast<TColor>(0x808080)), 100) << type;
        // Now the start column is -15, which tests the other side of the range check. No repaint
        // is needed, as the previous call changed nothing.
        key->Left = -20;
        key->Top = 0;
        key->DrawObject();
        EXPECT_EQ(Count(picture, static_cast<TColor>(0x808080)), 100) << type;

        // The picture is declared after the key and destroyed before it, so this also leaves the
        // key without a pointer to a dead bitmap.
        key->DrawBitmap = nullptr;
        key->DrawObject(); // nothing to draw into
    }
}

// The area has 400 x 300 = 120000 pixels; a fill that recursed once per pixel could exhaust the
// stack.
TEST_F(HighlightTest, LargeAreaFillsWithoutDeepRecursion) {
    KQBitmap picture;
    picture.SetSize(400, 300);
    picture.Canvas()->Brush()->SetColor(clBlack);
    picture.Canvas()->FillRect(TRect(0, 0, 400, 300));
    VisibleObjectBaseClassV0100::FloodFill(0, 0, 0xFFFFFF, 0, picture.Canvas(), 400, 300);
    // The corner opposite the start, so the fill has crossed the whole picture.
    EXPECT_EQ(static_cast<TColor>(picture.Canvas()->Pixels[399][299]), 0xFFFFFF);
    EXPECT_EQ(static_cast<TColor>(picture.Canvas()->Pixels[200][150]), 0xFFFFFF);
    // Bounded by the given width and height, not the picture's.
    picture.Canvas()->FillRect(TRect(0, 0, 400, 300));
    // The picture is black again here, because the brush kept its colour. With limits of 10 x 10,
    // pixel (9, 9) is the last one reached and column 10 stays black.
    VisibleObjectBaseClassV0100::FloodFill(0, 0, 0xFFFFFF, 0, picture.Canvas(), 10, 10);
    EXPECT_EQ(static_cast<TColor>(picture.Canvas()->Pixels[9][9]), 0xFFFFFF);
    EXPECT_EQ(static_cast<TColor>(picture.Canvas()->Pixels[10][9]), clBlack);
}

} // namespace

namespace {

class LockPasswordTest : public PanelObjectsTest {};

// The length is capped at 8 bytes with a Chinese character counting as 2, and a character that
// would cross the cap is left out. "1234567一" needs 9 and stops at 7; "1一二三四" also needs 9 and
// stops at 1 + 6 = 7; four characters fill the 8 exactly.
TEST_F(LockPasswordTest, PasswordLengthNeverSplitsACharacter) {
    AllProjectObjectBaseClassV0100* lock = Add(page, otLock);
    struct Case {
        const char* text;
        uint16_t length;
    } cases[] = {
        {"1234567一", 7}, {"12345678一", 8}, {"一二三四五", 8}, {"1一二三四", 7}, {"ab", 2}};
    for (const Case& c : cases) {
        ASSERT_TRUE(lock->SetPropertiy("密码", c.text));
        // The text itself is stored in full; the cap applies to Length alone.
        EXPECT_EQ(lock->UpCode->Text.str(), c.text);
        EXPECT_EQ(lock->UpCode->Length, c.length) << c.text;
    }
    const std::string shown = lock->ShowPropertiesResultString().str();
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    // "ab" is left from the last case, and the breaks show that the password has a line of its
    // own.
    EXPECT_NE(shown.find("\r\nab\r\n"), std::string::npos);
    EXPECT_EQ(lock->EditTypeSelect("密码").EditKind, ekEdit);
}

TEST_F(LockPasswordTest, DelayTimeStaysWithinAByte) {
    AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
    ASSERT_TRUE(key->SetPropertiy("延迟时间", "1000"));
    // Clamped like the key value; keeping the low byte of 1000 would give 232.
    EXPECT_EQ(key->DelayTime, 255);
}

} // namespace
