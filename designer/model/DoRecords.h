// The undo records of a project.
#pragma once

#include "AnsiString.h"
#include "PropertiyEditData.h"

#include <cstdint>

class AllProjectObjectBaseClassV0100;
class KQBitmap;
class TFont;

// Operation code of a record; a code below 60000 is the property id of a property record.
enum DoRecordCode : uint16_t {
    DoMoveSize = 60000,
    DoDeleteObjects = 60001,
    DoAddObjects = 60002,
    DoAddPage = 60004,
    DoChangeObjects = 60005,
    DoMoveObjects = 60006,
    DoTreeMove = 60008,
    DoLibraryChange = 60009,
};

// What a change node holds.
enum DoNodeKind : uint8_t {
    dnPlain = 0,      // meaning set by the record code
    dnRemoved = 1,    // snapshot of a removed object
    dnAdded = 2,      // snapshot of an added object
    dnIconImage = 3,  // icon image before and after
    dnChanged = 4,    // snapshots before and after
    dnIconLink = 5,   // icon link of an object
    dnPageSwitch = 6, // page-switch target cleared
    dnCodeLink = 7,   // key-code link entry removed
    dnProperty = 9,   // property set by SetPropertiyWithDo
};

inline constexpr int DoRingSize = 32;
inline constexpr uint8_t MaxDoRecords = 31;

// A payload of a change node; the node owns it.
struct DoPayload {
    virtual ~DoPayload() = default;
};

// A snapshot: a detached copy of an object that still points at the live tree. It is
// disposed of without touching anything it points at.
struct DoSnapshotStruct : DoPayload {
    explicit DoSnapshotStruct(AllProjectObjectBaseClassV0100* object) : Object(object) {}
    ~DoSnapshotStruct() override;
    DoSnapshotStruct(const DoSnapshotStruct&) = delete;
    DoSnapshotStruct& operator=(const DoSnapshotStruct&) = delete;
    AllProjectObjectBaseClassV0100* Object;
};

struct DoBoundsStruct : DoPayload {
    AllProjectObjectBaseClassV0100* Object = nullptr; // at recording time; not replayed
    uint32_t Handle = 0;
    int16_t OldTop = 0;
    int16_t OldLeft = 0;
    int16_t OldHeight = 0;
    int16_t OldWidth = 0;
    int16_t NewTop = 0;
    int16_t NewLeft = 0;
    int16_t NewHeight = 0;
    int16_t NewWidth = 0;
};

struct DoTreeMoveStruct : DoPayload {
    uint8_t Mode = 0; // 1 placed after the target, 0 before it
    uint32_t ObjectHandle = 0;
    uint32_t OldParentHandle = 0;
    uint32_t OldPrevHandle = 0; // 0 none
    uint32_t OldNextHandle = 0; // 0 none
    uint32_t TargetParentHandle = 0;
    uint32_t TargetHandle = 0;
};

struct DoIconImageStruct : DoPayload {
    DoIconImageStruct() = default;
    ~DoIconImageStruct() override;
    DoIconImageStruct(const DoIconImageStruct&) = delete;
    DoIconImageStruct& operator=(const DoIconImageStruct&) = delete;
    uint16_t ObjectType = 18;
    uint32_t Handle = 0;
    AnsiString Name;
    KQBitmap* Picture = nullptr; // a private copy, or none
};

struct DoIconLinkStruct : DoPayload {
    uint8_t Which = 0; // 0 the icon, 1 the pressed-state icon
    uint32_t ObjectHandle = 0;
    uint32_t OldIcon = 0;
    uint32_t NewIcon = 0;
};

struct DoPageSwitchStruct : DoPayload {
    uint32_t ObjectHandle = 0;
    uint32_t OldTarget = 0;
};

struct DoCodeLinkStruct : DoPayload {
    uint32_t ObjectHandle = 0; // owner of the key-code list
    uint32_t TargetHandle = 0; // object the entry referred to
    uint16_t Index = 0;
};

struct ObjPropertiyDoChangeStruct : DoPayload {
    AnsiString Title;
    AnsiString NewValue;
    AnsiString OldValue;
    uint32_t ObjectHandle = 0;
};

// One change node. The first node of a record is inline (its head); further nodes are
// heap blocks linked after it, the first of them pointing back at the head.
struct DoNodeStruct {
    uint8_t Kind = 0;
    DoPayload* Before = nullptr;
    DoPayload* After = nullptr;
    DoNodeStruct* Next = nullptr;
    DoNodeStruct* Prev = nullptr;
    uint8_t InUse = 0; // head only: it holds a node
};

// The pending record.
struct DoTempStruct {
    PropertiyEditDataStruct EditBefore; // its property id is the record code
    PropertiyEditDataStruct EditAfter;  // only the value is used
    uint32_t Handle = 0;                // object of a property record
    TFont* OldFont = nullptr;
    TFont* NewFont = nullptr;
    DoNodeStruct Head;
};

// The ring of committed undo records; slot arithmetic is modulo 32.
struct DoBufferStruct {
    uint8_t Top = 0;    // slot of the newest applied record
    uint8_t Count = 0;  // records held, at most 31
    uint8_t Next = 0;   // slot the next commit writes
    uint8_t Undone = 0; // records undone since the last commit
    PropertiyEditDataStruct EditBefore[DoRingSize];
    PropertiyEditDataStruct EditAfter[DoRingSize];
    uint32_t Handle[DoRingSize] = {};
    TFont* OldFont[DoRingSize] = {};
    TFont* NewFont[DoRingSize] = {};
    DoNodeStruct Head[DoRingSize];
};

// Releases the payloads and heap nodes of a node list, last first, and clears the head.
void ReleaseDoNodes(DoNodeStruct& head);
