// The drag cursor window: its shape, the fit of the picture over page windows, the
// target under a picture, the clamps of a drop, and a group dropped on another page.
#include "Cursorwin.h"
#include "FormObjectBaseClassV0100.h"
#include "KQBitmap.h"
#include "Kj.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Screen.h"
#include "ShellFixture.h"
#include "Subwin.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using Object = AllProjectObjectBaseClassV0100;
const TColor kBlue = 0xFF0000;

class DragWindow : public ShellFixture {
protected:
    void Open() {
        MainForm->Show();
        MainForm->NewPrjClick(MainForm);
        QCoreApplication::processEvents();
        first = dynamic_cast<FormObjectBaseClassV0100*>(MainForm->Project->CurrentItem);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->PageWindow, nullptr);
        first->PageWindow->Show();
        MinObjectTop = 0;
    }
    // A second page of the same device with its window.
    FormObjectBaseClassV0100* SecondPage() {
        auto* page = new FormObjectBaseClassV0100();
        Object* device = first->ParentItem;
        EXPECT_TRUE(device->AddItem(page));
        MainForm->AddChildNode(device, page, true);
        page->NeedRedraw = 1;
        page->RefreshView();
        EXPECT_NE(page->PageWindow, nullptr);
        page->PageWindow->Show();
        return page;
    }
    // The cursor form as a picture of that size with that hot spot.
    void Picture(int w, int h, int hotX, int hotY) {
        CursorForm->SetClientWidth(w);
        CursorForm->SetClientHeight(h);
        CursorForm->HotSpotX = hotX;
        CursorForm->HotSpotY = hotY;
    }
    FormObjectBaseClassV0100* first = nullptr;
};

} // namespace

