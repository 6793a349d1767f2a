/*
 * Checks the tree view, list view and image list, mostly on one small tree of seven nodes that a
 * fixture builds afresh for each of its tests. A test changes the tree, flattens it into text
 * lines or node pointers, and compares that with a written-out result or with a second walk made
 * another way. The tree has two faces, the nodes a caller sees and the Qt items behind them. These
 * may differ while an update is open, so the later tests read both and expect them to agree after
 * the outermost EndUpdate.
 */
#include "ComCtrls.h"
#include "Forms.h"
#include "Gbk.h"
#include "Graphics.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QTreeWidget>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Node texts with their levels, in item order, as "text/level".
std::vector<std::string> Outline(TTreeView* tree) {
    // Reads by position through Item(i), so one comparison covers the flat order, the texts and
    // the levels together. For the fixture's tree the fourth entry is "a21/2".
    std::vector<std::string> out;
    for (int i = 0; i < tree->Items()->Count(); ++i) {
        TTreeNode* n = tree->Items()->Item(i);
        out.push_back(n->Text().str() + "/" + std::to_string(n->Level()));
    }
    return out;
}

using Lines = std::vector<std::string>;

// Starting point of the tree tests: seven nodes whose item order is a, a1, a2, a21, b, c, c1.
// Expected outlines and the number 7 in the tests rest on this shape, so a node added here changes
// them all.
class TreeViewTest : public ::testing::Test {
protected:
    // Besides googletest, WidgetOperationsDuringAnUpdate calls this by hand to get a fresh tree in
    // mid-test. It must therefore set the form, the tree and all the node pointers anew and rely
    // on nothing left from before.
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        // The form is given as owner, so the tree goes when the form goes, and the tests never
        // delete it themselves.
        tree = new TTreeView(form.get());
        tree->SetParent(form.get());
        // a, with a1 and a2 (a2 holding a21); b; c with c1
        TTreeNodes* items = tree->Items();
        a = items->AddChild(nullptr, "a");
        a1 = items->AddChild(a, "a1");
        a2 = items->AddChild(a, "a2");
        a21 = items->AddChild(a2, "a21");
        // Add takes a sibling, not a parent: b lands after a at level 0. With nullptr, as for c,
        // the node goes to the end of the top level.
        b = items->Add(a, "b");
        c = items->Add(nullptr, "c");
        c1 = items->AddChild(c, "c1");
    }

    // Resetting or replacing this pointer ends the tree too, and with it the use of the pointers
    // below.
    std::unique_ptr<TForm> form;
    TTreeView* tree = nullptr;
    // Set by SetUp and owned by the tree. Once a node or one of its ancestors is deleted, its
    // pointer may still be compared but no longer followed.
    TTreeNode *a, *a1, *a2, *a21, *b, *c, *c1;
};

// Covers the ways to step through an unchanged tree: by position, by parent and child, and by
// sibling, with nullptr wherever there is nothing further.
TEST_F(TreeViewTest, ItemsAreInTreeOrder) {
    EXPECT_EQ(Outline(tree), (Lines{"a/0", "a1/1", "a2/1", "a21/2", "b/0", "c/0", "c1/1"}));
    EXPECT_EQ(tree->Items()->Count(), 7);
    EXPECT_EQ(tree->Items()->GetFirstNode(), a);
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ(a->Item(1), a2);
    EXPECT_EQ(a->getFirstChild(), a1);
    EXPECT_EQ(a1->getNextSibling(), a2);
    EXPECT_EQ(a2->getNextSibling(), nullptr);
    EXPECT_EQ(a2->getPrevSibling(), a1);
    EXPECT_EQ(a21->Parent(), a2);
    EXPECT_EQ(a->Parent(), nullptr);
    // Index counts among siblings (a is 0, b is 1), while AbsoluteIndex below counts over the
    // whole item order: a 0, a1 1, a2 2, a21 3.
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(a21->AbsoluteIndex(), 3);
    // GetNext follows the item order, so from the last node of a's subtree it climbs two levels
    // and arrives at b.
    EXPECT_EQ(a21->GetNext(), b);
    // Valid positions are 0 to 6. The count itself and -1 are the nearest values outside and give
    // nullptr.
    EXPECT_EQ(tree->Items()->Item(7), nullptr);
    EXPECT_EQ(tree->Items()->Item(-1), nullptr);
}

// Each call picks its place from a different kind of argument. AddFirst takes a sibling and goes
// to the front of its level, so "first" comes before a1. AddChildFirst takes a parent, or nullptr
// for the front of the top level. Insert goes directly before its node, or to the end of the top
// level for nullptr.
TEST_F(TreeViewTest, AddVariants) {
    TTreeNodes* items = tree->Items();
    items->AddFirst(a1, "first");
    items->AddChildFirst(c, "c0");
    items->Insert(b, "before b");
    items->AddChildFirst(nullptr, "top");
    items->Insert(nullptr, "end");
    EXPECT_EQ(Outline(tree), (Lines{"top/0", "a/0", "first/1", "a1/1", "a2/1", "a21/2",
                                    "before b/0", "b/0", "c/0", "c0/1", "c1/1", "end/0"}));
}

