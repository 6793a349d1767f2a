// The pixel formats of the download image: grey bitmaps (monochrome), frame runs
// and text masks (65536 colours) and indexed appearances (4096 and 65536 colours),
// read from an object's work bitmap.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class AllProjectObjectBaseClassV0100;
class TBitmap;
class TCanvas;
class TStream;

// The pixels of a bitmap's canvas as Canvas()->Pixels reads them (0x00BBGGRR, and
// 0xFFFFFFFF off the surface or without a bitmap), taken from its scan lines. It
// reads the surface as it is when made: drawing on the bitmap needs a new reader.
class CanvasPixelReader {
public:
    explicit CanvasPixelReader(TBitmap* bitmap);
    uint32_t At(int x, int y) const {
        if (bits_ == nullptr)
            return Slow(x, y);
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return 0xFFFFFFFF;
        return Colour(reinterpret_cast<const uint32_t*>(bits_ + y * stride_)[x]);
    }
    // Row y as stored when the reader holds its first `width` pixels in place, else null.
    const uint32_t* Row(int y, int width) const {
        if (bits_ == nullptr || y < 0 || y >= height_ || width > width_)
            return nullptr;
        return reinterpret_cast<const uint32_t*>(bits_ + y * stride_);
    }
    // The colour value of a stored pixel.
    static uint32_t Colour(uint32_t p) {
        return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
    }

private:
    uint32_t Slow(int x, int y) const;

    TCanvas* canvas_ = nullptr;
    const unsigned char* bits_ = nullptr;
    long long stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Grey level 0-3 of a colour, from its RRRGGGBB value: below 16 level 3, below
// 160 level 2, below 224 level 1, else 0.
uint8_t GreyLevel(uint32_t color);

// Grey levels of pixels taken one after another: a pixel of one of the last two
// colours met takes its level again.
class GreyLevels {
public:
    uint8_t Of(uint32_t color) {
        if (color == colour_[0])
            return level_[0];
        if (color != colour_[1]) {
            colour_[1] = color;
            level_[1] = GreyLevel(color);
        }
        std::swap(colour_[0], colour_[1]);
        std::swap(level_[0], level_[1]);
        return level_[0];
    }

private:
    uint32_t colour_[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    uint8_t level_[2] = {GreyLevel(0xFFFFFFFF), GreyLevel(0xFFFFFFFF)};
};

// The colour drawn for the project's last colour-table entry, the pad pixel of the
// monochrome form.
uint32_t MonochromePadColor(const AllProjectObjectBaseClassV0100* object);

// Runs of one palette index in a row of indices: at most six pairs (length,
// index), none longer than 255 pixels, filled up with (0, 0xFF).
std::vector<std::pair<uint8_t, uint8_t>> RowRuns(const std::vector<uint8_t>& indices);
// The same six pairs as bytes, length first, of count indices.
void PackRowRuns(const uint8_t* indices, size_t count, uint8_t runs[12]);

// The grey bitmap of the work bitmap as the caller rendered it.
void WriteGreyBitmap(AllProjectObjectBaseClassV0100* object, TStream* stream);

// Each renders the object with index colours (its pressed state and colours are
// restored on every way out) and packs the work bitmap.
void WriteFrameRuns(AllProjectObjectBaseClassV0100* object, TStream* stream);
void WriteTextMask(AllProjectObjectBaseClassV0100* object, TStream* stream);
// The layout of the current form: 65536 colours, or 4096 for any other type.
void WriteIndexedAppearance(AllProjectObjectBaseClassV0100* object, TStream* stream);

// The packing alone, of the work bitmap as it stands (pixels in index colours).
void PackFrameRuns(AllProjectObjectBaseClassV0100* object, TStream* stream);
void PackTextMask(AllProjectObjectBaseClassV0100* object, TStream* stream);
void PackIndexedAppearance(AllProjectObjectBaseClassV0100* object, TStream* stream);
