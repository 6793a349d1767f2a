// The string grid of the class library: a table of text cells drawn by the grid
// (or by OnDrawCell), with fixed header rows and columns, a current cell, a
// selection, scrolling by whole rows and columns and an in-place editor.
#pragma once

#include "ControlCanvas.h"
#include "Controls.h"
#include "StdCtrls.h"
#include "SysUtils.h"

#include <QPointer>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class QLineEdit;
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

struct TGridCoord {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TGridCoord& a, const TGridCoord& b) {
        return a.X == b.X && a.Y == b.Y;
    }
};

// Columns Left..Right and rows Top..Bottom, both ends included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    TGridRect() = default;
    TGridRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
    friend bool operator==(const TGridRect& a, const TGridRect& b) {
        return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    }
};

VCL_DECLARE_EXCEPTION(EInvalidGridOperation, Exception)

typedef std::function<void(TObject* Sender, int ACol, int ARow, const TRect& Rect,
                           TGridDrawState State)>
    TDrawCellEvent;
typedef std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)> TSelectCellEvent;
typedef std::function<void(TObject* Sender, int ACol, int ARow, AnsiString& Value)> TGetEditEvent;
typedef std::function<void(TObject* Sender, int ACol, int ARow, const AnsiString& Value)>
    TSetEditEvent;

class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent* AOwner);
    ~TStringGrid() override;
    const char* ClassName() const override { return "TStringGrid"; }

    // Cells keep their text when the grid shrinks and shows it again when it
    // grows, as in the library.
    AnsiString Cells(int col, int row) const;
    void SetCells(int col, int row, const AnsiString& text);

    int ColCount() const { return colCount_; }
    void SetColCount(int v);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int v);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int v);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int v);

    int DefaultColWidth() const { return defaultColWidth_; }
    // Gives every column this width.
    void SetDefaultColWidth(int v);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    // Gives every row this height.
    void SetDefaultRowHeight(int v);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int height);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int v);

    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions v);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle v);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle v);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor v);
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool v);

    // The current cell. Setting it moves the current cell as a click does:
    // OnSelectCell may refuse, then OnClick fires.
    int Col() const { return current_.X; }
    void SetCol(int v);
    int Row() const { return current_.Y; }
    void SetRow(int v);
    TGridRect Selection() const;
    // Sets the current cell (top-left) and the anchor without events.
    void SetSelection(const TGridRect& r);

    int TopRow() const { return topLeft_.Y; }
    void SetTopRow(int v);
    int LeftCol() const { return topLeft_.X; }
    void SetLeftCol(int v);
    // Non-fixed rows and columns that are wholly visible from TopRow / LeftCol.
    int VisibleRowCount() const;
    int VisibleColCount() const;

    bool EditorMode() const { return editorMode_; }
    void SetEditorMode(bool v);

    // Client width and height less the frame and the visible scroll bars.
    int ClientWidth() const override;
    int ClientHeight() const override;

    // The cell under a client point; -1, -1 outside the cells.
    void MouseToCell(int x, int y, int& col, int& row) const;
    TGridCoord MouseCoord(int x, int y) const;
    // The cell's rectangle in client coordinates, clipped to the client area;
    // empty when the cell is not visible.
    TRect CellRect(int col, int row) const;

    // The canvas the cells are drawn on (valid for measuring at any time).
    TCanvas* Canvas() { return &canvas_; }

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TGetEditEvent OnGetEditText;
    TSetEditEvent OnSetEditText;
    TNotifyEvent OnTopLeftChanged;

protected:
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void WidgetPainted(QPaintEvent* event) override;
    bool WantsKey(WORD key) const override;
    // Sizing the control lays out the bars and the editor again.
    void AlignControls() override;

private:
    class GridWidget;
    friend class GridWidget;
    enum GridState { gsNormal, gsSelecting, gsColSizing, gsRowSizing };

    int BorderWidth() const;
    // Cells area (client) in widget coordinates.
    int ClientLeft() const { return BorderWidth(); }
    // Positions of the cell edges; -1 when not shown.
    int ColLeft(int col) const;
    int RowTop(int row) const;
    int FixedWidth() const;
    int FixedHeight() const;
    int MaxTopRow() const;
    int MaxLeftCol() const;
    bool VerticalBarShown() const;
    bool HorizontalBarShown() const;
    void Layout();
    void UpdateScrollBars();
    void Resized();
    void ClampCurrent();
    void MoveTopLeft(int col, int row);
    void ClampInView(const TGridCoord& cell);
    bool SelectCell(int col, int row);
    void MoveCurrent(int col, int row, bool moveAnchor, bool show);
    void FocusCell(int col, int row, bool moveAnchor);
    bool CanEditShow() const;
    void ShowEditor();
    void ShowEditorChar(char c);
    void HideEditor();
    void UpdateEdit();
    void UpdateText();
    void PlaceEditor();
    void EditorTextChanged();
    // The library's handling after the events: navigation and the editor.
    void GridKeyDown(WORD& key, TShiftState shift);
    void GridKeyPress(char& key);
    bool EditorKey(QEvent* event);
    bool GridMouse(QObject* watched, QEvent* event);
    int SizingAt(int x, int y, bool& columns) const;
    bool IsSelected(int col, int row) const;
    void DrawGrid();

    // A control the program put over the cells that took the focus from the grid
    // (an in-place editor of its own) hands it back when it is hidden.
    void WatchEditorOver(QWidget* focused);
    void EditorOverHidden();

    GridWidget* grid_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    QLineEdit* editor_ = nullptr;
    QPointer<QWidget> editorOver_;
    std::unique_ptr<QObject> editorOverWatch_;
    std::map<std::pair<int, int>, AnsiString> cells_;
    int colCount_ = 5;
    int rowCount_ = 5;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    int gridLineWidth_ = 1;
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    TGridOptions options_;
    TScrollStyle scrollBars_ = ssBoth;
    TBorderStyle borderStyle_ = bsSingle;
    TColor fixedColor_ = clBtnFace;
    bool defaultDrawing_ = true;
    TGridCoord current_;
    TGridCoord anchor_;
    TGridCoord topLeft_;
    bool editorMode_ = false;
    int inplaceCol_ = -1;
    int inplaceRow_ = -1;
    bool settingEditor_ = false;
    bool updatingBars_ = false;
    GridState state_ = gsNormal;
    int sizingIndex_ = -1;
    int sizingStart_ = 0;
    int sizingOrigin_ = 0;
    TControlCanvas canvas_;
};
