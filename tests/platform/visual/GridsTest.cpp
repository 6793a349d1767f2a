/*
 * Checks a string grid's state, the order of its events and the pixels it paints. Each test builds
 * a GridHost, a grid on a form that can log its events; a test that needs to refuse, change or
 * count something replaces single handlers. Most tests send input straight to a grid on a form
 * that was never shown. The last two show the form, because repeated painting and keyboard focus
 * only appear in a live window.
 */
#include "Forms.h"
#include "Grids.h"
#include "RealEvents.h"
#include "ScriptedDialogs.h"
#include "TestForm.h"

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using Log = std::vector<std::string>;

// Column first, then row, as in the grid's own calls: Cell(2, 3) gives 2,3.
std::string Cell(int c, int r) {
    return std::to_string(c) + "," + std::to_string(r);
}

// A grid on a form, with every event written to a log.
struct GridHost {
    TForm form{nullptr};
    TStringGrid* grid;
    Log log;

    GridHost() {
        form.SetBounds(0, 0, 400, 300);
        grid = new TStringGrid(&form);
        grid->SetParent(&form);
        // The 2-pixel frame on each side leaves 336 by 146 pixels for cells, the figures that the
        // size and scrolling checks rely on.
        grid->SetBounds(8, 8, 340, 150);
    }
    // Called separately so that a test can do without the log. The handlers keep a pointer to this
    // object, so it must not be copied or moved afterwards.
    void Watch() {
        // The last argument is left as it came, so every cell is accepted. A test that wants to
        // refuse one sets its own handler.
        grid->OnSelectCell = [this](TObject* s, int c, int r, bool&) {
            EXPECT_EQ(s, grid);
            log.push_back("select " + Cell(c, r));
        };
        grid->OnClick = [this](TObject*) {
            log.push_back("click " + Cell(grid->Col(), grid->Row()));
        };
        grid->OnDblClick = [this](TObject*) { log.push_back("dblclick"); };
        // The current row is logged at the moment of the press, which shows whether the cell was
        // chosen before or after this event.
        grid->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            log.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," +
                          std::to_string(y) + (s.Contains(ssDouble) ? " double" : "") + " row " +
                          std::to_string(grid->Row()));
        };
        grid->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
            log.push_back("up");
        };
        grid->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
            log.push_back("keydown " + std::to_string(k));
        };
        grid->OnTopLeftChanged = [this](TObject*) {
            log.push_back("topleft " + Cell(grid->LeftCol(), grid->TopRow()));
        };
    }
    // The middle of a cell in the widget's coordinates (the frame is 2 pixels).
    QPoint At(int col, int row) const {
        // CellRect is in client coordinates, so the frame is added. Cell 1,1 with default sizes is
        // (65, 25, 129, 49), which gives the point 99, 39. The cell must be in view, since one
        // scrolled away has an empty rectangle.
        TRect r = grid->CellRect(col, row);
        return QPoint(2 + (r.Left + r.Right) / 2, 2 + (r.Top + r.Bottom) / 2);
    }
    void ClickCell(int col, int row) {
        QPoint p = At(col, row);
        user::ClickAt(grid, p.x(), p.y());
    }
};
} // namespace

TEST(StringGrid, StartsWithTheLibrarysDefaults) {
    GridHost h;
    TStringGrid* g = h.grid;
    EXPECT_EQ(g->ColCount(), 5);
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_EQ(g->FixedCols(), 1);
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->DefaultColWidth(), 64);
    EXPECT_EQ(g->DefaultRowHeight(), 24);
    EXPECT_EQ(g->ColWidths(3), 64);
    // The current cell starts at the first one that is not fixed.
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->TopRow(), 1);
    EXPECT_EQ(g->LeftCol(), 1);
    EXPECT_EQ(g->Selection(), TGridRect(1, 1, 1, 1));
    EXPECT_TRUE(g->Options().Contains(goRangeSelect));
    EXPECT_FALSE(g->Options().Contains(goEditing));
    EXPECT_EQ(g->ScrollBars(), ssBoth);
    EXPECT_FALSE(g->EditorMode());
    // Frame of 2 pixels on every side, no scroll bars while all fits.
    EXPECT_EQ(g->ClientWidth(), 336);
    // Five columns of 64 plus a line of 1 take 325 of the 336 pixels, and five rows of 24 plus a
    // line take 125 of the 146, so neither bar is needed.
    EXPECT_EQ(g->ClientHeight(), 146);
}

