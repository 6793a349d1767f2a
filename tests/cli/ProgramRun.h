// The built programs run as a user runs them from a terminal without a display.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace clitest {
using Bytes = std::vector<uint8_t>;

struct ProgramRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// No display of any kind and no platform chosen: what the program needs it chooses itself.
inline QProcessEnvironment NoDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SOURCE_DATE_EPOCH"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// Environments whose display is missing or does not answer, the platform left to the program.
inline std::vector<QProcessEnvironment> DisplaysThatAreNotThere() {
    std::vector<QProcessEnvironment> envs(3, NoDisplay());
    envs[1].insert("DISPLAY", ":4093");
    envs[2].insert("WAYLAND_DISPLAY", "m63-no-such-wayland");
    for (QProcessEnvironment& env : envs)
        env.insert("XDG_RUNTIME_DIR", "/tmp");
    return envs;
}

// A compile's environment: the key file and SOURCE_DATE_EPOCH.
inline QProcessEnvironment CompileEnvironment(const std::string& keyFile, long long epoch) {
    QProcessEnvironment env = NoDisplay();
    env.insert("M63_SIGNING_KEYS", QString::fromStdString(keyFile));
    env.insert("SOURCE_DATE_EPOCH", QString::number(epoch));
    return env;
}

// How long one run of a program may take, far above what any run needs.
inline constexpr int RunLimitMs = 120000;

