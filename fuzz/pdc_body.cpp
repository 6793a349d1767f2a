// Download bodies read back into a project (the DisCompile command), the body
// checksum resealed so that mutations reach the records.
#include "FuzzSupport.h"

#include "PrjData.h"

#include <vector>

namespace {
// The 32-bit sum of the bytes before the end mark, 28-31 taken as 0, stored
// big-endian at 28.
std::vector<uint8_t> Resealed(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    if (image.size() < 256)
        return image;
    const uint32_t end = (image[24] << 24) | (image[25] << 16) | (image[26] << 8) | image[27];
    image[28] = image[29] = image[30] = image[31] = 0;
    uint32_t sum = 0;
    for (size_t i = 0; i < end && i < image.size(); ++i)
        sum += image[i];
    for (int i = 0; i < 4; ++i)
        image[28 + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
    return image;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const std::vector<uint8_t> image = Resealed(data, size);
    const std::string path = fuzz::WriteScratchFile("in.PDC", image.data(), image.size());
    // The next input's read resets the project first.
    MyPrjData.LoadBodyFile(path.c_str());
    return 0;
}
