// Reading the byte code of the loaded image; nothing is read past its end.
#pragma once

#include "sbrun.h"

#include <cstdint>

// The byte at pos; past the end of the code the statement stops with an
// error (while none is set) and the end code 0x14 is read.
inline uint8_t script_code_at(ScriptRunContext* c, uint32_t pos) {
    if (pos < c->code_size)
        return c->code[pos];
    if (c->state == 0)
        script_report_error(c, "SEG:CODE[%d]=%02X", int(pos), 0);
    return 0x14;
}

// The byte at pos without reporting; 0 past the end.
inline uint8_t script_code_peek(const ScriptRunContext* c, uint32_t pos) {
    return pos < c->code_size ? c->code[pos] : 0;
}

inline uint16_t script_word_at(ScriptRunContext* c, uint32_t pos) {
    return uint16_t(script_code_at(c, pos) | (script_code_at(c, pos + 1) << 8));
}

inline int32_t script_i32_at(ScriptRunContext* c, uint32_t pos) {
    uint32_t v = uint32_t(script_code_at(c, pos)) | uint32_t(script_code_at(c, pos + 1)) << 8 |
                 uint32_t(script_code_at(c, pos + 2)) << 16 |
                 uint32_t(script_code_at(c, pos + 3)) << 24;
    return int32_t(v);
}

// The variable of a 0x04 code's index: only the low 10 bits count.
inline int32_t& script_variable(uint16_t index) {
    return script_variables[index & 0x3FF];
}
