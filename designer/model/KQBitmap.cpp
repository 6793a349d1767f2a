#include "model/KQBitmap.h"

#include "Classes.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Gbk.h"
#include "SysUtils.h"
#include "gdiplus/GdiPlusStartup.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

using namespace Gdiplus;

namespace {

// Largest picture the stream form is read into: what the bitmap and GDI+ layers make.
constexpr int kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t{1} << 26;

// Stored pixels keep RGB565 precision; alpha stays whole.
constexpr ARGB kStoreMask = 0xFFF8FCF8;
constexpr ARGB kOpaqueBlack = 0xFF000000;

struct Graphics {
    GpGraphics* g = nullptr;
    Graphics() = default;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    ~Graphics() {
        if (g != nullptr)
            GdipDeleteGraphics(g);
    }
};

struct TempBitmap {
    GpBitmap* b = nullptr;
    TempBitmap() = default;
    TempBitmap(const TempBitmap&) = delete;
    TempBitmap& operator=(const TempBitmap&) = delete;
    ~TempBitmap() {
        if (b != nullptr)
            GdipDisposeImage(b);
    }
};

struct Attributes {
    GpImageAttributes* a = nullptr;
    Attributes() = default;
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    ~Attributes() {
        if (a != nullptr)
            GdipDisposeImageAttributes(a);
    }
};

void ShowStatus(Status status) {
    ShowMessage(AnsiString("Err :") + IntToStr(static_cast<int>(status)));
}

void ShowInvalidObject() {
    ShowMessage(AnsiString("Err :") + "0" + "是无效的对象！");
}

// The class name of a VCL object (persistent objects and components name themselves).
const char* NameOf(TObject* object) {
    if (auto* p = dynamic_cast<TPersistent*>(object))
        return p->ClassName();
    if (auto* c = dynamic_cast<TComponent*>(object))
        return c->ClassName();
    return "";
}

// ClassNameIs: the exact class, letters compared without regard to case.
bool IsClass(TObject* object, const char* name) {
    const char* own = NameOf(object);
    return std::strlen(own) == std::strlen(name) && strcasecmp(own, name) == 0;
}

// right - left as an int, saturated.
int Span(int left, int right) {
    int64_t d = static_cast<int64_t>(right) - left;
    return static_cast<int>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

Status NoSmoothing(GpGraphics* g) {
    Status s = GdipSetSmoothingMode(g, SmoothingModeNone);
    if (s == Ok)
        s = GdipSetInterpolationMode(g, InterpolationModeNearestNeighbor);
    return s;
}

// Draws the image unscaled (width x height from its top-left) at (x, y), leaving out
// pixels of the key colour.
Status DrawKeyed(GpGraphics* g, GpImage* image, int x, int y, int width, int height, ARGB key) {
    Attributes attr;
    Status s = GdipCreateImageAttributes(&attr.a);
    if (s == Ok)
        s = GdipSetImageAttributesColorKeys(attr.a, ColorAdjustTypeDefault, 1, key, key);
    if (s == Ok)
        s = GdipDrawImageRectRectI(g, image, x, y, width, height, 0, 0, width, height, UnitPixel,
                                   attr.a, nullptr, nullptr);
    return s;
}

void ImageSize(GpImage* image, UINT& width, UINT& height) {
    width = 0;
    height = 0;
    if (GdipGetImageWidth(image, &width) != Ok)
        width = 0;
    if (GdipGetImageHeight(image, &height) != Ok)
        height = 0;
}

// A UTF-16 file name for the decoder, of any length.
std::u16string WideFileName(const AnsiString& fileName) {
    return QString::fromStdString(vcl::NativePath(fileName)).toStdU16String();
}

uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void WriteLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

[[noreturn]] void RefuseStream(TStream* stream, int64_t start) {
    stream->Seek(start, soBeginning);
    throw EReadError("Stream read error");
}

// The colour reduction works on red, green and blue at once, each in a 16-bit lane of
// one value (bits 32, 16 and 0). No lane ever exceeds 0x1FF, so nothing carries from
// one lane into the next.
constexpr uint64_t kLanes = 0x0000000100010001;
// The bits each channel loses: three of red and blue, two of green.
constexpr uint64_t kLostBits = 0x0000000700030007;

uint64_t SpreadChannels(ARGB c) {
    return static_cast<uint64_t>(c & 0xFF0000) << 16 | static_cast<uint64_t>(c & 0xFF00) << 8 |
           (c & 0xFF);
}

ARGB GatherChannels(uint64_t v) {
    return (static_cast<ARGB>(v >> 16) & 0xFF0000) | (static_cast<ARGB>(v >> 8) & 0xFF00) |
           (static_cast<ARGB>(v) & 0xFF);
}

// (weight * e + 8) >> 4 in every lane.
uint64_t ErrorShare(uint64_t e, uint64_t weight) {
    return ((e * weight + 8 * kLanes) >> 4) & (0xF * kLanes);
}

// Error rows of the colour reduction: the errors the row being reduced receives from
// the row above, and those it passes to the row below; one value per column of the
// picture, its lanes red, green and blue.
struct DitherTables {
    int width = 0;
    std::vector<uint64_t> error[2];
};

void InitDitherTables(DitherTables& t, int width) {
    t.width = std::max(width, 0);
    for (auto& row : t.error)
        row.assign(static_cast<size_t>(t.width), 0);
}

// A lane's error is at most 7: its 7/16 share rounds to half of it, its 1/16 share to
// nothing.
constexpr uint64_t kHalfLostBits = 0x0000000300010003;

// The RGB565 colour of pixel x of a row (as 0xRRGGBB), its error spread Floyd-Steinberg
// fashion: 7/16 right, 3/16 below left, 5/16 below, 1/16 below right, each share
// (weight * e + 8) >> 4. Pixels are taken from left to right; `right` carries the share
// of the pixel to the left for this pixel and `belowLeft` all the row below has at the
// left column but this pixel's share, and every value of the row below is written once.
inline ARGB DitherPixel(int x, ARGB colour, const uint64_t* above, uint64_t* below, uint64_t& right,
                        uint64_t& belowLeft) {
    // The errors are never negative: only 255 bounds the sum. A lane past 255 gets its
    // low eight bits set.
    const uint64_t sum = SpreadChannels(colour) + above[x] + right;
    const uint64_t over = sum & (0x100 * kLanes);
    const uint64_t v = sum | (over - (over >> 8));
    right = (v >> 1) & kHalfLostBits;
    const uint64_t e = v & kLostBits;
    if (x >= 1)
        below[x - 1] = belowLeft + ErrorShare(e, 3);
    belowLeft = ErrorShare(e, 5);
    return GatherChannels(v ^ e);
}

// What CopyToGdiPlusImage makes, written over an ARGB picture of the size it has
// already: opaque pixels, and clear ones where the canvas has the key colour.
bool RewritePicture(KQBitmap* bitmap) {
    GpBitmap* picture = bitmap->GdiImage;
    if (picture == nullptr)
        return false;
    const int w = bitmap->Width(), h = bitmap->Height();
    UINT pw = 0, ph = 0;
    ImageSize(picture, pw, ph);
    Gdiplus::PixelFormat format = PixelFormatUndefined;
    if (pw != static_cast<UINT>(w) || ph != static_cast<UINT>(h) ||
        GdipGetImagePixelFormat(picture, &format) != Ok || format != PixelFormat32bppARGB)
        return false;
    const QImage& canvas = bitmap->Surface();
    if (canvas.width() != w || canvas.height() != h || canvas.format() != QImage::Format_RGB32)
        return false;
    const GpRect rect{0, 0, w, h};
    BitmapData data{};
    if (GdipBitmapLockBits(picture, &rect, ImageLockModeWrite, PixelFormat32bppARGB, &data) != Ok)
        return false;
    constexpr ARGB key = KQBitmap::KeyColor & 0xFFFFFF;
    const uchar* rows = canvas.constBits();
    const qsizetype stride = canvas.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        const auto* __restrict in = reinterpret_cast<const QRgb*>(rows + y * stride);
        auto* __restrict out = reinterpret_cast<ARGB*>(static_cast<uint8_t*>(data.Scan0) +
                                                       static_cast<ptrdiff_t>(y) * data.Stride);
        for (int x = 0; x < w; ++x) {
            const ARGB p = in[x] & 0xFFFFFF;
            out[x] = p == key ? 0 : (p | 0xFF000000u);
        }
    }
    GdipBitmapUnlockBits(picture, &data);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------
// Construction

KQBitmap::KQBitmap() {
    gdiStarted_ = StartGdiPlus() == Ok;
    SetPixelFormat(pf32bit);
    HasAlpha = true;
}

KQBitmap::KQBitmap(int width, int height, Gdiplus::PixelFormat format) : KQBitmap() {
    HasAlpha = false;
    GpBitmap* fresh = nullptr;
    Status s = GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &fresh);
    SetPicture(fresh, s);
    if (s != Ok)
        ShowStatus(s);
    else
        SetSize(width, height);
    SetAlphaFromFormat(format);
}

KQBitmap::KQBitmap(const AnsiString& fileName) : KQBitmap() {
    HasAlpha = false;
    if (!FileExists(fileName))
        return;
    std::u16string wide = WideFileName(fileName);
    Status s = GdipCreateBitmapFromFile(wide.c_str(), &GdiImage);
    if (s != Ok) {
        ShowStatus(s);
        SetSize(0, 0);
        DeletePicture();
        return;
    }
    Gdiplus::PixelFormat format = PixelFormatUndefined;
    if (GdipGetImagePixelFormat(GdiImage, &format) == Ok)
        SetAlphaFromFormat(format);
    UINT w = 0, h = 0;
    ImageSize(GdiImage, w, h);
    SetSize(static_cast<int>(w), static_cast<int>(h));
    DitherTo64KColor();
    CopyFromGdiPlusImage();
}

KQBitmap::~KQBitmap() {
    DeletePicture();
    if (gdiStarted_)
        StopGdiPlus();
}

void KQBitmap::DeletePicture() {
    if (GdiImage != nullptr)
        GdipDisposeImage(GdiImage);
    GdiImage = nullptr;
    invalidPicture_ = false;
}

// Takes a picture GDI+ was asked to make: kept on success, an invalid picture otherwise.
void KQBitmap::SetPicture(GpBitmap* picture, Status status) {
    if (status != Ok && picture != nullptr) {
        GdipDisposeImage(picture);
        picture = nullptr;
    }
    GdiImage = picture;
    invalidPicture_ = status != Ok;
}

// Formats up to 32bppRGB are taken as opaque, the later ones as carrying alpha.
void KQBitmap::SetAlphaFromFormat(Gdiplus::PixelFormat format) {
    switch (format) {
    case PixelFormat1bppIndexed:
    case PixelFormat4bppIndexed:
    case PixelFormat8bppIndexed:
    case PixelFormat16bppGrayScale:
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat16bppARGB1555:
    case PixelFormat24bppRGB:
    case PixelFormat32bppRGB:
        HasAlpha = false;
        break;
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB:
    case PixelFormat48bppRGB:
    case PixelFormat64bppARGB:
    case PixelFormat64bppPARGB:
    case PixelFormatMax:
        HasAlpha = true;
        break;
    default:
        ShowMessage(AnsiString("Err PixelFoemat:") + IntToHex(static_cast<int>(format), 8));
        break;
    }
}

// ---------------------------------------------------------------------------------
// Assignment and the copies between the two sides

void KQBitmap::Assign(TPersistent* source) {
    Assign(static_cast<TObject*>(source));
}

void KQBitmap::Assign(TObject* source) {
    if (source == nullptr) {
        ShowInvalidObject();
        return;
    }
    if (IsClass(source, "KQBitmap")) {
        auto* src = dynamic_cast<KQBitmap*>(source);
        if (src == nullptr || src == this)
            return;
        if (!src->HasGdiObject()) {
            // Nothing to copy: the result is an empty picture.
            DeletePicture();
            SetSize(0, 0);
            HasAlpha = src->HasAlpha;
            return;
        }
        int w = src->Width(), h = src->Height();
        Gdiplus::PixelFormat format = PixelFormat32bppARGB;
        GpBitmap* fresh = nullptr;
        Status s = GdipGetImagePixelFormat(src->GdiImage, &format);
        if (s == Ok)
            s = GdipCreateBitmapFromScan0(w, h, 0, format, nullptr, &fresh);
        if (s == Ok) {
            Graphics g;
            s = GdipGetImageGraphicsContext(fresh, &g.g);
            if (s == Ok)
                s = GdipDrawImageRectI(g.g, src->GdiImage, 0, 0, w, h);
        }
        DeletePicture();
        if (s != Ok) {
            if (fresh != nullptr)
                GdipDisposeImage(fresh);
            ShowStatus(s);
            SetSize(0, 0);
            return;
        }
        GdiImage = fresh;
        CopyFromGdiPlusImage();
        HasAlpha = src->HasAlpha;
        return;
    }
    TBitmap* bitmap = nullptr;
    if (IsClass(source, "TBitmap")) {
        bitmap = dynamic_cast<TBitmap*>(source);
    } else if (IsClass(source, "TImage")) {
        if (auto* image = dynamic_cast<TImage*>(source))
            bitmap = image->Picture()->Bitmap();
    } else if (IsClass(source, "TPicture")) {
        if (auto* picture = dynamic_cast<TPicture*>(source))
            bitmap = picture->Bitmap();
    }
    if (bitmap == nullptr)
        return;
    TBitmap::Assign(bitmap);
    CopyToGdiPlusImage();
    HasAlpha = false;
}

void KQBitmap::AssignImage(GpImage* image) {
    if (image == nullptr) {
        ShowInvalidObject();
        return;
    }
    UINT w = 0, h = 0;
    ImageSize(image, w, h);
    Gdiplus::PixelFormat format = PixelFormat32bppARGB;
    GpBitmap* fresh = nullptr;
    Status s = GdipGetImagePixelFormat(image, &format);
    if (s == Ok)
        s = GdipCreateBitmapFromScan0(static_cast<int>(w), static_cast<int>(h), 0, format, nullptr,
                                      &fresh);
    if (s == Ok) {
        Graphics g;
        s = GdipGetImageGraphicsContext(fresh, &g.g);
        if (s == Ok)
            s = GdipDrawImageRectI(g.g, image, 0, 0, static_cast<int>(w), static_cast<int>(h));
    }
    // The image may be this picture's own: it goes only after the copy is drawn.
    DeletePicture();
    if (s != Ok) {
        if (fresh != nullptr)
            GdipDisposeImage(fresh);
        ShowStatus(s);
        SetSize(0, 0);
        return;
    }
    GdiImage = fresh;
    SetSize(static_cast<int>(w), static_cast<int>(h));
    CopyFromGdiPlusImage();
}

void KQBitmap::CopyToGdiPlusImage() {
    int w = Width(), h = Height();
    if (w == 0 || h == 0)
        return;
    if (RewritePicture(this))
        return;
    DeletePicture();
    GpBitmap* fresh = nullptr;
    Status s = GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &fresh);
    SetPicture(fresh, s);
    TempBitmap source;
    if (s == Ok)
        s = GdipCreateBitmapFromHBITMAP(Handle(), Palette(), &source.b);
    Graphics g;
    if (s == Ok)
        s = GdipGetImageGraphicsContext(GdiImage, &g.g);
    // Every pixel comes out opaque, except those of the key colour, which stay clear.
    if (s == Ok)
        s = DrawKeyed(g.g, source.b, 0, 0, w, h, KeyColor);
    if (s != Ok)
        ShowStatus(s);
}

