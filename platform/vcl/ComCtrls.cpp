/*
 * Implements a picture list, a tree view and an icon list on top of Qt's item widgets. In the
 * tree, each node is a member of its widget item, so both live and die together, while list items
 * are separate objects paired by index with the widget's own. Top-level nodes created between
 * BeginUpdate and EndUpdate wait outside the widget until Attach hands them over, and operations
 * that need them inside the widget attach first. The tree also caches its nodes in display order
 * and indexes them by data pointer, and changes to its structure must keep both in step. Selection
 * changes reach the OnChanging and OnChange handlers through Qt's signal, which structural edits
 * block so that handlers do not run halfway through.
 */
#include "ComCtrls.h"

#include "Dispatch.h"
#include "Gbk.h"
#include "Graphics.h"
#include "WidgetHost.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>

namespace {
// Rows of a tree are as high as the font's line with a little room above and
// below, or the picture when that is higher, so that glyphs of adjacent rows
// never touch.
class TreeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // With a font 16 pixels high a row gets at least 22. The base size already counts the
        // picture, so a higher picture still wins.
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 6));
        return size;
    }
};
} // namespace

// ---------------------------------------------------------------------------------------
// TImageList

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

TImageList::~TImageList() = default;

// The stored pictures were scaled to the old width, so a real change drops them all. Setting the
// same width keeps them.
void TImageList::SetWidth(int width) {
    if (width == width_)
        return;
    width_ = width;
    Clear();
}

void TImageList::SetHeight(int height) {
    if (height == height_)
        return;
    height_ = height;
    Clear();
}

// Cuts a strip into pictures of the list's width, appends them and returns the index of the first,
// or -1 for a null image. With a width of 16, a strip 50 pixels wide gives three pictures and its
// last 2 columns are dropped.
int TImageList::AddPictures(const QImage& image) {
    if (image.isNull())
        return -1;
    int first = Count();
    // The inner max keeps a list width of 0 from dividing by zero. The outer one lets an image
    // narrower than the list's width still give one picture.
    int n = std::max(1, image.width() / std::max(1, width_));
    // A single picture takes the whole image. With a width of 16, an image 20 pixels wide is not
    // cut but scaled down to 16 below.
    int w = n > 1 ? width_ : image.width();
    for (int i = 0; i < n; ++i) {
        QImage part = image.copy(i * w, 0, w, image.height());
        // Each stored picture has exactly the list's size. Scaling fills that size without keeping
        // the proportions.
        if (part.width() != width_ || part.height() != height_)
            part = part.scaled(width_, height_);
        images_.push_back(QPixmap::fromImage(part));
    }
    // Called once after the whole strip, so OnChange fires once however many pictures were added.
    Changed();
    return first;
}

// White pixels of the mask make the matching pixels of the picture transparent. Returns what
// AddPictures returns, so a strip and its mask can be added in one call.
int TImageList::Add(TBitmap* image, TBitmap* mask) {
    if (image == nullptr || image->Empty())
        return -1;
    // The transparent pixels set below need an alpha channel, which this format has.
    QImage picture = image->Surface().convertToFormat(QImage::Format_ARGB32);
    if (mask != nullptr && !mask->Empty()) {
        const QImage& m = mask->Surface();
        // Only the area that both images cover is masked. Picture pixels beyond a smaller mask
        // stay as they are.
        for (int y = 0; y < std::min(picture.height(), m.height()); ++y)
            for (int x = 0; x < std::min(picture.width(), m.width()); ++x)
                if ((m.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                    picture.setPixel(x, y, 0);
    }
    return AddPictures(picture);
}

// Makes each pixel of the colour maskColor transparent, then adds the picture or strip.
int TImageList::AddMasked(TBitmap* image, TColor maskColor) {
    if (image == nullptr || image->Empty())
        return -1;
    QImage picture = image->Surface().convertToFormat(QImage::Format_ARGB32);
    int32_t rgb = ColorToRGB(maskColor);
    // The colour holds red in its lowest byte, whereas QRgb holds blue there. So 0x0000FF becomes
    // red 255, green 0, blue 0. The comparison below masks off alpha, so only the colour counts.
    QRgb key = qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == (key & 0xFFFFFF))
                picture.setPixel(x, y, 0);
    return AddPictures(picture);
}

// Later pictures move down by one, so an image index kept elsewhere for one of them then names its
// neighbour. An index out of range is ignored.
void TImageList::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    images_.erase(images_.begin() + index);
    Changed();
}

void TImageList::Clear() {
    images_.clear();
    Changed();
}

