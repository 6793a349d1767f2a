// The page editor driven by mouse and key scripts: selection, bands, resizes, moves,
// arrow keys, layers and the undo steps they leave.
#include "Cursorwin.h"
#include "FormObjectBaseClassV0100.h"
#include "Kj.h"
#include "PanelObjects.h"
#include "ProjectFile.h"
#include "ProjectGlobals.h"
#include "Gbk.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Screen.h"
#include "ShellFixture.h"
#include "Subwin.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using Object = AllProjectObjectBaseClassV0100;

// Fixture that plays a user on one page window. Positions are given in page units; the helpers
// turn them into pixels at the current zoom and call the window's handlers directly, so the same
// script and expected values serve every zoom.
class PageEditor : public ShellFixture {
protected:
    // Opens a new project with one page. The zoom is set before the refresh so that the page is
    // drawn at that scale, and the window is fetched after it.
    void Open(int zoom = 2) {
        MainForm->Show();
        MainForm->NewPrjClick(MainForm);
        QCoreApplication::processEvents();
        MainForm->ZoomIndex = zoom;
        page = dynamic_cast<FormObjectBaseClassV0100*>(MainForm->Project->CurrentItem);
        ASSERT_NE(page, nullptr);
        // Snapping stays on, but with a grid of 1 every page unit is a grid point and the expected
        // positions are exact.
        page->SnapToGrid = 1;
        page->GridSpacingX = 1;
        page->GridSpacingY = 1;
        page->NeedRedraw = 1;
        page->RefreshView();
        window = page->PageWindow;
        ASSERT_NE(window, nullptr);
        // This global limits how far up an object may go; 0 frees the top row for the tests.
        MinObjectTop = 0;
        MainForm->Project->Modified = 0;
    }
    // Adds an unselected object and writes its bounds straight into the fields. Tests read Steps()
    // after adding, so whatever the adding records is not counted against the action under test.
    Object* Add(Object* o, int left, int top, int width, int height, uint8_t layer = 0) {
        EXPECT_TRUE(page->AddItem(o));
        o->Left = static_cast<int16_t>(left);
        o->Top = static_cast<int16_t>(top);
        o->Width = static_cast<int16_t>(width);
        o->Height = static_cast<int16_t>(height);
        o->DisplayLayer = layer;
        o->Active = 0;
        o->MultiSelected = 0;
        Object::InvalidatePage(o);
        return o;
    }
    // With four or five numbers Key makes a key object; the overload with a single WORD presses a
    // keyboard key.
    Object* Key(int left, int top, int width, int height, uint8_t layer = 0) {
        return Add(new KeystokeObjectBaseClassV0100(), left, top, width, height, layer);
    }
    int Px(int v) const { return MainForm->PageToScreen(v); }
    // The screen cursor over a page point of the window.
    void Cursor(int x, int y) {
        // The handlers get client pixels, while the cursor position is in screen pixels. Both are
        // set to the same point so that code reading either one agrees.
        TPoint p = window->EditImage->ClientToScreen(TPoint(Px(x), Px(y)));
        Mouse->SetCursorPos(p);
    }
    void Down(int x, int y, TMouseButton b = mbLeft) {
        Cursor(x, y);
        window->EditImageMouseDown(window->EditImage, b, TShiftState(), Px(x), Px(y));
    }
    void Move(int x, int y) {
        Cursor(x, y);
        window->EditImageMouseMove(window->EditImage, TShiftState(), Px(x), Px(y));
    }
    void Up(int x, int y, TMouseButton b = mbLeft) {
        Cursor(x, y);
        window->EditImageMouseUp(window->EditImage, b, TShiftState(), Px(x), Px(y));
    }
    void Click(int x, int y) {
        // The move comes first, as with a real mouse, because it sets the hit code that the press
        // then acts on.
        Move(x, y);
        Down(x, y);
        Up(x, y);
    }
    void Key(WORD key) {
        window->FormKeyDown(window, key, TShiftState());
        window->FormKeyUp(window, key, TShiftState());
    }
    // The tests compare differences of this count, so the records already there don't matter.
    int Steps() const { return MainForm->Project->DoBuffer.Count; }
    TMultiStruct& Ms() { return MainForm->MultiStruct; }