// One move on the fixture's tree. Nodes are named by their text because the cases are built before
// any tree exists.
struct MoveCase {
    const char* name;
    const char* moved;
    const char* destination; // empty: none
    TNodeAttachMode mode;
    // The whole tree after the move, with levels, so that a subtree left behind or moved to the
    // wrong depth shows up.
    Lines outline;
};

// googletest finds this by argument-dependent lookup and prints the case's name in its messages,
// instead of the bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class TreeMoveTest : public TreeViewTest, public ::testing::WithParamInterface<MoveCase> {
protected:
    // Returns the first match in item order. The fixture's texts are all different, so a text
    // names one node; an unknown text gives nullptr, and the moved node of a case must therefore
    // be one of the seven.
    TTreeNode* Find(const std::string& text) {
        for (int i = 0; i < tree->Items()->Count(); ++i)
            if (tree->Items()->Item(i)->Text().str() == text)
                return tree->Items()->Item(i);
        return nullptr;
    }
};

// Runs once for each MoveCase. The count must stay 7 in the refused moves as in the others, since
// a move neither makes nor frees nodes.
TEST_P(TreeMoveTest, MoveToAttachModes) {
    const MoveCase& m = GetParam();
    TTreeNode* node = Find(m.moved);
    TTreeNode* dest = m.destination[0] != '\0' ? Find(m.destination) : nullptr;
    node->MoveTo(dest, m.mode);
    EXPECT_EQ(Outline(tree), m.outline);
    EXPECT_EQ(tree->Items()->Count(), 7);
}

