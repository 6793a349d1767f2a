#include "CommandLineTool.h"

#include "AtomicFile.h"
#include "Forms.h"
#include "Gbk.h"
#include "Hooks.h"
#include "WinTypes.h"

#include <QtGlobal>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#ifndef M63_VERSION
#define M63_VERSION "0"
#endif

namespace vcl {

namespace {
constexpr double UnixEpochDays = 25569.0;
// The last second of 9999-12-31: the image's date has four digits of year.
constexpr long long LastImageSecond = 253402300799LL;

std::string UsageLine(const CommandLineProgram& program) {
    return std::string("Usage: ") + program.Name + " [OPTIONS] [" + program.Project + "]";
}

std::string HelpText(const CommandLineProgram& program) {
    const std::string project = program.Project;
    const std::string image = program.Image;
    std::string text = UsageLine(program) + "\n" + program.Description + "\n\nOptions:\n";
    auto option = [&text](const std::string& names, const std::string& what) {
        std::string line = "  " + names;
        line += line.size() < 30 ? std::string(30 - line.size(), ' ')
                                 : std::string("\n") + std::string(30, ' ');
        text += line + what + "\n";
    };
    option("-h, --help", "show this help and exit");
    option("-v, --version", "show the version and exit");
    option("    --compile " + project, "build the download image without a window");
    option("-o, --output " + image, "with --compile: the image file, - for standard output;");
    option("", std::string("by default the project file's name with .") + program.Extension +
                   " in its folder");
    option("    --download " + image, "send the image to the device without a window");
    option("    --device PATH", "with --download: the device folder to use, or a USB panel");
    option("", "usb:VVVV:PPPP (its id, hex) or usb:BUS:ADDRESS (decimal)");
    option("    --quiet", "with --compile or --download: only errors on stderr");
    option("    --werror", "with --compile: a warning is an error (exit 1, nothing written)");
    text += "\nAn existing image file is replaced only by a complete image, and only once its\n"
            "path is printed; a device or a pipe is written to; /dev/stdout, /dev/stderr and\n"
            "/dev/fd/N are the streams the program was given, written as - is (appended to\n"
            "where the shell appends, no path printed); the project itself is never\n"
            "overwritten.\n";
    text += "\nExit status: 0 done, the image complete where it was to go; 1 refused or\n"
            "failed, with the reason on stderr: no file made or changed, though a device,\n"
            "pipe or stream may hold part of the image (a path printed counts only with\n"
            "status 0); 2 usage error; 130, 143, 129 a download interrupted by SIGINT,\n"
            "SIGTERM, SIGHUP.\n"
            "SOURCE_DATE_EPOCH (seconds since 1970, UTC) is the image time of --compile.\n";
    return text;
}

CommandLine Usage(std::string text) {
    CommandLine line;
    line.Run = CommandLine::Mode::UsageError;
    line.Text = std::move(text);
    return line;
}

// The options of both programs; each one is found by any of its names, after "--" or
// "-" alike, and "-hv" is -h -v. A value follows its option as the next argument,
// after '=', or joined to a short name ("-ox.XJP").
enum Option { Help, Version, Compile, Output, Download, Device, Quiet, Werror, Options };

struct OptionName {
    const char* Name;
    Option Of;
};

constexpr OptionName OptionNames[] = {
    {"h", Help},          {"help", Help},   {"v", Version},     {"version", Version},
    {"compile", Compile}, {"o", Output},    {"output", Output}, {"download", Download},
    {"device", Device},   {"quiet", Quiet}, {"werror", Werror},
};

constexpr bool TakesValue(Option option) {
    return option == Compile || option == Output || option == Download || option == Device;
}

int FindOption(const std::string& name) {
    for (const OptionName& o : OptionNames)
        if (name == o.Name)
            return o.Of;
    return -1;
}

// The arguments parsed: the options given, their values, the files, and the first
// error.
struct ParsedArguments {
    bool Set[Options] = {};
    std::vector<std::string> Values[Options];
    std::vector<std::string> Files;
    std::vector<std::string> Unknown;
    std::string ValueError;

