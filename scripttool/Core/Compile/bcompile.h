// The script compiler: one global state, driven in the order bc_init,
// bc_declare_variable..., bc_pass1, bc_pass2, bc_get_error, bc_create_image,
// bc_close.
#pragma once

#include "bcmem.h"

#include <cstddef>
#include <cstdint>

// A joined statement may hold at most this many characters.
constexpr size_t StatementLimit = 4095;
constexpr int VariableLimit = 1024;
constexpr size_t NameLimit = 32;

#pragma pack(push, 1)
struct ScriptImageHeader {
    uint8_t magic;       // 'J'
    uint8_t reserved;    // 0
    uint16_t version;    // 1
    uint32_t unit_size;  // 0x10000
    uint32_t kind;       // 3
    uint32_t total_size; // 64 + 2 * label count + code length
    uint32_t code_length;
    uint32_t variable_count;
    uint32_t label_count; // 0
    uint32_t end_of_main; // offset just behind the end code
    uint8_t filler[32];   // 0xFF
};
#pragma pack(pop)
static_assert(sizeof(ScriptImageHeader) == 64);

constexpr size_t BcImageSize = 64 + CodeBufferLimit + 1;
// The last image written; a failed compile leaves it as it was.
extern uint8_t bc_image[BcImageSize];
// Counts the images written into bc_image, so that a reader can tell that the
// image it loaded was overwritten.
extern uint32_t bc_image_generation;

struct BcVariable {
    char* name;
    uint16_t flag;
};

struct BcProcedure {
    char* name;
    uint16_t address;
    uint16_t result_variable;
    uint8_t level;
    uint16_t block_id;
};

struct BcState {
    int error;
    int line;
    int level;
    int block_counter;
    char section[33];
    char pending_close[8]; // "ENDIF", "NEXT", "WEND" or empty
    bool strings_allowed;
    uint16_t end_of_main; // 0xFFFF until pass 2
    CodeBuffer code;
    CodeBuffer data;
    BcVariable* variables;
    int variable_count;
    int variable_capacity;
    BcProcedure* procedures;
    int procedure_count;
    int procedure_capacity;
    int labels; // record table handles
    int nodes;
    int label_count;
    int node_count;
};

extern BcState bc_state;

void bc_init();
void bc_close();
bool bc_declare_variable(const char* name);
void bc_pass1(const char* section, const char* text, int markers);
void bc_pass2();
int bc_get_error();
uint8_t* bc_create_image();

// Compile-time reporter: sets the error flag and the message at the current line.
void bc_report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

void script_compile_statement(const char* text);
void script_compile_expression(const char* text);

// Names (variables and labels): upper case is not applied here.
void bc_normalize_name(const char* text, char* out /* NameLimit + 1 */);
int bc_find_variable(const char* name);  // -1 when not declared
int bc_find_procedure(const char* name); // always -1: the language has none
int bc_label_index(const char* name);    // find or add
void bc_define_label(const char* name);
void bc_add_node(); // block node for the statement at the end of the code
