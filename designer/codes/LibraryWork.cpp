#include "LibraryWork.h"

#include "AllProjectObjectBaseClassV0100.h"

#include <algorithm>
#include <cstdio>

namespace librarywork {

AnsiString NumberedName(const AnsiString& prefix, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", number);
    return prefix + digits;
}

uint32_t LargestChildHandle(AllProjectObjectBaseClassV0100* container) {
    uint32_t largest = 0;
    AllProjectObjectBaseClassV0100* child = container->FirstItem;
    for (int i = 0; i < container->ItemCount && child != nullptr; ++i, child = child->NextItem)
        largest = std::max(largest, child->Handle);
    return largest;
}

void AppendChild(AllProjectObjectBaseClassV0100* container, AllProjectObjectBaseClassV0100* item,
                 uint16_t& count) {
    item->NextItem = nullptr;
    item->PrevItem = nullptr;
    if (container->FirstItem == nullptr) {
        container->FirstItem = item;
    } else {
        AllProjectObjectBaseClassV0100* last = container->FirstItem;
        while (last->NextItem != nullptr)
            last = last->NextItem;
        last->NextItem = item;
        item->PrevItem = last;
    }
    ++count;
    container->ItemCount = count;
}

AllProjectObjectBaseClassV0100* FindChild(AllProjectObjectBaseClassV0100* container,
                                          const void* object) {
    if (container == nullptr || object == nullptr)
        return nullptr;
    for (AllProjectObjectBaseClassV0100* child = container->FirstItem; child != nullptr;
         child = child->NextItem)
        if (child == object)
            return child;
    return nullptr;
}

bool UnlinkChild(AllProjectObjectBaseClassV0100* container, AllProjectObjectBaseClassV0100* item,
                 uint16_t& count) {
    if (FindChild(container, item) == nullptr)
        return false;
    if (item->PrevItem != nullptr)
        item->PrevItem->NextItem = item->NextItem;
    else
        container->FirstItem = item->NextItem;
    if (item->NextItem != nullptr)
        item->NextItem->PrevItem = item->PrevItem;
    item->NextItem = nullptr;
    item->PrevItem = nullptr;
    --count;
    container->ItemCount = count;
    return true;
}

LibraryItemState* FindState(std::vector<LibraryItemState>& states, uint32_t handle) {
    for (LibraryItemState& state : states)
        if (state.Handle == handle)
            return &state;
    return nullptr;
}

bool AnyDeleted(const std::vector<LibraryItemState>& states) {
    return std::any_of(states.begin(), states.end(),
                       [](const LibraryItemState& s) { return s.Deleted != 0; });
}

void SortChanges(AllProjectObjectBaseClassV0100* container, std::vector<LibraryItemState>& states,
                 std::vector<AllProjectObjectBaseClassV0100*>& updates,
                 std::vector<AllProjectObjectBaseClassV0100*>& additions) {
    for (AllProjectObjectBaseClassV0100* item = container->FirstItem; item != nullptr;
         item = item->NextItem) {
        const LibraryItemState* state = FindState(states, item->Handle);
        if (state == nullptr)
            additions.push_back(item);
        else if (state->Deleted == 0 && state->Modified == 1)
            updates.push_back(item);
    }
}

} // namespace librarywork