TEST(DragShape, RowEndsWithBlueHolesAndBlueRowsLeftOut) {
    // B blue, X not blue.
    const char* rows[] = {"BBXXBB", "XBBXBX", "BBBBBB", "XXXXXX", "BXBBBB"};
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            bmp.Canvas()->Pixels[x][y] = rows[y][x] == 'B' ? kBlue : clBlack;
    std::vector<TRect> shape = TCursorForm::PictureShape(&bmp);
    std::vector<std::vector<int>> got;
    for (const TRect& r : shape) {
        EXPECT_EQ(r.Bottom - r.Top, 1);
        got.push_back({r.Left, r.Top, r.Right});
    }
    const std::vector<std::vector<int>> expected = {
        {2, 0, 4},                       // row 0: the blue ends are outside
        {0, 1, 1}, {3, 1, 4}, {5, 1, 6}, // row 1: holes where blue lies inside
        {0, 3, 6},                       // row 2 is all blue: nothing
        {1, 4, 2},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(DragWindow, APictureMayHangOverEachEdgeBy61Pixels) {
    Open();
    TSubForm* w = first->PageWindow;
    const int cw = w->ClientWidth(), ch = w->ClientHeight();
    MinObjectTop = 10;
    struct Case {
        const char* what;
        TPoint tl, br;
        bool fits;
    } cases[] = {
        {"inside", TPoint(5, 20), TPoint(50, 60), true},
        {"left 61", TPoint(-61, 20), TPoint(50, 60), true},
        {"left 62", TPoint(-62, 20), TPoint(50, 60), false},
        {"top 61", TPoint(5, 10 - 61), TPoint(50, 60), true},
        {"top 62", TPoint(5, 10 - 62), TPoint(50, 60), false},
        {"right 61", TPoint(5, 20), TPoint(cw + 61, 60), true},
        {"right 62", TPoint(5, 20), TPoint(cw + 62, 60), false},
        {"bottom 61", TPoint(5, 20), TPoint(50, ch + 61), true},
        {"bottom 62", TPoint(5, 20), TPoint(50, ch + 62), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CursorForm->FitsWindow(w, c.tl, c.br), c.fits) << c.what;
    MinObjectTop = 0;
}

TEST_F(DragWindow, ClampAndDropPointForAGroupAndASingleObject) {
    Open();
    TSubForm* w = first->PageWindow;
    const int cw = w->ClientWidth();
    MinObjectTop = 10;
    // The clamp: left of the window, above the first row, past the right edge.
    TPoint tl(-10, 3), br(40, 50);
    CursorForm->ClampImageRect(tl, br, w);
    EXPECT_EQ(tl.x, 0);
    EXPECT_EQ(tl.y, 10);
    EXPECT_EQ(br.x, 40); // not updated
    tl = TPoint(cw - 30, 20);
    br = TPoint(cw + 20, 60);
    CursorForm->ClampImageRect(tl, br, w);
    EXPECT_EQ(tl.x, cw - 50);
    MinObjectTop = 0;

    // Drop points: a picture 100 x 80 whose hot spot puts its left 40 pixels out.
    Picture(100, 80, 90, 10);
    TPoint screen = w->ClientToScreen(TPoint(50, 100));
    struct Case {
        const char* what;
        uint8_t groupMode;
        TPoint client; // cursor in the window
        int hotX;
        int x, y; // expected from (200, 200)
    } cases[] = {
        {"left, single", 0, TPoint(50, 100), 90, 240, 200},
        {"left, group", 1, TPoint(50, 100), 90, 240, 200},
        {"right, single", 0, TPoint(cw - 10, 100), 10, 200, 200},
        {"right, group", 1, TPoint(cw - 10, 100), 10, 120, 200},
        {"inside", 1, TPoint(200, 100), 10, 200, 200},
    };
    for (const Case& c : cases) {
        MainForm->MultiStruct.GroupMode = c.groupMode;
        Picture(100, 80, c.hotX, 10);
        screen = w->ClientToScreen(c.client);
        int x = 200, y = 200;
        CursorForm->AdjustDropPoint(x, y, screen.x, screen.y, w);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
}

TEST_F(DragWindow, APartlyCoveredWindowIsTheTargetOnlyWhenNoCornerIsCovered) {
    Open();
    FormObjectBaseClassV0100* second = SecondPage();
    TSubForm* back = first->PageWindow;
    TSubForm* front = second->PageWindow;
    front->SetFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(MainForm->ActiveMDIChild(), front);
    back->SetBounds(0, 0, back->Width(), back->Height());
    front->SetBounds(300, 250, front->Width(), front->Height());
    KQBitmap picture(200, 200, Gdiplus::PixelFormat32bppARGB);
    Mouse->SetCursorPos(back->ClientToScreen(TPoint(100, 100)));
    CursorForm->StartDrag(&picture, 3, 100, 100);
    ASSERT_EQ(CursorForm->TargetCount, 2);
    EXPECT_EQ(CursorForm->Targets[0].Window, front);
    // The picture's bottom-right corner lies inside the front window, which it does
    // not fit: no target.
    const TPoint frontAt = front->ClientToScreen(TPoint(0, 0));
    TPoint p(frontAt.x - 100 + 10 - 100, frontAt.y - 100 + 10 - 100);
    // Its corner at (frontAt.x + 10 - 100 ..): keep the corner 10 pixels inside.
    p = TPoint(frontAt.x + 10 - 100, frontAt.y + 10 - 100);
    EXPECT_EQ(CursorForm->FindTargetAt(p.x, p.y), nullptr);
    // Moved up and left so that no corner is covered: the window behind.
    const TPoint clear = back->ClientToScreen(TPoint(120, 120));
    EXPECT_EQ(CursorForm->FindTargetAt(clear.x, clear.y), back);
    // Over the front window itself.
    const TPoint over = front->ClientToScreen(TPoint(150, 150));
    EXPECT_EQ(CursorForm->FindTargetAt(over.x, over.y), front);
    CursorForm->EndDrag();
    EXPECT_FALSE(CursorForm->Visible());
    EXPECT_EQ(CursorForm->TargetCount, 0);
}

TEST_F(DragWindow, AGroupDroppedOnAnotherWindowMovesThereWithoutAStepInTheSource) {
    Open();
    FormObjectBaseClassV0100* second = SecondPage();
    TSubForm* source = first->PageWindow;
    TSubForm* target = second->PageWindow;
    target->SetBounds(0, 0, target->Width(), target->Height());
    source->SetBounds(420, 330, source->Width(), source->Height());
    source->SetFocus();
    // The source's page is the active one of its device and of the project.
    Object* device = first->ParentItem;
    MainForm->Project->ActivationItem(device);
    device->ActivationItem(first);
    MainForm->Project->CurrentItem = first;
    QCoreApplication::processEvents();
    ASSERT_EQ(MainForm->ActiveMDIChild(), source);
    auto add = [&](int left, int top) {
        Object* o = new KeystokeObjectBaseClassV0100();
        EXPECT_TRUE(first->AddItem(o));
        MainForm->AddChildNode(first, o, false);
        o->Left = static_cast<int16_t>(left);
        o->Top = static_cast<int16_t>(top);
        o->Width = 30;
        o->Height = 20;
        o->Active = 0;
        return o;
    };
    Object* a = add(10, 10);
    Object* b = add(60, 10);
    auto at = [&](TSubForm* w, int x, int y) {
        Mouse->SetCursorPos(w->EditImage->ClientToScreen(TPoint(x, y)));
    };
    at(source, 150, 150);
    source->EditImageMouseDown(source->EditImage, mbLeft, TShiftState(), 150, 150);
    at(source, 5, 5);
    source->EditImageMouseMove(source->EditImage, TShiftState(), 5, 5);
    source->EditImageMouseUp(source->EditImage, mbLeft, TShiftState(), 5, 5);
    ASSERT_EQ(MainForm->MultiStruct.GroupMode, 1);
    ASSERT_EQ(MainForm->MultiStruct.HasSelection, 1);
    const int steps = MainForm->Project->DoBuffer.Count;
    at(source, 20, 15);
    source->EditImageMouseDown(source->EditImage, mbLeft, TShiftState(), 20, 15);
    // Over the other window, far from the source.
    at(target, 100, 100);
    source->EditImageMouseMove(source->EditImage, TShiftState(), 20, 15);
    ASSERT_TRUE(CursorForm->Visible());
    // A screenshot of the drag picture.
    QImage shot = CursorForm->PictureImage->Picture()->Bitmap()->Canvas()->Surface()->copy();
    const QString dir = QDir::currentPath() + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/drag-picture.png"));
    EXPECT_EQ(shot.width(), MainForm->PageToScreen(80));
    source->EditImageMouseUp(source->EditImage, mbLeft, TShiftState(), 20, 15);
    EXPECT_FALSE(CursorForm->Visible());
    // Both went to the other page: one step, the move to the page, and no bounds step.
    int onSecond = 0;
    for (Object* c = second->FirstItem; c != nullptr; c = c->NextItem)
        ++onSecond;
    EXPECT_EQ(onSecond, 2);
    EXPECT_EQ(first->FirstItem, nullptr);
    EXPECT_EQ(MainForm->Project->DoBuffer.Count, steps + 1);
    (void)a;
    (void)b;
}
