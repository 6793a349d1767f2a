/*
 * Checks the RSA block operations against other implementations of the same arithmetic. A test
 * takes a key from TestKeys(), builds input bytes, runs our function and compares the output with
 * what GMP or OpenSSL makes of the same numbers. Padding faults are made by signing a hand-built
 * bad block, so that the opener recovers exactly that block. Where a call must be refused, the
 * length output holds a marker value beforehand and must still hold it afterwards.
 */
#include "GmpOracle.h"
#include "Rsa.h"

#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
// The bytes run start, start + 7, start + 14 and so on, modulo 256. As 7 is odd, no value repeats
// within 256 bytes, so a shifted or misplaced byte shows in a comparison. Length 0 gives an empty
// vector.
std::vector<uint8_t> Data(size_t length, uint8_t start = 1) {
    std::vector<uint8_t> d(length);
    for (size_t i = 0; i < length; ++i)
        d[i] = static_cast<uint8_t>(start + 7 * i);
    return d;
}

// Put into a length output before a call that should be refused. It is far above the 128 bytes of
// a block, so no real result can be mistaken for it.
constexpr unsigned Untouched = 0xBEEF;

// RandomState is global, so the test sets it before each sequence. From state 0 the result is 0 *
// 22695477 + 1 = 1, and the next call gives 1 * 22695477 + 1 = 22695478.
TEST(NextRandom, Vectors) {
    RandomState = 0;
    EXPECT_EQ(NextRandom(0), 1u);
    EXPECT_EQ(NextRandom(0), 22695478u);
    // A nonzero argument takes the place of the stored state: 5 * 22695477 + 1 = 113477386,
    // whatever came before. The result then becomes the new state.
    EXPECT_EQ(NextRandom(5), 113477386u);
    EXPECT_EQ(RandomState, 113477386u);
    // Wraps modulo 2^32.
    RandomState = 0xFFFFFFFFu;
    // The product is formed in 64 bits, where it fits, and the cast then drops the upper half. The
    // state counts as -1 modulo 2^32, so the result is 1 - 22695477, which wraps to 4272271820.
    EXPECT_EQ(NextRandom(0), static_cast<uint32_t>(0xFFFFFFFFull * 22695477ull + 1));
}

// For accepted lengths the fill is what is left of 128 bytes after the marker, the type byte, the
// zero and the data: 128 - 3 - 64 = 61. Refused rows never reach the fill check, so their 0 is not
// used.
struct LengthRow {
    unsigned dataLength;
    int result;
    unsigned fillBytes; // 0xFF bytes of the padding when accepted
};

class PrivateEncryptLengths : public testing::TestWithParam<LengthRow> {};

// The signature is undone with GMP's public operation and the recovered block is examined byte by
// byte. The expected order is marker, 0x01, the 0xFF fill, 0x00, then the data up to the end.
TEST_P(PrivateEncryptLengths, PaddingAndLimits) {
    const LengthRow& row = GetParam();
    const TestKey& key = TestKeys()[0];
    std::vector<uint8_t> data = Data(row.dataLength);
    uint8_t out[128];
    unsigned length = Untouched;
    int rc = RsaPrivateEncrypt(out, &length, data.data(), row.dataLength, &key.priv, TestMarker);
    ASSERT_EQ(rc, row.result);
    if (rc != 0) {
        // A refused call must not touch the length, so a caller's earlier value survives the
        // error.
        EXPECT_EQ(length, Untouched);
        return;
    }
    EXPECT_EQ(length, 128u);
    // Raising the signature to the public exponent outside our code gives back the padded block,
    // so a fault shared by our signing and opening code cannot hide here.
    std::vector<uint8_t> block = GmpPublic(key, out);
    EXPECT_EQ(block, PaddedBlock(data, TestMarker));
    EXPECT_EQ(block[0], TestMarker);
    EXPECT_EQ(block[1], 0x01);
    for (unsigned i = 0; i < row.fillBytes; ++i)
        EXPECT_EQ(block[2 + i], 0xFF) << i;
    // With 64 data bytes the fill covers indexes 2 to 62, the zero stands at 63 and the data takes
    // 64 to 127.
    EXPECT_EQ(block[2 + row.fillBytes], 0x00);
    // Signing is deterministic: the block is exactly block^d mod n.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 128), GmpPrivate(key, block));
}