void KQBitmap::CopyFromGdiPlusImage() {
    if (!HasGdiObject())
        return;
    UINT w = 0, h = 0;
    ImageSize(GdiImage, w, h);
    SetSize(static_cast<int>(w), static_cast<int>(h));
    Status s = DrawOnCanvas(this, true, 0, 0, static_cast<int>(w), static_cast<int>(h));
    if (s != Ok)
        ShowStatus(s);
}

// Draws the GDI+ picture on the canvas of a bitmap without smoothing, nearest
// neighbour: keyed in its own size when Transparent is set, else scaled.
Status KQBitmap::DrawOnCanvas(TBitmap* target, bool withPalette, int x, int y, int width,
                              int height) {
    Graphics g;
    HDC dc = target->Canvas()->Handle();
    Status s =
        withPalette ? GdipCreateFromHDC2(dc, target->Palette(), &g.g) : GdipCreateFromHDC(dc, &g.g);
    if (s == Ok)
        s = NoSmoothing(g.g);
    if (s == Ok)
        s = Transparent() ? DrawKeyed(g.g, GdiImage, x, y, Width(), Height(), KeyColor)
                          : GdipDrawImageRectI(g.g, GdiImage, x, y, width, height);
    return s;
}

// ---------------------------------------------------------------------------------
// Files and streams

