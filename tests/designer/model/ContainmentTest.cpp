/*
 * Checks how the designer's object tree takes in children: what a freshly built object holds,
 * which children a container refuses and with what warning, and how handles and names are given
 * out. The tests build a tree with Add under Project(), act on it, then read the objects' fields
 * and the message boxes recorded in `dialogs`. Those boxes accumulate during a test, so a test
 * that counts them clears the record after its setup. Handles follow the order of the Add calls,
 * with the project at 1, so one more object in a setup shifts the numbers expected later.
 */
#include "ModelFixture.h"
#include "HandleIndex.h"

#include <functional>

namespace {

// The identity every class's constructor gives.
struct Identity {
    uint16_t type;
    const char* description;
    const char* containKind;
    uint16_t level;
    bool container;
    const char* prefix;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Identity. Without it a failing case would be printed as raw bytes.
void PrintTo(const Identity& id, std::ostream* os) {
    *os << "type " << id.type;
}

// Level and container flag go together: the project is level 0, the device kinds 1, the page 2,
// and these three levels hold children, while the rows at level 9 are leaves. The prefix is what
// generated names start with, such as "Key" in Key0001.
const Identity Identities[] = {
    {1, "工程对象类V1.0", "SuperContain", 0, true, "MFP"},
    {3, "窗体对象类V1.0", "HighContain", 2, true, "页"},
    {5, "标签对象类V1.0", "SecondarySingle", 9, false, "Label"},
    {6, "按键对象类V1.0", "SecondarySingle", 9, false, "Key"},
    {7, "时间对象类V1.0", "SecondarySingle", 9, false, "Time"},
    {8, "定时对象类V1.0", "SecondarySingle", 9, false, "Timing"},
    {9, "密码锁对象类V1.0", "SecondarySingle", 9, false, "Lock"},
    {10, "按钮对象类V1.0", "SecondarySingle", 9, false, "Btn"},
    {11, "设备对象类V1.0", "DeviceContain", 1, true, "设备"},
    {12, "系统按钮对象类V1.0", "SecondarySingle", 9, false, "SysBtn"},
    {13, "系统设备对象类V1.0", "DeviceContain", 1, true, "固定按键"},
    {14, "固定设备对象类V1.0", "DeviceContain", 1, true, "系统固定按键"},
    {15, "系统设备宏对象类V1.0", "DeviceContain", 1, true, "设备宏"},
    {16, "宏按钮对象类V1.0", "SecondarySingle", 9, false, "宏定义"},
    {17, "系统图标库对象类V1.0", "DeviceContain", 1, true, "图标库"},
    {18, "系统图标图像对象类V1.0", "SecondarySingle", 9, false, "图标"},
    {19, "数值显示对象类V1.0", "SecondarySingle", 9, false, "Data"},
    {20, "数值条对象类V1.0", "SecondarySingle", 9, false, "VolumeBar"},
    {21, "系统状态对象类V1.0", "SecondarySingle", 9, false, "System Item"},
};

// Derives from the plain GoogleTest class and not from ModelTest, because the constructor is
// checked on an object that belongs to no project.
class IdentityTest : public ::testing::TestWithParam<Identity> {};

TEST_P(IdentityTest, ConstructorSetsTheIdentity) {
    const Identity& id = GetParam();
    // The project takes its size from the screen globals; other tests set them.
    ScreenWidth = 0;
    ScreenHeight = 0;
    std::unique_ptr<AllProjectObjectBaseClassV0100> object(NewObject(id.type));
    // Has to be an ASSERT, since the lines below dereference the object.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ItemType, id.type);
    EXPECT_EQ(object->Description, id.description);
    EXPECT_EQ(object->ContainKind, id.containKind);
    EXPECT_EQ(object->ItemLevel, id.level);
    EXPECT_EQ(object->IsContainer, id.container ? 1 : 0);
    EXPECT_EQ(object->NamePrefix, id.prefix);
    // An object that has not been added anywhere is its own active item, so ActiveItem is not null
    // here even though there are no children.
    EXPECT_EQ(object->ActiveItem, object.get());
    EXPECT_EQ(object->Active, 1);
    EXPECT_EQ(object->Enabled, 1);
    EXPECT_EQ(object->ItemCount, 0);
    EXPECT_EQ(object->FirstItem, nullptr);
    EXPECT_EQ(object->NextItem, nullptr);
    // A size of 0 x 0 is the state before AddItem; the placement tests show the size being filled
    // in when such an object joins a page.
    EXPECT_EQ(object->Width, 0);
    EXPECT_EQ(object->Height, 0);
    EXPECT_NE(object->Font, nullptr);
}

// No name generator is given, so the cases are numbered by their row, and a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(AllClasses, IdentityTest, ::testing::ValuesIn(Identities));

// ---------------------------------------------------------------------------------------
// Containment limits

struct LimitCase {
    const char* name;
    uint16_t container; // 1 the project, 3 a page, 11 a device
    int fill;           // children of `fillType` added first (all accepted)
    uint16_t fillType;
    uint16_t childType; // the child then added
    bool accepted;
    const char* caption; // of the warning on a refusal
    const char* text;    // start of the warning text
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

// The cases sit on both sides of a limit. A page with 64 children takes a 65th, and with 65
// refuses the next whatever mix of types is tried. A device with 91 pages refuses another page but
// still takes type 13, so that limit counts pages only. A project with 32 children refuses type 11
// but takes type 13. The remaining refusals depend on the kind of child alone and happen in an
// empty container.
const LimitCase LimitCases[] = {
    {"Page65thObject", 3, 64, 6, 6, true, "", ""},
    {"Page66thObject", 3, 65, 6, 5, false, "System Warning", "More than 64 Objects !!!"},
    {"Page66thLabelAfterMixed", 3, 65, 21, 6, false, "System Warning", "More than 64 Objects !!!"},
    {"PageRefusesPage", 3, 0, 6, 3, false, "System Warning",
     "添加的子对象无效或该对象不允添加子对象，请通知软件供应商检查这个错误："},
    {"PageRefusesProject", 3, 0, 6, 1, false, "System Warning",
     "添加的子对象无效或该对象不允添加子对象，请通知软件供应商检查这个错误："},
    {"PageTakesDeviceLevel", 3, 0, 6, 13, true, "", ""},
    {"Device91stPage", 11, 90, 3, 3, true, "", ""},
    {"Device92ndPage", 11, 91, 3, 3, false, "系统警告", "不能添加页面!!!"},
    {"DeviceOtherTypesUnlimited", 11, 91, 3, 13, true, "", ""},
    {"ProjectRefusesPanelObject", 1, 0, 3, 6, false, "System Warning",
     "添加的子对象无效或该对象不允添加子对象，请通知软件供应商检查这个错误："},
    {"ProjectRefusesMacro", 1, 0, 3, 16, false, "System Warning",
     "添加的子对象无效或该对象不允添加子对象，请通知软件供应商检查这个错误："},
    {"ProjectTakesPage", 1, 31, 3, 3, true, "", ""},
    {"ProjectDeviceAt31Children", 1, 31, 3, 11, true, "", ""},
    {"ProjectDeviceAt32Children", 1, 32, 3, 11, false, "系统警告", "不能添加设备 !!!"},
    {"ProjectOtherAt32Children", 1, 32, 3, 13, true, "", ""},
};

// Adds the parameter through WithParamInterface because ModelTest already brings the GoogleTest
// base class; TestWithParam would bring in a second one.
class LimitTest : public ModelTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTest, AddItemKeepsTheLimits) {
    const LimitCase& c = GetParam();
    AllProjectObjectBaseClassV0100* container = Project();
    // A project case builds nothing here, so `fill` is the exact number of children the project
    // has. A page case puts its page inside a device, and a device case uses the device itself.
    if (c.container != otProject) {
        AllProjectObjectBaseClassV0100* device = Add(Project(), otDevice);
        container = c.container == otDevice ? device : Add(device, otForm);
        ASSERT_NE(container, nullptr);
    }
    // Stops at the first refused filler; otherwise the child under test would meet a container
    // with fewer children than the case names.
    for (int i = 0; i < c.fill; ++i)
        ASSERT_NE(Add(container, c.fillType), nullptr) << i;
    // Taken after the filling, and the record of boxes is emptied next, so the checks below see
    // the effect of the one tested child only.
    const uint16_t countBefore = container->ItemCount;
    dialogs.Clear();