TEST(StringGrid, CellsKeepTheirTextWhenTheGridShrinksAndGrowsAgain) {
    GridHost h;
    TStringGrid* g = h.grid;
    g->SetCells(0, 0, "类型");
    g->SetCells(2, 4, "x");
    EXPECT_EQ(g->Cells(0, 0), AnsiString("类型"));
    EXPECT_EQ(g->Cells(1, 1), AnsiString(""));
    // Row 4 falls outside the grid here, but its text stays stored and comes back when the count
    // grows again.
    g->SetRowCount(2);
    EXPECT_EQ(g->RowCount(), 2);
    g->SetRowCount(5);
    EXPECT_EQ(g->Cells(2, 4), AnsiString("x"));
}

TEST(StringGrid, FixedCountsStayBelowTheCounts) {
    GridHost h;
    TStringGrid* g = h.grid;
    // Five fixed rows out of five would leave no row to move in, so the count must stay below
    // RowCount.
    EXPECT_THROW(g->SetFixedRows(5), EInvalidGridOperation);
    EXPECT_THROW(g->SetFixedCols(-1), EInvalidGridOperation);
    // Shrinking the grid does not throw: the fixed rows are reduced to fit, here from 1 to 0.
    g->SetRowCount(1);
    EXPECT_EQ(g->FixedRows(), 0);
    g->SetColCount(3);
    g->SetFixedCols(0);
    // The current column follows when the fixed column goes, from 1 to 0.
    EXPECT_EQ(g->Col(), 0);
    EXPECT_EQ(g->ColWidths(2), 64);
    g->SetDefaultRowHeight(18);
    EXPECT_EQ(g->RowHeights(0), 18);
}

TEST(StringGrid, SettingRowAsksOnSelectCellThenFiresOnClick) {
    GridHost h;
    h.Watch();
    TStringGrid* g = h.grid;
    bool refuse = false;
    // Takes the place of the logging handler from Watch so that it can also refuse; the OnClick
    // from Watch stays in use.
    g->OnSelectCell = [&](TObject*, int c, int r, bool& can) {
        h.log.push_back("select " + Cell(c, r));
        can = !refuse;
    };
    g->SetRow(3);
    EXPECT_EQ(g->Row(), 3);
    // Setting the row that is already current fires nothing.
    g->SetRow(3);
    refuse = true;
    g->SetRow(2);
    EXPECT_EQ(g->Row(), 3);
    // The refused move to row 2 still ends in OnClick, which then reports the old cell 1,3.
    EXPECT_EQ(h.log, (Log{"select 1,3", "click 1,3", "select 1,2", "click 1,3"}));
    // The selection is set without events.
    h.log.clear();
    // The order is left, top, right, bottom: columns 2 to 3 and rows 1 to 2. The top-left cell
    // becomes the current one.
    g->SetSelection(TGridRect(2, 1, 3, 2));
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Selection(), TGridRect(2, 1, 3, 2));
    EXPECT_TRUE(h.log.empty());
}

TEST(StringGrid, AClickChoosesTheCellBeforeOnMouseDownAndClicksOnRelease) {
    GridHost h;
    h.Watch();
    TStringGrid* g = h.grid;
    h.ClickCell(2, 3);
    ASSERT_EQ(h.log.size(), 4u);
    EXPECT_EQ(h.log[0], "select 2,3");
    EXPECT_EQ(h.log[1].substr(0, 7), "down 0 ");
    // The press already reports row 3, so the cell had been chosen before OnMouseDown ran.
    EXPECT_NE(h.log[1].find("row 3"), std::string::npos);
    // OnClick belongs to the release and comes just before OnMouseUp.
    EXPECT_EQ(h.log[2], "click 2,3");
    EXPECT_EQ(h.log[3], "up");
    // Client coordinates in the mouse events; the cell under them.
    int col = -2, row = -2;
    TRect r = g->CellRect(2, 3);
    g->MouseToCell(r.Left + 1, r.Top + 1, col, row);
    EXPECT_EQ(Cell(col, row), "2,3");
    // This point lies beyond the last column, which ends at 325, and the last row, which ends at
    // 125. The starting values of -2 would show that nothing had been written.
    g->MouseToCell(330, 140, col, row);
    EXPECT_EQ(Cell(col, row), "-1,-1");
    // The header chooses nothing and does not click.
    h.log.clear();
    h.ClickCell(2, 0);
    // Only the press and the release are logged: no selection and no click.
    EXPECT_EQ(h.log.size(), 2u);
    EXPECT_EQ(g->Row(), 3);
    // The right button chooses nothing either.
    h.log.clear();
    QPoint p = h.At(3, 1);
    user::ClickAt(g, p.x(), p.y(), Qt::RightButton);
    EXPECT_EQ(g->Row(), 3);
    ASSERT_EQ(h.log.size(), 2u);
    EXPECT_EQ(h.log[0].substr(0, 7), "down 1 ");
}