    // The error of the whole line; empty when there is none.
    std::string Error() const {
        if (!ValueError.empty() || Unknown.empty())
            return ValueError;
        if (Unknown.size() == 1)
            return "Unknown option '" + Unknown.front() + "'.";
        std::string names;
        for (const std::string& name : Unknown)
            names += (names.empty() ? "" : ", ") + name;
        return "Unknown options: " + names + ".";
    }
};

// After "--" every argument is a file; an option that needs a value and stands just
// before "--" takes the first argument after it.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
    ParsedArguments parsed;
    bool filesOnly = false;
    size_t i = 0;
    // The value of option named in argument (up to any '='), from after its '=' or
    // from the next argument; false when none is there.
    auto value = [&](int option, const std::string& argument) {
        if (option < 0)
            return true;
        parsed.Set[option] = true;
        const size_t assign = argument.find('=');
        if (!TakesValue(static_cast<Option>(option))) {
            if (assign != std::string::npos)
                parsed.ValueError = "Unexpected value after '" + argument.substr(0, assign) + "'.";
            return true;
        }
        if (assign != std::string::npos) {
            parsed.Values[option].push_back(argument.substr(assign + 1));
            return true;
        }
        ++i;
        if (i < arguments.size() && arguments[i] == "--") {
            filesOnly = true;
            ++i;
        }
        if (i >= arguments.size()) {
            parsed.ValueError = "Missing value after '" + argument + "'.";
            return false;
        }
        parsed.Values[option].push_back(arguments[i]);
        return true;
    };
    for (; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (filesOnly || argument.size() < 2 || argument[0] != '-') {
            parsed.Files.push_back(argument);
        } else if (argument == "--") {
            filesOnly = true;
        } else if (argument[1] == '-') {
            const std::string name = argument.substr(2, argument.find('=') - 2);
            const int option = FindOption(name);
            if (option < 0)
                parsed.Unknown.push_back(name);
            if (!value(option, argument))
                break;
        } else {
            // Short names run together; a name that takes a value takes the rest.
            int option = -1;
            bool valueFound = false;
            for (size_t at = 1; at < argument.size();) {
                const size_t length = std::max<size_t>(1, Utf8CharLength(argument, at));
                const std::string name = argument.substr(at, length);
                at += length;
                option = FindOption(name);
                if (option < 0) {
                    parsed.Unknown.push_back(name);
                    continue;
                }
                parsed.Set[option] = true;
                const bool assigned = at < argument.size() && argument[at] == '=';
                if (TakesValue(static_cast<Option>(option))) {
                    if (at < argument.size()) {
                        parsed.Values[option].push_back(argument.substr(assigned ? at + 1 : at));
                        valueFound = true;
                    }
                    break;
                }
                if (assigned)
                    break;
            }
            if (!valueFound && !value(option, argument))
                break;
        }
    }
    return parsed;
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Text as a terminal shows it on one line: UTF-8 as it is, a byte that is no UTF-8
// as \xFF, a control character as '?'.
std::string Readable(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8CharLength(text, i);
        const auto byte = static_cast<unsigned char>(text[i]);
        // C1 controls (U+0080-U+009F) steer a terminal as much as C0 ones.
        const bool control =
            byte < 0x20 || byte == 0x7F ||
            (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (length == 0) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
            ++i;
        } else if (control) {
            shown += '?';
            i += length;
        } else {
            shown.append(text, i, length);
            i += length;
        }
    }
    return shown;
}

// A box's text on one line; other control characters (a file's bytes in a message)
// never reach the terminal.
std::string OneLine(const std::string& text) {
    std::string line;
    bool gap = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            gap = !line.empty();
            continue;
        }
        if (gap)
            line += ' ';
        gap = false;
        line += c;
    }
    return Readable(line);
}

// Writes to stdout, which fails as closed when it was closed at the start.
int WriteToStdout(const void* data, size_t size) {
    return InheritedDescriptor(STDOUT_FILENO) ? WriteAllToFd(STDOUT_FILENO, data, size) : EBADF;
}

