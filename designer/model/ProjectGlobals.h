// Globals of the open project: its colour class and its page size.
#pragma once

#include <cstdint>

// 4 monochrome, 5 4096 colours, 6 65536 colours; 0 before any project.
extern uint8_t ProjectType;
// Page size of the open project's model, the bound of every position.
extern uint16_t ScreenWidth;
extern uint16_t ScreenHeight;

struct ScreenSize {
    uint16_t Width;
    uint16_t Height;
};
// Page size by model number.
extern const ScreenSize ScreenSizeTable[16];
