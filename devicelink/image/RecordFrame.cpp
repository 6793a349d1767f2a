/*
 * Assembles the binary record of a panel object from a fixed head and a block of sub-records. A
 * caller fills a RecordHead, adds sub-records one at a time through BeginSubRecord and
 * EndSubRecord, and hands both to AppendPanelObjectRecord, which closes the block and appends the
 * finished record to the target. Each level is built in its own memory stream with a zero length
 * in front, so the length can be patched at offset 0 before the bytes move one level up.
 */
#include "RecordFrame.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "DeviceImage.h"

uint8_t DeviceShapeCode(int shape) {
    switch (shape) {
    case bsRectangle:
        return 0;
    case bsEllipse:
        return 1;
    case bsShadow:
        return 3;
    case bsThreeD:
        return 4;
    case bsRoundRect:
        return 5;
    case bsHalfRound:
        return 6;
    // Every shape without a case of its own gets code 2, so a new shape needs a case to be told
    // apart.
    default:
        return 2;
    }
}

RecordHead MakeRecordHead(const AllProjectObjectBaseClassV0100* object, uint8_t kind) {
    RecordHead head;
    head.Handle = static_cast<uint16_t>(object->Handle);
    head.Left = static_cast<uint16_t>(object->Left);
    head.Top = static_cast<uint16_t>(object->Top);
    // Right and Bottom are inclusive: Left 10 with Width 100 gives 109.
    head.Right = static_cast<uint16_t>(object->Left + object->Width - 1);
    head.Bottom = static_cast<uint16_t>(object->Top + object->Height - 1);
    head.Kind = kind;
    head.Shape = DeviceShapeCode(object->Shape);
    head.Style = object->ShapeStyle;
    head.Border = static_cast<uint8_t>(object->BorderWidth);
    head.Align = object->CaptionAlign;
    head.Group = 0;
    head.PageSwitch = static_cast<uint16_t>(object->PageSwitch);
    head.Repeat = object->RepeatRate;
    return head;
}

// The highest nibble goes to Left and the lowest to Bottom: id 0x1234 adds 0x1000, 0x2000, 0x3000
// and 0x4000. The nibbles can be read back only while each bound is below 4096, as a larger one
// would mix with them. Because it adds, call it once per head.
void AddIdNibbles(RecordHead& head, uint16_t id) {
    const uint32_t v = id;
    head.Left = static_cast<uint16_t>(head.Left + (v & 0xF000));
    head.Top = static_cast<uint16_t>(head.Top + ((v << 4) & 0xF000));
    head.Right = static_cast<uint16_t>(head.Right + ((v << 8) & 0xF000));
    head.Bottom = static_cast<uint16_t>(head.Bottom + ((v << 12) & 0xF000));
}

// The order and widths here are the record layout. The fields before Kind take 14 bytes, which
// puts it at offset 14, and the tail ends at byte 32.
void WriteRecordHead(TStream* stream, const RecordHead& head) {
    WriteDeviceLong(stream, 0);
    WriteDeviceWord(stream, head.Handle);
    WriteDeviceWord(stream, head.Left);
    WriteDeviceWord(stream, head.Top);
    WriteDeviceWord(stream, head.Right);
    WriteDeviceWord(stream, head.Bottom);
    WriteDeviceByte(stream, head.Kind);
    WriteDeviceByte(stream, head.Shape);
    WriteDeviceByte(stream, head.Style);
    WriteDeviceByte(stream, head.Border);
    WriteDeviceByte(stream, head.Align);
    WriteDeviceByte(stream, head.Group);
    WriteDeviceWord(stream, head.PageSwitch);
    WriteDeviceByte(stream, head.Repeat);
    WriteDeviceByte(stream, 0x33);
    stream->WriteBuffer(head.Tail, 8);
}

// Length at offset 0, count at 4 and a filler byte. Close patches the first two.
SubRecordBlock::SubRecordBlock() {
    WriteDeviceLong(&block_, 0);
    WriteDeviceByte(&block_, 0);
    WriteDeviceByte(&block_, 0xFF);
}

// The returned stream is the same one each time and is emptied here. A sub-record still open is
// therefore dropped, not added, unless EndSubRecord was called first.
TMemoryStream* SubRecordBlock::BeginSubRecord(uint8_t kind) {
    sub_.Clear();
    WriteDeviceLong(&sub_, 0);
    WriteDeviceByte(&sub_, kind);
    WriteDeviceByte(&sub_, 0xFF);
    open_ = true;
    return &sub_;
}

void SubRecordBlock::EndSubRecord() {
    if (!open_)
        return;
    // The length includes the sub-record's own six leading bytes.
    PatchDeviceLong(&sub_, 0, StreamLength(&sub_));
    AppendRecord(&block_, &sub_);
    sub_.Clear();
    open_ = false;
    ++count_;
}

void SubRecordBlock::Close(const AllProjectObjectBaseClassV0100* owner) {
    // Takes in a sub-record left open; does nothing when there is none.
    EndSubRecord();
    CheckByteCount(static_cast<size_t>(count_), "子记录", owner);
    // The pad comes before the length is patched, so the length counts it: a block of 41 bytes is
    // stored as 42.
    if (block_.Size() % 2 != 0)
        WriteDeviceByte(&block_, 0xFF);
    PatchDeviceLong(&block_, 0, StreamLength(&block_));
    PatchDeviceByte(&block_, 4, static_cast<uint8_t>(count_));
}

uint32_t AppendPanelObjectRecord(TStream* target, const RecordHead& head, SubRecordBlock& block,
                                 const AllProjectObjectBaseClassV0100* owner) {
    // Closing first means that a refusal for too many sub-records leaves the target untouched.
    block.Close(owner);
    TMemoryStream record;
    WriteRecordHead(&record, head);
    AppendRecord(&record, block.Stream());
    const uint32_t length = StreamLength(&record);
    PatchDeviceLong(&record, 0, length);
    AppendRecord(target, &record);
    return length;
}

void WriteIconReference(const AllProjectObjectBaseClassV0100* object, TStream* stream,
                        bool pressed) {
    const uint32_t handle = pressed ? object->PressedIconHandle : object->IconHandle;
    const uint32_t base = pressed ? object->PressedIconBaseColor : object->IconBaseColor;
    // The key colour is the icon's own base colour when filtering is on, otherwise the common
    // transparent key.
    const uint16_t key =
        object->FilterIconBaseColor ? ColorToDevice16(base) : ColorToDevice16(TransparentKeyColor);
    const ObjectRect& r = object->IconRect;
    WriteDeviceWord(stream, static_cast<uint16_t>(handle));
    WriteDeviceWord(stream, key);
    WriteDeviceWord(stream, static_cast<uint16_t>(r.Left));
    WriteDeviceWord(stream, static_cast<uint16_t>(r.Top));
    // Unlike the record head, this stores width and height, with Right and Bottom exclusive: 10 to
    // 50 gives 40.
    WriteDeviceWord(stream, static_cast<uint16_t>(r.Right - r.Left));
    WriteDeviceWord(stream, static_cast<uint16_t>(r.Bottom - r.Top));
    // Looked up by the same 16-bit handle as written above. BuildProjectImageBody clears the icon
    // tables, so the offset belongs to the current compile.
    WriteDeviceLong(stream, static_cast<uint32_t>(FindIconOffset(static_cast<uint16_t>(handle))));
}
