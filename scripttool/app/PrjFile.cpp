// The project definition file: the writer of the current layout and its reader.
#include "PrjFile.h"

#include "FileBytes.h"
#include "AtomicFile.h"
#include "DeviceData.h"
#include "Gbk.h"
#include "IrHexText.h"
#include "PrjData.h"
#include "Recovery.h"
#include "Unit1.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

// Both magics are 22 characters long, and 22 bytes are copied and compared, without a closing
// zero. The version follows directly at byte 22, so a magic of another length would break the
// header layout.
const char* const ProjectFileMagic = "Farnquister DataoGren:";
const char* const OldProjectFileMagic = "Farnquister DataTolva:";

namespace {
using namespace filebytes;

const char* const PrjFileIllegalFile = "非法的工程文件";
const char* const PrjFileMainCaption = "Q517_Pro Farnquister V5.1.3";

// Longest text an item's 16-bit length (text and its zero byte) holds.
constexpr int MaxItemText = 65534;
// Longest script source whose record and item lengths fit 16 bits.
constexpr int MaxScriptSource = 65467;

// Decides which rows reach the file. Counting, sizing, the length check and the writing all use
// this test; if they differed, the stored entry count would not match the entries.
bool PrjFileCounted(const CodeDef& row) {
    return row.RowState == StateUsed || row.RowState == StateFixed;
}

uint8_t FileKind(uint8_t rowKind) {
    // Indexed by the row kind. ReadKeyRecord turns the numbers back: 4 and 10 go to row 0, 3 and 9
    // to row 1, and 1, 2, 8 and 11 to the rows from 2 on. A row kind past the table is written as
    // 2.
    static const uint8_t kinds[8] = {4, 3, 1, 2, 10, 9, 8, 11};
    return rowKind < 8 ? kinds[rowKind] : 2;
}

// The text items of a row: the delay text, or the three kept codes.
int EntryItemsSize(const CodeDef& row) {
    // The 17 is the 16-byte head of a text item plus the zero byte after its text. A delay "abc"
    // would need 17 + 3 = 20 bytes.
    if (row.RowKind == KindDelay)
        return 17 + row.Content.Length();
    return 3 * 17 + row.KeptSerial.Length() + row.KeptIr.Length() + row.KeptRelay.Length();
}

// The leading non-zero bytes of an item's text.
AnsiString ItemText(const uint8_t* p, size_t length) {
    size_t n = 0;
    while (n < length && p[n] != 0)
        ++n;
    return AnsiString(reinterpret_cast<const char*>(p), static_cast<int>(n));
}
} // namespace

// Replaces what follows the last dot, provided the dot is in the file name and not in a folder:
// "a/b.txt" with "PDC" gives "a/b.PDC", while "dir.x/name" gives "dir.x/name.PDC". The extension
// is passed without its dot.
AnsiString ChangeFileExtension(const AnsiString& name, const AnsiString& extension) {
    const std::string& s = name.str();
    size_t slash = s.rfind('/');
    size_t dot = s.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return AnsiString(s.substr(0, dot + 1)) + extension;
    return name + "." + extension;
}

bool ReadFileBytes(ProjectFile& file, void* buffer, size_t count) {
    // The position is compared first because the unsigned subtraction would wrap if it lay past
    // the end. On failure nothing is copied and the position stays where it was.
    if (file.Position > file.Data.size() || file.Data.size() - file.Position < count) {
        Box(ReadError);
        file.ReadFailed = true;
        // Marks the failure as already shown, so ReadProjectFile does not add a second message for
        // the same file.
        file.Reported = true;
        return false;
    }
    // An empty text has no buffer.
    if (count != 0)
        std::memcpy(buffer, file.Data.data() + file.Position, count);
    file.Position += count;
    return true;
}

// The text of an item: its leading non-zero bytes, taken in place.
static bool ReadFileText(ProjectFile& file, size_t length, AnsiString& text) {
    const size_t at = file.Position;
    // The bounds test and its report are those of ReadFileBytes.
    if (at > file.Data.size() || file.Data.size() - at < length)
        return ReadFileBytes(file, nullptr, length);
    text = ItemText(file.Data.data() + at, length);
    // The position moves by the stored length, not by the length of the text, so a zero byte
    // inside the item cannot shift the reading of what follows.
    file.Position += length;
    return true;
}

