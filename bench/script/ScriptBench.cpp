// The interpreter on a counting loop of one million passes: nanoseconds per pass.
#include "bcompile.h"
#include "sbrun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int Passes = 1000000;

bool Compile(const char* source) {
    bc_init();
    bc_declare_variable("X");
    bc_declare_variable("I");
    bc_pass1(nullptr, source, 1);
    bc_pass2();
    bool ok = bc_get_error() == 0;
    if (ok)
        bc_create_image();
    else
        std::fprintf(stderr, "%s\n", script_error_text);
    bc_close();
    return ok;
}

// run = 1 returns at every line marker, as the debugger's Run calls it;
// run = 0 on a one-line loop runs it in one call.
void RunLoop(benchmark::State& state, const char* source, int run) {
    if (!Compile(source)) {
        state.SkipWithError("compile failed");
        return;
    }
    double total_ns = 0;
    for (auto _ : state) {
        script_reset(0, 0);
        script_context.work_limit = 0;
        auto start = std::chrono::steady_clock::now();
        while (script_context.state == 0)
            script_run(run, &script_context);
        auto end = std::chrono::steady_clock::now();
        total_ns += std::chrono::duration<double, std::nano>(end - start).count();
        if (script_variables[16] != Passes) {
            state.SkipWithError("wrong count");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Passes);
    state.counters["ns_per_pass"] = total_ns / (double(state.iterations()) * Passes);
}

void BM_ForLoopLines(benchmark::State& state) {
    RunLoop(state, "FOR I = 1 TO 1000000\nX = X + 1\nNEXT", 1);
}

void BM_ForLoopOneLine(benchmark::State& state) {
    RunLoop(state, "FOR I = 1 TO 1000000 DO X = X + 1", 0);
}

BENCHMARK(BM_ForLoopLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForLoopOneLine)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
