// Tree view, list view and image list of the class library.
#pragma once

#include "AnsiString.h"
#include "Controls.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <unordered_map>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

class TBitmap;
class TCanvas;
class TTreeNodes;
class TTreeView;
class TreeNodeItem;

// A list of pictures of one size; controls show them by index.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* AOwner);
    ~TImageList() override;
    const char* ClassName() const override { return "TImageList"; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Changing the size clears the list, as in the library.
    void SetWidth(int width);
    void SetHeight(int height);
    int Count() const { return static_cast<int>(images_.size()); }
    // Adds the pictures of a bitmap, one for every Width pixels of its width (one
    // when narrower), scaled to the list's size when their height differs. The
    // white pixels of the mask, when given, become transparent. Answers the index
    // of the first picture added.
    int Add(TBitmap* image, TBitmap* mask);
    // The same with the pixels of one colour transparent.
    int AddMasked(TBitmap* image, TColor maskColor);
    void Delete(int index);
    void Clear();
    // Puts the pictures of a bitmap in place of the picture at an index (scaled
    // to the list's size, the mask as in Add); nothing outside the list.
    void Replace(int index, TBitmap* image, TBitmap* mask);

    // The picture at an index; a null pixmap outside the list.
    QPixmap Picture(int index) const;
    // Sizes the bitmap to the list's pictures and draws the picture at the index
    // over it (transparent pixels keep what the bitmap held); outside the list
    // nothing happens.
    void GetBitmap(int index, TBitmap* image) const;
    // Draws the picture at the index onto the canvas with its top-left at (x, y);
    // its transparent pixels leave the canvas as it was. Nothing outside the list.
    void Draw(TCanvas* canvas, int x, int y, int index) const;
    // The picture as an icon, made once per picture; a null icon outside the list.
    QIcon Icon(int index) const;
    // Fired after every change of the pictures.
    TNotifyEvent OnChange;

private:
    void Changed();
    int AddPictures(const QImage& image);

    int width_ = 16;
    int height_ = 16;
    std::vector<QPixmap> images_;
    mutable std::vector<QIcon> icons_;
};

enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

// One node of a tree view. Nodes belong to the tree's TTreeNodes.
class TTreeNode {
public:
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    AnsiString Text() const { return text_; }
    void SetText(const AnsiString& text);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    int SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int index);
    void* Data() const { return data_; }
    void SetData(void* data);

    // 0 for a top-level node.
    int Level() const;
    TTreeNode* Parent() const;
    int Count() const;
    TTreeNode* Item(int index) const;
    bool HasChildren() const { return Count() > 0; }
    // Position among the siblings, and in the tree's item order.
    int Index() const;
    int AbsoluteIndex() const;
    TTreeNode* getFirstChild() const;
    TTreeNode* GetLastChild() const;
    TTreeNode* getNextSibling() const;
    TTreeNode* getPrevSibling() const;
    // The next node in the tree's item order.
    TTreeNode* GetNext() const;

    bool Selected() const;
    void SetSelected(bool selected);
    bool Expanded() const;
    void SetExpanded(bool expanded);
    void Expand(bool recurse);
    void Collapse(bool recurse);

    // Deletes the node and the nodes below it.
    void Delete();
    // Moves the node (with the nodes below it) relative to destination.
    void MoveTo(TTreeNode* destination, TNodeAttachMode mode);

    TTreeNodes* Owner() const { return owner_; }
    TTreeView* TreeView() const;

private:
    friend class TTreeNodes;
    friend class TTreeView;
    friend class TreeNodeItem;
    TTreeNode(TTreeNodes* owner, QTreeWidgetItem* item, const AnsiString& text)
        : owner_(owner), item_(item), text_(text) {}
    void UpdateIcon();
    // Whether the node is in the tree's widget yet (nodes added during an update wait).
    bool Shown() const;

    TTreeNodes* owner_;
    QTreeWidgetItem* item_;
    AnsiString text_;
    int imageIndex_ = -1;
    int selectedIndex_ = -1;
    void* data_ = nullptr;
    // The next node carrying the same Data.
    TTreeNode* nextWithData_ = nullptr;
};

// The nodes of a tree view. Item(i) counts all nodes in item order (each node
// followed by the nodes below it).
class TTreeNodes {
public:
    explicit TTreeNodes(TTreeView* owner);
    ~TTreeNodes();
    TTreeNodes(const TTreeNodes&) = delete;
    TTreeNodes& operator=(const TTreeNodes&) = delete;