// ---- writing ----

bool PrjData::WriteFileBytes(ProjectFile& file, const void* bytes, size_t count) {
    // Appends to the image in memory and keeps the byte count and a 16-bit running sum. The sum
    // does not cover the header; WriteProjectHeader replaces it with one taken over the whole
    // image.
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        FileChecksum = static_cast<uint16_t>(FileChecksum + p[i]);
    file.Data.insert(file.Data.end(), p, p + count);
    BytesWritten += static_cast<uint32_t>(count);
    return true;
}

bool PrjData::WriteTextItem(ProjectFile& file, uint8_t kind, const AnsiString& text) {
    uint8_t head[16];
    std::memset(head, 0xFF, sizeof head);
    // The stored length includes the closing zero: "abc" is stored as length 4, then three
    // characters and a zero. The text may therefore have at most 65534 characters.
    Put16(head, static_cast<unsigned>(text.Length() + 1));
    head[2] = kind;
    return WriteFileBytes(file, head, sizeof head) &&
           WriteFileBytes(file, text.c_str(), static_cast<size_t>(text.Length()) + 1);
}

bool PrjData::WriteNameItem(ProjectFile& file, const AnsiString& text) {
    return WriteTextItem(file, 0xFF, text);
}

void PrjData::ClearKeyCodes(BtnDef& key) {
    // The last row of the table is left out here and in the loops that count and write rows. Names
    // and row kinds are not cleared.
    for (int i = 0; i < CodeRowCount - 1; ++i) {
        CodeDef& row = key.CodeRows[i];
        row.RowState = StateFree;
        row.Content = "";
        row.KeptSerial = "";
        row.KeptIr = "";
        row.KeptRelay = "";
        row.Channel = 0;
    }
}

int PrjData::CountFileCodes(const BtnDef& key) {
    int count = 0;
    for (int i = 0; i < CodeRowCount - 1; ++i)
        count += PrjFileCounted(key.CodeRows[i]);
    return count;
}

uint32_t PrjData::SumFileCodeSizes(const BtnDef& key) {
    uint32_t size = 32;
    for (int i = 0; i < CodeRowCount - 1; ++i) {
        const CodeDef& row = key.CodeRows[i];
        if (PrjFileCounted(row))
            size += 53 + row.Name.Length() + row.Content.Length();
    }
    return size;
}

