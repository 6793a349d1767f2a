// The key-code list of a key-like object and its single code entries.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <cstdint>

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

// The key-code list: entries 0 to Count - 1 are in use.
class ZR_BatchCodeV0100 {
public:
    uint16_t Count = 0;
    uint8_t Flag = 0;
    ZR_BatchCodeSingleV0100 Entries[MaxBatchCodeEntries];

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
