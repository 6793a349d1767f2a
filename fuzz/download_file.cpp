// Download files (*.PDC, *.XJP) through the download windows' checks and
// DecodeDownloadFile with the key set of the key file
// in $M63_SIGNING_KEYS (the seed writer's), created when there is none.
#include "FuzzSupport.h"

#include "ProtectionHeader.h"
#include "SigningKeys.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The key file named when the target starts (the seed writer's); fuzz::Init
// leaves the program's keys to its scratch settings folder afterwards.
std::string& KeyFileOfCaller() {
    static std::string path;
    return path;
}

const SigningKeySet& Keys() {
    static SigningKeySet keys;
    static bool loaded = false;
    if (!loaded) {
        const std::string file = !KeyFileOfCaller().empty() ? KeyFileOfCaller()
                                                           : fuzz::ScratchFolder() + "/signing-keys";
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

// The key file is read (or made) once before the first input, outside the
// per-input time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* path = std::getenv("M63_SIGNING_KEYS"))
        KeyFileOfCaller() = path;
    fuzz::Init();
    Keys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    fuzz::Init();
    const SigningKeySet& keys = Keys();
    // The checks both download windows make before sending.
    const ImageCheck designer = CheckDesignerImage(data, size, keys);
    const ImageCheck header = CheckPdcHeader(data, size, keys);
    if (ImageCheckText(designer, "f").IsEmpty() != (designer == ImageCheck::Good) ||
        ImageCheckText(header, "f").IsEmpty() != (header == ImageCheck::Good))
        __builtin_trap();
    std::vector<uint8_t> buffer(data, data + size);
    uint32_t length = static_cast<uint32_t>(size);
    if (DecodeDownloadFile(buffer.data(), length, keys) && length > size)
        __builtin_trap();
    return 0;
}
