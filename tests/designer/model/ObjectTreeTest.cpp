/*
 * Builds a sample project through the model and checks the two tree views that AddToObjectTree
 * fills: TreeView1 goes down to labels, page keys, icons and macros, while TreeView2 stops at
 * containers and pages. BuildProject has to run before a test reads the member pointers it sets.
 * Nodes then flattens a tree into comparable rows, and T takes the expected text from the object
 * itself. A null node rebuilds both trees; an existing node gets a subtree added below it.
 */
#include "ModelFixture.h"

#include "ComCtrls.h"

namespace {

// One tree row in comparable form; the stream operator lets a failed comparison print readable
// rows.
struct Node {
    std::string text;
    int level;
    int image; // -1: none set

    friend bool operator==(const Node& a, const Node& b) {
        return a.text == b.text && a.level == b.level && a.image == b.image;
    }
    friend std::ostream& operator<<(std::ostream& os, const Node& n) {
        return os << "{" << n.text << ", " << n.level << ", " << n.image << "}";
    }
};

// Walks the flat item list from top to bottom, so nesting survives only in the level number.
std::vector<Node> Nodes(TTreeView* tree) {
    std::vector<Node> nodes;
    TTreeNodes* items = tree->Items();
    for (int i = 0; i < items->Count(); ++i) {
        TTreeNode* n = items->Item(i);
        // Checked in passing, so that a row needs just one image number for both indexes.
        EXPECT_EQ(n->SelectedIndex(), n->ImageIndex()) << n->Text().str();
        nodes.push_back({n->Text().str(), n->Level(), n->ImageIndex()});
    }
    return nodes;
}

class ObjectTreeTest : public ModelTest {
protected:
    std::string T(const AllProjectObjectBaseClassV0100* o) { return o->TreeNodeText().str(); }

    // A project as the new-project command makes it, with a device, pages and keys.
    void BuildProject() {
        // Handles are given out in the order of these calls and appear in the node texts, so an
        // Add moved or inserted before the system page can change the literal texts checked below.
        sysDevice = Add(Project(), otSysDevice);
        for (int i = 0; i < 4; ++i)
            Add(sysDevice, otSysButton);
        for (int i = 0; i < 9; ++i)
            Add(sysDevice, otButton);
        iconLib = Add(Project(), otIconLib);
        icon1 = Add(iconLib, otIconImage);
        icon2 = Add(iconLib, otIconImage);
        macroDevice = Add(Project(), otMacroDevice);
        macro = Add(macroDevice, otMacroButton);
        systemPage = Add(Project(), otForm);
        systemPage->ItemName = "System Page";
        label = Add(systemPage, otLabel);
        device = Add(Project(), otDevice);
        deviceKeys = Add(device, otSysDevice);
        Add(deviceKeys, otButton);
        page1 = Add(device, otForm);
        key1 = Add(page1, otKeystoke);
        key2 = Add(page1, otKeystoke);
        page2 = Add(device, otForm);
        fixed = Add(device, otFixedDevice);
        device2 = Add(Project(), otDevice);
    }

