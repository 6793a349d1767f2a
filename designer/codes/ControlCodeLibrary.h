// A control-code library: named codes sorted into named categories, and its
// file (*.clb): a 256-byte header with a checksum, then the categories.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One code: its name and its control-code text as typed.
struct CodeLib {
    AnsiString Name;
    AnsiString Code;
};

// One category with its codes in order.
struct CodeLibType {
    AnsiString Name;
    std::vector<CodeLib> Codes;
};

class ControlCodeLibrary {
public:
    static constexpr size_t HeaderSize = 256;
    static const char Magic[22];

    enum class LoadResult {
        Loaded,
        NoFile,  // empty name or no such file; nothing said
        Refused, // open, header or checksum failed; the library is as it was
        Lost,    // the body failed; the library is empty
    };

    // Reads a file, showing the read and format messages.
    LoadResult Load(const AnsiString& fileName);
    // Tests the header and checksum of a whole file and gives the offset of its
    // body; a file shorter than the header is all body. Shows the message of a
    // refusal.
    static bool CheckHeader(const std::vector<uint8_t>& file, size_t& bodyStart);
    // Reads the categories of a body; false when it ends early.
    static bool ReadBody(const uint8_t* data, size_t size, std::vector<CodeLibType>& categories);

    // The file's bytes; false when a count or a text does not fit its 16 bits.
    bool Build(std::vector<uint8_t>& file) const;
    // Writes the file through a temporary one, so a failure keeps the old file;
    // shows the write message on failure.
    bool Write(const AnsiString& fileName) const;

    // Whether a name is taken: by a category other than skippedCategory, or by
    // a code other than code skippedCode of category codeCategory (-1: none).
    bool NameExists(const AnsiString& name, int skippedCategory, int codeCategory,
                    int skippedCode) const;

    std::vector<CodeLibType> Categories;
};