// 117 and 118 lie on either side of the limit: 117 data bytes leave exactly 8 fill bytes, while
// 118 would leave 7 and must be refused.
INSTANTIATE_TEST_SUITE_P(Table, PrivateEncryptLengths,
                         testing::Values(LengthRow{0, 0, 125}, LengthRow{1, 0, 124},
                                         LengthRow{64, 0, 61}, LengthRow{117, 0, 8},
                                         LengthRow{118, RsaLengthError, 0},
                                         LengthRow{200, RsaLengthError, 0}),
                         [](const testing::TestParamInfo<LengthRow>& info) {
                             // The suffix must be unique within the suite, so two rows may not
                             // share a data length.
                             return "Data" + std::to_string(info.param.dataLength);
                         });

TEST(RsaPrivateCrt, MatchesGmpForRandomInputs) {
    // The fixed seed gives the same inputs on each run, so a mismatch can be reproduced.
    std::mt19937_64 rng(11);
    for (size_t k = 0; k < 6; ++k) {
        const TestKey& key = TestKeys()[k];
        for (int round = 0; round < 3; ++round) {
            std::vector<uint8_t> in(128);
            for (uint8_t& b : in)
                b = static_cast<uint8_t>(rng());
            // The remainder is strictly less than the modulus' top byte, so the whole number is
            // below n whatever the other 127 bytes are. For example, a random 0xF0 with a top byte
            // of 0xC3 becomes 0x2D.
            in[0] = static_cast<uint8_t>(in[0] % key.priv.modulus[0]); // below n
            // Only the last 28 bytes stay random. The result must still be written as a full 128
            // bytes, with leading zeros if it needs them.
            if (round == 2)
                std::fill(in.begin(), in.begin() + 100, 0); // short value
            uint8_t out[128];
            unsigned length = 0;
            ASSERT_EQ(RsaPrivateCrt(out, &length, in.data(), 128, &key.priv), 0);
            EXPECT_EQ(length, 128u);
            EXPECT_EQ(std::vector<uint8_t>(out, out + 128), GmpPrivate(key, in));
        }
    }
    // 0 and 1 are fixed points.
    const TestKey& key = TestKeys()[1];
    // A one-byte input also shows that numbers shorter than the modulus are accepted, and that the
    // output is filled with leading zeros to 128 bytes.
    for (uint8_t v : {0, 1}) {
        uint8_t in[1] = {v}, out[128];
        unsigned length = 0;
        ASSERT_EQ(RsaPrivateCrt(out, &length, in, 1, &key.priv), 0);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 128), ToBytes(v, 128));
    }
}

// The three inputs are the largest 128-byte number, the modulus itself, which is the smallest
// value to refuse, and a number with more bytes than the modulus. The private and the public
// operation must both refuse them.
TEST(RsaRawOperations, RefuseValuesNotBelowTheModulus) {
    const TestKey& key = TestKeys()[2];
    std::vector<uint8_t> ones(128, 0xFF);
    std::vector<uint8_t> modulus(key.priv.modulus, key.priv.modulus + 128);
    // A value above 128 bytes is refused too, not cut to the modulus' digits.
    std::vector<uint8_t> longer(132, 0);
    // This is 2^1048, and its low 128 bytes are all zero. Code that looked only at those bytes
    // would see 0 and accept it.
    longer[0] = 1;
    for (const std::vector<uint8_t>* in : {&ones, &modulus, &longer}) {
        uint8_t out[128];
        unsigned length = Untouched;
        EXPECT_EQ(
            RsaPrivateCrt(out, &length, in->data(), static_cast<unsigned>(in->size()), &key.priv),
            RsaDataError);
        EXPECT_EQ(length, Untouched);
        EXPECT_EQ(
            rsa_public_block(out, &length, in->data(), static_cast<unsigned>(in->size()), &key.pub),
            RsaDataError);
        EXPECT_EQ(length, Untouched);
    }
}

TEST(RsaPublicBlock, MatchesGmp) {
    const TestKey& key = TestKeys()[3];
    std::vector<uint8_t> in = Data(128, 3);
    // The input must be below the modulus or it is refused. A 1024-bit modulus has a top byte of
    // at least 0x80, so 0x10 is low enough.
    in[0] = 0x10;
    uint8_t out[128];
    unsigned length = 0;
    ASSERT_EQ(rsa_public_block(out, &length, in.data(), 128, &key.pub), 0);
    EXPECT_EQ(length, 128u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 128), GmpPublic(key, in.data()));
}