// Unlike Add, this treats the image as one picture: a wide strip is squeezed into the single slot
// instead of being cut. The number of pictures and their indices stay the same.
void TImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
    if (index < 0 || index >= Count() || image == nullptr || image->Empty())
        return;
    QImage picture = image->Surface().convertToFormat(QImage::Format_ARGB32);
    if (mask != nullptr && !mask->Empty()) {
        const QImage& m = mask->Surface();
        for (int y = 0; y < std::min(picture.height(), m.height()); ++y)
            for (int x = 0; x < std::min(picture.width(), m.width()); ++x)
                if ((m.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                    picture.setPixel(x, y, 0);
    }
    if (picture.width() != width_ || picture.height() != height_)
        picture = picture.scaled(width_, height_);
    images_[static_cast<size_t>(index)] = QPixmap::fromImage(picture);
    Changed();
}

// An index out of range, such as -1 for no picture, gives a null pixmap, which callers test with
// isNull.
QPixmap TImageList::Picture(int index) const {
    if (index < 0 || index >= Count())
        return QPixmap();
    return images_[static_cast<size_t>(index)];
}

void TImageList::GetBitmap(int index, TBitmap* image) const {
    if (image == nullptr || index < 0 || index >= Count())
        return;
    image->SetSize(width_, height_);
    if (image->Surface().isNull())
        return;
    QPainter painter(&image->Surface());
    painter.drawPixmap(0, 0, images_[static_cast<size_t>(index)]);
}

// Paints straight onto the canvas's surface and then reports the change. Without a canvas, surface
// or valid index nothing is drawn.
void TImageList::Draw(TCanvas* canvas, int x, int y, int index) const {
    if (canvas == nullptr || index < 0 || index >= Count())
        return;
    QImage* surface = canvas->Surface();
    if (surface == nullptr || surface->isNull())
        return;
    {
        // The painter lives only in this block, so it has finished with the surface before the
        // canvas is told of the change.
        QPainter painter(surface);
        painter.drawPixmap(x, y, images_[static_cast<size_t>(index)]);
    }
    canvas->Changed();
}

// Icons are made from the pictures on first use and kept, so that nodes with the same index share
// one. An index out of range gives an empty icon.
QIcon TImageList::Icon(int index) const {
    if (index < 0 || index >= Count())
        return QIcon();
    // The sizes differ after Changed has emptied the cache. This test alone would miss a Replace,
    // which keeps the count, so whatever alters images_ must call Changed.
    if (icons_.size() != images_.size())
        icons_.assign(images_.size(), QIcon());
    QIcon& icon = icons_[static_cast<size_t>(index)];
    if (icon.isNull())
        icon = QIcon(images_[static_cast<size_t>(index)]);
    return icon;
}

void TImageList::Changed() {
    // Emptied before the handler runs, so a handler that asks for icons gets ones made from the
    // new pictures.
    icons_.clear();
    if (OnChange)
        vcl::Dispatch([this] { OnChange(this); });
}

// ---------------------------------------------------------------------------------------
// TreeNodeItem: the widget's item of a node, holding the node. Its text and picture
// are made for Qt only when the view asks for them.

class TreeNodeItem : public QTreeWidgetItem {
public:
    // Marks the items that carry a node. ItemOf checks it before casting, so the value must differ
    // from that of other item types put into the tree.
    static constexpr int kType = QTreeWidgetItem::UserType + 0x7E1;

    // The node is given its own item's address here and keeps it for life. Deleting the item
    // therefore also destroys the node.
    TreeNodeItem(TTreeNodes* owner, const AnsiString& text)
        : QTreeWidgetItem(kType), node(owner, this, text) {}

    // Answers for the text and picture of column 0 and leaves other roles and columns to Qt's own
    // storage. The text is converted on the first request and then kept, so rows that are never
    // asked for cost no conversion.
    QVariant data(int column, int role) const override {
        if (column == 0) {
            if (role == Qt::DisplayRole || role == Qt::EditRole) {
                if (!shownValid_) {
                    shown_ = vcl::ToQString(node.text_);
                    shownValid_ = true;
                }
                return shown_;
            }
            // Until SetIcon has been called, the request falls through to the base class.
            if (role == Qt::DecorationRole && hasIcon_)
                return icon_;
        }
        return QTreeWidgetItem::data(column, role);
    }

    // Drops the converted text and tells the view, which then asks data for it again. The
    // conversion itself waits for that request.
    void TextChanged() {
        shownValid_ = false;
        shown_ = QString();
        emitDataChanged();
    }

    // An empty icon counts as set too, so passing one removes the picture shown before.
    void SetIcon(const QIcon& icon) {
        icon_ = icon;
        hasIcon_ = true;
        emitDataChanged();
    }

    TTreeNode node;

private:
    // Mutable because data, which fills this cache, is const.
    mutable QString shown_;
    mutable bool shownValid_ = false;
    QIcon icon_;
    bool hasIcon_ = false;
};

namespace {
// Gives null for a null item or for one of another type, so callers can pass a parent or current
// item unchecked.
TreeNodeItem* ItemOf(QTreeWidgetItem* item) {
    return item != nullptr && item->type() == TreeNodeItem::kType ? static_cast<TreeNodeItem*>(item)
                                                                  : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------
// TTreeNode

void TTreeNode::SetText(const AnsiString& text) {
    text_ = text;
    // The cast holds because a node's item_ is the TreeNodeItem that contains it.
    static_cast<TreeNodeItem*>(item_)->TextChanged();
}

void TTreeNode::SetImageIndex(int index) {
    imageIndex_ = index;
    UpdateIcon();
}

void TTreeNode::SetSelectedIndex(int index) {
    selectedIndex_ = index;
}

// Takes the icon from the view's image list. Without a list, or with an index the list does not
// have, the node shows no picture.
void TTreeNode::UpdateIcon() {
    TImageList* images = TreeView()->Images();
    static_cast<TreeNodeItem*>(item_)->SetIcon(images != nullptr ? images->Icon(imageIndex_)
                                                                 : QIcon());
}

// Tells whether the node is in the widget yet. Climbs to the top-level ancestor, because a whole
// branch waits or is attached along with that ancestor.
bool TTreeNode::Shown() const {
    QTreeWidgetItem* top = item_;
    while (top->parent() != nullptr)
        top = top->parent();
    return top->treeWidget() != nullptr;
}

void TTreeNode::SetData(void* data) {
    if (data == data_)
        return;
    // The node must leave the index while data_ still holds the old pointer, since that is the key
    // it is filed under. The new pointer is stored and filed afterwards.
    owner_->IndexData(this, data_, false);
    data_ = data;
    owner_->IndexData(this, data_, true);
}

// A top-level node is at level 0, its children at level 1.
int TTreeNode::Level() const {
    int level = 0;
    for (QTreeWidgetItem* p = item_->parent(); p != nullptr; p = p->parent())
        ++level;
    return level;
}

TTreeNode* TTreeNode::Parent() const {
    return owner_->NodeOf(item_->parent());
}

int TTreeNode::Count() const {
    return item_->childCount();
}

// Reaches direct children only. GetLastChild relies on the range check: without children it asks
// for -1 and gets null.
TTreeNode* TTreeNode::Item(int index) const {
    if (index < 0 || index >= item_->childCount())
        return nullptr;
    return owner_->NodeOf(item_->child(index));
}

// The position among siblings. For top-level nodes, those still waiting count after the ones in
// the widget.
int TTreeNode::Index() const {
    QTreeWidgetItem* parent = item_->parent();
    return parent != nullptr ? parent->indexOfChild(item_) : owner_->TopIndex(item_);
}

// The position in display order, where each node comes before its children: for A with child B,
// followed by C, the indices are 0, 1 and 2. Searches the cached order from the start, so the cost
// grows with the position.
int TTreeNode::AbsoluteIndex() const {
    const std::vector<TTreeNode*>& order = owner_->Order();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == this)
            return static_cast<int>(i);
    return -1;
}

TTreeNode* TTreeNode::getFirstChild() const {
    return Item(0);
}

TTreeNode* TTreeNode::GetLastChild() const {
    return Item(Count() - 1);
}

TTreeNode* TTreeNode::getNextSibling() const {
    QTreeWidgetItem* parent = item_->parent();
    int next = Index() + 1;
    if (parent != nullptr)
        return next < parent->childCount() ? owner_->NodeOf(parent->child(next)) : nullptr;
    // Top-level siblings go through owner_ rather than the widget, so that the last attached node
    // is followed by the first waiting one.
    return next < owner_->TopCount() ? owner_->NodeOf(owner_->TopItem(next)) : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
    QTreeWidgetItem* parent = item_->parent();
    int prev = Index() - 1;
    if (prev < 0)
        return nullptr;
    return owner_->NodeOf(parent != nullptr ? parent->child(prev) : owner_->TopItem(prev));
}

// Goes on in display order: into the first child if there is one, otherwise to whatever follows
// the branch. After the last node, the range check in Item gives null.
TTreeNode* TTreeNode::GetNext() const {
    int index = AbsoluteIndex();
    return owner_->Item(index + 1);
}

bool TTreeNode::Selected() const {
    return owner_->Tree()->currentItem() == item_;
}

void TTreeNode::SetSelected(bool selected) {
    if (selected)
        TreeView()->SetSelected(this);
    else if (Selected())
        TreeView()->SetSelected(nullptr);
}

bool TTreeNode::Expanded() const {
    return item_->isExpanded();
}

void TTreeNode::SetExpanded(bool expanded) {
    // Qt ignores setExpanded on an item outside a widget, so waiting nodes are attached first.
    owner_->Attach();
    item_->setExpanded(expanded);
}

// Opens this node and, with recurse, the whole branch below it. The Attach in the nested calls
// returns at once, as nothing waits any more.
void TTreeNode::Expand(bool recurse) {
    owner_->Attach();
    item_->setExpanded(true);
    if (recurse)
        for (int i = 0; i < Count(); ++i)
            Item(i)->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
    owner_->Attach();
    // Signals are not blocked here, so a collapse the widget reports goes through OnCollapsing,
    // which can undo it.
    item_->setExpanded(false);
    if (recurse)
        for (int i = 0; i < Count(); ++i)
            Item(i)->Collapse(true);
}

void TTreeNode::Delete() {
    // The node is destroyed by this call, so nothing here may touch it afterwards.
    owner_->Delete(this);
}

TTreeView* TTreeNode::TreeView() const {
    return owner_->Owner();
}

// Takes the node with its branch out of its place and puts it back relative to destination: as a
// child of it, or on its level at the start, at the end or just before it. A null destination
// means the top level. The selection is kept and its handlers are not called.
void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) {
    const bool asChild = mode == naAddChild || mode == naAddChildFirst;
    // A node cannot be its own child, and inserting it before itself changes nothing. The
    // remaining modes are allowed and move it to the start or end of its own level.
    if (destination == this && (asChild || mode == naInsert))
        return;
    // A node cannot go below itself.
    for (TTreeNode* p = destination != nullptr ? destination->Parent() : nullptr; p != nullptr;
         p = p->Parent())
        if (p == this)
            return;

    // From here on the code uses the widget's own top-level indices, which do not count waiting
    // nodes.
    owner_->Attach();
    QTreeWidget* tree = owner_->Tree();
    QTreeWidgetItem* dest = destination != nullptr ? destination->item_ : nullptr;
    // Read before the node is taken out. When destination is the node itself, its parent would be
    // gone after that.
    QTreeWidgetItem* parent = asChild ? dest : (dest != nullptr ? dest->parent() : nullptr);
    // Taking out the current item, or one above it, makes the widget pick another, so it is
    // remembered and set again below while signals are blocked.
    QTreeWidgetItem* current = tree->currentItem();
    QSignalBlocker blocker(tree);
    QTreeWidgetItem* oldParent = item_->parent();
    if (oldParent != nullptr)
        oldParent->takeChild(oldParent->indexOfChild(item_));
    else
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(item_));

    int count = parent != nullptr ? parent->childCount() : tree->topLevelItemCount();
    // The position is worked out after the removal. Moving A before C in A, B, C looks for C in
    // the remaining B, C, finds 1, and gives B, A, C.
    int index = count;
    if (mode == naAddFirst || mode == naAddChildFirst)
        index = 0;
    else if (mode == naInsert && dest != nullptr)
        index = parent != nullptr ? parent->indexOfChild(dest) : tree->indexOfTopLevelItem(dest);
    if (parent != nullptr)
        parent->insertChild(index, item_);
    else
        tree->insertTopLevelItem(index, item_);
    if (current != nullptr)
        tree->setCurrentItem(current);
    // Only the order of the nodes has changed. Their number and the data index stay valid.
    owner_->Invalidate();
}

