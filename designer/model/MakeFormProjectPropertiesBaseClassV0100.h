// Identity, flags, handle and page switch of an object of the designer's tree.
#pragma once

#include "AnsiString.h"

#include <cstdint>

class MakeFormProjectPropertiesBaseClassV0100 {
public:
    AnsiString Description; // class description, first 32 bytes of every record
    uint16_t ItemType = 0;  // ProjectItemType
    AnsiString ContainKind; // containment kind text
    uint16_t ItemLevel = 0; // ProjectItemLevel
    AnsiString ItemName;    // generated unique among siblings, then editable
    AnsiString NamePrefix;  // prefix of generated names
    uint8_t Locked = 0;
    uint8_t Active = 1;        // the active object of its container
    uint8_t MultiSelected = 0; // member of a multi-selection
    uint8_t Enabled = 1;
    uint32_t Handle = 0;         // unique in the project
    uint32_t FileHandle = 0;     // handle in a file being merged
    uint32_t PageSwitch = 0;     // PageSwitchTarget
    uint8_t SelectionAnchor = 0; // reference object of a multi-selection
    uint8_t IsContainer = 0;
    uint8_t ReservedFlag = 0;
};
