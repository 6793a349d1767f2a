// Interpreter: loading an image, the main loop and the statements with the
// control stack.
#include "sbrun.h"

#include "bcompile.h"
#include "sbcode.h"
#include "sbfast.h"
#include "sbkeywords.h"

#include <cstring>

ScriptRunContext script_context;
int32_t script_variables[ScriptVariableCount];
uint8_t script_memory[ScriptMemorySize];

namespace {

// Codes a script_step call with run 0 may execute; other runs are given no limit.
uint32_t step_budget = 1000000;

// Reads a 32-bit field, low byte first. The caller must make sure that four bytes are there. The
// casts come before the shifts so that a high top byte does not shift into the sign of an int.
uint32_t header_field(const uint8_t* image, int offset) {
    return uint32_t(image[offset]) | uint32_t(image[offset + 1]) << 8 |
           uint32_t(image[offset + 2]) << 16 | uint32_t(image[offset + 3]) << 24;
}

// One slot always stays free: with a capacity of 8 the eighth push is refused. Callers that move
// IP to a call target do so only when this returns true.
bool push(ScriptRunContext* c, const ScriptStackEntry& e) {
    if (c->stack_depth + 1 >= c->stack_capacity) {
        script_error_stack_overflow(c);
        return false;
    }
    c->stack[c->stack_depth++] = e;
    return true;
}

// On an empty stack the entry gets kind 0xFF, which matches none of the block kinds, so a caller
// that ignores the result does not take it for a real block.
bool pop(ScriptRunContext* c, ScriptStackEntry& e) {
    if (c->stack_depth <= 0) {
        script_error_stack_underflow(c);
        e = ScriptStackEntry{};
        e.kind = 0xFF;
        return false;
    }
    e = c->stack[--c->stack_depth];
    return true;
}

// Pops entries until one of this kind has been popped.
bool pop_until(ScriptRunContext* c, uint8_t kind, ScriptStackEntry& e) {
    // Entries of other kinds on the way are discarded, which closes inner blocks left open: a
    // RETURN inside a FOR drops the FOR entry first. With no match the whole stack is emptied and
    // the underflow is reported.
    while (pop(c, e))
        if (e.kind == kind)
            return true;
    return false;
}

// The two u16 fields of a block statement: a = end of its own expression, b = partner.
void read_fields(ScriptRunContext* c, uint16_t& a, uint16_t& b) {
    a = script_word_at(c, c->ip);
    b = script_word_at(c, c->ip + 2);
    // IP now stands at the statement's own expression, behind the fields.
    c->ip += 4;
}

int32_t eval(ScriptRunContext* c) {
    // Starts at 0 so that the result is defined even if the evaluation stops early; callers test
    // the state before they use it.
    int32_t v = 0;
    script_eval(&v, c);
    return v;
}

// Evaluates the expression at pos, leaving IP where the expression ended.
int32_t eval_at(ScriptRunContext* c, uint32_t pos) {
    c->ip = pos;
    return eval(c);
}

// Pushes an entry for a false condition too, because ELIF, ELSE and ENDIF all look for it. Its
// value records whether a branch has been taken yet.
void do_if(ScriptRunContext* c) {
    uint16_t a, b;
    read_fields(c, a, b);
    int32_t v = eval(c);
    if (c->state != 0)
        return;
    ScriptStackEntry e{};
    e.kind = CODE_IF;
    e.value = v != 0;
    c->ip = v != 0 ? a : b;
    push(c, e);
}

void do_elif(ScriptRunContext* c) {
    uint16_t a, b;
    read_fields(c, a, b);
    ScriptStackEntry e;
    if (!pop_until(c, CODE_IF, e))
        return;
    // A branch was already taken, so the run came here from its end. The condition is not
    // evaluated, and the entry goes back with value 1, which makes later ELIF and ELSE parts skip
    // as well.
    if (e.value == 1) {
        push(c, e);
        c->ip = b;
        return;
    }
    int32_t v = eval(c);
    if (c->state != 0)
        return;
    e.value = v != 0;
    c->ip = v != 0 ? a : b;
    push(c, e);
}

void do_else(ScriptRunContext* c) {
    uint16_t a, b;
    read_fields(c, a, b);
    ScriptStackEntry e;
    if (!pop_until(c, CODE_IF, e))
        return;
    // The entry is only looked at; ENDIF is what removes it.
    push(c, e);
    c->ip = e.value ? b : a;
}

// Reads the variable, the start value, TO, the limit and an optional STEP in that order. The entry
// keeps the offsets of the limit and step expressions, not their values, so NEXT evaluates both
// anew on each pass.
void do_for(ScriptRunContext* c) {
    uint16_t a, b;
    read_fields(c, a, b);
    ScriptStackEntry e{};
    e.kind = CODE_FOR;
    // b is the NEXT, whose code and fields take 5 bytes, so EXIT lands behind it.
    e.exit = uint16_t(b + 5);
    e.body = a;
    e.marker = CODE_TO;
    if (script_code_at(c, c->ip) != CODE_VAR) {
        script_report_error(c, "%s", "NOT A VARIABLE");
        return;
    }
    uint16_t index = script_word_at(c, c->ip + 1);
    c->ip += 3;
    e.value = index & 0x3FF;
    int32_t start = eval(c);
    if (c->state != 0)
        return;
    // Stored before the limit is evaluated, so a limit that names the loop variable sees the start
    // value: FOR I = 2 TO I + 3 first compares with 5.
    script_variable(index) = start;
    if (script_code_at(c, c->ip) != CODE_TO) {
        script_error_syntax(c);
        return;
    }
    ++c->ip;
    e.limit = uint16_t(c->ip);
    int32_t limit = eval(c);
    int32_t step = 1;
    // Marks a loop without STEP; NEXT then adds 1 and evaluates nothing.
    e.step = 0xFFFF;
    if (c->state == 0 && script_code_at(c, c->ip) == CODE_STEP) {
        ++c->ip;
        e.step = uint16_t(c->ip);
        step = eval(c);
    }
    if (c->state != 0)
        return;
    int32_t var = script_variable(index);
    // A step of 0 counts as upward, as it does in NEXT.
    if (step >= 0)
        c->ip = var > limit ? b : a;
    else
        c->ip = var < limit ? b : a;
    // Pushed even when the body is skipped, since the run then goes to the NEXT, which needs the
    // entry. FOR I = 5 TO 1 jumps to b, NEXT makes I 6, finds 6 > 1 and leaves.
    push(c, e);
}

void do_next(ScriptRunContext* c) {
    uint16_t a, b;
    read_fields(c, a, b);
    ScriptStackEntry e;
    if (!pop_until(c, CODE_FOR, e))
        return;
    // Evaluating moves IP into the FOR statement; it is set again below, to the body or behind the
    // NEXT.
    int32_t limit = eval_at(c, e.limit);
    int32_t step = 1;
    if (c->state == 0 && e.step != 0xFFFF)
        step = eval_at(c, e.step);
    if (c->state != 0)
        return;
    int32_t& var = script_variable(uint16_t(e.value));
    // Added as unsigned so that an overflow wraps around instead of being undefined.
    var = int32_t(uint32_t(var) + uint32_t(step));
    bool again = step < 0 ? var >= limit : var <= limit;
    // The entry goes back only for another pass, so a finished loop leaves the stack as it was
    // before the FOR. With limit 3 and step 1, a variable of 3 becomes 4 and the loop ends with 4
    // in it.
    if (again) {
        push(c, e);
        c->ip = e.body;
    } else {
        c->ip = a;
    }
}

void do_while(ScriptRunContext* c) {
    uint16_t a, b;
    read_fields(c, a, b);
    int32_t v = eval(c);
    if (c->state != 0)
        return;
    if (v != 0) {
        c->ip = a;
        ScriptStackEntry e{};
        e.kind = CODE_WHILE;
        e.exit = uint16_t(b + 5);
        push(c, e);
    } else {
        // No entry was pushed, so the run must land behind the WEND, 5 bytes after b; running the
        // WEND would pop an entry of an outer block.
        c->ip = uint32_t(b) + 5;
    }
}

// Goes back to the WHILE, which tests its condition again and pushes a new entry. The old one is
// popped here, or the stack would grow by one on each pass. The top entry is taken whatever its
// kind, so inner blocks must be closed by then.
void do_wend(ScriptRunContext* c) {
    uint16_t a, b;
    read_fields(c, a, b);
    c->ip = b;
    ScriptStackEntry e;
    pop(c, e);
}

void do_until(ScriptRunContext* c) {
    uint16_t a, b;
    read_fields(c, a, b);
    ScriptStackEntry e;
    // Popped before the condition is known, so another pass depends on REPEAT pushing a new entry.
    // When the condition holds, IP stays behind the expression and the run goes on from there.
    if (!pop(c, e))
        return;
    int32_t v = eval(c);
    if (c->state == 0 && v == 0)
        c->ip = b;
}

// Unwinds the stack to the block to leave. Kind 0 accepts the innermost FOR, WHILE, REPEAT or
// CALL; the other kinds pick a loop type. EXIT LOOP in a FOR inside a WHILE drops the FOR entry
// and leaves the WHILE. IF entries are dropped on the way.
void do_exit(ScriptRunContext* c) {
    uint8_t kind = script_code_at(c, c->ip++);
    ScriptStackEntry e;
    while (pop(c, e)) {
        bool loop_for = e.kind == CODE_FOR && (kind == 0 || kind == CODE_EXIT_FOR);
        bool loop_other = (e.kind == CODE_WHILE || e.kind == CODE_REPEAT) &&
                          (kind == 0 || kind == CODE_EXIT_LOOP);
        bool call = e.kind == CODE_CALL && kind == 0;
        if (loop_for || loop_other) {
            c->ip = e.exit;
            return;
        }
        // With no loop open in the called routine, a plain EXIT acts as RETURN.
        if (call) {
            c->ip = uint32_t(e.value);
            return;
        }
    }
}

void do_call(ScriptRunContext* c) {
    uint16_t target = script_word_at(c, c->ip);
    c->ip += 2;
    ScriptStackEntry e{};
    e.kind = CODE_CALL;
    // The return offset is taken after IP has passed the target field, so RETURN goes on with the
    // code behind the CALL.
    e.value = int32_t(c->ip);
    if (push(c, e))
        c->ip = target;
}

void do_return(ScriptRunContext* c) {
    ScriptStackEntry e;
    if (pop_until(c, CODE_CALL, e))
        c->ip = uint32_t(e.value);
}

void do_on(ScriptRunContext* c) {
    uint16_t a, b;
    read_fields(c, a, b);
    uint8_t kind = script_code_at(c, c->ip);
    uint8_t count = script_code_at(c, c->ip + 1);
    uint32_t targets = c->ip + 2;
    // The expression lies behind the target table, so the table is skipped first and read once the
    // index is known.
    c->ip = targets + 2u * count;
    int32_t v = eval(c);
    if (c->state != 0)
        return;
    // The index counts from 0. As an unsigned value -1 becomes 65535, above any count a byte can
    // hold, so one comparison sends both negative and too large values to a, behind the statement.
    uint16_t index = uint16_t(v);
    if (index >= count) {
        c->ip = a;
        return;
    }
    uint16_t target = script_word_at(c, targets + 2u * index);
    if (kind == CODE_GOTO) {
        c->ip = target;
    } else if (kind == CODE_CALL) {
        ScriptStackEntry e{};
        e.kind = CODE_CALL;
        // The return offset is a and not IP, which stands at the end of the expression.
        e.value = a;
        if (push(c, e))
            c->ip = target;
    } else {
        script_report_error(c, "%s", "ON x: INTERNAL ERROR");
    }
}

} // namespace

