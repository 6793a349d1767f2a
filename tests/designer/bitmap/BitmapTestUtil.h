// Helpers of the KQBitmap tests: pictures with given pixels, both sides read back,
// stream bytes, and the messages shown.
#pragma once

#include "Classes.h"
#include "ScriptedDialogs.h"
#include "StreamBytes.h"
#include "model/KQBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace bitmap_test {

using Gdiplus::ARGB;
using Bytes = std::vector<uint8_t>;

// A GDI+ bitmap that disposes of itself.
struct GdiBitmap {
    Gdiplus::GpBitmap* p = nullptr;
    GdiBitmap(int w, int h, Gdiplus::PixelFormat f = Gdiplus::PixelFormat32bppARGB) {
        EXPECT_EQ(Gdiplus::GdipCreateBitmapFromScan0(w, h, 0, f, nullptr, &p), Gdiplus::Ok);
    }
    ~GdiBitmap() {
        if (p != nullptr)
            Gdiplus::GdipDisposeImage(p);
    }
    GdiBitmap(const GdiBitmap&) = delete;
    GdiBitmap& operator=(const GdiBitmap&) = delete;
    void Fill(ARGB c) {
        Gdiplus::UINT w = 0, h = 0;
        Gdiplus::GdipGetImageWidth(p, &w);
        Gdiplus::GdipGetImageHeight(p, &h);
        for (Gdiplus::UINT y = 0; y < h; ++y)
            for (Gdiplus::UINT x = 0; x < w; ++x)
                Gdiplus::GdipBitmapSetPixel(p, static_cast<int>(x), static_cast<int>(y), c);
    }
};

inline ARGB GdiPixel(Gdiplus::GpBitmap* image, int x, int y) {
    ARGB c = 0xDEADBEEF;
    EXPECT_EQ(Gdiplus::GdipBitmapGetPixel(image, x, y, &c), Gdiplus::Ok) << x << "," << y;
    return c;
}

inline ARGB GdiPixel(KQBitmap& b, int x, int y) {
    return GdiPixel(b.GdiImage, x, y);
}

inline void SetGdiPixel(KQBitmap& b, int x, int y, ARGB c) {
    EXPECT_EQ(Gdiplus::GdipBitmapSetPixel(b.GdiImage, x, y, c), Gdiplus::Ok);
}

inline Gdiplus::UINT GdiWidth(Gdiplus::GpImage* image) {
    Gdiplus::UINT w = 0;
    EXPECT_EQ(Gdiplus::GdipGetImageWidth(image, &w), Gdiplus::Ok);
    return w;
}

inline Gdiplus::UINT GdiHeight(Gdiplus::GpImage* image) {
    Gdiplus::UINT h = 0;
    EXPECT_EQ(Gdiplus::GdipGetImageHeight(image, &h), Gdiplus::Ok);
    return h;
}

// The canvas pixel as 0x00BBGGRR.
inline TColor CanvasPixel(TBitmap& b, int x, int y) {
    return b.Canvas()->Pixels[x][y];
}

// A w x h 32-bit ARGB picture whose GDI+ pixels are given row by row (the VCL side is
// sized and left as the constructor made it).
inline std::unique_ptr<KQBitmap> ArgbPicture(int w, int h, std::initializer_list<ARGB> pixels) {
    auto b = std::make_unique<KQBitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
    int i = 0;
    for (ARGB c : pixels) {
        SetGdiPixel(*b, i % w, i / w, c);
        ++i;
    }
    return b;
}

inline std::unique_ptr<KQBitmap> FilledPicture(int w, int h, ARGB c) {
    auto b = std::make_unique<KQBitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetGdiPixel(*b, x, y, c);
    return b;
}

// A plain bitmap of w x h filled with one colour.
inline std::unique_ptr<TBitmap> FilledBitmap(int w, int h, TColor c) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->Canvas()->Pixels[x][y] = c;
    return b;
}

inline Bytes Save(KQBitmap& b) {
    TMemoryStream s;
    b.SaveToStream(&s);
    return StreamBytes(s);
}

inline void Put(TMemoryStream& s, const Bytes& bytes) {
    if (!bytes.empty())
        s.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

inline void PutLe32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The stream form: magic, width, height and the pixels as given.
inline Bytes StreamForm(const char* magic, int32_t w, int32_t h, const std::vector<ARGB>& pixels) {
    Bytes out(magic, magic + 4);
    PutLe32(out, static_cast<uint32_t>(w));
    PutLe32(out, static_cast<uint32_t>(h));
    for (ARGB p : pixels)
        PutLe32(out, p);
    return out;
}

// The texts of the message boxes shown, as std::string (GBK bytes).
inline std::vector<std::string> Texts(const ScriptedDialogs& d) {
    std::vector<std::string> out;
    for (const auto& box : d.MessageBoxes())
        out.push_back(std::string(box.Text.c_str()));
    return out;
}

} // namespace bitmap_test
