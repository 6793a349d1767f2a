// The list box of the class library, with its owner-drawn style: every item is
// drawn by OnDrawItem on the list's canvas at a fixed item height.
#pragma once

#include "Classes.h"
#include "Controls.h"
#include "Graphics.h"
#include "StdCtrls.h" // TOwnerDrawState, TDrawItemEvent

#include <functional>
#include <memory>

class QListWidget;
class TControlCanvas;

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed };

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;
    const char* ClassName() const override { return "TListBox"; }

    TStrings* Items() const;
    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle style);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    // The first item shown at the top.
    int TopIndex() const;
    void SetTopIndex(int index);
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The rectangle of an item in client coordinates (empty when out of range);
    // scrolled sideways, its left lies before the client area.
    TRect ItemRect(int index) const;
    // The item at a client point, or -1.
    int ItemAtPos(int x, int y) const;
    // The canvas OnDrawItem draws on; it has the list's font.
    TCanvas* Canvas();
    // The width that shows items of the given text width whole beside the
    // vertical scroll bar.
    int WidthForText(int textWidth) const;
    // The width the items span; when the list is narrower it scrolls sideways.
    int ScrollWidth() const { return scrollWidth_; }
    void SetScrollWidth(int width);

    TDrawItemEvent OnDrawItem;

protected:
    void ApplyColor() override;
    void ApplyFont() override;

private:
    friend class ListBoxDelegate;
    friend class ListBoxStrings;
    QListWidget* List() const;
    void ItemsChanged();
    void PaintItem(QPainter* painter, int index, const QRect& rect, bool selected);

    std::unique_ptr<TStrings> items_;
    std::unique_ptr<TControlCanvas> canvas_;
    TListBoxStyle style_ = lbStandard;
    int itemHeight_ = 13;
    int scrollWidth_ = 0;
};
