/*
 * Draws and runs a grid of text cells on a Qt widget: cell texts sit in a sparse map, column and
 * row sizes in two vectors, and the picture is built on a canvas before it is copied to the
 * widget. Keys arrive through the grid's own widget class, while mouse, wheel, focus and editor
 * events arrive through WidgetEvent. Moves of the current cell made by the user go through
 * MoveCurrent, and scrolling goes through MoveTopLeft. Setters that change counts, sizes or
 * options finish with Resized, which must clamp positions before it lays out bars and editor. One
 * line edit serves as the in-place editor for whichever cell is being edited. The flags
 * updatingBars_ and settingEditor_ mark changes made by the grid itself, so that the Qt signals
 * they raise are not taken for user input.
 */
#include "Grids.h"
#include "Gbk.h"
#include "SysUtils.h"
#include "WidgetHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

// The grid's own widget: keys that reach it after the control's key events run
// the grid's navigation and editor handling.
class TStringGrid::GridWidget : public vcl::PaintHost<QWidget> {
public:
    explicit GridWidget(TStringGrid* grid) : grid_(grid) {}
    // Called from the grid's destructor. With the pointer null, event leaves Tab to the base class
    // and keyPressEvent returns at once, so a late key cannot reach a grid that is going away.
    void Detach() { grid_ = nullptr; }

protected:
    // Tab reaches the grid's key handling when the grid takes it.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress && grid_ != nullptr) {
            auto* ke = static_cast<QKeyEvent*>(e);
            // QWidget::event uses Tab and Backtab to move the focus before keyPressEvent would see
            // them, so they have to be caught here when the grid wants them.
            if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) &&
                grid_->WantsKey(VK_TAB)) {
                keyPressEvent(ke);
                return true;
            }
        }
        return vcl::PaintHost<QWidget>::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (grid_ == nullptr)
            return;
        WORD key = vcl::VirtualKey(e);
        TShiftState shift = vcl::ShiftStateOf(e->modifiers());
        // Handlers run by the dispatch below may delete this widget. The QPointer turns null in
        // that case, and the text is copied beforehand so that it does not depend on what the
        // handlers do.
        QPointer<QWidget> alive(this);
        QString text = e->text();
        vcl::Dispatch([&] {
            if (key != 0)
                grid_->GridKeyDown(key, shift);
            // The widget is tested first, because grid_ is one of its members and can't be read
            // once it is gone. The character 0x7F is the text of the Delete key, which is no typed
            // character.
            if (alive.isNull() || grid_ == nullptr || text.isEmpty() ||
                text.at(0).unicode() == 0x7F)
                return;
            AnsiString bytes = vcl::FromQString(text);
            if (bytes.IsEmpty())
                return;
            // AnsiString counts from 1, so this is the first byte, and the empty case had to be
            // excluded above.
            char c = bytes[1];
            grid_->GridKeyPress(c);
        });
        // An accepted key does not travel on to the parent widget. The event belongs to the
        // caller, so this is valid even if the handlers deleted the widget.
        e->accept();
    }
    void keyReleaseEvent(QKeyEvent* e) override { e->accept(); }

private:
    TStringGrid* grid_;
};

namespace {
const int kNoCell = -1;

// Tells when the watched widget is hidden by the program.
class HideWatch : public QObject {
public:
    // The callback is kept for the life of the filter, so whatever it captures must live at least
    // as long as the filter does.
    explicit HideWatch(std::function<void()> hidden) : hidden_(std::move(hidden)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt marks a hide that comes from the window system, such as minimizing, as spontaneous.
        // Those are passed over, since the widget comes back by itself.
        if (event->type() == QEvent::Hide && !event->spontaneous())
            hidden_();
        // False lets the watched widget handle the event as usual; the filter just listens.
        return false;
    }

private:
    std::function<void()> hidden_;
};
} // namespace

TStringGrid::TStringGrid(TComponent* AOwner)
    : TWinControl(AOwner, new GridWidget(this)), grid_(static_cast<GridWidget*>(Widget())) {
    // The widget's events reach WidgetEvent while its children are made: the members
    // they compare against are null until then.
    hbar_ = new QScrollBar(Qt::Horizontal, Widget());
    vbar_ = new QScrollBar(Qt::Vertical, Widget());
    editor_ = new QLineEdit(Widget());
    options_ << goFixedVertLine << goFixedHorzLine << goVertLine << goHorzLine << goRangeSelect;
    // Both size vectors hold one entry for each column or row. The count setters keep it so, and
    // ColWidths and RowHeights index them on that basis.
    colWidths_.assign(static_cast<size_t>(colCount_), defaultColWidth_);
    rowHeights_.assign(static_cast<size_t>(rowCount_), defaultRowHeight_);
    // The current cell, the anchor and the scroll position start at the first cell that is not
    // fixed.
    current_ = {fixedCols_, fixedRows_};
    anchor_ = current_;
    topLeft_ = current_;
    hbar_->hide();
    vbar_->hide();
    editor_->hide();
    editor_->setFrame(false);
    // Has the editor's events delivered to WidgetEvent, where they are told apart by watched ==
    // editor_.
    WatchWidget(editor_);
    SetColor(clWindow);
    SetBounds(0, 0, 320, 120);
    ApplyFont();
    // A bar moved by the user scrolls the grid. When Layout or UpdateScrollBars sets the bar,
    // updatingBars_ is true and the signal is ignored, since the position is already known.
    QObject::connect(vbar_, &QScrollBar::valueChanged, vbar_, [this](int v) {
        if (!updatingBars_)
            vcl::Dispatch([this, v] { MoveTopLeft(LeftCol(), v); });
    });
    QObject::connect(hbar_, &QScrollBar::valueChanged, hbar_, [this](int v) {
        if (!updatingBars_)
            vcl::Dispatch([this, v] { MoveTopLeft(v, TopRow()); });
    });
    // Typing is written to the cell at each change, not just when the editor closes. Text loaded
    // by the grid itself is skipped through settingEditor_.
    QObject::connect(editor_, &QLineEdit::textChanged, editor_, [this](const QString&) {
        if (!settingEditor_)
            vcl::Dispatch([this] { UpdateText(); });
    });
    Layout();
}

TStringGrid::~TStringGrid() {
    BeginDestroy();
    grid_->Detach();
}

// ---------------------------------------------------------------------------
// Cells and sizes

AnsiString TStringGrid::Cells(int col, int row) const {
    // Empty texts are not stored, so a missing entry and an empty cell read the same.
    auto it = cells_.find({col, row});
    return it == cells_.end() ? AnsiString() : it->second;
}

void TStringGrid::SetCells(int col, int row, const AnsiString& text) {
    // Only negative indexes are refused. Text may be stored beyond the present counts, and
    // shrinking the grid leaves stored texts in the map, so they show again when it grows.
    if (col < 0 || row < 0)
        throw EInvalidGridOperation("Grid index out of range");
    if (text.IsEmpty())
        cells_.erase({col, row});
    else
        cells_[{col, row}] = text;
    // If the cell is open in the editor, the editor has to show the new text. The flag is already
    // set when the change came from the editor itself (see UpdateText); writing it back then would
    // move the cursor while the user types.
    if (col == inplaceCol_ && row == inplaceRow_ && !settingEditor_) {
        settingEditor_ = true;
        editor_->setText(vcl::ToQString(text));
        settingEditor_ = false;
    }
    Invalidate();
}

// Keeps at least one column, and at least one that is not fixed: with 5 columns of which 2 are
// fixed, a new count of 2 lowers the fixed count to 1.
void TStringGrid::SetColCount(int v) {
    v = std::max(v, 1);
    if (v == colCount_)
        return;
    if (v <= fixedCols_)
        fixedCols_ = v - 1;
    colCount_ = v;
    // Columns that stay keep their widths; added ones get the default width.
    colWidths_.resize(static_cast<size_t>(v), defaultColWidth_);
    Resized();
}

