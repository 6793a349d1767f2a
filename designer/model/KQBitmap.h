// The designer's picture: a VCL bitmap that also holds a GDI+ ARGB picture. Work with
// alpha, colour keys and scaling is done on the GDI+ side, text and single pixels on
// the VCL side; each operation says which side it changes and only CopyToGdiPlusImage
// and CopyFromGdiPlusImage copy one side into the other.
#pragma once

#include "Graphics.h"
#include "gdiplus/GdiPlusFlat.h"

class TStream;

class KQBitmap : public TBitmap {
public:
    // The GDI+ form of TransparentKeyColor; keys compare red, green and blue only.
    static constexpr Gdiplus::ARGB KeyColor = 0x02030103;

    // An empty picture with HasAlpha set.
    KQBitmap();
    // A picture of that size and GDI+ pixel format.
    KQBitmap(int width, int height, Gdiplus::PixelFormat format);
    // The picture of a picture file, reduced to 65536 colours.
    explicit KQBitmap(const AnsiString& fileName);
    ~KQBitmap() override;
    KQBitmap(const KQBitmap&) = delete;
    KQBitmap& operator=(const KQBitmap&) = delete;
    const char* ClassName() const override { return "KQBitmap"; }

    // From a KQBitmap, TBitmap, TImage or TPicture (told by class name); other classes
    // are ignored.
    void Assign(TPersistent* source) override;
    void Assign(TObject* source);

    // LoadFromFile reads a picture file; SaveToFile and the streams use the stream form
    // "KQPN"/"KQBM", width, height, B G R A pixels row by row.
    void LoadFromFile(const AnsiString& fileName) override;
    void SaveToFile(const AnsiString& fileName) override;
    // A header whose size is negative, too large or larger than what the stream still
    // holds raises EReadError with the stream put back and the picture unchanged.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;

    void CopyToGdiPlusImage();
    void CopyFromGdiPlusImage();

    virtual void DitherTo64KColor();
    virtual void AssignImage(Gdiplus::GpImage* image);
    virtual void DrawOnWhitePixels(int x, int y, KQBitmap* target);
    virtual void PaintTo(int x, int y, Gdiplus::GpImage* target);
    virtual void PaintTo(int x, int y, TObject* target);
    virtual void PaintTo(int x, int y, int width, int height, Gdiplus::GpImage* target);
    virtual void PaintTo(int x, int y, int width, int height, TObject* target);
    virtual void DrawTransparent(int x, int y, KQBitmap* target, Gdiplus::ARGB key);
    virtual void PaintTo(const TRect& rect, Gdiplus::GpImage* target);
    virtual void PaintTo(const TRect& rect, TObject* target);
    virtual void PaintFrom(int x, int y, Gdiplus::GpImage* source);
    virtual void PaintFrom(int x, int y, TObject* source);
    virtual void PaintFrom(const TRect& rect, Gdiplus::GpImage* source);
    virtual void PaintFrom(const TRect& rect, TObject* source);
    virtual void PaintFrom(int x, int y, int width, int height, Gdiplus::GpImage* source);
    virtual void PaintFrom(int x, int y, int width, int height, TObject* source);
    virtual void FillRect(Gdiplus::GpBrush* brush, const TRect& rect);
    virtual void FrameRect(Gdiplus::GpPen* pen, const TRect& rect);

    // The ARGB picture, owned; null when there is none.
    Gdiplus::GpBitmap* GdiImage = nullptr;
    // The picture's own alpha is meant ("KQPN"); else transparency is the colour key ("KQBM").
    bool HasAlpha = true;

private:
    // True while GdiImage stands for a picture GDI+ could not make: it is null, every
    // GDI+ call on it fails, and it still streams as its magic and the VCL size.
    bool HasGdiObject() const { return GdiImage != nullptr || invalidPicture_; }
    void DeletePicture();
    void SetPicture(Gdiplus::GpBitmap* picture, Gdiplus::Status status);
    void SetAlphaFromFormat(Gdiplus::PixelFormat format);
    Gdiplus::Status DrawOnCanvas(TBitmap* target, bool withPalette, int x, int y, int width,
                                 int height);
    void PaintFromPicture(int x, int y, int width, int height, Gdiplus::GpImage* source);

    bool invalidPicture_ = false;
    bool gdiStarted_ = false;
};
