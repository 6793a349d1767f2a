// The time from a panel's unplugging to the failure of a read waiting on its IN pipe,
// and to a download's "设备已断开", over an emulated USB bus.
#include "BenchFolder.h"
#include "DeviceFrame.h"
#include "DownloadSession.h"
#include "FileApi.h"
#include "Gbk.h"
#include "Hooks.h"
#include "LinkWindows.h"
#include "MainThread.h"
#include "SetupApi.h"
#include "UsbBus.h"
#include "UsbDevice.h"
#include "UsbPanel.h"

#include "Classes.h"
#include "ProgramFonts.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

usbpanel::Bench* g_bench = nullptr;
uint8_t g_address = 1;

// A panel at a fresh address: an unplugged one stays known to the bench.
usbpanel::Panel* Plug() {
    usbpanel::PanelSpec spec;
    g_address = static_cast<uint8_t>(g_address % 120 + 2);
    spec.address = g_address;
    spec.port = g_address;
    return g_bench->Plug(spec);
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Report(benchmark::State& state, const std::vector<double>& ms) {
    if (ms.empty())
        return;
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["min_ms"] = *std::min_element(ms.begin(), ms.end());
}

// A read waiting on the IN pipe (5 s time-out) when the panel goes.
void BM_UnplugFailsAWaitingRead(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        usbpanel::Panel* panel = Plug();
        if (panel == nullptr) {
            state.SkipWithError(g_bench->Error().c_str());
            return;
        }
        HANDLE in = CreateFileA((panel->Node() + "\\PIPE01").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
        if (in == INVALID_HANDLE_VALUE) {
            state.SkipWithError("the IN pipe did not open");
            return;
        }
        SetPipeTimeout(in, 5000);
        std::atomic<bool> reading{false};
        Clock::time_point failed;
        BOOL result = TRUE;
        std::thread reader([&] {
            uint8_t b[64];
            DWORD n = 0;
            reading = true;
            result = ReadFile(in, b, sizeof b, &n, nullptr);
            failed = Clock::now();
        });
        while (!reading)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the read waits
        const Clock::time_point start = Clock::now();
        g_bench->Unplug(panel);
        reader.join();
        CloseHandle(in);
        if (result) {
            state.SkipWithError("the read did not fail");
            return;
        }
        ms.push_back(Ms(failed - start));
        state.SetIterationTime(ms.back() / 1000);
    }
    Report(state, ms);
}
BENCHMARK(BM_UnplugFailsAWaitingRead)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A download of 64 blocks to a panel that replies after state.range(0) ms, unplugged
// after its third request: the time until its status says "设备已断开", the link's
// message box ("Communication Error !!!") answered at once; box_ms is the time until
// that box was asked for.
void BM_UnplugFailsTheDownload(benchmark::State& state) {
    const AnsiString gone = LinkFaultText(LinkFault::Gone);
    std::vector<uint8_t> image(DownloadHeaderSize + 64 * DownloadBlockSize);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7);
    std::vector<double> ms;
    std::vector<double> box;
    Clock::time_point boxed{};
    vcl::SetMessageBoxHook([&](const AnsiString&, const AnsiString&, int) {
        if (boxed == Clock::time_point{})
            boxed = Clock::now();
        return IDOK;
    });
    for (auto _ : state) {
        usbpanel::Panel* panel = Plug();
        if (panel == nullptr) {
            state.SkipWithError(g_bench->Error().c_str());
            return;
        }
        boxed = {};
        panel->Device().SetReplyDelay(static_cast<unsigned>(state.range(0)));
        OpenDevicePipes(PipeOpenPolicy::Designer, vcl::FromNativePath(panel->Node()));
        if (!DevicePipesOpen()) {
            state.SkipWithError("the pipes did not open");
            return;
        }
        Clock::time_point said{};
        bool failLine = false;
        std::atomic<bool> running{true};
        std::thread download([&] {
            TMemoryStream stream;
            stream.WriteBuffer(image.data(), static_cast<int>(image.size()));
            stream.SetPosition(DownloadHeaderSize);
            DownloadCallbacks callbacks;
            callbacks.Status = [&](const AnsiString& line) {
                if (line == gone && said == Clock::time_point{})
                    said = Clock::now();
                failLine = failLine || line == AnsiString(DownloadFailText);
            };
            RunDownload(stream, static_cast<uint32_t>(image.size()), false, callbacks);
            running = false;
        });
        panel->Device().WaitForRequests(3, 5000);
        const Clock::time_point start = Clock::now();
        // The download thread may ask this one for the message box meanwhile.
        std::thread unplug([panel] { g_bench->Unplug(panel); });
        while (running)
            vcl::CheckSynchronize(1);
        unplug.join();
        download.join();
        CloseDevicePipes();
        if (said == Clock::time_point{} || !failLine) {
            state.SkipWithError("the download did not fail as gone");
            return;
        }
        ms.push_back(Ms(said - start));
        box.push_back(Ms(boxed - start));
        state.SetIterationTime(ms.back() / 1000);
    }
    vcl::SetMessageBoxHook(nullptr);
    Report(state, ms);
    if (!box.empty())
        state.counters["box_max_ms"] = *std::max_element(box.begin(), box.end());
}
BENCHMARK(BM_UnplugFailsTheDownload)
    ->Arg(0)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Runs this program again under umockdev's preload library (the sanitizer's runtime
// first in a sanitizer build) unless it is there already.
void UnderUmockdev(char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr)
        return;
    if (std::getenv("M63_BENCH_USB_RERUN") != nullptr || access(M63_USB_PRELOAD_LIBRARY, R_OK) != 0)
        return; // Usable() says so below
    std::string value = M63_USB_PRELOAD;
    if (preload != nullptr && *preload != '\0')
        value += std::string(":") + preload;
    setenv("LD_PRELOAD", value.c_str(), 1);
    setenv("M63_BENCH_USB_RERUN", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("bench_usb: exec");
}

} // namespace

int main(int argc, char** argv) {
    UnderUmockdev(argv);
    BenchFolder folder;
    if (folder.Path().empty())
        return 1;
    // No simulated folder panel of the user's, and the emulated panel on the id list.
    setenv(win32::UsbRootVariable, folder.Path().c_str(), 1);
    setenv(win32::UsbIdsVariable, "1A2B:3C4D", 1);
    // Made before libusb is first used.
    usbpanel::Bench bench;
    if (!bench.Usable()) {
        std::printf("bench_usb: umockdev's preload library is not there: skipped\n");
        return 0;
    }
    g_bench = &bench;
    auto app = vcl::NewApplication(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bench = nullptr;
    return 0;
}
