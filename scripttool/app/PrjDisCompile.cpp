// Reading a download body (*.PDC body file) back into a project.
#include "PrjData.h"

#include "CodeText.h"
#include "DeviceData.h"
#include "FileBytes.h"
#include "Gbk.h"
#include "PrjFile.h"
#include "Unit1.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
const char* const PrjDisCompileWarning = "系统警告";
const char* const PrjDisCompileReadError = "文件读操作错误，请检查文件的正确性";
const char* const MainCaption = "Q517_Pro Farnquister V5.1.3";

// Bytes 0 to 34 carry the fields CheckBodyFile decodes. The rest of the 256 bytes are not
// interpreted, but they do count towards the checksum.
constexpr size_t PrjDisCompileBodyHeaderSize = 256;
// A record header holds its id at byte 2, its total length at byte 4 and its item count at byte 8.
constexpr size_t RecordHeaderSize = 32;
// An item header holds its size at byte 0 and its kind at byte 2. The value or code bytes follow
// it.
constexpr size_t ItemHeaderSize = 19;
constexpr unsigned MaxItemSize = 276;
// Rows 0-255 of a key (at most 255 in use) and slots 0-3998 take what is read.
constexpr int LastRow = 255;
constexpr int SlotLimit = SlotCount - 1;

// The body stores its numbers high byte first, so the bytes 0x14 0x02 give 0x1402. The project
// file keeps the low byte first, so the two sets of helpers must not be mixed.
unsigned GetBig16(const uint8_t* p) {
    return (p[0] << 8) | p[1];
}

uint32_t GetBig32(const uint8_t* p) {
    return (static_cast<uint32_t>(GetBig16(p)) << 16) | GetBig16(p + 2);
}

// The error_code overload does not throw on a file system error. A name that cannot be examined
// counts as not existing, and the user is asked again.
bool PrjDisCompileExists(const AnsiString& name) {
    std::error_code ec;
    return std::filesystem::exists(vcl::NativePath(name), ec);
}

// The label number of a key's rows: grows, and starts again after 998.
int NextLabel(BtnDef& key) {
    const int number = key.NameCounter;
    // The number 999 is followed by 0, so a label fits the three digits its callers pad to.
    key.NameCounter = static_cast<uint16_t>(key.NameCounter > 998 ? 0 : key.NameCounter + 1);
    return number;
}
} // namespace

// Each byte becomes two capital digits and a space, the last one included: the bytes 0x0A 0xFF
// give "0A FF ". No bytes give an empty text.
AnsiString BytesToHexText(const uint8_t* bytes, int count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(static_cast<size_t>(count) * 3);
    for (int i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
        text += ' ';
    }
    return AnsiString(std::move(text));
}

bool PrjData::CheckBodyFile(ProjectFile& file) {
    uint8_t h[PrjDisCompileBodyHeaderSize];
    // The first 35 bytes are read alone so that a short foreign file that has them is refused for
    // its magic, not for a failed read of the whole header.
    if (!ReadFileBytes(file, h, 35))
        return false;
    if (std::memcmp(h, ProjectFileMagic, 22) != 0) {
        CompileStatus = CompileIllegalFile;
        return ReportFileStatus(file, "");
    }
    BodyFormat = static_cast<uint16_t>(GetBig16(h + 22));
    BodyEndMark = GetBig32(h + 24);
    BodyChecksum = GetBig32(h + 28);
    BodyRecords = static_cast<uint16_t>(GetBig16(h + 32));
    BodyDeviceAddress = h[34];
    uint32_t sum = 0;
    for (int i = 0; i < 35; ++i)
        if (i < 28 || i > 31)
            sum += h[i];
    if (!ReadFileBytes(file, h + 35, PrjDisCompileBodyHeaderSize - 35))
        return false;
    for (size_t i = 35; i < PrjDisCompileBodyHeaderSize; ++i)
        sum += h[i];
    // BodyEndMark counts from the start of the file. A smaller value would make the unsigned
    // subtraction below wrap to a huge length.
    if (BodyEndMark < PrjDisCompileBodyHeaderSize) {
        CompileStatus = CompileIllegalFile;
        return ReportFileStatus(file, "");
    }
    uint8_t piece[256];
    for (uint32_t left = BodyEndMark - PrjDisCompileBodyHeaderSize; left > 0;) {
        const uint32_t n = std::min<uint32_t>(left, sizeof piece);
        if (!ReadFileBytes(file, piece, n))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            sum += piece[i];
        left -= n;
    }
    if (sum != BodyChecksum) {
        CompileStatus = CompileIllegalFile;
        return ReportFileStatus(file, "");
    }
    file.Position = PrjDisCompileBodyHeaderSize;
    return true;
}

