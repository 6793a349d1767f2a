// Alignment, spacing, centring, lining up, snapping and joining of the selected
// objects of the active page.
#include "KQBitmap.h"
#include "PageFixture.h"
#include "Screen.h"

#include <memory>
#include <string>

namespace {

// Each test builds its own objects on the page, selects them, runs one command and compares places
// as text. The undo count taken in SetUp is the baseline for both step checks, so a test that
// undoes its commands can use the same baseline again.
class Arrangement : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        Select(page);
        // Taken after the page is selected, so whatever the fixture's own set-up recorded is not
        // counted. Placing objects afterwards adds no step, which lets the tests place first and
        // still compare with this value.
        steps = UndoSteps();
    }
    // Lefts (or tops) of the objects in child order, as text.
    static std::string Lefts(const std::vector<Object*>& objects) {
        // Every number is followed by a space, the last one too, so expected strings must end in a
        // space. The order is that of the list passed in, which some tests choose to differ from
        // the child order.
        std::string s;
        for (const Object* o : objects)
            s += std::to_string(o->Left) + " ";
        return s;
    }
    static std::string Tops(const std::vector<Object*>& objects) {
        std::string s;
        for (const Object* o : objects)
            s += std::to_string(o->Top) + " ";
        return s;
    }
    // The command recorded exactly one step of moves, and undoing it restores the places.
    void ExpectOneStep(const std::vector<Object*>& objects, const std::string& lefts,
                       const std::string& tops) {
        // The step count, the code and the modified flag describe the command just run, so they
        // are checked before the undo below changes the history.
        EXPECT_EQ(UndoSteps(), steps + 1);
        EXPECT_EQ(NewestCode(), DoMoveSize);
        EXPECT_EQ(Project()->Modified, 1);
        // Undo takes the count back to the baseline as well as restoring the places. This is why a
        // test can call this check several times, and why it must check the moved places before
        // calling it.
        MainForm->U1Click(MainForm);
        EXPECT_EQ(Lefts(objects), lefts);
        EXPECT_EQ(Tops(objects), tops);
    }
    // Holds when a command was refused, and also after a recorded step has been undone.
    void ExpectNoStep() { EXPECT_EQ(UndoSteps(), steps); }

    int steps = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// Alignment

TEST_F(Arrangement, TheButtonsStandInTheirBarsWithTheirHints) {
    // Gives name, colon, hint and a space for each button in bar order, so a moved button fails as
    // well as a changed hint. A button without a hint, such as ToolButton56, leaves the colon
    // directly before the space.
    auto bar = [](TToolBar* t) {
        std::string s;
        for (int i = 0; i < t->ButtonCount(); ++i)
            s += t->Buttons(i)->Name().str() + ":" + t->Buttons(i)->Hint().str() + " ";
        return s;
    };
    EXPECT_EQ(bar(MainForm->ToolBar8),
              "ToolButton45:向左对齐 ToolButton46:水平中心对齐 ToolButton47:向右对齐 ToolButton56: "
              "ToolButton48:向上对齐 ToolButton49:垂直中心对齐 ToolButton50:向下对齐 ");
    EXPECT_EQ(bar(MainForm->ToolBar9),
              "ToolButton51:平均水平距离 ToolButton52:增加水平距离 ToolButton53:减小水平距离 "
              "ToolButton54:移去水平距离 ToolButton55: ToolButton57:平均垂直距离 "
              "ToolButton58:增加垂直距离 ToolButton59:减小垂直距离 ToolButton60:移去垂直距离 ");
    const std::string seven = bar(MainForm->ToolBar7);
    // Only this unbroken run of buttons is required, wherever it stands in the bar. The whole text
    // is printed on failure.
    EXPECT_NE(seven.find("ToolButton41:纵向居中 ToolButton42:横向居中 ToolButton13:水平对齐 "
                         "ToolButton14:垂直对齐 ToolButton15:对齐网格 "),
              std::string::npos)
        << seven;
}

