/*
 * Checks protected images byte by byte against values worked out independently: RSA by GMP,
 * SHA-224 by OpenSSL, and the generator, CRC and header layout by the helpers here. A fixed moment
 * gives the seed, the seed gives the expected permutation, and its inverse fills header blocks 4
 * to 7. RandomState is shared by the tests: a nonzero seed replaces it, while a seed of 0
 * continues from it, so tests that depend on it set it first. Decoding is tested by round trips
 * and by changing single bits of good images.
 */
#include "GmpOracle.h"
#include "ProtectionHeader.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

namespace {
using Table = std::array<uint8_t, 256>;
using Digest = std::array<uint8_t, BodyDigestSize>;

Digest OursOf(const uint8_t* data, size_t length) {
    Digest d{};
    BodyDigest(data, length, d.data());
    return d;
}

// OpenSSL's SHA-224, the oracle.
Digest OracleOf(const uint8_t* data, size_t length) {
    Digest d{};
    SHA224(data, length, d.data());
    return d;
}

// 2024-05-17 13:45:30.250
TDateTime FixedMoment() {
    return EncodeDate(2024, 5, 17) + EncodeTime(13, 45, 30, 250);
}
// 2046 x 338 = 691548: the sum of the date fields times the sum of the time fields, milliseconds
// included. It is not 0, so images made at this moment do not depend on the earlier RandomState.
constexpr uint32_t FixedSeed = (2024 + 5 + 17) * (13 + 45 + 30 + 250);

// The CRC-8 of the header block, written out bit by bit.
uint8_t ReferenceCrc8(const uint8_t* p, size_t n) {
    uint8_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = p[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Bits are taken lowest first, and the polynomial is applied when the low bits of the
            // CRC and the data differ. The single byte 0x01 gives 8C after the first step, then
            // 46, 23, 9D, C2, 61, BC and finally 5E.
            bool mix = ((crc ^ b) & 1) != 0;
            crc = static_cast<uint8_t>(crc >> 1);
            if (mix)
                crc ^= 0x8C;
            b = static_cast<uint8_t>(b >> 1);
        }
    }
    return crc;
}

// The permutation the writer must draw when the seeding call NextRandom(seed)
// starts from the state given (the seed, or the current state for a seed of 0):
// that call advances the generator once before the draws.
Table ExpectedPermutation(uint32_t state) {
    state = state * 22695477u + 1u;
    Table p{};
    bool used[256] = {};
    for (int n = 0; n < 256; ++n) {
        uint8_t v;
        // A value already used is drawn again, and each rejected draw still advances the state.
        // The writer must reject in the same way, or every later entry would differ. Unsigned
        // arithmetic gives the generator its wrap at 2^32.
        do {
            state = state * 22695477u + 1u;
            v = static_cast<uint8_t>(state >> 8);
        } while (used[v]);
        used[v] = true;
        p[static_cast<size_t>(n)] = v;
    }
    return p;
}

// If p[0] is 5 then q[5] is 0. Every entry of q gets written only because p has no duplicates.
Table Inverse(const Table& p) {
    Table q{};
    for (int i = 0; i < 256; ++i)
        q[p[static_cast<size_t>(i)]] = static_cast<uint8_t>(i);
    return q;
}

