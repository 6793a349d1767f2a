// The IR library file (*.IR): a 256-byte header (magic, name, version, code length,
// byte sum) followed by one learned code.
#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <vector>

constexpr int IrFileHeaderSize = 256;
constexpr int IrFileNameSize = 32;
// The longest code a file may hold: four parts of a learned code.
constexpr uint32_t IrFileMaxCodeLength = 614;

// The whole file for a code of length bytes; the name is cut to 32 bytes at a
// character boundary.
std::vector<uint8_t> MakeIrLibraryFile(const AnsiString& name, int length, const uint8_t* code);

// Asks for a file name in the main window's save dialog and writes the code there
// under name; shows its own boxes. True when a file was written.
bool save_ir_library_file(const AnsiString& name, int length, const uint8_t* code);

// Checks an *.IR file and gives its name ("未知名" when empty) and code length; the
// code lies at offset 256 and fits in the file. Shows a box and returns false
// for a missing, unreadable or invalid file.
bool read_ir_library_file(const AnsiString& fileName, AnsiString& name, uint32_t& length);
