// The icon painter, driven through its handlers as the zoomed view's mouse
// events and the buttons call them.
#include "IconFixture.h"

#include "Screen.h"

#include <QImage>

#include <memory>

namespace {
// This colour stands for an empty pixel in the work bitmap. The zoomed view paints such cells as
// 0x800000 instead, so checks on the view compare with that value.
constexpr TColor kBlue = TIconDrawForm::Transparent;
constexpr TColor kWhite = clWhite;
constexpr TColor kGreen = clLime;
constexpr TColor kRed = clRed;
} // namespace

// Drives the painter without a modal loop: Open calls FormShow, the helpers call the mouse and
// button handlers, and TearDown calls FormClose. Cell coordinates are pixels of the work bitmap;
// the view shows a cell as a square of 6 x 6 pixels.
class Painter : public IconFixture {
protected:
    void TearDown() override {
        // f stays null in a test that never calls Open, and without a work bitmap there is nothing
        // to close.
        if (f != nullptr && f->WorkBitmap != nullptr) {
            TCloseAction action = caHide;
            f->FormClose(f, action);
        }
        IconFixture::TearDown();
    }
    void Open(KQBitmap* picture = nullptr, const char* name = "图标") {
        f = IconDrawForm;
        // The picture and the name must be in place before FormShow, which builds the canvas from
        // the picture. The picture stays the caller's to delete.
        f->Picture = picture;
        f->Edit1->SetText(name);
        f->FormShow(f);
    }
    TColor Px(int x, int y) const { return f->WorkBitmap->Canvas()->Pixels[x][y]; }
    // Writes straight to the work bitmap, past the handlers: no snapshot is taken, Modified stays
    // as it is and the view is not repainted. Tests that look at the view afterwards call
    // RedrawGrid first.
    void SetPx(int x, int y, TColor c) { f->WorkBitmap->Canvas()->Pixels[x][y] = c; }
    void FillCanvas(TColor c) {
        f->WorkBitmap->Canvas()->Brush()->SetColor(c);
        f->WorkBitmap->Canvas()->FillRect(TRect(0, 0, f->CanvasWidth, f->CanvasHeight));
    }
    void Choose(TSpeedButton* button) { f->SpeedButtonClick(button); }
    // Mouse events in the middle of a cell.
    void Down(int cx, int cy, TMouseButton b = mbLeft) {
        // Cell 5 spans view pixels 30 to 35 and is hit at 32, clear of the grid line on 30.
        f->GridMouseDown(f->GridImage, b, TShiftState(), cx * 6 + 2, cy * 6 + 2);
    }
    void Move(int cx, int cy) {
        f->GridMouseMove(f->GridImage, TShiftState(), cx * 6 + 2, cy * 6 + 2);
    }
    void Up(int cx, int cy) {
        f->GridMouseUp(f->GridImage, mbLeft, TShiftState(), cx * 6 + 2, cy * 6 + 2);
    }
    // A move with no button held, at a pixel of the view.
    void Hover(int px, int py) { f->GridMouseMove(f->GridImage, TShiftState(), px, py); }
    // Takes a raw view pixel, for grabbing a selection whose edges lie exactly on cell corners.
    void DownAt(int px, int py) { f->GridMouseDown(f->GridImage, mbLeft, TShiftState(), px, py); }
    void Click(int cx, int cy) {
        Down(cx, cy);
        Up(cx, cy);
    }
    // The colour of the view's square of a cell.
    TColor ViewCell(int cx, int cy) const {
        // An offset of 3 keeps clear of the grid lines, which lie on multiples of 6: cell 2 is
        // sampled at pixel 15.
        return f->GridImage->Picture()->Bitmap()->Canvas()->Pixels[cx * 6 + 3][cy * 6 + 3];
    }
    // The deep copy keeps the saved picture apart from the bitmap that later drawing changes.
    QImage ViewImage() const { return f->GridImage->Picture()->Bitmap()->Surface().copy(); }

    TIconDrawForm* f = nullptr;
};

