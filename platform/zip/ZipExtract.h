// Extraction of a zip archive into a folder, refusing what would leave it.
#pragma once

#include <cstdint>
#include <string>

struct ZipLimits {
    uint64_t EntryBytes = 16u << 20;  // one entry
    uint64_t TotalBytes = 256u << 20; // the whole archive
};

// Extracts the regular files of the archive into destDir (which must exist and
// is not followed when it is a link). "/" and "\" both separate folders; entries
// with absolute names, drive names or "..", links, folders and other special
// entries are skipped, as is an entry larger than the entry limit. Files are
// created owner-only and exclusively, never through a link. Stops with false
// when the archive cannot be read or the total limit is passed.
bool ExtractZipArchive(const std::string& zipFile, const std::string& destDir,
                       const ZipLimits& limits = ZipLimits());

// The request file: [UnCompressFile] with ZipFileName and DestDir.
struct ZipRequest {
    std::string ZipFileName;
    std::string DestDir;
};
// Reads the request from the text of a Zip.Ini; false when a key is missing.
bool ParseZipRequest(const std::string& text, ZipRequest& request);