// ---------------------------------------------------------------------------------------
// TTreeNodes

TTreeNodes::TTreeNodes(TTreeView* owner) : owner_(owner) {}

TTreeNodes::~TTreeNodes() {
    // Waiting items belong to no widget, so nobody else would delete them. The list is already
    // empty when the view's destructor has discarded them.
    DiscardWaiting();
}

QTreeWidget* TTreeNodes::Tree() const {
    return owner_->Tree();
}

TTreeNode* TTreeNodes::NodeOf(QTreeWidgetItem* item) const {
    TreeNodeItem* nodeItem = ItemOf(item);
    return nodeItem != nullptr ? &nodeItem->node : nullptr;
}

int TTreeNodes::TopCount() const {
    return Tree()->topLevelItemCount() + static_cast<int>(waiting_.size());
}

// Numbers the widget's top-level items first and the waiting ones after them. With 3 attached and
// 2 waiting, index 4 is the second waiting item and index 5 gives null.
QTreeWidgetItem* TTreeNodes::TopItem(int index) const {
    const int shown = Tree()->topLevelItemCount();
    if (index < shown)
        return Tree()->topLevelItem(index);
    const size_t i = static_cast<size_t>(index - shown);
    return i < waiting_.size() ? waiting_[i] : nullptr;
}

