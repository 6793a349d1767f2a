/*
 * Keeps the compiler's single shared state and the tables of variables, labels and block nodes
 * that the passes fill and read. bc_init has to run before any other call that uses the tables,
 * and bc_close releases what it and the later calls allocated. Labels and nodes take their
 * positions from the current code length, so they are recorded at the moment the compiler reaches
 * them. Errors do not interrupt anything: they set a flag in the state that the passes test.
 */
#include "bcompile.h"

#include "sberr.h"
#include "sbkeywords.h"

#include <cstdarg>
#include <cstring>

BcState bc_state;
uint8_t bc_image[BcImageSize];
uint32_t bc_image_generation = 0;

namespace {

bool is_name_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80 ||
           (c >= '0' && c <= '9') || c == '$' || c == '/' || c == '_';
}

// The copy belongs to the table it is stored in; bc_close frees it.
char* copy_text(const char* s) {
    size_t n = std::strlen(s);
    char* p = static_cast<char*>(mem_alloc(uint32_t(n + 1)));
    std::memcpy(p, s, n + 1);
    return p;
}

// Appends without checking for duplicates or normalizing the name; callers do both. The returned
// index is what compiled code refers to, so entries must not be reordered.
int add_variable(const char* name) {
    BcState& st = bc_state;
    if (st.variable_count == st.variable_capacity) {
        // Growing can move the array, so a pointer into it does not outlive this call, while an
        // index does.
        st.variable_capacity += 128;
        st.variables = static_cast<BcVariable*>(
            mem_realloc(st.variables, uint32_t(st.variable_capacity * sizeof(BcVariable))));
    }
    st.variables[st.variable_count] = BcVariable{copy_text(name), 0};
    return st.variable_count++;
}

} // namespace

// Returns normally, so the caller has to stop by itself. The message is tied to bc_state.line,
// which must be current.
void bc_report_error(const char* format, ...) {
    char message[ScriptMessageSize];
    va_list args;
    va_start(args, format);
    script_vformat(message, sizeof message, format, args);
    va_end(args);
    bc_state.error = 1;
    script_set_error(bc_state.line, message);
}

void code_buffer_overflow(CodeBuffer*) {
    // An error already reported keeps its message instead of being replaced by this one.
    if (bc_state.error == 0)
        bc_report_error("CODE TOO BIG (more than %u bytes)", unsigned(CodeBufferLimit));
}

// Cuts the text at the first character that cannot be in a name, so " COUNT(3)" becomes "COUNT".
// Case is kept, and out must hold NameLimit + 1 bytes.
void bc_normalize_name(const char* text, char* out) {
    while (*text == ' ' || *text == '\t')
        ++text;
    size_t n = 0;
    while (n < NameLimit && is_name_char(static_cast<unsigned char>(text[n]))) {
        unsigned char c = static_cast<unsigned char>(text[n]);
        // The trail byte is taken without a test, because in GBK it can be an ASCII value such as
        // '|' that would otherwise end the name.
        if (c >= 0x81 && c <= 0xFE && text[n + 1]) {
            if (n + 2 > NameLimit)
                break; // never half a character
            n += 2;
        } else {
            ++n;
        }
    }
    std::memcpy(out, text, n);
    while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\t'))
        --n;
    out[n] = 0;
}

// The comparison is case-sensitive, and bc_declare_variable stores ASCII letters in upper case, so
// the caller's text has to be in upper case too.
int bc_find_variable(const char* name) {
    char norm[NameLimit + 1];
    bc_normalize_name(name, norm);
    for (int i = 0; i < bc_state.variable_count; ++i)
        if (std::strcmp(bc_state.variables[i].name, norm) == 0)
            return i;
    return -1;
}

// Unlike the variable search, this compares the name as given, so it must already be normalized.
int bc_find_procedure(const char* name) {
    for (int i = 0; i < bc_state.procedure_count; ++i)
        if (std::strcmp(bc_state.procedures[i].name, name) == 0)
            return i;
    return -1;
}

bool bc_declare_variable(const char* name) {
    char upper[NameLimit + 1];
    // Only the first characters can be part of the name.
    size_t i = 0;
    const char* p = name ? name : "";
    while (*p == ' ' || *p == '\t')
        ++p;
    while (i < NameLimit && p[i]) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        // A two-byte character is copied whole. Its trail byte can lie between 'a' and 'z', and
        // upper-casing it would make a different character.
        if (c >= 0x81 && c <= 0xFE && p[i + 1] && i + 1 < NameLimit) {
            upper[i] = p[i];
            upper[i + 1] = p[i + 1];
            i += 2;
            continue;
        }
        upper[i] = (c >= 'a' && c <= 'z') ? char(c - 32) : p[i];
        ++i;
    }
    upper[i] = 0;
    char norm[NameLimit + 1];
    bc_normalize_name(upper, norm);
    unsigned char first = static_cast<unsigned char>(norm[0]);
    // Digits, '$' and '/' may occur later in a name but not first. An empty name fails here too,
    // as its first byte is 0.
    bool letter = (first >= 'A' && first <= 'Z') || first >= 0x80 || first == '_';
    if (!letter) {
        bc_report_error("Wrong variable name: %s", norm);
        return false;
    }
    // Declaring a name again succeeds, even when the table is full.
    if (bc_find_variable(norm) >= 0)
        return true;
    if (bc_state.variable_count >= VariableLimit) {
        bc_report_error("Too many variables: %s", norm);
        return false;
    }
    add_variable(norm);
    return true;
}

