// Expression compiler: a scanner into token codes, then the conversion of the
// tokens into the postfix form the evaluator runs.
#include "bcompile.h"
#include "bctext.h"

#include "sberr.h"
#include "sbkeywords.h"

#include <cstdio>
#include <cstring>

namespace {

BcState& evalState = bc_state;

const char* const UnitName = "Core\\Compile\\ceval";

bool is_hex(char c) {
    return bc_is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Expects a character that is_hex accepted. Lower-case letters come after upper-case ones in
// ASCII, so one comparison tells them apart: 'b' gives 11.
int hex_value(char c) {
    if (bc_is_digit(c))
        return c - '0';
    if (c >= 'a')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

bool is_base_letter(char c) {
    // strchr also finds the terminating zero, so '\0' has to be excluded first.
    return c && std::strchr("BbHhXxOo", c) != nullptr;
}

// ---- scanner ----

// Scans text into tokens; do_pos receives the position behind a DO word.
void scan(const std::string& t, CodeBuffer* out, size_t& do_pos) {
    // The tokens keep the order of the source. Each operator is written as a class byte and an
    // operator byte, so the converter can decide precedence from the class alone.
    size_t i = 0;
    const size_t n = t.size();
    int depth = 0;
    // Reads as '\0' past the end, which spares the look-ahead tests below their own bounds checks.
    auto at = [&](size_t k) -> char { return k < n ? t[k] : '\0'; };
    while (i < n && !evalState.error) {
        char c = t[i];
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= ' ') {
            ++i;
            continue;
        }
        // '&' directly followed by X, H, O or B starts a number. Any other '&' falls through to
        // the operators below.
        if (bc_is_digit(c) || c == '.' ||
            (c == '&' && std::strchr("XHOB", at(i + 1)) && at(i + 1))) {
            int32_t value = 0;
            std::string text;
            BcLiteralKind kind = bc_parse_literal(t, i, value, text);
            if (kind == LiteralInteger)
                bc_add_i32(out, value);
            else if (kind == LiteralFloat)
                bc_report_error("Not support float data: ' %s '", text.c_str());
            else
                bc_report_error("Error on numeric expression");
            continue;
        }
        if (c == '\'')
            break;
        if (bc_is_letter(c) || c == '?' || c == '_') {
            std::string word;
            if (c == '?') {
                word = "?";
                ++i;
                word += bc_read_word(t, i);
            } else {
                word = bc_read_word(t, i);
            }
            int code;
            // The order of the lookups settles what a word means. Variables come last, so a
            // variable cannot hide a built-in function, special word or operator.
            if ((code = builtin_function_lookup(word.c_str())) >= 0) {
                bc_add_builtin_call(out, uint16_t(code));
            } else if ((code = special_word_lookup(word.c_str())) >= 0) {
                if (code == CODE_DO) {
                    // Only the text before DO becomes tokens; bc_compile_expression handles the
                    // rest from this position.
                    do_pos = i;
                    break;
                }
                bc_add_byte(out, uint8_t(code));
            } else if ((code = operator_lookup(word.c_str())) >= 0) {
                // The lookup packs both bytes into one number, the class in the high byte and the
                // operator in the low one.
                bc_add_byte(out, uint8_t(code >> 8));
                bc_add_byte(out, uint8_t(code));
            } else if (keyword_lookup(word.c_str()) >= 0 ||
                       builtin_procedure_lookup(word.c_str()) >= 0) {
                bc_report_error(
                    "Statement %s must be on the left side (the first keyword of the line)",
                    word.c_str());
            } else {
                // An empty pair of parentheses behind a variable is dropped, so A() and A give the
                // same tokens.
                if (at(i) == '(' && at(i + 1) == ')')
                    i += 2;
                int var = bc_find_variable(word.c_str());
                if (var < 0)
                    bc_report_error("Wrong variable name: %s", word.c_str());
                else
                    bc_add_code_word(out, CODE_VAR, uint16_t(var));
            }
            continue;
        }
        if (c == ',' || c == ';' || c == '#') {
            bc_add_byte(out, CODE_SEP);
            bc_add_byte(out, uint8_t(c));
            ++i;
            continue;
        }
        if (c == '"') {
            size_t close = t.find('"', i + 1);
            // A string without a closing quote runs to the end of the text.
            size_t end = close == std::string::npos ? n : close;
            if (!evalState.strings_allowed) {
                bc_report_error("Not support string data");
                break;
            }
            if (!bc_add_string_bytes(out, t.data() + i + 1, uint32_t(end - i - 1))) {
                bc_report_error("STRING TOO BIG");
                break;
            }
            i = close == std::string::npos ? n : close + 1;
            continue;
        }
        if (c == '(') {
            bc_add_byte(out, CODE_LPAREN);
            ++depth;
            ++i;
            continue;
        }
        if (c == ')' || c == ']') {
            bc_add_byte(out, CODE_RPAREN);
            --depth;
            ++i;
            continue;
        }
        if (c == '[') {
            // A bracket becomes a call of a built-in function with the contents as its arguments.
            // That is why ']' above yields the same token as ')' and both share one depth count.
            bc_add_builtin_call(out, BuiltinBracketId);
            bc_add_byte(out, CODE_LPAREN);
            ++depth;
            ++i;
            continue;
        }
        // Operators of two characters have to be tested before the single ones they start with, or
        // "<=" would be read as '<' and a stray '='.
        char c2 = at(i + 1);
        auto op = [&](uint8_t cls, uint8_t code, size_t len) {
            bc_add_byte(out, cls);
            bc_add_byte(out, code);
            i += len;
        };
        if (c == '+' || c == '-') {
            op(CODE_ADD, c == '+' ? OP_ADD : OP_SUB, 1);
        } else if (c == '*' || c == '/' || c == '\\' || c == '%') {
            op(CODE_MUL,
               c == '*'    ? OP_MUL
               : c == '/'  ? OP_DIV
               : c == '\\' ? OP_IDIV
                           : OP_PERCENT,
               1);
        } else if (c == '<' && c2 == '<') {
            // Shifts share the class of + and -, so they have equal precedence and group from the
            // left: 1 + 2 << 3 is (1 + 2) << 3, which is 24.
            op(CODE_ADD, OP_SHL, 2);
        } else if (c == '>' && c2 == '>') {
            op(CODE_ADD, OP_SHR, 2);
        } else if (c == '^') {
            op(CODE_POW, '^', 1);
            bc_report_error("Not support operator: '^'");
        } else if ((c == '<' && c2 == '=') || (c == '=' && c2 == '<')) {
            op(CODE_CMP, OP_LE, 2);
        } else if ((c == '>' && c2 == '=') || (c == '=' && c2 == '>')) {
            op(CODE_CMP, OP_GE, 2);
        } else if ((c == '<' && c2 == '>') || (c == '!' && c2 == '=')) {
            op(CODE_CMP, OP_NE, 2);
        } else if (c == '>') {
            op(CODE_CMP, OP_GT, 1);
        } else if (c == '<') {
            op(CODE_CMP, OP_LT, 1);
        } else if (c == '=' && c2 == '=') {
            op(CODE_CMP, OP_EQ, 2);
        } else if (c == '=') {
            // i does not move here; the loop ends because the report sets the error flag.
            bc_report_error("Unknown operator: '%c'", c);
        } else if (c == '&' && c2 == '&') {
            // All four logic operators have one class and group from the left, so A || B && C is
            // (A || B) && C.
            op(CODE_LOGIC, OP_AND, 2);
        } else if (c == '|' && c2 == '|') {
            op(CODE_LOGIC, OP_OR, 2);
        } else if (c == '&') {
            op(CODE_LOGIC, OP_BAND, 1);
        } else if (c == '|') {
            op(CODE_LOGIC, OP_BOR, 1);
        } else if (c == '~') {
            op(CODE_UNARY, OP_BNOT, 1);
        } else if (c == '!') {
            op(CODE_UNARY, OP_NOT, 1);
        } else {
            bc_report_error("Unknown operator: '%c'", c);
        }
    }
    // A DO or an apostrophe also leads here, so the parentheses must balance before either of
    // them.
    if (!evalState.error && depth != 0)
        bc_report_error("Missing ')'");
    bc_add_eoc(out);
}

// ---- converter ----

struct Converter {
    // Recursive descent over the tokens: top calls level, which descends through the binary
    // classes to unary, paren and operand. The read position in the input buffer is the shared
    // cursor, and each method leaves it on the first token it did not use.
    CodeBuffer* in;
    CodeBuffer* out;

    uint8_t peek() const {
        // Past the end this reads as the end code, so the loops stop even without a terminator.
        return in->position < in->length ? in->data[in->position] : uint8_t(CODE_EOC);
    }
    uint8_t peek_op() const {
        return in->position + 1 < in->length ? in->data[in->position + 1] : 0;
    }
    void copy() {
        // Moves a code together with its operand bytes, which keeps the cursor on a token
        // boundary.
        uint32_t n = code_length(in->data, in->length, in->position);
        bc_add_bytes(out, in->data + in->position, n);
        in->position += n;
    }
    bool failed() const { return evalState.error != 0; }

    // Internal errors: the flag grows, the line and text are those of now.
    void internal(int place, const char* what) {
        char text[ScriptMessageSize];
        script_format(text, sizeof text, "EXPR: %s", what);
        std::printf("C %s:%d, : %d, %s (CS:IP=%d)\n", UnitName, place, evalState.line, text,
                    int(in->position));
        std::fflush(stdout);
        // Callers test only for a value other than zero, so counting up works as well as setting
        // 1.
        evalState.error += 1;
        script_set_error(evalState.line, text);
    }

    void top() {
        bool first = true;
        while (!failed()) {
            uint8_t t = peek();
            if (t == CODE_EOC || t == CODE_LINE)
                break;
            // Separators go straight to the output, so a list such as A, B becomes two expressions
            // with the separator between them.
            if (is_separator_code(t)) {
                copy();
                first = false;
                continue;
            }
            if (first && t == CODE_CMP) {
                internal(524, "SYNTAX ERROR (1st OP)");
                return;
            }
            first = false;
            level(0);
        }
    }

    void level(int i) {
        // Ordered from loosest to tightest binding; the index is the recursion depth.
        static const uint8_t classes[] = {CODE_LOGIC, CODE_CMP, CODE_ADD, CODE_MUL, CODE_POW};
        if (i == 5) {
            unary();
            return;
        }
        level(i + 1);
        // The left value is pushed, the right one computed, then the left one popped for the
        // operator. A + B * 2 comes out as A, PUSH, B, PUSH, 2, POP, *, POP, +. Taking the right
        // side from the next level and looping here groups from the left, so 10 - 4 - 3 gives 3.
        while (!failed() && peek() == classes[i]) {
            uint8_t op = peek_op();
            in->position += 2;
            bc_add_byte(out, CODE_PUSH);
            level(i + 1);
            bc_add_byte(out, CODE_POP);
            bc_add_byte(out, classes[i]);
            bc_add_byte(out, classes[i] == CODE_POW ? uint8_t('^') : op);
        }
    }

    // A unary operator binds tighter than every binary one; its operand may
    // itself be unary (- -A, NOT NOT A).
    void unary() {
        uint8_t t = peek();
        // The scanner gives a sign the class of binary + and -. Only its place before an operand
        // shows that it is unary, so it is written out under CODE_UNARY, behind the operand.
        if (t == CODE_UNARY || t == CODE_ADD) {
            uint8_t op = peek_op();
            in->position += 2;
            unary();
            bc_add_byte(out, CODE_UNARY);
            bc_add_byte(out, op);
            return;
        }
        paren();
    }

    void paren() {
        if (peek() != CODE_LPAREN) {
            operand();
            return;
        }
        // Parentheses stay in the output around the postfix code of their contents.
        copy();
        if (peek() == CODE_RPAREN) {
            copy();
            return;
        }
        level(0);
        if (failed())
            return;
        if (peek() == CODE_SEP || peek() == CODE_RPAREN) {
            copy();
            return;
        }
        internal(141, "MISSING ')'");
    }

    void operand() {
        uint8_t t = peek();
        // There is no operand here. The separator stays unread for the caller, which may need it
        // to close a group or an argument list.
        if (is_separator_code(t))
            return;
        copy();
        // A '(' directly behind a variable or built-in function opens its arguments; elsewhere it
        // is a group and is left to paren.
        if ((t == CODE_VAR || t == CODE_BUILTIN) && peek() == CODE_LPAREN)
            arguments();
    }

    void arguments() {
        copy();
        while (!failed()) {
            uint8_t t = peek();
            if (t == CODE_RPAREN) {
                copy();
                return;
            }
            // Separators are copied one by one, so an omitted argument as in (A,,B) stays visible
            // as two separators in a row.
            if (t == CODE_SEP) {
                copy();
                continue;
            }
            if (is_separator_code(t)) {
                internal(193, "MISSING ')'");
                return;
            }
            level(0);
            if (failed())
                return;
            // Each argument is a complete expression, nested calls included, so only a separator
            // or the closing parenthesis may follow it.
            t = peek();
            if (t != CODE_SEP && t != CODE_RPAREN) {
                internal(248, "MISSING ')'");
                return;
            }
        }
    }
};

} // namespace

BcLiteralKind bc_parse_literal(const std::string& s, size_t& pos, int32_t& value,
                               std::string& text) {
    const size_t n = s.size();
    auto at = [&](size_t k) -> char { return k < n ? s[k] : '\0'; };
    size_t start = pos;
    BcLiteralKind kind = LiteralInteger;
    uint32_t v = 0;
    // Two prefixes are accepted, '&' and '0', so &HFF and 0xFF both give 255.
    if (at(pos) == '&' || (at(pos) == '0' && is_base_letter(at(pos + 1)))) {
        char letter = at(pos + 1);
        if (letter >= 'a' && letter <= 'z')
            letter = char(letter - 32);
        if (!is_base_letter(letter)) {
            ++pos;
            text = s.substr(start, pos - start);
            return LiteralError;
        }
        pos += 2;
        if (letter == 'H' || letter == 'X') {
            // Each digit shifts the value by four bits: 1F gives 1, then 31. Beyond eight digits
            // the highest ones drop out, and only the last eight count.
            while (is_hex(at(pos)))
                v = (v << 4) | uint32_t(hex_value(s[pos++]));
        } else {
            uint32_t base = letter == 'B' ? 2 : 8;
            while (bc_is_digit(at(pos))) {
                uint32_t d = uint32_t(s[pos++] - '0');
                // A digit too large for the base is read but adds nothing, so &B1021 gives 1, 2,
                // 5.
                if (d < base)
                    v = v * base + d;
            }
        }
    } else {
        bool dot = false, exponent = false;
        // Finds only the extent and shape of the number; the value is computed afterwards. An E
        // counts as an exponent only if a sign, a digit or a dot follows.
        while (true) {
            char c = at(pos);
            if (bc_is_digit(c)) {
                ++pos;
            } else if (c == '.' && !exponent) {
                if (dot) {
                    text = s.substr(start, pos - start);
                    return LiteralError;
                }
                dot = true;
                ++pos;
            } else if ((c == 'E' || c == 'e') && !exponent &&
                       (at(pos + 1) == '+' || at(pos + 1) == '-' || bc_is_digit(at(pos + 1)) ||
                        at(pos + 1) == '.')) {
                exponent = true;
                pos += 2;
            } else {
                break;
            }
        }
        // Eight digits reach at most 99999999, which fits in 32 bits. Anything longer is classed
        // as a float, even if its value would fit.
        if (dot || exponent || pos - start > 8) {
            kind = LiteralFloat;
        } else {
            for (size_t k = start; k < pos; ++k)
                v = v * 10 + uint32_t(s[k] - '0');
        }
    }
    text = s.substr(start, pos - start);
    // A letter directly behind the number makes it an error, so 12AB is not read as 12 and a name.
    if (bc_is_letter(at(pos)))
        return LiteralError;
    while (pos < n && bc_is_blank(s[pos]))
        ++pos;
    // Values with the top bit set become negative: &HFFFFFFFF gives -1.
    value = int32_t(v);
    return kind;
}

void bc_compile_expression(const std::string& text, bool end) {
    if (evalState.error)
        return;
    std::string t = bc_trim(text);
    // Empty text writes nothing, not even the end code that the caller asked for.
    if (t.empty())
        return;
    CodeBuffer tokens;
    code_buffer_create(&tokens);
    size_t do_pos = std::string::npos;
    scan(t, &tokens, do_pos);
    if (!evalState.error) {
        // The postfix form is built in a buffer of its own and appended only on success, so a
        // failed expression leaves no partial code behind.
        CodeBuffer postfix;
        code_buffer_create(&postfix);
        Converter conv{&tokens, &postfix};
        conv.top();
        if (!evalState.error) {
            bc_append_buffer(&evalState.code, &postfix);
            if (end)
                bc_add_eoc(&evalState.code);
        }
        code_buffer_free(&postfix);
    }
    code_buffer_free(&tokens);
    if (evalState.error || do_pos == std::string::npos)
        return;

    // DO: the rest is the block's body, followed by its closing word.
    std::string body = bc_trim(t.substr(do_pos));
    // With nothing behind DO, the block continues on later lines, and pending_close is left as it
    // is.
    if (body.empty())
        return;
    // An empty pending_close means that no statement is waiting for a block on this line.
    if (evalState.pending_close[0] == 0) {
        bc_report_error("Invalid use of DO keyword");
        return;
    }
    // Copied and cleared before the body is compiled, because the body is a full statement that
    // may use pending_close for itself. The closing word must come after it.
    std::string closing = evalState.pending_close;
    evalState.pending_close[0] = 0;
    script_compile_statement(body.c_str());
    script_compile_statement(closing.c_str());
}

// A null text is treated like an empty one.
void script_compile_expression(const char* text) {
    bc_compile_expression(text ? text : "", true);
}