int ErrnoOf(const FileWriteStatus& status) {
    return status == FileWriteResult::Ok ? 0 : (status.Error != 0 ? status.Error : EIO);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

const char* g_displayProgram = nullptr;
bool g_displayGuarded = false;
QtMessageHandler g_displayPrevious = nullptr;

void NoDisplayLine(const char* program) {
    std::fprintf(stderr,
                 "%s: no display found (DISPLAY and WAYLAND_DISPLAY unset or not answering); "
                 "--compile and --download need none\n",
                 program);
    std::fflush(stderr);
}
} // namespace

const char* ProgramVersion() {
    return M63_VERSION;
}

CommandLine ParseCommandLine(const CommandLineProgram& program, int argc, char** argv) {
    // A file name is bytes: the arguments are taken as given, whatever the locale.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const ParsedArguments parsed = ParseArguments(arguments);
    const std::string error = parsed.Error();
    if (!error.empty())
        return Usage(error);
    const auto isSet = [&](Option option) { return parsed.Set[option]; };
    CommandLine line;
    if (isSet(Help)) {
        line.Run = CommandLine::Mode::Help;
        line.Text = HelpText(program);
        return line;
    }
    if (isSet(Version)) {
        line.Run = CommandLine::Mode::Version;
        line.Text = std::string(program.Name) + " " + ProgramVersion() + "\n";
        return line;
    }
    for (Option option : {Compile, Output, Download, Device})
        if (parsed.Values[option].size() > 1)
            return Usage("an option is given twice");
    const auto single = [&](Option option) {
        return parsed.Values[option].empty() ? std::string() : parsed.Values[option].front();
    };
    const std::string compiled = single(Compile);
    const std::string downloaded = single(Download);
    line.Output = single(Output);
    line.Device = single(Device);
    const std::vector<std::string>& files = parsed.Files;
    if (files.size() > 1)
        return Usage("one file at most: " + files.at(1));
    const bool hasFile = !files.empty();
    if (isSet(Compile) && isSet(Download))
        return Usage("--compile and --download cannot be given together");
    if ((isSet(Compile) || isSet(Download)) && hasFile)
        return Usage("a file is named besides --compile or --download: " + files.front());
    if (isSet(Output) && !isSet(Compile))
        return Usage("--output needs --compile");
    if (isSet(Device) && !isSet(Download))
        return Usage("--device needs --download");
    if (isSet(Quiet) && !isSet(Compile) && !isSet(Download))
        return Usage("--quiet needs --compile or --download");
    if (isSet(Werror) && !isSet(Compile))
        return Usage("--werror needs --compile");
    line.Quiet = isSet(Quiet);
    line.Werror = isSet(Werror);
    if ((isSet(Compile) && compiled.empty()) || (isSet(Download) && downloaded.empty()) ||
        (isSet(Output) && line.Output.empty()) || (isSet(Device) && line.Device.empty()))
        return Usage("an option is given an empty value");
    if (isSet(Compile)) {
        line.Run = CommandLine::Mode::Compile;
        line.File = compiled;
    } else if (isSet(Download)) {
        line.Run = CommandLine::Mode::Download;
        line.File = downloaded;
    } else if (hasFile) {
        line.File = files.front();
    }
    return line;
}

