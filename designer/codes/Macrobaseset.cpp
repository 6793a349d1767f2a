/*
 * Gives every macro in a list view the same picture and ties each list item to its macro through
 * the data pointer, working on lists, container and count that the caller owns and passes to Init
 * first.
 */
#include "Macrobaseset.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "ComCtrls.h"
#include "Graphics.h"

void TMacroBaseSet::Init(TImageList* largeList, TImageList* smallList, TListView* listView,
                         AllProjectObjectBaseClassV0100* container, uint16_t* count) {
    LargeList = largeList;
    SmallList = smallList;
    ListView = listView;
    Container = container;
    Count = count;
}

// A missing or empty picture still adds a white cell, so image 0 exists for FillList.
void TMacroBaseSet::AddMacroImage(TBitmap* picture) {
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
        if (picture != nullptr && !picture->Empty())
            canvas->StretchDraw(TRect(0, 0, w, h), picture);
        list->Add(&cell, nullptr);
    }
}

void TMacroBaseSet::FillList() {
    if (ListView == nullptr)
        return;
    ListView->Items()->Clear();
    if (Container == nullptr || Count == nullptr)
        return;
    AllProjectObjectBaseClassV0100* macro = Container->FirstItem;
    // The count is read through the pointer, so a refill after additions or deletions sees the
    // current value; a shorter chain ends the loop early.
    for (int i = 0; i < *Count && macro != nullptr; ++i, macro = macro->NextItem) {
        TListItem* item = ListView->Items()->Add();
        item->SetCaption(macro->TreeNodeText());
        item->SetImageIndex(0);
        item->SetData(macro);
    }
}
