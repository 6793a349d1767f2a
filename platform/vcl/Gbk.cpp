#include "Gbk.h"

#include <QString>
#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <string>
#include <vector>

namespace {
// The conversion descriptors of a thread, opened once per direction and reset before
// each use (opening one costs far more than a short conversion).
class Descriptors {
public:
    Descriptors() = default;
    Descriptors(const Descriptors&) = delete;
    Descriptors& operator=(const Descriptors&) = delete;
    ~Descriptors() {
        for (const Entry& e : entries_)
            iconv_close(e.cd);
    }
    iconv_t Get(const char* to, const char* from) {
        for (const Entry& e : entries_)
            if (e.to == to && e.from == from) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                return e.cd;
            }
        iconv_t cd = iconv_open(to, from);
        if (cd != reinterpret_cast<iconv_t>(-1))
            entries_.push_back(Entry{to, from, cd});
        return cd;
    }

private:
    struct Entry {
        std::string to;
        std::string from;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

// A byte that starts no GBK character crosses into Qt as one private-use
// character and comes back as itself.
constexpr char16_t kByteBase = 0xF700;

// Converts with iconv; a byte sequence that cannot be converted becomes '?', or
// with keepBytes (GBK to UTF-8 only) the private-use character of its first byte.
std::string Convert(const char* to, const char* from, std::string_view in, bool keepBytes = false) {
    std::string out;
    if (in.empty())
        return out;
    thread_local Descriptors descriptors;
    iconv_t cd = descriptors.Get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(in);
    out.resize(in.size() * 4 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: skip one byte of input and mark it.
        if (outLeft < 3) {
            size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        }
        if (keepBytes) {
            const char16_t u = kByteBase + static_cast<unsigned char>(*inPtr);
            *outPtr++ = static_cast<char>(0xE0 | (u >> 12));
            *outPtr++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *outPtr++ = static_cast<char>(0x80 | (u & 0x3F));
            outLeft -= 3;
        } else {
            *outPtr++ = '?';
            --outLeft;
        }
        ++inPtr;
        --inLeft;
    }
    out.resize(out.size() - outLeft);
    return out;
}

// A byte of a file name with no GBK form (no UTF-8, or a character GBK lacks) and
// the backslash, which is no separator here, are kept in the system's text as codes
// of GBK's user-defined area (leads 0xFD-0xFE, trails 0xA1-0xFE) that no converted
// character takes: lead-byte logic stays sound and NativePath gives the byte back.
constexpr unsigned char kPathLead = 0xFD;
constexpr unsigned char kPathTrail = 0xA1;
constexpr int kPathTrails = 0xFE - kPathTrail + 1;
constexpr int kPathCodes = 0x80 + 1;
// Across the Qt edge such a code is one private-use character of its own.
constexpr char16_t kPathByteBase = 0xF600;

bool IsPathByte(unsigned char byte) {
    return byte >= 0x80 || byte == '\\';
}

int PathCodeIndex(unsigned char byte) {
    return byte == '\\' ? 0x80 : byte - 0x80;
}

void AppendPathCode(std::string& out, unsigned char byte) {
    const int index = PathCodeIndex(byte);
    out += static_cast<char>(kPathLead + index / kPathTrails);
    out += static_cast<char>(kPathTrail + index % kPathTrails);
}

// The byte of the path code at gbk[i]; -1 when none starts there.
int PathCodeAt(std::string_view gbk, size_t i) {
    if (i + 1 >= gbk.size())
        return -1;
    const auto lead = static_cast<unsigned char>(gbk[i]);
    const auto trail = static_cast<unsigned char>(gbk[i + 1]);
    if (lead < kPathLead || lead > kPathLead + 1 || trail < kPathTrail || trail > 0xFE)
        return -1;
    const int index = (lead - kPathLead) * kPathTrails + (trail - kPathTrail);
    if (index >= kPathCodes)
        return -1;
    return index == 0x80 ? '\\' : 0x80 + index;
}

// Calls text for each run of GBK text between path codes and code for each code,
// walking the characters as the lead-byte logic does.
template <typename Text, typename Code>
void SplitAtPathCodes(std::string_view gbk, Text text, Code code) {
    size_t start = 0;
    size_t i = 0;
    while (i < gbk.size()) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x81 || c > 0xFE || i + 1 >= gbk.size()) {
            ++i;
            continue;
        }
        const int byte = PathCodeAt(gbk, i);
        if (byte >= 0) {
            text(gbk.substr(start, i - start));
            code(static_cast<unsigned char>(byte));
            start = i + 2;
        }
        i += 2;
    }
    text(gbk.substr(start));
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string GbkRunToUtf8(std::string_view gbk) {
    return IsAscii(gbk) ? std::string(gbk) : Convert("UTF-8", "GBK", gbk);
}

// The GBK form of one UTF-8 character when it comes back as itself; empty otherwise.
std::string GbkOfCharacter(std::string_view utf8) {
    std::string gbk = Convert("GBK", "UTF-8", utf8);
    if (gbk.empty() || PathCodeAt(gbk, 0) >= 0 || Convert("UTF-8", "GBK", gbk) != utf8)
        return std::string();
    return gbk;
}

// GBK text on this machine's side: the bytes of path codes as themselves; in a path
// '\\' is the separator.
std::string GbkToNative(std::string_view gbk, bool path) {
    std::string out;
    SplitAtPathCodes(
        gbk,
        [&](std::string_view run) {
            std::string utf8 = GbkRunToUtf8(run);
            if (path)
                for (char& c : utf8)
                    if (c == '\\')
                        c = '/';
            out += utf8;
        },
        [&](unsigned char byte) { out += static_cast<char>(byte); });
    return out;
}
} // namespace

