// Macro code files (*.MCF) as the main window loads them: the head test with its
// size and checksum, the row cap, then the rows, each bounded by the bytes left.
#include "FuzzSupport.h"

#include "Baseset.h"
#include "MacroCodeFile.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const std::vector<uint8_t> image = fuzz::Resealed(data, size);
    MacroCodeImage head;
    if (CheckMacroCodeImage(image.data(), image.size(), head) != MacroCodeCheck::Ok ||
        head.RowCount > MaxMacroCodeRows)
        return 0;
    std::vector<EditCtlCode> rows;
    if (!ReadMacroCodeRows(image.data(), image.size(), head.RowCount, rows))
        return 0;
    if (rows.size() != head.RowCount)
        std::abort();
    // Rows that read are stored again as the save does.
    (void)BuildMacroCodeImage(static_cast<uint16_t>(rows.size()), rows.data());
    return 0;
}
