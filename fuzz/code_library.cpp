// Control-code library files (*.clb): the header test with its checksum, then the
// categories. A library that reads is built again and must read back the same.
#include "FuzzSupport.h"

#include "ControlCodeLibrary.h"

#include <cstdlib>
#include <vector>

namespace {

// The checksum the writer sets, so that mutations reach the body.
std::vector<uint8_t> Resealed(const uint8_t* data, size_t size) {
    std::vector<uint8_t> b(data, data + size);
    if (b.size() < ControlCodeLibrary::HeaderSize)
        return b;
    for (size_t i = 28; i < 32; ++i)
        b[i] = 0;
    uint32_t sum = 0;
    for (uint8_t byte : b)
        sum += byte;
    for (int i = 0; i < 4; ++i)
        b[28 + i] = static_cast<uint8_t>(sum >> (8 * i));
    return b;
}

bool Same(const std::vector<CodeLibType>& a, const std::vector<CodeLibType>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t c = 0; c < a.size(); ++c) {
        if (a[c].Name != b[c].Name || a[c].Codes.size() != b[c].Codes.size())
            return false;
        for (size_t i = 0; i < a[c].Codes.size(); ++i)
            if (a[c].Codes[i].Name != b[c].Codes[i].Name ||
                a[c].Codes[i].Code != b[c].Codes[i].Code)
                return false;
    }
    return true;
}

void ReadOne(const std::vector<uint8_t>& file) {
    size_t bodyStart = 0;
    if (!ControlCodeLibrary::CheckHeader(file, bodyStart))
        return;
    ControlCodeLibrary library;
    if (!ControlCodeLibrary::ReadBody(file.data() + bodyStart, file.size() - bodyStart,
                                      library.Categories))
        return;
    std::vector<uint8_t> built;
    if (!library.Build(built))
        std::abort(); // what was read fits the format
    std::vector<CodeLibType> again;
    if (!ControlCodeLibrary::CheckHeader(built, bodyStart) ||
        !ControlCodeLibrary::ReadBody(built.data() + bodyStart, built.size() - bodyStart, again) ||
        !Same(library.Categories, again))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    ReadOne(std::vector<uint8_t>(data, data + size));
    ReadOne(Resealed(data, size));
    return 0;
}
