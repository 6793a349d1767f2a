/*
 * Tests the dialog that chooses which key, label, display or macro a link points to. The fixture
 * builds a small project in MainForm, and the tests set the form's fields and pass a script to
 * Show. Selecting a container in the tree fills the list with its leaves, and confirming a list
 * item writes its title, ending in the object's handle, to LinkText. A LinkText given beforehand
 * works the other way round: the handle in it finds the target and the container to list.
 */
#include "CodesFixture.h"

#include "DeviceObjectBaseClassV0100.h"
#include "FormObjectBaseClassV0100.h"
#include "MacroObjects.h"
#include "PanelObjects.h"
#include "ProjectObjectBaseClassV0100.h"

#include <QListWidget>

namespace {
using Object = AllProjectObjectBaseClassV0100;

// Gives each test a new project with one device, one page holding a button, a label and a display,
// and one macro in the macro device. Containers are added before their contents, since Add needs
// the parent that the step before returned.
class KeyLinkTest : public CodesFixture {
protected:
    void SetUp() override {
        CodesFixture::SetUp();
        // Creates the project and must come before MainForm->Project is read.
        MainForm->NewPrjClick(MainForm);
        project = MainForm->Project;
        ASSERT_NE(project, nullptr);
        device = Add(project, new DeviceObjectBaseClassV0100());
        page = Add(device, new FormObjectBaseClassV0100());
        button = Add(page, new KeystokeObjectBaseClassV0100());
        label = Add(page, new LabelObjectBaseClassV0100());
        display = Add(page, new DataObjectBaseClassV0100());
        macro = Add(MainForm->MacroDevice, new MacroButtonObjectBaseClassV0100());
        ASSERT_TRUE(device && page && button && label && display && macro);
        // The system device is not added here; a new project already contains one.
        systemDevice = project->FindObjectByType(otSysDevice);
        ASSERT_NE(systemDevice, nullptr);
        // Start values without an owner or a link. Tests that need either set it after this and
        // before Show.
        SelectKeyLinkForm->Rebuild = 1;
        SelectKeyLinkForm->OwnerHandle = 0;
        SelectKeyLinkForm->LinkText = "";
    }
    // Answers the child, or null if the container is null or refuses it. A failed step thus
    // carries through to the ASSERT_TRUE over all six objects in SetUp instead of crashing on the
    // way.
    static Object* Add(Object* container, Object* child) {
        return container != nullptr && container->AddItem(child) ? child : nullptr;
    }

    // Finds a node by its shown text and takes the first match, so the objects looked up must
    // differ in their text. A miss is recorded as a failure, but the test continues with null.
    static TTreeNode* NodeOf(Object* object) {
        TTreeNodes* nodes = SelectKeyLinkForm->TreeView->Items();
        for (int i = 0; i < nodes->Count(); ++i)
            if (nodes->Item(i)->Text() == object->TreeNodeText())
                return nodes->Item(i);
        ADD_FAILURE() << "no node for " << object->ItemName.str();
        return nullptr;
    }
    // The listed objects' handles, with the selected ones marked.
    static std::vector<std::pair<uint32_t, bool>> Listed() {
        // Item data is a handle stored in a pointer-sized field, not an address. It is cast to an
        // integer of pointer width first and then cut to the 32 bits of a handle.
        std::vector<std::pair<uint32_t, bool>> listed;
        TListItems* items = SelectKeyLinkForm->ListView->Items();
        for (int i = 0; i < items->Count(); ++i)
            listed.emplace_back(
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(items->Item(i)->Data())),
                items->Item(i)->Selected());
        return listed;
    }
    // Builds the expected value for Listed when nothing is selected. The argument order counts,
    // because the lists are compared item by item.
    static std::vector<std::pair<uint32_t, bool>> Unselected(std::vector<Object*> objects) {
        std::vector<std::pair<uint32_t, bool>> r;
        for (Object* o : objects)
            r.emplace_back(o->Handle, false);
        return r;
    }
    // Queues the script before opening the form and answers the modal result. The script has to
    // close the form itself.
    int Show(std::function<void(TSelectKeyLinkForm*)> script) {
        dialogs.OnModal<TSelectKeyLinkForm>(std::move(script));
        return SelectKeyLinkForm->ShowModal();
    }

    ProjectObjectBaseClassV0100* project = nullptr;
    Object* device = nullptr;
    Object* page = nullptr;
    Object* button = nullptr;
    Object* label = nullptr;
    Object* display = nullptr;
    Object* macro = nullptr;
    Object* systemDevice = nullptr;
};
} // namespace