// Layout of the 64 bytes: type 0-7, packed date 8-11, header text 12-27, body length 28-31, digest
// 32-59, block index 62, CRC 63. What is not written stays 0xFF: bytes 60-61, and 32-59 as well
// when no digest is given. The type must have at least 8 characters.
std::vector<uint8_t> ExpectedHeaderBlock(const char* type, uint32_t packed, uint32_t length,
                                         uint8_t index, const std::vector<uint8_t>& digest = {}) {
    std::vector<uint8_t> b(64, 0xFF);
    std::copy(type, type + 8, b.begin());
    std::copy(digest.begin(), digest.end(), b.begin() + 32);
    // Both numbers are stored high byte first; a length of 300 becomes 00 00 01 2C.
    for (int i = 0; i < 4; ++i) {
        b[8 + i] = static_cast<uint8_t>(packed >> (24 - 8 * i));
        b[28 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    }
    std::copy(TestHeaderText, TestHeaderText + 16, b.begin() + 12);
    b[62] = index;
    // Comes last because the CRC covers all 63 bytes before it, the index included.
    b[63] = ReferenceCrc8(b.data(), 63);
    return b;
}

// Opens block i of a header with the GMP oracle and returns its 64 data bytes.
std::vector<uint8_t> OpenBlock(const uint8_t* header, int i, const TestKey& key) {
    // The public power undoes the signature and leaves a padded block, whose 64 data bytes start
    // at 64 behind the zero at 63. The expectations do not stop the test, so the data is returned
    // even if the padding is wrong.
    std::vector<uint8_t> block = GmpPublic(key, header + 128 * i);
    EXPECT_EQ(block[0], TestMarker);
    EXPECT_EQ(block[1], 0x01);
    EXPECT_EQ(block[63], 0x00);
    return std::vector<uint8_t>(block.begin() + 64, block.end());
}

// A *.PDC body whose bytes 28-31 make the reader's checksum hold.
std::vector<uint8_t> PdcBody(size_t length, uint32_t seed) {
    // The length must be at least 32 so that bytes 28-31 exist. The standard fixes the output of
    // mt19937, so a seed gives the same body on every platform.
    std::mt19937 rng(seed);
    std::vector<uint8_t> body(length);
    for (uint8_t& b : body)
        b = static_cast<uint8_t>(rng());
    uint32_t rest = 0;
    for (size_t j = 0; j < length; ++j)
        if (j < 28 || j > 31)
            rest += body[j];
    // The sum leaves out bytes 28-31, so the field can be computed from it directly. A sum of
    // 38000 gives 37490, stored as 00 00 92 72; a sum below 510 wraps round 2^32.
    uint32_t v = rest - 510;
    for (int i = 0; i < 4; ++i)
        body[28 + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    return body;
}

TEST(ProtectionHeader, SeedAndPackedDate) {
    EXPECT_EQ(ProtectionSeed(FixedMoment()), FixedSeed);
    // Year 24, month, day, hour and minute are packed from the top down; seconds and milliseconds
    // are left out, although they do count in the seed.
    EXPECT_EQ(PackedHeaderDate(FixedMoment()),
              (24u << 20) + (5u << 16) + (17u << 11) + (13u << 6) + 45u);
    // At midnight the time fields sum to 0, which makes the whole product 0 whatever the date is.
    EXPECT_EQ(ProtectionSeed(EncodeDate(2024, 5, 17)), 0u);
}

TEST(ProtectionHeader, ScriptToolHeaderBytesForAFixedClock) {
    const SigningKeySet& keys = TestKeySet();
    std::vector<uint8_t> body = PdcBody(300, 1);
    std::vector<uint8_t> image = body;
    RandomState = 0;
    ASSERT_TRUE(protect_download_image(image, keys, FixedMoment()));
    ASSERT_EQ(image.size(), 1024u + 300u);

    uint32_t packed = PackedHeaderDate(FixedMoment());
    EXPECT_EQ(packed, 0x01858B6Du);
    Table p = ExpectedPermutation(FixedSeed);
    Table q = Inverse(p);
    for (int i = 0; i < 8; ++i) {
        // The script tool's block i is signed with key 8 + i. Blocks 0-3 hold the same header
        // apart from index and CRC; blocks 4-7 hold the inverse table in quarters, so block 5
        // carries q[64] to q[127].
        const TestKey& key = TestKeys()[8 + static_cast<size_t>(i)];
        std::vector<uint8_t> data =
            i < 4 ? ExpectedHeaderBlock("51VekPrj", packed, 300, static_cast<uint8_t>(i))
                  : std::vector<uint8_t>(q.begin() + 64 * (i - 4), q.begin() + 64 * (i - 3));
        // Signing is deterministic, so the header's bytes are known exactly.
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + 128 * i, image.begin() + 128 * (i + 1)),
                  GmpPrivate(key, PaddedBlock(data, TestMarker)))
            << "block " << i;
    }
    // Bytes 8-11 are the packed date, not the 64 of the fill counter.
    std::vector<uint8_t> first = OpenBlock(image.data(), 0, TestKeys()[8]);
    EXPECT_EQ(std::vector<uint8_t>(first.begin() + 8, first.begin() + 12),
              (std::vector<uint8_t>{0x01, 0x85, 0x8B, 0x6D}));
    EXPECT_NE(std::vector<uint8_t>(first.begin() + 8, first.begin() + 12),
              (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x40}));

    // Each byte is replaced through the table and then its position is added mod 256: at j = 299
    // that adds 43.
    for (size_t j = 0; j < body.size(); ++j)
        ASSERT_EQ(image[1024 + j], static_cast<uint8_t>(p[body[j]] + j)) << j;
}

