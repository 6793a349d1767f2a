// GIF files for GdipCreateBitmapFromFile: the first frame drawn on the logical screen.
//
// The result is pixel for pixel what Qt's GIF reader gives, broken files included
// (codes beyond the table, frames past the screen, data past the frame, the stale
// bytes that a short extension block leaves in its fields), with three exceptions
// where that reader's result is wrong:
// - around a first frame that has a colour table of its own, that reader fills the
//   screen from that table before reading it (memory it never wrote): here the
//   background colour comes from the global table, the transparent colour from the
//   frame's table;
// - interlaced frames of three or four rows, and interlaced frames reaching past
//   the bottom of the screen, have their rows put where the passes say;
// - a frame whose data breaks off or goes wrong keeps what was decoded before, wherever
//   in the file that happens (that reader does so only within the last 4 KB).
#include "GdiPlusObjects.h"

#include "vcl/Raster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Gdiplus {

namespace {

// What an index beyond the colour table stands for.
constexpr QRgb kBeyondTable = 0x00FFFFFF;
constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;
constexpr int kStackSize = 2 * kTableSize;

int Le16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}

// How a frame's data ended.
enum class DataEnd {
    Terminated, // the empty sub-block after the data
    Stopped,    // nothing more can change the picture
    BrokenOff,  // the file ended
    Broken,     // a code the table cannot give
};

