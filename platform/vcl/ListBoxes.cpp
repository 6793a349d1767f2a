/*
 * Shows a list of strings in a Qt list widget whose rows are mere placeholders. A change to the
 * strings reaches ItemsChanged, which matches the row count and asks for a repaint; the view then
 * has the delegate paint its rows, and PaintItem renders each one on the shared canvas and copies
 * it out. Scroll position and current row live in the widget alone, while item height and scroll
 * width live here and reach the view through the delegate's size hint.
 */
#include "ListBoxes.h"

#include "ControlCanvas.h"
#include "Gbk.h"
#include "WidgetHost.h"

#include <QListWidget>
#include <QStyle>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

// The lines of a list box; the widget holds one empty row per line and the
// delegate draws the line's text (or lets OnDrawItem draw it).
class ListBoxStrings : public TStringList {
public:
    explicit ListBoxStrings(TListBox* owner) : owner_(owner) {}

protected:
    void Changed() override {
        TStringList::Changed();
        owner_->ItemsChanged();
    }

private:
    TListBox* owner_;
};

class ListBoxDelegate : public QStyledItemDelegate {
public:
    ListBoxDelegate(TListBox* owner, QObject* parent)
        : QStyledItemDelegate(parent), owner_(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        owner_->PaintItem(painter, index.row(), option.rect,
                          (option.state & QStyle::State_Selected) != 0);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // A scroll width of 0 yields a hint one pixel wide, so the list never scrolls sideways
        // until a width is set.
        return QSize(std::max(1, owner_->ScrollWidth()), owner_->ItemHeight());
    }

private:
    TListBox* owner_;
};

TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner, new vcl::PaintHost<QListWidget>()),
      items_(std::make_unique<ListBoxStrings>(this)), canvas_(std::make_unique<TControlCanvas>()) {
    QListWidget* list = List();
    // Client coordinates are the viewport's: no frame around it.
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    // Makes the vertical scroll bar count rows, not pixels; TopIndex, ItemRect and ItemAtPos all
    // rely on that.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setItemDelegate(new ListBoxDelegate(this, list));
    WatchWidget(list->viewport());
    SetColor(clWindow);
    SetParentColor(false);
}

TListBox::~TListBox() {
    List()->blockSignals(true);
}

QListWidget* TListBox::List() const {
    return static_cast<QListWidget*>(Widget());
}

int TListBox::WidthForText(int textWidth) const {
    QListWidget* list = List();
    return textWidth + 2 * list->frameWidth() +
           list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
}

void TListBox::SetScrollWidth(int width) {
    width = std::max(0, width);
    if (width == scrollWidth_)
        return;
    scrollWidth_ = width;
    List()->doItemsLayout();
}

TStrings* TListBox::Items() const {
    return items_.get();
}

// Only the number of rows is matched, at the end of the list, so the current row stays with its
// position and not with its line. Replacing a line leaves the count as it was, hence the explicit
// repaint.
void TListBox::ItemsChanged() {
    QListWidget* list = List();
    const int want = items_->Count();
    while (list->count() < want)
        list->addItem(QString());
    while (list->count() > want)
        delete list->takeItem(list->count() - 1);
    list->viewport()->update();
}

void TListBox::SetStyle(TListBoxStyle style) {
    style_ = style;
    List()->viewport()->update();
}

void TListBox::SetItemHeight(int height) {
    if (height < 1 || height == itemHeight_)
        return;
    itemHeight_ = height;
    // The delegate's size hint changed: make the view measure again.
    List()->doItemsLayout();
}

int TListBox::TopIndex() const {
    return List()->verticalScrollBar()->value();
}

void TListBox::SetTopIndex(int index) {
    List()->verticalScrollBar()->setValue(index);
}

int TListBox::ItemIndex() const {
    return List()->currentRow();
}

void TListBox::SetItemIndex(int index) {
    List()->setCurrentRow(index);
}

TRect TListBox::ItemRect(int index) const {
    if (index < 0 || index >= items_->Count())
        return TRect();
    // With row 3 at the top and a height of 13, item 5 starts at (5 - 3) * 13 = 26; items above
    // the top row get negative values.
    const int top = (index - TopIndex()) * itemHeight_;
    const int left = -List()->horizontalScrollBar()->value();
    return TRect(left, top, left + std::max(List()->viewport()->width(), scrollWidth_),
                 top + itemHeight_);
}

int TListBox::ItemAtPos(int x, int y) const {
    // Negative points must go first: division rounds towards zero, so y = -5 would otherwise hit
    // the top row.
    if (x < 0 || y < 0 || x >= List()->viewport()->width())
        return -1;
    const int index = TopIndex() + y / itemHeight_;
    return index < items_->Count() ? index : -1;
}

TCanvas* TListBox::Canvas() {
    // The font is copied anew on each call, so changes made by earlier drawing do not last.
    canvas_->Font()->Assign(*Font());
    return canvas_.get();
}

void TListBox::ApplyColor() {
    TWinControl::ApplyColor();
    QPalette pal = Widget()->palette();
    pal.setColor(QPalette::Base, vcl::detail::ColorToQColor(Color()));
    Widget()->setPalette(pal);
}

void TListBox::ApplyFont() {
    TWinControl::ApplyFont();
    canvas_->Font()->Assign(*Font());
}

void TListBox::PaintItem(QPainter* painter, int index, const QRect& rect, bool selected) {
    if (index < 0 || index >= items_->Count())
        return;
    // QRect's right and bottom are the last pixels inside, TRect's lie one past them: a row 100
    // wide from 0 has right() 99 and Right 100.
    const TRect r(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    QWidget* viewport = List()->viewport();
    // The canvas spans the whole viewport, so a row has the same coordinates on it as in the
    // widget, and the same rectangle serves to copy it out below.
    canvas_->BeginPaint(viewport->width(), viewport->height(), Color());
    canvas_->Font()->Assign(*Font());
    // An owner-drawn list without a handler falls back to the standard drawing.
    if (style_ == lbOwnerDrawFixed && OnDrawItem) {
        TOwnerDrawState state;
        if (selected)
            state << odSelected;
        vcl::Dispatch([&] { OnDrawItem(this, index, r, state); });
    } else {
        TCanvas* c = canvas_.get();
        c->Brush()->SetColor(selected ? clHighlight : Color());
        c->FillRect(r);
        c->Font()->SetColor(selected ? clHighlightText : Font()->Color());
        c->TextOut(r.Left + 2, r.Top, items_->Strings(index));
    }
    const QImage& image = canvas_->Image();
    if (!image.isNull())
        painter->drawImage(rect.topLeft(), image, rect);
}