TEST(ProtectionHeader, DefaultMomentIsTheClock) {
    vcl::SetClock([] { return FixedMoment(); });
    // Two copies of one body, because protection rewrites the vector it is given. The seed is not
    // 0, so the second call draws the same permutation as the first and the whole images can be
    // compared.
    std::vector<uint8_t> a = PdcBody(64, 2), b = a;
    protect_download_image(a, TestKeySet());
    protect_download_image(b, TestKeySet(), FixedMoment());
    // Done before the comparison so that the fixed moment does not stay installed for later tests.
    vcl::SetClock({});
    EXPECT_EQ(a, b);
}

TEST(ProtectionHeader, PermutationIsAPermutationAndTheHeaderCarriesItsInverse) {
    std::vector<uint8_t> body(256 * 3);
    // Each run of 256 bytes counts up from 0, so byte 0 stands at offsets 0, 256 and 512, where
    // the added position is 0 mod 256.
    for (size_t j = 0; j < body.size(); ++j)
        body[j] = static_cast<uint8_t>(j);
    uint8_t header[1024];
    uint8_t p[256];
    const SigningKeySet& keys = TestKeySet();
    MakeProtectionHeader(header, p, PdcImageType, static_cast<uint32_t>(body.size()),
                         keys.PdcSigningKeys, keys.PaddingMarker, keys.HeaderText, FixedMoment());
    // Sorted, the table equals 0 to 255 only if no value is missing or repeated.
    std::vector<uint8_t> sorted(p, p + 256);
    std::sort(sorted.begin(), sorted.end());
    std::vector<uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all);

    std::vector<uint8_t> q;
    // The four quarters are joined in block order; any other order would give a table that does
    // not invert p.
    for (int i = 4; i < 8; ++i) {
        std::vector<uint8_t> part = OpenBlock(header, i, TestKeys()[8 + static_cast<size_t>(i)]);
        q.insert(q.end(), part.begin(), part.end());
    }
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(q[p[i]], i);

    // Byte 0 at offset 0 and at offset 256 is stored as P[0].
    SubstituteBody(body.data(), body.size(), p, body.size());
    EXPECT_EQ(body[0], p[0]);
    EXPECT_EQ(body[256], p[0]);
    EXPECT_EQ(body[512], p[0]);
    EXPECT_EQ(body[1], static_cast<uint8_t>(p[1] + 1));
}