TEST_F(Painter, ShowMakesAnEmptyCanvasAtZoomSix) {
    std::unique_ptr<KQBitmap> picture(MakePicture(20, 10, kRed, kGreen));
    Open(picture.get());
    EXPECT_EQ(f->Caption(), AnsiString("图标编辑"));
    EXPECT_EQ(f->CanvasWidth, 160);
    EXPECT_EQ(f->CanvasHeight, 240);
    // 160 and 240 cells at zoom 6 give 960 and 1440 view pixels.
    EXPECT_EQ(f->GridImage->Width(), 960);
    EXPECT_EQ(f->GridImage->Height(), 1440);
    EXPECT_EQ(f->GridImage->Parent(), f->ScrollBox);
    EXPECT_EQ(Px(2, 2), kGreen);
    EXPECT_EQ(Px(15, 8), kRed);
    // The picture is 20 wide, so column 20 is the first one it leaves empty.
    EXPECT_EQ(Px(20, 0), kBlue);
    EXPECT_EQ(ViewCell(2, 2), kGreen);
    EXPECT_EQ(ViewCell(20, 0), static_cast<TColor>(0x800000));
    // Grid lines at every sixth pixel, none at 0.
    TCanvas* view = f->GridImage->Picture()->Bitmap()->Canvas();
    EXPECT_EQ(static_cast<TColor>(view->Pixels[6][3]), static_cast<TColor>(0x808080));
    EXPECT_EQ(static_cast<TColor>(view->Pixels[3][6]), static_cast<TColor>(0x808080));
    EXPECT_EQ(static_cast<TColor>(view->Pixels[0][3]), static_cast<TColor>(0x800000));
    EXPECT_EQ(f->Tool, 0);
    EXPECT_EQ(f->ColorIndex, 0);
    EXPECT_FALSE(f->Modified);
    // The opening state is itself a snapshot, which is why the count starts at 1 while undo
    // (SpeedButton17) and redo (SpeedButton18) are both disabled.
    EXPECT_EQ(f->SnapshotCount, 1);
    EXPECT_FALSE(f->SpeedButton17->Enabled());
    EXPECT_FALSE(f->SpeedButton18->Enabled());
    EXPECT_EQ(f->StaticText1->Caption(), AnsiString("0"));
    EXPECT_FALSE(f->Timer1->Enabled());
}

TEST_F(Painter, ToolCursorsFollowToolAndColour) {
    // This first call sets f, through which the table below reads its buttons.
    Open();
    struct Case {
        TSpeedButton* tool;
        TSpeedButton* colour;
        const char* custom; // the picture in slot 5, or null
        TCursor cursor;
    };
    const Case cases[] = {
        {f->SpeedButton1, nullptr, "ERA2", 5},
        {f->SpeedButton2, nullptr, "ERA1", 5},
        {f->SpeedButton16, nullptr, nullptr, crCross},
        {f->SpeedButton3, nullptr, nullptr, crDefault},
        {f->SpeedButton5, nullptr, nullptr, crDefault},
        {f->SpeedButton3, f->SpeedButton12, "DRAWPEN", 5},
        {f->SpeedButton4, f->SpeedButton12, "DRAWPAINT", 5},
        {f->SpeedButton9, f->SpeedButton12, nullptr, crCross},
    };
    for (const Case& c : cases) {
        // Opening again clears the tool and the colour, so no case inherits a colour from the one
        // before.
        Open();
        Choose(c.tool);
        if (c.colour != nullptr)
            Choose(c.colour);
        EXPECT_EQ(f->GridImage->Cursor(), c.cursor) << c.tool->Name().str();
        if (c.custom != nullptr) {
            // Without this check two failed loads would compare equal as null. The slot's content
            // is compared too, since the different tool pictures share slot 5.
            ASSERT_NE(LoadCursor(HInstance, c.custom), nullptr);
            EXPECT_EQ(Screen->Cursors(5), LoadCursor(HInstance, c.custom));
        }
    }
}

