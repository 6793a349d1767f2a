// GMP as the oracle of the tests, and the tests' own RSA keys made with it.
#pragma once

#include "BigNum.h"
#include "Rsa.h"
#include "SigningKeys.h"

#include <cstdint>
#include <gmpxx.h>
#include <vector>

mpz_class FromDigits(const BigDigit* a, unsigned n);
// The value's low n digits; the digits above are 0.
void ToDigits(BigDigit* a, unsigned n, const mpz_class& v);
mpz_class FromBytes(const uint8_t* bytes, size_t length);
std::vector<uint8_t> ToBytes(const mpz_class& v, size_t length);
unsigned BitLength(const mpz_class& v);

struct TestKey {
    RsaPrivateKeyRecord priv;
    RsaPublicKeyRecord pub;
    mpz_class n, e, d, p, q;
};

// Sixteen fixed 1024-bit keys (p > q), drawn from a seeded generator.
const std::vector<TestKey>& TestKeys();
// Which "prime" of a crafted key is none.
enum class CompositeFactor { P, Q };
// A 1024-bit key like those of TestKeys, drawn from the seed, except that its p (or q) is
// the product of two primes of 256 bits: n = p x q, both of 512 bits, p > q, e = 65537,
// and dP, dQ, qInv and d derived from p - 1 and q - 1 as for primes, so that every
// check of the numbers' sizes and congruences holds and only primality is wrong. Its
// signatures do not open.
TestKey CompositePrimeKey(CompositeFactor which, unsigned long seed);
constexpr uint8_t TestMarker = 0x17;
extern const uint8_t TestHeaderText[16];
// Image keys 0-7, script-tool keys 8-15, check keys the counterparts of 8, 12, 13, 14, 15.
const SigningKeySet& TestKeySet();

// The type-1 block with the marker in front, k bytes.
std::vector<uint8_t> PaddedBlock(const std::vector<uint8_t>& data, uint8_t marker, size_t k = 128);
// block^d mod n and block^e mod n as 128 big-endian bytes.
std::vector<uint8_t> GmpPrivate(const TestKey& key, const std::vector<uint8_t>& block);
std::vector<uint8_t> GmpPublic(const TestKey& key, const uint8_t* block);