TEST(ProtectionHeader, MidnightDoesNotReseed) {
    // The seed is 0 at midnight, so the permutation has to follow from this value and not from a
    // new seed.
    RandomState = 0x12345678u;
    uint8_t header[1024], p[256];
    const SigningKeySet& keys = TestKeySet();
    MakeProtectionHeader(header, p, PdcImageType, 100, keys.PdcSigningKeys, keys.PaddingMarker,
                         keys.HeaderText, EncodeDate(2023, 1, 2));
    Table expect = ExpectedPermutation(0x12345678u);
    EXPECT_TRUE(std::equal(p, p + 256, expect.begin()));

    // A second image at midnight continues from the state the first one left.
    uint32_t after = RandomState;
    // The state was saved just before this call, because the call moves it on and the expected
    // table must start where the first image stopped.
    MakeProtectionHeader(header, p, PdcImageType, 100, keys.PdcSigningKeys, keys.PaddingMarker,
                         keys.HeaderText, EncodeDate(2023, 1, 2));
    expect = ExpectedPermutation(after);
    EXPECT_TRUE(std::equal(p, p + 256, expect.begin()));
}

TEST(ProtectionHeader, SameSeedGivesTheSamePermutation) {
    const SigningKeySet& keys = TestKeySet();
    uint8_t header[1024], p1[256], p2[256];
    // Date sum 2046 both; time sums 1+2+3+4 and 4+3+2+1.
    TDateTime a = EncodeDate(2024, 5, 17) + EncodeTime(1, 2, 3, 4);
    // Both moments have the seed 2046 x 10 = 20460. The different starting states below show that
    // nothing of the earlier state survives a nonzero seed. Only the tables are compared, since
    // the packed times in the headers differ.
    TDateTime b = EncodeDate(2024, 5, 17) + EncodeTime(4, 3, 2, 1);
    RandomState = 99;
    MakeProtectionHeader(header, p1, PdcImageType, 10, keys.PdcSigningKeys, keys.PaddingMarker,
                         keys.HeaderText, a);
    RandomState = 12345;
    MakeProtectionHeader(header, p2, PdcImageType, 10, keys.PdcSigningKeys, keys.PaddingMarker,
                         keys.HeaderText, b);
    EXPECT_TRUE(std::equal(p1, p1 + 256, p2));
}

TEST(DecodeDownloadFile, RoundTrip) {
    // 32 is the shortest body that holds the whole checksum field, and 70000 takes the positions
    // past 16 bits.
    for (size_t length : {32u, 33u, 1000u, 70000u}) {
        std::vector<uint8_t> body = PdcBody(length, static_cast<uint32_t>(length));
        std::vector<uint8_t> image = body;
        ASSERT_TRUE(protect_download_image(image, TestKeySet(), FixedMoment()));
        uint32_t size = static_cast<uint32_t>(image.size());
        ASSERT_TRUE(DecodeDownloadFile(image.data(), size, TestKeySet())) << length;
        // The size goes in as the file's length and comes out as the body's, 1024 less. The body
        // is decoded to the front of the same buffer; the vector keeps its old length, so only the
        // first part is compared.
        EXPECT_EQ(size, length);
        EXPECT_TRUE(std::equal(body.begin(), body.end(), image.begin())) << length;
    }
}

// Block and Body both flip one bit and differ only in which part of the file the row aims at.
enum class Tamper { Block, Append, Drop, Body };

struct TamperRow {
    const char* name;
    Tamper kind;
    // Offset in the whole file, header included; Append and Drop do not use it.
    size_t at;
    bool opens;
    // Looked at only in rows where opens is false.
    bool bufferKept; // the buffer is unchanged after a failure
};

class DecodeTampered : public testing::TestWithParam<TamperRow> {};