// Follows the same rules as SetColCount: at least one row, at least one of them not fixed, and
// heights of remaining rows kept.
void TStringGrid::SetRowCount(int v) {
    v = std::max(v, 1);
    if (v == rowCount_)
        return;
    if (v <= fixedRows_)
        fixedRows_ = v - 1;
    rowCount_ = v;
    rowHeights_.resize(static_cast<size_t>(v), defaultRowHeight_);
    Resized();
}

void TStringGrid::SetFixedCols(int v) {
    if (v == fixedCols_)
        return;
    if (v < 0)
        throw EInvalidGridOperation("Grid index out of range");
    if (v >= colCount_)
        throw EInvalidGridOperation("Fixed column count must be less than column count");
    // Any change of the fixed count sends the scroll position, current cell and anchor back to the
    // first non-fixed cell, on both axes. SelectCell is not asked, so OnSelectCell does not fire.
    fixedCols_ = v;
    topLeft_ = {fixedCols_, fixedRows_};
    current_ = topLeft_;
    anchor_ = current_;
    Resized();
}

void TStringGrid::SetFixedRows(int v) {
    if (v == fixedRows_)
        return;
    if (v < 0)
        throw EInvalidGridOperation("Grid index out of range");
    if (v >= rowCount_)
        throw EInvalidGridOperation("Fixed row count must be less than row count");
    fixedRows_ = v;
    topLeft_ = {fixedCols_, fixedRows_};
    current_ = topLeft_;
    anchor_ = current_;
    Resized();
}

void TStringGrid::SetDefaultColWidth(int v) {
    defaultColWidth_ = v;
    // Replaces the widths of all columns, including those set one by one with SetColWidths.
    colWidths_.assign(static_cast<size_t>(colCount_), v);
    Resized();
}

void TStringGrid::SetDefaultRowHeight(int v) {
    defaultRowHeight_ = v;
    // As with the widths, this discards heights that were set row by row.
    rowHeights_.assign(static_cast<size_t>(rowCount_), v);
    Resized();
}

int TStringGrid::ColWidths(int col) const {
    // Reading outside the grid gives the default width, whereas SetColWidths throws for the same
    // index.
    if (col < 0 || col >= colCount_)
        return defaultColWidth_;
    return colWidths_[static_cast<size_t>(col)];
}

void TStringGrid::SetColWidths(int col, int width) {
    if (col < 0 || col >= colCount_)
        throw EInvalidGridOperation("Grid index out of range");
    // A width of 0 is allowed and hides the column: DrawGrid skips its cells and fires no
    // OnDrawCell for them.
    width = std::max(width, 0);
    // An unchanged width repaints nothing: OnDrawCell handlers may set widths.
    if (colWidths_[static_cast<size_t>(col)] == width)
        return;
    colWidths_[static_cast<size_t>(col)] = width;
    Resized();
}

int TStringGrid::RowHeights(int row) const {
    if (row < 0 || row >= rowCount_)
        return defaultRowHeight_;
    return rowHeights_[static_cast<size_t>(row)];
}

void TStringGrid::SetRowHeights(int row, int height) {
    if (row < 0 || row >= rowCount_)
        throw EInvalidGridOperation("Grid index out of range");
    height = std::max(height, 0);
    if (rowHeights_[static_cast<size_t>(row)] == height)
        return;
    rowHeights_[static_cast<size_t>(row)] = height;
    Resized();
}

void TStringGrid::SetGridLineWidth(int v) {
    gridLineWidth_ = std::max(v, 0);
    Resized();
}

void TStringGrid::SetOptions(TGridOptions v) {
    options_ = v;
    // A row selection is held as a current cell in the first non-fixed column and an anchor in the
    // last column. The editor can't be shown in this mode (see CanEditShow), so an open one is
    // closed and its text stored.
    if (options_.Contains(goRowSelect)) {
        current_.X = fixedCols_;
        anchor_.X = colCount_ - 1;
        HideEditor();
    }
    if (!options_.Contains(goEditing))
        HideEditor();
    Resized();
}

void TStringGrid::SetScrollBars(TScrollStyle v) {
    scrollBars_ = v;
    Resized();
}

void TStringGrid::SetBorderStyle(TBorderStyle v) {
    borderStyle_ = v;
    Resized();
}

void TStringGrid::SetFixedColor(TColor v) {
    fixedColor_ = v;
    Invalidate();
}

void TStringGrid::SetDefaultDrawing(bool v) {
    defaultDrawing_ = v;
    Invalidate();
}

// ---------------------------------------------------------------------------
// Geometry

int TStringGrid::BorderWidth() const {
    // WidgetPainted draws the frame when this value is exactly 2, so the width here and the frame
    // drawing must be changed together.
    return borderStyle_ == bsSingle ? 2 : 0;
}

namespace {
// Room for a line is reserved after every cell as soon as either option is on, so fixed and normal
// cells share one spacing. DrawGrid then decides which of the two kinds is painted; with one
// option on, the other kind leaves an empty gap.
int LineOf(const TGridOptions& o, TGridOption fixed, TGridOption normal, int width) {
    return (o.Contains(fixed) || o.Contains(normal)) ? width : 0;
}
} // namespace

// Counts the line after each fixed column as well, so the result is where the scrolling part
// begins: two fixed columns of 64 with a line of 1 give 130.
int TStringGrid::FixedWidth() const {
    int lw = LineOf(options_, goFixedVertLine, goVertLine, gridLineWidth_);
    int w = 0;
    for (int c = 0; c < fixedCols_; ++c)
        w += ColWidths(c) + lw;
    return w;
}

int TStringGrid::FixedHeight() const {
    int lw = LineOf(options_, goFixedHorzLine, goHorzLine, gridLineWidth_);
    int h = 0;
    for (int r = 0; r < fixedRows_; ++r)
        h += RowHeights(r) + lw;
    return h;
}

// Gives the left edge inside the frame, or kNoCell for a column outside the grid or scrolled out
// to the left. With one fixed column, widths of 64, a line of 1 and topLeft_.X at 3, column 4 lies
// at 65 + 65 = 130 and column 2 gives kNoCell. A column past the right edge still gets a position,
// so callers compare it with ClientWidth.
int TStringGrid::ColLeft(int col) const {
    if (col < 0 || col >= colCount_)
        return kNoCell;
    int lw = LineOf(options_, goFixedVertLine, goVertLine, gridLineWidth_);
    if (col < fixedCols_) {
        int x = 0;
        for (int c = 0; c < col; ++c)
            x += ColWidths(c) + lw;
        return x;
    }
    if (col < topLeft_.X)
        return kNoCell;
    int x = FixedWidth();
    for (int c = topLeft_.X; c < col; ++c)
        x += ColWidths(c) + lw;
    return x;
}

// The same for rows: kNoCell above the scroll position or outside the grid, otherwise a top that
// may lie below the visible area.
int TStringGrid::RowTop(int row) const {
    if (row < 0 || row >= rowCount_)
        return kNoCell;
    int lw = LineOf(options_, goFixedHorzLine, goHorzLine, gridLineWidth_);
    if (row < fixedRows_) {
        int y = 0;
        for (int r = 0; r < row; ++r)
            y += RowHeights(r) + lw;
        return y;
    }
    if (row < topLeft_.Y)
        return kNoCell;
    int y = FixedHeight();
    for (int r = topLeft_.Y; r < row; ++r)
        y += RowHeights(r) + lw;
    return y;
}

