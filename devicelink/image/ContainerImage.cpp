// The device record and the fixed-key container record of the download image.
#include "CaptionLine.h"
#include "DeviceImage.h"
#include "DeviceObjectBaseClassV0100.h"
#include "FixedKeyContainers.h"
#include "ObjectRecordWriters.h"
#include "RecordFrame.h"

namespace {

constexpr int RecordLengthOffset = 4;
constexpr int ChildCountOffset = 12;

// The first 14 bytes of a container head: two length place holders, the reserved
// word, the handle, the child count (patched last) and the kind byte.
void StartContainerHead(TMemoryStream* record, uint16_t imageTag, uint32_t handle, uint8_t kind) {
    WriteDeviceLong(record, 0);
    WriteDeviceLong(record, 0);
    WriteDeviceWord(record, imageTag);
    WriteDeviceWord(record, static_cast<uint16_t>(handle));
    WriteDeviceByte(record, 0);
    WriteDeviceByte(record, kind);
}

// Patches the length and the count of the children's records written, appends.
uint32_t FinishContainer(TMemoryStream* record, size_t written, TStream* stream) {
    const uint32_t length = StreamLength(record);
    PatchDeviceLong(record, RecordLengthOffset, length);
    PatchDeviceByte(record, ChildCountOffset, static_cast<uint8_t>(written));
    AppendRecord(stream, record);
    return length;
}

} // namespace

uint32_t DeviceObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    if (stream == nullptr)
        return 0;
    TMemoryStream record;
    StartContainerHead(&record, ImageTag, Handle, 0);
    WriteDeviceWord(&record, ColorToDevice16(GetDrawColor(PressedTitleColor)));
    WriteDeviceByte(&record, DeviceAddress == 0 ? 0xFF : static_cast<uint8_t>(DeviceAddress));
    WriteDeviceByte(&record, static_cast<uint8_t>(ShowSystemPageFlags));
    WriteDeviceByte(&record, static_cast<uint8_t>(ObjectId));
    WriteDeviceBytes(&record, 0xFF, 3);

    SubRecordBlock names;
    WriteCaptionLine(this, names.BeginSubRecord(srReleased));
    names.EndSubRecord();
    names.Close(this);
    AppendRecord(&record, names.Stream());
    PatchDeviceLong(&record, 0, StreamLength(&record));

    // Its pages and its key container; the count is of the records written.
    size_t written = 0;
    AllProjectObjectBaseClassV0100* child = FirstItem;
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem) {
        if (child->BuildDeviceData(&record) > 0)
            ++written;
        CheckByteCount(written, "设备的页面", this);
    }
    return FinishContainer(&record, written, stream);
}

uint32_t SysDeviceObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    if (stream == nullptr)
        return 0;
    TMemoryStream record;
    StartContainerHead(&record, ImageTag, Handle, 1);
    WriteDevicePadding(&record);
    // The device tag is an empty sub-record block.
    WriteDeviceTag(&record);
    PatchDeviceLong(&record, 0, StreamLength(&record));

    size_t written = 0;
    AllProjectObjectBaseClassV0100* child = FirstItem;
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem) {
        WriteObjectRecord(child, &record);
        CheckByteCount(++written, "固定按键", this);
    }
    return FinishContainer(&record, written, stream);
}
