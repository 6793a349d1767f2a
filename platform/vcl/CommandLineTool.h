// What both programs share at the command line: the options, parsed before any
// application exists, the platform each mode runs on, and boxes as stderr lines.
#pragma once

#include "AnsiString.h"
#include "SysUtils.h"

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

// How a program names itself and its files in its help and usage lines.
struct CommandLineProgram {
    const char* Name;        // "m63"
    const char* Description; // one line under the usage
    const char* Project;     // "PROJECT.MFP"
    const char* Image;       // "IMAGE.XJP"
    const char* Extension;   // "XJP": the image's extension
};

struct CommandLine {
    enum class Mode { Window, Help, Version, Compile, Download, UsageError };
    Mode Run = Mode::Window;
    // The file named: the project to open or compile, or the image to download
    // (bytes, as given).
    std::string File;
    std::string Output;
    std::string Device;
    // --quiet: only errors on stderr; --werror: a compile's warnings refuse it.
    bool Quiet = false;
    bool Werror = false;
    // The help text, the version line or the usage error.
    std::string Text;
};

// argv[0] is the program; nothing of Qt's application is needed.
CommandLine ParseCommandLine(const CommandLineProgram& program, int argc, char** argv);
// Prints the help or version on stdout (0) or the usage error on stderr (2).
int AnswerCommandLine(const CommandLineProgram& program, const CommandLine& line);
// The version of both programs.
const char* ProgramVersion();

// Before the application exists: the offscreen platform for the modes without a
// window; for the window X11 through XWayland where both are found, unless the
// user chose a platform.
void ChooseQtPlatform(bool windowless);

// The image time of a windowless compile: SOURCE_DATE_EPOCH (seconds since
// 1970 in UTC) when set, else now. False, with the reason, for a value that is
// no such count.
bool CommandLineImageTime(TDateTime& when, std::string& error);

// The path of a file named on the command line as the system names files,
// absolute from the current folder.
AnsiString CommandLineFileName(const std::string& file);

// Why a file named to be read cannot be (GBK): missing, a folder or unreadable;
// nothing for a file that can be read.
std::optional<AnsiString> CommandLineInputError(const std::string& file);

// The window's display. Found() is false, after one line on stderr, when no display is
// named; while it lives, a platform chosen by the program that cannot reach its display
// ends the program with that line and exit status 1 instead of Qt's abort.
class WindowDisplayGuard {
public:
    // Before ChooseQtPlatform.
    explicit WindowDisplayGuard(const char* program);
    ~WindowDisplayGuard();
    WindowDisplayGuard(const WindowDisplayGuard&) = delete;
    WindowDisplayGuard& operator=(const WindowDisplayGuard&) = delete;
    bool Found() const { return found_; }

private:
    bool found_ = true;
    bool guarding_ = false;
    QtMessageHandler previous_ = nullptr;
};

// While alive, every message box becomes one line "program: FILE: text" on
// stderr (UTF-8) and is answered as a batch run must: a question gets the
// answer that changes nothing. Qt's own warnings are left out.
class CommandLineMessages {
public:
    explicit CommandLineMessages(const char* program);
    ~CommandLineMessages();
    CommandLineMessages(const CommandLineMessages&) = delete;
    CommandLineMessages& operator=(const CommandLineMessages&) = delete;

    // The file the next lines are about (its bytes, shown readably).
    void SetFile(const std::string& file) { file_ = file; }
    // Rewrites a box's text (GBK) before it is printed; the text as it is when unset.
    std::function<AnsiString(const AnsiString&)> Rewrite;
    // When set and true for a box's (rewritten) text, the text is taken, not printed.
    std::function<bool(const AnsiString&)> Take;
    // A line about the current file, from GBK text or from UTF-8.
    void Print(const AnsiString& text);
    void PrintUtf8(const std::string& text);
    // While held, lines are kept back until Release prints them (or, quiet, drops them).
    void Hold() { held_ = true; }
    size_t HeldLines() const { return lines_.size(); }
    void Release(bool print = true);

private:
    const char* program_;
    std::string file_;
    bool held_ = false;
    std::vector<std::string> lines_;
    std::function<int(const AnsiString&, const AnsiString&, int)> previous_;
    QtMessageHandler previousQt_ = nullptr;
};

// Runs open once the message loop runs, after the main window shows; an
// exception goes to the exception box.
void OpenWhenRunning(std::function<void()> open);

// A program's compile: the image of the project for the output named image, or false
// after the box of a refusal. Its boxes on success are warnings.
using WindowlessCompile = std::function<bool(TDateTime when, const AnsiString& image,
                                             CommandLineMessages&, std::vector<uint8_t>& bytes)>;

// The frame of a windowless compile of line.File: boxes as lines, the image time,
// an exception as a line, the output (a file replaced only by a complete image once its
// path is printed, a device or pipe written to, "-" and the descriptors the program was
// given written through, by default the project file's name with the program's
// extension; never the project itself), warnings under --quiet and --werror, and the
// forms and the application freed at the end. The exit status: 1 leaves every file as
// it was. ready runs once nothing refuses the image any more, before anything of it
// is written: Refused after its box, or Changed when it made the bytes anew.
enum class ImageReadiness { Ready, Changed, Refused };
int RunWindowlessCompile(const CommandLineProgram& program, const CommandLine& line,
                         const WindowlessCompile& compile,
                         const std::function<ImageReadiness(std::vector<uint8_t>& bytes)>& ready);

} // namespace vcl