    int Count() const;
    TTreeNode* Item(int index) const;
    TTreeNode* GetFirstNode() const;

    // A new last sibling of sibling (a last top-level node when sibling is null).
    TTreeNode* Add(TTreeNode* sibling, const AnsiString& text);
    // A new first sibling of sibling (a first top-level node when sibling is null).
    TTreeNode* AddFirst(TTreeNode* sibling, const AnsiString& text);
    // A new last child of parent (a last top-level node when parent is null).
    TTreeNode* AddChild(TTreeNode* parent, const AnsiString& text);
    // A new first child of parent (a first top-level node when parent is null).
    TTreeNode* AddChildFirst(TTreeNode* parent, const AnsiString& text);
    // A new node just before sibling (a last top-level node when sibling is null).
    TTreeNode* Insert(TTreeNode* sibling, const AnsiString& text);

    void Delete(TTreeNode* node);
    void Clear();
    // The first node, in item order, whose Data is data; null when none.
    TTreeNode* FindData(const void* data) const;
    // Between the first BeginUpdate and the last EndUpdate, new top-level nodes and
    // the nodes below them are built apart from the widget, which takes them in one
    // go at the end. They are nodes of the tree all the while; selecting, expanding,
    // moving or deleting a node hands the waiting ones over first.
    void BeginUpdate();
    void EndUpdate();

    TTreeView* Owner() const { return owner_; }

private:
    friend class TTreeNode;
    friend class TTreeView;
    TTreeNode* Create(QTreeWidgetItem* parent, int index, const AnsiString& text);
    TTreeNode* NodeOf(QTreeWidgetItem* item) const;
    // Drops the nodes of an item's subtree from the count and the data index.
    void Forget(QTreeWidgetItem* item);
    void Invalidate() { orderValid_ = false; }
    const std::vector<TTreeNode*>& Order() const;
    // Whether a node added as the last child of parent (a last top-level node when
    // null) comes last in item order.
    bool EndsItemOrder(QTreeWidgetItem* parent) const;
    void IndexData(TTreeNode* node, const void* data, bool add);
    QTreeWidget* Tree() const;
    // Top-level nodes, the waiting ones after those of the widget.
    int TopCount() const;
    QTreeWidgetItem* TopItem(int index) const;
    int TopIndex(QTreeWidgetItem* item) const;
    // Hands the waiting top-level nodes to the widget; the selection stays.
    void Attach();
    void DiscardWaiting();

    TTreeView* owner_;
    int count_ = 0;
    int updating_ = 0;
    // Top-level nodes added during an update, not yet in the widget.
    std::vector<QTreeWidgetItem*> waiting_;
    // Item order, kept while nodes are added at its end.
    mutable std::vector<TTreeNode*> order_;
    mutable bool orderValid_ = false;
    // The first node (in order of setting) of the nodes that carry each non-null Data.
    std::unordered_map<const void*, TTreeNode*> byData_;
};

// Where a point lies relative to the nodes of a tree view. htOnItem goes with
// htOnIcon, htOnLabel and htOnStateIcon.
enum THitTest {
    htAbove,
    htBelow,
    htNowhere,
    htOnItem,
    htOnButton,
    htOnIcon,
    htOnIndent,
    htOnLabel,
    htOnRight,
    htOnStateIcon,
    htToLeft,
    htToRight
};
typedef Set<THitTest, htAbove, htToRight> THitTests;

typedef std::function<void(TObject* Sender, TTreeNode* Node)> TTVChangedEvent;
typedef std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>
    TTVCollapsingEvent;
typedef std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>
    TTVChangingEvent;

class TTreeView : public TWinControl {
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;
    const char* ClassName() const override { return "TTreeView"; }

    TTreeNodes* Items() const { return items_.get(); }
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool hide) { hideSelection_ = hide; }
    // Underlines the node under the mouse.
    bool HotTrack() const { return hotTrack_; }
    void SetHotTrack(bool hotTrack);
    bool RightClickSelect() const { return rightClickSelect_; }
    void SetRightClickSelect(bool select) { rightClickSelect_ = select; }
    int Indent() const;
    void SetIndent(int indent);
    void FullExpand();
    void FullCollapse();
    // The node at a client point, or null.
    TTreeNode* GetNodeAt(int x, int y) const;
    // The parts of the tree at a client point: the node's expand button, icon,
    // label, indent or the space right of it, or outside every node.
    THitTests GetHitTestInfoAt(int x, int y) const;

    // Fired after the selected node changed, by the user or by the program.
    TTVChangedEvent OnChange;
    // Fired before another node becomes selected (by the user or the program);
    // AllowChange false keeps the selected node.
    TTVChangingEvent OnChanging;
    TTVCollapsingEvent OnCollapsing;