void script_assign(ScriptRunContext* c) {
    if (script_code_at(c, c->ip) != CODE_VAR) {
        script_report_error(c, "%s", "NOT A VARIABLE");
        return;
    }
    uint16_t index = script_word_at(c, c->ip + 1);
    c->ip += 3;
    if (script_code_at(c, c->ip) == CODE_LPAREN) {
        script_error_not_array(c);
        return;
    }
    // The equals sign is optional in the byte code: its two bytes are skipped when they are there.
    if (script_code_at(c, c->ip) == CODE_CMP && script_code_at(c, c->ip + 1) == '=')
        c->ip += 2;
    // The variable is written only after the evaluation succeeded, so a failing expression leaves
    // the old value.
    int32_t v = eval(c);
    if (c->state == 0)
        script_variable(index) = v;
}

// Points the context at an image of header, label table (2 bytes each) and code, and resets the
// run state. The image is not copied, so it must outlive its use by the context. A nonzero keep
// preserves the variables' values.
void script_load_image(const uint8_t* image, size_t size, ScriptRunContext* c, int keep) {
    c->image = image;
    c->stack = c->stack_storage;
    c->stack_capacity = ScriptControlStackSize;
    c->stack_depth = 0;
    c->eval_stack = c->eval_storage;
    c->eval_capacity = ScriptEvalStackSize;
    c->eval_depth = 0;
    c->line = 0;
    c->ip = 0;
    c->line_ip = 0;
    c->stop_requested.store(false);
    if (image == nullptr || size < sizeof(ScriptImageHeader)) {
        // A nonzero state keeps the main loop from executing a code, and the code size of 0 leaves
        // nothing to read.
        c->state = -32;
        c->code = image;
        c->code_size = 0;
        c->end_of_main = 0;
        c->variable_count = 0;
        c->label_count = 0;
        script_decode_reset(c);
        return;
    }
    // The header is bounded by what the image holds.
    uint32_t variables = header_field(image, 20);
    if (variables == 0)
        variables = 1;
    if (variables > uint32_t(ScriptVariableCount))
        variables = ScriptVariableCount;
    uint32_t labels = header_field(image, 24);
    size_t room = size - sizeof(ScriptImageHeader);
    // Keeps start from passing size, so that size - start below cannot wrap around: with 101 bytes
    // behind the header at most 50 labels count, which take 100 bytes.
    if (labels > room / 2)
        labels = uint32_t(room / 2);
    size_t start = sizeof(ScriptImageHeader) + 2 * size_t(labels);
    uint32_t code_size = header_field(image, 16);
    if (code_size > size - start)
        code_size = uint32_t(size - start);
    if (code_size > CodeBufferLimit)
        code_size = CodeBufferLimit;

    c->variable_count = int(variables);
    c->label_count = int(labels);
    if (!keep)
        std::memset(script_variables, 0, variables * sizeof(int32_t));
    c->code = image + start;
    c->code_size = code_size;
    c->end_of_main = header_field(image, 28);
    c->state = 0;
    // Comes after code and code_size are set, since the decoded form is tied to both.
    script_decode_reset(c);
}

