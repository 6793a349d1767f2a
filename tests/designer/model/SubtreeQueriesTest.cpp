/*
 * Exercises the operations that walk the object tree below a project: finding objects by type,
 * point or file handle, rewriting links after a merge, filling tree and list controls, and keeping
 * icon usage and icon links current. The base fixture builds a project with one device and one
 * page, and the merge and icon fixtures extend that tree. Two kinds of handle meet here: Handle
 * identifies an object in the open project, while FileHandle is the one it had in the file it came
 * from. Remapping looks links up by FileHandle and writes Handle back, so file handles must be set
 * before a remap runs.
 */
#include "ModelFixture.h"

#include "BatchCode.h"
#include "ComCtrls.h"
#include "KQBitmap.h"

namespace {

using Object = AllProjectObjectBaseClassV0100;

// Stands in for an open page window; never dereferenced by the code under test.
TSubForm* FakeWindow() {
    // Static, so the address stays valid and non-null after the function returns.
    static int token;
    return reinterpret_cast<TSubForm*>(&token);
}

// Builds the smallest tree that page-level queries need: project, device, page. A test may put a
// fake window on a page, because TearDown clears the windows before the base class tears the model
// down.
class SubtreeTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        device = Add(Project(), otDevice);
        page = Add(device, otForm);
    }
    void TearDown() override {
        // Pages must not carry the stand-in window into their destructors.
        ClearWindows(Project());
        ModelTest::TearDown();
    }
    // Clears the object itself, then recurses into its children. The loop is bounded by ItemCount
    // as well as by a null NextItem, so it does not rely on the sibling chain ending in null.
    static void ClearWindows(Object* o) {
        o->PageWindow = nullptr;
        Object* c = o->FirstItem;
        for (int i = 0; i < o->ItemCount && c != nullptr; ++i, c = c->NextItem)
            ClearWindows(c);
    }
    // Adds the object at the end of the page's work so far, which makes call order matter in hit
    // tests. Values are narrowed to 16 bits, so they must lie between -32768 and 32767.
    Object* Place(uint16_t type, int left, int top, int width, int height) {
        Object* o = Add(page, type);
        o->Left = static_cast<int16_t>(left);
        o->Top = static_cast<int16_t>(top);
        o->Width = static_cast<int16_t>(width);
        o->Height = static_cast<int16_t>(height);
        return o;
    }
    Object* device = nullptr;
    Object* page = nullptr;
};

// The search includes the object it starts from, reaches a key two levels down, and gives null
// when the type is absent.
TEST_F(SubtreeTest, FindObjectByTypeNestedAndDirect) {
    Object* key = Add(page, otKeystoke);
    EXPECT_EQ(Project()->FindObjectByType(otKeystoke), key);
    EXPECT_EQ(Project()->FindObjectByType(otDevice), device);
    EXPECT_EQ(Project()->FindObjectByType(otProject), Project());
    EXPECT_EQ(device->FindObjectByType(otVolumeBar), nullptr);
}

