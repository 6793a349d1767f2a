// Key files whose numbers all agree but one of whose "primes" is none, for the tests of
// the programs' refusal of a key set whose signatures would not open.
#pragma once

#include "GmpOracle.h"
#include "ProgramRun.h"
#include "SigningKeys.h"

#include <string>
#include <vector>

namespace clitest {

enum class KeyUser { Designer, ScriptTool };

// Writes at path the tests' key set with one signing key of the program (for the script
// tool also the check key that opens its blocks) replaced by one whose p or q is the
// product of two primes; path's bytes.
inline Bytes WriteKeyFileWithCompositePrime(const std::string& path, KeyUser user,
                                            CompositeFactor which) {
    const bool p = which == CompositeFactor::P;
    const TestKey key = CompositePrimeKey(which, p ? 63 : 64);
    SigningKeySet keys = TestKeySet();
    if (user == KeyUser::Designer) {
        keys.ImageSigningKeys[p ? 0 : 5] = key.priv;
    } else {
        // Script-tool key 4 opens with check key 1.
        keys.PdcSigningKeys[p ? 0 : 4] = key.priv;
        keys.PdcCheckKeys[p ? 0 : 1] = key.pub;
    }
    Bytes bytes(SigningKeyFileSize);
    SerializeSigningKeys(keys, bytes.data());
    WriteAll(path, bytes);
    return bytes;
}

// What follows the key file's path in the refusal.
inline std::string NotOpeningReason() {
    return U8(u8" 原因：用其中的密钥签名的数据不能用相应的公钥打开");
}

} // namespace clitest