TEST_F(Painter, FillWalksThroughPixelsOfTheNewColour) {
    Open();
    Choose(f->SpeedButton4);
    Choose(f->SpeedButton12);
    // The ink depends on the chosen colour, so it is read after the colour button.
    const TColor ink = f->DrawColor();
    // The way from (0, 0) to the white pixel at (1, 1) leads through (0, 1), which already has the
    // new colour; (1, 0) is green and blocks the other way. A fill that stopped at pixels of its
    // own colour would miss (1, 1).
    SetPx(0, 0, kWhite);
    SetPx(0, 1, ink);
    SetPx(1, 1, kWhite);
    for (auto [x, y] : {std::pair{1, 0}, {0, 2}, {1, 2}, {2, 1}})
        SetPx(x, y, kGreen);
    // White as well, but beyond the green wall, so it must survive.
    SetPx(3, 3, kWhite);
    Click(0, 0);
    EXPECT_EQ(Px(0, 0), ink);
    EXPECT_EQ(Px(1, 1), ink);
    EXPECT_EQ(Px(1, 0), kGreen);
    EXPECT_EQ(Px(2, 1), kGreen);
    EXPECT_EQ(Px(3, 3), kWhite);
    EXPECT_EQ(Px(5, 5), kBlue);
    EXPECT_EQ(ViewCell(1, 1), ink);
    EXPECT_TRUE(f->Modified);
    EXPECT_EQ(f->SnapshotCount, 2);
    // A fill in the colour the pixel already has changes nothing.
    Click(0, 0);
    EXPECT_EQ(f->SnapshotCount, 2);
}

TEST_F(Painter, FillOfACheckerboardOfOldAndNewColourReachesEveryPixel) {
    Open();
    Choose(f->SpeedButton4);
    Choose(f->SpeedButton13);
    const TColor ink = f->DrawColor();
    // A white pixel here has ink on all its direct sides, so the fill gets past (0, 0) only by
    // crossing ink.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 160; ++x)
            SetPx(x, y, (x + y) % 2 == 0 ? kWhite : ink);
    Click(0, 0);
    int left = 0;
    // Misses are counted so that a failure gives one message and not up to 38400.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 160; ++x)
            left += Px(x, y) != ink;
    EXPECT_EQ(left, 0);
}

TEST_F(Painter, FillOfAOnePixelSpiralReachesItsEnd) {
    Open();
    Choose(f->SpeedButton4);
    Choose(f->SpeedButton12);
    const TColor ink = f->DrawColor();
    // A corridor one pixel wide winding inwards, between walls one pixel wide.
    FillCanvas(kGreen);
    std::vector<std::vector<bool>> open(160, std::vector<bool>(240, false));
    int x = 0, y = 0, d = 0, turns = 0, length = 1;
    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    open[0][0] = true;
    // The walk moves two pixels at a time, which leaves a wall between neighbouring turns. The
    // count of turns restarts at each step, so four in a row mean that every direction is blocked
    // and the centre is reached.
    while (turns < 4) {
        const int nx = x + 2 * dx[d], ny = y + 2 * dy[d];
        if (nx >= 0 && ny >= 0 && nx < 160 && ny < 240 && !open[nx][ny]) {
            open[x + dx[d]][y + dy[d]] = true;
            open[nx][ny] = true;
            x = nx;
            y = ny;
            // A step opens the pixel between as well as the target. The 80 x 120 even positions
            // are visited once each, so the length ends at 1 + 2 * 9599 = 19199.
            length += 2;
            turns = 0;
        } else {
            d = (d + 1) % 4;
            ++turns;
        }
    }
    for (int j = 0; j < 240; ++j)
        for (int i = 0; i < 160; ++i)
            if (open[i][j])
                SetPx(i, j, kWhite);
    // Guards the test itself: a short corridor would not show that the fill copes with a very long
    // path.
    ASSERT_GT(length, 9000);
    Click(0, 0);
    int filled = 0, wrong = 0;
    for (int j = 0; j < 240; ++j)
        for (int i = 0; i < 160; ++i) {
            // Corridor pixels must all turn to ink, while a wall pixel that changed means the fill
            // leaked.
            if (open[i][j])
                filled += Px(i, j) == ink;
            else
                wrong += Px(i, j) != kGreen;
        }
    EXPECT_EQ(filled, length);
    EXPECT_EQ(wrong, 0);
}