// Operable objects win over the label even where the label comes later in the list: 12,12 gives
// the key. Between two operable objects the later one wins, so 16,16 gives the small key, which
// covers 15 to 19; at 20,20 the first key is hit again. Right and bottom edges are exclusive: a
// key at 10 with size 20 takes 29 but not 30, and the label ends at 49.
TEST_F(SubtreeTest, HitTestPrefersOperableObjects) {
    Object* key = Place(otKeystoke, 10, 10, 20, 20);
    Object* label = Place(otLabel, 0, 0, 50, 50); // later in the list
    Object* top = Place(otKeystoke, 15, 15, 5, 5);
    struct Case {
        int x, y;
        Object* expected;
    } cases[] = {
        {12, 12, key}, {16, 16, top},   {20, 20, key},     {5, 5, label},
        {29, 29, key}, {30, 20, label}, {50, 10, nullptr}, {10, 50, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Object::FindObjectAtPoint(page, 0, c.x, c.y), c.expected) << c.x << "," << c.y;
    // A query sees only its own layer: once the key has moved to layer 1, the same point on layer
    // 0 falls through to the label.
    key->DisplayLayer = 1;
    EXPECT_EQ(Object::FindObjectAtPoint(page, 1, 12, 12), key);
    EXPECT_EQ(Object::FindObjectAtPoint(page, 0, 12, 12), label);
}

// Descriptions are matched exactly, so the label description with a trailing space falls into kind
// 0, the result for a description that is not recognised.
TEST_F(SubtreeTest, KindsSelectionAndResizing) {
    struct Case {
        const char* description;
        int kind;
    } cases[] = {{"按键对象类V1.0", 2},     {"定时对象类V1.0", 2},     {"密码锁对象类V1.0", 2},
                 {"数值显示对象类V1.0", 2}, {"系统状态对象类V1.0", 2}, {"数值条对象类V1.0", 2},
                 {"标签对象类V1.0", 1},     {"时间对象类V1.0", 1},     {"按钮对象类V1.0", 0},
                 {"标签对象类V1.0 ", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Object::GetPanelObjectKindByDescription(c.description), c.kind) << c.description;
    Object* item = Add(page, otSystemItem);
    Object* label = Add(page, otLabel);
    EXPECT_FALSE(Object::IsResizable(item));
    EXPECT_TRUE(Object::IsResizable(label));
    EXPECT_TRUE(Object::IsResizable(page));
    // Both flags are cleared first so that MultiSelected alone is shown to select the label.
    label->Active = 0;
    label->MultiSelected = 0;
    EXPECT_FALSE(Object::IsSelectedPanelObject(label));
    label->MultiSelected = 1;
    EXPECT_TRUE(Object::IsSelectedPanelObject(label));
    // Being active is not enough for a page, since it is not a panel object.
    page->Active = 1;
    EXPECT_FALSE(Object::IsSelectedPanelObject(page));
}

// The call gets the label but the flag is raised on the page that holds it, and only while that
// page has a window.
TEST_F(SubtreeTest, InvalidatePageNeedsAWindow) {
    Object* label = Add(page, otLabel);
    page->NeedRedraw = 0;
    Object::InvalidatePage(label);
    EXPECT_EQ(page->NeedRedraw, 0);
    page->PageWindow = FakeWindow();
    Object::InvalidatePage(label);
    EXPECT_EQ(page->NeedRedraw, 1);
}

TEST_F(SubtreeTest, NumberChoiceListAndHexHelpers) {
    const std::string list = Object::GetNumberChoiceList().str();
    EXPECT_EQ(list.substr(0, 6), "0\r\n1\r\n");
    // Eight characters: the line end of the entry before, the four digits of 8000 and its own line
    // end.
    EXPECT_EQ(list.substr(list.size() - 8), "\r\n8000\r\n");
    // The range 0 to 8000 holds 8001 numbers, each ended by one line feed.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 8001);
    EXPECT_EQ(Object::IntToAnsiString(-42).str(), "-42");
    // Spaces are skipped and letter case does not matter. A lone last digit fills the high half of
    // its byte, so "A" gives A0, not 0A.
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {{"0A 1b", {0x0A, 0x1B}}, {"0A1B", {0x0A, 0x1B}}, {"A", {0xA0}}, {"", {}}};
    for (const Case& c : cases) {
        uint8_t buffer[8] = {};
        const uint16_t n = Object::HexTextToBytes(c.text, buffer, sizeof buffer);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + n), c.bytes) << c.text;
    }
}

// Zero means that an object has no file handle. The label's own FileHandle is 0 at first, yet
// looking up 0 must not return it, or objects that came from no file would match.
TEST_F(SubtreeTest, FileHandleZeroNamesNothing) {
    Object* label = Add(page, otLabel);
    EXPECT_EQ(label->FileHandle, 0u);
    EXPECT_EQ(Project()->GetHandleByFileHandle(0), 0u);
    label->FileHandle = 0x33;
    EXPECT_EQ(Project()->GetHandleByFileHandle(0x33), label->Handle);
    Project()->ClearFileHandles();
    EXPECT_EQ(label->FileHandle, 0u);
    EXPECT_EQ(Project()->GetHandleByFileHandle(0x33), 0u);
}

// A page merged from a file: its objects carry the handles they had there.
class MergeTest : public SubtreeTest {
protected:
    void SetUp() override {
        SubtreeTest::SetUp();
        macros = Add(Project(), otMacroDevice);
        macro = Add(macros, otMacroButton);
        // The macro gets a file handle but its container does not, so a link to it can be resolved
        // only through the target.
        macro->FileHandle = 16390;
        page->FileHandle = 0x20;
        k1 = Add(page, otKeystoke);
        k1->FileHandle = 0x21;
        k2 = Add(page, otKeystoke);
        k2->FileHandle = 0x22;
        label = Add(page, otLabel);
        label->FileHandle = 0x23;
    }
    // Appends a link entry, with both handles as they stood in the file. Text and Length are
    // separate fields and have to be set together.
    void Link(Object* o, uint32_t container, uint32_t target) {
        ZR_BatchCodeSingleV0100& e = o->BatchCode->Entries[o->BatchCode->Count++];
        e.Kind = bcLink;
        e.Text = MakeLinkText(container, target);
        e.Length = LinkTextLength;
    }
    void Code(Object* o, const char* text) {
        ZR_BatchCodeSingleV0100& e = o->BatchCode->Entries[o->BatchCode->Count++];
        e.Kind = bcControlCode;
        e.Text = text;
        e.Length = static_cast<uint16_t>(e.Text.Length());
    }
    // Reads just the first Count entries, so a dropped entry shows as a shorter list.
    std::vector<std::string> Texts(Object* o) {
        std::vector<std::string> texts;
        for (int i = 0; i < o->BatchCode->Count; ++i)
            texts.push_back(o->BatchCode->Entries[i].Text.str());
        return texts;
    }
    Object* macros = nullptr;
    Object* macro = nullptr;
    Object* k1 = nullptr;
    Object* k2 = nullptr;
    Object* label = nullptr;
};