void KQBitmap::LoadFromFile(const AnsiString& fileName) {
    if (!FileExists(fileName))
        return;
    std::u16string wide = WideFileName(fileName);
    DeletePicture();
    GpBitmap* fresh = nullptr;
    Status loaded = GdipCreateBitmapFromFile(wide.c_str(), &fresh);
    SetPicture(fresh, loaded);
    UINT w = 0, h = 0;
    if (GdiImage != nullptr)
        ImageSize(GdiImage, w, h);
    SetSize(static_cast<int>(w), static_cast<int>(h));
    Graphics g;
    Status s = GdipCreateFromHDC(Canvas()->Handle(), &g.g);
    if (s == Ok)
        s = GdipDrawImageRectI(g.g, GdiImage, 0, 0, static_cast<int>(w), static_cast<int>(h));
    if (s != Ok)
        ShowStatus(s);
    Gdiplus::PixelFormat format = PixelFormatUndefined;
    if (GdipGetImagePixelFormat(GdiImage, &format) == Ok)
        SetAlphaFromFormat(format);
}

void KQBitmap::SaveToFile(const AnsiString& fileName) {
    TMemoryStream memory;
    SaveToStream(&memory);
    memory.SaveToFile(fileName);
}

void KQBitmap::SaveToStream(TStream* stream) {
    if (stream == nullptr || !HasGdiObject())
        return;
    const int w = Width(), h = Height();
    const int64_t total = 12 + 4 * int64_t{w} * h;
    // A memory stream makes room for the whole form first, so that rows written one
    // block at a time do not make it grow again and again.
    if (auto* memory = dynamic_cast<TMemoryStream*>(stream))
        memory->SetCapacity(memory->Position() + total);
    uint8_t head[12];
    std::memcpy(head, HasAlpha ? "KQPN" : "KQBM", 4);
    WriteLe32(head + 4, static_cast<uint32_t>(w));
    WriteLe32(head + 8, static_cast<uint32_t>(h));
    stream->WriteBuffer(head, sizeof head);
    if (w <= 0 || h <= 0)
        return;

    UINT pw = 0, ph = 0;
    if (GdiImage != nullptr)
        ImageSize(GdiImage, pw, ph);
    const GpRect rect{0, 0, std::min(w, static_cast<int>(pw)), std::min(h, static_cast<int>(ph))};
    BitmapData data{};
    const bool locked =
        rect.Width > 0 && rect.Height > 0 &&
        GdipBitmapLockBits(GdiImage, &rect, ImageLockModeRead, PixelFormat32bppARGB, &data) == Ok;
    // Rows are gathered into blocks of about 256 KB. Pixels the GDI+ picture does not
    // have (an invalid picture, a VCL size beyond the picture's) are stored as opaque
    // black.
    const size_t rowBytes = 4 * static_cast<size_t>(w);
    const int rowsPerBlock = static_cast<int>(std::max<size_t>(1, (size_t{1} << 18) / rowBytes));
    std::vector<uint8_t> block(rowBytes * static_cast<size_t>(std::min(rowsPerBlock, h)));
    for (int y0 = 0; y0 < h; y0 += rowsPerBlock) {
        const int rows = std::min(rowsPerBlock, h - y0);
        for (int j = 0; j < rows; ++j) {
            const int y = y0 + j;
            uint8_t* out = block.data() + rowBytes * static_cast<size_t>(j);
            int x = 0;
            if (locked && y < rect.Height) {
                const auto* row =
                    reinterpret_cast<const ARGB*>(static_cast<const uint8_t*>(data.Scan0) +
                                                  static_cast<ptrdiff_t>(y) * data.Stride);
                for (; x < rect.Width; ++x)
                    WriteLe32(out + 4 * x, row[x] & kStoreMask);
            }
            for (; x < w; ++x)
                WriteLe32(out + 4 * x, kOpaqueBlack);
        }
        stream->WriteBuffer(block.data(), static_cast<int>(rowBytes * static_cast<size_t>(rows)));
    }
    if (locked)
        GdipBitmapUnlockBits(GdiImage, &data);
}

