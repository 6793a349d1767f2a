// The side panel: selection through the object list and the project tree, the
// command states that follow it, the icon list and the move to another page.
#include "DeviceObjectBaseClassV0100.h"
#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "Gbk.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "MacroObjects.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Screen.h"
#include "ShellFixture.h"
#include "ShellHelpers.h"
#include "Subwin.h"

#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

namespace {

using Object = AllProjectObjectBaseClassV0100;

// Command numbers that carry elements, with their states as one string ('1' on).
const int kElementCommands[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 17, 18, 19, 20, 21, 23};

// Every test runs with a fresh temporary directory as the current directory. Objects and tree
// nodes are matched through the handle in a node's text, so the helpers below go from object to
// node and back without keeping node pointers.
class ProjectTree : public ShellFixture {
protected:
    // The base fixture runs first, and the old directory is stored before the change so that
    // TearDown can go back to it. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_TRUE(dir_.isValid());
        previousDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    }
    // The process has to leave the temporary directory before dir_ is destroyed, which happens
    // after TearDown. Some platforms refuse to remove a directory that is still the current one.
    void TearDown() override {
        QDir::setCurrent(previousDir_);
        ShellFixture::TearDown();
    }

    AnsiString Path(const char* name) const {
        return vcl::FromNativePath((dir_.path() + "/" + QString::fromUtf8(name)).toStdString());
    }

    // "command:state" for every command that has an element.
    std::string States() {
        // The order and the format are those of kElementCommands, so two results can be compared
        // as whole strings and a failure shows which command differs. With only 1 and 2 on, the
        // text begins "1+ 2+ 3- 5- 6- ".
        std::string s;
        for (int n : kElementCommands)
            s += std::to_string(n) + (MainForm->IsCommandEnabled(n) ? "+ " : "- ");
        return s;
    }
    // The same written from the numbers that are on.
    static std::string On(std::initializer_list<int> on) {
        // The loop runs over kElementCommands and not over the argument, so the order of the
        // numbers passed in does not matter. A number that is not in the table, such as 4, has no
        // effect on the result.
        std::string s;
        for (int n : kElementCommands)
            s += std::to_string(n) + (std::find(on.begin(), on.end(), n) != on.end() ? "+ " : "- ");
        return s;
    }

    ProjectObjectBaseClassV0100* Project() { return MainForm->Project; }
    // Only direct children of the project are looked at, so a page inside a device is not
    // returned. The result is null when the project has no page at its top level.
    Object* SystemPage() {
        for (Object* c : ChildrenOf(Project()))
            if (c->ItemType == otForm)
                return c;
        return nullptr;
    }
    Object* ChildOfType(Object* container, uint16_t type) {
        for (Object* c : ChildrenOf(container))
            if (c->ItemType == type)
                return c;
        return nullptr;
    }

    // Rebuilds both trees from the model, as the project's first refresh does.
    void RebuildTrees() {
        // The trees are emptied first so that RefreshView does not add to old nodes. The model
        // keeps its objects and handles, but node and item pointers taken before this call are no
        // longer valid.
        MainForm->TreeView1->Items()->Clear();
        MainForm->TreeView2->Items()->Clear();
        Project()->CurrentItem = Project();
        Project()->RefreshView();
    }

    // A new project with a device holding a page with a label and a status item,
    // a macro and an icon image.
    struct Rich {
        Object* device;
        Object* page;
        Object* label;
        Object* status;
        Object* macro;
        Object* icon;
    };
    // Each container is added to its parent before it gets children of its own. ASSERT macros need
    // a function that returns void, so EXPECT is used here and a failed AddItem is reported
    // without stopping the setup. The trees are rebuilt once at the end, when the model is
    // complete.
    Rich NewRichProject() {
        MainForm->NewPrjClick(MainForm);
        Rich r{};
        r.device = new DeviceObjectBaseClassV0100();
        EXPECT_TRUE(Project()->AddItem(r.device));
        r.page = new FormObjectBaseClassV0100();
        EXPECT_TRUE(r.device->AddItem(r.page));
        r.label = new LabelObjectBaseClassV0100();
        EXPECT_TRUE(r.page->AddItem(r.label));
        r.status = new SystemItemObjectBaseClassV0100();
        EXPECT_TRUE(r.page->AddItem(r.status));
        r.macro = new MacroButtonObjectBaseClassV0100();
        EXPECT_TRUE(MainForm->MacroDevice->AddItem(r.macro));
        r.icon = new IconImageObjectBaseClassV0100();
        EXPECT_TRUE(MainForm->IconLibrary->AddItem(r.icon));
        RebuildTrees();
        return r;
    }

    // A failed ASSERT leaves only this helper. The test goes on with the old selection, so its
    // later checks may fail as well.
    void Select(Object* object) { ASSERT_TRUE(Project()->SelectTreeNode(object->Handle, 0)); }
    // The handle is read back from the text of the selected node. 0 means that the tree has no
    // selection.
    uint32_t ProjectTreeHandle() {
        TTreeNode* node = MainForm->TreeView2->Selected();
        return node == nullptr
                   ? 0
                   : MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(node->Text());
    }
    AnsiString Panel(int i) { return MainForm->StatusBar1->Panels()->Items(i)->Text(); }