TEST_F(Painter, TheLargeEraserAtTheCornersErasesOnlyCellsInside) {
    Open();
    FillCanvas(kRed);
    Choose(f->SpeedButton2);
    // The eraser reaches one cell to each side of the one clicked, so at a corner a 2 x 2 block is
    // left inside the canvas and column 2 stays red.
    Click(0, 0);
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        EXPECT_EQ(Px(x, y), kBlue) << x << "," << y;
    for (auto [x, y] : {std::pair{2, 0}, {0, 2}, {2, 2}})
        EXPECT_EQ(Px(x, y), kRed) << x << "," << y;
    Click(159, 239);
    for (auto [x, y] : {std::pair{159, 239}, {158, 239}, {159, 238}, {158, 238}})
        EXPECT_EQ(Px(x, y), kBlue) << x << "," << y;
    for (auto [x, y] : {std::pair{157, 239}, {159, 237}})
        EXPECT_EQ(Px(x, y), kRed) << x << "," << y;
    EXPECT_EQ(ViewCell(158, 238), static_cast<TColor>(0x800000));
    // The opening state and one snapshot for each of the two clicks.
    EXPECT_EQ(f->SnapshotCount, 3);
}

TEST_F(Painter, PensFillAndShapesNeedAColourErasersAndSelectionDoNot) {
    struct Case {
        int tool; // 0: none
        bool acts;
    };
    for (const Case& c : {Case{0, false}, Case{3, false}, Case{4, false}, Case{5, false},
                          Case{7, false}, Case{11, false}, Case{1, true}, Case{2, true}}) {
        Open();
        FillCanvas(kRed);
        if (c.tool != 0)
            f->SpeedButtonClick(
                c.tool == 12 ? f->SpeedButton16
                             : f->FindComponent(AnsiString("SpeedButton") + IntToStr(c.tool)));
        Down(5, 5);
        Move(8, 9);
        Up(8, 9);
        // The press lands on (5, 5), so that pixel tells whether the tool acted at all.
        EXPECT_EQ(Px(5, 5) != kRed, c.acts) << "tool " << c.tool;
        EXPECT_EQ(f->Modified, c.acts) << "tool " << c.tool;
        // Press, move and release form one change and add one snapshot, however many cells they
        // touch.
        EXPECT_EQ(f->SnapshotCount, c.acts ? 2 : 1) << "tool " << c.tool;
    }
    // The selection tool makes a selection without a colour.
    Open();
    Choose(f->SpeedButton16);
    Down(2, 3);
    Move(6, 5);
    Up(6, 5);
    EXPECT_TRUE(f->HasSelection);
    // The selection is kept in view pixels at cell corners: cells (2, 3) and (6, 5) times 6 give
    // (12, 18) and (36, 30).
    EXPECT_EQ(f->Selection, TRect(12, 18, 36, 30));
    EXPECT_TRUE(f->Timer1->Enabled());
    EXPECT_FALSE(f->Modified);
}

TEST_F(Painter, ALineFromAPixelToItselfStillPushesASnapshot) {
    Open();
    FillCanvas(kWhite);
    Choose(f->SpeedButton5);
    Choose(f->SpeedButton12);
    // Start and end are the same pixel and a line leaves out its end, so nothing is drawn although
    // the change is still committed.
    Click(10, 10);
    EXPECT_EQ(Px(10, 10), kWhite);
    EXPECT_TRUE(f->Modified);
    EXPECT_EQ(f->SnapshotCount, 2);
    // A real line leaves its end pixel out.
    Down(1, 1);
    Move(4, 1);
    Up(4, 1);
    const TColor ink = f->DrawColor();
    EXPECT_EQ(Px(1, 1), ink);
    EXPECT_EQ(Px(3, 1), ink);
    EXPECT_EQ(Px(4, 1), kWhite);
    EXPECT_EQ(f->SnapshotCount, 3);
}

