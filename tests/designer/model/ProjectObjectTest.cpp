/*
 * Checks the root object of the model: what a new project contains for each device model, how it
 * picks its default name, what it hands to the objects added to it, and how its properties,
 * drawing and tree refresh behave. Most tests use the fixture's open project; those about
 * construction or destruction make their own. Added objects receive pointers to shared dialogs,
 * forms and the work bitmap at the moment they are added, so these must be set on the project
 * first. The project alone frees the two bitmaps, and tests that swap in markers or local bitmaps
 * undo this before they end.
 */
#include "ModelFixture.h"

#include "KQBitmap.h"
#include "PropertyVocabulary.h"

#include "Classes.h"
#include "SysUtils.h"

#include <filesystem>
#include <fstream>

namespace {

// Ends the message for a title that cannot be set. The refusal of a locked project comes without
// it, which tells the two cases apart.
const char* const SetDetails =
    "\r\nProjectObjectBaseClassV0100::SetPropertiy(AnsiString asItem,AnsiString asValue)";

// A temporary current folder for the default-name probe.
class TemporaryCurrentDir {
public:
    // The old folder is read before the change, so that the destructor can return to it.
    TemporaryCurrentDir() : previous_(GetCurrentDir()) {
        folder_ = (std::filesystem::temp_directory_path() / "m63-project-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer. A fatal assertion cannot be used in a constructor, hence ADD_FAILURE.
        if (mkdtemp(folder_.data()) == nullptr)
            ADD_FAILURE() << "no temporary folder";
        SetCurrentDir(folder_.c_str());
    }
    ~TemporaryCurrentDir() {
        // The current folder is process-wide: it is set back first, and the temporary one is
        // removed once nothing stands in it.
        SetCurrentDir(previous_);
        std::filesystem::remove_all(folder_);
    }
    // The stream is a temporary that closes at the end of the statement, so the file exists when
    // the call returns.
    void Touch(const std::string& name) { std::ofstream(folder_ + "/" + name) << "x"; }

private:
    AnsiString previous_;
    std::string folder_;
};

// One device model with the project type, screen size and colour count expected from it.
struct ModelCase {
    uint16_t model;
    uint8_t projectType;
    int16_t width, height;
    uint16_t colorCount;
};

class ProjectTypeTest : public ModelTest, public ::testing::WithParamInterface<ModelCase> {};

// Opens a project for the model and checks the globals, the project's own copies of them, the
// palette and the remaining start values.
TEST_P(ProjectTypeTest, ScreenPaletteAndDefaults) {
    const ModelCase& c = GetParam();
    OpenProject(c.model);
    ProjectObjectBaseClassV0100* p = Project();
    EXPECT_EQ(ProjectType, c.projectType);
    EXPECT_EQ(ScreenWidth, c.width);
    EXPECT_EQ(ScreenHeight, c.height);
    EXPECT_EQ(p->Width, c.width);
    EXPECT_EQ(p->Height, c.height);
    EXPECT_EQ(p->ColorCount, c.colorCount);
    // The pointer refers to the project's own table, not to a shared one.
    EXPECT_EQ(p->ColorTablePtr, p->ColorTable);
    if (c.projectType == 4) {
        // Type 4 reports 4 colours, yet five entries are set individually; the other 251 repeat
        // entry 0.
        const uint32_t greys[5] = {0xF8F8F8, 0xC0C0C0, 0x808080, 0x101010, 0x404040};
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(p->ColorTable[i], i < 5 ? greys[i] : 0xF8F8F8u) << i;
    } else {
        // The other types fill the table by converting each index as an RGB332 value.
        for (uint32_t i = 0; i < 256; ++i)
            EXPECT_EQ(p->ColorTable[i], VisibleObjectBaseClassV0100::RGB332ToColor(i)) << i;
        EXPECT_EQ(p->ColorTable[0], 0u);
        // Index 3 has just the two blue bits set, and blue sits in the high byte of the result.
        EXPECT_EQ(p->ColorTable[3], 0xFF0000u);
    }
    EXPECT_EQ(p->ItemType, otProject);
    EXPECT_EQ(p->Description, "工程对象类V1.0");
    EXPECT_EQ(p->ContainKind, "SuperContain");
    EXPECT_EQ(p->ItemLevel, 0);
    EXPECT_EQ(p->NamePrefix, "MFP");
    EXPECT_EQ(p->IsContainer, 1);
    EXPECT_EQ(p->Handle, 1u);
    // A new project is its own active, current and root item; only the parent is null.
    EXPECT_EQ(p->ActiveItem, p);
    EXPECT_EQ(p->CurrentItem, p);
    EXPECT_EQ(p->RootItem, p);
    EXPECT_EQ(p->ParentItem, nullptr);
    EXPECT_EQ(p->ItemCount, 0);
    EXPECT_EQ(p->Locked, 0);
    EXPECT_EQ(p->Active, 1);
    EXPECT_EQ(p->Enabled, 1);
    EXPECT_EQ(p->UserVersion, 200);
    EXPECT_EQ(p->StartPage, 0u);
    EXPECT_EQ(p->StatusBarFlags, 0);
    EXPECT_EQ(p->KeyValue, 0);
    EXPECT_EQ(p->DeviceAddress, 1);
    EXPECT_EQ(p->PageSwitch, 0u);
    EXPECT_EQ(p->FileName, "");
    EXPECT_EQ(p->Content, p->ItemName);
    // Just the fixed part of the name is compared, since the number depends on the files in the
    // current folder.
    EXPECT_EQ(p->ItemName.SubString(1, 7), "Project");
}

INSTANTIATE_TEST_SUITE_P(Models, ProjectTypeTest,
                         ::testing::Values(ModelCase{13, 4, 160, 240, 4},
                                           ModelCase{14, 5, 240, 320, 256},
                                           ModelCase{15, 6, 320, 240, 256}),
                         [](const auto& info) {
                             // The model numbers differ, so each generated test name is unique.
                             return "Model" + std::to_string(info.param.model);
                         });

TEST_F(ModelTest, ConstructionSetsModifiedAndCreateProjectClearsIt) {
    // A second project built directly, without the steps that the fixture's project went through;
    // it still carries the modified mark.
    ProjectObjectBaseClassV0100 project;
    EXPECT_EQ(project.Modified, 1);
    EXPECT_EQ(Project()->Modified, 0);
}

// With the numbers 1 to 99 taken, the name gets a number from 1000 to 1999 instead.
TEST_F(ModelTest, DefaultNameWhenAllNinetyNineExist) {
    TemporaryCurrentDir folder;
    for (int n = 1; n <= 99; ++n)
        folder.Touch("Project" + std::to_string(n) + ".MFP");
    ProjectObjectBaseClassV0100 project;
    // 7 letters and 4 digits. Fatal, because the conversion of characters 8 to 11 below relies on
    // this length.
    ASSERT_EQ(project.ItemName.Length(), 11);
    EXPECT_EQ(project.ItemName.SubString(1, 7), "Project");
    const int number = StrToInt(project.ItemName.SubString(8, 4));
    EXPECT_GE(number, 1000);
    EXPECT_LE(number, 1999);
    EXPECT_EQ(project.Content, project.ItemName);
}

// Only a file with the exact name and extension blocks a number. The three neighbours leave 1
// free; once Project1.MFP exists the next project takes 2, although a file "Project2" without
// extension is there.
TEST_F(ModelTest, DefaultNameProbesOnlyTheProjectExtension) {
    TemporaryCurrentDir folder;
    folder.Touch("Project1.mfp.bak");
    folder.Touch("Project1.XPG");
    folder.Touch("Project2");
    ProjectObjectBaseClassV0100 first;
    EXPECT_EQ(first.ItemName, "Project1");
    folder.Touch("Project1.MFP");
    ProjectObjectBaseClassV0100 second;
    EXPECT_EQ(second.ItemName, "Project2");
}

TEST_F(ModelTest, NewObjectsCopyTheEnvironmentBlock) {
    ProjectObjectBaseClassV0100* p = Project();
    // The real bitmaps are kept aside, because the project frees whatever these two fields hold
    // and must not be left with markers.
    KQBitmap* work = p->WorkBitmap;
    KQBitmap* composition = p->CompositionBitmap;
    // Distinct markers; nothing dereferences them.
    static int marks[32];
    // Turns the address of an array element into a form pointer that is good for comparing only.
    auto mark = [](int i) { return reinterpret_cast<TForm*>(&marks[i]); };
    p->ColorDialog = reinterpret_cast<TComponent*>(&marks[0]);
    p->OpenPictureDialog = reinterpret_cast<KQOpenPictureDialog*>(&marks[1]);
    p->WorkBitmap = reinterpret_cast<KQBitmap*>(&marks[2]);
    p->CompositionBitmap = reinterpret_cast<KQBitmap*>(&marks[3]);
    p->SelectIconForm = mark(4);
    p->PropertyForm = mark(5);
    // The same marker as PropertyForm: for a project, the settings form is its property form.
    p->PrjSetForm = mark(5);
    p->DeviceForm = mark(6);
    p->SysButtonSetForm = mark(7);
    p->KeyForm = mark(8);
    p->FormSetForm = mark(9);
    p->ButtonForm = mark(10);
    p->LabelForm = mark(11);
    p->ClockSetForm = mark(12);
    p->TimingSetForm = mark(13);
    p->LockSetForm = mark(14);
    p->MacroButtonForm = mark(15);
    p->MacroEditForm = mark(16);
    p->IconSetForm = mark(17);
    p->IConSltForm = mark(18);
    p->DataObjForm = mark(19);
    p->VolumnBarlForm = mark(20);
    p->SystemItemSetForm = mark(21);
    // Set to a value other than 0 to show further down that added objects do not take it over.
    p->ModelNumber = 15;

    // Added after the markers are in place, as the block is copied when an object is added.
    AllProjectObjectBaseClassV0100* device = Add(p, otDevice);
    AllProjectObjectBaseClassV0100* page = Add(device, otForm);
    // Set on the page before the label is added; the label must take it from its direct parent,
    // while the device above keeps null.
    page->DrawBitmap = reinterpret_cast<KQBitmap*>(&marks[22]);
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    for (AllProjectObjectBaseClassV0100* o : {device, page, label}) {
        EXPECT_EQ(o->FontDialog, MainForm->FontDialog);
        EXPECT_EQ(o->ColorDialog, p->ColorDialog);
        EXPECT_EQ(o->OpenPictureDialog, p->OpenPictureDialog);
        EXPECT_EQ(o->OpenDialog, MainForm->OpenDialog);
        EXPECT_EQ(o->SaveDialog, MainForm->SaveDialog);
        EXPECT_EQ(o->ObjectTreeView, MainForm->TreeView1);
        EXPECT_EQ(o->ProjectTreeView, MainForm->TreeView2);
        EXPECT_EQ(o->WorkBitmap, p->WorkBitmap);
        // The composition bitmap, the model number and the page window stay with the project and
        // are not handed down.
        EXPECT_EQ(o->CompositionBitmap, nullptr);
        EXPECT_EQ(o->ModelNumber, 0);
        EXPECT_EQ(o->PageWindow, nullptr);
        EXPECT_EQ(o->SelectIconForm, mark(4));
        EXPECT_EQ(o->PrjSetForm, mark(5));
        EXPECT_EQ(o->DeviceForm, mark(6));
        EXPECT_EQ(o->SystemItemSetForm, mark(21));
    }
    // Each object's property form is the one for its own type: the device form for the device, the
    // label form for the label.
    EXPECT_EQ(device->PropertyForm, mark(6));
    EXPECT_EQ(label->PropertyForm, mark(11));
    EXPECT_EQ(label->DrawBitmap, page->DrawBitmap);
    EXPECT_EQ(device->DrawBitmap, nullptr);
    // The markers go before the objects are torn down, and the project gets its real bitmaps back.
    page->DrawBitmap = label->DrawBitmap = nullptr;
    p->WorkBitmap = work;
    p->CompositionBitmap = composition;
}

// The two bitmaps must be separate objects. A child shares the work bitmap and sees no composition
// bitmap.
TEST_F(ModelTest, CreateProjectMakesBothBitmaps) {
    ProjectObjectBaseClassV0100* p = Project();
    ASSERT_NE(p->WorkBitmap, nullptr);
    ASSERT_NE(p->CompositionBitmap, nullptr);
    EXPECT_NE(p->WorkBitmap, p->CompositionBitmap);
    AllProjectObjectBaseClassV0100* device = Add(p, otDevice);
    EXPECT_EQ(device->WorkBitmap, p->WorkBitmap);
    EXPECT_EQ(device->CompositionBitmap, nullptr);
}

// A bitmap that tells when it is freed.
class TrackedBitmap : public KQBitmap {
public:
    // The counter belongs to the test and must outlive the bitmap.
    explicit TrackedBitmap(int* freed) : freed_(freed) {}
    // The base destructor is virtual, so a delete through a KQBitmap pointer is counted too.
    ~TrackedBitmap() override { ++*freed_; }

private:
    int* freed_;
};

TEST_F(ModelTest, TheProjectFreesBothBitmapsOnce) {
    int workFreed = 0, compositionFreed = 0;
    // Made with new and deleted by hand, so that the counters can be read after the project is
    // gone.
    auto* project = new ProjectObjectBaseClassV0100();
    project->WorkBitmap = new TrackedBitmap(&workFreed);
    project->CompositionBitmap = new TrackedBitmap(&compositionFreed);
    // Objects point at the work bitmap but never free it.
    project->AddItem(new DeviceObjectBaseClassV0100());
    // Makes sure that the pointer really is shared; otherwise a count of 1 would not show that the
    // device leaves the bitmap alone.
    ASSERT_EQ(project->FirstItem->WorkBitmap, project->WorkBitmap);
    delete project;
    EXPECT_EQ(workFreed, 1);
    EXPECT_EQ(compositionFreed, 1);
}

TEST_F(ModelTest, ProjectDrawsItsSizeOnThePlainBackground) {
    ProjectObjectBaseClassV0100* p = Project();
    KQBitmap target;
    // The target has the project's own size, so both sample points below lie inside it.
    target.SetSize(p->Width, p->Height);
    p->DrawBitmap = &target;
    p->DrawObject();
    TCanvas* canvas = target.Canvas();
    // Entry 3 of the palette is the background; the points near two opposite corners show that the
    // whole area was filled.
    EXPECT_EQ(ColorToRGB(canvas->Pixels[5][5]), p->ColorTable[3]);
    EXPECT_EQ(ColorToRGB(canvas->Pixels[300][200]), p->ColorTable[3]);
    // Both lines of text are written in colour entry 0, below each other.
    auto inkIn = [&](int top, int bottom) {
        // Counts the pixels in rows top to bottom - 1 that have exactly the text colour. Two bands
        // must contain some, and the areas above and below them none.
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < p->Width; ++x)
                ink += static_cast<uint32_t>(ColorToRGB(canvas->Pixels[x][y])) == p->ColorTable[0];
        return ink;
    };
    EXPECT_GT(inkIn(20, 60), 0);
    EXPECT_GT(inkIn(80, 120), 0);
    EXPECT_EQ(inkIn(0, 18), 0);
    EXPECT_EQ(inkIn(130, 240), 0);
    // Bold is the font used when no current drawing target is set.
    EXPECT_TRUE(canvas->Font()->Style().Contains(fsBold));
    // The bitmap is local and dies before the project, so the pointer must not stay behind.
    p->DrawBitmap = nullptr;
}

// With a current drawing target, the drawing takes over that target's font in name, size and
// style, and the bold default does not apply.
TEST_F(ModelTest, ProjectDrawingTakesTheFontOfTheDrawingTarget) {
    ProjectObjectBaseClassV0100* p = Project();
    KQBitmap target, current;
    target.SetSize(p->Width, p->Height);
    current.Canvas()->Font()->SetSize(9);
    current.Canvas()->Font()->SetName("宋体");
    p->DrawBitmap = &target;
    p->CurrentDrawTarget = &current;
    p->DrawObject();
    EXPECT_EQ(target.Canvas()->Font()->Size(), 9);
    EXPECT_EQ(target.Canvas()->Font()->Name(), "宋体");
    EXPECT_FALSE(target.Canvas()->Font()->Style().Contains(fsBold));
    // Both bitmaps end with this test, so both pointers are cleared.
    p->DrawBitmap = p->CurrentDrawTarget = nullptr;
}

// ---------------------------------------------------------------------------------------
// Properties

class ProjectPropertiesTest : public ModelTest {
protected:
    // The project's one edit record, returned by reference so that tests can fill it with old
    // values and see what a call writes.
    PropertiyEditDataStruct& Record() { return Project()->EditData; }
};

// The order matters: the values below are matched to these titles by line number.
TEST_F(ProjectPropertiesTest, PropertyList) {
    EXPECT_EQ(Project()->GetPropertiesList(),
              "开机页\r\n工程文件名\r\n用户版本号\r\n名称\r\n内容\r\n屏幕宽度\r\n屏幕高度\r\n"
              "彩色数目\r\n配色表\r\n子对象数量\r\n锁定属性\r\n设备地址\r\n显示状态条");
}

TEST_F(ProjectPropertiesTest, ValuesOfANewProject) {
    ProjectObjectBaseClassV0100* p = Project();
    p->ItemName = "P";
    p->Content = "说明";
    // One line per title. The empty file name keeps its empty line, since dropping it would move
    // the later values up to the wrong titles.
    EXPECT_EQ(p->ShowPropertiesResultString(),
              "无\r\n\r\n200\r\nP\r\n说明\r\n320\r\n240\r\n256\r\n256\r\n0\r\n否\r\n1\r\n否");
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// Sets each property as text and looks it up again by the position of its title. The start page
// goes in as a node text but comes back as the page's name. The lock is only set to "否" here,
// because "是" would make the cases after it fail.
TEST_F(ProjectPropertiesTest, SetAndShowRoundTrip) {
    ProjectObjectBaseClassV0100* p = Project();
    AllProjectObjectBaseClassV0100* device = Add(p, otDevice);
    AllProjectObjectBaseClassV0100* page = Add(device, otForm);
    struct Case {
        const char* title;
        AnsiString value;
        AnsiString shown;
    } cases[] = {
        {"开机页", page->TreeNodeText(), page->ItemName},
        {"开机页", "无", "无"},
        {"用户版本号", "150", "150"},
        {"名称", "Remote", "Remote"},
        {"内容", "客厅", "客厅"},
        {"屏幕宽度", "400", "400"},
        {"屏幕高度", "300", "300"},
        {"彩色数目", "16", "16"},
        {"锁定属性", "否", "否"},
        {"设备地址", "254", "254"},
        {"显示状态条", "是", "是"},
        {"显示状态条", "否", "否"},
    };
    // Read once, because the titles do not depend on the values being set.
    const AnsiString list = p->GetPropertiesList();
    for (const Case& c : cases) {
        EXPECT_TRUE(p->SetPropertiy(c.title, c.value)) << c.title;
        // The value's line in the result string, by the title's place in the list.
        TStringList titles, values;
        titles.SetText(list);
        values.SetText(p->ShowPropertiesResultString());
        const int index = titles.IndexOf(c.title);
        // Fatal, because a title that is not found would give an invalid index into the values.
        ASSERT_GE(index, 0);
        EXPECT_EQ(values[index], c.shown) << c.title;
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(ProjectPropertiesTest, SettingFields) {
    ProjectObjectBaseClassV0100* p = Project();
    AllProjectObjectBaseClassV0100* device = Add(p, otDevice);
    AllProjectObjectBaseClassV0100* page = Add(device, otForm);
    EXPECT_TRUE(p->SetPropertiy("开机页", page->TreeNodeText()));
    EXPECT_EQ(p->StartPage, page->Handle);
    EXPECT_TRUE(p->SetPropertiy("开机页", "下一页"));
    // "The next page" is stored as a reserved number in the field that otherwise holds a page's
    // handle.
    EXPECT_EQ(p->StartPage, 0xFFFDu);
    // An entry above the new count of 16, to show that a change of the colour count leaves the
    // palette untouched.
    const uint32_t before = p->ColorTable[200];
    EXPECT_TRUE(p->SetPropertiy("彩色数目", "16"));
    EXPECT_EQ(p->ColorCount, 16);
    EXPECT_EQ(p->ColorTable[200], before);
    // A higher bit is set first: showing the status bar changes the lowest bit only, so 0x8000
    // becomes 0x8001 and goes back. KeyValue must mirror the flags after each change.
    p->StatusBarFlags = 0x8000;
    EXPECT_TRUE(p->SetPropertiy("显示状态条", "是"));
    EXPECT_EQ(p->StatusBarFlags, 0x8001);
    EXPECT_EQ(p->KeyValue, 0x8001);
    // Any text other than "是" used here counts as "no" and raises no complaint.
    EXPECT_TRUE(p->SetPropertiy("显示状态条", "x"));
    EXPECT_EQ(p->StatusBarFlags, 0x8000);
    EXPECT_EQ(p->KeyValue, 0x8000);
    EXPECT_TRUE(p->SetPropertiy("屏幕宽度", "70000"));
    // The screen width is not clamped but narrowed to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(p->Width, static_cast<int16_t>(70000));
}

// The content follows a new name as long as the two are equal, as they are in a new project. Once
// the content has its own text, a rename leaves it alone.
TEST_F(ProjectPropertiesTest, NameTakesTheContentAlongOnlyWhenEqual) {
    ProjectObjectBaseClassV0100* p = Project();
    p->ItemName = "A";
    p->Content = "A";
    EXPECT_TRUE(p->SetPropertiy("名称", "B"));
    EXPECT_EQ(p->ItemName, "B");
    EXPECT_EQ(p->Content, "B");
    p->Content = "说明";
    EXPECT_TRUE(p->SetPropertiy("名称", "C"));
    EXPECT_EQ(p->ItemName, "C");
    EXPECT_EQ(p->Content, "说明");
}

TEST_F(ProjectPropertiesTest, RefusedTitles) {
    ProjectObjectBaseClassV0100* p = Project();
    // A known value, to prove afterwards that the refused title did not change it.
    p->FileName = "a.MFP";
    // The first three titles are in the project's list but cannot be set; the last two are not in
    // its list. Both groups get the same message.
    for (const char* title : {"工程文件名", "配色表", "子对象数量", "顶坐标", "句柄"}) {
        dialogs.Clear();
        EXPECT_FALSE(p->SetPropertiy(title, "7")) << title;
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << title;
        EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "System Warning");
        EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
                  AnsiString(UnknownSentence) + title + " = 7" + SetDetails);
    }
    EXPECT_EQ(p->FileName, "a.MFP");
    EXPECT_EQ(p->ItemCount, 0);
}

// The lock is checked before the title, so even a valid title is refused, with the shorter message
// that names no method.
TEST_F(ProjectPropertiesTest, LockedProjectTakesOnlyTheLock) {
    ProjectObjectBaseClassV0100* p = Project();
    p->Locked = 1;
    const AnsiString name = p->ItemName;
    EXPECT_FALSE(p->SetPropertiy("名称", "X"));
    EXPECT_EQ(p->ItemName, name);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString(UnknownSentence) + "名称 = X");
    EXPECT_FALSE(p->SetPropertiy("用户版本号", "1"));
    EXPECT_EQ(p->UserVersion, 200);
    // Unlocking is still possible, and the name refused above is then accepted.
    EXPECT_TRUE(p->SetPropertiy("锁定属性", "否"));
    EXPECT_EQ(p->Locked, 0);
    EXPECT_TRUE(p->SetPropertiy("名称", "X"));
}

TEST_F(ProjectPropertiesTest, BadNumbersRaiseAndKeepTheFields) {
    ProjectObjectBaseClassV0100* p = Project();
    for (const char* title : {"用户版本号", "屏幕宽度", "屏幕高度", "彩色数目", "设备地址"})
        for (const char* text : {"", "x", "12 3"})
            EXPECT_THROW(p->SetPropertiy(title, text), EConvertError) << title << " " << text;
    EXPECT_EQ(p->UserVersion, 200);
    EXPECT_EQ(p->Width, 320);
    EXPECT_EQ(p->Height, 240);
    EXPECT_EQ(p->ColorCount, 256);
    EXPECT_EQ(p->DeviceAddress, 1);
}

// The return value says whether the property was taken, not whether the view could be refreshed.
TEST_F(ProjectPropertiesTest, ChangeWithoutAnActiveChildIsReportedTaken) {
    ProjectObjectBaseClassV0100* p = Project();
    AllProjectObjectBaseClassV0100* device = Add(p, otDevice);
    // Adding made the device the active item.
    ASSERT_EQ(p->ActiveItem, device);
    // The device cannot refresh itself here: still the change is taken.
    EXPECT_TRUE(p->SetPropertiy("内容", "一"));
    EXPECT_EQ(p->Content, "一");
    ASSERT_TRUE(p->DeleteItem(device));
    ASSERT_EQ(p->ActiveItem, nullptr);
    // With no active item the refresh itself fails, yet the change below must still report
    // success.
    EXPECT_FALSE(p->RefreshView());
    EXPECT_TRUE(p->SetPropertiy("内容", "二"));
    EXPECT_EQ(p->Content, "二");
}

TEST_F(ProjectPropertiesTest, EditRecords) {
    ProjectObjectBaseClassV0100* p = Project();
    // The fields get values that differ from the defaults where possible, so that a record filled
    // from the wrong field would stand out.
    p->FileName = "/tmp/a.MFP";
    p->ItemName = "N";
    p->Content = "C";
    p->StatusBarFlags = 1;
    p->DeviceAddress = 9;
    AllProjectObjectBaseClassV0100* device = Add(p, otDevice);
    AllProjectObjectBaseClassV0100* page = Add(device, otForm);
    // The start page is stored as a handle and must come back as a node text that is also among
    // the choices.
    p->StartPage = page->Handle;
    struct Case {
        const char* title;
        uint16_t id;
        uint16_t kind;
        AnsiString choices;
        AnsiString value;
    } cases[] = {
        {"开机页", ptStartPage, ekChoice,
         "无\r\n" + device->TreeNodeText() + "\r\n" + page->TreeNodeText() + "\r\n",
         page->TreeNodeText()},
        {"工程文件名", ptProjectFileName, ekReadOnly, "", "/tmp/a.MFP"},
        {"用户版本号", ptUserVersion, ekEdit, "", "200"},
        {"名称", ptName, ekName, "", "N"},
        {"内容", ptContent, ekText, "", "C"},
        {"屏幕宽度", ptScreenWidth, ekEdit, "", "320"},
        {"屏幕高度", ptScreenHeight, ekEdit, "", "240"},
        {"彩色数目", ptColorCount, ekChoice, "2\r\n4\r\n16\r\n256", "256"},
        {"配色表", ptPalette, ekPalette, "", ""},
        {"子对象数量", ptChildCount, ekReadOnly, "", "1"},
        {"锁定属性", ptLocked, ekChoice, "是\r\n否", "否"},
        {"设备地址", ptDeviceAddress, ekChoice, NumberChoiceList(1, 254), "9"},
        {"显示状态条", ptShowStatusBar, ekChoice, "是\r\n否", "是"},
    };
    for (const Case& c : cases) {
        // Old text is planted so that a field the call does not write is noticed, above all where
        // the expected text is empty.
        Record().Choices = "stale";
        Record().ValueText = "stale";
        // The record is filled in the project and also returned; the value is compared in both.
        const PropertiyEditDataStruct copy = p->EditTypeSelect(c.title);
        EXPECT_EQ(Record().Title, c.title);
        EXPECT_EQ(Record().PropertyId, c.id) << c.title;
        EXPECT_EQ(Record().EditKind, c.kind) << c.title;
        EXPECT_EQ(Record().Choices, c.choices) << c.title;
        EXPECT_EQ(Record().ValueText, c.value) << c.title;
        EXPECT_EQ(copy.ValueText, c.value) << c.title;
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// For an unknown title, the value text becomes the error sentence itself, and a box names the
// title and the method.
TEST_F(ProjectPropertiesTest, UnknownTitleInTheEditAndTheValues) {
    ProjectObjectBaseClassV0100* p = Project();
    p->EditTypeSelect("顶坐标");
    EXPECT_EQ(Record().ValueText, UnknownSentence);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              AnsiString(UnknownSentence) + "顶坐标" +
                  "\r\nProjectObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)");
}

// Unlike the page objects, a project copies from an object of another type, but takes only name,
// content, page switch, device address and key value.
TEST_F(ProjectPropertiesTest, CopyFromAnyObjectTakesFiveItems) {
    ProjectObjectBaseClassV0100* p = Project();
    AllProjectObjectBaseClassV0100* device = Add(p, otDevice);
    AllProjectObjectBaseClassV0100* page = Add(device, otForm);
    AllProjectObjectBaseClassV0100* key = Add(page, otKeystoke);
    key->Content = "K";
    key->PageSwitch = 0xFFFF;
    key->DeviceAddress = 7;
    key->KeyValue = 0x11;
    // Position is not among the copied items, so this value must not turn up in the project.
    key->Top = 99;
    EXPECT_TRUE(p->CopyFrom(key));
    EXPECT_EQ(p->ItemName, key->ItemName);
    EXPECT_EQ(p->Content, "K");
    EXPECT_EQ(p->PageSwitch, 0xFFFFu);
    EXPECT_EQ(p->DeviceAddress, 7);
    EXPECT_EQ(p->KeyValue, 0x11);
    // The flags follow the copied key value, because the two fields hold the same number in a
    // project.
    EXPECT_EQ(p->StatusBarFlags, 0x11);
    EXPECT_NE(p->Top, 99);
    EXPECT_EQ(p->Handle, 1u);
}

// ---------------------------------------------------------------------------------------
// The view

TEST_F(ModelTest, RefreshViewBuildsTheTreesAndRenamesTheCurrentNode) {
    ProjectObjectBaseClassV0100* p = Project();
    AllProjectObjectBaseClassV0100* device = Add(p, otDevice);
    Add(device, otForm);
    ASSERT_EQ(MainForm->TreeView1->Items()->Count(), 0);
    // The current item decides which node gets selected and has its text updated in both trees.
    p->CurrentItem = device;
    device->ItemName = "客厅";
    // Adding made the device active; the project is put back so that the refresh works on the
    // project itself.
    p->ActiveItem = p;
    // The trees are empty, so this first refresh has to build them: project, device and page make
    // 3 nodes in each.
    EXPECT_TRUE(p->RefreshView());
    ASSERT_EQ(MainForm->TreeView1->Items()->Count(), 3);
    ASSERT_EQ(MainForm->TreeView2->Items()->Count(), 3);
    for (TTreeView* tree : {MainForm->TreeView1, MainForm->TreeView2}) {
        ASSERT_NE(tree->Selected(), nullptr);
        EXPECT_EQ(tree->Selected()->Text(), device->TreeNodeText());
    }
    device->ItemName = "卧室";
    // The second refresh finds filled trees and changes the text of the selected node; the count
    // stays at 3, so nothing is added twice.
    EXPECT_TRUE(p->RefreshView());
    EXPECT_EQ(MainForm->TreeView1->Items()->Count(), 3);
    for (TTreeView* tree : {MainForm->TreeView1, MainForm->TreeView2})
        EXPECT_EQ(tree->Selected()->Text(), "卧室 - [" + HandleText(device->Handle) + "]");
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(ModelTest, RefreshViewOfAnInactiveProjectAsItsOwnActiveItemEnds) {
    // The project is still its own active item, as set at creation. A refresh that passed the work
    // on to the active item would call itself without end, so an inactive project has to stop and
    // return true.
    Project()->Active = 0;
    EXPECT_TRUE(Project()->RefreshView());
}

} // namespace