    // The Qt side of the project tree, and the node item of a text.
    QTreeWidget* Tree() { return static_cast<QTreeWidget*>(MainForm->TreeView2->Widget()); }
    // The whole text has to match, at any depth of the tree. Because the text carries the handle,
    // objects of the same name can still be told apart. The result is null when the object has no
    // node.
    QTreeWidgetItem* ItemOf(Object* object) {
        QList<QTreeWidgetItem*> found = Tree()->findItems(vcl::ToQString(object->TreeNodeText()),
                                                          Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Points of a node's row in the viewport: its label and its expand button.
    QPoint LabelPoint(QTreeWidgetItem* item) {
        // The row's rectangle starts after the indentation, with the icon first. An icon 16 wide
        // puts the point 28 to the right of the left edge, past the icon and on the text. The
        // rectangle is only usable while the node's parents are expanded.
        QRect r = Tree()->visualItemRect(item);
        return QPoint(r.left() + Tree()->iconSize().width() + 12, r.center().y());
    }
    QPoint ButtonPoint(QTreeWidgetItem* item) {
        // The expand button is drawn in the indentation to the left of the row's rectangle, so
        // half an indentation back from the left edge is its middle.
        QRect r = Tree()->visualItemRect(item);
        return QPoint(r.left() - Tree()->indentation() / 2, r.center().y());
    }
    // Qt gives item rectangles relative to the viewport, while the hit test takes points relative
    // to the control. The two differ by the frame around the viewport.
    QPoint InTree(QPoint viewportPoint) { return Tree()->viewport()->mapTo(Tree(), viewportPoint); }
    void MoveCursorTo(QWidget* w, QPoint p) {
        // Handlers such as TreeView2DblClick receive a sender but no position, so tests that call
        // them put the cursor on the node first. The cursor position is in screen coordinates,
        // hence the mapping.
        QPoint g = w->mapToGlobal(p);
        Mouse->SetCursorPos(TPoint(g.x(), g.y()));
    }
    // The release event reports no pressed buttons, because Qt leaves the button just released out
    // of that state. sendEvent returns after delivery, so the event can live on the stack. The
    // queue is then emptied so that follow-up work is finished before the caller checks anything.
    void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
        QCoreApplication::processEvents();
    }
    // A fixed size gives the tree and the lists a real layout, which the point helpers rely on.
    // The events have to be processed before any rectangle is read.
    void ShowMainWindow() {
        MainForm->Show();
        MainForm->SetBounds(0, 0, 1024, 700);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir_;
    QString previousDir_;
};

} // namespace

// ---------------------------------------------------------------------------
// Command states

TEST_F(ProjectTree, ANewProjectGivesThePageRowWithTheSystemPageRules) {
    Choose(MainForm->NewPrj);
    ASSERT_NE(Project(), nullptr);
    // A new project starts on its system page, whereas an opened one starts on the project itself,
    // as the next test shows. The two therefore expect different command rows.
    EXPECT_EQ(Project()->CurrentItem, SystemPage());
    // Save, save as, close and compile (2) on; add page (5) off on the system page.
    EXPECT_EQ(States(), On({1, 2, 3, 6, 16, 23}));
    for (const char* name :
         {"MMSaveProject", "MMSaveAsProject", "MMCloseProject", "N7", "ToolButton4", "ToolButton5"})
        EXPECT_TRUE(EnabledOf(name)) << name;
    for (const char* name : {"MMNewForm", "ToolButton2", "N4", "N17", "N18", "C2", "E3", "P1"})
        EXPECT_FALSE(EnabledOf(name)) << name;
    EXPECT_EQ(ProjectTreeHandle(), SystemPage()->Handle);
    EXPECT_EQ(Panel(0), Project()->ItemName);
    EXPECT_EQ(Panel(1), AnsiString("System Page"));
    EXPECT_EQ(Panel(3), AnsiString("4"));
}

TEST_F(ProjectTree, OpenGivesTheProjectRow) {
    MainForm->NewPrjClick(MainForm);
    // The answer is set before the command because the dialog opens and closes inside the call.
    // The same holds for the open command further down.
    dialogs.AnswerFileDialog(Path("a.MFP"));
    MainForm->MMSaveAsProjectClick(MainForm);
    MainForm->MMCloseProjectClick(MainForm);
    ASSERT_EQ(Project(), nullptr);
    dialogs.AnswerFileDialog(Path("a.MFP"));
    Choose(MainForm->MMOpenProject);
    ASSERT_NE(Project(), nullptr);
    EXPECT_EQ(Project()->CurrentItem, Project());
    EXPECT_EQ(States(), On({1, 2, 16}));
    EXPECT_EQ(ProjectTreeHandle(), Project()->Handle);
    EXPECT_EQ(Panel(0), Project()->ItemName);
    EXPECT_EQ(Panel(1), AnsiString(""));
    // Closing empties the panels.
    MainForm->MMCloseProjectClick(MainForm);
    ASSERT_EQ(Project(), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Panel(i), AnsiString("")) << i;
}

TEST_F(ProjectTree, EachKindOfSelectionAppliesItsRow) {
    Rich r = NewRichProject();
    Object* systemDevice = ChildOfType(Project(), otSysDevice);
    // One row per kind of object. A label or a status item expects the tree to stand on the page
    // that holds it, and these are also the two kinds that become the page editor's current
    // object.
    struct Case {
        const char* kind;
        Object* object;
        std::string states;
        Object* projectNode; // null: the node of the system page stays
        bool current;        // the page editor's current object
    } cases[] = {
        {"project", Project(), On({1, 2, 16}), Project(), false},
        {"device", r.device, On({1, 2, 5, 9, 16, 17, 18, 19, 21}), r.device, false},
        {"page in a device", r.page, On({1, 2, 3, 5, 6, 12, 14, 16, 17, 18, 19, 23}), r.page,
         false},
        {"system page", SystemPage(), On({1, 2, 3, 6, 16, 23}), SystemPage(), false},
        {"system device", systemDevice, On({1, 2, 16}), systemDevice, false},
        {"macro device", MainForm->MacroDevice, On({1, 2, 16}), MainForm->MacroDevice, false},
        {"icon library", MainForm->IconLibrary, On({1, 2, 16}), MainForm->IconLibrary, false},
        {"panel object", r.label, On({1, 2, 3, 6, 9, 12, 16, 18, 19, 23}), r.page, true},
        {"status item", r.status, On({1, 2, 3, 6, 9, 16, 18, 19, 23}), r.page, true},
        {"macro", r.macro, On({1, 2, 16}), nullptr, false},
        {"icon image", r.icon, On({1, 2, 16}), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Every case starts from the system page.
        Select(SystemPage());
        // This fixes the starting point, so a state left by the previous case cannot make the next
        // one pass. It also makes the result known for the rows without a projectNode: the tree
        // has to stay on the system page.
        ASSERT_EQ(Project()->CurrentItem, SystemPage());
        Select(c.object);
        EXPECT_EQ(Project()->CurrentItem, c.object);
        EXPECT_EQ(States(), c.states);
        Object* node = c.projectNode != nullptr ? c.projectNode : SystemPage();
        EXPECT_EQ(ProjectTreeHandle(), node->Handle);
        EXPECT_EQ(MainForm->CurrentObject, c.current ? c.object : nullptr);
        EXPECT_EQ(Panel(0), Project()->ItemName);
        // A page shows its own name in panel 1 and leaves panel 2 empty. The others show their
        // parent in panel 1 and themselves in panel 2, so for a device panel 1 repeats the
        // project's name. The project itself is left out, and its ParentItem is not read.
        if (c.object->ItemType == otForm) {
            EXPECT_EQ(Panel(1), c.object->ItemName);
            EXPECT_EQ(Panel(2), AnsiString(""));
        } else if (c.object != Project()) {
            EXPECT_EQ(Panel(1), c.object->ParentItem->ItemName);
            EXPECT_EQ(Panel(2), c.object->ItemName);
        }
    }
    // The tree's popup items come back with a page that is not the system page.
    Select(r.page);
    EXPECT_TRUE(EnabledOf("N4"));
    EXPECT_TRUE(EnabledOf("N18"));
}

TEST_F(ProjectTree, ASelectedObjectIsActiveInEveryContainer) {
    Rich r = NewRichProject();
    Select(r.label);
    // The active items form a path from the project down to the selection: project to device,
    // device to page, page to label. GetActivePage has to give the page on that path even though
    // the selected object is the label.
    EXPECT_EQ(Project()->ActiveItem, r.device);
    EXPECT_EQ(r.device->ActiveItem, r.page);
    EXPECT_EQ(r.page->ActiveItem, r.label);
    EXPECT_EQ(MainForm->GetActivePage(), r.page);
    Select(SystemPage());
    EXPECT_EQ(Project()->ActiveItem, SystemPage());
    EXPECT_EQ(MainForm->GetActivePage(), SystemPage());
}

TEST_F(ProjectTree, AClickOnAProjectTreeNodeSelectsItsObject) {
    Rich r = NewRichProject();
    ShowMainWindow();
    // The page's node lies below its device, and a node under a collapsed parent has no usable
    // rectangle. Expanding has to come before LabelPoint, with the events processed in between.
    Tree()->expandAll();
    QCoreApplication::processEvents();
    QTreeWidgetItem* item = ItemOf(r.page);
    ASSERT_NE(item, nullptr);
    QPoint p = LabelPoint(item);
    MoveCursorTo(Tree()->viewport(), p);
    // Real mouse events are sent here instead of calling the handler, so the link between the Qt
    // widget and the selection is tested too. Selecting the page also has to open its window.
    Send(Tree()->viewport(), QEvent::MouseButtonPress, p);
    Send(Tree()->viewport(), QEvent::MouseButtonRelease, p);
    EXPECT_EQ(Project()->CurrentItem, r.page);
    EXPECT_NE(r.page->PageWindow, nullptr);
}

// ---------------------------------------------------------------------------
// Page windows

TEST_F(ProjectTree, AClosedPageWindowComesBackWhenItsPageIsSelected) {
    ShowMainWindow();
    MainForm->NewPrjClick(MainForm);
    Object* page = SystemPage();
    ASSERT_NE(page->PageWindow, nullptr);
    page->PageWindow->Close();
    QCoreApplication::processEvents();
    // The page must have let go of its window by now. If the pointer were still set, the check for
    // a reopened window below would pass without anything being opened.
    ASSERT_EQ(page->PageWindow, nullptr);
    // Closing selected the page's parent; a click on the page's node selects it again.
    QTreeWidgetItem* item = ItemOf(page);
    ASSERT_NE(item, nullptr);
    // The handler is called directly, so no Qt press makes the node current. The test does that
    // itself and also puts the cursor on the node.
    Tree()->setCurrentItem(item);
    QPoint p = LabelPoint(item);
    MoveCursorTo(Tree()->viewport(), p);
    MainForm->TreeView2Click(MainForm->TreeView2);
    ASSERT_NE(page->PageWindow, nullptr);
    EXPECT_TRUE(page->PageWindow->Visible());

    // Closed again, then a new project: its page shows its window.
    page->PageWindow->Close();
    QCoreApplication::processEvents();
    // A project is still open when the new one is asked for, so the answer to a message box is set
    // beforehand.
    dialogs.AnswerMessageBox(IDNO);
    MainForm->NewPrjClick(MainForm);
    // The page is looked up again because the variable above belongs to the project that was just
    // replaced.
    ASSERT_NE(SystemPage()->PageWindow, nullptr);
    EXPECT_TRUE(SystemPage()->PageWindow->Visible());
}

TEST_F(ProjectTree, AfterOpenASelectedPageShowsItsWindow) {
    ShowMainWindow();
    // The handle is kept instead of the pointer, since closing the project ends the life of its
    // objects. Handles are stored with the project, so the same number finds the page after it is
    // opened again.
    const uint32_t handle = NewRichProject().page->Handle;
    dialogs.AnswerFileDialog(Path("b.MFP"));
    MainForm->MMSaveAsProjectClick(MainForm);
    MainForm->MMCloseProjectClick(MainForm);
    dialogs.AnswerFileDialog(Path("b.MFP"));
    MainForm->MMOpenProjectClick(MainForm);
    ASSERT_NE(Project(), nullptr);
    QCoreApplication::processEvents();
    // Opening leaves the project selected and shows no page. The window checked below can
    // therefore only come from the selection.
    EXPECT_EQ(MainForm->MDIChildCount(), 0);
    Object* page = Project()->FindObjectByHandle(handle);
    ASSERT_NE(page, nullptr);
    Select(page);
    ASSERT_NE(page->PageWindow, nullptr);
    EXPECT_TRUE(page->PageWindow->Visible());
}

// Red pixels of a page window's picture (the colour may be reduced to the panel's depth).
int RedPixels(TSubForm* window) {
    // The lowest byte of a colour is red, then come green and blue. A pixel counts when red is at
    // least 200 and the other two are below 60, so 0x0000FF and 0x0000F8 count while white,
    // 0xFFFFFF, fails on green. Each comparison adds 0 or 1 to the sum.
    TBitmap* bitmap = window->EditImage->Picture()->Bitmap();
    int n = 0;
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x) {
            const auto c = static_cast<uint32_t>(bitmap->Canvas()->Pixels[x][y]);
            n += (c & 0xFF) >= 200 && ((c >> 8) & 0xFF) < 60 && ((c >> 16) & 0xFF) < 60;
        }
    return n;
}

// A key on the system page and three empty pages in a device, saved and opened again;
// the project tree's node of the device's first page is selected.
TEST_F(ProjectTree, AfterOpenAPageWindowDrawsItsOwnPage) {
    const TColor red = static_cast<TColor>(RGB(255, 0, 0));
    // The first round tells the device not to show the system page ("否", no) and the second tells
    // it to ("是", yes). The strings are GBK bytes and are converted to UTF-8 for the trace.
    for (const char* show : {"否", "是"}) {
        SCOPED_TRACE(vcl::GbkToUtf8(show));
        ShowMainWindow();
        MainForm->NewPrjClick(MainForm);
        Object* key = new KeystokeObjectBaseClassV0100();
        ASSERT_TRUE(SystemPage()->AddItem(key));
        key->Left = 40;
        key->Top = 40;
        key->Width = 60;
        key->Height = 40;
        // Both states get the same red, so the key is found in the picture whether it is drawn
        // pressed or not.
        key->BackColor = static_cast<uint32_t>(red);
        key->PressedBackColor = static_cast<uint32_t>(red);
        auto* device = new DeviceObjectBaseClassV0100();
        ASSERT_TRUE(Project()->AddItem(device));
        ASSERT_TRUE(device->SetPropertiy("显示系统页", show));
        // The handles outlive the objects. After the project is closed and opened again, the first
        // one is used to find the device's first page.
        std::vector<uint32_t> pages;
        for (int i = 0; i < 3; ++i) {
            auto* page = new FormObjectBaseClassV0100();
            ASSERT_TRUE(device->AddItem(page));
            pages.push_back(page->Handle);
        }
        RebuildTrees();
        // Each round writes its own file, so the second cannot read what the first one saved. The
        // text is wrapped in an AnsiString because comparing two char pointers would compare
        // addresses.
        const AnsiString file = Path(AnsiString(show) == "是" ? "shown.MFP" : "hidden.MFP");
        dialogs.AnswerFileDialog(file);
        MainForm->MMSaveAsProjectClick(MainForm);
        MainForm->MMCloseProjectClick(MainForm);
        dialogs.AnswerFileDialog(file);
        MainForm->MMOpenProjectClick(MainForm);
        ASSERT_NE(Project(), nullptr);
        QCoreApplication::processEvents();

        Object* system = SystemPage();
        ASSERT_NE(system, nullptr);
        // The key has to come back on the system page, and the device's page has to be empty. Any
        // red in the device page's picture is then drawn from the system page and is not an object
        // of the page itself.
        ASSERT_EQ(system->ItemCount, 1);
        auto* page =
            dynamic_cast<FormObjectBaseClassV0100*>(Project()->FindObjectByHandle(pages[0]));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ItemCount, 0);
        // A click on the page's node in the project tree.
        Tree()->expandAll();
        QCoreApplication::processEvents();
        QTreeWidgetItem* item = ItemOf(page);
        ASSERT_NE(item, nullptr);
        const QPoint p = LabelPoint(item);
        MoveCursorTo(Tree()->viewport(), p);
        Send(Tree()->viewport(), QEvent::MouseButtonPress, p);
        Send(Tree()->viewport(), QEvent::MouseButtonRelease, p);
        EXPECT_EQ(Project()->CurrentItem, page);
        ASSERT_NE(page->PageWindow, nullptr);
        EXPECT_EQ(page->PageWindow->ShownPage, page);
        EXPECT_EQ(page->PageWindow->Caption(),
                  page->ItemName + " - [" + IntToHex(static_cast<int>(page->Handle), 8) + "]");
        // Drawing the system page's key on another page must not open the system page's own
        // window.
        EXPECT_EQ(system->PageWindow, nullptr);
        // The system page's key shows on the device's page only when the device asks for it.
        const bool shown = AnsiString(show) == "是";
        // Only the presence of red is tested, because the number of red pixels depends on how the
        // key is drawn. The count is printed when the check fails.
        EXPECT_EQ(RedPixels(page->PageWindow) > 0, shown) << RedPixels(page->PageWindow);
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        // With the change mark cleared there is nothing to ask about when the project closes. This
        // test sets no message box answer, and the next round starts without an open project.
        Project()->Modified = 0;
        MainForm->MMCloseProjectClick(MainForm);
    }
}

