// The root class, sets and the notify event of the class library.
#pragma once

#include <cstdint>
#include <functional>

// TObject and TNotifyEvent live with the non-visual classes when those are present.
#if __has_include("Classes.h")
#include "Classes.h"
#else
class TObject {
public:
    virtual ~TObject() = default;
};
typedef std::function<void(TObject* Sender)> TNotifyEvent;
#endif

// A set of enumeration values with the library's << and >> operators.
template <typename T, int MinEl, int MaxEl> class Set {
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
    static uint64_t Bit(T v) {
        int i = static_cast<int>(v);
        return (i < MinEl || i > MaxEl) ? 0 : (uint64_t{1} << (i - MinEl));
    }
    uint64_t bits_ = 0;
};