void script_reset(int, int keep) {
    // An image buffer that does not begin with J counts as empty and is loaded as a null image,
    // which leaves state -32.
    if (bc_image[0] != 'J') {
        script_load_image(nullptr, 0, &script_context, keep);
        return;
    }
    script_load_image(bc_image, sizeof bc_image, &script_context, keep);
}

namespace {

// The line of the last line marker before pos: the line of the statement at pos,
// however the run came there (a jump lands behind its target's marker). 0 for none.
int line_at(const ScriptRunContext* c, uint32_t pos) {
    int line = 0;
    // Walks from offset 0 code by code, because a byte equal to CODE_LINE may also lie inside a
    // constant or a field. The cost grows with pos, which matters little as this is called only
    // when a script ends.
    for (uint32_t p = 0; p < pos && p < c->code_size; p += code_length(c->code, c->code_size, p))
        if (c->code[p] == CODE_LINE && p + 2 < c->code_size)
            line = c->code[p + 1] | c->code[p + 2] << 8;
    return line;
}

bool checked_iteration(int run, ScriptRunContext* c, uint32_t& work, bool heed_stop);

} // namespace

// A statement that ended the script (END, an error) names its own line, and the
// line stays there.
bool script_checked_iteration(int run, ScriptRunContext* c, uint32_t& work, bool heed_stop) {
    if (c->state != 0)
        return checked_iteration(run, c, work, heed_stop);
    // Saved first, as the statement moves IP and may jump far away before it fails.
    const uint32_t start = c->ip;
    const bool go_on = checked_iteration(run, c, work, heed_stop);
    if (c->state != 0) {
        if (const int line = line_at(c, start); line != 0)
            c->line = line;
        // Sets the same text again so that the stored error carries the corrected line.
        script_set_error(c->line, script_error_text);
    }
    return go_on;
}

