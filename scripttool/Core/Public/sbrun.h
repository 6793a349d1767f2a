// The byte-code interpreter: one global context loaded from bc_image.
#pragma once

#include "sberr.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#pragma pack(push, 1)
// One control-stack entry; kind is the code of the statement that pushed it.
struct ScriptStackEntry {
    uint8_t kind;
    uint8_t reserved;
    uint16_t exit;  // FOR, WHILE, REPEAT: where EXIT continues
    int32_t value;  // IF: branch taken; FOR: variable index; CALL: return offset
    uint16_t limit; // FOR: offset of the limit expression
    uint16_t step;  // FOR: offset of the step expression, 0xFFFF for none
    uint16_t body;  // FOR: offset of the loop body
    uint8_t reserved2;
    uint8_t marker; // FOR: 0x4C
};
#pragma pack(pop)
static_assert(sizeof(ScriptStackEntry) == 16);

constexpr int ScriptControlStackSize = 256;
constexpr int ScriptEvalStackSize = 64;

struct ScriptRunContext {
    int32_t line; // line of the last line marker passed
    // IP just behind the last line marker a run call passed as a statement:
    // where a call that returns at a line marker leaves IP.
    uint32_t line_ip;
    int32_t state; // 0 may go on, 1 error, -1 END reached, -32 no image
    uint32_t code_size;
    uint32_t ip;
    const uint8_t* code;
    uint32_t end_of_main;
    ScriptStackEntry* stack;
    int stack_capacity;
    int stack_depth;
    int variable_count;
    int label_count;
    const uint8_t* image;
    ScriptStackEntry stack_storage[ScriptControlStackSize];
    int32_t* eval_stack;
    uint16_t eval_capacity;
    uint16_t eval_depth;
    int32_t eval_storage[ScriptEvalStackSize];
    char message[ScriptMessageSize]; // the run-time reporter's buffer
    // Set from any thread to make script_run return at the next statement.
    std::atomic<bool> stop_requested;
    // Codes one script_run call may run before it returns; 0 = no bound.
    uint32_t work_limit;
    // Set when a call returned at the work limit (read by script_run_to_break).
    bool work_limit_reached;
};

constexpr int ScriptVariableCount = 1024;
constexpr int ScriptMemorySize = 4096;
constexpr int ScriptFileSize = 128;

extern ScriptRunContext script_context;
extern int32_t script_variables[ScriptVariableCount];
extern uint8_t script_memory[ScriptMemorySize];
// The simulated file; it lives as long as the program.
extern uint8_t script_file_buffer[ScriptFileSize];
extern uint8_t script_file_length;

// Loads bc_image into script_context; keep = 1 keeps script_variables.
void script_reset(int ignored, int keep);
// Loads an image of size bytes; header fields are bounded by what is there.
void script_load_image(const uint8_t* image, size_t size, ScriptRunContext* context, int keep);
// Runs up to the next line marker (run = 1: every marker; run = 0: the last
// of a run of markers), an error, END, a stop request or the work limit.
void script_run(int run, ScriptRunContext* context);
// Runs as the debugger's Run loop of script_run(1, c) calls does: it goes on
// while the state is 0, and ends after the call at whose return the line is
// one of the count breakpoint lines, a stop is requested or the work limit
// (bounding each of those calls) was reached. Line markers between are passed
// without a return. Gives the number of script_run(1, c) calls it stands for.
uint32_t script_run_to_break(ScriptRunContext* context, const int32_t* breakpoints, int count);
// script_run on script_context; with run = 0 bounded by the step budget.
void script_step(int run);
// The debugger's Run: script_run_to_break on script_context without a work
// limit, while the state is 0; the number of script_step(1) calls it stands for.
uint32_t script_step_to_break(const int32_t* breakpoints, int count);
int script_current_line();
int script_get_error();
// Asks a running script_run to return (true), or withdraws the request. A
// call that sees it in the middle of a line runs on to the line's end (a loop
// within the line to its next pass at most), so that the line shown is the
// next to run.
void script_request_stop(bool stop);
// Codes one script_step(0) may run before it returns with a log note.
void script_set_step_budget(uint32_t codes);
uint32_t script_step_budget();

// Evaluates the expression at the context's IP.
void script_eval(int32_t* result, ScriptRunContext* context);

// Statement handlers; IP is just behind the statement's code.
void script_assign(ScriptRunContext* context);
void script_print(ScriptRunContext* context);
void script_guitext(ScriptRunContext* context);

// The simulated device built-ins.
int32_t script_builtin_noarg(ScriptRunContext* context, int id);
int32_t script_builtin_onearg(ScriptRunContext* context, int id, int32_t a);
int32_t script_builtin_multiarg(ScriptRunContext* context, int id);

// Output of PRINT, GUITEXT and the built-ins: one line of GBK text each.
using ScriptLogSink = std::function<void(const char* line)>;
void script_set_log_sink(ScriptLogSink sink);
void script_log(const std::string& line);

struct ScriptClockTime {
    int year; // four digits
    int month;
    int day;
    int hour;
    int minute;
    int second;
};
// The clock of RTCGETTIME and RTCGETDATE; an empty function restores the PC clock.
using ScriptClock = std::function<ScriptClockTime()>;
void script_set_clock(ScriptClock clock);
ScriptClockTime script_clock_now();
