/*
 * Turns the text of a script into byte code in one walk over its lines. bc_pass1 cleans the text,
 * refuses lines the language lacks, joins lines ending in '&' and hands each statement to
 * compile_statement, which takes off a label, picks a handler by the first word and calls itself
 * for what follows a ':'. Code goes to st.code and DATA values to st.data; jumps hold label
 * indexes, and block statements start with two zero words. Variables must be declared beforehand,
 * as names are only looked up here. Once an error is set, compile_statement does nothing more.
 */
#include "bcompile.h"
#include "bctext.h"

#include "sbkeywords.h"

#include <cstring>
#include <vector>

namespace {

// A reference to the one global state, not a copy: the functions below pass results to each other
// through it, so two compilations cannot run side by side.
BcState& st = bc_state;

void set_pending(const char* word) {
    // strncpy writes no terminator when the word fills the space, so the last byte is set by hand.
    // A nested opener replaces the word of the outer one.
    std::strncpy(st.pending_close, word, sizeof st.pending_close - 1);
    st.pending_close[sizeof st.pending_close - 1] = 0;
}

bool starts_with(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool all_digits(const std::string& s) {
    // An empty word must not count as a number, or compile_statement could take it for a line
    // label.
    if (s.empty())
        return false;
    for (char c : s)
        if (!bc_is_digit(c))
            return false;
    return true;
}

// Upper case outside quotes, blanks folded, control characters dropped, a
// line feed at the end.
std::string prepare_text(const char* text) {
    std::string out;
    size_t n = std::strlen(text);
    out.reserve(n + 4);
    bool quoted = false;
    // Starting as if a blank had just been written drops the blanks at the very start of the text.
    bool blank = true;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            quoted = !quoted;
            out += char(c);
            blank = false;
            continue;
        }
        // Text in quotes is copied as it stands, so its case, blanks and control characters
        // survive.
        if (quoted) {
            out += char(c);
            blank = false;
            continue;
        }
        if (c == '\n') {
            out += '\n';
            blank = false;
            // Skips the indentation of the next line, so the prefix tests in bc_pass1 can look at
            // the first character.
            while (i + 1 < n && (text[i + 1] == ' ' || text[i + 1] == '\t'))
                ++i;
        } else if (c == ' ' || c == '\t') {
            if (!blank)
                out += ' ';
            blank = true;
            continue;
        } else if (bc_is_lead(c) && i + 1 < n && text[i + 1] != '\n') {
            // A lead byte takes its second byte along unchanged; otherwise a second byte in the
            // range 'a' to 'z' would be upper-cased and the character spoiled. A line feed is not
            // swallowed this way.
            out += char(c);
            out += text[++i];
        } else if (c < '!' && c < 0x80) {
            continue;
        } else if (c >= 'a' && c <= 'z') {
            out += char(c - 32);
        } else {
            out += char(c);
        }
        blank = false;
    }
    // split_lines returns a line only when it meets its line feed, so without this one the last
    // line of a text would be lost.
    out += '\n';
    return out;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

void emit_marker() {
    bc_add_code_word(&st.code, CODE_LINE, uint16_t(st.line));
}

// Position of the first ':' outside quotes and parentheses, or npos.
size_t find_split(const std::string& s) {
    // In "=F(1:2):B=1" the colon at 4 is inside parentheses, so the result is 7. A surplus ')'
    // makes the depth negative, and a colon still splits there, which leaves the fault to
    // check_balance.
    bool quoted = false;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ':' && depth <= 0)
            return i;
    }
    return std::string::npos;
}

// Quotes and parentheses of an argument text; false after reporting.
bool check_balance(const std::string& s) {
    bool quoted = false;
    int open = 0, close = 0;
    // Only the totals are compared, not the order. An open quote is reported first, because
    // parentheses after it were not counted.
    for (char c : s) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++open;
        else if (!quoted && c == ')')
            ++close;
    }
    if (quoted) {
        bc_report_error("Expression: Missing (\"), string remains open");
        return false;
    }
    if (open > close) {
        bc_report_error("Expression: Missing ')'");
        return false;
    }
    if (close > open) {
        bc_report_error("Expression: Missing '('");
        return false;
    }
    return true;
}

