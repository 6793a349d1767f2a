/*
 * A byte string with 1-based indexes over std::string, plus number conversion, formatting and
 * GBK-aware case and delimiter handling. Lengths and positions count bytes, so a Chinese character
 * takes two. ParseInt stands behind the integer conversions and VFormat behind the printf-style
 * ones, while most of the free functions just forward to the members. Code that must not mistake
 * half a character for a letter or delimiter relies on IsLeadByte and ByteType.
 */
#include "AnsiString.h"
#include "SysUtils.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
std::string VFormat(const char* format, va_list ap) {
    // The text is formatted twice, first only to learn its length. That pass uses up its argument
    // list, so it gets a copy.
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    // One byte more for the terminator vsnprintf writes; the resize below drops it again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Reads a whole text as a 32-bit integer: blanks, a sign, a "$", "0x" or "x" prefix, then digits
// to the very end. Leading blanks are skipped but trailing ones are not, so " 12" gives 12 and "12
// " fails.
bool ParseInt(const std::string& text, long long& out) {
    size_t i = 0, n = text.size();
    while (i < n && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    bool neg = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < n && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    // A text with no digits, such as "", "-" or "$", is no number.
    if (i >= n)
        return false;
    unsigned long long v = 0;
    for (; i < n; ++i) {
        int d;
        char c = text[i];
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
        // Checked after each digit, so v is at most 32 bits wide before the next multiplication
        // and cannot overflow its 64.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    if (base == 16) {
        // Hex text gives the 32-bit pattern, as the library does.
        long long r = static_cast<int32_t>(static_cast<uint32_t>(v));
        // "$FFFFFFFF" becomes -1 and "-$1" also -1. "-$80000000" negates to 2147483648, which the
        // range check turns down.
        out = neg ? -r : r;
        return out >= INT_MIN && out <= INT_MAX;
    }
    long long r = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
    // The loop lets decimals up to 4294967295 through, so 2147483648 is refused only here, while
    // -2147483648 still fits.
    if (r < INT_MIN || r > INT_MAX)
        return false;
    out = r;
    return true;
}
} // namespace

AnsiString::AnsiString(int v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(unsigned v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(unsigned long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(long long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(unsigned long long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(double v) {
    char buf[64];
    // Fifteen significant digits hide the binary rounding: 0.1 prints as "0.1". Trailing zeros are
    // dropped, so 2.0 gives "2".
    std::snprintf(buf, sizeof buf, "%.15g", v);
    s_ = buf;
}

AnsiString AnsiString::SubString(int index, int count) const {
    // Moving the start does not shorten the count: SubString(-2, 3) gives the first three bytes. A
    // count past the end is cut by substr.
    if (index < 1)
        index = 1;
    if (count <= 0 || index > Length())
        return AnsiString();
    size_t start = static_cast<size_t>(index - 1);
    return AnsiString(s_.substr(start, static_cast<size_t>(count)));
}

int AnsiString::Pos(const AnsiString& sub) const {
    // 0 means not found, and an empty text counts as not found.
    if (sub.IsEmpty())
        return 0;
    size_t p = s_.find(sub.s_);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

AnsiString& AnsiString::Delete(int index, int count) {
    // Unlike SubString, a start outside the text is not moved into it; nothing is deleted.
    if (index < 1 || index > Length() || count <= 0)
        return *this;
    s_.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
    return *this;
}

AnsiString& AnsiString::Insert(const AnsiString& str, int index) {
    if (index < 1)
        index = 1;
    // Length() + 1 is the place behind the last byte, so a larger index appends.
    if (index > Length() + 1)
        index = Length() + 1;
    s_.insert(static_cast<size_t>(index - 1), str.s_);
    return *this;
}

AnsiString& AnsiString::SetLength(int newLength) {
    // Growing fills with zero bytes, which count in Length(); a negative length empties the text.
    s_.resize(newLength > 0 ? static_cast<size_t>(newLength) : 0, '\0');
    return *this;
}

int AnsiString::LastDelimiter(const AnsiString& delimiters) const {
    for (int i = Length(); i >= 1; --i) {
        // A trail byte can have the value of an ASCII character such as the backslash (0x5C), so a
        // match there is ignored. ByteType scans from the start of the text and is asked only
        // after a match.
        if (delimiters.s_.find(s_[i - 1]) != std::string::npos && ByteType(*this, i) != mbTrailByte)
            return i;
    }
    return 0;
}

bool AnsiString::IsDelimiter(const AnsiString& delimiters, int index) const {
    if (index < 1 || index > Length())
        return false;
    return ByteType(*this, index) == mbSingleByte &&
           delimiters.s_.find(s_[index - 1]) != std::string::npos;
}

AnsiString AnsiString::Trim() const { return TrimLeft().TrimRight(); }

AnsiString AnsiString::TrimLeft() const {
    size_t i = 0;
    // Removes everything up to the space, including tabs, line breaks and zero bytes. Both bytes
    // of a GBK character are higher, so neither trim can split one.
    while (i < s_.size() && static_cast<unsigned char>(s_[i]) <= ' ')
        ++i;
    return AnsiString(s_.substr(i));
}

AnsiString AnsiString::TrimRight() const {
    size_t n = s_.size();
    while (n > 0 && static_cast<unsigned char>(s_[n - 1]) <= ' ')
        --n;
    return AnsiString(s_.substr(0, n));
}

AnsiString AnsiString::UpperCase() const {
    std::string r = s_;
    for (size_t i = 0; i < r.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(r[i]);
        // The second byte may lie between 'a' and 'z' and would turn into another character if
        // changed. A lead byte at the very end has no partner and passes through unchanged.
        if (IsLeadByte(c) && i + 1 < r.size()) {
            ++i; // leave both bytes of a GBK character alone
            continue;
        }
        if (c >= 'a' && c <= 'z')
            r[i] = static_cast<char>(c - 32);
    }
    return AnsiString(std::move(r));
}

AnsiString AnsiString::LowerCase() const {
    std::string r = s_;
    for (size_t i = 0; i < r.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(r[i]);
        if (IsLeadByte(c) && i + 1 < r.size()) {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            r[i] = static_cast<char>(c + 32);
    }
    return AnsiString(std::move(r));
}

int AnsiString::ToInt() const {
    long long v;
    if (!ParseInt(s_, v))
        throw EConvertError("'" + *this + "' is not a valid integer value");
    // The cast loses nothing, as ParseInt accepts only values an int can hold.
    return static_cast<int>(v);
}

int AnsiString::ToIntDef(int defaultValue) const {
    long long v;
    return ParseInt(s_, v) ? static_cast<int>(v) : defaultValue;
}

double AnsiString::ToDouble() const {
    // Blanks are allowed on both sides here, while ToInt refuses them at the end.
    std::string t = Trim().s_;
    if (t.empty())
        throw EConvertError("'" + *this + "' is not a valid floating point value");
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old ERANGE would reject a
    // good number.
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    // Refuses text without a number, a rest such as the "x" in "1.5x", and values out of range
    // such as "1e999".
    if (end == t.c_str() || *end != '\0' || errno == ERANGE)
        throw EConvertError("'" + *this + "' is not a valid floating point value");
    return v;
}

AnsiString AnsiString::StringOfChar(char ch, int count) {
    return AnsiString(std::string(count > 0 ? static_cast<size_t>(count) : 0, ch));
}

AnsiString& AnsiString::sprintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    // The new text is complete before it replaces the old, so an argument may point into this
    // string.
    s_ = VFormat(format, ap);
    va_end(ap);
    return *this;
}

AnsiString& AnsiString::cat_sprintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    s_ += VFormat(format, ap);
    va_end(ap);
    return *this;
}

int AnsiString::AnsiCompare(const AnsiString& other) const { return s_.compare(other.s_); }

int AnsiString::AnsiCompareIC(const AnsiString& other) const {
    // Only ASCII letters are folded; the rest compares by byte value, not by any language's
    // sorting order.
    return UpperCase().s_.compare(other.UpperCase().s_);
}

char& AnsiString::operator[](int index) {
    // Index 0 and Length() + 1 both throw; there is no access to the terminator.
    if (index < 1 || index > Length())
        throw ERangeError(AnsiString("String index out of range (") + AnsiString(index) + ")");
    return s_[static_cast<size_t>(index - 1)];
}

char AnsiString::operator[](int index) const {
    if (index < 1 || index > Length())
        throw ERangeError(AnsiString("String index out of range (") + AnsiString(index) + ")");
    return s_[static_cast<size_t>(index - 1)];
}

AnsiString vcl::detail::FormatImpl(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string s = VFormat(format, ap);
    va_end(ap);
    return AnsiString(std::move(s));
}

AnsiString IntToStr(int v) { return AnsiString(v); }
AnsiString IntToStr(long long v) { return AnsiString(v); }

AnsiString IntToHex(int value, int digits) {
    // Going through uint32_t keeps a negative int at eight digits: -1 gives "FFFFFFFF", not
    // sixteen F.
    return IntToHex(static_cast<long long>(static_cast<uint32_t>(value)), digits);
}

AnsiString IntToHex(long long value, int digits) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value));
    std::string s = buf;
    if (digits > 32)
        digits = 32;
    // digits is a minimum: 10 with 4 gives "000A", while 0x1A3 with 2 stays "1A3".
    if (static_cast<int>(s.size()) < digits)
        s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
    return AnsiString(s);
}

int StrToInt(const AnsiString& s) { return s.ToInt(); }
int StrToIntDef(const AnsiString& s, int defaultValue) { return s.ToIntDef(defaultValue); }
bool TryStrToInt(const AnsiString& s, int& value) {
    long long v;
    if (!ParseInt(s.str(), v))
        return false;
    // Written only on success, so the caller's value survives a failed conversion.
    value = static_cast<int>(v);
    return true;
}
AnsiString UpperCase(const AnsiString& s) { return s.UpperCase(); }
AnsiString LowerCase(const AnsiString& s) { return s.LowerCase(); }
AnsiString Trim(const AnsiString& s) { return s.Trim(); }
AnsiString TrimLeft(const AnsiString& s) { return s.TrimLeft(); }
AnsiString TrimRight(const AnsiString& s) { return s.TrimRight(); }
int CompareText(const AnsiString& a, const AnsiString& b) { return a.AnsiCompareIC(b); }
bool SameText(const AnsiString& a, const AnsiString& b) { return a.AnsiCompareIC(b) == 0; }

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Lead and trail values overlap, so a byte alone does not tell its role and the scan starts at the
// first one. For D6 D0 41 the answers are lead, trail and single. A lead value in last place
// counts as single, as does an index outside the text.
TMbcsByteType ByteType(const AnsiString& s, int index) {
    if (index < 1 || index > s.Length())
        return mbSingleByte;
    int i = 1;
    while (i <= s.Length()) {
        unsigned char c = static_cast<unsigned char>(s.str()[static_cast<size_t>(i - 1)]);
        if (IsLeadByte(c) && i < s.Length()) {
            if (index == i)
                return mbLeadByte;
            if (index == i + 1)
                return mbTrailByte;
            i += 2;
        } else {
            if (index == i)
                return mbSingleByte;
            ++i;
        }
    }
    return mbSingleByte;
}

AnsiString TruncateGbk(const AnsiString& s, int maxBytes) {
    if (maxBytes <= 0)
        return AnsiString();
    if (s.Length() <= maxBytes)
        return s;
    int n = maxBytes;
    // If the last byte kept opens a character, its partner would be cut off, so it goes too: "a中"
    // limited to 2 bytes gives "a".
    if (ByteType(s, n) == mbLeadByte)
        --n;
    return s.SubString(1, n);
}
