// The run loop over the decoded form of the image (see sbfast.h).
#include "sbfast.h"

#include "sbcode.h"
#include "sbkeywords.h"

#include <climits>

// Runs script statements from a cache of decoded operations and hands whatever the cache does not
// cover to script_checked_iteration. script_decode_reset prepares empty tables for a context;
// run_loop then decodes each offset the first time it is reached, with decode_statement for the
// statement and decode_expression for its expressions. Handlers jump straight from one to the next
// and keep IP, stack depth and work in locals, which must be written back to the context before
// other code looks at it. script_run and script_run_to_break wrap the loop, and finish_line
// completes a line cut short by a stop request.
ScriptDecoded script_decoded;

namespace {

// Values of expr_at below 2 are markers, so a real entry is the index in exprs plus 2: the first
// decoded expression is stored as 2, and readers subtract 2 again.
constexpr uint32_t NotDecoded = 0;
constexpr uint32_t Checked = 1;

// Binary operations of the evaluator, in the order of their micro kinds.
#define SCRIPT_BINARY_OPS(X)                                                                       \
    X(ADD)                                                                                         \
    X(SUB)                                                                                         \
    X(SHL)                                                                                         \
    X(SHR)                                                                                         \
    X(MUL)                                                                                         \
    X(DIV)                                                                                         \
    X(MOD)                                                                                         \
    X(LAND)                                                                                        \
    X(LOR) X(XNOR) X(IMP) X(NAND) X(NOR) X(BOR) X(BAND) X(XOR) X(GT) X(LT) X(EQ) X(GE) X(LE) X(NE)

// The enumerators, the label table, the handlers and the switch cases all expand from the same
// list, so an operation added there gets its number and its code together. It also needs an op_
// function of that name.
enum BinaryOp : uint8_t {
#define SCRIPT_ENUM(name) B_##name,
    SCRIPT_BINARY_OPS(SCRIPT_ENUM)
#undef SCRIPT_ENUM
        B_COUNT
};

// The values index the jump table in run_micro, so the order here and the order there must stay
// the same.
enum MicroKind : uint32_t {
    M_END,
    M_LOADK,
    M_LOADV,
    M_PUSH,
    M_NEG,
    M_BNOT,
    M_NOT,
    M_FIRST_BINARY, // then K, V and S of each binary operation
};

// Three kinds per operation: form 0 takes its right operand from a constant, 1 from a variable, 2
// from the accumulator with the left operand on the stack. M_FIRST_BINARY is 7 and B_MUL is 4, so
// multiplying by a variable is 7 + 12 + 1 = 20.
constexpr uint32_t binary_kind(uint8_t op, int form) {
    return M_FIRST_BINARY + 3u * op + uint32_t(form);
}

// Each gives the evaluator's result of left op right; false where the
// evaluator stops with an error.
[[gnu::always_inline]] inline bool op_ADD(int32_t l, int32_t r, int32_t& o) {
    // Goes through unsigned because signed overflow is undefined in C++; this way INT_MAX + 1
    // wraps to INT_MIN.
    o = int32_t(uint32_t(l) + uint32_t(r));
    return true;
}
[[gnu::always_inline]] inline bool op_SUB(int32_t l, int32_t r, int32_t& o) {
    o = int32_t(uint32_t(l) - uint32_t(r));
    return true;
}
[[gnu::always_inline]] inline bool op_SHL(int32_t l, int32_t r, int32_t& o) {
    // The count is taken modulo 32, since a shift by 32 or more, or by a negative count, is
    // undefined: 33 shifts by 1 and -1 shifts by 31.
    o = int32_t(uint32_t(l) << (r & 31));
    return true;
}
[[gnu::always_inline]] inline bool op_SHR(int32_t l, int32_t r, int32_t& o) {
    o = l >> (r & 31);
    return true;
}
[[gnu::always_inline]] inline bool op_MUL(int32_t l, int32_t r, int32_t& o) {
    o = int32_t(uint32_t(l) * uint32_t(r));
    return true;
}
[[gnu::always_inline]] inline bool op_DIV(int32_t l, int32_t r, int32_t& o) {
    // The output is left untouched on failure, so the caller can repeat the whole statement
    // elsewhere.
    if (r == 0)
        return false;
    // INT_MIN / -1 does not fit in 32 bits and would be undefined, so the wrapped result is given
    // directly.
    o = (l == INT_MIN && r == -1) ? INT_MIN : l / r;
    return true;
}
[[gnu::always_inline]] inline bool op_MOD(int32_t l, int32_t r, int32_t& o) {
    if (r == 0)
        return false;
    // Any remainder by -1 is 0; naming it here keeps INT_MIN % -1, which is undefined, from being
    // computed.
    o = r == -1 ? 0 : l % r;
    return true;
}
[[gnu::always_inline]] inline bool op_LAND(int32_t l, int32_t r, int32_t& o) {
    // Both operands have been computed by now, so there is no short circuit: a zero divisor on the
    // right stops the expression even when the left is 0.
    o = l != 0 && r != 0;
    return true;
}
[[gnu::always_inline]] inline bool op_LOR(int32_t l, int32_t r, int32_t& o) {
    o = l != 0 || r != 0;
    return true;
}
[[gnu::always_inline]] inline bool op_XNOR(int32_t l, int32_t r, int32_t& o) {
    // Works on bits, not on truth values: 5 and 5 give -1, not 1.
    o = ~(l ^ r);
    return true;
}
[[gnu::always_inline]] inline bool op_IMP(int32_t l, int32_t r, int32_t& o) {
    // Also bitwise: 1 and 0 give ~1 | 0 = -2, which counts as true in a condition.
    o = ~l | r;
    return true;
}
[[gnu::always_inline]] inline bool op_NAND(int32_t l, int32_t r, int32_t& o) {
    o = ~(l & r);
    return true;
}
[[gnu::always_inline]] inline bool op_NOR(int32_t l, int32_t r, int32_t& o) {
    o = ~(l | r);
    return true;
}
[[gnu::always_inline]] inline bool op_BOR(int32_t l, int32_t r, int32_t& o) {
    o = l | r;
    return true;
}
[[gnu::always_inline]] inline bool op_BAND(int32_t l, int32_t r, int32_t& o) {
    o = l & r;
    return true;
}
[[gnu::always_inline]] inline bool op_XOR(int32_t l, int32_t r, int32_t& o) {
    o = l ^ r;
    return true;
}
[[gnu::always_inline]] inline bool op_GT(int32_t l, int32_t r, int32_t& o) {
    o = l > r;
    return true;
}
[[gnu::always_inline]] inline bool op_LT(int32_t l, int32_t r, int32_t& o) {
    o = l < r;
    return true;
}
[[gnu::always_inline]] inline bool op_EQ(int32_t l, int32_t r, int32_t& o) {
    o = l == r;
    return true;
}
[[gnu::always_inline]] inline bool op_GE(int32_t l, int32_t r, int32_t& o) {
    o = l >= r;
    return true;
}
[[gnu::always_inline]] inline bool op_LE(int32_t l, int32_t r, int32_t& o) {
    o = l <= r;
    return true;
}
[[gnu::always_inline]] inline bool op_NE(int32_t l, int32_t r, int32_t& o) {
    o = l != r;
    return true;
}

// run_micro does not check its stack; ExprBuilder::gen refuses an expression that would need more
// than this many entries.
constexpr int MicroStackSize = 64;

// Runs a decoded expression; false where the evaluator would stop with an
// error (the caller then leaves the statement to the checked path).
bool run_micro(const ScriptMicroOp* p, int32_t& out) {
    // Indexed by MicroKind through computed goto, a GNU extension. An entry out of order would
    // silently run the wrong operation.
    static const void* const table[] = {&&L_END,
                                        &&L_LOADK,
                                        &&L_LOADV,
                                        &&L_PUSH,
                                        &&L_NEG,
                                        &&L_BNOT,
                                        &&L_NOT,
#define SCRIPT_LABELS(name) &&L_##name##_K, &&L_##name##_V, &&L_##name##_S,
                                        SCRIPT_BINARY_OPS(SCRIPT_LABELS)
#undef SCRIPT_LABELS
    };
    int32_t acc = 0;
    int32_t stack[MicroStackSize];
    int sp = 0;
// Steps to the next op and jumps on its kind. There is no bounds check, so every sequence has to
// end in M_END, which decode_expression appends.
#define SCRIPT_NEXT goto* table[(++p)->kind]
    goto* table[p->kind];
L_END:
    out = acc;
    return true;
L_LOADK:
    acc = p->k;
    SCRIPT_NEXT;
L_LOADV:
    acc = *p->var;
    SCRIPT_NEXT;
L_PUSH:
    // Saves the left operand while the right one is built in acc. For (a + 1) * (b - 2) the ops
    // are LOADV a, ADD_K 1, PUSH, LOADV b, SUB_K 2, MUL_S, END.
    stack[sp++] = acc;
    SCRIPT_NEXT;
L_NEG:
    acc = int32_t(0u - uint32_t(acc));
    SCRIPT_NEXT;
L_BNOT:
    acc = ~acc;
    SCRIPT_NEXT;
L_NOT:
    acc = acc == 0;
    SCRIPT_NEXT;
// acc serves as both operand and result. That works because the op_ functions take their operands
// by value and only the result by reference. In the S form the popped value is the left operand
// and acc the right, an order that matters for SUB, DIV, the shifts and the comparisons.
#define SCRIPT_HANDLERS(name)                                                                      \
    L_##name##_K : if (!op_##name(acc, p->k, acc)) return false;                                   \
    SCRIPT_NEXT;                                                                                   \
    L_##name##_V : if (!op_##name(acc, *p->var, acc)) return false;                                \
    SCRIPT_NEXT;                                                                                   \
    L_##name##_S : if (!op_##name(stack[--sp], acc, acc)) return false;                            \
    SCRIPT_NEXT;
    SCRIPT_BINARY_OPS(SCRIPT_HANDLERS)
#undef SCRIPT_HANDLERS
#undef SCRIPT_NEXT
}

// --- Decoding -------------------------------------------------------------

enum NodeKind : uint8_t { N_CONST, N_VAR, N_BINARY, N_UNARY };

// Nodes refer to each other by index because the vector holding them may move while it grows. A
// node may have several parents, as the evaluator can use the same accumulator value more than
// once.
struct SbfastNode {
    NodeKind kind;
    // A BinaryOp for N_BINARY, but a MicroKind such as M_NEG for N_UNARY, which gen emits as it
    // stands.
    uint8_t op;
    int32_t value; // constant, or variable index
    // A unary node uses left alone.
    uint32_t left, right;
};

// Bounds of one decoded expression; a longer or deeper one is left to the
// checked path.
constexpr size_t MicroLimit = 512;
// Bounds the recursion of gen, so that a long chain of operations in the image cannot exhaust the
// native stack.
constexpr int LevelLimit = 256;

// Collects the nodes of one expression and then writes them as micro ops. All nodes must be added,
// and used, out and start set, before gen runs; gen holds references into nodes and must not add
// any.
struct ExprBuilder {
    std::vector<SbfastNode> nodes;
    // One flag per node, set when gen reaches it. decode_expression uses the flags to find
    // divisions whose result is dropped.
    std::vector<uint8_t> used;
    std::vector<ScriptMicroOp>* out;
    // Where this expression begins in the shared micro vector, both for measuring its length and
    // for cutting it off again after a failure.
    size_t start;
    int max_stack = 0;
    bool failed = false;