// The inverse of TopItem. The item must be at the top level; -1 means that it is in neither place.
int TTreeNodes::TopIndex(QTreeWidgetItem* item) const {
    if (item->treeWidget() != nullptr)
        return Tree()->indexOfTopLevelItem(item);
    auto it = std::find(waiting_.begin(), waiting_.end(), item);
    return it != waiting_.end()
               ? Tree()->topLevelItemCount() + static_cast<int>(it - waiting_.begin())
               : -1;
}

void TTreeNodes::BeginUpdate() {
    ++updating_;
}

void TTreeNodes::EndUpdate() {
    // Updates nest, and only the end of the outermost one attaches the waiting nodes. A surplus
    // EndUpdate is ignored.
    if (updating_ > 0 && --updating_ == 0)
        Attach();
}

// Moves the waiting top-level nodes into the widget in one insertion instead of one for each node.
// They already counted as coming after the attached ones, so the cached order stays valid and no
// Invalidate is needed.
void TTreeNodes::Attach() {
    if (waiting_.empty())
        return;
    QTreeWidget* tree = Tree();
    QTreeWidgetItem* current = tree->currentItem();
    QList<QTreeWidgetItem*> items(waiting_.begin(), waiting_.end());
    // Emptied before the insertion, so that no item is counted both as attached and as waiting.
    waiting_.clear();
    QSignalBlocker blocker(tree);
    tree->insertTopLevelItems(tree->topLevelItemCount(), items);
    // Should the insertion change the current item, the old one is set again while signals are
    // still blocked, so handlers see no selection change.
    if (tree->currentItem() != current)
        tree->setCurrentItem(current);
}

// Deletes the waiting items along with their children and nodes. The count, data index and cached
// order are left alone, so a caller that goes on using the tree must reset them, as Clear does.
void TTreeNodes::DiscardWaiting() {
    std::vector<QTreeWidgetItem*> waiting;
    // The swap leaves waiting_ empty before the first item is deleted, so it never holds a pointer
    // to a deleted item.
    waiting.swap(waiting_);
    for (QTreeWidgetItem* item : waiting)
        delete item;
}

