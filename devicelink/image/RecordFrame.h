// The frame every panel object record shares: the 32-byte record head, the block
// of sub-records and the icon reference of the 65536-colour form.
#pragma once

#include "Classes.h"

#include <cstdint>

class AllProjectObjectBaseClassV0100;

// ObjectKindCode, offset 14 of the record head.
enum ObjectKindCode : uint8_t {
    okKeystroke = 0,
    okLabel = 1,
    okLatchingKeystroke = 2,
    okKey = 4,
    okClock = 5,
    okTimer = 6,
    okLock = 7,
    okNumericDisplay = 9,
    okValueBar = 11,
    okSystemItem = 12,
};

// SubRecordKind of the panel object records.
enum SubRecordKind : uint8_t {
    srPassword = 2,
    srReleased = 4,
    srPressed = 5,
    srAppearance = 7,
    srGlyphSet = 9,
    srCodeList = 0x0A,
    srBarParameters = 0x0D,
    srCaptionLine = 0x20,
    srFrameRuns = 0x21,
    srTextMask = 0x22,
};

// Device code of a ButtonShape value.
uint8_t DeviceShapeCode(int shape);

struct RecordHead {
    uint16_t Handle = 0;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Right = 0;
    uint16_t Bottom = 0;
    uint8_t Kind = 0;
    uint8_t Shape = 0;
    uint8_t Style = 0;
    uint8_t Border = 0;
    uint8_t Align = 0;
    uint8_t Group = 0;
    uint16_t PageSwitch = 0;
    uint8_t Repeat = 0;
    uint8_t Tail[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};
inline constexpr int RecordHeadSize = 32;

// The head of an object as most records fill it: plain bounds, the shape code,
// ShapeStyle, BorderWidth, the caption alignment, group 0, the page switch, the
// repeat rate and a tail of 0xFF.
RecordHead MakeRecordHead(const AllProjectObjectBaseClassV0100* object, uint8_t kind);
// Adds one nibble of the id to the top four bits of each bound word.
void AddIdNibbles(RecordHead& head, uint16_t id);
// The head with its length field 0 (patched when the record is complete).
void WriteRecordHead(TStream* stream, const RecordHead& head);

// A block of sub-records built in memory: length, count, 0xFF, the sub-records,
// the even pad.
class SubRecordBlock {
public:
    SubRecordBlock();
    // Starts a sub-record of a kind; its body is written to Body() until EndSubRecord.
    TMemoryStream* BeginSubRecord(uint8_t kind);
    void EndSubRecord();
    // Pads to an even length and writes the length and the count; refuses the
    // compile when more than 255 sub-records were added.
    void Close(const AllProjectObjectBaseClassV0100* owner);
    TMemoryStream* Stream() { return &block_; }
    int Count() const { return count_; }

private:
    TMemoryStream block_;
    TMemoryStream sub_;
    int count_ = 0;
    bool open_ = false;
};

// Head and closed block as one record appended to target; the record length.
uint32_t AppendPanelObjectRecord(TStream* target, const RecordHead& head, SubRecordBlock& block,
                                 const AllProjectObjectBaseClassV0100* owner);

// Body of an IconReference (16 bytes) for the released or the pressed icon, as
// the object's IconRect lies now.
void WriteIconReference(const AllProjectObjectBaseClassV0100* object, TStream* stream,
                        bool pressed);