    uint32_t add(SbfastNode n) {
        nodes.push_back(n);
        return uint32_t(nodes.size() - 1);
    }

    void emit(uint32_t kind, int32_t k) {
        ScriptMicroOp m{};
        m.kind = kind;
        m.k = k;
        out->push_back(m);
    }
    void emit_var(uint32_t kind, int32_t index) {
        ScriptMicroOp m{};
        m.kind = kind;
        // Stores the address, not the value, so each run reads what the variable holds at that
        // moment.
        m.var = &script_variables[index];
        out->push_back(m);
    }

    // Postfix of the tree below n, with sp values stacked, level nodes deep.
    void gen(uint32_t n, int sp, int level = 0) {
        // The length is checked as well as the depth because a shared node is written out once for
        // each parent: doubling a value ten times takes only a few nodes but grows to about a
        // thousand ops.
        if (failed || out->size() - start > MicroLimit || level > LevelLimit) {
            failed = true;
            return;
        }
        used[n] = 1;
        const SbfastNode& node = nodes[n];
        switch (node.kind) {
        case N_CONST:
            emit(M_LOADK, node.value);
            return;
        case N_VAR:
            emit_var(M_LOADV, node.value);
            return;
        case N_UNARY:
            gen(node.left, sp, level + 1);
            emit(node.op, 0);
            return;
        case N_BINARY: {
            // A constant or variable on the right is folded into the operation itself, which saves
            // the PUSH and the separate load.
            const SbfastNode& right = nodes[node.right];
            gen(node.left, sp, level + 1);
            if (right.kind == N_CONST) {
                // The folded operand never goes through gen, so it is marked here.
                used[node.right] = 1;
                emit(binary_kind(node.op, 0), right.value);
            } else if (right.kind == N_VAR) {
                used[node.right] = 1;
                emit_var(binary_kind(node.op, 1), right.value);
            } else {
                // The push writes at index sp, so 63 stacked values still leave room for one more
                // and 64 do not.
                if (sp + 1 > MicroStackSize) {
                    failed = true;
                    return;
                }
                emit(M_PUSH, 0);
                gen(node.right, sp + 1, level + 1);
                emit(binary_kind(node.op, 2), 0);
            }
            return;
        }
        }
    }
};

// Reads little-endian fields from the image without checking bounds; callers compare the offset
// with size first.
struct Reader {
    const uint8_t* code;
    uint32_t size;
    // The shift binds tighter than the or: bytes 34 12 (hex) give 0x1234.
    uint16_t word(uint32_t p) const { return uint16_t(code[p] | code[p + 1] << 8); }
    int32_t i32(uint32_t p) const {
        return int32_t(uint32_t(code[p]) | uint32_t(code[p + 1]) << 8 |
                       uint32_t(code[p + 2]) << 16 | uint32_t(code[p + 3]) << 24);
    }
};

// A right operand constant of a binary operation: its op, else -1.
int constant_binary(const ScriptMicroOp& m) {
    // Only the K form leaves remainder 0. Kind 19 gives 19 - 7 = 12, so operation 4, B_MUL; kind
    // 20 is the variable form of the same operation and gives -1.
    if (m.kind < M_FIRST_BINARY || (m.kind - M_FIRST_BINARY) % 3 != 0)
        return -1;
    return int((m.kind - M_FIRST_BINARY) / 3);
}

// Picks the operation at run time, for the second operator of a VariableTwoConstants, whose form
// number encodes only the first.
[[gnu::always_inline]] inline bool binary(uint8_t op, int32_t l, int32_t r, int32_t& out) {
    switch (op) {
#define SCRIPT_CASE(name)                                                                          \
    case B_##name:                                                                                 \
        return op_##name(l, r, out);
        SCRIPT_BINARY_OPS(SCRIPT_CASE)
#undef SCRIPT_CASE
    }
    return false;
}

// ScriptDecodedExpr::form: below B_COUNT the operator of VariableConstant, then
// these; VariableTwoConstants is FormPair + its first operator.
constexpr uint8_t FormConstant = B_COUNT, FormVariable = B_COUNT + 1, FormOther = B_COUNT + 2,
                  FormPair = B_COUNT + 3;

// The short forms the run loop evaluates in place.
ScriptDecodedExpr shape_of(const ScriptMicroOp* m, uint32_t start, uint32_t end) {
    ScriptDecodedExpr e{};
    // An index rather than a pointer, since the micro vector grows as more expressions are decoded
    // and may move.
    e.start = start;
    e.end = end;
    e.shape = ScriptDecodedExpr::Micro;
    e.form = FormOther;
    // Looking ahead through m[1] to m[3] stays inside the sequence, because each further op is
    // read only after the one before it proved not to be M_END.
    if (m[0].kind == M_LOADK && m[1].kind == M_END) {
        e.shape = ScriptDecodedExpr::Constant;
        e.form = FormConstant;
        e.k1 = m[0].k;
    } else if (m[0].kind == M_LOADV) {
        e.var = m[0].var;
        int op1 = constant_binary(m[1]);
        if (m[1].kind == M_END) {
            e.shape = ScriptDecodedExpr::Variable;
            e.form = FormVariable;
        } else if (op1 >= 0 && m[2].kind == M_END) {
            e.shape = ScriptDecodedExpr::VariableConstant;
            e.op1 = uint8_t(op1);
            e.k1 = m[1].k;
            // The operator number itself is the form, so expression_value reaches the right
            // operation with one switch.
            e.form = e.op1;
        } else if (op1 >= 0 && constant_binary(m[2]) >= 0 && m[3].kind == M_END) {
            e.shape = ScriptDecodedExpr::VariableTwoConstants;
            e.op1 = uint8_t(op1);
            e.k1 = m[1].k;
            e.op2 = uint8_t(constant_binary(m[2]));
            e.k2 = m[2].k;
            // With 22 operators FormPair is 25, so the forms run from 25 to 46 and fit in the
            // byte.
            e.form = uint8_t(FormPair + e.op1);
        }
    }
    return e;
}

// The expression the evaluator runs from p, when it runs without an error
// whatever the variables hold (division by zero excepted, which the decoded
// form reports by failing). Checked when not.
uint32_t decode_expression(ScriptDecoded& d, uint32_t p, uint32_t* end) {
    if (p >= d.code_size)
        return Checked;
    // Each offset is decoded once and its outcome, good or bad, is remembered. The end is handed
    // back again because a LET or UNTIL needs it to find what follows.
    if (d.expr_at[p] != NotDecoded) {
        uint32_t index = d.expr_at[p];
        if (index != Checked)
            *end = d.exprs[index - 2].end;
        return index;
    }
    // Set before the work starts, so every early return below leaves the offset marked and it is
    // not tried again.
    d.expr_at[p] = Checked;
    const Reader r{d.code, d.code_size};
    ExprBuilder b;
    // The accumulator and the left operand both start as 0, so an expression that ends at once
    // decodes to the constant 0, and a binary operation with nothing popped before it has 0 on its
    // left.
    uint32_t acc = b.add({N_CONST, 0, 0, 0, 0});
    uint32_t left = acc;
    std::vector<uint32_t> stack;
    int parens = 0;
    uint32_t pos = p;
    for (;;) {
        if (pos >= r.size)
            return Checked;
        uint8_t code = r.code[pos];
        // pos stays on the separator, which belongs to the statement and not to the expression.
        if (is_separator_code(code))
            break;
        ++pos;
        switch (code) {
        case CODE_I32:
            if (pos + 4 > r.size)
                return Checked;
            acc = b.add({N_CONST, 0, r.i32(pos), 0, 0});
            pos += 4;
            break;
        case CODE_VAR:
            if (pos + 2 > r.size)
                return Checked;
            // The mask keeps the index within 0 to 1023.
            acc = b.add({N_VAR, 0, r.word(pos) & 0x3FF, 0, 0});
            pos += 2;
            break;
        case CODE_PUSH:
            stack.push_back(acc);
            // Tested after the push, so at most ScriptEvalStackSize - 1 entries are accepted;
            // deeper expressions go to the checked path.
            if (stack.size() >= size_t(ScriptEvalStackSize))
                return Checked;
            break;
        case CODE_POP:
            if (stack.empty())
                return Checked;
            // A pop fills the left operand and leaves the accumulator alone. For a - b the code
            // loads a, pushes, loads b, pops, then subtracts, and gets left a and right b.
            left = stack.back();
            stack.pop_back();
            break;
        case CODE_ADD:
        case CODE_MUL:
        case CODE_UNARY:
        case CODE_LOGIC:
        case CODE_CMP: {
            if (pos >= r.size)
                return Checked;
            uint8_t op = r.code[pos++];
            // If the operator byte matches nothing below, both stay unset and no node is added:
            // the accumulator passes through unchanged. Comparisons differ and give up on an
            // unknown operator.
            int binary = -1;
            uint32_t unary = 0;
            switch (code) {
            case CODE_ADD:
                // Any operator byte other than the three named counts as subtraction.
                binary = op == OP_ADD ? B_ADD : op == OP_SHL ? B_SHL : op == OP_SHR ? B_SHR : B_SUB;
                break;
            case CODE_MUL:
                if (op == OP_MUL)
                    binary = B_MUL;
                else if (op == OP_DIV || op == OP_IDIV)
                    binary = B_DIV;
                else if (op == OP_PERCENT || op == OP_MOD)
                    binary = B_MOD;
                break;
            case CODE_UNARY:
                unary = op == OP_SUB    ? uint32_t(M_NEG)
                        : op == OP_BNOT ? uint32_t(M_BNOT)
                        : op == OP_NOT  ? uint32_t(M_NOT)
                                        : 0u;
                break;
            case CODE_LOGIC:
                switch (op) {
                case OP_AND:
                    binary = B_LAND;
                    break;
                case OP_OR:
                    binary = B_LOR;
                    break;
                case OP_EQV:
                case OP_XNOR:
                    binary = B_XNOR;
                    break;
                case OP_IMP:
                    binary = B_IMP;
                    break;
                case OP_NAND:
                    binary = B_NAND;
                    break;
                case OP_NOR:
                    binary = B_NOR;
                    break;
                case OP_BOR:
                    binary = B_BOR;
                    break;
                case OP_BAND:
                    binary = B_BAND;
                    break;
                case OP_XOR:
                    binary = B_XOR;
                    break;
                default:
                    break;
                }
                break;
            default: // comparisons
                switch (op) {
                case OP_GT:
                    binary = B_GT;
                    break;
                case OP_LT:
                    binary = B_LT;
                    break;
                case OP_EQ:
                    binary = B_EQ;
                    break;
                case OP_GE:
                    binary = B_GE;
                    break;
                case OP_LE:
                    binary = B_LE;
                    break;
                case OP_NE:
                    binary = B_NE;
                    break;
                default:
                    return Checked; // "Not support operator"
                }
                break;
            }
            if (binary >= 0)
                acc = b.add({N_BINARY, uint8_t(binary), 0, left, acc});
            else if (unary != 0)
                acc = b.add({N_UNARY, uint8_t(unary), 0, acc, 0});
            break;
        }
        case CODE_LPAREN:
            // Parentheses are only counted; the order of evaluation already lies in the pushes and
            // pops.
            ++parens;
            break;
        case CODE_RPAREN:
            if (parens > 0) {
                --parens;
                break;
            }
            // A closing parenthesis without an opening one in this expression belongs to whatever
            // encloses it, so the end is put back onto it.
            --pos;
            goto done;
        default: // errors, built-in calls and codes the evaluator refuses
            return Checked;
        }
    }
done:
    // Has to follow the last add, since gen indexes used by node number.
    b.used.assign(b.nodes.size(), 0);
    b.out = &d.micro;
    b.start = d.micro.size();
    b.gen(acc, 0);
    b.emit(M_END, 0);
    // A division the result does not use still stops on a zero divisor.
    for (size_t i = 0; i < b.nodes.size() && !b.failed; ++i)
        if (b.nodes[i].kind == N_BINARY && !b.used[i] &&
            (b.nodes[i].op == B_DIV || b.nodes[i].op == B_MOD))
            b.failed = true;
    if (b.failed) {
        // Drops the partly written ops, so that the next expression starts on a clean end of the
        // vector.
        d.micro.resize(b.start);
        return Checked;
    }
    d.exprs.push_back(shape_of(&d.micro[b.start], uint32_t(b.start), pos));
    uint32_t index = uint32_t(d.exprs.size() - 1) + 2;
    d.expr_at[p] = index;
    *end = pos;
    return index;
}

// The numbers index the handlers table in run_loop, so both lists must keep the same order.
enum FastKind : uint8_t {
    F_CHECKED, // left to the checked path
    F_NOPS,
    F_LINE,
    F_LET,
    F_IF,
    F_ELIF,
    F_ELSE,
    F_ENDIF,
    F_NEXT,
    F_WHILE,
    F_WEND,
    F_REPEAT,
    F_UNTIL,
    F_GOTO,
    F_CALL,
    F_RETURN,
};

bool is_nop(uint8_t code) {
    return code == CODE_NOP12 || code == CODE_NOP13 || code == CODE_EOC;
}

// The statement at p, or the checked marker.
ScriptFastOp* decode_statement(ScriptDecoded& d, uint32_t p) {
    const Reader r{d.code, d.code_size};
    const uint32_t size = r.size;
    // Marks the offset first, so every return of the checked marker below is remembered and the
    // statement is not decoded again.
    d.op_at[p] = &d.checked;
    ScriptFastOp op{};
    // Work counts the statements an op stands for; a fused op raises it so that the work limit
    // sees the same count as step by step.
    op.work = 1;
    uint8_t code = r.code[p];
    // The two u16 fields of a block statement.
    auto fields = [&]() {
        // A block statement is five bytes: the code and two u16 fields, up to p + 4.
        if (p + 4 >= size)
            return false;
        op.a = r.word(p + 1);
        op.b = r.word(p + 3);
        return true;
    };
    auto expression = [&](uint32_t at, uint32_t* end) {
        uint32_t e = 0;
        // Without an end pointer from the caller the end goes to a local, as decode_expression
        // writes it on success.
        uint32_t index = decode_expression(d, at, end ? end : &e);
        op.expr = index;
        if (index != Checked)
            op.ex = &d.exprs[index - 2];
        return index != Checked;
    };
    switch (code) {
    case CODE_NOP12:
    case CODE_NOP13:
    case CODE_EOC:
    case CODE_LINE: {
        // Takes a run of fillers and the line marker behind it as one op. Two fillers at 10 and a
        // marker at 12 give next = 15 and work = 3. A marker with no fillers passes through the
        // same code with an empty run.
        uint32_t q = p;
        while (q < size && is_nop(r.code[q]))
            ++q;
        // Keeps the count, plus one for a line marker, within the u16 work field.
        if (q - p > 0xFFF0)
            return &d.checked;
        op.work = uint16_t(q - p);
        op.kind = F_NOPS;
        op.next = q;
        if (q + 2 < size && r.code[q] == CODE_LINE) {
            op.kind = F_LINE;
            op.line = r.word(q + 1);
            op.next = q + 3;
            // Lets the loop see, without another lookup, that the line just marked holds nothing.
            op.next_is_line = op.next < size && r.code[op.next] == CODE_LINE;
            ++op.work;
        } else if (q == p) {
            return &d.checked;
        }
        break;
    }
    case CODE_LET: {
        if (p + 3 >= size || r.code[p + 1] != CODE_VAR)
            return &d.checked;
        op.var = &script_variables[r.word(p + 2) & 0x3FF];
        uint32_t q = p + 4;
        // A parenthesis right after the variable is not a plain assignment and is left to the
        // checked path.
        if (q >= size || r.code[q] == CODE_LPAREN)
            return &d.checked;
        // Steps over the equals sign of the assignment, which is coded as a comparison; otherwise
        // the expression would begin with a comparison against 0.
        if (r.code[q] == CODE_CMP) {
            if (q + 1 >= size)
                return &d.checked;
            if (r.code[q + 1] == '=')
                q += 2;
        }
        uint32_t end = 0;
        if (!expression(q, &end))
            return &d.checked;
        op.kind = F_LET;
        // Reading at end is in range: a successful decode always stops on a byte it has looked at.
        if (r.code[end] == CODE_EOC) {
            op.next = end + 1;
        } else if (r.code[end] == CODE_LINE && end + 2 < size) {
            op.next_is_line = 1; // the end check passes a line marker
            op.line = r.word(end + 1);
            op.next = end + 3;
        } else {
            return &d.checked;
        }
        break;
    }
    case CODE_IF:
    case CODE_ELIF:
    case CODE_WHILE:
        if (!fields() || !expression(p + 5, nullptr))
            return &d.checked;
        op.kind = code == CODE_IF ? F_IF : code == CODE_ELIF ? F_ELIF : F_WHILE;
        // An IF whose false branch starts at an ELSE takes the ELSE too.
        if (code == CODE_IF && op.b + 4u < size && r.code[op.b] == CODE_ELSE) {
            // drop = 1 marks the fused ELSE. exit is the ELSE's first field, the place h_else goes
            // when no branch has been taken, and the false way counts two statements.
            op.drop = 1;
            op.work = 2;
            op.exit = r.word(op.b + 1u);
        }
        // An IF whose THEN branch is a GOTO takes the GOTO too.
        if (code == CODE_IF) {
            // Looks through at most 16 fillers for the GOTO, which bounds the scan at every IF.
            uint32_t q = op.a;
            while (q < size && is_nop(r.code[q]) && q - op.a < 16)
                ++q;
            if (q + 3 < size && r.code[q] == CODE_GOTO) {
                op.jump = r.word(q + 1);
                op.jump_drop = r.code[q + 3];
                // The IF, the fillers and the GOTO: with three fillers that is 1 + 3 + 1 = 5.
                // op.work becomes the longest of the ways, and h_if takes back the difference on a
                // shorter one.
                op.jump_work = uint16_t(1 + (q - op.a) + 1);
                if (op.jump_work > op.work)
                    op.work = op.jump_work;
            }
        }
        break;
    case CODE_UNTIL: {
        uint32_t end = 0;
        if (!fields() || !expression(p + 5, &end))
            return &d.checked;
        op.kind = F_UNTIL;
        op.next = end;
        break;
    }
    case CODE_ELSE:
    case CODE_NEXT:
    case CODE_WEND:
        if (!fields())
            return &d.checked;
        // Says that no limit or step is remembered yet, so that the first pass of h_next looks
        // them up.
        op.limit_at = op.step_at = UINT32_MAX;
        op.kind = code == CODE_ELSE ? F_ELSE : code == CODE_NEXT ? F_NEXT : F_WEND;
        // An ELSE that leads to its ENDIF takes the ENDIF too.
        if (code == CODE_ELSE && op.b < size && r.code[op.b] == CODE_ENDIF) {
            op.drop = 1;
            op.work = 2;
        }
        // A WEND takes the WHILE it goes back to.
        if (code == CODE_WEND && op.b + 5u < size && r.code[op.b] == CODE_WHILE &&
            expression(op.b + 5u, nullptr)) {
            // The first field of the WHILE is its body; the second is its WEND, and 5 more bytes
            // lead past it. A nonzero jump_work tells h_wend that the WHILE is fused.
            op.jump = r.word(op.b + 1u);
            op.exit = uint32_t(r.word(op.b + 3u)) + 5;
            op.jump_work = 2;
            op.work = 2;
        }
        break;
    case CODE_ENDIF:
        op.kind = F_ENDIF;
        op.next = p + 5;
        break;
    case CODE_REPEAT: {
        if (p + 4 >= size)
            return &d.checked;
        // The second field of a REPEAT leads to its UNTIL, whose first field is the way out of the
        // loop.
        uint32_t until = r.word(p + 3);
        if (until + 2 >= size)
            return &d.checked;
        op.kind = F_REPEAT;
        op.exit = r.word(until + 1);
        op.next = p + 5;
        break;
    }
    case CODE_GOTO:
        if (p + 3 >= size)
            return &d.checked;
        op.kind = F_GOTO;
        op.a = r.word(p + 1);
        // The number of control entries the jump leaves behind.
        op.drop = r.code[p + 3];
        break;
    case CODE_CALL:
        if (p + 2 >= size)
            return &d.checked;
        op.kind = F_CALL;
        // next is the return address: a CALL is three bytes long.
        op.a = r.word(p + 1);
        op.next = p + 3;
        break;
    case CODE_RETURN:
        op.kind = F_RETURN;
        break;
    default:
        return &d.checked;
    }
    d.ops.push_back(op); // reserved: the op stays where it is
    d.op_at[p] = &d.ops.back();
    return &d.ops.back();
}

// The value of a decoded expression; its form picks the case.
[[gnu::always_inline]] inline bool expression_value(const ScriptDecodedExpr* x, int32_t& out) {
    // On failure out keeps its old value, as every way below writes it only with a finished
    // result.
    const ScriptDecodedExpr& e = *x;
    int32_t t;
    switch (e.form) {
#define SCRIPT_CASE(name)                                                                          \
    case B_##name:                                                                                 \
        return op_##name(*e.var, e.k1, out);
        SCRIPT_BINARY_OPS(SCRIPT_CASE)
#undef SCRIPT_CASE
    case FormConstant:
        out = e.k1;
        return true;
    case FormVariable:
        out = *e.var;
        return true;
// Applies the two constants from left to right: for a * 3 + 1 with a = 2, t is 6 and the result 7.
// A zero divisor in either step fails the whole.
#define SCRIPT_CASE(name)                                                                          \
    case FormPair + B_##name:                                                                      \
        return op_##name(*e.var, e.k1, t) && binary(e.op2, t, e.k2, out);
        SCRIPT_BINARY_OPS(SCRIPT_CASE)
#undef SCRIPT_CASE
    default:
        return run_micro(&script_decoded.micro[e.start], out);
    }
}

// The decoded expression at an offset the control stack holds, or Checked.
uint32_t expression_index(ScriptDecoded& d, uint32_t p) {
    // The offset comes from a stack entry and not from a decoded statement, so it is tested before
    // any table is touched.
    if (p >= d.code_size)
        return Checked;
    uint32_t end = 0;
    return decode_expression(d, p, &end);
}

bool decoding_enabled = true;

} // namespace

