// Learned IR codes as hex text: normal form, the widening of the short form to
// the slot form, which codes a slot text holds and its status line.
#pragma once

#include "AnsiString.h"

#include <cstdint>

// Groups of two hex digits and a blank (case kept); a single digit before a
// blank, a comma, a quote or the end is padded with 0; blanks, commas and zero
// characters are dropped; any other character gives an empty text.
AnsiString NormalizeHexText(const AnsiString& text);
// 690 or 1380 characters (one or two E0 codes) widened to the 1842-character
// slot form; slot texts stay as they are; other lengths give an empty text.
AnsiString ExpandIrHexText(const AnsiString& text);
// Bit 0: code A is valid; bit 1: code B is valid.
uint8_t IrCodeFlags(const AnsiString& text);
// Bytes of the valid codes by their type bytes.
uint16_t IrCodeByteCount(const AnsiString& text);
// The big-endian word at bytes 30-31 of code A (which 0) or B (which 1) when
// the word at bytes 18-19 is not 0xFFFF; else 0.
uint16_t IrCodeField(const AnsiString& text, int which);
AnsiString IrCodeStatusText(const AnsiString& text);
