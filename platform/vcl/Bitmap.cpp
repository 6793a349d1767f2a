// TGraphic, TBitmap and TPicture.
#include "BitmapSurface.h"
#include "BoundedRead.h"
#include "Gbk.h"
#include "Graphics.h"
#include "Raster.h"
#include "SysUtils.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <mutex>
#include <unordered_set>

namespace {

// Largest bitmap the layer makes.
constexpr int kMaxSide = 32767;
// Both limits apply: 8192 x 8192 is exactly 67,108,864 pixels and passes, while 32767 x 32767 does
// not. The long long type keeps the products compared with it from overflowing int.
constexpr long long kMaxPixels = 1LL << 26;

// A static inside a function is built on first use, so a bitmap created during the start-up of
// another source file still finds the mutex and the set ready.
std::mutex& LiveMutex() {
    static std::mutex m;
    return m;
}
// Hold LiveMutex for as long as the returned set is used.
std::unordered_set<const TBitmap*>& LiveBitmaps() {
    static std::unordered_set<const TBitmap*> s;
    return s;
}

} // namespace

// A handle is the object's address. It is looked up in the live set and never dereferenced, so the
// handle of a destroyed bitmap can be asked about. The lock ends with the call, so the caller must
// keep the bitmap alive while using the result.
TBitmap* vcl::BitmapFromHandle(HBITMAP handle) {
    auto* bitmap = reinterpret_cast<TBitmap*>(handle);
    std::lock_guard<std::mutex> lock(LiveMutex());
    return LiveBitmaps().count(bitmap) != 0 ? bitmap : nullptr;
}

void TGraphic::SetTransparent(bool value) {
    if (transparent_ != value) {
        transparent_ = value;
        Changed();
    }
}

void TGraphic::Changed() {
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------------

namespace vcl {

// A canvas whose owner can take a whole picture as its pixels.
class PixelTaker {
public:
    // False means nothing was taken, and the caller has to draw the picture in the ordinary way.
    virtual bool TakePixels(const QImage& pixels) = 0;

protected:
    // Protected and not virtual, so nobody can delete a canvas through this interface.
    ~PixelTaker() = default;
};

} // namespace vcl

class TBitmap::BitmapCanvas : public TCanvas, public vcl::PixelTaker {
public:
    explicit BitmapCanvas(TBitmap* owner) : owner_(owner) {}
    const char* ClassName() const override { return "TCanvas"; }
    // Asks the owner on each call, because SetSize and Assign replace the pixels and a sized
    // bitmap may not have made them yet. Null means the bitmap has no area.
    QImage* Surface() override {
        QImage& img = owner_->Surface();
        return img.isNull() ? nullptr : &img;
    }
    // Shares the picture's pixels; the first write to either side copies them.
    bool TakePixels(const QImage& pixels) override {
        if (pixels.format() != QImage::Format_RGB32 || pixels.width() != owner_->width_ ||
            pixels.height() != owner_->height_ || owner_->width_ == 0 || owner_->height_ == 0)
            return false;
        *owner_->image_ = pixels;
        // Sends no change notice; that is left to the caller.
        return true;
    }

private:
    TBitmap* owner_;
};

// A null canvas, or one that is no PixelTaker, gives false.
bool vcl::TakeCanvasPixels(TCanvas* canvas, const QImage& pixels) {
    auto* taker = dynamic_cast<PixelTaker*>(canvas);
    return taker != nullptr && taker->TakePixels(pixels);
}

TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {
    std::lock_guard<std::mutex> lock(LiveMutex());
    LiveBitmaps().insert(this);
}

// The address leaves the set before the members are destroyed, so no lookup can return a bitmap
// that is half torn down.
TBitmap::~TBitmap() {
    std::lock_guard<std::mutex> lock(LiveMutex());
    LiveBitmaps().erase(this);
}

HBITMAP TBitmap::Handle() const {
    return reinterpret_cast<HBITMAP>(const_cast<TBitmap*>(this));
}

// The const overload makes the missing pixels; this one only hands out the same image for writing.
QImage& TBitmap::Surface() {
    static_cast<const TBitmap*>(this)->Surface();
    return *image_;
}

// A bitmap sized from nothing is white; its pixels are made when first asked for.
const QImage& TBitmap::Surface() const {
    if (image_->isNull() && width_ > 0 && height_ > 0) {
        QImage white = vcl::raster::UnclearedImage(width_, height_, QImage::Format_RGB32);
        if (white.isNull())
            throw EOutOfResources("Out of system resources");
        // The new image comes with undefined contents, so it must be filled before anyone sees it.
        white.fill(0xFFFFFFFFu);
        *image_ = white;
    }
    return *image_;
}

int TBitmap::Width() const {
    return width_;
}

int TBitmap::Height() const {
    return height_;
}

// Tests the size and not the image, since a sized bitmap can still be without pixels.
bool TBitmap::Empty() const {
    return width_ == 0 || height_ == 0;
}

// Raises no change notice, so that callers can set the remaining fields first and then call
// Changed once. A null image gives size 0 x 0.
void TBitmap::SetImage(const QImage& image) {
    *image_ = image;
    width_ = image.width();
    height_ = image.height();
}

// Setting one side of a new bitmap leaves it empty: width 100 gives 100 x 0 until the height is
// set too.
void TBitmap::SetWidth(int width) {
    SetSize(width, Height());
}

void TBitmap::SetHeight(int height) {
    SetSize(Width(), height);
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_)
        return;
    // The limits count only when both sides are positive, as there are no pixels otherwise. For
    // example, 20000 x 4000 passes the side limit but its 80,000,000 pixels throw. Nothing has
    // been changed at this point, so the old bitmap survives the exception.
    if (width > 0 && height > 0 &&
        (width > kMaxSide || height > kMaxSide ||
         static_cast<long long>(width) * height > kMaxPixels))
        throw EOutOfResources("Out of system resources");
    // Without pixels to keep, the white surface is made only when it is used: a
    // picture drawn over the whole bitmap never needs it.
    QImage next;
    if (width > 0 && height > 0 && !image_->isNull()) {
        next = vcl::raster::UnclearedImage(width, height, QImage::Format_RGB32);
        if (next.isNull())
            throw EOutOfResources("Out of system resources");
        next.fill(0xFFFFFFFFu);
        vcl::raster::BlitOptions copy;
        // Both rectangles are the old image's, so its pixels land unscaled at the top left.
        // Growing 10 x 10 to 20 x 10 leaves the right half white.
        vcl::raster::Blit(next, image_->rect(), *image_, image_->rect(), copy);
    }
    *image_ = next;
    width_ = width;
    height_ = height;
    Changed();
}