void compile_statement(const std::string& text);

// The THEN or ELSE branch of a one-line IF: a leading number means GOTO.
std::string branch_text(const std::string& s) {
    std::string t = bc_trim(s);
    // "IF A THEN 100" must jump. Without the GOTO in front, compile_statement would read the bare
    // number as the definition of label 100.
    if (!t.empty() && bc_is_digit(t[0]))
        return "GOTO " + t;
    return t;
}

void emit_block(uint8_t code) {
    // The node describes the statement at the end of the code, so it has to be added before the
    // opcode is written.
    bc_add_node();
    bc_add_code_two_words(&st.code, code, 0, 0);
}

void open_level() {
    // The level falls again at the closing statement, but the counter only rises here, so two
    // blocks that follow each other at one level still differ.
    ++st.level;
    ++st.block_counter;
}

bool one_line_if(const std::string& rest) {
    // The word needs a blank on both sides. A line that ends in THEN has been trimmed, so it is
    // not found here and the IF is compiled as a block.
    size_t then = rest.find(" THEN ");
    if (then == std::string::npos)
        return false;
    size_t body = then + 6;
    while (body < rest.size() && bc_is_blank(rest[body]))
        ++body;
    // Up to here nothing has been emitted, so on false the caller can still compile the block form
    // from the start.
    if (body >= rest.size() || rest[body] == ':')
        return false;

    open_level();
    emit_block(CODE_IF);
    bc_compile_expression(rest.substr(0, then), true);
    bc_add_eoc(&st.code);

    std::string part = branch_text(rest.substr(body));
    size_t e = std::string::npos;
    // Looks for the first ELSE with a blank on each side. With a second IF inside the THEN branch,
    // that first ELSE goes to the outer IF, and the inner one gets only the text before it.
    for (size_t i = 1; i + 4 < part.size(); ++i) {
        if ((part[i - 1] == ' ' || part[i - 1] == '\t') && part.compare(i, 4, "ELSE") == 0 &&
            (part[i + 4] == ' ' || part[i + 4] == '\t')) {
            e = i;
            break;
        }
    }
    if (e != std::string::npos) {
        compile_statement(part.substr(0, e));
        bc_add_eoc(&st.code);
        emit_block(CODE_ELSE);
        bc_add_eoc(&st.code);
        // The branch runs to the end of the line, colons included; compile_statement splits it
        // further.
        compile_statement(branch_text(part.substr(e + 4)));
    } else {
        compile_statement(part);
    }
    bc_add_eoc(&st.code);
    // ENDIF is emitted before the level drops, so that its node is added at the same level as the
    // one of its IF.
    emit_block(CODE_ENDIF);
    --st.level;
    return true;
}

