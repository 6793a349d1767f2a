/*
 * Builds the main window and project that the model tests share, and provides the helpers that
 * create and check object trees. SetUp makes the window, cuts off its tree view handlers and opens
 * model 15; a test may call OpenProject again to switch the model. The chosen model reaches
 * CreateProject through globals, so those must be set first.
 */
#include "ModelFixture.h"

#include "ColorDialogSlots.h"

AllProjectObjectBaseClassV0100* NewObject(uint16_t type) {
    return ProjectObjectBaseClassV0100::CreateObjectByType(type);
}

::testing::AssertionResult ChildListConsistent(const AllProjectObjectBaseClassV0100* c) {
    std::vector<const AllProjectObjectBaseClassV0100*> forward;
    const AllProjectObjectBaseClassV0100* p = c->FirstItem;
    const AllProjectObjectBaseClassV0100* prev = nullptr;
    // The bound stops a ring or an overlong list one item past ItemCount. With ItemCount 2 and
    // three linked items the walk ends at 3, and the count check below reports it.
    while (p != nullptr && forward.size() <= c->ItemCount) {
        if (p->PrevItem != prev)
            return ::testing::AssertionFailure() << "PrevItem of " << p->ItemName.str();
        // A handle mirror is 0 where the pointer beside it is null, here for the first child.
        if (p->PrevHandle != (prev ? prev->Handle : 0))
            return ::testing::AssertionFailure() << "PrevHandle of " << p->ItemName.str();
        if (p->NextHandle != (p->NextItem ? p->NextItem->Handle : 0))
            return ::testing::AssertionFailure() << "NextHandle of " << p->ItemName.str();
        if (p->ParentItem != c || p->ParentHandle != c->Handle)
            return ::testing::AssertionFailure() << "parent of " << p->ItemName.str();
        forward.push_back(p);
        prev = p;
        p = p->NextItem;
    }
    if (forward.size() != c->ItemCount)
        return ::testing::AssertionFailure()
               << "ItemCount " << c->ItemCount << " but " << forward.size() << " linked";
    if (c->FirstHandle != (c->FirstItem ? c->FirstItem->Handle : 0))
        return ::testing::AssertionFailure() << "FirstHandle";
    if (c->ActiveHandle != (c->ActiveItem ? c->ActiveItem->Handle : 0))
        return ::testing::AssertionFailure()
               << "ActiveHandle " << c->ActiveHandle << " behind ActiveItem";
    return ::testing::AssertionSuccess();
}

std::vector<std::string> ChildNames(const AllProjectObjectBaseClassV0100* c) {
    std::vector<std::string> names;
    const AllProjectObjectBaseClassV0100* p = c->FirstItem;
    for (int i = 0; i < c->ItemCount && p != nullptr; ++i, p = p->NextItem)
        names.push_back(p->ItemName.str());
    return names;
}

void ModelTest::SetUp() {
    MainForm = new TMainForm(nullptr);
    // The model alone: the main window's selection hub (tested with the shell)
    // would follow every node the model selects.
    MainForm->TreeView1->OnChange = nullptr;
    MainForm->TreeView2->OnChange = nullptr;
    OpenProject(15);
}

void ModelTest::OpenProject(uint16_t model) {
    delete MainForm->Project;
    // Cleared at once, so that no dangling project is reachable while the new one is made.
    MainForm->Project = nullptr;
    // CreateProject takes no arguments, so screen size and project type have to be in place before
    // the call. ModelNumber can only follow once the project exists.
    ScreenWidth = ScreenSizeTable[model].Width;
    ScreenHeight = ScreenSizeTable[model].Height;
    ProjectType = ProjectObjectBaseClassV0100::GetProjectType(model);
    MainForm->CreateProject();
    MainForm->Project->ModelNumber = model;
    // The colour dialog of the type, as the project file reader gives it.
    if (TComponent* dialog = ColorDialogOfType(ProjectType))
        MainForm->Project->ColorDialog = dialog;
}

void ModelTest::TearDown() {
    delete MainForm;
    MainForm = nullptr;
    // This global outlives the window, so it goes back to the value a new main window gives it,
    // and a change in one test cannot reach the next.
    MinObjectTop = 16;
}

AllProjectObjectBaseClassV0100* ModelTest::Add(AllProjectObjectBaseClassV0100* container,
                                               uint16_t type) {
    AllProjectObjectBaseClassV0100* object = NewObject(type);
    return container->AddItem(object) ? object : nullptr;
}
