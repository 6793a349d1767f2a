// The library editors' changes and the deletion services of the main window.
#include "BatchCode.h"
#include "DeviceObjectBaseClassV0100.h"
#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "MacroObjects.h"
#include "PanelObjects.h"
#include "ProjectObjectBaseClassV0100.h"
#include "ShellFixture.h"
#include "ShellHelpers.h"
#include "StreamBytes.h"
#include "TreeNodeSearch.h"

#include <vector>

namespace {

using Object = AllProjectObjectBaseClassV0100;

// Gives the bytes the object writes for itself, so that two states of an object can be compared in
// full and not field by field.
std::vector<uint8_t> RecordOf(Object* object) {
    TMemoryStream stream;
    object->WriteToBinaryFile(&stream);
    return StreamBytes(stream);
}

// Counts the link entries in the key's code list whose text names the handle. Entries of other
// kinds are skipped before their text is parsed. The key must have a code list, as BatchCode is
// used unchecked.
int LinksTo(Object* key, uint32_t handle) {
    int n = 0;
    for (int i = 0; i < key->BatchCode->Count; ++i)
        if (key->BatchCode->Entries[i].Kind == bcLink &&
            LinkTargetHandle(key->BatchCode->Entries[i].Text) == handle)
            ++n;
    return n;
}

// Starts each test with a new project made through the main window's own command, so the macro and
// icon libraries are there. A failed assertion here keeps the test body from running.
class LibraryChanges : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        MainForm->NewPrjClick(MainForm);
        ASSERT_NE(Project(), nullptr);
        ASSERT_NE(MainForm->MacroDevice, nullptr);
        ASSERT_NE(MainForm->IconLibrary, nullptr);
    }
    ProjectObjectBaseClassV0100* Project() { return MainForm->Project; }
    // Finds the first page that hangs directly under the project. Pages the tests add sit under a
    // device, so they are not found here. Gives null if the project has no such page.
    Object* SystemPage() {
        for (Object* c = Project()->FirstItem; c != nullptr; c = c->NextItem)
            if (c->ItemType == otForm)
                return c;
        return nullptr;
    }
    // Creates an object and hands it to the container. A refused add is reported but does not stop
    // the test, and the object is returned in either case.
    template <class T> T* Add(Object* container) {
        auto* object = new T();
        EXPECT_TRUE(container->AddItem(object));
        return object;
    }
    // Empties both trees and fills them again from the project. Tests that count or select nodes
    // call this after building their objects, so that the nodes match what the project holds at
    // that point.
    void RebuildTrees() {
        MainForm->TreeView1->Items()->Clear();
        MainForm->TreeView2->Items()->Clear();
        Project()->CurrentItem = Project();
        Project()->RefreshView();
    }
    // Counts the nodes with the text by searching again from just behind the last hit. With hits
    // at indexes 3 and 8 the searches start at 0, 4 and 9, and the third finds nothing, so the
    // result is 2.
    static int Nodes(TTreeView* tree, const AnsiString& text) {
        int n = 0;
        for (int start = 0;; ++n) {
            TTreeNode* node = FindNodeByText(tree, text, start);
            if (node == nullptr)
                return n;
            start = node->AbsoluteIndex() + 1;
        }
    }
    // Adds an icon filled with one colour, so a single pixel tells later which picture an object
    // has.
    IconImageObjectBaseClassV0100* AddIcon(Gdiplus::ARGB color) {
        auto* icon = Add<IconImageObjectBaseClassV0100>(MainForm->IconLibrary);
        icon->Picture = SolidPicture(color);
        return icon;
    }
    // Sets the handle and the picture together, as a use of an icon consists of both. The object
    // points to the icon's own picture and not to a copy, so the pointer must be renewed whenever
    // the icon's picture is replaced.
    static void ShowIcon(Object* object, IconImageObjectBaseClassV0100* icon) {
        object->IconHandle = icon->Handle;
        object->IconPicture = icon->Picture;
    }
};

