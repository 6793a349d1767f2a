/*
 * Unpacks the regular files of a zip archive below a folder within size limits, and parses the
 * text request that names both. Each entry passes checks of its name, type and stated size before
 * its folders and file are created, step by step from the descriptor of the destination folder. An
 * unsuitable or failing entry is skipped, while exceeding the total limit ends the run. The
 * running total is shared by all entries and grows only when a file is complete. The request
 * parser touches no files.
 */
#include "ZipExtract.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {
// Owns one file descriptor and closes it when it goes out of scope; -1 means none. Moving leaves
// the source at -1, so no descriptor is closed twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0)
                close(fd_);
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The folder parts of an entry name, or false when the name must be skipped.
bool SplitEntryName(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    std::string part;
    // Runs one step past the end with an added separator, so the last part is stored by the same
    // branch as the others.
    for (size_t i = 0; i <= name.size(); ++i) {
        char c = i < name.size() ? name[i] : '/';
        if (c == '/' || c == '\\') {
            if (part == "..")
                return false;
            if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
        } else if (c == ':' || c == '\0') {
            return false; // drive names and streams
        } else {
            part += c;
        }
    }
    // A name ending in a separator is a folder.
    char last = name.back();
    // Folder entries are refused as well; folders come into being only when a file inside them is
    // extracted.
    return !parts.empty() && last != '/' && last != '\\';
}

bool IsRegularEntry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t opsys;
    zip_uint32_t attributes;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0)
        return false;
    if (opsys != ZIP_OPSYS_UNIX)
        return true;
    // Unix archivers keep the file mode in the upper 16 bits: 0x81A4 there is a regular file with
    // mode 0644, 0xA1FF a symbolic link. A mode without type bits is accepted as a file.
    mode_t mode = attributes >> 16;
    return (mode & S_IFMT) == 0 || S_ISREG(mode);
}

// Opens (making it when missing) each folder below dest; -1 when one is a link
// or no folder.
Fd OpenParent(int dest, const std::vector<std::string>& parts) {
    Fd dir(dup(dest));
    // Stops before the last part, which is the file's own name.
    for (size_t i = 0; i + 1 < parts.size() && dir.get() >= 0; ++i) {
        // An existing name is no failure yet; the open that follows finds out whether it is a real
        // folder.
        if (mkdirat(dir.get(), parts[i].c_str(), 0700) != 0 && errno != EEXIST)
            return Fd();
        // One level is opened at a time because O_NOFOLLOW covers only the last part of a path.
        // The new folder is opened before the assignment closes the old descriptor it is relative
        // to.
        dir = Fd(
            openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return dir;
}

enum class EntryResult { Written, Skipped, TotalExceeded };

EntryResult ExtractEntry(zip_t* archive, zip_uint64_t index, int dest, const ZipLimits& limits,
                         uint64_t& total) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0)
        return EntryResult::Skipped;
    std::vector<std::string> parts;
    if (!SplitEntryName(st.name, parts) || !IsRegularEntry(archive, index))
        return EntryResult::Skipped;
    // Refuses by the stated size before anything is created. With limits of 100 per entry and 150
    // in total and 90 already written, a size of 120 is skipped, while 80 makes 170 and ends the
    // run.
    if ((st.valid & ZIP_STAT_SIZE) != 0) {
        if (st.size > limits.EntryBytes)
            return EntryResult::Skipped;
        if (total + st.size > limits.TotalBytes)
            return EntryResult::TotalExceeded;
    }
    Fd parent = OpenParent(dest, parts);
    if (parent.get() < 0)
        return EntryResult::Skipped;
    const char* leaf = parts.back().c_str();
    // O_EXCL leaves existing files untouched, so of two entries with the same name the first one
    // stays. It also means that the removal below can only hit a file created by this call.
    Fd out(openat(parent.get(), leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return EntryResult::Skipped;
    zip_file_t* in = zip_fopen_index(archive, index, 0);
    EntryResult result = EntryResult::Written;
    uint64_t written = 0;
    if (in == nullptr) {
        result = EntryResult::Skipped;
    } else {
        std::vector<char> buffer(65536);
        for (;;) {
            zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0) {
                result = EntryResult::Skipped;
                break;
            }
            // The bytes are counted again while unpacking, since the stated size may be missing or
            // wrong. Both limits are tested before the block is written.
            written += static_cast<uint64_t>(n);
            if (written > limits.EntryBytes) {
                result = EntryResult::Skipped;
                break;
            }
            if (total + written > limits.TotalBytes) {
                result = EntryResult::TotalExceeded;
                break;
            }
            const char* p = buffer.data();
            zip_int64_t left = n;
            while (left > 0) {
                // write may take only part of the block, so the rest is offered again.
                ssize_t w = write(out.get(), p, static_cast<size_t>(left));
                if (w <= 0) {
                    result = EntryResult::Skipped;
                    break;
                }
                p += w;
                left -= w;
            }
            // The break above leaves only the inner loop; this one ends the reading too.
            if (result != EntryResult::Written)
                break;
        }
        zip_fclose(in);
    }
    // Removes the incomplete file; folders made for it stay.
    if (result != EntryResult::Written)
        unlinkat(parent.get(), leaf, 0);
    else
        total += written;
    return result;
}
} // namespace

bool ExtractZipArchive(const std::string& zipFile, const std::string& destDir,
                       const ZipLimits& limits) {
    // O_NOFOLLOW makes a destination that is itself a symbolic link fail here.
    Fd dest(open(destDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dest.get() < 0)
        return false;
    int error = 0;
    zip_t* archive = zip_open(zipFile.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return false;
    bool ok = true;
    uint64_t total = 0;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && ok; ++i)
        if (ExtractEntry(archive, static_cast<zip_uint64_t>(i), dest.get(), limits, total) ==
            EntryResult::TotalExceeded)
            ok = false;
    // Closes the archive without writing anything back to it.
    zip_discard(archive);
    // True even when entries were skipped. On false, the files finished before the limit was
    // reached remain in place.
    return ok;
}

// On false the request may be partly filled. Names are compared exactly, blanks around "=" are
// kept, and a repeated key overwrites the earlier value.
bool ParseZipRequest(const std::string& text, ZipRequest& request) {
    std::istringstream in(text);
    std::string line;
    bool inSection = false, haveZip = false, haveDest = false;
    while (std::getline(in, line)) {
        // getline removes only the line feed, so the carriage return of Windows line ends would
        // otherwise become part of the section name or value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inSection = line == "[UnCompressFile]";
            continue;
        }
        if (!inSection)
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Splits at the first "=", so a value may contain more of them: "DestDir=a=b" gives "a=b".
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "ZipFileName") {
            request.ZipFileName = value;
            haveZip = true;
        } else if (key == "DestDir") {
            request.DestDir = value;
            haveDest = true;
        }
    }
    // The flags ensure that values the caller had already put into request do not count as read.
    return haveZip && haveDest && !request.ZipFileName.empty() && !request.DestDir.empty();
}
