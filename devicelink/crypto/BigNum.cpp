#include "BigNum.h"

#include <cstring>

namespace {
constexpr uint64_t DigitBase = uint64_t{1} << 32;

inline BigDigit Low(uint64_t v) {
    return static_cast<BigDigit>(v);
}
inline BigDigit High(uint64_t v) {
    return static_cast<BigDigit>(v >> 32);
}
} // namespace

void ClearBytes(void* pointer, int value, size_t length) {
    if (length == 0)
        return;
    std::memset(pointer, value, length);
    // Keep the store: the range may hold key material that is about to go out of scope.
    __asm__ __volatile__("" : : "r"(pointer) : "memory");
}

void CopyBytes(void* target, const void* source, size_t length) {
    if (length == 0)
        return;
    std::memmove(target, source, length);
}

void BigDigitMul(BigDigit a[2], BigDigit b, BigDigit c) {
    uint64_t p = static_cast<uint64_t>(b) * c;
    a[0] = Low(p);
    a[1] = High(p);
}

BigDigit BigDigitDiv(const BigDigit b[2], BigDigit c) {
    // b[1] < c, so the quotient fits one digit.
    uint64_t v = (static_cast<uint64_t>(b[1]) << 32) | b[0];
    return static_cast<BigDigit>(v / c);
}

BigDigit BigAddMul(BigDigit* a, const BigDigit* b, BigDigit c, const BigDigit* d, unsigned n) {
    if (c == 0)
        return 0;
    uint64_t carry = 0;
    for (unsigned i = 0; i < n; ++i) {
        uint64_t t = static_cast<uint64_t>(c) * d[i] + b[i] + carry;
        a[i] = Low(t);
        carry = High(t);
    }
    return static_cast<BigDigit>(carry);
}

BigDigit BigSubMul(BigDigit* a, const BigDigit* b, BigDigit c, const BigDigit* d, unsigned n) {
    if (c == 0)
        return 0;
    uint64_t borrow = 0;
    for (unsigned i = 0; i < n; ++i) {
        uint64_t p = static_cast<uint64_t>(c) * d[i] + borrow; // at most 2^64 - 2^32
        BigDigit pl = Low(p);
        borrow = High(p) + (b[i] < pl ? 1 : 0);
        a[i] = b[i] - pl;
    }
    return static_cast<BigDigit>(borrow);
}

unsigned BigDigitBits(BigDigit a) {
    unsigned bits = 0;
    while (a != 0) {
        ++bits;
        a >>= 1;
    }
    return bits;
}

void BigFromBytes(BigDigit* a, unsigned n, const uint8_t* bytes, unsigned length) {
    unsigned i = 0;
    int j = static_cast<int>(length) - 1;
    for (; i < n && j >= 0; ++i) {
        BigDigit t = 0;
        for (unsigned shift = 0; j >= 0 && shift < 32; --j, shift += 8)
            t |= static_cast<BigDigit>(bytes[j]) << shift;
        a[i] = t;
    }
    for (; i < n; ++i)
        a[i] = 0;
}

void BigToBytes(uint8_t* bytes, unsigned length, const BigDigit* a, unsigned n) {
    unsigned i = 0;
    int j = static_cast<int>(length) - 1;
    for (; i < n && j >= 0; ++i) {
        BigDigit t = a[i];
        for (unsigned shift = 0; j >= 0 && shift < 32; --j, shift += 8)
            bytes[j] = static_cast<uint8_t>(t >> shift);
    }
    for (; j >= 0; --j)
        bytes[j] = 0;
}

void BigCopy(BigDigit* a, const BigDigit* b, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        a[i] = b[i];
}

void BigZero(BigDigit* a, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        a[i] = 0;
}

BigDigit BigAdd(BigDigit* a, const BigDigit* b, const BigDigit* c, unsigned n) {
    uint64_t carry = 0;
    for (unsigned i = 0; i < n; ++i) {
        uint64_t t = static_cast<uint64_t>(b[i]) + c[i] + carry;
        a[i] = Low(t);
        carry = High(t);
    }
    return static_cast<BigDigit>(carry);
}

BigDigit BigSub(BigDigit* a, const BigDigit* b, const BigDigit* c, unsigned n) {
    BigDigit borrow = 0;
    for (unsigned i = 0; i < n; ++i) {
        uint64_t t = static_cast<uint64_t>(b[i]) - c[i] - borrow;
        a[i] = Low(t);
        borrow = (t >> 63) != 0 ? 1 : 0;
    }
    return borrow;
}

void BigMul(BigDigit* a, const BigDigit* b, const BigDigit* c, unsigned n) {
    BigDigit t[BigProductDigits];
    BigZero(t, 2 * n);
    unsigned bDigits = BigDigitCount(b, n);
    unsigned cDigits = BigDigitCount(c, n);
    for (unsigned i = 0; i < bDigits; ++i)
        t[i + cDigits] += BigAddMul(&t[i], &t[i], b[i], c, cDigits);
    BigCopy(a, t, 2 * n);
    ClearBytes(t, 0, sizeof(t));
}