// Eight entries go in and five stay, in their old order. The target decides: 0x22 is found on the
// merged page, so both halves become current handles. 16390 is found among the macros, so its
// unknown container 0x99 is replaced by the macro device. 0x7777 and 16999 are dropped although
// container 0x20 is known. Control codes pass through untouched.
TEST_F(MergeTest, LinkEntriesAreRemappedOrDropped) {
    Code(k1, "0102");
    Link(k1, 0x20, 0x22); // k2 on the merged page
    Link(k1, 0x70, 0x71); // a key of a page that was not merged
    Code(k1, "0304");
    Link(k1, 0x99, 16390);  // a macro: found in the macro device
    Link(k1, 0x20, 0x7777); // container merged, target not
    Link(k1, 0x20, 16999);  // a macro that is not there
    ZR_BatchCodeSingleV0100& empty = k1->BatchCode->Entries[k1->BatchCode->Count++];
    empty.Kind = bcLink; // empty text, left alone
    Project()->RemapBatchCodeLinks(page, macros);
    EXPECT_EQ(Texts(k1), (std::vector<std::string>{
                             "0102", MakeLinkText(page->Handle, k2->Handle).str(), "0304",
                             MakeLinkText(macros->Handle, macro->Handle).str(), ""}));
    EXPECT_EQ(k1->BatchCode->Entries[1].Length, 16);
}

// 0x20 is the page's file handle and becomes its current one. No merged page has 0x55, so that
// link is cleared to 0. The next-page value is a command, not a handle, and must survive without
// being looked up.
TEST_F(MergeTest, PageSwitchesAreRemapped) {
    k1->PageSwitch = 0x20;
    k2->PageSwitch = psNextPage;
    label->PageSwitch = 0x55;
    Project()->RemapPageSwitchLinks(page);
    EXPECT_EQ(k1->PageSwitch, page->Handle);
    EXPECT_EQ(k2->PageSwitch, static_cast<uint32_t>(psNextPage));
    EXPECT_EQ(label->PageSwitch, 0u);
}

// New handles are appended in the order they are met. 16400 is already in the list and keeps its
// place, 16385 is linked from two keys but added once, and 0x22 is left out because it is not a
// macro. The container half of the link does not affect this.
TEST_F(MergeTest, LinkedMacrosAreCollectedOnce) {
    std::vector<uint32_t> handles{16400};
    Link(k1, 0x20, 16385);
    Link(k1, 0x20, 0x22);
    Link(k2, 0x30, 16385);
    Link(k2, 0x30, 16400);
    Link(k2, 0x30, 16386);
    Project()->CollectLinkedMacros(handles);
    EXPECT_EQ(handles, (std::vector<uint32_t>{16400, 16385, 16386}));
    // Many macros grow the list as needed.
    handles.clear();
    // The run 16385 to 16584 also includes the three macros linked above, so their repeats must
    // not raise the count beyond 200.
    for (uint32_t h = 16385; h < 16385 + 200; ++h)
        Link(k1, 0x20, h);
    Project()->CollectLinkedMacros(handles);
    EXPECT_EQ(handles.size(), 200u);
}

