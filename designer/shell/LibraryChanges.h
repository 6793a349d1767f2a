// What the library editors hand to the main window, and the list of objects a
// delete removes together with everything inside them.
#pragma once

#include <cstdint>
#include <vector>

// One item of an edited icon or macro library, in the library's child order.
struct LibraryItemState {
    uint8_t Deleted = 0;  // the user deleted the item
    uint8_t Modified = 0; // the item's dialog returned OK at least once
    uint32_t Handle = 0;  // the handle of the project's object
};

// One object removed by a delete: its type id and handle.
struct DeletedHandle {
    uint8_t ItemType = 0;
    uint32_t Handle = 0;
};

// The objects a delete removes, in the order they were collected.
using DeletionList = std::vector<DeletedHandle>;
