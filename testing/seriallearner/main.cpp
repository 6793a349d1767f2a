// m63-seriallearner: a simulated serial IR learner on a pseudo-terminal, for trying IR
// learning in the script tool without the hardware. Runs until interrupted.
#include "SerialLearner.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace {

void Usage() {
    std::printf("usage: m63-seriallearner [--result N] [--not-ready N]\n"
                "  --result     what learning ends with: 0 no code, 1 one part, 2-4 four parts"
                " (default 1)\n"
                "  --not-ready  polls answered \"still learning\" after each learn command"
                " (default 3)\n");
}

// Accepts a whole decimal number from low to high and leaves value alone otherwise, so the
// defaults survive a refused argument. A number too big for long is clamped by strtol and then
// fails the range check.
bool Number(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int result = 1;
    int notReady = 3;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--result") == 0 && hasValue &&
            Number(argv[i + 1], 0, 4, result)) {
            ++i;
        } else if (std::strcmp(argv[i], "--not-ready") == 0 && hasValue &&
                   Number(argv[i + 1], 0, 1000, notReady)) {
            ++i;
        } else {
            // Reached by an unknown option, a missing value or one out of range; only --help
            // counts as success.
            Usage();
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }

    // Signals are taken by sigwait below, not by the learner's thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // Must come before the learner is made: its thread inherits this mask, and a thread without it
    // could take the signal and end the process by default action.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    seriallearner::Learner learner;
    if (learner.PortPath().empty()) {
        std::fprintf(stderr, "m63-seriallearner: %s\n", learner.Error().c_str());
        return 1;
    }
    // The thread is already running, but no host knows the port until it is printed below.
    learner.SetResult(result);
    learner.SetNotReadyPolls(notReady);
    std::printf("Learner port: %s\n", learner.PortPath().c_str());
    std::printf("Start the script tool with M63_COM1=%s and open COM1.\n",
                learner.PortPath().c_str());
    std::printf("Press Ctrl+C to stop.\n");
    // Output to a pipe is buffered, and the wait below would keep the port name from its reader.
    std::fflush(stdout);

    int signal = 0;
    // Returning from main after the signal runs the learner's destructor, which stops the thread
    // and closes the terminal.
    sigwait(&signals, &signal);
    return 0;
}