namespace {

// Executes one code. A case that returns true goes straight on to the next code. One that breaks
// with go_on set has chosen its own IP and skips the end check unless the state changed. The other
// cases fall through to the check that a terminator follows.
bool checked_iteration(int run, ScriptRunContext* c, uint32_t& work, bool heed_stop) {
    if (c->state == 0) {
        if (heed_stop && c->stop_requested.load(std::memory_order_relaxed))
            return false;
        // Tested before the code is read, so IP still stands at it and a later run can go on
        // there. With a limit of 3 the fourth code is held back. Without a limit nothing is
        // counted.
        if (c->work_limit != 0 && ++work > c->work_limit) {
            script_log("Step limit reached !");
            c->work_limit_reached = true;
            return false;
        }
        uint8_t code = script_code_at(c, c->ip++);
        bool go_on = false;
        switch (code) {
        case CODE_NOP12:
        case CODE_NOP13:
        case CODE_EOC:
            return true;
        case CODE_LINE:
            c->line = script_word_at(c, c->ip);
            c->ip += 2;
            c->line_ip = c->ip;
            // A marker executed here ends the run. Unless run is 1, markers in a row are passed
            // until the last one; a marker consumed by the end check below does not stop the run.
            return run != 1 && script_code_peek(c, c->ip) == CODE_LINE;
        case CODE_BUILTIN: {
            // The evaluator needs to see the call's code byte, so IP steps back to it; the
            // function's result is dropped.
            --c->ip;
            int32_t dropped;
            script_eval(&dropped, c);
            break;
        }
        case CODE_LET:
            script_assign(c);
            break;
        case CODE_PRINT:
            script_print(c);
            break;
        case CODE_GUITEXT:
            script_guitext(c);
            break;
        case CODE_GOTO: {
            uint16_t target = script_word_at(c, c->ip);
            uint8_t drop = script_code_at(c, c->ip + 2);
            c->ip += 3;
            ScriptStackEntry e;
            // The drop count is the number of stack entries the jump leaves behind; without the
            // pops they would stay and mislead a later NEXT or ENDIF.
            for (int i = 0; i < drop && c->state == 0; ++i)
                pop(c, e);
            c->ip = target;
            return true;
        }
        case CODE_ENDIF: {
            ScriptStackEntry e;
            pop_until(c, CODE_IF, e);
            c->ip += 4;
            return true;
        }
        case CODE_REPEAT: {
            c->ip += 2;
            uint16_t until = script_word_at(c, c->ip);
            ScriptStackEntry e{};
            e.kind = CODE_REPEAT;
            // The exit is read from the UNTIL statement: its first field lies one byte behind its
            // code.
            e.exit = script_word_at(c, uint32_t(until) + 1);
            push(c, e);
            c->ip += 2;
            return true;
        }
        case CODE_RETURN:
            do_return(c);
            go_on = true;
            break;
        case CODE_ON:
            do_on(c);
            go_on = true;
            break;
        case CODE_IF:
            do_if(c);
            go_on = true;
            break;
        case CODE_ELIF:
            do_elif(c);
            go_on = true;
            break;
        case CODE_ELSE:
            do_else(c);
            go_on = true;
            break;
        case CODE_FOR:
            do_for(c);
            go_on = true;
            break;
        case CODE_NEXT:
            do_next(c);
            go_on = true;
            break;
        case CODE_WHILE:
            do_while(c);
            go_on = true;
            break;
        case CODE_WEND:
            do_wend(c);
            go_on = true;
            break;
        case CODE_UNTIL:
            do_until(c);
            go_on = true;
            break;
        case CODE_EXIT:
            do_exit(c);
            go_on = true;
            break;
        case CODE_CALL:
            do_call(c);
            go_on = true;
            break;
        case CODE_PROC: {
            long id = script_word_at(c, c->ip);
            c->ip += 2;
            script_report_error(c, "Unsupported buildin procedure call %ld, please report this bug",
                                id);
            break;
        }
        case CODE_STOP:
        case CODE_END: {
            uint8_t next = script_code_peek(c, c->ip);
            if (c->ip + 1 < c->code_size && next != CODE_EOC && next != CODE_LINE) {
                int32_t dropped;
                script_eval(&dropped, c);
            }
            script_report_error(c, "%s", "End of script !");
            // Set after the report so that -1 is the state that remains for a normal end.
            c->state = -1;
            break;
        }
        default:
            script_report_error(c, "SEG:CODE[%d]=%02X", int(c->ip), script_code_peek(c, c->ip));
            break;
        }
        if (go_on && c->state == 0)
            return true;
    }

    // End of a statement.
    uint8_t next = script_code_at(c, c->ip);
    // A nonzero state is accepted with any byte here, so that a missing terminator does not
    // replace the error already reported.
    if (next == CODE_EOC || next == CODE_LINE || c->state != 0) {
        ++c->ip;
        if (next == CODE_LINE) {
            // A script that has ended stays on the line it ended at.
            if (c->state == 0)
                c->line = script_word_at(c, c->ip);
            c->ip += 2;
        }
    } else if (next == CODE_SEP) {
        script_report_error(c, "COMMAND SEPARATOR '%c' FOUND!", script_code_at(c, c->ip + 1));
    } else {
        script_report_error(c, "PARAM COUNT ERROR @%d=%X", int(c->ip), next);
    }
    return c->state == 0;
}

} // namespace

// Only run 0 is held to the step budget; a work limit of 0 means none.
void script_step(int run) {
    script_context.work_limit = run ? 0 : step_budget;
    script_run(run, &script_context);
}

uint32_t script_step_to_break(const int32_t* breakpoints, int count) {
    script_context.work_limit = 0;
    // A script that has ended or failed is not started again; a new load is needed to clear the
    // state.
    if (script_context.state != 0)
        return 0;
    return script_run_to_break(&script_context, breakpoints, count);
}

int script_current_line() {
    return script_context.line;
}

// 0 while the script can go on, -1 after END, -32 when no usable image was loaded.
int script_get_error() {
    return script_context.state;
}

// Only sets a flag, which the checked loop reads before each code, so the current statement is
// finished first. Loading an image clears it.
void script_request_stop(bool stop) {
    script_context.stop_requested.store(stop);
}

// Takes effect at the next script_step, which copies it into the context; 0 removes the limit.
void script_set_step_budget(uint32_t codes) {
    step_budget = codes;
}

uint32_t script_step_budget() {
    return step_budget;
}
