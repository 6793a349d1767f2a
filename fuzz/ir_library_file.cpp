// IR library files (*.IR) of the script tool as its IR macro dialog reads them: the
// byte sum resealed over the header and the length the file gives (bounded by what
// it holds), so that mutations reach past the sum test.
#include "FuzzSupport.h"

#include "IrLibraryFile.h"

#include <algorithm>
#include <vector>

namespace {
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

std::vector<uint8_t> Resealed(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    if (file.size() < 256)
        return file;
    const size_t end = 256 + std::min<size_t>(Get32(file, 56), file.size() - 256);
    uint32_t sum = 0;
    for (size_t i = 0; i < end; ++i)
        if (i < 60 || i >= 64)
            sum += file[i];
    for (int i = 0; i < 4; ++i)
        file[60 + i] = static_cast<uint8_t>(sum >> (8 * i));
    return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const std::vector<uint8_t> file = Resealed(data, size);
    const std::string path = fuzz::WriteScratchFile("in.IR", file.data(), file.size());
    AnsiString name;
    uint32_t length = 0;
    if (read_ir_library_file(path.c_str(), name, length) &&
        (length > IrFileMaxCodeLength || 256 + size_t(length) > file.size()))
        __builtin_trap();
    return 0;
}
