// The object commands of the main window: adds, undo and redo, copy and paste of
// objects and pages, delete and select all.
#include "BatchCode.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "Kj.h"
#include "Marn.h"
#include "PageFixture.h"
#include "Screen.h"
#include "Subwin.h"

#include <string>

namespace {

using ObjectCommands = PageFixture;
using Object = AllProjectObjectBaseClassV0100;

// Reads the handle back out of the selected node's text, so it tests what the tree shows rather
// than what the project holds. With no selection it gives 0, and a comparison with an object's
// handle fails instead of following a null node.
uint32_t SelectedNodeHandle(TTreeView* tree) {
    TTreeNode* node = tree->Selected();
    return node == nullptr
               ? 0
               : MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(node->Text());
}

// Walks the whole tree and counts instead of stopping at the first hit, so a caller can tell a
// removed node (0) from one inserted twice (2).
int NodesWithHandle(TTreeView* tree, uint32_t handle) {
    int n = 0;
    for (int i = 0; i < tree->Items()->Count(); ++i)
        if (MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(
                tree->Items()->Item(i)->Text()) == handle)
            ++n;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// Adding

TEST_F(ObjectCommands, EachAddTakesTheStyleSelectsAndIsOneUndoStep) {
    // The handlers share one signature, so a pointer to member lets a single loop body drive them
    // all. The type finds the new child afterwards, and the two flags say which style checks
    // apply: the value bar has both false and skips both.
    struct Case {
        const char* what;
        void (TMainForm::*add)(TObject*);
        uint16_t type;
        bool shape; // the class has 按钮外形
        bool style; // and 外形风格
    } cases[] = {
        {"key stroke", &TMainForm::MMNewKeyStokeClick, otKeystoke, true, true},
        {"label", &TMainForm::MMNewLabelClick, otLabel, true, false},
        {"clock", &TMainForm::MMNewTimeClick, otTime, true, false},
        {"timer", &TMainForm::MMNewTimingClick, otTiming, true, true},
        {"password lock", &TMainForm::MMNewLockClick, otLock, true, true},
        {"numeric display", &TMainForm::V2Click, otData, true, false},
        {"value bar", &TMainForm::AddVolumnBarClick, otVolumeBar, false, false},
        {"system status", &TMainForm::ToolButton61Click, otSystemItem, false, false},
    };
    // "阴影圆角矩形": a rounded frame with a shadow.
    user::Choose(MainForm->ComboBox1, 6);
    // One choice in the combo box sets both values. The shape and style checks inside the loop
    // rest on them, so a mismatch stops the test here instead of failing once per case.
    ASSERT_EQ(MainForm->NewObjectShape, AnsiString("圆角矩形"));
    ASSERT_EQ(MainForm->NewObjectStyle, AnsiString("阴影方式"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both counts are read anew in each round, because the redo at the end of a round leaves
        // its object on the page. The second case therefore starts with one more child than the
        // first.
        const int steps = UndoSteps();
        const uint16_t before = page->ItemCount;
        // An armed design tool is put down by the add.
        MainForm->MultiStruct.ToolActive = 1;
        // The armed state is kept in three places: the flag, the menu item and the tool button.
        // All three are set by hand so that the checks after the add see a real change and not the
        // starting state.
        MainForm->S2->SetChecked(true);
        MainForm->ToolButton31->SetDown(true);

        (MainForm->*c.add)(MainForm);
        ASSERT_EQ(page->ItemCount, before + 1);
        Object* added = LastChildOfType(page, c.type);
        ASSERT_NE(added, nullptr);
        // The new object has to be the last child, not merely present. The test of FirstItem
        // guards back(), which is undefined on an empty vector.
        ASSERT_EQ(page->FirstItem != nullptr ? ChildrenOf(page).back() : nullptr, added);
        if (c.shape) {
            EXPECT_EQ(added->Shape, bsRoundRect);
        }
        if (c.style) {
            EXPECT_EQ(added->ShapeStyle, ssDropShadow);
        }
        EXPECT_EQ(added->PressedState, 0);
        EXPECT_EQ(MainForm->MultiStruct.ToolActive, 0);
        EXPECT_FALSE(MainForm->S2->Checked());
        EXPECT_FALSE(MainForm->ToolButton31->Down());
        // The selection is mirrored in the main form, its MultiStruct, the project and the tree.
        // An add must move all of them to the new object together, with GroupMode off because only
        // one object is selected.
        EXPECT_EQ(MainForm->CurrentObject, added);
        EXPECT_EQ(MainForm->MultiStruct.LastSelected, added);
        EXPECT_EQ(MainForm->MultiStruct.HasSelection, 1);
        EXPECT_EQ(MainForm->MultiStruct.GroupMode, 0);
        EXPECT_EQ(Project()->CurrentItem, added);
        EXPECT_EQ(SelectedNodeHandle(MainForm->TreeView1), added->Handle);
        EXPECT_EQ(Project()->Modified, 1);
        EXPECT_EQ(UndoSteps(), steps + 1);
        EXPECT_EQ(NewestCode(), DoAddObjects);
        EXPECT_TRUE(MainForm->U1->Enabled());

        // The handle is kept because the undo takes the object away, after which the pointer must
        // not be used. The redo is looked up by the same number, so it has to bring the object
        // back under its old handle.
        const uint32_t handle = added->Handle;
        MainForm->U1Click(MainForm);
        EXPECT_EQ(page->ItemCount, before);
        EXPECT_EQ(Project()->FindObjectByHandle(handle), nullptr);
        EXPECT_EQ(NodesWithHandle(MainForm->TreeView1, handle), 0);
        EXPECT_TRUE(MainForm->O1->Enabled());
        MainForm->O1Click(MainForm);
        EXPECT_NE(Project()->FindObjectByHandle(handle), nullptr);
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// Covers two ways of doing nothing: three handlers that leave the object count alone while a
// project is open, and three add commands that run with no project at all.
TEST_F(ObjectCommands, AddsWithoutATargetAndTheUnbuiltAddsDoNothing) {
    const int objects = CountObjects(Project());
    MainForm->ToolButton62Click(MainForm);
    MainForm->S4Click(MainForm);
    MainForm->ToolButton63Click(MainForm);
    EXPECT_EQ(CountObjects(Project()), objects);
    // A closed project has no active page.
    dialogs.AnswerMessageBox(IDNO);
    MainForm->MMCloseProjectClick(MainForm);
    ASSERT_EQ(Project(), nullptr);
    // With Project() null, each of these handlers has to return before it reaches for a page or
    // device. The last check also shows that adding a device does not create a project on its own.
    MainForm->MMNewLabelClick(MainForm);
    MainForm->MMNewFormClick(MainForm);
    MainForm->D2Click(MainForm);
    EXPECT_EQ(Project(), nullptr);
}

// The fifteen are the device itself, its system page and the 13 keys below that page: 1 + 1 + 13.
TEST_F(ObjectCommands, AddingADeviceAddsFifteenObjectsThatOneUndoRemoves) {
    const int objects = CountObjects(Project());
    const int steps = UndoSteps();
    MainForm->D2Click(MainForm);
    Object* added = LastChildOfType(Project(), otDevice);
    // If nothing were added, the search for the last device would return the fixture's own one, so
    // this comparison is what proves that there is a new one.
    ASSERT_NE(added, device);
    EXPECT_EQ(CountObjects(Project()), objects + 15);
    ASSERT_EQ(added->ItemCount, 1);
    Object* system = added->FirstItem;
    ASSERT_EQ(system->ItemType, otSysDevice);
    std::string keys;
    // Joining the types into one string checks number, order and kind in a single comparison: four
    // of type 12, then nine of type 10. A failure prints the whole sequence.
    for (Object* k : ChildrenOf(system))
        keys += std::to_string(k->ItemType) + " ";
    EXPECT_EQ(keys, "12 12 12 12 10 10 10 10 10 10 10 10 10 ");
    // The selection goes to the system page inside the new device, not to the device.
    EXPECT_EQ(Project()->CurrentItem, system);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(NewestCode(), DoAddObjects);
    EXPECT_EQ(NodesWithHandle(MainForm->TreeView2, added->Handle), 1);

    const uint32_t handle = added->Handle;
    MainForm->U1Click(MainForm);
    EXPECT_EQ(CountObjects(Project()), objects);
    EXPECT_EQ(Project()->FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(NodesWithHandle(MainForm->TreeView2, handle), 0);
    // The count shows that redo restores the whole subtree; finding the device alone would not
    // prove that its page and keys came back.
    MainForm->O1Click(MainForm);
    EXPECT_EQ(CountObjects(Project()), objects + 15);
}

TEST_F(ObjectCommands, AddingAPageIsOneStep) {
    const int steps = UndoSteps();
    Select(page);
    MainForm->MMNewFormClick(MainForm);
    Object* added = LastChildOfType(device, otForm);
    // Without a new page the search would return the fixture's page, so a difference means that
    // one was added. The check after the undo uses the same search the other way round.
    ASSERT_NE(added, page);
    EXPECT_EQ(Project()->CurrentItem, added);
    EXPECT_EQ(UndoSteps(), steps + 1);
    // Pages are recorded under their own code. The objects of a page, and even a whole device, go
    // under DoAddObjects.
    EXPECT_EQ(NewestCode(), DoAddPage);
    MainForm->U1Click(MainForm);
    EXPECT_EQ(LastChildOfType(device, otForm), page);
}

// The two counters are linked: an attempt to add a device sets the page count back to 0 whether it
// is refused or accepted, while the device count grows only on a refusal.
TEST_F(ObjectCommands, RefusedAdditionsDriveTheVersionScreenCounters) {
    // Fill the project to 32 children; the next device is refused.
    while (Project()->ItemCount < 32)
        ASSERT_TRUE(Project()->AddItem(new DeviceObjectBaseClassV0100()));
    DeviceRefusals = 15;
    PageRefusals = 3;
    // This is the refused attempt: the device count goes from 15 to 16 and the page count from 3
    // to 0. Both start away from zero so that the step and the reset can each be seen.
    MainForm->D2Click(MainForm);
    EXPECT_EQ(DeviceRefusals, 16);
    EXPECT_EQ(PageRefusals, 0);
    ASSERT_FALSE(dialogs.MessageBoxes().empty());
    EXPECT_EQ(dialogs.MessageBoxes().back().Text, AnsiString("不能添加设备 !!!"));

    // Pages refused: the system page takes no page.
    Select(SystemPage());
    // Seven refusals are only counted. The eighth opens the form, and the ninth opens it again, so
    // the limit is a threshold and not a single event.
    for (int i = 1; i <= 7; ++i) {
        MainForm->MMNewFormClick(MainForm);
        EXPECT_EQ(PageRefusals, i);
    }
    EXPECT_TRUE(dialogs.ModalForms().empty());
    MainForm->MMNewFormClick(MainForm);
    EXPECT_EQ(PageRefusals, 8);
    ASSERT_EQ(dialogs.ModalForms().size(), 1u);
    EXPECT_EQ(dialogs.ModalForms()[0].ClassName, AnsiString("TMarnForm"));
    MainForm->MMNewFormClick(MainForm);
    EXPECT_EQ(dialogs.ModalForms().size(), 2u);
    // An accepted device still resets the page count.
    Project()->DeleteItem(LastChildOfType(Project(), otDevice));
    // Deleting one device has made room below the 32 children, so this add succeeds. The device
    // count stays at 16, and the page count, by now 9, returns to 0.
    MainForm->D2Click(MainForm);
    EXPECT_EQ(DeviceRefusals, 16);
    EXPECT_EQ(PageRefusals, 0);
}

// ---------------------------------------------------------------------------
// Copy and paste

TEST_F(ObjectCommands, PasteOnTheSamePageLiesOverTheOriginalsInsideThePage) {
    // Place without a type argument makes a label, which is why the first copy is expected to be
    // otLabel and the second otKeystoke.
    Object* a = Place(page, 10, 20, 40, 30);
    Object* b = Place<KeystokeObjectBaseClassV0100>(page, 30, 40, 50, 30);
    // Partly beyond the right edge: the copy is kept inside.
    b->Left = static_cast<int16_t>(ScreenWidth - 20);
    Select(page);
    SelectGroup({a, b});
    MainForm->C2Click(MainForm);
    EXPECT_EQ(MainForm->MultiStruct.ObjectsCopied, 1);
    EXPECT_TRUE(MainForm->P1->Enabled());
    // Counted after the copy, so the difference of one measures the paste alone.
    const int steps = UndoSteps();

    MainForm->P1Click(MainForm);
    std::vector<Object*> children = ChildrenOf(page);
    ASSERT_EQ(children.size(), 4u);
    // Copies are appended behind the originals in the order of the selection, so with two
    // originals they sit at indexes 2 and 3.
    Object* ca = children[2];
    Object* cb = children[3];
    EXPECT_NE(ca->Handle, a->Handle);
    EXPECT_EQ(ca->ItemType, otLabel);
    EXPECT_EQ(ca->Left, 10);
    EXPECT_EQ(ca->Top, 20);
    EXPECT_EQ(cb->ItemType, otKeystoke);
    // The original is 50 wide and starts 20 before the right edge, so it reaches 30 beyond it. The
    // copy is moved left by those 30 and ends exactly at the edge; its top stays as it was.
    EXPECT_EQ(cb->Left, ScreenWidth - 50);
    EXPECT_EQ(cb->Top, 40);
    // The copies are the group selection.
    EXPECT_EQ(ca->MultiSelected, 1);
    EXPECT_EQ(cb->MultiSelected, 1);
    EXPECT_EQ(a->MultiSelected, 0);
    EXPECT_EQ(b->MultiSelected, 0);
    EXPECT_EQ(MainForm->MultiStruct.GroupMode, 1);
    EXPECT_EQ(MainForm->MultiStruct.HasSelection, 1);
    // A group has no single current object, so the pointer is null although HasSelection is 1. The
    // page window's hit state is cleared along with it.
    EXPECT_EQ(MainForm->CurrentObject, nullptr);
    EXPECT_EQ(page->PageWindow->HitObject, 0);
    EXPECT_EQ(page->PageWindow->Mouse->HitCode, htNone);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(NewestCode(), DoAddObjects);

    // Both handles are read before the undo, since the copies are gone afterwards.
    const uint32_t ha = ca->Handle, hb = cb->Handle;
    MainForm->U1Click(MainForm);
    EXPECT_EQ(page->ItemCount, 2);
    EXPECT_EQ(Project()->FindObjectByHandle(ha), nullptr);
    EXPECT_EQ(Project()->FindObjectByHandle(hb), nullptr);
}

TEST_F(ObjectCommands, PasteOnAnotherPageKeepsTheCoordinates) {
    Object* a = Place(page, ScreenWidth - 20, 30, 40, 30);
    Select(a);
    // GroupMode 0 with LastSelected set is the state of a single selection, and the copy then
    // takes just that object.
    MainForm->MultiStruct.GroupMode = 0;
    MainForm->MultiStruct.LastSelected = a;
    MainForm->C2Click(MainForm);
    MainForm->MMNewFormClick(MainForm);
    Object* other = LastChildOfType(device, otForm);
    ASSERT_NE(other, page);
    Select(other);
    MainForm->P1Click(MainForm);
    ASSERT_EQ(other->ItemCount, 1);
    // The label is 40 wide and starts 20 before the edge, so it hangs over by 20. On another page
    // it keeps that position, unlike a paste on the page it came from.
    EXPECT_EQ(other->FirstItem->Left, ScreenWidth - 20);
    EXPECT_EQ(other->FirstItem->Top, 30);
    EXPECT_EQ(page->ItemCount, 1);
}

// The paste works through the copied objects in order and stops at the first one that no longer
// exists, keeping what it has pasted up to then.
TEST_F(ObjectCommands, ACopiedObjectDeletedBeforeThePasteEndsItThere) {
    Object* a = Place(page, 10, 20, 40, 30);
    Object* b = Place(page, 60, 20, 40, 30);
    Object* c = Place(page, 110, 20, 40, 30);
    Select(page);
    SelectGroup({a, b, c});
    MainForm->CopyObjects();
    ASSERT_EQ(MainForm->MultiStruct.CopiedCount, 3);
    // b alone is deleted through the object list.
    SelectGroup({b});
    Select(b);
    dialogs.AnswerMessageBox(IDYES);
    MainForm->E3Click(MainForm);
    ASSERT_EQ(page->ItemCount, 2);
    // Deleting a single object leaves the copy in force, even when that object is one of those
    // copied.
    EXPECT_EQ(MainForm->MultiStruct.ObjectsCopied, 1);
    const int steps = UndoSteps();

    Select(page);
    MainForm->P1Click(MainForm);
    // The list is a, b, c. The copy of a is made, b is not found, and c is never reached, so two
    // objects become three and not four.
    ASSERT_EQ(page->ItemCount, 3);
    EXPECT_EQ(ChildrenOf(page)[2]->Left, 10);
    EXPECT_EQ(UndoSteps(), steps + 1);
    MainForm->U1Click(MainForm);
    EXPECT_EQ(page->ItemCount, 2);
}

// Checks that the paste goes deeper than the page's direct children: the buttons inside the fixed
// device have to come along, all under one undo step.
TEST_F(ObjectCommands, APastedPageBringsItsObjectsAndAFixedDevicesKeysInOneStep) {
    Object* label = Place(page, 10, 20, 40, 30);
    auto* fixed = new FixedDeviceObjectBaseClassV0100();
    ASSERT_TRUE(page->AddItem(fixed));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fixed->AddItem(new ButtonObjectBaseClassV0100()));
    Select(page);
    MainForm->N4Click(MainForm);
    EXPECT_EQ(MainForm->PageCopied, 1);
    // The page is remembered by its handle, so the source has to exist still when it is pasted.
    // Deleting a copied page therefore clears PageCopied, as a later test shows.
    EXPECT_EQ(MainForm->CopiedPageHandle, page->Handle);
    EXPECT_TRUE(MainForm->N17->Enabled());
    const int pages = device->ItemCount;
    const int objects = CountObjects(Project());
    const int steps = UndoSteps();

    MainForm->N17Click(MainForm);
    ASSERT_EQ(device->ItemCount, pages + 1);
    Object* copy = LastChildOfType(device, otForm);
    ASSERT_NE(copy, page);
    std::vector<Object*> children = ChildrenOf(copy);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->ItemType, otLabel);
    EXPECT_EQ(children[0]->Left, label->Left);
    EXPECT_EQ(children[1]->ItemType, otFixedDevice);
    EXPECT_EQ(children[1]->ItemCount, 3);
    // Six new objects: the page, the label, the fixed device and its three buttons.
    EXPECT_EQ(CountObjects(Project()), objects + 6);
    EXPECT_EQ(device->ActiveItem, copy);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(NewestCode(), DoAddPage);

    const uint32_t handle = copy->Handle;
    MainForm->U1Click(MainForm);
    EXPECT_EQ(Project()->FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(CountObjects(Project()), objects);
    EXPECT_EQ(device->ItemCount, pages);
}

// ---------------------------------------------------------------------------
// Delete

TEST_F(ObjectCommands, AGroupDeleteEndsTheCopyListAndTakesTheLinksToItsObjects) {
    Object* a = Place(page, 10, 20, 40, 30);
    Object* b = Place(page, 60, 20, 40, 30);
    MainForm->MMNewFormClick(MainForm);
    Object* other = LastChildOfType(device, otForm);
    Object* key = Place<KeystokeObjectBaseClassV0100>(other, 10, 20, 40, 30);
    // The linking key lies on another page, so it survives the delete and its list can be examined
    // afterwards. The entry count of 1 is asserted first, so that the later 0 means a removal.
    ASSERT_TRUE(key->InsertLinkEntry(a, 0));
    ASSERT_EQ(key->BatchCode->Count, 1);

    Select(page);
    SelectGroup({a, b});
    MainForm->C2Click(MainForm);
    ASSERT_TRUE(MainForm->P1->Enabled());
    const uint32_t ha = a->Handle, hb = b->Handle;
    dialogs.AnswerMessageBox(IDYES);
    MainForm->E3Click(MainForm);
    // There is one question for the whole group, not one for each object.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("确实要删除对象吗?"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    EXPECT_EQ(page->ItemCount, 0);
    EXPECT_EQ(NodesWithHandle(MainForm->TreeView1, ha), 0);
    EXPECT_EQ(NodesWithHandle(MainForm->TreeView1, hb), 0);
    // A group delete ends the copy and disables the paste command, in contrast to the delete of a
    // single object, which keeps both.
    EXPECT_EQ(MainForm->MultiStruct.ObjectsCopied, 0);
    EXPECT_FALSE(MainForm->P1->Enabled());
    EXPECT_EQ(key->BatchCode->Count, 0);
    EXPECT_EQ(NewestCode(), DoDeleteObjects);

    MainForm->U1Click(MainForm);
    EXPECT_EQ(page->ItemCount, 2);
    EXPECT_NE(Project()->FindObjectByHandle(ha), nullptr);
    EXPECT_NE(Project()->FindObjectByHandle(hb), nullptr);
    // The undo also has to repair an object that was never deleted: the entry in the key's list on
    // the other page returns together with its target.
    EXPECT_EQ(key->BatchCode->Count, 1);
}

TEST_F(ObjectCommands, DeletingAPageClearsTheSwitchesToItAndUndoBringsThemBack) {
    MainForm->MMNewFormClick(MainForm);
    Object* other = LastChildOfType(device, otForm);
    Object* key = Place<KeystokeObjectBaseClassV0100>(page, 10, 20, 40, 30);
    // The switch stores the page's handle and not a pointer. It can therefore be restored by
    // number once the undo has brought the page back under the same handle.
    key->PageSwitch = other->Handle;
    Select(other);
    ASSERT_NE(other->PageWindow, nullptr);
    MainForm->N4Click(MainForm);
    EXPECT_EQ(MainForm->PageCopied, 1);
    const uint32_t handle = other->Handle;
    dialogs.AnswerMessageBox(IDYES);
    MainForm->N18Click(MainForm);
    EXPECT_EQ(Project()->FindObjectByHandle(handle), nullptr);
    // A page has nodes in both trees, and the delete has to remove it from each.
    EXPECT_EQ(NodesWithHandle(MainForm->TreeView1, handle), 0);
    EXPECT_EQ(NodesWithHandle(MainForm->TreeView2, handle), 0);
    EXPECT_EQ(key->PageSwitch, 0u);
    EXPECT_EQ(MainForm->PageCopied, 0);
    // The page before it is selected.
    EXPECT_EQ(Project()->CurrentItem, page);

    MainForm->U1Click(MainForm);
    EXPECT_NE(Project()->FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(key->PageSwitch, handle);
}

// The object to delete comes from the object list, while the copy refers to another object. The
// two must not be mixed up.
TEST_F(ObjectCommands, OneSelectedObjectDeletesTheObjectListSelectionAndKeepsTheCopy) {
    Object* a = Place(page, 10, 20, 40, 30);
    Object* b = Place(page, 60, 20, 40, 30);
    Select(b);
    MainForm->MultiStruct.GroupMode = 0;
    MainForm->MultiStruct.LastSelected = b;
    MainForm->C2Click(MainForm);
    // a alone selected, and its node.
    SelectGroup({a});
    Select(a);
    const uint32_t ha = a->Handle;
    dialogs.AnswerMessageBox(IDYES);
    MainForm->E3Click(MainForm);
    EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(Project()->FindObjectByHandle(ha), nullptr);
    ASSERT_EQ(page->ItemCount, 1);
    // With a gone, its remaining sibling becomes the current item, so the selection does not stay
    // on a deleted object.
    EXPECT_EQ(Project()->CurrentItem, b);
    // What was copied is still what a paste gives.
    EXPECT_EQ(MainForm->MultiStruct.ObjectsCopied, 1);
    MainForm->P1Click(MainForm);
    ASSERT_EQ(page->ItemCount, 2);
    // 60 is the left edge of b. Had the delete of a replaced the copy list, the paste would not
    // have given this object.
    EXPECT_EQ(ChildrenOf(page)[1]->Left, 60);
}

TEST_F(ObjectCommands, DeletedObjectsAreForgottenByTheWindows) {
    Object* full = Place(page, 0, 0, ScreenWidth, ScreenHeight);
    Object* a = Place(page, 10, 20, 40, 30);
    Object* b = Place(page, 60, 20, 40, 30);
    TSubForm* window = page->PageWindow;
    ASSERT_NE(window, nullptr);
    // The windows hold plain pointers to objects. Each one is set by hand to an object that is
    // about to go; any that the delete did not reset would point to an object no longer on the
    // page.
    window->FullPageLabel = full;
    window->PopupObject = a;
    MainForm->MultiStruct.LastSelected = b;
    MainForm->CurrentObject = b;
    Select(page);
    SelectGroup({full, a, b});
    dialogs.AnswerMessageBox(IDYES);
    MainForm->E3Click(MainForm);
    ASSERT_EQ(page->ItemCount, 0);
    EXPECT_EQ(window->FullPageLabel, nullptr);
    EXPECT_EQ(window->PopupObject, nullptr);
    EXPECT_EQ(MainForm->MultiStruct.LastSelected, nullptr);
    EXPECT_EQ(MainForm->CurrentObject, nullptr);
    // Undo and redo take them away again the same way.
    MainForm->U1Click(MainForm);
    ASSERT_EQ(page->ItemCount, 3);
    window->FullPageLabel = page->FirstItem;
    // The first delete has cleared these pointers, so they are set again, now to restored objects:
    // FirstItem and the child after it. Only then does the redo have something to clear.
    MainForm->MultiStruct.LastSelected = page->FirstItem->NextItem;
    MainForm->O1Click(MainForm);
    EXPECT_EQ(window->FullPageLabel, nullptr);
    EXPECT_EQ(MainForm->MultiStruct.LastSelected, nullptr);
}

TEST_F(ObjectCommands, ADeleteAnsweredNoChangesNothing) {
    Object* a = Place(page, 10, 20, 40, 30);
    Object* b = Place(page, 60, 20, 40, 30);
    Object* c = Place(page, 110, 20, 40, 30);
    Select(c);
    MainForm->MultiStruct.GroupMode = 0;
    MainForm->MultiStruct.LastSelected = c;
    MainForm->C2Click(MainForm);
    // Taken after the copy and before the question, so an equal count afterwards means that the
    // refused delete recorded nothing.
    const int steps = UndoSteps();
    Select(page);
    SelectGroup({a, b});
    dialogs.AnswerMessageBox(IDNO);
    MainForm->E3Click(MainForm);
    EXPECT_EQ(page->ItemCount, 3);
    EXPECT_EQ(UndoSteps(), steps);
    // The paste still gives the copied object, not the group asked about.
    MainForm->P1Click(MainForm);
    ASSERT_EQ(page->ItemCount, 4);
    // 110 is the left edge of c. Had the question already put a and b on the copy list, the page
    // would now hold five objects instead of four.
    EXPECT_EQ(ChildrenOf(page)[3]->Left, 110);
}

TEST_F(ObjectCommands, TheSystemPageAndTheProjectAreNotDeleted) {
    // The cast gives both entries the type Object*, because a braced list in a range-based for
    // needs one common type.
    for (Object* o : {SystemPage(), static_cast<Object*>(Project())}) {
        Select(o);
        MainForm->DeleteTreeObject();
        EXPECT_NE(Project()->FindObjectByHandle(o->Handle), nullptr);
    }
    // The refusal comes before the question, so no answer is prepared for these deletes.
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(ObjectCommands, ADeviceWithMoreThan328ObjectsDeletesWholeAndComesBack) {
    // Six pages of 60 labels: 368 objects with the device and its keys.
    for (int p = 0; p < 5; ++p)
        ASSERT_TRUE(device->AddItem(new FormObjectBaseClassV0100()));
    // Only pages are filled. The device's children also include the system page, which is skipped
    // and keeps its 13 keys.
    for (Object* c : ChildrenOf(device)) {
        if (c->ItemType != otForm)
            continue;
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(c->AddItem(new LabelObjectBaseClassV0100()));
    }
    DeletionList list;
    MainForm->CollectSubtreeHandles(device, list);
    // The terms are the device, its system page, the 13 keys, the six pages and 6 x 60 labels,
    // together 381. The project has to shrink by the same number, which shows that no part of the
    // subtree is left behind.
    EXPECT_EQ(list.size(), 1u + 1u + 13u + 6u + 360u);
    const int objects = CountObjects(Project());
    const uint32_t handle = device->Handle;
    Select(device);
    dialogs.AnswerMessageBox(IDYES);
    MainForm->E3Click(MainForm);
    EXPECT_EQ(Project()->FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(CountObjects(Project()), objects - 381);
    EXPECT_EQ(NewestCode(), DoDeleteObjects);
    MainForm->U1Click(MainForm);
    // One undo has to restore all 381 objects, so neither the delete nor its record may be cut
    // short by the size of the subtree.
    EXPECT_EQ(CountObjects(Project()), objects);
}

TEST_F(ObjectCommands, DeletingAnIconImageTakesItsPictureFromTheObjects) {
    auto* icon = new IconImageObjectBaseClassV0100();
    ASSERT_TRUE(MainForm->IconLibrary->AddItem(icon));
    icon->Picture = new KQBitmap(8, 8, Gdiplus::PixelFormat32bppARGB);
    // AddItem is called directly here, without the add command, so the node that is selected later
    // has to be inserted by hand.
    Project()->InsertTreeNodes(icon);
    Object* key = Place<KeystokeObjectBaseClassV0100>(page, 10, 20, 40, 30);
    key->IconHandle = icon->Handle;
    // The key shares the image's bitmap pointer and does not own a copy. A delete has to clear the
    // pointer as well as the handle, or the key would still refer to the picture of a deleted
    // image.
    key->IconPicture = icon->Picture;
    Project()->CurrentItem = MainForm->IconLibrary;
    Project()->RefreshView();
    Select(icon);
    const uint32_t handle = icon->Handle;
    dialogs.AnswerMessageBox(IDYES);
    MainForm->E3Click(MainForm);
    EXPECT_EQ(Project()->FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(key->IconHandle, 0u);
    EXPECT_EQ(key->IconPicture, nullptr);
}

TEST_F(ObjectCommands, UndoOfAnIconImageDeleteBringsBackEveryLinkToIt) {
    auto* icon = new IconImageObjectBaseClassV0100();
    ASSERT_TRUE(MainForm->IconLibrary->AddItem(icon));
    icon->Picture = new KQBitmap(8, 8, Gdiplus::PixelFormat32bppARGB);
    Project()->InsertTreeNodes(icon);
    // The second image is the control: links to it have to stay the same through delete, undo and
    // redo.
    auto* other = new IconImageObjectBaseClassV0100();
    ASSERT_TRUE(MainForm->IconLibrary->AddItem(other));
    other->Picture = new KQBitmap(8, 8, Gdiplus::PixelFormat32bppARGB);
    Project()->InsertTreeNodes(other);
    const uint32_t handle = icon->Handle;
    Object* key = Place<KeystokeObjectBaseClassV0100>(page, 10, 20, 40, 30);
    Object* both = Place<KeystokeObjectBaseClassV0100>(page, 60, 20, 40, 30);
    // The three keys cover the combinations: the image as normal icon only, in both places, and as
    // pressed icon only beside a different normal icon. Restoring a link in the wrong place would
    // show in at least one of them.
    Object* pressedOnly = Place<KeystokeObjectBaseClassV0100>(page, 110, 20, 40, 30);
    key->IconHandle = handle;
    key->IconPicture = icon->Picture;
    both->IconHandle = handle;
    both->IconPicture = icon->Picture;
    both->PressedIconHandle = handle;
    both->PressedIconPicture = icon->Picture;
    pressedOnly->IconHandle = other->Handle;
    pressedOnly->IconPicture = other->Picture;
    pressedOnly->PressedIconHandle = handle;
    pressedOnly->PressedIconPicture = icon->Picture;
    Project()->CurrentItem = MainForm->IconLibrary;
    Project()->RefreshView();
    Select(icon);
    dialogs.AnswerMessageBox(IDYES);
    MainForm->E3Click(MainForm);
    ASSERT_EQ(Project()->FindObjectByHandle(handle), nullptr);

    MainForm->U1Click(MainForm);
    // The image is fetched again by handle, because the pointer from before the delete must not be
    // used. Its picture is then the reference for the restored links.
    auto* restored =
        dynamic_cast<IconImageObjectBaseClassV0100*>(Project()->FindObjectByHandle(handle));
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->Picture, nullptr);
    struct Link {
        Object* object;
        uint32_t icon, pressed;
    };
    const Link afterUndo[] = {
        {key, handle, 0}, {both, handle, handle}, {pressedOnly, other->Handle, handle}};
    for (const Link& l : afterUndo) {
        SCOPED_TRACE(l.object->ItemName.c_str());
        EXPECT_EQ(l.object->IconHandle, l.icon);
        EXPECT_EQ(l.object->PressedIconHandle, l.pressed);
        // A link is whole only when handle and pointer agree. For pressedOnly the normal icon must
        // be the other image's picture, while the pressed one must be the picture of the restored
        // image.
        EXPECT_EQ(l.object->IconPicture,
                  l.icon == handle ? restored->Picture : (l.icon == 0 ? nullptr : other->Picture));
        EXPECT_EQ(l.object->PressedIconPicture, l.pressed == handle ? restored->Picture : nullptr);
    }

    MainForm->O1Click(MainForm);
    EXPECT_EQ(Project()->FindObjectByHandle(handle), nullptr);
    // The redo works on links that the undo rebuilt, so it has to find and clear them just as the
    // first delete did.
    for (Object* o : {key, both, pressedOnly}) {
        EXPECT_NE(o->IconHandle, handle);
        EXPECT_NE(o->PressedIconHandle, handle);
        EXPECT_EQ(o->PressedIconPicture, nullptr);
    }
    EXPECT_EQ(key->IconPicture, nullptr);
    EXPECT_EQ(pressedOnly->IconHandle, other->Handle);
    EXPECT_EQ(pressedOnly->IconPicture, other->Picture);
}

// ---------------------------------------------------------------------------
// Select all

TEST_F(ObjectCommands, SelectAllSelectsEveryObjectButAFullPageLabelAtEveryZoom) {
    for (Object* target : {page, SystemPage()}) {
        // Placed at the origin with the full screen size, this label covers the page. It is the
        // one object that select all has to leave out.
        Object* full = Place(target, 0, 0, ScreenWidth, ScreenHeight);
        Object* a = Place(target, 10, 20, 40, 30);
        Object* b = Place<KeystokeObjectBaseClassV0100>(target, 200, 150, 40, 30);
        Object* c = Place(target, 100, 60, 40, 30);
        // The same positions are tried at several zoom choices, so neither the selection nor the
        // choice of the anchor may depend on the scale.
        for (int zoom : {0, 2, 3}) {
            SCOPED_TRACE(std::string(target == page ? "page" : "system page") + " zoom " +
                         std::to_string(zoom));
            user::Choose(MainForm->ComboBox2, zoom);
            // The object list shows one of the objects, as after a click on it.
            Select(c);
            MainForm->A2Click(MainForm);
            EXPECT_EQ(full->MultiSelected, 0);
            EXPECT_EQ(a->MultiSelected, 1);
            EXPECT_EQ(b->MultiSelected, 1);
            EXPECT_EQ(c->MultiSelected, 1);
            EXPECT_EQ(MainForm->MultiStruct.GroupMode, 1);
            EXPECT_EQ(MainForm->MultiStruct.HasSelection, 1);
            // The reference is the member nearest to the band's end at the bottom right.
            EXPECT_EQ(b->SelectionAnchor, 1);
            EXPECT_EQ(a->SelectionAnchor, 0);
            EXPECT_EQ(c->SelectionAnchor, 0);
            EXPECT_TRUE(MainForm->IsCommandEnabled(9));
        }
        for (Object* o : {full, a, b, c})
            target->DeleteItem(o);
    }
}

// With one object, select all must not end in a group of one: GroupMode stays 0 and CurrentObject
// is set, whereas a group leaves it null.
TEST_F(ObjectCommands, SelectAllOfOneObjectIsTheSingleSelection) {
    Object* a = Place(page, 10, 20, 40, 30);
    Select(page);
    MainForm->A2Click(MainForm);
    // Activated as a click on it does.
    EXPECT_EQ(a->Active, 1);
    EXPECT_TRUE(Object::IsSelectedPanelObject(a));
    EXPECT_EQ(MainForm->MultiStruct.GroupMode, 0);
    EXPECT_EQ(MainForm->MultiStruct.HasSelection, 1);
    EXPECT_EQ(MainForm->CurrentObject, a);
    EXPECT_EQ(Project()->CurrentItem, a);
}

// ---------------------------------------------------------------------------
// The page window's popup

TEST_F(ObjectCommands, ThePageWindowsPopupCopiesPastesAndDeletes) {
    Object* a = Place(page, 10, 20, 40, 30);
    Object* b = Place(page, 60, 20, 40, 30);
    Select(page);
    SelectGroup({a, b});
    TSubForm* window = page->PageWindow;
    ASSERT_NE(window, nullptr);
    // The popup belongs to the page window, but its handlers work on the main form's copy state,
    // as the count of 2 shows.
    window->N1Click(window);
    EXPECT_EQ(MainForm->MultiStruct.CopiedCount, 2);
    EXPECT_TRUE(window->N2->Enabled());
    window->N2Click(window);
    EXPECT_EQ(page->ItemCount, 4);
    dialogs.AnswerMessageBox(IDYES);
    window->N3Click(window);
    // The paste leaves its copies as the group selection, so this delete takes those two and not
    // the originals: 4 - 2 = 2. As a group delete it also ends the copy.
    EXPECT_EQ(page->ItemCount, 2);
    EXPECT_EQ(window->Mouse->Rect.Left, -2000);
    EXPECT_EQ(MainForm->MultiStruct.ObjectsCopied, 0);
}