TEST_F(KeyLinkTest, ListsTheLeavesOfPagesSystemFixedAndMacroDevicesOnly) {
    Show([this](TSelectKeyLinkForm* f) {
        EXPECT_EQ(f->Caption(), AnsiString("选择按键、宏连接"));
        EXPECT_EQ(f->TreeView->Selected(), nullptr);
        EXPECT_EQ(f->TreeView->Items()->GetFirstNode()->Text(), project->TreeNodeText());
        EXPECT_EQ(f->ListView->Items()->Count(), 0);
        f->TreeView->SetSelected(NodeOf(page));
        EXPECT_EQ(Listed(), Unselected({button, label, display}));
        // Pictures by type; a numeric display has none.
        std::vector<int> images;
        for (int i = 0; i < f->ListView->Items()->Count(); ++i)
            images.push_back(f->ListView->Items()->Item(i)->ImageIndex());
        // The image lists hold eight pictures, indices 0 to 7, so the display's index 8 points
        // past the end and its item has no icon.
        EXPECT_EQ(images, (std::vector<int>{3, 4, 8}));
        auto* widget = static_cast<QListWidget*>(f->ListView->Widget());
        EXPECT_FALSE(widget->item(0)->icon().isNull());
        EXPECT_TRUE(widget->item(2)->icon().isNull());

        f->TreeView->SetSelected(NodeOf(systemDevice));
        EXPECT_EQ(f->ListView->Items()->Count(), 13);
        f->TreeView->SetSelected(NodeOf(MainForm->MacroDevice));
        EXPECT_EQ(Listed(), Unselected({macro}));
        for (Object* container : {static_cast<Object*>(project), device, MainForm->IconLibrary}) {
            // The page is selected first to fill the list, so the count of 0 afterwards proves
            // that the container emptied it.
            f->TreeView->SetSelected(NodeOf(page));
            f->TreeView->SetSelected(NodeOf(container));
            EXPECT_EQ(f->ListView->Items()->Count(), 0) << container->ItemName.str();
        }
        // OK without a selected item does nothing.
        user::Click(f->BitBtn1);
        EXPECT_EQ(f->ModalResult(), mrNone);
        user::Click(f->BitBtn2);
    });
    EXPECT_EQ(SelectKeyLinkForm->ModalResult(), mrCancel);
    // The shared image lists hold the chooser's eight pictures.
    EXPECT_EQ(MainForm->LargeImageList->Count(), 8);
    EXPECT_EQ(MainForm->SmallImageList->Count(), 8);
    EXPECT_EQ(MainForm->LargeImageList->Width(), 32);
}

