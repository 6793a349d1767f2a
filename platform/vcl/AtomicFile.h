// Whole-file writes that replace the target only once the new content is complete.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace vcl {
enum class FileWriteResult { Ok, CreateFailed, WriteFailed, ReplaceFailed };

// Writes data to a fresh temporary file beside path, then renames it over path.
// mode < 0 keeps the mode of an existing target (a new one gets 0666 less the umask);
// otherwise the file gets exactly mode. A failure leaves the old file as it was.
FileWriteResult WriteFileReplacing(const std::string& path, const void* data, size_t size,
                                   int mode = -1);
} // namespace vcl
