// The macro file (*.PRT): the writer of version 5 and the reader of versions
// 2 to 5 and of files without a header.
#include "PrjMacro.h"

#include "FileBytes.h"
#include "AtomicFile.h"
#include "Gbk.h"
#include "IrHexText.h"
#include "PrjData.h"
#include "Unit1.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

// Each magic is exactly MagicLength (22) characters, the trailing blanks of this one included.
// They are copied and compared without a zero byte, so a changed text must keep that length.
const char* const MacroMagicV5 = "FQ Macro oGren V5.0   ";
const char* const MacroMagicV4 = "Farnquister MacrooGren";
const char* const MacroMagicOld = "Farnquister MacroTolva";

namespace {
using namespace filebytes;

const char* const PrjMacroFileIllegalFile = "非法的宏文件";
constexpr int MagicLength = 22;
// Longest text a record's 16-bit length (text and its zero byte) holds.
constexpr size_t MaxRecordText = 65534;

void Append(std::vector<uint8_t>& out, const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + count);
}

// Writes a 16-bit length that counts the closing zero byte, then the text and that byte: "AB"
// gives length 3 and five bytes in all. The longest text, 65534 bytes, gives 65535, the most 16
// bits hold.
bool AppendText(std::vector<uint8_t>& out, const AnsiString& text) {
    if (static_cast<size_t>(text.Length()) > MaxRecordText)
        return false;
    uint8_t length[2];
    Put16(length, static_cast<unsigned>(text.Length() + 1));
    Append(out, length, 2);
    Append(out, text.c_str(), static_cast<size_t>(text.Length()) + 1);
    return true;
}

// Versions 2 and 3 share one magic, so only the version number tells their records apart.
const char* MagicOf(uint16_t version) {
    switch (version) {
    case 5:
        return MacroMagicV5;
    case 4:
        return MacroMagicV4;
    case 2:
    case 3:
        return MacroMagicOld;
    default:
        return nullptr;
    }
}

// A read position over the whole file.
struct Cursor {
    const std::vector<uint8_t>& Data;
    size_t Position;
    // Position never passes the end, as Take checks first, so this subtraction cannot wrap.
    size_t Left() const { return Data.size() - Position; }
    // Returns null and does not move when fewer than count bytes are left. In a file that is not
    // empty, Take(0) gives a non-null pointer even at the end, which lets a record without an icon
    // pass as whole.
    const uint8_t* Take(size_t count) {
        if (Left() < count)
            return nullptr;
        const uint8_t* p = Data.data() + Position;
        Position += count;
        return p;
    }
};

// Stops at the first zero byte or after length bytes, so a text without its closing zero does not
// run into the next field.
AnsiString CText(const uint8_t* p, size_t length) {
    size_t n = 0;
    while (n < length && p[n] != 0)
        ++n;
    return AnsiString(std::string(reinterpret_cast<const char*>(p), n));
}
} // namespace

