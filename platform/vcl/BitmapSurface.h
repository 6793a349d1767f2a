// Handing a whole picture to a bitmap's canvas without drawing it pixel by pixel.
#pragma once

#include <QImage>

class TCanvas;

namespace vcl {

// When the canvas is a bitmap's, the bitmap has exactly the picture's size and the
// picture is opaque (Format_RGB32), the bitmap's pixels become the picture's (shared
// until either is written) and true is returned; otherwise nothing changes.
bool TakeCanvasPixels(TCanvas* canvas, const QImage& pixels);

} // namespace vcl
