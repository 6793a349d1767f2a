/*
 * Checks that the sibling lists of the object tree stay sound while children are added, deleted,
 * detached and inserted, and then what activation does and what a new object is given on joining a
 * page. A link exists twice, as a pointer and as the handle of the same object, so the tests
 * compare both sides and let ChildListConsistent check a whole list. Moving a child takes two
 * calls: DetachItem on the old container, then an insert on the new one. The later tests add to a
 * page and read the position, colours and settings that AddItem filled in.
 */
#include "ModelFixture.h"

namespace {

using Names = std::vector<std::string>;

// Supplies two devices, one with four pages and one empty. The handles are project 1, device 2,
// other 3 and pages 4 to 7, so the first object a test adds gets 8, the number seen in the warning
// texts below.
class LinksTest : public ModelTest {
protected:
    void SetUp() override {
        // Must come first, as it provides the project that the next lines add to.
        ModelTest::SetUp();
        device = Add(Project(), otDevice);
        other = Add(Project(), otDevice);
        for (int i = 0; i < 4; ++i)
            pages.push_back(Add(device, otForm)); // 页0001 .. 页0004
    }

    // These pointers do not own anything; the tree does. After a page is deleted its entry in
    // `pages` dangles and may not be used again.
    AllProjectObjectBaseClassV0100* device = nullptr;
    AllProjectObjectBaseClassV0100* other = nullptr;
    std::vector<AllProjectObjectBaseClassV0100*> pages;
};

TEST_F(LinksTest, AddItemAppendsAndKeepsTheActiveMirror) {
    EXPECT_EQ(ChildNames(device), (Names{"页0001", "页0002", "页0003", "页0004"}));
    // The child added last becomes the active one.
    EXPECT_EQ(device->ActiveItem, pages[3]);
    EXPECT_EQ(device->ActiveHandle, pages[3]->Handle);
    EXPECT_EQ(pages[0]->PrevItem, nullptr);
    EXPECT_EQ(pages[3]->NextItem, nullptr);
    // Handle 0 stands for no object, matching the null pointer on the line above.
    EXPECT_EQ(pages[3]->NextHandle, 0u);
    EXPECT_EQ(pages[2]->ParentHandle, device->Handle);
    EXPECT_EQ(pages[2]->RootItem, Project());
    EXPECT_TRUE(ChildListConsistent(device));
    EXPECT_TRUE(ChildListConsistent(Project()));
}

struct DeleteCase {
    const char* name;
    int index; // page to delete, 0..3
    Names left;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class DeleteTest : public LinksTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, DeleteItemRelinksItsNeighbours) {
    const DeleteCase& c = GetParam();
    // The cast avoids a signed index into the vector; the case's index is an int that runs from 0
    // to 3.
    ASSERT_TRUE(device->DeleteItem(pages[static_cast<size_t>(c.index)]));
    EXPECT_EQ(ChildNames(device), c.left);
    EXPECT_TRUE(ChildListConsistent(device));
}

// The three positions touch different links: the first moves the container's FirstItem, the middle
// joins two neighbours, and the last ends the chain earlier and also removes the active child.
INSTANTIATE_TEST_SUITE_P(Positions, DeleteTest,
                         ::testing::Values(DeleteCase{"First", 0, {"页0002", "页0003", "页0004"}},
                                           DeleteCase{"Middle", 1, {"页0001", "页0003", "页0004"}},
                                           DeleteCase{"Last", 3, {"页0001", "页0002", "页0003"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing left, the count, the pointers and their handle copies all have to return to null or
// 0, or a later add would link to a freed page.
TEST_F(LinksTest, DeletingTheOnlyChildEmptiesTheContainer) {
    AllProjectObjectBaseClassV0100* page = Add(other, otForm);
    ASSERT_TRUE(other->DeleteItem(page));
    EXPECT_EQ(other->ItemCount, 0);
    EXPECT_EQ(other->FirstItem, nullptr);
    EXPECT_EQ(other->FirstHandle, 0u);
    EXPECT_EQ(other->ActiveItem, nullptr);
    EXPECT_EQ(other->ActiveHandle, 0u);
}

TEST_F(LinksTest, DeletingTheActiveChildClearsTheMirrorToo) {
    ASSERT_TRUE(device->DeleteItem(pages[3]));
    // No neighbour takes over; the container is left without an active child until one is
    // activated or added.
    EXPECT_EQ(device->ActiveItem, nullptr);
    EXPECT_EQ(device->ActiveHandle, 0u);
    EXPECT_TRUE(ChildListConsistent(device));
}

TEST_F(LinksTest, DeleteItemOfAForeignChildChangesNothing) {
    AllProjectObjectBaseClassV0100* foreign = Add(other, otForm);
    dialogs.Clear();
    // The page belongs to the other device. Its name in the text is again 页0001 because numbering
    // starts anew in each container.
    EXPECT_FALSE(device->DeleteItem(foreign));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "System Warning");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              "准备删除的子对象不属于本对象管理，删除失败！请通知软件供应商检查这个错误：00000008:"
              "FormObjectBaseClassV0100 Handle:00000008 Name:页0001\r\n"
              "AllProjectObjectBaseClassV0100::DeleteItem");
    EXPECT_EQ(device->ItemCount, 4);
    EXPECT_EQ(other->ItemCount, 1);
}

TEST_F(LinksTest, DeleteItemOnALeafReportsIt) {
    AllProjectObjectBaseClassV0100* key = Add(pages[0], otKeystoke);
    dialogs.Clear();
    // The leaf is refused for not being a container before it matters whether the argument is its
    // child.
    EXPECT_FALSE(key->DeleteItem(key));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              "这种包容类的方法在非包容类中是无效的，请通知软件供应商检查这个错误：\r\n"
              "AllProjectObjectBaseClassV0100::OutputNoItemsErrorMessage");
}

TEST_F(LinksTest, DeletingAContainerDeletesItsSubtree) {
    for (int i = 0; i < 5; ++i)
        Add(pages[1], otKeystoke);
    ASSERT_TRUE(device->DeleteItem(pages[1]));
    // The five keys had taken handles 8 to 12, so 9 was the second of them and must have gone with
    // its page.
    EXPECT_EQ(Project()->FindObjectByHandle(9), nullptr);
    EXPECT_EQ(device->ItemCount, 3);
}

TEST_F(LinksTest, DeletingTheCurrentObjectLeavesTheContainerCurrent) {
    AllProjectObjectBaseClassV0100* key = Add(pages[2], otKeystoke);
    Project()->CurrentItem = key;
    ASSERT_TRUE(device->DeleteItem(pages[2]));
    // The current object lay two levels below the device. Its pointer would dangle after the
    // deletion, so it moves to the container whose DeleteItem was called.
    EXPECT_EQ(Project()->CurrentItem, device);
    // The opposite case: a current object outside the deleted subtree stays as it is.
    Project()->CurrentItem = pages[0];
    ASSERT_TRUE(device->DeleteItem(pages[1]));
    EXPECT_EQ(Project()->CurrentItem, pages[0]);
    // The next object added takes its style from a live current object.
    EXPECT_NE(Add(pages[0], otKeystoke), nullptr);
}

// Both indexes refer to the order the pages were created in. They stay valid through the move
// because `pages` itself is not reordered.
struct MoveCase {
    const char* name;
    int moved;  // page to move, 0..3
    int target; // sibling in the same device, 0..3
    bool after; // InsertItemAfter, else InsertItemBefore
    Names result;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveTest : public LinksTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, DetachAndInsertKeepTheListConsistent) {
    const MoveCase& c = GetParam();
    AllProjectObjectBaseClassV0100* moved = pages[static_cast<size_t>(c.moved)];
    AllProjectObjectBaseClassV0100* target = pages[static_cast<size_t>(c.target)];
    // Has to precede the insert: a child still linked in its old place would be in the list twice.
    // The count drops to 3 here and returns to 4 with the insert.
    device->DetachItem(moved);
    EXPECT_EQ(device->ItemCount, 3);
    if (c.after)
        device->InsertItemAfter(moved, target);
    else
        device->InsertItemBefore(moved, target);
    EXPECT_EQ(ChildNames(device), c.result);
    EXPECT_EQ(device->ItemCount, 4);
    EXPECT_TRUE(ChildListConsistent(device));
    // Only inserting after a sibling makes the moved child active; inserting before one does not,
    // as a test further down confirms.
    if (c.after) {
        EXPECT_EQ(device->ActiveItem, moved);
    }
}

// MiddleAfterMiddle, traced: taking out 页0002 leaves 1, 3, 4, and putting it after 页0003 gives 1,
// 3, 2, 4. MiddleBeforeMiddle reaches the same order by moving 页0003 before 页0002, so both inserts
// are checked against one result. The moves to the ends exercise a changed first item and a
// changed last item.
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTest,
    ::testing::Values(
        MoveCase{"FirstAfterLast", 0, 3, true, {"页0002", "页0003", "页0004", "页0001"}},
        MoveCase{"LastBeforeFirst", 3, 0, false, {"页0004", "页0001", "页0002", "页0003"}},
        MoveCase{"MiddleAfterMiddle", 1, 2, true, {"页0001", "页0003", "页0002", "页0004"}},
        MoveCase{"MiddleBeforeMiddle", 2, 1, false, {"页0001", "页0003", "页0002", "页0004"}},
        MoveCase{"LastAfterFirst", 3, 0, true, {"页0001", "页0004", "页0002", "页0003"}},
        MoveCase{"FirstBeforeLast", 0, 3, false, {"页0002", "页0003", "页0001", "页0004"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinksTest, InsertAfterTheLastChildOfAnotherContainer) {
    AllProjectObjectBaseClassV0100* target = Add(other, otForm);
    AllProjectObjectBaseClassV0100* moved = pages[1];
    device->DetachItem(moved);
    other->InsertItemAfter(moved, target);
    // The page used to be followed by pages[2] in its old device. That link has to be cleared, or
    // the list of the new container would run on into the old one.
    EXPECT_EQ(moved->NextItem, nullptr);
    EXPECT_EQ(moved->NextHandle, 0u);
    EXPECT_EQ(target->NextHandle, moved->Handle);
    // Parent pointer and parent handle must change together, since the handle is a second record
    // of the same link.
    EXPECT_EQ(moved->ParentItem, other);
    EXPECT_EQ(moved->ParentHandle, other->Handle);
    EXPECT_EQ(other->ActiveItem, moved);
    EXPECT_EQ(other->ActiveHandle, moved->Handle);
    EXPECT_TRUE(ChildListConsistent(device));
    EXPECT_TRUE(ChildListConsistent(other));
}

TEST_F(LinksTest, InsertBeforeTheFirstChildOfAnotherContainer) {
    AllProjectObjectBaseClassV0100* target = Add(other, otForm);
    AllProjectObjectBaseClassV0100* moved = pages[3];
    device->DetachItem(moved);
    EXPECT_EQ(device->ActiveItem, nullptr); // it was the active child
    EXPECT_EQ(device->ActiveHandle, 0u);
    other->InsertItemBefore(moved, target);
    // The new first child changes the container's own fields and not just the links of its
    // sibling.
    EXPECT_EQ(other->FirstItem, moved);
    EXPECT_EQ(other->FirstHandle, moved->Handle);
    EXPECT_EQ(other->ActiveItem, target); // not made active
    EXPECT_TRUE(ChildListConsistent(device));
    EXPECT_TRUE(ChildListConsistent(other));
}

TEST_F(LinksTest, DetachingTheOnlyChild) {
    AllProjectObjectBaseClassV0100* page = Add(other, otForm);
    other->DetachItem(page);
    EXPECT_EQ(other->ItemCount, 0);
    EXPECT_EQ(other->FirstItem, nullptr);
    EXPECT_EQ(other->FirstHandle, 0u);
    // An empty list has to pass the same check as a filled one.
    EXPECT_TRUE(ChildListConsistent(other));
    // The detached page is still alive and belongs to nobody until it is inserted, here into a
    // different device.
    device->InsertItemBefore(page, pages[0]);
    EXPECT_TRUE(ChildListConsistent(device));
}

// ---------------------------------------------------------------------------------------
// Activation

TEST_F(LinksTest, ActivationClearsTheFlagsOfEverySibling) {
    AllProjectObjectBaseClassV0100* page = pages[0];
    std::vector<AllProjectObjectBaseClassV0100*> keys;
    for (int i = 0; i < 5; ++i)
        keys.push_back(Add(page, otKeystoke));
    // Sets the flags on all the keys by hand, so that each cleared flag seen later is the work of
    // ActivationItem.
    for (auto* k : keys) {
        k->Active = 1;
        k->MultiSelected = 1;
        k->SelectionAnchor = 1;
    }
    AllProjectObjectBaseClassV0100* chosen = keys[2];
    ASSERT_TRUE(page->ActivationItem(chosen));
    for (auto* k : keys) {
        // The chosen key is left out because its flags are checked separately below and have other
        // values.
        if (k == chosen)
            continue;
        EXPECT_EQ(k->Active, 0) << k->ItemName.str();
        EXPECT_EQ(k->MultiSelected, 0) << k->ItemName.str();
        EXPECT_EQ(k->SelectionAnchor, 0) << k->ItemName.str();
    }
    EXPECT_EQ(chosen->Active, 1);
    // Its own selection flags are left.
    EXPECT_EQ(chosen->MultiSelected, 1);
    EXPECT_EQ(chosen->SelectionAnchor, 1);
    EXPECT_EQ(page->ActiveItem, chosen);
    EXPECT_EQ(page->ActiveHandle, chosen->Handle);
    // A key has no children, so when activated it points to itself, while the page points to the
    // key.
    EXPECT_EQ(chosen->ActiveItem, chosen);
    EXPECT_EQ(chosen->ActiveHandle, chosen->Handle);
}

TEST_F(LinksTest, ActivatingAContainerClearsItsChildren) {
    AllProjectObjectBaseClassV0100* page = pages[1];
    AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
    key->MultiSelected = 1;
    ASSERT_TRUE(device->ActivationItem(page));
    // Activation reaches one level down as well: a key marked on the page loses its marks when the
    // page itself becomes active.
    EXPECT_EQ(key->Active, 0);
    EXPECT_EQ(key->MultiSelected, 0);
    EXPECT_EQ(pages[0]->Active, 0);
    EXPECT_EQ(device->ActiveHandle, page->Handle);
}

TEST_F(LinksTest, ActivationMarksPagesWithAWindowForRedraw) {
    // Only the presence of a window matters here.
    static int window;
    AllProjectObjectBaseClassV0100* page = pages[0];
    // The address of an int stands in for a form, so the pointer may be compared with null but
    // never followed.
    page->PageWindow = reinterpret_cast<TSubForm*>(&window);
    AllProjectObjectBaseClassV0100* a = Add(page, otKeystoke);
    AllProjectObjectBaseClassV0100* b = Add(page, otLabel);
    // Adding the two objects has changed this flag and the active flags, so a known state is set
    // before the first activation.
    page->NeedRedraw = 0;
    a->Active = 0;
    b->Active = 0;
    ASSERT_TRUE(page->ActivationItem(a));
    EXPECT_EQ(page->NeedRedraw, 1); // a was not active yet
    page->NeedRedraw = 0;
    ASSERT_TRUE(page->ActivationItem(a));
    EXPECT_EQ(page->NeedRedraw, 0); // nothing changed on the page
    // The key is already active, so the redraw expected next can come only from clearing this mark
    // on the label.
    b->MultiSelected = 1;
    ASSERT_TRUE(page->ActivationItem(a));
    EXPECT_EQ(page->NeedRedraw, 1); // b was marked
    // Removes the false window before the project is torn down, when a real form might be expected
    // behind the pointer.
    page->PageWindow = nullptr;
}

TEST_F(LinksTest, ActivatingTheContainerItself) {
    // Starts from a child being active, so that the change to the device itself can be seen.
    device->ActiveItem = pages[0];
    Project()->Active = 0;
    ASSERT_TRUE(device->ActivationItem(device));
    EXPECT_EQ(device->ActiveItem, device);
    EXPECT_EQ(device->ActiveHandle, device->Handle);
    // The device asks the project to activate it in turn.
    EXPECT_EQ(Project()->ActiveItem, device);
    EXPECT_EQ(Project()->ActiveHandle, device->Handle);
    // The request passed up to the project has cleared the sibling device, as any activation among
    // the project's children does.
    EXPECT_EQ(other->Active, 0);
    // The project has no container to ask, so here the activation ends with the project itself.
    ASSERT_TRUE(Project()->ActivationItem(Project()));
    EXPECT_EQ(Project()->Active, 1);
    EXPECT_EQ(Project()->ActiveItem, Project());
}

TEST_F(LinksTest, ActivatingAForeignObjectIsRefused) {
    AllProjectObjectBaseClassV0100* foreign = Add(other, otForm);
    dialogs.Clear();
    EXPECT_FALSE(device->ActivationItem(foreign));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              "删除子对象时，在当前对象中找不到该子对象！请通知软件供应商检查这个错误：00000008:"
              "FormObjectBaseClassV0100 Handle:00000008 Name:页0001\r\n"
              "AllProjectObjectBaseClassV0100::ActivationItem");
    // A refused activation must leave the former active child in place; pages[3] was the last one
    // added.
    EXPECT_EQ(device->ActiveItem, pages[3]);
}

// ---------------------------------------------------------------------------------------
// Placement of new objects

struct PlacementCase {
    const char* name;
    int16_t prevTop, prevLeft, prevHeight, prevWidth;
    uint16_t prevType;
    int16_t top, left; // of the new object (64 x 32 after the main window's 120 x 32)
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class PlacementTest : public ModelTest, public ::testing::WithParamInterface<PlacementCase> {};

// The new object reads the geometry of the sibling before it, so the fields of that sibling are
// overwritten between the two Add calls.
TEST_P(PlacementTest, NewObjectGoesBelowThePreviousSibling) {
    const PlacementCase& c = GetParam();
    // Page 320 x 240; new objects are 120 x 32 at top 16.
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* prev = Add(page, c.prevType);
    prev->Top = c.prevTop;
    prev->Left = c.prevLeft;
    prev->Height = c.prevHeight;
    prev->Width = c.prevWidth;
    AllProjectObjectBaseClassV0100* object = Add(page, otLabel);
    EXPECT_EQ(object->Width, 120);
    EXPECT_EQ(object->Height, 32);
    EXPECT_EQ(object->Top, c.top);
    EXPECT_EQ(object->Left, c.left);
}

// The gap is 10 in both directions. Below: 16 + 32 + 10 = 58. BelowExactlyFits: 100 + 98 + 10 =
// 208, and 208 + 32 just reaches 240. NewColumn: 180 + 30 + 10 + 32 = 252 is too low, so it goes
// to top 16 and left 30 + 50 + 10 = 90. NewColumnBackToLeft: left 260 + 120 passes 320, so left
// returns to 10. NewColumnJustFits: 200 + 120 is exactly 320. After a system device the position
// starts afresh at 16, 10.
INSTANTIATE_TEST_SUITE_P(
    Placement, PlacementTest,
    ::testing::Values(PlacementCase{"Below", 16, 10, 32, 120, otKeystoke, 58, 10},
                      PlacementCase{"BelowExactlyFits", 100, 30, 98, 50, otKeystoke, 208, 30},
                      PlacementCase{"NewColumn", 180, 30, 30, 50, otKeystoke, 16, 90},
                      PlacementCase{"NewColumnBackToLeft", 200, 150, 30, 100, otKeystoke, 16, 10},
                      PlacementCase{"NewColumnJustFits", 200, 90, 30, 100, otKeystoke, 16, 200},
                      PlacementCase{"AfterSystemDevice", 100, 100, 30, 30, otSysDevice, 16, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTest, FirstObjectStartsAtTheGlobals) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    // Changed before the key is added, since the start position is read when an object joins the
    // page. With a value of 16 the key would start at 16.
    MinObjectTop = 0;
    AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
    EXPECT_EQ(key->Top, 0);
    EXPECT_EQ(key->Left, 10);
    EXPECT_EQ(key->Width, 120);
    EXPECT_EQ(key->Height, 32);
}

TEST_F(ModelTest, SizedObjectsKeepTheirGeometryAndKeySettings) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    // Built by hand and not through Add, so that the size and settings are in place before AddItem
    // sees the object. The page owns it once it is accepted.
    auto* key = new KeystokeObjectBaseClassV0100();
    key->Top = 50;
    key->Left = 60;
    key->Width = 70;
    key->Height = 80;
    key->BorderColor = 5;
    key->KeyValue = 77;
    key->DelayTime = 9;
    ASSERT_TRUE(page->AddItem(key));
    EXPECT_EQ(key->Top, 50);
    EXPECT_EQ(key->Left, 60);
    // The object came with a size, so its own border colour survives; a key without one would get
    // 0xC0C0C0.
    EXPECT_EQ(key->BorderColor, 5u);
    EXPECT_EQ(key->KeyValue, 77);
    EXPECT_EQ(key->DelayTime, 9);
    // Colour count, colour table and canvas flag are filled in even for an object that keeps its
    // own settings, because they come from the project.
    EXPECT_EQ(key->ColorCount, 256);
    EXPECT_EQ(key->ColorTablePtr, Project()->ColorTable);
    EXPECT_EQ(key->CanvasRenderEnabled, 1);
}

// ---------------------------------------------------------------------------------------
// Defaults of a new object

TEST_F(ModelTest, DefaultsOfAColourProject) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
    // The caption starts out as the generated name.
    EXPECT_EQ(key->Content, "Key0001");
    EXPECT_EQ(key->Shape, 1);
    EXPECT_EQ(key->CornerWidth, 8);
    EXPECT_EQ(key->CornerHeight, 8);
    EXPECT_EQ(key->BorderWidth, 1);
    EXPECT_EQ(key->Thickness, 4);
    EXPECT_EQ(key->Visible, 1);
    EXPECT_EQ(key->TitleColor, 0xA0A0A0u);
    EXPECT_EQ(key->BorderColor, 0xC0C0C0u);
    EXPECT_EQ(key->BackColor, 0x909090u);
    EXPECT_EQ(key->ShadowColor, 0x808080u);
    EXPECT_EQ(key->PressedTitleColor, 0x101010u);
    EXPECT_EQ(key->PressedBorderColor, 0x404040u);
    EXPECT_EQ(key->PressedBackColor, 0xC0C0C0u);
    EXPECT_EQ(key->PressedShadowColor, 0x404040u);
    EXPECT_EQ(key->BarColor, 0x808080u);
    // The font colour is taken from the title colour before the colour-type values.
    EXPECT_EQ(key->Font->Color(), 255);
    EXPECT_EQ(key->KeyValue, 0); // key strokes
    EXPECT_EQ(key->RepeatRate, 1);
    EXPECT_EQ(key->ParentHandle, page->Handle);
    // The starting key value depends on the type: 0 for a key, 255 for a label.
    EXPECT_EQ(Add(page, otLabel)->KeyValue, 255);
}

TEST_F(ModelTest, DefaultsOfAMonochromeProject) {
    // Comes before the page is added, so that the objects below belong to the newly opened
    // project.
    OpenProject(13);
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    EXPECT_EQ(label->ColorCount, 4);
    // In this project the colour fields hold indexes into the table and not colour values. The
    // font is the exception, as it gets the colour found at the index.
    EXPECT_EQ(label->TitleColor, 3u);
    EXPECT_EQ(label->BorderColor, 3u);
    EXPECT_EQ(label->ShadowColor, 2u);
    EXPECT_EQ(label->PressedShadowColor, 2u);
    EXPECT_EQ(label->BarColor, 1u);
    // Index 3 of the grey table.
    EXPECT_EQ(label->Font->Color(), 0x101010);
}

TEST_F(ModelTest, NewObjectTakesTheStyleOfTheCurrentObjectOfItsType) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* first = Add(page, otKeystoke);
    first->Shape = 7;
    first->BorderWidth = 4;
    first->BackColor = 0x123456;
    first->Width = 77;
    first->KeyValue = 12;
    // The style is taken from the project's current object and not from the previous sibling, so
    // this must be set before the second key is added.
    Project()->CurrentItem = first;
    AllProjectObjectBaseClassV0100* second = Add(page, otKeystoke);
    EXPECT_EQ(second->Shape, 7);
    EXPECT_EQ(second->BorderWidth, 4);
    EXPECT_EQ(second->BackColor, 0x123456u);
    EXPECT_EQ(second->Width, 77);
    // The first key's value of 12 is not part of the style that is passed on.
    EXPECT_EQ(second->KeyValue, 0); // key strokes start at 0 anyway
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    // The current object is still the key with shape 7, so the label shows the ordinary default.
    EXPECT_EQ(label->Shape, 1); // another type takes nothing
}

TEST_F(ModelTest, NewObjectCopiesTheEnvironment) {
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
    EXPECT_EQ(key->ObjectTreeView, MainForm->TreeView1);
    EXPECT_EQ(key->ProjectTreeView, MainForm->TreeView2);
    EXPECT_EQ(key->FontDialog, MainForm->FontDialog);
    EXPECT_EQ(key->OpenDialog, MainForm->OpenDialog);
    EXPECT_EQ(key->SaveDialog, MainForm->SaveDialog);
    // The window belongs to a page, so a key on it gets none, unlike the tree views and dialogs
    // shared with the main form.
    EXPECT_EQ(key->PageWindow, nullptr);
}

} // namespace
