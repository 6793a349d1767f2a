// Older layouts of the project definition file: version 0x3000 of the current
// magic and the three versions of the older magic. They are read, never written.
#include "PrjData.h"

#include "DeviceData.h"
#include "FileBytes.h"
#include "PrjFile.h"

#include <cstring>

namespace {
using filebytes::Get16;

// A new key in the next slot with its two fixed rows; none past the last slot.
BtnDef* NewReadKey(int& slotIndex, uint16_t keyId, const AnsiString& name) {
    if (slotIndex >= SlotCount - 1)
        return nullptr;
    SlotEntry& slot = MyTree.Slots[slotIndex++];
    slot.SlotState = StateUsed;
    slot.IsScript = 0;
    slot.Key = std::make_unique<BtnDef>();
    BtnDef& key = *slot.Key;
    PrjData::ClearKeyCodes(key);
    key.KeySetting = 1;
    key.RowCount = 2;
    key.DeviceRowCount = 2;
    key.NameCounter = 1;
    key.KeyId = keyId;
    key.Name = name;
    PrjData::InitHeadRows(key);
    return &key;
}

// The row an entry of file kind 1-4 fills: the next row for a delay or a code,
// row 1 for the repeat code, row 0 for the press code; none past the table.
CodeDef* EntryRow(BtnDef& key, uint8_t kind, int& next) {
    if (kind == 3)
        return &key.CodeRows[1];
    if (kind == 4)
        return &key.CodeRows[0];
    if (next > 255 || key.RowCount >= 255)
        return nullptr;
    CodeDef& row = key.CodeRows[next++];
    row.RowState = StateUsed;
    row.RowKind = kind == 1 ? KindDelay : KindSerialCode;
    ++key.RowCount;
    ++key.DeviceRowCount;
    return &row;
}
} // namespace

bool PrjData::ReadKeyRecordV30(ProjectFile& file, const uint8_t* head, int& slotIndex) {
    BtnDef* key = NewReadKey(slotIndex, static_cast<uint16_t>(Get16(head + 2)), EditText);
    if (key == nullptr)
        return false;
    int next = 2;
    for (int p = 0; p < head[8]; ++p) {
        if (!ReadNameItem(file))
            return false;
        const AnsiString name = EditText;
        uint8_t entry[19];
        if (!ReadFileBytes(file, entry, sizeof entry))
            return false;
        const uint8_t kind = entry[2];
        if (kind < 1 || kind > 4)
            continue;
        CodeDef* row = EntryRow(*key, kind, next);
        if (row == nullptr || !ReadShortText(file, 2))
            return false;
        row->Name = name;
        row->Content = EditText;
        KeepRowCode(*row);
    }
    return true;
}

bool PrjData::ReadProjectRecordsV30(ProjectFile& file) {
    // The current reader, with the differences of this version.
    return ReadProjectRecords(file);
}

bool PrjData::ReadOldProjectHeader(ProjectFile& file) {
    return CheckProjectHeader(file, true);
}

bool PrjData::ReadOldKeyRecord(ProjectFile& file, uint16_t keyId, int count, int& slotIndex) {
    BtnDef* key = NewReadKey(slotIndex, keyId, EditText);
    if (key == nullptr)
        return false;
    int next = 2;
    for (int p = 0; p < count; ++p) {
        if (!ReadShortText(file, 1))
            return false;
        const AnsiString name = EditText;
        uint8_t entry[3];
        if (!ReadFileBytes(file, entry, sizeof entry))
            return false;
        const uint8_t kind = entry[0];
        if (kind < 1 || kind > 4)
            continue;
        CodeDef* row = EntryRow(*key, kind, next);
        if (row == nullptr || !ReadShortText(file, 2))
            return false;
        row->Name = name;
        row->Content = EditText;
        KeepRowCode(*row);
    }
    return true;
}

bool PrjData::ReadOldProjectFile(ProjectFile& file) {
    file.Position = 0;
    if (!ReadOldProjectHeader(file))
        return false;
    const int records = MyTree.PrjHeader.KeyCount;
    int slotIndex = 0;
    int keys = 0;
    for (int r = 0; r < records; ++r) {
        if (!ReadShortText(file, 1))
            return false;
        uint8_t head[5];
        if (!ReadFileBytes(file, head, sizeof head))
            return false;
        const uint16_t keyId = static_cast<uint16_t>(Get16(head));
        const int count = head[4];
        if (keyId != 0) {
            if (!ReadOldKeyRecord(file, keyId, count, slotIndex))
                return false;
            ++keys;
            continue;
        }
        // The settings: an item head and two bytes not used, the device's
        // settings byte and baud index, then by version its interface and
        // code mode.
        uint8_t unused[5], settings[2];
        if (count != 1)
            return false;
        if (!ReadFileBytes(file, unused, sizeof unused) ||
            !ReadFileBytes(file, settings, sizeof settings))
            return false;
        if (settings[1] > 9)
            return false;
        MyTree.DeviceSerial[0] = settings[0] & 0x0F;
        MyTree.DeviceSerial[1] = settings[1];
        MyTree.DeviceInterface = 1;
        MyTree.CodeMode = 0;
        if (VersionRead == 0x1402 || VersionRead == 0x2802) {
            if (!ReadFileBytes(file, &MyTree.DeviceInterface, 1))
                return false;
        }
        if (VersionRead == 0x2802) {
            if (!ReadFileBytes(file, &MyTree.CodeMode, 1))
                return false;
        }
    }
    MyTree.PrjHeader.KeyCount = static_cast<uint16_t>(keys);
    return true;
}