    AllProjectObjectBaseClassV0100 *sysDevice, *iconLib, *icon1, *icon2, *macroDevice, *macro,
        *systemPage, *label, *device, *deviceKeys, *page1, *key1, *key2, *page2, *fixed, *device2;
};

TEST_F(ObjectTreeTest, BuildsBothTreesFromTheProject) {
    BuildProject();
    ASSERT_TRUE(Project()->AddToObjectTree(nullptr));

    // Devices stand at level 0 beside the project, not below it. The 13 keys of sysDevice and the
    // one key of deviceKeys get no node, which leaves 17 rows.
    const std::vector<Node> objectTree = {
        {T(Project()), 0, -1}, {T(sysDevice), 1, -1},  {T(iconLib), 1, -1},
        {T(icon1), 2, -1},     {T(icon2), 2, -1},      {T(macroDevice), 1, -1},
        {T(macro), 2, -1},     {T(systemPage), 1, -1}, {T(label), 2, -1},
        {T(device), 0, -1},    {T(deviceKeys), 1, -1}, {T(page1), 1, -1},
        {T(key1), 2, -1},      {T(key2), 2, -1},       {T(page2), 1, -1},
        {T(fixed), 1, -1},     {T(device2), 0, -1},
    };
    EXPECT_EQ(Nodes(MainForm->TreeView1), objectTree);

    // Icons, the macro, the label and the page keys drop out here, leaving 11 rows, and each row
    // carries the image of its type.
    const std::vector<Node> projectTree = {
        {T(Project()), 0, 1}, {T(sysDevice), 1, 0},  {T(iconLib), 1, 6}, {T(macroDevice), 1, 4},
        {T(systemPage), 1, 2}, {T(device), 0, 3},    {T(deviceKeys), 1, 0}, {T(page1), 1, 2},   {T(page2), 1, 2},
        {T(fixed), 1, 0},     {T(device2), 0, 3},
    };
    EXPECT_EQ(Nodes(MainForm->TreeView2), projectTree);

    // Texts as the node text gives them.
    EXPECT_EQ(MainForm->TreeView1->Items()->Item(0)->Text(), "Project1 - [00000001]");
    EXPECT_EQ(T(macro), "宏定义0001 - [00004001]");
    // The page is made after the macro with handle 4001 and still gets 13: a macro's handle does
    // not push the ordinary numbering up.
    EXPECT_EQ(T(systemPage), "System Page - [00000013]");
}

TEST_F(ObjectTreeTest, RebuildingStartsFromScratch) {
    BuildProject();
    ASSERT_TRUE(Project()->AddToObjectTree(nullptr));
    std::vector<Node> first = Nodes(MainForm->TreeView1);
    std::vector<Node> second = Nodes(MainForm->TreeView2);
    ASSERT_TRUE(device->DeleteItem(page1));
    // If the old nodes stayed, the first tree would grow to 17 + 14 = 31 rows. The deleted page
    // takes its two keys along, so that tree drops by 3 to 14; the second tree never showed the
    // keys and drops by 1 to 10.
    ASSERT_TRUE(Project()->AddToObjectTree(nullptr));
    EXPECT_EQ(Nodes(MainForm->TreeView1).size(), first.size() - 3);
    EXPECT_EQ(Nodes(MainForm->TreeView2).size(), second.size() - 1);
}

TEST_F(ObjectTreeTest, WithoutAnObjectTreeNothingIsBuilt) {
    BuildProject();
    // ProjectTreeView is still set at this point, yet the second tree has to stay empty as well.
    Project()->ObjectTreeView = nullptr;
    EXPECT_FALSE(Project()->AddToObjectTree(nullptr));
    EXPECT_EQ(MainForm->TreeView1->Items()->Count(), 0);
    EXPECT_EQ(MainForm->TreeView2->Items()->Count(), 0);
}

TEST_F(ObjectTreeTest, SubtreeUnderAGivenNode) {
    BuildProject();
    ASSERT_TRUE(Project()->AddToObjectTree(nullptr));
    // A page added later gets its nodes below its device's nodes.
    TTreeNodes* items = MainForm->TreeView1->Items();
    // Index 16 is the last of the 17 rows, so the new rows must land at 17 and 18.
    TTreeNode* deviceNode = items->Item(16); // 设备0002
    AllProjectObjectBaseClassV0100* page = Add(device2, otForm);
    Add(page, otLabel);
    // The node passed in belongs to TreeView1, but the page must also appear in TreeView2 below
    // the matching device node. The label gets a row in the first tree only: 17 + 2 = 19 against
    // 11 + 1 = 12.
    ASSERT_TRUE(page->AddToObjectTree(deviceNode));
    ASSERT_EQ(items->Count(), 19);
    EXPECT_EQ(items->Item(17)->Text(), page->TreeNodeText());
    EXPECT_EQ(items->Item(17)->Level(), 1);
    EXPECT_EQ(items->Item(18)->Level(), 2);
    TTreeNodes* projectItems = MainForm->TreeView2->Items();
    ASSERT_EQ(projectItems->Count(), 12);
    EXPECT_EQ(projectItems->Item(11)->Text(), page->TreeNodeText());
    EXPECT_EQ(projectItems->Item(11)->Parent()->Text(), device2->TreeNodeText());
    EXPECT_EQ(projectItems->Item(11)->ImageIndex(), 2);
}

TEST_F(ObjectTreeTest, TreeNodeImages) {
    struct Case {
        uint16_t type;
        int image;
    };
    const Case cases[] = {{otProject, 1},   {otForm, 2},        {otDevice, 3},
                          {otSysDevice, 0}, {otFixedDevice, 0}, {otMacroDevice, 4},
                          {otIconLib, 6},   {otKeystoke, 9},    {otIconImage, 9}};
    TTreeNode* node = MainForm->TreeView2->Items()->AddChild(nullptr, "n");
    for (const Case& c : cases) {
        std::unique_ptr<AllProjectObjectBaseClassV0100> object(NewObject(c.type));
        // Both indexes go back to 9 in each round, since 9 is the expected result for types that
        // leave the node alone. Without the reset, the key would show the 6 left by the icon
        // library before it.
        node->SetImageIndex(9);
        node->SetSelectedIndex(9);
        object->SetTreeNodeImage(node);
        EXPECT_EQ(node->ImageIndex(), c.image) << c.type;
        EXPECT_EQ(node->SelectedIndex(), c.image) << c.type;
    }
}

} // namespace
