// Project files read with and without the main window, projects of 2,000 and 15,000
// objects opened and saved (also as the first thing a fresh process does), objects
// added to projects of growing size, the pause a recovery copy of the 15,000-object
// project gives the window (also as a process's first copy), and an 8192 x 8192 JPEG
// loaded into the designer's picture class.
#include "BenchFolder.h"
#include "DesignerRecovery.h"
#include "FileHead.h"
#include "Hooks.h"
#include "KQBitmap.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "ProjectFile.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Classes.h"
#include "Recovery.h"
#include "SysUtils.h"

#include "ProgramFonts.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Object = AllProjectObjectBaseClassV0100;

fs::path g_folder;

void NewProject() {
    delete MainForm->Project;
    MainForm->Project = nullptr;
    ScreenWidth = ScreenSizeTable[15].Width;
    ScreenHeight = ScreenSizeTable[15].Height;
    ProjectType = ProjectObjectBaseClassV0100::GetProjectType(15);
    MainForm->CreateProject();
    MainForm->Project->ModelNumber = 15;
}

Object* Add(Object* container, uint16_t type) {
    Object* o = ProjectObjectBaseClassV0100::CreateObjectByType(type);
    if (!container->AddItem(o)) {
        std::fprintf(stderr, "type %d refused\n", type);
        std::exit(1);
    }
    return o;
}

// One device holding `pages` pages. The containment limits allow 91 pages a device;
// a file is read without them, so the pages past the first are linked in directly.
std::string WideProject(int pages) {
    const fs::path file = g_folder / ("wide-" + std::to_string(pages) + ".MFP");
    if (fs::exists(file))
        return file.string();
    NewProject();
    Object* device = Add(MainForm->Project, otDevice);
    Object* last = Add(device, otForm);
    for (int i = 1; i < pages; ++i) {
        Object* page = ProjectObjectBaseClassV0100::CreateObjectByType(otForm);
        page->CopyFrom(last);
        page->Handle = last->Handle + 1;
        page->ActiveHandle = page->Handle;
        page->ItemName = page->NamePrefix + IntToStr(i + 1); // as the designer names pages
        page->RootItem = MainForm->Project;
        device->InsertItemAfter(page, last);
        last = page;
    }
    if (!SaveProjectFile(MainForm->Project, AnsiString(file.string()))) {
        std::fprintf(stderr, "cannot save %s\n", file.string().c_str());
        std::exit(1);
    }
    NewProject();
    return file.string();
}

// A saved project of `pages` pages of `perPage` panel objects each, in devices of at
// most 90 pages (made once per process).
std::string ProjectOfPages(const char* name, int pages, int perPage) {
    const fs::path file = g_folder / name;
    if (fs::exists(file))
        return file.string();
    NewProject();
    const uint16_t kinds[] = {otLabel, otKeystoke, otTime, otTiming, otData, otVolumeBar};
    Object* device = nullptr;
    for (int p = 0; p < pages; ++p) {
        if (p % 90 == 0)
            device = Add(MainForm->Project, otDevice);
        Object* page = Add(device, otForm);
        for (int i = 0; i < perPage; ++i)
            Add(page, kinds[i % 6]);
    }
    if (!SaveProjectFile(MainForm->Project, AnsiString(file.string()))) {
        std::fprintf(stderr, "cannot save %s\n", file.string().c_str());
        std::exit(1);
    }
    NewProject();
    return file.string();
}

// A device with 31 pages of 64 panel objects: 2,016 objects with the containers.
std::string SmallProject() {
    return ProjectOfPages("objects-2000.MFP", 31, 64);
}

