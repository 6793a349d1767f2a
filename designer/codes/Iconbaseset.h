// Shows an icon library in the main window's shared image lists and in a list view.
#pragma once

#include "AnsiString.h"

#include <cstdint>

class AllProjectObjectBaseClassV0100;
class IconImageObjectBaseClassV0100;
class KQBitmap;
class TImageList;
class TListView;

class TIconBaseSet {
public:
    void Init(TImageList* largeList, TImageList* smallList, TListView* listView,
              AllProjectObjectBaseClassV0100* container, uint16_t* count);
    // The picture (or a blank cell without one) at each list's size, transparent
    // pixels white; appended, or put in place of the image at the index.
    void AddIconImage(KQBitmap* picture, bool replace, int index);
    // Both lists rebuilt from the container's icons in child order.
    void LoadImages();
    // The images, then one list item per icon with its node text, its image index
    // and the icon as item data.
    void FillList();
    // The position of the first icon with the handle; 0 for handle 0 or none.
    int IndexOfHandle(uint32_t handle) const;
    // The first icon whose node text is the text, or null.
    IconImageObjectBaseClassV0100* FindByText(const AnsiString& text) const;

    TImageList* LargeList = nullptr;
    TImageList* SmallList = nullptr;
    TListView* ListView = nullptr;
    AllProjectObjectBaseClassV0100* Container = nullptr;
    uint16_t* Count = nullptr;

private:
    // The icon at a child position, or null.
    IconImageObjectBaseClassV0100* IconAt(int position) const;
    int ShownCount() const;
};