void compile_assignment(const std::string& word, const std::string& args) {
    // The caller sends only non-empty arguments here, so the first character can be read. A '('
    // means an array element on the left.
    if (args[0] == '(') {
        size_t eq = std::string::npos;
        bool quoted = false;
        // The first '=' outside quotes ends the left side; later ones belong to the expression as
        // comparisons.
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == '"')
                quoted = !quoted;
            else if (!quoted && args[i] == '=') {
                eq = i;
                break;
            }
        }
        if (eq == std::string::npos) {
            bc_report_error("LET/CONST/APPEND: Missing '='");
            return;
        }
        std::string left = bc_trim(args.substr(0, eq));
        int open = 0, close = 0;
        for (char c : left) {
            open += c == '(';
            close += c == ')';
        }
        if (open > close) {
            bc_report_error("Array: Missing ')', (left side of expression)");
            return;
        }
        if (close > open) {
            bc_report_error("Array: Missing '(', (left side of expression)");
            return;
        }
        // The '(' that opens the index must be closed by the last character.
        int depth = 0;
        size_t match = std::string::npos;
        for (size_t i = 0; i < left.size(); ++i) {
            if (left[i] == '(')
                ++depth;
            else if (left[i] == ')' && --depth == 0) {
                match = i;
                break;
            }
        }
        // "(1)+(2)" has equal totals, but its first '(' closes at position 2 of 6, so it is no
        // single index and is refused.
        if (match != left.size() - 1) {
            bc_report_error("Array: syntax error");
            return;
        }
        int var = bc_find_variable(word.c_str());
        if (var < 0) {
            bc_report_error("Wrong variable name: %s", word.c_str());
            return;
        }
        // The checks of the left side are done before this first byte, so a refused one leaves no
        // half-written LET in the code.
        bc_add_byte(&st.code, CODE_LET);
        bc_add_code_word(&st.code, CODE_VAR, uint16_t(var));
        bc_add_byte(&st.code, CODE_LPAREN);
        // Drops the outer parentheses, which are emitted as codes of their own: "(I+1)" passes on
        // "I+1".
        bc_compile_expression(left.substr(1, left.size() - 2), false);
        bc_add_byte(&st.code, CODE_RPAREN);
        bc_add_byte(&st.code, CODE_CMP);
        bc_add_byte(&st.code, '=');
        bc_compile_expression(args.substr(eq + 1), true);
        return;
    }

    std::string expr;
    // The short forms are rewritten as text and compiled like a plain assignment: X++ becomes X+1,
    // and X*=2+3 becomes X*2+3.
    if (starts_with(args, "++")) {
        expr = word + "+1";
    } else if (starts_with(args, "--")) {
        expr = word + "-1";
    } else if (starts_with(args, "<<")) {
        bc_report_error("Not support operator: <<=");
        return;
    } else if (args[0] == '=') {
        expr = args.substr(1);
    } else {
        // name op= expr is name op expr, without parentheses.
        expr = word + args[0] + args.substr(2);
    }
    int var = bc_find_variable(word.c_str());
    if (var < 0) {
        bc_report_error("Wrong variable name: %s", word.c_str());
        return;
    }
    bc_add_byte(&st.code, CODE_LET);
    bc_add_code_word(&st.code, CODE_VAR, uint16_t(var));
    bc_add_byte(&st.code, CODE_CMP);
    bc_add_byte(&st.code, '=');
    bc_compile_expression(expr, true);
}

bool is_assignment(const std::string& args) {
    if (args.empty())
        return false;
    // "<<" counts as an assignment so that compile_assignment can name it in its error. The same
    // test lets compile_statement catch a keyword used on the left side.
    if (args[0] == '=' || starts_with(args, "++") || starts_with(args, "--") ||
        starts_with(args, "<<"))
        return true;
    return args.size() > 1 && std::strchr("-+/\\*^%&|", args[0]) != nullptr && args[1] == '=';
}

void compile_for(const std::string& args) {
    size_t eq = args.find('=');
    if (eq == std::string::npos) {
        bc_report_error("FOR: Missing '=' ");
        return;
    }
    // For "I = 1 TO 10" the name is "I", and " 1 TO 10" later goes to the expression compiler
    // whole, with TO and any STEP still in it.
    std::string var_text = bc_trim(args.substr(0, eq));
    if (var_text.empty() || !bc_is_letter(var_text[0])) {
        bc_report_error("FOR: %s is not a variable", var_text.c_str());
        return;
    }
    char name[NameLimit + 1];
    bc_normalize_name(var_text.c_str(), name);
    // Steps over the name and the blanks behind it, so that both "I(" and "I (" are seen as an
    // array.
    size_t after = std::strlen(name);
    while (after < var_text.size() && bc_is_blank(var_text[after]))
        ++after;
    if (after < var_text.size() && var_text[after] == '(') {
        bc_report_error("FOR: %s is an array. Arrays are not allowed", name);
        return;
    }
    int var = bc_find_variable(name);
    if (var < 0) {
        bc_report_error("Wrong variable name: %s", name);
        return;
    }
    // Opened only after the variable is known, so a refused FOR leaves level and counter alone.
    open_level();
    set_pending("NEXT");
    emit_block(CODE_FOR);
    bc_add_code_word(&st.code, CODE_VAR, uint16_t(var));
    bc_compile_expression(args.substr(eq + 1), true);
}