TEST(StringGrid, ADoubleClickFiresOnDblClickThenADoubleMouseDown) {
    GridHost h;
    h.Watch();
    QPoint p = h.At(1, 2);
    user::DoubleClickAt(h.grid, p.x(), p.y());
    // The first click gives select, down, click and up, and the second gives dblclick, down and
    // up. The cell is already current by then, so it is not selected or clicked again.
    ASSERT_EQ(h.log.size(), 7u);
    EXPECT_EQ(h.log[0], "select 1,2");
    EXPECT_EQ(h.log[2], "click 1,2");
    EXPECT_EQ(h.log[3], "up");
    EXPECT_EQ(h.log[4], "dblclick");
    EXPECT_NE(h.log[5].find("double"), std::string::npos);
    EXPECT_EQ(h.log[6], "up");
}

TEST(StringGrid, RowSelectKeepsTheFirstColumnAndSelectsTheWholeRow) {
    GridHost h;
    TStringGrid* g = h.grid;
    g->SetColCount(3);
    g->SetFixedCols(0);
    TGridOptions o = g->Options();
    o << goRowSelect;
    g->SetOptions(o);
    h.ClickCell(2, 2);
    EXPECT_EQ(g->Row(), 2);
    // The click was in column 2, but with goRowSelect the current column stays at the first one
    // while the selection covers all three.
    EXPECT_EQ(g->Col(), 0);
    EXPECT_EQ(g->Selection(), TGridRect(0, 2, 2, 2));
    user::Key(g, Qt::Key_End);
    // End and Home move between rows here, not columns: to the last row, and to the first row
    // below the header.
    EXPECT_EQ(g->Row(), 4);
    user::Key(g, Qt::Key_Home);
    EXPECT_EQ(g->Row(), 1);
}

TEST(StringGrid, ScrollingByRowsMovesTheCellsAndShowsTheBar) {
    GridHost h;
    h.Watch();
    TStringGrid* g = h.grid;
    g->SetDefaultRowHeight(20);
    // 146 client pixels: the header and five rows of 21 fit wholly (126).
    g->SetRowCount(6);
    EXPECT_EQ(g->ClientWidth(), 336);
    EXPECT_EQ(g->VisibleRowCount(), 5);
    g->SetRowCount(20);
    // Twenty rows no longer fit, and the scroll bar takes its width from the client area.
    EXPECT_LT(g->ClientWidth(), 336);
    int withBar = g->ClientWidth();
    EXPECT_EQ(g->VisibleRowCount(), 5);
    // Column 0 takes 64 pixels and row 0 takes 20, each followed by a line of 1, so the cell
    // starts at 65, 21. The right and bottom edges are exclusive.
    EXPECT_EQ(g->CellRect(1, 1), TRect(65, 21, 129, 41));
    g->SetTopRow(4);
    // A cell scrolled out of view has an empty rectangle, while row 4 now lies where row 1 was.
    EXPECT_EQ(g->CellRect(1, 1), TRect());
    EXPECT_EQ(g->CellRect(1, 4), TRect(65, 21, 129, 41));
    EXPECT_EQ(g->CellRect(0, 0), TRect(0, 0, 64, 20));
    int col = 0, row = 0;
    // A height of 25 lies in the first row below the header, and after scrolling that is row 4.
    g->MouseToCell(70, 25, col, row);
    EXPECT_EQ(row, 4);
    // Moving the current row out of view scrolls it in as the last whole row.
    g->SetRow(12);
    // Five rows fit, so with row 12 as the last one the first is 12 - 5 + 1 = 8.
    EXPECT_EQ(g->TopRow(), 8);
    // Rows shrink back: no bar, the whole width again.
    g->SetRowCount(3);
    EXPECT_EQ(g->ClientWidth(), 336);
    EXPECT_GT(336, withBar);
    // The grid scrolls between asking OnSelectCell and firing OnClick, so OnClick already sees the
    // new position. Shrinking to three rows adds no entry, although row 12 is gone.
    EXPECT_EQ(h.log, (Log{"topleft 1,4", "select 1,12", "topleft 1,8", "click 1,12"}));
}

