// RSA key generation over our own big numbers.
#pragma once

#include "BigNum.h"
#include "Rsa.h"

#include <cstddef>
#include <cstdint>

// Fills the buffer from the system's random source; false when none answers.
bool FillRandom(uint8_t* buffer, size_t length);
// Miller-Rabin with base 2 and the given number of random bases; n odd and above 3.
bool IsProbablePrime(const BigDigit* n, unsigned digits, int rounds);
// result = a^-1 mod m, all of the given digits (at most BigMaxDigits); false
// when there is no inverse.
bool BigModInverse(BigDigit* result, const BigDigit* a, const BigDigit* m, unsigned digits);
// A fresh 1024-bit key with e = 65537 and p > q, both of 512 bits.
bool GenerateRsaKey(RsaPrivateKeyRecord& key);
void PublicKeyOf(const RsaPrivateKeyRecord& key, RsaPublicKeyRecord& pub);
