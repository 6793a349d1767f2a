/*
 * Checks the designer's undo and redo: a ring of records in the project, each with a code for its
 * kind of change and a chain of nodes. A change opens a record in DoTemp, adds nodes while the old
 * state still exists, and commits it to the ring; Undo and Redo then replay the nodes on the live
 * objects. Nodes refer to objects by handle, so a replay has to find or re-create them and also
 * restore links, tree nodes, the active page and the current item. The tests go through the record
 * kinds in turn, then check who owns the snapshots and how open pages are redrawn.
 */
#include "BatchCode.h"
#include "KQBitmap.h"
#include "ModelFixture.h"
#include "ObjectFactory.h"
#include "Subwin.h"

#include "Classes.h"
#include "Dialogs.h"
#include "StdCtrls.h"

#include <cstring>

namespace {

using Names = std::vector<std::string>;
using Object = AllProjectObjectBaseClassV0100;

// A key that answers the shared and visible properties, for property records.
class ProtocolKey : public KeystokeObjectBaseClassV0100 {
public:
    // Turns the title into a property number and passes it on; the result says whether the value
    // was taken, which decides later whether a record is committed.
    bool SetPropertiy(AnsiString title, AnsiString value) override {
        return SetCommonOrVisible(static_cast<uint16_t>(GetPropertiyType(title)), value);
    }
    // Fills the project's shared edit record in place, which Apply then reads as
    // Project()->EditData; the returned struct is a copy. ValueText is replaced only if the
    // property can be shown, otherwise it stays as it was.
    PropertiyEditDataStruct EditTypeSelect(AnsiString title) override {
        PropertiyEditDataStruct& record = ProjectEditData();
        record.PropertyId = static_cast<uint16_t>(GetPropertiyType(title));
        record.Title = title;
        EditCommonOrVisible(record.PropertyId, record);
        AnsiString value;
        if (ShowCommonOrVisible(record.PropertyId, value))
            record.ValueText = value;
        return record;
    }
};

// A page that counts its refreshes.
class CountingPage : public FormObjectBaseClassV0100 {
public:
    // Draws nothing and leaves NeedRedraw alone, so tests can still read the mark after a redraw.
    bool RefreshView() override {
        ++refreshes;
        return true;
    }
    int refreshes = 0;
};

// Compares the last ten characters, for example "[00000005]" for handle 5, so a node is still
// found after its object was renamed. The length is tested first because the subtraction would
// wrap around for a shorter text.
bool CarriesHandle(const AnsiString& text, uint32_t handle) {
    const std::string tail = "[" + HandleText(handle).str() + "]";
    return text.str().size() >= tail.size() &&
           text.str().compare(text.str().size() - tail.size(), tail.size(), tail) == 0;
}

// Counting instead of merely finding also shows a node that a replay inserted twice.
int CountNodes(TTreeView* tree, uint32_t handle) {
    int n = 0;
    for (int i = 0; i < tree->Items()->Count(); ++i)
        if (CarriesHandle(tree->Items()->Item(i)->Text(), handle))
            ++n;
    return n;
}

// First match in item order, or null. Tests that use the result directly rely on the node being
// there.
TTreeNode* NodeOf(TTreeView* tree, uint32_t handle) {
    for (int i = 0; i < tree->Items()->Count(); ++i)
        if (CarriesHandle(tree->Items()->Item(i)->Text(), handle))
            return tree->Items()->Item(i);
    return nullptr;
}

// Empty without a selection, which cannot equal an object's node text, as that ends in a handle.
std::string SelectedText(TTreeView* tree) {
    return tree->Selected() != nullptr ? tree->Selected()->Text().str() : std::string();
}

// Direct children only; a null node gives an empty list through the loop condition.
std::vector<std::string> ChildNodeTexts(TTreeNode* node) {
    std::vector<std::string> texts;
    for (int i = 0; node != nullptr && i < node->Count(); ++i)
        texts.push_back(node->Item(i)->Text().str());
    return texts;
}

// The names of the container's children in the order of their nodes in the tree.
Names NodeNamesOf(TTreeView* tree, const AllProjectObjectBaseClassV0100* container) {
    // The outer loop runs over the nodes, so the result has their order and not that of the child
    // list. A child without a node is missing from it, and one with two nodes appears twice.
    Names names;
    for (int i = 0; i < tree->Items()->Count(); ++i)
        for (AllProjectObjectBaseClassV0100* c = container->FirstItem; c != nullptr;
             c = c->NextItem)
            if (CarriesHandle(tree->Items()->Item(i)->Text(), c->Handle))
                names.push_back(c->ItemName.str());
    return names;
}

// Base for the tests below: one device with two pages, two keys on the first and one on the
// second. Many tests write the handles 2 to 7 as plain numbers, so the order of adding in SetUp
// must stay as it is.
class UndoTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        device = Add(Project(), otDevice); // 2
        page1 = Add(device, otForm);       // 3
        page2 = Add(device, otForm);       // 4
        key1 = Add(page1, otKeystoke);     // 5
        key2 = Add(page1, otKeystoke);     // 6
        key3 = Add(page2, otKeystoke);     // 7
        // Guards those literal handles: if the numbering shifts, the setup fails here instead of
        // in a later comparison.
        ASSERT_EQ(key3->Handle, 7u);
        Project()->RefreshView(); // builds both tree views
    }

    TTreeView* objectTree() const { return MainForm->TreeView1; }

    // The editing window of a page, as the page opens it; `closedWindows` counts the
    // closings (also those when the project goes at the end of the test).
    TSubForm* OpenWindow(Object* page) {
        // The handler below captures this pointer by value, so it counts without going through the
        // fixture object.
        int* closed = &closedWindows;
        auto* window = new TSubForm(Application);
        // Page and window point at each other: the page holds the window, and the window holds the
        // address of the page's pointer. A later test checks that address to see that no
        // snapshot's field took its place.
        window->PageWindowRef = &page->PageWindow;
        // Valid only for page objects, so callers must not pass a key or a device.
        window->ShownPage = static_cast<FormObjectBaseClassV0100*>(page);
        page->PageWindow = window;
        // The window's own handler is kept and called after the count; replacing it outright would
        // lose what a real closing does.
        TCloseEvent close = window->OnClose;
        window->OnClose = [close, closed](TObject* sender, TCloseAction& action) {
            ++*closed;
            close(sender, action);
        };
        return window;
    }

    // A new object with its tree nodes, as the commands add it: the container is current
    // (a page's device active in the project) and its nodes are selected.
    Object* AddNew(Object* container, uint16_t type) {
        // AddNewObject adds to the current item, so this has to be set before the call.
        Project()->CurrentItem = container;
        if (type == otForm)
            Project()->ActivationItem(container);
        // The place of a new node depends on the selection in each tree, so both are set before
        // the object is added.
        Project()->SelectTreeNode(container->Handle, 0);
        Project()->SelectTreeNode(container->Handle, 1);
        return Project()->AddNewObject(nullptr, static_cast<uint8_t>(type), aoAddTreeNodes, 0,
                                       nullptr);
    }
    TTreeView* projectTree() const { return MainForm->TreeView2; }

    static void AddEntry(Object* object, uint8_t kind, const AnsiString& text, const char* name) {
        // Writes the slot at Count and then advances it: the fourth call on an empty list fills
        // Entries[3] and leaves Count at 4.
        ZR_BatchCodeSingleV0100& entry = object->BatchCode->Entries[object->BatchCode->Count++];
        entry.Kind = kind;
        entry.Text = text;
        // Kept equal to the text's length, which the tests compare again after an undo.
        entry.Length = static_cast<uint16_t>(text.Length());
        entry.SetName(name);
    }
    static void AddLink(Object* object, Object* target, const char* name) {
        // The link text names the target's container first and then the target: for key2 on page1
        // these are 3 and 6.
        AddEntry(object, bcLink, MakeLinkText(target->ParentHandle, target->Handle), name);
    }
    static Names EntryNames(const Object* object) {
        Names names;
        for (int i = 0; i < object->BatchCode->Count; ++i)
            names.push_back(object->BatchCode->Entries[i].NameText().str());
        return names;
    }

    // What the delete command does for one object: snapshot, clear the references,
    // delete the nodes and the object.
    void DeleteRecorded(Object* object) {
        // The snapshot comes first, while the object, the page switches and the links to it are
        // still in place; the undo tests expect these to return.
        Project()->AddDoBefore(object);
        Project()->ClearPageSwitchLinks(object->Handle);
        Object::DeleteBatchCodeLinks(Project(), object->Handle);
        // Containers have a node in the project tree as well, so for them the second argument is
        // true.
        Project()->DeleteTreeNodes(object->Handle, object->IsContainer != 0);
        // The object is gone after this call; tests go on with its handle and not with the
        // pointer.
        ASSERT_TRUE(object->ParentItem->DeleteItem(object));
    }

    int closedWindows = 0;
    Object* device = nullptr;
    Object* page1 = nullptr;
    Object* page2 = nullptr;
    Object* key1 = nullptr;
    Object* key2 = nullptr;
    Object* key3 = nullptr;
};

// ---------------------------------------------------------------------------------------
// The ring