// 250 pages of 60 panel objects, in devices of at most 90 pages: 15,253 objects.
std::string LargeProject() {
    return ProjectOfPages("objects-15000.MFP", 250, 60);
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The child of BM_FirstOpenAndSave: opens and saves once in a process that has done
// nothing else, and prints the CPU seconds of that.
int OpenAndSaveOnce(const std::string& file, const std::string& copy) {
    const double start = CpuSeconds();
    MainForm->OpenProjectFile(AnsiString(file));
    if (MainForm->Project == nullptr || !SaveProjectFile(MainForm->Project, AnsiString(copy)))
        return 1;
    std::printf("%.9f\n", CpuSeconds() - start);
    return 0;
}

// The child of BM_FirstRecoveryCopyPause: opens the project, marks it changed and makes
// the process's first recovery copy; prints that copy's pause in wall and thread-CPU
// milliseconds.
int FirstRecoveryCopy(const std::string& file, const fs::path& state) {
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    MainForm->OpenProjectFile(AnsiString(file));
    if (MainForm->Project == nullptr)
        return 1;
    StartDesignerRecovery();
    vcl::Recovery& recovery = vcl::Recovery::Instance();
    MainForm->Project->Modified = 1;
    const double cpu = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    recovery.CopyNow();
    const auto paused = std::chrono::steady_clock::now() - start;
    const double pausedCpu = ThreadCpuSeconds() - cpu;
    recovery.WaitForWrites();
    std::error_code ec;
    const fs::path copy =
        fs::path(recovery.Folder()) / ("m63-" + std::to_string(::getpid()) + "-project.MFP");
    if (fs::file_size(copy, ec) == 0 || ec)
        return 1;
    std::printf("%.6f %.6f\n", std::chrono::duration<double, std::milli>(paused).count(),
                1000 * pausedCpu);
    recovery.Reset();
    return 0;
}

void CloseProject() {
    if (MainForm->Project != nullptr) {
        MainForm->Project->Modified = 0;
        MainForm->MMCloseProjectClick(nullptr);
    }
}

// The head test and the record loader into a project of no window.
void BM_ReadWithoutWindow(benchmark::State& state) {
    const std::string file = WideProject(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TMemoryStream stream;
        stream.LoadFromFile(AnsiString(file));
        auto* project = new ProjectObjectBaseClassV0100();
        ProjectFileLinks links;
        const bool ok = project->ReadForBinaryFile(&stream) == FileHeadSize &&
                        ReadProjectRecords(project, &stream, links);
        if (!ok)
            state.SkipWithError("not read");
        ProjectObjectBaseClassV0100::DeleteObjectByType(project);
    }
}

// The main window's open command: the same reading, then the tree views.
void BM_OpenThroughMainWindow(benchmark::State& state) {
    const std::string file = WideProject(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MainForm->OpenProjectFile(AnsiString(file));
        if (MainForm->Project == nullptr)
            state.SkipWithError("not opened");
        state.PauseTiming();
        CloseProject();
        state.ResumeTiming();
    }
}

void BM_OpenAndSave2000Objects(benchmark::State& state) {
    const std::string file = SmallProject();
    const std::string copy = (g_folder / "saved.MFP").string();
    for (auto _ : state) {
        MainForm->OpenProjectFile(AnsiString(file));
        if (MainForm->Project == nullptr || !SaveProjectFile(MainForm->Project, AnsiString(copy)))
            state.SkipWithError("not opened and saved");
        state.PauseTiming();
        CloseProject();
        state.ResumeTiming();
    }
}

// Open and save in a fresh designer process (its start-up not counted): CPU time.
void BM_FirstOpenAndSave(benchmark::State& state) {
    const std::string file = state.range(0) == 2000 ? SmallProject() : LargeProject();
    const std::string copy = (g_folder / "first-saved.MFP").string();
    const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() +
                                "' --open-save '" + file + "' '" + copy + "'";
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        double seconds = -1;
        if (child == nullptr || std::fscanf(child, "%lf", &seconds) != 1 || pclose(child) != 0 ||
            seconds < 0) {
            state.SkipWithError("child failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// Adding one page of 60 objects to a project that already holds n objects on pages of
// 64: the time per added object.
void BM_AddObjects(benchmark::State& state) {
    const int held = static_cast<int>(state.range(0));
    const uint16_t kinds[] = {otLabel, otKeystoke, otTime, otTiming, otData, otVolumeBar};
    std::chrono::steady_clock::duration added{};
    for (auto _ : state) {
        state.PauseTiming();
        NewProject();
        Object* device = nullptr;
        Object* page = nullptr;
        for (int i = 0; i < held; ++i) {
            if (i % (90 * 64) == 0)
                device = Add(MainForm->Project, otDevice);
            if (i % 64 == 0)
                page = Add(device, otForm);
            Add(page, kinds[i % 6]);
        }
        if (device == nullptr)
            device = Add(MainForm->Project, otDevice);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        page = Add(device, otForm);
        for (int i = 0; i < 60; ++i)
            Add(page, kinds[i % 6]);
        added += std::chrono::steady_clock::now() - start;
    }
    state.counters["us_per_add"] =
        std::chrono::duration<double, std::micro>(added).count() / (61.0 * state.iterations());
    NewProject();
}

// Recovery copies of the 250 x 60 project, one after another in one process: the time
// the window stops answering (the project written to memory and handed to the writer
// thread; run under taskset for one core), the longest of them and the longest after the
// first, and, as a counter, the whole write of copy and record. The first copy of a
// process is BM_FirstRecoveryCopyPause.
void BM_RecoveryCopyPause(benchmark::State& state) {
    const std::string file = LargeProject();
    setenv("XDG_STATE_HOME", (g_folder / "state").c_str(), 1);
    MainForm->OpenProjectFile(AnsiString(file));
    if (MainForm->Project == nullptr) {
        state.SkipWithError("not opened");
        return;
    }
    StartDesignerRecovery();
    vcl::Recovery& recovery = vcl::Recovery::Instance();
    std::chrono::steady_clock::duration longest{}, later{}, written{};
    double longestCpu = 0, laterCpu = 0;
    bool first = true;
    for (auto _ : state) {
        MainForm->Project->Modified = 1;
        const double cpu = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        recovery.CopyNow();
        const auto paused = std::chrono::steady_clock::now() - start;
        const double pausedCpu = ThreadCpuSeconds() - cpu;
        state.PauseTiming();
        recovery.WaitForWrites();
        written += std::chrono::steady_clock::now() - start;
        longest = std::max(longest, paused);
        longestCpu = std::max(longestCpu, pausedCpu);
        if (!first) {
            later = std::max(later, paused);
            laterCpu = std::max(laterCpu, pausedCpu);
        }
        first = false;
        // The next round writes again.
        recovery.Closed("project");
        recovery.WaitForWrites();
        state.ResumeTiming();
    }
    const auto ms = [](std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    state.counters["longest_pause_ms"] = ms(longest);
    // The same on the GUI thread's own clock: what a busy machine's other work adds is out.
    state.counters["longest_pause_cpu_ms"] = 1000 * longestCpu;
    state.counters["steady_longest_pause_ms"] = ms(later);
    state.counters["steady_longest_pause_cpu_ms"] = 1000 * laterCpu;
    state.counters["write_ms"] = ms(written) / state.iterations();
    recovery.Reset();
    unsetenv("XDG_STATE_HOME");
    CloseProject();
}

// The first recovery copy of a process, the 250 x 60 project opened and changed: the
// pause it gives the window, each measured in a fresh process (its start-up and the
// open not counted). Memory the process has not used before is slow to fill the first
// time; that cost lands here.
void BM_FirstRecoveryCopyPause(benchmark::State& state) {
    const std::string file = LargeProject();
    const std::string command =
        "'" + fs::read_symlink("/proc/self/exe").string() + "' --first-copy '" + file + "'";
    double longest = 0, longestCpu = 0, total = 0, totalCpu = 0;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        double ms = -1, cpuMs = -1;
        if (child == nullptr || std::fscanf(child, "%lf %lf", &ms, &cpuMs) != 2 ||
            pclose(child) != 0 || ms < 0) {
            state.SkipWithError("child failed");
            return;
        }
        state.SetIterationTime(ms / 1000);
        longest = std::max(longest, ms);
        longestCpu = std::max(longestCpu, cpuMs);
        total += ms;
        totalCpu += cpuMs;
    }
    state.counters["first_pause_ms"] = longest;
    state.counters["first_pause_cpu_ms"] = longestCpu;
    state.counters["mean_first_pause_ms"] = total / static_cast<double>(state.iterations());
    state.counters["mean_first_pause_cpu_ms"] = totalCpu / static_cast<double>(state.iterations());
}

void BM_LoadJpeg8192(benchmark::State& state) {
    const fs::path file = g_folder / "big.jpg";
    if (!fs::exists(file)) {
        QImage image(8192, 8192, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
        }
        QImageWriter writer(QString::fromStdString(file.string()), "jpeg");
        if (!writer.write(image)) {
            state.SkipWithError("no JPEG writer");
            return;
        }
    }
    for (auto _ : state) {
        KQBitmap picture{AnsiString(file.string())};
        if (picture.Width() != 8192)
            state.SkipWithError("not loaded");
    }
}

BENCHMARK(BM_ReadWithoutWindow)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenThroughMainWindow)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenAndSave2000Objects)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstOpenAndSave)
    ->Arg(2000)
    ->Arg(15000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_AddObjects)
    ->Arg(60)
    ->Arg(6000)
    ->Arg(15000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RecoveryCopyPause)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstRecoveryCopyPause)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_LoadJpeg8192)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    BenchFolder folder;
    if (folder.Path().empty())
        return 1;
    g_folder = folder.Path();
    auto app = vcl::NewApplication(argc, argv);
    vcl::SetMessageBoxHook([](const AnsiString& text, const AnsiString&, int) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return 1;
    });
    MainForm = new TMainForm(nullptr);
    if (argc == 4 && std::string(argv[1]) == "--open-save") {
        const int status = OpenAndSaveOnce(argv[2], argv[3]);
        std::fflush(stdout);
        folder.Remove();
        std::_Exit(status);
    }
    if (argc == 3 && std::string(argv[1]) == "--first-copy") {
        const int status = FirstRecoveryCopy(argv[2], folder.Path() / "state");
        std::fflush(stdout);
        folder.Remove();
        std::_Exit(status);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete MainForm;
    MainForm = nullptr;
    return 0;
}