    AllProjectObjectBaseClassV0100* added = Add(container, c.childType);
    EXPECT_EQ(added != nullptr, c.accepted);
    if (c.accepted) {
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        EXPECT_EQ(container->ItemCount, countBefore + 1);
    } else {
        // An ASSERT, because the next lines index the first box.
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
        EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, c.caption);
        // Pos counts from 1, so 1 means the box begins with the text. Only the start is compared
        // because the warning goes on with the handle and class of the refused object.
        EXPECT_EQ(dialogs.MessageBoxes()[0].Text.Pos(c.text), 1);
        EXPECT_EQ(dialogs.MessageBoxes()[0].Flags, MB_OK);
        EXPECT_EQ(container->ItemCount, countBefore);
    }
    // Checked after refusals too: a refused child must leave no half-made link behind.
    EXPECT_TRUE(ChildListConsistent(container));
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitTest, ::testing::ValuesIn(LimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTest, PagesOfAllDevicesAreLimitedTo251) {
    // 251 pages spread over three devices.
    AllProjectObjectBaseClassV0100* devices[3];
    for (auto& device : devices)
        device = Add(Project(), otDevice);
    // Dealing the pages out in turn gives the devices 84, 84 and 83 pages. All are below the 91
    // that a single device takes, so the refusal that follows can come only from the total.
    for (int i = 0; i < 251; ++i)
        ASSERT_NE(Add(devices[i % 3], otForm), nullptr) << i;
    dialogs.Clear();

    EXPECT_EQ(Add(devices[0], otForm), nullptr);
    // The project has just three children here, far from its own limit of 32, so it is the number
    // of pages that stops a new device as well.
    EXPECT_EQ(Add(Project(), otDevice), nullptr);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "不能添加页面!!!");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, "不能添加设备 !!!");
    // A system page of the project is no device page.
    EXPECT_NE(Add(Project(), otForm), nullptr);
}

