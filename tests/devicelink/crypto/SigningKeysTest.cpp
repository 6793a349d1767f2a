/*
 * Checks the making, validation, storage and use of the signing key set. The tests climb from the
 * big-number arithmetic, compared with GMP, to single key records, then to key files and finally
 * to images signed with a loaded set. Validation is probed by changing one part of a sound key or
 * file at a time and expecting a refusal that leaves the file as it was. The tests share the
 * process environment, the created-notice and the message box hook, so each one that changes them
 * puts them back.
 */
#include "CommandLineTool.h"
#include "GmpOracle.h"
#include "Gbk.h"
#include "Hooks.h"
#include "ProtectionHeader.h"
#include "RsaKeyGen.h"
#include "SigningKeys.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Removes what an earlier run left but does not create the folder, because some tests need it to
// be absent at the start. The name must differ between tests, or one would delete another's files.
fs::path TempFolder(const char* name) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The path copies the characters within this statement, so the temporary behind c_str() lives
    // long enough.
    fs::path dir = fs::path(config != nullptr ? config : fs::temp_directory_path().c_str()) / name;
    fs::remove_all(dir);
    return dir;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Makes the parent folders first and replaces any earlier content of the file.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The mask drops the file type bits: a regular file with mode 0100600 gives 0600.
unsigned Mode(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

mpz_class Field(const uint8_t* bytes, size_t length) {
    return FromBytes(bytes, length);
}

// Every number of a generated key checked with GMP.
void ExpectSoundKey(const RsaPrivateKeyRecord& key, uint8_t marker) {
    EXPECT_EQ(RsaKeyBits(key.bits), 1024u);
    mpz_class n = Field(key.modulus, 128), e = Field(key.publicExponent, 128),
              d = Field(key.exponent, 128), p = Field(key.prime[0], 64),
              q = Field(key.prime[1], 64), dP = Field(key.primeExponent[0], 64),
              dQ = Field(key.primeExponent[1], 64), qInv = Field(key.coefficient, 64);
    EXPECT_EQ(BitLength(n), 1024u);
    EXPECT_EQ(BitLength(p), 512u);
    EXPECT_EQ(BitLength(q), 512u);
    // The record keeps the larger prime first. ValidatePrivateKey refuses the other order, as a
    // later test shows.
    EXPECT_GT(p, q);
    EXPECT_EQ(p * q, n);
    // GMP returns 0 for a composite, 1 for a probable prime and 2 for a proven one, so anything
    // above 0 passes.
    EXPECT_GT(mpz_probab_prime_p(p.get_mpz_t(), 40), 0);
    EXPECT_GT(mpz_probab_prime_p(q.get_mpz_t(), 40), 0);
    EXPECT_EQ(e, 65537);
    // The exponents must be inverse to each other modulo (p - 1)(q - 1), or the public operation
    // would not undo the private one.
    EXPECT_EQ(mpz_class((e * d) % ((p - 1) * (q - 1))), 1);
    EXPECT_EQ(dP, mpz_class(d % (p - 1)));
    EXPECT_EQ(dQ, mpz_class(d % (q - 1)));
    // The coefficient is the inverse of q modulo p, with which the two half results are joined
    // into one modulo n.
    EXPECT_EQ(mpz_class((qInv * q) % p), 1);
    // The marker is the first byte of a padded block. Being strictly below the modulus' top byte,
    // it keeps the whole block below n, whatever data follows.
    EXPECT_LT(marker, key.modulus[0]);
}

TEST(KeyGeneration, MillerRabinAgreesWithGmp) {
    // The small composites are hard cases: 561, 1105 and 1729 are Carmichael numbers, and 2047 =
    // 23 * 89 is a strong pseudoprime to base 2. 4294967291 and 4294967297 lie on either side of
    // 2^32, where a number grows from one 32-bit digit to two.
    std::vector<mpz_class> numbers = {
        5, 7, 9, 15, 561, 1105, 1729, 2047, 3277, 4033, 4681, 8321, 41041, 825265, 65537,
        mpz_class("3215031751"), mpz_class("4294967291"), mpz_class("4294967297"),
        // Strong pseudoprimes to the bases 2 to 11 and 2 to 13.
        mpz_class("2152302898747"), mpz_class("3474749660383"),
        // Mersenne primes, a product of two, and a composite of 33 digits.
        (mpz_class(1) << 127) - 1, (mpz_class(1) << 521) - 1, (mpz_class(1) << 607) - 1,
        ((mpz_class(1) << 127) - 1) * ((mpz_class(1) << 89) - 1), (mpz_class(1) << 1031) - 1};
    gmp_randclass rng(gmp_randinit_mt);
    rng.seed(4);
    // The sizes run from 200 to 700 bits. Each round adds a prime, a product of two large primes
    // with no small factor to give it away, and the odd number after the next even one, for which
    // GMP decides what to expect.
    for (int i = 0; i < 6; ++i) {
        mpz_class p = rng.get_z_bits(200 + 100 * i);
        mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        mpz_class q = rng.get_z_bits(300);
        mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
        numbers.push_back(p);
        numbers.push_back(p * q);
        numbers.push_back(p + 2);
    }
    for (const mpz_class& n : numbers) {
        // Rounds up to whole 32-bit digits: 127 bits give (127 + 31) / 32 = 4, and 1031 bits give
        // 33.
        unsigned digits = (BitLength(n) + 31) / 32;
        ASSERT_LE(digits, BigMaxDigits);
        BigDigit a[BigMaxDigits];
        ToDigits(a, BigMaxDigits, n);
        bool expect = mpz_probab_prime_p(n.get_mpz_t(), 40) > 0;
        EXPECT_EQ(IsProbablePrime(a, digits, 8), expect) << n.get_str();
    }
}

TEST(KeyGeneration, ModularInverseAgreesWithGmp) {
    gmp_randclass rng(gmp_randinit_mt);
    rng.seed(9);
    for (unsigned bits : {16u, 100u, 512u, 1024u, 1056u}) {
        for (int round = 0; round < 4; ++round) {
            // Setting the top bit gives m exactly the wanted length. A random number alone could
            // be shorter and leave the top digit empty.
            mpz_class m = rng.get_z_bits(bits) | (mpz_class(1) << (bits - 1));
            mpz_class a = rng.get_z_bits(bits) % m;
            // 100 bits need 4 digits and 1056 bits need 33, so lengths inside a digit and at its
            // edge are both tried.
            unsigned digits = (bits + 31) / 32;
            BigDigit ad[BigMaxDigits], md[BigMaxDigits], r[BigMaxDigits];
            ToDigits(ad, BigMaxDigits, a);
            ToDigits(md, BigMaxDigits, m);
            mpz_class inv;
            // mpz_invert returns 0 when a and m share a factor. Random pairs may well do so, so
            // our function has to agree on whether an inverse exists before its value is compared.
            bool exists = mpz_invert(inv.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t()) != 0;
            ASSERT_EQ(BigModInverse(r, ad, md, digits), exists) << a << " mod " << m;
            if (exists) {
                EXPECT_EQ(FromDigits(r, digits), inv);
            }
        }
    }
    // No inverse when the numbers share a factor.
    BigDigit a[BigMaxDigits] = {6}, m[BigMaxDigits] = {9}, r[BigMaxDigits];
    EXPECT_FALSE(BigModInverse(r, a, m, 1));
}

// A 1024-bit modulus has a top byte of at least 0x80, so marker 1 fits any key that is generated
// here.
TEST(KeyGeneration, OneKeyIsSoundAndSigns) {
    RsaPrivateKeyRecord key;
    ASSERT_TRUE(GenerateRsaKey(key));
    ExpectSoundKey(key, 1);
    EXPECT_TRUE(ValidatePrivateKey(key, 1));
}

// Each case starts from a fresh copy of a sound record and spoils one thing, so the refusal can be
// traced to that change.
TEST(KeyValidation, RefusesBrokenRecords) {
    const TestKey& good = TestKeys()[0];
    EXPECT_TRUE(ValidatePrivateKey(good.priv, TestMarker));
    EXPECT_TRUE(ValidatePublicKey(good.pub, TestMarker));
    EXPECT_FALSE(ValidatePrivateKey(good.priv, 0)) << "a zero marker";
    // The marker equals the top byte here. The limit is strict, because with equal first bytes the
    // rest would decide whether a block is below n.
    EXPECT_FALSE(ValidatePrivateKey(good.priv, good.priv.modulus[0])) << "marker not below n";

    RsaPrivateKeyRecord swapped = good.priv;
    // The product and thus the modulus stay right, so only the order of the primes and their match
    // with the other numbers can give this record away.
    std::swap(swapped.prime[0], swapped.prime[1]);
    EXPECT_FALSE(ValidatePrivateKey(swapped, TestMarker)) << "q above p";

    RsaPrivateKeyRecord bits = good.priv;
    // The stated size alone is changed. The numbers themselves are still those of a 1024-bit key.
    RsaSetKeyBits(bits.bits, 2048);
    EXPECT_FALSE(ValidatePrivateKey(bits, TestMarker));

    RsaPrivateKeyRecord coefficient = good.priv;
    // Changes the coefficient by one. The half results are still right, but they are joined
    // wrongly, so only the final signature shows the fault.
    coefficient.coefficient[63] ^= 1;
    EXPECT_FALSE(ValidatePrivateKey(coefficient, TestMarker)) << "signature does not open";

    RsaPrivateKeyRecord exponent = good.priv;
    exponent.primeExponent[1][10] ^= 0x40;
    EXPECT_FALSE(ValidatePrivateKey(exponent, TestMarker));

    RsaPrivateKeyRecord modulus = good.priv;
    // Flips the second lowest bit, so the modulus stays odd and the same size but is no longer p *
    // q.
    modulus.modulus[127] ^= 2;
    EXPECT_FALSE(ValidatePrivateKey(modulus, TestMarker));

    RsaPublicKeyRecord pub = good.pub;
    std::fill(std::begin(pub.exponent), std::end(pub.exponent), 0);
    EXPECT_FALSE(ValidatePublicKey(pub, TestMarker));
}

// A changed bit in any number the private operation or its check uses is refused;
// the private exponent, which neither uses, is not looked at, and the key still signs
// blocks that open.
TEST(KeyValidation, EveryNumberTheSignatureUsesIsChecked) {
    const TestKey& good = TestKeys()[1];
    // Within this test the name hides the helper function Field.
    struct Field {
        const char* Name;
        size_t Offset;
        size_t Size;
    };
    // prime and primeExponent each hold two numbers of 64 bytes side by side, so a size of 128
    // covers both halves.
    const Field fields[] = {
        {"modulus", offsetof(RsaPrivateKeyRecord, modulus), 128},
        {"publicExponent", offsetof(RsaPrivateKeyRecord, publicExponent), 128},
        {"prime", offsetof(RsaPrivateKeyRecord, prime), 128},
        {"primeExponent", offsetof(RsaPrivateKeyRecord, primeExponent), 128},
        {"coefficient", offsetof(RsaPrivateKeyRecord, coefficient), 64},
    };
    // Every third byte is tried with its lowest and its highest bit: 43 places in each 128-byte
    // field and 22 in the coefficient, which makes 388 broken keys. A finer step would find more
    // but cost a validation each time.
    for (const Field& field : fields)
        for (size_t at = 0; at < field.Size; at += 3)
            for (uint8_t bit : {uint8_t(0x01), uint8_t(0x80)}) {
                RsaPrivateKeyRecord key = good.priv;
                // The record is addressed as plain bytes, so one loop reaches every field through
                // its offset.
                reinterpret_cast<uint8_t*>(&key)[field.Offset + at] ^= bit;
                EXPECT_FALSE(ValidatePrivateKey(key, TestMarker))
                    << field.Name << " byte " << at << " bit " << int(bit);
            }
    RsaPrivateKeyRecord key = good.priv;
    // Signing works with the two prime exponents and the coefficient, so a wrong full exponent
    // changes no signature. The rounds below show this with the untouched public key.
    key.exponent[100] ^= 0x10;
    ASSERT_TRUE(ValidatePrivateKey(key, TestMarker));
    for (int round = 0; round < 4; ++round) {
        uint8_t data[64], block[128], opened[128];
        for (unsigned i = 0; i < sizeof(data); ++i)
            data[i] = static_cast<uint8_t>(i * 29 + round * 71 + 5);
        unsigned blockLength = 0, openedLength = 0;
        ASSERT_EQ(RsaPrivateEncrypt(block, &blockLength, data, sizeof(data), &key, TestMarker), 0);
        ASSERT_EQ(rsa_public_decrypt_block(opened, &openedLength, block, blockLength, &good.pub,
                                           TestMarker),
                  0);
        ASSERT_EQ(openedLength, sizeof(data));
        EXPECT_EQ(std::memcmp(opened, data, sizeof(data)), 0);
    }
}

// A key whose p or q is no prime passes every check of its numbers' sizes and
// congruences, yet what it signs does not open with its public part: refused.
TEST(KeyValidation, AKeyWhosePOrQIsNoPrimeIsRefused) {
    // Runs once with p and once with q as the composite factor, the other one being prime.
    for (CompositeFactor which : {CompositeFactor::P, CompositeFactor::Q}) {
        const bool p = which == CompositeFactor::P;
        SCOPED_TRACE(p ? "p composite" : "q composite");
        const TestKey key = CompositePrimeKey(which, p ? 63 : 64);
        // Only primality is wrong.
        const RsaPrivateKeyRecord& priv = key.priv;
        EXPECT_EQ(RsaKeyBits(priv.bits), 1024u);
        EXPECT_EQ(BitLength(Field(priv.modulus, 128)), 1024u);
        const mpz_class n = Field(priv.modulus, 128), e = Field(priv.publicExponent, 128),
                        pp = Field(priv.prime[0], 64), q = Field(priv.prime[1], 64),
                        dP = Field(priv.primeExponent[0], 64),
                        dQ = Field(priv.primeExponent[1], 64), qInv = Field(priv.coefficient, 64);
        EXPECT_EQ(BitLength(pp), 512u);
        EXPECT_EQ(BitLength(q), 512u);
        EXPECT_GT(pp, q);
        EXPECT_EQ(pp * q, n);
        EXPECT_EQ(e, 65537);
        EXPECT_LT(dP, pp);
        EXPECT_LT(dQ, q);
        EXPECT_LT(qInv, pp);
        // These congruences hold by construction. They give back the signed number only if the
        // factor is prime, which is why checking them is not enough to accept a key.
        EXPECT_EQ(mpz_class((e * dP) % (pp - 1)), 1);
        EXPECT_EQ(mpz_class((e * dQ) % (q - 1)), 1);
        EXPECT_EQ(mpz_class((qInv * q) % pp), 1);
        // A result of 0 means surely composite. The two comparisons together state that exactly
        // the chosen factor is composite.
        EXPECT_EQ(mpz_probab_prime_p(pp.get_mpz_t(), 40) == 0, p);
        EXPECT_EQ(mpz_probab_prime_p(q.get_mpz_t(), 40) == 0, !p);
        EXPECT_LT(TestMarker, priv.modulus[0]);
        // The public part holds only n and e, which look like those of any sound key, so this
        // check has to pass.
        EXPECT_TRUE(ValidatePublicKey(key.pub, TestMarker));
        // What it signs does not open.
        uint8_t data[64], block[128], opened[128];
        for (unsigned i = 0; i < sizeof(data); ++i)
            data[i] = static_cast<uint8_t>(i * 13 + 7);
        unsigned blockLength = 0, openedLength = 0;
        ASSERT_EQ(RsaPrivateEncrypt(block, &blockLength, data, sizeof(data), &priv, TestMarker), 0);
        // It is not fixed how the opening goes wrong: it may be refused, give another length or
        // give other bytes. The contents are compared only when the length is right.
        const int rc = rsa_public_decrypt_block(opened, &openedLength, block, blockLength, &key.pub,
                                                TestMarker);
        EXPECT_TRUE(rc != 0 || openedLength != sizeof(data) ||
                    std::memcmp(opened, data, sizeof(data)) != 0);

        EXPECT_FALSE(ValidatePrivateKey(priv, TestMarker));
    }
}

TEST(KeyFile, PathSetting) {
    const char* saved = std::getenv("M63_SIGNING_KEYS");
    // The value is copied because changing the variable may make the pointer from getenv unusable.
    std::string keep = saved != nullptr ? saved : "";
    setenv("M63_SIGNING_KEYS", "/somewhere/keys.bin", 1);
    // The variable is taken as the full path of the file, with nothing added to it, and the file
    // need not exist.
    EXPECT_EQ(SigningKeyFilePath(), "/somewhere/keys.bin");
    unsetenv("M63_SIGNING_KEYS");
    // Relies on XDG_CONFIG_HOME being set for the test run, as a null pointer cannot become a
    // string.
    EXPECT_EQ(SigningKeyFilePath(),
              std::string(std::getenv("XDG_CONFIG_HOME")) + "/m63/signing-keys");
    if (saved != nullptr)
        setenv("M63_SIGNING_KEYS", keep.c_str(), 1);
}

// Sets environment variables for one scope; nullptr unsets.
class ScopedEnv {
public:
    // Each old value is copied before the variable is changed. A missing value marks a variable
    // that was unset, which differs from one that was set to an empty text.
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name,
                                old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            if (value != nullptr)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    // Restores in the order of listing, so a name should be listed only once per object. Nested
    // objects undo their changes from the innermost outwards.
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Without XDG_CONFIG_HOME, and without a usable HOME, the keys live in the home the
// password database gives: never below the current folder.
TEST(KeyFile, PathWithoutHomeIsInThePasswordDatabasesHome) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // Copied into a string at once, because getpwuid returns storage that a later call may
    // overwrite.
    const std::string expected = std::string(user->pw_dir) + "/.config/m63/signing-keys";
    // Unset, empty and relative values of HOME must all be passed over. The cast gives the list
    // one element type, which a bare nullptr would prevent.
    for (const char* home : {static_cast<const char*>(nullptr), "", ".", "relative/home"}) {
        SCOPED_TRACE(home != nullptr ? home : "(unset)");
        const ScopedEnv env{
            {"M63_SIGNING_KEYS", nullptr}, {"XDG_CONFIG_HOME", nullptr}, {"HOME", home}};
        EXPECT_EQ(SigningKeyFilePath(), expected);
        // With the variable unset the path is the default one, so it must not count as named by
        // the user.
        EXPECT_FALSE(SigningKeyFileNamed());
    }
    // A relative XDG_CONFIG_HOME is no settings folder either.
    const ScopedEnv env{{"M63_SIGNING_KEYS", nullptr}, {"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/h"}};
    // The absolute HOME is used as it stands, though no such folder is needed: only the path is
    // worked out here.
    EXPECT_EQ(SigningKeyFilePath(), "/h/.config/m63/signing-keys");
}

// A named key file that is not there is an error; for the default one a set is
// generated, stored only when asked, once, and the program is told where.
TEST(KeyFile, ANamedMissingFileIsAnErrorTheDefaultOneIsMadeAndTold) {
    const fs::path dir = TempFolder("keys-program");
    fs::create_directories(dir);
    std::vector<std::string> told;
    // The callback refers to the local vector, so it must be removed before that vector goes away.
    SetSigningKeysCreatedNotice([&told](const std::string& path) { told.push_back(path); });
    SigningKeySet keys;
    {
        const std::string named = (dir / "typo" / "keys").string();
        const ScopedEnv env{{"M63_SIGNING_KEYS", named.c_str()}};
        EXPECT_EQ(LoadProgramSigningKeys(keys), KeyFileResult::Missing);
        // A mistyped path must not leave new folders behind.
        EXPECT_FALSE(fs::exists(dir / "typo"));
    }
    {
        const ScopedEnv env{{"M63_SIGNING_KEYS", nullptr}, {"XDG_CONFIG_HOME", dir.c_str()}};
        const std::string path = (dir / "m63" / "signing-keys").string();
        // Generating keeps the set in memory only: no folder is made and no notice is given until
        // the set is stored.
        EXPECT_EQ(LoadProgramSigningKeys(keys), KeyFileResult::Generated);
        EXPECT_FALSE(fs::exists(dir / "m63"));
        EXPECT_TRUE(told.empty());
        // The first store writes the file and sends the notice, so the path is told exactly once.
        EXPECT_EQ(StoreProgramSigningKeys(keys), KeyFileResult::Created);
        EXPECT_EQ(told, std::vector<std::string>{path});
        SigningKeySet stored;
        EXPECT_EQ(LoadProgramSigningKeys(stored), KeyFileResult::Loaded);
        EXPECT_EQ(std::memcmp(&stored, &keys, sizeof keys), 0);
        // A set generated meanwhile by another run gives way to the stored one.
        SigningKeySet other;
        ASSERT_TRUE(GenerateSigningKeys(other));
        // Loaded, not Created, tells that a file was already there. The caller's set is
        // overwritten with the stored one, so both runs go on with the same keys, and no second
        // notice is sent.
        EXPECT_EQ(StoreProgramSigningKeys(other), KeyFileResult::Loaded);
        EXPECT_EQ(std::memcmp(&other, &keys, sizeof keys), 0);
        EXPECT_EQ(told.size(), 1u);
        // Named, an existing file is read as it is.
        const ScopedEnv named{{"M63_SIGNING_KEYS", path.c_str()}};
        EXPECT_EQ(LoadProgramSigningKeys(keys), KeyFileResult::Loaded);
    }
    // Ends the reference to the local vector held by the callback.
    SetSigningKeysCreatedNotice(nullptr);
    EXPECT_EQ(told.size(), 1u);
}

TEST(KeyFile, SerializeAndParseRoundTrip) {
    std::vector<uint8_t> bytes(SigningKeyFileSize);
    SerializeSigningKeys(TestKeySet(), bytes.data());
    // The file begins with an 8-byte tag, and the padding marker follows at offset 8.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "M63KEYS1");
    EXPECT_EQ(bytes[8], TestMarker);
    SigningKeySet parsed;
    ASSERT_TRUE(ParseSigningKeys(bytes.data(), bytes.size(), parsed));
    std::vector<uint8_t> again(SigningKeyFileSize);
    SerializeSigningKeys(parsed, again.data());
    // Writing the parsed set again must give the same bytes, so nothing is lost or reordered in
    // either direction.
    EXPECT_EQ(bytes, again);
    EXPECT_TRUE(ValidateSigningKeys(parsed));
    // One byte less is refused, as the size must match exactly.
    EXPECT_FALSE(ParseSigningKeys(bytes.data(), bytes.size() - 1, parsed));
    bytes[0] = 'X';
    EXPECT_FALSE(ParseSigningKeys(bytes.data(), bytes.size(), parsed));
}

TEST(KeyFile, MissingFileCreatesAValidSetOnceOwnerOnly) {
    fs::path dir = TempFolder("keys-created") / "m63";
    fs::path path = dir / "signing-keys";
    SigningKeySet keys;
    // Neither the folder nor the file exists yet, so this call has to make both.
    ASSERT_EQ(LoadOrCreateSigningKeys(path.string(), keys), KeyFileResult::Created);

    // The file holds private keys, so only its owner may read it or enter its folder.
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(dir), 0700u);
    EXPECT_EQ(fs::file_size(path), SigningKeyFileSize);
    // Only the key file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    EXPECT_TRUE(ValidateSigningKeys(keys));
    EXPECT_NE(keys.PaddingMarker, 0);
    for (const RsaPrivateKeyRecord& key : keys.ImageSigningKeys)
        ExpectSoundKey(key, keys.PaddingMarker);
    for (const RsaPrivateKeyRecord& key : keys.PdcSigningKeys)
        ExpectSoundKey(key, keys.PaddingMarker);
    // Entry i names the signing key whose blocks check key i opens: check key 1 belongs to signing
    // key 4. Signing keys 1, 2 and 3 have no check key in the set.
    const int counterpart[5] = {0, 4, 5, 6, 7};
    for (int i = 0; i < 5; ++i) {
        const RsaPrivateKeyRecord& priv = keys.PdcSigningKeys[counterpart[i]];
        EXPECT_TRUE(std::equal(priv.modulus, priv.modulus + 128, keys.PdcCheckKeys[i].modulus));
        EXPECT_TRUE(std::equal(priv.publicExponent, priv.publicExponent + 128,
                               keys.PdcCheckKeys[i].exponent));
    }
    // Sixteen different moduli.
    std::set<std::vector<uint8_t>> moduli;
    // The set drops repeated entries, so 16 entries at the end mean that no modulus occurs twice.
    for (const RsaPrivateKeyRecord& key : keys.ImageSigningKeys)
        moduli.insert(std::vector<uint8_t>(key.modulus, key.modulus + 128));
    for (const RsaPrivateKeyRecord& key : keys.PdcSigningKeys)
        moduli.insert(std::vector<uint8_t>(key.modulus, key.modulus + 128));
    EXPECT_EQ(moduli.size(), 16u);

    // The second use reads the same set and writes nothing.
    std::vector<uint8_t> stored = ReadFile(path);
    // Comparing the bytes alone would miss a file that was rewritten with the same content.
    auto stamp = fs::last_write_time(path);
    SigningKeySet again;
    ASSERT_EQ(LoadOrCreateSigningKeys(path.string(), again), KeyFileResult::Loaded);
    std::vector<uint8_t> a(SigningKeyFileSize), b(SigningKeyFileSize);
    SerializeSigningKeys(keys, a.data());
    SerializeSigningKeys(again, b.data());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, stored);
    EXPECT_EQ(fs::last_write_time(path), stamp);

    // The generated set signs a *.PDC that opens again.
    std::vector<uint8_t> image(100, 0);
    // Adds up the image bytes except the four at 28 to 31, which will hold the result. For this
    // pattern the sum is 10912.
    uint32_t sum = 0;
    for (size_t j = 0; j < 100; ++j) {
        image[j] = static_cast<uint8_t>(j * 3);
        if (j < 28 || j > 31)
            sum += image[j];
    }
    // 10912 - 510 = 10402, which is 0x28A2, so bytes 28 to 31 become 00 00 28 A2 with the highest
    // byte first.
    uint32_t v = sum - 510;
    for (int i = 0; i < 4; ++i)
        image[28 + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
    // Protecting and decoding both work on the image in place, so the plain bytes are kept here
    // for the comparison.
    std::vector<uint8_t> body = image;
    protect_download_image(image, keys);
    uint32_t size = static_cast<uint32_t>(image.size());
    ASSERT_TRUE(DecodeDownloadFile(image.data(), size, keys));
    // Decoding leaves the plain image at the front of the buffer, so only that many bytes are
    // compared.
    EXPECT_TRUE(std::equal(body.begin(), body.end(), image.begin()));

    // The program's set comes from the path setting.
    const char* saved = std::getenv("M63_SIGNING_KEYS");
    std::string keep = saved != nullptr ? saved : "";
    setenv("M63_SIGNING_KEYS", path.c_str(), 1);
    const SigningKeySet* program = ProgramSigningKeys();
    ASSERT_NE(program, nullptr);
    // A second call must give the same object and not another copy of the set.
    EXPECT_EQ(ProgramSigningKeys(), program);
    std::vector<uint8_t> c(SigningKeyFileSize);
    SerializeSigningKeys(*program, c.data());
    EXPECT_EQ(c, stored);
    if (saved != nullptr)
        setenv("M63_SIGNING_KEYS", keep.c_str(), 1);
    else
        unsetenv("M63_SIGNING_KEYS");
}

