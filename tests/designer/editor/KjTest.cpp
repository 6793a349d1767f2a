// The page editor's mouse helper: handles, edges, placing and snapping.
#include "FormObjectBaseClassV0100.h"
#include "Kj.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "ShellFixture.h"
#include "Subwin.h"

#include <gtest/gtest.h>

namespace {

// Only the rectangle differs from a new KJ_Mouse; the grid of 4 and the minimum of 11 stay as the
// constructor sets them unless a test changes them. The four values are edges, not a position and
// a size.
KJ_Mouse WithRect(int l, int t, int r, int b) {
    KJ_Mouse m;
    m.Rect = {l, t, r, b};
    return m;
}

} // namespace

// The value -2000 stands for "no rectangle" and lies far off any page, so the hit test at 0, 0
// must miss. The last test looks for the same value once nothing is selected.
TEST(KjMouse, ConstructorDefaults) {
    KJ_Mouse m;
    EXPECT_EQ(m.GridX, 4);
    EXPECT_EQ(m.GridY, 4);
    EXPECT_EQ(m.MinWidth, 11);
    EXPECT_EQ(m.MinHeight, 11);
    EXPECT_EQ(m.Rect.Left, -2000);
    EXPECT_EQ(m.Band.Bottom, -2000);
    EXPECT_EQ(m.Tracking, 0);
    EXPECT_EQ(m.HitCode, 0);
    // No rectangle: nothing is hit.
    EXPECT_EQ(m.HitTest(0, 0), htNone);
}

// Edges are inclusive, so 10 to 109 is 100 wide. The tolerance reaches both ways and excludes its
// own value: with 8, x = 17 (7 inside the left edge) still hits it and 18 does not, while x = 3 (7
// outside) hits and 2 misses. The narrow rectangles shrink the tolerance only across their short
// side, which leaves an inside to grab.
TEST(KjMouse, HitTestByHandle) {
    struct Case {
        KJ_Rect rect;
        int x, y;
        uint8_t code;
    } cases[] = {
        // 100 x 40: tolerance 8.
        {{10, 10, 109, 49}, 12, 12, htTopLeft},
        {{10, 10, 109, 49}, 107, 47, htBottomRight},
        {{10, 10, 109, 49}, 12, 47, htBottomLeft},
        {{10, 10, 109, 49}, 107, 12, htTopRight},
        {{10, 10, 109, 49}, 59, 12, htTop},
        {{10, 10, 109, 49}, 59, 47, htBottom},
        {{10, 10, 109, 49}, 12, 29, htLeft},
        {{10, 10, 109, 49}, 107, 29, htRight},
        {{10, 10, 109, 49}, 17, 29, htLeft},
        {{10, 10, 109, 49}, 18, 29, htInside},
        {{10, 10, 109, 49}, 2, 10, htNone},
        {{10, 10, 109, 49}, 3, 10, htTopLeft},
        {{10, 10, 109, 49}, 200, 200, htNone},
        // 16 wide: tolerance 4.
        {{10, 10, 25, 49}, 13, 29, htLeft},
        {{10, 10, 25, 49}, 14, 29, htInside},
        {{10, 10, 109, 26}, 59, 13, htTop},
        {{10, 10, 109, 26}, 59, 14, htInside},
        // A corner wins over the middle of an edge.
        {{0, 0, 10, 10}, 2, 2, htTopLeft},
        {{0, 0, 10, 10}, 8, 9, htBottomRight},
    };
    for (const Case& c : cases) {
        KJ_Mouse m;
        m.Rect = c.rect;
        EXPECT_EQ(m.HitTest(c.x, c.y), c.code)
            << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << "," << c.rect.Bottom
            << " at " << c.x << "," << c.y;
    }
}