// Reserves the header, appends one record per key in use, then fills in the header, since size,
// record count and checksum are known only at the end. When a text is too long it returns false
// with file partly built and checksum untouched.
bool PrjMacro::BuildMacroImage(const MacroKeys& keys, const AnsiString& projectName,
                               std::vector<uint8_t>& file, uint32_t& checksum) {
    file.assign(MacroHeaderSize, 0xFF);
    uint16_t records = 0;
    for (int i = 0; i < MacroKeyLimit && keys[i].State != MacroFree; ++i) {
        const MacroDef& key = keys[i];
        if (key.State != MacroUsed)
            continue;
        file.insert(file.end(), 16, 0xFF);
        file.push_back(key.Type);
        if (!AppendText(file, key.Name) || !AppendText(file, key.Code))
            return false;
        uint8_t length[4];
        Put32(length, static_cast<uint32_t>(key.IconData.size()));
        Append(file, length, 4);
        Append(file, key.IconData.data(), key.IconData.size());
        ++records;
    }
    // Taken only after the last append, because growing the vector can move its bytes.
    uint8_t* h = file.data();
    std::memcpy(h, MacroMagicV5, MagicLength);
    Put16(h + 22, 5);
    Put32(h + 24, static_cast<uint32_t>(file.size()));
    // The checksum field is zero while the bytes are summed; the reader leaves out bytes 28 to 31
    // for the same result.
    Put32(h + 28, 0);
    Put16(h + 32, records);
    Put16(h + 34, 0);
    // Clears bytes 36 to 66. A name of the full 31 bytes has no zero after it, but byte 67 is
    // still 0xFF, where the reader stops too.
    std::memset(h + 36, 0, MacroNameBytes);
    const AnsiString name = TruncateGbk(projectName, MacroNameBytes);
    std::memcpy(h + 36, name.c_str(), static_cast<size_t>(name.Length()));
    checksum = 0;
    for (uint8_t b : file)
        checksum += b;
    Put32(h + 28, checksum);
    return true;
}

bool PrjMacro::BuildMacroFile(std::vector<uint8_t>& file) {
    if (!BuildMacroImage(Keys, ProjectName, file, RunningChecksum))
        return false;
    ByteCounter = static_cast<uint32_t>(file.size());
    // The 36 bytes kept in the slot are the header up to the project name, checksum and record
    // count included.
    if (CurrentProject < MacroSlotCount)
        std::memcpy(Slots[CurrentProject].HeaderImage, file.data(), MacroHeaderImageSize);
    return true;
}

bool PrjMacro::WriteMacroFile(const AnsiString& fileName) {
    if (fileName.IsEmpty())
        return false;
    std::vector<uint8_t> file;
    // Starts as a failure, so a working set that cannot be turned into bytes reaches the same
    // error box as a failed write.
    vcl::FileWriteStatus written{vcl::FileWriteResult::WriteFailed, 0};
    if (BuildMacroFile(file))
        written = vcl::WriteFileReplacing(vcl::NativePath(fileName), file.data(), file.size());
    if (written != vcl::FileWriteResult::Ok) {
        Box(vcl::FileWriteErrorText(fileName, written.Error).c_str());
        return false;
    }
    return true;
}

// Asks for another file until one exists or the user gives up. The file picked replaces FileName.
bool PrjMacro::ReadMacroFile() {
    if (FileName.IsEmpty())
        return false;
    for (;;) {
        std::error_code ec;
        if (std::filesystem::exists(vcl::NativePath(FileName), ec))
            break;
        if (Application->MessageBox("文件不存在，重新选择吗 ?", Warning, MB_YESNO) != IDYES)
            return false;
        if (MainForm == nullptr || !MainForm->OpenFile->Execute())
            return false;
        FileName = MainForm->OpenFile->FileName();
    }
    std::ifstream in(vcl::NativePath(FileName), std::ios::binary);
    if (!in) {
        Box(ReadError);
        return false;
    }
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (in.bad()) {
        Box(ReadError);
        return false;
    }
    return ReadMacroBytes(file);
}

