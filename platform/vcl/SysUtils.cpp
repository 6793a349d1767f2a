/*
 * Splits and joins file names, wraps the file-system calls and converts dates for the class
 * library. GBK names go through vcl::NativePath before they reach std::filesystem, and paths
 * coming from the system return through vcl::FromNativePath. File-system errors are collected in
 * an error_code and show up as a false or fallback result. Dates are doubles whose whole part
 * counts days and whose fraction is the time of day. Date and Time both derive from Now, which
 * reads a replaceable clock shared under a mutex.
 */
#include "SysUtils.h"
#include "Gbk.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The index is 1-based. The second byte of a GBK character can have the same value as a backslash,
// so a match counts only when the byte is not a trail byte.
bool IsPathDelimiter(const AnsiString& s, int i) {
    char c = s.str()[static_cast<size_t>(i - 1)];
    return (c == '\\' || c == '/' || c == ':') && ByteType(s, i) != mbTrailByte;
}

// Returns 0 when there is no delimiter. ExtractFileName then starts at 1 and yields the whole
// name, and ExtractFilePath takes zero characters.
int LastPathDelimiter(const AnsiString& s) {
    for (int i = s.Length(); i >= 1; --i)
        if (IsPathDelimiter(s, i))
            return i;
    return 0;
}

std::mutex g_clockMutex;
std::function<TDateTime()> g_clock;

// Days from 1899-12-30 to 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;
} // namespace

bool FileExists(const AnsiString& fileName) {
    std::error_code ec;
    return !fileName.IsEmpty() && fs::is_regular_file(vcl::NativePath(fileName), ec);
}

bool DirectoryExists(const AnsiString& dir) {
    std::error_code ec;
    return !dir.IsEmpty() && fs::is_directory(vcl::NativePath(dir), ec);
}

bool ForceDirectories(const AnsiString& dir) {
    std::error_code ec;
    fs::create_directories(vcl::NativePath(dir), ec);
    // create_directories also returns false when the folder was already there, so success is
    // judged by whether the folder exists afterwards.
    return DirectoryExists(dir);
}

bool DeleteFile(const AnsiString& fileName) {
    std::error_code ec;
    // A missing file is no error to fs::remove, which just returns false, so that case is reported
    // as failure too.
    return fs::remove(vcl::NativePath(fileName), ec) && !ec;
}

bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
    std::error_code ec;
    // On POSIX systems a rename silently replaces an existing target, so a name already in use is
    // refused first.
    if (fs::exists(vcl::NativePath(newName), ec))
        return false;
    fs::rename(vcl::NativePath(oldName), vcl::NativePath(newName), ec);
    return !ec;
}

AnsiString ExtractFileName(const AnsiString& fileName) {
    return fileName.SubString(LastPathDelimiter(fileName) + 1, fileName.Length());
}

AnsiString ExtractFilePath(const AnsiString& fileName) {
    return fileName.SubString(1, LastPathDelimiter(fileName));
}

AnsiString ExtractFileDir(const AnsiString& fileName) {
    int i = LastPathDelimiter(fileName);
    // Drops the trailing delimiter except at a root: "C:\dir\a.txt" gives "C:\dir", but "C:\a.txt"
    // keeps "C:\" because a colon stands before the backslash, and "/a" keeps "/".
    if (i > 1 && (fileName[i] == '\\' || fileName[i] == '/') && !IsPathDelimiter(fileName, i - 1))
        --i;
    return fileName.SubString(1, i);
}

AnsiString ExtractFileExt(const AnsiString& fileName) {
    int d = LastPathDelimiter(fileName);
    // The scan stops at the last delimiter, so a dot in a folder name is not taken for an
    // extension: "a.b/c" has none. The result includes the dot.
    for (int i = fileName.Length(); i > d; --i)
        if (fileName[i] == '.' && ByteType(fileName, i) != mbTrailByte)
            return fileName.SubString(i, fileName.Length());
    return AnsiString();
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& ext) {
    AnsiString old = ExtractFileExt(fileName);
    return fileName.SubString(1, fileName.Length() - old.Length()) + ext;
}