// The minimum is the plain difference of two edges: with the right edge at 50 and a minimum of 11,
// a left edge of 45 stops at 50 - 11 = 39. Past the opposite edge the two swap roles. If the
// result is still too narrow, the dragged edge stays at the mouse and the other one gives way:
// left to 55 gives 44 to 55.
TEST(KjMouse, EdgesKeepTheMinimumAndMayTurnOver) {
    struct Case {
        const char* edge;
        int min;
        int value;
        KJ_Rect expected;
    } cases[] = {
        {"left", 11, 20, {20, 0, 50, 40}},
        {"left", 11, 45, {39, 0, 50, 40}}, // too narrow: the minimum
        {"left", 11, 70, {50, 0, 70, 40}}, // past the right edge: turned over
        {"left", 11, 55, {44, 0, 55, 40}}, // turned over, too narrow
        {"left", 3, 48, {47, 0, 50, 40}},  // a label's minimum of 3
        {"right", 11, 80, {10, 0, 80, 40}},
        {"right", 11, 15, {10, 0, 21, 40}},
        {"right", 11, 0, {0, 0, 11, 40}},
        {"right", 11, 5, {5, 0, 16, 40}},
        {"top", 11, 5, {10, 5, 50, 40}},
        {"top", 11, 35, {10, 29, 50, 40}},
        {"top", 11, 60, {10, 40, 50, 60}},
        {"bottom", 11, 20, {10, 0, 50, 20}},
        {"bottom", 11, -10, {10, -10, 50, 1}},
        {"bottom", 3, 2, {10, 0, 50, 3}},
    };
    for (const Case& c : cases) {
        // The setters change Rect, so each case needs a fresh one; a turned over rectangle would
        // spoil the next case.
        KJ_Mouse m = WithRect(10, 0, 50, 40);
        m.MinWidth = m.MinHeight = c.min;
        std::string edge = c.edge;
        if (edge == "left")
            m.SetLeftEdge(c.value);
        else if (edge == "right")
            m.SetRightEdge(c.value);
        else if (edge == "top")
            m.SetTopEdge(c.value);
        else
            m.SetBottomEdge(c.value);
        EXPECT_EQ(m.Rect.Left, c.expected.Left) << edge << " " << c.value;
        EXPECT_EQ(m.Rect.Top, c.expected.Top) << edge << " " << c.value;
        EXPECT_EQ(m.Rect.Right, c.expected.Right) << edge << " " << c.value;
        EXPECT_EQ(m.Rect.Bottom, c.expected.Bottom) << edge << " " << c.value;
    }
}

// The grab offset is taken off first, then the grid applies: x = 55 - 2 = 53 becomes 52, and y =
// 63 - 3 = 60 stays. The page's limit wins over the grid: 300 would put the right edge past 319,
// so Left becomes 319 - 40 = 279, no multiple of 4. A top above MinObjectTop is not moved to 16;
// the object keeps its old Top of 30.
TEST(KjMouse, PlaceAtKeepsTheObjectOnThePage) {
    ScreenWidth = 320;
    ScreenHeight = 240;
    // MinObjectTop is a global, so its value is kept here and put back after the loop. The checks
    // in the loop are EXPECTs, which do not leave the test early.
    const int32_t keptTop = MinObjectTop;
    MinObjectTop = 16;
    struct Case {
        const char* what;
        int x, y;
        KJ_Rect expected;
    } cases[] = {
        {"inside, snapped to 4", 55, 63, {52, 60, 92, 80}},
        {"left of the page", -5, 63, {0, 60, 40, 80}},
        {"past its right", 300, 63, {279, 60, 319, 80}},
        {"above its top", 55, -1, {52, 30, 92, 50}},
        {"above the first row", 55, 13, {52, 30, 92, 50}},
        {"past its bottom", 55, 235, {52, 219, 92, 239}},
    };
    for (const Case& c : cases) {
        KJ_Mouse m = WithRect(100, 30, 140, 50);
        m.GrabX = 2;
        m.GrabY = 3;
        m.PlaceAt(c.x, c.y);
        EXPECT_EQ(m.Rect.Left, c.expected.Left) << c.what;
        EXPECT_EQ(m.Rect.Top, c.expected.Top) << c.what;
        EXPECT_EQ(m.Rect.Right, c.expected.Right) << c.what;
        EXPECT_EQ(m.Rect.Bottom, c.expected.Bottom) << c.what;
    }
    MinObjectTop = keptTop;
}