TEST_P(DecodeTampered, OnlyTheTestedPartsMatter) {
    const TamperRow& row = GetParam();
    std::vector<uint8_t> body = PdcBody(5000, 77);
    std::vector<uint8_t> image = body;
    protect_download_image(image, TestKeySet(), FixedMoment());
    switch (row.kind) {
    case Tamper::Block:
    case Tamper::Body:
        image[row.at] ^= 0x01;
        break;
    case Tamper::Append:
        image.push_back(0);
        break;
    case Tamper::Drop:
        image.pop_back();
        break;
    }
    // Taken after the change and before decoding, so it shows whether a refused file was written
    // to.
    std::vector<uint8_t> before = image;
    uint32_t size = static_cast<uint32_t>(image.size());
    bool opened = DecodeDownloadFile(image.data(), size, TestKeySet());
    EXPECT_EQ(opened, row.opens);
    if (row.opens) {
        EXPECT_EQ(size, body.size());
        EXPECT_TRUE(std::equal(body.begin(), body.end(), image.begin()));
    } else if (row.bufferKept) {
        EXPECT_EQ(image, before);
        EXPECT_EQ(size, before.size());
    }
}

// An offset is 128 x block + position in the block. Blocks 1-3 may be damaged and the file still
// opens, as the check keys cover only blocks 0 and 4-7. One byte more or less contradicts the
// signed length. The body rows promise nothing about the buffer, since their fault shows only in
// the checksum of the decoded bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeTampered,
    testing::Values(TamperRow{"block0_first", Tamper::Block, 0, false, true},
                    TamperRow{"block0_last", Tamper::Block, 127, false, true},
                    TamperRow{"block1", Tamper::Block, 128 + 60, true, false},
                    TamperRow{"block2", Tamper::Block, 256 + 5, true, false},
                    TamperRow{"block3", Tamper::Block, 384 + 127, true, false},
                    TamperRow{"block4", Tamper::Block, 512 + 1, false, true},
                    TamperRow{"block5", Tamper::Block, 640 + 64, false, true},
                    TamperRow{"block6", Tamper::Block, 768 + 100, false, true},
                    TamperRow{"block7", Tamper::Block, 896 + 127, false, true},
                    TamperRow{"longer", Tamper::Append, 0, false, true},
                    TamperRow{"shorter", Tamper::Drop, 0, false, true},
                    TamperRow{"body_start", Tamper::Body, 1024, false, false},
                    TamperRow{"body_end", Tamper::Body, 1024 + 4999, false, false}),
    [](const testing::TestParamInfo<TamperRow>& info) { return std::string(info.param.name); });

TEST(DecodeDownloadFile, RefusesShortFilesAndForeignKeys) {
    // Shorter than the header.
    std::vector<uint8_t> small(1000, 0);
    uint32_t size = 1000;
    EXPECT_FALSE(DecodeDownloadFile(small.data(), size, TestKeySet()));
    EXPECT_EQ(size, 1000u);

    // A signed body too short for its checksum field.
    std::vector<uint8_t> image(20, 7);
    // Signing sets no minimum length: this gives a properly signed file of 1044 bytes. Reading
    // must refuse it, because the checksum field would end at byte 31 of a 20-byte body, and must
    // do so before it changes the buffer.
    protect_download_image(image, TestKeySet(), FixedMoment());
    std::vector<uint8_t> before = image;
    size = static_cast<uint32_t>(image.size());
    EXPECT_FALSE(DecodeDownloadFile(image.data(), size, TestKeySet()));
    EXPECT_EQ(image, before);

    // A designer image is signed with other keys.
    std::vector<uint8_t> body = PdcBody(500, 5);
    // Designer images are signed with keys 0-7, while the check keys belong to keys 8 and 12-15,
    // so block 0 does not open to a valid header.
    std::vector<uint8_t> xjp = ProtectDesignerImage(body.data(), 500, TestKeySet(), FixedMoment());
    size = static_cast<uint32_t>(xjp.size());
    EXPECT_FALSE(DecodeDownloadFile(xjp.data(), size, TestKeySet()));
}

