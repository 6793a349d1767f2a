// The lines of a string list as standard strings.
#pragma once

#include "Classes.h"

#include <string>
#include <vector>

inline std::vector<std::string> Lines(const TStrings& list) {
    std::vector<std::string> r;
    for (int i = 0; i < list.Count(); ++i)
        r.push_back(list.Strings(i).str());
    return r;
}
