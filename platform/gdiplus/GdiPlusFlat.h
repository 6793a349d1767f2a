// The flat GDI+ functions the system calls, with GDI+'s names, status values and
// pixel-format constants, over QImage. ARGB images keep non-premultiplied pixels, so
// a pixel written is the pixel read back; copies with colour keys and nearest-neighbour
// scaling are exact pixel loops.
#pragma once

#include "WinTypes.h"
#include "vcl/GdiHandles.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class QImage;

typedef uintptr_t ULONG_PTR;
typedef char16_t WCHAR; // a UTF-16 unit, as on Windows
typedef void* HANDLE;
typedef int BOOL;
typedef uint8_t BYTE;

namespace Gdiplus {

typedef float REAL;
typedef int INT;
typedef unsigned int UINT;
typedef uint32_t UINT32;
typedef uint32_t ARGB;
typedef INT PixelFormat;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};
typedef Status GpStatus;

enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6,
};
typedef Unit GpUnit;

enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
    SmoothingModeAntiAlias8x4 = 4,
    SmoothingModeAntiAlias8x8 = 5,
};

enum InterpolationMode {
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

enum ColorAdjustType {
    ColorAdjustTypeDefault = 0,
    ColorAdjustTypeBitmap = 1,
    ColorAdjustTypeBrush = 2,
    ColorAdjustTypePen = 3,
    ColorAdjustTypeText = 4,
    ColorAdjustTypeCount = 5,
    ColorAdjustTypeAny = 6,
};

// Pixel formats: index | bits per pixel << 8 | flags.
constexpr PixelFormat PixelFormatIndexed = 0x00010000;
constexpr PixelFormat PixelFormatGDI = 0x00020000;
constexpr PixelFormat PixelFormatAlpha = 0x00040000;
constexpr PixelFormat PixelFormatPAlpha = 0x00080000;
constexpr PixelFormat PixelFormatExtended = 0x00100000;
constexpr PixelFormat PixelFormatCanonical = 0x00200000;
constexpr PixelFormat PixelFormatUndefined = 0;
constexpr PixelFormat PixelFormatDontCare = 0;
constexpr PixelFormat PixelFormat1bppIndexed = 0x00030101;
constexpr PixelFormat PixelFormat4bppIndexed = 0x00030402;
constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
constexpr PixelFormat PixelFormat16bppGrayScale = 0x00101004;
constexpr PixelFormat PixelFormat16bppRGB555 = 0x00021005;
constexpr PixelFormat PixelFormat16bppRGB565 = 0x00021006;
constexpr PixelFormat PixelFormat16bppARGB1555 = 0x00061007;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;
constexpr PixelFormat PixelFormat48bppRGB = 0x0010300C;
constexpr PixelFormat PixelFormat64bppARGB = 0x0034400D;
constexpr PixelFormat PixelFormat64bppPARGB = 0x001C400E;
constexpr PixelFormat PixelFormatMax = 15;

typedef void (*DebugEventProc)(int level, char* message);
typedef Status (*NotificationHookProc)(ULONG_PTR* token);
typedef void (*NotificationUnhookProc)(ULONG_PTR token);
typedef BOOL (*DrawImageAbort)(void* data);

struct GdiplusStartupInput {
    UINT32 GdiplusVersion = 1;
    DebugEventProc DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = 0;
    BOOL SuppressExternalCodecs = 0;
};

struct GdiplusStartupOutput {
    NotificationHookProc NotificationHook = nullptr;
    NotificationUnhookProc NotificationUnhook = nullptr;
};

// The objects behind the handles. Their members belong to the layer; callers only
// pass pointers to them.
class GpImage {
public:
    virtual ~GpImage() = default;
    // The codec that read the picture (ImageFormatMemoryBMP for one made in memory).
    GUID rawFormat{};
    // Format_ARGB32 (not premultiplied) or Format_RGB32; shared with the graphics
    // contexts opened on the image, so a context outliving its image stays harmless.
    std::shared_ptr<QImage> pixels;
    PixelFormat format = PixelFormat32bppARGB;
};

class GpBitmap : public GpImage {
public:
    // While GdipBitmapLockBits holds it: the rectangle, the mode and the rows handed out.
    bool locked = false;
    int lockX = 0;
    int lockY = 0;
    UINT lockFlags = 0;
    std::unique_ptr<uint32_t[]> lockBuffer;
};

class GpGraphics {
public:
    std::shared_ptr<QImage> image; // drawing into an image ...
    HDC dc = nullptr;              // ... or onto a canvas
    SmoothingMode smoothing = SmoothingModeNone;
    InterpolationMode interpolation = InterpolationModeBilinear;
};

class GpImageAttributes {
public:
    bool keyed = false;
    ARGB low = 0;
    ARGB high = 0;
};

class GpBrush {
public:
    virtual ~GpBrush() = default;
    ARGB color = 0;
};

class GpSolidFill : public GpBrush {};

class GpPen {
public:
    ARGB color = 0;
    int pixels = 1; // width in pixels
};

// Start-up is counted: every GdiplusStartup gives a token and every GdiplusShutdown
// returns one. Images, brushes and pens stay valid whatever the count is.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// Bitmaps. Without a caller buffer a new 32-bit ARGB bitmap is fully transparent and
// an opaque one black. Files are decoded by their content: bmp, png, gif, ico, tif and
// JPEG (through libjpeg); anything else gives UnknownImageFormat.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format,
                                   BYTE* scan0, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE hpal, GpBitmap** bitmap);