void KQBitmap::LoadFromStream(TStream* stream) {
    if (stream == nullptr)
        return;
    const int64_t start = stream->Position();
    char magic[4] = {};
    const int got = stream->Read(magic, 4);
    const bool withAlpha = got == 4 && std::memcmp(magic, "KQPN", 4) == 0;
    const bool keyed = got == 4 && std::memcmp(magic, "KQBM", 4) == 0;
    if (!withAlpha && !keyed) {
        stream->Seek(start, soBeginning);
        return;
    }
    // The header comes from a file: check it against the cap and against what the
    // stream still holds before anything is allocated or changed.
    uint8_t head[8];
    if (stream->Read(head, 8) != 8)
        RefuseStream(stream, start);
    const int32_t w = static_cast<int32_t>(ReadLe32(head));
    const int32_t h = static_cast<int32_t>(ReadLe32(head + 4));
    if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || int64_t{w} * h > kMaxPixels)
        RefuseStream(stream, start);
    const int64_t bytes = 4 * int64_t{w} * h;
    if (bytes > stream->Size() - stream->Position())
        RefuseStream(stream, start);
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
    if (bytes > 0 && stream->Read(pixels.data(), static_cast<int>(bytes)) != bytes)
        RefuseStream(stream, start);
    auto pixel = [&](int x, int y) {
        return ReadLe32(&pixels[4 * (static_cast<size_t>(y) * w + x)]);
    };

    if (withAlpha) {
        DeletePicture();
        SetSize(w, h);
        GpBitmap* fresh = nullptr;
        Status s = GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &fresh);
        SetPicture(fresh, s);
        const GpRect rect{0, 0, w, h};
        BitmapData data{};
        if (GdiImage != nullptr && w > 0 && h > 0 &&
            GdipBitmapLockBits(GdiImage, &rect, ImageLockModeWrite, PixelFormat32bppARGB, &data) ==
                Ok) {
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<ARGB*>(static_cast<uint8_t*>(data.Scan0) +
                                                    static_cast<ptrdiff_t>(y) * data.Stride);
                for (int x = 0; x < w; ++x)
                    row[x] = pixel(x, y);
            }
            GdipBitmapUnlockBits(GdiImage, &data);
        }
        HasAlpha = true;
        return;
    }
    SetPixelFormat(pf24bit);
    SetSize(w, h);
    // The VCL side's pixels are opaque RGB rows.
    QImage& surface = Surface();
    if (surface.width() >= w && surface.height() >= h)
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(surface.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = 0xFF000000u | (pixel(x, y) & 0xFFFFFFu);
        }
    Changed();
    CopyToGdiPlusImage();
    HasAlpha = false;
}