TEST_F(ModelTest, AddItemOnANonContainerDisposesOfTheChild) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    // A key is a leaf, so the call below goes to an object that cannot hold children at all.
    AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
    dialogs.Clear();
    // The child is taken in every case; the leak checker sees it freed.
    EXPECT_FALSE(key->AddItem(new LabelObjectBaseClassV0100()));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "System Warning");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              "这种包容类的方法在非包容类中是无效的，请通知软件供应商检查这个错误：\r\n"
              "AllProjectObjectBaseClassV0100::OutputNoItemsErrorMessage");
}

TEST_F(ModelTest, AddItemOfNullReportsAMissingInstance) {
    EXPECT_FALSE(Project()->AddItem(nullptr));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    // With no object to describe, the text carries handle 00000000 and no class name.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              "添加的子对象无效或该对象不允添加子对象，请通知软件供应商检查这个错误：00000000\r\n"
              "AllProjectObjectBaseClassV0100::AddItem");
}

TEST_F(ModelTest, RefusalTextsNameTheObjectByHandleAndClass) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    dialogs.Clear();
    // A page may not hold a page. The refused one is disposed of, so the warning text is the only
    // place its handle can still be read.
    EXPECT_EQ(Add(page, otForm), nullptr);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    // The refused page had been given handle 3 (project 1, page 2).
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              "添加的子对象无效或该对象不允添加子对象，请通知软件供应商检查这个错误：00000003:"
              "FormObjectBaseClassV0100\r\nAllProjectObjectBaseClassV0100::AddItem");
}

// ---------------------------------------------------------------------------------------
// Handles

TEST_F(ModelTest, HandlesAreTheSmallestFreeValue) {
    EXPECT_EQ(Project()->Handle, 1u);
    AllProjectObjectBaseClassV0100* device = Add(Project(), otDevice);
    AllProjectObjectBaseClassV0100* page = Add(device, otForm);
    AllProjectObjectBaseClassV0100* key1 = Add(page, otKeystoke);
    AllProjectObjectBaseClassV0100* key2 = Add(page, otKeystoke);
    EXPECT_EQ(device->Handle, 2u);
    EXPECT_EQ(page->Handle, 3u);
    EXPECT_EQ(key1->Handle, 4u);
    EXPECT_EQ(key2->Handle, 5u);

    // Frees handle 4 while 5 stays in use. The label added next takes 4, and the one after it
    // skips 5 and gets 6.
    ASSERT_TRUE(page->DeleteItem(key1));
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    EXPECT_EQ(label->Handle, 4u);
    EXPECT_EQ(Add(page, otLabel)->Handle, 6u);
}

