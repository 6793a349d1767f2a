// Download files (*.PDC) through DecodeDownloadFile with the key set of the key file
// in $M63_SIGNING_KEYS (the seed writer's), created when there is none.
#include "FuzzSupport.h"

#include "ProtectionHeader.h"
#include "SigningKeys.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const SigningKeySet& Keys() {
    static SigningKeySet keys;
    static bool loaded = false;
    if (!loaded) {
        const char* path = std::getenv("M63_SIGNING_KEYS");
        const std::string file = path != nullptr ? path : fuzz::ScratchFolder() + "/signing-keys";
        const KeyFileResult r = LoadOrCreateSigningKeys(file, keys);
        if (r != KeyFileResult::Loaded && r != KeyFileResult::Created) {
            std::fprintf(stderr, "no signing keys in %s\n", file.c_str());
            std::abort();
        }
        loaded = true;
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    fuzz::Init();
    const SigningKeySet& keys = Keys();
    std::vector<uint8_t> buffer(data, data + size);
    uint32_t length = static_cast<uint32_t>(size);
    if (DecodeDownloadFile(buffer.data(), length, keys) && length > size)
        __builtin_trap();
    return 0;
}