// Lists each node before its children, waiting branches included, and keeps the result until
// Invalidate. The reference is to the cache itself, so its content changes when nodes are added or
// removed.
const std::vector<TTreeNode*>& TTreeNodes::Order() const {
    if (orderValid_)
        return order_;
    order_.clear();
    order_.reserve(static_cast<size_t>(count_));
    std::vector<QTreeWidgetItem*> stack;
    // Pushed in reverse, because the stack gives back the last one first. For top-level A and B
    // with A1 below A, the order comes out as A, A1, B.
    for (int i = TopCount() - 1; i >= 0; --i)
        stack.push_back(TopItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        if (TTreeNode* node = NodeOf(item))
            order_.push_back(node);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    orderValid_ = true;
    return order_;
}

// Tells whether a new last child of parent would come last in the whole order. That needs parent
// and each of its ancestors to be the last among its siblings. With A followed by B, a child added
// to A comes before B, so the answer is false; for B, or for a null parent, it is true.
bool TTreeNodes::EndsItemOrder(QTreeWidgetItem* parent) const {
    for (QTreeWidgetItem* item = parent; item != nullptr; item = item->parent()) {
        QTreeWidgetItem* up = item->parent();
        const QTreeWidgetItem* last =
            up != nullptr ? up->child(up->childCount() - 1) : TopItem(TopCount() - 1);
        if (last != item)
            return false;
    }
    return true;
}

// Files a node under its data pointer or takes it out. The map holds the first node for a pointer,
// and further nodes with the same pointer hang from it through nextWithData_. A node must be taken
// out before it is filed again, and null data is not indexed.
void TTreeNodes::IndexData(TTreeNode* node, const void* data, bool add) {
    if (data == nullptr)
        return;
    if (add) {
        // Appended to the chain, so a single carrier costs one entry.
        auto [it, inserted] = byData_.try_emplace(data, node);
        if (!inserted) {
            TTreeNode* last = it->second;
            while (last->nextWithData_ != nullptr)
                last = last->nextWithData_;
            last->nextWithData_ = node;
        }
        node->nextWithData_ = nullptr;
        return;
    }
    auto it = byData_.find(data);
    if (it == byData_.end())
        return;
    // When the first node of the chain leaves, the next one takes its place in the map. The entry
    // goes only when no node is left.
    if (it->second == node) {
        if (node->nextWithData_ != nullptr)
            it->second = node->nextWithData_;
        else
            byData_.erase(it);
    } else {
        for (TTreeNode* n = it->second; n->nextWithData_ != nullptr; n = n->nextWithData_)
            if (n->nextWithData_ == node) {
                n->nextWithData_ = node->nextWithData_;
                break;
            }
    }
    // A link left over would drag the old chain along when the node is next looked up under other
    // data.
    node->nextWithData_ = nullptr;
}

// Finds the node with this data that comes first in display order. The chain is in the order of
// filing, not of display, so several carriers must be compared by position; a single one is
// returned without building the order.
TTreeNode* TTreeNodes::FindData(const void* data) const {
    if (data == nullptr)
        return nullptr;
    auto it = byData_.find(data);
    if (it == byData_.end())
        return nullptr;
    TTreeNode* first = it->second;
    if (first->nextWithData_ == nullptr)
        return first;
    int firstIndex = first->AbsoluteIndex();
    for (TTreeNode* node = first->nextWithData_; node != nullptr; node = node->nextWithData_) {
        const int index = node->AbsoluteIndex();
        if (index < firstIndex) {
            first = node;
            firstIndex = index;
        }
    }
    return first;
}

// Counts nodes at all levels, waiting ones too. Create, Forget and Clear keep the number.
int TTreeNodes::Count() const {
    return count_;
}

TTreeNode* TTreeNodes::Item(int index) const {
    const std::vector<TTreeNode*>& order = Order();
    if (index < 0 || index >= static_cast<int>(order.size()))
        return nullptr;
    return order[static_cast<size_t>(index)];
}

TTreeNode* TTreeNodes::GetFirstNode() const {
    return TopCount() > 0 ? NodeOf(TopItem(0)) : nullptr;
}

// Makes a node below parent, or at the top level when parent is null, at position index; a
// negative index means the end. A top-level node may go to the waiting list instead of the widget
// while an update runs.
TTreeNode* TTreeNodes::Create(QTreeWidgetItem* parent, int index, const AnsiString& text) {
    QTreeWidget* tree = Tree();
    // A node added last in item order keeps the cached order.
    const bool appended = orderValid_ && index < 0 && EndsItemOrder(parent);
    auto* item = new TreeNodeItem(this, text);
    TTreeNode* result = &item->node;
    ++count_;
    if (parent == nullptr) {
        const int shown = tree->topLevelItemCount();
        // Overwrites the negative index, so whether the node is appended had to be settled before
        // this.
        if (index < 0)
            index = TopCount();
        // Only a position at or after the end of the attached nodes can wait. With 2 attached and
        // 3 waiting, index 3 goes in as the second waiting node, while index 0 goes straight into
        // the widget.
        if (updating_ > 0 && index >= shown && (!waiting_.empty() || index == shown)) {
            // Waits for the end of the update, after the widget's top-level nodes.
            waiting_.insert(waiting_.begin() + std::min<size_t>(index - shown, waiting_.size()),
                            item);
        } else {
            QTreeWidgetItem* current = tree->currentItem();
            QSignalBlocker blocker(tree);
            tree->insertTopLevelItem(std::min(index, shown), item);
            // Adding a node never changes the selection.
            if (tree->currentItem() != current)
                tree->setCurrentItem(current);
        }
    } else if (parent->treeWidget() == nullptr) {
        // Below a waiting node: the widget knows nothing of it yet.
        parent->insertChild(index < 0 ? parent->childCount() : index, item);
    } else {
        QTreeWidgetItem* current = tree->currentItem();
        QSignalBlocker blocker(tree);
        parent->insertChild(index < 0 ? parent->childCount() : index, item);
        if (tree->currentItem() != current)
            tree->setCurrentItem(current);
    }
    // An appended node extends the cached order at its end, so a run of additions does not rebuild
    // it each time. An insertion anywhere else makes the cache stale.
    if (appended)
        order_.push_back(result);
    else
        Invalidate();
    return result;
}

// Adds at the end of sibling's level, not directly after sibling. A null sibling means the top
// level.
TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const AnsiString& text) {
    return Create(sibling != nullptr ? sibling->item_->parent() : nullptr, -1, text);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const AnsiString& text) {
    return Create(sibling != nullptr ? sibling->item_->parent() : nullptr, 0, text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const AnsiString& text) {
    return Create(parent != nullptr ? parent->item_ : nullptr, -1, text);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const AnsiString& text) {
    return Create(parent != nullptr ? parent->item_ : nullptr, 0, text);
}

// Puts the node just before sibling, or at the end of the top level when sibling is null. Index
// counts waiting nodes too, so this also works during an update.
TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const AnsiString& text) {
    if (sibling == nullptr)
        return Create(nullptr, -1, text);
    return Create(sibling->item_->parent(), sibling->Index(), text);
}

// Takes a whole branch out of the data index and the count. It must run while the items still
// exist, because it walks their children and reads their nodes.
void TTreeNodes::Forget(QTreeWidgetItem* item) {
    std::vector<QTreeWidgetItem*> stack{item};
    while (!stack.empty()) {
        QTreeWidgetItem* i = stack.back();
        stack.pop_back();
        for (int c = 0; c < i->childCount(); ++c)
            stack.push_back(i->child(c));
        if (TTreeNode* node = NodeOf(i)) {
            IndexData(node, node->data_, false);
            --count_;
        }
    }
}