namespace {
// The first index from which the cells up to count - 1 fit into space.
int MaxTopOf(const std::vector<int>& sizes, int fixed, int count, int lineWidth, int space) {
    int used = 0;
    int top = count;
    for (int i = count - 1; i >= fixed; --i) {
        used += sizes[static_cast<size_t>(i)] + lineWidth;
        // The line after the last cell may fall outside, hence the extra lineWidth. With sizes of
        // 20, a line of 1 and a space of 104, five cells add up to 105, which still passes; a
        // sixth makes 126 and ends the walk.
        if (used > space + lineWidth)
            break;
        top = i;
    }
    // When not even the last cell fits, top is still count, and the result falls back to the last
    // cell. It is not allowed to go below the first non-fixed one.
    return std::max(std::min(top, count - 1), fixed);
}
} // namespace

int TStringGrid::MaxTopRow() const {
    int lw = LineOf(options_, goFixedHorzLine, goHorzLine, gridLineWidth_);
    return MaxTopOf(rowHeights_, fixedRows_, rowCount_, lw, ClientHeight() - FixedHeight());
}

int TStringGrid::MaxLeftCol() const {
    int lw = LineOf(options_, goFixedVertLine, goVertLine, gridLineWidth_);
    return MaxTopOf(colWidths_, fixedCols_, colCount_, lw, ClientWidth() - FixedWidth());
}

bool TStringGrid::VerticalBarShown() const {
    // isHidden tells what Layout decided. isVisible would be false as long as the grid's window is
    // not shown, and the client size would then ignore the bar.
    return !vbar_->isHidden();
}

bool TStringGrid::HorizontalBarShown() const {
    return !hbar_->isHidden();
}

// The result depends on whether the vertical bar is shown at this moment, which is why Layout has
// to settle the bars before it reads the final size. It is 0 for a widget narrower than its frame
// and bar.
int TStringGrid::ClientWidth() const {
    int w = Widget()->width() - 2 * BorderWidth();
    if (VerticalBarShown())
        w -= vbar_->sizeHint().width();
    return std::max(w, 0);
}

int TStringGrid::ClientHeight() const {
    int h = Widget()->height() - 2 * BorderWidth();
    if (HorizontalBarShown())
        h -= hbar_->sizeHint().height();
    return std::max(h, 0);
}

// Counts the non-fixed rows that are wholly visible from the scroll position on; the line after
// the last one need not fit. It is 0 when not even one fits, so callers that page or divide the
// view raise it to 1.
int TStringGrid::VisibleRowCount() const {
    int lw = LineOf(options_, goFixedHorzLine, goHorzLine, gridLineWidth_);
    int y = FixedHeight(), n = 0, h = ClientHeight();
    for (int r = topLeft_.Y; r < rowCount_; ++r) {
        y += RowHeights(r);
        if (y > h)
            break;
        y += lw;
        ++n;
    }
    return n;
}

int TStringGrid::VisibleColCount() const {
    int lw = LineOf(options_, goFixedVertLine, goVertLine, gridLineWidth_);
    int x = FixedWidth(), n = 0, w = ClientWidth();
    for (int c = topLeft_.X; c < colCount_; ++c) {
        x += ColWidths(c);
        if (x > w)
            break;
        x += lw;
        ++n;
    }
    return n;
}

TRect TStringGrid::CellRect(int col, int row) const {
    int l = ColLeft(col), t = RowTop(row);
    // A cell scrolled out or starting beyond the client area gives a default TRect. PlaceEditor
    // relies on its having no width or height.
    if (l == kNoCell || t == kNoCell)
        return TRect();
    int w = ClientWidth(), h = ClientHeight();
    if (l >= w || t >= h)
        return TRect();
    // Cut at the client area, so that an editor placed on a partly visible cell does not cover a
    // scroll bar.
    return TRect(l, t, std::min(l + ColWidths(col), w), std::min(t + RowHeights(row), h));
}

void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
    TGridCoord c = MouseCoord(x, y);
    col = c.X;
    row = c.Y;
}

// Takes a point inside the frame. If either direction hits nothing, both results are -1, so a
// caller never gets a valid column with an invalid row.
TGridCoord TStringGrid::MouseCoord(int x, int y) const {
    TGridCoord out{-1, -1};
    if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight())
        return out;
    int vlw = LineOf(options_, goFixedVertLine, goVertLine, gridLineWidth_);
    int hlw = LineOf(options_, goFixedHorzLine, goHorzLine, gridLineWidth_);
    // Looks through the fixed cells first and then from the scroll position, adding up the right
    // edges. The line after a cell belongs to that cell. With one fixed column, widths of 64, a
    // line of 1 and first at 3, a position of 70 is past 65 but before 130, so it gives column 3.
    auto find = [](int pos, int fixed, int first, int count, int lw, auto size) {
        int edge = 0;
        for (int i = 0; i < fixed; ++i) {
            edge += size(i) + lw;
            if (pos < edge)
                return i;
        }
        for (int i = first; i < count; ++i) {
            edge += size(i) + lw;
            if (pos < edge)
                return i;
        }
        return -1;
    };
    int c = find(x, fixedCols_, topLeft_.X, colCount_, vlw, [this](int i) { return ColWidths(i); });
    int r =
        find(y, fixedRows_, topLeft_.Y, rowCount_, hlw, [this](int i) { return RowHeights(i); });
    if (c < 0 || r < 0)
        return out;
    return {c, r};
}

// ---------------------------------------------------------------------------
// Layout and scrolling

void TStringGrid::Resized() {
    // The positions must be back inside the grid before Layout, which reads cell sizes from
    // topLeft_ on and hands the position to the bars.
    ClampCurrent();
    Layout();
    Invalidate();
}

// Relies on the fixed counts being smaller than the column and row counts, which the setters
// ensure; otherwise the range would be empty. It corrects the positions silently, without
// OnSelectCell or OnTopLeftChanged.
void TStringGrid::ClampCurrent() {
    auto clamp = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
    current_.X = clamp(current_.X, fixedCols_, colCount_ - 1);
    current_.Y = clamp(current_.Y, fixedRows_, rowCount_ - 1);
    anchor_.X = clamp(anchor_.X, fixedCols_, colCount_ - 1);
    anchor_.Y = clamp(anchor_.Y, fixedRows_, rowCount_ - 1);
    // Restores the shape of a row selection after the column count or the fixed columns have
    // changed.
    if (options_.Contains(goRowSelect)) {
        current_.X = fixedCols_;
        anchor_.X = colCount_ - 1;
    }
    topLeft_.X = clamp(topLeft_.X, fixedCols_, colCount_ - 1);
    topLeft_.Y = clamp(topLeft_.Y, fixedRows_, rowCount_ - 1);
}

void TStringGrid::Layout() {
    if (InDestroy())
        return;
    // Setting the range can change a bar's value and setting the value raises valueChanged. The
    // flag keeps both from coming back as scrolling.
    updatingBars_ = true;
    int b = BorderWidth();
    int w = Widget()->width(), h = Widget()->height();
    int vw = vbar_->sizeHint().width(), hh = hbar_->sizeHint().height();
    bool allowV = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    bool allowH = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    // Whether the rows (columns) fit is read with the bars as they are, so
    // settle them in two passes.
    vbar_->hide();
    hbar_->hide();
    // The first pass measures with no bars. A bar that appears takes space and may make the other
    // one necessary: a vertical bar narrows the client area, and columns that just fitted may no
    // longer do so. The second pass measures with the bars of the first in place.
    for (int pass = 0; pass < 2; ++pass) {
        // A bar is needed when the last rows can be reached only by scrolling, that is when the
        // greatest useful top row lies after the first non-fixed one.
        bool showV = allowV && MaxTopRow() > fixedRows_;
        bool showH = allowH && MaxLeftCol() > fixedCols_;
        vbar_->setHidden(!showV);
        hbar_->setHidden(!showH);
    }
    // Read after the two passes, because the client size now accounts for the bars that are shown.
    int cw = ClientWidth(), ch = ClientHeight();
    vbar_->setGeometry(b + cw, b, vw, ch);
    hbar_->setGeometry(b, b + ch, cw, hh);
    (void)w;
    (void)h;
    int maxTop = MaxTopRow(), maxLeft = MaxLeftCol();
    // The bar's values are row numbers, not pixels, so its signal can be passed to MoveTopLeft
    // unchanged.
    vbar_->setRange(fixedRows_, maxTop);
    vbar_->setPageStep(std::max(1, VisibleRowCount()));
    hbar_->setRange(fixedCols_, maxLeft);
    hbar_->setPageStep(std::max(1, VisibleColCount()));
    vbar_->setValue(topLeft_.Y);
    hbar_->setValue(topLeft_.X);
    updatingBars_ = false;
    // The client area may have changed, so an open editor has to be moved or cut anew.
    PlaceEditor();
}