TEST(StringGrid, KeysRunAfterOnKeyDownWhichMayDropThem) {
    GridHost h;
    h.Watch();
    TStringGrid* g = h.grid;
    user::Key(g, Qt::Key_Down);
    EXPECT_EQ(g->Row(), 2);
    user::Key(g, Qt::Key_Right);
    EXPECT_EQ(g->Col(), 2);
    // 40 and 39 are the virtual key codes of Down and Right. Each key is reported before the move
    // it causes.
    EXPECT_EQ(h.log, (Log{"keydown 40", "select 1,2", "click 1,2", "keydown 39", "select 2,2",
                          "click 2,2"}));
    // Setting the code to 0 drops the key, so the grid does not move; other keys still pass.
    g->OnKeyDown = [](TObject*, WORD& k, TShiftState) {
        if (k == VK_DOWN)
            k = 0;
    };
    user::Key(g, Qt::Key_Down);
    EXPECT_EQ(g->Row(), 2);
    user::Key(g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(g->Selection(), TGridRect(4, 4, 4, 4));
    user::Key(g, Qt::Key_Up, Qt::ShiftModifier);
    // Shift keeps the cell 4,4 as the fixed end and moves the other one up. The rectangle is
    // stored with the smaller row first.
    EXPECT_EQ(g->Selection(), TGridRect(4, 3, 4, 4));
    user::Key(g, Qt::Key_Up);
    // Without Shift the range shrinks back to one cell, one row above the moving end at row 3.
    EXPECT_EQ(g->Selection(), TGridRect(4, 2, 4, 2));
}

TEST(StringGrid, TheEditorShowsTheEditTextAndStoresEveryChange) {
    GridHost h;
    TStringGrid* g = h.grid;
    TGridOptions o = g->Options();
    o << goEditing;
    g->SetOptions(o);
    g->SetCells(1, 1, "ab");
    std::vector<std::string> set;
    // Changes only what the editor opens with: the cell holds ab and the editor shows ab!.
    g->OnGetEditText = [](TObject*, int, int, AnsiString& v) { v = v + "!"; };
    g->OnSetEditText = [&](TObject*, int c, int r, const AnsiString& v) {
        set.push_back(Cell(c, r) + "=" + v.str());
    };
    user::Key(g, Qt::Key_F2);
    EXPECT_TRUE(g->EditorMode());
    auto* edit = g->Widget()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isHidden());
    EXPECT_EQ(edit->text(), QString("ab!"));
    edit->setFocus();
    // The form is not shown, so the key is sent straight to the line edit.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
    QCoreApplication::sendEvent(edit, &press);
    // The cell is written with each change, before Enter ends the edit.
    EXPECT_EQ(g->Cells(1, 1), AnsiString("ab!c"));
    // Enter ends the edit; the cell keeps the text.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(edit, &enter);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_TRUE(edit->isHidden());
    // Enter reports the text once more, so one typed character gives two equal entries.
    EXPECT_EQ(set, (std::vector<std::string>{"1,1=ab!c", "1,1=ab!c"}));
    // A typed character replaces the cell's text.
    user::Type(g, "z");
    EXPECT_TRUE(g->EditorMode());
    // An edit started by typing begins with the typed character alone, so neither the old text nor
    // the added exclamation mark is there.
    EXPECT_EQ(g->Cells(1, 1), AnsiString("z"));
    // Moving away closes the editor.
    g->SetRow(2);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_TRUE(edit->isHidden());
    // A click on the current cell opens it.
    h.ClickCell(1, 2);
    // SetRow had already made row 2 current. A click on any other cell would only have chosen it.
    EXPECT_TRUE(g->EditorMode());
}

TEST(StringGrid, RowSelectGridsOpenNoEditor) {
    GridHost h;
    TStringGrid* g = h.grid;
    TGridOptions o = g->Options();
    o << goEditing << goRowSelect;
    g->SetOptions(o);
    g->SetEditorMode(true);
    user::Type(g, "a");
    // findChild gives null if there is no line edit, so this relies on the grid having created it,
    // hidden, without any edit being started.
    EXPECT_TRUE(g->Widget()->findChild<QLineEdit*>()->isHidden());
    EXPECT_EQ(g->Cells(0, 1), AnsiString(""));
}