// Files shorter than a header are refused before the version at byte 22 is read. With a matching
// magic, the checksum must agree and records start at byte 256; otherwise ProjectName is kept and
// records start at byte 0.
bool PrjMacro::ReadMacroBytes(const std::vector<uint8_t>& file) {
    if (file.size() < MacroHeaderSize)
        return false;
    VersionRead = static_cast<uint16_t>(Get16(file.data() + 22));
    const char* magic = MagicOf(VersionRead);
    Cursor at{file, 0};
    if (magic != nullptr && std::memcmp(file.data(), magic, MagicLength) == 0) {
        uint32_t sum = 0;
        for (size_t i = 0; i < file.size(); ++i)
            if (i < 28 || i > 31)
                sum += file[i];
        if (sum != Get32(file.data() + 28)) {
            Box(PrjMacroFileIllegalFile);
            return false;
        }
        size_t n = 0;
        while (n < 32 && file[36 + n] != 0 && file[36 + n] != 0xFF)
            ++n;
        ProjectName = AnsiString(std::string(reinterpret_cast<const char*>(&file[36]), n));
        at.Position = MacroHeaderSize;
    }
    // Keys are read into a fresh set and taken only when the whole file is good.
    MacroKeys keys;
    uint16_t count = 0;
    for (int i = 0; i < MacroKeyLimit; ++i) {
        // Version 2 records and those of files without a header carry no type byte and count as
        // control codes.
        uint8_t type = MacroControlCode;
        if (VersionRead == 4 || VersionRead == 5) {
            if (at.Take(16) == nullptr)
                break;
        }
        if (VersionRead >= 3 && VersionRead <= 5) {
            const uint8_t* t = at.Take(1);
            if (t == nullptr)
                break;
            type = *t;
        }
        // Running out of bytes up to this point is the normal end of the list. After 256 keys the
        // loop ends and further records are ignored.
        const uint8_t* l1 = at.Take(2);
        if (l1 == nullptr)
            break;
        // From here on the record must be whole.
        const uint8_t* name = at.Take(Get16(l1));
        // Each step runs only if the one before succeeded, so the single test of icon below covers
        // the whole record.
        const uint8_t* l2 = name != nullptr ? at.Take(2) : nullptr;
        const uint8_t* code = l2 != nullptr ? at.Take(Get16(l2)) : nullptr;
        const uint8_t* n = code != nullptr ? at.Take(4) : nullptr;
        const uint8_t* icon = n != nullptr ? at.Take(Get32(n)) : nullptr;
        if (icon == nullptr) {
            Box(PrjMacroFileIllegalFile);
            return false;
        }
        MacroDef& key = keys[i];
        key.State = MacroUsed;
        key.Type = type;
        key.Name = CText(name, Get16(l1));
        AnsiString text = CText(code, Get16(l2));
        if (type == MacroIrCode) {
            text = ExpandIrHexText(text);
        } else {
            // CheckCodeText works on MyPrjData.EditText, so reading a file overwrites that text. A
            // code that fails the check is emptied, but its key stays.
            MyPrjData.EditText = WithoutLineBreaks(text);
            if (!MyPrjData.CheckCodeText())
                text = "";
        }
        key.Code = text;
        const uint32_t iconLength = Get32(n);
        if (iconLength != 0) {
            key.IconData.assign(icon, icon + iconLength);
            key.Icon = MakeIcon(key.IconData);
            if (key.Icon) {
                key.IconWidth = static_cast<uint16_t>(GetSystemMetrics(SM_CXICON));
                key.IconHeight = static_cast<uint16_t>(GetSystemMetrics(SM_CYICON));
            } else {
                // Image bytes that do not decode are dropped, so the key has no icon and a later
                // save writes icon length 0 for it.
                key.IconData.clear();
            }
        }
        ++count;
    }
    Keys = std::move(keys);
    KeyCount = count;
    return true;
}

// Tries the system icon size first, then the image's own size. The deleter destroys the handle
// when the last key sharing it lets go, so callers must not destroy it themselves.
MacroIcon PrjMacro::MakeIcon(const std::vector<uint8_t>& bytes) {
    if (bytes.empty())
        return MacroIcon();
    const DWORD size = static_cast<DWORD>(bytes.size());
    HICON icon =
        CreateIconFromResourceEx(bytes.data(), size, TRUE, 0x30000, GetSystemMetrics(SM_CXICON),
                                 GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR);
    if (icon == nullptr)
        icon = CreateIconFromResourceEx(bytes.data(), size, TRUE, 0x30000, 0, 0, LR_DEFAULTCOLOR);
    if (icon == nullptr)
        return MacroIcon();
    return MacroIcon(icon, [](HICON h) { DestroyIcon(h); });
}