void TStringGrid::AlignControls() {
    // The bars are laid out after the inherited alignment, from the widget size that holds then.
    TWinControl::AlignControls();
    Layout();
}

void TStringGrid::UpdateScrollBars() {
    updatingBars_ = true;
    vbar_->setValue(topLeft_.Y);
    hbar_->setValue(topLeft_.X);
    updatingBars_ = false;
}

void TStringGrid::MoveTopLeft(int col, int row) {
    // Limits the position to the last cell, not to the last full page. The key handling applies
    // the tighter limit of MaxLeftCol and MaxTopRow before it calls this.
    col = std::max(fixedCols_, std::min(col, colCount_ - 1));
    row = std::max(fixedRows_, std::min(row, rowCount_ - 1));
    // An unchanged position ends here, so OnTopLeftChanged fires for real moves only.
    if (col == topLeft_.X && row == topLeft_.Y)
        return;
    topLeft_ = {col, row};
    UpdateScrollBars();
    PlaceEditor();
    Invalidate();
    // Fired last, when the bars and the editor already match the new position that a handler will
    // read.
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TStringGrid::SetTopRow(int v) {
    if (v != topLeft_.Y)
        MoveTopLeft(topLeft_.X, v);
}

void TStringGrid::SetLeftCol(int v) {
    if (v != topLeft_.X)
        MoveTopLeft(v, topLeft_.Y);
}

// Scrolls just far enough to make the cell wholly visible, and not at all if it already is.
void TStringGrid::ClampInView(const TGridCoord& cell) {
    int top = topLeft_.Y, left = topLeft_.X;
    int lastRow = topLeft_.Y + VisibleRowCount() - 1;
    int lastCol = topLeft_.X + VisibleColCount() - 1;
    int hlw = LineOf(options_, goFixedHorzLine, goHorzLine, gridLineWidth_);
    int vlw = LineOf(options_, goFixedVertLine, goVertLine, gridLineWidth_);
    if (cell.Y < topLeft_.Y) {
        top = cell.Y;
    } else if (cell.Y > lastRow) {
        // The top that makes the cell the last whole row.
        int space = ClientHeight() - FixedHeight(), used = 0;
        // Walks upwards from the cell while whole rows still fit. With rows of 20, a line of 1 and
        // a space of 104, going to row 8 adds rows 8 to 4 for 105 and stops at 126, so row 4
        // becomes the top. A cell too tall to fit becomes the top row itself.
        top = cell.Y;
        for (int r = cell.Y; r >= fixedRows_; --r) {
            used += RowHeights(r) + hlw;
            if (used > space + hlw)
                break;
            top = r;
        }
    }
    if (cell.X < topLeft_.X) {
        left = cell.X;
    } else if (cell.X > lastCol) {
        int space = ClientWidth() - FixedWidth(), used = 0;
        left = cell.X;
        for (int c = cell.X; c >= fixedCols_; --c) {
            used += ColWidths(c) + vlw;
            if (used > space + vlw)
                break;
            left = c;
        }
    }
    // In row selection current_.X is the first non-fixed column. Without this, each move to
    // another row would throw the view back to the left.
    if (options_.Contains(goRowSelect))
        left = topLeft_.X;
    MoveTopLeft(left, top);
}

// ---------------------------------------------------------------------------
// Current cell and selection

TGridRect TStringGrid::Selection() const {
    // The current cell and the anchor are opposite corners in any order, so the rectangle is
    // sorted: current (4, 6) with anchor (2, 3) gives columns 2 to 4 and rows 3 to 6.
    TGridRect r(std::min(current_.X, anchor_.X), std::min(current_.Y, anchor_.Y),
                std::max(current_.X, anchor_.X), std::max(current_.Y, anchor_.Y));
    if (options_.Contains(goRowSelect)) {
        r.Left = fixedCols_;
        r.Right = colCount_ - 1;
    }
    return r;
}

void TStringGrid::SetSelection(const TGridRect& r) {
    // The top left corner becomes the current cell and the opposite one the anchor. This neither
    // asks SelectCell nor scrolls the view.
    current_ = {r.Left, r.Top};
    anchor_ = {r.Right, r.Bottom};
    ClampCurrent();
    Invalidate();
}

bool TStringGrid::SelectCell(int col, int row) {
    // Without a handler each cell may be selected; a handler can refuse by clearing the flag.
    bool can = true;
    if (OnSelectCell)
        OnSelectCell(this, col, row, can);
    return can;
}

void TStringGrid::MoveCurrent(int col, int row, bool moveAnchor, bool show) {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        throw EInvalidGridOperation("Grid index out of range");
    // A refusal leaves everything as it was: the cell, the anchor, the editor and the scroll
    // position.
    if (!SelectCell(col, row))
        return;
    current_ = {col, row};
    // HideEditor stores the text under inplaceCol_ and inplaceRow_, which still name the old cell,
    // so it may run after current_ has changed. It also clears editorMode_, so a later UpdateEdit
    // stays without effect unless goAlwaysShowEditor is set.
    if (!options_.Contains(goAlwaysShowEditor))
        HideEditor();
    // Leaving the anchor behind is what extends a selection. Without goRangeSelect the anchor goes
    // along in any case, so the selection stays a single cell, or a single row.
    if (moveAnchor || !options_.Contains(goRangeSelect)) {
        anchor_ = current_;
        if (options_.Contains(goRowSelect))
            anchor_.X = colCount_ - 1;
    }
    if (options_.Contains(goRowSelect))
        current_.X = fixedCols_;
    if (show)
        ClampInView(current_);
    Invalidate();
}

// Used for keys, the wheel and the Col and Row setters. UpdateEdit has to follow the move, since
// it loads the text of whatever cell is then current.
void TStringGrid::FocusCell(int col, int row, bool moveAnchor) {
    MoveCurrent(col, row, moveAnchor, true);
    UpdateEdit();
    Click();
}

void TStringGrid::SetCol(int v) {
    // Setting the column it already has fires neither OnSelectCell nor a click.
    if (v != current_.X)
        FocusCell(v, current_.Y, true);
}

void TStringGrid::SetRow(int v) {
    if (v != current_.Y)
        FocusCell(current_.X, v, true);
}

bool TStringGrid::IsSelected(int col, int row) const {
    TGridRect s = Selection();
    return col >= s.Left && col <= s.Right && row >= s.Top && row <= s.Bottom;
}

// ---------------------------------------------------------------------------
// In-place editor

bool TStringGrid::CanEditShow() const {
    return options_.Contains(goEditing) && !options_.Contains(goRowSelect) && editorMode_ &&
           current_.X >= fixedCols_ && current_.Y >= fixedRows_;
}

void TStringGrid::SetEditorMode(bool v) {
    if (!v) {
        HideEditor();
        return;
    }
    ShowEditor();
    // UpdateEdit selects the whole text when it loads a cell. The selection is dropped here so
    // that the next typed character adds to the text and doesn't replace it.
    if (editor_->isVisible() || !editor_->isHidden())
        editor_->deselect();
}

void TStringGrid::ShowEditor() {
    editorMode_ = true;
    UpdateEdit();
}

void TStringGrid::ShowEditorChar(char c) {
    ShowEditor();
    // The editor stays hidden when CanEditShow refuses, for example in row selection; the
    // character is then discarded.
    if (editor_->isHidden())
        return;
    // When the editor has just opened, its whole text is selected. A typed character therefore
    // replaces the old text, and a backspace clears it.
    if (c == 8)
        editor_->backspace();
    else
        editor_->insert(vcl::ToQString(AnsiString(c)));
}

void TStringGrid::HideEditor() {
    editorMode_ = false;
    if (inplaceCol_ == kNoCell)
        return;
    // Must run before the two members below are reset, because it takes the cell to write to from
    // them.
    UpdateText();
    inplaceCol_ = kNoCell;
    inplaceRow_ = kNoCell;
    // Asked before hide, since a hidden widget loses the focus. It goes back to the grid so that
    // the arrow keys keep working.
    bool hadFocus = editor_->hasFocus();
    editor_->hide();
    if (hadFocus)
        Widget()->setFocus(Qt::OtherFocusReason);
    Invalidate();
}

void TStringGrid::UpdateEdit() {
    if (!CanEditShow())
        return;
    // The text is loaded just when the editor comes to a different cell. Another call for the same
    // cell leaves the typed text and the cursor alone.
    if (current_.X != inplaceCol_ || current_.Y != inplaceRow_) {
        inplaceCol_ = current_.X;
        inplaceRow_ = current_.Y;
        AnsiString text = Cells(inplaceCol_, inplaceRow_);
        // The handler gets the cell's text before it is loaded and may replace it with another
        // form for editing.
        if (OnGetEditText)
            OnGetEditText(this, inplaceCol_, inplaceRow_, text);
        settingEditor_ = true;
        editor_->setText(vcl::ToQString(text));
        settingEditor_ = false;
        editor_->selectAll();
    }
    PlaceEditor();
    editor_->show();
    // The editor takes the focus over from the grid but does not pull it away from some other
    // control.
    if (Widget()->hasFocus())
        editor_->setFocus(Qt::OtherFocusReason);
}

void TStringGrid::PlaceEditor() {
    if (inplaceCol_ == kNoCell)
        return;
    TRect r = CellRect(inplaceCol_, inplaceRow_);
    // A cell scrolled out of view shrinks the editor to nothing and does not hide it, because
    // hiding would cost it the focus in the middle of an edit.
    if (r.Width() <= 0 || r.Height() <= 0) {
        editor_->setGeometry(0, 0, 0, 0);
        return;
    }
    // CellRect counts from inside the frame, the editor's geometry from the widget's corner.
    int b = BorderWidth();
    editor_->setGeometry(b + r.Left, b + r.Top, r.Width(), r.Height());
    editor_->setFont(Widget()->font());
}

void TStringGrid::UpdateText() {
    if (inplaceCol_ == kNoCell || inplaceRow_ == kNoCell)
        return;
    AnsiString value = vcl::FromQString(editor_->text());
    int col = inplaceCol_, row = inplaceRow_;
    if (value != Cells(col, row)) {
        // Tells SetCells that the text comes from the editor, so it is not written back there.
        settingEditor_ = true;
        SetCells(col, row, value);
        settingEditor_ = false;
    }
    // Fires even if the text equals the cell's, as when HideEditor closes an editor in which
    // nothing was typed.
    if (OnSetEditText)
        OnSetEditText(this, col, row, value);
}

// The program's own editors sit over the cells as siblings of the grid. When
// one that took the focus from the grid is hidden while it has it, the focus
// goes back to the grid, as it does from the grid's own editor.
void TStringGrid::WatchEditorOver(QWidget* focused) {
    // Leaves out the grid itself, its own children such as the in-place editor, separate windows,
    // and widgets in another window, whose positions can't be compared.
    QWidget* w = Widget();
    if (focused == nullptr || focused == w || focused->isWindow() || w->isAncestorOf(focused) ||
        focused->window() != w->window())
        return;
    QWidget* top = w->window();
    // The two widgets may have different parents, so both rectangles are mapped to their common
    // window before they are compared.
    const QRect over(focused->mapTo(top, QPoint(0, 0)), focused->size());
    const QRect cells(w->mapTo(top, QPoint(0, 0)), w->size());
    if (!over.intersects(cells) || focused == editorOver_)
        return;
    // One filter object serves all such editors. It is taken off the previous one before it goes
    // to the next, so at most one widget is watched.
    if (!editorOverWatch_)
        editorOverWatch_ = std::make_unique<HideWatch>([this] { EditorOverHidden(); });
    if (!editorOver_.isNull())
        editorOver_->removeEventFilter(editorOverWatch_.get());
    editorOver_ = focused;
    focused->installEventFilter(editorOverWatch_.get());
}

void TStringGrid::EditorOverHidden() {
    QWidget* w = Widget();
    QWidget* focus = QApplication::focusWidget();
    // The focus is moved only if it is still in the hidden editor or in a child of it; if it is
    // elsewhere, it stays there.
    if (InDestroy() || editorOver_.isNull() || focus == nullptr ||
        (focus != editorOver_ && !editorOver_->isAncestorOf(focus)))
        return;
    // Not when the grid goes away with it (its window or a parent being hidden).
    QWidget* top = w->window();
    if (top->isVisible() && w->isVisibleTo(top) && w->isEnabled())
        w->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// Keys

bool TStringGrid::WantsKey(WORD key) const {
    // Without goTabs, and in row selection, Tab keeps its usual job of moving to the next control.
    return key == VK_TAB && options_.Contains(goTabs) && !options_.Contains(goRowSelect);
}

void TStringGrid::GridKeyDown(WORD& key, TShiftState shift) {
    // The keys change copies of the current cell and the scroll position. These may leave the grid
    // for a moment and are brought back into range after the switch, before anything is applied.
    TGridCoord cur = current_, tl = topLeft_;
    bool rowSelect = options_.Contains(goRowSelect);
    // At least 1, so that paging still moves when not even one whole row fits.
    int page = std::max(1, VisibleRowCount());
    int pageW = std::max(1, VisibleColCount());
    // With Ctrl, Up and Down scroll without moving the current cell, Left and Right move by a page
    // of columns, Page Up and Page Down go to the first and last whole row in view, and Home and
    // End go to the corners of the grid.
    if (shift.Contains(ssCtrl)) {
        switch (key) {
        case VK_UP:
            --tl.Y;
            break;
        case VK_DOWN:
            ++tl.Y;
            break;
        case VK_LEFT:
            if (!rowSelect) {
                cur.X -= pageW;
                tl.X -= pageW;
            }
            break;
        case VK_RIGHT:
            if (!rowSelect) {
                cur.X += pageW;
                tl.X += pageW;
            }
            break;
        case VK_PRIOR:
            cur.Y = topLeft_.Y;
            break;
        case VK_NEXT:
            cur.Y = topLeft_.Y + page - 1;
            break;
        case VK_HOME:
            cur = {fixedCols_, fixedRows_};
            break;
        case VK_END:
            cur = {colCount_ - 1, rowCount_ - 1};
            break;
        default:
            break;
        }
    } else {
        switch (key) {
        case VK_UP:
            --cur.Y;
            break;
        case VK_DOWN:
            ++cur.Y;
            break;
        // In row selection there is no column to move to, so Left and Right scroll sideways
        // instead.
        case VK_LEFT:
            if (rowSelect)
                --tl.X;
            else
                --cur.X;
            break;
        case VK_RIGHT:
            if (rowSelect)
                ++tl.X;
            else
                ++cur.X;
            break;
        // Cell and view move by the same number of rows, so the current cell keeps its place on
        // the screen until an end is reached.
        case VK_NEXT:
            cur.Y += page;
            tl.Y += page;
            break;
        case VK_PRIOR:
            cur.Y -= page;
            tl.Y -= page;
            break;
        case VK_HOME:
            if (rowSelect)
                cur.Y = fixedRows_;
            else
                cur.X = fixedCols_;
            break;
        case VK_END:
            if (rowSelect)
                cur.Y = rowCount_ - 1;
            else
                cur.X = colCount_ - 1;
            break;
        case VK_TAB:
            if (!shift.Contains(ssAlt) && WantsKey(VK_TAB)) {
                if (shift.Contains(ssShift)) {
                    // Shift+Tab goes backwards and wraps at the first non-fixed column to the end
                    // of the row above, and from the first row to the last.
                    if (--cur.X < fixedCols_) {
                        cur.X = colCount_ - 1;
                        if (--cur.Y < fixedRows_)
                            cur.Y = rowCount_ - 1;
                    }
                    // Shift meant the direction here. Left in place, it would make the call at the
                    // end extend the selection.
                    shift = TShiftState();
                } else if (++cur.X >= colCount_) {
                    // With 3 columns of which 1 is fixed, Tab in column 2 counts to 3 and goes on
                    // to column 1 of the next row; after the last row it starts again at the first
                    // non-fixed one.
                    cur.X = fixedCols_;
                    if (++cur.Y >= rowCount_)
                        cur.Y = fixedRows_;
                }
            }
            break;
        case VK_F2:
            SetEditorMode(true);
            break;
        default:
            break;
        }
    }
    // Keys scroll no further than the position where the last cells fill the view.
    tl.X = std::max(fixedCols_, std::min(tl.X, MaxLeftCol()));
    tl.Y = std::max(fixedRows_, std::min(tl.Y, MaxTopRow()));
    // The scroll comes first. ClampInView, called through FocusCell, then works from the new
    // position and corrects it only if the cell is still out of view.
    if (tl.X != topLeft_.X || tl.Y != topLeft_.Y)
        MoveTopLeft(tl.X, tl.Y);
    cur.X = std::max(fixedCols_, std::min(cur.X, colCount_ - 1));
    cur.Y = std::max(fixedRows_, std::min(cur.Y, rowCount_ - 1));
    // With Shift and goRangeSelect the anchor stays where it is and the selection grows; otherwise
    // it follows the current cell.
    if (cur.X != current_.X || cur.Y != current_.Y)
        FocusCell(cur.X, cur.Y, !shift.Contains(ssShift) || !options_.Contains(goRangeSelect));
}

void TStringGrid::GridKeyPress(char& key) {
    // Enter opens or closes the editor, and the key is set to 0 as used up. With
    // goAlwaysShowEditor it falls through and does nothing below, since 13 is neither 8 nor at
    // least 32.
    if (!options_.Contains(goAlwaysShowEditor) && key == '\r') {
        if (editorMode_)
            HideEditor();
        else
            ShowEditor();
        key = 0;
        return;
    }
    // Where char is signed, bytes from 0x80 up are negative and would fail the test for 32 and
    // above, shutting out typed text beyond ASCII.
    unsigned char c = static_cast<unsigned char>(key);
    if (options_.Contains(goEditing) && (c == 8 || c >= 32))
        ShowEditorChar(key);
}

// Keys typed into the in-place editor: those that move or leave the cell go
// to the grid as its own keys; the rest fire the grid's key events and then
// edit the text.
bool TStringGrid::EditorKey(QEvent* event) {
    // A result of true keeps the event from the line edit, false lets the line edit handle it.
    auto* ke = static_cast<QKeyEvent*>(event);
    WORD key = vcl::VirtualKey(ke);
    TShiftState shift = vcl::ShiftStateOf(ke->modifiers());
    if (event->type() == QEvent::KeyRelease) {
        if (key != 0 && OnKeyUp)
            vcl::Dispatch([&] { OnKeyUp(this, key, shift); });
        return key == 0;
    }
    // At the very start of the text Left has nowhere to go, so there it moves to the neighbouring
    // cell; the same holds for Right at the end. While text is selected the key stays with the
    // editor.
    bool atStart = editor_->cursorPosition() == 0 && !editor_->hasSelectedText();
    bool atEnd = editor_->cursorPosition() == editor_->text().size() && !editor_->hasSelectedText();
    bool toGrid = false;
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
    case VK_RETURN:
        toGrid = true;
        break;
    // Insert with Shift or Ctrl is left to the line edit, where it pastes or copies.
    case VK_INSERT:
        toGrid = shift.Empty();
        break;
    case VK_LEFT:
    case VK_HOME:
        toGrid = shift.Contains(ssCtrl) || atStart;
        break;
    case VK_RIGHT:
    case VK_END:
        toGrid = shift.Contains(ssCtrl) || atEnd;
        break;
    case VK_DELETE:
        toGrid = shift.Contains(ssCtrl);
        break;
    case VK_TAB:
        toGrid = !shift.Contains(ssAlt);
        break;
    default:
        break;
    }
    if (toGrid) {
        // The grid gets an event of its own, and sendEvent returns after it is handled, so a local
        // object will do. Nothing of the grid is touched afterwards, since handlers may have
        // destroyed it.
        QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->text(), ke->isAutoRepeat());
        QCoreApplication::sendEvent(Widget(), &copy);
        return true;
    }
    QPointer<QLineEdit> alive(editor_);
    bool drop = false;
    char replacement = 0;
    vcl::Dispatch([&] {
        if (key != 0 && OnKeyDown) {
            OnKeyDown(this, key, shift);
            // A handler that sets the key to 0 has used it: no OnKeyPress follows and the editor
            // does not see the key.
            if (key == 0) {
                drop = true;
                return;
            }
        }
        QString text = ke->text();
        if (text.isEmpty() || text.at(0).unicode() == 0x7F)
            return;
        AnsiString bytes = vcl::FromQString(text);
        if (bytes.IsEmpty())
            return;
        char c = bytes[1];
        char original = c;
        if (OnKeyPress)
            OnKeyPress(this, c);
        // A character cleared by the handler is dropped, and so are Tab and Escape. If the handler
        // changed it, say from 'a' to 'A', the new one is inserted below and the original event is
        // withheld.
        if (c == 0 || c == '\t' || c == 27)
            drop = true;
        else if (c != original)
            replacement = c;
    });
    // Has to come before the editor is used again, as the handlers above may have destroyed it.
    if (alive.isNull() || InDestroy())
        return true;
    if (replacement != 0) {
        editor_->insert(vcl::ToQString(AnsiString(replacement)));
        return true;
    }
    return drop;
}