// A file that exists but is not valid must be reported and kept. If it were replaced by a new set,
// the keys in a slightly damaged file would be lost.
TEST(KeyFile, InvalidFileIsLeftAlone) {
    fs::path dir = TempFolder("keys-invalid");
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> good(SigningKeyFileSize);
    SerializeSigningKeys(TestKeySet(), good.data());
    std::vector<uint8_t> badPrime = good;
    // 8 + 1 + 16 passes the head of the file and 708 * 3 the first three key records. 388 = 4 + 3
    // * 128 passes the size and three numbers of 128 bytes, and 63 is the last byte of p.
    badPrime[8 + 1 + 16 + 708 * 3 + 388 + 63] ^= 0x02; // p of image key 3
    std::vector<uint8_t> badMarker = good;
    // No top byte exceeds 0xFF, so this marker cannot be strictly below any modulus.
    badMarker[8] = 0xFF;
    std::vector<uint8_t> badCheck = good;
    // The check keys follow 16 private records of 708 bytes, and the 4 passes the size field of
    // the first one. A zero top byte makes its modulus too short.
    badCheck[8 + 1 + 16 + 708 * 16 + 4] = 0x00; // top byte of a check key's modulus
    // The empty file matters because it exists: it must count as invalid, not as missing, or a new
    // set would be written over it.
    const Row rows[] = {{"empty", {}},
                        {"garbage", std::vector<uint8_t>(100, 0x42)},
                        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
                        {"longer",
                         [&] {
                             auto v = good;
                             v.push_back(0);
                             return v;
                         }()},
                        {"bad prime", badPrime},
                        {"marker above a modulus", badMarker},
                        {"bad check key", badCheck}};
    for (const Row& row : rows) {
        fs::path path = dir / row.name;
        WriteFile(path, row.bytes);
        SigningKeySet keys;
        EXPECT_EQ(LoadOrCreateSigningKeys(path.string(), keys), KeyFileResult::Invalid) << row.name;
        EXPECT_EQ(ReadFile(path), row.bytes) << row.name;
    }
    // The good bytes load.
    fs::path path = dir / "good";
    WriteFile(path, good);
    SigningKeySet keys;
    // Shows that the refusals above come from the changes and not from the way the file is
    // written.
    EXPECT_EQ(LoadOrCreateSigningKeys(path.string(), keys), KeyFileResult::Loaded);
}