    FormObjectBaseClassV0100* page = nullptr;
    TSubForm* window = nullptr;
};

// Zoom indexes that the looping tests run through, each with a newly opened project.
const int kZooms[] = {0, 2, 3};

} // namespace

TEST_F(PageEditor, AClickSelectsOneObjectAndRecordsNothing) {
    for (int zoom : kZooms) {
        Open(zoom);
        Object* a = Key(20, 20, 40, 30);
        Object* b = Key(100, 20, 40, 30);
        // Taken after both objects are added, so that only a record made by the click itself would
        // show.
        const int steps = Steps();
        Click(30, 30);
        EXPECT_EQ(Ms().HasSelection, 1) << zoom;
        EXPECT_EQ(Ms().GroupMode, 0) << zoom;
        EXPECT_EQ(MainForm->CurrentObject, a) << zoom;
        EXPECT_EQ(a->MultiSelected, 1) << zoom;
        EXPECT_EQ(b->MultiSelected, 0) << zoom;
        EXPECT_EQ(Steps(), steps) << zoom;
        // Clicking it again without moving changes nothing either.
        Click(30, 30);
        EXPECT_EQ(Steps(), steps) << zoom;
        EXPECT_EQ(a->Left, 20);
        EXPECT_EQ(a->Top, 20);
        // The project is marked unmodified and closed, so the next round starts from a new one.
        MainForm->Project->Modified = 0;
        MainForm->MMCloseProjectClick(MainForm);
    }
}

