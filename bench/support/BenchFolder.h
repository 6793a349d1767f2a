// The private folder of a benchmark process: Qt offscreen and the programs' settings
// kept inside the folder, which goes when the object does.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class BenchFolder {
public:
    BenchFolder() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        std::string name = (std::filesystem::temp_directory_path() / "m63-bench-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr)
            return;
        path_ = name;
        setenv("XDG_CONFIG_HOME", name.c_str(), 1);
    }
    ~BenchFolder() { Remove(); }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    // Empty when no folder could be made.
    const std::filesystem::path& Path() const { return path_; }

    // For a process that leaves without running destructors.
    void Remove() {
        if (path_.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        path_.clear();
    }

private:
    std::filesystem::path path_;
};