TEST_F(Arrangement, AlignsToTheReference) {
    // The buttons of ToolBar8 as a person clicks them.
    struct Case {
        // A pointer to member lets the table name the buttons without a form; the loop applies it
        // to MainForm. The places are those of the second object: for centres, 20 + (100 - 40) / 2
        // = 50, and for bottoms, 30 + 50 - 20 = 60.
        TToolButton* TMainForm::*button;
        int left, top;
    } cases[] = {
        {&TMainForm::ToolButton45, 20, 100},            // left
        {&TMainForm::ToolButton47, 20 + 100 - 40, 100}, // right: 80
        {&TMainForm::ToolButton46, 20 + 60 / 2, 100},   // centres
        {&TMainForm::ToolButton48, 150, 30},            // top
        {&TMainForm::ToolButton50, 150, 30 + 50 - 20},  // bottom
        {&TMainForm::ToolButton49, 150, 30 + 30 / 2},   // middles
    };
    Object* reference = Place(page, 20, 30, 100, 50);
    Object* other = Place(page, 150, 100, 40, 20);
    const std::vector<Object*> both{reference, other};
    const std::string lefts = Lefts(both), tops = Tops(both);
    for (const Case& c : cases) {
        // The undo at the end of each pass puts the second object back at 150, 100, so each case
        // starts from the same places. The selection and its reference are set up anew before each
        // click.
        SelectGroup({reference, other});
        reference->SelectionAnchor = 1;
        (MainForm->*c.button)->Click();
        EXPECT_EQ(other->Left, c.left);
        EXPECT_EQ(other->Top, c.top);
        EXPECT_EQ(reference->Left, 20);
        EXPECT_EQ(reference->Top, 30);
        ExpectOneStep(both, lefts, tops);
    }
}

TEST_F(Arrangement, CentringAnOddWidthTruncates) {
    Object* reference = Place(page, 20, 30, 100, 50);
    Object* other = Place(page, 150, 100, 41, 20);
    SelectGroup({reference, other});
    reference->SelectionAnchor = 1;
    MainForm->AlignSelection(2);
    // The difference in width is halved, not each width: (100 - 41) / 2 = 29, so left is 20 + 29 =
    // 49. Halving the widths separately would give 20 + 50 - 20 = 50.
    EXPECT_EQ(other->Left, 49);
}

TEST_F(Arrangement, AlignmentWithoutOneReferenceRecordsNothing) {
    Object* a = Place(page, 20, 30, 100, 50);
    Object* b = Place(page, 150, 100, 40, 20);
    SelectGroup({a, b});
    // With no anchor there is nothing to align to. With two, set below, the reference is
    // ambiguous, and both alignment and this kind of spacing leave the objects alone.
    MainForm->AlignSelection(0);
    a->SelectionAnchor = 1;
    b->SelectionAnchor = 1;
    MainForm->AlignSelection(0);
    MainForm->SpaceSelection(1);
    EXPECT_EQ(b->Left, 150);
    ExpectNoStep();
}

TEST_F(Arrangement, AnObjectThatWouldLeaveThePageStaysWithAnUnchangedNode) {
    Object* reference = Place(page, 0, 30, 20, 50);
    Object* wide = Place(page, 100, 100, 100, 20);
    Object* small = Place(page, 150, 150, 12, 12);
    SelectGroup({reference, wide, small});
    reference->SelectionAnchor = 1;
    MainForm->AlignSelection(1); // right edges at 20: the wide one would start at -80
    EXPECT_EQ(wide->Left, 100);
    EXPECT_EQ(small->Left, 8);
    // The reference gets no node, so two remain for three selected objects. The refused object
    // still has one, with equal old and new places, so undoing it changes nothing.
    std::vector<const DoBoundsStruct*> nodes = NewestBounds();
    // The entries are indexed next, so a wrong size has to end the test here.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->Handle, wide->Handle);
    EXPECT_EQ(nodes[0]->OldLeft, nodes[0]->NewLeft);
    EXPECT_EQ(nodes[1]->NewLeft, 8);
    ExpectOneStep({reference, wide, small}, "0 100 150 ", "30 100 150 ");
}