// Each key signs data at both ends of the accepted range and between them, and its own public part
// must give the data back. The start byte changes with the key, so nonempty inputs differ between
// keys.
TEST(RsaRoundTrip, SignThenOpenWithTheCounterpart) {
    for (size_t k = 0; k < TestKeys().size(); ++k) {
        const TestKey& key = TestKeys()[k];
        for (unsigned n : {0u, 1u, 64u, 117u}) {
            std::vector<uint8_t> data = Data(n, static_cast<uint8_t>(k));
            uint8_t block[128], opened[128];
            // openedLength starts at the marker value, so the case of 0 data bytes also proves
            // that the opener wrote the length.
            unsigned blockLength = 0, openedLength = Untouched;
            ASSERT_EQ(RsaPrivateEncrypt(block, &blockLength, data.data(), n, &key.priv, TestMarker),
                      0);
            ASSERT_EQ(rsa_public_decrypt_block(opened, &openedLength, block, blockLength, &key.pub,
                                               TestMarker),
                      0);
            ASSERT_EQ(openedLength, n);
            EXPECT_EQ(std::vector<uint8_t>(opened, opened + n), data);
        }
    }
}

// Raw blocks signed with the private exponent, so that the opener meets each fault.
struct BadBlockRow {
    const char* name;
    std::vector<uint8_t> block;
    int result;
};

// The block is taken by value, so changing a byte leaves the caller's good block intact for the
// next row.
std::vector<uint8_t> WithByte(std::vector<uint8_t> b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
}

// The opener must recognise each fault in the recovered block by itself. Every bad row therefore
// differs from a valid block in one respect.
TEST(RsaPublicDecryptBlock, RefusesBadPaddingAndKeepsTheLength) {
    const TestKey& key = TestKeys()[4];
    // With 64 data bytes the fill takes indexes 2 to 62, so the row that changes byte 40 puts its
    // stray value inside the fill and not in the data.
    std::vector<uint8_t> good = PaddedBlock(Data(64), TestMarker);
    // Seven 0xFF bytes only: 2 + 7 + 1 + 118 data bytes.
    std::vector<uint8_t> shortPad = PaddedBlock(Data(118), TestMarker);
    // Marker and type are right here, but the fill never ends. The search for the zero must stop
    // at the end of the block and report an error.
    std::vector<uint8_t> noZero(128, 0xFF);
    noZero[0] = TestMarker;
    noZero[1] = 0x01;
    const BadBlockRow rows[] = {
        {"wrong marker", WithByte(good, 0, TestMarker + 1), RsaDataError},
        {"zero marker", WithByte(good, 0, 0x00), RsaDataError},
        {"wrong type", WithByte(good, 1, 0x02), RsaDataError},
        {"no zero after the fill", noZero, RsaDataError},
        {"stray byte in the fill", WithByte(good, 40, 0xFE), RsaDataError},
        {"fewer than 8 padding bytes", shortPad, RsaDataError},
    };
    for (const BadBlockRow& row : rows) {
        // GMP applies the private exponent to the raw block without looking at its padding. The
        // public operation in the opener then brings back exactly row.block.
        std::vector<uint8_t> signedBlock = GmpPrivate(key, row.block);
        uint8_t out[128];
        // Set anew for each row, so that a length written for one row cannot pass unnoticed in the
        // next.
        unsigned length = Untouched;
        EXPECT_EQ(
            rsa_public_decrypt_block(out, &length, signedBlock.data(), 128, &key.pub, TestMarker),
            row.result)
            << row.name;
        EXPECT_EQ(length, Untouched) << row.name;
    }
    // The good block opens.
    std::vector<uint8_t> signedGood = GmpPrivate(key, good);
    uint8_t out[128];
    unsigned length = 0;
    EXPECT_EQ(rsa_public_decrypt_block(out, &length, signedGood.data(), 128, &key.pub, TestMarker),
              0);
    EXPECT_EQ(length, 64u);
    // An input of 129 bytes is too long.
    std::vector<uint8_t> longer(129, 0);
    length = Untouched;
    // The number is 0 and thus below the modulus, but the byte count is checked as a length and
    // gives RsaLengthError. The raw operations above report RsaDataError for an overlong input.
    EXPECT_EQ(rsa_public_decrypt_block(out, &length, longer.data(), 129, &key.pub, TestMarker),
              RsaLengthError);
    EXPECT_EQ(length, Untouched);
}

// Under another modulus the block is either not below that modulus or turns into an unrelated
// number without the expected padding. Both cases must end in the same RsaDataError.
TEST(RsaPublicDecryptBlock, RefusesABlockOfAnotherKey) {
    const TestKey& signer = TestKeys()[5];
    for (size_t k = 6; k < 10; ++k) {
        const TestKey& other = TestKeys()[k];
        std::vector<uint8_t> data = Data(64);
        uint8_t block[128], out[128];
        unsigned blockLength = 0, length = Untouched;
        ASSERT_EQ(RsaPrivateEncrypt(block, &blockLength, data.data(), 64, &signer.priv, TestMarker),
                  0);
        EXPECT_EQ(rsa_public_decrypt_block(out, &length, block, 128, &other.pub, TestMarker),
                  RsaDataError);
        EXPECT_EQ(length, Untouched);
    }
}

