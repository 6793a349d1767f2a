// The undo records of a project.
#pragma once

#include <cstdint>

// The ring of committed undo records; slot arithmetic is modulo 32.
struct DoBufferStruct {
    uint8_t Top = 0;    // slot of the newest applied record
    uint8_t Count = 0;  // records held, at most 31
    uint8_t Next = 0;   // slot the next commit writes
    uint8_t Undone = 0; // records undone since the last commit
};
