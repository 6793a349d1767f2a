// Dragging in the side panel: pages moved in the project tree, icons dropped from the
// icon list onto the objects of a page window, and the drag cursor window's feedback.
#include "DeviceObjectBaseClassV0100.h"
#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "Gbk.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Screen.h"
#include "ShellFixture.h"
#include "ShellHelpers.h"
#include "Subwin.h"
#include "TreeNodeSearch.h"

#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace {

using Object = AllProjectObjectBaseClassV0100;

// Mouse input to a widget, with the screen cursor put where the event happens.
void MoveCursorTo(QWidget* w, QPoint p) {
    // The screen cursor counts as much as the position inside the event: CursorForm->TrackCursor
    // takes no point and goes by where the cursor stands.
    QPoint g = w->mapToGlobal(p);
    Mouse->SetCursorPos(TPoint(g.x(), g.y()));
}
void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The cursor moves first, so that a handler reading the screen cursor and one reading the
    // event see the same point.
    MoveCursorTo(w, p);
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, modifiers);
    QCoreApplication::sendEvent(w, &e);
    // sendEvent returns once the widget has handled the event. processEvents then runs what the
    // handling has queued, so that checks after a step see its whole effect.
    QCoreApplication::processEvents();
}
void Press(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    // Qt counts a button as held during its own press but not during its release. That is why it
    // is passed twice here, while Release passes Qt::NoButton as the held state.
    Send(w, QEvent::MouseButtonPress, p, button, button);
}
void Drag(QWidget* w, QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A move has no button of its own. The left button stands among the held ones, which is what
    // makes the move part of a drag.
    Send(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, modifiers);
}
void Release(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    Send(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

// Shows the main window with a new project and turns drags between objects into mouse events on
// the project tree. A tree test calls BuildDevices first, because d1, d2, p and q are null until
// then. It then compares three things: the object lists, the tree nodes and the number of undo
// records.
class SidePanelDrag : public ShellFixture {
protected:
    void SetUp() override {
        // The base fixture creates MainForm, so it has to run before any line below.
        ShellFixture::SetUp();
        MainForm->Show();
        // A shown window of fixed size gives the tree and the icon list a layout. On and ItemPoint
        // take their mouse points from the row rectangles of that layout.
        MainForm->SetBounds(0, 0, 1024, 700);
        QCoreApplication::processEvents();
        MainForm->NewPrjClick(MainForm);
        QCoreApplication::processEvents();
    }

    ProjectObjectBaseClassV0100* Project() { return MainForm->Project; }
    // Looks through the direct children of the project only. The pages made by BuildDevices are of
    // the same form class but lie one level deeper, under their devices, so they cannot be taken
    // for the system page.
    Object* SystemPage() {
        for (Object* c : ChildrenOf(Project()))
            if (c->ItemType == otForm)
                return c;
        return nullptr;
    }
    // The number of records in the undo buffer. Tests read it before a drag and expect one more
    // after a move, and the same number after a refused drop.
    int Records() { return Project()->DoBuffer.Count; }

    // Two devices: d1 with the pages p[0..2], d2 with q[0..1].
    void BuildDevices(int extraPagesInD2 = 0) {
        // The checks count on AddItem appending: the lists start as p[0], p[1], p[2] and q[0],
        // q[1], with extra pages behind q[1].
        d1 = new DeviceObjectBaseClassV0100();
        ASSERT_TRUE(Project()->AddItem(d1));
        for (Object*& page : p) {
            page = new FormObjectBaseClassV0100();
            ASSERT_TRUE(d1->AddItem(page));
        }
        d2 = new DeviceObjectBaseClassV0100();
        ASSERT_TRUE(Project()->AddItem(d2));
        for (Object*& page : q) {
            page = new FormObjectBaseClassV0100();
            ASSERT_TRUE(d2->AddItem(page));
        }
        for (int i = 0; i < extraPagesInD2; ++i)
            ASSERT_TRUE(d2->AddItem(new FormObjectBaseClassV0100()));
        // Both trees are emptied and filled again from the project, so that the nodes match the
        // objects just added.
        MainForm->TreeView1->Items()->Clear();
        MainForm->TreeView2->Items()->Clear();
        Project()->CurrentItem = Project();
        Project()->RefreshView();
        // A node under a collapsed parent has no visible rectangle, and On could not find a point
        // on it.
        Tree()->expandAll();
        QCoreApplication::processEvents();
    }

    QTreeWidget* Tree() { return static_cast<QTreeWidget*>(MainForm->TreeView2->Widget()); }
    // A Qt item view gets its mouse events through its viewport, and visualItemRect answers in
    // viewport coordinates. Points from On therefore belong to this widget and not to the tree
    // itself.
    QWidget* TreeArea() { return Tree()->viewport(); }
    // The link from object to node is the node text, and the first match wins. Objects used in a
    // drag therefore need texts that differ.
    QTreeWidgetItem* ItemOf(Object* object) {
        QList<QTreeWidgetItem*> found = Tree()->findItems(vcl::ToQString(object->TreeNodeText()),
                                                          Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A point on a node's label: in the middle of its row, or a pixel inside its upper
    // or lower edge.
    enum RowPart { Middle, Upper, Lower };
    // For a row with top 40 and height 20, QRect::bottom() is 59, so Upper gives y 41, Middle 49
    // and Lower 58. A missing node fails the test and gives the point (0, 0).
    QPoint On(Object* object, RowPart part = Middle) {
        QTreeWidgetItem* item = ItemOf(object);
        EXPECT_NE(item, nullptr);
        if (item == nullptr)
            return QPoint();
        QRect r = Tree()->visualItemRect(item);
        // Twelve pixels past the width of the icon, so that the point falls on the label and not
        // on the node's image.
        int x = r.left() + Tree()->iconSize().width() + 12;
        int y = part == Upper ? r.top() + 1 : part == Lower ? r.bottom() - 1 : r.center().y();
        return QPoint(x, y);
    }
    // Drags the node of one object onto a point of another's row and lets go.
    void DragNode(Object* from, Object* onto, RowPart part) {
        // The press is on the middle of the source row. The point on the target is worked out anew
        // for the move and for the release, so it follows the row if the tree changes in between.
        Press(TreeArea(), On(from));
        Drag(TreeArea(), On(onto, part));
        Release(TreeArea(), On(onto, part));
    }
    // Node texts under an object's project-tree node.
    std::vector<std::string> NodeChildren(Object* container) {
        // Reads the tree view and not the object list. Comparing both shows whether a move reached
        // the model as well as the display.
        std::vector<std::string> texts;
        TTreeNode* node = FindNodeByText(MainForm->TreeView2, container->TreeNodeText());
        EXPECT_NE(node, nullptr);
        // Without a node the loop does not run: the expectation above has already failed, and the
        // caller gets an empty list.
        for (int i = 0; node != nullptr && i < node->Count(); ++i)
            texts.push_back(node->Item(i)->Text().str());
        return texts;
    }
    static std::vector<std::string> Texts(std::initializer_list<Object*> objects) {
        std::vector<std::string> texts;
        for (Object* o : objects)
            texts.push_back(o->TreeNodeText().str());
        return texts;
    }

    Object* d1 = nullptr;
    Object* d2 = nullptr;
    Object* p[3] = {};
    Object* q[2] = {};
};

} // namespace

// ---------------------------------------------------------------------------
// Project tree

TEST_F(SidePanelDrag, APageGoesAfterOnTheLowerHalfAndBeforeOnTheUpperHalf) {
    BuildDevices();
    const int records = Records();
    // Taking p[0] out leaves p[1], p[2]. The lower half of p[1] means behind it, which gives p[1],
    // p[0], p[2].
    DragNode(p[0], p[1], Lower);
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[1], p[0], p[2]}));
    EXPECT_EQ(NodeChildren(d1), Texts({p[1], p[0], p[2]}));
    EXPECT_EQ(Records(), records + 1);
    EXPECT_EQ(Project()->Modified, 1);
    // Letting go must also end the drag itself: the picture is hidden and the flag is back at 0
    // before the next press.
    EXPECT_FALSE(CursorForm->Visible());
    EXPECT_EQ(CursorForm->Dragging, 0);

    // This drag starts from p[1], p[0], p[2]. With p[2] put before p[1] the list is p[2], p[1],
    // p[0].
    DragNode(p[2], p[1], Upper);
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[2], p[1], p[0]}));
    EXPECT_EQ(NodeChildren(d1), Texts({p[2], p[1], p[0]}));
    EXPECT_EQ(Records(), records + 2);

    // Each drag made one record, so two undo steps lead back to the order BuildDevices made.
    ASSERT_TRUE(Project()->Undo());
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[0], p[1], p[2]}));
}

