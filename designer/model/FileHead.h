// The 48-byte head of every object file, the file image's size and checksum, and
// the tests a reader makes before it reads a record.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <cstdint>

class TStream;
class TMemoryStream;

inline constexpr int FileHeadSize = 48;
inline constexpr int FileHeadTextSize = 32;
inline constexpr uint16_t FileHeadWriteVersion = 200;
// Project files of every type text are read from version 100 to 200.
inline constexpr uint16_t ProjectFileMinVersion = 100;
inline constexpr uint16_t ProjectFileMaxVersion = 200;

// Offsets in the head.
inline constexpr int HeadVersionOffset = 32;
inline constexpr int HeadSizeOffset = 36;
inline constexpr int HeadFileSizeOffset = 40;
inline constexpr int HeadCheckSumOffset = 44;

// The type texts of the file kinds.
extern const AnsiString ProjectTypeTexts[3];
extern const AnsiString PageFileTypeText;
extern const AnsiString DeviceFileTypeText;
extern const AnsiString MacroDeviceFileTypeText;
extern const AnsiString IconLibFileTypeText;

struct FileHead {
    AnsiString TypeText; // bytes 0 to 31 up to the first zero byte
    uint16_t Version = 0;
    uint32_t HeadSize = 0;
    uint32_t FileSize = 0;
    uint32_t CheckSum = 0;
};

// The 48 head bytes: the type text cut to 32 bytes and zero-filled, the version,
// head size 48, file size and checksum; unused bytes are 0.
void BuildFileHeadBytes(uint8_t out[FileHeadSize], const AnsiString& typeText, uint16_t version,
                        uint32_t fileSize = 0, uint32_t checkSum = 0);
// The head of an image; bytes missing from a short image read as 0.
FileHead ParseFileHead(const uint8_t* data, size_t size);
// Sum of all bytes, modulo 2^32, with the checksum field counted as zeros.
uint32_t FileImageCheckSum(const uint8_t* data, size_t size);

// Writes a head with version 200, file size and checksum 0; returns 48 (0 for no stream).
uint32_t WriteBinaryFileHead(TStream* image, const AnsiString& typeText);
// Sets head size, file size and checksum in the image's head, then copies the whole
// image to destination. Returns the image's size; 0 when the image is shorter than a
// head or the destination does not take every byte.
uint32_t SaveWithCheckSum(TMemoryStream* image, TStream* destination);
// Sets head size, file size and checksum in the image that starts at data; false when it
// is shorter than a head or longer than 2 GB - 1.
bool SealWithCheckSum(uint8_t* data, int64_t size);

enum class HeadTestResult { Passed, WrongType, Damaged };

// The outcome of testing a whole file image against a magic and a version range,
// without any message. A file shorter than the head is damaged.
HeadTestResult CheckFileHead(const uint8_t* data, size_t size, const AnsiString& magic,
                             uint16_t minVersion, uint16_t maxVersion);
// The same, showing the refusal ("System Warning") for a file that fails. methodText
// follows the line break of the damaged-file message.
HeadTestResult TestFileHead(const uint8_t* data, size_t size, const AnsiString& magic,
                            uint16_t minVersion, uint16_t maxVersion, const AnsiString& methodText);
// The refusal texts.
AnsiString WrongTypeMessage(const FileHead& head);
AnsiString DamagedFileMessage(const FileHead& head, const AnsiString& methodText);

// The screen model of a project head (13, 14 or 15): its type text begins with one of
// ProjectTypeTexts and its version lies in 100..200; 0 otherwise.
uint16_t ProjectModelOfHead(const FileHead& head);
// The type text that a project of this ProjectType writes.
const AnsiString& ProjectTypeText(uint8_t projectType);