class RingTest : public UndoTest {
protected:
    // One move record: key1's Left from `from` to `from` + 1.
    void CommitStep(int16_t from) {
        Project()->BeginDoRecord(DoMoveSize);
        // The old bounds come first, then the new ones, each as top, left, height, width.
        Project()->AddDoBounds(key1, key1->Top, from, key1->Height, key1->Width, key1->Top,
                               static_cast<int16_t>(from + 1), key1->Height, key1->Width);
        // Recording does not move the key, so the new value is set here. The record holds fixed
        // positions: CommitStep(100) undoes to 100 whatever Left was before.
        key1->Left = static_cast<int16_t>(from + 1);
        Project()->CommitDoRecord();
    }
};

// With nothing recorded, Undo and Redo must return false instead of replaying an unused slot.
TEST_F(RingTest, NewProjectHasAnEmptyRing) {
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_FALSE(Project()->CanRedo());
    EXPECT_FALSE(Project()->Undo());
    EXPECT_FALSE(Project()->Redo());
    EXPECT_EQ(Project()->DoBuffer.Count, 0);
    EXPECT_EQ(Project()->DoTemp.Head.InUse, 0);
}

TEST_F(RingTest, FortyCommitsLeaveThirtyOneSteps) {
    key1->Left = 0;
    for (int16_t i = 0; i < 40; ++i)
        CommitStep(i);
    // The ring has 32 slots but offers at most 31 steps, so 40 commits lose the oldest nine.
    EXPECT_EQ(Project()->DoBuffer.Count, 31);
    // Top is the slot of the latest record, 39 % 32 = 7, and Next the one after it, 8.
    EXPECT_EQ(Project()->DoBuffer.Top, 39 % 32);
    EXPECT_EQ(Project()->DoBuffer.Next, 40 % 32);
    for (int i = 0; i < 31; ++i)
        ASSERT_TRUE(Project()->Undo()) << i;
    // Step i goes from i to i + 1. The oldest step left is number 9, so undoing it gives Left = 9.
    EXPECT_EQ(key1->Left, 40 - 31);
    EXPECT_FALSE(Project()->Undo()); // the 32nd does nothing
    EXPECT_EQ(key1->Left, 9);
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_TRUE(Project()->CanRedo());
    for (int i = 0; i < 31; ++i)
        ASSERT_TRUE(Project()->Redo()) << i;
    EXPECT_EQ(key1->Left, 40);
    EXPECT_FALSE(Project()->Redo());
}

TEST_F(RingTest, CommitAfterTwoUndosDropsTheRedoableRecords) {
    key1->Left = 0;
    for (int16_t i = 0; i < 5; ++i)
        CommitStep(i);
    ASSERT_TRUE(Project()->Undo());
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(key1->Left, 3);
    EXPECT_TRUE(Project()->CanRedo());
    // Takes the place of the two undone records, steps 3 and 4, so Count falls from 5 to 3 and
    // rises to 4, and nothing can be redone.
    CommitStep(100);
    EXPECT_EQ(Project()->DoBuffer.Count, 4); // 5 - 2 + 1
    EXPECT_FALSE(Project()->CanRedo());
    EXPECT_FALSE(Project()->Redo());
    EXPECT_EQ(key1->Left, 101);
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(key1->Left, 100);
    ASSERT_TRUE(Project()->Undo());
    // The record below the new one is step 2, from 2 to 3. Its undo writes the stored 2, no matter
    // that Left was 100.
    EXPECT_EQ(key1->Left, 2); // the record before the two undone ones
}

TEST_F(RingTest, AnEmptyRecordIsCommittedAsWell) {
    // No node is added between begin and commit; the record still takes a step, and its replay
    // succeeds with nothing to do.
    Project()->BeginDoRecord(DoChangeObjects);
    Project()->CommitDoRecord();
    EXPECT_TRUE(Project()->CanUndo());
    EXPECT_TRUE(Project()->Undo());
    EXPECT_TRUE(Project()->Redo());
}

TEST_F(RingTest, PendingRecordIsDroppedByTheNextBegin) {
    Project()->BeginDoRecord(DoDeleteObjects);
    Project()->AddDoBefore(page1);
    Project()->AddDoBefore(key1);
    Project()->AddDoBounds(key1, 1, 2, 3, 4, 5, 6, 7, 8);
    // Makes sure that there is a chain behind the head node, so that the next begin has more than
    // one node to drop.
    ASSERT_NE(Project()->DoTemp.Head.Next, nullptr);
    PropertiyEditDataStruct edit;
    // A font property makes BeginPropertyDoRecord keep a font of its own, which the begin after it
    // must release too.
    edit.PropertyId = ptFont;
    Project()->BeginPropertyDoRecord(edit, key1); // keeps a font copy
    EXPECT_NE(Project()->DoTemp.OldFont, nullptr);
    EXPECT_EQ(Project()->DoTemp.Head.InUse, 0);
    EXPECT_EQ(Project()->DoTemp.Head.Next, nullptr);
    Project()->BeginDoRecord(DoMoveSize);
    EXPECT_EQ(Project()->DoTemp.OldFont, nullptr);
    // Property numbers and the codes from 60000 on share this field, so a begin must overwrite it,
    // or the old property number would decide how the record is replayed.
    EXPECT_EQ(Project()->DoTemp.EditBefore.PropertyId, DoMoveSize);
    EXPECT_EQ(Project()->DoTemp.EditBefore.EditKind, ekNone);
    EXPECT_FALSE(Project()->CanUndo());
    // The live objects are untouched.
    EXPECT_EQ(page1->ItemCount, 2);
    EXPECT_EQ(key1->ParentItem, page1);
}

TEST_F(RingTest, UndoAndRedoSwitchTheCommands) {
    auto* undo = new TButton(MainForm);
    // The form finds its undo and redo commands by their tags, 7 and 8.
    undo->SetTag(7);
    auto* redo = new TButton(MainForm);
    redo->SetTag(8);
    MainForm->RefreshUndoRedo();
    EXPECT_FALSE(undo->Enabled());
    EXPECT_FALSE(redo->Enabled());
    CommitStep(key1->Left);
    // The test refreshes after each change before it reads the buttons.
    MainForm->RefreshUndoRedo();
    EXPECT_TRUE(undo->Enabled());
    EXPECT_FALSE(redo->Enabled());
    Project()->Undo();
    MainForm->RefreshUndoRedo();
    EXPECT_FALSE(undo->Enabled());
    EXPECT_TRUE(redo->Enabled());
    delete MainForm->Project;
    // The pointer must be null before the next refresh, which would otherwise read the deleted
    // project. Without a project both commands are off.
    MainForm->Project = nullptr;
    MainForm->RefreshUndoRedo();
    EXPECT_FALSE(undo->Enabled());
    EXPECT_FALSE(redo->Enabled());
}

// ---------------------------------------------------------------------------------------
// Property records (codes below 60000)

class PropertyRecordTest : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        key = new ProtocolKey;
        // From here on page2 owns the key and deletes it with its other children.
        ASSERT_TRUE(page2->AddItem(key));
    }
    // The design-tool sequence: EditTypeSelect, BeginPropertyDoRecord, EndPropertyDoRecord.
    bool Apply(Object* object, const char* title, const AnsiString& value) {
        // Puts the property and its present value into EditData. Without this step the begin would
        // record whatever property was selected last.
        object->EditTypeSelect(title);
        Project()->BeginPropertyDoRecord(Project()->EditData, object);
        // Sets the value and commits only if the object takes it; the result is false otherwise.
        return Project()->EndPropertyDoRecord(title, value);
    }
    ProtocolKey* key = nullptr;
};

TEST_F(PropertyRecordTest, UndoAndRedoOfOneProperty) {
    key->TitleColor = 17;
    // The current item is moved elsewhere before each step, so that the checks show the replay
    // making the key current again.
    Project()->CurrentItem = Project();
    ASSERT_TRUE(Apply(key, "标题颜色", "123"));
    EXPECT_EQ(key->TitleColor, 123u);
    EXPECT_EQ(Project()->DoBuffer.EditBefore[Project()->DoBuffer.Top].PropertyId, ptTitleColor);
    Project()->CurrentItem = page1;
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(key->TitleColor, 17u);
    EXPECT_EQ(Project()->CurrentItem, key);
    Project()->CurrentItem = page1;
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(key->TitleColor, 123u);
    EXPECT_EQ(Project()->CurrentItem, key);
}

TEST_F(PropertyRecordTest, RefusedValueCommitsNothing) {
    // The project does not take a new file name through this path, so the call returns false and
    // the ring stays empty.
    EXPECT_FALSE(Apply(Project(), "工程文件名", "x.MFP"));
    EXPECT_FALSE(Project()->CanUndo());
    // The record stays pending until the next begin.
    EXPECT_EQ(Project()->DoTemp.EditBefore.PropertyId, ptProjectFileName);
}

TEST_F(PropertyRecordTest, ProjectPropertyRecord) {
    const AnsiString old = Project()->Content;
    // The record may belong to the project itself, which then becomes the current item on undo.
    ASSERT_TRUE(Apply(Project(), "内容", "新的内容"));
    EXPECT_EQ(Project()->Content, "新的内容");
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Project()->Content, old);
    EXPECT_EQ(Project()->CurrentItem, Project());
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(Project()->Content, "新的内容");
}

