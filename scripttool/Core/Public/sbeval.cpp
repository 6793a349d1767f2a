// Run-time expression evaluator: postfix code with one accumulator and the
// context's evaluation stack. Arithmetic wraps around in 32 bits.
#include "sbcode.h"
#include "sbkeywords.h"

#include <climits>

namespace {

// Callers compute in uint32_t, where overflow is defined to wrap, and convert back here.
int32_t wrap(uint32_t v) {
    return int32_t(v);
}

// These ids have their argument evaluated by call_builtin itself. The list must match the cases of
// script_builtin_onearg, which reports an error for other ids.
bool one_argument(int id) {
    switch (id) {
    case 638:
    case 639:
    case 640:
    case 644:
    case 645:
    case 650:
    case 652:
    case 653:
    case 654:
    case 663:
    case 664:
    case 665:
    case 671:
        return true;
    default:
        return false;
    }
}

// Must match the cases of script_builtin_noarg. An id in neither list is sent to
// script_builtin_multiarg.
bool no_argument(int id) {
    switch (id) {
    case 655:
    case 657:
    case 661:
    case 662:
    case 675:
    case 676:
        return true;
    default:
        return false;
    }
}

void unsupported(ScriptRunContext* c, long id) {
    script_report_error(c, "Unsupported buildin function call %ld, please report this bug", id);
}

// A call at IP (behind 0x10): its value, IP behind the call.
int32_t call_builtin(ScriptRunContext* c, int32_t acc) {
    int id = script_word_at(c, c->ip);
    c->ip += 2;
    if (id < BuiltinFirstId || id > BuiltinLastId) {
        unsupported(c, id);
        return acc;
    }
    if (script_code_at(c, c->ip) != CODE_LPAREN) {
        script_error_missing_open_paren(c);
        return acc;
    }
    ++c->ip;
    if (one_argument(id)) {
        int32_t a = 0;
        script_eval(&a, c);
        if (c->state != 0)
            return acc;
        // The function runs before the ')' is checked, so its log line may appear even if the call
        // then fails.
        acc = script_builtin_onearg(c, id, a);
        if (c->state != 0)
            return acc;
        if (script_code_at(c, c->ip) != CODE_RPAREN) {
            script_error_missing_paren(c);
            return acc;
        }
        ++c->ip;
        return acc;
    }
    if (id == 647) { // UARTCONFIG
        unsupported(c, id);
        return acc;
    }
    // The multi-argument function moves IP over its own arguments; the no-argument one leaves IP
    // alone. Either way the closing code is checked below.
    acc = no_argument(id) ? script_builtin_noarg(c, id) : script_builtin_multiarg(c, id);
    if (c->state != 0)
        return acc;
    uint8_t next = script_code_at(c, c->ip);
    if (next == CODE_RPAREN || next == CODE_SEP)
        ++c->ip;
    else
        script_error_missing_separator_or_paren(c);
    return acc;
}

// left is the popped operand and acc the right-hand one. Shift counts use their low five bits, so
// 1 shifted left by 33 gives 2. Codes without a case subtract.
int32_t add_class(uint8_t op, int32_t left, int32_t acc) {
    switch (op) {
    case OP_ADD:
        return wrap(uint32_t(left) + uint32_t(acc));
    case OP_SHL:
        return wrap(uint32_t(left) << (acc & 31));
    case OP_SHR:
        return left >> (acc & 31);
    default:
        return wrap(uint32_t(left) - uint32_t(acc));
    }
}

// AND and OR test for non-zero and give 0 or 1; the others work bit by bit. For 6 and 1, AND gives
// 1 but BAND gives 0. An unknown operator leaves the right operand as the result.
int32_t logic_class(uint8_t op, int32_t left, int32_t right) {
    switch (op) {
    case OP_AND:
        return left != 0 && right != 0;
    case OP_OR:
        return left != 0 || right != 0;
    case OP_EQV:
    case OP_XNOR:
        return ~(left ^ right);
    case OP_IMP:
        return ~left | right;
    case OP_NAND:
        return ~(left & right);
    case OP_NOR:
        return ~(left | right);
    case OP_BOR:
        return left | right;
    case OP_BAND:
        return left & right;
    case OP_XOR:
        return left ^ right;
    default:
        return right;
    }
}

} // namespace

