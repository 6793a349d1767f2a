// Unsigned multi-precision integers of 32-bit digits, least significant digit
// first, with the digit count given by the caller. Plain functions over caller
// arrays: no allocation, no global state. Outputs may alias inputs unless noted.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t BigDigit;
typedef uint16_t BigHalfDigit;

// 1024 bits / 32 + 1: the size of every working number.
constexpr unsigned BigMaxDigits = 33;
// Products, and the dividend buffer of a division (one digit more).
constexpr unsigned BigProductDigits = 2 * BigMaxDigits;
constexpr unsigned BigDividendDigits = 2 * BigMaxDigits + 1;

// a[0] = low digit, a[1] = high digit of b x c.
void BigDigitMul(BigDigit a[2], BigDigit b, BigDigit c);
// One quotient digit of the two-digit b (b[0] low, b[1] high) by c;
// requires b[1] < c and the upper half of c non-zero.
BigDigit BigDigitDiv(const BigDigit b[2], BigDigit c);
// a = b + c x d over n digits; the carry digit. c = 0 returns 0 and writes nothing.
BigDigit BigAddMul(BigDigit* a, const BigDigit* b, BigDigit c, const BigDigit* d, unsigned n);
// a = b - c x d over n digits; the borrow digit. c = 0 returns 0 and writes nothing.
BigDigit BigSubMul(BigDigit* a, const BigDigit* b, BigDigit c, const BigDigit* d, unsigned n);
// Significant bits of one digit, 0 to 32.
unsigned BigDigitBits(BigDigit a);

// Big-endian byte strings. Leading bytes beyond 4n are dropped; digits beyond
// the length are dropped.
void BigFromBytes(BigDigit* a, unsigned n, const uint8_t* bytes, unsigned length);
void BigToBytes(uint8_t* bytes, unsigned length, const BigDigit* a, unsigned n);

void BigCopy(BigDigit* a, const BigDigit* b, unsigned n);
void BigZero(BigDigit* a, unsigned n);
// a = b + c; the carry (0 or 1).
BigDigit BigAdd(BigDigit* a, const BigDigit* b, const BigDigit* c, unsigned n);
// a = b - c; the borrow (0 or 1).
BigDigit BigSub(BigDigit* a, const BigDigit* b, const BigDigit* c, unsigned n);
// a = b x c as a 2n-digit number, n at most BigMaxDigits.
void BigMul(BigDigit* a, const BigDigit* b, const BigDigit* c, unsigned n);
// Shifts by 0-31 bits; 32 or more returns 0 and writes nothing.
// Left: returns the bits shifted out of the top digit.
BigDigit BigShiftLeft(BigDigit* a, const BigDigit* b, unsigned bits, unsigned n);
// Right: returns the bits shifted out of the bottom digit, left-aligned.
BigDigit BigShiftRight(BigDigit* a, const BigDigit* b, unsigned bits, unsigned n);
// a = c div d (cDigits digits), b = c mod d (dDigits digits). cDigits at most
// 2 x BigMaxDigits, dDigits at most BigMaxDigits. A zero divisor leaves a and b
// unchanged.
void BigDivMod(BigDigit* a, BigDigit* b, const BigDigit* c, unsigned cDigits, const BigDigit* d,
               unsigned dDigits);
// a = b mod c (cDigits digits written).
void BigMod(BigDigit* a, const BigDigit* b, unsigned bDigits, const BigDigit* c, unsigned cDigits);
// a = b x c mod d, all n digits.
void BigModMul(BigDigit* a, const BigDigit* b, const BigDigit* c, const BigDigit* d, unsigned n);
// a = b^c mod d (dDigits digits); b has dDigits digits. A zero exponent gives
// 1, not reduced by the modulus.
void BigModPow(BigDigit* a, const BigDigit* b, const BigDigit* c, unsigned cDigits,
               const BigDigit* d, unsigned dDigits);
// 1 when a > b, -1 when a < b, 0 when equal.
int BigCompare(const BigDigit* a, const BigDigit* b, unsigned n);
// Significant digits (0 for zero).
unsigned BigDigitCount(const BigDigit* a, unsigned n);

// Fill and copy that are not optimised away; nothing happens for a length of 0.
void ClearBytes(void* pointer, int value, size_t length);
void CopyBytes(void* target, const void* source, size_t length);