void TTreeNodes::Delete(TTreeNode* node) {
    if (node == nullptr || node->owner_ != this)
        return;
    // The branch and its siblings must be in the widget before the current item and its
    // replacement are worked out.
    Attach();
    QTreeWidget* tree = Tree();
    QTreeWidgetItem* item = node->item_;
    QTreeWidgetItem* current = tree->currentItem();
    bool selectionGoes = false;
    // The selection is lost when the selected node is the deleted one or lies anywhere below it,
    // so the walk climbs from the current item to the top.
    for (QTreeWidgetItem* p = current; p != nullptr; p = p->parent())
        if (p == item)
            selectionGoes = true;
    // The selection moves to the next sibling, else the previous one, else the parent.
    QTreeWidgetItem* replacement = nullptr;
    if (selectionGoes) {
        TTreeNode* next = node->getNextSibling();
        TTreeNode* prev = node->getPrevSibling();
        replacement = next != nullptr   ? next->item_
                      : prev != nullptr ? prev->item_
                                        : item->parent();
    }
    {
        // With signals blocked, OnChanging is not asked about the forced move, and OnChange does
        // not run while the branch is half removed.
        QSignalBlocker blocker(tree);
        if (selectionGoes)
            tree->setCurrentItem(replacement);
        // Forget comes first, since deleting the item destroys the nodes it has to read.
        Forget(item);
        delete item;
        Invalidate();
    }
    if (selectionGoes)
        owner_->CurrentChanged(replacement);
}

// Removes attached and waiting nodes without calling the selection handlers. An update in progress
// stays open, so nodes added next can wait again.
void TTreeNodes::Clear() {
    QTreeWidget* tree = Tree();
    QSignalBlocker blocker(tree);
    DiscardWaiting();
    tree->clear();
    count_ = 0;
    // The index and the cached order hold pointers to nodes that have just been destroyed, so both
    // are emptied.
    byData_.clear();
    order_.clear();
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// TTreeView

TTreeView::TTreeView(TComponent* AOwner)
    : TWinControl(AOwner, new QTreeWidget()), items_(std::make_unique<TTreeNodes>(this)) {
    QTreeWidget* tree = Tree();
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setItemDelegate(new TreeRowDelegate(tree));
    // Mouse events arrive at the viewport.
    WatchWidget(tree->viewport());
    QObject::connect(
        tree, &QTreeWidget::currentItemChanged, tree,
        [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
            // OnChange follows only when OnChanging has let the new selection stand.
            if (AllowChange(current, previous))
                CurrentChanged(current);
        });
    // The signal comes when the node has already collapsed, so a refusal can only open it again.
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [this](QTreeWidgetItem* item) {
        if (!OnCollapsing)
            return;
        TTreeNode* node = items_->NodeOf(item);
        bool allow = true;
        vcl::Dispatch([&] { OnCollapsing(this, node, allow); });
        if (!allow) {
            QSignalBlocker blocker(Tree());
            item->setExpanded(true);
        }
    });
}

TTreeView::~TTreeView() {
    // The connected handlers use this object, so signals stop before its members are destroyed.
    Tree()->blockSignals(true);
    // The widget's items hold their nodes and go with it.
    items_->DiscardWaiting();
}

QTreeWidget* TTreeView::Tree() const {
    return static_cast<QTreeWidget*>(Widget());
}

TTreeNode* TTreeView::Selected() const {
    return items_->NodeOf(Tree()->currentItem());
}

// Selects node, or nothing when it is null. Signals stay on, so OnChanging and OnChange run as
// they do for a click, and OnChanging can refuse. Selecting the current node again does nothing.
void TTreeView::SetSelected(TTreeNode* node) {
    // Only an item in the widget can become current, so a node that is still waiting is attached
    // first.
    if (node != nullptr && !node->Shown())
        items_->Attach();
    QTreeWidgetItem* item = node != nullptr ? node->item_ : nullptr;
    if (Tree()->currentItem() == item)
        return;
    Tree()->setCurrentItem(item);
}

bool TTreeView::AllowChange(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // The handler is asked only when one selected node gives way to something else. The first
    // selection, with no previous item, passes unasked.
    if (InDestroy() || !OnChanging || previous == nullptr || current == previous)
        return true;
    // Qt has already moved the selection: put it back when the change is refused.
    bool allow = true;
    TTreeNode* node = items_->NodeOf(current);
    vcl::Dispatch([&] { OnChanging(this, node, allow); });
    // InDestroy is tested again because the handler may have started the destruction of the view.
    if (!allow && !InDestroy() && items_->NodeOf(previous) != nullptr) {
        // Without this, putting the old selection back would raise the same signal and ask the
        // handler again.
        QSignalBlocker blocker(Tree());
        Tree()->setCurrentItem(previous);
        Tree()->viewport()->update();
        // A click selects its row after the current item has changed: the
        // refused row loses that selection once the click is handled.
        QPointer<QTreeWidget> tree = Tree();
        // A persistent index follows its row when others are added or removed, and becomes invalid
        // when the row goes. So it can be checked later without touching a deleted item.
        QPersistentModelIndex kept = tree->currentIndex();
        QMetaObject::invokeMethod(
            tree,
            [tree, kept] {
                // By the time this runs, the tree may be gone, the row removed or another row
                // selected. In each case there is nothing left to restore.
                if (tree.isNull() || !kept.isValid() || tree->currentIndex() != kept)
                    return;
                QSignalBlocker again(tree);
                tree->selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
            },
            Qt::QueuedConnection);
        // Tells the caller to skip OnChange, since the old selection is back.
        return false;
    }
    return true;
}

// Calls OnChange with the newly selected node, or null when nothing is selected.
// TTreeNodes::Delete calls it directly, because it blocks the signal that would lead here.
void TTreeView::CurrentChanged(QTreeWidgetItem* current) {
    if (InDestroy() || !OnChange)
        return;
    TTreeNode* node = items_->NodeOf(current);
    vcl::Dispatch([&] { OnChange(this, node); });
}

namespace {
// A mouse move with a button held.
bool IsHeldMove(const QEvent* event) {
    // The type is tested first, because only then is the cast to a mouse event valid.
    return event->type() == QEvent::MouseMove &&
           static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
}
} // namespace