// Turning decoding off detaches the cache from its context at once. Turning it on only permits it:
// the tables are set up by the next script_decode_reset.
void script_set_decoding(bool on) {
    decoding_enabled = on;
    if (!on)
        script_decoded.context = nullptr;
}

// Empties every table together, since op_at and the ops hold pointers into the others. Pointers to
// earlier ops or expressions are invalid afterwards.
void script_decode_reset(ScriptRunContext* c) {
    ScriptDecoded& d = script_decoded;
    d.context = nullptr;
    d.op_at.clear();
    d.expr_at.clear();
    d.ops.clear();
    d.exprs.clear();
    d.micro.clear();
    // Leaving here keeps context null, and with it the tables empty.
    if (!decoding_enabled || c->state != 0 || c->code_size == 0)
        return;
    d.context = c;
    // The code is not copied, so the decoded form is good only as long as this image stays in
    // place and unchanged; the generation number records which image it was.
    d.code = c->code;
    d.code_size = c->code_size;
    d.generation = bc_image_generation;
    d.op_at.assign(c->code_size, nullptr);
    d.expr_at.assign(c->code_size, NotDecoded);
    // At most one statement and one expression per offset: what the
    // statements point at stays where it is.
    d.ops.reserve(c->code_size);
    // micro is not reserved, which is why expressions refer to it by index.
    d.exprs.reserve(c->code_size);
}