// A moved node takes its subtree along, and levels follow the new place: c put before a2 becomes a
// child of a, so c goes from 0 to 1 and c1 from 1 to 2. A node cannot go below itself, so the
// refused cases expect the starting outline. The lambda at the end makes the case name part of the
// test name, which googletest requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, TreeMoveTest,
    ::testing::Values(MoveCase{"AddAsLastSibling",
                               "a2",
                               "c1",
                               naAdd,
                               {"a/0", "a1/1", "b/0", "c/0", "c1/1", "a2/1", "a21/2"}},
                      MoveCase{"AddFirstSibling",
                               "c1",
                               "a2",
                               naAddFirst,
                               {"a/0", "c1/1", "a1/1", "a2/1", "a21/2", "b/0", "c/0"}},
                      MoveCase{"AddChild",
                               "a2",
                               "b",
                               naAddChild,
                               {"a/0", "a1/1", "b/0", "a2/1", "a21/2", "c/0", "c1/1"}},
                      MoveCase{"AddChildFirst",
                               "c1",
                               "a",
                               naAddChildFirst,
                               {"a/0", "c1/1", "a1/1", "a2/1", "a21/2", "b/0", "c/0"}},
                      MoveCase{"InsertBefore",
                               "c",
                               "a2",
                               naInsert,
                               {"a/0", "a1/1", "c/1", "c1/2", "a2/1", "a21/2", "b/0"}},
                      MoveCase{"InsertBeforeTopLevel",
                               "c1",
                               "b",
                               naInsert,
                               {"a/0", "a1/1", "a2/1", "a21/2", "c1/0", "b/0", "c/0"}},
                      MoveCase{"AddWithoutDestination",
                               "a1",
                               "",
                               naAdd,
                               {"a/0", "a2/1", "a21/2", "b/0", "c/0", "c1/1", "a1/0"}},
                      MoveCase{"AddChildWithoutDestination",
                               "a21",
                               "",
                               naAddChild,
                               {"a/0", "a1/1", "a2/1", "b/0", "c/0", "c1/1", "a21/0"}},
                      MoveCase{"IntoOwnSubtreeRefused",
                               "a",
                               "a21",
                               naAddChild,
                               {"a/0", "a1/1", "a2/1", "a21/2", "b/0", "c/0", "c1/1"}},
                      MoveCase{"BeforeOwnChildRefused",
                               "a",
                               "a1",
                               naInsert,
                               {"a/0", "a1/1", "a2/1", "a21/2", "b/0", "c/0", "c1/1"}},
                      MoveCase{"BeforeItselfUnchanged",
                               "b",
                               "b",
                               naInsert,
                               {"a/0", "a1/1", "a2/1", "a21/2", "b/0", "c/0", "c1/1"}},
                      MoveCase{"AddAfterItself",
                               "a",
                               "a",
                               naAdd,
                               {"b/0", "c/0", "c1/1", "a/0", "a1/1", "a2/1", "a21/2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Deletes once through the node and once through the collection. Removing a2 takes a21 too, 7 to 5
// nodes, and removing c takes c1, leaving 3.
TEST_F(TreeViewTest, DeleteRemovesTheSubtree) {
    a2->Delete();
    EXPECT_EQ(Outline(tree), (Lines{"a/0", "a1/1", "b/0", "c/0", "c1/1"}));
    tree->Items()->Delete(c);
    EXPECT_EQ(Outline(tree), (Lines{"a/0", "a1/1", "b/0"}));
    EXPECT_EQ(tree->Items()->Count(), 3);
    tree->Items()->Clear();
    EXPECT_EQ(tree->Items()->Count(), 0);
    EXPECT_EQ(tree->Items()->GetFirstNode(), nullptr);
}

// Collects the node given to each OnChange call, so that the list shows both which selections
// fired and in what order.
TEST_F(TreeViewTest, SelectionAndChangeEvent) {
    std::vector<TTreeNode*> changes;
    tree->OnChange = [&](TObject* sender, TTreeNode* node) {
        EXPECT_EQ(sender, tree);
        changes.push_back(node);
    };
    EXPECT_EQ(tree->Selected(), nullptr);
    a2->SetSelected(true);
    EXPECT_EQ(tree->Selected(), a2);
    EXPECT_TRUE(a2->Selected());
    tree->SetSelected(a2); // no change, no event
    tree->SetSelected(c1);
    // Adding and moving nodes keep the selection.
    tree->Items()->AddChild(nullptr, "d");
    // The selected node itself is moved. It must stay selected without an event, and it is now the
    // last child of a, which the deletions below depend on.
    c1->MoveTo(a, naAddChild);
    EXPECT_EQ(tree->Selected(), c1);
    // Five calls since the first selection, yet only two events: the repeated selection, the added
    // node and the move gave none.
    EXPECT_EQ(changes, (std::vector<TTreeNode*>{a2, c1}));
    // Deleting the selected node selects its next sibling, else the previous one, else
    // the parent.
    changes.clear();
    // Three deletions, one for each rule: a1 has a next sibling a2; c1 is last and falls back to
    // a2 before it; a21 is an only child and falls back to its parent a2.
    a1->SetSelected(true);
    a1->Delete();
    EXPECT_EQ(tree->Selected(), a2);
    c1->SetSelected(true);
    c1->Delete();
    EXPECT_EQ(tree->Selected(), a2);
    a21->SetSelected(true);
    a21->Delete();
    EXPECT_EQ(tree->Selected(), a2);
    // Each round gives two events, one for the selection made here and one for the node that
    // replaces the deleted one. Deleted nodes appear in the list only as pointer values and are
    // not followed.
    EXPECT_EQ(changes, (std::vector<TTreeNode*>{a1, a2, c1, a2, a21, a2}));
}

// The replacement is looked for beside the deleted node, not beside the selected one: a goes with
// a21 inside it, so a's next sibling b is selected.
TEST_F(TreeViewTest, DeletingAnAncestorOfTheSelection) {
    a21->SetSelected(true);
    // Starts as the old selection, so the final check can hold only if the event really came with
    // b.
    TTreeNode* selectedInEvent = a21;
    tree->OnChange = [&](TObject*, TTreeNode* node) { selectedInEvent = node; };
    a->Delete();
    EXPECT_EQ(tree->Selected(), b);
    EXPECT_EQ(selectedInEvent, b);
}

TEST_F(TreeViewTest, TextsAndImages) {
    a1->SetText("名称 - [00000001]");
    EXPECT_EQ(a1->Text(), "名称 - [00000001]");
    a1->SetImageIndex(3);
    a1->SetSelectedIndex(4);
    EXPECT_EQ(a1->ImageIndex(), 3);
    EXPECT_EQ(a1->SelectedIndex(), 4);
    // The node is given an address, and the test compares just that address; the number 5 plays no
    // part.
    int data = 5;
    a1->SetData(&data);
    EXPECT_EQ(a1->Data(), &data);
    // Expand(true) reaches down to a2, whereas Collapse(false) closes a alone. A node keeps its
    // own expanded state while an ancestor is closed, so a2 still reports true.
    a->Expand(true);
    EXPECT_TRUE(a->Expanded());
    EXPECT_TRUE(a2->Expanded());
    a->Collapse(false);
    EXPECT_FALSE(a->Expanded());
    EXPECT_TRUE(a2->Expanded());
}

TEST(ListView, ItemsCaptionsAndImages) {
    TForm form(nullptr);
    auto* images = new TImageList(&form);
    images->SetWidth(32);
    images->SetHeight(32);
    auto* list = new TListView(&form);
    list->SetParent(&form);
    list->SetLargeImages(images);
    EXPECT_EQ(list->LargeImages(), images);
    TListItem* first = list->Items()->Add();
    first->SetCaption("图标0001 - [00000011]");
    first->SetImageIndex(0);
    TListItem* second = list->Items()->Add();
    second->SetCaption("x");
    EXPECT_EQ(list->Items()->Count(), 2);
    EXPECT_EQ(list->Items()->Item(0)->Caption(), "图标0001 - [00000011]");
    EXPECT_EQ(list->Items()->Item(0)->ImageIndex(), 0);
    // An item whose picture was never set reports -1, which keeps it apart from picture 0 of the
    // first item.
    EXPECT_EQ(second->ImageIndex(), -1);
    EXPECT_EQ(second->Index(), 1);
    // Index is the present position, not a number given at creation: with item 0 gone, the second
    // item moves from 1 to 0. The pointer first must not be used after this.
    list->Items()->Delete(0);
    EXPECT_EQ(second->Index(), 0);
    list->Items()->Clear();
    EXPECT_EQ(list->Items()->Count(), 0);
    EXPECT_EQ(list->Items()->Item(0), nullptr);
}

// A new list is 16 by 16 and empty. Asking an empty list for picture 0 gives a null picture, so
// callers can test isNull instead of checking the index first.
TEST(ImageList, SizeChangeClears) {
    TImageList images(nullptr);
    EXPECT_EQ(images.Width(), 16);
    EXPECT_EQ(images.Height(), 16);
    images.SetWidth(32);
    EXPECT_EQ(images.Width(), 32);
    EXPECT_EQ(images.Count(), 0);
    EXPECT_TRUE(images.Picture(0).isNull());
}

// Guards against endless recursion: the handler selects the same node again in two ways, and if
// either fired OnChange, the handler would call itself without end.
TEST_F(TreeViewTest, SelectingTheSelectedNodeInsideTheChangeEventFiresNothing) {
    int changes = 0;
    tree->OnChange = [&](TObject*, TTreeNode* node) {
        ++changes;
        // As a refresh that selects the node of the current object again.
        tree->SetSelected(node);
        node->SetSelected(true);
    };
    a2->SetSelected(true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tree->Selected(), a2);
}

// Converts a point to the screen and back, then checks the offset of the tree within its form.
TEST_F(TreeViewTest, ClientAndScreenPointsConvertBothWays) {
    form->SetBounds(10, 20, 300, 200);
    tree->SetBounds(15, 25, 200, 100);
    form->Show();
    TPoint screen = tree->ClientToScreen(TPoint(3, 4));
    // Serves as the origin for the two differences, so the test does not depend on where the
    // window appears on the screen. The point (3, 4) in a tree placed at (15, 25) is then (18, 29)
    // from the form's client corner.
    TPoint formScreen = form->ClientToScreen(TPoint(0, 0));
    EXPECT_EQ(tree->ScreenToClient(screen), TPoint(3, 4));
    EXPECT_EQ(screen.x - formScreen.x, 15 + 3);
    EXPECT_EQ(screen.y - formScreen.y, 25 + 4);
}

TEST(ImageList, ReplaceTakesThePlaceOfOnePicture) {
    TImageList images(nullptr);
    auto bitmap = [](TColor colour, int size) {
        auto* b = new TBitmap();
        b->SetSize(size, size);
        b->Canvas()->Brush()->SetColor(colour);
        b->Canvas()->FillRect(TRect(0, 0, size, size));
        return std::unique_ptr<TBitmap>(b);
    };
    // Blue is made 8 by 8 on purpose, half the list's size, so that Replace has something to
    // scale.
    auto red = bitmap(clRed, 16), green = bitmap(clLime, 16), blue = bitmap(clBlue, 8);
    images.Add(red.get(), nullptr);
    images.Add(green.get(), nullptr);
    int changes = 0;
    // Set only after the two Add calls, so the counter sees nothing but the Replace calls.
    images.OnChange = [&changes](TObject*) { ++changes; };
    images.Replace(1, blue.get(), nullptr);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(images.Count(), 2);
    QImage first = images.Picture(0).toImage(), second = images.Picture(1).toImage();
    EXPECT_EQ(QColor(first.pixel(5, 5)), QColor(Qt::red));
    // Scaled to the list's size.
    EXPECT_EQ(second.size(), QSize(16, 16));
    // The far corner lies outside the 8 by 8 original. Blue there shows that the picture was
    // stretched, not merely painted into the upper left.
    EXPECT_EQ(QColor(second.pixel(15, 15)), QColor(Qt::blue));
    // Outside the list nothing happens.
    images.Replace(2, red.get(), nullptr);
    images.Replace(-1, red.get(), nullptr);
    EXPECT_EQ(images.Count(), 2);
    // Still 1: the two calls with positions 2 and -1 fired no event either.
    EXPECT_EQ(changes, 1);
}

} // namespace

namespace {

// Item order by an independent pre-order walk over first children and next siblings.
std::vector<TTreeNode*> WalkedOrder(TTreeView* tree) {
    // A walk with its own stack that uses neither Item(i) of the collection nor the levels, so a
    // mistake in the kept item order cannot hide in both results.
    std::vector<TTreeNode*> order;
    std::vector<TTreeNode*> pending;
    std::vector<TTreeNode*> tops;
    for (TTreeNode* n = tree->Items()->GetFirstNode(); n != nullptr; n = n->getNextSibling())
        tops.push_back(n);
    // The last pushed is the first popped, so siblings go in from the back. For the fixture c, b,
    // a are pushed; a is popped, then a2 and a1 are pushed, and a1 comes next.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        pending.push_back(*it);
    while (!pending.empty()) {
        TTreeNode* n = pending.back();
        pending.pop_back();
        order.push_back(n);
        for (int i = n->Count() - 1; i >= 0; --i)
            pending.push_back(n->Item(i));
    }
    return order;
}

std::vector<TTreeNode*> ItemOrder(TTreeView* tree) {
    // The order under test, as the collection reports it by position; compare it with WalkedOrder.
    std::vector<TTreeNode*> order;
    for (int i = 0; i < tree->Items()->Count(); ++i)
        order.push_back(tree->Items()->Item(i));
    return order;
}

} // namespace

// The item order stays right while nodes are added at its end (where it is kept) and
// anywhere else, deleted and moved, with the order read between the steps.
TEST_F(TreeViewTest, ItemOrderFollowsEveryChange) {
    TTreeNodes* items = tree->Items();
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    // Filled by one step and used by the next. The steps capture it by reference, so they see the
    // value at the time they run.
    TTreeNode* d = nullptr;
    // The steps form one sequence, each working on the tree the earlier ones left, so they cannot
    // be reordered freely. After a2 is deleted no step names a2 or a21, and after the clear only
    // GetFirstNode is used to reach a node.
    const Step steps[] = {
        {"last child of the last node", [&] { items->AddChild(c1, "c11"); }},
        {"last child of a last node's parent", [&] { items->AddChild(c, "c2"); }},
        {"last top-level node", [&] { d = items->Add(nullptr, "d"); }},
        {"last child of the new last node", [&] { items->AddChild(d, "d1"); }},
        {"last child of an inner node", [&] { items->AddChild(a2, "a22"); }},
        {"last child of the first node", [&] { items->AddChild(a, "a3"); }},
        {"first child", [&] { items->AddChildFirst(c, "c0"); }},
        {"first top-level node", [&] { items->AddFirst(a, "z"); }},
        {"inserted before an inner node", [&] { items->Insert(a21, "a20"); }},
        {"sibling of an inner node", [&] { items->Add(a1, "a4"); }},
        {"subtree deleted", [&] { items->Delete(a2); }},
        {"moved to the end", [&] { b->MoveTo(nullptr, naAdd); }},
        {"last child after the move", [&] { items->AddChild(b, "b1"); }},
        {"cleared", [&] { items->Clear(); }},
        {"first node of an empty tree", [&] { items->AddChild(nullptr, "e"); }},
        {"its child", [&] { items->AddChild(items->GetFirstNode(), "e1"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(ItemOrder(tree), WalkedOrder(tree)); // reads (and caches) the order
        step.apply();
        EXPECT_EQ(ItemOrder(tree), WalkedOrder(tree));
        EXPECT_EQ(items->Count(), static_cast<int>(WalkedOrder(tree).size()));
        // The clearing step leaves no nodes, and back() on an empty vector is undefined.
        if (items->Count() > 0) {
            EXPECT_EQ(items->Item(items->Count() - 1), WalkedOrder(tree).back());
        }
    }
}

// Nodes are found by their item data: the first in item order, never a deleted one.
TEST_F(TreeViewTest, FindDataFindsTheFirstNodeInItemOrder) {
    TTreeNodes* items = tree->Items();
    // Only the addresses of these variables serve as data. They differ from one another whatever
    // the values are.
    int one = 1, two = 2, three = 3;
    EXPECT_EQ(items->FindData(&one), nullptr);
    // Nodes without data are not a match for nullptr; the search gives nothing although the tree
    // has seven nodes.
    EXPECT_EQ(items->FindData(nullptr), nullptr);
    c1->SetData(&one);
    // Two nodes share one address. a21 precedes b in item order and is found; once a21 has other
    // data, the search gives b.
    a21->SetData(&two);
    b->SetData(&two);
    EXPECT_EQ(items->FindData(&one), c1);
    EXPECT_EQ(items->FindData(&two), a21);
    // Data changed, a node deleted, a subtree deleted, the tree cleared.
    a21->SetData(&three);
    EXPECT_EQ(items->FindData(&two), b);
    EXPECT_EQ(items->FindData(&three), a21);
    items->Delete(b);
    EXPECT_EQ(items->FindData(&two), nullptr);
    // Takes a21 along, so data held deep in a deleted subtree must be forgotten as well.
    items->Delete(a);
    EXPECT_EQ(items->FindData(&three), nullptr);
    EXPECT_EQ(items->FindData(&one), c1);
    // The order decides, not the age of a node or of its data. At the end of the tree "moved"
    // comes after c1, which is still found; moved to the front of c's level it comes before c and
    // c1 and is found instead.
    TTreeNode* moved = items->AddChild(nullptr, "moved");
    moved->SetData(&one);
    EXPECT_EQ(items->FindData(&one), c1);
    moved->MoveTo(c, naAddFirst);
    EXPECT_EQ(items->FindData(&one), moved);
    items->Clear();
    EXPECT_EQ(items->FindData(&one), nullptr);
}

// Follows SelCount from 0 over 2 and 1 back to 0. With items 1 and 3 selected, Selected gives item
// 1.
TEST(ListView, MultiSelectCountsTheSelectedItems) {
    TForm form(nullptr);
    auto* list = new TListView(&form);
    list->SetParent(&form);
    EXPECT_FALSE(list->MultiSelect());
    EXPECT_FALSE(list->IconOptions()->AutoArrange());
    list->SetMultiSelect(true);
    list->IconOptions()->SetAutoArrange(true);
    EXPECT_TRUE(list->MultiSelect());
    EXPECT_TRUE(list->IconOptions()->AutoArrange());
    for (int i = 0; i < 4; ++i)
        list->Items()->Add()->SetCaption(AnsiString("item") + AnsiString(std::to_string(i)));
    EXPECT_EQ(list->SelCount(), 0);
    list->Items()->Item(1)->SetSelected(true);
    list->Items()->Item(3)->SetSelected(true);
    EXPECT_EQ(list->SelCount(), 2);
    EXPECT_EQ(list->Selected(), list->Items()->Item(1));
    list->Items()->Item(1)->SetSelected(false);
    EXPECT_EQ(list->SelCount(), 1);
    // Item 3 is still selected here, so the count of 0 shows that clearing drops the selection
    // along with the items.
    list->Items()->Clear();
    EXPECT_EQ(list->SelCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Nodes added between BeginUpdate and EndUpdate

namespace treebatch {

// The cast is unchecked: it holds only because the tree view's widget is a QTreeWidget.
QTreeWidget* WidgetOf(TTreeView* tree) {
    return static_cast<QTreeWidget*>(tree->Widget());
}

// What the widget shows, in pre-order, as "text/level" with the texts back in GBK.
std::vector<std::string> WidgetOutline(TTreeView* tree) {
    // Reads the Qt items alone, without asking the tree's nodes. The format matches Outline, so
    // the two results can be compared directly.
    std::vector<std::string> out;
    std::vector<std::pair<QTreeWidgetItem*, int>> pending;
    QTreeWidget* w = WidgetOf(tree);
    for (int i = w->topLevelItemCount() - 1; i >= 0; --i)
        pending.emplace_back(w->topLevelItem(i), 0);
    while (!pending.empty()) {
        auto [item, level] = pending.back();
        pending.pop_back();
        out.push_back(vcl::FromQString(item->text(0)).str() + "/" + std::to_string(level));
        // Pushed from last to first so that the first child is popped next. The level travels with
        // the item, one more than its parent's.
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.emplace_back(item->child(i), level + 1);
    }
    return out;
}

// A picture of one colour.
std::unique_ptr<TBitmap> Swatch(TColor colour) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(16, 16);
    bitmap->Canvas()->Brush()->SetColor(colour);
    bitmap->Canvas()->FillRect(TRect(0, 0, 16, 16));
    return bitmap;
}

} // namespace treebatch

// The stand-in sees new nodes at once; the widget takes the waiting top-level nodes
// with everything below them in one insertion at the end, with their texts and pictures.
TEST_F(TreeViewTest, NodesAddedDuringAnUpdateReachTheWidgetInOneGo) {
    // Picture 0 is red and picture 1 is blue; the image numbers given to the nodes below refer to
    // these.
    auto* images = new TImageList(form.get());
    images->Add(treebatch::Swatch(clRed).get(), nullptr);
    images->Add(treebatch::Swatch(clBlue).get(), nullptr);
    tree->SetImages(images);
    QTreeWidget* widget = treebatch::WidgetOf(tree);
    std::vector<std::string> insertions;
    // Notes each insertion as "parent text:first-last". For top-level rows the parent index is
    // invalid and its text empty, so such an entry starts with the colon.
    QObject::connect(widget->model(), &QAbstractItemModel::rowsInserted, widget,
                     [&](const QModelIndex& parent, int first, int last) {
                         insertions.push_back(parent.data().toString().toStdString() + ":" +
                                              std::to_string(first) + "-" + std::to_string(last));
                     });

    TTreeNodes* items = tree->Items();
    items->BeginUpdate();
    TTreeNode* d = items->AddChild(nullptr, "设备");
    d->SetImageIndex(1);
    std::vector<TTreeNode*> pages;
    // Even pages get red and odd ones blue, which lets the later check tell from the colour alone
    // whether a page has its own picture.
    for (int i = 0; i < 50; ++i) {
        TTreeNode* page = items->AddChild(d, AnsiString("p") + AnsiString(std::to_string(i)));
        page->SetImageIndex(i % 2);
        pages.push_back(page);
    }
    // The new nodes cover three places: below a waiting page, at the top level, and below c, which
    // the widget already shows.
    TTreeNode* leaf = items->AddChild(pages[7], "leaf");
    TTreeNode* e = items->Add(a, "e");
    TTreeNode* c2 = items->AddChild(c, "c2");
    // Changes a node the widget has not yet received, so the hand-over must use the present text
    // and not the one given at creation.
    pages[3]->SetText("renamed");

    // Inside the update the nodes are the tree's, in item order.
    EXPECT_EQ(items->Count(), 7 + 1 + 50 + 1 + 1 + 1);
    EXPECT_EQ(ItemOrder(tree), WalkedOrder(tree));
    EXPECT_EQ(items->GetFirstNode(), a);
    // Here a node already shown is followed by a waiting one. Sibling links and indexes must run
    // across that border: d continues at 3 after a, b and c.
    EXPECT_EQ(c->getNextSibling(), d);
    EXPECT_EQ(d->getNextSibling(), e);
    EXPECT_EQ(e->getPrevSibling(), d);
    EXPECT_EQ(d->Index(), 3);
    EXPECT_EQ(e->Index(), 4);
    EXPECT_EQ(d->Parent(), nullptr);
    EXPECT_EQ(leaf->Parent(), pages[7]);
    EXPECT_EQ(leaf->Level(), 2);
    EXPECT_EQ(d->Count(), 50);
    EXPECT_EQ(items->Item(items->Count() - 1), e);
    EXPECT_EQ(c2->Parent(), c);
    // The widget has none of the new top-level nodes yet.
    EXPECT_EQ(widget->topLevelItemCount(), 3);

    items->EndUpdate();
    EXPECT_EQ(widget->topLevelItemCount(), 5);
    EXPECT_EQ(treebatch::WidgetOutline(tree), Outline(tree));
    // One insertion for the child of a shown node, one for both new top-level nodes.
    EXPECT_EQ(insertions, (Lines{"c:1-1", ":3-4"}));
    QTreeWidgetItem* shownD = widget->topLevelItem(3);
    EXPECT_EQ(shownD->text(0), QString::fromUtf16(u"设备"));
    EXPECT_EQ(shownD->child(3)->text(0), QStringLiteral("renamed"));
    auto colourOf = [](QTreeWidgetItem* item) {
        return QColor(item->icon(0).pixmap(16, 16).toImage().pixel(8, 8));
    };
    for (int i : {0, 1, 2, 49}) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(shownD->child(i)->icon(0).isNull());
        EXPECT_EQ(colourOf(shownD->child(i)), QColor(i % 2 == 0 ? Qt::red : Qt::blue));
    }
    EXPECT_EQ(colourOf(shownD), QColor(Qt::blue));
    // A node given no picture shows none.
    EXPECT_TRUE(widget->topLevelItem(4)->icon(0).isNull());
    // Texts set after the hand-over reach the widget too.
    leaf->SetText("leaf2");
    EXPECT_EQ(shownD->child(7)->child(0)->text(0), QStringLiteral("leaf2"));
}

// A node selected and nodes expanded before an update keep their state, and the
// update fires no change event.
TEST_F(TreeViewTest, SelectionAndExpansionSurviveAnUpdate) {
    tree->SetSelected(a21);
    a->Expand(false);
    a2->Expand(false);
    int changes = 0;
    // Set after the selection above, so that the counter covers the update alone.
    tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
    TTreeNodes* items = tree->Items();
    items->BeginUpdate();
    TTreeNode* d = items->AddChild(nullptr, "d");
    for (int i = 0; i < 20; ++i)
        items->AddChild(d, AnsiString("d") + AnsiString(std::to_string(i)));
    // Adds below an expanded, shown node, at the front of the top level and at its end, so the old
    // items get new neighbours on both sides while their state must stay.
    items->AddChild(a2, "a22");
    items->AddFirst(a, "first");
    items->Add(nullptr, "last");
    items->EndUpdate();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(tree->Selected(), a21);
    EXPECT_TRUE(a21->Selected());
    EXPECT_TRUE(a->Expanded());
    EXPECT_TRUE(a2->Expanded());
    EXPECT_FALSE(c->Expanded());
    EXPECT_FALSE(d->Expanded());
    EXPECT_EQ(treebatch::WidgetOutline(tree), Outline(tree));
    EXPECT_EQ(ItemOrder(tree), WalkedOrder(tree));
}

// What needs the widget during an update hands the waiting nodes over first; the
// stand-in and the widget agree after every step and after the end.
TEST_F(TreeViewTest, WidgetOperationsDuringAnUpdate) {
    // One operation done in the middle of an update, with apply run while w1 and w2 are waiting
    // and check run after EndUpdate. The checks after deleting w1 and after clearing leave their
    // arguments alone, since those nodes are gone by then.
    struct Case {
        const char* what;
        std::function<void(TTreeNode* w1, TTreeNode* w2)> apply;
        std::function<void(TTreeNode* w1, TTreeNode* w2)> check;
    };
    // Captured by reference in the cases and set again in the loop, so the lambdas work on the
    // current tree. The fixture's members are reached through this and follow in the same way.
    TTreeNodes* items = tree->Items();
    std::vector<TTreeNode*> changed;
    tree->OnChange = [&](TObject*, TTreeNode* node) { changed.push_back(node); };
    const Case cases[] = {
        {"select a waiting node", [&](TTreeNode*, TTreeNode* w2) { tree->SetSelected(w2); },
         [&](TTreeNode*, TTreeNode* w2) {
             EXPECT_EQ(tree->Selected(), w2);
             EXPECT_EQ(changed, (std::vector<TTreeNode*>{w2}));
         }},
        {"expand a waiting node", [](TTreeNode* w1, TTreeNode*) { w1->Expand(false); },
         [](TTreeNode* w1, TTreeNode*) { EXPECT_TRUE(w1->Expanded()); }},
        {"delete a waiting node", [&](TTreeNode* w1, TTreeNode*) { items->Delete(w1); },
         [&](TTreeNode*, TTreeNode*) { EXPECT_EQ(items->Count(), 7 + 3); }},
        {"move a waiting node", [&](TTreeNode*, TTreeNode* w2) { w2->MoveTo(a, naInsert); },
         [&](TTreeNode*, TTreeNode* w2) { EXPECT_EQ(items->GetFirstNode(), w2); }},
        {"insert before a waiting node",
         [&](TTreeNode*, TTreeNode* w2) { items->Insert(w2, "w15"); },
         [&](TTreeNode*, TTreeNode* w2) {
             EXPECT_EQ(w2->getPrevSibling()->Text(), AnsiString("w15"));
         }},
        {"add a first top-level node", [&](TTreeNode*, TTreeNode*) { items->AddFirst(b, "z"); },
         [&](TTreeNode*, TTreeNode*) { EXPECT_EQ(items->GetFirstNode()->Text(), "z"); }},
        {"clear", [&](TTreeNode*, TTreeNode*) { items->Clear(); },
         [&](TTreeNode*, TTreeNode*) { EXPECT_EQ(items->GetFirstNode()->Text(), "w21"); }},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.what);
        items->Clear();
        // Builds a new form and tree for each case, which ends the former ones. The items pointer
        // and the OnChange handler belong to the old tree and have to be set again.
        SetUp();
        items = tree->Items();
        tree->OnChange = [&](TObject*, TTreeNode* node) { changed.push_back(node); };
        // Whatever the change to a new tree fired must not count, because the first case expects
        // exactly one event, for w2.
        changed.clear();
        items->BeginUpdate();
        TTreeNode* w1 = items->AddChild(nullptr, "w1");
        items->AddChild(w1, "w11");
        TTreeNode* w2 = items->Add(nullptr, "w2");
        step.apply(w1, w2);
        EXPECT_EQ(ItemOrder(tree), WalkedOrder(tree));
        // Nodes added after the step.
        const bool cleared = items->Count() == 0;
        // After a clear w2 no longer exists, so w21 becomes a top-level node and is the first one
        // the clear case finds. Otherwise it goes below w2, which the step may have handed over
        // already.
        items->AddChild(cleared ? nullptr : w2, "w21");
        items->Add(nullptr, "w3");
        EXPECT_EQ(ItemOrder(tree), WalkedOrder(tree));
        items->EndUpdate();
        EXPECT_EQ(treebatch::WidgetOutline(tree), Outline(tree));
        EXPECT_EQ(ItemOrder(tree), WalkedOrder(tree));
        // Expectations include w21 and w3. After w1 is deleted with w11, the nodes w2, w21 and w3
        // remain, hence 7 + 3.
        step.check(w1, w2);
    }
}

// Only the outermost EndUpdate hands the nodes over; a tree cleared or destroyed
// with nodes waiting frees them.
TEST(TreeViewUpdate, NestedUpdatesAndWaitingNodesAtTheEnd) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* tree = new TTreeView(form.get());
    tree->SetParent(form.get());
    TTreeNodes* items = tree->Items();
    QTreeWidget* widget = treebatch::WidgetOf(tree);
    items->EndUpdate(); // unmatched: nothing happens
    items->BeginUpdate();
    items->BeginUpdate();
    // The inner call returns the new node a, which becomes the parent of a1, so a whole waiting
    // branch is built in one line.
    items->AddChild(items->AddChild(nullptr, "a"), "a1");
    items->EndUpdate();
    // One of two updates has ended: the widget still shows nothing, while the collection already
    // counts both nodes.
    EXPECT_EQ(widget->topLevelItemCount(), 0);
    EXPECT_EQ(items->Count(), 2);
    items->EndUpdate();
    EXPECT_EQ(treebatch::WidgetOutline(tree), (Lines{"a/0", "a1/1"}));

    items->BeginUpdate();
    items->AddChild(nullptr, "b");
    // Clears the waiting b but leaves the update open, so c and c1 added afterwards wait in turn
    // and appear at EndUpdate, without b.
    items->Clear();
    EXPECT_EQ(items->Count(), 0);
    items->AddChild(items->AddChild(nullptr, "c"), "c1");
    items->EndUpdate();
    EXPECT_EQ(treebatch::WidgetOutline(tree), (Lines{"c/0", "c1/1"}));

    items->BeginUpdate();
    items->AddChild(items->AddChild(nullptr, "d"), "d1");
    // Two nodes already shown, c and c1, and two waiting, d and d1. The form thus goes with both
    // kinds present and no EndUpdate called.
    EXPECT_EQ(items->Count(), 4);
    // Destroyed while the nodes wait (the leak check of the sanitizer build sees them go).
    form.reset();
}
