#include "AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {
const std::string kSentence = "文件写操作错误，请检查存储介质的正确性";

TEST(FileWriteErrorText, NamesTheFileAndTheReasonInTheUsersWords) {
    const AnsiString path = "/home/用户/工程 1/demo.MFP";
    const std::string head = kSentence + "\r\n文件：/home/用户/工程 1/demo.MFP";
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
    // No system error (the file's bytes could not be made): the file alone.
    EXPECT_EQ(vcl::FileWriteErrorText(path, 0).str(), head);
}

TEST(WriteFileReplacing, CarriesTheErrnoOfTheFailure) {
    const fs::path dir = fs::path(std::getenv("XDG_CONFIG_HOME")) / "atomic";
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "file") << "old";
    const char data[] = "new";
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
} // namespace
