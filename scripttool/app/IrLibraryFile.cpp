/*
 * Writes and reads IR library files: a fixed header with magic, name, version, code length and
 * checksum, followed by the code bytes. Saving asks for a name, settles overwriting, builds the
 * whole file in memory and then writes it in one call. Reading checks size, magic, length and sum
 * in that order, and each failure shows a box and returns false. Writer and reader must agree on
 * the offsets and on leaving the sum field out of the sum.
 */
#include "IrLibraryFile.h"

#include "FileBytes.h"
#include "AtomicFile.h"
#include "BoundedRead.h"
#include "Forms.h"
#include "Gbk.h"
#include "PrjFile.h"
#include "Unit1.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {
using namespace filebytes;

const char* const Magic = "IR_GeneratorTooloGren:";
// The 22 characters are stored without a terminating zero; the name field follows directly.
constexpr int MagicSize = 22;
constexpr int NameOffset = 22;
constexpr int VersionOffset = 54;
constexpr int LengthOffset = 56;
constexpr int SumOffset = 60;
const char* const IllegalFile = "非法的红外码库文件";

bool Exists(const AnsiString& name) {
    // The error_code form does not throw; a path that cannot be examined counts as absent.
    std::error_code ec;
    return std::filesystem::exists(vcl::NativePath(name), ec);
}

// The save dialog once more; the name with the extension forced, or empty.
AnsiString AskSaveName() {
    MainForm->SaveFile->SetFilter("红外码库文件 (*.IR)|*.IR");
    if (!MainForm->SaveFile->Execute())
        return "";
    MainForm->SaveFile->SetFileName(ChangeFileExtension(MainForm->SaveFile->FileName(), "IR"));
    return MainForm->SaveFile->FileName();
}
} // namespace

std::vector<uint8_t> MakeIrLibraryFile(const AnsiString& name, int length, const uint8_t* code) {
    // Header bytes that no field below overwrites stay FF, and they count in the checksum.
    std::vector<uint8_t> file(IrFileHeaderSize, 0xFF);
    std::memcpy(file.data(), Magic, MagicSize);
    // A shorter name is padded with zeros. One that fills the field has no terminator, which is
    // why the reader limits its search with strnlen.
    std::fill_n(file.data() + NameOffset, IrFileNameSize, 0);
    const AnsiString cut = TruncateGbk(name, IrFileNameSize);
    std::memcpy(file.data() + NameOffset, cut.c_str(), cut.Length());
    file[VersionOffset] = 0x00;
    file[VersionOffset + 1] = 0x02;
    Put32(file.data() + LengthOffset, static_cast<uint32_t>(length));
    // The sum field is zero while the bytes are added, so it contributes nothing; the reader gets
    // the same total by skipping bytes 60 to 63.
    Put32(file.data() + SumOffset, 0);
    file.insert(file.end(), code, code + length);
    uint32_t sum = 0;
    for (uint8_t b : file)
        sum += b;
    Put32(file.data() + SumOffset, sum);
    return file;
}

bool save_ir_library_file(const AnsiString& name, int length, const uint8_t* code) {
    if (MainForm == nullptr || length < 0 || (length > 0 && code == nullptr))
        return false;
    MainForm->SaveFile->SetFileName("");
    AnsiString fileName = AskSaveName();
    if (fileName.IsEmpty())
        return false;
    // Yes leaves the loop and overwrites. No asks for another name, which is tested in turn, and
    // any other answer gives up without writing.
    while (Exists(fileName)) {
        const int answer =
            Application->MessageBox("文件已存在，覆盖这个文件吗 ?", Warning, MB_YESNOCANCEL);
        if (answer == IDYES)
            break;
        if (answer != IDNO)
            return false;
        fileName = AskSaveName();
        if (fileName.IsEmpty())
            return false;
    }
    const std::vector<uint8_t> file = MakeIrLibraryFile(name, length, code);
    const vcl::FileWriteStatus written =
        vcl::WriteFileReplacing(vcl::NativePath(fileName), file.data(), file.size());
    if (written != vcl::FileWriteResult::Ok) {
        Box(vcl::FileWriteErrorText(fileName, written.Error).c_str());
        return false;
    }
    return true;
}

// Sets name and length only after every check has passed, so a failed read leaves the caller's
// values alone. The code bytes are checked but not returned; LoadIrCodeFile reads them itself.
bool read_ir_library_file(const AnsiString& fileName, AnsiString& name, uint32_t& length) {
    if (!Exists(fileName)) {
        Box("红外码库文件不存在");
        return false;
    }
    QFile file(QString::fromStdString(vcl::NativePath(fileName)));
    if (!file.open(QIODevice::ReadOnly)) {
        Box(ReadError);
        return false;
    }
    // The read is capped at the largest valid file, so a huge file is not loaded whole.
    const QByteArray bytes =
        vcl::ReadAtMost(file, IrFileHeaderSize + static_cast<qint64>(IrFileMaxCodeLength));
    if (bytes.size() < IrFileHeaderSize) {
        Box(ReadError);
        return false;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (std::memcmp(data, Magic, MagicSize) != 0) {
        Box(IllegalFile);
        return false;
    }
    // The stored length is checked against what the file holds before any code byte
    // is read.
    const uint32_t codeLength = Get32(data + LengthOffset);
    // The earlier size test keeps the subtraction from going negative. Bytes behind the stated
    // length are allowed and do not enter the sum.
    if (codeLength > IrFileMaxCodeLength ||
        codeLength > static_cast<uint32_t>(bytes.size() - IrFileHeaderSize)) {
        Box(IllegalFile);
        return false;
    }
    uint32_t sum = 0;
    for (uint32_t i = 0; i < IrFileHeaderSize + codeLength; ++i)
        if (i < SumOffset || i >= SumOffset + 4)
            sum += data[i];
    if (sum != Get32(data + SumOffset)) {
        Box(IllegalFile);
        return false;
    }
    const char* text = reinterpret_cast<const char*>(data + NameOffset);
    const size_t nameLength = strnlen(text, IrFileNameSize);
    // An empty name field gets a placeholder name, so the caller receives a text it can show.
    name = nameLength == 0 ? AnsiString("未知名") : AnsiString(std::string(text, nameLength));
    length = codeLength;
    return true;
}