// Appends the records in the order memory image, variables, system settings, keys and scripts.
// Each record is preceded by its name item, which ReadProjectRecords relies on: it reads a name
// first and then the 32-byte head. BuildProjectFile must have reserved the header and set
// RecordCounter.
bool PrjData::WriteProjectRecords(ProjectFile& file) {
    uint8_t head[32];
    // Memory.
    std::memset(head, 0xFF, sizeof head);
    Put16(head, 1);
    Put16(head + 2, 0xFF00);
    Put16(head + 4, 32 + MemoryImageSize);
    Put16(head + 6, 0);
    WriteNameItem(file, "Memory");
    WriteFileBytes(file, head, 32);
    WriteFileBytes(file, MyTree.MemoryImage, MemoryImageSize);
    ++RecordCounter;
    // Variables.
    for (int i = 0; i < VariableSlotCount && MyTree.Variables[i].VariableState == StateUsed; ++i) {
        const SingleVariable* v = MyTree.Variables[i].Variable.get();
        std::memset(head, 0xFF, sizeof head);
        Put16(head, 2);
        Put16(head + 2, 0xFF01);
        Put16(head + 4, 32);
        Put16(head + 6, static_cast<unsigned>(i));
        Put32(head + 8, static_cast<uint32_t>(v != nullptr ? v->InitialValue : 0));
        WriteNameItem(file, v != nullptr ? v->Name : AnsiString());
        WriteFileBytes(file, head, 32);
        ++RecordCounter;
    }
    // System settings: the device's, then COM_1 and COM_2.
    std::memset(head, 0xFF, sizeof head);
    Put16(head, 0);
    Put16(head + 2, 0);
    // The record length is the 32-byte head plus three entries of 39 bytes: 32 + 117 = 149. The
    // entry count at head[8] must change together with it.
    Put32(head + 4, 149);
    head[8] = 3;
    // RecordCounter is not raised for this record, because BuildProjectFile starts it at 1 to
    // cover it.
    WriteNameItem(file, "系统设置");
    WriteFileBytes(file, head, 32);
    for (int item = 0; item < 3; ++item) {
        uint8_t entry[39];
        std::memset(entry, 0xFF, sizeof entry);
        Put16(entry, 39);
        entry[2] = 0;
        // The first 19 bytes are the entry head; the settings follow. ReadProjectRecords uses the
        // same offset.
        uint8_t* body = entry + 19;
        if (item == 0) {
            body[0] = MyTree.DeviceSerial[0] & 0x0F;
            body[1] = MyTree.DeviceSerial[1];
            body[2] = MyTree.DeviceInterface;
        } else {
            body[0] = MyTree.Ports[item - 1][0];
            body[1] = MyTree.Ports[item - 1][1];
            body[2] = MyTree.PortInterfaces[item - 1];
        }
        body[3] = MyTree.CodeMode;
        // CodeMode is written into all three entries, but the reader takes it from the first one.
        WriteFileBytes(file, entry, sizeof entry);
    }
    // Keys and scripts.
    for (int s = 0; s < SlotCount; ++s) {
        const SlotEntry& slot = MyTree.Slots[s];
        if (slot.SlotState != StateUsed)
            continue;
        if (slot.IsScript == 1 && slot.Script) {
            const ScriptButton& script = *slot.Script;
            std::memset(head, 0xFF, sizeof head);
            Put16(head, 3);
            Put16(head + 2, script.StartId);
            // 68 is the 32-byte head, the 19-byte item, and the 16-byte head and zero byte of the
            // source text. The longest source allowed, 65467, gives exactly 65535.
            Put16(head + 4, static_cast<unsigned>(script.Source.Length() + 68));
            Put16(head + 6, script.EndId);
            Put16(head + 8, script.MaxRunTime);
            head[10] = 1;
            uint8_t item[19];
            std::memset(item, 0xFF, sizeof item);
            // The item covers itself and the source text after it: 19 + 16 + 1 = 36 bytes besides
            // the characters.
            Put16(item, static_cast<unsigned>(script.Source.Length() + 36));
            item[2] = 5;
            WriteNameItem(file, script.Name);
            WriteFileBytes(file, head, 32);
            WriteFileBytes(file, item, sizeof item);
            WriteTextItem(file, 5, script.Source);
            ++RecordCounter;
        } else if (slot.Key) {
            const BtnDef& key = *slot.Key;
            const int count = CountFileCodes(key);
            // The count is stored in the single byte head[8], so 256 rows would be read back as 0.
            // The save stops here, and SaveProjectFile has not touched the disk yet.
            if (count > 255) {
                Box("控制码个数超过255个，数据溢出");
                return false;
            }
            // A key without rows to store leaves no record and does not raise RecordCounter, so it
            // is absent when the file is read again.
            if (count == 0)
                continue;
            std::memset(head, 0xFF, sizeof head);
            Put16(head, 0);
            Put16(head + 2, key.KeyId);
            Put32(head + 4, SumFileCodeSizes(key));
            head[8] = static_cast<uint8_t>(count);
            WriteNameItem(file, key.Name);
            WriteFileBytes(file, head, 32);
            for (int i = 0; i < CodeRowCount - 1; ++i) {
                const CodeDef& row = key.CodeRows[i];
                if (!PrjFileCounted(row))
                    continue;
                uint8_t entry[19];
                std::memset(entry, 0xFF, sizeof entry);
                // The entry size covers the 19-byte entry and its text items. The row's name item
                // is written before the entry and is not part of this size.
                Put16(entry, static_cast<unsigned>(19 + EntryItemsSize(row)));
                entry[2] = FileKind(row.RowKind);
                entry[3] = row.Channel;
                // Number of text items that follow. ReadKeyRecord loops by this byte, so it must
                // match the items written below: one for a delay, otherwise three.
                entry[4] = row.RowKind == KindDelay ? 1 : 3;
                WriteNameItem(file, row.Name);
                WriteFileBytes(file, entry, sizeof entry);
                if (row.RowKind == KindDelay) {
                    WriteTextItem(file, 1, row.Content);
                } else {
                    // All three kept codes are stored whatever the row's own kind, so the texts
                    // for the other kinds survive saving. An empty one still takes its 17 bytes.
                    WriteTextItem(file, 2, row.KeptSerial);
                    WriteTextItem(file, 8, row.KeptIr);
                    WriteTextItem(file, 11, row.KeptRelay);
                }
            }
            ++RecordCounter;
        }
    }
    return true;
}

