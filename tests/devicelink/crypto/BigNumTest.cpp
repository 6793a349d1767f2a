/*
 * Checks the big-number routines against GMP, which works out the same result from the same
 * operands. ToDigits turns GMP values into arrays of 32-bit digits, lowest digit first, and
 * FromDigits turns results back. The parameterised tests run rows of operand sizes and shapes
 * through multiplication, division, modular powers, addition and shifts. The edge tests fix what
 * happens with zero divisors, zero exponents, lengths that do not match and outputs that share an
 * array with an input. Output arrays are mostly filled with a marker digit first, so that a write
 * past the promised length shows.
 */
#include "BigNum.h"
#include "GmpOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {
using Number = std::array<BigDigit, BigDividendDigits>;
// An output digit that still holds this value was not written. The tests look at the first digit
// behind the result, or at the whole array where nothing may be written.
constexpr BigDigit Sentinel = 0xA5A5A5A5u;

Number Filled(BigDigit v) {
    Number a;
    a.fill(v);
    return a;
}

// Operand shapes that reach the different paths of the division and the window.
enum class Shape { Random, AllOnes, TopAllOnes, TopOne, PowerOfTwo, SparseHigh };

mpz_class MakeOperand(std::mt19937_64& rng, unsigned bits, Shape shape) {
    mpz_class v = 0;
    // Has to come first: with zero bits the unsigned bits - 1 below would wrap round.
    if (bits == 0)
        return v;
    switch (shape) {
    case Shape::Random:
        for (unsigned i = 0; i < bits; ++i)
            if (rng() & 1)
                mpz_setbit(v.get_mpz_t(), i);
        // The top bit is set whatever the random bits gave, so the value has exactly the length
        // asked for.
        mpz_setbit(v.get_mpz_t(), bits - 1);
        break;
    case Shape::AllOnes:
        v = (mpz_class(1) << bits) - 1;
        break;
    case Shape::TopAllOnes: {
        // The top digit 0xFFFFFFFF after normalisation, the rest random.
        for (unsigned i = 0; i < bits; ++i)
            if (rng() & 1)
                mpz_setbit(v.get_mpz_t(), i);
        // For 40 bits, bits 8 to 39 are set and bits 0 to 7 stay random. Below 32 bits the whole
        // value becomes ones.
        unsigned top = bits >= 32 ? bits - 32 : 0;
        for (unsigned i = top; i < bits; ++i)
            mpz_setbit(v.get_mpz_t(), i);
        break;
    }
    case Shape::TopOne: {
        // A top digit of 1 takes the largest normalising shift.
        unsigned top = ((bits - 1) / 32) * 32;
        for (unsigned i = 0; i < top; ++i)
            if (rng() & 1)
                mpz_setbit(v.get_mpz_t(), i);
        mpz_setbit(v.get_mpz_t(), top);
        break;
    }
    case Shape::PowerOfTwo:
        mpz_setbit(v.get_mpz_t(), bits - 1);
        break;
    case Shape::SparseHigh:
        mpz_setbit(v.get_mpz_t(), bits - 1);
        mpz_setbit(v.get_mpz_t(), 0);
        break;
    }
    return v;
}

unsigned DigitsOf(const mpz_class& v) {
    // Rounds up to whole digits: 32 bits give 1, 33 bits give 2, and zero gives 0.
    return (BitLength(v) + 31) / 32;
}

struct SizeRow {
    unsigned bBits, cBits;
    Shape shape;
};

std::string RowName(const testing::TestParamInfo<SizeRow>& info) {
    // The order must follow Shape, whose value is the index. The row number at the end of the name
    // keeps names apart if two rows have the same sizes and shape.
    static const char* const names[] = {"Random", "AllOnes",    "TopAllOnes",
                                        "TopOne", "PowerOfTwo", "SparseHigh"};
    return std::to_string(info.param.bBits) + "x" + std::to_string(info.param.cBits) + "_" +
           names[static_cast<int>(info.param.shape)] + "_" + std::to_string(info.index);
}