// Setup and snapping need a page window of the main window.
class KjMouseInWindow : public ShellFixture {};

// Setup keeps the grid within 1 to 32 and raises the minimum to at least 3: 0 and -5 become 1, 40
// becomes 32, and a minimum of 2 becomes 3. With SnapToGrid off the grid passed in is ignored.
TEST_F(KjMouseInWindow, SetupClampsTheGridAndFollowsMoveByGrid) {
    MainForm->Show();
    MainForm->NewPrjClick(MainForm);
    QCoreApplication::processEvents();
    AllProjectObjectBaseClassV0100* page = MainForm->Project->CurrentItem;
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->PageWindow, nullptr);
    page->PageWindow->Show();
    // Setup takes SnapToGrid from the page of the active window, so the checks below mean nothing
    // unless this page's window is the active one.
    ASSERT_EQ(MainForm->ActiveMDIChild(), page->PageWindow);
    // SnapToGrid belongs to the form class, while CurrentItem is declared as the base. The cast is
    // unchecked and relies on a new project starting with a form as its current item.
    static_cast<FormObjectBaseClassV0100*>(page)->SnapToGrid = 1;
    KJ_Mouse m;
    m.Image = page->PageWindow->EditImage;
    struct Case {
        int grid, min;
        int expectedGrid, expectedMin;
    } cases[] = {{0, 11, 1, 11}, {40, 2, 32, 3}, {8, 3, 8, 3}, {-5, 20, 1, 20}};
    for (const Case& c : cases) {
        m.Setup(1, 2, 30, 40, c.grid, c.grid, c.min);
        EXPECT_EQ(m.GridX, c.expectedGrid) << c.grid;
        EXPECT_EQ(m.GridY, c.expectedGrid) << c.grid;
        EXPECT_EQ(m.MinWidth, c.expectedMin) << c.min;
        EXPECT_EQ(m.MinHeight, c.expectedMin) << c.min;
    }
    EXPECT_EQ(m.Rect.Left, 1);
    EXPECT_EQ(m.Rect.Bottom, 40);
    // The page of the active window moves without its grid: steps of 1.
    static_cast<FormObjectBaseClassV0100*>(page)->SnapToGrid = 0;
    m.Setup(1, 2, 30, 40, 8, 8, 11);
    EXPECT_EQ(m.GridX, 1);
    EXPECT_EQ(m.GridY, 1);

    // Snapping rounds down to the grid and stays inside the image.
    static_cast<FormObjectBaseClassV0100*>(page)->SnapToGrid = 1;
    // Different steps for the two axes show a mix-up: 13, 13 must give 8, 12.
    m.Setup(1, 2, 30, 40, 8, 4, 11);
    m.Image->SetWidth(640);
    m.Image->SetHeight(480);
    // A point beyond the image goes to the last pixel without rounding, so 700 gives 639, whereas
    // 639 itself is inside and rounds down to 632.
    struct Snap {
        int x, y, sx, sy;
    } snaps[] = {{-3, -1, 0, 0}, {13, 13, 8, 12}, {700, 500, 639, 479}, {639, 479, 632, 476}};
    for (const Snap& s : snaps) {
        // SnapPoint changes its arguments in place, so it gets copies and the case keeps its input
        // for the message.
        int x = s.x, y = s.y;
        m.SnapPoint(x, y);
        EXPECT_EQ(x, s.sx) << s.x;
        EXPECT_EQ(y, s.sy) << s.y;
    }
    // At 200 % the image holds half as many page units.
    MainForm->ZoomIndex = 3;
    // 640 pixels at 200 % are 320 page units, so the last one is 319.
    int x = 700, y = 5;
    m.SnapPoint(x, y);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 4);
    MainForm->ZoomIndex = 2;
}