// Handles come from two ranges: macro devices and macro buttons count up from 16384, other objects
// from 1. Using up one range does not move the other.
TEST_F(ModelTest, MacroDeviceAndMacrosTakeHandlesFrom16384) {
    struct Step {
        uint16_t type;
        uint32_t handle;
    };
    AllProjectObjectBaseClassV0100* sysDevice = Add(Project(), otSysDevice);
    EXPECT_EQ(sysDevice->Handle, 2u);
    AllProjectObjectBaseClassV0100* macroDevice = Add(Project(), otMacroDevice);
    EXPECT_EQ(macroDevice->Handle, 16384u);
    // The macro device itself holds 16384, so its first button starts at 16385.
    const Step steps[] = {{otMacroButton, 16385}, {otMacroButton, 16386}, {otMacroButton, 16387}};
    for (const Step& s : steps)
        EXPECT_EQ(Add(macroDevice, s.type)->Handle, s.handle);
    // Ordinary objects keep counting from the bottom.
    EXPECT_EQ(Add(Project(), otIconLib)->Handle, 3u);
    // A freed macro handle is taken again.
    ASSERT_TRUE(macroDevice->DeleteItem(macroDevice->FirstItem->NextItem));
    // The second button, 16386, was deleted while 16387 is still there, so the gap is filled
    // before 16388 is used.
    EXPECT_EQ(Add(macroDevice, otMacroButton)->Handle, 16386u);
}

TEST_F(ModelTest, FreeHandleIsTheSmallestWhateverTheHandlesAboveIt) {
    AllProjectObjectBaseClassV0100* device = Add(Project(), otDevice);
    AllProjectObjectBaseClassV0100* page = Add(device, otForm);
    AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
    ASSERT_EQ(key->Handle, 4u);
    // Handles far beyond the number of objects leave the low ones to be taken.
    struct Case {
        uint32_t keyHandle;
        uint32_t pageHandle;
        uint32_t expected;
    };
    // The project holds 1 and the device 2 throughout. With key 5 and page 3 the taken handles are
    // 1, 2, 3 and 5, which leaves 4; with key 5 and page 4 the first gap is 3. The values near the
    // top of the 32-bit range show that a huge handle neither wraps the search nor raises its
    // result.
    const Case cases[] = {{4, 3, 5},           {5, 3, 4},           {1000, 3, 4},
                          {0xFFFFFFFFu, 3, 4}, {4, 0xFFFFFFFEu, 3}, {5, 4, 3}};
    // Handles set behind the model's back are announced, as the readers do.
    for (const Case& c : cases) {
        key->Handle = c.keyHandle;
        page->Handle = c.pageHandle;
        // GetFreeHandle answers from what the project keeps track of, so direct writes to Handle
        // must be followed by this call before the answer is read.
        Project()->HandlesChanged();
        EXPECT_EQ(Project()->GetFreeHandle(), c.expected) << c.keyHandle << " " << c.pageHandle;
    }
    // Puts the handles back to 1 to 4 without a gap, so that the pages added below run from 5.
    key->Handle = 4;
    page->Handle = 3;
    Project()->HandlesChanged();
    // Many objects: every new one takes the next handle, a freed one is taken again.
    std::vector<AllProjectObjectBaseClassV0100*> pages;
    for (int i = 0; i < 60; ++i)
        pages.push_back(Add(device, otForm));
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i]->Handle, 5u + i);
    // pages[10] holds 5 + 10 = 15, which becomes the lowest gap below the others.
    ASSERT_TRUE(device->DeleteItem(pages[10]));
    EXPECT_EQ(Project()->GetFreeHandle(), 15u);
}

