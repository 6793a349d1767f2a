/*
 * Checks and converts the texts of code rows. Typed text is filtered key by key, brought into a
 * normal form and turned into bytes, with quoted parts taken literally. IR texts take a stricter
 * path: IrCodeBytes splits the slots, IrTextToBytes decodes one, and IrCodeLength tells how many
 * bytes it must hold.
 */
#include "CodeText.h"

#include "PrjTree.h"

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Does not reject other characters, so callers test with IsHexDigit first.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Nine handlers, then the end mark; a walk must stop at id 0, where Name is null.
const EventHandler EventHandlerTable[16] = {
    {0xF080, "IO_1 Handler"},           {0xF001, "Uart1 Handler"},
    {0xF002, "Uart2 Handler"},          {0xF100, "Second Handler"},
    {0xF200, "Power On Reset Handler"}, {0xF201, "Enter Sleep Handler"},
    {0xF202, "Sleep Handler"},          {0xF203, "Exit Sleep Handler"},
    {0xF300, "Page Flip Handler"},      {0, nullptr},
};

bool NormalizeCodeText(const AnsiString& text, AnsiString& normal, int& caret) {
    std::string s = text.str();
    // NULs go first, so caret counts positions in this stripped copy.
    std::erase(s, '\0');
    const size_t n = s.size();
    std::string out;
    size_t i = 0;
    while (i < n) {
        caret = static_cast<int>(i);
        char c = s[i];
        if (c == ' ' || c == ',') {
            ++i;
        } else if (IsHexDigit(c)) {
            char next = i + 1 < n ? s[i + 1] : '\0';
            if (i + 1 < n && IsHexDigit(next)) {
                out += c;
                out += next;
                i += 2;
            } else if (i + 1 >= n || next == ' ' || next == ',' || next == '"') {
                // A lone digit gets a leading zero: 1,2F"ab" becomes 01 2F "ab".
                out += '0';
                out += c;
                ++i;
            } else {
                // For 1G the caret is 1, the bad character and not the digit before it. On failure
                // normal stays untouched.
                caret = static_cast<int>(i + 1);
                return false;
            }
            out += ' ';
        } else if (c == '"') {
            size_t close = s.find('"', i + 1);
            if (close == std::string::npos) {
                // An unclosed quote passes only as the last character, where it becomes an empty
                // pair; "ab without its end fails with the caret on the quote.
                if (i + 1 != n)
                    return false;
                out += "\"\"";
                ++i;
            } else {
                out.append(s, i, close - i + 1);
                i = close + 1;
            }
        } else {
            return false;
        }
    }
    caret = static_cast<int>(n);
    normal = AnsiString(std::move(out));
    return true;
}

bool CodeKeyAllowed(const AnsiString& text, char key) {
    if (key == '\b' || key == '.')
        return true;
    // An odd number of quotes in the whole text means one is still open.
    int quotes = 0;
    for (char c : text.str())
        quotes += c == '"';
    if (quotes % 2 == 1)
        return true;
    // Bytes are separated by blanks or commas.
    return key == '"' || key == ' ' || key == ',' || IsHexDigit(key);
}

int HexTextToBytes(const AnsiString& text, uint8_t* buffer) {
    const std::string& s = text.str();
    int count = 0;
    size_t i = 0;
    while (i < s.size() && count < 255) {
        char c = s[i];
        if (c == '"') {
            ++i;
            while (i < s.size() && s[i] != '"' && count < 255)
                buffer[count++] = static_cast<uint8_t>(s[i++]);
            // Steps over the closing quote; at the end of the text this goes one past it, which
            // the loop conditions allow for.
            ++i;
        } else if (IsHexDigit(c)) {
            int v = HexDigitValue(c);
            if (i + 1 < s.size() && IsHexDigit(s[i + 1])) {
                // A5 gives 10 * 16 + 5 = 165, while a single A gives 10.
                v = v * 16 + HexDigitValue(s[i + 1]);
                ++i;
            }
            buffer[count++] = static_cast<uint8_t>(v);
            ++i;
        } else {
            ++i;
        }
    }
    return count;
}

int IrCodeLength(const AnsiString& text, int at) {
    const std::string& s = text.str();
    if (at < 0 || static_cast<size_t>(at) + 1 >= s.size())
        return 0;
    char e = s[at], t = s[at + 1];
    if ((e != 'E' && e != 'e') || t < '0' || t > '3')
        return 0;
    // Indexed by the type digit, so E1 means 358 bytes; the last entry equals IrCodeMaxBytes.
    static const int lengths[4] = {230, 358, 486, 614};
    return lengths[t - '0'];
}

int IrTextToBytes(uint8_t* buffer, const AnsiString& text) {
    const int length = IrCodeLength(text);
    if (length == 0)
        return 0;
    const std::string& s = text.str();
    int count = 0;
    size_t i = 0;
    while (count < length && i < s.size()) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        // The two digits of a pair must be adjacent, though blanks between pairs are optional.
        // Bytes decoded before a failure stay in buffer.
        if (i + 1 >= s.size() || !IsHexDigit(s[i]) || !IsHexDigit(s[i + 1]))
            return 0;
        buffer[count++] = static_cast<uint8_t>(HexDigitValue(s[i]) * 16 + HexDigitValue(s[i + 1]));
        i += 2;
    }
    return count == length ? count : 0;
}

int IrCodeBytes(const AnsiString& text, uint8_t* buffer) {
    int count = IrTextToBytes(buffer, text);
    // SubString counts from 1, so the second slot starts at character 1843. If the first slot
    // gives 0, the second one's bytes land at the start of buffer.
    if (text.Length() > IrSlotChars)
        count += IrTextToBytes(buffer + count, text.SubString(IrSlotChars + 1, IrSlotChars));
    return count;
}

AnsiString MakeDelayText(int minutes, int seconds, int milliseconds) {
    // 1, 5 and 20 give "1 分 05 秒 020 毫秒".
    return PadNumber(minutes, 1) + DelayUnitNames[0] + PadNumber(seconds, 2) + DelayUnitNames[1] +
           PadNumber(milliseconds, 3) + DelayUnitNames[2];
}
