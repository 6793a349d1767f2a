/*
 * Pins down how the main window converts zoomed coordinates, fills a new project, refreshes its
 * undo, icon and page window state, and how a project picks its default name. Each test starts
 * from the main window and open project that the fixture's SetUp leaves in the global MainForm.
 * Several tests write state straight into fields such as DoBuffer, so they must call the matching
 * refresh method before they look at the controls.
 */
#include "ModelFixture.h"

#include "SysUtils.h"

#include <filesystem>
#include <fstream>

namespace {

TEST_F(ModelTest, ZoomFactorAndConversions) {
    struct Case {
        int zoomIndex;
        int factor;
        int page, screen;     // PageToScreen(page) == screen
        int pixel, fromPixel; // ScreenToPage(pixel) == fromPixel
    };
    // The screen value is page * factor / 16, and the way back is pixel * 16 / factor. With factor
    // 12, page 10 gives 120 / 16 = 7 and pixel 7 gives 112 / 12 = 9. The negative rows fix
    // rounding towards zero: -10 gives -7, not -8. Indexes 4 and -1 fall back to factor 16.
    const Case cases[] = {
        {0, 8, 11, 5, 7, 14},     {1, 12, 10, 7, 7, 9},     {2, 16, 10, 10, 7, 7},
        {3, 32, 10, 20, 7, 3},    {4, 16, 10, 10, 7, 7},    {-1, 16, 10, 10, 7, 7},
        {1, 12, -10, -7, -7, -9}, {0, 8, -11, -5, -7, -14},
    };
    for (const Case& c : cases) {
        MainForm->ZoomIndex = c.zoomIndex;
        EXPECT_EQ(MainForm->GetZoomFactor(), c.factor) << c.zoomIndex;
        EXPECT_EQ(MainForm->PageToScreen(c.page), c.screen) << c.zoomIndex;
        EXPECT_EQ(MainForm->ScreenToPage(c.pixel), c.fromPixel) << c.zoomIndex;
    }
}

TEST_F(ModelTest, MainWindowSetsTheNewObjectGlobals) {
    NewObjectWidth = 64;
    // The 64 written before must be gone afterwards, which shows that the constructor itself sets
    // these globals.
    TMainForm other(nullptr);
    EXPECT_EQ(NewObjectWidth, 120);
    EXPECT_EQ(NewObjectHeight, 32);
    EXPECT_EQ(MinObjectTop, 16);
    EXPECT_EQ(other.ZoomIndex, 2);
    EXPECT_EQ(other.Project, nullptr);
}

// SetUp opened model 15, so the size and colour count belong to that model. The project is its own
// root and starts as its own current item.
TEST_F(ModelTest, CreateProjectFillsTheEnvironment) {
    ProjectObjectBaseClassV0100* project = Project();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->Handle, 1u);
    EXPECT_EQ(project->RootItem, project);
    EXPECT_EQ(project->CurrentItem, project);
    EXPECT_EQ(project->FontDialog, MainForm->FontDialog);
    EXPECT_EQ(project->OpenDialog, MainForm->OpenDialog);
    EXPECT_EQ(project->SaveDialog, MainForm->SaveDialog);
    EXPECT_EQ(project->ObjectTreeView, MainForm->TreeView1);
    EXPECT_EQ(project->ProjectTreeView, MainForm->TreeView2);
    EXPECT_EQ(project->DrawBitmap, nullptr);
    EXPECT_EQ(project->CurrentDrawTarget, nullptr);
    EXPECT_EQ(project->PageWindow, nullptr);
    EXPECT_EQ(project->Width, 320);
    EXPECT_EQ(project->Height, 240);
    EXPECT_EQ(project->ColorCount, 256);
    EXPECT_EQ(project->ColorTablePtr, project->ColorTable);
    EXPECT_EQ(project->ColorTable[255], 0xFFFFFFu);
    EXPECT_EQ(project->Modified, 0);
    EXPECT_EQ(project->UserVersion, 200);
    EXPECT_EQ(project->DeviceAddress, 1);
}

TEST_F(ModelTest, MonochromeProjectHasFourGreys) {
    OpenProject(13);
    EXPECT_EQ(Project()->ColorCount, 4);
    EXPECT_EQ(Project()->Width, 160);
    EXPECT_EQ(Project()->Height, 240);
    // The table is filled beyond the four counted colours: entry 4 is a further grey, and entries
    // 5 and 255 repeat the first.
    const uint32_t expected[6] = {0xF8F8F8, 0xC0C0C0, 0x808080, 0x101010, 0x404040, 0xF8F8F8};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Project()->ColorTable[i], expected[i]) << i;
    EXPECT_EQ(Project()->ColorTable[255], 0xF8F8F8u);
}