TEST_F(ProjectTree, CloseAllPageWindowsAndTheGridCommand) {
    Rich r = NewRichProject();
    // Each selection opens the window of its page, which gives the two windows that the commands
    // below work on.
    Select(r.page);
    Select(SystemPage());
    ASSERT_EQ(MainForm->MDIChildCount(), 2);
    // The grid command has to reach both open pages and not only the active one, so GridKind is
    // checked on each.
    MainForm->G1Click(MainForm);
    for (Object* page : {r.page, SystemPage()})
        EXPECT_EQ(static_cast<FormObjectBaseClassV0100*>(page)->GridKind, 1)
            << page->ItemName.str();
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    MainForm->L3Click(MainForm);
    QCoreApplication::processEvents();
    EXPECT_EQ(MainForm->MDIChildCount(), 0);
    EXPECT_EQ(r.page->PageWindow, nullptr);
    EXPECT_EQ(SystemPage()->PageWindow, nullptr);
}

// ---------------------------------------------------------------------------
// Project tree mouse

TEST_F(ProjectTree, ANodeCollapsesOnItsButtonOnlyAndHitTestsTellTheParts) {
    ShowMainWindow();
    MainForm->NewPrjClick(MainForm);
    QCoreApplication::processEvents();
    TTreeNode* root = MainForm->TreeView2->Items()->GetFirstNode();
    ASSERT_NE(root, nullptr);
    // The root has to be open at the start, otherwise neither the double click nor the click on
    // the button would prove anything.
    ASSERT_TRUE(root->Expanded());
    QTreeWidgetItem* item = Tree()->topLevelItem(0);
    QPoint label = LabelPoint(item);
    QPoint button = ButtonPoint(item);
    QRect rect = Tree()->visualItemRect(item);
    // The icon's middle lies half an icon width plus 4 from the row's left edge. With an icon 16
    // wide that is 12, while the label point is at 28.
    QPoint icon(rect.left() + 4 + Tree()->iconSize().width() / 2, rect.center().y());

    // The first list holds the parts that must be reported for a point and the second those that
    // must not; parts in neither list are not checked. Icon and label both belong to the item, but
    // the expand button does not, so htOnItem has to be missing there.
    struct Case {
        QPoint at;
        std::vector<THitTest> in;
        std::vector<THitTest> out;
    } cases[] = {
        {label, {htOnItem, htOnLabel}, {htOnIcon, htOnButton}},
        {icon, {htOnItem, htOnIcon}, {htOnLabel, htOnButton}},
        {button, {htOnButton}, {htOnItem, htOnLabel}},
        {QPoint(Tree()->viewport()->width() - 2, rect.center().y()), {htOnRight}, {htOnItem}},
        {QPoint(5, Tree()->viewport()->height() - 2), {htNowhere}, {htOnItem}},
    };
    for (const Case& c : cases) {
        QPoint p = InTree(c.at);
        THitTests hit = MainForm->TreeView2->GetHitTestInfoAt(p.x(), p.y());
        for (THitTest t : c.in)
            EXPECT_TRUE(hit.Contains(t)) << c.at.x() << "," << c.at.y() << " lacks " << t;
        for (THitTest t : c.out)
            EXPECT_FALSE(hit.Contains(t)) << c.at.x() << "," << c.at.y() << " has " << t;
    }

    // A double click on the label leaves the node open.
    MoveCursorTo(Tree()->viewport(), label);
    // This is the order in which Qt delivers a double click: the second press arrives as a
    // MouseButtonDblClick event. By default a Qt tree opens or closes a node on it, which must not
    // happen here.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                           QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        Send(Tree()->viewport(), t, label);
    EXPECT_TRUE(root->Expanded());
    // A click on its button closes it.
    MoveCursorTo(Tree()->viewport(), button);
    Send(Tree()->viewport(), QEvent::MouseButtonPress, button);
    Send(Tree()->viewport(), QEvent::MouseButtonRelease, button);
    EXPECT_FALSE(root->Expanded());
}