// ---------------------------------------------------------------------------
// Mouse

// The column (or row) line under a point of the fixed area, for sizing.
int TStringGrid::SizingAt(int x, int y, bool& columns) const {
    // A line is caught within this many pixels on both sides: an edge at 64 answers to positions
    // 62 to 66. The first match wins, and columns are tried before rows.
    const int near = 2;
    if (options_.Contains(goColSizing) && y < FixedHeight()) {
        for (int c = 0; c < colCount_; ++c) {
            // Columns scrolled out have no position and are skipped; the first one ending beyond
            // the client area ends the search, as the rest lie further right.
            int l = ColLeft(c);
            if (l == kNoCell)
                continue;
            int edge = l + ColWidths(c);
            if (edge > ClientWidth())
                break;
            if (x >= edge - near && x <= edge + near) {
                columns = true;
                return c;
            }
        }
    }
    if (options_.Contains(goRowSizing) && x < FixedWidth()) {
        for (int r = 0; r < rowCount_; ++r) {
            int t = RowTop(r);
            if (t == kNoCell)
                continue;
            int edge = t + RowHeights(r);
            if (edge > ClientHeight())
                break;
            if (y >= edge - near && y <= edge + near) {
                columns = false;
                return r;
            }
        }
    }
    return -1;
}

