/*
 * Computes sums, products, quotients and modular powers on digit arrays, built in layers: 64-bit
 * intermediates carry the single-digit steps, BigMul and BigDivMod loop over such steps, and
 * BigModPow sits on top. A power with an odd modulus normally goes through Montgomery products,
 * which replace long division by dropping whole low digits; the other cases multiply and then
 * divide through BigModMul. The larger routines work in local buffers, which is what lets an
 * output share storage with an input. Those buffers have fixed sizes, so callers must keep digit
 * counts within the header's limits.
 */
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
    // memmove rather than memcpy, so the two ranges may overlap.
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
    // The cast keeps the whole quotient only while b[1] < c: with b = 2^32 and c = 2 it is 2^31,
    // but c = 1 would give 2^32 and come back as 0.
    return static_cast<BigDigit>(v / c);
}

BigDigit BigAddMul(BigDigit* a, const BigDigit* b, BigDigit c, const BigDigit* d, unsigned n) {
    // Leaving a unwritten equals adding zero only when a and b are the same array, which is how
    // BigMul calls it.
    if (c == 0)
        return 0;
    uint64_t carry = 0;
    for (unsigned i = 0; i < n; ++i) {
        // The largest sum is (2^32 - 1)^2 + 2 x (2^32 - 1) = 2^64 - 1, so product, digit and carry
        // fit 64 bits together.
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
        // When the low half exceeds b[i] the subtraction below wraps, and one more is owed to the
        // next digit: b[i] = 0 and p = 1 give a[i] = 0xFFFFFFFF and a borrow of 1.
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

// Reads from the last byte backwards, four bytes to a digit. The bytes 01 02 03 04 05 with n = 2
// give a[0] = 0x02030405 and a[1] = 0x01. An empty string gives zero.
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
    // Signed, because j runs down to -1 and that ends the loops.
    int j = static_cast<int>(length) - 1;
    for (; i < n && j >= 0; ++i) {
        BigDigit t = a[i];
        for (unsigned shift = 0; j >= 0 && shift < 32; --j, shift += 8)
            bytes[j] = static_cast<uint8_t>(t >> shift);
    }
    // A number shorter than the field is padded with zero bytes in front.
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
        // The true difference lies between -2^32 and 2^32 - 1, so a negative one wraps to a value
        // with bit 63 set and a non-negative one never has that bit.
        borrow = (t >> 63) != 0 ? 1 : 0;
    }
    return borrow;
}

void BigMul(BigDigit* a, const BigDigit* b, const BigDigit* c, unsigned n) {
    BigDigit t[BigProductDigits];
    BigZero(t, 2 * n);
    unsigned bDigits = BigDigitCount(b, n);
    unsigned cDigits = BigDigitCount(c, n);
    // Schoolbook multiplication, one row per digit of b. Earlier rows reach no higher than t[i +
    // cDigits - 1], so the digit that takes this row's carry is still 0 and the addition cannot
    // overflow. Leading zero digits are skipped by the two counts.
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
        // Shifting a 32-bit value by 32 is undefined in C++, so a shift of 0 needs its own case.
        carry = bits != 0 ? t >> (32 - bits) : 0;
    }
    return carry;
}

BigDigit BigShiftRight(BigDigit* a, const BigDigit* b, unsigned bits, unsigned n) {
    if (bits >= 32)
        return 0;
    BigDigit carry = 0;
    // Runs from the top digit down, since the bits leaving a digit enter the one below it. Each
    // b[i] is read before a[i] is written, so shifting in place works.
    for (unsigned i = n; i-- > 0;) {
        BigDigit t = b[i];
        a[i] = (t >> bits) | carry;
        carry = bits != 0 ? t << (32 - bits) : 0;
    }
    return carry;
}

int BigCompare(const BigDigit* a, const BigDigit* b, unsigned n) {
    // The highest differing digit decides, whatever the lower ones hold.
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

// Long division in base 2^32. Both numbers are first shifted left until the divisor's top bit is
// set, which keeps the guessed quotient digits close; the quotient is unaffected and the remainder
// is shifted back at the end.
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
    // The dividend may grow by one digit here, which is why cc is one digit longer than a product.
    cc[cDigits] = BigShiftLeft(cc, c, shift, cDigits);
    BigShiftLeft(dn, d, shift, dd);
    BigDigit t = dn[dd - 1];

    // c and d have been copied into cc and dn by now, so a may overlap either.
    BigZero(a, cDigits);

    // With fewer dividend digits than divisor digits the loop never runs: the quotient stays 0 and
    // the remainder is c itself.
    for (int i = static_cast<int>(cDigits) - static_cast<int>(dd); i >= 0; --i) {
        unsigned ui = static_cast<unsigned>(i);
        BigDigit trial;
        // Dividing by t + 1 guesses low or exactly, never high, so the subtraction cannot go
        // negative. For the largest t, t + 1 would wrap to 0; dividing by 2^32 instead just means
        // taking the top digit.
        if (t == 0xFFFFFFFFu)
            trial = cc[ui + dd];
        else
            trial = BigDigitDiv(&cc[ui + dd - 1], t + 1);
        cc[ui + dd] -= BigSubMul(&cc[ui], &cc[ui], trial, dn, dd);
        // Raises a low guess to the true digit. In decimal, 450 by 50 guesses 45 / (5 + 1) = 7,
        // which leaves 100; two more subtractions give 9 and leave 0.
        while (cc[ui + dd] != 0 || BigCompare(&cc[ui], dn, dd) >= 0) {
            ++trial;
            cc[ui + dd] -= BigSub(&cc[ui], &cc[ui], dn, dd);
        }
        a[ui] = trial;
    }

    // The remainder is below the divisor and so fits dd digits; any digits of b above them must
    // read as zero.
    BigZero(b, dDigits);
    BigShiftRight(b, cc, shift, dd);

    ClearBytes(cc, 0, sizeof(cc));
    ClearBytes(dn, 0, sizeof(dn));
}

