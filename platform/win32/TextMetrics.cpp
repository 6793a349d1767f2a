/*
 * Fills a TEXTMETRIC by measuring sample strings on the canvas behind a device context; fields not
 * set here stay zero, and a null argument returns 0.
 */
#include "TextMetrics.h"

#include "Graphics.h"

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    TCanvas* canvas = vcl::CanvasFromDC(dc);
    if (canvas == nullptr || metrics == nullptr)
        return 0;
    *metrics = TEXTMETRIC();
    metrics->tmHeight = canvas->TextHeight("Wg");
    metrics->tmAveCharWidth = canvas->TextWidth("x");
    metrics->tmMaxCharWidth = canvas->TextWidth("W");
    metrics->tmFirstChar = 32;
    metrics->tmLastChar = 255;
    metrics->tmDefaultChar = '?';
    metrics->tmBreakChar = ' ';
    return 1;
}