// ---------------------------------------------------------------------------------
// Drawing

void KQBitmap::PaintTo(int x, int y, GpImage* target) {
    PaintTo(x, y, Width(), Height(), target);
}

void KQBitmap::PaintTo(int x, int y, TObject* target) {
    PaintTo(x, y, Width(), Height(), target);
}

void KQBitmap::PaintTo(const TRect& rect, GpImage* target) {
    PaintTo(rect.Left, rect.Top, Span(rect.Left, rect.Right), Span(rect.Top, rect.Bottom), target);
}

void KQBitmap::PaintTo(const TRect& rect, TObject* target) {
    PaintTo(rect.Left, rect.Top, Span(rect.Left, rect.Right), Span(rect.Top, rect.Bottom), target);
}

void KQBitmap::PaintTo(int x, int y, int width, int height, GpImage* target) {
    if (target == nullptr)
        return;
    UINT tw = 0, th = 0;
    ImageSize(target, tw, th);
    if (tw == 0 || th == 0)
        return;
    Graphics g;
    Status s = GdipGetImageGraphicsContext(target, &g.g);
    if (s == Ok)
        s = Transparent() ? DrawKeyed(g.g, GdiImage, x, y, Width(), Height(), KeyColor)
                          : GdipDrawImageRectI(g.g, GdiImage, x, y, width, height);
    if (s != Ok)
        ShowStatus(s);
}

