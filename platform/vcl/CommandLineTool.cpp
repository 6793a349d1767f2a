#include "CommandLineTool.h"

#include "Forms.h"
#include "Gbk.h"
#include "Hooks.h"
#include "WinTypes.h"

#include <QCommandLineParser>
#include <QtGlobal>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#ifndef M63_VERSION
#define M63_VERSION "0"
#endif

namespace vcl {

namespace {
constexpr double UnixEpochDays = 25569.0;
// The last second of 9999-12-31: the image's date has four digits of year.
constexpr long long LastImageSecond = 253402300799LL;

std::string Utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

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
    option("-o, --output " + image,
           std::string("with --compile: the image file (default: ") + program.DefaultImage + ")");
    option("    --download " + image, "send the image to the device without a window");
    option("    --device PATH", "with --download: the device folder to use");
    text += "\nExit status: 0 done, 1 refused or failed, 2 usage error, 130 interrupted.\n"
            "SOURCE_DATE_EPOCH (seconds since 1970, UTC) is the image time of --compile.\n";
    return text;
}

CommandLine Usage(std::string text) {
    CommandLine line;
    line.Run = CommandLine::Mode::UsageError;
    line.Text = std::move(text);
    return line;
}

// The single value of an option given at most once; false when given twice.
bool Single(const QCommandLineParser& parser, const QCommandLineOption& option,
            std::string& value) {
    const QStringList values = parser.values(option);
    if (values.size() > 1)
        return false;
    if (!values.isEmpty())
        value = Utf8(values.first());
    return true;
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// A box's text on one line.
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
    return line;
}
} // namespace

const char* ProgramVersion() {
    return M63_VERSION;
}

CommandLine ParseCommandLine(const CommandLineProgram& program, int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.isEmpty())
        arguments << QString::fromLatin1(program.Name);
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    const QCommandLineOption compile("compile", QString(), "PROJECT");
    const QCommandLineOption output(QStringList{"o", "output"}, QString(), "IMAGE");
    const QCommandLineOption download("download", QString(), "IMAGE");
    const QCommandLineOption device("device", QString(), "PATH");
    QCommandLineParser parser;
    parser.addOptions({help, version, compile, output, download, device});
    if (!parser.parse(arguments))
        return Usage(Utf8(parser.errorText()));
    CommandLine line;
    if (parser.isSet(help)) {
        line.Run = CommandLine::Mode::Help;
        line.Text = HelpText(program);
        return line;
    }
    if (parser.isSet(version)) {
        line.Run = CommandLine::Mode::Version;
        line.Text = std::string(program.Name) + " " + ProgramVersion() + "\n";
        return line;
    }
    std::string compiled, downloaded;
    if (!Single(parser, compile, compiled) || !Single(parser, output, line.Output) ||
        !Single(parser, download, downloaded) || !Single(parser, device, line.Device))
        return Usage("an option is given twice");
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return Usage("one file at most: " + Utf8(files.at(1)));
    const bool hasFile = !files.isEmpty();
    if (parser.isSet(compile) && parser.isSet(download))
        return Usage("--compile and --download cannot be given together");
    if ((parser.isSet(compile) || parser.isSet(download)) && hasFile)
        return Usage("a file is named besides --compile or --download: " + Utf8(files.first()));
    if (parser.isSet(output) && !parser.isSet(compile))
        return Usage("--output needs --compile");
    if (parser.isSet(device) && !parser.isSet(download))
        return Usage("--device needs --download");
    if ((parser.isSet(compile) && compiled.empty()) ||
        (parser.isSet(download) && downloaded.empty()) ||
        (parser.isSet(output) && line.Output.empty()) ||
        (parser.isSet(device) && line.Device.empty()))
        return Usage("an option is given an empty value");
    if (parser.isSet(compile)) {
        line.Run = CommandLine::Mode::Compile;
        line.File = compiled;
    } else if (parser.isSet(download)) {
        line.Run = CommandLine::Mode::Download;
        line.File = downloaded;
    } else if (hasFile) {
        line.File = Utf8(files.first());
    }
    return line;
}

int AnswerCommandLine(const CommandLineProgram& program, const CommandLine& line) {
    if (line.Run == CommandLine::Mode::UsageError) {
        std::fprintf(stderr, "%s: %s\n%s\n", program.Name, line.Text.c_str(),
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

CommandLineMessages::CommandLineMessages(const char* program) : program_(program) {
    // Qt's notes on its own set-up are no lines of a batch run; its errors are.
    previousQt_ = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        });
    previous_ = SetMessageBoxHook([this](const AnsiString& text, const AnsiString&, int flags) {
        Print(Rewrite ? Rewrite(text) : text);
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

void CommandLineMessages::Print(const AnsiString& text) const {
    PrintUtf8(GbkToUtf8(std::string_view(text.c_str(), static_cast<size_t>(text.Length()))));
}

void CommandLineMessages::PrintUtf8(const std::string& text) const {
    std::string line = std::string(program_) + ": ";
    if (!file_.empty())
        line += file_ + ": ";
    line += OneLine(text) + "\n";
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

int RunWindowlessCompile(const char* program, const std::string& file,
                         const std::function<bool(TDateTime when, CommandLineMessages&)>& compile) {
    CommandLineMessages messages(program);
    TDateTime when = 0;
    std::string error;
    if (!CommandLineImageTime(when, error)) {
        messages.PrintUtf8(error);
        return 1;
    }
    messages.SetFile(file);
    bool written = false;
    try {
        written = compile(when, messages);
    } catch (const std::exception& e) {
        messages.Print(e.what());
    }
    // The forms and the application go as after the message loop.
    Application->Terminate();
    Application->Run();
    return written ? 0 : 1;
}

} // namespace vcl
