// Exceptions, number and file-name helpers, and the clock of the class library.
#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

typedef uint8_t Byte;
typedef uint16_t Word;
typedef uint32_t DWord;
// Whole days since 1899-12-30 plus the time of day as a fraction: 1.5 is noon on 1899-12-31.
typedef double TDateTime;

// The class library's exception hierarchy; Message is GBK text.
class Exception : public std::exception {
public:
    explicit Exception(const AnsiString& msg) : Message(msg) {}
    // The pointer leads into Message, so it is good only while the exception lives and Message is
    // unchanged.
    const char* what() const noexcept override { return Message.c_str(); }
    virtual const char* ClassName() const { return "Exception"; }
    AnsiString Message;
};

// Declares an exception type that inherits its base's constructors and reports its own spelling as
// ClassName. The base must already be declared, so the order of the uses below matters:
// EStreamError comes before the four types derived from it, and a handler for it catches them all.
#define VCL_DECLARE_EXCEPTION(Name, Base)                                                          \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* ClassName() const override { return #Name; }                                   \
    };

VCL_DECLARE_EXCEPTION(EConvertError, Exception)
VCL_DECLARE_EXCEPTION(ERangeError, Exception)
VCL_DECLARE_EXCEPTION(EStringListError, Exception)
VCL_DECLARE_EXCEPTION(EStreamError, Exception)
VCL_DECLARE_EXCEPTION(EReadError, EStreamError)
VCL_DECLARE_EXCEPTION(EWriteError, EStreamError)
VCL_DECLARE_EXCEPTION(EFCreateError, EStreamError)
VCL_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VCL_DECLARE_EXCEPTION(EOutOfResources, Exception)
VCL_DECLARE_EXCEPTION(EInvalidOperation, Exception)
VCL_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
VCL_DECLARE_EXCEPTION(EAbort, Exception)

namespace vcl::detail {
// Class objects cannot portably pass through C variadic arguments, so strings become pointers to
// their characters. Other values go through unchanged, and the printf specifier must match their
// type.
template <typename T> decltype(auto) FormatArg(const T& v) {
    if constexpr (std::is_same_v<T, AnsiString>)
        return v.c_str();
    else if constexpr (std::is_same_v<T, std::string>)
        return v.c_str();
    else
        return v;
}
AnsiString FormatImpl(const char* format, ...);
} // namespace vcl::detail

// printf-style formatting; AnsiString arguments may be passed for %s.
template <typename... Args> AnsiString Format(const AnsiString& format, const Args&... args) {
    // The pointers from FormatArg refer to the caller's arguments, which outlive this call, so no
    // copies are needed.
    return vcl::detail::FormatImpl(format.c_str(), vcl::detail::FormatArg(args)...);
}

// File names: GBK text; both '\\' and '/' separate folders.
bool FileExists(const AnsiString& fileName);
bool DirectoryExists(const AnsiString& dir);
// Creates missing parent folders as well, and returns true if the folder already exists.
bool ForceDirectories(const AnsiString& dir);
bool DeleteFile(const AnsiString& fileName);
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);
AnsiString ExtractFileName(const AnsiString& fileName);
AnsiString ExtractFilePath(const AnsiString& fileName);
AnsiString ExtractFileDir(const AnsiString& fileName);
AnsiString ExtractFileExt(const AnsiString& fileName);
// A name without an extension gets ext appended. The dot must be part of ext.
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& ext);
AnsiString GetCurrentDir();
bool SetCurrentDir(const AnsiString& dir);
AnsiString IncludeTrailingPathDelimiter(const AnsiString& dir);
// Folder of the running program, with a trailing delimiter.
AnsiString ExtractProgramDir();

// Clock. Tests may pin it with SetClock; an empty function restores the real one.
TDateTime Now();
// Date and Time each read the clock anew, so a pair of calls can straddle midnight. Take one Now
// and split it when both parts must agree.
TDateTime Date();
TDateTime Time();
void DecodeDate(TDateTime t, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime t, Word& hour, Word& min, Word& sec, Word& msec);
// The parts are not range-checked: 31 February simply counts on into March.
TDateTime EncodeDate(Word year, Word month, Word day);
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
int DayOfWeek(TDateTime t); // 1 = Sunday
namespace vcl {
// Also governs Date and Time, but not GetTickCount, which reads the steady clock.
void SetClock(std::function<TDateTime()> clock);
}
// Wraps to 0 after 2^32 milliseconds, about 49.7 days, so measure intervals by unsigned
// subtraction.
uint32_t GetTickCount();
void Sleep(uint32_t milliseconds);