TEST_F(PropertyRecordTest, FontRecordRestoresTheFontThroughTheFontDialog) {
    key->Font->SetName("宋体");
    key->Font->SetSize(9);
    key->EditTypeSelect("字体");
    // The begin keeps a copy of the font as it is now, 宋体 in size 9, because a font does not fit
    // into a text value.
    Project()->BeginPropertyDoRecord(Project()->EditData, key);
    TFont chosen;
    chosen.SetName("Arial");
    chosen.SetSize(20);
    // The new font is taken from the dialog; the value string passed below is only the property's
    // title.
    MainForm->FontDialog->Font()->Assign(chosen);
    ASSERT_TRUE(Project()->EndPropertyDoRecord("字体", "字体"));
    EXPECT_EQ(key->Font->Name(), "Arial");
    EXPECT_EQ(key->Font->Size(), 20);

    ASSERT_TRUE(Project()->Undo());
    // Undo loads the recorded font into the dialog as well, so the old font goes back by the same
    // way as a newly chosen one.
    EXPECT_EQ(MainForm->FontDialog->Font()->Name(), "宋体");
    EXPECT_EQ(key->Font->Name(), "宋体");
    EXPECT_EQ(key->Font->Size(), 9);
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(MainForm->FontDialog->Font()->Name(), "Arial");
    EXPECT_EQ(key->Font->Name(), "Arial");
    EXPECT_EQ(key->Font->Size(), 20);
}

TEST_F(PropertyRecordTest, RecordOfADeletedObjectChangesNothing) {
    key->TitleColor = 17;
    ASSERT_TRUE(Apply(key, "标题颜色", "123"));
    // Frees the key, so the fixture's pointer must not be used after this line.
    ASSERT_TRUE(page2->DeleteItem(key));
    Project()->CurrentItem = page1;
    EXPECT_TRUE(Project()->Undo()); // counts as undone
    // The handle leads nowhere, so the current item is left alone, but the position in the ring
    // still moves and the record can be redone.
    EXPECT_EQ(Project()->CurrentItem, page1);
    EXPECT_TRUE(Project()->CanRedo());
}

TEST_F(PropertyRecordTest, DisplayLayerRecordWithSetPropertiyWithDo) {
    key->EditTypeSelect("显示位置");
    Project()->BeginPropertyDoRecord(Project()->EditData, key);
    // Sets the value and adds a node with the old and the new text to the open record. It does not
    // commit, so several such changes can share one record.
    Project()->SetPropertiyWithDo(Project()->EditData, key, "2");
    Project()->CommitDoRecord();
    EXPECT_EQ(key->DisplayLayer, 2);
    const uint8_t top = Project()->DoBuffer.Top;
    ASSERT_EQ(Project()->DoBuffer.Head[top].Kind, dnProperty);
    // The node's member has a base type; the cast gives null if another kind of node was stored.
    auto* change = dynamic_cast<ObjPropertiyDoChangeStruct*>(Project()->DoBuffer.Head[top].After);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->OldValue, "0");
    EXPECT_EQ(change->NewValue, "2");
    // The handle is stored instead of a pointer, so the node stays usable when the object is
    // deleted and re-created.
    EXPECT_EQ(change->ObjectHandle, key->Handle);
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(key->DisplayLayer, 0);
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(key->DisplayLayer, 2);
}

// ---------------------------------------------------------------------------------------
// 60000: moves and sizes

TEST_F(UndoTest, MoveAndResize) {
    key1->Top = 10;
    key1->Left = 20;
    key1->Height = 30;
    key1->Width = 40;
    key3->Top = 1;
    Project()->BeginDoRecord(DoMoveSize);
    // Old top, left, height and width are 10, 20, 30, 40 and the new ones 50, 60, 70, 80. Replay
    // writes all four, so the values checked after redo need not have been set by hand.
    Project()->AddDoBounds(key1, 10, 20, 30, 40, 50, 60, 70, 80);
    Project()->AddDoBounds(key3, 1, 2, 3, 4, 5, 6, 7, 8);
    Project()->CommitDoRecord();
    key1->Top = 50; // the command moves them itself
    // The other page is made active and the project current, so that undo has to bring back both
    // page1 and its activation.
    device->ActivationItem(page2);
    Project()->CurrentItem = Project();

    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(key1->Top, 10);
    EXPECT_EQ(key1->Left, 20);
    EXPECT_EQ(key1->Height, 30);
    EXPECT_EQ(key1->Width, 40);
    EXPECT_EQ(key3->Top, 1);
    // key3's width was never set by the test; the 4 can only come from its node, the second in the
    // record.
    EXPECT_EQ(key3->Width, 4);
    EXPECT_EQ(Project()->CurrentItem, page1); // the page of the first object
    EXPECT_EQ(device->ActiveItem, page1);

    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(key1->Top, 50);
    EXPECT_EQ(key1->Left, 60);
    EXPECT_EQ(key1->Height, 70);
    EXPECT_EQ(key1->Width, 80);
    EXPECT_EQ(key3->Left, 6);
    EXPECT_EQ(key3->Height, 7);
}

TEST_F(UndoTest, MoveRecordStopsAtAMissingObject) {
    key1->Left = 20;
    key3->Left = 2;
    Project()->BeginDoRecord(DoMoveSize);
    // key2 is recorded first and then deleted. key1's node behind it holds 9 as the old Left, so a
    // 9 after the undo would mean that the replay went on past the missing object.
    Project()->AddDoBounds(key2, 0, 9, 0, 0, 0, 99, 0, 0);
    Project()->AddDoBounds(key1, 0, 9, 32, 120, 0, 20, 32, 120);
    Project()->CommitDoRecord();
    ASSERT_TRUE(page1->DeleteItem(key2));
    key1->Left = 20;
    EXPECT_TRUE(Project()->Undo()); // first object gone: nothing moves
    EXPECT_EQ(key1->Left, 20);
    // A replay that stops early still uses up its step, so the user does not get stuck on it.
    EXPECT_FALSE(Project()->CanUndo());
}

// ---------------------------------------------------------------------------------------
// 60001: deleted objects

TEST_F(UndoTest, DeleteOfAKeyWithLinksToIt) {
    // Links and control codes alternate, so the two links lie in slots 1 and 3. Undo must know
    // both places, since appending them would give a different sequence.
    AddEntry(key1, bcControlCode, "01", "a");
    AddLink(key1, key2, "link1");
    AddEntry(key1, bcControlCode, "02", "b");
    AddLink(key1, key2, "link2");
    AddLink(key3, key2, "other");
    key2->Left = 77;
    key2->Content = "二号";
    const AnsiString name = key2->ItemName;

    // The record must be open before DeleteRecorded, which adds the snapshot to it.
    Project()->BeginDoRecord(DoDeleteObjects);
    DeleteRecorded(key2);
    Project()->CommitDoRecord();
    EXPECT_EQ(EntryNames(key1), (Names{"a", "b"}));
    EXPECT_EQ(key3->BatchCode->Count, 0);
    // 6 is key2's handle; the pointer key2 is dead from here on.
    EXPECT_EQ(Project()->FindObjectByHandle(6), nullptr);
    EXPECT_EQ(CountNodes(objectTree(), 6), 0);

    // Reset, so that the check further down shows the undo itself marking the project as changed.
    Project()->Modified = 0;
    ASSERT_TRUE(Project()->Undo());
    // The re-created object is a new one under the old handle, so it has to be looked up.
    Object* back = Project()->FindObjectByHandle(6);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ParentItem, page1);
    EXPECT_EQ(back->ItemName, name);
    EXPECT_EQ(back->Content, "二号");
    EXPECT_EQ(back->Left, 77);
    EXPECT_TRUE(ChildListConsistent(page1));
    // The links come back in their old places.
    ASSERT_EQ(key1->BatchCode->Count, 4);
    EXPECT_EQ(key1->BatchCode->Entries[0].Text, "01");
    EXPECT_EQ(key1->BatchCode->Entries[1].Kind, bcLink);
    EXPECT_EQ(key1->BatchCode->Entries[1].Text, MakeLinkText(3, 6));
    // The length must be restored with the text; a link's text has 16 characters here.
    EXPECT_EQ(key1->BatchCode->Entries[1].Length, 16);
    EXPECT_EQ(key1->BatchCode->Entries[2].Text, "02");
    EXPECT_EQ(key1->BatchCode->Entries[2].Kind, bcControlCode);
    EXPECT_EQ(key1->BatchCode->Entries[3].Kind, bcLink);
    EXPECT_EQ(key1->BatchCode->Entries[3].Text, MakeLinkText(3, 6));
    EXPECT_EQ(key3->BatchCode->Count, 1);
    EXPECT_EQ(CountNodes(objectTree(), 6), 1);
    EXPECT_EQ(SelectedText(objectTree()), back->TreeNodeText().str());
    EXPECT_EQ(Project()->CurrentItem, page1);
    EXPECT_EQ(device->ActiveItem, page1);
    EXPECT_EQ(page1->ActiveItem, back);
    EXPECT_EQ(Project()->Modified, 1);

    // Redo works on the re-created key and must clear the links again, although those too were put
    // back by the undo.
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(Project()->FindObjectByHandle(6), nullptr);
    EXPECT_EQ(EntryNames(key1), (Names{"a", "b"}));
    EXPECT_EQ(key3->BatchCode->Count, 0);
    EXPECT_EQ(CountNodes(objectTree(), 6), 0);
    EXPECT_EQ(Project()->CurrentItem, page1);
    EXPECT_TRUE(ChildListConsistent(page1));

    // A second undo shows that the redo left the record's snapshot and link places intact.
    ASSERT_TRUE(Project()->Undo()); // and once more
    EXPECT_NE(Project()->FindObjectByHandle(6), nullptr);
    EXPECT_EQ(key1->BatchCode->Count, 4);
}

