// 8-bit string of GBK bytes with the class library's 1-based interface.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Wraps one std::string of raw bytes behind 1-based positions and int lengths. The inline members
// work on bytes alone, and the free functions after the class deal with character boundaries for
// code that must not split a two-byte character. Equality, ordering and the hash all read the same
// bytes, so the type works as a key in ordered and unordered containers. Null C strings count as
// empty text in the inline constructors and operators.
class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char* s) : s_(s ? s : "") {}
    // A negative len counts as 0. Otherwise exactly len bytes are copied, zeros included, so s
    // must have that many readable bytes.
    AnsiString(const char* s, int len) : s_(s ? std::string(s, len > 0 ? len : 0) : std::string()) {}
    AnsiString(const std::string& s) : s_(s) {}
    AnsiString(std::string&& s) : s_(std::move(s)) {}
    AnsiString(std::string_view s) : s_(s) {}
    // Being explicit, this is skipped in implicit conversions, where a char promotes to int and
    // becomes decimal text: 'A' would give "65". The char overloads of + and += append the byte
    // itself.
    explicit AnsiString(char c) : s_(1, c) {}
    // Numbers become their decimal text, as in the class library.
    AnsiString(int v);
    // The separate integer overloads keep calls unambiguous: with int and double alone, a long
    // would convert equally well to either.
    AnsiString(unsigned v);
    AnsiString(long v);
    AnsiString(unsigned long v);
    AnsiString(long long v);
    AnsiString(unsigned long long v);
    AnsiString(double v);

    // Counts bytes, so a two-byte GBK character adds 2.
    int Length() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    const char* c_str() const { return s_.c_str(); }
    const char* data() const { return s_.data(); }
    char* data() { return s_.data(); }
    const std::string& str() const { return s_; }
    // Gives direct access to the storage, where positions are 0-based, unlike the indexes of this
    // class.
    std::string& str() { return s_; }
    std::string_view view() const { return s_; }

    // 1-based: Index 1 is the first byte.
    AnsiString SubString(int index, int count) const;
    int Pos(const AnsiString& sub) const;
    int AnsiPos(const AnsiString& sub) const { return Pos(sub); }
    AnsiString& Delete(int index, int count);
    AnsiString& Insert(const AnsiString& str, int index);
    AnsiString& SetLength(int newLength);
    int LastDelimiter(const AnsiString& delimiters) const;
    bool IsDelimiter(const AnsiString& delimiters, int index) const;

    AnsiString Trim() const;
    AnsiString TrimLeft() const;
    AnsiString TrimRight() const;
    AnsiString UpperCase() const;
    AnsiString LowerCase() const;

    int ToInt() const;                  // throws EConvertError
    int ToIntDef(int defaultValue) const;
    double ToDouble() const;            // throws EConvertError

    static AnsiString StringOfChar(char ch, int count);
    // The attribute counts the hidden this as argument 1, so the format is 2 and the values start
    // at 3.
    AnsiString& sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    AnsiString& cat_sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int AnsiCompare(const AnsiString& other) const;
    int AnsiCompareIC(const AnsiString& other) const;

    // 1-based byte access; throws ERangeError outside 1..Length().
    char& operator[](int index);
    char operator[](int index) const;

    AnsiString& operator+=(const AnsiString& rhs) {
        s_ += rhs.s_;
        return *this;
    }
    AnsiString& operator+=(const char* rhs) {
        s_ += rhs ? rhs : "";
        return *this;
    }
    AnsiString& operator+=(char rhs) {
        s_ += rhs;
        return *this;
    }

    friend AnsiString operator+(const AnsiString& a, const AnsiString& b) { return AnsiString(a.s_ + b.s_); }
    friend AnsiString operator+(const AnsiString& a, const char* b) { return AnsiString(a.s_ + (b ? b : "")); }
    friend AnsiString operator+(const char* a, const AnsiString& b) { return AnsiString((a ? a : "") + b.s_); }
    friend AnsiString operator+(const AnsiString& a, char b) { return AnsiString(a.s_ + b); }

    friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.s_ == b.s_; }
    // The right side ends at its first zero byte, so a string holding an embedded zero equals no C
    // string.
    friend bool operator==(const AnsiString& a, const char* b) { return a.s_ == (b ? b : ""); }
    // Byte order, as the library compares.
    friend std::strong_ordering operator<=>(const AnsiString& a, const AnsiString& b) {
        // std::string compares bytes as unsigned, so 0xB0 sorts after 'z', and a prefix sorts
        // before the longer string.
        int c = a.s_.compare(b.s_);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

private:
    std::string s_;
};

AnsiString IntToStr(int v);
AnsiString IntToStr(long long v);
AnsiString IntToHex(int value, int digits);
AnsiString IntToHex(long long value, int digits);
int StrToInt(const AnsiString& s);
int StrToIntDef(const AnsiString& s, int defaultValue);
bool TryStrToInt(const AnsiString& s, int& value);
AnsiString UpperCase(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
AnsiString Trim(const AnsiString& s);
AnsiString TrimLeft(const AnsiString& s);
AnsiString TrimRight(const AnsiString& s);
int CompareText(const AnsiString& a, const AnsiString& b);
bool SameText(const AnsiString& a, const AnsiString& b);

// GBK character boundaries.
enum TMbcsByteType { mbSingleByte, mbLeadByte, mbTrailByte };
bool IsLeadByte(unsigned char c);
// Byte type of the 1-based index in s, scanning from the start.
TMbcsByteType ByteType(const AnsiString& s, int index);
// The longest prefix of at most maxBytes bytes that does not split a character.
AnsiString TruncateGbk(const AnsiString& s, int maxBytes);

namespace std {
template <> struct hash<AnsiString> {
    // Hashes the same bytes that == compares, so equal strings always hash alike.
    size_t operator()(const AnsiString& s) const noexcept { return hash<string>()(s.str()); }
};
} // namespace std
