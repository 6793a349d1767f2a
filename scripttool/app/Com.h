// The script tool's serial link to the IR learner: the port names the learning
// dialog offers and one learner request with its retries. The port operations
// themselves are members of ZRComm (ZRComm.h).
#pragma once

#include "WinTypes.h"
#include "ZRComm.h"

#include <cstdint>
#include <span>

constexpr int PortCount = 8;
extern const char* const PortNames[PortCount];

constexpr DWORD LearnerBaudRate = 115200;

// Up to three tries of the request, each followed on failure by 300 zero bytes;
// true when a reply of replyLength bytes came and its frame checks. Shows nothing.
// A port that is gone ends the tries at once.
bool ir_learn_request(std::span<const uint8_t> request, int replyLength, DWORD timeout);

// True when the last exchange of MyComm failed because the port itself did (hung
// up, or a read or write error of the device), not merely for want of a reply.
bool LearnerPortLost();
// Why the last ZRComm::Open failed to open its port (GetLastError of the open:
// ERROR_BUSY, ERROR_ACCESS_DENIED ...), ERROR_SUCCESS when the port opened.
DWORD LearnerOpenError();