class GifDecoder {
public:
    GifDecoder(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    Status Decode(QImage& image);

private:
    bool Next(uint8_t& b) {
        if (pos_ >= size_)
            return false;
        b = data_[pos_++];
        return true;
    }
    // Copies n bytes into `out` (when given); false when the file has fewer.
    bool Take(size_t n, uint8_t* out) {
        if (size_ - pos_ < n)
            return false;
        if (out != nullptr)
            std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool ReadColourTable(QRgb* table, int count);
    bool SkipSubBlocks();
    bool Extension();

    QRgb Colour(int index) const;
    QRgb Stored(QRgb c) const { return opaque_ ? (c | 0xFF000000u) : c; }

    DataEnd DecodeData(size_t& dataBytes);
    bool ProcessByte(uint8_t ch);
    void Pixels(const uint16_t* popped, int count);
    void FinishRow();
    void NextRow();
    bool Finished() const;
    void WriteRow(int y, int count);
    void FillRows(int from, int to);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;

    // The fields the file's blocks are read into, kept between blocks: an extension
    // block shorter than its kind finds there what earlier blocks left.
    uint8_t hold_[16] = {};

    int screenWidth_ = 0, screenHeight_ = 0;
    bool globalTable_ = false;
    int globalCount_ = 0;
    int background_ = -1;
    int transparent_ = -1;
    // The control block asks for the screen under the frame to be put back afterwards.
    bool restorePrevious_ = false;
    QRgb global_[257] = {};
    QRgb local_[257] = {};
    bool localTable_ = false;
    int colourCount_ = 0;

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int right_ = 0;  // last column of the frame on the screen
    int bottom_ = 0; // last row of the frame's passes
    int pass_ = 0;   // 0 not interlaced, 1 to 4 the passes of an interlaced frame
    int y_ = 0;
    bool opaque_ = true;
    QRgb lut_[256] = {};
    QRgb fill_ = 0;
    QImage* image_ = nullptr;
    // Interlaced frames are drawn on a filled screen, rows in pass order, each pass
    // row repeated below it until a later pass comes; other frames' rows come in order
    // and the fill is written only around them.
    bool prefilled_ = false;
    int nextFillRow_ = 0;

    // The row being decoded: rowLength_ pixels, of which the first visible_ lie on
    // the screen.
    std::unique_ptr<uint8_t[]> row_;
    int rowLength_ = 1;
    int visible_ = 0;
    int rowPos_ = 0;

    // LZW state.
    int lzwSize_ = 0, codeSize_ = 0, clearCode_ = 0, endCode_ = 0;
    int maxCodeSize_ = 0, maxCode_ = 0;
    int firstCode_ = 0, oldCode_ = 0;
    bool needFirst_ = true;
    bool ended_ = false;
    uint32_t accum_ = 0;
    int bitCount_ = 0;
    uint16_t prefix_[kTableSize] = {};
    uint16_t suffix_[kTableSize] = {};
    uint16_t stack_[kStackSize] = {};
};

bool GifDecoder::ReadColourTable(QRgb* table, int count) {
    for (int i = 0; i < count; ++i) {
        if (!Take(3, hold_))
            return false;
        table[i] = qRgb(hold_[0], hold_[1], hold_[2]);
    }
    table[count] = kBeyondTable;
    return true;
}

bool GifDecoder::SkipSubBlocks() {
    for (;;) {
        uint8_t n = 0;
        if (!Next(n))
            return false;
        if (n == 0)
            return true;
        if (!Take(n, nullptr))
            return false;
    }
}

// One extension before the first frame: a graphic control block sets the
// transparent index; every other kind is skipped.
bool GifDecoder::Extension() {
    uint8_t label = 0;
    if (!Next(label))
        return false;
    if (label != 0xF9 && label != 0xFF)
        return SkipSubBlocks();
    // The first block: its length byte and as many bytes, the first few of them kept.
    const int kept = label == 0xF9 ? 5 : 11;
    if (!Next(hold_[0]))
        return false;
    for (int count = 1; count <= hold_[0]; ++count) {
        uint8_t b = 0;
        if (!Next(b))
            return false;
        if (count < kept)
            hold_[count] = b;
    }
    if (label == 0xF9) {
        transparent_ = (hold_[1] & 1) != 0 ? hold_[4] : -1;
        restorePrevious_ = ((hold_[1] >> 2) & 7) == 3;
        return SkipSubBlocks();
    }
    if (std::memcmp(hold_ + 1, "NETSCAPE", 8) == 0) {
        // The looping block: its first bytes are kept as well.
        uint8_t n = 0;
        if (!Next(n))
            return false;
        if (n == 0)
            return true;
        for (int count = 0; count < n; ++count) {
            uint8_t b = 0;
            if (!Next(b))
                return false;
            if (count < 3)
                hold_[count] = b;
        }
    }
    return SkipSubBlocks();
}

// The colour of an index of the frame's table; the transparent index keeps its colour
// with alpha 0.
QRgb GifDecoder::Colour(int index) const {
    if (index > colourCount_)
        return kBeyondTable;
    const QRgb* table = localTable_ ? local_ : (globalTable_ ? global_ : nullptr);
    const QRgb c = table != nullptr ? table[index] : 0;
    return index == transparent_ ? (c & 0x00FFFFFFu) : c;
}

Status GifDecoder::Decode(QImage& image) {
    // The logical screen is checked before anything else; a side of 0 is taken from
    // the frame and checked with it.
    if (size_ >= 10) {
        const int w = Le16(data_ + 6), h = Le16(data_ + 8);
        if (!PictureSizeAllowed(w > 0 ? w : 1, h > 0 ? h : 1))
            return OutOfMemory;
    }
    if (!Take(6, hold_))
        return GenericError;
    if (!Take(7, hold_))
        return GenericError;
    screenWidth_ = Le16(hold_);
    screenHeight_ = Le16(hold_ + 2);
    globalTable_ = (hold_[4] & 0x80) != 0;
    globalCount_ = 2 << (hold_[4] & 7);
    background_ = globalTable_ ? hold_[5] : -1;
    if (globalTable_ && !ReadColourTable(global_, globalCount_))
        return GenericError;

    for (;;) {
        if (!Next(hold_[0]))
            return GenericError;
        if (hold_[0] == ',')
            break;
        // A trailer or anything else before the first frame: no picture.
        if (hold_[0] != '!' || !Extension())
            return GenericError;
    }

    if (!Take(9, hold_ + 1))
        return GenericError;
    left_ = Le16(hold_ + 1);
    top_ = Le16(hold_ + 3);
    width_ = Le16(hold_ + 5);
    height_ = Le16(hold_ + 7);
    // The size Qt's reader reports for the file, checked as well: there a screen side
    // more than ten times the frame's and more than 2000 pixels counts as unset.
    auto reported = [](int screen, int origin, int extent) {
        return screen / 10 > std::max(extent, 200) || screen == 0 ? origin + extent : screen;
    };
    if (!PictureSizeAllowed(reported(screenWidth_, left_, width_),
                            reported(screenHeight_, top_, height_)))
        return OutOfMemory;
    // A screen side of 0 takes the frame's extent.
    if (screenWidth_ == 0)
        screenWidth_ = left_ + width_;
    if (screenHeight_ == 0)
        screenHeight_ = top_ + height_;
    if (!PictureSizeAllowed(screenWidth_, screenHeight_))
        return OutOfMemory;
    right_ = std::max(0, std::min(left_ + width_, screenWidth_) - 1);
    bottom_ = std::max(0, top_ + height_ - 1);
    // Keeping the screen under a frame that covers no pixels of it in one direction but
    // some in the other fails in Qt's reader, which then gives no picture.
    if (restorePrevious_) {
        const int lastRow = std::max(0, std::min(top_ + height_, screenHeight_) - 1);
        const int w = right_ - std::min(screenWidth_ - 1, left_) + 1;
        const int h = std::min(screenHeight_ - 1, lastRow) - std::min(screenHeight_ - 1, top_) + 1;
        if ((w > 0 || h > 0) && (w <= 0 || h <= 0))
            return GenericError;
    }
    localTable_ = (hold_[9] & 0x80) != 0;
    pass_ = (hold_[9] & 0x40) != 0 ? 1 : 0;
    colourCount_ = localTable_ ? 2 << (hold_[9] & 7) : globalCount_;
    if (localTable_ && !ReadColourTable(local_, colourCount_))
        return GenericError;
    uint8_t lzwSize = 0;
    if (!Next(lzwSize) || lzwSize > kMaxCodeBits)
        return GenericError;

    opaque_ = transparent_ < 0;
    for (int i = 0; i < 256; ++i)
        lut_[i] = Stored(Colour(i));
    // A frame that leaves part of the screen uncovered has the rest filled with the
    // transparent colour, else with the background colour; a full frame with black.
    const bool fullFrame =
        left_ == 0 && top_ == 0 && width_ >= screenWidth_ && height_ >= screenHeight_;
    fill_ = Stored(0);
    if (!fullFrame && transparent_ >= 0)
        fill_ = lut_[transparent_];
    else if (!fullFrame && background_ >= 0)
        fill_ = Stored(background_ > globalCount_ ? kBeyondTable : global_[background_]);

    QImage picture = vcl::raster::UnclearedImage(
        screenWidth_, screenHeight_, opaque_ ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (picture.isNull())
        return OutOfMemory;
    image_ = &picture;
    prefilled_ = pass_ != 0;
    if (prefilled_)
        FillRows(0, screenHeight_);

    rowLength_ = std::max(width_, 1);
    visible_ = left_ < screenWidth_ ? std::min(rowLength_, screenWidth_ - left_) : 0;
    row_.reset(new uint8_t[static_cast<size_t>(std::max(visible_, 1))]);
    y_ = top_;

    lzwSize_ = lzwSize;
    clearCode_ = 1 << lzwSize_;
    endCode_ = clearCode_ + 1;
    codeSize_ = lzwSize_ + 1;
    maxCodeSize_ = 2 * clearCode_;
    maxCode_ = clearCode_ + 2;
    for (int i = 0; i < clearCode_ && i < kTableSize; ++i)
        suffix_[i] = static_cast<uint16_t>(i);

    size_t dataBytes = 0;
    const DataEnd end = DecodeData(dataBytes);
    if (end != DataEnd::Terminated && end != DataEnd::Stopped && dataBytes == 0)
        return GenericError;
    // The row that was being decoded keeps its first pixels.
    if (rowPos_ > 0 && !Finished() && y_ < screenHeight_ && visible_ > 0)
        WriteRow(y_, std::min(rowPos_, visible_));
    if (!prefilled_)
        FillRows(nextFillRow_, screenHeight_);
    image = std::move(picture);
    return Ok;
}

// Sub-blocks of LZW codes up to the empty one. `dataBytes` counts the bytes taken
// whole; a frame that breaks off or goes wrong before the first is no picture.
DataEnd GifDecoder::DecodeData(size_t& dataBytes) {
    for (;;) {
        uint8_t n = 0;
        if (!Next(n))
            return DataEnd::BrokenOff;
        if (n == 0)
            return DataEnd::Terminated;
        for (int i = 0; i < n; ++i) {
            uint8_t ch = 0;
            if (!Next(ch))
                return DataEnd::BrokenOff;
            if (!ProcessByte(ch))
                return DataEnd::Broken;
            ++dataBytes;
            if (ended_ || Finished())
                return DataEnd::Stopped;
        }
    }
}

// The codes that one byte completes; false for a code the table cannot give.
bool GifDecoder::ProcessByte(uint8_t ch) {
    accum_ |= static_cast<uint32_t>(ch) << bitCount_;
    bitCount_ += 8;
    while (bitCount_ >= codeSize_) {
        int code = static_cast<int>(accum_ & ((1u << codeSize_) - 1));
        bitCount_ -= codeSize_;
        accum_ >>= codeSize_;
        if (code == clearCode_) {
            if (!needFirst_) {
                codeSize_ = lzwSize_ + 1;
                maxCodeSize_ = 2 * clearCode_;
                maxCode_ = clearCode_ + 2;
            }
            needFirst_ = true;
            continue;
        }
        if (code == endCode_) {
            ended_ = true;
            return true;
        }
        if (needFirst_) {
            firstCode_ = oldCode_ = code;
            needFirst_ = false;
            const uint16_t one = static_cast<uint16_t>(code);
            Pixels(&one, 1);
            continue;
        }
        // The code's string, last pixel first. A code beyond the table repeats the
        // previous string with the first pixel of the one before appended.
        const int inCode = code;
        int sp = 0;
        if (code >= maxCode_) {
            stack_[sp++] = static_cast<uint16_t>(firstCode_);
            code = oldCode_;
        }
        while (code >= clearCode_ + 2) {
            if (code >= maxCode_ || code >= kTableSize || code == prefix_[code])
                return false;
            stack_[sp++] = suffix_[code];
            if (sp >= kStackSize)
                return false;
            code = prefix_[code];
        }
        if (code >= kTableSize)
            return false;
        firstCode_ = suffix_[code];
        stack_[sp++] = static_cast<uint16_t>(firstCode_);
        if (maxCode_ < kTableSize) {
            prefix_[maxCode_] = static_cast<uint16_t>(oldCode_);
            suffix_[maxCode_] = static_cast<uint16_t>(firstCode_);
            ++maxCode_;
            if (maxCode_ >= maxCodeSize_ && maxCodeSize_ < kTableSize) {
                maxCodeSize_ *= 2;
                ++codeSize_;
            }
        }
        oldCode_ = inCode;
        Pixels(stack_, sp);
        if (Finished())
            return true;
    }
    return true;
}

// Pixels taken from the top of a stack: popped[count - 1] first.
void GifDecoder::Pixels(const uint16_t* popped, int count) {
    while (count > 0) {
        const int n = std::min(count, rowLength_ - rowPos_);
        const int shown = std::max(0, std::min(rowPos_ + n, visible_) - rowPos_);
        uint8_t* out = row_.get() + rowPos_;
        for (int i = 0; i < shown; ++i)
            out[i] = static_cast<uint8_t>(popped[count - 1 - i]);
        rowPos_ += n;
        count -= n;
        if (rowPos_ == rowLength_) {
            FinishRow();
            if (Finished())
                return;
        }
    }
}

void GifDecoder::FinishRow() {
    if (!Finished() && y_ < screenHeight_ && visible_ > 0)
        WriteRow(y_, visible_);
    rowPos_ = 0;
    NextRow();
}

// No later pixel of the frame can land on the screen.
bool GifDecoder::Finished() const {
    return left_ >= screenWidth_ || top_ >= screenHeight_ ||
           (y_ >= screenHeight_ && (pass_ == 0 || pass_ == 4));
}

// The row after the one just decoded. The passes of an interlaced frame take rows
// 0, 8, 16 ..., then 4, 12 ..., then 2, 6 ..., then 1, 3 ... of the frame; a pass row
// is repeated in the rows below it up to the next row of its pass (not with a
// transparent colour) until a later pass draws them. Data past the frame goes on in
// the last pass's steps.
void GifDecoder::NextRow() {
    if (Finished())
        return;
    auto repeat = [&](int rows) {
        if (transparent_ >= 0 || y_ >= screenHeight_)
            return;
        const int last = std::min({y_ + rows, bottom_, screenHeight_ - 1});
        const size_t bytes = 4 * static_cast<size_t>(std::max(0, right_ - left_ + 1));
        const uchar* from = image_->constScanLine(y_) + 4 * static_cast<size_t>(left_);
        for (int r = y_ + 1; r <= last; ++r)
            std::memcpy(image_->scanLine(r) + 4 * static_cast<size_t>(left_), from, bytes);
    };
    switch (pass_) {
    case 0:
        ++y_;
        break;
    case 1:
        repeat(7);
        y_ += 8;
        if (y_ > bottom_) {
            pass_ = 2;
            y_ = top_ + 4;
            if (y_ > bottom_) {
                pass_ = 3;
                y_ = top_ + 2;
                if (y_ > bottom_) {
                    pass_ = 0;
                    y_ = top_ + 1;
                }
            }
        }
        break;
    case 2:
        repeat(3);
        y_ += 8;
        if (y_ > bottom_) {
            pass_ = 3;
            y_ = top_ + 2;
            if (y_ > bottom_)
                y_ = top_ + 1;
        }
        break;
    case 3:
        repeat(1);
        y_ += 4;
        if (y_ > bottom_) {
            pass_ = 4;
            y_ = top_ + 1;
        }
        break;
    default:
        y_ += 2;
        break;
    }
}

// The first `count` pixels of the row buffer into row y from the frame's left edge;
// without a filled screen, the rows above and the rest of this row get the fill.
void GifDecoder::WriteRow(int y, int count) {
    auto* line = reinterpret_cast<QRgb*>(image_->scanLine(y));
    const uint8_t* in = row_.get();
    QRgb* out = line + left_;
    for (int i = 0; i < count; ++i)
        out[i] = lut_[in[i]];
    if (prefilled_)
        return;
    FillRows(nextFillRow_, y);
    std::fill_n(line, left_, fill_);
    std::fill(out + count, line + screenWidth_, fill_);
    nextFillRow_ = y + 1;
}

void GifDecoder::FillRows(int from, int to) {
    for (int y = from; y < to; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_->scanLine(y));
        std::fill_n(line, screenWidth_, fill_);
    }
}

} // namespace

Status DecodeGif(const QByteArray& data, QImage& image) {
    auto decoder = std::make_unique<GifDecoder>(reinterpret_cast<const uint8_t*>(data.constData()),
                                                static_cast<size_t>(data.size()));
    return decoder->Decode(image);
}

} // namespace Gdiplus