void KQBitmap::PaintTo(int x, int y, int width, int height, TObject* target) {
    if (target == nullptr)
        return;
    if (target != this && IsClass(target, "KQBitmap")) {
        auto* other = dynamic_cast<KQBitmap*>(target);
        if (other == nullptr || other->Width() == 0 || other->Height() == 0)
            return;
        Graphics g;
        Status s = GdipGetImageGraphicsContext(other->GdiImage, &g.g);
        if (s == Ok)
            s = NoSmoothing(g.g);
        if (s == Ok)
            s = Transparent() ? DrawKeyed(g.g, GdiImage, x, y, Width(), Height(), KeyColor)
                              : GdipDrawImageRectI(g.g, GdiImage, x, y, width, height);
        if (s != Ok) {
            ShowStatus(s);
            return;
        }
        // A keyed drawing leaves the target's canvas as it was.
        if (!Transparent())
            other->CopyFromGdiPlusImage();
        return;
    }
    TBitmap* bitmap = nullptr;
    TImage* image = nullptr;
    if (target == this) {
        bitmap = this;
    } else if (IsClass(target, "TBitmap")) {
        bitmap = dynamic_cast<TBitmap*>(target);
    } else if (IsClass(target, "TImage")) {
        image = dynamic_cast<TImage*>(target);
        if (image != nullptr)
            bitmap = image->Picture()->Bitmap();
    } else if (IsClass(target, "TPicture")) {
        if (auto* picture = dynamic_cast<TPicture*>(target))
            bitmap = picture->Bitmap();
    }
    if (bitmap == nullptr || bitmap->Width() == 0 || bitmap->Height() == 0)
        return;
    Status s = DrawOnCanvas(bitmap, image == nullptr, x, y, width, height);
    if (s != Ok)
        ShowStatus(s);
    if (image != nullptr && !Transparent())
        image->Refresh();
}