// Only records the format: the surface stays 32-bit RGB, and the value decides the depth when
// saving.
void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (pixelFormat_ != format) {
        pixelFormat_ = format;
        Changed();
    }
}

TCanvas* TBitmap::Canvas() {
    if (!canvas_) {
        canvas_ = std::make_unique<BitmapCanvas>(this);
        // Drawing on the canvas thus reaches the bitmap's own OnChange.
        canvas_->OnChange = [this](TObject*) { Changed(); };
    }
    return canvas_.get();
}

TColor TBitmap::TransparentColor() const {
    if (transparentMode_ == tmFixed && transparentColor_ != clDefault)
        return transparentColor_;
    if (Empty())
        return clDefault;
    const QImage& image = Surface();
    // Without a fixed colour the bottom left pixel decides. It is read on each call, so drawing
    // over that pixel changes the transparent colour.
    QRgb p = image.pixel(0, image.height() - 1);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

void TBitmap::SetTransparentColor(TColor color) {
    transparentColor_ = color;
    transparentMode_ = color == clDefault ? tmAuto : tmFixed;
    Changed();
}

// Switching to fixed freezes the colour that automatic mode gives at this moment. For an empty
// bitmap that is clDefault, which leaves the mode automatic.
void TBitmap::SetTransparentMode(TTransparentMode mode) {
    if (mode == transparentMode_)
        return;
    if (mode == tmAuto)
        SetTransparentColor(clDefault);
    else
        SetTransparentColor(TransparentColor());
}

void TBitmap::Assign(TPersistent* source) {
    if (source == nullptr) {
        SetImage(QImage());
        Changed();
        return;
    }
    if (auto* other = dynamic_cast<TBitmap*>(source)) {
        if (other == this)
            return;
        *image_ = other->image_->copy();
        // The size is copied on its own because the source may be sized without having pixels yet;
        // its image is then null.
        width_ = other->width_;
        height_ = other->height_;
        pixelFormat_ = other->pixelFormat_;
        transparentColor_ = other->transparentColor_;
        transparentMode_ = other->transparentMode_;
        // This may raise a change notice of its own, so it comes after the other fields: a
        // listener then sees the finished copy.
        SetTransparent(other->Transparent());
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    QImage* target = canvas->Surface();
    if (target == nullptr || Empty())
        return;
    const QImage& own = Surface();
    vcl::raster::ColorKey key;
    vcl::raster::BlitOptions options;
    if (Transparent()) {
        int32_t c = ColorToRGB(TransparentColor());
        // TColor keeps red in its low byte and QRgb keeps it in the third, so the parts are
        // repacked: 0x0000FF becomes 0xFFFF0000. Equal low and high bounds match a single colour.
        // The key is declared outside the block because options points to it until the blit is
        // done.
        key.low = key.high = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        options.key = &key;
    }
    vcl::raster::Blit(*target, QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), own,
                      own.rect(), options);
    canvas->Changed();
}

namespace {

// A Windows bitmap file in memory: its pixels and its pixel format.
bool DecodeBitmapFile(const QByteArray& data, QImage& image, TPixelFormat& format) {
    // Thirty bytes reach just past the bit count at offsets 28 and 29, which is read below.
    if (data.size() < 30 || data[0] != 'B' || data[1] != 'M')
        return false;
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QSize size = reader.size();
    // The size comes from the header, so an oversized picture is refused before its pixels are
    // decoded.
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide ||
        static_cast<long long>(size.width()) * size.height() > kMaxPixels)
        return false;
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return false;
    image = decoded.convertToFormat(QImage::Format_RGB32);
    int bits = static_cast<uint8_t>(data[28]);
    // Depths other than 24 and 32, such as 8, are noted as pfDevice; the pixels are 32-bit RGB in
    // each case.
    format = bits == 24 ? pf24bit : (bits == 32 ? pf32bit : pfDevice);
    return true;
}

// A bottom-up Windows bitmap file of 24 or 32 bits per pixel.
QByteArray EncodeBitmapFile(const QImage& image, bool thirtyTwo) {
    const int w = image.width(), h = image.height();
    const int bytesPerPixel = thirtyTwo ? 4 : 3;
    // Rows are padded to a multiple of four bytes: 5 pixels of 3 bytes take 15, and (15 + 3) & ~3
    // gives 16.
    const int stride = (w * bytesPerPixel + 3) & ~3;
    const uint32_t pixelBytes = static_cast<uint32_t>(stride) * static_cast<uint32_t>(h);
    QByteArray out;
    out.reserve(static_cast<int>(54 + pixelBytes));
    // Writes the low byte first, as the format demands, whatever the machine's own byte order.
    auto put16 = [&](uint32_t v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>((v >> 8) & 0xFF));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    out.append("BM", 2);
    // The headers take 14 + 40 = 54 bytes, which is also the offset of the pixels. A 2 x 2 picture
    // of 24 bits has rows of 8 bytes, so 16 bytes of pixels and 70 in all.
    put32(54 + pixelBytes);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<uint32_t>(w));
    put32(static_cast<uint32_t>(h));
    put16(1);
    put16(thirtyTwo ? 32 : 24);
    put32(0);
    put32(pixelBytes);
    put32(3780); // 96 pixels per inch
    put32(3780);
    put32(0);
    put32(0);
    // A positive height in the header means the bottom row is stored first.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int written = 0;
        for (int x = 0; x < w; ++x) {
            out.append(static_cast<char>(qBlue(line[x])));
            out.append(static_cast<char>(qGreen(line[x])));
            out.append(static_cast<char>(qRed(line[x])));
            if (thirtyTwo)
                out.append('\0');
            written += bytesPerPixel;
        }
        for (; written < stride; ++written)
            out.append('\0');
    }
    return out;
}

} // namespace

