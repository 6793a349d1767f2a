// KQBitmap (file name) and SaveToStream for a 12-megapixel photograph and two small
// files that declare large pictures (a 25-byte GIF of 1537 x 11008 and a JPEG of
// 32525 x 254 that ends after its scan header). Counters: the peak memory above the
// resident size before the load, in MB and as a multiple of the decoded picture
// (4 bytes a pixel).
#include "BenchFolder.h"
#include "Hooks.h"
#include "KQBitmap.h"

#include "Classes.h"

#include "ProgramFonts.h"

#include <QApplication>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path g_folder;

// Resident and peak resident size of the process in bytes.
long long StatusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long long value = 0;
    while (status >> key) {
        if (key == name) {
            status >> value;
            return value * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Makes the peak resident size start again from the resident size.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void WriteBytes(const fs::path& file, const std::vector<unsigned char>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A photograph's statistics: smooth shading with fine noise, so that the JPEG is of
// a photograph's size (a few MB) and decodes at a photograph's cost.
std::string Photograph() {
    const fs::path file = g_folder / "photo-12mp.jpg";
    if (fs::exists(file))
        return file.string();
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::mt19937 noise(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = static_cast<int>(noise() % 24);
            row[x] = qRgb((x / 16 + n) & 0xFF, (y / 12 + n) & 0xFF, ((x + y) / 28 + 2 * n) & 0xFF);
        }
    }
    QImageWriter writer(QString::fromStdString(file.string()), "jpeg");
    writer.setQuality(90);
    if (!writer.write(image)) {
        std::fprintf(stderr, "no JPEG writer\n");
        std::exit(1);
    }
    return file.string();
}

// GIF89a, a logical screen of 1537 x 11008 without colour table, one image of that
// size whose data ends at once: 25 bytes.
std::string SmallGif() {
    const fs::path file = g_folder / "screen-1537x11008.gif";
    WriteBytes(file, {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x06, 0x00, 0x2B, 0x00, 0x00, 0x00,
                      0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, 0x00, 0x2B, 0x00, 0x02, 0x00});
    return file.string();
}

// A grey baseline JPEG of 32525 x 254: its quantisation table, frame and scan headers
// and nothing of the scan.
std::string SmallJpeg() {
    const fs::path file = g_folder / "wide-32525x254.jpg";
    std::vector<unsigned char> b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    b.insert(b.end(), 64, 1);
    for (unsigned char c :
         {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0xFE, 0x7F, 0x0D, 0x01, 0x01, 0x11, 0x00,
          0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0xFF, 0xD9})
        b.push_back(c);
    WriteBytes(file, b);
    return file.string();
}

void LoadAndSave(benchmark::State& state, const std::string& file) {
    long long peak = 0;
    double decoded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        const long long before = StatusField("VmRSS:");
        state.ResumeTiming();
        {
            KQBitmap picture{AnsiString(file)};
            TMemoryStream stream;
            picture.SaveToStream(&stream);
            decoded = 4.0 * picture.Width() * picture.Height();
            if (picture.Width() == 0 || stream.Size() != 12 + static_cast<int64_t>(decoded)) {
                state.SkipWithError("not loaded");
                break;
            }
        }
        state.PauseTiming();
        peak = std::max(peak, StatusField("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.counters["decoded_MB"] = decoded / (1 << 20);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["peak_x_decoded"] = decoded > 0 ? static_cast<double>(peak) / decoded : 0;
}

void BM_Photograph12MP(benchmark::State& state) {
    LoadAndSave(state, Photograph());
}
void BM_Gif1537x11008(benchmark::State& state) {
    LoadAndSave(state, SmallGif());
}
void BM_Jpeg32525x254(benchmark::State& state) {
    LoadAndSave(state, SmallJpeg());
}

BENCHMARK(BM_Photograph12MP)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Gif1537x11008)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Jpeg32525x254)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    BenchFolder folder;
    if (folder.Path().empty())
        return 1;
    g_folder = folder.Path();
    int status = 0;
    {
        auto app = vcl::NewApplication(argc, argv);
        vcl::SetMessageBoxHook([](const AnsiString& text, const AnsiString&, int) {
            std::fprintf(stderr, "message: %s\n", text.c_str());
            return 1;
        });
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return status;
}
