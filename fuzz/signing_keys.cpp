// Signing key files through the programs' loader: parse, validate, and for a valid
// set the same bytes again.
#include "FuzzSupport.h"

#include "SigningKeys.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const std::string path = fuzz::WriteScratchFile("keys", data, size);
    SigningKeySet keys;
    if (LoadOrCreateSigningKeys(path, keys) == KeyFileResult::Loaded) {
        std::vector<uint8_t> again(SigningKeyFileSize);
        SerializeSigningKeys(keys, again.data());
        if (size != SigningKeyFileSize || std::memcmp(again.data(), data, size) != 0)
            __builtin_trap();
    }
    return 0;
}
