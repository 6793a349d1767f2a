// Macro files (*.PRT) of the script tool as its import reads them: every
// version's header with its checksum resealed so that mutations reach the key
// records and their icon images; a file that is read is written again. The
// reader runs without the main window.
#include "FuzzSupport.h"

#include "PrjMacro.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    std::vector<uint8_t> file(data, data + size);
    if (file.size() >= 32) {
        file[28] = file[29] = file[30] = file[31] = 0;
        uint32_t sum = 0;
        for (uint8_t b : file)
            sum += b;
        for (int i = 0; i < 4; ++i)
            file[28 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
    MyPrjMacro.ResetPrjMacro();
    if (MyPrjMacro.ReadMacroBytes(file)) {
        std::vector<uint8_t> out;
        MyPrjMacro.BuildMacroFile(out);
    }
    MyPrjMacro.ResetPrjMacro();
    return 0;
}
