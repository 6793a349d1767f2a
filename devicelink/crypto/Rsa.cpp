#include "Rsa.h"

#include "BigNum.h"

uint32_t RandomState = 0;

namespace {
// Every block of this system is at most 1024 bits.
constexpr unsigned MaxBlockBytes = 128;

unsigned BlockBytes(const uint8_t bits[4]) {
    return (RsaKeyBits(bits) + 7) / 8;
}
} // namespace

uint32_t RsaKeyBits(const uint8_t bits[4]) {
    return static_cast<uint32_t>(bits[0]) | static_cast<uint32_t>(bits[1]) << 8 |
           static_cast<uint32_t>(bits[2]) << 16 | static_cast<uint32_t>(bits[3]) << 24;
}

void RsaSetKeyBits(uint8_t bits[4], uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bits[i] = static_cast<uint8_t>(value >> (8 * i));
}

int RsaPrivateCrt(uint8_t* output, unsigned* outputLength, const uint8_t* input,
                  unsigned inputLength, const RsaPrivateKeyRecord* key) {
    unsigned k = BlockBytes(key->bits);
    if (k > MaxBlockBytes)
        return RsaLengthError;

    BigDigit c[BigMaxDigits], cP[BigMaxDigits], cQ[BigMaxDigits], dP[BigMaxDigits],
        dQ[BigMaxDigits], mP[BigMaxDigits], mQ[BigMaxDigits], n[BigMaxDigits], p[BigMaxDigits],
        q[BigMaxDigits], qInv[BigMaxDigits], t[BigMaxDigits];

    BigFromBytes(c, BigMaxDigits, input, inputLength);
    BigFromBytes(n, BigMaxDigits, key->modulus, sizeof(key->modulus));
    BigFromBytes(p, BigMaxDigits, key->prime[0], sizeof(key->prime[0]));
    BigFromBytes(q, BigMaxDigits, key->prime[1], sizeof(key->prime[1]));
    BigFromBytes(dP, BigMaxDigits, key->primeExponent[0], sizeof(key->primeExponent[0]));
    BigFromBytes(dQ, BigMaxDigits, key->primeExponent[1], sizeof(key->primeExponent[1]));
    BigFromBytes(qInv, BigMaxDigits, key->coefficient, sizeof(key->coefficient));

    unsigned cDigits = BigDigitCount(c, BigMaxDigits);
    unsigned nDigits = BigDigitCount(n, BigMaxDigits);
    unsigned pDigits = BigDigitCount(p, BigMaxDigits);

    int result = 0;
    // Compared over every digit, so that an input longer than the modulus is refused too.
    // The product t x q must fit one working number.
    if (BigCompare(c, n, BigMaxDigits) >= 0 || 2 * pDigits > BigMaxDigits) {
        result = RsaDataError;
    } else {
        BigZero(cP, BigMaxDigits);
        BigZero(cQ, BigMaxDigits);
        BigZero(mP, BigMaxDigits);
        BigZero(t, BigMaxDigits);
        BigMod(cP, c, cDigits, p, pDigits);
        BigMod(cQ, c, cDigits, q, pDigits);
        BigModPow(mP, cP, dP, pDigits, p, pDigits);
        BigZero(mQ, nDigits);
        BigModPow(mQ, cQ, dQ, pDigits, q, pDigits);

        if (BigCompare(mP, mQ, pDigits) >= 0) {
            BigSub(t, mP, mQ, pDigits);
        } else {
            BigSub(t, mQ, mP, pDigits);
            BigSub(t, p, t, pDigits);
        }
        BigModMul(t, t, qInv, p, pDigits);
        BigMul(t, t, q, pDigits);
        BigAdd(t, t, mQ, nDigits);

        *outputLength = k;
        BigToBytes(output, k, t, nDigits);
    }

    ClearBytes(c, 0, sizeof(c));
    ClearBytes(cP, 0, sizeof(cP));
    ClearBytes(cQ, 0, sizeof(cQ));
    ClearBytes(dP, 0, sizeof(dP));
    ClearBytes(dQ, 0, sizeof(dQ));
    ClearBytes(mP, 0, sizeof(mP));
    ClearBytes(mQ, 0, sizeof(mQ));
    ClearBytes(p, 0, sizeof(p));
    ClearBytes(q, 0, sizeof(q));
    ClearBytes(qInv, 0, sizeof(qInv));
    ClearBytes(t, 0, sizeof(t));
    return result;
}