int AnswerCommandLine(const CommandLineProgram& program, const CommandLine& line) {
    if (line.Run == CommandLine::Mode::UsageError) {
        std::fprintf(stderr, "%s: %s\n%s\n", program.Name, Readable(line.Text).c_str(),
                     UsageLine(program).c_str());
        return 2;
    }
    std::fputs(line.Text.c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

void ChooseQtPlatform(bool windowless) {
    if (windowless) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return;
    }
    // Windows that place themselves (the drag window, dialogs over their owner) need X11.
    if (!IsSet("QT_QPA_PLATFORM") && IsSet("WAYLAND_DISPLAY") && IsSet("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

bool CommandLineImageTime(TDateTime& when, std::string& error) {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (value == nullptr) {
        when = Now();
        return true;
    }
    errno = 0;
    char* end = nullptr;
    const long long seconds = std::strtoll(value, &end, 10);
    if (*value == '\0' || *end != '\0' || errno != 0 || seconds < 0 || seconds > LastImageSecond) {
        error = std::string("SOURCE_DATE_EPOCH: not a time in seconds since 1970: ") + value;
        return false;
    }
    when = UnixEpochDays + static_cast<double>(seconds) / 86400.0;
    return true;
}

AnsiString CommandLineFileName(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(file, ec);
    return FromNativePath(ec ? file : path.lexically_normal().string());
}

std::optional<AnsiString> CommandLineInputError(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return AnsiString("文件不存在 !");
        return AnsiString("文件读操作错误，原因：") + ::strerrordesc_np(errno);
    }
    if (S_ISDIR(st.st_mode))
        return AnsiString("这是文件夹，不是文件");
    // A pipe is not opened here: that would wait for its writer.
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM)
            return AnsiString("文件读操作错误，原因：没有读权限");
        return AnsiString("文件读操作错误，原因：") + ::strerrordesc_np(errno);
    }
    ::close(fd);
    return std::nullopt;
}

WindowDisplayGuard::WindowDisplayGuard(const char* program) {
    // A platform the user chose is the user's: Qt says what it lacks.
    if (IsSet("QT_QPA_PLATFORM"))
        return;
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        NoDisplayLine(program);
        found_ = false;
        return;
    }
    // A named display that does not answer ends Qt's start with a fatal message, after
    // its notes on the plug-ins; the one line says what happened instead.
    g_displayProgram = program;
    g_displayGuarded = true;
    guarding_ = true;
    g_displayPrevious = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtFatalMsg) {
                NoDisplayLine(g_displayProgram);
                std::_Exit(1);
            }
            const bool platformNote =
                context.category != nullptr && std::strncmp(context.category, "qt.qpa", 6) == 0;
            if (platformNote)
                return;
            if (g_displayPrevious != nullptr)
                g_displayPrevious(type, context, message);
        });
    previous_ = g_displayPrevious;
}

WindowDisplayGuard::~WindowDisplayGuard() {
    if (!guarding_)
        return;
    qInstallMessageHandler(previous_);
    g_displayGuarded = false;
}

CommandLineMessages::CommandLineMessages(const char* program) : program_(program) {
    // Qt's notes on its own set-up are no lines of a batch run; its errors are.
    previousQt_ = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        });
    previous_ = SetMessageBoxHook([this](const AnsiString& text, const AnsiString&, int flags) {
        const AnsiString line = Rewrite ? Rewrite(text) : text;
        if (!Take || !Take(line))
            Print(line);
        switch (flags & 0x0F) {
        case MB_OK:
            return static_cast<int>(IDOK);
        case MB_YESNO:
            return static_cast<int>(IDNO);
        case MB_ABORTRETRYIGNORE:
            return static_cast<int>(IDABORT);
        default:
            return static_cast<int>(IDCANCEL);
        }
    });
}

CommandLineMessages::~CommandLineMessages() {
    SetMessageBoxHook(previous_);
    qInstallMessageHandler(previousQt_);
}

void CommandLineMessages::Print(const AnsiString& text) {
    PrintUtf8(NativeText(text));
}