namespace {

// What script_run_to_break stops at, and the script_run(1) calls it stands for.
struct BreakRun {
    const int32_t* lines;
    // With 0 no line counts as a breakpoint.
    int count;
    uint32_t calls;
};

[[gnu::always_inline]] inline bool is_breakpoint(const BreakRun& b, int32_t line) {
    for (int i = 0; i < b.count; ++i)
        if (b.lines[i] == line)
            return true;
    return false;
}

// The main loop: over the decoded form when it is ready, dispatching from the
// end of every statement; the checked path takes what it does not decode.
// ToBreak: at a line marker where script_run(1) returns, a line that is no
// breakpoint without a stop request goes on as the next call would.
template <bool ToBreak> void run_loop(int run, ScriptRunContext* c, BreakRun* br) {
    // Work done in this call; it starts at 0 each time, so the limit applies per call.
    uint32_t work_out = 0;
    if (c->state != 0 || !script_decoded_ready(c)) {
    checked_only:
        // Without the decoded form every statement goes through the checked path, until it asks to
        // return or the code ends.
        while (c->ip < c->code_size)
            if (!script_checked_iteration(run, c, work_out))
                return;
        // Falling off the end without an earlier error is reported as one; an error already set is
        // kept.
        if (c->state == 0)
            script_report_error(c, "SEG:CODE[%d]=%02X", int(c->ip), 0);
        return;
    }
    // In the order of FastKind, with the checked path at 0.
    static const void* const handlers[] = {
        &&checked, &&h_nops,  &&h_line, &&h_let,    &&h_if,    &&h_elif, &&h_else, &&h_endif,
        &&h_next,  &&h_while, &&h_wend, &&h_repeat, &&h_until, &&h_goto, &&h_call, &&h_return,
    };
    ScriptDecoded& d = script_decoded;
    const uint32_t size = c->code_size;
    const uint32_t limit = c->work_limit;
    const bool limited = limit != 0;
    const int capacity = c->stack_capacity;
    ScriptStackEntry* const stack = c->stack;
    // The table's storage does not move while the loop runs, but its entries fill in as statements
    // are decoded, so each dispatch reads them afresh.
    ScriptFastOp* const* const op_at = d.op_at.data();
    ScriptFastOp* op = nullptr;
    // ip, depth and work shadow the context from here on. Between two syncs only the locals are
    // current.
    uint32_t ip = c->ip;
    int depth = c->stack_depth;
    uint32_t work = work_out;
    int32_t v = 0;
    // Calls passed at line markers, and the breakpoints to look for.
    [[maybe_unused]] uint32_t calls = 0;
    [[maybe_unused]] const int breakpoints = ToBreak ? br->count : 0;

// Needed before every return and before each checked iteration. calls is cleared after being
// added, so that a second sync in the same run does not count it twice.
#define SCRIPT_SYNC()                                                                              \
    do {                                                                                           \
        c->ip = ip;                                                                                \
        c->stack_depth = depth;                                                                    \
        work_out = work;                                                                           \
        if constexpr (ToBreak) {                                                                   \
            br->calls += calls;                                                                    \
            calls = 0;                                                                             \
        }                                                                                          \
    } while (0)
    // The statement at IP: decoded, or the checked path.
#define SCRIPT_DISPATCH()                                                                          \
    do {                                                                                           \
        if (ip >= size)                                                                            \
            goto end_of_code;                                                                      \
        op = op_at[ip];                                                                            \
        if (op == nullptr)                                                                         \
            goto not_decoded;                                                                      \
        if (c->stop_requested.load(std::memory_order_relaxed))                                     \
            goto stopped;                                                                          \
        if (limited && work + op->work > limit)                                                    \
            goto checked;                                                                          \
        goto* handlers[op->kind];                                                                  \
    } while (0)
    // SCRIPT_DISPATCH where the stop request has just been looked at.
#define SCRIPT_DISPATCH_UNSTOPPED()                                                                \
    do {                                                                                           \
        if (ip >= size)                                                                            \
            goto end_of_code;                                                                      \
        op = op_at[ip];                                                                            \
        if (op == nullptr)                                                                         \
            goto not_decoded;                                                                      \
        if (limited && op->work > limit)                                                           \
            goto checked;                                                                          \
        goto* handlers[op->kind];                                                                  \
    } while (0)
    // A line marker behind a statement is taken in place, so that each
    // statement dispatches its successor from its own jump.
#define SCRIPT_DONE()                                                                              \
    do {                                                                                           \
        work += op->work;                                                                          \
        if (ip < size && (op = op_at[ip]) != nullptr && op->kind == F_LINE) {                      \
            if (c->stop_requested.load(std::memory_order_relaxed))                                 \
                goto stopped;                                                                      \
            if (limited && work + op->work > limit)                                                \
                goto checked;                                                                      \
            c->line = op->line;                                                                    \
            ip = op->next;                                                                         \
            c->line_ip = ip;                                                                       \
            if (!ToBreak && run != 1 && op->next_is_line)                                          \
                goto line_passed;                                                                  \
            work += op->work;                                                                      \
            if constexpr (ToBreak) {                                                               \
                if ((breakpoints == 0 || !is_breakpoint(*br, op->line)) &&                         \
                    !c->stop_requested.load(std::memory_order_relaxed)) {                          \
                    /* The next call starts here with its own work count. */                       \
                    ++calls;                                                                       \
                    work = 0;                                                                      \
                    SCRIPT_DISPATCH_UNSTOPPED();                                                   \
                }                                                                                  \
            }                                                                                      \
            goto stopped;                                                                          \
        }                                                                                          \
        SCRIPT_DISPATCH();                                                                         \
    } while (0)

    SCRIPT_DISPATCH();

not_decoded:
    // Never gives null: a statement that cannot be decoded yields the checked marker. The tests
    // after it are those of SCRIPT_DISPATCH, now that the work of the op is known.
    op = decode_statement(d, ip);
    if (c->stop_requested.load(std::memory_order_relaxed))
        goto stopped;
    if (limited && work + op->work > limit)
        goto checked;
    goto* handlers[op->kind];

checked:
    // Handlers come here before they change a variable or the control stack, with ip still on the
    // statement, so the checked path can run it again from its beginning.
    SCRIPT_SYNC();
    if (!script_checked_iteration(run, c, work_out))
        return;
    if (c->state != 0) // an error may leave the end check to the next pass
        goto checked_only;
    // The checked path may have moved any of the three, so the locals are read back.
    ip = c->ip;
    depth = c->stack_depth;
    work = work_out;
    SCRIPT_DISPATCH();

stopped:
    SCRIPT_SYNC();
    return;

end_of_code:
    // Running off the end of the code (only a damaged image does).
    SCRIPT_SYNC();
    script_report_error(c, "SEG:CODE[%d]=%02X", int(c->ip), 0);
    return;

h_nops:
    ip = op->next;
    SCRIPT_DONE();

h_line:
    c->line = op->line;
    ip = op->next;
    c->line_ip = ip;
    // Returns at the marker, except that an ordinary run passes a line followed directly by
    // another marker.
    if (ToBreak || run == 1 || !op->next_is_line) {
        work += op->work;
        if constexpr (ToBreak) {
            // In place of returning to script_run_to_break and being called again, counts the call
            // and starts a new one with its work at 0.
            if ((breakpoints == 0 || !is_breakpoint(*br, op->line)) &&
                !c->stop_requested.load(std::memory_order_relaxed)) {
                ++calls;
                work = 0;
                SCRIPT_DISPATCH_UNSTOPPED();
            }
        }
        SCRIPT_SYNC();
        return;
    }
// SCRIPT_DONE jumps here too, before it has added the work of the marker; the SCRIPT_DONE below
// adds it, and so works through a row of empty lines.
line_passed:
    SCRIPT_DONE();

h_let:
    // A failed evaluation leaves v and the variable as they were, so the checked path meets the
    // error with nothing changed.
    if (!expression_value(op->ex, v))
        goto checked;
    *op->var = v;
    // For a LET this flag means that the marker was taken along with it, so the line number is set
    // here.
    if (op->next_is_line)
        c->line = op->line;
    ip = op->next;
    SCRIPT_DONE();

h_if:
    // Every push tests for room first; at depth + 1 >= capacity the checked path decides what
    // happens.
    if (depth + 1 >= capacity || !expression_value(op->ex, v))
        goto checked;
    stack[depth] = ScriptStackEntry{};
    stack[depth].kind = CODE_IF;
    // Remembers whether a branch has been taken, for the ELIF or ELSE that follows.
    stack[depth].value = v != 0;
    ++depth;
    // op->work is the longest way; SCRIPT_DONE adds it.
    if (v == 0) {
        ip = op->drop ? op->exit : op->b;
        // With work 5 and a fused ELSE this takes back 3, so SCRIPT_DONE adds 2 in all: the IF and
        // the ELSE.
        work -= op->work - 1u - op->drop;
    } else if (op->jump_work != 0 && depth >= op->jump_drop) {
        // The IF entry is already pushed, so the GOTO's count includes it, as when the GOTO runs
        // by itself. With too few entries the IF goes to its branch normally and the GOTO is met
        // as a statement of its own.
        depth -= op->jump_drop;
        ip = op->jump;
        work -= op->work - op->jump_work;
    } else {
        ip = op->a;
        work -= op->work - 1u;
    }
    SCRIPT_DONE();

h_elif:
    if (depth == 0 || stack[depth - 1].kind != CODE_IF)
        goto checked;
    // An earlier branch was taken, so this condition is skipped without being evaluated, and a
    // division by zero in it does not matter.
    if (stack[depth - 1].value == 1) {
        ip = op->b;
        SCRIPT_DONE();
    }
    if (!expression_value(op->ex, v))
        goto checked;
    stack[depth - 1].value = v != 0;
    ip = v != 0 ? op->a : op->b;
    SCRIPT_DONE();

h_else:
    if (depth == 0 || stack[depth - 1].kind != CODE_IF)
        goto checked;
    if (op->drop == 0) {
        ip = stack[depth - 1].value ? op->b : op->a;
    } else if (stack[depth - 1].value) {
        --depth; // the ENDIF pops the IF entry on top
        ip = uint32_t(op->b) + 5;
    } else {
        ip = op->a;
        --work; // the ELSE alone
    }
    SCRIPT_DONE();

h_endif:
    if (depth == 0 || stack[depth - 1].kind != CODE_IF)
        goto checked;
    --depth;
    ip = op->next;
    SCRIPT_DONE();

h_next : {
    // Only a FOR entry on top is handled here; anything else, such as an entry left by a jump, is
    // for the checked path.
    if (depth == 0 || stack[depth - 1].kind != CODE_FOR)
        goto checked;
    const ScriptStackEntry& e = stack[depth - 1];
    // The limit and step expressions the entry names, remembered by the NEXT.
    if (e.limit != op->limit_at) {
        op->limit_at = e.limit;
        op->limit_expr = expression_index(d, e.limit);
        // Only a constant limit is kept as a value. Any other is evaluated on each pass, since the
        // body may change the variables in it.
        op->limit_constant = op->limit_expr != Checked &&
                             d.exprs[op->limit_expr - 2].shape == ScriptDecodedExpr::Constant;
        op->limit_value = op->limit_constant ? d.exprs[op->limit_expr - 2].k1 : 0;
    }
    int32_t limit_value, step = 1;
    if (op->limit_constant)
        limit_value = op->limit_value;
    else if (op->limit_expr == Checked ||
             !expression_value(&d.exprs[op->limit_expr - 2], limit_value))
        goto checked;
    // 0xFFFF stands for a loop without a step expression, which keeps the step of 1.
    if (e.step != 0xFFFF) {
        if (e.step != op->step_at) {
            op->step_at = e.step;
            op->step_expr = expression_index(d, e.step);
        }
        if (op->step_expr == Checked || !expression_value(&d.exprs[op->step_expr - 2], step))
            goto checked;
    }
    // Changed only after limit and step are both known: going to the checked path later than this
    // would add the step twice.
    int32_t& var = script_variable(uint16_t(e.value));
    var = int32_t(uint32_t(var) + uint32_t(step));
    // The direction follows the sign of the step, and 0 counts as upward. With limit 3 and step 1,
    // a variable at 3 becomes 4 and the loop ends with the variable left at 4.
    if (step < 0 ? var >= limit_value : var <= limit_value) {
        ip = e.body;
    } else {
        --depth;
        ip = op->a;
    }
    SCRIPT_DONE();
}

h_while:
    if (!expression_value(op->ex, v))
        goto checked;
    if (v != 0) {
        // Tested only when the loop is entered, as a false condition pushes nothing.
        if (depth + 1 >= capacity)
            goto checked;
        stack[depth] = ScriptStackEntry{};
        stack[depth].kind = CODE_WHILE;
        // b leads to the WEND, and 5 bytes further is the statement after it.
        stack[depth].exit = uint16_t(op->b + 5);
        ++depth;
        ip = op->a;
    } else {
        ip = uint32_t(op->b) + 5;
    }
    SCRIPT_DONE();

h_wend:
    if (depth == 0)
        goto checked;
    // The WHILE could not be fused: pop its entry and go back to it, where it tests its condition
    // and pushes again.
    if (op->jump_work == 0) {
        --depth;
        ip = op->b;
        SCRIPT_DONE();
    }
    // The WHILE's condition: the WEND's pop and the WHILE's push meet in the
    // top entry.
    if (!expression_value(op->ex, v))
        goto checked;
    if (v != 0) {
        // Rewrites the entry in place, so the depth does not change and no room has to be tested
        // for.
        stack[depth - 1] = ScriptStackEntry{};
        stack[depth - 1].kind = CODE_WHILE;
        stack[depth - 1].exit = uint16_t(op->exit);
        ip = op->jump;
    } else {
        --depth;
        ip = op->exit;
    }
    SCRIPT_DONE();

h_repeat:
    if (depth + 1 >= capacity)
        goto checked;
    stack[depth] = ScriptStackEntry{};
    stack[depth].kind = CODE_REPEAT;
    stack[depth].exit = uint16_t(op->exit);
    ++depth;
    ip = op->next;
    SCRIPT_DONE();

h_until:
    if (depth == 0 || !expression_value(op->ex, v))
        goto checked;
    // The entry is popped whether the loop repeats or ends; a zero condition goes back.
    --depth;
    ip = v == 0 ? op->b : op->next;
    SCRIPT_DONE();

h_goto:
    // Tested before subtracting, so that depth cannot become negative.
    if (depth < op->drop)
        goto checked;
    depth -= op->drop;
    ip = op->a;
    SCRIPT_DONE();

h_call:
    if (depth + 1 >= capacity)
        goto checked;
    stack[depth] = ScriptStackEntry{};
    stack[depth].kind = CODE_CALL;
    // The return address shares the value field that an IF uses for its outcome; the kind tells
    // them apart, so h_return tests it first.
    stack[depth].value = int32_t(op->next);
    ++depth;
    ip = op->a;
    SCRIPT_DONE();

h_return:
    if (depth == 0 || stack[depth - 1].kind != CODE_CALL)
        goto checked;
    --depth;
    // The popped entry is still readable, as nothing has been pushed over it.
    ip = uint32_t(stack[depth].value);
    SCRIPT_DONE();

#undef SCRIPT_DONE
#undef SCRIPT_DISPATCH_UNSTOPPED
#undef SCRIPT_DISPATCH
#undef SCRIPT_SYNC
}

// A stop request seen in the middle of a line, or where a jump has landed in
// another line than the one marked: the line runs on to its end as the call
// would have run it, so that the line marked is the next to run. A loop that
// goes back within the line ends it there (one pass at most), so that a line
// that loops by itself still stops at once. start, start_line: IP and line when
// the call began; a call that ran nothing (or came back to where it began) leaves
// everything as it is.
void finish_line(int run, ScriptRunContext* c, uint32_t start, int start_line) {
    // ip equal to line_ip means execution stands right behind a line marker, so there is no part
    // of a line left to run.
    if (c->state != 0 || (c->ip == start && c->line == start_line) || c->ip == c->line_ip ||
        !c->stop_requested.load(std::memory_order_relaxed))
        return;
    const uint32_t limit = c->work_limit;
    // Without a limit of its own the context gets the step budget for this stretch, so that
    // finishing the line cannot go on for ever. The old value is put back at the end.
    c->work_limit = limit != 0 ? limit : script_step_budget();
    uint32_t work = 0;
    bool went_back = false;
    while (c->ip < c->code_size) {
        const uint32_t before = c->ip;
        // Read before the iteration, because ip moves on with it.
        const uint8_t code = c->code[before];
        // After a loop went back only the line markers it landed on are passed.
        if (went_back && !is_nop(code) && code != CODE_LINE)
            break;
        if (!script_checked_iteration(run, c, work, false))
            break;
        // A jump back within the marked line is its loop; one back into another line
        // (a REPEAT, a label behind its line's marker) runs on to that line's end.
        if (c->ip < before && c->ip >= c->line_ip)
            went_back = true;
    }
    // The line may have been the last thing in the code, so the end is tested here as in run_loop.
    if (c->state == 0 && c->ip >= c->code_size)
        script_report_error(c, "SEG:CODE[%d]=%02X", int(c->ip), 0);
    c->work_limit = limit;
}

} // namespace