TEST(DesignerImage, HeaderBlocksAndTheUnsubstitutedTail) {
    // 16 bytes past the limit, so that the body has both a substituted part and a plain tail.
    const size_t length = DesignerSubstitutionEnd + 16;
    std::vector<uint8_t> body(length);
    std::mt19937 rng(3);
    for (uint8_t& b : body)
        b = static_cast<uint8_t>(rng());
    RandomState = 0;
    std::vector<uint8_t> image = ProtectDesignerImage(body.data(), static_cast<uint32_t>(length),
                                                      TestKeySet(), FixedMoment());
    ASSERT_EQ(image.size(), 1024 + length);

    uint32_t packed = PackedHeaderDate(FixedMoment());
    // The header block carries the SHA-224 of the body as stored: these bytes, as every
    // image made before carries them, and OpenSSL's digest of it.
    const std::vector<uint8_t> digest = {0x93, 0x71, 0x3c, 0x81, 0x35, 0x5e, 0x15, 0xa1, 0x22, 0x96,
                                         0x61, 0x0c, 0xe8, 0x38, 0x68, 0x2d, 0x41, 0x30, 0xfc, 0x71,
                                         0x8c, 0x1c, 0x92, 0xa4, 0xa7, 0x8b, 0xbf, 0x4b};
    // The digest is taken over the stored bytes, after substitution. The constant therefore
    // depends on the generator seed 3, the body length and FixedMoment; changing one of them calls
    // for a new constant.
    const Digest oracle = OracleOf(image.data() + 1024, length);
    EXPECT_EQ(digest, std::vector<uint8_t>(oracle.begin(), oracle.end()));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(OpenBlock(image.data(), i, TestKeys()[static_cast<size_t>(i)]),
                  ExpectedHeaderBlock("V622 Prj", packed, static_cast<uint32_t>(length),
                                      static_cast<uint8_t>(i), digest))
            << i;
    Table p = ExpectedPermutation(FixedSeed);
    Table q = Inverse(p);
    // The table blocks use keys 4-7 here, as a designer image signs block i with key i.
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(OpenBlock(image.data(), i, TestKeys()[static_cast<size_t>(i)]),
                  std::vector<uint8_t>(q.begin() + 64 * (i - 4), q.begin() + 64 * (i - 3)));

    // Substituted with the position counted from the body's start, up to 0xFFFE0.
    for (size_t j = 0; j < DesignerSubstitutionEnd; ++j)
        ASSERT_EQ(image[1024 + j], static_cast<uint8_t>(p[body[j]] + j)) << j;
    // The last 16 bytes are stored unchanged.
    EXPECT_TRUE(std::equal(body.end() - 16, body.end(), image.end() - 16));

    // Decoded with the inverse table, the body comes back.
    for (size_t j = 0; j < DesignerSubstitutionEnd; ++j)
        image[1024 + j] = q[static_cast<uint8_t>(image[1024 + j] - j)];
    EXPECT_TRUE(std::equal(body.begin(), body.end(), image.begin() + 1024));
}