// ---------------------------------------------------------------------------
// Spacing

TEST_F(Arrangement, EqualSpacingSharesTheFreeRoom) {
    // The objects are selected from right to left below, yet a and c stay as the ends: the result
    // follows the places, not the order of selection.
    Object* a = Place(page, 0, 10, 20, 20);
    Object* b = Place(page, 30, 40, 20, 20);
    Object* c = Place(page, 100, 70, 20, 20);
    a->Width = b->Width = c->Width = 12;
    // Widths 12: e = 12, s = 100, sum = 12, free = 76: the middle one at 12 + 38.
    SelectGroup({c, b, a});
    MainForm->ToolButton51Click(MainForm);
    EXPECT_EQ(Lefts({a, b, c}), "0 50 100 ");
    ExpectOneStep({a, b, c}, "0 30 100 ", "10 40 70 ");
}

TEST_F(Arrangement, EqualSpacingOfTwoDoesNothing) {
    Object* a = Place(page, 0, 10, 20, 20);
    Object* b = Place(page, 100, 10, 20, 20);
    SelectGroup({a, b});
    // Two objects are both ends, with none between them to move, so neither call records a step.
    MainForm->SpaceSelection(0);
    MainForm->SpaceSelection(4);
    EXPECT_EQ(Lefts({a, b}), "0 100 ");
    ExpectNoStep();
}

TEST_F(Arrangement, EqualSpacingOfOverlappingEnds) {
    // The first (10..30) and the last (25..45) overlap: the centres 20 and 35 are
    // shared out in steps of 15 / 2 = 7.
    Object* a = Place(page, 10, 10, 20, 20);
    Object* b = Place(page, 25, 10, 20, 20);
    Object* c = Place(page, 15, 10, 12, 20);
    SelectGroup({a, b, c});
    MainForm->SpaceSelection(0);
    // By centre, c (21) lies between a (20) and b (35). Its centre goes to 20 + 7 = 27, and half
    // its width of 12 off that gives left 21. The ends keep their places.
    EXPECT_EQ(Lefts({a, b, c}), "10 25 21 ");
}

TEST_F(Arrangement, EqualSpacingOfCrowdedObjectsOverlapsThem) {
    // 20 + 30 wide between 20 and 60: each overlaps by (50 - 40) / 3 = 3.
    Object* a = Place(page, 0, 10, 20, 20);
    Object* b = Place(page, 10, 40, 20, 20);
    Object* c = Place(page, 40, 70, 30, 20);
    Object* d = Place(page, 60, 100, 20, 20);
    SelectGroup({a, b, c, d});
    MainForm->SpaceSelection(0);
    // Traced: b starts at 20 - 3 = 17 and ends at 37, c starts at 37 - 3 = 34 and ends at 64. The
    // last overlap, with d at 60, is 4 because the division drops the remainder.
    EXPECT_EQ(Lefts({a, b, c, d}), "0 17 34 60 ");
}

TEST_F(Arrangement, IncreasingAndDecreasingMoveByTheGridAroundTheReference) {
    std::vector<Object*> row;
    for (int i = 0; i < 5; ++i)
        row.push_back(Place(page, 20 + 50 * i, 60, 30, 20));
    auto* form = static_cast<FormObjectBaseClassV0100*>(page);
    form->GridSpacingX = 4;
    form->GridSpacingY = 4;
    SelectGroup({row[0], row[1], row[2], row[3], row[4]});
    row[2]->SelectionAnchor = 1;
    MainForm->ToolButton52Click(MainForm);
    // The shift grows with the distance in the row from the reference: neighbours move by 4, the
    // outer two by 8, away from 120. Left of it, 70 becomes 66 and 20 becomes 12.
    EXPECT_EQ(Lefts(row), "12 66 120 174 228 ");
    ExpectOneStep(row, "20 70 120 170 220 ", "60 60 60 60 60 ");
    SelectGroup({row[0], row[1], row[2], row[3], row[4]});
    row[2]->SelectionAnchor = 1;
    MainForm->ToolButton53Click(MainForm);
    // The check above undid the first command, so this starts from 20 70 120 170 220 again and
    // draws the objects in by the same 4 and 8.
    EXPECT_EQ(Lefts(row), "28 74 120 166 212 ");
    // Vertically with the reference first: the others move down.
    for (int i = 0; i < 5; ++i) {
        row[i]->Left = static_cast<int16_t>(20 + 40 * i);
        row[i]->Top = static_cast<int16_t>(20 + 30 * i);
    }
    SelectGroup({row[0], row[1], row[2], row[3], row[4]});
    row[0]->SelectionAnchor = 1;
    MainForm->ToolButton58Click(MainForm);
    // The tops were 20 50 80 110 140. With the reference at the end of the row, the shifts are 4,
    // 8, 12 and 16, all in one direction.
    EXPECT_EQ(Tops(row), "20 54 88 122 156 ");
}

