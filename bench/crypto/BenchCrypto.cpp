// Our 1024-bit private-key operation (CRT) against GMP's mpz_powm on the same
// key and input. The ratio counter is our time over GMP's. Also what loading a key file
// costs in checks (sixteen keys, each signing a block that must open) and the SHA-224
// of a designer image's body.
#include "BigNum.h"
#include "ProtectionHeader.h"
#include "Rsa.h"
#include "RsaKeyGen.h"
#include "SigningKeys.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
struct Operands {
    RsaPrivateKeyRecord key{};
    uint8_t input[128]{};
    mpz_t c, d, n, p, q, dP, dQ, qInv;

    Operands() {
        if (!GenerateRsaKey(key)) {
            std::fprintf(stderr, "no random source\n");
            std::exit(1);
        }
        FillRandom(input, sizeof(input));
        input[0] = static_cast<uint8_t>(input[0] % key.modulus[0]); // below the modulus
        for (mpz_t* z : {&c, &d, &n, &p, &q, &dP, &dQ, &qInv})
            mpz_init(*z);
        mpz_import(c, 128, 1, 1, 0, 0, input);
        mpz_import(d, 128, 1, 1, 0, 0, key.exponent);
        mpz_import(n, 128, 1, 1, 0, 0, key.modulus);
        mpz_import(p, 64, 1, 1, 0, 0, key.prime[0]);
        mpz_import(q, 64, 1, 1, 0, 0, key.prime[1]);
        mpz_import(dP, 64, 1, 1, 0, 0, key.primeExponent[0]);
        mpz_import(dQ, 64, 1, 1, 0, 0, key.primeExponent[1]);
        mpz_import(qInv, 64, 1, 1, 0, 0, key.coefficient);
        Check();
    }

    // Both sides compute the same value.
    void Check() {
        uint8_t out[128];
        unsigned length = 0;
        mpz_t r;
        mpz_init(r);
        mpz_powm(r, c, d, n);
        uint8_t expect[128] = {};
        size_t count = 0;
        uint8_t raw[129];
        mpz_export(raw, &count, 1, 1, 0, 0, r);
        std::memcpy(expect + 128 - count, raw, count);
        mpz_clear(r);
        if (RsaPrivateCrt(out, &length, input, 128, &key) != 0 ||
            std::memcmp(out, expect, 128) != 0) {
            std::fprintf(stderr, "results differ\n");
            std::exit(1);
        }
    }

    void Ours() {
        uint8_t out[128];
        unsigned length = 0;
        RsaPrivateCrt(out, &length, input, 128, &key);
        benchmark::DoNotOptimize(out);
    }

    void GmpPowm(mpz_t r) { mpz_powm(r, c, d, n); }

    // The same CRT steps with GMP, for comparison.
    void GmpCrt(mpz_t r, mpz_t mP, mpz_t mQ) {
        mpz_powm(mP, c, dP, p);
        mpz_powm(mQ, c, dQ, q);
        mpz_sub(r, mP, mQ);
        mpz_mul(r, r, qInv);
        mpz_mod(r, r, p);
        mpz_mul(r, r, q);
        mpz_add(r, r, mQ);
    }
};

Operands& Shared() {
    static Operands operands;
    return operands;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_RsaPrivateCrt(benchmark::State& state) {
    Operands& o = Shared();
    for (auto _ : state)
        o.Ours();
}
BENCHMARK(BM_RsaPrivateCrt)->Unit(benchmark::kMicrosecond);

void BM_GmpPowm(benchmark::State& state) {
    Operands& o = Shared();
    mpz_t r;
    mpz_init(r);
    for (auto _ : state) {
        o.GmpPowm(r);
        benchmark::ClobberMemory();
    }
    mpz_clear(r);
}
BENCHMARK(BM_GmpPowm)->Unit(benchmark::kMicrosecond);

// Both operations in each iteration, timed apart; the counters give the ratio.
void BM_PrivateKeyRatio(benchmark::State& state) {
    Operands& o = Shared();
    mpz_t r, mP, mQ;
    mpz_inits(r, mP, mQ, nullptr);
    double ours = 0, powm = 0, crt = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        o.Ours();
        auto t1 = std::chrono::steady_clock::now();
        o.GmpPowm(r);
        auto t2 = std::chrono::steady_clock::now();
        o.GmpCrt(r, mP, mQ);
        auto t3 = std::chrono::steady_clock::now();
        benchmark::ClobberMemory();
        ours += Seconds(t1 - t0);
        powm += Seconds(t2 - t1);
        crt += Seconds(t3 - t2);
    }
    mpz_clears(r, mP, mQ, nullptr);
    double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = ours / n * 1e6;
    state.counters["gmp_powm_us"] = powm / n * 1e6;
    state.counters["ratio"] = powm > 0 ? ours / powm : 0;
    state.counters["ratio_gmp_crt"] = crt > 0 ? ours / crt : 0;
}
BENCHMARK(BM_PrivateKeyRatio)->Unit(benchmark::kMicrosecond);

// The checks of a key set as a key file is loaded.
void BM_CheckSigningKeys(benchmark::State& state) {
    static SigningKeySet keys;
    static const bool generated = GenerateSigningKeys(keys);
    if (!generated) {
        state.SkipWithError("no random source");
        return;
    }
    for (auto _ : state)
        if (CheckSigningKeys(keys) != KeySetCheck::Good) {
            state.SkipWithError("the generated set does not pass");
            break;
        }
}
BENCHMARK(BM_CheckSigningKeys)->Unit(benchmark::kMillisecond);

// The body digest of a designer image of the given bytes.
void BM_BodyDigest(benchmark::State& state) {
    std::vector<uint8_t> body(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    uint8_t digest[BodyDigestSize];
    for (auto _ : state) {
        BodyDigest(body.data(), body.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BodyDigest)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
