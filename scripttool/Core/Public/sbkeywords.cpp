/*
 * Turns script words into byte codes, operator pairs and function ids, and measures the codes in a
 * byte-code stream. The word lookups are linear scans of constant tables that stop at the row with
 * an empty name, so a table without that row would be read past its end. Matching is exact and
 * case-sensitive, and the first matching row wins. Nothing here changes at run time, so calls need
 * no order. The code lengths must agree with what the interpreter consumes for each code, since a
 * walker steps from code to code by them.
 */
#include "sbkeywords.h"

#include <cstdio>
#include <cstring>

// Two words may share a code, as ELIF and ELSEIF do; the earlier row is the one code_name returns,
// so row order decides the name shown in diagnostics.
const KeywordRow KeywordTable[] = {
    {"END", CODE_END},
    {"PRINT", CODE_PRINT},
    {"GUITEXT", CODE_GUITEXT},
    {"ON", CODE_ON_WORD},
    {"LABEL", CODE_NOP12},
    {"GOTO", CODE_GOTO},
    {"IF", CODE_IF},
    {"THEN", CODE_THEN},
    {"ELSE", CODE_ELSE},
    {"ELIF", CODE_ELIF},
    {"ELSEIF", CODE_ELIF},
    {"ENDIF", CODE_ENDIF},
    {"FOR", CODE_FOR},
    {"TO", CODE_TO},
    {"STEP", CODE_STEP},
    {"NEXT", CODE_NEXT},
    {"WHILE", CODE_WHILE},
    {"WEND", CODE_WEND},
    {"REPEAT", CODE_REPEAT},
    {"UNTIL", CODE_UNTIL},
    {"READ", CODE_READ},
    {"DATA", CODE_DATA},
    {"RESTORE", CODE_RESTORE},
    {"EXIT", CODE_EXIT},
    {"CALL", CODE_CALL},
    {"RETURN", CODE_RETURN},
    // Internal code names, for diagnostics; no source word can match them.
    {"$i32", CODE_I32},
    {"$r64", CODE_R64},
    {"$str", CODE_STR},
    {"$log", CODE_LOGIC},
    {"$cmp", CODE_CMP},
    {"$add", CODE_ADD},
    {"$mul", CODE_MUL},
    {"$pow", CODE_POW},
    {"$unr", CODE_UNARY},
    {"$var", CODE_VAR},
    {"$tln", CODE_LINE},
    {"$lpr", CODE_LPAREN},
    {"$rpr", CODE_RPAREN},
    {"$crv", CODE_CRVAR},
    {"$sep", CODE_SEP},
    {"$biF", CODE_BUILTIN},
    {"$biP", CODE_PROC},
    {"$exF", CODE_EXTF},
    {"$exP", CODE_EXTP},
    {"$ret", CODE_RET},
    {"$udp", CODE_UDP},
    {"$udf", CODE_UDF},
    {"", 0},
};

// Each word gives a class and the operation within it: MOD belongs to the multiplication class,
// while NOT is unary.
const OperatorRow OperatorTable[] = {
    {"AND", CODE_LOGIC, OP_AND}, {"OR", CODE_LOGIC, OP_OR},     {"BAND", CODE_LOGIC, OP_BAND},
    {"BOR", CODE_LOGIC, OP_BOR}, {"XOR", CODE_LOGIC, OP_XOR},   {"NOT", CODE_UNARY, OP_NOT},
    {"MOD", CODE_MUL, OP_MOD},   {"EQV", CODE_LOGIC, OP_EQV},   {"NAND", CODE_LOGIC, OP_NAND},
    {"NOR", CODE_LOGIC, OP_NOR}, {"XNOR", CODE_LOGIC, OP_XNOR}, {"", 0, 0},
};

// The same word can have another code here than in KeywordTable: FOR is CODE_EXIT_FOR here and
// CODE_FOR there, so the caller has to choose the table by context.
const SpecialWordRow SpecialWordTable[] = {
    {"FOR", CODE_EXIT_FOR},
    {"LOOP", CODE_EXIT_LOOP},
    {"STEP", CODE_STEP},
    {"THEN", CODE_THEN},
    {"DO", CODE_DO},
    {"TO", CODE_TO},
    {"", 0},
};

// The ids run without a gap from BuiltinFirstId to BuiltinLastId. Names have at most 15
// characters, which leaves room for the terminating zero.
const BuiltinRow BuiltinFunctionTable[] = {
    {"MEMREADBYTE", 638},     {"MEMREADWORD", 639},
    {"MEMREADDWORD", 640},    {"MEMWRITEBYTE", 641},
    {"MEMWRITEWORD", 642},    {"MEMWRITEDWORD", 643},
    {"UARTCOUNT", 644},       {"UARTREAD", 645},
    {"UARTSENDBUF", 646},     {"UARTCONFIG", 647},
    {"SYSSETFEEDBACK", 648},  {"SYSSOFTBUTTON", 649},
    {"SYSGETFEEDBACK", 650},  {"IORELAY", 651},
    {"GUIGETDEVICEID", 652},  {"GUIGETPAGEID", 653},
    {"GUIPAGEFLIP", 654},     {"RTCGETTIME", 655},
    {"RTCSETTIME", 656},      {"RTCGETDATE", 657},
    {"RTCSETDATE", 658},      {"SYSFILEREAD", 659},
    {"SYSFILEWRITE", 660},    {"SYSWAKEUP", 661},
    {"IOGETIOSTATUS", 662},   {"LEDFLASH", 663},
    {"NETRESET", 664},        {"NETCLOSE", 665},
    {"NETOPEN", 666},         {"NETWRITE", 667},
    {"NETREAD", 668},         {"NETGETCRC", 669},
    {"SYSSETFONTSIZE", 670},  {"SYSSETBACKLIGHT", 671},
    {"SYSDELAYBUTTON", 672},  {"NVRAMREAD", 673},
    {"NVRAMWRITE", 674},      {"SYSENABLESLEEP", 675},
    {"SYSDISABLESLEEP", 676}, {"", 0},
};