TEST_F(SidePanelDrag, APageOnTheUpperHalfOfThePageBelowItChangesNothing) {
    BuildDevices();
    const int records = Records();
    // Cleared after building, so that a 1 at the end could come only from the drag.
    Project()->Modified = 0;
    // Before p[1] is where p[0] already stands. Such a drop must leave no undo step that would
    // undo nothing.
    DragNode(p[0], p[1], Upper);
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[0], p[1], p[2]}));
    EXPECT_EQ(NodeChildren(d1), Texts({p[0], p[1], p[2]}));
    EXPECT_EQ(Records(), records);
    EXPECT_EQ(Project()->Modified, 0);
    // The same for the lower half of the page above it.
    DragNode(p[1], p[0], Lower);
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[0], p[1], p[2]}));
    EXPECT_EQ(Records(), records);
}

TEST_F(SidePanelDrag, APageOnTheLastPageOfAnotherDeviceBecomesItsLastAndUndoPutsItBack) {
    BuildDevices();
    const int records = Records();
    DragNode(p[0], q[1], Lower);
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[1], p[2]}));
    EXPECT_EQ(ChildrenOf(d2), (std::vector<Object*>{q[0], q[1], p[0]}));
    // A move between devices has to carry the parent pointer, the parent handle and both item
    // counts along with the lists.
    EXPECT_EQ(p[0]->ParentItem, d2);
    EXPECT_EQ(p[0]->ParentHandle, d2->Handle);
    EXPECT_EQ(d1->ItemCount, 2);
    EXPECT_EQ(d2->ItemCount, 3);
    EXPECT_EQ(NodeChildren(d2), Texts({q[0], q[1], p[0]}));
    EXPECT_EQ(NodeChildren(d1), Texts({p[1], p[2]}));
    EXPECT_EQ(Records(), records + 1);

    // One undo step takes the page out of d2 and puts it back in first place in d1, not at the
    // end.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[0], p[1], p[2]}));
    EXPECT_EQ(ChildrenOf(d2), (std::vector<Object*>{q[0], q[1]}));
    EXPECT_EQ(NodeChildren(d1), Texts({p[0], p[1], p[2]}));
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(ChildrenOf(d2), (std::vector<Object*>{q[0], q[1], p[0]}));
}

