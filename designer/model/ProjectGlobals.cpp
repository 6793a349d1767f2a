/*
 * Holds the open project's colour class and page size, zero until set, and the table of page
 * sizes.
 */
#include "ProjectGlobals.h"

uint8_t ProjectType = 0;
uint16_t ScreenWidth = 0;
uint16_t ScreenHeight = 0;

const ScreenSize ScreenSizeTable[16] = {
    {0, 0},     {320, 240}, {320, 240}, {320, 240}, {320, 240}, {320, 240}, {320, 240}, {320, 160},
    {320, 160}, {160, 160}, {640, 480}, {320, 240}, {320, 240}, {160, 240}, {240, 320}, {320, 240},
};