TEST_F(Arrangement, RemovingVerticalSpacingStacksAroundTheReference) {
    // Child order differs from the order of the vertical centres.
    Object* low = Place(page, 10, 150, 30, 20);
    Object* top = Place(page, 50, 10, 30, 14);
    Object* mid = Place(page, 90, 80, 30, 30);
    Object* high = Place(page, 130, 40, 30, 12);
    SelectGroup({low, top, mid, high});
    mid->SelectionAnchor = 1;
    MainForm->ToolButton60Click(MainForm);
    // Order top, high, mid, low: stacked edge to edge with mid unmoved at 80.
    EXPECT_EQ(Tops({top, high, mid, low}), "54 68 80 110 ");
    EXPECT_EQ(Lefts({low, top, mid, high}), "10 50 90 130 ");
    // Here the unmoved reference has a node too, unlike in alignment, where it is left out.
    EXPECT_EQ(NewestBounds().size(), 4u);
}

TEST_F(Arrangement, RemovingHorizontalSpacing) {
    Object* a = Place(page, 0, 10, 20, 20);
    Object* b = Place(page, 100, 10, 30, 20);
    Object* c = Place(page, 200, 10, 12, 20);
    SelectGroup({a, b, c});
    b->SelectionAnchor = 1;
    MainForm->ToolButton54Click(MainForm);
    // The reference keeps 100; a ends where it starts (100 - 20 = 80) and c starts where it ends
    // (100 + 30 = 130).
    EXPECT_EQ(Lefts({a, b, c}), "80 100 130 ");
}

// ---------------------------------------------------------------------------
// Centring, lining up and snapping

TEST_F(Arrangement, CentringOnThePage) {
    Object* a = Place(page, 10, 30, 20, 20);
    Object* b = Place(page, 40, 50, 20, 30);
    page->Width = 240;
    page->Height = 200;
    auto* form = static_cast<FormObjectBaseClassV0100*>(page);
    // With snapping on, the centred places would be rounded down to the grid and the exact sums
    // below would not hold.
    form->SnapToGrid = 0;
    SelectGroup({a, b});
    // The box 10..60 moves by (240 - 50) / 2 - 10 = 85.
    MainForm->N22Click(MainForm);
    EXPECT_EQ(Lefts({a, b}), "95 125 ");
    ExpectOneStep({a, b}, "10 40 ", "30 50 ");
    SelectGroup({a, b});
    // The box 30..80 moves by (200 - 50) / 2 - 30 = 45.
    MainForm->ToolButton41->Click();
    EXPECT_EQ(Tops({a, b}), "75 95 ");
    MainForm->U1Click(MainForm);
    // With move by grid the places go down to the grid; one object is enough.
    form->SnapToGrid = 1;
    form->GridSpacingX = 8;
    // Only a is selected, so the box is its own width: (240 - 20) / 2 = 110 before rounding, and
    // 13 * 8 = 104 after.
    SelectGroup({a});
    MainForm->ToolButton42->Click();
    EXPECT_EQ(a->Left, 104); // 110 down to the grid of 8
}