bool TTreeView::WidgetEvent(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && watched == Tree()->viewport()) {
        // A node whose text runs past the tree's edge is shown whole in a tooltip.
        QTreeWidget* tree = Tree();
        auto* he = static_cast<QHelpEvent*>(event);
        if (QTreeWidgetItem* item = tree->itemAt(he->pos())) {
            const QRect r = tree->visualItemRect(item);
            const QString text = item->text(0);
            const QFontMetrics metrics(tree->font());
            const int icon = item->icon(0).isNull() ? 0 : tree->iconSize().width();
            // Estimates where the row's content ends. With the row at 20, an icon of 16, text of
            // 150 and a font height of 16, that is 20 + 16 + 150 + 8 = 194. A viewport 180 wide
            // then brings up the tooltip, one of 200 does not.
            const int right =
                r.left() + icon + metrics.horizontalAdvance(text) + metrics.height() / 2;
            if (right > std::min(tree->viewport()->width(), tree->columnWidth(0))) {
                QToolTip::showText(he->globalPos(), text, tree->viewport());
                // The event ends here, so the base class does not handle it as well.
                return true;
            }
        }
        // Takes away a tip left from another row when this one fits or there is no row here. The
        // event then goes on to the base class.
        QToolTip::hideText();
    }
    const bool held = IsHeldMove(event);
    // The base class is called for held moves too, and only the result is forced to true for them.
    const bool dropped = TWinControl::WidgetEvent(watched, event);
    return held || dropped;
}

void TTreeView::ApplyColor() {
    TWinControl::ApplyColor();
    if (ParentColor())
        return;
    QPalette pal = Widget()->palette();
    // Item views fill their background with the Base colour, so the control's own colour has to go
    // there. With ParentColor the base class's result stands.
    pal.setColor(QPalette::Base, vcl::detail::ColorToQColor(Color()));
    Widget()->setPalette(pal);
}

void TTreeView::SetImages(TImageList* images) {
    images_ = images;
    if (images_ != nullptr)
        Tree()->setIconSize(QSize(images_->Width(), images_->Height()));
    // The order includes waiting nodes, so they too have the right picture once attached. A null
    // list empties the icons and leaves the icon size as it was.
    for (TTreeNode* node : items_->Order())
        node->UpdateIcon();
}

void TTreeView::SetHotTrack(bool hotTrack) {
    hotTrack_ = hotTrack;
    Tree()->setMouseTracking(hotTrack);
    // Replaces the tree's whole style sheet either way, so any other rule for the tree would have
    // to be added here.
    Tree()->setStyleSheet(hotTrack ? QStringLiteral("QTreeView::item:hover { text-decoration: "
                                                    "underline; }")
                                   : QString());
}

void TTreeView::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
}

int TTreeView::Indent() const {
    return Tree()->indentation();
}

void TTreeView::SetIndent(int indent) {
    Tree()->setIndentation(indent);
}

void TTreeView::FullExpand() {
    // Nodes that are still waiting would otherwise be left out.
    items_->Attach();
    Tree()->expandAll();
}

void TTreeView::FullCollapse() {
    items_->Attach();
    Tree()->collapseAll();
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
    // The point is relative to the control, while itemAt expects viewport coordinates, which
    // differ by the frame. Where there is no row, the result is null.
    QPoint p = Tree()->viewport()->mapFrom(Tree(), QPoint(x, y));
    return items_->NodeOf(Tree()->itemAt(p));
}

// Tests from the outside in: beyond the viewport, no row, indent or button, icon, label, then the
// rest of the row. The first match decides, so later tests may assume that the earlier ones
// failed.
THitTests TTreeView::GetHitTestInfoAt(int x, int y) const {
    THitTests result;
    QTreeWidget* tree = Tree();
    QWidget* viewport = tree->viewport();
    QPoint p = viewport->mapFrom(tree, QPoint(x, y));
    // These tests are independent, so a point beyond a corner gets two flags, such as htAbove with
    // htToLeft.
    if (p.y() < 0)
        result << htAbove;
    if (p.y() >= viewport->height())
        result << htBelow;
    if (p.x() < 0)
        result << htToLeft;
    if (p.x() >= viewport->width())
        result << htToRight;
    if (!result.Empty())
        return result;
    QTreeWidgetItem* item = tree->itemAt(p);
    if (item == nullptr)
        return result << htNowhere;
    // The item's rectangle starts after its indent; the expand button lies in
    // the last step of the indent.
    QRect rect = tree->visualItemRect(item);
    if (p.x() < rect.left()) {
        // With an indentation of 20 and a row starting at 40, x from 20 to 39 is the button if the
        // node has children, and x at 5 is plain indent.
        bool button = p.x() >= rect.left() - tree->indentation() && item->childCount() > 0;
        return result << (button ? htOnButton : htOnIndent);
    }
    // The style computes the places of icon and text from an option, so one is filled in with the
    // row's own font, text and icon.
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.rect = rect;
    option.font = tree->font();
    option.fontMetrics = tree->fontMetrics();
    option.text = item->text(0);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationSize = tree->iconSize();
    if (!item->icon(0).isNull()) {
        option.icon = item->icon(0);
        option.features |= QStyleOptionViewItem::HasDecoration;
    }
    QStyle* style = tree->style();
    // The left bound of the label. It moves past the icon when there is one, so a gap between icon
    // and text counts as label.
    int right = rect.left();
    if (!option.icon.isNull()) {
        QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, tree);
        if (icon.contains(p))
            return result << htOnItem << htOnIcon;
        right = icon.right() + 1;
    }
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, tree);
    int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    // The margin is added for both sides of the text. Text starting at 40 and 60 wide with a
    // margin of 3 ends at 106, and points further right give htOnRight.
    int textRight = text.left() + option.fontMetrics.horizontalAdvance(option.text) + 2 * margin;
    if (p.x() >= right && p.x() < std::max(textRight, right))
        return result << htOnItem << htOnLabel;
    return result << htOnRight;
}

