/*
 * Keeps the compiler's memory: blocks that carry their own size, a byte buffer that code is
 * appended to, and tables of records reached by handle. All of it rests on mem_alloc, whose memory
 * starts zeroed, so a fresh table slot reads as null and a grown block has a zero tail. An emitter
 * first asks fits about the limit, then makes room, then lets put copy, which checks nothing
 * itself. A buffer needs code_buffer_create before its first byte. Its data pointer changes when
 * it grows, so places in the code are kept as offsets.
 */
#include "bcmem.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

// The size sits in front of the bytes; the header keeps them aligned for any record.
constexpr size_t BlockHeader = alignof(std::max_align_t);

void* mem_alloc(uint32_t size) {
    auto* raw = static_cast<uint8_t*>(std::calloc(1, size_t(size) + BlockHeader));
    if (raw == nullptr)
        throw std::bad_alloc();
    // The size lies in the last four header bytes, directly before the returned pointer, where
    // MemPtrSize looks for it. With a 16-byte header these are bytes 12 to 15.
    std::memcpy(raw + BlockHeader - 4, &size, 4);
    return raw + BlockHeader;
}

uint32_t MemPtrSize(const void* block) {
    if (block == nullptr)
        return 0;
    uint32_t size;
    std::memcpy(&size, static_cast<const uint8_t*>(block) - 4, 4);
    return size;
}

// Moves the contents even when the block shrinks, so the old pointer is dead after the call.
// Growing from 1024 to 2048 copies 1024 bytes and leaves the rest zero. If mem_alloc throws, the
// old block is still whole.
void* mem_realloc(void* block, uint32_t size) {
    void* fresh = mem_alloc(size);
    if (block != nullptr) {
        uint32_t old = MemPtrSize(block);
        std::memcpy(fresh, block, old < size ? old : size);
        mem_free(block);
    }
    return fresh;
}

void mem_free(void* block) {
    if (block != nullptr)
        std::free(static_cast<uint8_t*>(block) - BlockHeader);
}

void code_buffer_create(CodeBuffer* buffer) {
    buffer->block = mem_alloc(1024);
    buffer->data = static_cast<uint8_t*>(mem_lock(buffer->block));
    buffer->position = 0;
    buffer->capacity = 1024;
    buffer->length = 0;
    buffer->overflow = false;
}

void code_buffer_free(CodeBuffer* buffer) {
    if (buffer->block != nullptr) {
        mem_unlock(buffer->block);
        mem_free(buffer->block);
    }
    buffer->block = nullptr;
    buffer->data = nullptr;
    buffer->capacity = buffer->length = buffer->position = 0;
}

void code_buffer_resize(CodeBuffer* buffer, uint32_t capacity) {
    buffer->block = mem_realloc(buffer->block, capacity);
    // The block has moved, so data must be taken again.
    buffer->data = static_cast<uint8_t*>(mem_lock(buffer->block));
    buffer->capacity = capacity;
    if (buffer->length > capacity)
        buffer->length = capacity;
}

namespace {

// Room for count more bytes within the limit.
bool fits(CodeBuffer* b, uint32_t count) {
    // Once set, the flag refuses later bytes even if they would fit, so the code ends at one point
    // and the overflow is reported once.
    if (b->overflow)
        return false;
    // 65533 bytes plus 2 still fit, 65534 plus 2 do not. The sum is 64-bit so that a large count
    // cannot wrap below the limit.
    if (uint64_t(b->length) + count > CodeBufferLimit) {
        b->overflow = true;
        code_buffer_overflow(b);
        return false;
    }
    return true;
}

// Grows by grow bytes when the free room is not above margin.
void grow_for(CodeBuffer* b, uint32_t margin, uint32_t grow) {
    // The margin must cover the bytes put next. At length 1022 of 1024, a margin of 2 already
    // grows the buffer to 2048.
    if (uint64_t(b->length) + margin >= b->capacity)
        code_buffer_resize(b, b->capacity + grow);
}

void put(CodeBuffer* b, const void* bytes, uint32_t count) {
    std::memcpy(b->data + b->length, bytes, count);
    b->length += count;
}

void put_word(CodeBuffer* b, uint16_t v) {
    uint8_t w[2] = {uint8_t(v), uint8_t(v >> 8)};
    put(b, w, 2);
}

} // namespace

void bc_add_byte(CodeBuffer* b, uint8_t value) {
    if (!fits(b, 1))
        return;
    grow_for(b, 2, 1024);
    put(b, &value, 1);
}

void bc_add_word(CodeBuffer* b, uint16_t value) {
    if (!fits(b, 2))
        return;
    grow_for(b, 4, 1024);
    put_word(b, value);
}

void bc_add_code_word(CodeBuffer* b, uint8_t code, uint16_t value) {
    if (!fits(b, 3))
        return;
    grow_for(b, 4, 1024);
    put(b, &code, 1);
    put_word(b, value);
}

