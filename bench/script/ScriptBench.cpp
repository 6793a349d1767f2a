// The interpreter on counting loops: nanoseconds per pass, and the same loops
// in Lua 5.4 with local variables. The ratio counter is our time over Lua's.
#include "bcompile.h"
#include "sbrun.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr int Passes = 1000000;

bool Compile(const char* source) {
    bc_init();
    bc_declare_variable("X");
    bc_declare_variable("I");
    bc_declare_variable("A");
    bc_declare_variable("B");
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

enum : int { VarX = 16, VarI, VarA, VarB };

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
        if (script_variables[VarX] != Passes) {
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

// The same loop in both languages: ten million passes; the results must agree.
struct LoopPair {
    const char* ours;
    const char* lua; // returns the value to compare with variable ours_result
    int ours_result;
};

constexpr int LoopPasses = 10000000;

const LoopPair EmptyFor = {"FOR I = 1 TO 10000000\nNEXT\n",
                           "for i = 1, 10000000 do end\n"
                           "return 10000001",
                           VarI};

const LoopPair ArithmeticFor = {"FOR I = 1 TO 10000000\nA = A + I * 3 MOD 7\nNEXT\n",
                                "local a = 0\n"
                                "for i = 1, 10000000 do\n"
                                "  a = a + i * 3 % 7\n"
                                "end\n"
                                "return a",
                                VarA};

const LoopPair WhileIfElse = {"WHILE I < 10000000\n"
                              "I = I + 1\n"
                              "IF I MOD 3 == 0\n"
                              "A = A + 1\n"
                              "ELSE\n"
                              "B = B + 1\n"
                              "ENDIF\n"
                              "WEND\n",
                              "local i, a, b = 0, 0, 0\n"
                              "while i < 10000000 do\n"
                              "  i = i + 1\n"
                              "  if i % 3 == 0 then\n"
                              "    a = a + 1\n"
                              "  else\n"
                              "    b = b + 1\n"
                              "  end\n"
                              "end\n"
                              "return a * 100000000 + b",
                              -1};

const LoopPair LabelIfGoto = {"L: I = I + 1\n"
                              "IF I MOD 3 == 0\n"
                              "A = A + 1\n"
                              "ELSE\n"
                              "B = B + 1\n"
                              "ENDIF\n"
                              "IF I < 10000000 THEN GOTO L\n",
                              "local i, a, b = 0, 0, 0\n"
                              "::top::\n"
                              "i = i + 1\n"
                              "if i % 3 == 0 then\n"
                              "  a = a + 1\n"
                              "else\n"
                              "  b = b + 1\n"
                              "end\n"
                              "if i < 10000000 then goto top end\n"
                              "return a * 100000000 + b",
                              -1};

// CPU time of this thread: on a shared machine the wall clock also counts the
// time other programs hold the core.
double ThreadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The loop's result in our variables, as the Lua chunk returns it.
lua_Integer OursResult(const LoopPair& pair) {
    return pair.ours_result >= 0
               ? lua_Integer(script_variables[pair.ours_result])
               : lua_Integer(script_variables[VarA]) * 100000000 + script_variables[VarB];
}

// Each iteration runs our engine as the debugger's Run drives it without
// breakpoints (script_run_to_break with no work limit), then the Lua chunk,
// then our engine one line per call (script_run(1) until the state is no
// longer 0: the calls the Run loop stands for), counted apart.
void CompareWithLua(benchmark::State& state, const LoopPair& pair) {
    if (!Compile(pair.ours)) {
        state.SkipWithError("compile failed");
        return;
    }
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, pair.lua) != LUA_OK) {
        state.SkipWithError("Lua chunk does not load");
        lua_close(L);
        return;
    }
    double ours = 0, lua = 0, lines = 0;
    for (auto _ : state) {
        script_reset(0, 0);
        script_context.work_limit = 0;
        double t0 = ThreadNanoseconds();
        script_run_to_break(&script_context, nullptr, 0);
        double t1 = ThreadNanoseconds();
        lua_pushvalue(L, -1);
        int status = lua_pcall(L, 0, 1, 0);
        double t2 = ThreadNanoseconds();
        if (status != LUA_OK || script_get_error() != -1) {
            state.SkipWithError("run failed");
            break;
        }
        lua_Integer expected = lua_tointeger(L, -1);
        lua_pop(L, 1);
        if (OursResult(pair) != expected) {
            state.SkipWithError("results differ");
            break;
        }
        script_reset(0, 0);
        script_context.work_limit = 0;
        double t3 = ThreadNanoseconds();
        while (script_context.state == 0)
            script_run(1, &script_context);
        double t4 = ThreadNanoseconds();
        if (script_get_error() != -1 || OursResult(pair) != expected) {
            state.SkipWithError("line by line run differs");
            break;
        }
        ours += t1 - t0;
        lua += t2 - t1;
        lines += t4 - t3;
    }
    lua_close(L);
    double n = double(state.iterations()) * LoopPasses;
    state.counters["ours_ns"] = ours / n;
    state.counters["lua_ns"] = lua / n;
    state.counters["ratio"] = lua > 0 ? ours / lua : 0;
    state.counters["lines_ns"] = lines / n;
    state.counters["lines_ratio"] = lua > 0 ? lines / lua : 0;
}

// (a) FOR with an empty body.
void BM_LuaEmptyFor(benchmark::State& state) {
    CompareWithLua(state, EmptyFor);
}
// (b) FOR with A = A + I * 3 MOD 7.
void BM_LuaArithmeticFor(benchmark::State& state) {
    CompareWithLua(state, ArithmeticFor);
}
// (c) WHILE with an IF/ELSE/ENDIF on I MOD 3 == 0.
void BM_LuaWhileIfElse(benchmark::State& state) {
    CompareWithLua(state, WhileIfElse);
}

// (d) A loop of a label, an IF/ELSE/ENDIF and an 'IF ... THEN GOTO'.
void BM_LuaLabelIfGoto(benchmark::State& state) {
    CompareWithLua(state, LabelIfGoto);
}

// Compiling a script of 5000 lines (bc_init to bc_create_image).
void BM_Compile5000Lines(benchmark::State& state) {
    std::string source;
    for (int i = 0; i < 500; ++i) {
        source += "FOR I = 1 TO 10\n";
        source += "A = A + I * 3\n";
        source += "' the sum so far\n";
        source += "IF A > B THEN B = A\n";
        source += "\n";
        source += "X = MEMREADBYTE(I)\n";
        source += "' the next byte\n";
        source += "' and its copy\n";
        source += "B = X\n";
        source += "NEXT\n";
    }
    for (auto _ : state) {
        if (!Compile(source.c_str())) {
            state.SkipWithError("compile failed");
            break;
        }
    }
}
BENCHMARK(BM_Compile5000Lines)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LuaEmptyFor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaArithmeticFor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaWhileIfElse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLabelIfGoto)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
