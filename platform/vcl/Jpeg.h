// JPEG pictures: decoded into a bitmap when loaded.
#pragma once

#include "Graphics.h"

#include <memory>

class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;
    const char* ClassName() const override { return "TJPEGImage"; }

    int Width() const override;
    void SetWidth(int width) override;
    int Height() const override;
    void SetHeight(int height) override;
    bool Empty() const override;

    // A file that is not a JPEG picture raises EInvalidGraphic, one that cannot be
    // opened EFOpenError; the picture stays as it was.
    void LoadFromFile(const AnsiString& fileName) override;
    void SaveToFile(const AnsiString& fileName) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;

    // From another JPEG picture.
    void Assign(TPersistent* source) override;

protected:
    // Into a bitmap: the decoded pixels.
    void AssignTo(TPersistent* dest) override;
    void Draw(TCanvas* canvas, const TRect& rect) override;

private:
    void SetPixels(const QImage& image);
    std::unique_ptr<TBitmap> bitmap_;
};
