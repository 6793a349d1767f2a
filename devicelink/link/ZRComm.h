// The link object: owner of the reply buffer and of the reply check. The script tool
// adds its serial-port operations to it.
#pragma once

#include "Crc8.h"
#include "WinTypes.h"

#include <cstdint>
#include <span>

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

    // The serial link of the script tool (defined in its Com unit). Open opens the
    // named port, sets it up and probes the learner; State is 0 only when all
    // three succeeded, otherwise the port is closed again.
    bool Open(const char* portName, DWORD baudRate);
    bool SetupPort(DWORD baudRate);
    bool Probe();
    // Frames the request (L, then L payload bytes; 256 when L is 0) and exchanges it.
    bool SendCommand(std::span<const uint8_t> request, int replyLength, DWORD timeout);
    // Writes count bytes and reads a reply of exactly replyLength bytes into
    // ReplyBuffer, whose other bytes are 0x0F; the port's own time-outs govern.
    bool WriteRead(const uint8_t* bytes, int count, int replyLength, DWORD timeout);

    static constexpr int ReplyBufferSize = 300;

    HANDLE Handle = nullptr;
    uint8_t ReplyBuffer[ReplyBufferSize] = {};
    uint8_t State = 2; // 0 open, 2 closed
};

extern ZRComm MyComm;
