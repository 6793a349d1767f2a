/*
 * Checks how objects are made, added, copied, cloned and shown as tree nodes, starting from a
 * numeric type or a class description. The fixtures build on each other: the first opens a
 * project, the next adds a device holding a page, and the last adds a label and fills the trees.
 * AddNewObject takes no container, so the results depend on the project's CurrentItem and
 * ActiveItem, and node insertion depends on what is selected in each tree. The tests therefore set
 * these before they act.
 */
#include "ModelFixture.h"

#include "ObjectFactory.h"

#include "Classes.h"

#include <sstream>

namespace {

using Project_ = ProjectObjectBaseClassV0100;

// One expected table entry, with its text as hexadecimal bytes so that the comparison does not
// depend on the encoding of this source. Rows are matched by position and not by type: there is no
// type 2, so row 2 holds type 3.
struct DescriptionRow {
    uint32_t type;
    const char* bytes;
};

// The class description table, row by row, as GBK bytes.
const DescriptionRow DescriptionRows[] = {
    {0, "C3 BB D3 D0 B6 D4 D3 A6 B5 C4 C0 E0 D0 CD"},
    {1, "B9 A4 B3 CC B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {3, "B4 B0 CC E5 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {4, "CD BC C6 AC B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {5, "B1 EA C7 A9 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {6, "B0 B4 BC FC B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {7, "CA B1 BC E4 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {8, "B6 A8 CA B1 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {9, "C3 DC C2 EB CB F8 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {10, "B0 B4 C5 A5 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {11, "C9 E8 B1 B8 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {12, "CF B5 CD B3 B0 B4 C5 A5 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {13, "CF B5 CD B3 C9 E8 B1 B8 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {14, "B9 CC B6 A8 C9 E8 B1 B8 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {15, "CF B5 CD B3 C9 E8 B1 B8 BA EA B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {16, "BA EA B0 B4 C5 A5 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {17, "CF B5 CD B3 CD BC B1 EA BF E2 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {18, "CF B5 CD B3 CD BC B1 EA CD BC CF F1 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {19, "CA FD D6 B5 CF D4 CA BE B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {20, "CA FD D6 B5 CC F5 B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {21, "CF B5 CD B3 D7 B4 CC AC B6 D4 CF F3 C0 E0 56 31 2E 30"},
    {0, ""},
};

TEST(ObjectFactory, ClassDescriptionBytes) {
    // Both tables are indexed by the same counter below, so a difference in length has to end the
    // test here.
    ASSERT_EQ(std::size(DescriptionRows), static_cast<size_t>(ClassDescriptionCount));
    for (int i = 0; i < ClassDescriptionCount; ++i) {
        EXPECT_EQ(ClassDescriptionTable[i].Type, DescriptionRows[i].type) << i;
        EXPECT_EQ(AnsiString(ClassDescriptionTable[i].Description),
                  HexBytes(DescriptionRows[i].bytes))
            << i;
    }
}

TEST(ObjectFactory, TypeByDescription) {
    // The first and last rows are left out because both carry type 0, which is also the answer for
    // an unknown text.
    for (int i = 1; i < ClassDescriptionCount - 1; ++i)
        EXPECT_EQ(Project_::GetTypeByDescription(HexBytes(DescriptionRows[i].bytes)),
                  DescriptionRows[i].type)
            << i;
    EXPECT_EQ(Project_::GetTypeByDescription("按键对象类V1.0"), otKeystoke);
    // A known description does not promise a class: this one yields a type, yet
    // CreateObjectFromStream returns null for it further down.
    EXPECT_EQ(Project_::GetTypeByDescription("图片对象类V1.0"), otPicture);
    // Only an exact match counts. A blank at either end, a small v or a missing version gives 0.
    for (const char* text : {"没有对应的类型", "按键对象类V1.0 ", " 按键对象类V1.0",
                             "按键对象类v1.0", "", "按键对象类"})
        EXPECT_EQ(Project_::GetTypeByDescription(text), 0) << text;
}

class FactoryTest : public ModelTest {};

TEST_F(FactoryTest, CreateByTypeMakesDetachedObjectsOfTheTablesClass) {
    for (int type = 0; type <= 30; ++type) {
        AllProjectObjectBaseClassV0100* object = Project_::CreateObjectByType(type);
        // Types 0, 2, 4 and 22 to 30 have no class and must give null; the others in the loop must
        // give an object.
        const bool hasClass = type == 1 || type == 3 || (type >= 5 && type <= 21);
        ASSERT_EQ(object != nullptr, hasClass) << type;
        if (object == nullptr)
            continue;
        EXPECT_EQ(object->ItemType, type);
        EXPECT_EQ(Project_::GetTypeByDescription(object->Description), type);
        EXPECT_EQ(object->ParentItem, nullptr);
        EXPECT_EQ(object->FirstItem, nullptr);
        EXPECT_EQ(object->ItemCount, 0);
        // A project is exempt because it brings its own handle and is its own root. Other objects
        // have neither until they are added.
        if (type != otProject) {
            EXPECT_EQ(object->Handle, 0u);
            EXPECT_EQ(object->RootItem, nullptr);
        }
        Project_::DeleteObjectByType(object);
    }
    EXPECT_EQ(Project_::CreateObjectByType(4), nullptr);
    EXPECT_EQ(Project_::CreateObjectByType(22), nullptr);
    EXPECT_EQ(Project_::CreateObjectByType(0xFFFF), nullptr);
}

TEST_F(FactoryTest, DeleteByTypeFreesTheSubtree) {
    // Null must be accepted and do nothing.
    Project_::DeleteObjectByType(nullptr);
    AllProjectObjectBaseClassV0100* device = Project_::CreateObjectByType(otDevice);
    // A detached device with a page and objects; the sanitizer checks that all are freed once.
    device->RootItem = Project();
    AllProjectObjectBaseClassV0100* page = Add(device, otForm);
    ASSERT_NE(page, nullptr);
    Add(page, otLock);
    Add(page, otKeystoke);
    // Only the device is passed, so the page and its two objects have to be freed through it.
    Project_::DeleteObjectByType(device);
}

// ---------------------------------------------------------------------------------------
// AddNewObject

class AddNewObjectTest : public ModelTest {
protected:
    // The base SetUp comes first because Project() reads the main window. The device has to
    // precede the page, which needs it as its container. Afterwards the project holds the device,
    // the device holds the page, and the page is current, which the tests below rely on.
    void SetUp() override {
        ModelTest::SetUp();
        device = Project()->AddNewObject(nullptr, otDevice, 0, 0, nullptr);
        ASSERT_NE(device, nullptr);
        page = Project()->AddNewObject(nullptr, otForm, 0, 0, nullptr);
        ASSERT_NE(page, nullptr);
    }

    AllProjectObjectBaseClassV0100* device = nullptr;
    AllProjectObjectBaseClassV0100* page = nullptr;
};

TEST_F(AddNewObjectTest, ContainersBecomeCurrentAndPagesGoIntoTheActiveItem) {
    EXPECT_EQ(device->ParentItem, Project());
    EXPECT_EQ(page->ParentItem, device);
    EXPECT_EQ(Project()->CurrentItem, page);
    EXPECT_TRUE(ChildListConsistent(Project()));
    EXPECT_TRUE(ChildListConsistent(device));
    // A container refreshed the project view, which built the trees.
    EXPECT_GT(MainForm->TreeView1->Items()->Count(), 0);
}

TEST_F(AddNewObjectTest, PanelObjectGoesIntoTheCurrentPage) {
    AllProjectObjectBaseClassV0100* label =
        Project()->AddNewObject(nullptr, otLabel, 0, 0, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->ParentItem, page);
    EXPECT_EQ(label->ItemName, "Label0001");
    EXPECT_NE(label->Handle, 0u);
    // Unlike a device or a page, a label does not become current, so the next panel object lands
    // in the same page.
    EXPECT_EQ(Project()->CurrentItem, page);
    EXPECT_EQ(page->ItemCount, 1);
}

TEST_F(AddNewObjectTest, PageGoesIntoTheActiveItemWhateverIsCurrent) {
    AllProjectObjectBaseClassV0100* sysDevice =
        Project()->AddNewObject(nullptr, otSysDevice, 0, 0, nullptr);
    ASSERT_NE(sysDevice, nullptr);
    EXPECT_EQ(sysDevice->ParentItem, page); // the current item took it
    // Makes the current and the active item differ, so that the parent of the new page shows which
    // one was used.
    Project()->CurrentItem = sysDevice;
    Project()->ActiveItem = device;
    AllProjectObjectBaseClassV0100* second =
        Project()->AddNewObject(nullptr, otForm, 0, 0, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ParentItem, device);
    EXPECT_EQ(Project()->CurrentItem, second);
}

TEST_F(AddNewObjectTest, TypesWithoutClassAddNothing) {
    // The type is printed as int because a uint8_t would be written as a character.
    for (uint8_t type : {0, 2, 4, 22, 255})
        EXPECT_EQ(Project()->AddNewObject(nullptr, type, 0, 0, nullptr), nullptr) << int(type);
    EXPECT_EQ(page->ItemCount, 0);
}

TEST_F(AddNewObjectTest, RefusedObjectGivesNull) {
    // The page takes 65 labels. The next one is refused with a message box, returns null and
    // leaves the count at 65.
    for (int i = 0; i < 65; ++i)
        ASSERT_NE(Project()->AddNewObject(nullptr, otLabel, 0, 0, nullptr), nullptr);
    EXPECT_EQ(Project()->AddNewObject(nullptr, otLabel, 0, 0, nullptr), nullptr);
    EXPECT_EQ(page->ItemCount, 65);
    // Calling back() on an empty list is undefined, so the test must stop here if no box was
    // recorded.
    ASSERT_FALSE(dialogs.MessageBoxes().empty());
    EXPECT_EQ(dialogs.MessageBoxes().back().Text, "More than 64 Objects !!!");
}

TEST_F(AddNewObjectTest, NoContainerGivesNull) {
    // Each kind of object depends on its own pointer: without CurrentItem a label is refused, and
    // without ActiveItem a page.
    Project()->CurrentItem = nullptr;
    EXPECT_EQ(Project()->AddNewObject(nullptr, otLabel, 0, 0, nullptr), nullptr);
    Project()->ActiveItem = nullptr;
    EXPECT_EQ(Project()->AddNewObject(nullptr, otForm, 0, 0, nullptr), nullptr);
}

TEST_F(AddNewObjectTest, CopyTakesTheSourcesPropertiesAndANewHandle) {
    AllProjectObjectBaseClassV0100* key =
        Project()->AddNewObject(nullptr, otKeystoke, 0, 0, nullptr);
    key->Content = "开";
    key->KeyId = 12;
    AllProjectObjectBaseClassV0100* copy = Project()->AddCopyOfObject(key);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ParentItem, page);
    EXPECT_NE(copy->Handle, key->Handle);
    // The name is copied unchanged, so two children of one page may share a name; the handle is
    // what tells them apart.
    EXPECT_EQ(copy->ItemName, key->ItemName);
    EXPECT_EQ(copy->Content, "开");
    EXPECT_EQ(copy->KeyId, 12);
    EXPECT_EQ(page->ItemCount, 2);
}

TEST_F(AddNewObjectTest, KeepHandleWorksWithTheCopyBitOnly) {
    AllProjectObjectBaseClassV0100* key =
        Project()->AddNewObject(nullptr, otKeystoke, 0, 0, nullptr);
    AllProjectObjectBaseClassV0100* same = Project()->AddCopyKeepHandle(key);
    ASSERT_NE(same, nullptr);
    // Both objects now sit in the same page with one handle, so a lookup by handle could not tell
    // them apart.
    EXPECT_EQ(same->Handle, key->Handle);
    EXPECT_EQ(page->ItemCount, 2);
    AllProjectObjectBaseClassV0100* fresh =
        Project()->AddNewObject(key, otKeystoke, aoKeepHandle, 0, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->Handle, key->Handle);
    EXPECT_NE(fresh->Content, key->Content); // nothing copied without the copy bit
}

TEST_F(AddNewObjectTest, TreeNodesOnlyWithTheirBit) {
    // Trees built from the tree, then the current page selected.
    Project()->AddToObjectTree(nullptr);
    Project()->RefreshView();
    TTreeView* tree = MainForm->TreeView1;
    const int before = tree->Items()->Count();
    // New nodes are placed relative to the selected node, so the page must be selected for the
    // last child check below to mean anything.
    ASSERT_EQ(tree->Selected()->Text(), page->TreeNodeText());
    AllProjectObjectBaseClassV0100* plain =
        Project()->AddNewObject(nullptr, otLabel, 0, 0, nullptr);
    // Without the bit the object joins the page, but the tree stays as it was.
    EXPECT_EQ(tree->Items()->Count(), before);
    AllProjectObjectBaseClassV0100* noded =
        Project()->AddNewObject(nullptr, otLabel, aoAddTreeNodes, 0, nullptr);
    ASSERT_EQ(tree->Items()->Count(), before + 1);
    TTreeNode* last = tree->Selected()->GetLastChild();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Text(), noded->TreeNodeText());
    EXPECT_NE(plain, nullptr);
}

TEST_F(AddNewObjectTest, FailedRecordReadAddsNothing) {
    // Despite its name this holds the page's child count, which must be the same after each failed
    // read.
    const int handles = page->ItemCount;
    TMemoryStream stream;
    const char record[64] = {};
    stream.Write(record, sizeof record);
    stream.SetPosition(0);
    // Covers reading and importing, each with and without tree nodes. The casts give the list a
    // single element type, which the loop needs to deduce it.
    for (uint8_t flags : {uint8_t(aoReadRecord), uint8_t(aoReadRecord | aoAddTreeNodes),
                          uint8_t(aoImportRecord), uint8_t(aoImportRecord | aoAddTreeNodes)}) {
        EXPECT_EQ(Project()->AddNewObject(nullptr, otLabel, flags, 200, &stream), nullptr)
            << int(flags);
        EXPECT_EQ(page->ItemCount, handles);
        EXPECT_EQ(Project()->CurrentItem, page);
    }
    // An imported container that fails is not made current either.
    EXPECT_EQ(Project()->AddNewObject(nullptr, otDevice, aoImportRecord, 200, &stream), nullptr);
    // The one child is the device from SetUp, so the failed device was not left behind in the
    // project.
    EXPECT_EQ(Project()->ItemCount, 1);
    EXPECT_EQ(Project()->CurrentItem, page);
}

TEST_F(AddNewObjectTest, UnknownDescriptionsLeaveTheStreamUnread) {
    TMemoryStream stream;
    const char record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    stream.Write(record, sizeof record);
    // Starting at 2 makes both a read and a rewind to the beginning visible in the position check.
    stream.SetPosition(2);
    EXPECT_EQ(Project()->CreateObjectFromStream("图片对象类V1.0", &stream, 200), nullptr);
    // The trailing blank makes this description unknown. The picture text above fails for another
    // reason: its type has no class.
    EXPECT_EQ(Project()->AddObjectFromStream("标签对象类V1.0 ", &stream, 200), nullptr);
    EXPECT_EQ(stream.Position(), 2);
    EXPECT_EQ(page->ItemCount, 0);
}

// ---------------------------------------------------------------------------------------
// CloneObject

TEST_F(AddNewObjectTest, ClonesAreDetachedCopies) {
    AllProjectObjectBaseClassV0100* key =
        Project()->AddNewObject(nullptr, otKeystoke, 0, 0, nullptr);
    key->Content = "开";
    key->Top = 44;
    key->KeyId = 3;
    AllProjectObjectBaseClassV0100* clone = Project()->CloneObject(key);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, key);
    EXPECT_EQ(clone->ItemType, otKeystoke);
    // A clone keeps the handle of its source, whereas AddCopyOfObject gives a new one.
    EXPECT_EQ(clone->Handle, key->Handle);
    EXPECT_EQ(clone->ItemName, key->ItemName);
    EXPECT_EQ(clone->RootItem, Project());
    // The clone points to the page, but the page does not list it. Code that walks the children
    // will not meet it.
    EXPECT_EQ(clone->ParentItem, page);
    EXPECT_EQ(clone->Content, "开");
    EXPECT_EQ(clone->Top, 44);
    EXPECT_EQ(clone->KeyId, 3);
    // The clone needs a font object of its own, otherwise the size set below would change the key
    // as well.
    EXPECT_NE(clone->Font, key->Font);
    // In no child list and without nodes.
    EXPECT_EQ(page->ItemCount, 1);
    EXPECT_EQ(page->FirstItem, key);
    EXPECT_EQ(key->NextItem, nullptr);
    EXPECT_TRUE(ChildListConsistent(page));
    // Changing one leaves the other.
    clone->Content = "关";
    clone->Font->SetSize(30);
    key->Top = 50;
    EXPECT_EQ(key->Content, "开");
    EXPECT_NE(key->Font->Size(), 30);
    EXPECT_EQ(clone->Top, 44);
    // No child list holds the clone, so the caller has to delete it. The page's links must survive
    // that, although the clone names the page as its parent.
    Project_::DeleteObjectByType(clone);
    EXPECT_TRUE(ChildListConsistent(page));
    EXPECT_EQ(key->Content, "开");
}

TEST_F(AddNewObjectTest, CloneOfTheProjectAndOfNothing) {
    EXPECT_EQ(Project()->CloneObject(nullptr), nullptr);
    Project()->ItemName = "P";
    Project()->KeyValue = 1;
    AllProjectObjectBaseClassV0100* clone = Project()->CloneObject(Project());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->ItemName, "P");
    EXPECT_EQ(clone->KeyValue, 1);
    // Children are not cloned: the project holds one device and its clone none.
    EXPECT_EQ(clone->ItemCount, 0);
    clone->ItemName = "Q";
    EXPECT_EQ(Project()->ItemName, "P");
    Project_::DeleteObjectByType(clone);
    // Deleting the clone must not take the original's device with it.
    EXPECT_EQ(Project()->ItemCount, 1);
}

// ---------------------------------------------------------------------------------------
// Tree nodes of new objects

class InsertTreeNodesTest : public AddNewObjectTest {
protected:
    void SetUp() override {
        AddNewObjectTest::SetUp();
        label = Project()->AddNewObject(nullptr, otLabel, 0, 0, nullptr);
        Project()->CurrentItem = page;
        // The label was added without the tree node bit, so the trees are built here from the
        // objects. In the object tree the device is then at level 0, the page at level 1 and the
        // label at level 2.
        Project()->AddToObjectTree(nullptr);
    }
    // Finds a node by its text and returns the first match, or null if there is none. Objects with
    // equal node texts cannot be told apart this way.
    TTreeNode* NodeOf(TTreeView* tree, AllProjectObjectBaseClassV0100* object) {
        for (int i = 0; i < tree->Items()->Count(); ++i)
            if (tree->Items()->Item(i)->Text() == object->TreeNodeText())
                return tree->Items()->Item(i);
        return nullptr;
    }
    void Select(AllProjectObjectBaseClassV0100* object) {
        for (TTreeView* tree : {MainForm->TreeView1, MainForm->TreeView2})
            tree->SetSelected(NodeOf(tree, object));
    }
    // A detached object of a type with a handle that no node carries yet.
    AllProjectObjectBaseClassV0100* Fresh(uint16_t type) {
        AllProjectObjectBaseClassV0100* o = Project_::CreateObjectByType(type);
        // The handle is derived from the type, so type 5 gets 0x77C. InsertTreeNodes is then
        // tested without adding the object to any container.
        o->Handle = 0x777 + type;
        o->ItemName = "Fresh";
        fresh.push_back(o);
        return o;
    }
    void TearDown() override {
        // No container owns these objects, so they are freed here, also when an assertion has
        // ended a test early. This comes before the base TearDown deletes the main window.
        for (AllProjectObjectBaseClassV0100* o : fresh)
            Project_::DeleteObjectByType(o);
        AddNewObjectTest::TearDown();
    }
    AllProjectObjectBaseClassV0100* label = nullptr;
    std::vector<AllProjectObjectBaseClassV0100*> fresh;
};

TEST_F(InsertTreeNodesTest, DeviceIsALastTopLevelNodeInBothTrees) {
    // A label at level 2 is selected on purpose: a device must go to the top level regardless of
    // the selection.
    Select(label);
    AllProjectObjectBaseClassV0100* d = Fresh(otDevice);
    Project()->InsertTreeNodes(d);
    for (TTreeView* tree : {MainForm->TreeView1, MainForm->TreeView2}) {
        TTreeNode* node = NodeOf(tree, d);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Level(), 0);
        EXPECT_EQ(node->getNextSibling(), nullptr);
    }
    // The project tree marks its nodes by kind, with image 3 for a device and 2 for a page.
    EXPECT_EQ(NodeOf(MainForm->TreeView2, d)->ImageIndex(), 3);
}

TEST_F(InsertTreeNodesTest, PanelObjectByTheSelectedLevel) {
    // Page selected (level 1): the last child of the page.
    Select(page);
    AllProjectObjectBaseClassV0100* a = Fresh(otKeystoke);
    Project()->InsertTreeNodes(a);
    TTreeNode* node = NodeOf(MainForm->TreeView1, a);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent()->Text(), page->TreeNodeText());
    EXPECT_EQ(node->getNextSibling(), nullptr);
    // Panel objects appear in the object tree only; the project tree gets no node for them.
    EXPECT_EQ(NodeOf(MainForm->TreeView2, a), nullptr);
    // Label selected (level 2): its last sibling.
    Select(label);
    AllProjectObjectBaseClassV0100* b = Fresh(otLock);
    Project()->InsertTreeNodes(b);
    ASSERT_NE(NodeOf(MainForm->TreeView1, b), nullptr);
    EXPECT_EQ(NodeOf(MainForm->TreeView1, b)->Parent()->Text(), page->TreeNodeText());
    // Device selected (level 0): no node.
    Select(device);
    AllProjectObjectBaseClassV0100* c = Fresh(otTime);
    // The check uses the total count, so a node inserted at any place in the tree would be
    // noticed.
    const int count = MainForm->TreeView1->Items()->Count();
    Project()->InsertTreeNodes(c);
    EXPECT_EQ(MainForm->TreeView1->Items()->Count(), count);
}

TEST_F(InsertTreeNodesTest, PageByRuleAInBothTrees) {
    Select(device); // level 0: a child of the device
    AllProjectObjectBaseClassV0100* p1 = Fresh(otForm);
    Project()->InsertTreeNodes(p1);
    for (TTreeView* tree : {MainForm->TreeView1, MainForm->TreeView2}) {
        TTreeNode* node = NodeOf(tree, p1);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Parent()->Text(), device->TreeNodeText());
    }
    EXPECT_EQ(NodeOf(MainForm->TreeView2, p1)->ImageIndex(), 2);
    // Label selected (level 2) in the object tree: a sibling of its page.
    MainForm->TreeView1->SetSelected(NodeOf(MainForm->TreeView1, label));
    // The trees are given different selections here, at level 2 and level 1. In both cases the
    // page has to end up under the device.
    MainForm->TreeView2->SetSelected(NodeOf(MainForm->TreeView2, page));
    AllProjectObjectBaseClassV0100* p2 = Fresh(otForm);
    Project()->InsertTreeNodes(p2);
    EXPECT_EQ(NodeOf(MainForm->TreeView1, p2)->Parent()->Text(), device->TreeNodeText());
    EXPECT_EQ(NodeOf(MainForm->TreeView2, p2)->Parent()->Text(), device->TreeNodeText());
}

TEST_F(InsertTreeNodesTest, ButtonsGetNoNodes) {
    // With the page selected a keystroke would get a node, so unchanged counts must come from the
    // button types and not from the selection.
    Select(page);
    const int one = MainForm->TreeView1->Items()->Count();
    const int two = MainForm->TreeView2->Items()->Count();
    Project()->InsertTreeNodes(Fresh(otButton));
    Project()->InsertTreeNodes(Fresh(otSysButton));
    EXPECT_EQ(MainForm->TreeView1->Items()->Count(), one);
    EXPECT_EQ(MainForm->TreeView2->Items()->Count(), two);
}

} // namespace