void BigMod(BigDigit* a, const BigDigit* b, unsigned bDigits, const BigDigit* c, unsigned cDigits) {
    BigDigit q[BigProductDigits];
    // The quotient is as long as the dividend, so bDigits may not exceed BigProductDigits.
    BigDivMod(q, a, b, bDigits, c, cDigits);
    ClearBytes(q, 0, sizeof(q));
}

void BigModMul(BigDigit* a, const BigDigit* b, const BigDigit* c, const BigDigit* d, unsigned n) {
    BigDigit t[BigProductDigits];
    BigMul(t, b, c, n);
    BigMod(a, t, 2 * n, d, n);
    ClearBytes(t, 0, sizeof(t));
}

namespace {
// -1 / d0 mod 2^32 for an odd d0, by Newton's iteration (each step doubles the bits).
BigDigit NegativeInverse(BigDigit d0) {
    // An odd d0 is its own inverse mod 8, so the start has 3 right bits and five steps pass 32.
    // For d0 = 3, one step gives 3 x (2 - 9) = -21, and 3 x -21 = -63 is 1 mod 64.
    BigDigit x = d0;
    for (int i = 0; i < 5; ++i)
        x *= 2 - d0 * x;
    return 0 - x;
}

// a = b x c / 2^(32n) mod d, d odd of n digits, b below 2^(32n) and c below d (Montgomery's
// product: no division). a may be b or c.
void MontgomeryMul(BigDigit* a, const BigDigit* b, const BigDigit* c, const BigDigit* d,
                   BigDigit dInverse, unsigned n) {
    BigDigit t[BigMaxDigits + 2] = {};
    for (unsigned i = 0; i < n; ++i) {
        uint64_t carry = 0;
        for (unsigned j = 0; j < n; ++j) {
            const uint64_t s = static_cast<uint64_t>(b[j]) * c[i] + t[j] + carry;
            t[j] = Low(s);
            carry = High(s);
        }
        uint64_t s = static_cast<uint64_t>(t[n]) + carry;
        t[n] = Low(s);
        t[n + 1] = High(s);
        // Adds m x d so that the low digit becomes 0, and drops that digit.
        const BigDigit m = t[0] * dInverse;
        // dInverse is -1 / d[0], so m x d[0] cancels t[0] mod 2^32; only the carry survives. In
        // decimal with d = 7, dInverse is 7: t[0] = 4 gives m = 8, and 8 x 7 + 4 = 60 ends in 0.
        s = static_cast<uint64_t>(m) * d[0] + t[0];
        carry = High(s);
        for (unsigned j = 1; j < n; ++j) {
            s = static_cast<uint64_t>(m) * d[j] + t[j] + carry;
            t[j - 1] = Low(s);
            carry = High(s);
        }
        s = static_cast<uint64_t>(t[n]) + carry;
        t[n - 1] = Low(s);
        t[n] = t[n + 1] + High(s);
    }
    // t is below 2d.
    if (t[n] != 0 || BigCompare(t, d, n) >= 0)
        BigSub(t, t, d, n);
    BigCopy(a, t, n);
    ClearBytes(t, 0, sizeof(t));
}

// a = b^2 / 2^(32n) mod d, as MontgomeryMul(a, b, b, ...) but with each cross product
// taken once.
void MontgomerySquare(BigDigit* a, const BigDigit* b, const BigDigit* d, BigDigit dInverse,
                      unsigned n) {
    BigDigit t[BigProductDigits + 1] = {};
    // First the products of different digits, each pair once; the shift then doubles them and the
    // next loop adds the squares. For digits x and y this is 2xy + x^2 + y^2 at their places.
    for (unsigned i = 0; i + 1 < n; ++i) {
        uint64_t carry = 0;
        for (unsigned j = i + 1; j < n; ++j) {
            const uint64_t s = static_cast<uint64_t>(b[i]) * b[j] + t[i + j] + carry;
            t[i + j] = Low(s);
            carry = High(s);
        }
        // Assigned, not added: no earlier row has reached this digit.
        t[i + n] = static_cast<BigDigit>(carry);
    }
    t[2 * n] = BigShiftLeft(t, t, 1, 2 * n);
    uint64_t carry = 0;
    for (unsigned i = 0; i < n; ++i) {
        uint64_t s = static_cast<uint64_t>(b[i]) * b[i] + t[2 * i] + carry;
        t[2 * i] = Low(s);
        s = static_cast<uint64_t>(t[2 * i + 1]) + High(s);
        t[2 * i + 1] = Low(s);
        carry = High(s);
    }
    t[2 * n] += static_cast<BigDigit>(carry);
    // Adds m x d x 2^(32i) so that digit i becomes 0, for each of the n low digits.
    for (unsigned i = 0; i < n; ++i) {
        const BigDigit m = t[i] * dInverse;
        uint64_t c = 0;
        for (unsigned j = 0; j < n; ++j) {
            const uint64_t s = static_cast<uint64_t>(m) * d[j] + t[i + j] + c;
            t[i + j] = Low(s);
            c = High(s);
        }
        // The carry may ripple past the digits just written, up to t[2n], and the loop stops as
        // soon as nothing is left to carry.
        for (unsigned k = i + n; c != 0 && k <= 2 * n; ++k) {
            const uint64_t s = static_cast<uint64_t>(t[k]) + c;
            t[k] = Low(s);
            c = High(s);
        }
    }
    // t / 2^(32n) is below 2d.
    BigDigit* r = t + n;
    if (r[n] != 0 || BigCompare(r, d, n) >= 0)
        BigSub(r, r, d, n);
    BigCopy(a, r, n);
    ClearBytes(t, 0, sizeof(t));
}

// BigModPow for an odd modulus d of n digits (2 to BigMaxDigits - 1) and a non-zero
// exponent: the same steps in Montgomery's form.
void MontgomeryPow(BigDigit* a, const BigDigit* b, unsigned bDigits, const BigDigit* c,
                   unsigned cDigits, const BigDigit* d, unsigned n) {
    const BigDigit inverse = NegativeInverse(d[0]);
    BigDigit r[BigMaxDigits + 1] = {}, r2[BigMaxDigits], x[BigMaxDigits], t[BigMaxDigits];
    BigDigit table[3][BigMaxDigits];
    // r = 2^(32n) mod d, the form's 1; r2 = r^2 mod d turns a number into the form.
    r[n] = 1;
    // r enters as 2^(32n), which takes n + 1 digits, and leaves with n significant ones.
    BigMod(r, r, n + 1, d, n);
    BigModMul(r2, r, r, d, n);
    BigMod(x, b, bDigits, d, n);
    // The table holds b, b^2 and b^3 in Montgomery's form, one entry for each non-zero pair of
    // exponent bits.
    MontgomeryMul(table[0], x, r2, d, inverse, n);
    MontgomeryMul(table[1], table[0], table[0], d, inverse, n);
    MontgomeryMul(table[2], table[1], table[0], d, inverse, n);
    BigCopy(t, r, n);

    unsigned cd = BigDigitCount(c, cDigits);
    for (int i = static_cast<int>(cd) - 1; i >= 0; --i) {
        BigDigit ci = c[i];
        unsigned bits = 32;
        if (i == static_cast<int>(cd) - 1) {
            // Drops leading zero pairs of the top digit. For 65537, 7 pairs go and 18 bits, or 9
            // pairs, remain.
            while (bits > 0 && (ci >> 30) == 0) {
                ci <<= 2;
                bits -= 2;
            }
        }
        // Two squarings raise t to the fourth power, then the pair's table entry is multiplied in.
        // Exponent 13 is the pairs 11 and 01: t becomes b^3, then b^12 x b = b^13.
        for (unsigned j = 0; j < bits; j += 2, ci <<= 2) {
            MontgomerySquare(t, t, d, inverse, n);
            MontgomerySquare(t, t, d, inverse, n);
            unsigned s = ci >> 30;
            if (s != 0)
                MontgomeryMul(t, t, table[s - 1], d, inverse, n);
        }
    }
    // Out of the form: t x 1 / 2^(32n).
    BigZero(x, n);
    x[0] = 1;
    MontgomeryMul(a, t, x, d, inverse, n);
    ClearBytes(table, 0, sizeof(table));
    ClearBytes(t, 0, sizeof(t));
    ClearBytes(x, 0, sizeof(x));
}
} // namespace

void BigModPow(BigDigit* a, const BigDigit* b, const BigDigit* c, unsigned cDigits,
               const BigDigit* d, unsigned dDigits) {
    const unsigned n = BigDigitCount(d, dDigits);
    // An even d[0] has no inverse mod 2^32, so Montgomery's form needs an odd modulus. A zero
    // exponent takes the path below, where the loop does not run and t stays 1.
    if (n >= 2 && n < BigMaxDigits && (d[0] & 1) != 0 && BigDigitCount(c, cDigits) != 0) {
        MontgomeryPow(a, b, dDigits, c, cDigits, d, n);
        // The quick path writes only the modulus's n significant digits, while the caller expects
        // dDigits.
        BigZero(a + n, dDigits - n);
        return;
    }
    BigDigit table[3][BigMaxDigits];
    BigDigit t[BigMaxDigits];

    // b may still be larger than d here; every product that uses it is reduced by BigModMul.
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
