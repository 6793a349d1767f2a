// m63-devicesim: a simulated panel on the USB link, for trying a download or IR learning
// without the hardware. Runs until interrupted.
#include "DeviceSim.h"
#include "SetupApi.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

// Prints to standard output for both --help and a rejected option; the exit code that tells the
// two apart is chosen in main.
void Usage() {
    std::printf(
        "usage: m63-devicesim [--root FOLDER] [--name NAME] [faults]\n"
        "  --root  device root (default: $%s, else $XDG_RUNTIME_DIR/m63-usb,\n"
        "          else /tmp/m63-usb-<uid>)\n"
        "  --name  device folder name (default: the first free of device0..device9)\n"
        "faults (may be repeated; times in milliseconds):\n"
        "  --delay MS             wait before every reply\n"
        "  --delay-blocks MS      wait before every data block's reply (0x90 and 0x78)\n"
        "  --delay-command CMD:MS wait before every reply to the command (hex, e.g. 60:2500)\n"
        "  --delay-reply N:MS     wait before the reply to the N-th request (from 0)\n"
        "  --refuse-block ADDR    refuse the data block at the address (hex), every time\n"
        "  --refuse-frame N       refuse the N-th request (from 0) once\n"
        "  --repeat-reply N:MS    send the reply to the N-th request again MS after it\n"
        "  --unasked-before N:CMD send 55 02 CMD 00 (hex: 08 or 78, a data block's\n"
        "                         acknowledgement) unasked just before the reply to the\n"
        "                         N-th request\n"
        "  --fates N:SEED         give every reply a fate drawn with SEED, one in N a fault\n"
        "                         (spoiled, lost, cut short, lengthened, late within or\n"
        "                         beyond a 1000 ms window, doubled, behind an unasked\n"
        "                         acknowledgement, among junk, in pieces, a refused block,\n"
        "                         the folder gone for a moment, the device dead)\n"
        "  --scale F              multiply every wait by F\n"
        "  --pipelined            answer each request its wait after it came, going on\n"
        "                         with the next ones meanwhile (replies may pass each other)\n",
        win32::UsbRootVariable);
}

// Turns one request into the line the log prints. r[1] selects the text, and n counts the bytes
// from r[1] on, so a three-byte request with command 0x00 has n = 2 and reads as "hello".
std::string Describe(const std::vector<uint8_t>& r) {
    char text[96];
    uint8_t command = r.size() > 1 ? r[1] : 0xFF;
    size_t n = r.size() - 1;
    // The block cases below read up to r[5] and subtract 6 from n. Without this check a short
    // block would be read past its end and its unsigned length would wrap to a huge number.
    if ((command == 0x90 || command == 0x78) && n < 6)
        return "data block too short, not answered";
    switch (command) {
    case 0x00:
        return n == 2 ? "hello" : "query";
    case 0x90:
        // Only the low four bits of r[2] belong to the address: r[2] to r[5] of 31 02 03 04 give
        // 0x1020304. A request of 135 bytes has n = 134 and is reported as 128 data bytes.
        std::snprintf(text, sizeof text, "data block at 0x%07X, %zu bytes",
                      (r[2] & 0x0Fu) << 24 | r[3] << 16 | r[4] << 8 | r[5], n - 6);
        return text;
    case 0x10:
        return "end of download";
    case 0x78:
        // The address here has three bytes, r[3] to r[5]; r[2] is left out of it.
        std::snprintf(text, sizeof text, "data block at 0x%06X, %zu bytes",
                      r[3] << 16 | r[4] << 8 | r[5], n - 6);
        return text;
    case 0x7A:
        return "end of download (script tool)";
    case 0x40:
        return "start IR learning";
    case 0x60:
        return "poll the learner";
    case 0x50:
        return "read the learned code";
    case 0x48:
        return "test the learned code";
    default:
        std::snprintf(text, sizeof text, "unknown command 0x%02X, not answered", command);
        return text;
    }
}

// A whole unsigned number in the base (a hex one may start with 0x).
bool Number(const char* text, int base, unsigned long& value) {
    // strtoul would turn "-1" into a huge value without an error, and for an empty text it would
    // stop at the terminator, which the last test would take for success.
    if (*text == '\0' || *text == '-')
        return false;
    char* end = nullptr;
    // strtoul sets errno on overflow but never clears it, so a value left by an earlier call would
    // make a good number fail.
    errno = 0;
    value = std::strtoul(text, &end, base);
    // The whole text must be used up: "60ms" stops at the m and is refused. value has been written
    // even when the result is false.
    return errno == 0 && *end == '\0';
}

// "A:B", A in the base, B in bBase.
bool Pair(const char* text, int base, unsigned long& a, unsigned long& b, int bBase = 10) {
    // The split is at the first colon, so "60:2500" in base 16 gives a = 0x60 and b = 2500, while
    // a second colon ends up in B and makes Number fail.
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr)
        return false;
    return Number(std::string(text, colon).c_str(), base, a) && Number(colon + 1, bBase, b);
}

bool Fraction(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    // end equals text when nothing could be read. Zero and negative factors are refused too.
    return end != text && *end == '\0' && value > 0;
}

} // namespace