TEST(StringGrid, OnDrawCellDrawsOverTheDefaultCellWithItsState) {
    GridHost h;
    TStringGrid* g = h.grid;
    g->SetColCount(3);
    g->SetRowCount(3);
    g->SetFixedCols(0);
    TGridOptions o = g->Options();
    o << goRowSelect;
    g->SetOptions(o);
    g->SetCells(0, 1, "abc");
    std::vector<std::string> seen;
    g->OnDrawCell = [&](TObject*, int c, int r, const TRect& rect, TGridDrawState s) {
        seen.push_back(Cell(c, r) + (s.Contains(gdFixed) ? " fixed" : "") +
                       (s.Contains(gdSelected) ? " selected" : ""));
        // The handler runs after the grid has drawn the cell, so this fill covers the default
        // header.
        if (r == 0) {
            g->Canvas()->Brush()->SetColor(clRed);
            g->Canvas()->FillRect(rect);
        }
    };
    QImage shot = g->Widget()->grab().toImage();
    // Cells come row by row, each once. Row 1 is marked as selected in all its columns because of
    // goRowSelect.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"0,0 fixed", "1,0 fixed", "2,0 fixed", "0,1 selected",
                                        "1,1 selected", "2,1 selected", "0,2", "1,2", "2,2"}));
    // The header is red; the selected row has the highlight colour.
    EXPECT_EQ(shot.pixelColor(2 + 10, 2 + 10), QColor(255, 0, 0));
    // clHighlight names a system colour and has to be resolved first. The result holds red in its
    // lowest byte, hence the shifts below.
    int32_t hl = ColorToRGB(clHighlight);
    // 2 is the frame and 25 the header with its line, so this point is 20 pixels down in row 1,
    // and 60 across keeps it clear of the text.
    EXPECT_EQ(shot.pixelColor(2 + 60, 2 + 25 + 20),
              QColor(hl & 0xFF, (hl >> 8) & 0xFF, (hl >> 16) & 0xFF));
}

TEST(StringGrid, ColumnsAreSizedByDraggingTheirHeaderLine) {
    GridHost h;
    TStringGrid* g = h.grid;
    TGridOptions o = g->Options();
    o << goColSizing;
    g->SetOptions(o);
    // The right edge of column 1 in the header, in widget coordinates.
    int edge = 2 + 64 + 1 + 64;
    // The edge is at 131, and dragging it 30 pixels to the right makes the column 64 + 30 = 94
    // wide.
    user::DragAt(g, edge, 10, edge + 30, 10);
    EXPECT_EQ(g->ColWidths(1), 94);
    EXPECT_EQ(g->Row(), 1);
    // Without the option the header does nothing.
    g->SetOptions(TGridOptions());
    // The drag starts at the edge's new place, so with the option on it would have brought the
    // width back to 64.
    user::DragAt(g, edge + 30, 10, edge, 10);
    EXPECT_EQ(g->ColWidths(1), 94);
}

