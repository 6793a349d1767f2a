// The lines of a string list as standard strings.
#pragma once

#include "Classes.h"

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> Lines(const TStrings& list) {
    std::vector<std::string> r;
    for (int i = 0; i < list.Count(); ++i)
        r.push_back(list.Strings(i).str());
    return r;
}

// Empty when equal, else the first line that differs in each (cut to 120 bytes).
inline std::string FirstDifferentLine(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string p, q;
    for (int line = 1;; ++line) {
        const bool more = static_cast<bool>(std::getline(x, p));
        const bool moreToo = static_cast<bool>(std::getline(y, q));
        if (!more && !moreToo)
            return "";
        if (more != moreToo || p != q)
            return "line " + std::to_string(line) + ": " + p.substr(0, 120) + " / " +
                   q.substr(0, 120);
    }
}
