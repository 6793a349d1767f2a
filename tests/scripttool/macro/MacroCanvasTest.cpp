/*
 * Paints the macro keys on the main form's paint box and reads single pixels back to check their
 * layout, faces, borders and labels, then drags keys onto the code grid with simulated mouse
 * events. The layout tests set key fields directly and call PaintMacroGrid, which fills in the key
 * rectangles that the later checks and clicks rely on. The drop tests first add a code entry, so
 * that grid row 2 exists as a target, and then compare the row's data, the grid's cells and the
 * undo state before and after the drag.
 */
#include "DeviceData.h"
#include "IrHexText.h"
#include "MacroFixture.h"

namespace {
// Reads what was last painted, so a paint call has to come before it.
TColor At(int x, int y) {
    return MainForm->PaintBox->Canvas()->Pixels[x][y];
}

// Turns a system colour such as clBtnShadow into its plain RGB value; pixels read back are plain
// colours and would not equal the symbolic constant.
TColor Rgb(TColor c) {
    return ColorToRGB(c);
}

// Right and bottom are exclusive, so passing y and y + 1 scans exactly one row. An empty rectangle
// gives false.
bool AnyPixel(int l, int t, int r, int b, TColor colour) {
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            if (At(x, y) == colour)
                return true;
    return false;
}

// The main-window point of a grid cell's middle as a point of the canvas.
TPoint CanvasPointOfCell(int col, int row) {
    const TRect cell = MainForm->CodeEdit->CellRect(col, row);
    // The grid and the paint box have different origins, so the point goes through screen
    // coordinates. The result can lie outside the paint box.
    const TPoint screen = MainForm->CodeEdit->ClientToScreen(
        TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    return MainForm->PaintBox->ScreenToClient(screen);
}
} // namespace

namespace macro_canvas_test {
using namespace macrotest;

using MacroCanvasTest = MacroFixture;

// The cases fit (width - 36) / 92 rounded down, but at least 1: 219 gives 1, 220 gives 2 and 588
// gives 6. Width 0 must still give one column, because the layout divides by the count.
TEST_F(MacroCanvasTest, ColumnsByTheScrollBoxWidth) {
    const struct {
        int width;
        int columns;
    } cases[] = {{0, 1}, {100, 1}, {127, 1}, {128, 1}, {219, 1}, {220, 2}, {588, 6}, {1000, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(PrjMacro::MacroColumns(c.width), c.columns) << c.width;
}

TEST_F(MacroCanvasTest, KeysAreLaidOutInIndexOrderWithoutHoles) {
    NewProjectWithKeys({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}});
    // The key is marked deleted by hand, so the count has to be lowered by hand too. The slot
    // stays in Keys, and the indexes after it do not shift.
    M().Keys[1].State = MacroDeleted;
    M().KeyCount = 3;
    M().PaintMacroGrid();
    const int columns = PrjMacro::MacroColumns(F()->ScrollBox1->Width());
    ASSERT_GE(columns, 2);
    // Pairs of key index and place on the canvas: key 2 moves up to place 1 and key 3 to place 2.
    const int expected[][2] = {{0, 0}, {2, 1}, {3, 2}};
    for (const auto& e : expected) {
        const MacroDef& key = M().Keys[e[0]];
        // Keys of 80 x 40 with gaps of 12 repeat every 92 and 52 pixels. With three or more
        // columns key 3 lands at 12 + 92 x 2 = 196; with two it starts the second row at 12, 64.
        EXPECT_EQ(key.Left, 12 + 92 * (e[1] % columns)) << e[0];
        EXPECT_EQ(key.Top, 12 + 52 * (e[1] / columns)) << e[0];
        EXPECT_EQ(key.Right - key.Left, 80);
        EXPECT_EQ(key.Bottom - key.Top, 40);
    }
    EXPECT_EQ(F()->PaintBox->Width(), 2048);
    EXPECT_EQ(F()->PaintBox->Height(), 1400);
}

TEST_F(MacroCanvasTest, FacesBordersAndLabels) {
    NewProjectWithKeys({{"", ""}, {"", "01"}, {"", ""}});
    M().Keys[0].Type = MacroIrCode;
    M().Keys[0].Code = "";
    M().Keys[2].Type = MacroNoType;
    // A selected key has a red border, which would hide the bevel colours checked below.
    for (MacroDef& k : M().Keys)
        k.Selected = 0;
    M().PaintMacroGrid();
    const TColor faces[] = {RGB(0, 0, 255), RGB(0, 255, 255), RGB(128, 128, 128)};
    for (int i = 0; i < 3; ++i) {
        const MacroDef& k = M().Keys[i];
        SCOPED_TRACE(i);
        // This point is clear of the label area, which is searched below from 4 to 36 across and 4
        // to 20 down. The names are empty, so no text covers the face.
        EXPECT_EQ(At(k.Left + 60, k.Top + 30), faces[i]);
        EXPECT_EQ(At(k.Left, k.Top + 20), clBlack);
        EXPECT_EQ(At(k.Right - 1, k.Top + 20), clBlack);
        EXPECT_EQ(At(k.Left + 1, k.Top + 20), Rgb(cl3DLight));
        EXPECT_EQ(At(k.Left + 2, k.Top + 20), Rgb(cl3DLight));
        EXPECT_EQ(At(k.Left + 40, k.Top + 1), Rgb(cl3DLight));
        EXPECT_EQ(At(k.Right - 2, k.Top + 20), Rgb(clBtnShadow));
        EXPECT_EQ(At(k.Left + 40, k.Bottom - 3), Rgb(clBtnShadow));
        EXPECT_EQ(At(k.Left - 2, k.Top + 20), Rgb(clBackground));
    }
    // The type label: red with a code, black without; none for a key without a type.
    const MacroDef& ir = M().Keys[0];
    const MacroDef& serial = M().Keys[1];
    const MacroDef& none = M().Keys[2];
    EXPECT_TRUE(AnyPixel(ir.Left + 4, ir.Top + 4, ir.Left + 36, ir.Top + 20, clBlack));
    EXPECT_FALSE(AnyPixel(ir.Left + 4, ir.Top + 4, ir.Left + 36, ir.Top + 20, RGB(255, 0, 0)));
    EXPECT_TRUE(AnyPixel(serial.Left + 4, serial.Top + 4, serial.Left + 36, serial.Top + 20,
                         RGB(255, 0, 0)));
    EXPECT_FALSE(AnyPixel(none.Left + 4, none.Top + 4, none.Left + 36, none.Top + 20, clBlack));

    // A pressed key swaps its border; a selected one is red with a focus frame.
    M().MacroMouseDown(serial.Left + 60, serial.Top + 30, mbLeft);
    EXPECT_EQ(At(serial.Left + 1, serial.Top + 20), RGB(255, 0, 0));
    EXPECT_EQ(At(serial.Right - 2, serial.Top + 20), RGB(255, 0, 0));
    EXPECT_NE(At(serial.Left - 1, serial.Top - 1), Rgb(clBackground));
    M().MacroMouseUp();
    // The press selected the key, and its red border would cover the swapped bevel, so the
    // selection is cleared before the pressed key is drawn.
    M().Keys[1].Selected = 0;
    M().DrawMacroKey(1, true);
    EXPECT_EQ(At(serial.Left + 1, serial.Top + 20), Rgb(clBtnShadow));
    EXPECT_EQ(At(serial.Right - 2, serial.Top + 20), Rgb(cl3DLight));
}

TEST_F(MacroCanvasTest, ANameWithALineBreakIsDrawnOnTwoLines) {
    NewProjectWithKeys({{"WWWW", ""}, {"WWWW\r\nWWWW", ""}});
    // Without a type no label is drawn: all ink is the name's.
    for (MacroDef& k : M().Keys) {
        k.Selected = 0;
        k.Type = MacroNoType;
    }
    M().PaintMacroGrid();
    auto inkRows = [](const MacroDef& k) {
        std::vector<int> rows;
        // The scan starts 3 pixels inside the key, since the outermost pixel is black itself and
        // the next two are bevel. Rows are kept relative to the key's top so that both keys
        // compare.
        for (int y = k.Top + 3; y < k.Bottom - 3; ++y)
            if (AnyPixel(k.Left + 3, y, k.Left + 76, y + 1, clBlack))
                rows.push_back(y - k.Top);
        return rows;
    };
    const std::vector<int> one = inkRows(M().Keys[0]);
    const std::vector<int> two = inkRows(M().Keys[1]);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    // One line sits in the middle; two lines reach above and below it.
    EXPECT_LT(two.front(), one.front());
    EXPECT_GT(two.back(), one.back());
    EXPECT_GT(two.size(), one.size());
}

TEST_F(MacroCanvasTest, AllOf256KeysCanBeSeenAndClicked) {
    F()->NewMacroPrjClick(nullptr);
    for (int i = 0; i < 256; ++i)
        M().AddMacroKey();
    M().PaintMacroGrid();
    const int columns = PrjMacro::MacroColumns(F()->ScrollBox1->Width());
    // Rounds up, so a part-filled last row counts: 6 columns give 261 / 6 = 43 rows and a height
    // of 2236, while 10 columns give 26 rows and stay at 1400.
    const int rows = (256 + columns - 1) / columns;
    EXPECT_EQ(F()->PaintBox->Height(), std::max(1400, rows * 52));
    // The picture has to grow with the box, or the lower keys would have no pixels to be drawn on.
    EXPECT_EQ(F()->PaintBox->Picture()->Height(), F()->PaintBox->Height());
    for (int i = 0; i < 256; ++i) {
        const MacroDef& k = M().Keys[i];
        // The last row ends at 12 + 52 x (rows - 1) + 40 = 52 x rows, so it just fits.
        ASSERT_LE(k.Bottom, F()->PaintBox->Height()) << i;
        EXPECT_EQ(M().MacroKeyAt(k.Left + 40, k.Top + 20), i);
    }
    const MacroDef& last = M().Keys[255];
    M().MacroMouseDown(last.Left + 40, last.Top + 20, mbLeft);
    M().MacroMouseUp();
    EXPECT_EQ(M().CurrentKey, 255);
    EXPECT_EQ(M().Keys[255].Selected, 1);
    EXPECT_EQ(At(last.Left + 1, last.Top + 20), RGB(255, 0, 0));
}

// Adds a code entry before each test and drags macro keys onto its row 2.
class MacroDropTest : public MacroFixture {
protected:
    void SetUp() override {
        MacroFixture::SetUp();
        F()->BtnAddClick(nullptr);
        // The selected index less 5 is the entry number that GetCodeRow takes.
        n = F()->SelectedIndex() - 5;
        // Lets pending events run before cell rectangles and screen positions are used.
        QCoreApplication::processEvents();
    }
    // Looks the row up on every call, so a check after a drop or an undo reads the row as it is
    // then.
    CodeDef& Row2() { return *MyPrjData.GetCodeRow(n, 2); }
    // Press on the key, move onto the grid cell, release.
    void Drag(int key, int col, int row) {
        const MacroDef& k = M().Keys[key];
        F()->PaintBoxMouseDown(nullptr, mbLeft, TShiftState(), k.Left + 60, k.Top + 30);
        const TPoint p = CanvasPointOfCell(col, row);
        F()->PaintBoxMouseMove(nullptr, TShiftState(), p.x, p.y);
        F()->PaintBoxMouseUp(nullptr, mbLeft, TShiftState(), p.x, p.y);
    }
    int n = 0;
};

TEST_F(MacroDropTest, ACodeKeyOnASerialRowIsOneUndoStep) {
    NewProjectWithKeys({{"开机", "01 02 \r\n03"}});
    ASSERT_EQ(Row2().RowKind, KindSerialPress);
    const AnsiString oldName = Row2().Name, oldContent = Row2().Content;
    // Adding the entry may already have left something to undo, so the state is noted instead of
    // assumed to be false.
    const bool couldUndo = MyPrjData.CanUndo();
    MyTree.Modified = 0;
    Drag(0, 3, 2);
    // The line break in the key's code is dropped on the way into the row.
    EXPECT_EQ(Row2().Content, "01 02 03");
    EXPECT_EQ(Row2().Name, "开机");
    EXPECT_EQ(Row2().KeptSerial, "01 02 03");
    EXPECT_EQ(MyTree.Modified, 1);
    EXPECT_EQ(F()->CodeEdit->Cells(0, 2), "开机");
    EXPECT_EQ(F()->CodeEdit->Cells(3, 2), "01 02 03");
    EXPECT_EQ(F()->CodeEdit->Col(), 2);
    EXPECT_EQ(F()->CodeEdit->Row(), 2);
    EXPECT_EQ(M().DragState, 0);
    EXPECT_EQ(M().KeyPressed, 0);
    EXPECT_TRUE(MyPrjData.CanUndo());
    // A single undo brings back both name and content and returns CanUndo to its earlier value, so
    // the drop recorded one step and not one for each field.
    MyPrjData.Undo();
    EXPECT_EQ(Row2().Content, oldContent);
    EXPECT_EQ(Row2().Name, oldName);
    EXPECT_EQ(MyPrjData.CanUndo(), couldUndo);
}

TEST_F(MacroDropTest, MismatchedKeysAndDedicatedModeChangeNothing) {
    NewProjectWithKeys({{"code", "01"}, {"ir", ""}});
    M().Keys[1].Type = MacroIrCode;
    // The key gets a code so that an empty key cannot be the reason for the refusal.
    M().Keys[1].Code = ExpandIrHexText(ShortIrCode());
    const AnsiString content = Row2().Content, name = Row2().Name;
    // An IR key over a serial row: the no-drop cursor, nothing dropped.
    const MacroDef& ir = M().Keys[1];
    F()->PaintBoxMouseDown(nullptr, mbLeft, TShiftState(), ir.Left + 60, ir.Top + 30);
    EXPECT_EQ(M().DragState, 1);
    EXPECT_EQ(F()->PaintBox->Cursor(), crNoDrop);
    const TPoint p = CanvasPointOfCell(3, 2);
    F()->PaintBoxMouseMove(nullptr, TShiftState(), p.x, p.y);
    EXPECT_EQ(M().DragState, 1);
    EXPECT_EQ(F()->PaintBox->Cursor(), crNoDrop);
    F()->PaintBoxMouseUp(nullptr, mbLeft, TShiftState(), p.x, p.y);
    EXPECT_EQ(Row2().Content, content);
    EXPECT_EQ(Row2().Name, name);
    // The code key over the wrong column.
    Drag(0, 1, 2);
    EXPECT_EQ(Row2().Content, content);
    // Dedicated mode: no feedback, nothing dropped.
    MyTree.CodeMode = 1;
    Drag(0, 3, 2);
    EXPECT_EQ(Row2().Content, content);
    EXPECT_EQ(Row2().Name, name);
    MyTree.CodeMode = 0;
    // The same drag in the other mode works.
    Drag(0, 3, 2);
    EXPECT_EQ(Row2().Content, "01");
}

} // namespace macro_canvas_test