// Must run after the records, as it stores the final size, the record count and a sum over the
// finished image. It needs the 256 bytes BuildProjectFile has reserved at the front.
bool PrjData::WriteProjectHeader(ProjectFile& file) {
    uint8_t* h = file.Data.data();
    std::memset(h, 0xFF, 256);
    std::memcpy(h, ProjectFileMagic, 22);
    Put16(h + 22, ProjectFileVersion);
    Put32(h + 24, static_cast<uint32_t>(file.Data.size()));
    // The checksum field has to be zero while the sum is taken. CheckProjectHeader gets the same
    // result by subtracting the stored bytes from its own sum.
    Put32(h + 28, 0);
    Put16(h + 32, RecordCounter);
    h[34] = static_cast<uint8_t>(MyTree.PrjHeader.DeviceAddress);
    h[35] = 0;
    std::memset(h + 36, 0, ProjectNameBytes);
    // The name is cut to the width of its field, so the copy cannot run into the bytes behind it.
    // A name that fills the field has no closing zero; ItemText stops at the field width.
    AnsiString name = TruncateGbk(MyTree.PrjHeader.ProjectName, ProjectNameBytes);
    std::memcpy(h + 36, name.c_str(), static_cast<size_t>(name.Length()));
    uint32_t sum = 0;
    for (uint8_t b : file.Data)
        sum += b;
    FileChecksum = static_cast<uint16_t>(sum);
    // The sum is cut to 16 bits, so the upper two bytes of this field stay zero and the reader
    // need subtract only bytes 28 and 29.
    Put32(h + 28, FileChecksum);
    return true;
}

// Texts whose 16-bit lengths would wrap are refused before anything is written.
static bool ProjectFitsTheFile() {
    // Names in the message are cut to 32 characters, since the overlong text may be the name
    // itself.
    auto refuse = [](const AnsiString& name) {
        Application->MessageBox("数据太长，不能保存：" + name, Warning, MB_OK);
        return false;
    };
    if (MyTree.PrjHeader.ProjectName.Length() > MaxItemText)
        return refuse(MyTree.PrjHeader.ProjectName.SubString(1, 32));
    for (const VariableSlot& v : MyTree.Variables)
        if (v.Variable && v.Variable->Name.Length() > MaxItemText)
            return refuse(v.Variable->Name.SubString(1, 32));
    for (int s = 0; s < SlotCount; ++s) {
        const SlotEntry& slot = MyTree.Slots[s];
        if (slot.SlotState != StateUsed)
            continue;
        if (slot.IsScript == 1 && slot.Script) {
            if (slot.Script->Source.Length() > MaxScriptSource ||
                slot.Script->Name.Length() > MaxItemText)
                return refuse(slot.Script->Name.SubString(1, 32));
        } else if (slot.Key) {
            const BtnDef& key = *slot.Key;
            bool tooLong = key.Name.Length() > MaxItemText;
            // Stops at the first row that does not fit. For a row that is not a delay, 19 + 51
            // bytes are overhead, so its three kept codes may have 65465 characters together.
            for (int i = 0; i < CodeRowCount - 1 && !tooLong; ++i) {
                const CodeDef& row = key.CodeRows[i];
                tooLong = PrjFileCounted(row) &&
                          (row.Name.Length() > MaxItemText || 19 + EntryItemsSize(row) > 0xFFFF);
            }
            if (tooLong)
                return refuse(key.Name.SubString(1, 32));
        }
    }
    return true;
}

bool PrjData::SaveProjectFile() {
    return SaveProjectFile(MyTree.WriteFileName);
}

// Builds the complete file in memory: length check, empty header, records, then the real header.
// It overwrites FileChecksum, BytesWritten and RecordCounter, which RecoveryImage therefore saves
// around the call.
bool PrjData::BuildProjectFile(ProjectFile& file) {
    FileChecksum = 0;
    if (!ProjectFitsTheFile())
        return false;
    // Reserving the header first makes every index into Data equal to the offset in the file.
    file.Data.assign(256, 0xFF);
    BytesWritten = 256;
    // Starts at 1 for the system settings record, which is written without raising the counter.
    RecordCounter = 1;
    return WriteProjectRecords(file) && WriteProjectHeader(file);
}

