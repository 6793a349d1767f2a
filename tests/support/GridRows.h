// The first three cells of a string grid's row, and the expected row to compare.
#pragma once

#include "AnsiString.h"
#include "Grids.h"

#include <string>
#include <vector>

inline std::vector<std::string> Row(TStringGrid* grid, int r) {
    return {grid->Cells(0, r).str(), grid->Cells(1, r).str(), grid->Cells(2, r).str()};
}

inline std::vector<std::string> Cells(const char* a, const char* b, const char* c) {
    return {AnsiString(a).str(), AnsiString(b).str(), AnsiString(c).str()};
}