// OpenSSL, independent of our arithmetic and of GMP.
struct PkeyFree {
    // unique_ptr calls this only for a non-null key, so an empty Pkey needs no special care.
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Reads the bytes as a big-endian number. The null third argument asks OpenSSL for a new BIGNUM,
// which the caller must free.
BIGNUM* Bn(const uint8_t* bytes, int length) {
    return BN_bin2bn(bytes, length, nullptr);
}

// Builds an OpenSSL key from our record, with only n and e or with all private numbers too. If the
// import fails, pkey stays null and the caller gets an empty Pkey, which it has to test.
Pkey OpenSslKey(const RsaPrivateKeyRecord& rec, bool withPrivate) {
    // The pushes below use fixed indexes, so the order counts: n, e, then d, p, q, the two prime
    // exponents and the coefficient.
    std::vector<BIGNUM*> bns = {Bn(rec.modulus, 128), Bn(rec.publicExponent, 128)};
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bns[0]);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, bns[1]);
    if (withPrivate) {
        bns.push_back(Bn(rec.exponent, 128));
        bns.push_back(Bn(rec.prime[0], 64));
        bns.push_back(Bn(rec.prime[1], 64));
        bns.push_back(Bn(rec.primeExponent[0], 64));
        bns.push_back(Bn(rec.primeExponent[1], 64));
        bns.push_back(Bn(rec.coefficient, 64));
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, bns[2]);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR1, bns[3]);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR2, bns[4]);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT1, bns[5]);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT2, bns[6]);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, bns[7]);
    }
    // The builder reads the BIGNUMs when it makes the parameter array, so they must stay alive at
    // least until this call.
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* pkey = nullptr;
    if (ctx != nullptr && EVP_PKEY_fromdata_init(ctx) == 1)
        EVP_PKEY_fromdata(ctx, &pkey, withPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    // Some of these numbers are private, so they are wiped as well as freed.
    for (BIGNUM* bn : bns)
        BN_clear_free(bn);
    return Pkey(pkey);
}

// Applies the public exponent without any padding handling, so the full 128-byte block comes back
// for comparison. A failure gives an empty vector, which cannot equal an expected block.
std::vector<uint8_t> OpenSslRecover(EVP_PKEY* pkey, const uint8_t* sig) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    std::vector<uint8_t> out(256);
    // Goes in as the room in the buffer and comes out as the number of bytes written, to which the
    // vector is then cut.
    size_t outLength = out.size();
    bool ok = ctx != nullptr && EVP_PKEY_verify_recover_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1 &&
              EVP_PKEY_verify_recover(ctx, out.data(), &outLength, sig, 128) == 1;
    EVP_PKEY_CTX_free(ctx);
    out.resize(ok ? outLength : 0);
    return out;
}

// The raw private operation. Without padding OpenSSL wants an input exactly as long as the
// modulus, so the caller passes the whole padded block and not the bare data.
std::vector<uint8_t> OpenSslSignRaw(EVP_PKEY* pkey, const std::vector<uint8_t>& block) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    std::vector<uint8_t> out(256);
    size_t outLength = out.size();
    bool ok = ctx != nullptr && EVP_PKEY_sign_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1 &&
              EVP_PKEY_sign(ctx, out.data(), &outLength, block.data(), block.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    out.resize(ok ? outLength : 0);
    return out;
}

// Checks both directions: OpenSSL recovers our padded block from the signature, and its own
// signature of that block has the same bytes. The second comparison works because this padding
// holds nothing random.
TEST(RsaOpenSsl, OurSignatureVerifiesAndMatchesOpenSsl) {
    for (size_t k = 0; k < 4; ++k) {
        const TestKey& key = TestKeys()[k];
        // Holds n and e only, so the recovery below cannot lean on any private number.
        Pkey pub = OpenSslKey(key.priv, false);
        Pkey pair = OpenSslKey(key.priv, true);
        ASSERT_TRUE(pub && pair);
        std::vector<uint8_t> data = Data(64, static_cast<uint8_t>(40 + k));
        uint8_t sig[128];
        unsigned length = 0;
        ASSERT_EQ(RsaPrivateEncrypt(sig, &length, data.data(), 64, &key.priv, TestMarker), 0);
        EXPECT_EQ(OpenSslRecover(pub.get(), sig), PaddedBlock(data, TestMarker));
        EXPECT_EQ(OpenSslSignRaw(pair.get(), PaddedBlock(data, TestMarker)),
                  std::vector<uint8_t>(sig, sig + 128));
    }
}
} // namespace
