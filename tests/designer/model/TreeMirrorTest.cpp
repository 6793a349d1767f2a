/*
 * Checks that the two tree views follow the object model: TreeView1, the object tree, and
 * TreeView2, the project tree. The first tests add objects one at a time and compare both trees as
 * rows of text and level, since the place of a new node depends on what is selected at that
 * moment. Further steps rename, move, select and delete nodes by handle or by text. The last test
 * builds both trees in one go and checks that the item data of the nodes leads back to the
 * objects.
 */
#include "ModelFixture.h"

#include "ComCtrls.h"
#include "TreeNodeSearch.h"

namespace {

using Object = AllProjectObjectBaseClassV0100;

// The object tree and the project tree as (text, level) rows in item order.
using Rows = std::vector<std::pair<std::string, int>>;

// Item order lists a node before its children and those before its next sibling, so text and level
// together describe the whole shape of the tree.
Rows RowsOf(TTreeView* tree) {
    Rows rows;
    for (int i = 0; i < tree->Items()->Count(); ++i)
        rows.emplace_back(tree->Items()->Item(i)->Text().str(), tree->Items()->Item(i)->Level());
    return rows;
}

class TreeMirrorTest : public ModelTest {
protected:
    void SetUp() override {
        // The base setup comes first because the tree views are read from MainForm after it.
        // Clearing them lets every expected row list start from nothing.
        ModelTest::SetUp();
        tree1 = MainForm->TreeView1;
        tree2 = MainForm->TreeView2;
        tree1->Items()->Clear();
        tree2->Items()->Clear();
    }
    // Adds to the model first, then to the trees. InsertTreeNodes goes by the current selection,
    // so a test has to call Select before this when the place matters.
    Object* Insert(Object* container, uint16_t type) {
        Object* o = Add(container, type);
        Project()->InsertTreeNodes(o);
        return o;
    }
    // Finds the node by its text, which ends in the object's handle and so tells objects of equal
    // name apart. Without a match the selection stays as it was.
    void Select(TTreeView* tree, Object* o) {
        for (int i = 0; i < tree->Items()->Count(); ++i)
            if (tree->Items()->Item(i)->Text() == o->TreeNodeText())
                tree->SetSelected(tree->Items()->Item(i));
    }
    std::string T(Object* o) { return o->TreeNodeText().str(); }
    TTreeView* tree1 = nullptr;
    TTreeView* tree2 = nullptr;
};

TEST_F(TreeMirrorTest, PlacementRules) {
    Object* device = Insert(Project(), otDevice);
    EXPECT_EQ(RowsOf(tree1), (Rows{{T(device), 0}}));
    EXPECT_EQ(RowsOf(tree2), (Rows{{T(device), 0}}));
    // Only the project tree's nodes carry an image; -1 in the object tree means none.
    EXPECT_GE(tree2->Items()->Item(0)->ImageIndex(), 0);
    EXPECT_EQ(tree1->Items()->Item(0)->ImageIndex(), -1);

    Select(tree1, device);
    Select(tree2, device);
    Object* page = Insert(device, otForm); // rule A at level 0: a child
    EXPECT_EQ(RowsOf(tree1), (Rows{{T(device), 0}, {T(page), 1}}));
    EXPECT_EQ(RowsOf(tree2), (Rows{{T(device), 0}, {T(page), 1}}));

    Object* noNode = Insert(page, otLabel); // device selected: rule B makes no node
    EXPECT_EQ(tree1->Items()->Count(), 2);

    Select(tree1, page);
    Object* label = Insert(page, otLabel); // rule B at level 1: a child
    Select(tree1, label);
    Object* second = Insert(page, otKeystoke); // rule B at level 2: a sibling
    EXPECT_EQ(RowsOf(tree1), (Rows{{T(device), 0}, {T(page), 1}, {T(label), 2}, {T(second), 2}}));
    // Labels and keys appear in the object tree only, so the project tree still has its two rows.
    EXPECT_EQ(RowsOf(tree2), (Rows{{T(device), 0}, {T(page), 1}}));

    // A second device is a new last top-level node whatever is selected.
    Object* other = Insert(Project(), otDevice);
    EXPECT_EQ(RowsOf(tree1).back(), std::make_pair(T(other), 0));
    EXPECT_EQ(RowsOf(tree2).back(), std::make_pair(T(other), 0));

    // Rule A at level 2: a sibling of the selected node's parent.
    Select(tree1, label);
    Object* page2 = Insert(device, otForm);
    Rows rows = RowsOf(tree1);
    // The rows are now device, page, label, second, page2, other: the new page follows the last
    // node below the first page, which is index 4, and stands before the second device.
    EXPECT_EQ(rows[4], std::make_pair(T(page2), 1));

    // Buttons get no node at all.
    Select(tree1, page);
    // With a page selected at level 1 a label would become a child, so an unchanged count is due
    // to the button's type. The system device is added to the model alone and does not disturb the
    // count.
    const int before = tree1->Items()->Count();
    Object* keys = Add(Project(), otSysDevice);
    Object* button = Add(keys, otButton);
    Project()->InsertTreeNodes(button);
    EXPECT_EQ(tree1->Items()->Count(), before);
    (void)noNode;
}

TEST_F(TreeMirrorTest, RenameDeleteSelectAndMove) {
    Object* device = Insert(Project(), otDevice);
    Select(tree1, device);
    Select(tree2, device);
    Object* page = Insert(device, otForm);
    Select(tree1, page);
    Object* a = Insert(page, otLabel);
    Object* b = Insert(page, otLabel);

    // Changes the node's text only; the object keeps its name until the test sets it further down.
    Project()->RenameTreeNodes(0, 0, a->Handle, "A - [" + HandleText(a->Handle) + "]", otLabel);
    EXPECT_EQ(RowsOf(tree1)[2].first, "A - [" + HandleText(a->Handle).str() + "]");
    Project()->RenameTreeNodes(0, 0, page->Handle, "P - [" + HandleText(page->Handle) + "]",
                               otForm);
    EXPECT_EQ(RowsOf(tree1)[1].first, "P - [" + HandleText(page->Handle).str() + "]");
    EXPECT_EQ(RowsOf(tree2)[1].first, "P - [" + HandleText(page->Handle).str() + "]");
    // Here the old text finds the nodes. The new one is the page's own text, as its name was not
    // changed in the model.
    Project()->RenameTreeNodesByText(0, 0, "P - [" + HandleText(page->Handle) + "]",
                                     page->TreeNodeText(), otForm);
    EXPECT_EQ(RowsOf(tree2)[1].first, T(page));
    // Brings the model in line with the renamed node, because the moves below look nodes up by
    // TreeNodeText.
    a->ItemName = "A";

    // b moves before a; then b's node is selected (no current item to reselect).
    Project()->CurrentItem = nullptr;
    // Mode 4 puts the first node before the second.
    Project()->MoveTreeNodes(b->TreeNodeText(), a->TreeNodeText(), 4);
    EXPECT_EQ(RowsOf(tree1), (Rows{{T(device), 0}, {T(page), 1}, {T(b), 2}, {T(a), 2}}));
    EXPECT_EQ(tree1->Selected()->Text().str(), T(b));
    // A reference that names no node leaves the tree as it is.
    Project()->MoveTreeNodes(a->TreeNodeText(), "nothing - [00000999]", 4);
    EXPECT_EQ(RowsOf(tree1), (Rows{{T(device), 0}, {T(page), 1}, {T(b), 2}, {T(a), 2}}));
    EXPECT_EQ(tree1->Selected()->Text().str(), T(a)); // selected all the same

    // The second argument picks the tree: 1 for the project tree, 0 for the object tree.
    Project()->SelectTreeNode(page->Handle, 1);
    EXPECT_EQ(tree2->Selected()->Text().str(), T(page));
    Project()->SelectTreeNode(0x7777, 0); // no such node: nothing changes
    EXPECT_EQ(tree1->Selected()->Text().str(), T(a));

    Project()->DeleteTreeNodesByText(0, 0, a->TreeNodeText(), false);
    EXPECT_EQ(RowsOf(tree1), (Rows{{T(device), 0}, {T(page), 1}, {T(b), 2}}));
    // With false only the object tree loses the page, together with b's node below it; the call
    // with true then clears the project tree too.
    Project()->DeleteTreeNodes(page->Handle, false);
    EXPECT_EQ(RowsOf(tree1), (Rows{{T(device), 0}}));
    EXPECT_EQ(RowsOf(tree2), (Rows{{T(device), 0}, {T(page), 1}}));
    Project()->DeleteTreeNodes(page->Handle, true);
    EXPECT_EQ(RowsOf(tree2), (Rows{{T(device), 0}}));
}

TEST_F(TreeMirrorTest, PageTitleHeightIsZero) {
    EXPECT_EQ(ProjectObjectBaseClassV0100::GetPageTitleHeight(), 0);
}

} // namespace

