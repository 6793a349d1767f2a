/*
 * Loads, saves and draws JPEG pictures through a TBitmap that holds the decoded pixels. Both load
 * methods check the leading bytes, decode to a QImage and hand it to SetPixels; a failure throws
 * before that, so the previous picture stays. Saving encodes the bitmap anew instead of writing
 * back the bytes that were loaded.
 */
#include "Jpeg.h"
#include "Classes.h"
#include "Gbk.h"
#include "SysUtils.h"
#include "../gdiplus/GdiPlusObjects.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {
// Every JPEG stream starts with the start-of-image marker.
bool IsJpeg(const QByteArray& head) {
    // The casts matter where char is signed: 0xFF would compare as -1.
    return head.size() >= 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
           static_cast<unsigned char>(head[1]) == 0xD8 &&
           static_cast<unsigned char>(head[2]) == 0xFF;
}
} // namespace

TJPEGImage::TJPEGImage() : bitmap_(std::make_unique<TBitmap>()) {
    bitmap_->SetPixelFormat(pf24bit);
}

TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const {
    return bitmap_->Width();
}

// The size comes from the loaded picture, so a width set from outside is ignored.
void TJPEGImage::SetWidth(int) {}

int TJPEGImage::Height() const {
    return bitmap_->Height();
}

void TJPEGImage::SetHeight(int) {}

bool TJPEGImage::Empty() const {
    return bitmap_->Empty();
}

void TJPEGImage::SetPixels(const QImage& image) {
    // A null image gives a 0 x 0 bitmap and skips the painting.
    bitmap_->SetSize(image.width(), image.height());
    if (!image.isNull()) {
        QPainter p(&bitmap_->Surface());
        // Source mode replaces the old pixels instead of blending with them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, image.convertToFormat(QImage::Format_RGB32));
    }
    Changed();
}

void TJPEGImage::LoadFromFile(const AnsiString& fileName) {
    QString path = QString::fromStdString(vcl::NativePath(fileName));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError("Cannot open file \"" + fileName + "\"");
    // A file shorter than three bytes fails here too.
    if (!IsJpeg(file.read(3)))
        throw EInvalidGraphic("JPEG error #53");
    // The decoder takes the path, not this open file.
    file.close();
    QImage image;
    Gdiplus::PixelFormat format = 0;
    if (Gdiplus::DecodePictureFile(path, image, format) != Gdiplus::Ok || image.isNull())
        throw EInvalidGraphic("JPEG error #53");
    SetPixels(image);
}

void TJPEGImage::LoadFromStream(TStream* stream) {
    QByteArray data;
    char chunk[4096];
    for (;;) {
        // Reads from the current position until the stream yields nothing more, so data after the
        // picture is consumed as well.
        int n = stream->Read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        data.append(chunk, n);
    }
    if (!IsJpeg(data))
        throw EInvalidGraphic("JPEG error #53");
    QImage image;
    if (!image.loadFromData(data, "JPEG") || image.isNull())
        throw EInvalidGraphic("JPEG error #53");
    SetPixels(image);
}

void TJPEGImage::SaveToStream(TStream* stream) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Encoding to memory first means a failed encode writes nothing to the stream.
    if (!bitmap_->Surface().save(&buffer, "JPEG"))
        throw EWriteError("Stream write error");
    stream->WriteBuffer(data.constData(), static_cast<int>(data.size()));
}

void TJPEGImage::SaveToFile(const AnsiString& fileName) {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(&stream);
}

void TJPEGImage::Assign(TPersistent* source) {
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(source)) {
        bitmap_->Assign(jpeg->bitmap_.get());
        Changed();
        return;
    }
    // Any other source, a TBitmap included, is left to the base class.
    TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) {
    // Lets a TBitmap take over the decoded picture; other targets go to the base class.
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        bitmap->Assign(bitmap_.get());
        return;
    }
    TGraphic::AssignTo(dest);
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& rect) {
    // The picture fills the rectangle, whatever its own proportions.
    canvas->StretchDraw(rect, bitmap_.get());
}