TEST_F(UndoTest, DeleteOfAPageWithItsObjects) {
    key1->PageSwitch = page2->Handle;
    AddLink(key1, key3, "to key3");
    Project()->BeginDoRecord(DoDeleteObjects);
    // The page is recorded ahead of its key, so the container comes before its contents. The key
    // needs a node of its own, as a snapshot does not bring the children along.
    Project()->AddDoBefore(page2);
    Project()->AddDoBefore(key3);
    Project()->ClearPageSwitchLinks(page2->Handle);
    Object::DeleteBatchCodeLinks(Project(), page2->Handle);
    // The page switch points at the page and the link at the key, so references are cleared for
    // both handles.
    Object::DeleteBatchCodeLinks(Project(), key3->Handle);
    Project()->DeleteTreeNodes(page2->Handle, true);
    ASSERT_TRUE(device->DeleteItem(page2));
    Project()->CommitDoRecord();
    EXPECT_EQ(key1->PageSwitch, 0u);
    EXPECT_EQ(key1->BatchCode->Count, 0);
    EXPECT_EQ(CountNodes(projectTree(), 4), 0);

    ASSERT_TRUE(Project()->Undo());
    Object* page = Project()->FindObjectByHandle(4);
    Object* key = Project()->FindObjectByHandle(7);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(page->ParentItem, device);
    EXPECT_EQ(key->ParentItem, page);
    EXPECT_EQ(page->ItemName, "页0002");
    EXPECT_EQ(key1->PageSwitch, 4u);
    ASSERT_EQ(key1->BatchCode->Count, 1);
    EXPECT_EQ(key1->BatchCode->Entries[0].Text, MakeLinkText(4, 7));
    EXPECT_EQ(CountNodes(projectTree(), 4), 1);
    EXPECT_EQ(CountNodes(objectTree(), 4), 1);
    EXPECT_EQ(CountNodes(objectTree(), 7), 1);
    // The key's node must hang under the new node of the page, not merely exist somewhere in the
    // tree.
    EXPECT_EQ(NodeOf(objectTree(), 7)->Parent(), NodeOf(objectTree(), 4));
    // The last re-created object, the key, is selected, while its page becomes the current item.
    EXPECT_EQ(SelectedText(objectTree()), key->TreeNodeText().str());
    EXPECT_EQ(Project()->CurrentItem, page);
    EXPECT_EQ(Project()->ActiveItem, device);
    EXPECT_TRUE(ChildListConsistent(device));

    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(Project()->FindObjectByHandle(4), nullptr);
    EXPECT_EQ(Project()->FindObjectByHandle(7), nullptr);
    EXPECT_EQ(key1->PageSwitch, 0u);
    EXPECT_EQ(key1->BatchCode->Count, 0);
    // With the page gone, the device that held it is the nearest container left.
    EXPECT_EQ(Project()->CurrentItem, device);
    EXPECT_EQ(CountNodes(projectTree(), 4), 0);
    EXPECT_EQ(CountNodes(objectTree(), 7), 0);
}

TEST_F(UndoTest, RemovalClosesThePageWindowAndNeverTheProject) {
    OpenWindow(page2);
    // Undo of this record removes what it lists, in the order of adding: page2 goes, the project
    // ends the walk, and key1 behind it is not reached.
    Project()->BeginDoRecord(DoAddObjects);
    Project()->AddDoBefore(page2);
    Project()->AddDoBefore(Project());
    Project()->AddDoBefore(key1);
    Project()->CommitDoRecord();
    ASSERT_TRUE(Project()->Undo()); // removes what was added
    EXPECT_EQ(closedWindows, 1);
    EXPECT_EQ(Project()->FindObjectByHandle(4), nullptr);
    EXPECT_EQ(Project()->FindObjectByHandle(5), key1); // the walk stopped at the project
}

// ---------------------------------------------------------------------------------------
// 60002: added objects

TEST_F(UndoTest, AddedObjects) {
    Object* label = AddNew(page1, otLabel);
    ASSERT_NE(label, nullptr);
    // Content unlike that of a fresh label, so the redo must rebuild from the snapshot instead of
    // adding a new label.
    label->Content = "新标签";
    // Handle and name are copied now, because the undo destroys the label.
    const uint32_t handle = label->Handle;
    const AnsiString name = label->ItemName;
    Project()->BeginDoRecord(DoAddObjects);
    Project()->AddDoBefore(label);
    Project()->CommitDoRecord();
    EXPECT_EQ(CountNodes(objectTree(), handle), 1);

    // Undo has to move the current item back to page1, where the label was.
    Project()->CurrentItem = Project();
    Project()->Modified = 0;
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Project()->FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(CountNodes(objectTree(), handle), 0);
    EXPECT_EQ(Project()->CurrentItem, page1);
    EXPECT_EQ(Project()->Modified, 1);
    EXPECT_TRUE(ChildListConsistent(page1));

    ASSERT_TRUE(Project()->Redo());
    Object* back = Project()->FindObjectByHandle(handle);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ParentItem, page1);
    EXPECT_EQ(back->ItemName, name);
    EXPECT_EQ(back->Content, "新标签");
    EXPECT_EQ(CountNodes(objectTree(), handle), 1);
    EXPECT_EQ(SelectedText(objectTree()), back->TreeNodeText().str());
    EXPECT_EQ(Project()->CurrentItem, page1);
    EXPECT_TRUE(ChildListConsistent(page1));
}

TEST_F(UndoTest, AddedDeviceWithItsFifteenObjects) {
    std::vector<Object*> added;
    Object* newDevice = AddNew(Project(), otDevice);
    ASSERT_NE(newDevice, nullptr);
    added.push_back(newDevice);
    // AddNew leaves the system device as the current item, so the 13 buttons below land in it
    // without a further selection.
    Object* sysDevice = AddNew(newDevice, otSysDevice);
    ASSERT_EQ(sysDevice->ParentItem, newDevice);
    added.push_back(sysDevice);
    // The third argument is 0 here instead of aoAddTreeNodes: buttons have no tree nodes. With the
    // device, the system device, 4 system buttons and 9 buttons this makes 15 objects.
    for (int i = 0; i < 4; ++i)
        added.push_back(Project()->AddNewObject(nullptr, otSysButton, 0, 0, nullptr));
    for (int i = 0; i < 9; ++i)
        added.push_back(Project()->AddNewObject(nullptr, otButton, 0, 0, nullptr));
    ASSERT_EQ(sysDevice->ItemCount, 13);
    std::vector<uint32_t> handles;
    Project()->BeginDoRecord(DoAddObjects);
    // Recorded in the order of creation, so each container stands before what it holds.
    for (Object* object : added) {
        handles.push_back(object->Handle);
        Project()->AddDoBefore(object);
    }
    Project()->CommitDoRecord();

    ASSERT_TRUE(Project()->Undo());
    for (uint32_t handle : handles)
        EXPECT_EQ(Project()->FindObjectByHandle(handle), nullptr) << handle;
    EXPECT_EQ(CountNodes(projectTree(), handles[0]), 0);
    // The project held the removed device, so it is current after the undo.
    EXPECT_EQ(Project()->CurrentItem, Project());

    ASSERT_TRUE(Project()->Redo());
    for (uint32_t handle : handles)
        EXPECT_NE(Project()->FindObjectByHandle(handle), nullptr) << handle;
    // The old pointers died with the undo; the new objects are reached through the saved handles.
    Object* sys = Project()->FindObjectByHandle(handles[1]);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->ItemCount, 13);
    EXPECT_TRUE(ChildListConsistent(sys));
    EXPECT_TRUE(ChildListConsistent(Project()));
    EXPECT_EQ(CountNodes(projectTree(), handles[0]), 1);
    EXPECT_EQ(CountNodes(projectTree(), handles[1]), 1);
}

// ---------------------------------------------------------------------------------------
// 60004: added page

TEST_F(UndoTest, AddedPageWithItsObjects) {
    // The page becomes the current item when it is added, as the assertion below confirms, and its
    // two objects are added to it.
    Object* page = AddNew(device, otForm);
    ASSERT_EQ(page->ParentItem, device);
    ASSERT_EQ(Project()->CurrentItem, page);
    Object* key = AddNew(page, otKeystoke);
    Object* label = AddNew(page, otLabel);
    ASSERT_EQ(CountNodes(objectTree(), label->Handle), 1);
    // Saved because the undo deletes the three objects and the pointers with them.
    const uint32_t pageHandle = page->Handle, keyHandle = key->Handle, labelHandle = label->Handle;
    Project()->BeginDoRecord(DoAddPage);
    Project()->AddDoBefore(page);
    Project()->AddDoBefore(key);
    Project()->AddDoBefore(label);
    Project()->CommitDoRecord();

    Project()->Modified = 0;
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Project()->FindObjectByHandle(pageHandle), nullptr);
    EXPECT_EQ(Project()->FindObjectByHandle(keyHandle), nullptr);
    EXPECT_EQ(Project()->Modified, 1);
    // The page was current; after its removal its device takes over, both as current item and as
    // the project's active one.
    EXPECT_EQ(Project()->CurrentItem, device);
    EXPECT_EQ(Project()->ActiveItem, device);
    EXPECT_EQ(CountNodes(projectTree(), pageHandle), 0);
    EXPECT_EQ(CountNodes(objectTree(), keyHandle), 0);
    EXPECT_TRUE(ChildListConsistent(device));

    Project()->ActivationItem(Project());
    ASSERT_TRUE(Project()->Redo());
    Object* back = Project()->FindObjectByHandle(pageHandle);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ParentItem, device);
    EXPECT_EQ(device->ActiveItem, back);
    ASSERT_NE(Project()->FindObjectByHandle(keyHandle), nullptr);
    ASSERT_NE(Project()->FindObjectByHandle(labelHandle), nullptr);
    EXPECT_EQ(Project()->FindObjectByHandle(keyHandle)->ParentItem, back);
    // The label was recorded last and is therefore the active object after the redo.
    EXPECT_EQ(back->ActiveItem, Project()->FindObjectByHandle(labelHandle));
    EXPECT_EQ(ChildNames(back), (Names{"Key0001", "Label0001"}));
    EXPECT_EQ(CountNodes(projectTree(), pageHandle), 1);
    EXPECT_EQ(CountNodes(objectTree(), labelHandle), 1);
    EXPECT_EQ(Project()->CurrentItem, back);
    EXPECT_TRUE(ChildListConsistent(back));
}

