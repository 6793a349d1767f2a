// The body of the download image of a project of 250 pages, each holding 60
// objects of every kind a page takes, in each screen form: seconds per page; and
// of a project whose one key has a caption of 1,200 to 38,400 characters.
#include "BenchFolder.h"
#include "BenchPages.h"
#include "Classes.h"
#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "Hooks.h"
#include "KQBitmap.h"
#include "IconObjects.h"
#include "MacroObjects.h"
#include "MainForm.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectImage.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Startup.h"

#include "ProgramFonts.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

int g_messages = 0;

constexpr int Pages = 250;
constexpr int ObjectsPerPage = 60;

using benchpages::Add;
using benchpages::CloseProject;

ProjectObjectBaseClassV0100* BuildProject(uint16_t model) {
    return benchpages::BuildProject(model, Pages, ObjectsPerPage);
}

void CompileProject(benchmark::State& state) {
    ProjectObjectBaseClassV0100* project = BuildProject(static_cast<uint16_t>(state.range(0)));
    TMemoryStream body;
    for (auto _ : state) {
        try {
            BuildProjectImageBody(project, &body);
        } catch (...) {
            state.SkipWithError("compile refused");
            break;
        }
        benchmark::DoNotOptimize(body.Memory());
    }
    // IMAGE_BENCH_DUMP=<folder> keeps each body, to compare builds byte for byte.
    if (const char* folder = std::getenv("IMAGE_BENCH_DUMP"))
        body.SaveToFile(AnsiString(folder) + "/model-" +
                        IntToStr(static_cast<int>(state.range(0))) + ".body");
    state.counters["s_per_page"] = benchmark::Counter(
        Pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["messages"] = g_messages;
    g_messages = 0;
    CloseProject();
}

// One key whose caption has state.range(0) characters, a third of them double-byte,
// in the 65536-colour form: the compile is to take time in proportion to it.
void CompileLongCaption(benchmark::State& state) {
    const int model = 15;
    ScreenWidth = ScreenSizeTable[model].Width;
    ScreenHeight = ScreenSizeTable[model].Height;
    ProjectType = ProjectObjectBaseClassV0100::GetProjectType(model);
    MainForm->CreateProject();
    ProjectObjectBaseClassV0100* project = MainForm->Project;
    project->ModelNumber = model;
    auto* page = Add<FormObjectBaseClassV0100>(project);
    AllProjectObjectBaseClassV0100* key = Add<KeystokeObjectBaseClassV0100>(page);
    std::string caption;
    for (int64_t i = 0; i < state.range(0); ++i)
        caption += i % 3 == 1 ? std::string("\xB0\xB4") : std::string(1, char('a' + i % 26));
    key->Content = AnsiString(caption);
    TMemoryStream body;
    for (auto _ : state) {
        try {
            BuildProjectImageBody(project, &body);
        } catch (...) {
            state.SkipWithError("compile refused");
            break;
        }
        benchmark::DoNotOptimize(body.Memory());
    }
    state.SetComplexityN(state.range(0));
    CloseProject();
}

} // namespace

BENCHMARK(CompileLongCaption)
    ->RangeMultiplier(2)
    ->Range(1200, 38400)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Screen models 13 (monochrome), 14 (4096 colours), 15 (65536 colours).
BENCHMARK(CompileProject)->Arg(13)->Arg(14)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(1);

// Runs offscreen with a private configuration folder, removed afterwards.
int main(int argc, char** argv) {
    BenchFolder folder;
    {
        auto app = vcl::NewApplication(argc, argv);
        // A message box would wait for a person: it is answered and counted instead.
        vcl::SetMessageBoxHook([](const AnsiString& text, const AnsiString&, int) {
            ++g_messages;
            if (g_messages <= 3)
                std::fprintf(stderr, "message: %s\n", text.c_str());
            return 1;
        });
        CreateStartupForms();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}
