// The zip plug-in, chosen by the first byte: an archive extracted into a folder
// (nothing may appear outside it), or the text of its request file.
#include "FuzzSupport.h"

#include "ZipExtract.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The names a folder holds.
bool HoldsOnly(const fs::path& folder, std::initializer_list<const char*> names) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        bool known = false;
        for (const char* name : names)
            known = known || entry.path().filename() == name;
        if (!known)
            return false;
    }
    return !ec;
}

void Extract(const uint8_t* data, size_t size) {
    const fs::path root = fuzz::ScratchFolder();
    const std::string archive = fuzz::WriteScratchFile("archive.zip", data, size);
    const fs::path outer = root / "outer", dest = outer / "dest";
    std::error_code ec;
    fs::remove_all(outer, ec);
    fs::create_directories(dest);
    ZipLimits limits;
    limits.EntryBytes = 1u << 20;
    limits.TotalBytes = 4u << 20;
    ExtractZipArchive(archive, dest.string(), limits);
    if (!HoldsOnly(root, {"archive.zip", "outer", "signing-keys"}) || !HoldsOnly(outer, {"dest"}))
        std::abort(); // an entry left its folder
    fs::remove_all(outer, ec);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        Extract(data + 1, size - 1);
    } else {
        ZipRequest request;
        ParseZipRequest(std::string(reinterpret_cast<const char*>(data + 1), size - 1), request);
    }
    return 0;
}