TEST_F(Painter, ShapesCommitWithTheCanvasPrimitives) {
    Open();
    FillCanvas(kWhite);
    Choose(f->SpeedButton7);
    Choose(f->SpeedButton12);
    const TColor ink = f->DrawColor();
    // Dragging from (2, 2) to (5, 4) covers columns 2 to 4 and rows 2 to 3.
    Down(2, 2);
    Move(5, 4);
    Up(5, 4);
    // Right and bottom edges excluded.
    EXPECT_EQ(Px(2, 2), ink);
    EXPECT_EQ(Px(4, 3), ink);
    EXPECT_EQ(Px(5, 3), kWhite);
    EXPECT_EQ(Px(4, 4), kWhite);
    Choose(f->SpeedButton6);
    Down(10, 10);
    Move(14, 14);
    Up(14, 14);
    EXPECT_EQ(Px(10, 10), ink);
    EXPECT_EQ(Px(13, 13), ink);
    // This tool draws the outline from 10 to 13 and leaves the inside alone.
    EXPECT_EQ(Px(12, 12), kWhite);
}

TEST_F(Painter, TwoHundredAndOneChangesKeepTheLastTwoHundredStates) {
    Open();
    Choose(f->SpeedButton3);
    Choose(f->SpeedButton12);
    const TColor ink = f->DrawColor();
    // The clicks run along row 0 and on into row 1, so each one marks a fresh cell. With the
    // opening state that makes 202 states, of which the two oldest drop out.
    for (int i = 0; i < 201; ++i)
        Click(i % 160, i / 160);
    EXPECT_EQ(f->SnapshotCount, 200);
    EXPECT_EQ(f->SnapshotIndex, 199);
    // More undos than the 199 possible, so the surplus calls must stop at index 0 without harm.
    for (int i = 0; i < 250; ++i)
        f->SpeedButton17Click(f->SpeedButton17);
    EXPECT_EQ(f->SnapshotIndex, 0);
    EXPECT_FALSE(f->SpeedButton17->Enabled());
    EXPECT_TRUE(f->SpeedButton18->Enabled());
    // The oldest state kept is the one after the second change.
    EXPECT_EQ(Px(0, 0), ink);
    EXPECT_EQ(Px(1, 0), ink);
    EXPECT_EQ(Px(2, 0), kBlue);
    EXPECT_EQ(ViewCell(2, 0), static_cast<TColor>(0x800000));
    // Undo leaves Modified as it is.
    EXPECT_TRUE(f->Modified);
    // A change on the oldest state of a full history keeps that state under it.
    Click(50, 50);
    // The change discards the 199 states that redo could have reached, leaving the oldest state
    // and the new one.
    EXPECT_EQ(f->SnapshotCount, 2);
    f->SpeedButton17Click(f->SpeedButton17);
    EXPECT_EQ(Px(50, 50), kBlue);
    EXPECT_EQ(Px(1, 0), ink);
}

TEST_F(Painter, AChangeAfterUndoDropsRedo) {
    Open();
    Choose(f->SpeedButton3);
    Choose(f->SpeedButton12);
    const TColor ink = f->DrawColor();
    Click(0, 0);
    Click(1, 0);
    Click(2, 0);
    f->SpeedButton17Click(f->SpeedButton17);
    EXPECT_EQ(Px(2, 0), kBlue);
    EXPECT_TRUE(f->SpeedButton18->Enabled());
    f->SpeedButton18Click(f->SpeedButton18);
    EXPECT_EQ(Px(2, 0), ink);
    EXPECT_FALSE(f->SpeedButton18->Enabled());
    f->SpeedButton17Click(f->SpeedButton17);
    Click(9, 9);
    EXPECT_FALSE(f->SpeedButton18->Enabled());
    // Three clicks and the opening state made 4. The undone third state gives way to the new
    // change, so the count is 4 again and not 5.
    EXPECT_EQ(f->SnapshotCount, 4);
    // Called although the button is disabled: with nothing to redo, the canvas must stay as it is.
    f->SpeedButton18Click(f->SpeedButton18);
    EXPECT_EQ(Px(2, 0), kBlue);
    f->SpeedButton17Click(f->SpeedButton17);
    EXPECT_EQ(Px(9, 9), kBlue);
    EXPECT_EQ(Px(1, 0), ink);
    EXPECT_EQ(Px(2, 0), kBlue);
}