TEST_F(ModelTest, ProjectTypeOfAModel) {
    const std::pair<uint16_t, uint8_t> cases[] = {{12, 0}, {13, 4}, {14, 5}, {15, 6}, {0, 0}};
    for (auto [model, type] : cases)
        EXPECT_EQ(ProjectObjectBaseClassV0100::GetProjectType(model), type) << model;
}

TEST_F(ModelTest, UndoAndRedoFollowTheProject) {
    // Only the owner and the tag tie these controls to the commands: tag 7 is undo and tag 8 is
    // redo. The main window owns them, so the test does not delete them.
    auto* undo = new TTreeView(MainForm);
    undo->SetTag(7);
    auto* redo = new TTreeView(MainForm);
    redo->SetTag(8);
    struct Case {
        uint8_t count, undone;
        bool canUndo, canRedo;
    };
    // Undo is possible while Undone is below Count, and redo as soon as Undone is above 0. With 2
    // and 1 both are possible, with 2 and 2 only redo.
    const Case cases[] = {{0, 0, false, false},
                          {1, 0, true, false},
                          {2, 1, true, true},
                          {2, 2, false, true},
                          {31, 0, true, false}};
    for (const Case& c : cases) {
        Project()->DoBuffer.Count = c.count;
        Project()->DoBuffer.Undone = c.undone;
        MainForm->RefreshUndoRedo();
        EXPECT_EQ(undo->Enabled(), c.canUndo);
        EXPECT_EQ(redo->Enabled(), c.canRedo);
        EXPECT_EQ(MainForm->IsCommandEnabled(7), c.canUndo);
        EXPECT_EQ(MainForm->IsCommandEnabled(8), c.canRedo);
    }
    Project()->DoBuffer.Count = 1;
    delete MainForm->Project;
    MainForm->Project = nullptr;
    // Enabled by hand first, so that the check below proves the refresh switches it off when there
    // is no project.
    undo->SetEnabled(true);
    MainForm->RefreshUndoRedo();
    EXPECT_FALSE(undo->Enabled());
    EXPECT_FALSE(redo->Enabled());
    EXPECT_FALSE(MainForm->IsCommandEnabled(99));
}

TEST_F(ModelTest, RefreshIconListWithoutPicturesIsEmpty) {
    TListItem* stale = MainForm->IconListView->Items()->Add();
    stale->SetCaption("stale");
    MainForm->IconListView->Items()->Add();
    MainForm->RefreshIconList();
    EXPECT_EQ(MainForm->IconListView->Items()->Count(), 0);
    EXPECT_EQ(MainForm->MoveListViewIist->Count(), 0);
    EXPECT_EQ(MainForm->MoveListViewIist->Width(), 32);
}

} // namespace

namespace {

TEST_F(ModelTest, ClosePageWindowClosesThatChildWindowOnly) {
    struct Window {
        TForm* form;
        int closed = 0;
    };
    Window page{new TForm(Application)}, other{new TForm(Application)},
        plain{new TForm(Application)};
    for (Window* w : {&page, &other, &plain}) {
        if (w != &plain)
            w->form->SetFormStyle(fsMDIChild);
        // Counts the close requests. caHide keeps the form alive after closing, so the test can
        // still read its counter and delete it below.
        w->form->OnClose = [w](TObject*, TCloseAction& action) {
            ++w->closed;
            action = caHide;
        };
    }
    MainForm->ClosePageWindow(page.form);
    MainForm->ClosePageWindow(plain.form); // not a child window
    MainForm->ClosePageWindow(nullptr);
    EXPECT_EQ(page.closed, 1);
    EXPECT_EQ(other.closed, 0);
    EXPECT_EQ(plain.closed, 0);
    for (Window* w : {&page, &other, &plain})
        delete w->form;
}

} // namespace

namespace {

TEST_F(ModelTest, NewProjectTakesTheFirstFreeDefaultName) {
    const AnsiString previous = GetCurrentDir();
    std::string folder = (std::filesystem::temp_directory_path() / "m63-names-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    ASSERT_TRUE(SetCurrentDir(folder.c_str()));
    // The gap at 3 tells the first free number from the one after the highest, which would be 5.
    // Each temporary stream closes at once, so the files exist before the project is constructed.
    for (const char* name : {"Project1.MFP", "Project2.MFP", "Project4.MFP"})
        std::ofstream(name) << "x";
    ProjectObjectBaseClassV0100 project;
    EXPECT_EQ(project.ItemName, "Project3");
    EXPECT_EQ(project.Content, "Project3");
    // The current directory belongs to the whole process, so it is put back for later tests and
    // before the folder is removed.
    SetCurrentDir(previous);
    std::filesystem::remove_all(folder);
}

} // namespace