BigDigit BigShiftLeft(BigDigit* a, const BigDigit* b, unsigned bits, unsigned n) {
    if (bits >= 32)
        return 0;
    BigDigit carry = 0;
    for (unsigned i = 0; i < n; ++i) {
        BigDigit t = b[i];
        a[i] = (t << bits) | carry;
        carry = bits != 0 ? t >> (32 - bits) : 0;
    }
    return carry;
}

BigDigit BigShiftRight(BigDigit* a, const BigDigit* b, unsigned bits, unsigned n) {
    if (bits >= 32)
        return 0;
    BigDigit carry = 0;
    for (unsigned i = n; i-- > 0;) {
        BigDigit t = b[i];
        a[i] = (t >> bits) | carry;
        carry = bits != 0 ? t << (32 - bits) : 0;
    }
    return carry;
}

int BigCompare(const BigDigit* a, const BigDigit* b, unsigned n) {
    for (unsigned i = n; i-- > 0;) {
        if (a[i] > b[i])
            return 1;
        if (a[i] < b[i])
            return -1;
    }
    return 0;
}

unsigned BigDigitCount(const BigDigit* a, unsigned n) {
    unsigned i = n;
    while (i > 0 && a[i - 1] == 0)
        --i;
    return i;
}

void BigDivMod(BigDigit* a, BigDigit* b, const BigDigit* c, unsigned cDigits, const BigDigit* d,
               unsigned dDigits) {
    unsigned dd = BigDigitCount(d, dDigits);
    if (dd == 0)
        return;

    BigDigit cc[BigDividendDigits];
    BigDigit dn[BigMaxDigits];
    BigZero(cc, BigDividendDigits);
    BigZero(dn, BigMaxDigits);

    // The top divisor digit is non-zero, so the shift is 0 to 31.
    unsigned shift = 32 - BigDigitBits(d[dd - 1]);
    cc[cDigits] = BigShiftLeft(cc, c, shift, cDigits);
    BigShiftLeft(dn, d, shift, dd);
    BigDigit t = dn[dd - 1];

    BigZero(a, cDigits);

    for (int i = static_cast<int>(cDigits) - static_cast<int>(dd); i >= 0; --i) {
        unsigned ui = static_cast<unsigned>(i);
        BigDigit trial;
        if (t == 0xFFFFFFFFu)
            trial = cc[ui + dd];
        else
            trial = BigDigitDiv(&cc[ui + dd - 1], t + 1);
        cc[ui + dd] -= BigSubMul(&cc[ui], &cc[ui], trial, dn, dd);
        while (cc[ui + dd] != 0 || BigCompare(&cc[ui], dn, dd) >= 0) {
            ++trial;
            cc[ui + dd] -= BigSub(&cc[ui], &cc[ui], dn, dd);
        }
        a[ui] = trial;
    }

    BigZero(b, dDigits);
    BigShiftRight(b, cc, shift, dd);

    ClearBytes(cc, 0, sizeof(cc));
    ClearBytes(dn, 0, sizeof(dn));
}

void BigMod(BigDigit* a, const BigDigit* b, unsigned bDigits, const BigDigit* c, unsigned cDigits) {
    BigDigit q[BigProductDigits];
    BigDivMod(q, a, b, bDigits, c, cDigits);
    ClearBytes(q, 0, sizeof(q));
}

void BigModMul(BigDigit* a, const BigDigit* b, const BigDigit* c, const BigDigit* d, unsigned n) {
    BigDigit t[BigProductDigits];
    BigMul(t, b, c, n);
    BigMod(a, t, 2 * n, d, n);
    ClearBytes(t, 0, sizeof(t));
}

void BigModPow(BigDigit* a, const BigDigit* b, const BigDigit* c, unsigned cDigits,
               const BigDigit* d, unsigned dDigits) {
    BigDigit table[3][BigMaxDigits];
    BigDigit t[BigMaxDigits];

    BigCopy(table[0], b, dDigits);
    BigModMul(table[1], table[0], b, d, dDigits);
    BigModMul(table[2], table[1], b, d, dDigits);

    BigZero(t, dDigits);
    t[0] = 1;

    unsigned cd = BigDigitCount(c, cDigits);
    for (int i = static_cast<int>(cd) - 1; i >= 0; --i) {
        BigDigit ci = c[i];
        unsigned bits = 32;
        if (i == static_cast<int>(cd) - 1) {
            while (bits > 0 && (ci >> 30) == 0) {
                ci <<= 2;
                bits -= 2;
            }
        }
        for (unsigned j = 0; j < bits; j += 2, ci <<= 2) {
            BigModMul(t, t, t, d, dDigits);
            BigModMul(t, t, t, d, dDigits);
            unsigned s = ci >> 30;
            if (s != 0)
                BigModMul(t, t, table[s - 1], d, dDigits);
        }
    }

    BigCopy(a, t, dDigits);
    ClearBytes(table, 0, sizeof(table));
    ClearBytes(t, 0, sizeof(t));
}
