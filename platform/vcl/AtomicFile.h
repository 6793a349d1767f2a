// Whole-file writes that replace the target only once the new content is complete.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

namespace vcl {
enum class FileWriteResult { Ok, CreateFailed, WriteFailed, ReplaceFailed };

// The outcome of a write and, for a failure, the errno of the call that failed.
struct FileWriteStatus {
    FileWriteResult Result = FileWriteResult::Ok;
    int Error = 0;
    bool operator==(FileWriteResult result) const { return Result == result; }
};

// Writes data to a fresh temporary file beside path, then renames it over path.
// mode < 0 keeps the mode of an existing target (a new one gets 0666 less the umask);
// otherwise the file gets exactly mode. A failure leaves the old file as it was.
// A symbolic link is followed: the file it names is replaced and the link stays. An
// existing target that is no regular file (a device, a pipe) is written to in place.
FileWriteStatus WriteFileReplacing(const std::string& path, const void* data, size_t size,
                                   int mode = -1);

// Writes all of data to fd, again after an interruption; 0 or the errno of the failed write.
int WriteAllToFd(int fd, const void* data, size_t size);

// From now on SIGINT, SIGTERM and SIGHUP (unless ignored) remove the temporary file
// being written before they end the program.
void RemoveTemporaryFileOnSignals();
// Called with the temporary file's path once it is open, before the data goes in.
void SetTemporaryFileHook(std::function<void(const std::string& temp)> hook);

// The box text of a failed write: the write-error sentence, the file as the user named
// it and, when error is an errno, the reason in the user's words.
AnsiString FileWriteErrorText(const AnsiString& path, int error);
} // namespace vcl