TEST_F(SidePanelDrag, RefusedDragsAndDropsChangeAndRecordNothing) {
    BuildDevices();
    const int records = Records();
    // The project's own children are kept as well, because two of the cases drag a device and
    // could change the order at this level.
    const std::vector<Object*> top = ChildrenOf(Project());
    struct Case {
        const char* what;
        Object* from;
        Object* onto;
    } cases[] = {
        {"page onto a device node", p[0], d2},
        {"page onto the system page", p[0], SystemPage()},
        {"device onto a page of another device", d2, p[1]},
        {"device onto a device", d2, d1},
        {"page onto itself", p[1], p[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both halves are tried, since the half chooses between before and after and neither may
        // get past the refusal. All cases share one set of devices, which works because a refused
        // drop leaves it as it was.
        for (RowPart part : {Upper, Lower}) {
            DragNode(c.from, c.onto, part);
            EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[0], p[1], p[2]}));
            EXPECT_EQ(ChildrenOf(d2), (std::vector<Object*>{q[0], q[1]}));
            EXPECT_EQ(NodeChildren(d1), Texts({p[0], p[1], p[2]}));
            EXPECT_EQ(ChildrenOf(Project()), top);
            EXPECT_EQ(Records(), records);
            EXPECT_EQ(CursorForm->Dragging, 0);
        }
    }
}

