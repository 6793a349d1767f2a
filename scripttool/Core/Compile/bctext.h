// Text helpers of the compiler (GBK: a lead byte and its trail byte are one character).
#pragma once

#include <cstdint>
#include <string>

inline bool bc_is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline bool bc_is_lead(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

inline bool bc_is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A-Z, a-z or a byte of 0x80 or more.
inline bool bc_is_letter(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}

inline std::string bc_trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && bc_is_blank(s[b]))
        ++b;
    while (e > b && bc_is_blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// A run of letters, digits and '_' with one '$' allowed at its end, from pos.
inline std::string bc_read_word(const std::string& s, size_t& pos) {
    size_t start = pos;
    while (pos < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[pos]);
        if (bc_is_lead(c) && pos + 1 < s.size())
            pos += 2;
        else if (bc_is_letter(char(c)) || bc_is_digit(char(c)) || c == '_')
            ++pos;
        else
            break;
    }
    if (pos < s.size() && s[pos] == '$')
        ++pos;
    return s.substr(start, pos - start);
}

// Parses a literal at pos by the language's rules.
enum BcLiteralKind { LiteralInteger, LiteralFloat, LiteralError };
BcLiteralKind bc_parse_literal(const std::string& s, size_t& pos, int32_t& value,
                               std::string& text);

// Compiles an expression; with end, 0x14 follows it.
void bc_compile_expression(const std::string& text, bool end);