// The same point, 2 units from the left and top edges, is tried twice. Only the project's current
// item changes in between, so UpdateCursor must ask it whether sizing is allowed. Outside the
// rectangle such an object gives the arrow like any other.
TEST_F(KjMouseInWindow, AnObjectThatCannotBeSizedOnlyMoves) {
    MainForm->NewPrjClick(MainForm);
    KJ_Mouse m = WithRect(10, 20, 60, 50);
    TImage image(nullptr);
    m.Image = &image;
    m.UpdateCursor(12, 22);
    EXPECT_EQ(m.HitCode, htTopLeft);
    EXPECT_EQ(image.Cursor(), crSizeNWSE);
    auto* status = new SystemItemObjectBaseClassV0100();
    ASSERT_TRUE(MainForm->Project->CurrentItem->AddItem(status));
    MainForm->Project->CurrentItem = status;
    m.UpdateCursor(12, 22);
    EXPECT_EQ(m.HitCode, htInside);
    EXPECT_EQ(image.Cursor(), crSizeAll);
    m.UpdateCursor(200, 200);
    EXPECT_EQ(m.HitCode, htNone);
    EXPECT_EQ(image.Cursor(), crArrow);
}

// Selecting an object passes its bounds, its minimum size and the page's grid spacing to the mouse
// helper of the page window.
TEST_F(KjMouseInWindow, TheCurrentObjectLoadsTheHelperOfItsPageWindow) {
    MainForm->NewPrjClick(MainForm);
    auto* page = static_cast<FormObjectBaseClassV0100*>(MainForm->Project->CurrentItem);
    ASSERT_NE(page->PageWindow, nullptr);
    KJ_Mouse* mouse = page->PageWindow->Mouse;
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->Image, page->PageWindow->EditImage);
    // The page selected: no object, no rectangle.
    EXPECT_EQ(mouse->Rect.Left, -2000);
    EXPECT_EQ(mouse->Rect.Bottom, -2000);

    auto* label = new LabelObjectBaseClassV0100();
    auto* key = new KeystokeObjectBaseClassV0100();
    ASSERT_TRUE(page->AddItem(label));
    ASSERT_TRUE(page->AddItem(key));
    page->GridSpacingX = 8;
    page->GridSpacingY = 2;
    struct Case {
        AllProjectObjectBaseClassV0100* object;
        int min;
    } cases[] = {{label, 3}, {key, 11}, {page, 11}};
    // The label comes first, so the key that follows shows that its minimum of 3 does not stick.
    // The page may be passed as an object too, and then has a rectangle like the others.
    for (const Case& c : cases) {
        MainForm->SetCurrentObject(c.object);
        EXPECT_EQ(MainForm->CurrentObject, c.object);
        EXPECT_EQ(mouse->Rect.Left, c.object->Left);
        EXPECT_EQ(mouse->Rect.Top, c.object->Top);
        // Right and Bottom are the last units inside the object, hence the - 1: Left 10 and Width
        // 100 give Right 109.
        EXPECT_EQ(mouse->Rect.Right, c.object->Left + c.object->Width - 1);
        EXPECT_EQ(mouse->Rect.Bottom, c.object->Top + c.object->Height - 1);
        EXPECT_EQ(mouse->MinWidth, c.min);
        EXPECT_EQ(mouse->GridX, 8);
        EXPECT_EQ(mouse->GridY, 2);
    }
    // Null is a valid selection and must clear the old rectangle, or the handles of the last
    // object could still be hit.
    MainForm->SetCurrentObject(nullptr);
    EXPECT_EQ(mouse->Rect.Left, -2000);
}