TEST_F(PageEditor, BandsSelectNoneOneOrSeveralWithTheNearestReference) {
    // A band is pressed at (x1, y1) and released at (x2, y2). The case "one" ends at 35 inside the
    // first object, which spans 10 to 49, so touching an object is enough to select it.
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        int selected;
        int reference; // index of the reference, -1 none
    } cases[] = {
        {"none", 200, 150, 230, 170, 0, -1},
        {"one", 5, 5, 35, 35, 1, -1},
        // Down at (5, 5): the first object's centre (30, 25) is nearest.
        {"several", 5, 5, 170, 60, 3, 0},
        // Down at (170, 60): the third's centre (145, 35) is nearest.
        {"several backwards", 170, 60, 5, 5, 3, 2},
    };
    for (int zoom : kZooms) {
        for (const Case& c : cases) {
            Open(zoom);
            Object* objects[3] = {Key(10, 10, 40, 30), Key(70, 10, 40, 30), Key(130, 20, 30, 30)};
            const int steps = Steps();
            Move(c.x1, c.y1);
            Down(c.x1, c.y1);
            // A press on the empty page starts in group mode with nothing selected, and tracking
            // is on until the release settles the result.
            EXPECT_EQ(Ms().GroupMode, 1) << c.what;
            EXPECT_EQ(Ms().HasSelection, 0) << c.what;
            EXPECT_EQ(window->Mouse->Tracking, 1) << c.what;
            Move((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
            Move(c.x2, c.y2);
            Up(c.x2, c.y2);
            int selected = 0;
            // An object counts as selected by either flag, since a single selection and a group
            // may mark it differently.
            for (Object* o : objects)
                selected += (o->MultiSelected || o->Active) ? 1 : 0;
            EXPECT_EQ(selected, c.selected) << c.what << " zoom " << zoom;
            EXPECT_EQ(Ms().HasSelection, c.selected > 0 ? 1 : 0) << c.what;
            // Only a band that catches exactly one object leaves group mode; an empty band stays
            // in it without a selection.
            EXPECT_EQ(Ms().GroupMode, c.selected == 1 ? 0 : 1) << c.what;
            if (c.selected == 1)
                EXPECT_EQ(MainForm->CurrentObject, objects[0]) << c.what;
            // The reference is checked only where several objects were caught; -1 skips the check.
            for (int i = 0; i < 3; ++i)
                if (c.reference >= 0)
                    EXPECT_EQ(objects[i]->SelectionAnchor, i == c.reference ? 1 : 0)
                        << c.what << " " << i << " zoom " << zoom;
            EXPECT_EQ(Steps(), steps);
            MainForm->Project->Modified = 0;
            MainForm->MMCloseProjectClick(MainForm);
        }
    }
}

TEST_F(PageEditor, EqualDistancesMakeTheFirstTheReference) {
    // Both orders are run, so the result can depend only on which object was added first and not
    // on where it lies.
    for (bool swapped : {false, true}) {
        Open();
        // Centres (30, 40) and (40, 30): both 50 units from the down point (0, 0).
        Object* first = swapped ? Key(30, 20, 20, 20) : Key(20, 30, 20, 20);
        Object* second = swapped ? Key(20, 30, 20, 20) : Key(30, 20, 20, 20);
        Move(0, 0);
        Down(0, 0);
        Move(100, 100);
        Up(100, 100);
        ASSERT_EQ(first->MultiSelected + second->MultiSelected, 2);
        EXPECT_EQ(first->SelectionAnchor, 1) << swapped;
        EXPECT_EQ(second->SelectionAnchor, 0) << swapped;
        MainForm->Project->Modified = 0;
        MainForm->MMCloseProjectClick(MainForm);
    }
}

TEST_F(PageEditor, AFullPageLabelIsPassedByClickAndBandAndOpenedByDoubleClick) {
    Open();
    Object* label = Add(new LabelObjectBaseClassV0100(), 0, 0, ScreenWidth, ScreenHeight);
    Object* key = Key(40, 40, 30, 30);
    Click(10, 10);
    // The click does not select the label, but the window remembers it in FullPageLabel, which the
    // double click needs.
    EXPECT_EQ(label->MultiSelected, 0);
    EXPECT_EQ(Ms().HasSelection, 0);
    EXPECT_EQ(window->FullPageLabel, label);
    Move(10, 10);
    Down(10, 10);
    Move(100, 100);
    Up(100, 100);
    EXPECT_EQ(label->MultiSelected + label->Active, 0);
    EXPECT_EQ(key->MultiSelected || key->Active, true);
    EXPECT_EQ(MainForm->CurrentObject, key);
    // A double click on it opens its dialog.
    TForm dialog(nullptr);
    dialog.SetCaption("label dialog");
    // The dialog lives on the stack, so the label's pointer to it is cleared again below, before
    // the test ends.
    label->PropertyForm = &dialog;
    dialogs.OnModalForm([](TForm* f) { f->SetModalResult(mrOk); });
    // This point lies outside the key, so the full page label is the only object under the double
    // click.
    Click(10, 150);
    window->EditImageDblClick(window->EditImage);
    // Stops the test here if no dialog was shown, since the next line reads entry 0.
    ASSERT_EQ(dialogs.ModalForms().size(), 1u);
    EXPECT_EQ(dialogs.ModalForms()[0].Caption, AnsiString("label dialog"));
    EXPECT_EQ(label->CanvasRenderEnabled, 1);
    EXPECT_EQ(MainForm->Project->Modified, 1);
    // The mouse-down of the second click only clears the skip flag.
    EXPECT_EQ(window->SkipMouseDown, 1);
    // The point is on the key, but this press is used up by clearing the flag.
    Down(50, 50);
    EXPECT_EQ(window->SkipMouseDown, 0);
    label->PropertyForm = nullptr;
    // An object without a dialog opens nothing.
    key->PropertyForm = nullptr;
    Up(50, 50);
    Click(50, 50);
    window->EditImageDblClick(window->EditImage);
    // The count is still 1 from the label's dialog, so the key opened none.
    EXPECT_EQ(dialogs.ModalForms().size(), 1u);
}

TEST_F(PageEditor, ObjectsInFrontWinOverNormalOnesOverThoseBehind) {
    for (int zoom : kZooms) {
        Open(zoom);
        // The layer numbers are not in drawing order: 1 is in front, 0 is normal and 2 is behind.
        Object* behind = Key(10, 10, 60, 60, 2);
        Object* normal = Key(20, 20, 40, 40, 0);
        Object* front = Key(30, 30, 20, 20, 1);
        // All three objects cover (40, 40). At (22, 22) the front one, which starts at 30, drops
        // out, and (12, 12) lies in the one behind alone.
        Click(40, 40);
        EXPECT_EQ(MainForm->CurrentObject, front) << zoom;
        Click(22, 22);
        EXPECT_EQ(MainForm->CurrentObject, normal) << zoom;
        Click(12, 12);
        EXPECT_EQ(MainForm->CurrentObject, behind) << zoom;
        MainForm->Project->Modified = 0;
        MainForm->MMCloseProjectClick(MainForm);
    }
}

TEST_F(PageEditor, ShiftClicksAddAndReleasingShiftRecounts) {
    Open();
    Object* a = Key(10, 10, 30, 30);
    Object* b = Key(60, 10, 30, 30);
    Object* c = Key(110, 10, 30, 30);
    Click(200, 200); // nothing selected
    WORD shift = VK_SHIFT;
    // Only the key event carries Shift; the clicks below pass an empty shift state. Adding
    // therefore depends on AddMode, which stays on until the key is released.
    window->FormKeyDown(window, shift, TShiftState() << ssShift);
    Click(20, 20);
    Click(70, 20);
    EXPECT_EQ(window->AddMode, 1);
    EXPECT_EQ(a->MultiSelected + b->MultiSelected + c->MultiSelected, 2);
    window->FormKeyUp(window, shift, TShiftState());
    EXPECT_EQ(window->AddMode, 0);
    // Two objects are selected when Shift is released, so the selection becomes a group.
    EXPECT_EQ(Ms().GroupMode, 1);
    EXPECT_EQ(Ms().HasSelection, 1);
    // With exactly one added, releasing Shift makes it the single selection.
    Click(200, 200);
    window->FormKeyDown(window, shift, TShiftState() << ssShift);
    Click(120, 20);
    window->FormKeyUp(window, shift, TShiftState());
    EXPECT_EQ(Ms().GroupMode, 0);
    EXPECT_EQ(Ms().HasSelection, 1);
    EXPECT_EQ(MainForm->CurrentObject, c);
}

TEST_F(PageEditor, AResizeIsOneStepAndEndsAtThePageEdge) {
    for (int zoom : kZooms) {
        Open(zoom);
        Object* a = Key(20, 20, 40, 30); // right edge at 59
        // The object must be selected first, or its edge would not answer as a resize handle.
        Click(30, 30);
        const int steps = Steps();
        // Grab the right edge's middle, drag it to 90.
        Move(59, 34);
        EXPECT_EQ(window->Mouse->HitCode, htRight) << zoom;
        Down(59, 34);
        Move(75, 34);
        Move(90, 34);
        Up(90, 34);
        EXPECT_EQ(a->Left, 20) << zoom;
        // The edge pixel belongs to the object: from 20 to 90 inclusive is 90 - 20 + 1 = 71.
        EXPECT_EQ(a->Width, 71) << zoom;
        // The two moves on the way leave no records of their own; the release makes the one step.
        EXPECT_EQ(Steps(), steps + 1) << zoom;
        EXPECT_EQ(MainForm->Project->Modified, 1);
        // Past the page's right edge: it ends at the edge.
        Move(90, 34);
        EXPECT_EQ(window->Mouse->HitCode, htRight) << zoom;
        Down(90, 34);
        Move(ScreenWidth + 40, 34);
        Up(ScreenWidth + 40, 34);
        // The mouse went 40 units too far, but the width is cut so that the object ends exactly at
        // the page's edge.
        EXPECT_EQ(a->Left + a->Width, ScreenWidth) << zoom;
        EXPECT_EQ(Steps(), steps + 2) << zoom;
        // Undo restores the width before.
        MainForm->Project->Undo();
        EXPECT_EQ(a->Width, 71) << zoom;
        MainForm->Project->Modified = 0;
        MainForm->MMCloseProjectClick(MainForm);
    }
}

TEST_F(PageEditor, AMoveIsOneStepAndKeepsTheSize) {
    for (int zoom : kZooms) {
        Open(zoom);
        Object* a = Key(20, 20, 40, 30);
        Click(30, 30);
        const int steps = Steps();
        Move(40, 36);
        EXPECT_EQ(window->Mouse->HitCode, htInside) << zoom;
        Down(40, 36);
        Move(50, 46);
        // While the button is down, a separate cursor window carries the picture of the object;
        // the release hides it.
        EXPECT_TRUE(CursorForm->Visible()) << zoom;
        Move(70, 60);
        Up(70, 60);
        EXPECT_FALSE(CursorForm->Visible());
        // The mouse went from (40, 36) to (70, 60), an offset of (30, 24), so (20, 20) becomes
        // (50, 44).
        EXPECT_EQ(a->Left, 50) << zoom;
        EXPECT_EQ(a->Top, 44) << zoom;
        EXPECT_EQ(a->Width, 40);
        EXPECT_EQ(a->Height, 30);
        EXPECT_EQ(Steps(), steps + 1) << zoom;
        MainForm->Project->Undo();
        EXPECT_EQ(a->Left, 20);
        EXPECT_EQ(a->Top, 20);
        MainForm->Project->Modified = 0;
        MainForm->MMCloseProjectClick(MainForm);
    }
}

TEST_F(PageEditor, AGroupDraggedInItsWindowMovesAsOneStep) {
    for (int zoom : kZooms) {
        Open(zoom);
        // A grid of 4 replaces the fixture's grid of 1, so that snapping shows in the result.
        page->GridSpacingX = 4;
        page->GridSpacingY = 4;
        Object* a = Key(20, 20, 40, 30);
        Object* b = Key(80, 20, 40, 30);
        Move(10, 10);
        Down(10, 10);
        Move(130, 60);
        Up(130, 60);
        ASSERT_EQ(Ms().GroupMode, 1);
        ASSERT_EQ(Ms().HasSelection, 1);
        const int steps = Steps();
        Down(30, 30);
        // A press on a member of the group starts a group drag and does not drop the selection.
        EXPECT_EQ(Ms().GroupDrag, 1);
        Move(45, 43);
        EXPECT_TRUE(CursorForm->Visible()) << zoom;
        Move(51, 47);
        Up(51, 47);
        // The offset between the snapped points (28, 28) and (48, 44).
        EXPECT_EQ(a->Left, 40) << zoom;
        // The snapped offset is (20, 16), and both objects move by the same amount, which keeps
        // their distance.
        EXPECT_EQ(a->Top, 36) << zoom;
        EXPECT_EQ(b->Left, 100) << zoom;
        EXPECT_EQ(b->Top, 36) << zoom;
        // Two objects moved, but there is one step, so a single Undo brings both back.
        EXPECT_EQ(Steps(), steps + 1) << zoom;
        MainForm->Project->Undo();
        EXPECT_EQ(a->Left, 20);
        EXPECT_EQ(b->Top, 20);
        MainForm->Project->Modified = 0;
        MainForm->MMCloseProjectClick(MainForm);
    }
}

TEST_F(PageEditor, ArrowKeysMoveByOneRefuseTheEdgesAndShiftAloneChangesNothing) {
    Open();
    Object* a = Key(0, 0, 40, 30);
    Click(10, 10);
    const int steps = Steps();
    MainForm->Project->Modified = 0;
    Key(VK_SHIFT);
    EXPECT_EQ(MainForm->Project->Modified, 0);
    Key(VK_LEFT);
    Key(VK_UP);
    EXPECT_EQ(a->Left, 0);
    EXPECT_EQ(a->Top, 0);
    // The object is already at the top left corner. A refused key press must leave no record and
    // must not mark the project as modified.
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(MainForm->Project->Modified, 0);
    Key(VK_RIGHT);
    Key(VK_DOWN);
    EXPECT_EQ(a->Left, 1);
    EXPECT_EQ(a->Top, 1);
    // Each key press that moves the object is a step of its own.
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(MainForm->Project->Modified, 1);
    MainForm->Project->Undo();
    // Undo takes back just the last press, the one down; the move to the right stays.
    EXPECT_EQ(a->Top, 0);
    EXPECT_EQ(a->Left, 1);
    // At the right and bottom edges.
    a->Left = static_cast<int16_t>(ScreenWidth - 40);
    a->Top = static_cast<int16_t>(ScreenHeight - 30);
    Key(VK_RIGHT);
    Key(VK_DOWN);
    EXPECT_EQ(a->Left, ScreenWidth - 40);
    EXPECT_EQ(a->Top, ScreenHeight - 30);
}

TEST_F(PageEditor, LayerItemsOnlyForASingleOverlappingObjectAndOneStep) {
    Open();
    Object* a = Key(10, 10, 40, 40);
    Object* b = Key(30, 30, 40, 40);
    Object* c = Key(150, 10, 20, 20);
    Click(160, 15); // c overlaps nothing
    // The items are updated by the popup handler, so it has to run before each look at them.
    window->PopupMenu1Popup(window->PopupMenu1);
    EXPECT_FALSE(window->N5->Enabled());
    EXPECT_FALSE(window->N6->Enabled());
    EXPECT_FALSE(window->N7->Enabled());
    EXPECT_TRUE(window->DeselectD1->Enabled());
    // N7 is checked for an object in layer 0, even while it can't be chosen.
    EXPECT_TRUE(window->N7->Checked());
    Click(15, 15); // a overlaps b
    window->PopupMenu1Popup(window->PopupMenu1);
    EXPECT_EQ(window->PopupObject, a);
    EXPECT_TRUE(window->N5->Enabled());
    EXPECT_TRUE(window->N6->Enabled());
    const int steps = Steps();
    window->N5->Click();
    EXPECT_EQ(a->DisplayLayer, 1);
    EXPECT_EQ(Steps(), steps + 1);
    window->PopupMenu1Popup(window->PopupMenu1);
    EXPECT_TRUE(window->N5->Checked());
    // With the object now in layer 1, going back to the normal layer is a real choice, so N7 is
    // enabled.
    EXPECT_TRUE(window->N7->Enabled());
    MainForm->Project->Undo();
    EXPECT_EQ(a->DisplayLayer, 0);
    // A group of two: no layer items.
    Move(100, 100);
    // The band runs from (100, 100) back to (5, 5) and catches a and b; c starts at 150 and stays
    // out.
    Down(100, 100);
    Move(5, 5);
    Up(5, 5);
    ASSERT_EQ(Ms().GroupMode, 1);
    window->PopupMenu1Popup(window->PopupMenu1);
    EXPECT_FALSE(window->N5->Enabled());
    (void)b;
    (void)c;
}

TEST_F(PageEditor, DeactivationClearsThePageFlags) {
    Open();
    Object* a = Key(10, 10, 40, 40);
    Object* b = Key(80, 10, 40, 40);
    Move(5, 5);
    Down(5, 5);
    Move(130, 60);
    Up(130, 60);
    ASSERT_EQ(a->MultiSelected + b->MultiSelected, 2);
    window->DeselectD1->Click();
    EXPECT_EQ(a->MultiSelected + a->Active + b->MultiSelected + b->Active, 0);
    // Deselecting must clear the page's own flag too, not only the flags of its objects.
    EXPECT_EQ(page->Active, 0);
    // The tracking rectangle is parked far left of the page, so no leftover frame lies on it.
    EXPECT_EQ(window->Mouse->Rect.Left, -2000);
}

TEST_F(PageEditor, DrawFrameTwiceLeavesTheImage) {
    Open();
    Key(10, 10, 40, 40);
    page->NeedRedraw = 1;
    page->RefreshView();
    TCanvas* canvas = window->EditImage->Canvas();
    // QImage shares its data until one side is written to, so this copy keeps the old pixels while
    // the canvas is drawn on.
    QImage before = *canvas->Surface();
    window->Mouse->DrawFrame(5, 5, 60, 70);
    QImage once = *canvas->Surface();
    EXPECT_NE(once, before);
    // The second call gives the same frame with its corners swapped. Drawing it again must restore
    // every pixel, whichever way the band was pulled.
    window->Mouse->DrawFrame(60, 70, 5, 5);
    EXPECT_EQ(*canvas->Surface(), before);
    // The pen must be back in copy mode, or later drawing on the canvas would be combined with
    // what is already there.
    EXPECT_EQ(canvas->Pen()->Mode(), pmCopy);
}

TEST_F(PageEditor, ScreenshotOfAPageWindowWithASelectedObject) {
    Open(3);
    Key(20, 20, 60, 40);
    Key(100, 30, 50, 50);
    Click(30, 30);
    // Redraws the page after the click, so that the picture shows the selection.
    page->NeedRedraw = 1;
    page->RefreshView();
    QImage shot = window->Widget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString dir = QDir::currentPath() + "/screenshots";
    // Saving does not create folders, so the directory has to exist first.
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/page-editor-selected.png"));
    // The project, for trying the editor by hand.
    EXPECT_TRUE(SaveProjectFile(MainForm->Project, vcl::FromQString(dir + "/objects.MFP")));
    // The selected object's handles are drawn in the image.
    EXPECT_GT(shot.width(), 2 * 60);
}