// The object comes first, then its children in order, each followed by what lies under it. A fixed
// device is the exception when it is itself the object asked for: its button is listed when the
// page or device goes, but not when only the fixed device does.
TEST_F(LibraryChanges, CollectSubtreeHandlesTakesWhatGoesWithTheObject) {
    auto* device = Add<DeviceObjectBaseClassV0100>(Project());
    auto* sys = Add<SysDeviceObjectBaseClassV0100>(device);
    auto* sysKey = Add<SysButtonObjectBaseClassV0100>(sys);
    auto* page = Add<FormObjectBaseClassV0100>(device);
    auto* label = Add<LabelObjectBaseClassV0100>(page);
    auto* fixed = Add<FixedDeviceObjectBaseClassV0100>(page);
    auto* fixedKey = Add<ButtonObjectBaseClassV0100>(fixed);
    auto* key = Add<KeystokeObjectBaseClassV0100>(page);

    // Turns the list into plain pairs, which can be compared with == and are printed when a check
    // fails.
    auto entries = [](const DeletionList& list) {
        std::vector<std::pair<int, uint32_t>> out;
        for (const DeletedHandle& e : list)
            out.emplace_back(e.ItemType, e.Handle);
        return out;
    };
    using V = std::vector<std::pair<int, uint32_t>>;
    struct Case {
        Object* object;
        V expected;
    } cases[] = {
        {page,
         {{otForm, page->Handle},
          {otLabel, label->Handle},
          {otFixedDevice, fixed->Handle},
          {otButton, fixedKey->Handle},
          {otKeystoke, key->Handle}}},
        {device,
         {{otDevice, device->Handle},
          {otSysDevice, sys->Handle},
          {otSysButton, sysKey->Handle},
          {otForm, page->Handle},
          {otLabel, label->Handle},
          {otFixedDevice, fixed->Handle},
          {otButton, fixedKey->Handle},
          {otKeystoke, key->Handle}}},
        {fixed, {{otFixedDevice, fixed->Handle}}},
        {label, {{otLabel, label->Handle}}},
    };
    for (const Case& c : cases) {
        // The list starts with an unrelated entry, which must still be in front afterwards: the
        // handles are appended and the list is not cleared.
        DeletionList list{{otMacroButton, 7}};
        MainForm->CollectSubtreeHandles(c.object, list);
        V expected{{otMacroButton, 7}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(entries(list), expected) << c.object->ItemName.str();
    }
}

TEST_F(LibraryChanges, ClearLinksToDeletedRecordsEachChangeForUndo) {
    auto* device = Add<DeviceObjectBaseClassV0100>(Project());
    auto* page = Add<FormObjectBaseClassV0100>(device);
    auto* key = Add<KeystokeObjectBaseClassV0100>(page);
    auto* other = Add<KeystokeObjectBaseClassV0100>(page);
    auto* macro = Add<MacroButtonObjectBaseClassV0100>(MainForm->MacroDevice);
    ASSERT_NE(key->BatchCode, nullptr);
    ASSERT_TRUE(key->InsertLinkEntry(macro, 0));
    ASSERT_TRUE(key->InsertLinkEntry(other, 1));
    // One key switches to a page and the other to a device, so both types of target are covered by
    // the same field.
    key->PageSwitch = page->Handle;
    other->PageSwitch = device->Handle;

    Project()->BeginDoRecord(DoDeleteObjects);
    // The last entry pairs an icon type with the handle of a key. It shows that the type is looked
    // at along with the handle.
    MainForm->ClearLinksToDeleted({{otMacroButton, macro->Handle},
                                   {otForm, page->Handle},
                                   {otDevice, device->Handle},
                                   {otIconImage, other->Handle}});
    Project()->CommitDoRecord();
    EXPECT_EQ(LinksTo(key, macro->Handle), 0);
    // An icon image names no key: the link to the same handle stays.
    EXPECT_EQ(LinksTo(key, other->Handle), 1);
    EXPECT_EQ(key->PageSwitch, 0u);
    EXPECT_EQ(other->PageSwitch, 0u);

    // A single undo brings back the removed link and both page switches, since all were changed
    // between one begin and one commit.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(LinksTo(key, macro->Handle), 1);
    EXPECT_EQ(key->PageSwitch, page->Handle);
    EXPECT_EQ(other->PageSwitch, device->Handle);
}

TEST_F(LibraryChanges, DeleteTreeNodesByTextTakesTheProjectTreeForContainersOnly) {
    auto* device = Add<DeviceObjectBaseClassV0100>(Project());
    auto* page = Add<FormObjectBaseClassV0100>(device);
    auto* label = Add<LabelObjectBaseClassV0100>(page);
    RebuildTrees();
    const AnsiString pageText = page->TreeNodeText();
    const AnsiString labelText = label->TreeNodeText();
    // Both texts must occur exactly once at the start, otherwise the zero counts below would prove
    // little.
    ASSERT_EQ(Nodes(MainForm->TreeView1, labelText), 1);
    ASSERT_EQ(Nodes(MainForm->TreeView2, pageText), 1);

    // The label's node lies before this start: nothing is found.
    const int after = FindNodeByText(MainForm->TreeView1, labelText)->AbsoluteIndex() + 1;
    MainForm->DeleteTreeNodesByText(after, 0, otLabel, labelText);
    EXPECT_EQ(Nodes(MainForm->TreeView1, labelText), 1);

    MainForm->DeleteTreeNodesByText(0, 0, otLabel, labelText);
    EXPECT_EQ(Nodes(MainForm->TreeView1, labelText), 0);
    // A page has a node in each of the two trees, and one call removes both.
    MainForm->DeleteTreeNodesByText(0, 0, otForm, pageText);
    EXPECT_EQ(Nodes(MainForm->TreeView1, pageText), 0);
    EXPECT_EQ(Nodes(MainForm->TreeView2, pageText), 0);
}

// More items than the old fixed collection held: every link and icon use goes.
TEST_F(LibraryChanges, DeletingManyMacrosAndIconsClearsEveryLinkAndUse) {
    auto* device = Add<DeviceObjectBaseClassV0100>(Project());
    auto* page = Add<FormObjectBaseClassV0100>(device);
    std::vector<KeystokeObjectBaseClassV0100*> keys;
    // Two keys share the macros by turns, so each ends up with 340 / 2 = 170 links.
    for (int i = 0; i < 2; ++i)
        keys.push_back(Add<KeystokeObjectBaseClassV0100>(page));
    auto* systemLabel = Add<LabelObjectBaseClassV0100>(SystemPage());

    constexpr int kMacros = 340;
    std::vector<Object*> macros;
    for (int i = 0; i < kMacros; ++i) {
        macros.push_back(Add<MacroButtonObjectBaseClassV0100>(MainForm->MacroDevice));
        // Position 999 lies beyond the end of either list, which never has more than 170 entries
        // here. The insert still has to succeed.
        ASSERT_TRUE(keys[i % 2]->InsertLinkEntry(macros.back(), 999));
    }
    std::vector<IconImageObjectBaseClassV0100*> icons;
    // The colours are opaque and differ only in the blue part: 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        icons.push_back(AddIcon(0xFF000000u + i));
    // The three icons to be deleted are used in three ways: as a key's normal icon, on a label of
    // the system page, and as a key's pressed icon.
    ShowIcon(keys[0], icons[0]);
    ShowIcon(systemLabel, icons[1]);
    keys[1]->PressedIconHandle = icons[2]->Handle;
    keys[1]->PressedIconPicture = icons[2]->Picture;
    auto* keptIcon = AddIcon(0xFF00FF00);
    ShowIcon(keys[1], keptIcon);
    RebuildTrees();
    // The editor selects the library it edits.
    ASSERT_TRUE(Project()->SelectTreeNode(MainForm->MacroDevice->Handle, 0));

    // The first field decides about deletion: entries with 1 are deleted, while the kept icon has
    // 0 there. Macros and icons go through the same call, told apart only by their handles.
    std::vector<LibraryItemState> states;
    for (Object* m : macros)
        states.push_back({1, 0, m->Handle});
    // Handles and texts are noted before the deletion, because the deleted objects must not be
    // read afterwards.
    const uint32_t firstMacro = macros.front()->Handle;
    const AnsiString lastMacroText = macros.back()->TreeNodeText();
    for (auto* icon : icons)
        states.push_back({1, 0, icon->Handle});
    states.push_back({0, 1, keptIcon->Handle});
    const uint32_t iconHandles[] = {icons[0]->Handle, icons[1]->Handle, icons[2]->Handle};

    Project()->BeginLibraryDoRecord();
    MainForm->DeleteLibraryItems(states.data(), static_cast<int>(states.size()));
    Project()->CommitDoRecord();

    EXPECT_EQ(MainForm->MacroDevice->ItemCount, 0);
    EXPECT_EQ(MainForm->IconLibrary->ItemCount, 1);
    EXPECT_EQ(keys[0]->BatchCode->Count, 0);
    EXPECT_EQ(keys[1]->BatchCode->Count, 0);
    EXPECT_EQ(Nodes(MainForm->TreeView1, lastMacroText), 0);
    EXPECT_EQ(keys[0]->IconHandle, 0u);
    EXPECT_EQ(keys[0]->IconPicture, nullptr);
    EXPECT_EQ(systemLabel->IconHandle, 0u);
    EXPECT_EQ(keys[1]->PressedIconHandle, 0u);
    // The same key loses its pressed icon but keeps its normal one, so the two uses are cleared
    // separately.
    EXPECT_EQ(keys[1]->IconHandle, keptIcon->Handle);

    // One undo returns 340 macros, all four icons, the links and the icon uses. The keys
    // themselves were never deleted, so their pointers still hold, while macros and icons are
    // checked by the handles noted before.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(MainForm->MacroDevice->ItemCount, kMacros);
    EXPECT_EQ(MainForm->IconLibrary->ItemCount, 4);
    EXPECT_EQ(keys[0]->BatchCode->Count, kMacros / 2);
    EXPECT_EQ(keys[1]->BatchCode->Count, kMacros / 2);
    EXPECT_EQ(LinksTo(keys[0], firstMacro), 1);
    EXPECT_EQ(keys[0]->IconHandle, iconHandles[0]);
    EXPECT_EQ(systemLabel->IconHandle, iconHandles[1]);
    EXPECT_EQ(keys[1]->PressedIconHandle, iconHandles[2]);
    EXPECT_EQ(Nodes(MainForm->TreeView1, lastMacroText), 1);

    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(MainForm->MacroDevice->ItemCount, 0);
    EXPECT_EQ(keys[0]->BatchCode->Count, 0);
    EXPECT_EQ(keys[0]->IconHandle, 0u);
}

// The linked macro is a separate one that is not deleted, so the restored link has a target that
// still exists.
TEST_F(LibraryChanges, UndoOfAMacroDeleteRestoresTheMacroExactly) {
    auto* target = Add<MacroButtonObjectBaseClassV0100>(MainForm->MacroDevice);
    auto* macro = Add<MacroButtonObjectBaseClassV0100>(MainForm->MacroDevice);
    macro->ItemName = "开机宏";
    macro->Content = "开机宏";
    ASSERT_TRUE(macro->InsertLinkEntry(target, 0));
    macro->KeyValue = 7;
    macro->Semaphore = 3;
    macro->GroupOrKind = 2;
    RebuildTrees();
    ASSERT_TRUE(Project()->SelectTreeNode(MainForm->MacroDevice->Handle, 0));
    const uint32_t handle = macro->Handle;
    // The record is taken after all values are set and before the deletion, as the state that undo
    // has to reach.
    const std::vector<uint8_t> before = RecordOf(macro);
    ASSERT_FALSE(before.empty());

    const LibraryItemState states[] = {{1, 0, handle}};
    Project()->BeginLibraryDoRecord();
    MainForm->DeleteLibraryItems(states, 1);
    Project()->CommitDoRecord();
    ASSERT_EQ(Project()->FindObjectByHandle(handle), nullptr);

    ASSERT_TRUE(Project()->Undo());
    // The macro is looked up again by its handle. The old pointer belongs to the deleted object
    // and is not used after the deletion.
    Object* restored = Project()->FindObjectByHandle(handle);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->KeyValue, 7);
    EXPECT_EQ(restored->Semaphore, 3);
    EXPECT_EQ(LinksTo(restored, target->Handle), 1);
    // The same record byte for byte, but for the active flag (byte 104): the restored
    // macro is the one selected.
    std::vector<uint8_t> after = RecordOf(restored);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[104], 1);
    // The one byte allowed to differ is set to its old value, so the comparison of the whole
    // record covers everything else.
    after[104] = before[104];
    EXPECT_EQ(after, before);
}