TEST_F(ProjectTree, TheMacroDeviceHasANodeWhoseDoubleClickOpensItsDialog) {
    ShowMainWindow();
    MainForm->NewPrjClick(MainForm);
    Object* macros = ChildOfType(Project(), otMacroDevice);
    ASSERT_NE(macros, nullptr);
    QTreeWidgetItem* item = ItemOf(macros);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->parent(), ItemOf(Project()));

    // A form on the stack takes the place of the macro device's own property dialog for this test.
    // The saved pointer is put back at the end, before the local form is destroyed.
    TForm dialog(nullptr);
    dialog.SetCaption("macro editor");
    TForm* const saved = macros->PropertyForm;
    macros->PropertyForm = &dialog;
    Select(macros);
    MoveCursorTo(Tree()->viewport(), LabelPoint(item));
    // The callback has to be in place before the double click, because the dialog runs inside that
    // call. It closes the dialog at once with result 2.
    dialogs.OnModalForm([](TForm* f) { f->SetModalResult(2); });
    MainForm->TreeView2DblClick(MainForm->TreeView2);
    ASSERT_EQ(dialogs.ModalForms().size(), 1u);
    EXPECT_EQ(dialogs.ModalForms()[0].Caption, AnsiString("macro editor"));
    EXPECT_EQ(Project()->CurrentItem, macros);
    macros->PropertyForm = saved;
}

