// Type ids, levels, containment kinds and page-switch targets of the object tree.
#pragma once

#include "AnsiString.h"

#include <cstdint>

// Type id of an object (ItemType). 0 means no type, 2 has no meaning and 4 has a
// class description but no class.
enum ProjectItemType : uint16_t {
    otNone = 0,
    otProject = 1,
    otForm = 3,
    otPicture = 4,
    otLabel = 5,
    otKeystoke = 6,
    otTime = 7,
    otTiming = 8,
    otLock = 9,
    otButton = 10,
    otDevice = 11,
    otSysButton = 12,
    otSysDevice = 13,
    otFixedDevice = 14,
    otMacroDevice = 15,
    otMacroButton = 16,
    otIconLib = 17,
    otIconImage = 18,
    otData = 19,
    otVolumeBar = 20,
    otSystemItem = 21,
};

// ItemLevel of an object.
enum ProjectItemLevel : uint16_t {
    ilProject = 0,
    ilDevice = 1,
    ilForm = 2,
    ilPanelObject = 9,
};

// ContainKind texts.
inline constexpr const char* ckSuperContain = "SuperContain";
inline constexpr const char* ckDeviceContain = "DeviceContain";
inline constexpr const char* ckHighContain = "HighContain";
inline constexpr const char* ckSecondarySingle = "SecondarySingle";

// Containment limits.
inline constexpr uint16_t MaxChildCount = 1000;    // children of any container
inline constexpr uint16_t MaxProjectChildren = 32; // a device is refused at this count
inline constexpr uint16_t MaxTotalPages = 250; // pages of all devices beyond which none is added
inline constexpr uint16_t MaxDevicePages = 90; // a container beyond this count takes no page
inline constexpr uint16_t MaxPageObjects = 65; // a page at this count takes no object

// Handles: the project holds 1; the macro device and the macros take theirs from here.
inline constexpr uint32_t ProjectHandle = 1;
inline constexpr uint32_t FirstMacroHandle = 16384;

// PageSwitch values: 0 none, a page or device handle, or one of the special targets.
enum PageSwitchTarget : uint32_t {
    psNone = 0,
    psNextUsedPage = 0xFFF8,
    psPrevUsedPage = 0xFFF9,
    psNextDevice = 0xFFFA,
    psPrevDevice = 0xFFFB,
    psPrevPage = 0xFFFC,
    psNextPage = 0xFFFD,
    psPageSettings = 0xFFFE,
    psSystemSettings = 0xFFFF,
};

inline constexpr bool IsSpecialPageSwitch(uint32_t target) {
    return target >= psNextUsedPage && target <= psSystemSettings;
}

// Text of a special target; null for any other value.
const char* GetSpecialPageSwitchText(uint32_t target);

// The handle as it stands in titles and node texts: 8 upper-case hexadecimal digits.
AnsiString HandleText(uint32_t handle);