// Rebuilt trees carry each object's handle as item data; the project tree's nodes hang
// below the node of their container, found through it.
TEST_F(TreeMirrorTest, RebuiltNodesCarryHandlesAndFindTheirParentsByThem) {
    Object* first = Add(Project(), otDevice);
    Object* second = Add(Project(), otDevice);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Buttons and labels are left out, as the second loop expects a project-tree node for every
    // entry.
    std::vector<Object*> objects = {first, second};
    for (Object* device : {first, second}) {
        Object* keys = Add(device, otSysDevice);
        ASSERT_NE(keys, nullptr);
        ASSERT_NE(Add(keys, otButton), nullptr);
        objects.push_back(keys);
        for (int i = 0; i < 3; ++i) {
            Object* page = Add(device, otForm);
            ASSERT_NE(page, nullptr);
            page->ItemName = "Same name"; // equal names on every page
            ASSERT_NE(Add(page, otLabel), nullptr);
            objects.push_back(page);
        }
    }
    ASSERT_TRUE(Project()->AddToObjectTree(nullptr));

    for (TTreeView* tree : {tree1, tree2}) {
        for (int i = 0; i < tree->Items()->Count(); ++i) {
            TTreeNode* node = tree->Items()->Item(i);
            // The item data is no real pointer but the handle stored in one, so it is cast back
            // and never dereferenced.
            const auto handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node->Data()));
            Object* o = Project()->FindObjectByHandle(handle);
            ASSERT_NE(o, nullptr) << node->Text().c_str();
            EXPECT_EQ(node->Text().str(), T(o));
        }
    }
    for (Object* o : objects) {
        SCOPED_TRACE(T(o));
        TTreeNode* node = tree2->Items()->FindData(TreeNodeData(o->Handle));
        ASSERT_NE(node, nullptr);
        if (o->ItemType == otDevice) {
            EXPECT_EQ(node->Parent(), nullptr);
        } else {
            ASSERT_NE(node->Parent(), nullptr);
            // Comparing the parent's data, not its text, shows that the node hangs under its own
            // container even though the page names are equal.
            EXPECT_EQ(node->Parent()->Data(), TreeNodeData(o->ParentItem->Handle));
        }
        EXPECT_EQ(tree1->Items()->FindData(TreeNodeData(o->Handle))->Text().str(), T(o));
    }
}