void CommandLineMessages::PrintUtf8(const std::string& text) {
    std::string line = std::string(program_) + ": ";
    if (!file_.empty())
        line += Readable(file_) + ": ";
    line += OneLine(text) + "\n";
    if (held_) {
        lines_.push_back(std::move(line));
        return;
    }
    // A log that cannot be written never stops the work.
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void CommandLineMessages::Release(bool print) {
    held_ = false;
    std::vector<std::string> lines;
    lines.swap(lines_);
    for (const std::string& line : lines)
        if (print)
            std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void OpenWhenRunning(std::function<void()> open) {
    QTimer::singleShot(0, [open = std::move(open)] {
        try {
            open();
        } catch (const std::exception& e) {
            Application->ShowException(e);
        }
    });
}

int RunWindowlessCompile(const CommandLineProgram& program, const CommandLine& line,
                         const WindowlessCompile& compile,
                         const std::function<ImageReadiness(std::vector<uint8_t>& bytes)>& ready) {
    // A closed pipe is a failed write, reported as such.
    std::signal(SIGPIPE, SIG_IGN);
    RemoveTemporaryFileOnSignals();
    CommandLineMessages messages(program.Name);
    TDateTime when = 0;
    std::string error;
    if (!CommandLineImageTime(when, error)) {
        messages.PrintUtf8(error);
        return 1;
    }
    messages.SetFile(line.File);
    if (const std::optional<AnsiString> refusal = CommandLineInputError(line.File)) {
        messages.Print(*refusal);
        return 1;
    }
    const bool toStdout = line.Output == "-";
    const AnsiString project = CommandLineFileName(line.File);
    // A name taken from inside a file never makes the path: the file's own name does.
    const AnsiString image = line.Output.empty() || toStdout
                                 ? ChangeFileExt(project, AnsiString(".") + program.Extension)
                                 : CommandLineFileName(line.Output);
    const std::string shownImage = line.Output.empty() ? NativePath(image) : line.Output;
    std::vector<uint8_t> bytes;
    bool built = false;
    messages.Hold();
    try {
        built = compile(when, image, messages, bytes);
    } catch (const std::exception& e) {
        messages.Print(e.what());
    }
    const bool warned = built && messages.HeldLines() > 0;
    bool written = false;
    if (!built) {
        messages.Release();
    } else if (!toStdout && SameFile(NativePath(project), NativePath(image))) {
        // What the compile found is said first; then the write is refused.
        messages.Release(!line.Quiet);
        messages.SetFile(shownImage);
        messages.PrintUtf8("the output is the project file itself; nothing written");
    } else if (warned && line.Werror) {
        messages.Release();
        messages.SetFile(line.File);
        messages.PrintUtf8("warnings are errors (--werror); nothing written");
    } else {
        // What the image needs is made only once nothing refuses it and it can go where
        // it is to go; warnings are said first (kept back under --quiet).
        auto isReady = [&] {
            messages.Release(!line.Quiet);
            messages.SetFile(line.File);
            return ready(bytes);
        };
        // The path is printed once the image is complete, before the file is replaced:
        // a path that cannot be printed leaves everything as it was.
        int failed = 0;
        int printFailed = 0;
        bool refused = false;
        if (toStdout) {
            refused = isReady() == ImageReadiness::Refused;
            if (!refused)
                failed = WriteToStdout(bytes.data(), bytes.size());
        } else {
            FileReplacement output;
            failed = ErrnoOf(output.Prepare(NativePath(image), bytes.data(), bytes.size()));
            const ImageReadiness readiness = failed == 0 ? isReady() : ImageReadiness::Ready;
            refused = readiness == ImageReadiness::Refused;
            if (readiness == ImageReadiness::Changed)
                failed = ErrnoOf(output.Rewrite(bytes.data(), bytes.size()));
            // A descriptor is a stream, as "-" is: no path.
            if (failed == 0 && !refused && !output.Descriptor()) {
                const std::string path = NativePath(image) + "\n";
                printFailed = WriteToStdout(path.data(), path.size());
            }
            if (failed == 0 && !refused && printFailed == 0)
                failed = ErrnoOf(output.Commit());
        }
        messages.Release(!line.Quiet);
        messages.SetFile(toStdout ? std::string("-") : shownImage);
        if (printFailed != 0) {
            messages.SetFile("-");
            messages.Print(FileWriteErrorText("-", printFailed));
        } else if (failed != 0) {
            messages.Print(FileWriteErrorText(toStdout ? AnsiString("-") : image, failed));
        } else {
            written = !refused;
        }
    }
    // The forms and the application go as after the message loop.
    Application->Terminate();
    Application->Run();
    return written ? 0 : 1;
}

} // namespace vcl