// ---------------------------------------------------------------------------------------
// TListItem, TListItems, TListView

void TListItem::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    item_->setText(vcl::ToQString(caption));
}

void TListItem::SetImageIndex(int index) {
    imageIndex_ = index;
    UpdateIcon();
}

void TListItem::UpdateIcon() {
    // Which list applies depends on the view style, so this must run again when the style or
    // either list changes. RefreshIcons does that for each item.
    TImageList* images = owner_->Owner()->ShownImages();
    QPixmap picture = images != nullptr ? images->Picture(imageIndex_) : QPixmap();
    item_->setIcon(picture.isNull() ? QIcon() : QIcon(picture));
}

int TListItem::Index() const {
    return owner_->IndexOf(this);
}

bool TListItem::Selected() const {
    return item_->isSelected();
}

void TListItem::SetSelected(bool selected) {
    item_->setSelected(selected);
}

void TListItem::Delete() {
    // Destroys this object, so nothing may use it after the call.
    owner_->Delete(Index());
}

TListItems::TListItems(TListView* owner) : owner_(owner) {}

TListItems::~TListItems() = default;

// Creates two objects for one line: the widget owns the Qt item and items_ owns the TListItem that
// points to it. Both are appended, which keeps their indices equal.
TListItem* TListItems::Add() {
    auto* item = new QListWidgetItem();
    owner_->List()->addItem(item);
    items_.push_back(std::unique_ptr<TListItem>(new TListItem(this, item)));
    return items_.back().get();
}

TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

int TListItems::IndexOf(const TListItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

void TListItems::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    // Fetched before the erase, which destroys the TListItem holding this pointer. Deleting the Qt
    // item then also takes it out of the widget.
    QListWidgetItem* item = items_[static_cast<size_t>(index)]->item_;
    items_.erase(items_.begin() + index);
    delete item;
}

void TListItems::Clear() {
    // This deletes the Qt items, so item_ in each TListItem must not be used again before the next
    // line removes them.
    owner_->List()->clear();
    items_.clear();
}

TListView::TListView(TComponent* AOwner)
    : TWinControl(AOwner, new QListWidget()), items_(std::make_unique<TListItems>(this)),
      iconOptions_(std::make_unique<TIconOptions>(this)) {
    List()->setViewMode(QListView::IconMode);
    List()->setResizeMode(QListView::Adjust);
    // Icon mode lets the user drag icons about by default; static movement turns that off.
    List()->setMovement(QListView::Static);
    List()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse events arrive at the viewport.
    WatchWidget(List()->viewport());
}

TListView::~TListView() {
    List()->blockSignals(true);
    // The items go while the widget they refer to still exists.
    items_->items_.clear();
}

QListWidget* TListView::List() const {
    return static_cast<QListWidget*>(Widget());
}

void TListView::ApplyColor() {
    TWinControl::ApplyColor();
    if (ParentColor())
        return;
    QPalette pal = Widget()->palette();
    pal.setColor(QPalette::Base, vcl::detail::ColorToQColor(Color()));
    Widget()->setPalette(pal);
}

// Large pictures belong to the icon style alone; the other styles use the small ones.
TImageList* TListView::ShownImages() const {
    return viewStyle_ == vsIcon ? largeImages_ : smallImages_;
}

void TListView::RefreshIcons() {
    TImageList* images = ShownImages();
    if (images != nullptr)
        List()->setIconSize(QSize(images->Width(), images->Height()));
    for (int i = 0; i < items_->Count(); ++i)
        items_->Item(i)->UpdateIcon();
}

void TListView::SetLargeImages(TImageList* images) {
    largeImages_ = images;
    RefreshIcons();
}

void TListView::SetSmallImages(TImageList* images) {
    smallImages_ = images;
    RefreshIcons();
}

void TListView::SetViewStyle(TViewStyle style) {
    // Stored first, because RefreshIcons picks the image list by it. Styles other than vsIcon are
    // shown as Qt's list mode.
    viewStyle_ = style;
    List()->setViewMode(style == vsIcon ? QListView::IconMode : QListView::ListMode);
    RefreshIcons();
}

// With several items selected, this is the one with the lowest index; with none it is null.
TListItem* TListView::Selected() const {
    for (int i = 0; i < items_->Count(); ++i)
        if (items_->Item(i)->Selected())
            return items_->Item(i);
    return nullptr;
}

bool TListView::WidgetEvent(QObject* watched, QEvent* event) {
    const bool held = IsHeldMove(event);
    const bool dropped = TWinControl::WidgetEvent(watched, event);
    return held || dropped;
}

void TListView::SetMultiSelect(bool v) {
    multiSelect_ = v;
    List()->setSelectionMode(v ? QAbstractItemView::ExtendedSelection
                               : QAbstractItemView::SingleSelection);
}

int TListView::SelCount() const {
    int count = 0;
    for (int i = 0; i < items_->Count(); ++i)
        if (items_->Item(i)->Selected())
            ++count;
    return count;
}

void TIconOptions::SetAutoArrange(bool v) {
    autoArrange_ = v;
    QListWidget* list = owner_->List();
    list->setResizeMode(v ? QListView::Adjust : QListView::Fixed);
    // Changing the resize mode does not move the icons by itself, so they are arranged at once
    // instead of at the next resize.
    if (v)
        list->doItemsLayout();
}

// Maps the point from the control to the viewport and then looks for the TListItem that holds the
// Qt item found there. Over empty space no item matches and the result is null.
TListItem* TListView::GetItemAt(int x, int y) const {
    QPoint p = List()->viewport()->mapFrom(List(), QPoint(x, y));
    QListWidgetItem* item = List()->itemAt(p);
    for (int i = 0; i < items_->Count(); ++i)
        if (items_->Item(i)->item_ == item)
            return items_->Item(i);
    return nullptr;
}