// Only the copy is changed, and the update has to carry both values over to the macro in the
// project. The macro stays the same object throughout, so its pointer can be read after the update
// and after undo.
TEST_F(LibraryChanges, AnEditedMacrosKeyValueAndSemaphoreReachTheProject) {
    auto* macro = Add<MacroButtonObjectBaseClassV0100>(MainForm->MacroDevice);
    macro->KeyValue = 7;
    macro->Semaphore = 3;
    RebuildTrees();
    // The library editor's working copy starts with the macro's values.
    Object* edited = Project()->CloneObject(macro);
    EXPECT_EQ(edited->KeyValue, 7);
    EXPECT_EQ(edited->Semaphore, 3);
    edited->KeyValue = 9;
    edited->Semaphore = 4;
    Object* list[] = {edited};
    Project()->BeginLibraryDoRecord();
    MainForm->UpdateMacroItems(list, 1);
    Project()->CommitDoRecord();
    // The copy belongs to the test and is released once the change is committed. The checks that
    // follow read the project's macro, which must not depend on it.
    Object::DisposeSnapshot(edited);
    EXPECT_EQ(macro->KeyValue, 9);
    EXPECT_EQ(macro->Semaphore, 4);

    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(macro->KeyValue, 7);
    EXPECT_EQ(macro->Semaphore, 3);
}

