// Whole processes of the build's programs, timed from start to exit.
#pragma once

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace benchprocess {

// The folder of the programs: $M63_BENCH_PROGRAMS (to time another build's programs),
// else this benchmark's own folder.
inline std::string ProgramFolder() {
    if (const char* folder = std::getenv("M63_BENCH_PROGRAMS"); folder != nullptr && *folder)
        return folder;
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// Runs a program of ProgramFolder() with this process' environment, its standard
// streams on /dev/null: its exit status, or -1 when it did not start or end normally.
inline int RunToEnd(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {ProgramFolder() + "/" + program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The processor time, user and system, of the ended children of this process.
inline double ChildrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One benchmark per run of the program with these arguments, which must exit 0: real
// time per process, nine repetitions, their median among the figures; process_cpu_ms is
// the program's processor time, less swayed by other work on the machine.
inline void RegisterRun(const std::string& name, const std::string& program,
                        const std::vector<std::string>& arguments) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [program, arguments](benchmark::State& state) {
                                     const double before = ChildrenCpuSeconds();
                                     for (auto _ : state)
                                         if (RunToEnd(program, arguments) != 0) {
                                             state.SkipWithError("the program failed");
                                             break;
                                         }
                                     state.counters["process_cpu_ms"] =
                                         benchmark::Counter((ChildrenCpuSeconds() - before) * 1000,
                                                            benchmark::Counter::kAvgIterations);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
}

// COMPILE_BENCH_KEEP=<folder> keeps a copy of the named files of dir there, to compare
// the images of two builds byte for byte.
inline void KeepFiles(const std::string& dir, const std::vector<std::string>& names) {
    const char* keep = std::getenv("COMPILE_BENCH_KEEP");
    if (keep == nullptr || *keep == '\0')
        return;
    std::error_code ec;
    for (const std::string& name : names)
        std::filesystem::copy_file(dir + "/" + name, std::string(keep) + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
}

} // namespace benchprocess