TEST_F(SubtreeTest, ContainerTreeAndObjectList) {
    Add(Project(), otIconLib);
    TTreeView tree(nullptr);
    Project()->AddToContainerTree(&tree, nullptr);
    ASSERT_GE(tree.Items()->Count(), 1);
    TTreeNode* root = tree.Items()->GetFirstNode();
    EXPECT_EQ(root->Text(), Project()->TreeNodeText());
    // The device is a top-level node, its page below it; the icon library below the project.
    std::vector<std::pair<std::string, int>> nodes;
    for (int i = 0; i < tree.Items()->Count(); ++i)
        nodes.emplace_back(tree.Items()->Item(i)->Text().str(), tree.Items()->Item(i)->Level());
    // Level 0 puts the device beside the project's own node instead of under it, which is why its
    // page is expected at level 1.
    EXPECT_NE(
        std::find(nodes.begin(), nodes.end(), std::make_pair(device->TreeNodeText().str(), 0)),
        nodes.end());
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), std::make_pair(page->TreeNodeText().str(), 1)),
              nodes.end());
    // Containers after a device's pages still sit below the project.
    Object* macros = Add(Project(), otMacroDevice);
    Project()->AddToContainerTree(&tree, nullptr);
    // Fetched again because a node pointer taken before the second fill may no longer be valid.
    root = tree.Items()->GetFirstNode();
    for (Object* o : {static_cast<Object*>(Project()->FindObjectByType(otIconLib)), macros}) {
        TTreeNode* node = nullptr;
        for (int i = 0; i < tree.Items()->Count(); ++i)
            if (tree.Items()->Item(i)->Text() == o->TreeNodeText())
                node = tree.Items()->Item(i);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Parent(), root);
    }

    Object* key = Add(page, otKeystoke);
    Object* bar = Add(page, otVolumeBar);
    Object* excluded = Add(page, otLabel);
    TListView list(nullptr);
    // The first handle is left out and the second names the page to list, so two of its three
    // objects appear, in page order.
    Project()->AddToObjectList(excluded->Handle, page->Handle, &list);
    ASSERT_EQ(list.Items()->Count(), 2);
    EXPECT_EQ(list.Items()->Item(0)->Caption(), key->TreeNodeText());
    // The image follows the object's type: a key and a volume bar get different indexes.
    EXPECT_EQ(list.Items()->Item(0)->ImageIndex(), 3);
    EXPECT_EQ(list.Items()->Item(1)->Caption(), bar->TreeNodeText());
    EXPECT_EQ(list.Items()->Item(1)->ImageIndex(), 9);
    // Nodes and items carry the handle as their data.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list.Items()->Item(0)->Data()), key->Handle);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list.Items()->Item(1)->Data()), bar->Handle);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(root->Data()), Project()->Handle);
    for (int i = 0; i < tree.Items()->Count(); ++i) {
        TTreeNode* node = tree.Items()->Item(i);
        // The handle can also be read out of the node's title, so the title and the stored data
        // must agree for each node.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(node->Data()),
                  MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(node->Text()))
            << node->Text().str();
    }
}

// Icons: a library with one 48 x 48 icon image.
class IconTest : public SubtreeTest {
protected:
    void SetUp() override {
        SubtreeTest::SetUp();
        library = Add(Project(), otIconLib);
        icon = static_cast<IconImageObjectBaseClassV0100*>(Add(library, otIconImage));
        icon->Picture = new KQBitmap();
        icon->Picture->SetSize(48, 48);
    }
    Object* library = nullptr;
    IconImageObjectBaseClassV0100* icon = nullptr;
};

// The recount starts from nothing: the planted height of 100 has to fall to 30, which a running
// maximum would not allow. Width and height are taken separately, from normal and pressed icons
// alike: the widest user is 60, limited to the picture's 48, and the tallest is 30.
TEST_F(IconTest, UsageIsRecountedFromEveryObject) {
    Object* a = Add(page, otLabel);
    a->Width = 40;
    a->Height = 30;
    a->IconHandle = icon->Handle;
    Object* b = Add(page, otKeystoke);
    b->Width = 60;
    b->Height = 20;
    b->PressedIconHandle = icon->Handle;
    icon->Used = 1;
    icon->UsedWidth = 5;
    icon->UsedHeight = 100;
    Project()->UpdateIconUsage(icon->Handle);
    EXPECT_EQ(icon->Used, 1);
    EXPECT_EQ(icon->UsedWidth, 48u);
    EXPECT_EQ(icon->UsedHeight, 30u);

    // With the last two links gone the icon must become unused, with no size left over.
    a->IconHandle = 0;
    b->PressedIconHandle = 0;
    Project()->UpdateIconUsage(icon->Handle);
    EXPECT_EQ(icon->Used, 0);
    EXPECT_EQ(icon->UsedWidth, 0u);
    EXPECT_EQ(icon->UsedHeight, 0u);
}

