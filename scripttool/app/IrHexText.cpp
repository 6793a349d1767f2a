/*
 * Checks, measures and widens IR codes held as hex text with three characters per byte. The query
 * functions normalize their input first and treat a length other than one slot of 1842 or two of
 * 3684 characters as no code. IrCodeFlags decides which codes are valid, and the field and status
 * functions build on it. ExpandIrHexText works on the text as given, without normalizing it.
 */
#include "IrHexText.h"

#include "CodeText.h"

#include <string>

namespace {
bool StartsWithE0(const std::string& s, size_t at) {
    return at + 1 < s.size() && (s[at] == 'E' || s[at] == 'e') && s[at + 1] == '0';
}

std::string FfGroups(int count) {
    std::string s;
    s.reserve(count * 3);
    for (int i = 0; i < count; ++i)
        s += "FF ";
    return s;
}

// Code A, or the empty text when the slot text has no second code.
AnsiString CodeAt(const AnsiString& normal, int which) {
    return which == 0 ? normal : normal.SubString(IrSlotChars + 1, IrSlotChars);
}
} // namespace

AnsiString NormalizeHexText(const AnsiString& text) {
    // The code-text normal form without quoted text.
    AnsiString normal;
    int caret = 0;
    // The code-text normalizer deals with quoted text too, so a quote is refused before the call.
    // The caret is only an argument it requires.
    if (text.Pos("\"") != 0 || !NormalizeCodeText(text, normal, caret))
        return AnsiString();
    return normal;
}

AnsiString ExpandIrHexText(const AnsiString& text) {
    const std::string& s = text.str();
    if (s.size() == 1842 || s.size() == 3684)
        return text;
    if (s.size() != 690 && s.size() != 1380)
        return AnsiString();
    // 230 groups plus 384 of filler make 614. A first half without E0 becomes all filler, so a
    // second half with E0 still lands at B's offset; a second half without it is dropped, leaving
    // 1842 characters.
    std::string out = StartsWithE0(s, 0) ? s.substr(0, 690) + FfGroups(384) : FfGroups(614);
    if (s.size() == 1380 && StartsWithE0(s, 690))
        out += s.substr(690, 690) + FfGroups(384);
    return AnsiString(std::move(out));
}

uint8_t IrCodeFlags(const AnsiString& text) {
    AnsiString normal = NormalizeHexText(text);
    const int n = normal.Length();
    if (n != IrSlotChars && n != 2 * IrSlotChars)
        return 0;
    // The second argument is a character offset, so B is measured from 1842. Two nonzero lengths
    // give 1 | 2 = 3.
    uint8_t flags = IrCodeLength(normal, 0) != 0 ? 1 : 0;
    if (n == 2 * IrSlotChars && IrCodeLength(normal, IrSlotChars) != 0)
        flags |= 2;
    return flags;
}

uint16_t IrCodeByteCount(const AnsiString& text) {
    AnsiString normal = NormalizeHexText(text);
    const int n = normal.Length();
    if (n != IrSlotChars && n != 2 * IrSlotChars)
        return 0;
    int count = IrCodeLength(normal, 0);
    if (n == 2 * IrSlotChars)
        count += IrCodeLength(normal, IrSlotChars);
    return static_cast<uint16_t>(count);
}

uint16_t IrCodeField(const AnsiString& text, int which) {
    AnsiString normal = NormalizeHexText(text);
    uint8_t flags = IrCodeFlags(normal);
    if (!(which == 0 && (flags & 1)) && !(which == 1 && (flags & 2)))
        return 0;
    uint8_t bytes[IrCodeMaxBytes];
    if (IrTextToBytes(bytes, CodeAt(normal, which)) == 0)
        return 0;
    // Zero therefore covers a missing code, this marker and a stored zero alike; callers cannot
    // tell them apart.
    if (((bytes[18] << 8) | bytes[19]) == 0xFFFF)
        return 0;
    return static_cast<uint16_t>((bytes[30] << 8) | bytes[31]);
}

AnsiString IrCodeStatusText(const AnsiString& text) {
    switch (IrCodeFlags(text)) {
    case 1:
        return AnsiString("A_Code ") + "红外码有效";
    case 2:
        return AnsiString("B_Code ") + "红外码有效";
    case 3:
        return AnsiString("A_Code ,B_Code ") + "红外码有效";
    default:
        return "无有效红外码";
    }
}