void compile_on(const std::string& args) {
    uint8_t kind = CODE_GOTO;
    // Both searched words are six characters long with their blanks, which is why the list starts
    // at at + 6 in either case. GOTO is tried first.
    size_t at = args.find(" GOTO ");
    if (at == std::string::npos) {
        at = args.find(" CALL ");
        kind = CODE_CALL;
    }
    if (at == std::string::npos) {
        bc_report_error("ON WHAT?");
        return;
    }
    std::string selector = args.substr(0, at);
    std::string list = bc_trim(args.substr(at + 6));
    if (list.empty()) {
        bc_report_error(kind == CODE_GOTO ? "ON x GOTO WHERE?" : "ON x CALL WHERE?");
        return;
    }
    // The count is one byte.
    const size_t limit = 255;
    std::vector<uint16_t> targets;
    size_t start = 0;
    while (true) {
        size_t comma = list.find(',', start);
        std::string item =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Tested before adding, so 255 targets pass and the next one is reported; a larger count
        // would wrap in its byte.
        if (targets.size() == limit) {
            bc_report_error("Paremeters limit: %d", int(limit));
            return;
        }
        targets.push_back(uint16_t(bc_label_index(bc_trim(item).c_str())));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // "ON X GOTO 10,20" gives the code and two zero words (5 bytes), the kind, the count 2 and two
    // label indexes, 11 bytes in all, and then the selector. The targets were collected first
    // because the count stands before them.
    bc_add_node();
    bc_add_code_two_words(&st.code, CODE_ON, 0, 0);
    bc_add_byte(&st.code, kind);
    bc_add_byte(&st.code, uint8_t(targets.size()));
    for (uint16_t t : targets)
        bc_add_word(&st.code, t);
    bc_compile_expression(selector, true);
    bc_add_eoc(&st.code);
}

void compile_data(const std::string& args) {
    std::vector<std::string> items;
    bool quoted = false;
    size_t start = 0;
    // Runs one step past the end so that the last item is closed like the others. Empty arguments
    // therefore give one empty item, which is refused below as not numeric.
    for (size_t i = 0; i <= args.size(); ++i) {
        if (i < args.size() && args[i] == '"')
            quoted = !quoted;
        if (i == args.size() || (!quoted && args[i] == ',')) {
            items.push_back(bc_trim(args.substr(start, i - start)));
            start = i + 1;
        }
    }
    for (size_t k = 0; k < items.size(); ++k) {
        const std::string& item = items[k];
        // End codes stand between the items and one follows the last: "1,-2" takes 5 + 1 + 5 + 1 =
        // 12 bytes.
        if (k > 0)
            bc_add_eoc(&st.data);
        if (!item.empty() && item[0] == '"') {
            bc_report_error("Not support string data");
            return;
        }
        size_t pos = 0;
        bool negative = false;
        // A sign is taken only before a digit or a point; before '&' it stays in place and the
        // item is refused.
        if (item.size() > 1 && (item[0] == '-' || item[0] == '+') &&
            (bc_is_digit(item[1]) || item[1] == '.')) {
            negative = item[0] == '-';
            pos = 1;
        }
        int32_t value = 0;
        std::string text;
        BcLiteralKind kind = LiteralError;
        if (pos < item.size() && (bc_is_digit(item[pos]) || item[pos] == '.' || item[pos] == '&'))
            kind = bc_parse_literal(item, pos, value, text);
        if (kind == LiteralFloat) {
            bc_report_error("Not support float data");
            return;
        }
        // The literal must reach the end of the item, so leftover characters are an error and not
        // dropped.
        if (kind != LiteralInteger || pos != item.size()) {
            bc_report_error("Error on numeric expression");
            return;
        }
        // Negated as unsigned, because negating the lowest int32_t directly would overflow; here
        // it comes out as itself.
        if (negative)
            value = int32_t(0u - uint32_t(value));
        bc_add_i32(&st.data, value);
    }
    bc_add_eoc(&st.data);
}

void compile_exit(const std::string& args) {
    uint8_t kind = 0;
    // Plain EXIT, also with a comment behind it, keeps kind 0. With a word behind it, only the
    // codes of FOR and LOOP pass.
    if (!args.empty() && args[0] != '\'' && args[0] != '#') {
        size_t pos = 0;
        std::string w = bc_read_word(args, pos);
        int code = special_word_lookup(w.c_str());
        if (code != CODE_EXIT_FOR && code != CODE_EXIT_LOOP) {
            bc_report_error("Use EXIT [FOR|LOOP|SUB|FUNC]");
            return;
        }
        kind = uint8_t(code);
    }
    bc_add_byte(&st.code, CODE_EXIT);
    bc_add_byte(&st.code, kind);
}

void compile_with_strings(uint8_t code, const std::string& args) {
    bc_add_byte(&st.code, code);
    // Strings are allowed just for this argument. The old value is put back, not false, so a
    // caller that had already allowed them is not disturbed.
    bool saved = st.strings_allowed;
    st.strings_allowed = true;
    bc_compile_expression(args, true);
    st.strings_allowed = saved;
}

void compile_statement(const std::string& text) {
    // Handlers may report an error and simply return; this stops the rest of a line or branch from
    // adding code after it.
    if (st.error)
        return;
    std::string s = bc_trim(text);
    if (!s.empty() && s[0] == ':') {
        compile_statement(s.substr(1));
        return;
    }
    if (s.empty() || s[0] == '\'' || s[0] == '#')
        return;

    size_t pos = 0;
    std::string word;
    if (s[0] == '?') {
        word = "PRINT";
        pos = 1;
    } else {
        word = bc_read_word(s, pos);
    }
    // A first word with ':' right behind it is a label before any keyword is looked up, and so is
    // a number without a colon: "10 PRINT X" defines label 10 and goes on with PRINT.
    if (!word.empty() && ((pos < s.size() && s[pos] == ':') || all_digits(word))) {
        bc_define_label(word.c_str());
        if (pos < s.size() && s[pos] == ':')
            ++pos;
        while (pos < s.size() && bc_is_blank(s[pos]))
            ++pos;
        if (pos >= s.size())
            return;
        if (s[pos] == '?') {
            word = "PRINT";
            ++pos;
        } else {
            word = bc_read_word(s, pos);
        }
    }

    // rest keeps the colons because a one-line IF needs the whole line, while args ends at the
    // first splitting colon for the other statements.
    std::string rest = s.substr(pos);
    size_t split = find_split(rest);
    std::string args;
    for (char c : rest.substr(0, split))
        if (c != '\n' && c != '\r')
            args += c;
    args = bc_trim(args);
    if (!check_balance(args))
        return;

    bool rest_consumed = false;
    // Lookup goes from keywords to built-in procedures, built-in functions and then variables. The
    // name of a built-in is therefore compiled as a call even when an '=' follows it.
    int kw = keyword_lookup(word.c_str());
    if (kw < 0) {
        int id = builtin_procedure_lookup(word.c_str());
        if (id >= 0) {
            bc_add_procedure_call(&st.code, uint16_t(id));
            bc_compile_expression(args, true);
        } else if ((id = builtin_function_lookup(word.c_str())) >= 0) {
            bc_add_builtin_call(&st.code, uint16_t(id));
            bc_compile_expression(args, true);
        } else if (is_assignment(args) || (!args.empty() && args[0] == '(')) {
            // A '(' without any '=' is sent along too, so that the missing '=' is reported instead
            // of an unknown command.
            compile_assignment(word, args);
        } else {
            bc_report_error("Unknown command: %s", word.c_str());
            return;
        }
    } else if (is_assignment(args)) {
        bc_report_error("%s: is keyword (left side)", word.c_str());
        return;
    } else {
        switch (kw) {
        case CODE_PRINT:
            // A '#' as first character selects the file form; it stays in args and is passed on
            // with the rest.
            if (!args.empty() && args[0] == '#')
                compile_with_strings(CODE_FILEPRINT, args);
            else
                compile_with_strings(CODE_PRINT, args);
            break;
        case CODE_GUITEXT:
            compile_with_strings(CODE_GUITEXT, args);
            break;
        case CODE_RETURN:
            bc_add_byte(&st.code, CODE_RETURN);
            bc_compile_expression(args, true);
            break;
        case CODE_READ:
            bc_add_byte(&st.code, !args.empty() && args[0] == '#' ? CODE_FILEREAD : CODE_READ);
            bc_compile_expression(args, true);
            break;
        case CODE_END:
            bc_add_byte(&st.code, CODE_END);
            break;
        case CODE_NOP12: // LABEL
            bc_define_label(args.c_str());
            break;
        case CODE_GOTO: {
            bc_add_node();
            // The index is found or newly added, so a jump may name a label that is defined
            // further down.
            int label = bc_label_index(args.c_str());
            bc_add_code_word(&st.code, CODE_GOTO, uint16_t(label));
            // GOTO also stores the level it stands at, which makes it four bytes; CALL and RESTORE
            // below have three.
            bc_add_byte(&st.code, uint8_t(st.level));
            break;
        }
        case CODE_CALL:
        case CODE_RESTORE: {
            bc_add_node();
            int label = bc_label_index(args.c_str());
            bc_add_code_word(&st.code, uint8_t(kw), uint16_t(label));
            break;
        }
        case CODE_IF:
            // Takes rest, not args, since "IF A THEN B:C" puts both B and C under the condition.
            // What it compiled must not be compiled again after the switch.
            if (one_line_if(rest)) {
                rest_consumed = true;
                break;
            }
            open_level();
            set_pending("ENDIF");
            emit_block(CODE_IF);
            bc_compile_expression(args, true);
            bc_add_eoc(&st.code);
            break;
        case CODE_ELIF:
            emit_block(CODE_ELIF);
            bc_compile_expression(args, true);
            break;
        case CODE_ELSE:
            emit_block(CODE_ELSE);
            bc_compile_expression(args, true);
            break;
        case CODE_ENDIF:
            emit_block(CODE_ENDIF);
            // Lowered after the block code, in step with open_level, which comes before it. ELIF
            // and ELSE leave the level alone.
            --st.level;
            break;
        case CODE_FOR:
            compile_for(args);
            break;
        case CODE_NEXT:
            // Text behind NEXT is not compiled, so "NEXT I" and "NEXT" give the same code.
            emit_block(CODE_NEXT);
            --st.level;
            break;
        case CODE_WHILE:
            open_level();
            set_pending("WEND");
            emit_block(CODE_WHILE);
            bc_compile_expression(args, true);
            break;
        case CODE_WEND:
            emit_block(CODE_WEND);
            bc_compile_expression(args, true);
            --st.level;
            break;
        case CODE_REPEAT:
            open_level();
            emit_block(CODE_REPEAT);
            bc_compile_expression(args, true);
            break;
        case CODE_UNTIL:
            emit_block(CODE_UNTIL);
            bc_compile_expression(args, true);
            --st.level;
            break;
        case CODE_EXIT:
            compile_exit(args);
            break;
        case CODE_ON_WORD:
            compile_on(args);
            break;
        case CODE_DATA:
            compile_data(args);
            break;
        // These words have meaning only inside an IF or FOR, where they are part of the text
        // handed on; as the first word of a statement they are misplaced.
        case CODE_THEN:
        case CODE_TO:
        case CODE_STEP:
            bc_report_error("%s: Wrong position", word.c_str());
            return;
        default:
            bc_report_error("Unknown command: %s", word.c_str());
            return;
        }
    }

    // For "A=1:B=2" rest is "=1:B=2" and the split is 2, so an end code follows the first
    // assignment and "B=2" is compiled next. The error test is needed because handlers can fail
    // without leaving this function.
    if (!rest_consumed && split != std::string::npos && !st.error) {
        bc_add_eoc(&st.code);
        compile_statement(rest.substr(split + 1));
    }
}

} // namespace