// The free handles the project keeps track of are those a walk over the tree finds,
// after every kind of change of the tree.
TEST_F(ModelTest, FreeHandlesFollowEveryChangeOfTheTree) {
    // Handles after this setup: device 2, other 3, then four pages with five children each from 4
    // to 27. The macro device and its buttons use the separate range.
    AllProjectObjectBaseClassV0100* device = Add(Project(), otDevice);
    AllProjectObjectBaseClassV0100* other = Add(Project(), otDevice);
    AllProjectObjectBaseClassV0100* macros = Add(Project(), otMacroDevice);
    std::vector<AllProjectObjectBaseClassV0100*> pages;
    for (int i = 0; i < 4; ++i) {
        pages.push_back(Add(device, otForm));
        for (int k = 0; k < 5; ++k)
            Add(pages.back(), k % 2 == 0 ? otKeystoke : otLabel);
    }
    for (int i = 0; i < 3; ++i)
        Add(macros, otMacroButton);
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The steps run in this order on one tree and share `pages`. Deleting pages[0] leaves a
    // dangling pointer in the vector until the next step stores a new page there, so the two must
    // stay together. As an example, the first step frees handle 12, the second child of pages[1],
    // and the second step takes it again.
    const Step steps[] = {
        {"delete a key", [&] { ASSERT_TRUE(pages[1]->DeleteItem(pages[1]->FirstItem->NextItem)); }},
        {"add after a delete", [&] { Add(pages[1], otLabel); }},
        {"delete a page with its keys", [&] { ASSERT_TRUE(device->DeleteItem(pages[0])); }},
        {"add a page", [&] { pages[0] = Add(device, otForm); }},
        {"move a page to another device",
         [&] {
             // Detaching does not delete the page, so it and its children keep their place among
             // the used handles once they hang below the other device.
             device->DetachItem(pages[2]);
             other->AppendItem(pages[2]);
         }},
        {"empty a page", [&] { pages[3]->DeleteAllItems(); }},
        {"renew a handle", [&] { pages[1]->FirstItem->RenewHandle(900); }},
        {"add after a renewal", [&] { Add(pages[1], otKeystoke); }},
        {"delete a macro", [&] { ASSERT_TRUE(macros->DeleteItem(macros->FirstItem)); }},
        {"add a macro", [&] { Add(macros, otMacroButton); }},
        {"copy keeping the handle",
         [&] {
             // The copy is made while the key still exists; the key is then deleted so that its
             // handle is free for the copy to keep.
             AllProjectObjectBaseClassV0100* key = pages[1]->FirstItem;
             AllProjectObjectBaseClassV0100* copy = Project()->CloneObject(key);
             ASSERT_TRUE(pages[1]->DeleteItem(key));
             // AddCopyKeepHandle is given no container, so the current item has to be set first.
             Project()->CurrentItem = pages[1];
             Project()->AddCopyKeepHandle(copy);
             // The snapshot remains the test's own after the call and must be disposed of here.
             AllProjectObjectBaseClassV0100::DisposeSnapshot(copy);
         }},
        {"add a subtree",
         [&] {
             AllProjectObjectBaseClassV0100* page = Add(other, otForm);
             Add(page, otKeystoke);
             Add(page, otKeystoke);
         }},
    };
    for (const Step& step : steps) {
        // An ASSERT that fails inside a step leaves only that lambda, so the checks below still
        // run and name the step.
        step.change();
        // The walk works the answer out afresh from the tree and serves as the reference for the
        // project's own record; its second argument is the handle it starts from.
        EXPECT_EQ(Project()->GetFreeHandle(), WalkForFreeHandle(Project(), 1)) << step.name;
        EXPECT_EQ(Project()->GetFreeMacroHandle(), WalkForFreeHandle(Project(), FirstMacroHandle))
            << step.name;
        // Each new object takes the handle the walk names.
        const uint32_t expected = WalkForFreeHandle(Project(), 1);
        AllProjectObjectBaseClassV0100* added = Add(other, otForm);
        ASSERT_NE(added, nullptr) << step.name;
        EXPECT_EQ(added->Handle, expected) << step.name;
        // Takes the probe page out again, so that the next step starts from the tree this step
        // left.
        ASSERT_TRUE(other->DeleteItem(added));
    }
}

TEST_F(ModelTest, GetFreeHandleOnlyOnTheProject) {
    AllProjectObjectBaseClassV0100* device = Add(Project(), otDevice);
    dialogs.Clear();
    // Only the project knows all handles. Any real handle is at least 1, so 0 can stand for
    // failure.
    EXPECT_EQ(device->GetFreeHandle(), 0u);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "System Warning");
    EXPECT_EQ(Project()->GetFreeHandle(), 3u);
}

TEST_F(ModelTest, FindObjectByHandle) {
    AllProjectObjectBaseClassV0100* device = Add(Project(), otDevice);
    AllProjectObjectBaseClassV0100* page = Add(device, otForm);
    AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
    EXPECT_EQ(Project()->FindObjectByHandle(1), Project());
    EXPECT_EQ(Project()->FindObjectByHandle(key->Handle), key);
    // The search covers the tree below the object it is called on, so a device finds its own page.
    EXPECT_EQ(device->FindObjectByHandle(page->Handle), page);
    EXPECT_EQ(Project()->FindObjectByHandle(99), nullptr);
    // Some fields hold 0, but 0 names no object.
    EXPECT_EQ(Project()->FindObjectByHandle(0), nullptr);
    // A leaf finds nothing, not even itself.
    EXPECT_EQ(key->FindObjectByHandle(key->Handle), nullptr);
}

// ---------------------------------------------------------------------------------------
// Names

