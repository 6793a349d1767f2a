// SHA-224 (FIPS 180-4) of a byte string, taken a whole block at a time.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t Sha224Size = 28;

void Sha224(const uint8_t* data, size_t length, uint8_t digest[Sha224Size]);