void KQBitmap::DrawTransparent(int x, int y, KQBitmap* target, ARGB key) {
    if (target == nullptr)
        return;
    const int w = Width(), h = Height();
    const int64_t right = std::min<int64_t>(target->Width(), int64_t{x} + w);
    const int64_t bottom = std::min<int64_t>(target->Height(), int64_t{y} + h);
    TempBitmap copy;
    Status s = GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &copy.b);
    if (s == Ok) {
        Graphics g;
        s = GdipGetImageGraphicsContext(copy.b, &g.g);
        if (s == Ok)
            s = GdipDrawImageRectI(g.g, GdiImage, 0, 0, w, h);
    }
    Graphics g;
    if (s == Ok)
        s = GdipGetImageGraphicsContext(target->GdiImage, &g.g);
    // Cut at the target's right and bottom edge; nothing is left when it lies beyond.
    if (s == Ok && right > x && bottom > y)
        s = DrawKeyed(g.g, copy.b, x, y, static_cast<int>(right - x), static_cast<int>(bottom - y),
                      key);
    if (s != Ok)
        ShowStatus(s);
}

void KQBitmap::DrawOnWhitePixels(int x, int y, KQBitmap* target) {
    if (target == nullptr || !HasGdiObject() || !target->HasGdiObject())
        return;
    const int64_t right = std::min<int64_t>(target->Width(), int64_t{x} + Width());
    const int64_t bottom = std::min<int64_t>(target->Height(), int64_t{y} + Height());
    TCanvas* canvas = target->Canvas();
    ARGB last = kOpaqueBlack;
    // Columns and rows left of or above the canvas are never white.
    for (int64_t tx = std::max<int64_t>(x, 0); tx < right; ++tx)
        for (int64_t ty = std::max<int64_t>(y, 0); ty < bottom; ++ty) {
            const int cx = static_cast<int>(tx), cy = static_cast<int>(ty);
            if (static_cast<TColor>(canvas->Pixels[cx][cy]) != clWhite)
                continue;
            ARGB c = 0;
            if (GdipBitmapGetPixel(GdiImage, static_cast<int>(tx - x), static_cast<int>(ty - y),
                                   &c) == Ok)
                last = c;
            GdipBitmapSetPixel(target->GdiImage, cx, cy, last);
        }
    target->CopyFromGdiPlusImage();
}

void KQBitmap::PaintFrom(int x, int y, GpImage* source) {
    PaintFrom(x, y, Width(), Height(), source);
}

void KQBitmap::PaintFrom(int x, int y, TObject* source) {
    PaintFrom(x, y, Width(), Height(), source);
}

void KQBitmap::PaintFrom(const TRect& rect, GpImage* source) {
    PaintFrom(rect.Left, rect.Top, Span(rect.Left, rect.Right), Span(rect.Top, rect.Bottom),
              source);
}

void KQBitmap::PaintFrom(const TRect& rect, TObject* source) {
    PaintFrom(rect.Left, rect.Top, Span(rect.Left, rect.Right), Span(rect.Top, rect.Bottom),
              source);
}

void KQBitmap::PaintFrom(int x, int y, int width, int height, GpImage* source) {
    PaintFromPicture(x, y, width, height, source);
}

void KQBitmap::PaintFrom(int x, int y, int width, int height, TObject* source) {
    if (source == nullptr) {
        PaintFromPicture(x, y, width, height, nullptr);
        return;
    }
    if (IsClass(source, "KQBitmap")) {
        if (auto* other = dynamic_cast<KQBitmap*>(source))
            PaintFromPicture(x, y, width, height, other->GdiImage);
        return;
    }
    if (!IsClass(source, "TBitmap"))
        return;
    auto* bitmap = dynamic_cast<TBitmap*>(source);
    if (bitmap == nullptr)
        return;
    TempBitmap copy;
    Status s = GdipCreateBitmapFromHBITMAP(bitmap->Handle(), bitmap->Palette(), &copy.b);
    if (s == Ok) {
        Graphics g;
        s = GdipGetImageGraphicsContext(GdiImage, &g.g);
        if (s == Ok)
            s = GdipDrawImageRectI(g.g, copy.b, x, y, width, height);
    }
    if (s != Ok) {
        ShowStatus(s);
        DeletePicture();
        SetSize(0, 0);
        return;
    }
    CopyFromGdiPlusImage();
}

// Draws a GDI+ image scaled into this picture, which is first made to fit the VCL size.
void KQBitmap::PaintFromPicture(int x, int y, int width, int height, GpImage* source) {
    const int w = Width(), h = Height();
    // A replaced picture stays alive until the drawing is done: it may be the source.
    TempBitmap replaced;
    bool fits = false;
    if (HasGdiObject()) {
        UINT gw = 0, gh = 0;
        ImageSize(GdiImage, gw, gh);
        fits = gw == static_cast<UINT>(w) && gh == static_cast<UINT>(h);
        if (!fits) {
            replaced.b = GdiImage;
            GdiImage = nullptr;
            invalidPicture_ = false;
        }
    }
    if (!fits) {
        GpBitmap* fresh = nullptr;
        Status s = GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &fresh);
        SetPicture(fresh, s);
    }
    Status s;
    {
        Graphics g;
        s = GdipGetImageGraphicsContext(GdiImage, &g.g);
        if (s == Ok)
            s = GdipDrawImageRectI(g.g, source, x, y, width, height);
    }
    if (s != Ok) {
        ShowStatus(s);
        DeletePicture();
        SetSize(0, 0);
        return;
    }
    CopyFromGdiPlusImage();
}