TEST(DesignerImage, ShortBodyIsSubstitutedWhole) {
    // Two equal bytes in front show that the position counts. The substitution limit is a fixed
    // offset and not 16 bytes before the end, so a body this short has no plain tail.
    std::vector<uint8_t> body = {0, 0, 5, 200};
    std::vector<uint8_t> image = ProtectDesignerImage(body.data(), 4, TestKeySet(), FixedMoment());
    Table p = ExpectedPermutation(FixedSeed);
    ASSERT_EQ(image.size(), 1028u);
    EXPECT_EQ(image[1024], p[0]);
    EXPECT_EQ(image[1025], static_cast<uint8_t>(p[0] + 1));
    EXPECT_EQ(image[1026], static_cast<uint8_t>(p[5] + 2));
    EXPECT_EQ(image[1027], static_cast<uint8_t>(p[200] + 3));
}
// The header check is the image check but the body's digest.
TEST(DesignerImage, TheHeaderCheckLeavesOnlyTheDigestToTheImageCheck) {
    std::vector<uint8_t> body = PdcBody(700, 9);
    const std::vector<uint8_t> good =
        ProtectDesignerImage(body.data(), 700, TestKeySet(), FixedMoment());
    // A copy, since the shared key set must stay as it is for the other tests. With keys 0 and 1
    // exchanged, block 0 of a good image no longer opens.
    SigningKeySet others = TestKeySet();
    std::swap(others.ImageSigningKeys[0], others.ImageSigningKeys[1]);
    std::vector<uint8_t> pdc = body;
    ASSERT_TRUE(protect_download_image(pdc, TestKeySet(), FixedMoment()));
    // Works on a copy of the good image, so each row has exactly one changed bit.
    auto changed = [&](size_t at) {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= 0x04;
        return bytes;
    };
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        ImageCheck Header, Image;
    } rows[] = {
        {"good", good, ImageCheck::Good, ImageCheck::Good},
        {"body byte", changed(1024 + 300), ImageCheck::Good, ImageCheck::Damaged},
        {"block 5", changed(5 * 128 + 40), ImageCheck::Damaged, ImageCheck::Damaged},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), ImageCheck::CutShort,
         ImageCheck::CutShort},
        {"the script tool's", pdc, ImageCheck::OtherKind, ImageCheck::OtherKind},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(CheckDesignerHeader(row.Bytes.data(), row.Bytes.size(), TestKeySet()),
                  row.Header);
        EXPECT_EQ(CheckDesignerImage(row.Bytes.data(), row.Bytes.size(), TestKeySet()), row.Image);
    }
    EXPECT_EQ(CheckDesignerHeader(good.data(), good.size(), others), ImageCheck::Damaged);
}

// The digest the header block carries is SHA-224: the published vector, and OpenSSL's
// for every length around the block and padding edges and for large bodies.
TEST(BodyDigest, IsSha224) {
    const uint8_t abc[3] = {'a', 'b', 'c'};
    const Digest expect = {0x23, 0x09, 0x7d, 0x22, 0x34, 0x05, 0xd8, 0x22, 0x86, 0x42,
                           0xa4, 0x77, 0xbd, 0xa2, 0x55, 0xb3, 0x2a, 0xad, 0xbc, 0xe4,
                           0xbd, 0xa0, 0xb3, 0xf7, 0xe3, 0x6c, 0x9d, 0xa7};
    EXPECT_EQ(OursOf(abc, 3), expect);
    // The empty body.
    const Digest empty = {0xd1, 0x4a, 0x02, 0x8c, 0x2a, 0x3a, 0x2b, 0xc9, 0x47, 0x61,
                          0x02, 0xbb, 0x28, 0x82, 0x34, 0xc4, 0x15, 0xa2, 0xb0, 0x1f,
                          0x82, 0x8e, 0xa6, 0x2a, 0xc5, 0xb3, 0xe4, 0x2f};
    // A null pointer has to be accepted when the length is 0.
    EXPECT_EQ(OursOf(nullptr, 0), empty);

    std::mt19937 rng(224);
    std::vector<size_t> lengths;
    // SHA-224 pads with at least 9 bytes to a multiple of 64: 55 bytes still fit one block, 56
    // need a second. The range crosses this edge again at 119 and 120 and at 183 and 184.
    for (size_t n = 0; n <= 200; ++n)
        lengths.push_back(n);
    // 65536 + 55 is a large length whose padding just fits the last block; the last entry, 3 bytes
    // over 5 MiB, ends in a partial block.
    for (size_t n : {size_t(1000), size_t(4095), size_t(4096), size_t(65536 + 55),
                     DesignerSubstitutionEnd + 16, size_t(3) << 20, (size_t(5) << 20) + 3})
        lengths.push_back(n);
    for (size_t n : lengths) {
        std::vector<uint8_t> data(n);
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(rng());
        EXPECT_EQ(OursOf(data.data(), n), OracleOf(data.data(), n)) << n << " bytes";
    }
}
} // namespace