void PrjData::SetProjectFromBodyHeader() {
    PrjHeaderRecord& header = MyTree.PrjHeader;
    header.ProjectName = "反编译工程";
    // The low byte is the part before the point and the high byte the part after it: 0x1402 has
    // the bytes 2 and 20 and gives "2.20".
    header.Version = PadNumber(BodyFormat & 0xFF, 1) + "." + PadNumber(BodyFormat >> 8, 2);
    // A provisional count that leaves one record out for the settings, with a guard so that 0
    // records do not wrap to 65535. ReadBodyRecords replaces it with the number of keys it really
    // read.
    header.KeyCount = static_cast<uint16_t>(BodyRecords > 0 ? BodyRecords - 1 : 0);
    header.DeviceAddress = BodyDeviceAddress;
    header.HeaderWord = static_cast<uint16_t>(BodyChecksum);
}

// Fills the given row with a delay text and counts it in the key. The caller must have checked
// that the row is inside the table. A negative time becomes 0.
void PrjData::InsertDelayRow(BtnDef& key, int milliseconds, int row) {
    if (milliseconds < 0)
        milliseconds = 0;
    int minutes = milliseconds / 60000;
    if (minutes > 9)
        minutes = 0;
    const int seconds = (milliseconds % 60000) / 1000;
    // Milliseconds are cut down to whole tens. A delay of 61257 ms becomes 1 minute, 1 second and
    // 250 ms.
    const int ms = (milliseconds % 1000) / 10 * 10;
    CodeDef& r = key.CodeRows[row];
    r.RowState = StateUsed;
    r.RowKind = KindDelay;
    r.Channel = 0;
    r.Name = "延时" + PadNumber(NextLabel(key), 3);
    r.Content = MakeDelayText(minutes, seconds, ms);
    ++key.RowCount;
    ++key.DeviceRowCount;
}