// ---------------------------------------------------------------------------------------
// 60005: changed objects

TEST_F(UndoTest, ChangedObject) {
    key1->Content = "旧";
    key1->Left = 5;
    AddEntry(key1, bcControlCode, "01", "old");
    Project()->BeginDoRecord(DoChangeObjects);
    // Taken before the edits below; a later snapshot would hold the new values, and the undo would
    // change nothing.
    Project()->AddDoBefore(key1);
    key1->Content = "新";
    key1->Left = 50;
    key1->BatchCode->Entries[0].Text = "FF";
    AddEntry(key1, bcDelay, "10", "new");
    // The counterpart for redo, taken once the edits are complete.
    Project()->SetDoAfter(key1);
    Project()->CommitDoRecord();

    Project()->CurrentItem = Project();
    ASSERT_TRUE(Project()->Undo());
    // The snapshot is copied into the live object, which is neither deleted nor re-created, so
    // key1 stays valid through undo and redo.
    EXPECT_EQ(key1->Content, "旧");
    EXPECT_EQ(key1->Left, 5);
    // The list shrinks from two entries to one again, so the whole list is restored and not only
    // the changed entry.
    EXPECT_EQ(EntryNames(key1), (Names{"old"}));
    EXPECT_EQ(key1->BatchCode->Entries[0].Text, "01");
    EXPECT_EQ(key1->Handle, 5u);
    EXPECT_EQ(Project()->CurrentItem, key1);
    EXPECT_EQ(SelectedText(objectTree()), key1->TreeNodeText().str());

    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(key1->Content, "新");
    EXPECT_EQ(key1->Left, 50);
    EXPECT_EQ(EntryNames(key1), (Names{"old", "new"}));
    EXPECT_EQ(key1->BatchCode->Entries[0].Text, "FF");
}

TEST_F(UndoTest, ChangedDeviceMarksItsOpenPages) {
    TSubForm* window = OpenWindow(page1);
    device->Content = "甲";
    Project()->BeginDoRecord(DoChangeObjects);
    Project()->AddDoBefore(device);
    device->Content = "乙";
    Project()->SetDoAfter(device);
    Project()->CommitDoRecord();
    // Both marks are cleared after the record is made, so a mark seen later comes from the undo.
    page1->NeedRedraw = 0;
    page2->NeedRedraw = 0;
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(device->Content, "甲");
    // The page shows things that depend on its device, so a changed device marks the pages that
    // have a window.
    EXPECT_EQ(page1->NeedRedraw, 1);
    EXPECT_EQ(page2->NeedRedraw, 0);      // no window
    EXPECT_EQ(page1->PageWindow, window); // the live page keeps its own window
    EXPECT_EQ(closedWindows, 0);
}

TEST_F(UndoTest, ChangedButtonDoesNotBecomeCurrent) {
    Object* sys = Add(device, otSysDevice);
    Object* button = Add(sys, otButton);
    button->Content = "a";
    Project()->BeginDoRecord(DoChangeObjects);
    Project()->AddDoBefore(button);
    button->Content = "b";
    // No after snapshot: redo leaves the object alone.
    Project()->CommitDoRecord();
    // For a key the undo would make the object current; a button leaves the current item as it is.
    Project()->CurrentItem = page1;
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(button->Content, "a");
    EXPECT_EQ(Project()->CurrentItem, page1);
    // A third value: redo would give "b" if it changed the button, and "a" if it used the before
    // snapshot.
    button->Content = "c";
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(button->Content, "c");
}

// ---------------------------------------------------------------------------------------
// 60006: objects moved to another page

TEST_F(UndoTest, MovedObjectsKeepTheirHandle) {
    key2->Content = "移动";
    // The copy is added to the current item, page2. Until the source is deleted, two objects carry
    // handle 6.
    Project()->CurrentItem = page2;
    Object* copy = Project()->AddCopyKeepHandle(key2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Handle, 6u);
    EXPECT_TRUE(ChildListConsistent(page2)); // the mirrors follow the kept handle
    Project()->BeginDoRecord(DoMoveObjects);
    // The source is recorded while it is still on page1 and the copy once it stands on page2, so
    // the record knows both places of the one handle.
    Project()->AddDoBefore(key2);
    ASSERT_TRUE(page1->DeleteItem(key2));
    Project()->AddDoBefore(copy);
    Project()->CommitDoRecord();

    ASSERT_TRUE(Project()->Undo());
    // Neither key2 nor copy may be used after the undo; the object is found again by its handle.
    Object* back = Project()->FindObjectByHandle(6);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ParentItem, page1);
    EXPECT_EQ(back->Content, "移动");
    // Only key3 is left on page2, whose name is also Key0001, since names are counted per page.
    EXPECT_EQ(ChildNames(page2), (Names{"Key0001"}));
    EXPECT_EQ(Project()->CurrentItem, page1);
    EXPECT_EQ(device->ActiveItem, page1);
    EXPECT_TRUE(ChildListConsistent(page1));
    EXPECT_TRUE(ChildListConsistent(page2));

    ASSERT_TRUE(Project()->Redo());
    Object* moved = Project()->FindObjectByHandle(6);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->ParentItem, page2);
    EXPECT_EQ(page1->ItemCount, 1);
    EXPECT_EQ(Project()->CurrentItem, page2);
    EXPECT_TRUE(ChildListConsistent(page1));
    EXPECT_TRUE(ChildListConsistent(page2));
}

// The sources of a move come back in their places on their page, whichever of them
// moved.
TEST_F(UndoTest, MovedObjectsComeBackInTheirPlaces) {
    const Names before = ChildNames(page1);
    const Names nodesBefore = NodeNamesOf(objectTree(), page1);
    // One pass moves the first child and the other the last, so a replay that only appends would
    // fail for key1. The pointers are copied when the loop starts, and the first pass replaces
    // key1 only.
    for (Object* moving : {key1, key2}) {
        const uint32_t handle = moving->Handle;
        SCOPED_TRACE(handle);
        Project()->CurrentItem = page2;
        Object* copy = Project()->AddCopyKeepHandle(moving);
        ASSERT_NE(copy, nullptr);
        Project()->BeginDoRecord(DoMoveObjects);
        // The place on page1 must be recorded before the node and the object are removed.
        Project()->AddDoBefore(moving);
        Project()->DeleteTreeNodes(handle, false);
        ASSERT_TRUE(page1->DeleteItem(moving));
        Project()->AddDoBefore(copy);
        Project()->CommitDoRecord();

        ASSERT_TRUE(Project()->Undo());
        EXPECT_EQ(ChildNames(page1), before);
        EXPECT_EQ(NodeNamesOf(objectTree(), page1), nodesBefore);
        EXPECT_TRUE(ChildListConsistent(page1));
        // The moved key is a new object after the undo, so the fixture's pointers are renewed.
        key1 = Project()->FindObjectByHandle(5);
        key2 = Project()->FindObjectByHandle(6);
        ASSERT_TRUE(key1 != nullptr && key2 != nullptr);
    }
}

// ---------------------------------------------------------------------------------------
// 60008: tree moves

class TreeMoveTest : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        // A third page, so that one of them has a neighbour on both sides. AddNew also gives it
        // tree nodes, as the views were already built by the base setup.
        page3 = AddNew(device, otForm); // 8
        ASSERT_EQ(page3->ParentItem, device);
    }
    // The drag in the project tree: record, then move.
    void Move(Object* object, Object* target, uint8_t mode) {
        Project()->BeginTreeMoveDoRecord();
        // Must run before the detaching below, because the old parent and the old neighbours are
        // read from the object's present place.
        Project()->AddDoTreeMove(object, target, mode);
        Project()->CommitDoRecord();
        // Detaching takes the object out of the list without deleting it, so the same pointer can
        // be inserted again.
        object->ParentItem->DetachItem(object);
        if (mode == 1)
            target->ParentItem->InsertItemAfter(object, target);
        else
            target->ParentItem->InsertItemBefore(object, target);
        // The trees follow the model: mode 1 puts the node behind the target, other modes before
        // it.
        Project()->MoveTreeNodes(object->TreeNodeText(), target->TreeNodeText(),
                                 mode == 1 ? naAdd : naInsert);
    }
    Names PageNodes(Object* container) {
        Names names;
        // The handle part is cut off at the first " - [", which leaves the bare name, as the pages
        // here have no such marker in their names.
        for (const std::string& text : ChildNodeTexts(NodeOf(projectTree(), container->Handle)))
            names.push_back(text.substr(0, text.find(" - [")));
        return names;
    }
    Object* page3 = nullptr;
};