// The grid's mouse handling: the focus, the current cell and the selection
// change first; then the control's mouse events fire. OnClick fires when a
// cell is chosen, not for every click.
bool TStringGrid::GridMouse(QObject*, QEvent* event) {
    auto* me = static_cast<QMouseEvent*>(event);
    QPoint p = me->position().toPoint();
    // From here on positions count from inside the frame, as MouseCoord, SizingAt and the mouse
    // events expect.
    int x = p.x() - BorderWidth(), y = p.y() - BorderWidth();
    TMouseButton button = me->button() == Qt::RightButton    ? mbRight
                          : me->button() == Qt::MiddleButton ? mbMiddle
                                                             : mbLeft;
    TShiftState shift = vcl::ShiftStateOf(me->modifiers(), me->buttons());
    // Handlers called along the way may destroy the grid, so live is asked again before members
    // are used after such a call.
    QPointer<QWidget> alive(Widget());
    auto live = [&] { return !alive.isNull() && !InDestroy(); };

    // While the button is held the anchor follows the mouse (range selection)
    // or the current cell does.
    auto selectTo = [&](int mx, int my) {
        TGridCoord hit = MouseCoord(mx, my);
        // Also catches points outside the cells, where both parts are -1. Dragging over fixed
        // cells or out of the grid leaves the selection as it is.
        if (hit.X < fixedCols_ || hit.Y < fixedRows_)
            return;
        if (options_.Contains(goRangeSelect) && !options_.Contains(goEditing)) {
            // The cell first pressed stays current while the anchor moves, so the selection spans
            // from the one to the other.
            anchor_ = hit;
            if (options_.Contains(goRowSelect))
                anchor_.X = colCount_ - 1;
            ClampInView(hit);
            Invalidate();
        } else {
            MoveCurrent(hit.X, hit.Y, true, true);
        }
    };
    auto mouseMove = [&] {
        if (state_ == gsSelecting) {
            selectTo(x, y);
        } else if (state_ == gsColSizing) {
            // The size is worked out from the values saved at the press, not from the previous
            // move: a start width of 64, pressed at 63 and dragged to 80, gives 81. Dragging too
            // far left stops at 0.
            SetColWidths(sizingIndex_, std::max(0, sizingStart_ + x - sizingOrigin_));
        } else if (state_ == gsRowSizing) {
            SetRowHeights(sizingIndex_, std::max(0, sizingStart_ + y - sizingOrigin_));
        }
        if (live() && OnMouseMove)
            OnMouseMove(this, shift, x, y);
    };

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        vcl::Dispatch([&] {
            if (!Widget()->hasFocus() && !editor_->hasFocus() && CanFocus())
                Widget()->setFocus(Qt::MouseFocusReason);
            if (!live())
                return;
            // Qt sends the second press of a double click as this event in place of a press, so it
            // starts neither sizing nor selecting.
            if (event->type() == QEvent::MouseButtonDblClick) {
                shift << ssDouble;
                if (button == mbLeft)
                    DblClick();
            } else if (button == mbLeft) {
                bool columns = false;
                int line = SizingAt(x, y, columns);
                // Sizing takes precedence over choosing a cell. The state and the saved values
                // hold until the button is released.
                if (line >= 0) {
                    state_ = columns ? gsColSizing : gsRowSizing;
                    sizingIndex_ = line;
                    sizingStart_ = columns ? ColWidths(line) : RowHeights(line);
                    sizingOrigin_ = columns ? x : y;
                } else {
                    TGridCoord hit = MouseCoord(x, y);
                    if (hit.X >= fixedCols_ && hit.Y >= fixedRows_) {
                        if (options_.Contains(goEditing)) {
                            // A click on the current cell opens the editor. A click on another one
                            // moves there first, and UpdateEdit then shows the editor only if
                            // editorMode_ is still set.
                            if (hit.X == current_.X && hit.Y == current_.Y) {
                                ShowEditor();
                            } else {
                                MoveCurrent(hit.X, hit.Y, true, true);
                                UpdateEdit();
                            }
                            // An editing grid does not enter gsSelecting, so the click fires at
                            // the press and not at the release.
                            if (live())
                                Click();
                        } else {
                            state_ = gsSelecting;
                            // Shift extends the selection from the current cell to the clicked one
                            // instead of starting a new one.
                            if (shift.Contains(ssShift) && options_.Contains(goRangeSelect))
                                selectTo(x, y);
                            else
                                MoveCurrent(hit.X, hit.Y, true, true);
                        }
                    }
                }
            }
            if (live() && OnMouseDown)
                OnMouseDown(this, button, shift, x, y);
        });
        break;
    case QEvent::MouseMove:
        vcl::Dispatch(mouseMove);
        break;
    case QEvent::MouseButtonRelease:
        vcl::Dispatch([&] {
            GridState was = state_;
            if (was == gsSelecting) {
                // Runs the move handling once more, so the selection ends at the point of release
                // even if no move event was sent for it.
                mouseMove();
                // Reset before the click is fired, so that mouse moves arriving during a
                // long-running handler no longer change the selection.
                state_ = gsNormal;
                if (!live())
                    return;
                UpdateEdit();
                Click();
            }
            state_ = gsNormal;
            if (live() && OnMouseUp)
                OnMouseUp(this, button, shift, x, y);
        });
        break;
    default:
        break;
    }
    event->accept();
    // The event is fully handled here, so neither the inherited WidgetEvent nor the widget sees
    // it.
    return true;
}

