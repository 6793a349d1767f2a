// Vocabulary of the script language: the constant word tables, their lookups
// and the byte-code lengths shared by the compiler and the interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct KeywordRow {
    char name[16];
    uint8_t code;
};

struct OperatorRow {
    char name[16];
    uint8_t op_class;
    uint8_t op;
};

struct SpecialWordRow {
    char name[16];
    uint8_t code;
};

struct BuiltinRow {
    char name[16];
    uint16_t id;
};

// Each table ends with a row whose name is empty.
extern const KeywordRow KeywordTable[];
extern const OperatorRow OperatorTable[];
extern const SpecialWordRow SpecialWordTable[];
extern const BuiltinRow BuiltinFunctionTable[];
extern const BuiltinRow BuiltinProcedureTable[];
extern const char* const SystemVariableNames[16];

// Byte codes.
enum : uint8_t {
    CODE_I32 = 0x01,
    CODE_R64 = 0x02,
    CODE_STR = 0x03,
    CODE_VAR = 0x04,
    CODE_PUSH = 0x05,
    CODE_POP = 0x06,
    CODE_ADD = 0x07, // operator classes 0x07 to 0x0C
    CODE_MUL = 0x08,
    CODE_UNARY = 0x09,
    CODE_LOGIC = 0x0A,
    CODE_CMP = 0x0B,
    CODE_POW = 0x0C,
    CODE_LPAREN = 0x0D,
    CODE_RPAREN = 0x0E,
    CODE_EXTF = 0x0F,
    CODE_BUILTIN = 0x10,
    CODE_UDF = 0x11,
    CODE_NOP12 = 0x12,
    CODE_NOP13 = 0x13,
    CODE_EOC = 0x14, // end of an expression or statement
    CODE_LINE = 0x15,
    CODE_LET = 0x16,
    CODE_GOTO = 0x17,
    CODE_RETURN = 0x18,
    CODE_ON = 0x19,
    CODE_PRINT = 0x1A,
    CODE_IF = 0x1B,
    CODE_ELIF = 0x1C,
    CODE_ELSE = 0x1D,
    CODE_ENDIF = 0x1E,
    CODE_FOR = 0x1F,
    CODE_NEXT = 0x20,
    CODE_WHILE = 0x21,
    CODE_WEND = 0x22,
    CODE_REPEAT = 0x23,
    CODE_UNTIL = 0x24,
    CODE_PROC = 0x25,
    CODE_EXIT = 0x26,
    CODE_STOP = 0x27, // end of script
    CODE_END = 0x28,
    CODE_CALL = 0x29,
    CODE_READ = 0x32,
    CODE_DATA = 0x33,
    CODE_RESTORE = 0x34,
    CODE_X35 = 0x35,
    CODE_EXTP = 0x36,
    CODE_UDP = 0x37,
    CODE_RET = 0x38,
    CODE_CRVAR = 0x39,
    CODE_X3A = 0x3A,
    CODE_FILEREAD = 0x40,
    CODE_FILEPRINT = 0x41,
    CODE_TO = 0x4C,
    CODE_STEP = 0x4D,
    CODE_THEN = 0x4E,
    CODE_DO = 0x4F,
    CODE_SEP = 0x50,
    CODE_X52 = 0x52,
    CODE_EXIT_FOR = 0x54,
    CODE_EXIT_LOOP = 0x60,
    CODE_ON_WORD = 0x64, // dispatch code of ON
    CODE_GUITEXT = 0x80,
};

// Operator ops (the byte after a class code).
enum : uint8_t {
    OP_ADD = 0x00,
    OP_SUB = 0x01,
    OP_BNOT = 0x02,
    OP_NOT = 0x03,
    OP_MUL = 0x04,
    OP_DIV = 0x05,
    OP_IDIV = 0x06,
    OP_PERCENT = 0x07,
    OP_MOD = 0x08,
    OP_AND = 0x0A,
    OP_OR = 0x0B,
    OP_EQV = 0x0C,
    OP_IMP = 0x0D,
    OP_NAND = 0x0E,
    OP_NOR = 0x0F,
    OP_XNOR = 0x10,
    OP_BOR = 0x11,
    OP_BAND = 0x12,
    OP_XOR = 0x13,
    OP_GT = 0x14,
    OP_LT = 0x15,
    OP_EQ = 0x16,
    OP_GE = 0x17,
    OP_LE = 0x18,
    OP_NE = 0x19,
    OP_SHL = 0x1C,
    OP_SHR = 0x1D,
};

constexpr int BuiltinFirstId = 638;
constexpr int BuiltinLastId = 676;
constexpr int BuiltinBracketId = 604; // '[': no function has it

// Lookups; each returns -1 when the word is not in its table. A trailing '$'
// of the word is ignored by the keyword and built-in function lookups.
int keyword_lookup(const char* word);
int builtin_function_lookup(const char* word);
int builtin_procedure_lookup(const char* word);
int special_word_lookup(const char* word);
int operator_lookup(const char* word); // class * 256 + op

// The first keyword name with this code, else "(code)".
std::string code_name(int code);

// True for the codes that end an expression (0x50 carries a character).
bool is_separator_code(uint8_t code);

// Total length of the code at pos (the code byte and its fields), reading the
// count bytes of the variable-length codes; never past len.
uint32_t code_length(const uint8_t* code, uint32_t len, uint32_t pos);
