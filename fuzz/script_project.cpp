// The script tool's project files (*.DSC) as its open command reads them: the
// header with its version, magic and checksum, then every record into the
// project tree. A project that reads is saved again.
#include "FuzzSupport.h"

#include "Btnren.h"
#include "PrjData.h"
#include "PrjFile.h"
#include "PrjTree.h"
#include "Unit1.h"

#include <vector>

namespace {

// The 16-bit byte sum at 28 as the writer sets it, so that mutations reach the records.
std::vector<uint8_t> Resealed(const uint8_t* data, size_t size) {
    std::vector<uint8_t> b(data, data + size);
    if (b.size() < 256)
        return b;
    b[28] = b[29] = 0;
    uint16_t sum = 0;
    for (uint8_t byte : b)
        sum = static_cast<uint16_t>(sum + byte);
    b[28] = static_cast<uint8_t>(sum);
    b[29] = static_cast<uint8_t>(sum >> 8);
    return b;
}

} // namespace

// The main window and the rename dialog are made once, before the first input and its
// time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    new TMainForm(nullptr);
    BtnRename = new TBtnRename(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image = Resealed(data, size);
    const std::string in = fuzz::WriteScratchFile("in.DSC", image.data(), image.size());
    if (MyPrjData.LoadProjectFile(AnsiString(in.c_str()))) {
        MyTree.WriteFileName = AnsiString((fuzz::ScratchFolder() + "/out.DSC").c_str());
        MyPrjData.SaveProjectFile();
    }
    ResetProject(MyTree);
    BuildProjectTree(MyTree);
    return 0;
}
