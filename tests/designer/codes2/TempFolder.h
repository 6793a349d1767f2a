// A folder of the test's own, removed afterwards.
#pragma once

#include "TestFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TempFolder : public TestFolder {
public:
    // An EXPECT, because a fatal ASSERT cannot be used in a constructor.
    TempFolder() : TestFolder("codes2") { EXPECT_FALSE(Path().empty()); }
};

// The names directly in a folder, sorted.
inline std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception. Sorting is needed because the iteration order is unspecified.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ReadText(const std::string& path) {
    // A file that cannot be opened reads as empty text.
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