// standardOutput, when given, is the file the program's stdout goes to.
inline ProgramRun RunProgram(const char* program, const QStringList& arguments,
                             const QProcessEnvironment& env = NoDisplay(),
                             const std::string& folder = std::string(),
                             const QString& standardOutput = QString()) {
    QProcess process;
    process.setProcessEnvironment(env);
    if (!standardOutput.isEmpty())
        process.setStandardOutputFile(standardOutput);
    if (!folder.empty())
        process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(QStringLiteral(M63_BINARY_DIR "/bin/") + QString::fromLatin1(program), arguments);
    ProgramRun run;
    // A program that hangs fails its test, named, instead of stopping the whole run.
    if (!process.waitForFinished(RunLimitMs)) {
        process.kill();
        process.waitForFinished(-1);
        ADD_FAILURE() << program << " " << arguments.join(' ').toStdString()
                      << " did not finish within " << RunLimitMs / 1000
                      << " s; stderr: " << process.readAllStandardError().toStdString();
        return run;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Exit = process.exitCode();
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}

// A shell command line run in folder, as a user types it: the programs are "$M63" and
// "$FQSCRIPT". Out and Err are the shell's own; Exit is the shell's status.
inline ProgramRun RunShell(const std::string& script, QProcessEnvironment env,
                           const std::string& folder) {
    env.insert("M63", QStringLiteral(M63_BINARY_DIR "/bin/m63"));
    env.insert("FQSCRIPT", QStringLiteral(M63_BINARY_DIR "/bin/FQScript"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(folder));
    process.start("/bin/sh", {"-c", QString::fromStdString(script)});
    ProgramRun run;
    if (!process.waitForFinished(RunLimitMs)) {
        process.kill();
        process.waitForFinished(-1);
        ADD_FAILURE() << script << " did not finish within " << RunLimitMs / 1000 << " s";
        return run;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Exit = process.exitCode();
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}

// A program started in the background, as a shell starts it: the signals at their
// defaults, stdin and stdout on /dev/null, stderr into a file.
class StartedProgram {
public:
    StartedProgram(const char* program, const std::vector<std::string>& arguments,
                   const QProcessEnvironment& env, const std::string& errFile,
                   const std::string& folder = std::string()) {
        std::vector<std::string> args = {std::string(M63_BINARY_DIR "/bin/") + program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        for (const QString& entry : env.toStringList())
            environment.push_back(entry.toStdString());
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            sigaddset(&defaults, signal);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~StartedProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t Pid() const { return pid_; }
    // Its wait status, once it has ended.
    int Wait() {
        int status = -1;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_)
            pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
};

// The same with each argument as bytes, as a shell passes them whatever the locale
// (QProcess takes arguments as text).
inline ProgramRun RunProgramBytes(const char* program, const std::vector<std::string>& arguments,
                                  const QProcessEnvironment& env = NoDisplay(),
                                  const std::string& folder = std::string()) {
    const std::string path = std::string(M63_BINARY_DIR "/bin/") + program;
    std::vector<std::string> environment;
    for (const QString& variable : env.toStringList())
        environment.push_back(variable.toStdString());
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    int out[2], err[2];
    ProgramRun run;
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        ADD_FAILURE() << path << " did not start";
        return run;
    }
    // A program that hangs fails its test, named, instead of stopping the whole run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(RunLimitMs);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.Out, &run.Err};
    bool hung = false;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            hung = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[k].fd);
                fds[k].fd = -1;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    if (hung) {
        ::kill(pid, SIGKILL);
        ADD_FAILURE() << program << " did not finish within " << RunLimitMs / 1000
                      << " s; stderr: " << run.Err;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.Exit = !hung && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Reads a FIFO from before a writer comes until the test is done with it: a writer that
// replaced the FIFO instead of writing to it leaves it empty, and never hangs the test.
class FifoReader {
public:
    explicit FifoReader(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)),
          keeper_(::open(path.c_str(), O_WRONLY | O_NONBLOCK)) {
        ::fcntl(fd_, F_SETFL, 0);
        thread_ = std::thread([this] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
                data_.insert(data_.end(), buffer, buffer + n);
        });
    }
    ~FifoReader() { Take(); }
    // Everything written so far, once the writers are gone.
    Bytes Take() {
        if (keeper_ >= 0)
            ::close(keeper_);
        keeper_ = -1;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return data_;
    }

private:
    int fd_;
    int keeper_;
    Bytes data_;
    std::thread thread_;
};

// The names in a folder.
inline std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

// A folder of its own for each test (in TMPDIR unless another parent is given),
// removed afterwards.
struct Folder {
    explicit Folder(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string name = (parent / "m63-cli-XXXXXX").string();
        if (mkdtemp(name.data()) != nullptr)
            Path = name;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::string operator/(const std::string& name) const { return Path + "/" + name; }
    std::string Path;
};

// What the programs print is UTF-8; the narrow literals of the tests are the system's GBK.
inline std::string U8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

// The lines of a program's stderr.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Every file and folder under a folder with its times and a digest of its bytes: the same
// only when nothing was made, removed, written or touched there.
inline std::map<std::string, std::string> TreeState(const std::string& folder) {
    std::map<std::string, std::string> state;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0)
            continue;
        std::string what =
            std::to_string(st.st_mode) + " mtime " + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec) + " ctime " + std::to_string(st.st_ctim.tv_sec) +
            "." + std::to_string(st.st_ctim.tv_nsec);
        if (S_ISREG(st.st_mode)) {
            const Bytes bytes = ReadAll(entry.path());
            what +=
                " bytes " +
                std::to_string(std::hash<std::string>()(std::string(bytes.begin(), bytes.end())));
        }
        state[std::filesystem::relative(entry.path(), folder).string()] = what;
    }
    return state;
}

// A compile refused as a shell runs it in folder, the settings folder a new one of its
// own: status 1, nothing on stdout, and no key set made nor told of.
inline void ExpectRefusedWithoutKeySet(const std::string& script, const std::string& folder) {
    const Folder settings;
    QProcessEnvironment env = NoDisplay();
    env.remove("M63_SIGNING_KEYS");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(settings.Path));
    const ProgramRun run = RunShell(script, env, folder);
    EXPECT_EQ(run.Exit, 1) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err.find("signing key set"), std::string::npos) << run.Err;
    EXPECT_EQ(TreeState(settings.Path), (std::map<std::string, std::string>{}));
}

// A folder for LOCPATH holding the zh_CN.GB18030 locale: the one the build made for the
// tests of both programs, else one made here once; empty where the locale cannot be made.
inline std::string Gb18030Locales() {
    const std::string built = M63_BINARY_DIR "/tests/cli/locales";
    if (std::filesystem::exists(built + "/zh_CN.GB18030/LC_CTYPE"))
        return built;
    static const Folder folder;
    static const bool made = [] {
        const std::string command =
            "localedef -c -i zh_CN -f GB18030 " + folder.Path + "/zh_CN.GB18030 >/dev/null 2>&1";
        // Its warnings give a status of 1 for a locale made all the same.
        const int status = std::system(command.c_str());
        return status != -1 && std::filesystem::exists(folder / "zh_CN.GB18030/LC_CTYPE");
    }();
    return made ? folder.Path : std::string();
}
} // namespace clitest
