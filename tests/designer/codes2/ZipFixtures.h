// Archives and library descriptions the explorer tests write.
#pragma once

#include "Bytes.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

struct ZipEntry {
    std::string Name;
    std::string Data;
    enum Kind { File, Link, Folder } Type = File;
};

// Writes an archive with libzip; a link entry holds its target as data.
inline bool MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (z == nullptr)
        return false;
    for (const ZipEntry& e : entries) {
        if (e.Type == ZipEntry::Folder) {
            zip_dir_add(z, e.Name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // libzip keeps the buffer until the archive is written; copy it.
        char* copy = static_cast<char*>(malloc(e.Data.size() + 1));
        memcpy(copy, e.Data.data(), e.Data.size());
        zip_source_t* src = zip_source_buffer(z, copy, e.Data.size(), 1);
        zip_int64_t index =
            zip_file_add(z, e.Name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            continue;
        }
        if (e.Type == ZipEntry::Link)
            zip_file_set_external_attributes(z, index, 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    return zip_close(z) == 0;
}

struct LdtDevice {
    std::string Kind, Maker, Name, File;
};

// A library description with its length and checksum; count overrides the
// record count when not negative.
inline Bytes LibDescribe(const std::vector<LdtDevice>& devices, long count = -1) {
    Bytes b;
    b.str("IR-LibDescribeIRTolva:").u16(0).u32(0).u32(count < 0 ? devices.size() : count).u32(0);
    for (int i = 0; i < 256; ++i)
        b.u8(0x5A);
    for (const LdtDevice& d : devices)
        for (const std::string* s : {&d.Kind, &d.Maker, &d.Name, &d.File})
            b.u16(s->size()).str(*s);
    return b;
}

inline void SealLibDescribe(Bytes& b) {
    b.put32(24, b.size());
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); ++i)
        if (i < 32 || i >= 36)
            sum += b.b[i];
    b.put32(32, sum);
}
