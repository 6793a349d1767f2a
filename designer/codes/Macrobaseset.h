// Shows the macros of a macro device in a list view, all with one picture.
#pragma once

#include <cstdint>

class AllProjectObjectBaseClassV0100;
class TBitmap;
class TImageList;
class TListView;

class TMacroBaseSet {
public:
    void Init(TImageList* largeList, TImageList* smallList, TListView* listView,
              AllProjectObjectBaseClassV0100* container, uint16_t* count);
    // The picture stretched over a white cell of each list's size, small list first.
    void AddMacroImage(TBitmap* picture);
    // One item per macro in child order: its node text, image 0 and the macro as data.
    void FillList();

    TImageList* LargeList = nullptr;
    TImageList* SmallList = nullptr;
    TListView* ListView = nullptr;
    AllProjectObjectBaseClassV0100* Container = nullptr;
    uint16_t* Count = nullptr;
};
