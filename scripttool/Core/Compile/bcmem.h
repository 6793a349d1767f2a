// Compiler storage: sized memory blocks, the growable byte-code buffer with its
// emitters, and the record tables of labels and block nodes.
#pragma once

#include <cstddef>
#include <cstdint>

// Sized blocks: the size is stored in front of the bytes.
void* mem_alloc(uint32_t size);
void* mem_realloc(void* block, uint32_t size);
void mem_free(void* block);
uint32_t MemPtrSize(const void* block);
inline void* mem_lock(void* block) {
    return block;
}
inline void mem_unlock(void*) {}

// Byte code may not grow past the 16-bit offsets that address it.
constexpr uint32_t CodeBufferLimit = 65535;

struct CodeBuffer {
    void* block;
    uint8_t* data;
    uint32_t position; // read position when the buffer is input
    uint32_t capacity;
    uint32_t length;
    bool overflow; // an emitter was refused at the limit
};

void code_buffer_create(CodeBuffer* buffer);
void code_buffer_free(CodeBuffer* buffer);
void code_buffer_resize(CodeBuffer* buffer, uint32_t capacity);
// Called when an emitter would pass CodeBufferLimit; the compiler reports it.
void code_buffer_overflow(CodeBuffer* buffer);

void bc_add_byte(CodeBuffer* buffer, uint8_t value);
void bc_add_word(CodeBuffer* buffer, uint16_t value);
void bc_add_code_word(CodeBuffer* buffer, uint8_t code, uint16_t value);
void bc_add_code_i32(CodeBuffer* buffer, uint8_t code, int32_t value);
void bc_add_code_bytes8(CodeBuffer* buffer, uint8_t code, const uint8_t* bytes);
void bc_add_code_two_words(CodeBuffer* buffer, uint8_t code, uint16_t first, uint16_t second);
void bc_add_bytes(CodeBuffer* buffer, const void* bytes, uint32_t count);
// 0x03, u16 length, the characters; false when the length has bit 15 set.
bool bc_add_string_bytes(CodeBuffer* buffer, const char* text, uint32_t length);
void bc_append_buffer(CodeBuffer* buffer, const CodeBuffer* other);
void bc_patch_byte(CodeBuffer* buffer, uint32_t offset, uint8_t value);
void bc_patch_word(CodeBuffer* buffer, uint32_t offset, uint16_t value);

inline void bc_add_builtin_call(CodeBuffer* b, uint16_t id) {
    bc_add_code_word(b, 0x10, id);
}
inline void bc_add_procedure_call(CodeBuffer* b, uint16_t id) {
    bc_add_code_word(b, 0x25, id);
}
inline void bc_add_i32(CodeBuffer* b, int32_t value) {
    bc_add_code_i32(b, 0x01, value);
}
inline void bc_add_eoc(CodeBuffer* b) {
    bc_add_byte(b, 0x14);
}

uint16_t bc_read_word(const CodeBuffer* buffer, uint32_t offset);

// Record tables: up to 15 open at once, handles 1 to 15 (0 = none).
constexpr int RecordTableSlots = 15;
int rec_table_open();
void rec_table_close(int handle);
int rec_table_count(int handle); // one past the highest record written
void rec_table_write(int handle, int index, const void* record, uint32_t size);
void rec_table_read(int handle, int index, void* record, uint32_t size);

#pragma pack(push, 1)
struct LabelRecord {
    char name[34];
    uint16_t position; // 0xFFFF while only referred to
    uint8_t level;
    uint16_t block_id;
    uint16_t data_position; // 0xFFFF while only referred to
};

struct BlockNode {
    char section[34];
    uint16_t position;
    int32_t line;
    uint8_t level;
    uint16_t block_id;
};
#pragma pack(pop)