// Delivers the bytes a save would write, without writing a file or changing the project's file
// name. The three counters are put back even when building fails, and in that case bytes is left
// as it was.
bool PrjData::RecoveryImage(std::vector<uint8_t>& bytes) {
    // The compile's counters are shared with the writer.
    const uint16_t checksum = FileChecksum;
    const uint32_t written = BytesWritten;
    const uint16_t records = RecordCounter;
    ProjectFile file;
    const bool built = BuildProjectFile(file);
    FileChecksum = checksum;
    BytesWritten = written;
    RecordCounter = records;
    if (!built)
        return false;
    bytes = std::move(file.Data);
    return true;
}

bool PrjData::SaveProjectFile(const AnsiString& fileName) {
    ProjectFile file;
    // The image is finished before the target file is touched, so a project that cannot be stored
    // leaves the existing file as it is.
    if (!BuildProjectFile(file))
        return false;
    // A file another program changed since it was opened or saved here is not
    // overwritten unasked.
    if (!vcl::Recovery::Instance().MayOverwrite("project", fileName))
        return false;
    const vcl::FileWriteStatus written =
        vcl::WriteFileReplacing(vcl::NativePath(fileName), file.Data.data(), file.Data.size());
    if (written != vcl::FileWriteResult::Ok) {
        Box(vcl::FileWriteErrorText(fileName, written.Error).c_str());
        return false;
    }
    // The name, the recovery state and the caption change only after the write has succeeded. A
    // failed save under a new name keeps the old name.
    MyTree.WriteFileName = fileName;
    vcl::Recovery::Instance().Saved("project", fileName);
    if (MainForm != nullptr)
        MainForm->SetCaption(AnsiString(PrjFileMainCaption) + "    - " + MyTree.WriteFileName);
    return true;
}

// ---- reading ----

bool PrjData::ReadNameItem(ProjectFile& file) {
    size_t length = 0;
    if (VersionRead == 0x4000 || VersionRead == 0x5000) {
        uint8_t head[16];
        if (!ReadFileBytes(file, head, sizeof head))
            return false;
        length = Get16(head);
    } else {
        // Version 0x3000 keeps names with a 1-byte length.
        return ReadShortText(file, VersionRead == 0x3000 ? 1 : 2);
    }
    return ReadFileText(file, length, EditText);
}

// lengthBytes must be 1 or 2, as the buffer holds two bytes.
bool PrjData::ReadShortText(ProjectFile& file, int lengthBytes) {
    uint8_t head[2] = {0, 0};
    if (!ReadFileBytes(file, head, static_cast<size_t>(lengthBytes)))
        return false;
    const size_t length = lengthBytes == 1 ? head[0] : Get16(head);
    return ReadFileText(file, length, EditText);
}

// The caller supplies at least 16 bytes for head and finds the item kind in head[2] afterwards.
// The text is left in EditText.
bool PrjData::ReadCodeItem(ProjectFile& file, uint8_t* head) {
    if (!ReadFileBytes(file, head, 16))
        return false;
    const size_t length = Get16(head);
    return ReadFileText(file, length, EditText);
}