TEST_F(Painter, ALargePictureIsClippedAndPureBlueComesOutTransparent) {
    KQBitmap* big = MakePicture(200, 300, kRed);
    big->Canvas()->Pixels[159][239] = kGreen;
    // Pure blue and TransparentKeyColor both arrive on the canvas as the empty colour, and both
    // leave it as TransparentKeyColor.
    big->Canvas()->Pixels[2][2] = kBlue;
    big->Canvas()->Pixels[3][3] = static_cast<TColor>(TransparentKeyColor);
    big->CopyToGdiPlusImage();
    Open(big, "大");
    EXPECT_EQ(Px(159, 239), kGreen);
    EXPECT_EQ(Px(2, 2), kBlue);
    EXPECT_EQ(Px(3, 3), kBlue);
    // Nothing has been drawn; the name now differs from the one the form was opened with.
    f->Edit1->SetText("大图");
    dialogs.Clear();
    f->BitBtn1Click(f->BitBtn1);
    EXPECT_EQ(f->ModalResult(), mrOk);
    KQBitmap* result = f->Picture;
    // OK puts a new bitmap into Picture and leaves the one passed in alone, so the test deletes
    // both.
    ASSERT_NE(result, big);
    EXPECT_EQ(result->Width(), 160);
    EXPECT_EQ(result->Height(), 240);
    EXPECT_EQ(static_cast<TColor>(result->Canvas()->Pixels[2][2]),
              static_cast<TColor>(TransparentKeyColor));
    EXPECT_EQ(static_cast<TColor>(result->Canvas()->Pixels[3][3]),
              static_cast<TColor>(TransparentKeyColor));
    EXPECT_EQ(static_cast<TColor>(result->Canvas()->Pixels[159][239]), kGreen);
    EXPECT_FALSE(f->Modified);
    delete result;
    delete big;
    // Cleared so that the form holds no pointer to a deleted bitmap when TearDown closes it.
    f->Picture = nullptr;
}

TEST_F(Painter, TheResultIsTheBoundingBoxOfTheOpaquePixels) {
    struct Case {
        std::vector<std::pair<int, int>> opaque;
        int w, h;
    };
    // Both end pixels count: columns 2 to 9 give a width of 8. Opposite corners span the whole
    // canvas with an empty top-left pixel, and an empty canvas still yields a 1 x 1 picture.
    for (const Case& c : {Case{{{0, 5}}, 1, 1}, Case{{{2, 7}, {9, 7}}, 8, 1},
                          Case{{{159, 0}, {0, 239}}, 160, 240}, Case{{}, 1, 1}}) {
        Open();
        for (auto [x, y] : c.opaque)
            SetPx(x, y, kRed);
        // SetPx bypasses the handlers, so the flag is set by hand; otherwise OK would answer
        // mrCancel.
        f->Modified = true;
        f->BitBtn1Click(f->BitBtn1);
        ASSERT_EQ(f->ModalResult(), mrOk);
        KQBitmap* result = f->Picture;
        EXPECT_EQ(result->Width(), c.w);
        EXPECT_EQ(result->Height(), c.h);
        // The top-left pixel is opaque unless the box's corner is empty.
        const bool cornerOpaque = !c.opaque.empty() && c.w != 160;
        EXPECT_EQ(static_cast<TColor>(result->Canvas()->Pixels[0][0]),
                  cornerOpaque ? kRed : static_cast<TColor>(TransparentKeyColor));
        delete result;
        f->Picture = nullptr;
        TCloseAction action = caHide;
        f->FormClose(f, action);
    }
}