AnsiString GetCurrentDir() {
    std::error_code ec;
    return vcl::FromNativePath(fs::current_path(ec).string());
}

bool SetCurrentDir(const AnsiString& dir) {
    std::error_code ec;
    fs::current_path(vcl::NativePath(dir), ec);
    return !ec;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& dir) {
    if (!dir.IsEmpty() && (dir[dir.Length()] == '/' || dir[dir.Length()] == '\\') &&
        ByteType(dir, dir.Length()) != mbTrailByte)
        return dir;
    return dir + "/";
}

AnsiString ExtractProgramDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return AnsiString("./");
    return IncludeTrailingPathDelimiter(vcl::FromNativePath(exe.parent_path().string()));
}

void vcl::SetClock(std::function<TDateTime()> clock) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

TDateTime Now() {
    {
        // The replacement clock runs with the mutex held, so it must not call Now or SetClock
        // itself: std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(g_clockMutex);
        if (g_clock)
            return g_clock();
    }
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    time_t secs = static_cast<time_t>(ms / 1000);
    struct tm local;
    localtime_r(&secs, &local);
    // tm_gmtoff is the offset from UTC in seconds, so adding it gives local wall time. The
    // milliseconds come from ms, since secs has lost them.
    double localSecs = static_cast<double>(ms) / 1000.0 + static_cast<double>(local.tm_gmtoff);
    return kUnixEpochDays + localSecs / 86400.0;
}

TDateTime Date() { return std::floor(Now()); }
TDateTime Time() {
    TDateTime t = Now();
    return t - std::floor(t);
}

TDateTime EncodeDate(Word year, Word month, Word day) {
    // Days from civil, then shifted to the library's epoch.
    int y = year, m = month, d = day;
    // January and February count as the end of the previous year, which puts the leap day last.
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, so days is 0 and the
    // result 25569.
    y -= m <= 2;
    int era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long days = era * 146097L + static_cast<long>(doe) - 719468L;
    return static_cast<double>(days) + kUnixEpochDays;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
    return (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / 86400000.0;
}

// Reverses EncodeDate over the same 400-year eras and March-based years. For 25569, doe is 135080,
// yoe 369, doy 306 and mp 10, which gives day 1, month 1 and year 1970.
void DecodeDate(TDateTime t, Word& year, Word& month, Word& day) {
    long z = static_cast<long>(std::floor(t)) - static_cast<long>(kUnixEpochDays) + 719468L;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = static_cast<long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    unsigned d = doy - (153 * mp + 2) / 5 + 1;
    unsigned m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<Word>(y + (m <= 2));
    month = static_cast<Word>(m);
    day = static_cast<Word>(d);
}

void DecodeTime(TDateTime t, Word& hour, Word& min, Word& sec, Word& msec) {
    double frac = t - std::floor(t);
    long long ms = std::llround(frac * 86400000.0);
    // Rounding just before midnight can reach a full day. Holding it at 23:59:59.999 keeps the
    // hour from becoming 24.
    if (ms >= 86400000)
        ms = 86399999;
    hour = static_cast<Word>(ms / 3600000);
    min = static_cast<Word>(ms / 60000 % 60);
    sec = static_cast<Word>(ms / 1000 % 60);
    msec = static_cast<Word>(ms % 1000);
}

int DayOfWeek(TDateTime t) {
    // The added 7 keeps the remainder from going negative for days before the epoch, and the 6
    // puts day 0 on Saturday. Day 25569 leaves 5, then (5 + 13) % 7 = 4, so the result is 5, a
    // Thursday.
    long days = static_cast<long>(std::floor(t));
    // 1899-12-30 was a Saturday (7).
    long r = ((days % 7) + 7 + 6) % 7;
    return static_cast<int>(r) + 1;
}

uint32_t GetTickCount() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
