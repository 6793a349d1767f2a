// Script source text, line by line, through the script editor's highlighter,
// each line's range handed to the next as the editor does.
#include "FuzzSupport.h"

#include "SynHighlighterCpp.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    TSynCppSyn highlighter(nullptr);
    highlighter.ResetRange();
    size_t start = 0;
    int lineNumber = 0;
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        highlighter.SetLine(AnsiString(source.substr(start, end - start)), lineNumber++);
        size_t covered = 0;
        while (!highlighter.GetEol()) {
            const int pos = highlighter.GetTokenPos();
            const int length = highlighter.GetToken().Length();
            // Tokens follow each other without gaps and stay inside the line.
            if (pos < 0 || static_cast<size_t>(pos) != covered || length <= 0 ||
                static_cast<size_t>(pos + length) > end - start)
                __builtin_trap();
            covered += length;
            highlighter.Next();
        }
        start = end + 1;
    }
    return 0;
}
