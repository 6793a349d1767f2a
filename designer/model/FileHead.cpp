/*
 * Builds, parses and tests the 48-byte head that starts an object file. A writer puts a head with
 * zero size and checksum first, appends its records, and has SaveWithCheckSum fill in those fields
 * once the image is complete. A reader passes the whole image to TestFileHead, which relies on
 * CheckFileHead for the verdict and adds the message box. Writing and testing share
 * FileImageCheckSum, so both sides count the same bytes.
 */
#include "FileHead.h"
#include "ObjectRecords.h"

#include "Classes.h"
#include "Forms.h"
#include "WinTypes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The order matters: ProjectModelOfHead turns index 0, 1 or 2 into model 13, 14 or 15, and
// ProjectTypeText picks by index. Each text is exactly 32 characters long and fills the text field
// with no zero byte after it.
const AnsiString ProjectTypeTexts[3] = {
    "KQ_Project_160x240_MonoColorV100",
    "KQ_Project_240x320_4096ColorV100",
    "KQ_Project_800x480_64K_ColorV100",
};
const AnsiString PageFileTypeText = "XPG_160x240MonoCV100";
const AnsiString DeviceFileTypeText = "XDC_160x240MonoDevice100";
const AnsiString MacroDeviceFileTypeText = "MacroDevice_160x240MonoCV100";
const AnsiString IconLibFileTypeText = "IconLib_160x240MonoCV100";

using records::GetU32;
using records::PutU16;
using records::PutU32;

namespace {

// A prefix test: the text may go on after the magic, but a text shorter than the magic fails.
bool StartsWith(const AnsiString& text, const AnsiString& magic) {
    return text.str().compare(0, magic.str().size(), magic.str()) == 0;
}

} // namespace

void BuildFileHeadBytes(uint8_t out[FileHeadSize], const AnsiString& typeText, uint16_t version,
                        uint32_t fileSize, uint32_t checkSum) {
    // Clearing first gives the zero fill after a short type text and in the unused bytes 34 and
    // 35.
    std::memset(out, 0, FileHeadSize);
    const size_t n = std::min<size_t>(typeText.str().size(), FileHeadTextSize);
    std::memcpy(out, typeText.c_str(), n);
    PutU16(out + HeadVersionOffset, version);
    PutU32(out + HeadSizeOffset, FileHeadSize);
    PutU32(out + HeadFileSizeOffset, fileSize);
    PutU32(out + HeadCheckSumOffset, checkSum);
}

FileHead ParseFileHead(const uint8_t* data, size_t size) {
    // Parsing works on a zeroed copy, so a short or null image is never read past its end.
    uint8_t head[FileHeadSize] = {};
    if (data != nullptr)
        std::memcpy(head, data, std::min<size_t>(size, FileHeadSize));
    FileHead h;
    size_t textLength = 0;
    // The limit of 32 is needed because a full-length type text has no terminating zero; the next
    // byte already belongs to the version.
    while (textLength < FileHeadTextSize && head[textLength] != 0)
        ++textLength;
    h.TypeText = AnsiString(reinterpret_cast<const char*>(head), static_cast<int>(textLength));
    // Low byte first: bytes C8 00 give version 200.
    h.Version = static_cast<uint16_t>(head[HeadVersionOffset] | (head[HeadVersionOffset + 1] << 8));
    h.HeadSize = GetU32(head + HeadSizeOffset);
    h.FileSize = GetU32(head + HeadFileSizeOffset);
    h.CheckSum = GetU32(head + HeadCheckSumOffset);
    return h;
}

// The checksum field at bytes 44 to 47 is skipped, so the result is the same before and after it
// is filled in. An image of 50 bytes that are all 1 gives 46.
uint32_t FileImageCheckSum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        if (i >= static_cast<size_t>(HeadCheckSumOffset) &&
            i < static_cast<size_t>(HeadCheckSumOffset + 4))
            continue;
        sum += data[i];
    }
    return sum;
}

uint32_t WriteBinaryFileHead(TStream* image, const AnsiString& typeText) {
    if (image == nullptr)
        return 0;
    uint8_t head[FileHeadSize];
    BuildFileHeadBytes(head, typeText, FileHeadWriteVersion);
    if (image->Write(head, FileHeadSize) != FileHeadSize)
        return 0;
    return FileHeadSize;
}

