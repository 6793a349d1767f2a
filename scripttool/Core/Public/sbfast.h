// The decoded form of a loaded image: statements and expressions read once
// from the byte code into a form the run loop executes without a check per
// byte. It is a cache of the image, built as the run loop reaches each
// offset; a statement it cannot prove to behave as the checked path does is
// left to the checked path, and a decoded statement that meets an error
// hands the same statement, untouched, to the checked path.
//
// The decoded form describes the byte code only: each entry is a function of
// the bytes at its offset (and caches keyed by what they read), with no run
// state and no code address of any run loop. The run state lives in the
// context alone; every loop (Step's, Run's, the checked one) reads it on entry
// and writes it back before it returns, so any of them may go on from
// wherever another stopped.
#pragma once

#include "bcompile.h"
#include "sbrun.h"

#include <cstdint>
#include <vector>

// One operation of a decoded expression: an accumulator machine with the
// right operand a constant (K), a variable (V) or the value stacked last (S).
struct ScriptMicroOp {
    uint32_t kind;
    union {
        int32_t k;
        int32_t* var;
    };
};

struct ScriptFastOp {
    uint8_t kind; // the run loop's handler
    uint8_t reserved;
    uint16_t work; // main-loop passes this operation stands for
    uint32_t next; // offset behind the statement
    uint16_t a, b; // the statement's two fields
    uint16_t line; // line marker
    uint8_t next_is_line;
    uint8_t drop;                       // GOTO; IF and ELSE: the ELSE or ENDIF taken too
    int32_t* var;                       // assignment
    uint32_t expr;                      // index into the expression pool; 0 = none
    const struct ScriptDecodedExpr* ex; // the expression of that index
    uint32_t exit; // REPEAT: exit offset; IF: into the ELSE block; WEND: behind the WHILE
    // NEXT: the limit and step offsets last met, and their expressions.
    uint32_t limit_at, limit_expr, step_at, step_expr;
    bool limit_constant;
    int32_t limit_value;
    // IF whose THEN branch is a GOTO: its target and drop count, and the
    // passes of the IF, the codes between and the GOTO (0: none). WEND that
    // takes its WHILE: the WHILE's body, and 2.
    uint32_t jump;
    uint8_t jump_drop;
    uint16_t jump_work;
};

// A decoded expression: where its operations start, and the offset of the
// code that ends it in the byte code.
struct ScriptDecodedExpr {
    enum Shape : uint8_t {
        Micro,                // run the operations from start
        Constant,             // k1
        Variable,             // *var
        VariableConstant,     // *var op1 k1
        VariableTwoConstants, // (*var op1 k1) op2 k2
    };
    uint32_t start;
    uint32_t end;
    Shape shape;
    uint8_t form; // the run loop's case: the operator of VariableConstant, or one of its own
    uint8_t op1, op2;
    int32_t k1, k2;
    int32_t* var;
};

struct ScriptDecoded {
    const ScriptRunContext* context = nullptr;
    const uint8_t* code = nullptr;
    uint32_t code_size = 0;
    uint32_t generation = 0;
    // Per code offset: the statement (null: not decoded yet; checked: left to
    // the checked path), and the expression (0 not decoded yet, 1 left to the
    // checked path, else its index + 2 in exprs).
    std::vector<ScriptFastOp*> op_at;
    std::vector<uint32_t> expr_at;
    std::vector<ScriptFastOp> ops;
    ScriptFastOp checked{};
    std::vector<ScriptDecodedExpr> exprs; // index - 2
    std::vector<ScriptMicroOp> micro;
};

extern ScriptDecoded script_decoded;

// Drops the decoded form and starts one for the image just loaded into c.
void script_decode_reset(ScriptRunContext* c);

// True when the decoded form belongs to what c has loaded.
inline bool script_decoded_ready(const ScriptRunContext* c) {
    const ScriptDecoded& d = script_decoded;
    return d.context == c && d.code == c->code && d.code_size == c->code_size &&
           d.generation == bc_image_generation && c->eval_depth == 0;
}

// One pass of the checked main loop: one code and, when the statement asks for
// it, the end check. False when script_run returns; heed_stop false runs on
// through a stop request.
bool script_checked_iteration(int run, ScriptRunContext* c, uint32_t& work, bool heed_stop = true);

// Tests: with decoding off every code goes through the checked path.
void script_set_decoding(bool on);