// Checks version, magic, checksum and device address, and fills the header fields only when all
// are accepted. The parameter old selects the other magic and limits the versions to 0x0002,
// 0x1402 and 0x2802.
bool PrjData::CheckProjectHeader(ProjectFile& file, bool old) {
    uint8_t h[256];
    if (!ReadFileBytes(file, h, sizeof h))
        return false;
    const bool twoByteNames = h[22] == 2 && (h[23] == 0x00 || h[23] == 0x14 || h[23] == 0x28);
    const bool version =
        twoByteNames || (!old && h[22] == 0 && (h[23] == 0x30 || h[23] == 0x40 || h[23] == 0x50));
    // The unheaded version 1 is not read.
    if (!version || std::memcmp(h, old ? OldProjectFileMagic : ProjectFileMagic, 22) != 0) {
        Box(PrjFileIllegalFile);
        file.Reported = true;
        return false;
    }
    uint16_t sum = 0;
    for (uint8_t b : file.Data)
        sum = static_cast<uint16_t>(sum + b);
    // The stored checksum was zero when the writer took the sum, so its two bytes are taken out
    // again. The sum wraps at 16 bits, as the writer's does.
    sum = static_cast<uint16_t>(sum - h[28] - h[29]);
    if (sum != Get16(h + 28) || h[34] == 0) {
        Box(PrjFileIllegalFile);
        file.Reported = true;
        return false;
    }
    // The project shows the same version whatever the file has; the file's own version is kept in
    // VersionRead and steers the later reading.
    MyTree.PrjHeader.Version = "5.00";
    VersionRead = static_cast<uint16_t>(h[22] | (h[23] << 8));
    // For now this is the number of records in the file. ReadProjectRecords uses it as its loop
    // limit and then replaces it with the number of keys and scripts.
    MyTree.PrjHeader.KeyCount = static_cast<uint16_t>(Get16(h + 32));
    MyTree.PrjHeader.HeaderWord = sum;
    MyTree.PrjHeader.DeviceAddress = h[34];
    MyTree.PrjHeader.ProjectName =
        TruncateGbk(ItemText(h + 36, ProjectNameBytes), ProjectNameBytes);
    return true;
}

bool PrjData::ReadProjectHeader(ProjectFile& file) {
    return CheckProjectHeader(file, false);
}

// Expects the key's name in EditText and the record's head already read. It takes the next slot
// and moves slotIndex on; a failure can leave the slot partly filled, and ReadProjectFile then
// resets the project.
bool PrjData::ReadKeyRecord(ProjectFile& file, const uint8_t* head, int& slotIndex) {
    if (slotIndex >= SlotCount - 1)
        return false;
    SlotEntry& slot = MyTree.Slots[slotIndex++];
    slot.SlotState = StateUsed;
    slot.IsScript = 0;
    slot.Key = std::make_unique<BtnDef>();
    BtnDef& key = *slot.Key;
    ClearKeyCodes(key);
    key.KeySetting = 1;
    key.RowCount = 2;
    key.DeviceRowCount = 2;
    key.NameCounter = 1;
    key.KeyId = static_cast<uint16_t>(Get16(head + 2));
    // Must be copied before the entries are read, because each of their names and codes goes
    // through EditText too.
    key.Name = EditText;
    InitHeadRows(key);
    const int count = head[8];
    int n = 2;
    for (int p = 0; p < count; ++p) {
        // Name, channel and kept codes are read into row p, while n is the next row to put in use.
        // When the first two entries are the ones for rows 0 and 1, p and n are both 2 at the
        // third entry and stay in step.
        CodeDef& row = key.CodeRows[p];
        if (!ReadNameItem(file))
            return false;
        row.Name = EditText;
        uint8_t entry[19];
        if (!ReadFileBytes(file, entry, sizeof entry))
            return false;
        row.Channel = entry[3];
        for (int item = 0; item < entry[4]; ++item) {
            uint8_t itemHead[16];
            if (!ReadCodeItem(file, itemHead))
                return false;
            switch (itemHead[2]) {
            case 1:
                row.Content = EditText;
                break;
            case 2:
                row.KeptSerial = EditText;
                break;
            case 8:
                row.KeptIr = ExpandIrHexText(EditText);
                break;
            case 11:
                row.KeptRelay = EditText;
                break;
            // An unknown item kind is passed over. Its bytes have been consumed already, so the
            // next item is still read from the right place.
            default:
                break;
            }
        }
        const uint8_t kind = entry[2];
        if (kind == 1 || kind == 2 || kind == 8 || kind == 11) {
            // Rows past the table, or more than 255 in use, make the file illegal.
            if (n > 255 || key.RowCount >= 255)
                return false;
            CodeDef& target = key.CodeRows[n];
            target.RowState = StateUsed;
            target.RowKind = kind == 1   ? KindDelay
                             : kind == 2 ? KindSerialCode
                             : kind == 8 ? KindIrCode
                                         : KindRelay;
            // The displayed content is taken from the kept code that belongs to the row's kind. A
            // delay has its content from item kind 1 already.
            if (kind == 2)
                target.Content = row.KeptSerial;
            else if (kind == 8)
                target.Content = row.KeptIr;
            else if (kind == 11)
                target.Content = row.KeptRelay;
            ++key.RowCount;
            ++key.DeviceRowCount;
            ++n;
        } else if (kind == 3 || kind == 9) {
            key.CodeRows[1].RowKind = kind == 3 ? KindSerialRepeat : KindIrRepeat;
            key.CodeRows[1].Content = kind == 3 ? row.KeptSerial : row.KeptIr;
        } else if (kind == 4 || kind == 10) {
            key.CodeRows[0].RowKind = kind == 4 ? KindSerialPress : KindIrPress;
            key.CodeRows[0].Content = kind == 4 ? row.KeptSerial : row.KeptIr;
        }
        // Done last, because the channel is normalised for the row kind that was set just above.
        row.Channel = MyDeviceData.NormaliseChannel(row.RowKind, row.Channel);
    }
    return true;
}