// The records after the header: the settings and the keys.
bool PrjData::ReadBodyRecords(ProjectFile& file) {
    auto illegal = [&] {
        CompileStatus = CompileIllegalFile;
        return ReportFileStatus(file, "");
    };
    // In these formats a delay value is a running total within the key. In the others each value
    // stands by itself.
    const bool runningDelays = BodyFormat == 0x0002 || BodyFormat == 0x1402 || BodyFormat == 0x5000;
    size_t start = PrjDisCompileBodyHeaderSize;
    int slotIndex = 0;
    int keys = 0;
    for (int r = 0; r < BodyRecords; ++r) {
        // Each record starts where the length of the one before says it ends, so bytes left over
        // after its last item are skipped.
        file.Position = start;
        uint8_t head[RecordHeaderSize];
        if (!ReadFileBytes(file, head, sizeof head))
            return false;
        const uint16_t id = static_cast<uint16_t>(GetBig16(head + 2));
        const uint32_t length = GetBig32(head + 4);
        const int items = head[8];
        // The header was just read at start, so the subtraction cannot wrap. A length below the
        // header size would move start back into this record or leave it unchanged.
        if (length < RecordHeaderSize || length > file.Data.size() - start)
            return illegal();
        const size_t end = start + length;
        start = end;
        // Id 0 marks the settings record, which must hold a single item with two value bytes. It
        // takes no slot and is not counted as a key.
        if (id == 0) {
            uint8_t item[ItemHeaderSize + 2];
            if (items != 1)
                return illegal();
            if (!ReadFileBytes(file, item, sizeof item))
                return false;
            if (GetBig16(item) != 5 || item[ItemHeaderSize + 1] > 9 || file.Position > end)
                return illegal();
            const uint8_t settings = item[ItemHeaderSize];
            static const uint8_t parity[4] = {0, 0, 1, 2};
            MyTree.CodeMode = (settings & 0x20) ? 1 : 0;
            MyTree.DeviceInterface = (settings & 0x10) ? 0 : 1;
            // The two low bits go through the table, where 0 and 1 both give 0. For settings 0x2E,
            // CodeMode is 1, DeviceInterface is 1, and DeviceSerial[0] is 0x0C | 1 = 0x0D.
            MyTree.DeviceSerial[0] = static_cast<uint8_t>((settings & 0x0C) | parity[settings & 3]);
            MyTree.DeviceSerial[1] = item[ItemHeaderSize + 1];
            continue;
        }
        if (slotIndex >= SlotLimit)
            return illegal();
        SlotEntry& slot = MyTree.Slots[slotIndex++];
        slot.SlotState = StateUsed;
        slot.IsScript = 0;
        slot.Key = std::make_unique<BtnDef>();
        BtnDef& key = *slot.Key;
        key.KeyId = id;
        key.KeySetting = 1;
        key.RowCount = 2;
        key.DeviceRowCount = 2;
        key.NameCounter = 1;
        key.Name = "按键" + PadNumber(MyTree.SlotNameCounter, 3);
        MyTree.SlotNameCounter = static_cast<uint16_t>(
            MyTree.SlotNameCounter + 1 >= 4000 ? 1 : MyTree.SlotNameCounter + 1);
        InitCodeRows(key);
        ++keys;
        // Rows 0 and 1 are reserved for the items of kind 4 and 3, so delays and ordinary codes
        // are appended from row 2.
        int next = 2;
        bool pending = false;
        int pendingMs = 0;
        int previous = 0;
        // Writes the collected delay as one row, if there is one. Delay items in a row are thereby
        // merged, and false means that the key has no row left.
        auto flushDelay = [&]() {
            if (!pending)
                return true;
            if (next > LastRow || key.RowCount >= LastRow)
                return false;
            InsertDelayRow(key, pendingMs, next++);
            pending = false;
            pendingMs = 0;
            return true;
        };
        for (int i = 0; i < items; ++i) {
            uint8_t item[ItemHeaderSize];
            if (!ReadFileBytes(file, item, sizeof item))
                return false;
            const unsigned size = GetBig16(item);
            const uint8_t kind = item[2];
            if (size > MaxItemSize || kind < 1 || kind > 4)
                return illegal();
            if (kind == 1) {
                uint8_t value[2];
                if (!ReadFileBytes(file, value, sizeof value))
                    return false;
                if (file.Position > end)
                    return illegal();
                const int units = static_cast<int>(GetBig16(value));
                // One unit is 20 ms. With running totals, the values 10 and 25 give 200 ms and
                // then (25 - 10) * 20 = 300 ms. The total in previous lives on across codes and
                // starts at 0 for each key.
                pendingMs += runningDelays ? (units - previous) * 20 : units * 20;
                previous = units;
                pending = true;
                continue;
            }
            uint8_t n = 0;
            uint8_t code[255];
            if (!ReadFileBytes(file, &n, 1))
                return false;
            // The item size must cover the count byte and the n code bytes. As n is one byte, at
            // most 255 bytes go into code, which is its full size.
            if (1u + n > size)
                return illegal();
            if (!ReadFileBytes(file, code, n))
                return false;
            // The waiting delay is written before the code, which keeps the order of the items in
            // the rows.
            if (file.Position > end || !flushDelay())
                return illegal();
            const AnsiString text = BytesToHexText(code, n);
            if (kind == 2) {
                if (next > LastRow || key.RowCount >= LastRow)
                    return illegal();
                CodeDef& row = key.CodeRows[next++];
                row.RowState = StateUsed;
                row.RowKind = KindSerialCode;
                row.Channel = 0;
                row.Name = "代码" + PadNumber(NextLabel(key), 3);
                row.Content = text;
                KeepRowCode(row);
                ++key.RowCount;
                ++key.DeviceRowCount;
            } else {
                // Kind 4 fills row 0 and kind 3 row 1. Both rows are already in the starting
                // RowCount of 2, so no counter moves, and a repeated item replaces the earlier
                // text.
                CodeDef& row = key.CodeRows[kind == 4 ? 0 : 1];
                row.Content = text;
                KeepRowCode(row);
            }
        }
        // A delay after the last code has no later item to trigger its row, so it is written here.
        if (!flushDelay())
            return illegal();
    }
    MyTree.PrjHeader.KeyCount = static_cast<uint16_t>(keys);
    return true;
}