TEST_F(TreeMoveTest, RecordHoldsTheOldPlace) {
    Project()->BeginTreeMoveDoRecord();
    // Only recorded, not moved. page2 has handle 4 and stands between 3 and 8 in device 2; the
    // target is page3, handle 8, in the same device.
    Project()->AddDoTreeMove(page2, page3, 1);
    auto* move = dynamic_cast<DoTreeMoveStruct*>(Project()->DoTemp.Head.Before);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(Project()->DoTemp.EditBefore.PropertyId, DoTreeMove);
    EXPECT_EQ(move->Mode, 1);
    EXPECT_EQ(move->ObjectHandle, 4u);
    EXPECT_EQ(move->OldParentHandle, 2u);
    EXPECT_EQ(move->OldPrevHandle, 3u);
    EXPECT_EQ(move->OldNextHandle, 8u);
    EXPECT_EQ(move->TargetParentHandle, 2u);
    EXPECT_EQ(move->TargetHandle, 8u);
}

TEST_F(TreeMoveTest, UndoPutsItBackBeforeItsOldNextSibling) {
    // page1 was the first child and has no previous sibling, so undo has to go by the old next
    // one, page2, and insert before it.
    Move(page1, page3, 1);
    EXPECT_EQ(ChildNames(device), (Names{"页0002", "页0003", "页0001"}));
    EXPECT_EQ(PageNodes(device), (Names{"页0002", "页0003", "页0001"}));

    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(ChildNames(device), (Names{"页0001", "页0002", "页0003"}));
    EXPECT_EQ(PageNodes(device), (Names{"页0001", "页0002", "页0003"}));
    EXPECT_TRUE(ChildListConsistent(device));
    // The destination is current, and its node selected by the view refresh.
    EXPECT_EQ(Project()->CurrentItem, device);
    EXPECT_EQ(SelectedText(objectTree()), device->TreeNodeText().str());

    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(ChildNames(device), (Names{"页0002", "页0003", "页0001"}));
    EXPECT_EQ(PageNodes(device), (Names{"页0002", "页0003", "页0001"}));
    EXPECT_TRUE(ChildListConsistent(device));
}

TEST_F(TreeMoveTest, UndoPutsItBackAfterItsOldPreviousSibling) {
    // page3 was the last child, so there is no next sibling; undo goes by the old previous one,
    // page2, and inserts after it.
    Move(page3, page1, 0);
    EXPECT_EQ(ChildNames(device), (Names{"页0003", "页0001", "页0002"}));
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(ChildNames(device), (Names{"页0001", "页0002", "页0003"}));
    EXPECT_EQ(PageNodes(device), (Names{"页0001", "页0002", "页0003"}));
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(ChildNames(device), (Names{"页0003", "页0001", "页0002"}));
    EXPECT_EQ(PageNodes(device), (Names{"页0003", "页0001", "页0002"}));
}

TEST_F(TreeMoveTest, UndoOfAMoveOutOfAContainerWithNoOtherChild) {
    Object* other = AddNew(Project(), otDevice);
    Object* lone = AddNew(other, otForm);
    ASSERT_EQ(lone->ParentItem, other);
    // The page had no sibling on either side, so only the recorded parent tells the undo where it
    // belongs.
    Move(lone, page2, 0);
    EXPECT_EQ(other->ItemCount, 0);
    EXPECT_EQ(lone->ParentItem, device);

    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(lone->ParentItem, other);
    EXPECT_EQ(other->ItemCount, 1);
    // Moves detach and insert the same object, so the pointer stays valid through undo and redo.
    EXPECT_EQ(other->FirstItem, lone);
    EXPECT_EQ(ChildNames(device), (Names{"页0001", "页0002", "页0003"}));
    EXPECT_TRUE(ChildListConsistent(other));
    EXPECT_TRUE(ChildListConsistent(device));
    EXPECT_EQ(PageNodes(other), (Names{lone->ItemName.str()}));

    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(lone->ParentItem, device);
    EXPECT_EQ(other->ItemCount, 0);
    EXPECT_TRUE(ChildListConsistent(other));
}

TEST_F(TreeMoveTest, MissingObjectStopsTheReplayButCounts) {
    // page1's record names page2 as the old next sibling and page3 as the target, so undo and redo
    // depend on different objects.
    Move(page1, page3, 1);
    ASSERT_TRUE(device->DeleteItem(page3));
    EXPECT_TRUE(Project()->Undo()); // the old next sibling is there, page3 is not needed
    EXPECT_EQ(ChildNames(device), (Names{"页0001", "页0002"}));
    EXPECT_TRUE(Project()->Redo()); // the target is gone: nothing moves
    EXPECT_EQ(ChildNames(device), (Names{"页0001", "页0002"}));
    // The redo that moved nothing still counts as done, as with the other records.
    EXPECT_FALSE(Project()->CanRedo());
}

// ---------------------------------------------------------------------------------------
// 60009: library changes

class LibraryTest : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        // As a new project gets them: added, then the trees built from scratch.
        macros = Add(Project(), otMacroDevice);
        macro1 = Add(macros, otMacroButton);
        macro2 = Add(macros, otMacroButton);
        icons = Add(Project(), otIconLib);
        // The base setup already built both views, so they are emptied before the new build; the
        // assertion below checks for exactly one node.
        objectTree()->Items()->Clear();
        projectTree()->Items()->Clear();
        Project()->RefreshView();
        ASSERT_EQ(CountNodes(objectTree(), 16385), 1);
        // The macro library takes handle 16384 and its macros follow from 16385, which is 4001 in
        // the hexadecimal node texts.
        ASSERT_EQ(macro1->Handle, 16385u);
        ASSERT_EQ(macro1->ParentItem, macros);
    }
    // The caller owns the result and either hands it to an icon or deletes it.
    static KQBitmap* Picture(Gdiplus::ARGB color) {
        auto* picture = new KQBitmap(4, 4, Gdiplus::PixelFormat32bppARGB);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                Gdiplus::GdipBitmapSetPixel(picture->GdiImage, x, y, color);
        // Has to follow the loop, as it takes the pixels just set in the GDI+ image over into the
        // bitmap.
        picture->CopyFromGdiPlusImage();
        return picture;
    }
    // One pixel is enough, because Picture fills the whole area with a single colour.
    static Gdiplus::ARGB PixelOf(KQBitmap* picture) {
        Gdiplus::ARGB color = 0;
        Gdiplus::GdipBitmapGetPixel(picture->GdiImage, 1, 1, &color);
        return color;
    }
    IconImageObjectBaseClassV0100* AddIcon() {
        auto* icon = static_cast<IconImageObjectBaseClassV0100*>(AddNew(icons, otIconImage));
        // Opaque red, 0xFFFF0000. The icon owns the picture and frees it when it is deleted.
        icon->Picture = Picture(0xFFFF0000);
        return icon;
    }
    Object* macros = nullptr;
    Object* macro1 = nullptr;
    Object* macro2 = nullptr;
    Object* icons = nullptr;
};

TEST_F(LibraryTest, RemovedMacroComesBackWithTheLinksToIt) {
    AddEntry(key1, bcDelay, "10", "d");
    AddLink(key1, macro1, "m");
    Project()->BeginLibraryDoRecord();
    // Recorded before the links are cleared, so the undo can tell which entries pointed at the
    // macro.
    Project()->AddDoObject(macro1, dnRemoved);
    Object::DeleteBatchCodeLinks(Project(), macro1->Handle);
    Project()->DeleteTreeNodes(macro1->Handle, false);
    ASSERT_TRUE(macros->DeleteItem(macro1));
    Project()->CommitDoRecord();
    EXPECT_EQ(EntryNames(key1), (Names{"d"}));

    ASSERT_TRUE(Project()->Undo());
    Object* back = Project()->FindObjectByHandle(16385);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ParentItem, macros);
    EXPECT_EQ(back->ItemName, "宏定义0001");
    // The entry is a link again; its other fields keep what the slot held.
    EXPECT_EQ(EntryNames(key1), (Names{"d", "m"}));
    EXPECT_EQ(key1->BatchCode->Entries[1].Kind, bcLink);
    // The link names the library, 16384, and the macro, 16385, which both keep their handles.
    EXPECT_EQ(key1->BatchCode->Entries[1].Text, MakeLinkText(16384, 16385));
    EXPECT_EQ(CountNodes(objectTree(), 16385), 1);
    EXPECT_EQ(SelectedText(objectTree()), back->TreeNodeText().str());
    EXPECT_EQ(Project()->CurrentItem, macros);
    EXPECT_TRUE(ChildListConsistent(macros));

    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(Project()->FindObjectByHandle(16385), nullptr);
    EXPECT_EQ(EntryNames(key1), (Names{"d"}));
    EXPECT_EQ(CountNodes(objectTree(), 16385), 0);
    EXPECT_EQ(Project()->CurrentItem, macros);
}