void bc_add_code_i32(CodeBuffer* b, uint8_t code, int32_t value) {
    if (!fits(b, 5))
        return;
    grow_for(b, 8, 1024);
    uint32_t u = static_cast<uint32_t>(value);
    uint8_t bytes[5] = {code, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    put(b, bytes, 5);
}

void bc_add_code_bytes8(CodeBuffer* b, uint8_t code, const uint8_t* bytes) {
    if (!fits(b, 9))
        return;
    grow_for(b, 16, 1024);
    put(b, &code, 1);
    put(b, bytes, 8);
}

void bc_add_code_two_words(CodeBuffer* b, uint8_t code, uint16_t first, uint16_t second) {
    // Asks for all five bytes at once, so the calls below cannot stop halfway and leave a torn
    // instruction.
    if (!fits(b, 5))
        return;
    bc_add_byte(b, code);
    bc_add_word(b, first);
    bc_add_word(b, second);
}

void bc_add_bytes(CodeBuffer* b, const void* bytes, uint32_t count) {
    if (count == 0 || !fits(b, count))
        return;
    grow_for(b, count, count);
    put(b, bytes, count);
}

bool bc_add_string_bytes(CodeBuffer* b, const char* text, uint32_t length) {
    if (length & 0xFFFF8000u)
        return false;
    // True here says only that the length was legal; a refused string shows in the overflow flag.
    // Header and characters are checked together, so no header is left without its text.
    if (!fits(b, 3 + length))
        return true;
    bc_add_code_word(b, 0x03, uint16_t(length));
    bc_add_bytes(b, text, length);
    return true;
}

void bc_append_buffer(CodeBuffer* b, const CodeBuffer* other) {
    if (other->length == 0 || !fits(b, other->length))
        return;
    if (uint64_t(b->length) + other->length + 4 > b->capacity)
        code_buffer_resize(b, b->length + other->length + 4);
    put(b, other->data, other->length);
}

void bc_patch_byte(CodeBuffer* b, uint32_t offset, uint8_t value) {
    // Only bytes already emitted can be patched; an offset at the end does not extend the code.
    if (offset < b->length)
        b->data[offset] = value;
}

void bc_patch_word(CodeBuffer* b, uint32_t offset, uint16_t value) {
    bc_patch_byte(b, offset, uint8_t(value));
    bc_patch_byte(b, offset + 1, uint8_t(value >> 8));
}

uint16_t bc_read_word(const CodeBuffer* b, uint32_t offset) {
    // Both bytes must lie inside: with length 10, offset 8 reads bytes 8 and 9, while offset 9
    // gives 0.
    if (offset + 1 >= b->length)
        return 0;
    return uint16_t(b->data[offset] | (b->data[offset + 1] << 8));
}

namespace {

struct RecordTable {
    bool used;
    void** records;
    int capacity;
    int count;
};

// Slot 0 is not handed out, so that handle 0 can mean none.
RecordTable tables[RecordTableSlots + 1];

RecordTable* table_of(int handle) {
    if (handle < 1 || handle > RecordTableSlots || !tables[handle].used)
        return nullptr;
    return &tables[handle];
}

// The record's block, grown to hold the index.
void*& slot_of(RecordTable* t, int index) {
    // Grows in steps of 32: index 70 in a table of 32 goes to 64 and then 96. The returned
    // reference points into records and goes stale at the next growth.
    if (index >= t->capacity) {
        int capacity = t->capacity;
        while (index >= capacity)
            capacity += 32;
        auto* records = static_cast<void**>(mem_alloc(uint32_t(capacity * sizeof(void*))));
        if (t->records != nullptr) {
            std::memcpy(records, t->records, t->capacity * sizeof(void*));
            mem_free(t->records);
        }
        t->records = records;
        t->capacity = capacity;
    }
    return t->records[index];
}

} // namespace

int rec_table_open() {
    for (int h = 1; h <= RecordTableSlots; ++h) {
        if (!tables[h].used) {
            tables[h].used = true;
            tables[h].records = static_cast<void**>(mem_alloc(32 * sizeof(void*)));
            tables[h].capacity = 32;
            tables[h].count = 0;
            return h;
        }
    }
    return 0;
}

void rec_table_close(int handle) {
    RecordTable* t = table_of(handle);
    if (t == nullptr)
        return;
    // Runs to capacity, not count, because rec_table_read also allocates blocks for slots that
    // were not written. mem_free passes over the empty ones.
    for (int i = 0; i < t->capacity; ++i)
        mem_free(t->records[i]);
    mem_free(t->records);
    *t = RecordTable{};
}

int rec_table_count(int handle) {
    RecordTable* t = table_of(handle);
    return t ? t->count : 0;
}

void rec_table_write(int handle, int index, const void* record, uint32_t size) {
    RecordTable* t = table_of(handle);
    if (t == nullptr || index < 0)
        return;
    void*& block = slot_of(t, index);
    if (block == nullptr)
        block = mem_alloc(size);
    else if (MemPtrSize(block) != size)
        block = mem_realloc(block, size);
    std::memcpy(block, record, size);
    // Writing index 5 into an empty table makes the count 6, with slots 0 to 4 still null.
    if (index >= t->count)
        t->count = index + 1;
}

void rec_table_read(int handle, int index, void* record, uint32_t size) {
    RecordTable* t = table_of(handle);
    if (t == nullptr || index < 0) {
        std::memset(record, 0, size);
        return;
    }
    // Reading an unwritten index may grow the table and leaves a zeroed block there, but the count
    // stays as it is.
    void*& block = slot_of(t, index);
    if (block == nullptr)
        block = mem_alloc(size);
    uint32_t have = MemPtrSize(block);
    std::memset(record, 0, size);
    // A record stored shorter than asked for is followed by zeros; a longer one is cut.
    std::memcpy(record, block, have < size ? have : size);
}
