// Padded RSA block operations (PKCS #1 v1.5 type 1 with a marker byte in front
// instead of 0x00), the key records and the permutation generator.
#pragma once

#include <cstdint>

// Every integer big-endian and right-aligned in its field; the bit count is
// little-endian.
struct RsaPrivateKeyRecord {
    uint8_t bits[4];
    uint8_t modulus[128];
    uint8_t publicExponent[128];
    uint8_t exponent[128];
    uint8_t prime[2][64];
    uint8_t primeExponent[2][64];
    uint8_t coefficient[64];
};
static_assert(sizeof(RsaPrivateKeyRecord) == 708);

struct RsaPublicKeyRecord {
    uint8_t bits[4];
    uint8_t modulus[128];
    uint8_t exponent[128];
};
static_assert(sizeof(RsaPublicKeyRecord) == 260);

constexpr int RsaDataError = 1025;
constexpr int RsaLengthError = 1030;

// The little-endian bit count of a key record.
uint32_t RsaKeyBits(const uint8_t bits[4]);
void RsaSetKeyBits(uint8_t bits[4], uint32_t value);

// output = input^d mod n, by the Chinese remainder theorem. Output buffers hold
// at least 128 bytes; the length is written on success only.
int RsaPrivateCrt(uint8_t* output, unsigned* outputLength, const uint8_t* input,
                  unsigned inputLength, const RsaPrivateKeyRecord* key);
// Pads the data to a block (marker, 01, FF..., 00, data) and applies RsaPrivateCrt.
int RsaPrivateEncrypt(uint8_t* output, unsigned* outputLength, const uint8_t* data,
                      unsigned dataLength, const RsaPrivateKeyRecord* key, uint8_t paddingMarker);
// output = input^e mod n.
int rsa_public_block(uint8_t* output, unsigned* outputLength, const uint8_t* input,
                     unsigned inputLength, const RsaPublicKeyRecord* key);
// Opens a block made by RsaPrivateEncrypt; output = the data it carries.
int rsa_public_decrypt_block(uint8_t* output, unsigned* outputLength, const uint8_t* input,
                             unsigned inputLength, const RsaPublicKeyRecord* key,
                             uint8_t paddingMarker);

// The generator's state, 0 when the program starts.
extern uint32_t RandomState;
// A non-zero seed replaces the state; returns state x 22695477 + 1 (mod 2^32).
uint32_t NextRandom(uint32_t seed);