void script_run(int run, ScriptRunContext* c) {
    // Taken before the loop moves them, for finish_line to see whether anything ran.
    const uint32_t start = c->ip;
    const int start_line = c->line;
    run_loop<false>(run, c, nullptr);
    finish_line(run, c, start, start_line);
}

// Does the work of repeated script_run(1) calls without returning between lines, and gives back
// how many such calls it stands for. It ends at a breakpoint, at a stop request, at the work limit
// or when the state is no longer 0.
uint32_t script_run_to_break(ScriptRunContext* c, const int32_t* breakpoints, int count) {
    // A negative count is treated as no breakpoints.
    BreakRun br{breakpoints, count > 0 ? count : 0, 0};
    const uint32_t start = c->ip;
    const int start_line = c->line;
    // Cleared so that a limit reached in an earlier run does not end this one after its first
    // pass.
    c->work_limit_reached = false;
    while (c->state == 0) {
        // Counts the call that begins here; run_loop adds those it passes at line markers. Three
        // lines passed in place and a return at the fourth make 4.
        ++br.calls;
        run_loop<true>(1, c, &br);
        // Looked at again here because run_loop also returns from the checked path, where the
        // breakpoints have not been compared.
        if (c->work_limit_reached || c->stop_requested.load(std::memory_order_relaxed) ||
            is_breakpoint(br, c->line))
            break;
    }
    finish_line(1, c, start, start_line);
    return br.calls;
}