TEST_F(Arrangement, LiningUpOnTheMiddleLines) {
    Object* a = Place(page, 10, 20, 20, 20);
    Object* b = Place(page, 50, 60, 40, 40);
    SelectGroup({a, b});
    // Box 20..100: half 40; tops 20 + 40 - 10 and 20 + 40 - 20.
    MainForm->ToolButton13->Click();
    // Both middles are now at 60: 50 + 10 and 40 + 20.
    EXPECT_EQ(Tops({a, b}), "50 40 ");
    ExpectOneStep({a, b}, "10 50 ", "20 60 ");
    SelectGroup({a, b});
    // Box 10..90: half 40; lefts 10 + 40 - 10 and 10 + 40 - 20.
    MainForm->Z1Click(MainForm);
    EXPECT_EQ(Lefts({a, b}), "40 30 ");
    // Without this undo the step just recorded would still count, and the check for no step at the
    // end would fail.
    MainForm->U1Click(MainForm);
    // One object does not line up.
    SelectGroup({a});
    MainForm->S1Click(MainForm);
    ExpectNoStep();
}

TEST_F(Arrangement, SnapToTheGridAndASpacingOfZero) {
    Object* a = Place(page, 7, 13, 20, 20);
    Object* b = Place(page, 33, 50, 20, 20);
    auto* form = static_cast<FormObjectBaseClassV0100*>(page);
    form->GridSpacingX = 4;
    form->GridSpacingY = 4;
    SelectGroup({a, b});
    MainForm->ToolButton15->Click();
    // Places round down, not to the nearest line: 7 goes to 4 although 8 is closer.
    EXPECT_EQ(Lefts({a, b}), "4 32 ");
    EXPECT_EQ(Tops({a, b}), "12 48 ");
    ExpectOneStep({a, b}, "7 33 ", "13 50 ");
    SelectGroup({a, b});
    // A spacing of 0 counts as 1.
    form->GridSpacingX = 0;
    form->GridSpacingY = 0;
    form->SnapToGrid = 1;
    MainForm->N26Click(MainForm);
    // On a grid of 1 each place is already on a line, so nothing moves, yet the command still
    // records a step; it is one of the three counted below.
    EXPECT_EQ(Lefts({a, b}), "7 33 ");
    // Snapping is on, so centring uses the zero spacing too and must get through it without
    // dividing by zero.
    MainForm->CentreHorizontally();
    MainForm->CentreVertically();
    EXPECT_EQ(UndoSteps(), steps + 3);
}

TEST_F(Arrangement, NothingSelectedRecordsNothing) {
    Place(page, 7, 13, 20, 20);
    SelectGroup({});
    TRect box;
    // Starts at -1 so that the 0 checked below proves the count is written even when the call
    // returns false.
    int count = -1;
    EXPECT_FALSE(MainForm->GetSelectionBounds(box, count));
    EXPECT_EQ(count, 0);
    for (void (TMainForm::*command)(TObject*) :
         {&TMainForm::N26Click, &TMainForm::N22Click, &TMainForm::N23Click, &TMainForm::S1Click,
          &TMainForm::Z1Click, &TMainForm::K1Click})
        (MainForm->*command)(MainForm);
    ExpectNoStep();
}

TEST_F(Arrangement, SelectionBounds) {
    Object* a = Place(page, 7, 13, 20, 20);
    Object* b = Place(page, 33, 50, 20, 30);
    // Left out of the selection and far from the others, so the box would show it if unselected
    // objects were counted.
    Place(page, 300, 200, 10, 10);
    SelectGroup({a, b});
    TRect box;
    int count = 0;
    ASSERT_TRUE(MainForm->GetSelectionBounds(box, count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(box.Left, 7);
    EXPECT_EQ(box.Top, 13);
    // Right and bottom are place plus size, one past the last pixel: 33 + 20 = 53 and 50 + 30 =
    // 80.
    EXPECT_EQ(box.Right, 53);
    EXPECT_EQ(box.Bottom, 80);
}

// ---------------------------------------------------------------------------
// Joining buttons

namespace {
// A 16 x 16 icon on a white background with one black pixel at each given point.
KQBitmap* IconWithMarks(std::initializer_list<std::pair<int, int>> marks) {
    // The caller owns the returned bitmap. The white fill has to match the base colour given to
    // the object, since the measuring looks for pixels that differ from it.
    auto* picture = new KQBitmap(16, 16, Gdiplus::PixelFormat32bppARGB);
    TCanvas* canvas = picture->Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, 16, 16));
    for (const auto& [x, y] : marks)
        canvas->Pixels[x][y] = clBlack;
    return picture;
}
} // namespace

