/*
 * Moves numbers between GMP integers, digit arrays and big-endian byte strings, and builds RSA
 * keys and raw RSA powers on top of that. Primes come from seeded generators, FillKey derives the
 * remaining numbers and writes the fixed-width records, and TestKeySet shares those records out by
 * role. The shared keys and key set are each built once, on first use, and handed out by
 * reference. GmpPrivate and GmpPublic work from the GMP members of a key, not from its records.
 */
#include "GmpOracle.h"

#include <mutex>

const uint8_t TestHeaderText[16] = {'T', 'e', 's', 't', ' ', 'h', 'e', 'a',
                                    'd', 'e', 'r', ' ', 't', 'e', 'x', 't'};

mpz_class FromDigits(const BigDigit* a, unsigned n) {
    mpz_class v;
    // Order -1 puts the least significant digit first; endian 0 keeps the machine's byte order
    // inside a digit.
    mpz_import(v.get_mpz_t(), n, -1, sizeof(BigDigit), 0, 0, a);
    return v;
}

void ToDigits(BigDigit* a, unsigned n, const mpz_class& v) {
    // Room for the whole value, since mpz_export writes all its digits whatever n is. The zero
    // fill supplies the digits above the value, and all of them when v is 0, where nothing is
    // exported.
    std::vector<BigDigit> all((mpz_sizeinbase(v.get_mpz_t(), 2) + 31) / 32 + 1, 0);
    size_t count = 0;
    mpz_export(all.data(), &count, -1, sizeof(BigDigit), 0, 0, v.get_mpz_t());
    for (unsigned i = 0; i < n; ++i)
        a[i] = i < all.size() ? all[i] : 0;
}

mpz_class FromBytes(const uint8_t* bytes, size_t length) {
    mpz_class v;
    mpz_import(v.get_mpz_t(), length, 1, 1, 0, 0, bytes);
    return v;
}

std::vector<uint8_t> ToBytes(const mpz_class& v, size_t length) {
    size_t size = (mpz_sizeinbase(v.get_mpz_t(), 2) + 7) / 8;
    std::vector<uint8_t> raw(size + 1, 0);
    size_t count = 0;
    mpz_export(raw.data(), &count, 1, 1, 0, 0, v.get_mpz_t());
    raw.resize(count);
    std::vector<uint8_t> out(length, 0);
    // Aligns at the low end: 0x010203 becomes 00 00 01 02 03 for length 5 and 02 03 for length 2.
    // Zero exports no bytes, so the result is all zeros.
    for (size_t i = 0; i < count && i < length; ++i)
        out[length - 1 - i] = raw[count - 1 - i];
    return out;
}

unsigned BitLength(const mpz_class& v) {
    // mpz_sizeinbase gives 1 for zero, hence the separate case.
    return v == 0 ? 0 : static_cast<unsigned>(mpz_sizeinbase(v.get_mpz_t(), 2));
}

namespace {
void Put(uint8_t* field, size_t length, const mpz_class& v) {
    std::vector<uint8_t> b = ToBytes(v, length);
    std::copy(b.begin(), b.end(), field);
}

mpz_class RandomPrime(gmp_randclass& rng, const mpz_class& e) {
    for (;;) {
        mpz_class p = rng.get_z_bits(512);
        // With the two top bits set each prime is at least 0.75 x 2^512, so a product of two is at
        // least 0.5625 x 2^1024 and has 1024 bits.
        mpz_setbit(p.get_mpz_t(), 511);
        mpz_setbit(p.get_mpz_t(), 510);
        mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        mpz_class g;
        mpz_class pm1 = p - 1;
        mpz_gcd(g.get_mpz_t(), pm1.get_mpz_t(), e.get_mpz_t());
        // The search for the next prime may run past 2^512, and e has an inverse only if it shares
        // no factor with p - 1.
        if (BitLength(p) == 512 && g == 1)
            return p;
    }
}

// A product of two primes of 256 bits, each with its two top bits set, so that the
// product has 512 bits; one less it is prime to e.
mpz_class RandomComposite(gmp_randclass& rng, const mpz_class& e) {
    for (;;) {
        mpz_class product = 1;
        for (int i = 0; i < 2; ++i) {
            mpz_class f = rng.get_z_bits(256);
            mpz_setbit(f.get_mpz_t(), 255);
            mpz_setbit(f.get_mpz_t(), 254);
            mpz_nextprime(f.get_mpz_t(), f.get_mpz_t());
            product *= f;
        }
        mpz_class g, pm1 = product - 1;
        mpz_gcd(g.get_mpz_t(), pm1.get_mpz_t(), e.get_mpz_t());
        if (BitLength(product) == 512 && g == 1)
            return product;
    }
}

// The records of p, q and e > 1 prime to p - 1 and q - 1: the exponents and the
// coefficient derived from p - 1 and q - 1, as if both were primes.
void FillKey(TestKey& k) {
    k.n = k.p * k.q;
    mpz_class phi = (k.p - 1) * (k.q - 1);
    mpz_invert(k.d.get_mpz_t(), k.e.get_mpz_t(), phi.get_mpz_t());
    mpz_class dP = k.d % (k.p - 1), dQ = k.d % (k.q - 1), qInv;
    mpz_invert(qInv.get_mpz_t(), k.q.get_mpz_t(), k.p.get_mpz_t());

    RsaSetKeyBits(k.priv.bits, 1024);
    Put(k.priv.modulus, 128, k.n);
    Put(k.priv.publicExponent, 128, k.e);
    Put(k.priv.exponent, 128, k.d);
    Put(k.priv.prime[0], 64, k.p);
    Put(k.priv.prime[1], 64, k.q);
    Put(k.priv.primeExponent[0], 64, dP);
    Put(k.priv.primeExponent[1], 64, dQ);
    Put(k.priv.coefficient, 64, qInv);
    RsaSetKeyBits(k.pub.bits, 1024);
    Put(k.pub.modulus, 128, k.n);
    Put(k.pub.exponent, 128, k.e);
}

TestKey MakeKey(gmp_randclass& rng) {
    TestKey k{};
    k.e = 65537;
    k.p = RandomPrime(rng, k.e);
    // Equal primes would leave q without an inverse mod p, which FillKey needs.
    do {
        k.q = RandomPrime(rng, k.e);
    } while (k.q == k.p);
    if (k.p < k.q)
        std::swap(k.p, k.q);
    FillKey(k);
    return k;
}
} // namespace