protected:
    // A colour of its own (ParentColor off) is the background of the rows too.
    void ApplyColor() override;
    // A moving mouse with a button held reaches OnMouseMove only: the selection stays
    // on the node where the button went down, as in the system's tree.
    bool WidgetEvent(QObject* watched, QEvent* event) override;

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    QTreeWidget* Tree() const;
    void CurrentChanged(QTreeWidgetItem* current);
    // OnChanging for a change from previous to current; false when refused.
    bool AllowChange(QTreeWidgetItem* current, QTreeWidgetItem* previous);

    std::unique_ptr<TTreeNodes> items_;
    TImageList* images_ = nullptr;
    bool readOnly_ = false;
    bool hideSelection_ = true;
    bool rightClickSelect_ = false;
    bool hotTrack_ = false;
    bool clearing_ = false;
};

class TListItems;
class TListView;

class TListItem {
public:
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    void* Data() const { return data_; }
    void SetData(void* data) { data_ = data; }
    int Index() const;
    bool Selected() const;
    void SetSelected(bool selected);
    void Delete();
    TListItems* Owner() const { return owner_; }

private:
    friend class TListItems;
    friend class TListView;
    TListItem(TListItems* owner, QListWidgetItem* item) : owner_(owner), item_(item) {}
    void UpdateIcon();

    TListItems* owner_;
    QListWidgetItem* item_;
    AnsiString caption_;
    int imageIndex_ = -1;
    void* data_ = nullptr;
};

class TListItems {
public:
    explicit TListItems(TListView* owner);
    ~TListItems();
    TListItems(const TListItems&) = delete;
    TListItems& operator=(const TListItems&) = delete;

    // A new last item with an empty caption and no image.
    TListItem* Add();
    int Count() const { return static_cast<int>(items_.size()); }
    TListItem* Item(int index) const;
    void Delete(int index);
    void Clear();
    void BeginUpdate() {}
    void EndUpdate() {}
    TListView* Owner() const { return owner_; }

private:
    friend class TListItem;
    friend class TListView;
    int IndexOf(const TListItem* item) const;

    TListView* owner_;
    std::vector<std::unique_ptr<TListItem>> items_;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

// How the icon views place their items.
class TIconOptions {
public:
    explicit TIconOptions(TListView* owner) : owner_(owner) {}
    TIconOptions(const TIconOptions&) = delete;
    TIconOptions& operator=(const TIconOptions&) = delete;

    // Items are placed again whenever the view changes size.
    bool AutoArrange() const { return autoArrange_; }
    void SetAutoArrange(bool v);

private:
    TListView* owner_;
    bool autoArrange_ = false;
};

class TListView : public TWinControl {
public:
    explicit TListView(TComponent* AOwner);
    ~TListView() override;
    const char* ClassName() const override { return "TListView"; }

    TListItems* Items() const { return items_.get(); }
    TImageList* LargeImages() const { return largeImages_; }
    void SetLargeImages(TImageList* images);
    TImageList* SmallImages() const { return smallImages_; }
    void SetSmallImages(TImageList* images);
    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle style);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    TListItem* Selected() const;
    // Several items may be selected at once (with Ctrl and Shift).
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool v);
    // The number of selected items.
    int SelCount() const;
    TIconOptions* IconOptions() const { return iconOptions_.get(); }
    // The item at a client point, or null.
    TListItem* GetItemAt(int x, int y) const;

protected:
    // A colour of its own (ParentColor off) is the background of the items too.
    void ApplyColor() override;
    // A moving mouse with a button held reaches OnMouseMove only: the selection stays
    // on the item where the button went down, as in the system's list view.
    bool WidgetEvent(QObject* watched, QEvent* event) override;

private:
    friend class TListItem;
    friend class TListItems;
    friend class TIconOptions;
    QListWidget* List() const;
    // The image list that the current view style shows.
    TImageList* ShownImages() const;
    void RefreshIcons();

    std::unique_ptr<TListItems> items_;
    TImageList* largeImages_ = nullptr;
    TImageList* smallImages_ = nullptr;
    TViewStyle viewStyle_ = vsIcon;
    bool readOnly_ = false;
    bool multiSelect_ = false;
    std::unique_ptr<TIconOptions> iconOptions_;
};
