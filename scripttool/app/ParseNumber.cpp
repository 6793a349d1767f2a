/*
 * Turns typed text into a 32-bit integer in one pass from left to right: blanks, sign, base
 * prefix, then digits up to the first character that does not belong to the number. The result
 * goes out through kind and value as well as the return value. Text left over after the digits is
 * ignored rather than refused, so "12ab" gives 12.
 */
#include "ParseNumber.h"

#include "CodeText.h"

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int BaseOf(char letter) {
    switch (letter) {
    case 'H':
    case 'h':
    case 'X':
    case 'x':
        return 16;
    case 'B':
    case 'b':
        return 2;
    case 'O':
    case 'o':
        return 8;
    default:
        return 0;
    }
}
} // namespace

bool IsBlank(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

char HexDigitChar(int v) {
    return "0123456789ABCDEF"[v & 15];
}

bool ParseNumber(const AnsiString& text, int& kind, int32_t& value) {
    kind = 0;
    value = 0;
    const std::string& s = text.str();
    const size_t n = s.size();
    // Past the end this reads '\0', which is neither digit, sign nor prefix, so looking ahead
    // needs no length check.
    auto at = [&](size_t k) { return k < n ? s[k] : '\0'; };
    if (n == 0) {
        kind = -9;
        return false;
    }
    size_t i = 0;
    while (i < n && IsBlank(s[i]))
        ++i;
    bool negative = false;
    // A sign counts only before a digit or a dot. In "-&H10" it stays unread and the decimal
    // branch ends with kind -9.
    if ((at(i) == '+' || at(i) == '-') && (IsDigit(at(i + 1)) || at(i + 1) == '.')) {
        negative = at(i) == '-';
        ++i;
    }
    int base = 10;
    if (at(i) == '&') {
        base = BaseOf(at(i + 1));
        if (base == 0) {
            kind = -1;
            return false;
        }
        i += 2;
    } else if (at(i) == '0' && BaseOf(at(i + 1)) != 0) {
        base = BaseOf(at(i + 1));
        i += 2;
    }
    uint32_t v = 0;
    if (base == 16) {
        while (IsHexDigit(at(i))) {
            char c = s[i++];
            // "&H1F" gives 1, then 1 * 16 + 15 = 31.
            v = (v << 4) | uint32_t(HexDigitValue(c));
        }
    } else if (base == 10) {
        if (!IsDigit(at(i)) && at(i) != '.') {
            kind = -9;
            return false;
        }
        while (IsDigit(at(i)))
            v = v * 10 + uint32_t(s[i++] - '0');
        if (at(i) == '.') {
            kind = -9;
            return false;
        }
        // Unsigned negation wraps, so "-1" becomes 0xFFFFFFFF and reads back as -1.
        if (negative)
            v = 0u - v;
    } else {
        while (IsDigit(at(i))) {
            uint32_t d = uint32_t(s[i++] - '0');
            if (d < uint32_t(base))
                v = v * uint32_t(base) + d;
        }
    }
    value = static_cast<int32_t>(v);
    kind = 1;
    return true;
}