// Operand bit lengths from 1 to 1056 (33 digits), on and around digit edges.
const SizeRow SizeTable[] = {
    {1, 1, Shape::Random},          {31, 32, Shape::Random},         {32, 32, Shape::AllOnes},
    {33, 1, Shape::Random},         {64, 32, Shape::TopAllOnes},     {65, 33, Shape::TopOne},
    {96, 64, Shape::AllOnes},       {200, 100, Shape::Random},       {255, 257, Shape::SparseHigh},
    {512, 512, Shape::Random},      {513, 511, Shape::TopAllOnes},   {1000, 17, Shape::TopOne},
    {1023, 1024, Shape::Random},    {1024, 1024, Shape::AllOnes},    {1024, 512, Shape::PowerOfTwo},
    {1055, 1056, Shape::Random},    {1056, 1056, Shape::TopAllOnes}, {1056, 1, Shape::AllOnes},
    {1056, 32, Shape::TopOne},      {1056, 1056, Shape::AllOnes},    {700, 1056, Shape::Random},
    {1056, 900, Shape::SparseHigh}, {31, 1056, Shape::Random},       {1056, 33, Shape::TopAllOnes},
};

class BigArithmeticVectors : public testing::TestWithParam<SizeRow> {
protected:
    // A fixed seed makes a failing row fail again with the same numbers. The factor 2000 is above
    // the largest cBits, so different sizes give different seeds.
    std::mt19937_64 rng{0x5EED0000u +
                        static_cast<unsigned>(GetParam().bBits * 2000 + GetParam().cBits)};
};

TEST_P(BigArithmeticVectors, MultiplyMatchesGmp) {
    const SizeRow& row = GetParam();
    for (int round = 0; round < 4; ++round) {
        mpz_class b = MakeOperand(rng, row.bBits, round == 0 ? row.shape : Shape::Random);
        mpz_class c = MakeOperand(rng, row.cBits, row.shape);
        // Both factors are given with the digit count of the longer one, so the shorter one has
        // leading zero digits.
        unsigned n = std::max(DigitsOf(b), DigitsOf(c));
        Number bd = Filled(Sentinel), cd = Filled(Sentinel), ad = Filled(Sentinel);
        ToDigits(bd.data(), n, b);
        ToDigits(cd.data(), n, c);
        BigMul(ad.data(), bd.data(), cd.data(), n);
        EXPECT_EQ(FromDigits(ad.data(), 2 * n), b * c);
        // With 33 digits this is index 66, so the array has to be longer than a full product.
        EXPECT_EQ(ad[2 * n], Sentinel) << "wrote past 2n digits";
    }
}

TEST_P(BigArithmeticVectors, DivideMatchesGmp) {
    const SizeRow& row = GetParam();
    for (int round = 0; round < 4; ++round) {
        // Dividends up to 2 x 1056 bits, as products are.
        mpz_class c = MakeOperand(rng, row.bBits, Shape::Random) *
                      (round % 2 == 0 ? MakeOperand(rng, row.cBits, Shape::Random) : mpz_class(1));
        mpz_class d = MakeOperand(rng, row.cBits, row.shape);
        unsigned cDigits = std::max(DigitsOf(c), 1u);
        // In the last round the divisor gets a leading zero digit if there is room. Division has
        // to find the real top digit itself.
        unsigned dDigits = DigitsOf(d) + (round == 3 && DigitsOf(d) < BigMaxDigits ? 1 : 0);
        Number cd = Filled(Sentinel), dd = Filled(Sentinel), q = Filled(Sentinel),
               r = Filled(Sentinel);
        ToDigits(cd.data(), cDigits, c);
        ToDigits(dd.data(), dDigits, d);
        BigDivMod(q.data(), r.data(), cd.data(), cDigits, dd.data(), dDigits);
        mpz_class qq, rr;
        mpz_tdiv_qr(qq.get_mpz_t(), rr.get_mpz_t(), c.get_mpz_t(), d.get_mpz_t());
        EXPECT_EQ(FromDigits(q.data(), cDigits), qq);
        EXPECT_EQ(FromDigits(r.data(), dDigits), rr);
        EXPECT_EQ(q[cDigits], Sentinel);
        EXPECT_EQ(r[dDigits], Sentinel);

        // BigMod into the dividend's own array.
        if (cDigits >= dDigits) {
            BigMod(cd.data(), cd.data(), cDigits, dd.data(), dDigits);
            EXPECT_EQ(FromDigits(cd.data(), dDigits), rr);
        }
    }
}

