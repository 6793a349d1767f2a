// Helpers of the script engine tests: compiling a script and writing the
// expected byte code with named offsets.
#pragma once

#include "bcompile.h"
#include "sberr.h"
#include "sbkeywords.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The variables every compile declares after the system ones: A=16, B=17,
// C=18, X=19, Y=20, I=21.
inline const std::vector<std::string>& DefaultVariables() {
    static const std::vector<std::string> names = {"A", "B", "C", "X", "Y", "I"};
    return names;
}
enum : uint16_t { VA = 16, VB, VC, VX, VY, VI };

struct Compiled {
    int error = 0;
    int line = 0;
    std::string text;
    Bytes code;
    Bytes image;
};

// bc_init .. bc_close; the image only when the compile succeeded.
inline Compiled CompileScript(const std::string& source,
                              const std::vector<std::string>& variables = DefaultVariables()) {
    Compiled r;
    bc_init();
    for (const std::string& v : variables)
        bc_declare_variable(v.c_str());
    bc_pass1(nullptr, source.c_str(), 1);
    bc_pass2();
    r.error = bc_get_error();
    r.line = script_error_line;
    r.text = script_error_text;
    r.code.assign(bc_state.code.data, bc_state.code.data + bc_state.code.length);
    if (r.error == 0) {
        const uint8_t* image = bc_create_image();
        r.image.assign(image, image + 64 + r.code.size());
    }
    bc_close();
    return r;
}

// Expected byte code: marks name offsets, refs become their u16 offsets.
class Asm {
public:
    Asm& raw(std::initializer_list<int> bytes) {
        for (int b : bytes)
            b_.push_back(uint8_t(b));
        return *this;
    }
    Asm& word(int v) { return raw({v & 0xFF, (v >> 8) & 0xFF}); }
    Asm& line(int n) { return raw({0x15}).word(n); }
    Asm& i32(int32_t v) {
        uint32_t u = uint32_t(v);
        return raw(
            {0x01, int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF), int(u >> 24)});
    }
    Asm& var(int index) { return raw({0x04}).word(index); }
    Asm& op(int cls, int op) { return raw({cls, op}); }
    Asm& push() { return raw({0x05}); }
    Asm& pop() { return raw({0x06}); }
    Asm& eoc() { return raw({0x14}); }
    Asm& let(int index) { return raw({0x16}).var(index).raw({0x0B, 0x3D}); }
    Asm& str(const std::string& s) {
        raw({0x03}).word(int(s.size()));
        for (char c : s)
            b_.push_back(uint8_t(c));
        return *this;
    }
    Asm& sep(char c) { return raw({0x50, c}); }
    Asm& at(const std::string& name) {
        marks_[name] = int(b_.size());
        return *this;
    }
    Asm& ref(const std::string& name) {
        refs_.emplace_back(b_.size(), name);
        return word(0);
    }
    // A block statement head: code, a, b.
    Asm& block(int code, const std::string& a, const std::string& b) {
        return raw({code}).ref(a).ref(b);
    }
    Bytes build() const {
        Bytes out = b_;
        for (const auto& [pos, name] : refs_) {
            auto it = marks_.find(name);
            int v = it == marks_.end() ? 0xDEAD : it->second;
            out[pos] = uint8_t(v);
            out[pos + 1] = uint8_t(v >> 8);
        }
        return out;
    }
    int offset(const std::string& name) const { return marks_.at(name); }

private:
    Bytes b_;
    std::map<std::string, int> marks_;
    std::vector<std::pair<size_t, std::string>> refs_;
};

// An empty code to start a chain from.
inline Asm E() {
    return Asm();
}

inline std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t x : b) {
        if (!s.empty())
            s += ' ';
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}
