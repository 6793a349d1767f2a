// A new project with a device and a page made through the main window's
// commands, for the object and arrangement commands.
#pragma once

#include "DeviceObjectBaseClassV0100.h"
#include "DoRecords.h"
#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "ShellFixture.h"
#include "ShellHelpers.h"

#include <vector>

class PageFixture : public ShellFixture {
protected:
    using Object = AllProjectObjectBaseClassV0100;

    void SetUp() override {
        ShellFixture::SetUp();
        MainForm->NewPrjClick(MainForm);
        ASSERT_NE(Project(), nullptr);
        MainForm->D2Click(MainForm);
        device = LastChildOfType(Project(), otDevice);
        ASSERT_NE(device, nullptr);
        MainForm->MMNewFormClick(MainForm);
        page = LastChildOfType(device, otForm);
        ASSERT_NE(page, nullptr);
        // What the page editor sets on a click on an object.
        MinObjectTop = 0;
    }

    ProjectObjectBaseClassV0100* Project() { return MainForm->Project; }

    static Object* LastChildOfType(Object* container, uint16_t type) {
        Object* found = nullptr;
        for (Object* c : ChildrenOf(container))
            if (c->ItemType == type)
                found = c;
        return found;
    }
    static int CountObjects(Object* root) {
        int n = 1;
        for (Object* c : ChildrenOf(root))
            n += CountObjects(c);
        return n;
    }
    Object* SystemPage() {
        for (Object* c : ChildrenOf(Project()))
            if (c->ItemType == otForm)
                return c;
        return nullptr;
    }

    // An object placed on a page directly (no undo record), not selected.
    template <class T = LabelObjectBaseClassV0100>
    Object* Place(Object* on, int left, int top, int width, int height) {
        Object* o = new T();
        EXPECT_TRUE(on->AddItem(o));
        o->Left = static_cast<int16_t>(left);
        o->Top = static_cast<int16_t>(top);
        o->Width = static_cast<int16_t>(width);
        o->Height = static_cast<int16_t>(height);
        Project()->InsertTreeNodes(o);
        for (Object* c : ChildrenOf(on))
            c->Active = 0;
        return o;
    }

    // Selects an object's node in the object list, as a click on it does.
    void Select(Object* object) { ASSERT_TRUE(Project()->SelectTreeNode(object->Handle, 0)); }

    // Makes the objects the page's group selection, without a reference.
    void SelectGroup(std::initializer_list<Object*> members) {
        for (Object* c : ChildrenOf(page)) {
            c->Active = 0;
            c->MultiSelected = 0;
            c->SelectionAnchor = 0;
        }
        for (Object* m : members)
            m->MultiSelected = 1;
        MainForm->MultiStruct.GroupMode = 1;
        MainForm->MultiStruct.HasSelection = 1;
    }

    // Undo steps the project holds, and the code and bounds nodes of the newest.
    int UndoSteps() { return Project()->DoBuffer.Count - Project()->DoBuffer.Undone; }
    uint16_t NewestCode() {
        const DoBufferStruct& ring = Project()->DoBuffer;
        return ring.EditBefore[ring.Top].PropertyId;
    }
    std::vector<const DoBoundsStruct*> NewestBounds() {
        std::vector<const DoBoundsStruct*> bounds;
        DoNodeStruct& head = Project()->DoBuffer.Head[Project()->DoBuffer.Top];
        if (!head.InUse)
            return bounds;
        for (DoNodeStruct* node = &head; node != nullptr; node = node->Next)
            if (auto* b = dynamic_cast<const DoBoundsStruct*>(node->Before))
                bounds.push_back(b);
        return bounds;
    }

    Object* device = nullptr;
    Object* page = nullptr;
};