TEST_F(SidePanelDrag, TheSystemPageIsNotDragged) {
    BuildDevices();
    const std::vector<Object*> top = ChildrenOf(Project());
    Press(TreeArea(), On(SystemPage()));
    // Armed is set by the press, Dragging only once the mouse has moved far enough. The system
    // page is turned away at the press, so the long move that follows starts nothing.
    EXPECT_EQ(CursorForm->Armed, 0);
    Drag(TreeArea(), On(p[1], Lower));
    EXPECT_EQ(CursorForm->Dragging, 0);
    EXPECT_FALSE(CursorForm->Visible());
    Release(TreeArea(), On(p[1], Lower));
    EXPECT_EQ(ChildrenOf(Project()), top);
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[0], p[1], p[2]}));
}

TEST_F(SidePanelDrag, APageIsNotDroppedIntoAFullDevice) {
    // d2 holds 91 pages: AddItem gives it no further page.
    BuildDevices(MaxDevicePages + 1 - 2);
    // The two pages in q and MaxDevicePages - 1 extra ones make MaxDevicePages + 1. With 91 pages
    // that is 2 + 89.
    ASSERT_EQ(d2->ItemCount, MaxDevicePages + 1);
    const int records = Records();
    DragNode(p[0], q[0], Lower);
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[0], p[1], p[2]}));
    EXPECT_EQ(d2->ItemCount, MaxDevicePages + 1);
    EXPECT_EQ(Records(), records);
    // Within the full device pages still move.
    DragNode(q[0], q[1], Lower);
    EXPECT_EQ(ChildrenOf(d2)[0], q[1]);
    EXPECT_EQ(ChildrenOf(d2)[1], q[0]);
    EXPECT_EQ(Records(), records + 1);
}

TEST_F(SidePanelDrag, ThreePixelsStartNoDragAndFourDoInEitherDirection) {
    BuildDevices();
    struct Case {
        int dx, dy;
        bool starts;
    } cases[] = {
        {3, 0, false}, {0, 3, false}, {-3, -3, false}, {3, -3, false}, {4, 0, true},
        {-4, 0, true}, {0, 4, true},  {0, -4, true},   {4, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        QPoint start = On(p[1]);
        Press(TreeArea(), start);
        // Every round has to arm afresh, which also shows that the release of the round before
        // left no state behind.
        ASSERT_EQ(CursorForm->Armed, 1);
        Drag(TreeArea(), start + QPoint(c.dx, c.dy));
        EXPECT_EQ(CursorForm->Dragging, c.starts ? 1 : 0);
        EXPECT_EQ(CursorForm->Visible(), c.starts);
        Release(TreeArea(), start + QPoint(c.dx, c.dy));
        EXPECT_EQ(CursorForm->Dragging, 0);
        EXPECT_EQ(CursorForm->Armed, 0);
    }
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[0], p[1], p[2]}));
}

TEST_F(SidePanelDrag, AHeldShiftCtrlOrTheMiddleButtonShowNoPictureAndDropNothing) {
    BuildDevices();
    const int records = Records();
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        Press(TreeArea(), On(p[0]));
        // A plain move comes first, so that a valid target is already known when the modifier is
        // pressed. The next move has to take that target back.
        Drag(TreeArea(), On(p[1], Lower));
        EXPECT_TRUE(CursorForm->Visible());
        EXPECT_EQ(CursorForm->DropState, 2);
        EXPECT_EQ(CursorForm->DropNodeText, p[1]->TreeNodeText());
        Drag(TreeArea(), On(p[2], Lower), modifiers);
        EXPECT_FALSE(CursorForm->Visible());
        // This release carries no modifier. What stops the drop is the state left by the last
        // move, not the keys held at the moment of letting go.
        Release(TreeArea(), On(p[2], Lower));
        EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[0], p[1], p[2]}));
        EXPECT_EQ(Records(), records);
    }
    // The middle button arms the drag but moves no picture.
    Press(TreeArea(), On(p[0]), Qt::MiddleButton);
    EXPECT_EQ(CursorForm->Armed, 1);
    // Sent directly, because Drag reports the left button as held.
    Send(TreeArea(), QEvent::MouseMove, On(p[1], Lower), Qt::NoButton, Qt::MiddleButton);
    EXPECT_FALSE(CursorForm->Visible());
    EXPECT_EQ(CursorForm->Dragging, 0);
    Release(TreeArea(), On(p[1], Lower), Qt::MiddleButton);
    EXPECT_EQ(CursorForm->Armed, 0);
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[0], p[1], p[2]}));
    EXPECT_EQ(Records(), records);

    // Let go of Shift: the picture comes back and the drop happens.
    Press(TreeArea(), On(p[0]));
    Drag(TreeArea(), On(p[1]), Qt::ShiftModifier);
    EXPECT_FALSE(CursorForm->Visible());
    // The modifier only suspends the drag. A move without it shows the picture again, and p[0]
    // lands behind p[2].
    Drag(TreeArea(), On(p[2], Lower));
    EXPECT_TRUE(CursorForm->Visible());
    Release(TreeArea(), On(p[2], Lower));
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[1], p[2], p[0]}));
}

