// usbpanel-run: runs a program with one simulated panel plugged into an emulated USB
// bus, to try the programs' USB path without hardware. The panel stays until the
// program ends; SIGUSR1 unplugs it. At the end it says what the panel stored.
#include "SetupApi.h"
#include "UsbBus.h"
#include "UsbPanel.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Takes one program through a run against one panel, on the emulated bus or, with --folder, in a
// temporary folder. main starts itself again under the preload library, reads the options and
// blocks the signals; the device is made after that, so its threads inherit the mask. The program
// gets an edited copy of the environment, and a sigwait loop reaps it, unplugs the panel or passes
// signals on. Then the device's record is summed up and the program's result becomes this
// process's exit status.
extern char** environ;

namespace {

void Usage(FILE* to) {
    std::fprintf(
        to, "usage: usbpanel-run [options] -- PROGRAM [ARGUMENTS]\n"
            "  --id VVVV:PPPP   the panel's USB id (hex; default 1A2B:3C4D)\n"
            "  --ids LIST       M63_USB_IDS for the program (default: the panel's id; \"\"\n"
            "                   leaves the panel off the list)\n"
            "  --packet N       max packet size of its endpoints (default 64)\n"
            "  --delay MS       wait before every reply\n"
            "  --memory N       bytes of the panel's memory --dump writes (default: up to the\n"
            "                   last byte a data block wrote)\n"
            "  --dump FILE      write the panel's memory there when the program has ended\n"
            "  --folder         a simulated folder device instead (M63_USB_ROOT set for the\n"
            "                   program), to compare with\n"
            "Send SIGUSR1 (kill -USR1 PID) to unplug the panel; the program gets\n"
            "M63_USB_IDS and umockdev's UMOCKDEV_DIR and LD_PRELOAD.\n");
}

bool Number(const char* text, int base, unsigned long& value) {
    // A missing value arrives here as null and simply counts as no number, so the option tests
    // need no null check of their own. The minus is refused because strtoul would take "-1" and
    // wrap it to a huge value.
    if (text == nullptr || *text == '\0' || *text == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, base);
    // ULONG_MAX is also a valid result, so errno is what tells an overflow, and it has to be
    // cleared before the call. The end pointer refuses trailing text: "64x" stops at the x.
    return errno == 0 && *end == '\0';
}

// Data blocks: the designer's 0x90 and the script tool's 0x78 (L, command, address ...).
bool Block(const std::vector<uint8_t>& r, uint32_t& end) {
    // Seven bytes are the least a block has. The test guards the reads of r[1] to r[5] and keeps
    // size - 7 from wrapping below zero.
    if (r.size() < 7 || (r[1] != 0x90 && r[1] != 0x78))
        return false;
    const uint32_t high = r[1] == 0x90 ? (r[2] & 0x0Fu) << 24 : 0;
    // The end is one past the last data byte. A 0x90 request of 39 bytes with r[2] to r[5] = 01 02
    // 00 10 starts at 0x1020010 and carries 39 - 7 = 32 bytes, so it ends at 0x1020030. A 0x78
    // request has no bits above the 24-bit address.
    end = (high | uint32_t(r[3]) << 16 | uint32_t(r[4]) << 8 | r[5]) + uint32_t(r.size() - 7);
    return true;
}

// Runs this program again under umockdev's preload library, which also sends the
// testbed's events (an unplug's "remove" among them) to the emulated sysfs.
void UnderUmockdev(char** argv) {
    // Either sign is enough to go on: the library is already named in LD_PRELOAD, or this is the
    // second start. Without the second test a changed LD_PRELOAD could make the program start
    // itself for ever.
    const char* preload = std::getenv("LD_PRELOAD");
    if ((preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr) ||
        std::getenv("USBPANEL_RUN_AGAIN") != nullptr)
        return;
    std::string value = M63_USB_PRELOAD;
    if (preload != nullptr && *preload != '\0')
        value += std::string(":") + preload;
    setenv("LD_PRELOAD", value.c_str(), 1);
    setenv("USBPANEL_RUN_AGAIN", "1", 1);
    // The arguments go on unchanged, so the second start parses the same options. execv returns
    // only when it failed.
    execv("/proc/self/exe", argv);
    std::perror("usbpanel-run: exec");
}

} // namespace

