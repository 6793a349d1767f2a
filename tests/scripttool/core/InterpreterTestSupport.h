// Running compiled scripts in the interpreter for the tests.
#pragma once

#include "ScriptTestSupport.h"
#include "sbrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Outcome of one Run. The stepping loop ends on a non-zero state or at the step limit, so a state
// of 0 here means that the limit was used up and steps equals it.
struct RunResult {
    int state = 0;
    int line = 0;
    int error_line = 0;
    std::string error_text;
    std::vector<std::string> log;
    int steps = 0;
};

// What the interpreter holds after a call: its context, the open control-stack
// entries, the variables, the memory, the simulated file and the log so far.
struct InterpreterSnapshot {
    int state, line, error_line;
    uint32_t ip;
    int depth, eval_depth;
    std::string error_text, stack, log;
    std::vector<int32_t> variables;
    std::vector<uint8_t> memory, file;

    // Compares every field, including the raw stack bytes, the variables, the whole memory and the
    // file. Describe prints none of these four, so two unequal snapshots can still have the same
    // description.
    bool operator==(const InterpreterSnapshot&) const = default;

    std::string Describe() const {
        std::ostringstream s;
        s << "state " << state << " line " << line << " ip " << ip << " depth " << depth << " eval "
          << eval_depth << " error " << error_line << ":" << error_text << " log [" << log << "]";
        return s.str();
    }
};

inline InterpreterSnapshot TakeSnapshot(const std::vector<std::string>& log) {
    InterpreterSnapshot s;
    s.state = script_context.state;
    s.line = script_context.line;
    s.error_line = script_error_line;
    s.ip = script_context.ip;
    s.depth = script_context.stack_depth;
    s.eval_depth = script_context.eval_depth;
    s.error_text = script_error_text;
    // The entries are copied as raw bytes, so padding inside an entry would count in a comparison
    // too. The clamp bounds the copy to 0..256 entries: a depth of -1 copies nothing, while
    // s.depth itself keeps the -1.
    s.stack.assign(reinterpret_cast<const char*>(script_context.stack_storage),
                   sizeof(ScriptStackEntry) * size_t(std::clamp(s.depth, 0, 256)));
    for (const std::string& l : log)
        s.log += l + "\n";
    s.variables.assign(script_variables, script_variables + ScriptVariableCount);
    s.memory.assign(script_memory, script_memory + ScriptMemorySize);
    // Takes just the used part of the buffer, so bytes left behind the current length do not make
    // two snapshots differ.
    s.file.assign(script_file_buffer, script_file_buffer + script_file_length);
    return s;
}

// Collects the log lines; pins the clock to 2024-02-29 13:45:07.
class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        script_set_log_sink([this](const char* line) { log_.emplace_back(line); });
        script_set_clock([] { return ScriptClockTime{2024, 2, 29, 13, 45, 7}; });
        std::memset(script_memory, 0, sizeof script_memory);
        std::memset(script_file_buffer, 0, sizeof script_file_buffer);
        script_file_length = 0;
        script_set_step_budget(1000000);
        script_request_stop(false);
    }
    void TearDown() override {
        script_set_log_sink(nullptr);
        script_set_clock(nullptr);
        script_set_step_budget(1000000);
    }

    // Compiles the script (which must compile) into bc_image and loads it.
    void Load(const std::string& source,
              const std::vector<std::string>& variables = DefaultVariables()) {
        Compiled c = CompileScript(source, variables);
        ASSERT_EQ(c.error, 0) << c.text << " (line " << c.line << ")";
        // Emptied before the reset, so log_ starts with whatever the reset and the later steps
        // write.
        log_.clear();
        script_reset(0, 0);
    }

    // Steps with run = 1 until the state is no longer 0.
    RunResult Run(const std::string& source,
                  const std::vector<std::string>& variables = DefaultVariables(),
                  int limit = 100000) {
        Load(source, variables);
        RunResult r;
        while (script_get_error() == 0 && r.steps < limit) {
            script_step(1);
            ++r.steps;
        }
        r.state = script_get_error();
        r.line = script_current_line();
        r.error_line = script_error_line;
        r.error_text = script_error_text;
        r.log = log_;
        return r;
    }

    // Loads raw code behind a header of its own into bc_image.
    void LoadCode(const Bytes& code, uint32_t variables = 22) {
        // Value-initialised, so each field not set below is 0.
        ScriptImageHeader h{};
        h.magic = 'J';
        h.version = 1;
        h.unit_size = 0x10000;
        h.kind = 3;
        // The header takes 64 bytes and the code follows at once: 12 bytes of code give a total
        // size of 76. The end of main is the full code length, so no DATA constants lie behind it.
        h.total_size = uint32_t(64 + code.size());
        h.code_length = uint32_t(code.size());
        // The default of 22 is the 16 system variables plus the six of DefaultVariables.
        h.variable_count = variables;
        h.end_of_main = uint32_t(code.size());
        std::memset(h.filler, 0xFF, sizeof h.filler);
        std::memcpy(bc_image, &h, 64);
        std::memcpy(bc_image + 64, code.data(), code.size());
        log_.clear();
        script_reset(0, 0);
    }

    std::vector<std::string> log_;
};