// The list is worked through in order and ends at the first handle that is not found: the first
// macro is gone, 0x7FFF names nothing, and the second macro stays although it is also marked for
// deletion.
TEST_F(LibraryChanges, DeletingStopsAtAMissingItem) {
    auto* a = Add<MacroButtonObjectBaseClassV0100>(MainForm->MacroDevice);
    auto* b = Add<MacroButtonObjectBaseClassV0100>(MainForm->MacroDevice);
    // Kept apart because the first macro cannot be read after its deletion. The second survives,
    // so its handle is read directly.
    const uint32_t handleA = a->Handle;
    const LibraryItemState states[] = {{1, 0, handleA}, {1, 0, 0x7FFF}, {1, 0, b->Handle}};
    Project()->BeginLibraryDoRecord();
    MainForm->DeleteLibraryItems(states, 3);
    Project()->CommitDoRecord();
    EXPECT_EQ(Project()->FindObjectByHandle(handleA), nullptr);
    EXPECT_EQ(Project()->FindObjectByHandle(b->Handle), b);
}

TEST_F(LibraryChanges, AddedItemsGetNewHandlesAndOneUndo) {
    RebuildTrees();
    // The editor's working macros, outside the project.
    MacroButtonObjectBaseClassV0100 first, second;
    first.ItemName = "开机";
    second.ItemName = "关机";
    // These handles must not reach the project. The added macros are expected to have handles from
    // FirstMacroHandle on, different from each other.
    first.Handle = 1;
    second.Handle = 2;
    Object* edited[] = {&first, &second};
    // The editor makes the library the selected object.
    Project()->CurrentItem = MainForm->MacroDevice;
    ASSERT_TRUE(Project()->SelectTreeNode(MainForm->MacroDevice->Handle, 0));
    Project()->BeginLibraryDoRecord();
    MainForm->AddLibraryItems(edited, 2);
    Project()->CommitDoRecord();

    ASSERT_EQ(MainForm->MacroDevice->ItemCount, 2);
    // The order of the given list is kept: the first item of the library is the first one passed
    // in.
    Object* added = MainForm->MacroDevice->FirstItem;
    EXPECT_EQ(added->ItemName, "开机");
    EXPECT_EQ(added->NextItem->ItemName, "关机");
    EXPECT_GE(added->Handle, FirstMacroHandle);
    EXPECT_NE(added->Handle, added->NextItem->Handle);
    EXPECT_EQ(Nodes(MainForm->TreeView1, added->TreeNodeText()), 1);

    ASSERT_TRUE(Project()->Undo());
    // Both macros were added within one record, so a single undo empties the library.
    EXPECT_EQ(MainForm->MacroDevice->ItemCount, 0);
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(MainForm->MacroDevice->ItemCount, 2);
}

