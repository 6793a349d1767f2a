// Fixtures of the three IR code file layouts.
#pragma once

#include "Bytes.h"

#include <string>
#include <vector>

inline Bytes AMXHeader(const std::string& maker = "Maker", const std::string& device = "TV",
                       const std::string& remark = "note") {
    // The remark's length goes right before its text, so a longer remark needs no other change.
    Bytes b;
    b.field(maker, 31).field("unused", 21).field(device, 21).u16(remark.size()).str(remark);
    return b;
}

inline Bytes AMXRecord(const std::string& name, unsigned index, const std::vector<unsigned>& words,
                       unsigned m = 0, unsigned bValue = 4, unsigned flag = 0,
                       int declaredWords = -1) {
    Bytes b;
    // A negative declaredWords stores the true count. Any other value is stored as given and may
    // disagree with the words that follow: declaredWords 5 with two words makes a record that
    // promises more than it holds.
    b.field(name, 21).u16(index).u16(declaredWords < 0 ? words.size() : declaredWords).u16(m);
    b.u16(0).u16(0x1234).u16(bValue).u16(flag);
    for (unsigned w : words)
        b.u16(w);
    return b;
}

// A tagged record: L, tag, payload.
inline Bytes Tagged(unsigned tag, const std::string& payload) {
    Bytes b;
    // L counts itself and the tag as well: a payload of 3 bytes gives 5. It is a single byte, so a
    // payload above 253 bytes does not fit.
    b.u8(payload.size() + 2).u8(tag).str(payload);
    return b;
}

inline Bytes TaggedStart() {
    Bytes b;
    b.raw({0x04, 0xF0, 'I', 'R'});
    return b;
}

struct HeadedName {
    unsigned Index;
    std::string Name;
};
struct HeadedRecord {
    unsigned Index, Type, Repeat;
    std::vector<unsigned> Data;
};

// A headed file with its length and checksum filled in.
inline Bytes HeadedFile(const std::vector<HeadedName>& names,
                        const std::vector<HeadedRecord>& records,
                        const std::string& maker = "Maker", const std::string& device = "VCR",
                        const std::string& remark = "remark") {
    Bytes b;
    // The 22 characters and the 16-bit zero put the two 32-bit zeros at offsets 24 and 28, where
    // SealHeaded writes. Anything inserted before them breaks those offsets.
    b.str("IR-RemoteControlTolva:").u16(0).u32(0).u32(0);
    const std::string strings[6] = {"s1", "s2", maker, device, "s5", remark};
    // Each length includes its own two bytes: "s1" is stored with 4.
    for (const std::string& s : strings)
        b.u16(s.size() + 2).str(s);
    for (int i = 0; i < 256; ++i)
        b.u8(0xEE);
    // Here the length also covers the index byte: a name of 5 characters gives 8.
    for (const HeadedName& n : names)
        b.u16(n.Name.size() + 3).u8(n.Index).str(n.Name);
    // Stands where the next name's length would be and so ends the names.
    b.u16(0xFFFF);
    for (const HeadedRecord& r : records) {
        // Two length bytes and three single bytes make the 5; three data bytes give 8.
        b.u16(r.Data.size() + 5).u8(r.Index).u8(r.Type).u8(r.Repeat);
        for (unsigned d : r.Data)
            b.u8(d);
    }
    return b;
}

// Sets the stored length and checksum of a headed file.
inline void SealHeaded(Bytes& b) {
    // The length must be stored before summing, because its bytes are part of the sum. Only the
    // checksum's own bytes, 28 to 31, are left out. Call this after the last change to the bytes.
    b.put32(24, b.size());
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); ++i)
        if (i < 28 || i >= 32)
            sum += b.b[i];
    b.put32(28, sum);
}