int main(int argc, char** argv) {
    UnderUmockdev(argv);
    // The mark has done its work; left in place it would be copied into the program's environment
    // below.
    unsetenv("USBPANEL_RUN_AGAIN");
    usbpanel::PanelSpec spec;
    std::string ids;
    bool idsGiven = false;
    unsigned long delay = 0;
    unsigned long memory = 0;
    std::string dump;
    bool folder = false;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long a = 0, b = 0;
        if (std::strcmp(option, "--folder") == 0) {
            folder = true;
            continue;
        }
        if (std::strcmp(option, "--help") == 0) {
            Usage(stdout);
            return 0;
        }
        // Nine characters with a colon in the middle leave four hex digits on each side, so both
        // numbers fit 16 bits. The length is tested before value[4] is read.
        if (value != nullptr && std::strcmp(option, "--id") == 0 && std::strlen(value) == 9 &&
            value[4] == ':' && Number(std::string(value, 4).c_str(), 16, a) &&
            Number(value + 5, 16, b)) {
            spec.vendor = uint16_t(a);
            spec.product = uint16_t(b);
        } else if (value != nullptr && std::strcmp(option, "--ids") == 0) {
            ids = value;
            // An empty list is a valid choice, so a flag and not ids.empty() decides whether the
            // panel's own id is put in.
            idsGiven = true;
        } else if (std::strcmp(option, "--packet") == 0 && Number(value, 10, a) && a >= 8 &&
                   a <= 1024) {
            spec.packet = uint16_t(a);
        } else if (std::strcmp(option, "--delay") == 0 && Number(value, 10, a)) {
            delay = a;
        } else if (std::strcmp(option, "--memory") == 0 && Number(value, 0, a) && a > 0) {
            memory = a;
        } else if (value != nullptr && std::strcmp(option, "--dump") == 0) {
            dump = value;
        } else {
            Usage(stderr);
            return 2;
        }
        // Skips the value; --folder takes none and leaves by continue before this.
        ++i;
    }
    // True both when no "--" was found (i equals argc) and when nothing follows it.
    if (i + 1 >= argc) {
        Usage(stderr);
        return 2;
    }
    char** program = argv + i + 1;
    if (!idsGiven)
        ids = win32::UsbIdText({spec.vendor, spec.product});

    // Signals are taken by sigwait below (the threads made from here on block them);
    // the program gets the default handling back.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGUSR1, SIGCHLD, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<usbpanel::Bench> bench;
    std::unique_ptr<devicesim::Device> simulated;
    usbpanel::Panel* panel = nullptr;
    std::string root;
    if (folder) {
        char tmpl[] = "/tmp/usbpanel-run-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) {
            std::perror("usbpanel-run");
            return 1;
        }
        root = tmpl;
        simulated = std::make_unique<devicesim::Device>("device0", root);
        if (!simulated->Start()) {
            std::fprintf(stderr, "usbpanel-run: %s\n", simulated->Error().c_str());
            return 1;
        }
        std::printf("usbpanel-run: folder device %s\n", simulated->Folder().c_str());
    } else {
        bench = std::make_unique<usbpanel::Bench>(); // sets UMOCKDEV_DIR here
        panel = bench->Plug(spec);
        if (panel == nullptr) {
            std::fprintf(stderr, "usbpanel-run: %s\n", bench->Error().c_str());
            return 1;
        }
        std::printf("usbpanel-run: panel %s at %s; kill -USR1 %d unplugs it\n",
                    win32::UsbIdText({spec.vendor, spec.product}).c_str(), panel->Node().c_str(),
                    int(::getpid()));
    }
    devicesim::Device& device = folder ? *simulated : panel->Device();
    device.SetReplyDelay(unsigned(delay));
    std::fflush(stdout);

    // Copied after the bench was made, so that UMOCKDEV_DIR is in it. The two M63 variables are
    // left out first: inherited values would stand beside the ones added below, or lead to another
    // root.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "M63_USB_IDS=", 12) != 0 && std::strncmp(*e, "M63_USB_ROOT=", 13) != 0)
            env.emplace_back(*e);
    env.push_back(std::string(win32::UsbIdsVariable) + "=" + ids);
    if (folder)
        env.push_back(std::string(win32::UsbRootVariable) + "=" + root);
    // These pointers lead into the strings of env, so env must not change from here until the
    // spawn.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    // A spawned program inherits the signal mask. Without the empty one it would start with SIGINT
    // and SIGTERM blocked.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, program[0], nullptr, &attr, program, envp.data());
    posix_spawnattr_destroy(&attr);
    int status = 0;
    if (failed != 0) {
        std::fprintf(stderr, "usbpanel-run: %s: %s\n", program[0], std::strerror(failed));
        // Written as a wait status, exit code in the second byte, so that the last line can decode
        // it like a real one; 127 is the shell's code for a command it cannot run.
        status = 127 << 8;
    }
    while (failed == 0) {
        int signal = 0;
        sigwait(&signals, &signal);
        if (signal == SIGCHLD) {
            // SIGCHLD also comes when the program is merely stopped. WNOHANG then returns 0 and
            // the loop goes on waiting.
            if (::waitpid(child, &status, WNOHANG) == child)
                break;
        } else if (signal == SIGUSR1) {
            // Null with --folder and after the first unplug, where the signal has no effect.
            if (panel != nullptr) {
                bench->Unplug(panel);
                panel = nullptr;
                std::printf("usbpanel-run: panel unplugged\n");
                std::fflush(stdout);
            }
        } else {
            ::kill(child, signal);
        }
    }

    int blocks = 0;
    uint32_t end = 0;
    for (const std::vector<uint8_t>& r : device.Requests()) {
        uint32_t blockEnd = 0;
        if (Block(r, blockEnd)) {
            ++blocks;
            // Blocks may come in any order or overlap, so the highest end counts, not the last
            // one.
            end = std::max(end, blockEnd);
        }
    }
    std::printf("usbpanel-run: %zu requests, %d data blocks up to 0x%X, %d ends (designer), "
                "%d ends (script tool), %d code tests\n",
                device.RequestCount(), blocks, end, device.EndCount(), device.ScriptEndCount(),
                device.TestCount());
    if (!dump.empty()) {
        const std::vector<uint8_t> bytes = device.Memory(0, memory > 0 ? memory : end);
        std::ofstream out(dump, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "usbpanel-run: cannot write %s\n", dump.c_str());
            status = 1 << 8;
        } else {
            std::printf("usbpanel-run: %zu bytes of memory in %s\n", bytes.size(), dump.c_str());
        }
    }
    std::fflush(stdout);
    // The devices go before the folder they work in is removed.
    simulated.reset();
    bench.reset();
    if (!root.empty())
        std::filesystem::remove_all(root);
    // As a shell reports it: a program ended by SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