TEST_F(SidePanelDrag, TheTreeFeedbackTakesPageAndDeviceNodes) {
    BuildDevices();
    Press(TreeArea(), On(p[0]));
    Drag(TreeArea(), On(p[2]));
    ASSERT_EQ(CursorForm->Dragging, 1);
    struct Case {
        Object* over;
        int state;
    } cases[] = {{p[2], 2}, {d2, 2}, {q[0], 2}, {SystemPage(), 2}, {Project(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.over->TreeNodeText().str());
        MoveCursorTo(TreeArea(), On(c.over));
        // No mouse event is sent in this loop. TrackCursor is called by hand and has to find the
        // node from the cursor position alone.
        CursorForm->TrackCursor();
        EXPECT_EQ(CursorForm->DropState, c.state);
        if (c.state == 2) {
            EXPECT_EQ(CursorForm->DropNodeText, c.over->TreeNodeText());
            EXPECT_EQ(Screen->Cursor(), crHandPoint);
        } else {
            EXPECT_EQ(Screen->Cursor(), crNo);
        }
    }
    // Beside every node.
    MoveCursorTo(TreeArea(), QPoint(5, TreeArea()->height() - 2));
    CursorForm->TrackCursor();
    EXPECT_EQ(CursorForm->DropState, 1);
    // The picture hangs centred 12 pixels below the cursor.
    const TPoint cursor = Mouse->CursorPos();
    // With the cursor at (300, 200) and a picture 80 wide, the window stands at left 260 and top
    // 212.
    EXPECT_EQ(CursorForm->Left(), cursor.x - CursorForm->Width() / 2);
    EXPECT_EQ(CursorForm->Top(), cursor.y + 12);
    Release(TreeArea(), QPoint(5, TreeArea()->height() - 2));
    EXPECT_EQ(ChildrenOf(d1), (std::vector<Object*>{p[0], p[1], p[2]}));
}

TEST_F(SidePanelDrag, TheTreeDragPictureIsTheTextOnBlue) {
    BuildDevices();
    const AnsiString text = p[0]->TreeNodeText();
    // The text's size in the picture's font.
    TBitmap measure;
    // The expected size is measured with the same font settings and not written as numbers,
    // because text extents depend on the fonts of the machine.
    measure.SetSize(10, 10);
    measure.Canvas()->Font()->SetName("宋体");
    measure.Canvas()->Font()->SetSize(10);
    measure.Canvas()->Font()->SetStyle(TFontStyles() << fsUnderline);
    const TSize extent = measure.Canvas()->TextExtent(text);

    for (uint8_t type : {uint8_t(otForm), uint8_t(otDevice)}) {
        SCOPED_TRACE(type);
        MainForm->TreeDragType = type;
        MainForm->BuildTreeDragImage(text);
        ASSERT_TRUE(CursorForm->Visible());
        EXPECT_EQ(CursorForm->Mode, 2);
        TBitmap* shown = CursorForm->PictureImage->Picture()->Bitmap();
        // The text starts at x 20 and has 10 pixels of space behind it, hence 30 more than its own
        // width. The height fits whichever is taller, the text with 8 pixels to spare or the node
        // image with 2.
        const int w = extent.cx + 30;
        const int h = std::max(extent.cy + 8, MainForm->TreeImageList->Height() + 2);
        ASSERT_EQ(shown->Width(), w);
        ASSERT_EQ(shown->Height(), h);
        EXPECT_EQ(CursorForm->HotSpotX, w / 2);
        // A negative hot spot lies above the picture, which is how the window comes to hang 12
        // pixels below the cursor.
        EXPECT_EQ(CursorForm->HotSpotY, -12);
        TCanvas* c = shown->Canvas();
        // TColor keeps blue in the high byte and red in the low one, so this value is pure blue.
        const TColor blue = 0xFF0000;
        // Corners, the gap between the image and the text, and the space after the text.
        for (TPoint at : {TPoint(0, 0), TPoint(w - 1, 0), TPoint(0, h - 1), TPoint(w - 1, h - 1),
                          TPoint(18, h / 2), TPoint(w - 5, h / 2)})
            EXPECT_EQ(static_cast<TColor>(c->Pixels[at.x][at.y]), blue) << at.x << "," << at.y;
        // The node image at x 1 is the one of the type.
        TBitmap image;
        MainForm->TreeImageList->GetBitmap(type == otForm ? 2 : 3, &image);
        // The image is centred in the height: 16 pixels in a picture 22 high start at y 3.
        const int top = (h - MainForm->TreeImageList->Height()) / 2;
        int same = 0, drawn = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                // Blue pixels are background showing through the image and are skipped. The others
                // must equal the image list's own, and the count of drawn pixels keeps an empty
                // picture from passing.
                const TColor pixel = c->Pixels[1 + x][top + y];
                if (pixel == blue)
                    continue;
                ++drawn;
                if (pixel == static_cast<TColor>(image.Canvas()->Pixels[x][y]))
                    ++same;
            }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(same, drawn);
        // Text pixels lie from x 20 on.
        int textPixels = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 20; x < w; ++x)
                if (static_cast<TColor>(c->Pixels[x][y]) != blue)
                    ++textPixels;
        EXPECT_GT(textPixels, 0);

        if (type == otForm) {
            QImage shot = CursorForm->Widget()->grab().toImage();
            ASSERT_FALSE(shot.isNull());
            QDir dir(QString(M63_BINARY_DIR) + "/screenshots");
            ASSERT_TRUE(dir.mkpath("."));
            EXPECT_TRUE(shot.save(dir.filePath("m63-tree-drag-picture.png")));
        }
        // While the window shows, no other picture is built.
        MainForm->TreeDragType = otDevice;
        MainForm->BuildTreeDragImage("x");
        EXPECT_EQ(CursorForm->PictureImage->Picture()->Bitmap()->Width(), w);
        // Ends the drag so that the second type can build its picture; while the window shows, the
        // call would be ignored.
        CursorForm->EndDrag();
    }
}