// The words of a key file refused because what its keys sign does not open (GBK).
AnsiString NotOpeningText(const std::string& path) {
    return "签名密钥文件无效：" + vcl::FromNativePath(path) +
           "\r\n原因：用其中的密钥签名的数据不能用相应的公钥打开";
}

// A key file whose numbers all agree but whose signatures would not open, because a p or
// q is no prime or a check key is not the counterpart of its signing key: refused where
// it is loaded, left alone, and named with the reason.
TEST(KeyFile, AKeyFileWhoseSignaturesWouldNotOpenIsRefusedByName) {
    const fs::path dir = TempFolder("keys-not-opening");
    const TestKey compositeP = CompositePrimeKey(CompositeFactor::P, 63);
    const TestKey compositeQ = CompositePrimeKey(CompositeFactor::Q, 64);
    SigningKeySet imageP = TestKeySet();
    // The set holds no separate check key for the image keys, so the fault has to be found from
    // the signing key's own public numbers.
    imageP.ImageSigningKeys[2] = compositeP.priv;
    SigningKeySet imageQ = TestKeySet();
    imageQ.ImageSigningKeys[7] = compositeQ.priv;
    // A script-tool key with the check key that opens its blocks made to match.
    SigningKeySet scriptP = TestKeySet();
    scriptP.PdcSigningKeys[4] = compositeP.priv;
    // Check key 1 is the counterpart of signing key 4. With both replaced the pair agrees, and the
    // composite factor is the only thing wrong.
    scriptP.PdcCheckKeys[1] = compositeP.pub;
    SigningKeySet scriptQ = TestKeySet();
    // Signing key 1 has no check key in the set, so nothing else needs to be changed with it.
    scriptQ.PdcSigningKeys[1] = compositeQ.priv;
    SigningKeySet otherCheck = TestKeySet();
    // The key put in is sound by itself, but check key 3 should be the counterpart of signing key
    // 6. Only comparing or using the two together shows the mismatch.
    otherCheck.PdcCheckKeys[3] = TestKeys()[3].pub;
    const struct {
        const char* Name;
        const SigningKeySet& Keys;
    } rows[] = {{"image key with a composite p", imageP},
                {"image key with a composite q", imageQ},
                {"script-tool key with a composite p", scriptP},
                {"script-tool key with a composite q", scriptQ},
                {"check key of another key", otherCheck}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_FALSE(ValidateSigningKeys(row.Keys));
        std::vector<uint8_t> bytes(SigningKeyFileSize);
        SerializeSigningKeys(row.Keys, bytes.data());
        const fs::path path = dir / row.Name;
        WriteFile(path, bytes);
        SigningKeySet keys;
        KeyFileError why;
        EXPECT_EQ(LoadSigningKeys(path.string(), keys, &why), KeyFileResult::Invalid);
        // The file was read without trouble and refused for its content, so no error number may be
        // reported.
        EXPECT_EQ(why.Error, 0);
        // Both texts are turned into UTF-8, so that a failed comparison prints readable words.
        EXPECT_EQ(
            vcl::GbkToUtf8(
                SigningKeysFailureText(KeyFileResult::Invalid, why, path, KeyUse::Sign).c_str()),
            vcl::GbkToUtf8(NotOpeningText(path).c_str()));
        // The same words are expected whether the keys were wanted for signing or for checking.
        EXPECT_EQ(
            vcl::GbkToUtf8(
                SigningKeysFailureText(KeyFileResult::Invalid, why, path, KeyUse::Check).c_str()),
            vcl::GbkToUtf8(NotOpeningText(path).c_str()));
        // The variant that may create a file must also refuse this one and keep its bytes.
        EXPECT_EQ(LoadOrCreateSigningKeys(path.string(), keys, &why), KeyFileResult::Invalid);
        EXPECT_EQ(ReadFile(path), bytes);
    }
    // A damaged file keeps its own reason.
    std::vector<uint8_t> bytes(SigningKeyFileSize);
    SerializeSigningKeys(TestKeySet(), bytes.data());
    // A changed p no longer fits the modulus, so the numbers disagree among themselves. That must
    // give the text for a damaged file and not the one about signatures that do not open.
    bytes[8 + 1 + 16 + 708 * 3 + 388 + 63] ^= 0x02; // p of image key 3
    WriteFile(dir / "damaged", bytes);
    SigningKeySet keys;
    KeyFileError why;
    EXPECT_EQ(LoadSigningKeys((dir / "damaged").string(), keys, &why), KeyFileResult::Invalid);
    EXPECT_EQ(
        vcl::GbkToUtf8(SigningKeysFailureText(KeyFileResult::Invalid, why,
                                              (dir / "damaged").string(), KeyUse::Sign)
                           .c_str()),
        vcl::GbkToUtf8(("签名密钥文件无效：" + vcl::FromNativePath((dir / "damaged").string()) +
                        "\r\n原因：文件已损坏，或者不是签名密钥文件")
                           .c_str()));
}

