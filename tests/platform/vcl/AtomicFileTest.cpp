/*
 * Tests writing a file so that its old content stays until the new content is complete, and the
 * message shown when that fails. FileReplacement prepares the new content beside the target and
 * swaps it in on commit, and WriteFileReplacing goes from start to finish in one call. Links are
 * followed, while pipes, devices and descriptor paths are written through and not replaced. Tests
 * count the entries in their folder at the end, because a leftover temporary file would show up
 * there.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The first line of every message; the file and the reason follow on lines of their own.
const std::string kSentence = "文件写操作错误，请检查存储介质的正确性";

TEST(FileWriteErrorText, NamesTheFileAndTheReasonInTheUsersWords) {
    // The ENOENT row expects the folder to be called missing, so this path must not exist on the
    // machine running the test.
    const AnsiString path = "/home/用户/工程 1/demo.MFP";
    const std::string head = kSentence + "\r\n文件：/home/用户/工程 1/demo.MFP";
    // Errors that call for the same action share a reason: a full disk and a used-up quota read
    // alike, as do the three kinds of refused access. Errors without wording of their own keep the
    // system's text.
    const struct {
        int error;
        std::string reason;
    } cases[] = {
        {ENOSPC, "磁盘已满"},
        {EDQUOT, "磁盘已满"},
        {EROFS, "文件夹或文件只读，或者没有写权限"},
        {EACCES, "文件夹或文件只读，或者没有写权限"},
        {EPERM, "文件夹或文件只读，或者没有写权限"},
        {ENOENT, "文件夹不存在"},
        {ENOTDIR, "文件夹不存在"},
        {EIO, "Input/output error"},
        {EISDIR, "Is a directory"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::FileWriteErrorText(path, c.error).str(), head + "\r\n原因：" + c.reason)
            << c.error;
    // A folder that is there but takes no new file (/proc) is not said to be missing.
    EXPECT_EQ(vcl::FileWriteErrorText("/proc/out.XJP", ENOENT).str(),
              kSentence + "\r\n文件：/proc/out.XJP\r\n原因：该文件夹中不能建立文件");
    // No system error (the file's bytes could not be made): the file alone.
    EXPECT_EQ(vcl::FileWriteErrorText(path, 0).str(), head);
}

TEST(WriteFileReplacing, CarriesTheErrnoOfTheFailure) {
    // XDG_CONFIG_HOME has to be set before the tests run, since a path cannot be built from a null
    // pointer.
    const fs::path dir = fs::path(std::getenv("XDG_CONFIG_HOME")) / "atomic";
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // first write.
    std::ofstream(dir / "file") << "old";
    const char data[] = "new";
    // The order matters. The second row needs "file" to be a plain file used as if it were a
    // folder, and the last row replaces that same file, whose text is read back after the loop.
    const struct {
        fs::path target;
        vcl::FileWriteResult result;
        int error;
    } cases[] = {
        {dir / "gone" / "x.MFP", vcl::FileWriteResult::CreateFailed, ENOENT},
        {dir / "file" / "x.MFP", vcl::FileWriteResult::CreateFailed, ENOTDIR},
        {dir / "folder", vcl::FileWriteResult::CreateFailed, EISDIR},
        {dir / "new.MFP", vcl::FileWriteResult::Ok, 0},
        {dir / "file", vcl::FileWriteResult::Ok, 0},
    };
    for (const auto& c : cases) {
        const vcl::FileWriteStatus status = vcl::WriteFileReplacing(c.target, data, 3);
        EXPECT_EQ(status.Result, c.result) << c.target;
        EXPECT_EQ(status.Error, c.error) << c.target;
    }
    std::ifstream in(dir / "file");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    fs::remove_all(dir);
}
// Reads the whole file, blanks included, which extraction with >> would cut at the first one. A
// missing file gives an empty string.
std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Clears what an earlier, interrupted run may have left, since the tests rely on exact entry
// counts.
fs::path FreshFolder(const char* name) {
    const fs::path dir = fs::path(std::getenv("XDG_CONFIG_HOME")) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(WriteFileReplacing, ALinkStaysAndTheFileItNamesIsReplaced) {
    const fs::path dir = FreshFolder("atomic-links");
    fs::create_directories(dir / "real");
    std::ofstream(dir / "real" / "target") << "old";
    // A relative target is resolved from the folder that holds the link, so this names the file
    // inside real. The third link points to a file that does not exist yet and has to be created
    // there.
    fs::create_symlink("real/target", dir / "link");
    fs::create_symlink("link", dir / "chain");
    fs::create_symlink("real/made", dir / "dangling");
    // Each pass writes the link's own name as content. Both "link" and "chain" end at the same
    // target, so the later write wins and the target finally reads "chain".
    for (const char* name : {"link", "chain", "dangling"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(vcl::WriteFileReplacing(dir / name, name, std::strlen(name)).Result,
                  vcl::FileWriteResult::Ok);
        EXPECT_TRUE(fs::is_symlink(dir / name));
        EXPECT_EQ(Text(dir / name), name);
    }
    EXPECT_EQ(Text(dir / "real" / "target"), "chain");
    EXPECT_EQ(Text(dir / "real" / "made"), "dangling");
    // Nothing else was left in either folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
    // Only the old target and the newly made file. A temporary file would be left here if it were
    // placed beside the real file and not cleaned up.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 2);
    // A link to itself can never be resolved, so the write has to stop with ELOOP and not go on
    // following it.
    fs::create_symlink("loop", dir / "loop");
    EXPECT_EQ(vcl::WriteFileReplacing(dir / "loop", "x", 1).Error, ELOOP);
    fs::remove_all(dir);
}

TEST(WriteFileReplacing, APipeOrADeviceIsWrittenToNeverReplaced) {
    const fs::path dir = FreshFolder("atomic-nodes");
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading first; the test's own write end keeps a writer that replaced
    // the FIFO from hanging the test.
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // Opening a FIFO for writing without blocking fails while nobody reads it, so this has to come
    // after the read end is open.
    const int keeper = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    EXPECT_EQ(vcl::WriteFileReplacing(fifo, "through", 7).Result, vcl::FileWriteResult::Ok);
    ::close(keeper);
    // Zero-filled, so the seven bytes read are followed by a terminator and can be compared as a
    // string.
    char got[16] = {};
    EXPECT_EQ(::read(readEnd, got, sizeof got), 7);
    ::close(readEnd);
    EXPECT_EQ(std::string(got), "through");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // The system's /dev/null only where a writer at fault could not replace it.
    if (::access("/dev", W_OK) != 0) {
        struct stat before {};
        ASSERT_EQ(::stat("/dev/null", &before), 0);
        EXPECT_EQ(vcl::WriteFileReplacing("/dev/null", "gone", 4).Result, vcl::FileWriteResult::Ok);
        struct stat after {};
        ASSERT_EQ(::stat("/dev/null", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        // The same inode means that the node itself survived; a replacement under the same name
        // would have a different one.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    // A device node of one's own where the system lets one be made (as root).
    const fs::path node = dir / "null";
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const vcl::FileWriteStatus status = vcl::WriteFileReplacing(node, "gone", 4);
        // A folder mounted without devices refuses the open; the node stays either way.
        EXPECT_TRUE(status.Result == vcl::FileWriteResult::Ok || status.Error == EACCES)
            << status.Error;
        struct stat st {};
        ASSERT_EQ(::lstat(node.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }
    // The FIFO is always there and the device node only where it could be made, so the expected
    // count depends on it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
              fs::exists(node) ? 2 : 1);
    fs::remove_all(dir);
}

// A path to one of the program's descriptors writes through it at its own offset;
// whatever it was opened on stays.
TEST(WriteFileReplacing, ADescriptorsPathIsWrittenThroughNeverReplaced) {
    const fs::path dir = FreshFolder("atomic-descriptors");
    // Gives the descriptor folder a second name, so that a path such as fds/5 leads to a
    // descriptor without showing it in its text.
    fs::create_symlink("/proc/self/fd", dir / "fds");
    const struct {
        const char* Form; // %d is the descriptor
        bool Link;        // named through a link of its own
    } cases[] = {
        {"/dev/fd/%d", false}, {"/proc/self/fd/%d", false}, {"/proc/thread-self/fd/%d", false},
        {"/dev/fd/%d", true},  {"fds/%d", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Form);
        std::ofstream(dir / "shell") << "old ";
        struct stat before {};
        ASSERT_EQ(::stat((dir / "shell").c_str(), &before), 0);
        // With O_APPEND each write lands at the end of the file. Starting from "old ", writing
        // "new" and then "er" through the same descriptor gives "old newer"; a replacement would
        // leave only "er".
        const int fd = ::open((dir / "shell").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        char name[64];
        std::snprintf(name, sizeof name, c.Form, fd);
        // Forms without a leading slash are taken relative to the test folder.
        fs::path path = name[0] == '/' ? fs::path(name) : dir / name;
        if (c.Link) {
            fs::create_symlink(path, dir / "link");
            path = dir / "link";
        }
        EXPECT_EQ(vcl::WriteFileReplacing(path, "new", 3).Result, vcl::FileWriteResult::Ok);
        EXPECT_EQ(vcl::WriteFileReplacing(path, "er", 2).Result, vcl::FileWriteResult::Ok);
        ::close(fd);
        EXPECT_EQ(Text(dir / "shell"), "old newer");
        struct stat after {};
        ASSERT_EQ(::stat((dir / "shell").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        // Does nothing in passes that made no link, since removing a missing file is not an error.
        // The shell file and the fds link then remain, which makes 2.
        fs::remove(dir / "link");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    }
    // A descriptor that is not open is no file to make.
    const int fd = ::open("/dev/null", O_RDONLY);
    ::close(fd);
    // The number was valid a moment ago and is closed now. The write has to report EBADF and not
    // create a file with that name.
    const std::string closed = "/dev/fd/" + std::to_string(fd);
    EXPECT_EQ(vcl::WriteFileReplacing(closed, "x", 1).Error, EBADF);
    fs::remove_all(dir);
}

// A write prepared and never committed changes nothing; a committed one replaces.
TEST(FileReplacement, OnlyTheCommitChangesTheTarget) {
    const fs::path dir = FreshFolder("atomic-commit");
    std::ofstream(dir / "image") << "old";
    {
        // The inner block ends without a commit, so the destructor has to discard the prepared
        // file. The entry count after the block proves that it did.
        vcl::FileReplacement replacement;
        ASSERT_EQ(replacement.Prepare(dir / "image", "new", 3).Result, vcl::FileWriteResult::Ok);
        // A plain file is replaced and not written through, so this is false here.
        EXPECT_FALSE(replacement.Descriptor());
        EXPECT_EQ(Text(dir / "image"), "old");
    }
    EXPECT_EQ(Text(dir / "image"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    vcl::FileReplacement replacement;
    ASSERT_EQ(replacement.Prepare(dir / "image", "new", 3).Result, vcl::FileWriteResult::Ok);
    ASSERT_EQ(replacement.Commit().Result, vcl::FileWriteResult::Ok);
    EXPECT_EQ(Text(dir / "image"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

// Any name the folder takes, up to its longest, is written and replaced.
TEST(WriteFileReplacing, ANameOfAnyLengthTheFolderTakes) {
    const fs::path dir = FreshFolder("atomic-long");
    const long longest = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 40);
    // These lengths lie close to the folder's limit, where a temporary name made by lengthening
    // the target's name would no longer fit. The longest one leaves no room for even one more
    // character.
    for (long length : {longest - 40, longest - 21, longest - 1, longest}) {
        SCOPED_TRACE(length);
        const fs::path path = dir / std::string(static_cast<size_t>(length), 'n');
        // The first write creates the file and the second replaces it, so both ways are tried at
        // each length.
        for (const char* text : {"first", "second"}) {
            const vcl::FileWriteStatus status =
                vcl::WriteFileReplacing(path, text, std::strlen(text));
            EXPECT_EQ(status.Result, vcl::FileWriteResult::Ok) << status.Error;
            EXPECT_EQ(Text(path), text);
        }
        fs::remove(path);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
    }
    fs::remove_all(dir);
}

// A signal while the temporary file is being written ends the program without it.
TEST(WriteFileReplacingDeathTest, ATerminatingSignalRemovesTheTemporaryFile) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const fs::path dir = FreshFolder("atomic-signal");
        std::ofstream(dir / "image") << "old";
        // The block runs in a child process, so the signal handlers and the hook do not reach the
        // other tests. The hook raises the signal only if the temporary file exists. If it does
        // not, the write finishes and the process exits with 0, which fails the KilledBySignal
        // check. The folder is then examined from the parent process.
        EXPECT_EXIT(
            {
                vcl::RemoveTemporaryFileOnSignals();
                vcl::SetTemporaryFileHook([signal](const std::string& temp) {
                    // The file is there when the signal comes.
                    if (::access(temp.c_str(), F_OK) == 0)
                        ::raise(signal);
                });
                vcl::WriteFileReplacing(dir / "image", "new", 3);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(Text(dir / "image"), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        fs::remove_all(dir);
    }
}
} // namespace