// Replacing an icon's picture also has to reach the keys that show it. After the update, undo and
// redo alike, the key must point to the picture the icon has at that moment and not to an earlier
// one.
TEST_F(LibraryChanges, UpdatedIconTakesPictureAndNameWithUndoAndRedo) {
    auto* device = Add<DeviceObjectBaseClassV0100>(Project());
    auto* page = Add<FormObjectBaseClassV0100>(device);
    auto* key = Add<KeystokeObjectBaseClassV0100>(page);
    auto* icon = AddIcon(0xFFFF0000);
    ShowIcon(key, icon);
    RebuildTrees();
    // The old name and node text are copied now, as the update changes both.
    const AnsiString oldName = icon->ItemName;
    const AnsiString oldText = icon->TreeNodeText();

    IconImageObjectBaseClassV0100 edited;
    // The handle is what ties the edited icon to the one in the project.
    edited.Handle = icon->Handle;
    edited.ItemName = "新图标";
    edited.Picture = SolidPicture(0xFF0000FF);
    Object* list[] = {&edited};
    Project()->BeginLibraryDoRecord();
    MainForm->UpdateIconItems(list, 1);
    Project()->CommitDoRecord();

    EXPECT_EQ(icon->ItemName, "新图标");
    ASSERT_NE(icon->Picture, nullptr);
    // The icon must have a picture object of its own, since the edited icon is a local that ends
    // with the test.
    EXPECT_NE(icon->Picture, edited.Picture);
    EXPECT_EQ(PixelOf(icon->Picture), 0xFF0000FFu);
    EXPECT_EQ(key->IconPicture, icon->Picture);
    EXPECT_EQ(Nodes(MainForm->TreeView1, oldText), 0);
    EXPECT_EQ(Nodes(MainForm->TreeView1, icon->TreeNodeText()), 1);

    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(icon->ItemName, oldName);
    EXPECT_EQ(PixelOf(icon->Picture), 0xFFFF0000u);
    EXPECT_EQ(key->IconPicture, icon->Picture);
    EXPECT_EQ(Nodes(MainForm->TreeView1, oldText), 1);
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(icon->ItemName, "新图标");
    EXPECT_EQ(PixelOf(icon->Picture), 0xFF0000FFu);
    EXPECT_EQ(key->IconPicture, icon->Picture);
}