TEST_F(ProjectTree, ADoubleClickShowsThePropertyDialogAndResultOneMarksTheProject) {
    ShowMainWindow();
    MainForm->NewPrjClick(MainForm);
    Object* page = SystemPage();
    QTreeWidgetItem* item = ItemOf(page);
    ASSERT_NE(item, nullptr);
    MoveCursorTo(Tree()->viewport(), LabelPoint(item));
    TForm dialog(nullptr);
    dialog.SetCaption("page dialog");

    // No dialog: nothing happens.
    page->PropertyForm = nullptr;
    Project()->Modified = 0;
    MainForm->TreeView2DblClick(MainForm->TreeView2);
    EXPECT_TRUE(dialogs.ModalForms().empty());
    EXPECT_EQ(Project()->Modified, 0);

    page->PropertyForm = &dialog;
    // The change mark is cleared in each round so that one result cannot hide behind the other.
    // Result 2 leaves it at 0 and result 1 sets it to 1.
    for (int result : {2, 1}) {
        SCOPED_TRACE(result);
        Project()->Modified = 0;
        dialogs.OnModalForm([result](TForm* f) { f->SetModalResult(result); });
        MainForm->TreeView2DblClick(MainForm->TreeView2);
        EXPECT_EQ(Project()->Modified, result == 1 ? 1 : 0);
        EXPECT_EQ(Project()->CurrentItem, page);
    }
    // The list of dialogs grows over the whole test. Two entries mean one for each result and none
    // for the double click without a dialog.
    ASSERT_EQ(dialogs.ModalForms().size(), 2u);
    EXPECT_EQ(dialogs.ModalForms()[0].Caption, AnsiString("page dialog"));
    // The dialog is a local variable, so the page must not keep a pointer to it after the test.
    page->PropertyForm = nullptr;
}

TEST_F(ProjectTree, ARightClickSelectsTheNodeAndOpensTheTreePopup) {
    Rich r = NewRichProject();
    ShowMainWindow();
    Tree()->expandAll();
    QCoreApplication::processEvents();
    int popups = 0;
    // The handler counts into a local variable by reference, so it has to be taken off the menu
    // again before the test ends.
    MainForm->TreePopupMenu->OnPopup = [&popups](TObject*) { ++popups; };
    QPoint p = LabelPoint(ItemOf(r.device));
    MoveCursorTo(Tree()->viewport(), p);
    Send(Tree()->viewport(), QEvent::MouseButtonPress, p, Qt::RightButton);
    Send(Tree()->viewport(), QEvent::MouseButtonRelease, p, Qt::RightButton);
    // Press and release together open the popup once, not once per event.
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(Project()->CurrentItem, r.device);
    // Beside the nodes nothing opens.
    QPoint empty(5, Tree()->viewport()->height() - 2);
    Send(Tree()->viewport(), QEvent::MouseButtonPress, empty, Qt::RightButton);
    EXPECT_EQ(popups, 1);
    MainForm->TreePopupMenu->OnPopup = nullptr;
}

// ---------------------------------------------------------------------------
// Nodes

TEST_F(ProjectTree, AddChildNodePutsTheNodeUnderTheParentsInBothTrees) {
    MainForm->NewPrjClick(MainForm);
    auto* icon = new IconImageObjectBaseClassV0100();
    ASSERT_TRUE(MainForm->IconLibrary->AddItem(icon));
    MainForm->AddChildNode(MainForm->IconLibrary, icon, true);
    for (TTreeView* tree : {MainForm->TreeView1, MainForm->TreeView2}) {
        TTreeNode* parent = nullptr;
        for (int i = 0; i < tree->Items()->Count(); ++i)
            if (tree->Items()->Item(i)->Text() == MainForm->IconLibrary->TreeNodeText())
                parent = tree->Items()->Item(i);
        ASSERT_NE(parent, nullptr);
        ASSERT_GE(parent->Count(), 1);
        // The new node goes to the end of the parent's children, and both trees are checked for
        // it.
        EXPECT_EQ(parent->GetLastChild()->Text(), icon->TreeNodeText());
    }
    // Without the parent's node nothing is added.
    int before = MainForm->TreeView1->Items()->Count();
    // This object is not added to a project, so no tree has a node for it and the call finds no
    // place for the child. The test still owns it and deletes it itself.
    auto* loose = new IconImageObjectBaseClassV0100();
    MainForm->AddChildNode(loose, icon, true);
    EXPECT_EQ(MainForm->TreeView1->Items()->Count(), before);
    delete loose;
}