void KQBitmap::FillRect(GpBrush* brush, const TRect& rect) {
    if (!HasGdiObject())
        return;
    Graphics g;
    Status s = GdipGetImageGraphicsContext(GdiImage, &g.g);
    if (s == Ok)
        s = GdipFillRectangleI(g.g, brush, rect.Left, rect.Top, Span(rect.Left, rect.Right),
                               Span(rect.Top, rect.Bottom));
    if (s != Ok)
        ShowStatus(s);
}

void KQBitmap::FrameRect(GpPen* pen, const TRect& rect) {
    if (!HasGdiObject())
        return;
    Graphics g;
    Status s = GdipGetImageGraphicsContext(GdiImage, &g.g);
    if (s == Ok)
        s = GdipDrawRectangleI(g.g, pen, rect.Left, rect.Top, Span(rect.Left, rect.Right),
                               Span(rect.Top, rect.Bottom));
    if (s != Ok)
        ShowStatus(s);
}

// ---------------------------------------------------------------------------------
// Colour reduction

void KQBitmap::DitherTo64KColor() {
    if (GdiImage == nullptr)
        return;
    const int w = Width(), h = Height();
    // The bottom-right pixel's colour is the key: it is only cut, never dithered.
    ARGB key = kOpaqueBlack;
    if (GdipBitmapGetPixel(GdiImage, w - 1, h - 1, &key) != Ok)
        key = kOpaqueBlack;
    UINT pw = 0, ph = 0;
    ImageSize(GdiImage, pw, ph);
    const int width = std::min(w, static_cast<int>(pw)), height = std::min(h, static_cast<int>(ph));
    if (width <= 0 || height <= 0)
        return;
    DitherTables tables;
    InitDitherTables(tables, width);
    const ARGB keyColour = key & 0xFFFFFF;
    // One row: its pixels from left to right, the errors it takes from `above` and
    // those it leaves in `below`.
    struct Row {
        ARGB* pixels;
        const uint64_t* above;
        uint64_t* below;
        uint64_t right = 0, belowLeft = 0;
    };
    auto step = [keyColour](Row& r, int x) {
        const ARGB c = r.pixels[x];
        ARGB q = DitherPixel(x, c, r.above, r.below, r.right, r.belowLeft);
        if ((c & 0xFFFFFF) == keyColour)
            q = c & 0xF8FCF8;
        r.pixels[x] = (c & 0xFF000000) | q;
    };
    // The last column below has every share but the 3/16 of a pixel beyond.
    auto finish = [width](Row& r) { r.below[width - 1] = r.belowLeft; };
    // Two rows at a time, the lower two pixels behind the upper one: each lower pixel
    // finds every error of the upper row that reaches it, and the two rows' error
    // chains run side by side. The lower row writes its errors into the upper row's
    // buffer only left of where the upper row still reads.
    for (int y = 0; y < height; y += 2) {
        const int rows = std::min(2, height - y);
        const GpRect rect{0, y, width, rows};
        BitmapData data{};
        if (GdipBitmapLockBits(GdiImage, &rect, ImageLockModeRead | ImageLockModeWrite,
                               PixelFormat32bppARGB, &data) != Ok)
            return;
        auto* first = static_cast<ARGB*>(data.Scan0);
        Row upper{first, tables.error[0].data(), tables.error[1].data()};
        if (rows == 1) {
            for (int x = 0; x < width; ++x)
                step(upper, x);
            finish(upper);
        } else {
            Row lower{reinterpret_cast<ARGB*>(reinterpret_cast<uint8_t*>(first) + data.Stride),
                      tables.error[1].data(), tables.error[0].data()};
            const int lead = std::min(2, width);
            for (int x = 0; x < lead; ++x)
                step(upper, x);
            for (int x = 2; x < width; ++x) {
                step(upper, x);
                step(lower, x - 2);
            }
            finish(upper);
            for (int x = std::max(0, width - 2); x < width; ++x)
                step(lower, x);
            finish(lower);
        }
        GdipBitmapUnlockBits(GdiImage, &data);
    }
}
