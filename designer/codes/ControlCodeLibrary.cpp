/*
 * Turns a control-code library into the bytes of its file and back. Load reads the whole file,
 * lets CheckHeader find where the body starts, and has ReadBody fill a separate list that replaces
 * Categories only on success. Write goes the other way: Build lays out body and header in memory,
 * then the bytes go to disk in one call. Counts and text lengths are 16-bit, low byte first, and
 * Build and ReadBody must keep the same field order.
 */
#include "ControlCodeLibrary.h"

#include "AtomicFile.h"
#include "Forms.h"
#include "Gbk.h"
#include "SysUtils.h"

#include <cstring>
#include <fstream>
#include <iterator>

const char ControlCodeLibrary::Magic[22] = {'Q', 'u', 'i', 's', 't', 'e', 'r', 'f', 'a', 'r', 'n',
                                            'L', 'B', 'T', 'o', 'l', 'v', 'a', 's', 'k', 'e', 'l'};

namespace {
const char* const kControlCodeLibraryWarningCaption = "系统警告";
const char* const kReadError = "文件读操作错误，请检查文件的正确性";
const char* const kBadFile = "非法的代码码库文件";
constexpr size_t kChecksumOffset = 28;
// The header record: magic, header size, length, checksum, count and one byte.
constexpr size_t kHeaderRecordSize = 35;
constexpr uint64_t kMaxFileBytes = 0xFFFFFFFF;

void Warn(const char* text) {
    Application->MessageBox(text, kControlCodeLibraryWarningCaption, MB_OK);
}

// Joins four bytes, low byte first: 01 02 00 00 gives 1 + 2 * 256 = 513. The top byte is widened
// to unsigned first, since 128 or more shifted by 24 does not fit a signed int.
uint32_t Get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(std::vector<uint8_t>& out, size_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Set32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes the length and then the bytes, with no ending NUL: "AB" becomes 02 00 41 42. A text over
// 65535 bytes is refused before anything is appended.
bool PutString(std::vector<uint8_t>& out, const AnsiString& text) {
    const std::string& s = text.str();
    if (s.size() > 0xFFFF)
        return false;
    Put16(out, s.size());
    out.insert(out.end(), s.begin(), s.end());
    return true;
}

// Reads the body's fields with every length bounded by the bytes left.
class BodyReader {
public:
    BodyReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool U16(uint16_t& value) {
        // pos_ never passes size_, so the unsigned difference is the number of bytes left and
        // cannot wrap.
        if (size_ - pos_ < 2)
            return false;
        value = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    // A string is cut at its first NUL.
    bool String(AnsiString& text) {
        uint16_t length = 0;
        if (!U16(length) || size_ - pos_ < length)
            return false;
        const char* p = reinterpret_cast<const char*>(data_ + pos_);
        text = AnsiString(std::string(p, strnlen(p, length)));
        // Moves on by the stored length, not the cut one, so the next field is found even when the
        // text held a NUL.
        pos_ += length;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
} // namespace

bool ControlCodeLibrary::CheckHeader(const std::vector<uint8_t>& file, size_t& bodyStart) {
    if (file.size() < HeaderSize) {
        bodyStart = 0;
        return true;
    }
    if (std::memcmp(file.data(), Magic, sizeof Magic) != 0) {
        Warn(kBadFile);
        return false;
    }
    uint32_t sum = 0;
    for (uint8_t b : file)
        sum += b;
    // The stored checksum is not part of its own sum, so its four bytes are taken out again. The
    // unsigned sum wraps modulo 2^32, just as in Build.
    for (size_t i = 0; i < 4; ++i)
        sum -= file[kChecksumOffset + i];
    if (sum != Get32(file.data() + kChecksumOffset)) {
        Warn(kBadFile);
        return false;
    }
    bodyStart = HeaderSize;
    return true;
}

// Reads a category count, then for each category its name, a code count and that many pairs of
// name and text. On false the list holds the categories finished so far, which is why Load passes
// a local one. Bytes left after the last category are ignored.
bool ControlCodeLibrary::ReadBody(const uint8_t* data, size_t size,
                                  std::vector<CodeLibType>& categories) {
    categories.clear();
    BodyReader in(data, size);
    uint16_t count = 0;
    if (!in.U16(count))
        return false;
    for (int c = 0; c < count; ++c) {
        CodeLibType category;
        uint16_t codes = 0;
        if (!in.String(category.Name) || !in.U16(codes))
            return false;
        for (int i = 0; i < codes; ++i) {
            CodeLib code;
            if (!in.String(code.Name) || !in.String(code.Code))
                return false;
            category.Codes.push_back(std::move(code));
        }
        categories.push_back(std::move(category));
    }
    return true;
}

ControlCodeLibrary::LoadResult ControlCodeLibrary::Load(const AnsiString& fileName) {
    if (fileName.IsEmpty() || !FileExists(fileName))
        return LoadResult::NoFile;
    std::ifstream stream(vcl::NativePath(fileName), std::ios::binary);
    if (!stream) {
        Warn(kReadError);
        return LoadResult::Refused;
    }
    // The header keeps the file's length in 32 bits: a larger file is no library and is
    // not read.
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (size > static_cast<std::streamoff>(kMaxFileBytes)) {
        Warn(kBadFile);
        return LoadResult::Refused;
    }
    std::vector<uint8_t> file;
    if (size > 0)
        file.reserve(static_cast<size_t>(size));
    file.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    // tellg gives -1 on failure, which passes the size limit above and is caught here.
    if (stream.bad() || size < 0) {
        Warn(kReadError);
        return LoadResult::Refused;
    }
    size_t bodyStart = 0;
    if (!CheckHeader(file, bodyStart))
        return LoadResult::Refused;
    std::vector<CodeLibType> read;
    if (!ReadBody(file.data() + bodyStart, file.size() - bodyStart, read)) {
        Categories.clear();
        Warn(kReadError);
        return LoadResult::Lost;
    }
    Categories = std::move(read);
    return LoadResult::Loaded;
}

bool ControlCodeLibrary::Build(std::vector<uint8_t>& file) const {
    // Room for the header is set aside first, so the body can be appended behind it and the header
    // filled in once the total length is known. Header bytes given no value stay 0xFF and count in
    // the checksum.
    file.assign(HeaderSize, 0xFF);
    if (Categories.size() > 0xFFFF)
        return false;
    Put16(file, Categories.size());
    for (const CodeLibType& category : Categories) {
        if (category.Codes.size() > 0xFFFF || !PutString(file, category.Name))
            return false;
        Put16(file, category.Codes.size());
        for (const CodeLib& code : category.Codes)
            if (!PutString(file, code.Name) || !PutString(file, code.Code))
                return false;
    }
    std::memcpy(file.data(), Magic, sizeof Magic);
    file[22] = static_cast<uint8_t>(HeaderSize);
    file[23] = static_cast<uint8_t>(HeaderSize >> 8);
    Set32(file, 24, static_cast<uint32_t>(file.size()));
    // The field must be zero while summing, because CheckHeader leaves these four bytes out.
    Set32(file, kChecksumOffset, 0);
    file[32] = static_cast<uint8_t>(Categories.size());
    file[33] = static_cast<uint8_t>(Categories.size() >> 8);
    file[34] = 0; // unused, but covered by the checksum
    static_assert(kHeaderRecordSize == 35);
    uint32_t sum = 0;
    for (uint8_t b : file)
        sum += b;
    Set32(file, kChecksumOffset, sum);
    return true;
}

bool ControlCodeLibrary::Write(const AnsiString& fileName) const {
    if (fileName.IsEmpty())
        return false;
    std::vector<uint8_t> file;
    // Starts as a failure, so a library that Build cannot encode ends in the same message as a
    // failed write.
    vcl::FileWriteStatus written{vcl::FileWriteResult::WriteFailed, 0};
    if (Build(file))
        written = vcl::WriteFileReplacing(vcl::NativePath(fileName), file.data(), file.size());
    if (written != vcl::FileWriteResult::Ok) {
        Application->MessageBox(vcl::FileWriteErrorText(fileName, written.Error),
                                kControlCodeLibraryWarningCaption, MB_OK);
        return false;
    }
    return true;
}

bool ControlCodeLibrary::NameExists(const AnsiString& name, int skippedCategory, int codeCategory,
                                    int skippedCode) const {
    // Categories and codes share one set of names, so a code may not be called like a category.
    // With codeCategory 2 and skippedCode 0, only the first code of the third category is passed
    // over.
    for (size_t c = 0; c < Categories.size(); ++c) {
        const CodeLibType& category = Categories[c];
        if (static_cast<int>(c) != skippedCategory && category.Name == name)
            return true;
        for (size_t i = 0; i < category.Codes.size(); ++i) {
            if (static_cast<int>(c) == codeCategory && static_cast<int>(i) == skippedCode)
                continue;
            if (category.Codes[i].Name == name)
                return true;
        }
    }
    return false;
}