TEST_F(Painter, OkWithoutAChangeAnswersTwoAndAnEmptyNameIsRefused) {
    KQBitmap* own = MakePicture(4, 4, kRed);
    Open(own, "名");
    f->BitBtn1Click(f->BitBtn1);
    EXPECT_EQ(f->ModalResult(), mrCancel);
    EXPECT_EQ(f->Picture, own);
    // Reset first, so that the refused click is recognisable by the result staying mrNone.
    f->SetModalResult(mrNone);
    f->Edit1->SetText("");
    f->BitBtn1Click(f->BitBtn1);
    EXPECT_EQ(f->ModalResult(), mrNone);
    EXPECT_EQ(Messages(), std::vector<std::string>{"必须输入名称!"});
    EXPECT_EQ(f->Picture, own);
    delete own;
    f->Picture = nullptr;
}

TEST_F(Painter, AMovedSelectionMovesItsPixelsAndLosesWhatLeavesTheCanvas) {
    Open();
    SetPx(1, 1, kRed);
    SetPx(2, 1, kGreen);
    SetPx(158, 0, kRed);
    SetPx(159, 0, kGreen);
    // Brings the view in line with the pixels set directly, since the view is checked after the
    // move.
    f->RedrawGrid();
    Choose(f->SpeedButton16);
    // Cells (1, 1) and (2, 1) give the rectangle (6, 6, 12, 6), which has no height, yet the
    // pixels of both end cells belong to the selection.
    Down(1, 1);
    Move(2, 1);
    Up(2, 1);
    ASSERT_TRUE(f->HasSelection);
    // Over the rectangle of its cell corners, edges included, the move is armed;
    // the drag carries it by (3, 2) cells.
    Hover(20, 20);
    EXPECT_FALSE(f->MovingSelection);
    EXPECT_EQ(f->GridImage->Cursor(), crDefault);
    // Pixel (8, 6) counts as inside because the edges are included; it lies in cell (1, 1), from
    // which the drag is measured.
    Hover(8, 6);
    EXPECT_TRUE(f->MovingSelection);
    EXPECT_EQ(f->GridImage->Cursor(), crHandPoint);
    DownAt(8, 6);
    Move(3, 2);
    Move(4, 3);
    EXPECT_TRUE(f->Modified);
    Up(4, 3);
    // Release in (4, 3) after a press in (1, 1) shifts by (3, 2), so red lands on (4, 3) and green
    // on (5, 3).
    EXPECT_EQ(Px(4, 3), kRed);
    EXPECT_EQ(Px(5, 3), kGreen);
    EXPECT_EQ(Px(1, 1), kBlue);
    EXPECT_EQ(Px(2, 1), kBlue);
    EXPECT_EQ(ViewCell(1, 1), static_cast<TColor>(0x800000));
    EXPECT_EQ(ViewCell(4, 3), kRed);
    EXPECT_EQ(f->SnapshotCount, 2);
    EXPECT_FALSE(f->MovingSelection);

    // Across the right edge: the pixel pushed out is gone.
    Down(158, 0);
    Move(159, 0);
    Up(159, 0);
    // This selection's top and bottom both lie at view row 0, so the pointer has to be exactly on
    // that row to arm the move.
    Hover(158 * 6 + 2, 0);
    ASSERT_TRUE(f->MovingSelection);
    DownAt(158 * 6 + 2, 0);
    Move(159, 0);
    Up(159, 0);
    EXPECT_EQ(Px(158, 0), kBlue);
    // Red moves from 158 to 159, while green would go to column 160 and is lost.
    EXPECT_EQ(Px(159, 0), kRed);
    f->EndSelection();
    EXPECT_FALSE(f->HasSelection);
    EXPECT_FALSE(f->Timer1->Enabled());
}

