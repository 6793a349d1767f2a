// Project definition files (*.DSC) of the script tool as its open command reads
// them: the current layout, version 0x3000 and the older magic, each checksum
// resealed so that mutations reach the records; a file that is read is saved
// again. The readers run without the main window.
#include "FuzzSupport.h"

#include "PrjData.h"

#include <cstring>
#include <vector>

namespace {
// The 16-bit sum of every byte, 28-31 taken as 0, stored at 28.
std::vector<uint8_t> Resealed(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    if (image.size() < 32)
        return image;
    image[28] = image[29] = image[30] = image[31] = 0;
    uint32_t sum = 0;
    for (uint8_t b : image)
        sum += b;
    image[28] = static_cast<uint8_t>(sum);
    image[29] = static_cast<uint8_t>(sum >> 8);
    return image;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const std::vector<uint8_t> image = Resealed(data, size);
    const std::string path = fuzz::WriteScratchFile("in.DSC", image.data(), image.size());
    if (MyPrjData.LoadProjectFile(path.c_str())) {
        MyTree.WriteFileName = (fuzz::ScratchFolder() + "/out.DSC").c_str();
        MyPrjData.SaveProjectFile();
    }
    // The next input's open resets the project first.
    return 0;
}
