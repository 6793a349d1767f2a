// devicesim: a simulated panel on the USB link, for trying a download or IR learning
// without the hardware. Runs until interrupted.
#include "DeviceSim.h"
#include "SetupApi.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <string>

namespace {

void Usage() {
    std::printf("usage: devicesim [--root FOLDER] [--name NAME]\n"
                "  --root  device root (default: $%s, else $XDG_RUNTIME_DIR/m63-usb)\n"
                "  --name  device folder name (default: the first free of device0..device9)\n",
                win32::UsbRootVariable);
}

std::string Describe(const std::vector<uint8_t>& r) {
    char text[96];
    uint8_t command = r.size() > 1 ? r[1] : 0xFF;
    size_t n = r.size() - 1;
    if ((command == 0x90 || command == 0x78) && n < 6)
        return "data block too short, not answered";
    switch (command) {
    case 0x00:
        return n == 2 ? "hello" : "query";
    case 0x90:
        std::snprintf(text, sizeof text, "data block at 0x%07X, %zu bytes",
                      (r[2] & 0x0Fu) << 24 | r[3] << 16 | r[4] << 8 | r[5], n - 6);
        return text;
    case 0x10:
        return "end of download";
    case 0x78:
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

} // namespace

int main(int argc, char** argv) {
    std::string root;
    std::string name;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
            name = argv[++i];
        } else {
            Usage();
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    if (root.empty())
        root = win32::UsbDeviceRoot();

    // Signals are taken by sigwait below, not by the device's thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<devicesim::Device> device;
    for (int i = 0; i < 10 && !device; ++i) {
        std::string tryName = name.empty() ? "device" + std::to_string(i) : name;
        auto d = std::make_unique<devicesim::Device>(tryName, root);
        if (d->Start())
            device = std::move(d);
        else if (!name.empty() || i == 9) {
            std::fprintf(stderr, "devicesim: %s\n", d->Error().c_str());
            return 1;
        }
    }
    if (!win32::IsPrivateFolder(root))
        std::fprintf(stderr,
                     "devicesim: warning: %s is not the user's own folder (or others may "
                     "write to it); the programs will not look for devices there\n",
                     root.c_str());
    device->SetRequestLog([](const std::vector<uint8_t>& r) {
        std::printf("%s\n", Describe(r).c_str());
        std::fflush(stdout);
    });
    std::printf("Device folder: %s\n", device->Folder().c_str());
    if (root != win32::UsbDeviceRoot())
        std::printf("Start the programs with %s=%s\n", win32::UsbRootVariable, root.c_str());
    std::printf("Press Ctrl+C to stop.\n");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&signals, &signal);
    device.reset();
    return 0;
}
