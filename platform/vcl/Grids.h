// The string grid: a table of texts with fixed title rows and columns, drawn
// by the grid and then by its OnDrawCell handler on the grid's canvas.
#pragma once

#include "ControlCanvas.h"
#include "Controls.h"
#include "System.h"

#include <vector>

class QScrollBar;

enum TGridOption {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goDrawFocusSelected,
    goRowSizing,
    goColSizing,
    goRowMoving,
    goColMoving,
    goEditing,
    goTabs,
    goRowSelect,
    goAlwaysShowEditor,
    goThumbTracking
};
typedef Set<TGridOption, goFixedVertLine, goThumbTracking> TGridOptions;
enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
typedef Set<TGridDrawStateItem, gdSelected, gdFixed> TGridDrawState;

typedef std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>
    TDrawCellEvent;
typedef std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)> TSelectCellEvent;

class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent* AOwner);
    ~TStringGrid() override;
    const char* ClassName() const override { return "TStringGrid"; }

    int ColCount() const { return colCount_; }
    void SetColCount(int v);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int v);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int v);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int v);
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int v);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int v);
    int GridLineWidth() const { return 1; }
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions v);

    // Outside the grid a read gives "" and a write does nothing.
    AnsiString Cells(int col, int row) const;
    void SetCells(int col, int row, const AnsiString& text);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;

    // The current cell; with goRowSelect the whole row is selected.
    int Row() const { return row_; }
    void SetRow(int v);
    int Col() const { return col_; }
    void SetCol(int v);
    // The first row shown below the fixed rows.
    int TopRow() const { return topRow_; }
    void SetTopRow(int v);
    // Whole scrollable rows that fit below the fixed rows.
    int VisibleRowCount() const;
    // The cell at a client point; -1, -1 outside the cells.
    void MouseToCell(int x, int y, int& col, int& row) const;
    TRect CellRect(int col, int row) const;

    // The canvas of the grid, with the grid's font; OnDrawCell draws on it.
    TCanvas* Canvas() { return &canvas_; }

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;

protected:
    void WidgetPainted(QPaintEvent* event) override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void ApplyFont() override;

private:
    void Resize();
    void UpdateScrollBar();
    void DrawCell(int col, int row, const TRect& rect);
    int ColumnEdgeAt(int x) const;

    QScrollBar* scroll_;
    TControlCanvas canvas_;
    int colCount_ = 5;
    int rowCount_ = 5;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    TGridOptions options_;
    std::vector<std::vector<AnsiString>> cells_;
    std::vector<int> colWidths_;
    int row_ = 1;
    int col_ = 1;
    int topRow_ = 1;
    int sizingCol_ = -1;
    int sizingStart_ = 0;
    int sizingWidth_ = 0;
};