// ---------------------------------------------------------------------------
// Icon list

namespace {

// Adds to the system page one object of each kind that a drop has to tell apart, and two icons to
// the library. PagePoint turns page coordinates into points of the icon list, so that DropAt can
// aim at an object by its rectangle. BuildDevices is not used here.
class IconDrop : public SidePanelDrag {
protected:
    void SetUp() override {
        SidePanelDrag::SetUp();
        page = SystemPage();
        ASSERT_NE(page, nullptr);
        window = page->PageWindow;
        ASSERT_NE(window, nullptr);
        window->SetBounds(0, 0, 500, 400);
        // The rectangles do not overlap, so a page point names one object. The key covers x 40 to
        // 140 and y 40 to 80, the value bar starts at y 90, the status item at y 140 and the fixed
        // device at x 180.
        key = Place(new KeystokeObjectBaseClassV0100(), 40, 40);
        bar = Place(new VolumeBarObjectClassV0100(), 40, 90);
        status = Place(new SystemItemObjectBaseClassV0100(), 40, 140);
        fixed = Place(new FixedDeviceObjectBaseClassV0100(), 180, 40);
        red = AddIcon(clRed);
        green = AddIcon(clLime);
        // The list is filled after the icons are in the library, and its tab is brought to the
        // front so that ItemPoint finds items that are laid out.
        MainForm->RefreshIconList();
        MainForm->PageControl1->SetActivePage(MainForm->TabSheet2);
        QCoreApplication::processEvents();
        page->NeedRedraw = 1;
        page->RefreshView();
        QCoreApplication::processEvents();
    }