// An edited icon without a picture is a change too and not a reason to keep the old picture. Undo
// brings the red one back.
TEST_F(LibraryChanges, UpdatedIconWithoutPictureLosesItsPicture) {
    auto* icon = AddIcon(0xFFFF0000);
    IconImageObjectBaseClassV0100 edited;
    edited.Handle = icon->Handle;
    edited.ItemName = icon->ItemName;
    Object* list[] = {&edited};
    Project()->BeginLibraryDoRecord();
    MainForm->UpdateIconItems(list, 1);
    Project()->CommitDoRecord();
    EXPECT_EQ(icon->Picture, nullptr);
    ASSERT_TRUE(Project()->Undo());
    ASSERT_NE(icon->Picture, nullptr);
    EXPECT_EQ(PixelOf(icon->Picture), 0xFFFF0000u);
}

TEST_F(LibraryChanges, UpdatedMacroWithUndoAndRedo) {
    auto* macro = Add<MacroButtonObjectBaseClassV0100>(MainForm->MacroDevice);
    auto* target = Add<MacroButtonObjectBaseClassV0100>(MainForm->MacroDevice);
    RebuildTrees();
    const AnsiString oldName = macro->ItemName;
    const AnsiString oldText = macro->TreeNodeText();
    Object* edited = Project()->CloneObject(macro);
    edited->ItemName = "开机宏";
    // The link is put into the copy alone, so the macro can only get it through the update.
    ASSERT_TRUE(edited->InsertLinkEntry(target, 0));
    Object* list[] = {edited};
    Project()->BeginLibraryDoRecord();
    MainForm->UpdateMacroItems(list, 1);
    Project()->CommitDoRecord();
    Object::DisposeSnapshot(edited);

    EXPECT_EQ(macro->ItemName, "开机宏");
    EXPECT_EQ(LinksTo(macro, target->Handle), 1);
    EXPECT_EQ(Nodes(MainForm->TreeView1, macro->TreeNodeText()), 1);
    EXPECT_EQ(Nodes(MainForm->TreeView1, oldText), 0);

    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(macro->ItemName, oldName);
    EXPECT_EQ(LinksTo(macro, target->Handle), 0);
    // Undo also returns the node to its old text, so the tree follows the project in both
    // directions.
    EXPECT_EQ(Nodes(MainForm->TreeView1, oldText), 1);
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(macro->ItemName, "开机宏");
    EXPECT_EQ(LinksTo(macro, target->Handle), 1);
}

} // namespace