// A picture from a file, as GdipCreateBitmapFromFile reads it.
GpStatus GdipLoadImageFromFile(const WCHAR* filename, GpImage** image);
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color);
GpStatus GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color);

// Scan-line access: a rectangle of the bitmap as 32bppARGB rows of Stride bytes from
// Scan0 (GDI+'s own buffer unless ImageLockModeUserInputBuf). Opaque bitmaps read with
// alpha 255. A bitmap stays locked until GdipBitmapUnlockBits, which writes the rows
// back when the lock was made with ImageLockModeWrite.
enum ImageLockMode {
    ImageLockModeRead = 1,
    ImageLockModeWrite = 2,
    ImageLockModeUserInputBuf = 4,
};
struct GpRect {
    INT X;
    INT Y;
    INT Width;
    INT Height;
};
struct BitmapData {
    UINT Width;
    UINT Height;
    INT Stride;
    INT PixelFormat; // a PixelFormat value
    void* Scan0;
    ULONG_PTR Reserved;
};
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* lockedData);
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedData);

// Graphics contexts on an image or on a canvas's device context.
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
GpStatus GdipCreateFromHDC2(HDC hdc, HANDLE hDevice, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode);

// Drawing images: blended by the source's alpha; scaled by the interpolation mode
// (nearest neighbour samples the source pixel under each destination pixel's centre).
GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width,
                            INT height);
GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty,
                                INT dstwidth, INT dstheight, INT srcx, INT srcy, INT srcwidth,
                                INT srcheight, GpUnit srcUnit,
                                const GpImageAttributes* imageAttributes, DrawImageAbort callback,
                                void* callbackData);
GpStatus GdipCreateImageAttributes(GpImageAttributes** imageattr);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* imageattr);
// Pixels whose red, green and blue each lie between the keys' are not drawn.
GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* imageattr, ColorAdjustType type,
                                         BOOL enableFlag, ARGB colorLow, ARGB colorHigh);

// Brushes, pens and rectangles. A filled rectangle covers x to x + width - 1; an
// outline runs along columns x and x + width and rows y and y + height.
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus GdipDeleteBrush(GpBrush* brush);
GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width,
                            INT height);
GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);

void* GdipAlloc(size_t size);
void GdipFree(void* ptr);

} // namespace Gdiplus

// Raw formats of pictures.
extern const GUID ImageFormatUndefined;
extern const GUID ImageFormatMemoryBMP;
extern const GUID ImageFormatBMP;
extern const GUID ImageFormatEMF;
extern const GUID ImageFormatWMF;
extern const GUID ImageFormatJPEG;
extern const GUID ImageFormatPNG;
extern const GUID ImageFormatGIF;
extern const GUID ImageFormatTIFF;
extern const GUID ImageFormatEXIF;
extern const GUID ImageFormatIcon;
bool IsEqualGUID(const GUID& a, const GUID& b);