TEST(StringGrid, TheWheelMovesTheCurrentRow) {
    GridHost h;
    h.Watch();
    TStringGrid* g = h.grid;
    QPoint p = h.At(1, 1);
    // An angle of -120 is one notch of the wheel towards the user, which moves the current row
    // down by one.
    QWheelEvent down(p, g->Widget()->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(g->Widget(), &down);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(h.log, (Log{"select 1,2", "click 1,2"}));
}

TEST(StringGrid, AnOnDrawCellThatSetsUnchangedSizesLeavesTheGridIdle) {
    GridHost h;
    TStringGrid* g = h.grid;
    int target = 70;
    // Sizes set while drawing, as a handler that fits its columns does: only a
    // real change asks for another paint.
    g->OnDrawCell = [&](TObject*, int c, int r, const TRect&, TGridDrawState) {
        // Column 1 gets the target and the others get the width they already have. Only the first
        // paint after a change of target alters a size.
        g->SetColWidths(c, c == 1 ? target : g->ColWidths(c));
        g->SetRowHeights(r, g->RowHeights(r));
    };
    // Attached before the form is shown, so that the first paint is counted too.
    real::PaintCounter counter(g->Widget());
    h.form.Show();
    // Many rounds give an endless cycle time to show: if each paint asked for another, the count
    // would soon pass 3.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(g->ColWidths(1), 70);
    EXPECT_GE(counter.Count(), 1);
    EXPECT_LE(counter.Count(), 3);
    counter.Reset();
    // Changes only the variable; the width follows when Invalidate makes the handler run again.
    target = 90;
    g->Invalidate();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(g->ColWidths(1), 90);
    EXPECT_GE(counter.Count(), 1);
    EXPECT_LE(counter.Count(), 3);
}

// An editor that the program puts over the current cell (as the system's grids
// do with a combo box of their own) and the grid's own editor: after Enter or
// Escape ends the edit, the grid has the keyboard: Down moves, Enter opens the
// editor again and what is typed lands in it.
TEST(StringGrid, TheGridKeepsTheKeyboardWhenAnEditorOverItCloses) {
    // The two ways to edit: a combo box that the test lays over the cell, or the line edit built
    // into the grid.
    enum Editor { OverTheCell, OwnEditor };
    struct Case {
        Editor editor;
        Qt::Key end;
        // The cell's text after the edit has ended. Enter stores the typed x, while Escape in the
        // combo box leaves the cell empty.
        const char* kept;
    } cases[] = {{OverTheCell, Qt::Key_Return, "x"},
                 {OverTheCell, Qt::Key_Escape, ""},
                 {OwnEditor, Qt::Key_Return, "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.editor) + " " + std::to_string(c.end));
        real::Watchdog watchdog;
        GridHost h;
        TStringGrid* g = h.grid;
        auto* before = new TEdit(&h.form);
        before->SetParent(&h.form);
        before->SetBounds(8, 200, 100, 20);
        auto* input = new TComboBox(&h.form);
        input->SetParent(&h.form);
        input->SetVisible(false);
        // Controls after the editor in tab order, where the focus would go next.
        auto* after = new TEdit(&h.form);
        after->SetParent(&h.form);
        after->SetBounds(120, 200, 100, 20);
        auto open = [&] {
            const TRect r = g->CellRect(g->Col(), g->Row());
            // Converts the cell from the grid's client coordinates to the form's by adding the
            // grid's position and its frame. Cell 1,1 gives 8 + 2 + 65 = 75 across and 8 + 2 + 25
            // = 35 down, 64 wide and 24 high.
            input->SetBounds(g->Left() + 2 + r.Left, g->Top() + 2 + r.Top, r.Width(), r.Height());
            input->SetText(g->Cells(g->Col(), g->Row()));
            input->Show();
            // Must follow Show, since a hidden control cannot take the focus.
            input->SetFocus();
        };
        if (c.editor == OverTheCell) {
            g->OnKeyDown = [&](TObject*, WORD& k, TShiftState) {
                if (k == VK_RETURN) {
                    // Drops Enter so that the grid does not act on it as well after the box has
                    // opened.
                    k = 0;
                    open();
                }
            };
            g->OnDblClick = [&](TObject*) { open(); };
            input->OnKeyDown = [&](TObject*, WORD& k, TShiftState) {
                if (k == VK_RETURN)
                    g->SetCells(g->Col(), g->Row(), input->Text());
                if (k == VK_RETURN || k == VK_ESCAPE) {
                    k = 0;
                    // The box has the focus while it is being hidden, so the focus has to go
                    // somewhere. It must be the grid and not the next edit in tab order.
                    input->Hide();
                }
            };
        } else {
            TGridOptions o = g->Options();
            o << goEditing;
            g->SetOptions(o);
        }
        h.form.Show();
        // Real key presses go to whatever has the focus, so nothing below means anything unless
        // the window is active.
        ASSERT_TRUE(real::Activate(h.form.Widget()));
        if (c.editor == OverTheCell) {
            real::DoubleClick(g->Widget(), h.At(1, 1));
            ASSERT_TRUE(input->Focused());
        } else {
            real::Click(g->Widget(), h.At(1, 1));
            real::Key(Qt::Key_F2);
            ASSERT_TRUE(g->EditorMode());
        }
        real::Type(QStringLiteral("x"));
        real::Key(c.end);
        EXPECT_EQ(g->Cells(1, 1), AnsiString(c.kept));
        EXPECT_TRUE(g->Focused());
        real::Key(Qt::Key_Down);
        EXPECT_EQ(g->Row(), 2);
        // Only the combo box needs Enter to open again. The grid's own editor opens with the first
        // typed letter, and the second letter then has to land in it.
        if (c.editor == OverTheCell) {
            real::Key(Qt::Key_Return);
            EXPECT_TRUE(input->Focused());
        }
        real::Type(QStringLiteral("ab"));
        real::Key(Qt::Key_Return);
        EXPECT_EQ(g->Cells(1, 2), AnsiString("ab"));
        EXPECT_TRUE(g->Focused());
        // Both neighbours are still empty, so no typed character went astray while the focus was
        // changing.
        EXPECT_EQ(before->Text(), AnsiString(""));
        EXPECT_EQ(after->Text(), AnsiString(""));
    }
}
