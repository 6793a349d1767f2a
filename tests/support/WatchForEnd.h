// Removes a folder when the process ends, however it ends.
#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The watcher: a shell, a grandchild in a session of its own (no signal to this
// process's group and no end of its parent takes it), that reads a pipe whose write end
// only this process and the children it forks hold (close-on-exec) and, when the last
// of them has ended, removes the folder. Only async-signal-safe calls after fork, and
// the copy of this process is left at once for the shell.
inline void WatchForEnd(const std::string& folder) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    std::string path = folder;
    char sh[] = "sh", c[] = "-c", script[] = "cat >/dev/null; exec rm -rf -- \"$0\"";
    char* argv[] = {sh, c, script, path.data(), nullptr};
    char pathVariable[] = "PATH=/usr/bin:/bin";
    char* envp[] = {pathVariable, nullptr};
    sigset_t none;
    sigemptyset(&none);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::fork() != 0)
            ::_exit(0);
        ::setsid();
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(ends[0], 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        ::execve("/bin/sh", argv, envp);
        ::_exit(127);
    }
    ::close(ends[0]);
    if (child > 0)
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    // The write end stays open for the life of the process.
}
