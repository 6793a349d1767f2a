/*
 * Formats error messages into fixed buffers and keeps the latest one, with its line, in two
 * globals. The fixed messages all pass through script_report_error, which sets state to 1, fills
 * the context's message and hands it to script_set_error. A later report replaces an earlier one,
 * so code that wants to keep the first error must test state before reporting.
 */
#include "sberr.h"

#include "sbrun.h"

#include <cstdio>
#include <cstring>

int script_error_line = 0;
char script_error_text[ScriptMessageSize] = "";

namespace {

const char* const ErrorUnit = "Core\\Public\\sberr";

// Length of the longest prefix of s that does not end inside a GBK character.
size_t whole_characters(const char* s, size_t len) {
    size_t i = 0;
    while (i < len) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // A lead byte takes the next byte with it. For 41 B0 A1 B0 the scan goes from 0 to 1 to 3,
        // finds the last lead byte without a partner and returns 3.
        if (c >= 0x81 && c <= 0xFE) {
            if (i + 1 >= len)
                break;
            i += 2;
        } else {
            ++i;
        }
    }
    return i > len ? len : i;
}

} // namespace

void script_vformat(char* buffer, size_t size, const char* format, va_list args) {
    if (size == 0)
        return;
    int n = std::vsnprintf(buffer, size, format, args);
    if (n < 0) {
        buffer[0] = 0;
        return;
    }
    // vsnprintf returns the length the full text needed, so this means it was cut, perhaps in the
    // middle of a character.
    if (static_cast<size_t>(n) >= size) {
        size_t len = std::strlen(buffer);
        buffer[whole_characters(buffer, len)] = 0;
    }
}

void script_format(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    script_vformat(buffer, size, format, args);
    va_end(args);
}

void script_set_error(int line, const char* text) {
    script_error_line = line;
    // The stored text may be passed back in to change only the line; formatting a buffer onto
    // itself is undefined.
    if (text == script_error_text)
        return;
    // The text goes through "%s" so that percent signs in it stay plain characters. Null is stored
    // as an empty text.
    script_format(script_error_text, sizeof script_error_text, "%s", text ? text : "");
}

void script_report_error(ScriptRunContext* context, const char* format, ...) {
    context->state = 1;
    va_list args;
    va_start(args, format);
    script_vformat(context->message, sizeof context->message, format, args);
    va_end(args);
    script_set_error(context->line, context->message);
}

void script_error_syntax(ScriptRunContext* context) {
    script_report_error(context, "%s (%d): Syntax error!\n", ErrorUnit, 168);
}

void script_error_missing_separator(ScriptRunContext* context, char separator) {
    script_report_error(context, "%s (%d): Syntax error. Missing separator '%c'.\n", ErrorUnit, 169,
                        separator);
}

void script_error_missing_paren(ScriptRunContext* context) {
    script_report_error(context, "%s (%d): Missing ')'.\n", ErrorUnit, 170);
}

void script_error_stack_overflow(ScriptRunContext* context) {
    script_report_error(context, "%s", "Stack overflow");
}

void script_error_stack_underflow(ScriptRunContext* context) {
    script_report_error(context, "%s", "Stack underflow");
}

void script_error_not_array(ScriptRunContext* context) {
    script_report_error(context, "%s", "Eval: Variable is NOT an array (Use DIM)");
}

void script_error_missing_separator_or_paren(ScriptRunContext* context) {
    script_report_error(context, "%s", "Missing separator OR parenthesis");
}

void script_error_division_by_zero(ScriptRunContext* context) {
    script_report_error(context, "%s", "Division by zero");
}

void script_error_missing_open_paren(ScriptRunContext* context) {
    script_report_error(context, "%s", "Missing '('");
}
