// Numbers typed into the memory and variable editors.
#pragma once

#include "AnsiString.h"

#include <cstdint>

// Reads a number: optional blanks and sign, a base prefix ("&" or "0" with H,
// X, B or O), digits. kind 1 and true for an integer; kind -9 (no number, or a
// decimal point) or -1 (a bad "&" prefix) and false otherwise. The sign
// applies to decimal numbers only.
bool ParseNumber(const AnsiString& text, int& kind, int32_t& value);
// The upper-case hex digit of the low four bits of v.
char HexDigitChar(int v);
bool IsBlank(char c);