bool TStringGrid::WidgetEvent(QObject* watched, QEvent* event) {
    if (InDestroy())
        return false;
    if (watched == editor_) {
        switch (event->type()) {
        case QEvent::FocusOut:
            // If the focus went to an editor that the program placed over the cells, that editor
            // is watched from now on.
            WatchEditorOver(QApplication::focusWidget());
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return EditorKey(event);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return false;
        default:
            return false;
        }
    }
    if (watched == Widget()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return GridMouse(watched, event);
        case QEvent::Wheel: {
            // The wheel moves the current row.
            auto* we = static_cast<QWheelEvent*>(event);
            int dy = we->angleDelta().y();
            vcl::Dispatch([&] {
                // Moves one row per wheel event, whatever the size of the turn. The limits keep
                // SetRow inside the grid, as MoveCurrent would otherwise throw.
                if (dy < 0 && current_.Y < rowCount_ - 1)
                    SetRow(current_.Y + 1);
                else if (dy > 0 && current_.Y > fixedRows_)
                    SetRow(current_.Y - 1);
            });
            return true;
        }
        case QEvent::FontChange:
            // PlaceEditor copies the widget's font to the editor, which would otherwise keep the
            // old one.
            PlaceEditor();
            break;
        case QEvent::FocusOut:
            WatchEditorOver(QApplication::focusWidget());
            break;
        case QEvent::ToolTip: {
            // A text wider than its column is shown whole in a tooltip.
            auto* he = static_cast<QHelpEvent*>(event);
            const TGridCoord hit =
                MouseCoord(he->pos().x() - BorderWidth(), he->pos().y() - BorderWidth());
            if (hit.X >= 0 && hit.Y >= 0 && hit.X < colCount_ && hit.Y < rowCount_) {
                const QString text = vcl::ToQString(Cells(hit.X, hit.Y));
                const TRect r = CellRect(hit.X, hit.Y);
                // The 2 is the left inset with which DrawGrid places the text: a text 63 wide in a
                // column of 64 counts as 65 and gets a tooltip. The rectangle is cut at the client
                // area, so a partly visible column counts with its visible part.
                if (!text.isEmpty() &&
                    2 + QFontMetrics(Widget()->font()).horizontalAdvance(text) > r.Right - r.Left) {
                    QToolTip::showText(he->globalPos(), text, Widget());
                    return true;
                }
            }
            // Removes a tooltip left from another cell when this one has nothing to show.
            QToolTip::hideText();
            break;
        }
        default:
            break;
        }
    }
    return TWinControl::WidgetEvent(watched, event);
}

// ---------------------------------------------------------------------------
// Painting