TEST_F(KeyLinkTest, TheOwnerIsNeverListedAndTheTargetIsPreselected) {
    // The owner is the object being linked. It must not be able to link to itself, so the button
    // is missing from the expected list although it is on the page.
    SelectKeyLinkForm->OwnerHandle = button->Handle;
    SelectKeyLinkForm->LinkText = display->GetObjectTitle();
    Show([this](TSelectKeyLinkForm* f) {
        EXPECT_EQ(f->TargetHandle, display->Handle);
        EXPECT_EQ(f->ParentHandle, page->Handle);
        EXPECT_EQ(Listed(), (std::vector<std::pair<uint32_t, bool>>{{label->Handle, false},
                                                                    {display->Handle, true}}));
        // The list was filled from the target's page without selecting a node in the tree.
        EXPECT_EQ(f->TreeView->Selected(), nullptr);
        // Confirming at once uses the preselected item and must give back the same link.
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(SelectKeyLinkForm->ModalResult(), mrOk);
    EXPECT_EQ(SelectKeyLinkForm->LinkText, display->GetObjectTitle());
}

TEST_F(KeyLinkTest, TitlesNameTheContainers) {
    // Fixed names make the whole title predictable, apart from the handle.
    device->ItemName = "设备";
    page->ItemName = "页";
    button->ItemName = "按钮";
    MainForm->MacroDevice->ItemName = "宏设备";
    macro->ItemName = "宏";
    // Titles carry the handle as eight hex digits, so a handle of 26 is written as 0000001A.
    auto hex = [](uint32_t handle) { return IntToHex(static_cast<int>(handle), 8).str(); };
    Show([this](TSelectKeyLinkForm* f) {
        f->TreeView->SetSelected(NodeOf(page));
        f->ListView->Items()->Item(0)->SetSelected(true);
        user::Click(f->BitBtn1);
    });
    // The title names the containers from the device down and leaves out the project. The macro
    // below sits directly in its device, so its title has one part fewer.
    EXPECT_EQ(SelectKeyLinkForm->LinkText.str(), "设备的页的按钮 - [" + hex(button->Handle) + "]");
    // Double click on the list picks as OK does.
    Show([this](TSelectKeyLinkForm* f) {
        f->TreeView->SetSelected(NodeOf(MainForm->MacroDevice));
        f->ListView->Items()->Item(0)->SetSelected(true);
        user::DoubleClick(f->ListView);
    });
    EXPECT_EQ(SelectKeyLinkForm->ModalResult(), mrOk);
    EXPECT_EQ(SelectKeyLinkForm->LinkText.str(), "宏设备的宏 - [" + hex(macro->Handle) + "]");
}

TEST_F(KeyLinkTest, ANameHoldingABracketGivesTheRightHandle) {
    // Both names contain bracketed hex digits, and the label's even repeats the " - [" separator.
    // Only the last bracket holds the real handle; reading an earlier one would give 1, FFFF or
    // 1234.
    label->ItemName = "灯[0000FFFF] - [1234]";
    page->ItemName = "页[00000001]";
    SelectKeyLinkForm->LinkText = label->GetObjectTitle();
    Show([this](TSelectKeyLinkForm* f) {
        EXPECT_EQ(f->TargetHandle, label->Handle);
        EXPECT_EQ(Listed(),
                  (std::vector<std::pair<uint32_t, bool>>{
                      {button->Handle, false}, {label->Handle, true}, {display->Handle, false}}));
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(SelectKeyLinkForm->LinkText, label->GetObjectTitle());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(KeyLinkTest, ALinkToADeletedObjectShowsAnEmptyList) {
    // The title is taken while the label still exists, and the link then outlives its object.
    SelectKeyLinkForm->LinkText = label->GetObjectTitle();
    ASSERT_TRUE(page->DeleteItem(label));
    Show([](TSelectKeyLinkForm* f) {
        EXPECT_EQ(f->ListView->Items()->Count(), 0);
        // Without a target there is no container to list either, so OK finds no item and leaves
        // the form open until Cancel.
        EXPECT_EQ(f->ParentHandle, 0u);
        user::Click(f->BitBtn1);
        EXPECT_EQ(f->ModalResult(), mrNone);
        user::Click(f->BitBtn2);
    });
    EXPECT_EQ(SelectKeyLinkForm->ModalResult(), mrCancel);
}

TEST_F(KeyLinkTest, LayoutFollowsTheFormSize) {
    TSelectKeyLinkForm* f = SelectKeyLinkForm;
    EXPECT_EQ(f->TreeView->Width(), 210);
    EXPECT_EQ(f->TreeView->Indent(), 24);
    EXPECT_TRUE(f->TreeView->HotTrack());
    EXPECT_TRUE(f->TreeView->RightClickSelect());
    EXPECT_EQ(f->CheckBox1->Caption(), AnsiString("小图标显示"));
    EXPECT_FALSE(f->Image1->Visible());
    EXPECT_EQ(f->Image1->Picture()->Bitmap()->Width(), 24);
    EXPECT_EQ(f->Image2->Picture()->Bitmap()->Width(), 32);
    f->SetWidth(700);
    f->SetHeight(500);
    // Called directly, because the form is not shown in this test.
    f->FormResize(f);
    // The bottom 74 pixels of the form's height stay free for the row of controls: at 500 the
    // panel is 426 high, the check box starts at 437 and the buttons at 433.
    EXPECT_EQ(f->Panel1->Height(), 500 - 74);
    EXPECT_EQ(f->CheckBox1->Left(), 4);
    EXPECT_EQ(f->CheckBox1->Top(), 500 - 74 + 11);
    EXPECT_EQ(f->BitBtn1->Top(), 500 - 74 + 7);
    // OK and Cancel keep their distance from the client's right edge.
    EXPECT_EQ(f->BitBtn1->Left(), f->ClientWidth() - 186);
    EXPECT_EQ(f->BitBtn2->Left(), f->ClientWidth() - 90);
    f->CheckBox1->SetChecked(true);
    EXPECT_EQ(f->ListView->ViewStyle(), vsSmallIcon);
    f->CheckBox1->SetChecked(false);
    EXPECT_EQ(f->ListView->ViewStyle(), vsIcon);
}

TEST_F(KeyLinkTest, TheTreeHoldsTheContainersBelowTheirOwners) {
    Show([this](TSelectKeyLinkForm* f) {
        TTreeNode* root = f->TreeView->Items()->GetFirstNode();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->Text(), project->TreeNodeText());
        // The casts give the list one element type, which the loop over a braced list needs.
        for (Object* o : {systemDevice, static_cast<Object*>(MainForm->IconLibrary),
                          static_cast<Object*>(MainForm->MacroDevice)})
            EXPECT_EQ(NodeOf(o)->Parent(), root) << o->ItemName.str();
        // A device is a top-level node with its pages below it.
        EXPECT_EQ(NodeOf(device)->Level(), 0);
        EXPECT_EQ(NodeOf(page)->Parent(), NodeOf(device));
        // Tree nodes carry the handle as their data, in the same way as the list items.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(NodeOf(page)->Data()), page->Handle);
        user::Click(f->BitBtn2);
    });
}
