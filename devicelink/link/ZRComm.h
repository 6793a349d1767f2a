// The link object: owner of the reply buffer and of the reply check. The script tool
// adds its serial-port operations to it.
#pragma once

#include "Crc8.h"
#include "WinTypes.h"

#include <cstdint>

class ZRComm {
public:
    ZRComm();
    ~ZRComm();
    ZRComm(const ZRComm&) = delete;
    ZRComm& operator=(const ZRComm&) = delete;

    void Close();
    // True when buffer holds exactly one good reply frame of length bytes: 0x55, L,
    // the payload (L bytes, 256 when L is 0), the CRC-8 of L and the payload, 0xAA.
    // A frame of any other length fails, so nothing past the reply is read.
    bool CheckFrame(const uint8_t* buffer, int length) const;
    uint8_t Crc8Step(uint8_t byte, uint8_t crc) const { return ::Crc8Step(byte, crc); }

    static constexpr int ReplyBufferSize = 300;

    HANDLE Handle = nullptr;
    uint8_t ReplyBuffer[ReplyBufferSize] = {};
    uint8_t State = 2; // 0 open, 2 closed
};

extern ZRComm MyComm;
