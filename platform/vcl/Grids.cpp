#include "Grids.h"

#include "WidgetHost.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

TStringGrid::TStringGrid(TComponent* AOwner) : TWinControl(AOwner, new vcl::PaintHost<QWidget>) {
    scroll_ = new QScrollBar(Qt::Vertical, Widget());
    scroll_->hide();
    QObject::connect(scroll_, &QScrollBar::valueChanged, scroll_, [this](int v) {
        if (!InDestroy())
            SetTopRow(fixedRows_ + v);
    });
    options_ << goFixedVertLine << goFixedHorzLine << goVertLine << goHorzLine << goRangeSelect;
    SetColor(clWindow);
    Resize();
    SetBounds(0, 0, 320, 120);
    ApplyFont();
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::ApplyFont() {
    TWinControl::ApplyFont();
    canvas_.SetFont(Font());
}

void TStringGrid::Resize() {
    cells_.resize(static_cast<size_t>(colCount_));
    for (auto& column : cells_)
        column.resize(static_cast<size_t>(rowCount_));
    colWidths_.resize(static_cast<size_t>(colCount_), defaultColWidth_);
    row_ = std::clamp(row_, std::min(fixedRows_, rowCount_ - 1), rowCount_ - 1);
    col_ = std::clamp(col_, std::min(fixedCols_, colCount_ - 1), colCount_ - 1);
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
    UpdateScrollBar();
    Invalidate();
}

void TStringGrid::SetColCount(int v) {
    colCount_ = std::max(1, v);
    fixedCols_ = std::min(fixedCols_, colCount_ - 1);
    Resize();
}

void TStringGrid::SetRowCount(int v) {
    rowCount_ = std::max(1, v);
    fixedRows_ = std::min(fixedRows_, rowCount_ - 1);
    Resize();
}

void TStringGrid::SetFixedCols(int v) {
    fixedCols_ = std::clamp(v, 0, colCount_ - 1);
    Resize();
}

void TStringGrid::SetFixedRows(int v) {
    fixedRows_ = std::clamp(v, 0, rowCount_ - 1);
    Resize();
}

void TStringGrid::SetDefaultColWidth(int v) {
    defaultColWidth_ = v;
    std::fill(colWidths_.begin(), colWidths_.end(), v);
    Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int v) {
    defaultRowHeight_ = std::max(1, v);
    UpdateScrollBar();
    Invalidate();
}

void TStringGrid::SetOptions(TGridOptions v) {
    options_ = v;
    Invalidate();
}

AnsiString TStringGrid::Cells(int col, int row) const {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return AnsiString();
    return cells_[col][row];
}

void TStringGrid::SetCells(int col, int row, const AnsiString& text) {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return;
    cells_[col][row] = text;
    Invalidate();
}

int TStringGrid::ColWidths(int col) const {
    return col >= 0 && col < colCount_ ? colWidths_[col] : 0;
}

void TStringGrid::SetColWidths(int col, int width) {
    if (col < 0 || col >= colCount_)
        return;
    colWidths_[col] = std::max(0, width);
    Invalidate();
}

int TStringGrid::RowHeights(int row) const {
    return row >= 0 && row < rowCount_ ? defaultRowHeight_ : 0;
}

void TStringGrid::SetRow(int v) {
    if (v < fixedRows_ || v >= rowCount_)
        return;
    row_ = v;
    if (row_ < topRow_)
        SetTopRow(row_);
    else if (row_ >= topRow_ + std::max(1, VisibleRowCount()))
        SetTopRow(row_ - std::max(1, VisibleRowCount()) + 1);
    Invalidate();
}

void TStringGrid::SetCol(int v) {
    if (v < fixedCols_ || v >= colCount_)
        return;
    col_ = v;
    Invalidate();
}

void TStringGrid::SetTopRow(int v) {
    int last = std::max(fixedRows_, rowCount_ - std::max(1, VisibleRowCount()));
    topRow_ = std::clamp(v, fixedRows_, last);
    UpdateScrollBar();
    Invalidate();
}

int TStringGrid::VisibleRowCount() const {
    int room = ClientHeight() - fixedRows_ * (defaultRowHeight_ + 1);
    int rows = std::max(0, room / (defaultRowHeight_ + 1));
    return std::min(rows, rowCount_ - fixedRows_);
}

void TStringGrid::UpdateScrollBar() {
    int scrollable = rowCount_ - fixedRows_;
    int visible = VisibleRowCount();
    bool show = scrollable > visible;
    QSignalBlocker blocker(scroll_);
    scroll_->setRange(0, std::max(0, scrollable - visible));
    scroll_->setValue(topRow_ - fixedRows_);
    scroll_->setPageStep(std::max(1, visible));
    int w = scroll_->sizeHint().width();
    scroll_->setGeometry(ClientWidth() - w, 0, w, ClientHeight());
    scroll_->setVisible(show);
}

TRect TStringGrid::CellRect(int col, int row) const {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return TRect();
    if (row >= fixedRows_ && (row < topRow_ || row >= topRow_ + VisibleRowCount() + 1))
        return TRect();
    int x = 0;
    for (int c = 0; c < col; ++c)
        x += colWidths_[c] + 1;
    int y = row < fixedRows_ ? row * (defaultRowHeight_ + 1)
                             : (fixedRows_ + row - topRow_) * (defaultRowHeight_ + 1);
    return TRect(x, y, x + colWidths_[col], y + defaultRowHeight_);
}

void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
    col = row = -1;
    int left = 0;
    for (int c = 0; c < colCount_; ++c) {
        if (x >= left && x < left + colWidths_[c] + 1) {
            col = c;
            break;
        }
        left += colWidths_[c] + 1;
    }
    if (y < 0)
        return;
    int line = y / (defaultRowHeight_ + 1);
    int r = line < fixedRows_ ? line : topRow_ + line - fixedRows_;
    if (r < rowCount_)
        row = r;
    if (row < 0)
        col = -1;
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect) {
    TGridDrawState state;
    bool fixed = col < fixedCols_ || row < fixedRows_;
    bool selected = !fixed && row == row_ && (options_.Contains(goRowSelect) || col == col_);
    if (fixed)
        state << gdFixed;
    if (selected)
        state << gdSelected;
    canvas_.Brush()->SetColor(fixed ? clBtnFace : selected ? clHighlight : Color());
    canvas_.Font()->SetColor(selected ? clHighlightText : Font()->Color());
    canvas_.FillRect(rect);
    canvas_.TextRect(rect, rect.Left + 2, rect.Top + 2, cells_[col][row]);
    if (OnDrawCell) {
        canvas_.Font()->SetColor(Font()->Color());
        OnDrawCell(this, col, row, rect, state);
    }
}

