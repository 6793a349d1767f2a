/*
 * Turns numbers, colours and finished records into the bytes of a device image, with icon lookup
 * and a count limit beside them. Multi-byte values take their byte order from ProjectType at the
 * moment of each write, so it must stay the same while an image is built. Records grow in a memory
 * stream, have lengths and counts patched in once known, and are then appended to their parent.
 */
#include "DeviceImage.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "Classes.h"
#include "ProjectGlobals.h"
#include "SysUtils.h"
#include "VisibleObjectBaseClassV0100.h"

#include <cstring>

uint16_t IconHandleTable[IconTableSize];
uint32_t IconOffsetTable[IconTableSize];

namespace {
bool LowByteFirst() {
    return ProjectType == 6;
}
} // namespace

void WriteDeviceWord(TStream* stream, uint16_t value) {
    uint8_t b[2];
    if (LowByteFirst()) {
        b[0] = static_cast<uint8_t>(value);
        b[1] = static_cast<uint8_t>(value >> 8);
    } else {
        b[0] = static_cast<uint8_t>(value >> 8);
        b[1] = static_cast<uint8_t>(value);
    }
    stream->WriteBuffer(b, 2);
}

void WriteDeviceLong(TStream* stream, uint32_t value) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) {
        // For 0x12345678 the first shift is 0 when the low byte leads, giving 0x78, and otherwise
        // 24, giving 0x12.
        const int shift = LowByteFirst() ? 8 * i : 8 * (3 - i);
        b[i] = static_cast<uint8_t>(value >> shift);
    }
    stream->WriteBuffer(b, 4);
}

void WriteDevicePadding(TStream* stream) {
    WriteDeviceBytes(stream, 0xFF, 8);
}

void WriteDeviceByte(TStream* stream, uint8_t value) {
    stream->WriteBuffer(&value, 1);
}

void WriteDeviceBytes(TStream* stream, uint8_t value, int count) {
    for (int i = 0; i < count; ++i)
        stream->WriteBuffer(&value, 1);
}

void PatchDeviceLong(TMemoryStream* stream, int64_t offset, uint32_t value) {
    stream->Seek(offset, soBeginning);
    WriteDeviceLong(stream, value);
    // Back to the end, or the next write would overwrite what follows the patched field.
    stream->Seek(0, soEnd);
}

void PatchDeviceWord(TMemoryStream* stream, int64_t offset, uint16_t value) {
    stream->Seek(offset, soBeginning);
    WriteDeviceWord(stream, value);
    stream->Seek(0, soEnd);
}

void PatchDeviceByte(TMemoryStream* stream, int64_t offset, uint8_t value) {
    stream->Seek(offset, soBeginning);
    WriteDeviceByte(stream, value);
    stream->Seek(0, soEnd);
}

void AppendRecord(TStream* target, TMemoryStream* record) {
    const int64_t size = record->Size();
    if (size > 0)
        target->WriteBuffer(record->Memory(), static_cast<int>(size));
}

uint32_t StreamLength(TStream* stream) {
    return static_cast<uint32_t>(stream->Size());
}

uint16_t ColorToDevice16(uint32_t color) {
    if ((color & 0x00FFFFFF) == TransparentKeyColor)
        return 34;
    const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    const auto value = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    // 34 is reserved for the transparent key, so an ordinary colour that packs to it (red below 8,
    // green 4 to 7, blue 16 to 23) moves to 35.
    return value == 34 ? 35 : value;
}

// Red sits in bits 16 to 23 here, not in the low byte as in ColorToDevice16; alpha is dropped and
// 34 is not reserved.
uint16_t ArgbToDevice16(uint32_t argb) {
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void WriteDeviceTag(TStream* stream) {
    // The length counts its own four bytes plus the two that follow.
    WriteDeviceLong(stream, 6);
    WriteDeviceByte(stream, 0x00);
    WriteDeviceByte(stream, 0xFF);
}

void ClearIconTables() {
    std::memset(IconHandleTable, 0, sizeof(IconHandleTable));
    std::memset(IconOffsetTable, 0, sizeof(IconOffsetTable));
}

// The first match wins; cleared slots hold handle 0, so looking up 0 can return offset 0 rather
// than -1.
int32_t FindIconOffset(uint16_t handle) {
    for (int i = 0; i < IconTableSize; ++i)
        if (IconHandleTable[i] == handle)
            return static_cast<int32_t>(IconOffsetTable[i]);
    return -1;
}

void CheckByteCount(size_t count, const char* what, const AllProjectObjectBaseClassV0100* owner) {
    // Counts are stored in one byte, where 256 would wrap to 0.
    if (count <= 255)
        return;
    AnsiString text =
        AnsiString(what) + "超过255个（" + IntToStr(static_cast<int>(count)) + "个），不能编译。";
    if (owner != nullptr)
        text += "\r\n" + owner->GetObjectTitle();
    throw ImageBuildError(text);
}