// Reads as many records as the header gives and sorts them by the first byte of the head: 0
// settings or key, 1 memory image, 2 variable, 3 script. Keys and scripts share slotIndex and so
// fill the slots in file order. False without a message leaves the report to ReadProjectFile.
bool PrjData::ReadProjectRecords(ProjectFile& file) {
    const int records = MyTree.PrjHeader.KeyCount;
    int slotIndex = 0;
    int keys = 0;
    for (int r = 0; r < records; ++r) {
        if (!ReadNameItem(file))
            return false;
        uint8_t head[32];
        if (!ReadFileBytes(file, head, sizeof head))
            return false;
        switch (head[0]) {
        case 0:
            // Settings and keys share record kind 0; an id of 0 marks the settings.
            if (Get16(head + 2) == 0) {
                const int count = head[8];
                // Version 0x3000 keeps the device's settings only.
                if (count == 0 || (VersionRead == 0x3000 && count != 1))
                    return false;
                for (int item = 0; item < count; ++item) {
                    uint8_t entry[39];
                    if (!ReadFileBytes(file, entry, sizeof entry) || entry[2] != 0)
                        return false;
                    const uint8_t* body = entry + 19;
                    if (item == 0) {
                        MyTree.DeviceSerial[0] = body[0] & 0x0F;
                        MyTree.DeviceSerial[1] = body[1];
                        MyTree.DeviceInterface = body[2];
                        MyTree.CodeMode = body[3];
                    } else if (item <= 2) {
                        MyTree.Ports[item - 1][0] = body[0] & 0x0F;
                        MyTree.Ports[item - 1][1] = body[1];
                        MyTree.PortInterfaces[item - 1] = body[2];
                    }
                }
            } else {
                const bool read = VersionRead == 0x3000 ? ReadKeyRecordV30(file, head, slotIndex)
                                                        : ReadKeyRecord(file, head, slotIndex);
                if (!read)
                    return false;
                ++keys;
            }
            break;
        case 1: {
            const unsigned size = Get16(head + 4);
            // The length includes the 32-byte head. A smaller value would wrap in the subtraction
            // below and ask for an enormous buffer.
            if (size < 32)
                return false;
            std::vector<uint8_t> data(size - 32);
            if (!ReadFileBytes(file, data.data(), data.size()))
                return false;
            // A longer record is cut to the size of the image, and a shorter one leaves the rest
            // of the image as it was.
            std::copy_n(data.begin(), std::min<size_t>(data.size(), MemoryImageSize),
                        MyTree.MemoryImage);
            break;
        }
        case 2: {
            const unsigned index = Get16(head + 6);
            // The last slot stays free.
            if (index < VariableSlotCount - 1) {
                VariableSlot& v = MyTree.Variables[index];
                v.VariableState = StateUsed;
                v.Variable = std::make_unique<SingleVariable>();
                v.Variable->InitialValue = static_cast<int32_t>(Get32(head + 8));
                v.Variable->Name = EditText;
            }
            break;
        }
        case 3: {
            uint8_t item[19];
            if (head[10] != 1 || !ReadFileBytes(file, item, sizeof item) || item[2] != 5 ||
                slotIndex >= SlotCount - 1)
                return false;
            SlotEntry& slot = MyTree.Slots[slotIndex++];
            slot.SlotState = StateUsed;
            slot.IsScript = 1;
            slot.Script = std::make_unique<ScriptButton>();
            ScriptButton& script = *slot.Script;
            // The script's name has to be taken now: reading the source below overwrites EditText.
            script.Name = EditText;
            script.StartId = static_cast<uint16_t>(Get16(head + 2));
            script.EndId = static_cast<uint16_t>(Get16(head + 6));
            script.MaxRunTime = static_cast<uint16_t>(Get16(head + 8));
            if (!(VersionRead == 0x3000 ? ReadShortText(file, 2) : ReadNameItem(file)))
                return false;
            script.Source = EditText;
            // Scripts count as keys in KeyCount, so a project with scripts alone still enables the
            // Compile command.
            ++keys;
            break;
        }
        default:
            return false;
        }
    }
    MyTree.PrjHeader.KeyCount = static_cast<uint16_t>(keys);
    return true;
}

