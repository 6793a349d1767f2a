// A download of 16 blocks over the simulated device, with reply windows of 100 ms (the
// link's 1000 ms scaled by a tenth, the device's delays alike): the time of the whole
// transfer, and in reply windows. Each case runs with a device that answers in order
// and with one that sends every reply its delay after its request (pipelined), so that
// a late reply is passed by later ones.
#include "BenchFolder.h"
#include "Classes.h"
#include "DeviceFrame.h"
#include "DeviceSim.h"
#include "DownloadSession.h"
#include "Gbk.h"
#include "Hooks.h"
#include "LinkWindows.h"
#include "ProgramFonts.h"
#include "SetupApi.h"
#include "UsbDevice.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double Scale = 0.1;
constexpr double WindowMs = DownloadTimeout * Scale;
constexpr int Blocks = 16;

std::string g_root;
int g_device = 0;

enum Fault : int64_t {
    Clean,       // every reply at once
    Slow,        // every block reply after half a window
    LateReply,   // block 5's first reply 1.5 windows late
    LostReply,   // block 5's first reply lost
    PassingLate, // block 0's first reply 1.2 windows late, every block reply after half a window
};

const char* const FaultNames[] = {"clean", "slow", "late", "lost", "first-late-then-slow"};

// The device calls a copy of its request log each time.
bool g_lost = false;

void Arrange(devicesim::Device& device, Fault fault) {
    // Request 0 is the hello, block n is request n + 1.
    switch (fault) {
    case Clean:
        break;
    case Slow:
        device.SetCommandDelay(0x90, DownloadTimeout / 2);
        break;
    case LateReply:
        device.DelayReply(1 + 5, DownloadTimeout * 3 / 2);
        break;
    case LostReply:
        g_lost = false;
        device.SetRequestLog([&device](const std::vector<uint8_t>& r) {
            if (!g_lost && r.size() > 4 && r[1] == 0x90 && r[4] == 0x50) {
                g_lost = true;
                device.QueueFault(devicesim::Fault::Drop);
            }
        });
        break;
    case PassingLate:
        device.SetCommandDelay(0x90, DownloadTimeout / 2);
        device.DelayReply(1, DownloadTimeout * 6 / 5);
        break;
    }
}

// state.range(0): the fault; state.range(1): 1 for a pipelined device.
void BM_Download(benchmark::State& state) {
    const auto fault = static_cast<Fault>(state.range(0));
    const bool pipelined = state.range(1) != 0;
    state.SetLabel(std::string(FaultNames[fault]) + (pipelined ? ", pipelined" : ", in order"));
    const uint32_t fileSize = Blocks * DownloadBlockSize - 32 + DownloadHeaderSize;
    std::vector<uint8_t> file(fileSize);
    for (uint32_t i = 0; i < fileSize; ++i)
        file[i] = static_cast<uint8_t>(i * 7 + 3);
    vcl::SetMessageBoxHook([](const AnsiString&, const AnsiString&, int) { return IDOK; });
    double total = 0;
    for (auto _ : state) {
        devicesim::Device device("bench" + std::to_string(g_device++), g_root);
        if (!device.Start()) {
            state.SkipWithError(device.Error().c_str());
            break;
        }
        device.SetTimeScale(Scale);
        device.SetPipelined(pipelined);
        OpenDevicePipes(PipeOpenPolicy::Designer);
        SetLinkTimeScale(1);
        if (!DevicePipesOpen() || !Transact(std::vector<uint8_t>{0x02, 0x00, 0x00}, 7, 1000)) {
            state.SkipWithError("the device did not answer its hello");
            break;
        }
        Arrange(device, fault);
        SetLinkTimeScale(Scale);
        TMemoryStream stream;
        stream.WriteBuffer(file.data(), static_cast<int>(file.size()));
        stream.SetPosition(DownloadHeaderSize);
        const Clock::time_point start = Clock::now();
        std::string why;
        DownloadCallbacks callbacks;
        callbacks.Status = [&why](const AnsiString& line) { why = why.empty() ? line.str() : why; };
        const DownloadOutcome outcome = RunDownload(stream, fileSize, false, callbacks);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        SetLinkTimeScale(1);
        CloseDevicePipes();
        device.SetRequestLog(nullptr);
        if (outcome != DownloadOutcome::Finished) {
            state.SkipWithError(("the download did not finish: " + vcl::GbkToUtf8(why)).c_str());
            break;
        }
        total += ms;
        state.SetIterationTime(ms / 1000);
    }
    vcl::SetMessageBoxHook(nullptr);
    if (state.iterations() > 0)
        state.counters["windows"] = total / static_cast<double>(state.iterations()) / WindowMs;
}
BENCHMARK(BM_Download)
    ->ArgsProduct({{Clean, Slow, LateReply, LostReply, PassingLate}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    BenchFolder folder;
    if (folder.Path().empty())
        return 1;
    g_root = folder.Path() / "usb";
    setenv(win32::UsbRootVariable, g_root.c_str(), 1);
    auto app = vcl::NewApplication(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
