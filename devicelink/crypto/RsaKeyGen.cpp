#include "RsaKeyGen.h"

#include <array>
#include <cerrno>
#include <random>
#include <vector>
#include <sys/random.h>

namespace {
constexpr unsigned PrimeDigits = 16; // 512 bits
constexpr unsigned ModulusDigits = 2 * PrimeDigits;
constexpr BigDigit PublicExponent = 65537;
constexpr unsigned PrimeRounds = 8;

// Odd primes below 2^15 for the sieve.
constexpr unsigned SieveLimit = 1u << 15;

struct SmallPrimes {
    std::array<uint16_t, 3600> values{};
    unsigned count = 0;
    SmallPrimes() {
        std::vector<bool> composite(SieveLimit);
        for (unsigned i = 3; i < SieveLimit; i += 2) {
            if (composite[i])
                continue;
            values[count++] = static_cast<uint16_t>(i);
            for (unsigned j = i * i; j < SieveLimit; j += 2 * i)
                composite[j] = true;
        }
    }
};

const SmallPrimes& Primes() {
    static const SmallPrimes primes;
    return primes;
}

BigDigit ModSmall(const BigDigit* a, unsigned digits, BigDigit m) {
    uint64_t r = 0;
    for (unsigned i = digits; i-- > 0;)
        r = ((r << 32) | a[i]) % m;
    return static_cast<BigDigit>(r);
}

bool IsOne(const BigDigit* a, unsigned digits) {
    return a[0] == 1 && BigDigitCount(a, digits) == 1;
}

bool RandomDigits(BigDigit* a, unsigned digits) {
    uint8_t bytes[4 * BigMaxDigits];
    if (!FillRandom(bytes, 4 * digits))
        return false;
    BigFromBytes(a, digits, bytes, 4 * digits);
    ClearBytes(bytes, 0, sizeof(bytes));
    return true;
}

// One Miller-Rabin round for the base a (2 <= a <= n - 2); n - 1 = r x 2^s.
bool WitnessPasses(const BigDigit* a, const BigDigit* n, const BigDigit* nMinus1, const BigDigit* r,
                   unsigned s, unsigned digits) {
    BigDigit x[BigMaxDigits];
    BigModPow(x, a, r, digits, n, digits);
    bool passes = IsOne(x, digits) || BigCompare(x, nMinus1, digits) == 0;
    for (unsigned i = 1; i < s && !passes; ++i) {
        BigModMul(x, x, x, n, digits);
        if (IsOne(x, digits))
            break; // a non-trivial root of 1: composite
        passes = BigCompare(x, nMinus1, digits) == 0;
    }
    ClearBytes(x, 0, sizeof(x));
    return passes;
}

// A random prime of 512 bits with its top two bits set and p mod 65537 != 1.
bool RandomPrime(BigDigit* p) {
    const SmallPrimes& sp = Primes();
    std::array<BigDigit, 3600> residues{};
    for (;;) {
        if (!RandomDigits(p, PrimeDigits))
            return false;
        p[PrimeDigits - 1] |= 0xC0000000u;
        p[0] |= 1;
        BigZero(p + PrimeDigits, BigMaxDigits - PrimeDigits);
        for (unsigned j = 0; j < sp.count; ++j)
            residues[j] = ModSmall(p, PrimeDigits, sp.values[j]);
        BigDigit eResidue = ModSmall(p, PrimeDigits, PublicExponent);

        // Walk the odd numbers from p, skipping those with a small factor.
        for (BigDigit delta = 0; delta < (1u << 20); delta += 2) {
            bool sieved = false;
            for (unsigned j = 0; j < sp.count && !sieved; ++j)
                sieved = (residues[j] + delta) % sp.values[j] == 0;
            if (sieved || (eResidue + delta) % PublicExponent == 1)
                continue;
            BigDigit candidate[BigMaxDigits];
            BigDigit step[BigMaxDigits] = {delta};
            BigAdd(candidate, p, step, BigMaxDigits);
            if (BigDigitCount(candidate, BigMaxDigits) > PrimeDigits)
                break; // ran past 512 bits: draw again
            if (IsProbablePrime(candidate, PrimeDigits, PrimeRounds)) {
                BigCopy(p, candidate, BigMaxDigits);
                ClearBytes(candidate, 0, sizeof(candidate));
                return true;
            }
        }
    }
}

} // namespace

