// Carrying one request frame to the device and one reply frame back over the pipes
// of UsbDevice.h. A request buffer begins with L and holds L payload bytes after it
// (4102 when L is 0); the frame adds 0x55, the CRC-8 of L and the payload, and 0xAA.
#pragma once

#include "WinTypes.h"

#include <cstdint>
#include <span>

// Writes the whole frame to the write pipe within timeout milliseconds. False when a
// pipe is closed, the buffer is shorter than L says, or not every byte went out.
bool SendFrame(std::span<const uint8_t> request, DWORD timeout);
// Reads exactly count bytes from the read pipe within timeout milliseconds. The first
// count bytes of the buffer are zeroed first, so a short reply leaves zeros behind it.
bool ReadReply(int count, std::span<uint8_t> buffer, DWORD timeout);
// Up to three tries of sending the request and reading a good reply of replyLength
// bytes into MyComm.ReplyBuffer; after the third failure the box
// "Communication Error !!!" is shown on the GUI thread and false returned.
bool Transact(std::span<const uint8_t> request, int replyLength, DWORD timeout);
