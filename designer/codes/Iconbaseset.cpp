/*
 * Mirrors the icons of a container object into two image lists and a list view, joined by
 * position: image i in either list belongs to child i of the container. Init stores borrowed
 * pointers, and the count is read through its pointer on each call, so a change to it shows at the
 * next refill without a new Init. FillList rebuilds the images first and then the items, and the
 * two searches walk the same children.
 */
#include "Iconbaseset.h"

#include "ComCtrls.h"
#include "Graphics.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "MainForm.h"

void TIconBaseSet::Init(TImageList* largeList, TImageList* smallList, TListView* listView,
                        AllProjectObjectBaseClassV0100* container, uint16_t* count) {
    LargeList = largeList;
    SmallList = smallList;
    ListView = listView;
    Container = container;
    Count = count;
}

int TIconBaseSet::ShownCount() const {
    return Container != nullptr && Count != nullptr ? *Count : 0;
}

IconImageObjectBaseClassV0100* TIconBaseSet::IconAt(int position) const {
    if (Container == nullptr || position < 0 || position >= ShownCount())
        return nullptr;
    AllProjectObjectBaseClassV0100* child = Container->FirstItem;
    for (int i = 0; child != nullptr && i < position; ++i)
        child = child->NextItem;
    // A child of another type gives null, just like a position past the end, so callers test each
    // result even inside the counted range.
    return dynamic_cast<IconImageObjectBaseClassV0100*>(child);
}

void TIconBaseSet::AddIconImage(KQBitmap* picture, bool replace, int index) {
    for (TImageList* list : {SmallList, LargeList}) {
        if (list == nullptr)
            continue;
        const int w = list->Width(), h = list->Height();
        TBitmap cell;
        cell.SetPixelFormat(pf24bit);
        cell.SetSize(w, h);
        TCanvas* canvas = cell.Canvas();
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect(TRect(0, 0, w, h));
        if (picture != nullptr) {
            picture->PaintTo(0, 0, w, h, static_cast<TObject*>(&cell));
            if (MainForm != nullptr)
                MainForm->ShowTransparentAsWhite(&cell);
        }
        // One index serves both lists, which works as long as they hold the same images in the
        // same order.
        if (replace)
            list->Replace(index, &cell, nullptr);
        else
            list->Add(&cell, nullptr);
    }
}

void TIconBaseSet::LoadImages() {
    if (LargeList != nullptr)
        LargeList->Clear();
    if (SmallList != nullptr)
        SmallList->Clear();
    const int count = ShownCount();
    for (int i = 0; i < count; ++i) {
        IconImageObjectBaseClassV0100* icon = IconAt(i);
        // A child that is no icon still adds a blank image; skipping it would shift the images of
        // the later children.
        AddIconImage(icon != nullptr ? icon->Picture : nullptr, false, 0);
    }
}

void TIconBaseSet::FillList() {
    LoadImages();
    if (ListView == nullptr)
        return;
    ListView->Items()->Clear();
    const int count = ShownCount();
    for (int i = 0; i < count; ++i) {
        IconImageObjectBaseClassV0100* icon = IconAt(i);
        if (icon == nullptr)
            continue;
        TListItem* item = ListView->Items()->Add();
        item->SetCaption(icon->TreeNodeText());
        // Rows and images can part: with a non-icon as child 1, child 2 fills row 1 but keeps
        // image 2.
        item->SetImageIndex(i);
        item->SetData(icon);
    }
}

int TIconBaseSet::IndexOfHandle(uint32_t handle) const {
    if (handle == 0)
        return 0;
    const int count = ShownCount();
    for (int i = 0; i < count; ++i)
        if (IconImageObjectBaseClassV0100* icon = IconAt(i);
            icon != nullptr && icon->Handle == handle)
            return i;
    return 0;
}

IconImageObjectBaseClassV0100* TIconBaseSet::FindByText(const AnsiString& text) const {
    const int count = ShownCount();
    for (int i = 0; i < count; ++i)
        if (IconImageObjectBaseClassV0100* icon = IconAt(i);
            icon != nullptr && icon->TreeNodeText() == text)
            return icon;
    return nullptr;
}