TEST_F(Painter, ClickingTheCurrentToolAgainKeepsTheSelection) {
    Open();
    Choose(f->SpeedButton16);
    Down(1, 1);
    Move(3, 3);
    Up(3, 3);
    ASSERT_TRUE(f->HasSelection);
    Choose(f->SpeedButton16);
    EXPECT_TRUE(f->HasSelection);
    // A colour button leaves the selection alone as well; switching to another tool is what drops
    // it.
    Choose(f->SpeedButton12);
    EXPECT_TRUE(f->HasSelection);
    Choose(f->SpeedButton3);
    EXPECT_FALSE(f->HasSelection);
}

TEST_F(Painter, APreviewDrawnTwiceRestoresTheView) {
    Open();
    FillCanvas(kWhite);
    SetPx(7, 7, kRed);
    f->RedrawGrid();
    Choose(f->SpeedButton12);
    const QImage before = ViewImage();
    for (TSpeedButton* tool : {f->SpeedButton5, f->SpeedButton6, f->SpeedButton7, f->SpeedButton8,
                               f->SpeedButton9, f->SpeedButton10, f->SpeedButton11}) {
        Choose(tool);
        // The points are view pixels at cell corners: cells (2, 3) and (10, 8).
        f->StartPoint = TPoint(12, 18);
        f->CurrentPoint = TPoint(60, 48);
        // Drawing the same preview a second time must undo the first, which is how the rubber band
        // is removed during a drag.
        f->DrawShapePreview(true);
        EXPECT_NE(ViewImage(), before) << tool->Name().str();
        f->DrawShapePreview(true);
        EXPECT_EQ(ViewImage(), before) << tool->Name().str();
    }
    // The rubber band of a drag leaves only the committed shape behind.
    Choose(f->SpeedButton6);
    Down(2, 2);
    Move(9, 9);
    // The band shrinks from (9, 9) to (5, 6), so a remnant of the larger one would show in cell
    // (8, 8).
    Move(5, 6);
    // Until the button is released the shape exists in the view and not in the work bitmap.
    EXPECT_EQ(Px(2, 2), kWhite);
    Up(5, 6);
    EXPECT_EQ(Px(2, 2), f->DrawColor());
    EXPECT_EQ(Px(4, 5), f->DrawColor());
    EXPECT_EQ(Px(8, 8), kWhite);
    EXPECT_EQ(ViewCell(8, 8), kWhite);
}

TEST_F(Painter, TheSelectionFrameMarchesAndIsErasedWithTheSelection) {
    Open();
    FillCanvas(kWhite);
    f->RedrawGrid();
    const QImage clean = ViewImage();
    Choose(f->SpeedButton16);
    Down(1, 1);
    Move(6, 4);
    Up(6, 4);
    ASSERT_TRUE(f->HasSelection);
    const QImage phase0 = ViewImage();
    EXPECT_NE(phase0, clean);
    // Phase 0 marks every second cell of the border, starting right of the corner.
    EXPECT_EQ(ViewCell(1, 1), kWhite);
    EXPECT_NE(ViewCell(2, 1), kWhite);
    EXPECT_EQ(ViewCell(3, 1), kWhite);
    EXPECT_EQ(ViewCell(3, 3), kWhite);
    // The handler is called directly, so the test does not wait for the timer.
    f->Timer1Timer(f->Timer1);
    EXPECT_TRUE(f->BlinkPhase);
    EXPECT_EQ(ViewCell(2, 1), kWhite);
    EXPECT_NE(ViewCell(3, 1), kWhite);
    // Phase 1 starts on the corner cell, and the left edge, keeping its own rhythm up
    // to the top row, marks it once more, which clears it again.
    EXPECT_EQ(ViewCell(1, 1), kWhite);
    EXPECT_EQ(ViewCell(1, 2), kWhite);
    EXPECT_NE(ViewCell(1, 3), kWhite);
    f->Timer1Timer(f->Timer1);
    // A second tick must bring back the first phase exactly, with no marks left over from the
    // other one.
    EXPECT_EQ(ViewImage(), phase0);
    f->EndSelection();
    EXPECT_EQ(ViewImage(), clean);
    // The selection tool is still chosen, so its cross cursor stays.
    EXPECT_EQ(f->GridImage->Cursor(), crCross);
}