TEST_F(ProjectTree, ProjectTreeNodesShowAPictureByType) {
    MainForm->NewPrjClick(MainForm);
    EXPECT_EQ(MainForm->TreeImageList->Count(), 7);
    // The map goes from object type to picture index. Comparing it as a whole also proves that a
    // new project's tree has nodes of these five types and no others.
    std::map<int, int> images;
    for (int i = 0; i < MainForm->TreeView2->Items()->Count(); ++i) {
        TTreeNode* node = MainForm->TreeView2->Items()->Item(i);
        Object* object = Project()->FindObjectByHandle(
            MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(node->Text()));
        ASSERT_NE(object, nullptr);
        images[object->ItemType] = node->ImageIndex();
        EXPECT_FALSE(MainForm->TreeImageList->Picture(node->ImageIndex()).isNull());
    }
    EXPECT_EQ(images,
              (std::map<int, int>{{otProject, 1}, {otForm, 2}, {otSysDevice, 0}, {otMacroDevice, 4},
                                  {otIconLib, 6}}));
    // The pictures differ from each other.
    for (int a : {0, 1, 2, 3, 4, 6})
        for (int b : {0, 1, 2, 3, 4, 6})
            if (a < b) {
                // With a < b each pair is compared once, which makes 15 comparisons for the six
                // indexes. Index 5 is not among them.
                EXPECT_NE(MainForm->TreeImageList->Picture(a).toImage(),
                          MainForm->TreeImageList->Picture(b).toImage())
                    << a << " " << b;
            }
    // Rows leave room around the glyphs of the font.
    ShowMainWindow();
    QRect row = Tree()->visualItemRect(Tree()->topLevelItem(0));
    // A font 15 pixels high, for example, needs a row of at least 21.
    EXPECT_GE(row.height(), Tree()->fontMetrics().height() + 6);
}

// ---------------------------------------------------------------------------
// Icon list

namespace {
// A picture of the size in one colour, with a red square in its top-left quarter.
KQBitmap* QuarteredPicture(int w, int h, TColor ground) {
    // The square's sides are halved as integers: a picture of 20 x 10 gets a red area of 10 x 5.
    // CopyToGdiPlusImage has to follow the last drawing call so that the GDI+ image holds the
    // finished picture. The object is created with new and handed to the caller.
    auto* p = new KQBitmap(w, h, Gdiplus::PixelFormat32bppARGB);
    p->Canvas()->Brush()->SetColor(ground);
    p->Canvas()->FillRect(TRect(0, 0, w, h));
    p->Canvas()->Brush()->SetColor(clRed);
    p->Canvas()->FillRect(TRect(0, 0, w / 2, h / 2));
    p->CopyToGdiPlusImage();
    return p;
}
} // namespace

TEST_F(ProjectTree, TheIconListShowsTheIconsThatHaveAPicture) {
    MainForm->NewPrjClick(MainForm);
    EXPECT_EQ(MainForm->IconListView->Items()->Count(), 0);
    EXPECT_EQ(MainForm->MoveListViewIist->Count(), 0);
    std::vector<IconImageObjectBaseClassV0100*> icons;
    // The icon in the middle has no picture, so positions in the list and in the library drift
    // apart: icons[2] becomes item 1 with image 1. An index taken from the library would show up
    // as a failure.
    for (bool withPicture : {true, false, true}) {
        auto* icon = new IconImageObjectBaseClassV0100();
        ASSERT_TRUE(MainForm->IconLibrary->AddItem(icon));
        if (withPicture)
            icon->Picture = QuarteredPicture(16, 16, static_cast<TColor>(TransparentKeyColor));
        icons.push_back(icon);
    }
    MainForm->RefreshIconList();
    ASSERT_EQ(MainForm->IconListView->Items()->Count(), 2);
    EXPECT_EQ(MainForm->MoveListViewIist->Count(), 2);
    EXPECT_EQ(MainForm->IconListView->Items()->Item(0)->Caption(), icons[0]->TreeNodeText());
    EXPECT_EQ(MainForm->IconListView->Items()->Item(1)->Caption(), icons[2]->TreeNodeText());
    EXPECT_EQ(MainForm->IconListView->Items()->Item(0)->ImageIndex(), 0);
    EXPECT_EQ(MainForm->IconListView->Items()->Item(1)->ImageIndex(), 1);
    // Transparent pixels show white; the picture fills the 32 x 32 cell.
    QImage cell = MainForm->MoveListViewIist->Picture(0).toImage();
    ASSERT_EQ(cell.size(), QSize(32, 32));
    // The 16 x 16 picture is doubled to fill the cell. Cell pixel 28,28 comes from 14,14, which is
    // outside the red 8 x 8 square, and 3,3 comes from 1,1, which is inside it.
    EXPECT_EQ(QColor(cell.pixel(28, 28)), QColor(Qt::white));
    EXPECT_EQ(QColor(cell.pixel(3, 3)), QColor(Qt::red));
}

TEST_F(ProjectTree, ShowTransparentAsWhiteTurnsOnlyTheKeyColourWhite) {
    TBitmap bmp;
    bmp.SetSize(4, 1);
    TColor colours[] = {static_cast<TColor>(TransparentKeyColor), clRed,
                        static_cast<TColor>(0x030102), clBlack};
    // Pixel 0 has the key colour and the other three do not. The bitmap is changed in place, so
    // the later comparison reads the same four pixels again.
    for (int x = 0; x < 4; ++x)
        bmp.Canvas()->Pixels[x][0] = colours[x];
    MainForm->ShowTransparentAsWhite(&bmp);
    EXPECT_EQ(static_cast<TColor>(bmp.Canvas()->Pixels[0][0]), clWhite);
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(static_cast<TColor>(bmp.Canvas()->Pixels[x][0]), colours[x]);
}