TestKey CompositePrimeKey(CompositeFactor which, unsigned long seed) {
    gmp_randclass rng(gmp_randinit_mt);
    rng.seed(seed);
    TestKey k{};
    k.e = 65537;
    for (;;) {
        const mpz_class composite = RandomComposite(rng, k.e);
        const mpz_class prime = RandomPrime(rng, k.e);
        k.p = which == CompositeFactor::P ? composite : prime;
        k.q = which == CompositeFactor::P ? prime : composite;
        // The composite may be as low as 0.5625 x 2^512; times a prime near 0.75 x 2^512 that is
        // about 0.42 x 2^1024, one bit short. A wrong order is redrawn, not swapped, because a
        // swap would move the composite to the other factor.
        if (k.p > k.q && BitLength(k.p * k.q) == 1024)
            break;
    }
    FillKey(k);
    return k;
}

const std::vector<TestKey>& TestKeys() {
    static std::vector<TestKey> keys;
    static std::once_flag once;
    std::call_once(once, [] {
        gmp_randclass rng(gmp_randinit_mt);
        rng.seed(20240517);
        for (int i = 0; i < 16; ++i)
            keys.push_back(MakeKey(rng));
    });
    return keys;
}

const SigningKeySet& TestKeySet() {
    static SigningKeySet set;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::vector<TestKey>& keys = TestKeys();
        set.PaddingMarker = TestMarker;
        std::copy(TestHeaderText, TestHeaderText + 16, set.HeaderText);
        for (int i = 0; i < 8; ++i) {
            set.ImageSigningKeys[i] = keys[i].priv;
            set.PdcSigningKeys[i] = keys[8 + i].priv;
        }
        // Key 8 + i signs header block i, so these are the public halves for blocks 0, 4, 5, 6 and
        // 7.
        const int check[5] = {8, 12, 13, 14, 15};
        for (int i = 0; i < 5; ++i)
            set.PdcCheckKeys[i] = keys[check[i]].pub;
    });
    return set;
}

std::vector<uint8_t> PaddedBlock(const std::vector<uint8_t>& data, uint8_t marker, size_t k) {
    std::vector<uint8_t> block(k, 0xFF);
    block[0] = marker;
    block[1] = 0x01;
    // With k = 128 and 64 data bytes the zero lands at index 63 and the data starts at 64. The
    // data may be at most k - 3 bytes, or the zero would overwrite the first two bytes.
    block[k - data.size() - 1] = 0x00;
    std::copy(data.begin(), data.end(), block.end() - static_cast<long>(data.size()));
    return block;
}

std::vector<uint8_t> GmpPrivate(const TestKey& key, const std::vector<uint8_t>& block) {
    mpz_class m = FromBytes(block.data(), block.size()), c;
    // One power with the full d, without the CRT values. The block must be below n for GmpPublic
    // to give it back; a leading TestMarker (0x17) ensures that, as the top byte of n is at least
    // 0x80.
    mpz_powm(c.get_mpz_t(), m.get_mpz_t(), key.d.get_mpz_t(), key.n.get_mpz_t());
    return ToBytes(c, 128);
}

std::vector<uint8_t> GmpPublic(const TestKey& key, const uint8_t* block) {
    mpz_class c = FromBytes(block, 128), m;
    mpz_powm(m.get_mpz_t(), c.get_mpz_t(), key.e.get_mpz_t(), key.n.get_mpz_t());
    return ToBytes(m, 128);
}