// Macros removed one after the other come back where they stood, in the list and
// the tree, and a redo and another undo keep it so.
TEST_F(LibraryTest, RemovedMacrosComeBackInTheirPlaces) {
    ASSERT_NE(Add(macros, otMacroButton), nullptr);
    // The third macro was added to the model only, so the trees are built anew to include it.
    objectTree()->Items()->Clear();
    projectTree()->Items()->Clear();
    Project()->RefreshView();
    const Names before = ChildNames(macros);
    const Names nodesBefore = NodeNamesOf(objectTree(), macros);
    ASSERT_EQ(nodesBefore, before);
    // First, middle, two neighbours from the front, last then first, and the last two. Two
    // neighbours are the hard case, as the one beside a removed macro may be gone as well.
    const std::vector<std::vector<uint32_t>> cases = {
        {16385}, {16386}, {16385, 16386}, {16387, 16385}, {16386, 16387}};
    for (const std::vector<uint32_t>& removed : cases) {
        SCOPED_TRACE(testing::PrintToString(removed));
        Project()->BeginLibraryDoRecord();
        for (uint32_t handle : removed) {
            // Looked up in each pass, because the undo of the case before has replaced the
            // objects.
            Object* macro = Project()->FindObjectByHandle(handle);
            ASSERT_NE(macro, nullptr);
            // Each macro is recorded after the earlier ones are gone: in the third case 16386 is
            // already the first child when its turn comes, so its place is relative to a shortened
            // list.
            Project()->AddDoObject(macro, dnRemoved);
            Project()->DeleteTreeNodes(handle, false);
            ASSERT_TRUE(macros->DeleteItem(macro));
        }
        Project()->CommitDoRecord();
        for (int step = 0; step < 2; ++step) {
            ASSERT_TRUE(Project()->Undo());
            EXPECT_EQ(ChildNames(macros), before);
            EXPECT_EQ(NodeNamesOf(objectTree(), macros), nodesBefore);
            EXPECT_TRUE(ChildListConsistent(macros));
            // The redo falls between the two undos, so every case ends undone and the next one
            // starts from the full list.
            if (step == 0) {
                ASSERT_TRUE(Project()->Redo());
            }
        }
    }
}

TEST_F(LibraryTest, AddedMacro) {
    Object* macro3 = AddNew(macros, otMacroButton);
    const uint32_t handle = macro3->Handle;
    Project()->BeginLibraryDoRecord();
    // For an added object the node is written while the object exists; undo deletes it and redo
    // builds it again in the library.
    Project()->AddDoObject(macro3, dnAdded);
    Project()->CommitDoRecord();
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Project()->FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(Project()->CurrentItem, macros);
    ASSERT_TRUE(Project()->Redo());
    ASSERT_NE(Project()->FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(Project()->FindObjectByHandle(handle)->ParentItem, macros);
    EXPECT_EQ(CountNodes(objectTree(), handle), 1);
}

TEST_F(LibraryTest, ChangedMacroAndItsNodeText) {
    // The edits go into a detached copy, so the live macro still holds the old state when the
    // change is recorded.
    AllProjectObjectBaseClassV0100* edited = Project()->CloneObject(macro1);
    edited->ItemName = "开机宏";
    Project()->BeginLibraryDoRecord();
    // Old state first, new state second; it must come before CopyFrom, after which both would be
    // equal.
    Project()->AddDoObjectChange(macro1, edited);
    macro1->CopyFrom(edited);
    // The new text is built from macro1's name and is therefore only right after CopyFrom.
    Project()->RenameTreeNodes(0, 0, macro1->Handle, macro1->TreeNodeText(), macro1->ItemType);
    Project()->CommitDoRecord();
    // The caller still owns the edited copy. The redo below works after this, so the record keeps
    // a copy of its own.
    Object::DisposeSnapshot(edited);
    EXPECT_EQ(NodeOf(objectTree(), 16385)->Text(), "开机宏 - [00004001]");

    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(macro1->ItemName, "宏定义0001");
    EXPECT_EQ(NodeOf(objectTree(), 16385)->Text(), "宏定义0001 - [00004001]");
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(macro1->ItemName, "开机宏");
    EXPECT_EQ(NodeOf(objectTree(), 16385)->Text(), "开机宏 - [00004001]");
}

TEST_F(LibraryTest, ChangedIconPicture) {
    IconImageObjectBaseClassV0100* icon = AddIcon();
    key1->IconHandle = icon->Handle;
    // The key borrows the icon's picture and does not own it, so it must be pointed elsewhere
    // whenever the icon gets another one.
    key1->IconPicture = icon->Picture;
    const AnsiString oldName = icon->ItemName;
    KQBitmap* blue = Picture(0xFF0000FF);
    Project()->BeginLibraryDoRecord();
    // Must come before the old picture is deleted, since the record needs its content for the
    // undo.
    Project()->AddDoIconImage(icon->Picture, blue, oldName, "新图标", icon->Handle);
    delete icon->Picture;
    icon->Picture = blue;
    icon->ItemName = "新图标";
    // Between the deletion above and this call the key points at a freed picture; nothing may draw
    // it in that gap.
    Project()->RebindIconLinks(icon->Handle, blue);
    Project()->CommitDoRecord();
    EXPECT_EQ(key1->IconPicture, blue);

    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(icon->ItemName, oldName);
    ASSERT_NE(icon->Picture, nullptr);
    EXPECT_EQ(PixelOf(icon->Picture), 0xFFFF0000u);
    // The undo gives the icon a new picture object, so the key's pointer has to be set again too,
    // not only the icon's.
    EXPECT_EQ(key1->IconPicture, icon->Picture);
    EXPECT_EQ(NodeOf(objectTree(), icon->Handle)->Text(), icon->TreeNodeText());

    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(icon->ItemName, "新图标");
    EXPECT_EQ(PixelOf(icon->Picture), 0xFF0000FFu);
    EXPECT_EQ(key1->IconPicture, icon->Picture);
    EXPECT_EQ(NodeOf(objectTree(), icon->Handle)->Text(),
              "新图标 - [" + HandleText(icon->Handle) + "]");
}

TEST_F(LibraryTest, IconLinkOfAnObject) {
    IconImageObjectBaseClassV0100* icon = AddIcon();
    key1->Width = 120;
    key1->Height = 2;
    Project()->BeginLibraryDoRecord();
    // The old icon, then the new one, 0 for none. The last argument picks the picture: 1 is the
    // pressed one, 0 the normal one.
    Project()->AddDoIconLink(key1->Handle, icon->Handle, 0, 1);
    Project()->CommitDoRecord();

    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(key1->PressedIconHandle, icon->Handle);
    EXPECT_EQ(key1->PressedIconPicture, icon->Picture);
    EXPECT_EQ(key1->IconHandle, 0u);
    EXPECT_EQ(icon->Used, 1);
    // The key is 120 wide and 2 high and the picture 4 by 4, so the smaller value counts each
    // time: 4 for the width and 2 for the height.
    EXPECT_EQ(icon->UsedWidth, 4u); // capped at the picture
    EXPECT_EQ(icon->UsedHeight, 2u);

    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(key1->PressedIconHandle, 0u);
    EXPECT_EQ(key1->PressedIconPicture, nullptr);
}

TEST_F(LibraryTest, PropertyNodeAndPageSwitchNode) {
    key1->PageSwitch = 0;
    // Fills EditData with the property and its present value, which SetPropertiyWithDo needs for
    // the old text.
    Project()->EditTypeSelect("内容");
    const AnsiString old = Project()->Content;
    Project()->BeginLibraryDoRecord();
    Project()->SetPropertiyWithDo(Project()->EditData, Project(), "库内容");
    // The node holds the target that was cleared: undo writes page2's handle into the key and redo
    // writes 0. PageSwitch was set to 0 above, as it would be after the clearing.
    Project()->AddDoPageSwitchClear(key1->Handle, page2->Handle);
    Project()->CommitDoRecord();
    EXPECT_EQ(Project()->Content, "库内容");
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Project()->Content, old);
    EXPECT_EQ(key1->PageSwitch, page2->Handle);
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(Project()->Content, "库内容");
    EXPECT_EQ(key1->PageSwitch, 0u);
}

TEST_F(LibraryTest, UndoOfADeletedIconRelinksThePictureOfTheNewImage) {
    // A change record that kept the icon's old picture, then the icon is deleted and
    // its deletion undone: the object must show the re-created image's picture.
    IconImageObjectBaseClassV0100* icon = AddIcon();
    const uint32_t iconHandle = icon->Handle;
    key1->IconHandle = iconHandle;
    key1->IconPicture = icon->Picture;
    Project()->BeginDoRecord(DoChangeObjects);
    Project()->AddDoBefore(key1);
    key1->Content = "x";
    // Both snapshots of this record hold the key with the icon's handle and a picture that is
    // deleted further down.
    Project()->SetDoAfter(key1);
    Project()->CommitDoRecord();

    Project()->BeginLibraryDoRecord();
    Project()->AddDoObject(icon, dnRemoved);
    // Recorded while the icon still exists; 0 names the normal icon, the one checked below.
    Project()->AddDoIconLink(key1->Handle, iconHandle, 0, 0);
    // The key must let go of the icon before the deletion frees its picture.
    key1->IconHandle = 0;
    key1->IconPicture = nullptr;
    Project()->DeleteTreeNodes(iconHandle, false);
    ASSERT_TRUE(icons->DeleteItem(icon)); // frees the picture
    Project()->CommitDoRecord();

    ASSERT_TRUE(Project()->Undo()); // the icon comes back with a picture of its own
    auto* back =
        static_cast<IconImageObjectBaseClassV0100*>(Project()->FindObjectByHandle(iconHandle));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->Picture, nullptr);
    EXPECT_EQ(PixelOf(back->Picture), 0xFFFF0000u);
    EXPECT_EQ(key1->IconPicture, back->Picture);
    ASSERT_TRUE(Project()->Undo()); // the change record copies its snapshot back
    // The snapshot was made with the picture that is now freed, so the pointer has to be found
    // again through the icon's handle. Copied as it was, it would point at released memory.
    EXPECT_EQ(key1->IconPicture, back->Picture);
    EXPECT_EQ(PixelOf(key1->IconPicture), 0xFFFF0000u);
}

