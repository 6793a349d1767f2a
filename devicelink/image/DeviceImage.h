// Shared routines of the download image writers: the device byte order, device
// colours, padding, the device tag, the icon offset tables and the refusal of a
// compile.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

class TStream;
class TMemoryStream;
class AllProjectObjectBaseClassV0100;

// Low byte first for ProjectType 6, high byte first otherwise.
void WriteDeviceWord(TStream* stream, uint16_t value);
void WriteDeviceLong(TStream* stream, uint32_t value);
// Eight bytes 0xFF.
void WriteDevicePadding(TStream* stream);
void WriteDeviceByte(TStream* stream, uint8_t value);
void WriteDeviceBytes(TStream* stream, uint8_t value, int count);
// A device long written over the bytes at offset; the position returns to the end.
void PatchDeviceLong(TMemoryStream* stream, int64_t offset, uint32_t value);
void PatchDeviceWord(TMemoryStream* stream, int64_t offset, uint16_t value);
void PatchDeviceByte(TMemoryStream* stream, int64_t offset, uint8_t value);
// Appends the whole content of a record stream.
void AppendRecord(TStream* target, TMemoryStream* record);
uint32_t StreamLength(TStream* stream);

// 16-bit device colour of a 0x00BBGGRR colour; 34 stands for TransparentKeyColor
// only, so a colour that would give 34 gives 35.
uint16_t ColorToDevice16(uint32_t color);
// The same layout from a 0xAARRGGBB pixel; alpha is dropped.
uint16_t ArgbToDevice16(uint32_t argb);

// The value 6 as a device long, then 0x00 and 0xFF.
void WriteDeviceTag(TStream* stream);

inline constexpr int IconTableSize = 1024;
extern uint16_t IconHandleTable[IconTableSize];
extern uint32_t IconOffsetTable[IconTableSize];
void ClearIconTables();
// Body offset of the image record of the icon; -1 when no entry holds the handle.
int32_t FindIconOffset(uint16_t handle);

// A compile that cannot be written as it should: the message says why. The
// project's image builder catches it, shows it and writes nothing.
class ImageBuildError : public std::runtime_error {
public:
    explicit ImageBuildError(const AnsiString& message)
        : std::runtime_error(message.str()), Message(message) {}
    AnsiString Message;
};

// Refuses the compile when a count kept in one byte would exceed 255; `what` names
// the counted things and `owner` the object that holds them.
void CheckByteCount(size_t count, const char* what, const AllProjectObjectBaseClassV0100* owner);

// Restores a value on every way out of a scope.
template <class T> class RestoreOnExit {
public:
    explicit RestoreOnExit(T& field) : field_(field), saved_(field) {}
    ~RestoreOnExit() { field_ = std::move(saved_); }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;

private:
    T& field_;
    T saved_;
};