// Finds the label or creates it, so a jump can refer to a label that comes later. Until
// bc_define_label fills it in, the position stays 0xFFFF, which pass 2 reports as undefined.
int bc_label_index(const char* name) {
    char norm[NameLimit + 1];
    bc_normalize_name(name, norm);
    LabelRecord rec;
    for (int i = 0; i < bc_state.label_count; ++i) {
        rec_table_read(bc_state.labels, i, &rec, sizeof rec);
        if (std::strcmp(rec.name, norm) == 0)
            return i;
    }
    std::memset(&rec, 0, sizeof rec);
    std::memcpy(rec.name, norm, std::strlen(norm) + 1);
    rec.position = 0xFFFF;
    rec.level = uint8_t(bc_state.level);
    rec.block_id = uint16_t(bc_state.block_counter);
    rec.data_position = 0xFFFF;
    rec_table_write(bc_state.labels, bc_state.label_count, &rec, sizeof rec);
    return bc_state.label_count++;
}

void bc_define_label(const char* name) {
    int index = bc_label_index(name);
    LabelRecord rec;
    rec_table_read(bc_state.labels, index, &rec, sizeof rec);
    rec.position = uint16_t(bc_state.code.length);
    rec.level = uint8_t(bc_state.level);
    rec.block_id = uint16_t(bc_state.block_counter);
    // The amount of data collected so far is where the next data item will start, so a RESTORE to
    // this label begins with the data that follows it.
    rec.data_position = uint16_t(bc_state.data.length);
    rec_table_write(bc_state.labels, index, &rec, sizeof rec);
}

// Call this before writing the statement's code byte: pass 2 expects to find that byte at the
// recorded position.
void bc_add_node() {
    BlockNode node;
    std::memset(&node, 0, sizeof node);
    std::memcpy(node.section, bc_state.section, sizeof bc_state.section);
    node.position = uint16_t(bc_state.code.length);
    node.line = bc_state.line;
    node.level = uint8_t(bc_state.level);
    node.block_id = uint16_t(bc_state.block_counter);
    rec_table_write(bc_state.nodes, bc_state.node_count++, &node, sizeof node);
}

void bc_init() {
    BcState& st = bc_state;
    st.error = 0;
    st.line = 0;
    st.level = 0;
    st.block_counter = 0;
    std::memset(st.section, 0, sizeof st.section);
    std::memset(st.pending_close, 0, sizeof st.pending_close);
    st.strings_allowed = false;
    st.end_of_main = 0xFFFF;
    st.variable_capacity = 128;
    st.variable_count = 0;
    st.variables = static_cast<BcVariable*>(mem_alloc(128 * sizeof(BcVariable)));
    st.procedure_capacity = 128;
    st.procedure_count = 0;
    st.procedures = static_cast<BcProcedure*>(mem_alloc(128 * sizeof(BcProcedure)));
    st.labels = rec_table_open();
    st.nodes = rec_table_open();
    st.label_count = 0;
    st.node_count = 0;
    code_buffer_create(&st.code);
    code_buffer_create(&st.data);
    // Needs the array and counters set above. Coming first gives the system variables the lowest
    // indexes, in the order of their list.
    for (const char* name : SystemVariableNames)
        add_variable(name);
}

// The error flag, the line and the finished image are left alone, so bc_get_error still answers
// after closing.
void bc_close() {
    BcState& st = bc_state;
    code_buffer_free(&st.code);
    code_buffer_free(&st.data);
    for (int i = 0; i < st.variable_count; ++i)
        mem_free(st.variables[i].name);
    mem_free(st.variables);
    for (int i = 0; i < st.procedure_count; ++i)
        mem_free(st.procedures[i].name);
    mem_free(st.procedures);
    st.variables = nullptr;
    st.procedures = nullptr;
    st.variable_count = st.variable_capacity = 0;
    st.procedure_count = st.procedure_capacity = 0;
    rec_table_close(st.labels);
    rec_table_close(st.nodes);
    st.labels = st.nodes = 0;
    st.label_count = st.node_count = 0;
}

int bc_get_error() {
    return bc_state.error;
}