// Reads the whole file into memory, checks header and checksum, and only then fills the project
// from the header and the records. On any failure the project is reset and the tree rebuilt; on
// success the code history is emptied and the commands are updated.
bool PrjData::LoadBodyFile(const AnsiString& name) {
    ResetProject(MyTree);
    ProjectFile file;
    std::ifstream in(vcl::NativePath(name), std::ios::binary);
    bool ok = static_cast<bool>(in);
    if (!ok) {
        Application->MessageBox(PrjDisCompileReadError, PrjDisCompileWarning, MB_OK);
    } else {
        filebytes::ReadToEnd(in, file.Data);
        ok = CheckBodyFile(file);
        if (ok) {
            SetProjectFromBodyHeader();
            ok = ReadBodyRecords(file);
        }
    }
    if (!ok) {
        // Nothing half-read is kept.
        ResetProject(MyTree);
        BuildProjectTree(MyTree);
        if (MainForm != nullptr)
            MainForm->Compile->SetEnabled(false);
        return false;
    }
    if (MainForm != nullptr)
        MainForm->SetCaption(AnsiString(MainCaption) + "    - " + name);
    BuildProjectTree(MyTree);
    if (MyTree.PrjHeader.KeyCount == 0)
        MyTree.Modified = 0;
    HistoryCount = 0;
    for (int i = 0; i < 100; ++i)
        CodeHistory[i] = "";
    UpdateKeyAddCommand();
    if (MainForm != nullptr) {
        MainForm->Compile->SetEnabled(MyTree.PrjHeader.KeyCount != 0);
        MainForm->SelectNode(0);
    }
    return true;
}

bool PrjData::discompile_project() {
    CloseProject();
    // Either condition ends the command before the dialog is touched; MainForm is used without a
    // further test below.
    if (NewCancelled || MainForm == nullptr)
        return false;
    TOpenDialog* dialog = MainForm->OpenFile;
    // The project was just reset: no name of an earlier file is offered.
    dialog->SetFileName("");
    dialog->SetFilter("工程文件 (*.PDC)|*.PDC");
    auto ask = [&]() {
        if (!dialog->Execute() || dialog->FileName().IsEmpty())
            return false;
        // The extension is forced to PDC whatever was typed, so the existence test and the load
        // both work on the changed name.
        dialog->SetFileName(ChangeFileExtension(dialog->FileName(), "PDC"));
        return true;
    };
    if (!ask())
        return false;
    // Asks until a chosen file exists. Any answer but Yes, or a cancelled dialog, leaves without
    // loading.
    while (!PrjDisCompileExists(dialog->FileName())) {
        if (Application->MessageBox("文件不存在，重新选择吗 ?", PrjDisCompileWarning,
                                    MB_YESNOCANCEL) != IDYES ||
            !ask())
            return false;
    }
    return LoadBodyFile(dialog->FileName());
}