std::string vcl::GbkToUtf8(std::string_view gbk) {
    std::string out;
    SplitAtPathCodes(
        gbk, [&](std::string_view run) { out += GbkRunToUtf8(run); },
        [&](unsigned char) { out += "\xEF\xBF\xBD"; });
    return out;
}

std::string vcl::Utf8ToGbk(std::string_view utf8) {
    bool ascii = true;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    return ascii ? std::string(utf8) : Convert("GBK", "UTF-8", utf8);
}

QString vcl::ToQString(const AnsiString& s) {
    QString out;
    SplitAtPathCodes(
        s.view(),
        [&](std::string_view run) {
            out += QString::fromStdString(IsAscii(run) ? std::string(run)
                                                       : Convert("UTF-8", "GBK", run, true));
        },
        [&](unsigned char byte) { out += QChar(kPathByteBase + byte); });
    return out;
}

AnsiString vcl::FromQString(const QString& s) {
    std::string out;
    qsizetype run = 0;
    auto flush = [&](qsizetype end) {
        if (end > run)
            out += Utf8ToGbk(s.mid(run, end - run).toStdString());
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (u >= kByteBase + 0x80 && u <= kByteBase + 0xFF) {
            flush(i);
            out += static_cast<char>(u - kByteBase);
            run = i + 1;
        } else if (u >= kPathByteBase && u <= kPathByteBase + 0xFF &&
                   IsPathByte(static_cast<unsigned char>(u - kPathByteBase))) {
            flush(i);
            AppendPathCode(out, static_cast<unsigned char>(u - kPathByteBase));
            run = i + 1;
        }
    }
    flush(s.size());
    return AnsiString(std::move(out));
}

std::string vcl::NativeText(const AnsiString& text) {
    return GbkToNative(text.view(), false);
}

std::string vcl::NativePath(const AnsiString& fileName) {
    return GbkToNative(fileName.view(), true);
}

AnsiString vcl::FromNativePath(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    size_t i = 0;
    while (i < path.size()) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (!IsPathByte(c)) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t length = c == '\\' ? 0 : Utf8CharLength(path, i);
        const std::string gbk =
            length == 0 ? std::string() : GbkOfCharacter(std::string_view(path).substr(i, length));
        if (gbk.empty()) {
            // Invalid UTF-8 goes byte by byte; a character GBK lacks, all its bytes.
            const size_t n = length == 0 ? 1 : length;
            for (size_t k = 0; k < n; ++k)
                AppendPathCode(out, static_cast<unsigned char>(path[i + k]));
            i += n;
            continue;
        }
        out += gbk;
        i += length;
    }
    return AnsiString(std::move(out));
}

size_t vcl::Utf8CharLength(std::string_view text, size_t at) {
    if (at >= text.size())
        return 0;
    const auto byte = [&](size_t k) {
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0;
    };
    const unsigned char c = byte(0);
    if (c < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    return length;
}
