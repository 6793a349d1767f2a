// Saving a code list to a macro code file and loading one to append to a list.
#include "MacroCodeFile.h"

#include "AtomicFile.h"
#include "Baseset.h"
#include "Gbk.h"
#include "MainForm.h"
#include "SysUtils.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

const char* const kWarningCaption = "系统警告";
const char* const kFilter = "Macro code file (*.MCF)|*.MCF";
// Rows of this kind are skipped by the count, the size check and the writer alike. The three must
// agree, or the row count in the head would not match the rows behind it.
constexpr uint8_t kLinkRow = 4;

// Writes the low byte first whatever the machine's byte order, so 200 becomes the bytes C8 00. It
// overwrites and does not grow out, so both bytes must exist already.
void PutU16(std::string& out, size_t at, uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}
void PutU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
constexpr int kMaxText = 0xFFFF;
// Puts the length ahead of the bytes and no terminator behind them: "AB" becomes the four bytes 02
// 00 41 42.
void AppendText(std::string& out, const AnsiString& text) {
    // Lengths are stored in 16 bits; longer texts are refused before.
    const uint16_t n = static_cast<uint16_t>(text.Length());
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    out.append(text.data(), n);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

int StorableMacroCodeRows(uint16_t count, const EditCtlCode* rows) {
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (rows[i].kind != kLinkRow)
            ++n;
    return n;
}

int FirstOversizedMacroCodeRow(uint16_t count, const EditCtlCode* rows) {
    // The limit holds for each text alone: 65535 bytes pass, 65536 do not. The returned index
    // counts link rows too, so it fits the caller's array.
    for (int i = 0; i < count; ++i)
        if (rows[i].kind != kLinkRow &&
            (rows[i].name.Length() > kMaxText || rows[i].code.Length() > kMaxText))
            return i;
    return -1;
}

std::string BuildMacroCodeImage(uint16_t count, const EditCtlCode* rows) {
    if (FirstOversizedMacroCodeRow(count, rows) >= 0)
        return std::string();
    // The head starts as zeros; those left between the type text and offset 32 end the text for
    // the reader.
    std::string out(MacroCodeHeadSize, '\0');
    std::memcpy(out.data(), MacroCodeFileType, std::strlen(MacroCodeFileType));
    PutU16(out, 32, MacroCodeVersion);
    PutU16(out, 34, static_cast<uint16_t>(StorableMacroCodeRows(count, rows)));
    PutU32(out, 36, MacroCodeHeadSize);
    for (int i = 0; i < count; ++i) {
        if (rows[i].kind == kLinkRow)
            continue;
        out.push_back(static_cast<char>(rows[i].kind));
        AppendText(out, rows[i].name);
        AppendText(out, rows[i].code);
    }
    // Size and sum have to wait until the rows are appended. The size goes in first because its
    // bytes are part of the sum, while the sum's own field is still zero and adds nothing.
    PutU32(out, 40, static_cast<uint32_t>(out.size()));
    uint32_t sum = 0;
    for (unsigned char c : out)
        sum += c;
    PutU32(out, 44, sum);
    return out;
}

MacroCodeCheck CheckMacroCodeImage(const uint8_t* data, size_t size, MacroCodeImage& head) {
    const size_t typeBytes = size < 32 ? size : 32;
    size_t typeLength = 0;
    while (typeLength < typeBytes && data[typeLength] != 0)
        ++typeLength;
    // The head is filled before any test, so that the message about a refused file can still show
    // its type and version. Numbers beyond the end of a short file read as 0.
    head.TypeText = AnsiString(reinterpret_cast<const char*>(data), static_cast<int>(typeLength));
    head.Version = size >= 34 ? U16(data + 32) : 0;
    head.RowCount = size >= 36 ? U16(data + 34) : 0;
    if (size < static_cast<size_t>(MacroCodeHeadSize))
        return MacroCodeCheck::Damaged;
    // The type text need only begin with the known one. The writer stores version 200, but 100 is
    // accepted too and its rows are read by the same layout.
    if (head.TypeText.str().rfind(MacroCodeFileType, 0) != 0 ||
        (head.Version != 100 && head.Version != 200))
        return MacroCodeCheck::WrongType;
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    // Takes the stored sum's own four bytes out again, because the writer counted them as zeros.
    for (size_t i = 44; i < 48; ++i)
        sum -= data[i];
    if (U32(data + 40) != size || sum != U32(data + 44))
        return MacroCodeCheck::Damaged;
    return MacroCodeCheck::Ok;
}

bool ReadMacroCodeRows(const uint8_t* data, size_t size, uint16_t rowCount,
                       std::vector<EditCtlCode>& rows) {
    // at must never pass size: both are unsigned, and size - at would wrap to a huge number and
    // let every length check through. The test before the loop secures this for the first row.
    size_t at = MacroCodeHeadSize;
    auto text = [&](AnsiString& out) {
        if (size - at < 2)
            return false;
        const uint16_t n = U16(data + at);
        at += 2;
        if (size - at < n)
            return false;
        out = AnsiString(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return true;
    };
    rows.clear();
    if (size < at)
        return false;
    // A row with the name "AB" and the code "123" takes 1 + 2 + 2 + 2 + 3 = 10 bytes. Rows read
    // before a failure stay in the vector, and bytes after the last row are not looked at.
    for (int i = 0; i < rowCount; ++i) {
        EditCtlCode row;
        if (size - at < 1)
            return false;
        row.kind = data[at++];
        if (!text(row.name) || !text(row.code))
            return false;
        rows.push_back(std::move(row));
    }
    return true;
}

void TMainForm::SaveMacroCodeFile(uint16_t count, const EditCtlCode* rows) {
    // No load accepts more rows than a list may reach; such a list is not saved.
    const int storable = StorableMacroCodeRows(count, rows);
    // Links do not count here: 260 rows with 10 links among them leave 250 and pass.
    if (storable > MaxMacroCodeRows) {
        Application->MessageBox("超出可定义的最多的控制码，" + IntToStr(storable), kWarningCaption,
                                MB_OK);
        return;
    }
    // Nor is a list with a text its 16-bit lengths cannot tell.
    const int oversized = FirstOversizedMacroCodeRow(count, rows);
    if (oversized >= 0) {
        const AnsiString name = TruncateGbk(rows[oversized].name, 32);
        Application->MessageBox("数据太长，不能保存：" +
                                    (name.IsEmpty() ? IntToStr(oversized + 1) : name),
                                kWarningCaption, MB_OK);
        return;
    }
    SaveDialog->SetFilter(kFilter);
    if (!SaveDialog->Execute())
        return;
    // The extension is settled before the existence check, so that the question is about the very
    // file that would be replaced.
    const AnsiString name = ForceFileExtension(SaveDialog->FileName(), "MCF");
    if (FileExists(name) && Application->MessageBox("文件已存在,按'Y'覆盖,按'N'取消 !",
                                                    kWarningCaption, MB_YESNO) != IDYES)
        return;
    const std::string image = BuildMacroCodeImage(count, rows);
    // The old file stays as it was when the write fails.
    const vcl::FileWriteStatus written =
        vcl::WriteFileReplacing(vcl::NativePath(name), image.data(), image.size());
    if (written != vcl::FileWriteResult::Ok)
        Application->MessageBox(vcl::FileWriteErrorText(name, written.Error), kWarningCaption,
                                MB_OK);
}

// The loaded rows go in from rows[0], so the caller passes the place where they belong, with room
// for them; present counts towards the limit and is no offset. count and rows change on success
// only.
bool TMainForm::LoadMacroCodeFile(uint16_t present, uint16_t& count, EditCtlCode* rows) {
    OpenDialog->SetFilter(kFilter);
    if (!OpenDialog->Execute())
        return false;
    const AnsiString name = OpenDialog->FileName();
    if (!FileExists(name)) {
        Application->MessageBox("文件不存在 !", kWarningCaption, MB_OKCANCEL);
        return false;
    }
    std::ifstream in(vcl::NativePath(name), std::ios::binary);
    if (!in) {
        Application->MessageBox("文件不存在 !", kWarningCaption, MB_OKCANCEL);
        return false;
    }
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const uint8_t*>(file.data());

    MacroCodeImage head;
    const MacroCodeCheck check = CheckMacroCodeImage(data, file.size(), head);
    const AnsiString quoted = head.TypeText + " - " + IntToStr(static_cast<int>(head.Version));
    const AnsiString damaged = "由于文件被损坏，不能打开该文件：" + quoted +
                               "\r\nProjectObjectBaseClassV0100::ReadForBinaryFile";
    if (check == MacroCodeCheck::WrongType) {
        Application->MessageBox("由于文件类型或者版本不对，不能打开该文件：" + quoted,
                                kWarningCaption, MB_OK);
        return false;
    }
    if (check == MacroCodeCheck::Damaged) {
        Application->MessageBox(damaged, kWarningCaption, MB_OK);
        return false;
    }
    // Added as int, so the sum cannot wrap at 16 bits; 250 present rows and 10 in the file give
    // 260 and are refused.
    const int total = static_cast<int>(present) + head.RowCount;
    if (total > MaxMacroCodeRows) {
        Application->MessageBox("超出可定义的最多的控制码，" + IntToStr(total), kWarningCaption,
                                MB_OK);
        return false;
    }
    // The rows are read into a vector of their own first, so a file that breaks off halfway leaves
    // the caller's array untouched.
    std::vector<EditCtlCode> read;
    if (!ReadMacroCodeRows(data, file.size(), head.RowCount, read)) {
        Application->MessageBox(damaged, kWarningCaption, MB_OK);
        return false;
    }
    for (size_t i = 0; i < read.size(); ++i)
        rows[i] = std::move(read[i]);
    count = head.RowCount;
    return true;
}