// Sizes only grow and never pass the picture: 100 x 20 is stored as 32 x 20, and a later 16 x 16
// changes nothing.
TEST_F(IconTest, MarkUsedStaysWithinThePicture) {
    icon->Picture->SetSize(32, 32);
    icon->MarkUsed(100, 20);
    EXPECT_EQ(icon->Used, 1);
    EXPECT_EQ(icon->UsedWidth, 32u);
    EXPECT_EQ(icon->UsedHeight, 20u);
    icon->MarkUsed(16, 16);
    EXPECT_EQ(icon->UsedWidth, 32u);
    EXPECT_EQ(icon->UsedHeight, 20u);
    // With no picture there is no size to limit to, so the call leaves the icon unused.
    IconImageObjectBaseClassV0100 bare;
    bare.MarkUsed(10, 10);
    EXPECT_EQ(bare.Used, 0);
}

// A handle found in the library is kept, gets its picture and marks the icon used at the object's
// size. One that is not found loses both handle and picture.
TEST_F(IconTest, LinkObjectIconsResolvesOrClears) {
    Object* a = Add(page, otKeystoke);
    a->Width = 20;
    a->Height = 10;
    // Gives the pressed picture a non-null start, so the null check proves that the pointer was
    // cleared and not merely left unset.
    KQBitmap stale;
    a->IconHandle = icon->Handle;
    a->PressedIconHandle = 0x7FFF; // not in the library
    a->PressedIconPicture = &stale;
    Project()->LinkObjectIcons(a, library);
    EXPECT_EQ(a->IconHandle, icon->Handle);
    EXPECT_EQ(a->IconPicture, icon->Picture);
    EXPECT_EQ(a->PressedIconHandle, 0u);
    EXPECT_EQ(a->PressedIconPicture, nullptr);
    EXPECT_EQ(icon->Used, 1);
    EXPECT_EQ(icon->UsedWidth, 20u);
    EXPECT_EQ(icon->UsedHeight, 10u);
}

// Each handle is looked up once in the pairs, old value first, and becomes 0 when it has no pair,
// as 0x11 does. The reference array holds 16-bit values, so 0x10032 is cut to 0x32. Its first and
// last elements are used to show that the whole range is visited.
TEST_F(IconTest, RemapObjectHandlesMapsOrClears) {
    Object* a = Add(page, otKeystoke);
    a->IconHandle = 0x10;
    a->PressedIconHandle = 0x11;
    a->IconRefs[0] = 0x10;
    a->IconRefs[255] = 0x12;
    const ProjectObjectBaseClassV0100::HandlePair pairs[] = {{0x10, 0x30}, {0x12, 0x10032}};
    Project()->RemapObjectHandles(pairs, 2, a);
    EXPECT_EQ(a->IconHandle, 0x30u);
    EXPECT_EQ(a->PressedIconHandle, 0u);
    EXPECT_EQ(a->IconRefs[0], 0x30);
    EXPECT_EQ(a->IconRefs[255], 0x32); // low 16 bits
    // An empty map is valid and clears the links, including those the first call had just written.
    Project()->RemapObjectHandles(nullptr, 0, a);
    EXPECT_EQ(a->IconHandle, 0u);
    EXPECT_EQ(a->IconRefs[0], 0);
    EXPECT_EQ(a->IconRefs[255], 0);
}

// One page sits under the device and one directly under the project; both the rebind and the
// removal have to reach each of them.
TEST_F(IconTest, RebindAndRemoveIcon) {
    Object* direct = Add(Project(), otForm); // a page held by the project itself
    Object* a = Add(page, otTiming);
    Object* b = Add(direct, otLabel);
    a->IconHandle = icon->Handle;
    a->PressedIconHandle = icon->Handle;
    b->IconHandle = icon->Handle;
    Project()->RebindIconLinks(icon->Handle, icon->Picture);
    EXPECT_EQ(a->IconPicture, icon->Picture);
    EXPECT_EQ(a->PressedIconPicture, icon->Picture);
    EXPECT_EQ(b->IconPicture, icon->Picture);

    // Emptied first so that the nodes counted below come from the removal alone.
    Project()->ClearDoTemp();
    Project()->RemoveIconFromPages(icon->Handle);
    EXPECT_EQ(a->IconHandle, 0u);
    EXPECT_EQ(a->IconPicture, nullptr);
    EXPECT_EQ(a->PressedIconHandle, 0u);
    EXPECT_EQ(a->PressedIconPicture, nullptr);
    EXPECT_EQ(b->IconHandle, 0u);
    int nodes = 0;
    for (const DoNodeStruct* n = &Project()->DoTemp.Head; n != nullptr && n->InUse; n = n->Next)
        ++nodes;
    for (const DoNodeStruct* n = Project()->DoTemp.Head.Next; n != nullptr; n = n->Next)
        ++nodes;
    EXPECT_EQ(nodes, 3);
    Project()->ClearDoTemp();
}

} // namespace
