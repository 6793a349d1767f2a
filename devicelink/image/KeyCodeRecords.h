// Key-code records of the download image: the code entries of a key parsed from
// their hex texts into the device's compact records, the code-list sub-record of
// key-like objects, and the entries left out of an image.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TStream;
class AllProjectObjectBaseClassV0100;
class ZR_BatchCodeSingleV0100;
class ZR_BatchCodeV0100;
class SubRecordBlock;

// Skips blanks from the position, then reads up to two digits while the position is
// below the length and the character is not a blank; true when a digit was read.
bool ParseHexByte(const char* text, uint8_t* byte, size_t* position, size_t length);
// Bytes of a text of `length` characters into out, at most `capacity`; the count.
size_t ParseHexBytes(const char* text, size_t length, uint8_t* out, size_t capacity);

// Each appends one KeyCodeRecord for the text and answers true, or writes nothing
// and answers false with the reason when the text gives no valid code.
bool WriteIrCodeRecord(TStream* stream, const char* text, size_t length,
                       AnsiString* reason = nullptr);
bool WriteX10CodeRecord(TStream* stream, const char* text, size_t length,
                        AnsiString* reason = nullptr);
bool WriteDelayCodeRecord(TStream* stream, const char* text, size_t length,
                          AnsiString* reason = nullptr);
bool WriteLinkCodeRecord(TStream* stream, const char* text, size_t length,
                         AnsiString* reason = nullptr);
bool WriteProntoCodeRecord(TStream* stream, const char* text, size_t length,
                           AnsiString* reason = nullptr);
// The older record form of system keys, with the 0xFF pad of an odd length.
bool WriteSystemKeyCodeRecord(TStream* stream, const ZR_BatchCodeSingleV0100& entry,
                              AnsiString* reason = nullptr);

// The record of one entry by its kind; false with the reason when none was written.
bool WriteKeyCodeRecord(TStream* stream, const ZR_BatchCodeSingleV0100& entry,
                        AnsiString* reason = nullptr);

// A list holds this many records at most: the count is one byte.
inline constexpr int MaxCodeRecords = 255;

// Body of a CodeListSubRecord: the count, 0, the records of the entries written.
// Entries left out are noted for the owner; the number of records written.
int WriteCodeList(TStream* stream, const ZR_BatchCodeV0100* list,
                  const AllProjectObjectBaseClassV0100* owner);
// The code-list sub-record of a key stroke, timer or hardware key when its list
// holds entries; a list of one control code gives none (hardware keys excepted,
// which get an empty one).
void AddCodeListSubRecord(SubRecordBlock& block, const AllProjectObjectBaseClassV0100* owner);
// The same for a system key: one SystemKeyCodeRecord for each entry.
void AddSystemKeyCodeListSubRecord(SubRecordBlock& block,
                                   const AllProjectObjectBaseClassV0100* owner);

// A code entry that an image left out.
struct CodeRefusal {
    AnsiString Object; // title of the object holding the list
    int Row = 0;       // 1 for the first entry
    AnsiString Reason;
};
// The entries left out since the last ClearCodeRefusals.
const std::vector<CodeRefusal>& CodeRefusals();
void ClearCodeRefusals();
void NoteCodeRefusal(const AllProjectObjectBaseClassV0100* owner, int index,
                     const AnsiString& reason);
// One text listing the refusals; empty when there are none.
AnsiString CodeRefusalReport();
