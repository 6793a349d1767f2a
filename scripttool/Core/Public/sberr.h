// Error reporting of the script compiler and interpreter: the line and text of
// the last error, and the run-time reporter with its fixed messages.
#pragma once

#include <cstdarg>
#include <cstddef>

constexpr size_t ScriptMessageSize = 4096;

extern int script_error_line;
extern char script_error_text[ScriptMessageSize];

// Stores the line and a copy of the text (cut to the buffer).
void script_set_error(int line, const char* text);

// printf-style formatting into a buffer of size bytes; a result that does not
// fit is cut without splitting a GBK character.
void script_vformat(char* buffer, size_t size, const char* format, va_list args);
void script_format(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

struct ScriptRunContext;

// Run-time reporter: state 1, the message, the context's line.
void script_report_error(ScriptRunContext* context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The fixed run-time messages.
void script_error_syntax(ScriptRunContext* context);
void script_error_missing_separator(ScriptRunContext* context, char separator);
void script_error_missing_paren(ScriptRunContext* context);
void script_error_stack_overflow(ScriptRunContext* context);
void script_error_stack_underflow(ScriptRunContext* context);
void script_error_not_array(ScriptRunContext* context);
void script_error_missing_separator_or_paren(ScriptRunContext* context);
void script_error_division_by_zero(ScriptRunContext* context);
void script_error_missing_open_paren(ScriptRunContext* context);
