// The key-code list of a key-like object and its single code entries.
#pragma once

#include "AnsiString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// What an entry holds. 6 to 9 are infra-red codes taken from IR code files and
// libraries, by the code type their source gives.
enum BatchCodeKind : uint8_t {
    bcControlCode = 0,
    bcLearnedIR = 1,
    bcX10 = 2,
    bcDelay = 3,
    bcLink = 4,
    bcPronto = 5,
};

inline constexpr int MaxBatchCodeEntries = 256;
inline constexpr int BatchCodeNameSize = 33;
// Length of a link text: two handles, each as four bytes, lowest byte first.
inline constexpr uint16_t LinkTextLength = 16;
// Bytes of a password lock's password kept in files.
inline constexpr int MaxPasswordBytes = 8;

// One code entry.
class ZR_BatchCodeSingleV0100 {
public:
    uint8_t Kind = 0;
    uint16_t Value = 0;  // carried unchanged
    uint16_t Length = 0; // bytes of Text
    char Name[BatchCodeNameSize] = {};
    AnsiString Text; // hexadecimal digits; the link of a kind-4 entry

    // The empty entry.
    void Clear();
    // The name: its bytes up to the first zero byte.
    AnsiString NameText() const;
    // At most 32 bytes of a text, then zero bytes.
    void SetName(const AnsiString& name);
};

// The 256 entries of a key-code list, kept in blocks made when an entry of theirs is
// first written: a list holds memory for the entries it uses, not for its limit. An
// entry never moves once made, so references to entries stay valid while others are
// added. Reading an entry that was never written gives the empty entry.
class BatchCodeEntries {
public:
    BatchCodeEntries() = default;
    BatchCodeEntries(const BatchCodeEntries& other) { *this = other; }
    BatchCodeEntries(BatchCodeEntries&&) noexcept = default;
    BatchCodeEntries& operator=(const BatchCodeEntries& other);
    BatchCodeEntries& operator=(BatchCodeEntries&&) noexcept = default;

    // Indices from 0 to 255; an index beyond them reaches a spare entry that no list
    // keeps.
    ZR_BatchCodeSingleV0100& operator[](size_t index);
    const ZR_BatchCodeSingleV0100& operator[](size_t index) const;
    // Every entry empty; the blocks are given back.
    void Clear();

    // All 256 entries in order.
    template <class List, class Entry> class Walk {
    public:
        Walk(List* list, size_t index) : list_(list), index_(index) {}
        Entry& operator*() const { return (*list_)[index_]; }
        Walk& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const Walk& other) const { return index_ != other.index_; }

    private:
        List* list_;
        size_t index_;
    };
    Walk<BatchCodeEntries, ZR_BatchCodeSingleV0100> begin() { return {this, 0}; }
    Walk<BatchCodeEntries, ZR_BatchCodeSingleV0100> end() { return {this, MaxBatchCodeEntries}; }
    Walk<const BatchCodeEntries, const ZR_BatchCodeSingleV0100> begin() const { return {this, 0}; }
    Walk<const BatchCodeEntries, const ZR_BatchCodeSingleV0100> end() const {
        return {this, MaxBatchCodeEntries};
    }

private:
    static constexpr size_t BlockSize = 16;
    using Block = std::array<ZR_BatchCodeSingleV0100, BlockSize>;
    std::unique_ptr<Block> blocks_[MaxBatchCodeEntries / BlockSize];
};

// The key-code list: entries 0 to Count - 1 are in use.
class ZR_BatchCodeV0100 {
public:
    uint16_t Count = 0;
    uint8_t Flag = 0;
    BatchCodeEntries Entries;

    // Count and Flag 0, every entry empty.
    void Clear();
};

// The link text of a target in its container: 16 upper-case hexadecimal digits.
AnsiString MakeLinkText(uint32_t containerHandle, uint32_t targetHandle);
// The two handles of a link text (two digits per byte, blanks between bytes passed
// over); missing bytes read as 0.
void ReadLinkHandles(const AnsiString& text, uint32_t& containerHandle, uint32_t& targetHandle);
// The target handle of a link text.
uint32_t LinkTargetHandle(const AnsiString& text);