// Type text and version are left as they are, so the head must already have been written at the
// start of the image.
bool SealWithCheckSum(uint8_t* data, int64_t size) {
    if (data == nullptr || size < FileHeadSize || size > 0x7FFFFFFF)
        return false;
    PutU32(data + HeadSizeOffset, FileHeadSize);
    // Both sizes must be stored before the sum is taken, because their bytes are part of it.
    PutU32(data + HeadFileSizeOffset, static_cast<uint32_t>(size));
    PutU32(data + HeadCheckSumOffset, 0);
    PutU32(data + HeadCheckSumOffset, FileImageCheckSum(data, static_cast<size_t>(size)));
    return true;
}

// The image itself is changed, and stays changed when the destination then fails to take it.
uint32_t SaveWithCheckSum(TMemoryStream* image, TStream* destination) {
    if (image == nullptr || destination == nullptr)
        return 0;
    auto* data = static_cast<uint8_t*>(image->Memory());
    const int64_t size = image->Size();
    if (!SealWithCheckSum(data, size))
        return 0;
    // The casts to int keep the value, since SealWithCheckSum has refused sizes above 0x7FFFFFFF.
    if (destination->Write(data, static_cast<int>(size)) != static_cast<int>(size))
        return 0;
    return static_cast<uint32_t>(size);
}

HeadTestResult CheckFileHead(const uint8_t* data, size_t size, const AnsiString& magic,
                             uint16_t minVersion, uint16_t maxVersion) {
    const FileHead head = ParseFileHead(data, size);
    // Checked before the type, so a file of 20 bytes counts as damaged even if its type text
    // matches.
    if (size < static_cast<size_t>(FileHeadSize))
        return HeadTestResult::Damaged;
    // Type and version come before size and checksum, so a file of another kind is reported as
    // such and not as damaged.
    if (!StartsWith(head.TypeText, magic) || head.Version < minVersion || head.Version > maxVersion)
        return HeadTestResult::WrongType;
    // The stored size must equal the real one, so missing or appended bytes fail here before any
    // summing.
    if (head.FileSize != size || head.CheckSum != FileImageCheckSum(data, size))
        return HeadTestResult::Damaged;
    return HeadTestResult::Passed;
}

AnsiString WrongTypeMessage(const FileHead& head) {
    return AnsiString("由于文件类型或者版本不对，不能打开该文件：") + head.TypeText + " - " +
           IntToStr(head.Version);
}

AnsiString DamagedFileMessage(const FileHead& head, const AnsiString& methodText) {
    return AnsiString("由于文件被损坏，不能打开该文件：") + head.TypeText + " - " +
           IntToStr(head.Version) + "\r\n" + methodText;
}

HeadTestResult TestFileHead(const uint8_t* data, size_t size, const AnsiString& magic,
                            uint16_t minVersion, uint16_t maxVersion,
                            const AnsiString& methodText) {
    const HeadTestResult result = CheckFileHead(data, size, magic, minVersion, maxVersion);
    // Parsed again because the messages quote the type text and version found in the file.
    const FileHead head = ParseFileHead(data, size);
    if (result == HeadTestResult::WrongType)
        Application->MessageBox(WrongTypeMessage(head), "System Warning", MB_OK);
    else if (result == HeadTestResult::Damaged)
        Application->MessageBox(DamagedFileMessage(head, methodText), "System Warning", MB_OK);
    return result;
}

uint16_t ProjectModelOfHead(const FileHead& head) {
    // A version outside the range gives 0 even when the type text is known.
    if (head.Version < ProjectFileMinVersion || head.Version > ProjectFileMaxVersion)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (StartsWith(head.TypeText, ProjectTypeTexts[i]))
            return static_cast<uint16_t>(13 + i);
    return 0;
}

const AnsiString& ProjectTypeText(uint8_t projectType) {
    if (projectType == 5)
        return ProjectTypeTexts[1];
    if (projectType == 6)
        return ProjectTypeTexts[2];
    // Every project type other than 5 and 6 gets the first text.
    return ProjectTypeTexts[0];
}
