// Text metrics of the font selected into a device context.
#pragma once

#include "GdiHandles.h"
#include "WinTypes.h"

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    BYTE tmFirstChar = 0;
    BYTE tmLastChar = 0;
    BYTE tmDefaultChar = 0;
    BYTE tmBreakChar = 0;
    BYTE tmCharSet = 0;
};

// Fills the metrics of the device context's font; FALSE for a handle that is no
// live canvas. The system's fonts cover the codes 32 to 255.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