const BuiltinRow BuiltinProcedureTable[] = {
    {"WRITEBYTE", 314},
    {"", 0},
};

// This table has no empty end row; its bound is the fixed count of 16.
const char* const SystemVariableNames[16] = {
    "SYSTICK",   "BUTTON_ID", "BUTTON_FLAG", "SYSSTATUS", "SYS_VAR_4", "SYS_VAR_5",
    "SYS_VAR_6", "SYS_VAR_7", "SYS_VAR_8",   "SYS_VAR_9", "SYS_VAR_A", "SYS_VAR_B",
    "SYS_VAR_C", "SYS_VAR_D", "SYS_VAR_E",   "IRCHANNEL",
};

namespace {

// The word with one trailing '$' removed, when it fits a table name.
bool strip_dollar(const char* word, char* out) {
    size_t n = std::strlen(word);
    if (n > 0 && word[n - 1] == '$')
        --n;
    // The length is tested after the '$' is taken off, so 15 letters and a '$' still fit, while 16
    // letters are refused before the copy.
    if (n >= 16)
        return false;
    std::memcpy(out, word, n);
    out[n] = 0;
    return true;
}

} // namespace

int keyword_lookup(const char* word) {
    char w[16];
    if (!strip_dollar(word, w))
        return -1;
    for (const KeywordRow* r = KeywordTable; r->name[0]; ++r)
        if (std::strcmp(r->name, w) == 0)
            return r->code;
    return -1;
}

int builtin_function_lookup(const char* word) {
    char w[16];
    if (!strip_dollar(word, w))
        return -1;
    for (const BuiltinRow* r = BuiltinFunctionTable; r->name[0]; ++r)
        if (std::strcmp(r->name, w) == 0)
            return r->id;
    return -1;
}

// The word is compared as it stands: WRITEBYTE$ is not found, unlike a function name with a '$'.
int builtin_procedure_lookup(const char* word) {
    for (const BuiltinRow* r = BuiltinProcedureTable; r->name[0]; ++r)
        if (std::strcmp(r->name, word) == 0)
            return r->id;
    return -1;
}

int special_word_lookup(const char* word) {
    for (const SpecialWordRow* r = SpecialWordTable; r->name[0]; ++r)
        if (std::strcmp(r->name, word) == 0)
            return r->code;
    return -1;
}

// AND gives 0x0A * 256 + 0x0A = 2570; dividing by 256 gives back the class, and the remainder is
// the operation.
int operator_lookup(const char* word) {
    for (const OperatorRow* r = OperatorTable; r->name[0]; ++r)
        if (std::strcmp(r->name, word) == 0)
            return r->op_class * 256 + r->op;
    return -1;
}

// The code 0x1C gives ELIF, while 0x14 has no row and gives (20).
std::string code_name(int code) {
    for (const KeywordRow* r = KeywordTable; r->name[0]; ++r)
        if (r->code == code)
            return r->name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "(%d)", code);
    return buf;
}

bool is_separator_code(uint8_t code) {
    return code == CODE_EOC || code == CODE_LINE || code == 0x2B || code == 0x3C ||
           (code >= 0x4C && code <= 0x59);
}

uint32_t code_length(const uint8_t* code, uint32_t len, uint32_t pos) {
    // Bytes behind the end read as 0, so a cut-off count field never causes a read outside the
    // buffer.
    auto at = [&](uint32_t p) -> uint32_t { return p < len ? code[p] : 0; };
    uint32_t n = 1;
    switch (at(pos)) {
    case CODE_I32:
        n = 5;
        break;
    case CODE_R64:
        n = 9;
        break;
    case CODE_STR:
        // The text length is a low-byte-first word: 05 00 gives 3 + 5 = 8 bytes.
        n = 3 + (at(pos + 1) | (at(pos + 2) << 8));
        break;
    case CODE_VAR:
    case CODE_BUILTIN:
    case CODE_LINE:
    case CODE_PROC:
    case CODE_CALL:
    case CODE_RESTORE:
        n = 3;
        break;
    case CODE_ADD:
    case CODE_MUL:
    case CODE_UNARY:
    case CODE_LOGIC:
    case CODE_CMP:
    case CODE_POW:
    case CODE_EXIT:
    case CODE_SEP:
        n = 2;
        break;
    case CODE_EXTF:
    case CODE_UDF:
    case CODE_EXTP:
    case CODE_UDP:
    case CODE_X52:
        n = 5;
        break;
    case CODE_GOTO:
    case CODE_X35:
        n = 4;
        break;
    case CODE_ON:
        // Seven fixed bytes end with the target count; three targets make 7 + 2 * 3 = 13. The
        // selecting expression behind them is not included.
        n = 7 + 2 * at(pos + 6);
        break;
    case CODE_IF:
    case CODE_ELIF:
    case CODE_ELSE:
    case CODE_ENDIF:
    case CODE_FOR:
    case CODE_NEXT:
    case CODE_WHILE:
    case CODE_WEND:
    case CODE_REPEAT:
    case CODE_UNTIL:
        n = 5;
        break;
    case CODE_CRVAR:
        n = 2 + 2 * at(pos + 1);
        break;
    case CODE_X3A:
        n = 2 + 3 * at(pos + 1);
        break;
    default:
        n = 1;
        break;
    }
    // Never 0, so a loop that adds the length to its position moves on even at the end.
    if (pos >= len)
        return 1;
    return n > len - pos ? len - pos : n;
}