// ---------------------------------------------------------------------------------------
// Snapshots

TEST_F(UndoTest, CloneIsDetachedAndKeepsHandleAndParent) {
    AddEntry(key1, bcControlCode, "01", "a");
    Object* clone = Project()->CloneObject(key1);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Handle, key1->Handle);
    EXPECT_EQ(clone->ParentHandle, page1->Handle);
    // The clone knows its parent, but the parent's list does not contain it: the count stays at 2
    // before and after.
    EXPECT_EQ(clone->ParentItem, page1);
    EXPECT_NE(clone->BatchCode, key1->BatchCode);
    EXPECT_EQ(EntryNames(clone), (Names{"a"}));
    EXPECT_EQ(page1->ItemCount, 2);
    // Snapshots are released through this call. It must free the clone's own entries and leave
    // both the page and key1's entries alone.
    Object::DisposeSnapshot(clone);
    EXPECT_EQ(page1->ItemCount, 2);
    EXPECT_EQ(EntryNames(key1), (Names{"a"}));
}

TEST_F(UndoTest, DisposingOfSnapshotsTouchesNothingLive) {
    TSubForm* window = OpenWindow(page1);
    key1->PageWindow = window; // panel objects point at their page's window too
    // The test owns both this picture and the work bitmap and deletes them at the end; a snapshot
    // that freed one would break the checks in between.
    auto* picture = new KQBitmap(3, 3, Gdiplus::PixelFormat32bppARGB);
    key1->IconPicture = picture;
    key1->PressedIconPicture = picture;
    auto* work = new KQBitmap(2, 2, Gdiplus::PixelFormat32bppARGB);

    // Snapshots as a copy of everything would make them: sharing the window, the
    // pictures, the bitmaps and even the child list of the live objects.
    Object* pageCopy = Project()->CloneObject(page1);
    pageCopy->PageWindow = page1->PageWindow;
    pageCopy->FirstItem = page1->FirstItem;
    pageCopy->ItemCount = page1->ItemCount;
    pageCopy->ActiveItem = page1->ActiveItem;
    pageCopy->WorkBitmap = work;
    pageCopy->CompositionBitmap = work;
    Object* projectCopy = Project()->CloneObject(Project());
    projectCopy->FirstItem = Project()->FirstItem;
    projectCopy->ItemCount = Project()->ItemCount;
    projectCopy->WorkBitmap = work;
    projectCopy->CompositionBitmap = work;
    Project()->BeginDoRecord(DoDeleteObjects);
    // The record takes over the node and the snapshot in it, so the test does not delete them.
    Project()->AddDoNode(new DoSnapshotStruct(pageCopy), nullptr, dnPlain);
    Project()->AddDoNode(new DoSnapshotStruct(projectCopy), nullptr, dnPlain);
    Object* keyCopy = Project()->CloneObject(key1);
    keyCopy->PageWindow = window;
    Project()->AddDoNode(new DoSnapshotStruct(keyCopy), nullptr, dnPlain);
    Project()->AddDoBefore(key1);
    Project()->AddDoBefore(device);
    // The before snapshot is made from key2 and the after snapshot from key1, which shares its
    // pictures with the live object.
    Project()->AddDoObjectChange(key2, key1);
    Project()->CommitDoRecord();
    EXPECT_EQ(key2->IconPicture, nullptr); // only the after snapshot took the copy

    // Eight more records push the first one out of reach; 32 overwrite its slot.
    for (int i = 0; i < 40; ++i) {
        Project()->BeginDoRecord(DoChangeObjects);
        Project()->AddDoBefore(page1);
        Project()->SetDoAfter(page1);
        Project()->CommitDoRecord();
    }
    EXPECT_EQ(closedWindows, 0);
    EXPECT_EQ(page1->PageWindow, window);
    // The address must still be that of the live page's field, not that of the copy which also
    // held the window.
    EXPECT_EQ(window->PageWindowRef, &page1->PageWindow);
    EXPECT_EQ(page1->ItemCount, 2);
    EXPECT_EQ(ChildNames(page1), (Names{"Key0001", "Key0002"}));
    EXPECT_EQ(Project()->ItemCount, 1);
    EXPECT_EQ(key1->IconPicture, picture);
    EXPECT_EQ(picture->Width(), 3); // still alive
    EXPECT_EQ(work->Width(), 2);
    EXPECT_TRUE(ChildListConsistent(page1));

    // Destroying the project releases the rest of the ring the same way; the window
    // is closed once, by the live page.
    delete MainForm->Project;
    MainForm->Project = nullptr;
    EXPECT_EQ(closedWindows, 1);
    EXPECT_EQ(picture->Width(), 3);
    // Still the test's to delete; had a snapshot released the bitmaps, this would free them a
    // second time.
    delete picture;
    delete work;
}

TEST_F(UndoTest, IconImageSnapshotOwnsItsPicture) {
    auto* icon = static_cast<IconImageObjectBaseClassV0100*>(
        AddNew(AddNew(Project(), otIconLib), otIconImage));
    icon->Picture = new KQBitmap(5, 6, Gdiplus::PixelFormat32bppARGB);
    auto* clone = static_cast<IconImageObjectBaseClassV0100*>(Project()->CloneObject(icon));
    ASSERT_NE(clone->Picture, nullptr);
    EXPECT_NE(clone->Picture, icon->Picture);
    // The clone's size is that of its picture, 5 by 6.
    EXPECT_EQ(clone->Width, 5);
    EXPECT_EQ(clone->Height, 6);
    Object::DisposeSnapshot(clone); // frees its own copy, not the icon's
    EXPECT_EQ(icon->Picture->Width(), 5);
}

// ---------------------------------------------------------------------------------------
// Redrawing the open pages

TEST_F(UndoTest, RedrawOpenPagesIncludesThePagesUnderTheProject) {
    auto* systemPage = new CountingPage;
    // The parents own the pages from here on. This one hangs directly under the project, so a walk
    // over the devices alone would miss it.
    ASSERT_TRUE(Project()->AddItem(systemPage));
    auto* devicePage = new CountingPage;
    ASSERT_TRUE(device->AddItem(devicePage));
    auto* closedPage = new CountingPage;
    ASSERT_TRUE(device->AddItem(closedPage));
    OpenWindow(systemPage);
    OpenWindow(devicePage);
    Project()->RedrawOpenPages();
    EXPECT_EQ(systemPage->refreshes, 1);
    EXPECT_EQ(devicePage->refreshes, 1);
    // A page without a window is not refreshed, although it is in the tree like the others.
    EXPECT_EQ(closedPage->refreshes, 0);
}

TEST_F(UndoTest, RedrawAllPagesMarksPagesWithAWindow) {
    auto* page = new CountingPage;
    ASSERT_TRUE(device->AddItem(page));
    OpenWindow(page);
    // Both pages start without the mark, so only the window can make the difference between them.
    page->NeedRedraw = 0;
    page1->NeedRedraw = 0;
    Project()->RedrawAllPages();
    // The mark stays readable because CountingPage only counts; it is set and the page refreshed
    // in the same call.
    EXPECT_EQ(page->NeedRedraw, 1);
    EXPECT_EQ(page->refreshes, 1);
    EXPECT_EQ(page1->NeedRedraw, 0);
}

// ---------------------------------------------------------------------------------------
// Tree-node edits

TEST_F(UndoTest, TreeNodeEdits) {
    EXPECT_TRUE(Project()->SelectTreeNode(page2->Handle, 1));
    EXPECT_EQ(SelectedText(projectTree()), page2->TreeNodeText().str());
    EXPECT_FALSE(Project()->SelectTreeNode(key1->Handle, 1)); // keys are not in the project tree
    EXPECT_TRUE(Project()->SelectTreeNode(key1->Handle, 0));

    // Only node texts change here; the objects keep their names, so later lookups go by handle.
    Project()->RenameTreeNodes(0, 0, key1->Handle, "甲 - [00000005]", otKeystoke);
    EXPECT_EQ(NodeOf(objectTree(), 5)->Text(), "甲 - [00000005]");
    // A page has a node in both trees, and the type passed last decides that both are renamed.
    Project()->RenameTreeNodes(0, 0, page2->Handle, "乙 - [00000004]", otForm);
    EXPECT_EQ(NodeOf(objectTree(), 4)->Text(), "乙 - [00000004]");
    EXPECT_EQ(NodeOf(projectTree(), 4)->Text(), "乙 - [00000004]");

    // With false the project tree keeps the page, which the second call then removes.
    Project()->DeleteTreeNodes(page2->Handle, false);
    EXPECT_EQ(CountNodes(objectTree(), 4), 0);
    EXPECT_EQ(CountNodes(objectTree(), 7), 0); // with the nodes below it
    EXPECT_EQ(CountNodes(projectTree(), 4), 1);
    Project()->DeleteTreeNodes(page2->Handle, true);
    EXPECT_EQ(CountNodes(projectTree(), 4), 0);
}

} // namespace
