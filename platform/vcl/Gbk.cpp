#include "Gbk.h"

#include <QString>
#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace {
// A byte that starts no GBK character crosses into Qt as one private-use
// character and comes back as itself.
constexpr char16_t kByteBase = 0xF700;

// Converts with iconv; a byte sequence that cannot be converted becomes '?', or
// with keepBytes (GBK to UTF-8 only) the private-use character of its first byte.
std::string Convert(const char* to, const char* from, std::string_view in, bool keepBytes = false) {
    std::string out;
    if (in.empty())
        return out;
    iconv_t cd = iconv_open(to, from);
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
    iconv_close(cd);
    return out;
}
} // namespace

std::string vcl::GbkToUtf8(std::string_view gbk) {
    bool ascii = true;
    for (char c : gbk)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    return ascii ? std::string(gbk) : Convert("UTF-8", "GBK", gbk);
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
    std::string_view v = s.view();
    for (char c : v)
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromStdString(Convert("UTF-8", "GBK", v, true));
    return QString::fromStdString(std::string(v));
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
        }
    }
    flush(s.size());
    return AnsiString(std::move(out));
}

std::string vcl::NativePath(const AnsiString& fileName) {
    std::string p = GbkToUtf8(fileName.view());
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

AnsiString vcl::FromNativePath(const std::string& path) {
    return AnsiString(Utf8ToGbk(path));
}