TEST_F(ProjectTree, PaintingAnIconIsOneUndoStep) {
    ShowMainWindow();
    MainForm->NewPrjClick(MainForm);
    auto* icon = new IconImageObjectBaseClassV0100();
    ASSERT_TRUE(MainForm->IconLibrary->AddItem(icon));
    icon->Picture = QuarteredPicture(20, 10, clBlue);
    icon->ItemName = "old";
    MainForm->RefreshIconList();
    // The list has to be on the visible tab and laid out before its item has a rectangle to aim
    // the cursor at.
    MainForm->PageControl1->SetActivePage(MainForm->TabSheet2);
    QCoreApplication::processEvents();
    auto* list = static_cast<QListWidget*>(MainForm->IconListView->Widget());
    ASSERT_EQ(list->count(), 1);
    QPoint at = list->visualItemRect(list->item(0)).center();
    MoveCursorTo(list->viewport(), at);
    Project()->Modified = 0;

    // Cancel changes nothing.
    KQBitmap* own = icon->Picture;
    // The dialog has to receive the icon's own picture, not a copy. The pointer is compared again
    // after the cancel to show that the icon still holds the same object.
    dialogs.OnModal<TIconDrawForm>([own](TIconDrawForm* f) {
        EXPECT_EQ(f->Picture, own);
        EXPECT_EQ(f->Edit1->Text(), AnsiString("old"));
        // The caller's screen size gives way to the painter's fixed canvas.
        EXPECT_EQ(f->CanvasWidth, 160);
        f->SetModalResult(2);
    });
    MainForm->IconListViewDblClick(MainForm->IconListView);
    EXPECT_EQ(icon->Picture, own);
    EXPECT_EQ(icon->ItemName, AnsiString("old"));
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_EQ(Project()->Modified, 0);

    // OK: the new picture and name.
    dialogs.OnModal<TIconDrawForm>([](TIconDrawForm* f) {
        f->Picture = QuarteredPicture(8, 6, clLime);
        f->Edit1->SetText("new");
        f->SetModalResult(1);
    });
    MainForm->IconListViewDblClick(MainForm->IconListView);
    EXPECT_EQ(icon->ItemName, AnsiString("new"));
    EXPECT_EQ(icon->Picture->Width(), 8);
    // The icon takes its size from the new picture, here 8 x 6 instead of 20 x 10.
    EXPECT_EQ(icon->Width, 8);
    EXPECT_EQ(icon->Height, 6);
    EXPECT_EQ(Project()->Modified, 1);
    EXPECT_TRUE(MainForm->IsCommandEnabled(7));
    EXPECT_EQ(MainForm->IconListView->Items()->Item(0)->Caption(), icon->TreeNodeText());
    // Pixel 30,30 lies in the lower right of the cell, outside the red quarter, so it shows the
    // ground colour. clLime and Qt::green are the same colour, full green.
    EXPECT_EQ(QColor(MainForm->MoveListViewIist->Picture(0).toImage().pixel(30, 30)),
              QColor(Qt::green));

    // A single undo brings back both the name and the picture, and nothing is left to undo after
    // it. That proves the two changes were stored as one step.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_FALSE(Project()->CanUndo());
    // The icon is fetched by its handle after the undo, so the checks read the object that the
    // project now holds.
    auto* back =
        static_cast<IconImageObjectBaseClassV0100*>(Project()->FindObjectByHandle(icon->Handle));
    EXPECT_EQ(back->ItemName, AnsiString("old"));
    EXPECT_EQ(back->Picture->Width(), 20);
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(back->ItemName, AnsiString("new"));
    EXPECT_EQ(back->Picture->Width(), 8);
}

// ---------------------------------------------------------------------------
// The move to another page

TEST_F(ProjectTree, MovingTwoObjectsToAnotherPageIsOneStep) {
    Rich r = NewRichProject();
    auto* target = new FormObjectBaseClassV0100();
    ASSERT_TRUE(r.device->AddItem(target));
    RebuildTrees();
    Select(r.page);
    // Each object carries its own mark, and GroupMode 1 makes the move take the marked objects of
    // the page instead of the single last selected one.
    r.label->MultiSelected = 1;
    r.status->MultiSelected = 1;
    MainForm->MultiStruct.GroupMode = 1;
    // Handles and positions are stored before the move. They serve twice: shifted for the check
    // after the move, and unchanged for the check after the undo.
    const uint32_t handles[] = {r.label->Handle, r.status->Handle};
    const int16_t lefts[] = {r.label->Left, r.status->Left};
    const int16_t tops[] = {r.label->Top, r.status->Top};
    Project()->Modified = 0;
    MainForm->MoveObjectsToPage(r.page->TreeNodeText(), target->TreeNodeText(), 30, 20, 10, 5);

    ASSERT_EQ(target->ItemCount, 2);
    EXPECT_EQ(r.page->ItemCount, 0);
    std::vector<Object*> moved = ChildrenOf(target);
    // The order of the objects is kept. Left grows by 15 and Top by 20, which fits 20 - 5 and 30 -
    // 10 from the call's last four arguments, so the vertical value comes first in each pair. The
    // group marks are cleared.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(moved[i]->Handle, handles[i]);
        EXPECT_EQ(moved[i]->Left, lefts[i] + 15);
        EXPECT_EQ(moved[i]->Top, tops[i] + 20);
        EXPECT_EQ(moved[i]->MultiSelected, 0);
    }
    EXPECT_EQ(Project()->CurrentItem, target);
    EXPECT_EQ(Project()->Modified, 1);
    // The move uses up the copied handles and the group selection, so neither remains to be
    // applied a second time.
    EXPECT_EQ(MainForm->MultiStruct.ObjectsCopied, 0);
    EXPECT_EQ(MainForm->MultiStruct.HasSelection, 0);
    EXPECT_TRUE(MainForm->IsCommandEnabled(7));
    // Each object keeps one node in the object list.
    for (uint32_t h : handles) {
        // A node left behind under the old page would give 2, and a node that was not added again
        // would give 0.
        int nodes = 0;
        for (int i = 0; i < MainForm->TreeView1->Items()->Count(); ++i)
            if (MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(
                    MainForm->TreeView1->Items()->Item(i)->Text()) == h)
                ++nodes;
        EXPECT_EQ(nodes, 1) << h;
    }

    // One undo returns both objects to the old page in their old order and at their old positions,
    // and no further step remains.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_EQ(target->ItemCount, 0);
    ASSERT_EQ(r.page->ItemCount, 2);
    std::vector<Object*> back = ChildrenOf(r.page);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i]->Handle, handles[i]);
        EXPECT_EQ(back[i]->Left, lefts[i]);
        EXPECT_EQ(back[i]->Top, tops[i]);
    }
}

TEST_F(ProjectTree, SixtyFiveSelectedObjectsMoveWithoutAnEndMark) {
    Rich r = NewRichProject();
    auto* target = new FormObjectBaseClassV0100();
    ASSERT_TRUE(r.device->AddItem(target));
    // The page already holds a label and a status item, so the loop adds 63 more.
    while (r.page->ItemCount < 65)
        ASSERT_TRUE(r.page->AddItem(new LabelObjectBaseClassV0100()));
    RebuildTrees();
    Select(r.page);
    for (Object* c : ChildrenOf(r.page))
        c->MultiSelected = 1;
    MainForm->MultiStruct.GroupMode = 1;
    // CopyObjects is called here only to look at its result. The other tests go straight to
    // MoveObjectsToPage, which needs no such call before it.
    MainForm->CopyObjects();
    EXPECT_EQ(MainForm->MultiStruct.CopiedCount, 65);
    EXPECT_EQ(MainForm->MultiStruct.ObjectsCopied, 1);
    MainForm->MoveObjectsToPage(r.page->TreeNodeText(), target->TreeNodeText(), 0, 0, 0, 0);
    EXPECT_EQ(target->ItemCount, 65);
    EXPECT_EQ(r.page->ItemCount, 0);
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(r.page->ItemCount, 65);
    EXPECT_EQ(target->ItemCount, 0);
}