int RsaPrivateEncrypt(uint8_t* output, unsigned* outputLength, const uint8_t* data,
                      unsigned dataLength, const RsaPrivateKeyRecord* key, uint8_t paddingMarker) {
    unsigned k = BlockBytes(key->bits);
    if (k > MaxBlockBytes || dataLength + 11 > k)
        return RsaLengthError;

    uint8_t block[MaxBlockBytes];
    block[0] = paddingMarker;
    block[1] = 0x01;
    unsigned fill = k - dataLength - 3;
    ClearBytes(&block[2], 0xFF, fill);
    block[2 + fill] = 0x00;
    CopyBytes(&block[3 + fill], data, dataLength);

    int result = RsaPrivateCrt(output, outputLength, block, k, key);
    ClearBytes(block, 0, sizeof(block));
    return result;
}

int rsa_public_block(uint8_t* output, unsigned* outputLength, const uint8_t* input,
                     unsigned inputLength, const RsaPublicKeyRecord* key) {
    unsigned k = BlockBytes(key->bits);
    if (k > MaxBlockBytes)
        return RsaLengthError;

    BigDigit m[BigMaxDigits], n[BigMaxDigits], e[BigMaxDigits], c[BigMaxDigits];
    BigFromBytes(m, BigMaxDigits, input, inputLength);
    BigFromBytes(n, BigMaxDigits, key->modulus, sizeof(key->modulus));
    BigFromBytes(e, BigMaxDigits, key->exponent, sizeof(key->exponent));
    unsigned nDigits = BigDigitCount(n, BigMaxDigits);
    unsigned eDigits = BigDigitCount(e, BigMaxDigits);

    int result = 0;
    if (BigCompare(m, n, BigMaxDigits) >= 0) {
        result = RsaDataError;
    } else {
        BigZero(c, BigMaxDigits);
        BigModPow(c, m, e, eDigits, n, nDigits);
        *outputLength = k;
        BigToBytes(output, k, c, nDigits);
    }
    ClearBytes(c, 0, sizeof(c));
    ClearBytes(m, 0, sizeof(m));
    return result;
}

int rsa_public_decrypt_block(uint8_t* output, unsigned* outputLength, const uint8_t* input,
                             unsigned inputLength, const RsaPublicKeyRecord* key,
                             uint8_t paddingMarker) {
    unsigned k = BlockBytes(key->bits);
    // A block shorter than 11 bytes cannot carry the padding.
    if (k > MaxBlockBytes || k < 11 || inputLength > k)
        return RsaLengthError;

    uint8_t block[MaxBlockBytes];
    unsigned blockLength = 0;
    int result = rsa_public_block(block, &blockLength, input, inputLength, key);
    if (result == 0) {
        if (blockLength != k) {
            result = RsaLengthError;
        } else if (block[0] != paddingMarker || block[1] != 0x01) {
            result = RsaDataError;
        } else {
            unsigned i = 2;
            while (i < k - 1 && block[i] == 0xFF)
                ++i;
            if (block[i] != 0x00) {
                result = RsaDataError;
            } else {
                unsigned start = i + 1;
                unsigned length = k - start;
                // Fewer than 8 padding bytes.
                if (length + 11 > k) {
                    result = RsaDataError;
                } else {
                    *outputLength = length;
                    CopyBytes(output, &block[start], length);
                }
            }
        }
    }
    ClearBytes(block, 0, sizeof(block));
    return result;
}

uint32_t NextRandom(uint32_t seed) {
    if (seed != 0)
        RandomState = seed;
    RandomState = RandomState * 22695477u + 1u;
    return RandomState;
}