// Works in stages: the options become a list of closures, a device is started, the closures are
// applied to it, and then the main thread only waits for a signal.
int main(int argc, char** argv) {
    std::string root;
    std::string name;
    // The device exists only after all options are read, since --root and --name decide how it is
    // made. Each fault is therefore kept as a closure with its numbers captured by value.
    std::vector<std::function<void(devicesim::Device&)>> faults;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long a = 0;
        unsigned long b = 0;
        double f = 0;
        // An option that needs a value but comes last has none; ok is then false, every branch
        // below fails and the usage is shown.
        bool ok = value != nullptr;
        if (std::strcmp(option, "--pipelined") == 0) {
            faults.push_back([](devicesim::Device& d) { d.SetPipelined(true); });
            // This option takes no value, so it must skip the extra step at the end of the loop,
            // which would swallow the next option.
            continue;
        }
        if (ok && std::strcmp(option, "--root") == 0) {
            root = value;
        } else if (ok && std::strcmp(option, "--name") == 0) {
            name = value;
        } else if (ok && std::strcmp(option, "--delay") == 0 && Number(value, 10, a)) {
            faults.push_back([a](devicesim::Device& d) { d.SetReplyDelay(unsigned(a)); });
        } else if (ok && std::strcmp(option, "--delay-blocks") == 0 && Number(value, 10, a)) {
            faults.push_back([a](devicesim::Device& d) {
                d.SetCommandDelay(0x90, unsigned(a));
                d.SetCommandDelay(0x78, unsigned(a));
            });
        } else if (ok && std::strcmp(option, "--delay-command") == 0 && Pair(value, 16, a, b) &&
                   a <= 0xFF) {
            // The limit of 0xFF in the condition keeps the cast to one byte from turning 0x160
            // into 0x60.
            faults.push_back(
                [a, b](devicesim::Device& d) { d.SetCommandDelay(uint8_t(a), unsigned(b)); });
        } else if (ok && std::strcmp(option, "--delay-reply") == 0 && Pair(value, 10, a, b)) {
            faults.push_back([a, b](devicesim::Device& d) { d.DelayReply(a, unsigned(b)); });
        } else if (ok && std::strcmp(option, "--refuse-block") == 0 && Number(value, 16, a)) {
            faults.push_back([a](devicesim::Device& d) { d.RefuseBlockAt(uint32_t(a)); });
        } else if (ok && std::strcmp(option, "--refuse-frame") == 0 && Number(value, 10, a)) {
            faults.push_back([a](devicesim::Device& d) { d.RefuseFrame(a); });
        } else if (ok && std::strcmp(option, "--repeat-reply") == 0 && Pair(value, 10, a, b)) {
            faults.push_back([a, b](devicesim::Device& d) { d.RepeatReply(a, unsigned(b)); });
        } else if (ok && std::strcmp(option, "--unasked-before") == 0 &&
                   Pair(value, 10, a, b, 16) && b <= 0xFF) {
            // The request number is decimal but the command is hex: "5:78" puts the bytes 78 00
            // before the reply to request 5.
            faults.push_back([a, b](devicesim::Device& d) {
                d.UnaskedBeforeReply(a, {uint8_t(b), 0x00});
            });
        } else if (ok && std::strcmp(option, "--fates") == 0 && Pair(value, 10, a, b) && a > 0) {
            // The order turns round here: "20:7" means one fault in 20 with seed 7, and
            // SetRandomFates takes the seed first. The 1000 is the window in milliseconds that the
            // usage text names.
            faults.push_back(
                [a, b](devicesim::Device& d) { d.SetRandomFates(unsigned(b), unsigned(a), 1000); });
        } else if (ok && std::strcmp(option, "--scale") == 0 && Fraction(value, f)) {
            faults.push_back([f](devicesim::Device& d) { d.SetTimeScale(f); });
        } else {
            Usage();
            return std::strcmp(option, "--help") == 0 ? 0 : 2;
        }
        // Steps over the value just used, on top of the loop's own step.
        ++i;
    }
    if (root.empty())
        root = win32::UsbDeviceRoot();

    // Signals are taken by sigwait below, not by the device's thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // A thread inherits the signal mask of the one that creates it, so this has to come before
    // Start; sigwait also needs the signals blocked beforehand.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<devicesim::Device> device;
    // Without --name, any failed start moves on to the next of device0 to device9, and only the
    // tenth failure is reported. A given name is tried once. Past this loop device is never null.
    for (int i = 0; i < 10 && !device; ++i) {
        std::string tryName = name.empty() ? "device" + std::to_string(i) : name;
        auto d = std::make_unique<devicesim::Device>(tryName, root);
        if (d->Start())
            device = std::move(d);
        else if (!name.empty() || i == 9) {
            std::fprintf(stderr, "m63-devicesim: %s\n", d->Error().c_str());
            return 1;
        }
    }
    // Only a warning: the device keeps running in that folder.
    if (!win32::IsPrivateFolder(root))
        std::fprintf(stderr,
                     "m63-devicesim: warning: %s is not the user's own folder (or others may "
                     "write to it); the programs will not look for devices there\n",
                     root.c_str());
    // Applied in command-line order, and only to the device that did start; those that failed were
    // dropped without them.
    for (const auto& fault : faults)
        fault(*device);
    device->SetRequestLog([](const std::vector<uint8_t>& r) {
        std::printf("%s\n", Describe(r).c_str());
        // Output to a pipe or file is buffered in blocks, so without the flush requests would show
        // up late.
        std::fflush(stdout);
    });
    std::printf("Device folder: %s\n", device->Folder().c_str());
    // Needed only when --root chose a folder other than the default lookup gives.
    if (root != win32::UsbDeviceRoot())
        std::printf("Start the programs with %s=%s\n", win32::UsbRootVariable, root.c_str());
    std::printf("Press Ctrl+C to stop.\n");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&signals, &signal);
    // Since the signal was taken by sigwait and did not kill the process, the device's destructor
    // gets to run here.
    device.reset();
    return 0;
}