void TStringGrid::WidgetPainted(QPaintEvent*) {
    // The cells, with the OnDrawCell handlers, are drawn to the canvas before a painter is opened
    // on the widget; what follows only copies the picture and adds corner and frame.
    DrawGrid();
    int b = BorderWidth();
    QPainter p(Widget());
    if (!canvas_.Image().isNull())
        p.drawImage(b, b, canvas_.Image());
    int w = Widget()->width(), h = Widget()->height();
    // With both bars shown, a small square at the bottom right belongs to neither of them and has
    // to be filled.
    if (VerticalBarShown() && HorizontalBarShown())
        p.fillRect(b + ClientWidth(), b + ClientHeight(), w - 2 * b - ClientWidth(),
                   h - 2 * b - ClientHeight(), vcl::detail::ColorToQColor(clBtnFace));
    if (b == 2) {
        // The sunken frame of the library's controls.
        auto line = [&](TColor c, int x1, int y1, int x2, int y2) {
            p.setPen(vcl::detail::ColorToQColor(c));
            p.drawLine(x1, y1, x2, y2);
        };
        line(clBtnShadow, 0, 0, w - 2, 0);
        line(clBtnShadow, 0, 0, 0, h - 2);
        line(cl3DDkShadow, 1, 1, w - 3, 1);
        line(cl3DDkShadow, 1, 1, 1, h - 3);
        line(clBtnHighlight, 0, h - 1, w - 1, h - 1);
        line(clBtnHighlight, w - 1, 0, w - 1, h - 1);
        line(cl3DLight, 1, h - 2, w - 2, h - 2);
        line(cl3DLight, w - 2, 1, w - 2, h - 2);
    }
}

void TStringGrid::DrawGrid() {
    int cw = ClientWidth(), ch = ClientHeight();
    canvas_.BeginPaint(cw, ch, Color());
    if (canvas_.Image().isNull())
        return;
    int vlw = LineOf(options_, goFixedVertLine, goVertLine, gridLineWidth_);
    int hlw = LineOf(options_, goFixedHorzLine, goHorzLine, gridLineWidth_);
    bool focused = Widget()->hasFocus() || editor_->hasFocus();
    // Lists the cells to draw: the fixed ones, then those from the scroll position until the
    // client area is full. Unlike the visible counts, this includes a last cell that is cut off.
    std::vector<int> cols, rows;
    for (int c = 0; c < fixedCols_; ++c)
        cols.push_back(c);
    for (int c = topLeft_.X, x = FixedWidth(); c < colCount_ && x < cw; ++c) {
        cols.push_back(c);
        x += ColWidths(c) + vlw;
    }
    for (int r = 0; r < fixedRows_; ++r)
        rows.push_back(r);
    for (int r = topLeft_.Y, y = FixedHeight(); r < rowCount_ && y < ch; ++r) {
        rows.push_back(r);
        y += RowHeights(r) + hlw;
    }
    // Finds where the drawn cells end, so that the lines stop there and do not run on into the
    // empty area of a small grid.
    int extentX = 0, extentY = 0;
    for (int c : cols)
        extentX = std::max(extentX, ColLeft(c) + ColWidths(c) + vlw);
    for (int r : rows)
        extentY = std::max(extentY, RowTop(r) + RowHeights(r) + hlw);
    extentX = std::min(extentX, cw);
    extentY = std::min(extentY, ch);

    // Lines first: silver between the cells, black around the fixed ones.
    {
        // The braces end this painter before the cells are drawn, since Qt allows one active
        // painter on a device at a time.
        QPainter lines(canvas_.Surface());
        QColor silver = vcl::detail::ColorToQColor(clSilver);
        QColor black = vcl::detail::ColorToQColor(clBlack);
        if (vlw > 0)
            for (int c : cols) {
                bool fixed = c < fixedCols_;
                // The gap exists if either line option is on; a kind of line that is switched off
                // leaves the background showing in it.
                if (!options_.Contains(fixed ? goFixedVertLine : goVertLine))
                    continue;
                int x = ColLeft(c) + ColWidths(c);
                lines.fillRect(x, 0, vlw, fixed ? extentY : extentY, fixed ? black : silver);
            }
        if (hlw > 0)
            for (int r : rows) {
                bool fixed = r < fixedRows_;
                if (!options_.Contains(fixed ? goFixedHorzLine : goHorzLine))
                    continue;
                int y = RowTop(r) + RowHeights(r);
                lines.fillRect(0, y, extentX, hlw, fixed ? black : silver);
            }
    }

    for (int r : rows)
        for (int c : cols) {
            int l = ColLeft(c), t = RowTop(r);
            TRect where(l, t, l + ColWidths(c), t + RowHeights(r));
            // Cells without width or height are passed over, and OnDrawCell does not fire for
            // them.
            if (where.Width() <= 0 || where.Height() <= 0)
                continue;
            bool fixed = c < fixedCols_ || r < fixedRows_;
            TGridDrawState state;
            if (fixed)
                state << gdFixed;
            else {
                if (IsSelected(c, r))
                    state << gdSelected;
                if (focused && c == current_.X && r == current_.Y)
                    state << gdFocused;
            }
            // Font and brush are set afresh for each cell, because the previous cell or its
            // OnDrawCell handler may have changed them.
            canvas_.Font()->Assign(*Font());
            canvas_.Brush()->SetStyle(bsSolid);
            // Selected cells are highlighted, but the focused one keeps the normal colour, unless
            // goDrawFocusSelected or goRowSelect is set.
            if (fixed) {
                canvas_.Brush()->SetColor(fixedColor_);
            } else if (state.Contains(gdSelected) &&
                       (!state.Contains(gdFocused) || options_.Contains(goDrawFocusSelected) ||
                        options_.Contains(goRowSelect))) {
                canvas_.Brush()->SetColor(clHighlight);
                canvas_.Font()->SetColor(clHighlightText);
            } else {
                canvas_.Brush()->SetColor(Color());
            }
            // Without default drawing the cell is left to the handler, which still finds the font
            // and brush chosen above.
            if (defaultDrawing_) {
                canvas_.FillRect(where);
                canvas_.TextRect(where, where.Left + 2, where.Top + 2, Cells(c, r));
            }
            // Comes after the default drawing, so a handler paints over the finished cell.
            if (OnDrawCell)
                vcl::Dispatch([&] { OnDrawCell(this, c, r, where, state); });
            if (InDestroy())
                return;
            // Opened after the handler has run, so the raised edges and the focus frame lie on top
            // of what it drew.
            QPainter edge(canvas_.Surface());
            if (defaultDrawing_ && fixed) {
                edge.setPen(vcl::detail::ColorToQColor(clBtnHighlight));
                edge.drawLine(where.Left, where.Top, where.Right - 1, where.Top);
                edge.drawLine(where.Left, where.Top, where.Left, where.Bottom - 1);
                edge.setPen(vcl::detail::ColorToQColor(clBtnShadow));
                edge.drawLine(where.Left, where.Bottom - 1, where.Right - 1, where.Bottom - 1);
                edge.drawLine(where.Right - 1, where.Top, where.Right - 1, where.Bottom - 1);
            }
            // No dotted frame where the editor always covers the current cell, nor in row
            // selection, where the whole row is marked.
            if (defaultDrawing_ && state.Contains(gdFocused) &&
                !(options_.Contains(goEditing) && options_.Contains(goAlwaysShowEditor)) &&
                !options_.Contains(goRowSelect)) {
                QPen pen(vcl::detail::ColorToQColor(clBlack));
                pen.setStyle(Qt::DotLine);
                edge.setPen(pen);
                // A one pixel pen draws a rectangle one pixel wider and higher than its size,
                // hence the two subtractions to stay inside the cell.
                edge.drawRect(where.Left, where.Top, where.Width() - 1, where.Height() - 1);
            }
        }
}
