// The 1228-byte record of the project.
#include "Classes.h"
#include "ObjectRecords.h"
#include "ProjectObjectBaseClassV0100.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace records;

uint32_t ProjectObjectBaseClassV0100::WriteProjectRecord(TStream* destination) {
    if (destination == nullptr)
        return 0;
    // The order is part of the format: ReadProjectRecord assigns the four texts by the same
    // positions.
    const AnsiString* texts[4] = {&ContainKind, &ItemName, &Content, &NamePrefix};
    // Zeroed so that gaps between the fields, such as bytes 62 and 63, are written as 0.
    uint8_t b[ProjectRecordSize] = {};
    // Longer descriptions are cut at 32 bytes and then have no closing zero; the reader stops at
    // 32 for that reason.
    std::memcpy(b, Description.c_str(), std::min(Description.Length(), 32));
    const int64_t textBytes = PutTextLengths(b + 38, texts, 4);
    if (textBytes < 0)
        return 0;
    // Covers the fixed part and the texts: 20 bytes of text give 1248.
    const uint32_t length = ProjectRecordSize + static_cast<uint32_t>(textBytes);
    PutU32(b + 32, length);
    b[46] = Locked;
    PutU32(b + 48, 1);
    PutU32(b + 52, ActiveItem != nullptr ? ActiveItem->Handle : 0);
    PutU32(b + 56, FirstItem != nullptr ? FirstItem->Handle : 0);
    PutU16(b + 60, UserVersion);
    PutU16(b + 64, ItemCount);
    PutU16(b + 66, static_cast<uint16_t>(Width));
    PutU16(b + 68, static_cast<uint16_t>(Height));
    PutU16(b + 70, ColorCount);
    // 256 entries of 4 bytes fill 72 to 1095, right up to StartPage at 1096.
    for (int i = 0; i < 256; ++i)
        PutU32(b + 72 + 4 * i, ColorTable[i]);
    PutU32(b + 1096, StartPage);
    PutU16(b + 1100, DeviceAddress);
    b[1102] = static_cast<uint8_t>(StatusBarFlags);
    std::memset(b + 1103, 0xFF, ProjectRecordSize - 1103);
    // Record and texts are joined in memory first, so a failure while joining them leaves the
    // destination untouched.
    TMemoryStream record;
    bool ok = WriteExact(&record, b, ProjectRecordSize);
    ok = ok && WriteTexts(&record, texts, 4);
    if (!ok || !WriteExact(destination, record.Memory(), record.Size()))
        return 0;
    return length;
}

uint32_t ProjectObjectBaseClassV0100::ReadProjectRecord(TStream* source) {
    if (source == nullptr)
        return 0;
    uint8_t b[ProjectRecordSize];
    if (!ReadExact(source, b, ProjectRecordSize))
        return 0;
    // Both reads come before the first assignment, so that short data cannot leave a half-changed
    // project.
    std::string texts[4];
    if (!ReadTexts(source, b + 38, texts, 4))
        return 0;
    size_t descriptionLength = 0;
    while (descriptionLength < 32 && b[descriptionLength] != 0)
        ++descriptionLength;
    Description = AnsiString(reinterpret_cast<const char*>(b), static_cast<int>(descriptionLength));
    ContainKind = AnsiString(texts[0]);
    ItemName = AnsiString(texts[1]);
    Content = AnsiString(texts[2]);
    NamePrefix = AnsiString(texts[3]);
    Locked = b[46];
    HandlesChanged();
    Handle = GetU32(b + 48);
    FileHandle = Handle;
    ActiveHandle = GetU32(b + 52);
    FirstHandle = GetU32(b + 56);
    UserVersion = GetU16(b + 60);
    ItemCount = GetU16(b + 64);
    ColorCount = GetU16(b + 70);
    // Rebuilds the palette from ProjectType, replacing the count just read; the stored colours are
    // not used. ProjectType must therefore be set before the record is read. The stored width and
    // height are skipped too.
    SetupPalette();
    StartPage = GetU32(b + 1096);
    DeviceAddress = GetU16(b + 1100);
    // Addresses run from 1 to 254; a stored 0 or 300 becomes 1.
    if (DeviceAddress == 0 || DeviceAddress > 254)
        DeviceAddress = 1;
    // Only bit 0 comes from the file: 0 gives 0xFE and 1 gives 0xFF.
    StatusBarFlags = static_cast<uint16_t>(b[1102] | 0xFE);
    // Otherwise the active child is known just by ActiveHandle until the tree is linked.
    if (ActiveHandle == Handle || ItemCount == 0)
        ActiveItem = this;
    return GetU32(b + 32);
}
