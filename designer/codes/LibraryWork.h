// The working copies behind the macro and icon library editors: a chain of
// children under a working container, and the state of each loaded item.
#pragma once

#include "LibraryChanges.h"

#include "AnsiString.h"

#include <cstdint>
#include <vector>

class AllProjectObjectBaseClassV0100;

namespace librarywork {

// Prefix + the number in at least 4 digits, filled with "0" on the left.
AnsiString NumberedName(const AnsiString& prefix, int number);
// The largest handle among the container's children; 0 without children.
uint32_t LargestChildHandle(AllProjectObjectBaseClassV0100* container);
// The item becomes the container's last child; the container's count follows.
void AppendChild(AllProjectObjectBaseClassV0100* container, AllProjectObjectBaseClassV0100* item,
                 uint16_t& count);
// The child that is the object, or null when it is none of the container's.
AllProjectObjectBaseClassV0100* FindChild(AllProjectObjectBaseClassV0100* container,
                                          const void* object);
// Takes the child out of the chain (not freed); false when it is not a child.
bool UnlinkChild(AllProjectObjectBaseClassV0100* container, AllProjectObjectBaseClassV0100* item,
                 uint16_t& count);
LibraryItemState* FindState(std::vector<LibraryItemState>& states, uint32_t handle);
bool AnyDeleted(const std::vector<LibraryItemState>& states);
// The working items in order that change a loaded item (not deleted, modified) and
// those that match no loaded item.
void SortChanges(AllProjectObjectBaseClassV0100* container, std::vector<LibraryItemState>& states,
                 std::vector<AllProjectObjectBaseClassV0100*>& updates,
                 std::vector<AllProjectObjectBaseClassV0100*>& additions);

} // namespace librarywork