    Object* Place(Object* object, int left, int top) {
        EXPECT_TRUE(page->AddItem(object));
        object->Left = static_cast<int16_t>(left);
        object->Top = static_cast<int16_t>(top);
        object->Width = 100;
        object->Height = 40;
        return object;
    }
    IconImageObjectBaseClassV0100* AddIcon(TColor colour) {
        auto* icon = new IconImageObjectBaseClassV0100();
        EXPECT_TRUE(MainForm->IconLibrary->AddItem(icon));
        icon->Picture = new KQBitmap(20, 20, Gdiplus::PixelFormat32bppARGB);
        icon->Picture->Canvas()->Brush()->SetColor(colour);
        icon->Picture->Canvas()->FillRect(TRect(0, 0, 20, 20));
        // The colour is painted through the canvas, so the GDI+ image of the same picture has to
        // be brought up to date by a copy.
        icon->Picture->CopyToGdiPlusImage();
        icon->Width = 20;
        icon->Height = 20;
        return icon;
    }

    QListWidget* List() { return static_cast<QListWidget*>(MainForm->IconListView->Widget()); }
    QPoint ItemPoint(IconImageObjectBaseClassV0100* icon) {
        for (int i = 0; i < List()->count(); ++i)
            if (List()->item(i)->text() == vcl::ToQString(icon->TreeNodeText()))
                return List()->visualItemRect(List()->item(i)).center();
        ADD_FAILURE() << "no item";
        return QPoint();
    }
    // The screen point of a page point, as a point of the list's viewport.
    QPoint PagePoint(int x, int y) {
        // The point goes from page units to window pixels, then to the screen, then to the list's
        // viewport. The result may lie far outside the viewport or be negative.
        TPoint s =
            window->ClientToScreen(TPoint(MainForm->PageToScreen(x), MainForm->PageToScreen(y)));
        return List()->viewport()->mapFromGlobal(QPoint(s.x, s.y));
    }
    // Drags an icon from the list to a list-viewport point and lets go.
    void DropAt(IconImageObjectBaseClassV0100* icon, QPoint at) {
        // All three events go to the list's viewport even when the point is over the page window,
        // because Qt keeps sending mouse input to the widget that took the press.
        Press(List()->viewport(), ItemPoint(icon));
        Drag(List()->viewport(), at);
        Release(List()->viewport(), at);
    }

    Object* page = nullptr;
    TSubForm* window = nullptr;
    Object* key = nullptr;
    Object* bar = nullptr;
    Object* status = nullptr;
    Object* fixed = nullptr;
    IconImageObjectBaseClassV0100* red = nullptr;
    IconImageObjectBaseClassV0100* green = nullptr;
};

} // namespace

TEST_F(IconDrop, AReleasedKeyTakesTheIconAsOneUndoStep) {
    // The key shows the red icon; the green one replaces it.
    key->IconHandle = red->Handle;
    key->IconPicture = red->Picture;
    red->MarkUsed(100, 40);
    const int records = Records();
    Project()->Modified = 0;

    DropAt(green, PagePoint(90, 60));
    EXPECT_EQ(key->IconHandle, green->Handle);
    EXPECT_EQ(key->IconPicture, green->Picture);
    EXPECT_EQ(key->PressedIconHandle, 0u);
    EXPECT_EQ(green->Used, 1);
    // The used width is the icon's own 20 and not the key's 100.
    EXPECT_EQ(green->UsedWidth, 20u);
    // The red icon loses its used mark, since the key was the one place that showed it.
    EXPECT_EQ(red->Used, 0);
    EXPECT_EQ(red->UsedWidth, 0u);
    EXPECT_EQ(Records(), records + 1);
    EXPECT_EQ(Project()->Modified, 1);
    EXPECT_FALSE(CursorForm->Visible());
    EXPECT_EQ(CursorForm->Dragging, 0);

    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(key->IconHandle, red->Handle);
    EXPECT_EQ(key->IconPicture, red->Picture);
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(key->IconHandle, green->Handle);
}