void script_compile_statement(const char* text) {
    // Appends to the code as it stands, without line marker or closing end code; null counts as an
    // empty statement.
    compile_statement(text ? text : "");
}

void bc_pass1(const char* section, const char* text, int markers) {
    // The cleared array keeps a zero behind a name of full length, which is cut at 32 characters.
    std::memset(st.section, 0, sizeof st.section);
    std::strncpy(st.section, section ? section : "Main", sizeof st.section - 1);
    std::vector<std::string> lines = split_lines(prepare_text(text ? text : ""));

    // Sections, includes and options are not part of the language.
    for (const std::string& line : lines) {
        // All lines are looked at before the first statement is compiled, so one refused line
        // keeps the whole text from being compiled. The prefixes are upper case because
        // prepare_text has already raised the letters.
        if (starts_with(line, "OPTION")) {
            bc_report_error("Unknown command: OPTION");
        } else if (starts_with(line, "#INC:")) {
            // These lines have to be caught here: compile_statement would pass over them as
            // comments because of the '#'.
            std::string file = bc_trim(line.substr(5));
            if (!file.empty() && file[0] == '"' && file.find('"', 1) == std::string::npos) {
                bc_report_error("#INC: Missing \"");
                break;
            }
            bc_report_error("Unknown command: #INC:");
        } else if (starts_with(line, "SUB ")) {
            bc_report_error("Unknown command: SUB");
        } else if (starts_with(line, "FUNC ")) {
            bc_report_error("Unknown command: FUNC");
        } else if (starts_with(line, "DEF ")) {
            bc_report_error("Unknown command: DEF");
        }
    }

    bool pending = false;
    if (!st.error) {
        // Raised before each line is compiled, so the first line is number 1.
        st.line = 0;
        std::string collected;
        for (const std::string& line : lines) {
            if (st.error)
                break;
            size_t last = line.find_last_not_of(" \t");
            if (last != std::string::npos && line[last] == '&') {
                // Drops the '&' and keeps the blanks before it: "A=1+ &" followed by "2" is
                // compiled as "A=1+ 2".
                collected += line.substr(0, last);
                ++st.line;
                // Each continued line gets its marker now, while its statement waits, so the
                // markers of all its lines stand before the statement's code.
                if (markers)
                    emit_marker();
                pending = true;
                // Checked while collecting, so a long chain of continued lines stops early; the
                // joined text is checked again below. Exactly 4095 characters pass.
                if (collected.size() > StatementLimit) {
                    bc_report_error("STATEMENT TOO LONG (more than %u characters)",
                                    unsigned(StatementLimit));
                    break;
                }
                continue;
            }
            ++st.line;
            std::string statement = collected + line;
            collected.clear();
            pending = false;
            if (statement.size() > StatementLimit) {
                bc_report_error("STATEMENT TOO LONG (more than %u characters)",
                                unsigned(StatementLimit));
                break;
            }
            // Empty lines and comments are counted but get no marker, as they produce no code.
            if (!statement.empty() && statement[0] != '\'' && statement[0] != '#' && markers)
                emit_marker();
            compile_statement(statement);
        }
    }
    // The text still in collected has not been compiled, so ending quietly here would lose a
    // statement.
    if (pending && !st.error)
        bc_report_error("'&' on the last line!");
    bc_add_eoc(&st.code);
    // Cuts the capacity down to the length. Emitting afterwards still works, since grow_for sees
    // no free room and enlarges the block first.
    code_buffer_resize(&st.code, st.code.length);
}
