// Code texts of code rows: the normal form of serial code texts, the delay
// text, key ids as text, and the conversions of code and IR texts into bytes.
#pragma once

#include "AnsiString.h"

#include <cstdint>

// Bytes of the longest IR code.
constexpr int IrCodeMaxBytes = 614;
// Characters of one IR slot (614 groups of two digits and a blank).
constexpr int IrSlotChars = 1842;

// 0-9, A-F and a-f.
bool IsHexDigit(char c);
// The value of a hex digit of either case.
int HexDigitValue(char c);

// The normal form of a code text: hex pairs as two digits and a blank (case
// kept), quoted text with its quotes. False for an invalid text; caret is then
// the byte position of the character that stopped the walk.
bool NormalizeCodeText(const AnsiString& text, AnsiString& normal, int& caret);
// What a key typed into a code text may be: backspace and '.' always; inside
// an open quote anything; else a quote, a blank and hex digits.
bool CodeKeyAllowed(const AnsiString& text, char key);
// Pairs of hex digits (either case) become bytes, blanks are skipped, quoted
// text is copied; at most 255 bytes go into buffer.
int HexTextToBytes(const AnsiString& text, uint8_t* buffer /* 255 */);
// Length in bytes of an IR code by its type "E0"-"E3" (either case) at
// position at of the text, 0 for any other text.
int IrCodeLength(const AnsiString& text, int at = 0);
// Decodes one IR code (its length by its type byte) into buffer; 0 when the
// text is no IR code or holds fewer pairs than its type says.
int IrTextToBytes(uint8_t* buffer /* 614 */, const AnsiString& text);
// Decodes the valid codes of an IR slot text one after the other.
int IrCodeBytes(const AnsiString& text, uint8_t* buffer /* 1228 */);

// The delay text: minutes (one digit), " 分 ", seconds (two), " 秒 ",
// milliseconds (three), " 毫秒"; 19 bytes.
AnsiString MakeDelayText(int minutes, int seconds, int milliseconds);

struct EventHandler {
    uint16_t Id;
    const char* Name;
};
// The event handlers; an entry with id 0 ends the table.
extern const EventHandler EventHandlerTable[16];