// Loads go to acc, PUSH saves acc, and POP fetches the saved value into left before an operator
// combines the two. For 7 - 2: load 7, push, load 2, pop 7 into left, subtract, leaving 5. An
// expression with no codes yields 0.
void script_eval(int32_t* result, ScriptRunContext* c) {
    int32_t acc = 0;
    int32_t left = 0;
    int parens = 0;
    // Calls nest through call_builtin and share one stack. Restoring this depth on leaving drops
    // whatever this level still has pushed and keeps the outer level's operands.
    const uint16_t depth = c->eval_depth;
    while (c->state == 0) {
        uint8_t code = script_code_at(c, c->ip);
        // IP stays on the separator, which the caller examines itself.
        if (is_separator_code(code))
            break;
        ++c->ip;
        switch (code) {
        case CODE_I32:
            acc = script_i32_at(c, c->ip);
            c->ip += 4;
            break;
        case CODE_R64:
            c->ip += 8;
            script_report_error(c, "%s", "Not support float data");
            break;
        case CODE_STR:
            script_report_error(c, "%s", "Not support string data");
            break;
        case CODE_VAR:
            acc = script_variable(script_word_at(c, c->ip));
            c->ip += 2;
            break;
        case CODE_PUSH:
            // The store comes before the test, so it relies on the depth being below the capacity
            // on entry. Filling the last slot is already reported as overflow, which keeps that
            // true for the next push.
            c->eval_stack[c->eval_depth++] = acc;
            if (c->eval_depth >= c->eval_capacity)
                script_report_error(c, "%s", "EVAL: STACK OVERFLOW");
            break;
        case CODE_POP:
            if (c->eval_depth == 0) {
                script_error_stack_underflow(c);
                break;
            }
            left = c->eval_stack[--c->eval_depth];
            break;
        case CODE_ADD:
            acc = add_class(script_code_at(c, c->ip++), left, acc);
            break;
        case CODE_MUL: {
            uint8_t op = script_code_at(c, c->ip++);
            if (op == OP_MUL) {
                acc = wrap(uint32_t(left) * uint32_t(acc));
            } else if (op == OP_DIV || op == OP_IDIV) {
                // Division truncates towards zero, so -7 / 2 is -3. INT_MIN / -1 does not fit in
                // 32 bits and is undefined in C++, so it is given its wrapped value, INT_MIN.
                if (acc == 0)
                    script_error_division_by_zero(c);
                else
                    acc = (left == INT_MIN && acc == -1) ? INT_MIN : left / acc;
            } else if (op == OP_PERCENT || op == OP_MOD) {
                // The remainder takes the sign of left: -7 MOD 2 is -1. A divisor of -1 is
                // answered with 0 directly, because INT_MIN % -1 is undefined too.
                if (acc == 0)
                    script_error_division_by_zero(c);
                else
                    acc = acc == -1 ? 0 : left % acc;
            }
            break;
        }
        case CODE_UNARY: {
            // NOT gives 0 or 1 while BNOT flips the bits: for 5 they give 0 and -6. Negation is
            // done unsigned, so INT_MIN stays INT_MIN.
            uint8_t op = script_code_at(c, c->ip++);
            if (op == OP_SUB)
                acc = wrap(0u - uint32_t(acc));
            else if (op == OP_BNOT)
                acc = ~acc;
            else if (op == OP_NOT)
                acc = acc == 0;
            break;
        }
        case CODE_LOGIC:
            acc = logic_class(script_code_at(c, c->ip++), left, acc);
            break;
        case CODE_CMP: {
            uint8_t op = script_code_at(c, c->ip++);
            switch (op) {
            case OP_GT:
                acc = left > acc;
                break;
            case OP_LT:
                acc = left < acc;
                break;
            case OP_EQ:
                acc = left == acc;
                break;
            case OP_GE:
                acc = left >= acc;
                break;
            case OP_LE:
                acc = left <= acc;
                break;
            case OP_NE:
                acc = left != acc;
                break;
            default:
                script_report_error(c, "%s", "Not support operator");
                break;
            }
            break;
        }
        case CODE_POW:
        case CODE_EXTF:
            script_report_error(c, "%s", "Not support operator");
            break;
        case CODE_LPAREN:
            // Only counted, to tell the expression's own ')' from one belonging to an enclosing
            // call; the postfix order already holds the grouping.
            ++parens;
            break;
        case CODE_RPAREN:
            if (parens > 0) {
                --parens;
                break;
            }
            // This ')' belongs to the caller, so IP goes back onto it; call_builtin and gather
            // both depend on that.
            --c->ip;
            c->eval_depth = depth;
            *result = acc;
            return;
        case CODE_BUILTIN:
            acc = call_builtin(c, acc);
            break;
        default:
            script_report_error(c, "UNKNOWN FUNC=%d", code);
            break;
        }
    }
    // Reached at a separator and after an error alike. The result is written in both cases, so
    // callers must test state before trusting it.
    c->eval_depth = depth;
    *result = acc;
}