void TStringGrid::WidgetPainted(QPaintEvent*) {
    int w = Widget()->width(), h = Widget()->height();
    canvas_.BeginPaint(w, h, Color());
    if (canvas_.Surface() == nullptr)
        return;
    canvas_.SetFont(Font());
    for (int r = 0; r < rowCount_; ++r) {
        if (r >= fixedRows_ && r < topRow_)
            continue;
        TRect first = CellRect(0, r);
        if (first.Top >= h)
            break;
        for (int c = 0; c < colCount_; ++c) {
            TRect rect = CellRect(c, r);
            if (rect.Left >= w)
                break;
            DrawCell(c, r, rect);
        }
    }
    // Grid lines, as far as the cells reach.
    int right = -1, bottom = -1;
    for (int c = 0; c < colCount_; ++c)
        right += colWidths_[c] + 1;
    int shownRows = fixedRows_ + std::min(rowCount_ - topRow_, VisibleRowCount() + 1);
    bottom = std::min(h, shownRows * (defaultRowHeight_ + 1) - 1);
    right = std::min(w, right);
    canvas_.Pen()->SetColor(clSilver);
    int x = 0;
    for (int c = 0; c < colCount_ && x < w; ++c) {
        x += colWidths_[c];
        canvas_.MoveTo(x, 0);
        canvas_.LineTo(x, bottom + 1);
        ++x;
    }
    for (int line = 1; line <= shownRows; ++line) {
        int y = line * (defaultRowHeight_ + 1) - 1;
        if (y >= h)
            break;
        canvas_.MoveTo(0, y);
        canvas_.LineTo(right + 1, y);
    }
    QPainter p(Widget());
    p.drawImage(0, 0, canvas_.Image());
}

int TStringGrid::ColumnEdgeAt(int x) const {
    int right = 0;
    for (int c = 0; c < colCount_; ++c) {
        right += colWidths_[c];
        if (std::abs(x - right) <= 2)
            return c;
        ++right;
    }
    return -1;
}

bool TStringGrid::WidgetEvent(QObject* watched, QEvent* event) {
    if (watched == Widget()) {
        switch (event->type()) {
        case QEvent::Resize:
            UpdateScrollBar();
            break;
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(event);
            SetTopRow(topRow_ + (we->angleDelta().y() > 0 ? -1 : 1));
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            int x = me->position().toPoint().x(), y = me->position().toPoint().y();
            if (me->button() == Qt::LeftButton) {
                int col, row;
                MouseToCell(x, y, col, row);
                int edge = ColumnEdgeAt(x);
                if (options_.Contains(goColSizing) && row >= 0 && row < fixedRows_ && edge >= 0) {
                    sizingCol_ = edge;
                    sizingStart_ = x;
                    sizingWidth_ = colWidths_[edge];
                } else if (row >= fixedRows_ && col >= 0) {
                    bool can = true;
                    if (OnSelectCell)
                        vcl::Dispatch([&] { OnSelectCell(this, col, row, can); });
                    if (can) {
                        SetRow(row);
                        if (col >= fixedCols_)
                            SetCol(col);
                    }
                }
            }
            break;
        }
        case QEvent::MouseMove:
            if (sizingCol_ >= 0) {
                int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
                SetColWidths(sizingCol_, std::max(1, sizingWidth_ + x - sizingStart_));
            }
            break;
        case QEvent::MouseButtonRelease:
            sizingCol_ = -1;
            break;
        default:
            break;
        }
    }
    return TWinControl::WidgetEvent(watched, event);
}