TEST_F(Arrangement, JoiningButtonsUsesTheIconInsets) {
    Object* a = Place<KeystokeObjectBaseClassV0100>(page, 0, 20, 50, 30);
    Object* b = Place<KeystokeObjectBaseClassV0100>(page, 52, 60, 50, 30);
    Object* c = Place<KeystokeObjectBaseClassV0100>(page, 10, 52, 30, 30);
    // a: right column first marked at row 1, top row at column 6.
    // b: left column first marked at row 3. c: top row at column 2.
    std::unique_ptr<KQBitmap> ia(IconWithMarks({{15, 1}, {6, 0}}));
    std::unique_ptr<KQBitmap> ib(IconWithMarks({{0, 3}}));
    std::unique_ptr<KQBitmap> ic(IconWithMarks({{2, 0}}));
    std::unique_ptr<KQBitmap> pressed(IconWithMarks({{0, 9}}));
    // The objects only borrow these bitmaps; the smart pointers above keep ownership until the
    // test ends.
    a->IconPicture = ia.get();
    b->IconPicture = ib.get();
    c->IconPicture = ic.get();
    for (Object* o : {a, b, c})
        o->IconBaseColor = clWhite;
    EXPECT_EQ(MainForm->MeasureIconTopInset(a, true), 1);
    // The flag picks the right column when true and the left when false. This icon has no mark in
    // its left column, which measures as 0, the same as a mark in row 0.
    EXPECT_EQ(MainForm->MeasureIconTopInset(a, false), 0);
    EXPECT_EQ(MainForm->MeasureIconLeftInset(a), 6);
    EXPECT_EQ(MainForm->MeasureIconTopInset(b, false), 3);
    EXPECT_EQ(MainForm->MeasureIconLeftInset(c), 2);
    // The pressed look measures the pressed icon.
    b->PressedIconPicture = pressed.get();
    b->PressedIconBaseColor = clWhite;
    b->PressedState = 1;
    EXPECT_EQ(MainForm->MeasureIconTopInset(b, false), 9);
    // Back to the normal look before joining, so that b is placed by its inset of 3 and not by the
    // pressed icon's 9.
    b->PressedState = 0;
    b->PressedIconPicture = nullptr;
    LabelObjectBaseClassV0100 plain;
    EXPECT_EQ(MainForm->MeasureIconLeftInset(&plain), 0);

    SelectGroup({a, b, c});
    MainForm->K1Click(MainForm);
    // b beside a: left on a's right edge (49), top 20 + 3 - 1.
    EXPECT_EQ(b->Left, 49);
    EXPECT_EQ(b->Top, 22);
    // c below a: top on a's bottom edge (49), left 10 + 2 - 6.
    EXPECT_EQ(c->Top, 49);
    EXPECT_EQ(c->Left, 6);
    EXPECT_EQ(a->Left, 0);
    EXPECT_EQ(a->Top, 20);
    // The first button stays in place but is recorded along with the two that moved.
    EXPECT_EQ(NewestBounds().size(), 3u);
    ExpectOneStep({a, b, c}, "0 52 10 ", "20 60 52 ");
    // The bitmaps are freed when the test body ends, while the objects stay on the page until the
    // fixture is torn down, so they must not keep the pointers.
    for (Object* o : {a, b, c})
        o->IconPicture = nullptr;
}