TEST_F(IconDrop, APressedKeyTakesTheIconAsItsPressedIcon) {
    // The key's state at the time of the drop decides which of its two icons is replaced; the
    // other one stays at handle 0.
    key->PressedState = 1;
    const int records = Records();
    DropAt(red, PagePoint(60, 45));
    EXPECT_EQ(key->PressedIconHandle, red->Handle);
    EXPECT_EQ(key->PressedIconPicture, red->Picture);
    EXPECT_EQ(key->IconHandle, 0u);
    EXPECT_EQ(Records(), records + 1);
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(key->PressedIconHandle, 0u);
    EXPECT_EQ(key->PressedIconPicture, nullptr);
}

TEST_F(IconDrop, DropsBesideAKeyChangeNothing) {
    const int records = Records();
    struct Case {
        const char* where;
        QPoint at;
    } cases[] = {
        {"value bar", PagePoint(90, 110)},    {"status item", PagePoint(50, 150)},
        {"fixed device", PagePoint(220, 60)}, {"empty space", PagePoint(350, 300)},
        {"the icon list", QPoint(5, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        DropAt(red, c.at);
        // All four objects are looked at for each point, so an icon that landed on a neighbour
        // would show too.
        for (Object* o : {key, bar, status, fixed}) {
            EXPECT_EQ(o->IconHandle, 0u);
            EXPECT_EQ(o->PressedIconHandle, 0u);
        }
        EXPECT_EQ(red->Used, 0);
        EXPECT_EQ(Records(), records);
        EXPECT_EQ(CursorForm->Dragging, 0);
    }
}

TEST_F(IconDrop, TheIconFeedbackByCursorPoint) {
    Press(List()->viewport(), ItemPoint(red));
    Drag(List()->viewport(), PagePoint(90, 60));
    ASSERT_EQ(CursorForm->Dragging, 1);
    EXPECT_EQ(CursorForm->Mode, 1);
    // The picture is centred on the cursor.
    EXPECT_EQ(CursorForm->HotSpotX, 10);
    EXPECT_EQ(CursorForm->HotSpotY, 10);
    QWidget* list = MainForm->IconListView->Widget();
    struct Case {
        const char* where;
        QPoint global;
        int state;
        TCursor cursor;
    } cases[] = {
        {"left of the list", list->mapToGlobal(QPoint(-3, 20)), 0, crNo},
        {"above the list", list->mapToGlobal(QPoint(20, -3)), 0, crNo},
        {"inside the list", list->mapToGlobal(QPoint(20, 20)), 1, crArrow},
        {"over a key", List()->viewport()->mapToGlobal(PagePoint(90, 60)), 2, crHandPoint},
        {"over a value bar", List()->viewport()->mapToGlobal(PagePoint(90, 110)), 0, crNo},
        {"over a status item", List()->viewport()->mapToGlobal(PagePoint(50, 150)), 0, crNo},
        {"over empty space", List()->viewport()->mapToGlobal(PagePoint(350, 300)), 0, crNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Mouse->SetCursorPos(TPoint(c.global.x(), c.global.y()));
        CursorForm->TrackCursor();
        EXPECT_EQ(CursorForm->DropState, c.state);
        EXPECT_EQ(Screen->Cursor(), c.cursor);
    }
    // The point is taken from the list widget and mapped to its viewport, as the two can have
    // different origins. Letting go over the list cancels the drag.
    Release(List()->viewport(),
            List()->viewport()->mapFromGlobal(list->mapToGlobal(QPoint(20, 20))));
    EXPECT_EQ(key->IconHandle, 0u);
}

TEST_F(IconDrop, NoDragWithoutAPageWindowOrWithTheRightButton) {
    Press(List()->viewport(), ItemPoint(red), Qt::RightButton);
    EXPECT_EQ(CursorForm->Armed, 0);
    Release(List()->viewport(), ItemPoint(red), Qt::RightButton);

    // This leaves no page window open, as the count below confirms. The same left press that
    // starts a drag in the other tests must then not even arm one.
    MainForm->L3Click(MainForm);
    QCoreApplication::processEvents();
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
    Press(List()->viewport(), ItemPoint(red));
    EXPECT_EQ(CursorForm->Armed, 0);
    Drag(List()->viewport(), QPoint(300, 300));
    EXPECT_EQ(CursorForm->Dragging, 0);
    Release(List()->viewport(), QPoint(300, 300));
}