TEST_F(ProjectTree, AGroupOnTheSystemPageMoves) {
    Rich r = NewRichProject();
    Object* system = SystemPage();
    auto* a = new LabelObjectBaseClassV0100();
    auto* b = new KeystokeObjectBaseClassV0100();
    ASSERT_TRUE(system->AddItem(a));
    ASSERT_TRUE(system->AddItem(b));
    // The pages are handed over by the text of their nodes. The target already has two objects, so
    // the two from the system page bring it to 4.
    RebuildTrees();
    Select(system);
    a->MultiSelected = 1;
    b->MultiSelected = 1;
    MainForm->MultiStruct.GroupMode = 1;
    MainForm->MoveObjectsToPage(system->TreeNodeText(), r.page->TreeNodeText(), 0, 0, 0, 0);
    EXPECT_EQ(system->ItemCount, 0);
    EXPECT_EQ(r.page->ItemCount, 4);
}

TEST_F(ProjectTree, CopyingASingleObjectOrNothing) {
    Rich r = NewRichProject();
    // With GroupMode 0 the object comes from LastSelected, whatever is marked or selected
    // elsewhere.
    MainForm->MultiStruct.GroupMode = 0;
    MainForm->MultiStruct.LastSelected = r.label;
    MainForm->CopyObjects();
    EXPECT_EQ(MainForm->MultiStruct.CopiedCount, 1);
    EXPECT_EQ(MainForm->MultiStruct.CopiedHandles[0], r.label->Handle);
    EXPECT_EQ(MainForm->MultiStruct.ObjectsCopied, 1);
    // A group with nothing selected copies nothing.
    MainForm->MultiStruct.GroupMode = 1;
    // The page becomes the active one, but none of its objects is marked. The copy then has to
    // clear what the first call left: the count, the flag and the first handle.
    Select(r.page);
    MainForm->CopyObjects();
    EXPECT_EQ(MainForm->MultiStruct.CopiedCount, 0);
    EXPECT_EQ(MainForm->MultiStruct.ObjectsCopied, 0);
    EXPECT_EQ(MainForm->MultiStruct.CopiedHandles[0], 0u);
    // The form's shared structure should not keep a pointer to an object of this test's project.
    MainForm->MultiStruct.LastSelected = nullptr;
}

// ---------------------------------------------------------------------------
// Looks

TEST_F(ProjectTree, TheProjectTreeTakesTheFormColour) {
    // The colours are applied when the form is shown, so FormShow is called by hand after each
    // change of the options. The icon list has to follow the same colour as the tree.
    OptionForm->FormColor = clYellow;
    OptionForm->FormTextColor = clNavy;
    MainForm->FormShow(MainForm);
    QPalette pal = Tree()->palette();
    EXPECT_EQ(pal.color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(static_cast<QListWidget*>(MainForm->IconListView->Widget())
                  ->palette()
                  .color(QPalette::Base),
              QColor(Qt::yellow));
    // The system colours give white.
    OptionForm->FormColor = clBtnFace;
    OptionForm->FormTextColor = static_cast<TColor>(0);
    MainForm->FormShow(MainForm);
    EXPECT_EQ(Tree()->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(ProjectTree, ScreenshotOfANewProject) {
    ShowMainWindow();
    MainForm->NewPrjClick(MainForm);
    QCoreApplication::processEvents();
    QImage shot = MainForm->Widget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The path starts from the build directory because the current directory is the temporary one,
    // which is deleted after the test. The picture is only saved, not compared with a stored one.
    QDir dir(QString(M63_BINARY_DIR) + "/screenshots");
    ASSERT_TRUE(dir.mkpath("."));
    EXPECT_TRUE(shot.save(dir.filePath("m63-new-project.png")));
    EXPECT_TRUE(MainForm->Panel1->Widget()->isVisible());
}

TEST_F(ProjectTree, EveryToolButtonShowsAPictureOfItsOwnGreyedWhenDisabled) {
    // Each picture is compared by content with all those before it, so two buttons that share a
    // picture are found even if they sit on different tool bars.
    std::vector<QImage> seen;
    int buttons = 0;
    for (TToolBar* bar :
         {MainForm->ToolBar1, MainForm->ToolBar2, MainForm->ToolBar3, MainForm->ToolBar4,
          MainForm->ToolBar5, MainForm->ToolBar7, MainForm->ToolBar8, MainForm->ToolBar9}) {
        for (int i = 0; i < bar->ButtonCount(); ++i) {
            TToolButton* b = bar->Buttons(i);
            // Separators and dividers carry no picture and do not count towards the total at the
            // end.
            if (b->Style() == tbsSeparator || b->Style() == tbsDivider)
                continue;
            ++buttons;
            QImage picture = MainForm->SpeedToolBarImageList->Picture(b->ImageIndex()).toImage();
            ASSERT_FALSE(picture.isNull()) << b->Name().str();
            for (const QImage& other : seen)
                EXPECT_NE(picture, other) << b->Name().str();
            seen.push_back(picture);
            // The disabled form has no colour and is lighter.
            QIcon icon = static_cast<QToolButton*>(b->Widget())->icon();
            QImage grey = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
            ASSERT_FALSE(grey.isNull());
            for (int y = 0; y < grey.height(); ++y)
                for (int x = 0; x < grey.width(); ++x) {
                    QColor c = grey.pixelColor(x, y);
                    // The colour of a fully transparent pixel cannot be seen, so it is not
                    // checked.
                    if (c.alpha() == 0)
                        continue;
                    EXPECT_EQ(c.red(), c.blue()) << b->Name().str();
                    // A pixel of 160 in each channel with an alpha of 128 passes. Opaque black
                    // fails both on lightness and on alpha.
                    EXPECT_GE(c.red(), 128) << b->Name().str();
                    EXPECT_LE(c.alpha(), 128) << b->Name().str();
                }
        }
    }
    // The total is fixed, so adding a button to one of these tool bars or removing one means
    // changing this number.
    EXPECT_EQ(buttons, 57);
}

TEST_F(ProjectTree, ThePageWindowFrameShowsNoLogo) {
    ShowMainWindow();
    MainForm->NewPrjClick(MainForm);
    ASSERT_NE(SystemPage()->PageWindow, nullptr);
    // The title bar with the icon belongs to the frame around the page window, which is the parent
    // of the page's own widget.
    QWidget* frame = SystemPage()->PageWindow->Widget()->parentWidget();
    ASSERT_NE(frame, nullptr);
    QImage icon = frame->windowIcon().pixmap(16, 16).toImage();
    // The icon has to exist and yet be fully transparent. When a widget has no icon of its own, Qt
    // returns the application's icon, so leaving it unset would not keep the frame empty.
    ASSERT_FALSE(icon.isNull());
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            EXPECT_EQ(qAlpha(icon.pixel(x, y)), 0);
}