TEST_F(ModelTest, GeneratedNames) {
    struct Case {
        uint16_t type;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {otKeystoke, "Key0001", "Key0002"},
        {otLabel, "Label0001", "Label0002"},
        {otTime, "Time0001", "Time0002"},
        {otTiming, "Timing0001", "Timing0002"},
        {otLock, "Lock0001", "Lock0002"},
        {otData, "Data0001", "Data0002"},
        {otVolumeBar, "VolumeBar0001", "VolumeBar0002"},
        {otSystemItem, "System Item0001", "System Item0002"},
    };
    // A new page for each type makes the numbering start at 0001; names are unique among the
    // children of one container only.
    for (const Case& c : cases) {
        AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
        EXPECT_EQ(Add(page, c.type)->ItemName, c.first);
        EXPECT_EQ(Add(page, c.type)->ItemName, c.second);
    }
}

TEST_F(ModelTest, ContainerNames) {
    AllProjectObjectBaseClassV0100* device = Add(Project(), otDevice);
    EXPECT_EQ(device->ItemName, "设备0001");
    EXPECT_EQ(Add(device, otForm)->ItemName, "页0001");
    // This type is named by its prefix alone, without a number, so there is just one name to give
    // in a container.
    EXPECT_EQ(Add(device, otSysDevice)->ItemName, "固定按键");
    // A second object of a bare-prefix type gets an empty name.
    EXPECT_EQ(Add(device, otSysDevice)->ItemName, "");
    AllProjectObjectBaseClassV0100* macros = Add(Project(), otMacroDevice);
    EXPECT_EQ(macros->ItemName, "设备宏");
    EXPECT_EQ(Add(macros, otMacroButton)->ItemName, "宏定义0001");
    AllProjectObjectBaseClassV0100* icons = Add(Project(), otIconLib);
    EXPECT_EQ(icons->ItemName, "图标库");
    EXPECT_EQ(Add(icons, otIconImage)->ItemName, "图标0001");
}

// The number is the lowest one free and not the child count plus one: after Key0001 is deleted it
// is given again, and since Key0002 is still in use the next is Key0003.
TEST_F(ModelTest, DeletedNameIsGivenAgain) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* key1 = Add(page, otKeystoke);
    Add(page, otKeystoke);
    ASSERT_TRUE(page->DeleteItem(key1));
    EXPECT_EQ(Add(page, otKeystoke)->ItemName, "Key0001");
    EXPECT_EQ(Add(page, otKeystoke)->ItemName, "Key0003");
}

TEST_F(ModelTest, NameComparisonIsExact) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    // Differs from the generated name in case only, and so does not block Key0001 for the next
    // key.
    Add(page, otKeystoke)->ItemName = "key0001";
    EXPECT_EQ(Add(page, otKeystoke)->ItemName, "Key0001");
}

TEST_F(ModelTest, WithAllNamesTakenTheNameIsEmpty) {
    // Names are unique per container; a container without limits holds 999 macros.
    AllProjectObjectBaseClassV0100* macros = Add(Project(), otMacroDevice);
    // A page would refuse after 65 children, so a macro device is filled instead. The 1000th
    // button is still accepted, but without a name.
    for (int i = 0; i < 999; ++i)
        ASSERT_NE(Add(macros, otMacroButton), nullptr);
    EXPECT_EQ(ChildNames(macros).back(), "宏定义0999");
    EXPECT_EQ(Add(macros, otMacroButton)->ItemName, "");
}

TEST_F(ModelTest, BrokenChainStopsTheNameWithAWarning) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* key1 = Add(page, otKeystoke);
    Add(page, otKeystoke);
    AllProjectObjectBaseClassV0100* key3 = Add(page, otKeystoke);
    AllProjectObjectBaseClassV0100* saved = key1->NextItem;
    // ItemCount still says three while the chain now ends after the first key. The generator must
    // notice this and stop instead of following a null link.
    key1->NextItem = nullptr; // the second link is missing
    dialogs.Clear();
    // Lives on the stack and is never added; the generator only needs an object to name.
    KeystokeObjectBaseClassV0100 probe;
    EXPECT_EQ(page->GeneratorItemName(&probe), "");
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "System Warning");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              "数据链发生错误，链指针在不适当的地方断开。请通知软件供应商检查这个错误：2Count:1\r\n"
              "AllProjectObjectBaseClassV0100::GeneratorItemName");
    // The later keys are reached only through this link, so it must be back before the project is
    // torn down.
    key1->NextItem = saved;
    (void)key3;
}

} // namespace
