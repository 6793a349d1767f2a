// The byte image of a macro code file (*.MCF): a 48-byte head, then the rows.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class EditCtlCode;

inline constexpr int MacroCodeHeadSize = 48;
inline constexpr uint16_t MacroCodeVersion = 200;
// Rows a code list may reach by a load; the save refuses more.
inline constexpr int MaxMacroCodeRows = 255;

// The rows of the array a file stores: every row but the links (kind 4).
int StorableMacroCodeRows(uint16_t count, const EditCtlCode* rows);

// The first storable row whose name or code is longer than the 16-bit length of
// the file can tell; -1 when every row fits.
int FirstOversizedMacroCodeRow(uint16_t count, const EditCtlCode* rows);

// The whole file for the storable rows of the array; empty when a row does not fit.
std::string BuildMacroCodeImage(uint16_t count, const EditCtlCode* rows);

enum class MacroCodeCheck { Ok, WrongType, Damaged };

struct MacroCodeImage {
    AnsiString TypeText;
    uint16_t Version = 0;
    uint16_t RowCount = 0;
};

// Checks the head of a file image: type text and version, then size and byte
// sum. A file shorter than its head is damaged. head receives what was read.
MacroCodeCheck CheckMacroCodeImage(const uint8_t* data, size_t size, MacroCodeImage& head);

// Reads the rows of an image whose head passed, each bounded by the bytes left;
// false when a row runs past the end.
bool ReadMacroCodeRows(const uint8_t* data, size_t size, uint16_t rowCount,
                       std::vector<EditCtlCode>& rows);