// An image that does not open with the key set that signed it is never handed out to be
// written: the compile is refused with the key file named, and no key set is stored.
TEST(KeyFile, ASignedImageThatDoesNotOpenIsRefused) {
    const fs::path dir = TempFolder("keys-image-not-opening");
    const fs::path path = dir / "signing-keys";
    std::vector<uint8_t> stored(SigningKeyFileSize);
    SerializeSigningKeys(TestKeySet(), stored.data());
    WriteFile(path, stored);
    const ScopedEnv env{{"M63_SIGNING_KEYS", path.c_str()}};
    std::vector<AnsiString> boxes;
    // Installs the hook when made and puts the previous one back when destroyed. It is declared
    // after boxes, to which the hook refers, so it goes away first.
    struct BoxHook {
        explicit BoxHook(vcl::MessageBoxHook hook)
            : previous(vcl::SetMessageBoxHook(std::move(hook))) {}
        ~BoxHook() { vcl::SetMessageBoxHook(std::move(previous)); }
        vcl::MessageBoxHook previous;
    } hook([&](const AnsiString& text, const AnsiString&, int) {
        // Records the text and answers at once, so no box waits for a user during the test.
        boxes.push_back(text);
        return 1;
    });
    const std::vector<uint8_t> body(300, 0x5A);
    const TDateTime when = EncodeDate(2024, 5, 17);
    // Damages the first byte, byte 649 and byte 1041. The signed image is 1024 bytes longer than
    // its body, so the first two lie in the leading part and the last lies beyond it. The largest
    // size_t stands for no damage.
    for (size_t damaged : {size_t(0), size_t(5 * 128 + 9), size_t(1024 + 17), size_t(-1)}) {
        SCOPED_TRACE(damaged);
        SignedImage image;
        image.Sign = [&](const SigningKeySet& keys) {
            std::vector<uint8_t> bytes = ProtectDesignerImage(body.data(), 300, keys, when);
            // The largest size_t is never below the image size, so that case leaves the image
            // whole.
            if (damaged < bytes.size())
                bytes[damaged] ^= 0x10;
            return bytes;
        };
        // Uses the same key set that signed the image, so a failure here means the image itself is
        // not right.
        image.Opens = [](const std::vector<uint8_t>& bytes, const SigningKeySet& keys) {
            return CheckDesignerImage(bytes.data(), bytes.size(), keys) == ImageCheck::Good;
        };
        boxes.clear();
        // Recognisable bytes, which must still be there after a refusal, so that a damaged image
        // is never handed out.
        std::vector<uint8_t> bytes = {1, 2, 3};
        const bool good = damaged == size_t(-1);
        EXPECT_EQ(SignCompiledImage(image, bytes),
                  good ? vcl::ImageReadiness::Changed : vcl::ImageReadiness::Refused);
        if (good) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(bytes.size(), 1024u + 300u);
            continue;
        }
        EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
        // Exactly one box is expected. The assertion also guards the access to the first entry
        // below.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(vcl::GbkToUtf8(boxes[0].c_str()), vcl::GbkToUtf8(NotOpeningText(path).c_str()));
    }
    // None of the rounds, refused or not, may have rewritten the key file.
    EXPECT_EQ(ReadFile(path), stored);
}

TEST(KeyFile, UnusableFolderFailsBeforeGenerating) {
    // The folder's place is taken by a file.
    fs::path dir = TempFolder("keys-blocked");
    // A plain file now has the name of the needed folder, so the folder cannot be made. The file
    // must survive the attempt.
    WriteFile(dir / "m63", {1, 2, 3});
    SigningKeySet keys;
    EXPECT_EQ(LoadOrCreateSigningKeys((dir / "m63" / "signing-keys").string(), keys),
              KeyFileResult::WriteFailed);
    EXPECT_EQ(ReadFile(dir / "m63"), (std::vector<uint8_t>{1, 2, 3}));
    // A folder where the key file should be is no key file.
    fs::create_directories(dir / "folder" / "signing-keys");
    // Something does exist at this path, so it counts as invalid and not as missing, and no new
    // set is stored there.
    EXPECT_EQ(LoadOrCreateSigningKeys((dir / "folder" / "signing-keys").string(), keys),
              KeyFileResult::Invalid);
}
} // namespace