TEST_P(BigArithmeticVectors, ModularPowerMatchesGmp) {
    const SizeRow& row = GetParam();
    mpz_class m = MakeOperand(rng, row.bBits, row.shape);
    if (m <= 1)
        m = 3;
    unsigned n = DigitsOf(m);
    for (int round = 0; round < 2; ++round) {
        // Bases below 2^(32n), not always below the modulus.
        mpz_class b = MakeOperand(rng, std::max(1u, 32 * n - (round == 0 ? 0 : 7)), Shape::Random);
        mpz_class e =
            MakeOperand(rng, round == 0 ? row.cBits : std::min(row.cBits, 40u), Shape::Random);
        // One digit more than needed, up to the maximum, so that most exponents start with a zero
        // digit.
        unsigned eDigits = std::min(DigitsOf(e) + 1, BigMaxDigits);
        Number md = Filled(Sentinel), bd = Filled(Sentinel), ed = Filled(Sentinel),
               ad = Filled(Sentinel);
        ToDigits(md.data(), n, m);
        ToDigits(bd.data(), n, b);
        ToDigits(ed.data(), eDigits, e);
        BigModPow(ad.data(), bd.data(), ed.data(), eDigits, md.data(), n);
        mpz_class expect;
        mpz_powm(expect.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
        EXPECT_EQ(FromDigits(ad.data(), n), expect) << "modulus bits " << BitLength(m);
        EXPECT_EQ(ad[n], Sentinel);

        // a = b x c mod d with the output the same array as an input.
        Number x = bd;
        // The factors are not reduced first and can be above the modulus; the result must still be
        // the full remainder.
        BigModMul(x.data(), x.data(), bd.data(), md.data(), n);
        EXPECT_EQ(FromDigits(x.data(), n), (b * b) % m);
    }
}

TEST_P(BigArithmeticVectors, AddSubtractAndShiftsMatchGmp) {
    const SizeRow& row = GetParam();
    mpz_class b = MakeOperand(rng, row.bBits, row.shape);
    mpz_class c = MakeOperand(rng, row.cBits, Shape::Random);
    unsigned n = std::max(DigitsOf(b), DigitsOf(c));
    mpz_class base = mpz_class(1) << (32 * n);
    // Zero-filled here and not marked, because BigDigitCount below reads up to BigMaxDigits and
    // would count markers above digit n.
    Number bd{}, cd{}, ad{};
    ToDigits(bd.data(), n, b);
    ToDigits(cd.data(), n, c);

    BigDigit carry = BigAdd(ad.data(), bd.data(), cd.data(), n);
    EXPECT_EQ(FromDigits(ad.data(), n) + carry * base, b + c);
    BigDigit borrow = BigSub(ad.data(), bd.data(), cd.data(), n);
    EXPECT_EQ(borrow, b < c ? 1u : 0u);
    // A negative difference wraps by one base, 2^(32n), as the digits do when BigSub returns a
    // borrow of 1.
    mpz_class diff = b - c;
    if (diff < 0)
        diff += base;
    EXPECT_EQ(FromDigits(ad.data(), n), diff);

    for (unsigned bits : {0u, 1u, 7u, 16u, 31u}) {
        // The return value holds the bits pushed out at the top. One digit 0x80000001 shifted left
        // by 1 leaves 2 and returns 1.
        BigDigit out = BigShiftLeft(ad.data(), bd.data(), bits, n);
        mpz_class shifted = b << bits;
        EXPECT_EQ(FromDigits(ad.data(), n), shifted % base) << bits;
        EXPECT_EQ(mpz_class(out), shifted / base) << bits;
        out = BigShiftRight(ad.data(), bd.data(), bits, n);
        EXPECT_EQ(FromDigits(ad.data(), n), b >> bits) << bits;
        // Bits lost on the right come back at the top of the returned digit, ready for the next
        // lower one: 5 shifted by 1 leaves 2 and returns 0x80000000.
        mpz_class lost = b % (mpz_class(1) << bits);
        EXPECT_EQ(mpz_class(out), bits == 0 ? mpz_class(0) : lost << (32 - bits)) << bits;
    }

    BigDigit k = static_cast<BigDigit>(rng());
    carry = BigAddMul(ad.data(), bd.data(), k, cd.data(), n);
    EXPECT_EQ(FromDigits(ad.data(), n) + mpz_class(carry) * base, b + mpz_class(k) * c);
    // The borrow is a whole digit here and not just 0 or 1. With one digit, 0 - 2 x 0xFFFFFFFF
    // leaves 2 and borrows 2.
    borrow = BigSubMul(ad.data(), bd.data(), k, cd.data(), n);
    EXPECT_EQ(FromDigits(ad.data(), n) - mpz_class(borrow) * base, b - mpz_class(k) * c);

    EXPECT_EQ(BigCompare(bd.data(), cd.data(), n), b > c ? 1 : (b < c ? -1 : 0));
    EXPECT_EQ(BigDigitCount(bd.data(), BigMaxDigits), DigitsOf(b));
}

INSTANTIATE_TEST_SUITE_P(Table, BigArithmeticVectors, testing::ValuesIn(SizeTable), RowName);

TEST(BigDigit, MultiplyAndDivideMatchWideArithmetic) {
    std::mt19937_64 rng(7);
    const BigDigit edges[] = {0, 1, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    std::vector<BigDigit> values(std::begin(edges), std::end(edges));
    for (int i = 0; i < 200; ++i)
        values.push_back(static_cast<BigDigit>(rng()));
    for (BigDigit b : values) {
        for (BigDigit c : {values[rng() % values.size()], BigDigit{0xFFFFFFFFu}, b}) {
            BigDigit p[2];
            BigDigitMul(p, b, c);
            uint64_t wide = static_cast<uint64_t>(b) * c;
            EXPECT_EQ(p[0], static_cast<BigDigit>(wide));
            EXPECT_EQ(p[1], static_cast<BigDigit>(wide >> 32));
            // Division needs the upper half of the divisor set and the high digit below it.
            BigDigit divisor = c | 0x10000u;
            // A high digit below the divisor keeps the quotient below 2^32, so that it fits the
            // one digit returned.
            BigDigit two[2] = {b, static_cast<BigDigit>(rng() % divisor)};
            uint64_t v = (static_cast<uint64_t>(two[1]) << 32) | two[0];
            EXPECT_EQ(BigDigitDiv(two, divisor), static_cast<BigDigit>(v / divisor));
        }
    }
}

TEST(BigEdges, DigitBits) {
    EXPECT_EQ(BigDigitBits(0), 0u);
    EXPECT_EQ(BigDigitBits(1), 1u);
    EXPECT_EQ(BigDigitBits(0x80000000u), 32u);
    EXPECT_EQ(BigDigitBits(0xFFFFu), 16u);
    EXPECT_EQ(BigDigitBits(0x10000u), 17u);
}

// Odd moduli of every length take Montgomery's form: the same powers as GMP, for bases
// above and below the modulus, moduli whose low or top digits are extreme, exponents of
// one digit to many, and a modulus given with leading zero digits.
TEST(BigEdges, OddModuliOfEveryLengthMatchGmp) {
    std::mt19937_64 rng(63);
    // Stops one short of the maximum, so that the width n + 1 below still fits and gives the
    // modulus its leading zero digit.
    for (unsigned n = 1; n < BigMaxDigits; ++n)
        for (Shape shape : {Shape::Random, Shape::AllOnes, Shape::TopOne, Shape::TopAllOnes}) {
            mpz_class m = MakeOperand(rng, 32 * n, shape) | 1;
            // Happens for one digit with TopOne, where the operand is exactly 1.
            if (m == 1)
                m = 3;
            const mpz_class b = MakeOperand(rng, 32 * n, Shape::Random);
            const mpz_class e =
                MakeOperand(rng, 1 + static_cast<unsigned>(rng() % (32 * n)), Shape::Random);
            const unsigned width = std::min(n + 1, BigMaxDigits);
            Number md = Filled(0), bd = Filled(0), ed = Filled(0), ad = Filled(Sentinel);
            ToDigits(md.data(), width, m);
            ToDigits(bd.data(), width, b);
            ToDigits(ed.data(), BigMaxDigits, e);
            BigModPow(ad.data(), bd.data(), ed.data(), BigMaxDigits, md.data(), width);
            mpz_class expect;
            mpz_powm(expect.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
            EXPECT_EQ(FromDigits(ad.data(), width), expect) << n << " digits";
            EXPECT_EQ(ad[width], Sentinel);
        }
}

TEST(BigEdges, ModPowWithZeroExponentIsUnreducedOne) {
    // With modulus 1 the remainder would be 0, yet the result is 1. A caller that needs a reduced
    // value has to handle the zero exponent itself.
    for (BigDigit modulus : {1u, 5u, 0xFFFFFFFFu}) {
        Number b = Filled(0), e = Filled(0), m = Filled(0), a = Filled(Sentinel);
        b[0] = 12345;
        m[0] = modulus;
        BigModPow(a.data(), b.data(), e.data(), 3, m.data(), 1);
        EXPECT_EQ(a[0], 1u) << modulus;
        EXPECT_EQ(a[1], Sentinel);
    }
    // Exponent 1 does reduce: 12345 mod 5.
    Number b = Filled(0), e = Filled(0), m = Filled(0), a = Filled(0);
    b[0] = 12345;
    e[0] = 1;
    m[0] = 7;
    BigModPow(a.data(), b.data(), e.data(), 1, m.data(), 1);
    // 7 x 1763 is 12341, so the digit is 4.
    EXPECT_EQ(a[0], 12345u % 7);
}

TEST(BigEdges, ZeroDivisorChangesNeitherOutput) {
    Number c = Filled(0), d = Filled(0), q = Filled(Sentinel), r = Filled(Sentinel);
    c[0] = 99;
    c[1] = 7;
    BigDivMod(q.data(), r.data(), c.data(), 2, d.data(), 4);
    // There is no error code in these calls, so a caller learns of a zero divisor only by checking
    // for it beforehand.
    EXPECT_EQ(q, Filled(Sentinel));
    EXPECT_EQ(r, Filled(Sentinel));
    Number a = Filled(Sentinel);
    BigMod(a.data(), c.data(), 2, d.data(), 4);
    EXPECT_EQ(a, Filled(Sentinel));
}

TEST(BigEdges, DividendShorterThanDivisor) {
    // The dividend's array holds markers above its two digits. The zero expected in r[2] therefore
    // shows that the remainder is padded and not read from beyond the dividend.
    Number c = Filled(Sentinel), d = Filled(0), q = Filled(Sentinel), r = Filled(Sentinel);
    c[0] = 0xDEADBEEF;
    c[1] = 0x12345678;
    d[0] = 1;
    d[1] = 2;
    d[2] = 0x40000000;
    BigDivMod(q.data(), r.data(), c.data(), 2, d.data(), 3);
    EXPECT_EQ(q[0], 0u);
    EXPECT_EQ(q[1], 0u);
    EXPECT_EQ(q[2], Sentinel) << "the quotient has the dividend's digits";
    EXPECT_EQ(r[0], 0xDEADBEEFu);
    EXPECT_EQ(r[1], 0x12345678u);
    EXPECT_EQ(r[2], 0u);
    EXPECT_EQ(r[3], Sentinel);
}

TEST(BigEdges, FromBytesOf64BytesInto33Digits) {
    uint8_t bytes[64];
    for (int i = 0; i < 64; ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    Number a = Filled(Sentinel);
    BigFromBytes(a.data(), 33, bytes, 64);
    // Bytes come highest first while digits go lowest first: the last four bytes, 61 to 64, make
    // digit 0, and the first four make digit 15.
    EXPECT_EQ(a[0], 0x3D3E3F40u);
    EXPECT_EQ(a[15], 0x01020304u);
    for (unsigned i = 16; i < 33; ++i)
        EXPECT_EQ(a[i], 0u) << i;
    EXPECT_EQ(a[33], Sentinel);

    // Leading bytes beyond 4n are dropped; a short string leaves a partial digit.
    BigFromBytes(a.data(), 2, bytes, 10);
    // Two digits hold 8 of the 10 bytes, so bytes 1 and 2 are lost and 3 to 10 remain.
    EXPECT_EQ(a[0], 0x0708090Au);
    EXPECT_EQ(a[1], 0x03040506u);
    BigFromBytes(a.data(), 2, bytes, 3);
    EXPECT_EQ(a[0], 0x00010203u);
    EXPECT_EQ(a[1], 0u);
}

TEST(BigEdges, ToBytesTruncatesAndPads) {
    Number a = Filled(0);
    a[0] = 0x11223344;
    a[1] = 0x55667788;
    a[2] = 0x99AABBCC;
    std::vector<uint8_t> out(6, 0xEE);
    BigToBytes(out.data(), 6, a.data(), 3);
    // Six bytes take all of digit 0 and the low half of digit 1; the higher bytes are cut without
    // notice.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x77, 0x88, 0x11, 0x22, 0x33, 0x44}));
    std::vector<uint8_t> wide(14, 0xEE);
    BigToBytes(wide.data(), 14, a.data(), 3);
    EXPECT_EQ(wide, (std::vector<uint8_t>{0, 0, 0x99, 0xAA, 0xBB, 0xCC, 0x55, 0x66, 0x77, 0x88,
                                          0x11, 0x22, 0x33, 0x44}));
}

TEST(BigEdges, ShiftBy32WritesNothingAndShiftBy0Copies) {
    Number b = Filled(0x80000001u), a = Filled(Sentinel);
    // A full digit is too far for these shifts. The call returns 0 and leaves the output as it
    // was, so longer shifts have to move whole digits separately.
    EXPECT_EQ(BigShiftLeft(a.data(), b.data(), 32, 4), 0u);
    EXPECT_EQ(a, Filled(Sentinel));
    EXPECT_EQ(BigShiftRight(a.data(), b.data(), 32, 4), 0u);
    EXPECT_EQ(a, Filled(Sentinel));
    EXPECT_EQ(BigShiftLeft(a.data(), b.data(), 0, 4), 0u);
    EXPECT_EQ(a[3], 0x80000001u);
    EXPECT_EQ(a[4], Sentinel);
    EXPECT_EQ(BigShiftRight(a.data(), b.data(), 0, 4), 0u);
}

TEST(BigEdges, MultiplyAddAndSubtractByZeroWriteNothing) {
    Number b = Filled(3), d = Filled(9), a = Filled(Sentinel);
    EXPECT_EQ(BigAddMul(a.data(), b.data(), 0, d.data(), 5), 0u);
    EXPECT_EQ(BigSubMul(a.data(), b.data(), 0, d.data(), 5), 0u);
    // With a zero factor b is not copied to the output either. The result is right only where
    // output and b are the same array, or where the caller copies first.
    EXPECT_EQ(a, Filled(Sentinel));
}

TEST(BigEdges, CompareCountCopyZero) {
    Number a = Filled(0), b = Filled(0);
    EXPECT_EQ(BigDigitCount(a.data(), 33), 0u);
    EXPECT_EQ(BigCompare(a.data(), b.data(), 33), 0);
    a[32] = 1;
    b[0] = 0xFFFFFFFF;
    EXPECT_EQ(BigDigitCount(a.data(), 33), 33u);
    EXPECT_EQ(BigCompare(a.data(), b.data(), 33), 1);
    EXPECT_EQ(BigCompare(b.data(), a.data(), 33), -1);
    // Without digit 32 the number in a is zero, so b is now the larger one.
    EXPECT_EQ(BigCompare(b.data(), a.data(), 32), 1) << "only the digits given count";
    BigCopy(b.data(), a.data(), 33);
    EXPECT_EQ(BigCompare(a.data(), b.data(), 33), 0);
    BigZero(b.data(), 32);
    // Digit 32 lies just past the 32 cleared ones and still counts.
    EXPECT_EQ(BigDigitCount(b.data(), 33), 33u);
    EXPECT_EQ(BigDigitCount(b.data(), 32), 0u);
}

TEST(BigEdges, ClearAndCopyBytesOfLengthZeroTouchNothing) {
    // A length of zero must not touch the pointers, which is why null is passed.
    ClearBytes(nullptr, 0, 0);
    CopyBytes(nullptr, nullptr, 0);
    uint8_t buf[4] = {1, 2, 3, 4};
    ClearBytes(buf, 0xAB, 3);
    EXPECT_EQ(buf[0], 0xAB);
    EXPECT_EQ(buf[2], 0xAB);
    EXPECT_EQ(buf[3], 4);
    uint8_t src[2] = {9, 8};
    CopyBytes(buf, src, 2);
    EXPECT_EQ(buf[0], 9);
    EXPECT_EQ(buf[1], 8);
    EXPECT_EQ(buf[2], 0xAB);
}

TEST(BigEdges, MultiplyInPlace) {
    Number a = Filled(0);
    a[0] = 0xFFFFFFFF;
    a[1] = 0xFFFFFFFF;
    // The four result digits cover the two digits both factors are read from, so the product must
    // not be written there before the reading is done. The digits come out as 1, 0, 0xFFFFFFFE,
    // 0xFFFFFFFF.
    BigMul(a.data(), a.data(), a.data(), 2);
    mpz_class v = (mpz_class(1) << 64) - 1;
    EXPECT_EQ(FromDigits(a.data(), 4), v * v);
}
} // namespace