void TBitmap::LoadFromFile(const AnsiString& fileName) {
    QFile file(QString::fromStdString(vcl::NativePath(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError("Cannot open file \"" + fileName + "\"");
    QByteArray data = vcl::ReadAtMost(file, kMaxPixels * 4 + 1023);
    // Decoding into locals leaves the bitmap as it was when the file turns out to be invalid.
    QImage decoded;
    TPixelFormat format = pfDevice;
    if (!DecodeBitmapFile(data, decoded, format))
        throw EInvalidGraphic("Bitmap image is not valid");
    SetImage(decoded);
    pixelFormat_ = format;
    Changed();
}

void TBitmap::SaveToFile(const AnsiString& fileName) {
    // Only pf32bit saves 32 bits per pixel; the other formats save 24.
    QByteArray data = EncodeBitmapFile(Surface(), pixelFormat_ == pf32bit);
    QSaveFile file(QString::fromStdString(vcl::NativePath(fileName)));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // an existing file untouched.
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() ||
        !file.commit())
        throw EFCreateError("Cannot create file \"" + fileName + "\"");
}

// A bitmap file at the stream's position; its header's size field says where it ends
// (never past the stream's end).
void TBitmap::LoadFromStream(TStream* stream) {
    if (stream == nullptr)
        return;
    int64_t remaining = stream->Size() - stream->Position();
    QByteArray data(14, '\0');
    if (remaining < 14 || stream->Read(data.data(), 14) != 14 || data[0] != 'B' || data[1] != 'M')
        throw EInvalidGraphic("Bitmap image is not valid");
    uint32_t fileSize = 0;
    // Builds the little-endian size: bytes 46 01 00 00 (hex) give 0x146, or 326. The inner cast
    // stops bytes from 0x80 up from being sign-extended.
    for (int i = 0; i < 4; ++i)
        fileSize |= static_cast<uint32_t>(static_cast<uint8_t>(data[2 + i])) << (8 * i);
    int64_t rest = remaining - 14;
    // With 1000 bytes remaining, rest starts at 986. A size field of 70 cuts it to 56, leaving the
    // stream just after the bitmap; a field of 0 or 5000 is ignored and the whole rest is read.
    if (fileSize > 14 && fileSize - 14 <= static_cast<uint64_t>(rest))
        rest = fileSize - 14;
    // Checked before the buffer grows, so a huge length allocates nothing.
    if (rest > kMaxPixels * 4 + 1024)
        throw EInvalidGraphic("Bitmap image is not valid");
    // The 14 header bytes stay in front, because the decoder expects the complete file.
    data.resize(static_cast<int>(14 + rest));
    if (stream->Read(data.data() + 14, static_cast<int>(rest)) != rest)
        throw EInvalidGraphic("Bitmap image is not valid");
    QImage decoded;
    TPixelFormat format = pfDevice;
    if (!DecodeBitmapFile(data, decoded, format))
        throw EInvalidGraphic("Bitmap image is not valid");
    SetImage(decoded);
    pixelFormat_ = format;
    Changed();
}

void TBitmap::SaveToStream(TStream* stream) {
    if (stream == nullptr || Empty())
        return;
    QByteArray data = EncodeBitmapFile(Surface(), pixelFormat_ == pf32bit);
    stream->WriteBuffer(data.constData(), static_cast<int>(data.size()));
}

// ---------------------------------------------------------------------------------

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

// Any other graphic held here is destroyed and replaced by an empty bitmap, with a change notice.
// The picture owns the result, so callers must not delete it.
TBitmap* TPicture::Bitmap() {
    auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get());
    if (bitmap == nullptr) {
        auto fresh = std::make_unique<TBitmap>();
        bitmap = fresh.get();
        Adopt(std::move(fresh));
    }
    return bitmap;
}

void TPicture::SetBitmap(TBitmap* bitmap) {
    Assign(bitmap);
}

int TPicture::Width() const {
    return graphic_ ? graphic_->Width() : 0;
}

int TPicture::Height() const {
    return graphic_ ? graphic_->Height() : 0;
}

// Destroys the previous graphic, so pointers obtained from Bitmap() before this call no longer
// hold. The graphic's OnChange is taken over to pass its changes on to the picture's listener.
void TPicture::Adopt(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    if (graphic_)
        graphic_->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

void TPicture::Assign(TPersistent* source) {
    if (source == nullptr) {
        Adopt(nullptr);
        return;
    }
    if (auto* picture = dynamic_cast<TPicture*>(source)) {
        if (picture == this)
            return;
        if (auto* b = dynamic_cast<TBitmap*>(picture->graphic_.get()))
            Assign(b);
        else if (picture->graphic_ == nullptr)
            Adopt(nullptr);
        return;
    }
    if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        auto copy = std::make_unique<TBitmap>();
        // The copy is complete before Adopt destroys the old graphic, so even the picture's own
        // bitmap can be the source.
        copy->Assign(bitmap);
        Adopt(std::move(copy));
        return;
    }
    TPersistent::Assign(source);
}

void TPicture::AssignTo(TPersistent* dest) {
    auto* bitmap = dynamic_cast<TBitmap*>(dest);
    auto* own = dynamic_cast<TBitmap*>(graphic_.get());
    if (bitmap != nullptr && own != nullptr)
        bitmap->Assign(own);
}

void TPicture::Changed() {
    if (OnChange)
        OnChange(this);
}
