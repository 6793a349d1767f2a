// Class descriptions and the flags of AddNewObject.
#pragma once

#include <cstdint>

struct ClassDescriptionEntry {
    uint32_t Type;
    const char* Description;
};

// The description that leads every object record, by type id; the last entry, with
// the empty text, ends the table.
inline constexpr int ClassDescriptionCount = 22;
extern const ClassDescriptionEntry ClassDescriptionTable[ClassDescriptionCount];

// Flag bits of AddNewObject.
enum AddObjectFlags : uint8_t {
    aoReadRecord = 1,   // read from a stream, not added to the tree; other bits ignored
    aoCopySource = 2,   // CopyFrom the source
    aoImportRecord = 4, // (without aoCopySource) read an imported record
    aoAddTreeNodes = 8, // give the object its tree-view nodes
    aoKeepHandle = 16,  // (with aoCopySource) take the source's handle
};
