// GDI handle types. A device context is the canvas of a bitmap or control, a
// bitmap handle the TBitmap itself; both are looked up in a table of live
// objects, so a stale handle is refused instead of followed.
#pragma once

class QImage;
class TCanvas;
class TBitmap;

struct HDC__;
typedef HDC__* HDC;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HPALETTE__;
typedef HPALETTE__* HPALETTE;

namespace vcl {
// The live canvas behind a device context, or null.
TCanvas* CanvasFromDC(HDC dc);
// The live bitmap behind a bitmap handle, or null.
TBitmap* BitmapFromHandle(HBITMAP handle);
} // namespace vcl
