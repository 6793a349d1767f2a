// The byte-code interpreter: one global context loaded from bc_image.
#pragma once

#include "sberr.h"

#include <cstdint>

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
    int32_t line;  // line of the last line marker passed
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
};