// Asks for permission, reads, and registers the file as opened only after it was read completely.
// A refused file is therefore not registered.
bool PrjData::LoadProjectFile(const AnsiString& name) {
    // Another running instance with the project open is named first.
    if (!vcl::Recovery::Instance().MayOpen(name))
        return false;
    if (!ReadProjectFile(name))
        return false;
    vcl::Recovery::Instance().Opened("project", name);
    return true;
}

bool PrjData::RestoreProjectCopy(const AnsiString& copy, const AnsiString& original) {
    if (!ReadProjectFile(copy))
        return false;
    // ReadProjectFile has just set the copy's name and cleared Modified. Both are replaced so that
    // a save goes to the original and the restored project counts as unsaved.
    MyTree.WriteFileName = original;
    MyTree.Modified = 1;
    if (MainForm != nullptr)
        MainForm->SetCaption(original.IsEmpty()
                                 ? AnsiString(PrjFileMainCaption)
                                 : AnsiString(PrjFileMainCaption) + "    - " + original);
    return true;
}

// Resets the project, loads the file into memory and picks the reader by magic and version. On
// failure it resets again and restores the memory image; on success it rebuilds the tree, clears
// Modified and the code history, and updates the commands.
bool PrjData::ReadProjectFile(const AnsiString& name) {
    ResetProject(MyTree);
    // The views show the reset project behind any refusal of the file.
    BuildProjectTree(MyTree);
    MyTree.WriteFileName = name;
    // The reset keeps the memory image; a refused file must not change it.
    const std::vector<uint8_t> memory(MyTree.MemoryImage, MyTree.MemoryImage + MemoryImageSize);
    ProjectFile file;
    std::ifstream in(vcl::NativePath(name), std::ios::binary);
    if (!in) {
        Box(ReadError);
        ResetProject(MyTree);
        BuildProjectTree(MyTree);
        return false;
    }
    ReadToEnd(in, file.Data);
    bool ok;
    // A file shorter than the magic is not compared. It goes to ReadProjectHeader, whose 256-byte
    // read fails and reports it.
    if (file.Data.size() >= 22 && std::memcmp(file.Data.data(), ProjectFileMagic, 22) != 0) {
        ok = ReadOldProjectFile(file);
    } else {
        ok = ReadProjectHeader(file);
        if (ok)
            ok = VersionRead == 0x3000 ? ReadProjectRecordsV30(file) : ReadProjectRecords(file);
    }
    // A structural stop is an illegal file too.
    if (!ok && !file.Reported)
        Box(PrjFileIllegalFile);
    if (!ok) {
        // Nothing half-read is kept.
        ResetProject(MyTree);
        // The memory record comes early in a file, so the image may already be overwritten when a
        // later record is refused.
        std::copy(memory.begin(), memory.end(), MyTree.MemoryImage);
        BuildProjectTree(MyTree);
        if (MainForm != nullptr)
            MainForm->Compile->SetEnabled(false);
        return false;
    }
    if (MainForm != nullptr)
        MainForm->SetCaption(AnsiString(PrjFileMainCaption) + "    - " + name);
    BuildProjectTree(MyTree);
    MyTree.Modified = 0;
    HistoryCount = 0;
    for (AnsiString& text : CodeHistory)
        text = "";
    UpdateKeyAddCommand();
    if (MainForm != nullptr) {
        // With no key or script in the project there is nothing to compile, so the command stays
        // off.
        MainForm->Compile->SetEnabled(MyTree.PrjHeader.KeyCount != 0);
        MainForm->SelectNode(0);
    }
    return true;
}
