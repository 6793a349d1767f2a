// Sets of the class library; TObject and TNotifyEvent come from Classes.h.
#pragma once

#include <cstdint>
#include <functional>

#include "Classes.h"

// A set of enumeration values with the library's << and >> operators.
template <typename T, int MinEl, int MaxEl> class Set {
    // Keeps the shift in Bit at 63 or less, because shifting a 64-bit value by 64 is undefined.
    static_assert(MaxEl - MinEl < 64, "Set holds at most 64 elements");

public:
    Set() = default;
    Set& operator<<(T v) {
        bits_ |= Bit(v);
        return *this;
    }
    Set& operator>>(T v) {
        bits_ &= ~Bit(v);
        return *this;
    }
    bool Contains(T v) const { return (bits_ & Bit(v)) != 0; }
    bool Empty() const { return bits_ == 0; }
    void Clear() { bits_ = 0; }
    // The operators +, * and - give union, intersection and difference, and leave both operands
    // unchanged.
    Set operator+(const Set& o) const {
        Set s;
        s.bits_ = bits_ | o.bits_;
        return s;
    }
    Set operator*(const Set& o) const {
        Set s;
        s.bits_ = bits_ & o.bits_;
        return s;
    }
    Set operator-(const Set& o) const {
        Set s;
        s.bits_ = bits_ & ~o.bits_;
        return s;
    }
    friend bool operator==(const Set& a, const Set& b) { return a.bits_ == b.bits_; }
    uint64_t ToInt() const { return bits_; }

private:
    // Maps MinEl to bit 0, so with MinEl 2 the value 5 gives mask 8. A value outside the range
    // gives 0, which makes << and >> ignore it and Contains return false.
    static uint64_t Bit(T v) {
        int i = static_cast<int>(v);
        return (i < MinEl || i > MaxEl) ? 0 : (uint64_t{1} << (i - MinEl));
    }
    uint64_t bits_ = 0;
};
