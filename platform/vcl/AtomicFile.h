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

// A write in two steps. Prepare does all that can still be undone: the new content
// complete in a fresh temporary file beside the target, or the device or pipe opened.
// Commit changes the target: the temporary file renamed over it, or the data written
// in place. A write prepared and never committed leaves the target as it was.
// mode < 0 keeps the mode of an existing target (a new one gets 0666 less the umask);
// otherwise the file gets exactly mode. A symbolic link is followed: the file it names
// is replaced and the link stays. An existing target that is no regular file (a device,
// a pipe) is written to in place. A path that names one of the descriptors the program
// was started with (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a link to
// one) is that descriptor: written through at its own offset (appending where it was
// opened to append), never replaced.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // data must stay as it is until Commit.
    FileWriteStatus Prepare(const std::string& path, const void* data, size_t size, int mode = -1);
    FileWriteStatus Commit();
    // The prepared content made anew before Commit: the temporary file written again, or
    // what a device, pipe or descriptor gets replaced. data must stay until Commit.
    FileWriteStatus Rewrite(const void* data, size_t size);
    // The target is an inherited descriptor: a stream, with no file name of its own.
    bool Descriptor() const { return descriptor_ >= 0; }

private:
    void Abandon();

    std::string temp_;
    std::string target_;
    int fd_ = -1;
    int descriptor_ = -1;
    bool noted_ = false;
    bool prepared_ = false;
    const void* data_ = nullptr;
    size_t size_ = 0;
};

// Prepare and Commit in one.
FileWriteStatus WriteFileReplacing(const std::string& path, const void* data, size_t size,
                                   int mode = -1);

// Writes all of data to fd, again after an interruption; 0 or the errno of the failed write.
int WriteAllToFd(int fd, const void* data, size_t size);

// First thing in main: descriptors 0-2 that are closed are held on /dev/null, so that no
// file the program opens takes their number, and the descriptors the program was started
// with are noted.
void NoteInheritedDescriptors();
// Whether fd is open and one the program was started with (any open fd when none were
// noted); a standard descriptor that was closed at the start is not.
bool InheritedDescriptor(int fd);

// From now on SIGINT, SIGTERM and SIGHUP (unless ignored) remove the temporary file
// being written before they end the program.
void RemoveTemporaryFileOnSignals();
// Called with the temporary file's path once it is open, before the data goes in.
void SetTemporaryFileHook(std::function<void(const std::string& temp)> hook);

// The box text of a failed write: the write-error sentence, the file as the user named
// it and, when error is an errno, the reason in the user's words.
AnsiString FileWriteErrorText(const AnsiString& path, int error);
} // namespace vcl
