// The project definition file (*.DSC): an in-memory file the writers fill and
// the readers read with bounds, the items and records of the current layout.
#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <vector>

// A whole file in memory with a read position.
struct ProjectFile {
    std::vector<uint8_t> Data;
    size_t Position = 0;
    // Set by a short read (whose box has been shown).
    bool ReadFailed = false;
    // A box about this file has been shown.
    bool Reported = false;
};

// The extension after the last '.' of the file name (the part after the last
// '/') replaced, or "." and the extension appended.
AnsiString ChangeFileExtension(const AnsiString& name, const AnsiString& extension);
// Reads exactly count bytes; a short read shows the read-error box.
bool ReadFileBytes(ProjectFile& file, void* buffer, size_t count);

// Code bytes as text: two upper-case hex digits and a blank each.
AnsiString BytesToHexText(const uint8_t* bytes, int count);

extern const char* const ProjectFileMagic;
extern const char* const OldProjectFileMagic;
constexpr uint16_t ProjectFileVersion = 0x5000;
// Bytes of the project's name that the header keeps.
constexpr int ProjectNameBytes = 31;