bool FillRandom(uint8_t* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t got = getrandom(buffer + done, length - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        done += static_cast<size_t>(got);
    }
    if (done == length)
        return true;
    try {
        std::random_device device;
        while (done < length) {
            unsigned v = device();
            for (int i = 0; i < 4 && done < length; ++i)
                buffer[done++] = static_cast<uint8_t>(v >> (8 * i));
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool IsProbablePrime(const BigDigit* n, unsigned digits, int rounds) {
    BigDigit one[BigMaxDigits] = {1};
    BigDigit two[BigMaxDigits] = {2};
    BigDigit three[BigMaxDigits] = {3};
    BigDigit nMinus1[BigMaxDigits], r[BigMaxDigits], range[BigMaxDigits], a[BigMaxDigits];
    BigSub(nMinus1, n, one, digits);

    // n - 1 = r x 2^s
    unsigned s = 0;
    BigCopy(r, nMinus1, digits);
    while ((r[0] & 1) == 0 && BigDigitCount(r, digits) != 0) {
        BigShiftRight(r, r, 1, digits);
        ++s;
    }

    BigCopy(a, two, digits);
    bool prime = WitnessPasses(a, n, nMinus1, r, s, digits);

    // Random bases in [2, n - 2].
    BigSub(range, n, three, digits);
    for (int i = 0; i < rounds && prime; ++i) {
        BigDigit raw[BigMaxDigits];
        prime = RandomDigits(raw, digits);
        if (prime) {
            BigMod(a, raw, digits, range, digits);
            BigAdd(a, a, two, digits);
            prime = WitnessPasses(a, n, nMinus1, r, s, digits);
        }
        ClearBytes(raw, 0, sizeof(raw));
    }
    ClearBytes(a, 0, sizeof(a));
    ClearBytes(r, 0, sizeof(r));
    ClearBytes(nMinus1, 0, sizeof(nMinus1));
    return prime;
}

bool BigModInverse(BigDigit* result, const BigDigit* a, const BigDigit* m, unsigned digits) {
    // Extended Euclid with the coefficients kept mod m: t x a = r (mod m).
    BigDigit r0[BigMaxDigits], r1[BigMaxDigits], t0[BigMaxDigits], t1[BigMaxDigits];
    BigDigit q[BigProductDigits], rem[BigMaxDigits], u[BigMaxDigits];
    BigCopy(r0, m, digits);
    BigMod(r1, a, digits, m, digits);
    BigZero(t0, digits);
    BigZero(t1, digits);
    t1[0] = 1;
    while (BigDigitCount(r1, digits) != 0) {
        BigDivMod(q, rem, r0, digits, r1, digits);
        BigCopy(r0, r1, digits);
        BigCopy(r1, rem, digits);
        BigModMul(u, q, t1, m, digits);
        if (BigCompare(t0, u, digits) >= 0) {
            BigSub(u, t0, u, digits);
        } else {
            BigSub(u, u, t0, digits);
            BigSub(u, m, u, digits);
        }
        BigCopy(t0, t1, digits);
        BigCopy(t1, u, digits);
    }
    bool ok = IsOne(r0, digits);
    if (ok)
        BigCopy(result, t0, digits);
    ClearBytes(r0, 0, sizeof(r0));
    ClearBytes(r1, 0, sizeof(r1));
    ClearBytes(t0, 0, sizeof(t0));
    ClearBytes(t1, 0, sizeof(t1));
    ClearBytes(q, 0, sizeof(q));
    ClearBytes(rem, 0, sizeof(rem));
    ClearBytes(u, 0, sizeof(u));
    return ok;
}

bool GenerateRsaKey(RsaPrivateKeyRecord& key) {
    BigDigit p[BigMaxDigits], q[BigMaxDigits], n[BigMaxDigits], e[BigMaxDigits] = {PublicExponent};
    BigDigit p1[BigMaxDigits], q1[BigMaxDigits], phi[BigMaxDigits], d[BigMaxDigits];
    BigDigit dP[BigMaxDigits], dQ[BigMaxDigits], qInv[BigMaxDigits];
    BigDigit one[BigMaxDigits] = {1};
    bool ok = false;
    for (;;) {
        if (!RandomPrime(p) || !RandomPrime(q))
            break;
        int order = BigCompare(p, q, PrimeDigits);
        if (order == 0)
            continue;
        if (order < 0) {
            BigCopy(d, p, PrimeDigits);
            BigCopy(p, q, PrimeDigits);
            BigCopy(q, d, PrimeDigits);
        }
        BigZero(n, BigMaxDigits);
        BigMul(n, p, q, PrimeDigits);
        BigSub(p1, p, one, PrimeDigits);
        BigSub(q1, q, one, PrimeDigits);
        BigZero(phi, BigMaxDigits);
        BigMul(phi, p1, q1, PrimeDigits);
        BigZero(d, BigMaxDigits);
        // p and q are not 1 mod 65537, so e is prime to phi.
        if (!BigModInverse(d, e, phi, ModulusDigits) || !BigModInverse(qInv, q, p, PrimeDigits))
            continue;
        BigMod(dP, d, ModulusDigits, p1, PrimeDigits);
        BigMod(dQ, d, ModulusDigits, q1, PrimeDigits);

        ClearBytes(&key, 0, sizeof(key));
        RsaSetKeyBits(key.bits, 1024);
        BigToBytes(key.modulus, sizeof(key.modulus), n, ModulusDigits);
        BigToBytes(key.publicExponent, sizeof(key.publicExponent), e, 1);
        BigToBytes(key.exponent, sizeof(key.exponent), d, ModulusDigits);
        BigToBytes(key.prime[0], sizeof(key.prime[0]), p, PrimeDigits);
        BigToBytes(key.prime[1], sizeof(key.prime[1]), q, PrimeDigits);
        BigToBytes(key.primeExponent[0], sizeof(key.primeExponent[0]), dP, PrimeDigits);
        BigToBytes(key.primeExponent[1], sizeof(key.primeExponent[1]), dQ, PrimeDigits);
        BigToBytes(key.coefficient, sizeof(key.coefficient), qInv, PrimeDigits);
        ok = true;
        break;
    }
    ClearBytes(p, 0, sizeof(p));
    ClearBytes(q, 0, sizeof(q));
    ClearBytes(p1, 0, sizeof(p1));
    ClearBytes(q1, 0, sizeof(q1));
    ClearBytes(phi, 0, sizeof(phi));
    ClearBytes(d, 0, sizeof(d));
    ClearBytes(dP, 0, sizeof(dP));
    ClearBytes(dQ, 0, sizeof(dQ));
    ClearBytes(qInv, 0, sizeof(qInv));
    return ok;
}

void PublicKeyOf(const RsaPrivateKeyRecord& key, RsaPublicKeyRecord& pub) {
    CopyBytes(pub.bits, key.bits, sizeof(pub.bits));
    CopyBytes(pub.modulus, key.modulus, sizeof(pub.modulus));
    CopyBytes(pub.exponent, key.publicExponent, sizeof(pub.exponent));
}
