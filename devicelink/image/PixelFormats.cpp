/*
 * Turns an object's work bitmap into the packed pixel data of the device records: grey levels,
 * frame runs, a one-bit caption mask or two-bit colour indices. For all but the grey bitmap, a
 * Write function first draws the object with small substitute colours that mark its parts, and the
 * matching Pack function then translates those marks. The object's real colours are back between
 * the two steps, so the Pack functions take marks from the bitmap and header colours from the
 * object. A Pack function called without that drawing would misread whatever the bitmap holds.
 * CanvasPixelReader supplies the pixels throughout, and pixel data that can end on an odd byte is
 * padded with 0xFF.
 */
#include "PixelFormats.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "Classes.h"
#include "DeviceImage.h"
#include "KQBitmap.h"
#include "ProjectGlobals.h"

#include <QImage>

namespace {

// A missing bitmap counts as 0 by 0, so the writers still put out a complete header, with zero
// sizes and no pixel rows after it.
int BitmapWidth(TBitmap* bitmap) {
    return bitmap != nullptr ? bitmap->Width() : 0;
}

int BitmapHeight(TBitmap* bitmap) {
    return bitmap != nullptr ? bitmap->Height() : 0;
}

// Splits the value itself, so the high byte leads whatever order WriteDeviceWord uses: 320 goes
// out as 01 40.
void WriteHighFirst(TStream* stream, uint16_t value) {
    WriteDeviceByte(stream, static_cast<uint8_t>(value >> 8));
    WriteDeviceByte(stream, static_cast<uint8_t>(value));
}

// Callers pass the count of pixel bytes alone. That is enough because the headers in front of them
// have even lengths.
void EvenPad(TStream* stream, uint64_t bytes) {
    if (bytes % 2 != 0)
        WriteDeviceByte(stream, 0xFF);
}

// Draws the object with colours that tell its parts apart; the object's pressed
// state and colours are back as they were however this ends.
void RenderWithIndexColours(AllProjectObjectBaseClassV0100* object, uint32_t back, uint32_t frame,
                            uint32_t title, uint32_t shadow) {
    // Each guard stores the present value, so all of them must stand before the assignments below.
    RestoreOnExit<uint8_t> pressed(object->PressedState);
    RestoreOnExit<uint32_t> savedBack(object->BackColor);
    RestoreOnExit<uint32_t> savedFrame(object->BorderColor);
    RestoreOnExit<uint32_t> savedTitle(object->TitleColor);
    RestoreOnExit<uint32_t> savedShadow(object->ShadowColor);
    object->PressedState = 0;
    object->BackColor = back;
    object->BorderColor = frame;
    object->TitleColor = title;
    object->ShadowColor = shadow;
    // The drawing is left in the work bitmap for the Pack function that follows. PressedState was
    // set to 0, so it shows the released form even when the caller has the object pressed.
    object->DrawTextLines();
}

// Object coordinates of the caption area (TextRect, inclusive).
struct TextArea {
    int X0, Y0, X1, Y1;
};

// CaptionRect is held in page coordinates, so the object's own position is taken off. With Left at
// 100, a caption from 110 to 149 becomes 10 to 49, both ends included.
TextArea TextAreaOf(const AllProjectObjectBaseClassV0100* object) {
    const ObjectRect& r = object->CaptionRect;
    return {r.Left - object->Left, r.Top - object->Top, r.Right - object->Left,
            r.Bottom - object->Top};
}

uint16_t Device16(const AllProjectObjectBaseClassV0100* object, uint32_t color) {
    return ColorToDevice16(object->GetDrawColor(color));
}

} // namespace

CanvasPixelReader::CanvasPixelReader(TBitmap* bitmap) {
    if (bitmap == nullptr)
        return;
    // The canvas is kept before the format test, so a surface that cannot be read in place still
    // answers through Slow.
    canvas_ = bitmap->Canvas();
    const QImage* image = canvas_->Surface();
    // 32-bit surfaces are read in place; the canvas reads any other kind.
    if (image == nullptr ||
        (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32))
        return;
    // These are pointers into the image, not a copy: the bitmap must outlive the reader and keep
    // its surface while the reader is in use.
    bits_ = image->constBits();
    stride_ = image->bytesPerLine();
    width_ = image->width();
    height_ = image->height();
}

// The slow path asks the canvas for one pixel at a time. Without a bitmap it answers 0xFFFFFFFF.
uint32_t CanvasPixelReader::Slow(int x, int y) const {
    if (canvas_ == nullptr)
        return 0xFFFFFFFF;
    return static_cast<uint32_t>(static_cast<TColor>(canvas_->Pixels[x][y]));
}

// The levels run against the RGB332 byte: 0 to 15 give 3, 16 to 159 give 2, 160 to 223 give 1 and
// 224 upwards gives 0. The comparisons rely on this ascending order.
uint8_t GreyLevel(uint32_t color) {
    const uint32_t v = VisibleObjectBaseClassV0100::ColorToRGB332(color);
    if (v < 16)
        return 3;
    if (v < 160)
        return 2;
    if (v < 224)
        return 1;
    return 0;
}

// The last entry of the colour table fills the unused pixels in the last byte of a grey row. The
// table comes from the root item, or from the object itself if it has no root; with 16 colours the
// entry is table[15].
uint32_t MonochromePadColor(const AllProjectObjectBaseClassV0100* object) {
    const AllProjectObjectBaseClassV0100* root =
        object->RootItem != nullptr ? object->RootItem : object;
    const uint32_t* table = root->ColorTablePtr;
    const int count = root->ColorCount;
    if (table == nullptr || count < 1 || count > 256)
        return 0xFFFFFFFF; // no table: level 0
    return table[count - 1];
}

// Writes pairs of length and index, always six of them. The row 0 0 1 1 1 becomes 2,0 and 3,1
// followed by four filler pairs; 300 pixels of index 1 become 255,1 and 45,1.
void PackRowRuns(const uint8_t* indices, size_t count, uint8_t runs[12]) {
    constexpr size_t RunsPerRow = 6;
    size_t n = 0;
    size_t i = 0;
    while (i < count && n < RunsPerRow) {
        size_t end = i + 1;
        while (end < count && indices[end] == indices[i])
            ++end;
        // A run longer than a length byte holds is split; a row that then needs
        // more than six runs loses its last ones.
        size_t length = end - i;
        while (length > 0 && n < RunsPerRow) {
            const size_t part = length > 255 ? 255 : length;
            runs[2 * n] = static_cast<uint8_t>(part);
            runs[2 * n + 1] = indices[i];
            ++n;
            length -= part;
        }
        i = end;
    }
    // Unused pairs get length 0 and index 0xFF. An empty row consists of six such pairs, so the
    // twelve bytes are fully set whatever the input.
    for (; n < RunsPerRow; ++n) {
        runs[2 * n] = 0;
        runs[2 * n + 1] = 0xFF;
    }
}

// Gives the packed row as pairs. The fillers are kept, so the result has six entries even for an
// empty row.
std::vector<std::pair<uint8_t, uint8_t>> RowRuns(const std::vector<uint8_t>& indices) {
    uint8_t packed[12];
    PackRowRuns(indices.data(), indices.size(), packed);
    std::vector<std::pair<uint8_t, uint8_t>> runs;
    for (size_t n = 0; n < 6; ++n)
        runs.emplace_back(packed[2 * n], packed[2 * n + 1]);
    return runs;
}

void WriteGreyBitmap(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    KQBitmap* work = object->WorkBitmap;
    // The mask makes the loops agree with the 16-bit sizes in the header: a width of 65536 would
    // be written as 0 and also be packed as 0.
    const int w = BitmapWidth(work) & 0xFFFF;
    const int h = BitmapHeight(work) & 0xFFFF;
    WriteHighFirst(stream, static_cast<uint16_t>(w));
    WriteHighFirst(stream, static_cast<uint16_t>(h));
    const uint32_t pad = MonochromePadColor(object);
    const CanvasPixelReader pixels(work);
    // The page composition is needed for the transparent pixels below. The object must belong to a
    // project item, since the pointer is used without a test.
    const CanvasPixelReader page(object->ProjectItem()->CompositionBitmap);
    // Four pixels share a byte and each row starts on a new one, so a width of 10 takes three
    // bytes.
    const size_t rowBytes = static_cast<size_t>((w + 3) / 4);
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(h));
    GreyLevels own, behind;
    uint8_t* out = rows.data();
    for (int y = 0; y < h; ++y) {
        // A null row means that it cannot be read in place, and each pixel then goes through At.
        const uint32_t* stored = pixels.Row(y, w);
        for (int x = 0; x < w; x += 4) {
            uint8_t byte = 0;
            for (int i = 0; i < 4; ++i) {
                const int px = x + i;
                const uint32_t pixel = px >= w             ? pad
                                       : stored != nullptr ? CanvasPixelReader::Colour(stored[px])
                                                           : pixels.At(px, y);
                // Where the object leaves the page visible, the page shows through;
                // off the composition that is level 0.
                const uint8_t level =
                    pixel == TransparentKeyColor
                        ? behind.Of(page.At(x + i + object->Left, y + object->Top))
                        : own.Of(pixel);
                // The leftmost pixel takes the top two bits: levels 3, 0, 1, 2 give 0xC6.
                byte |= static_cast<uint8_t>(level << (6 - 2 * i));
            }
            *out++ = byte;
        }
    }
    if (!rows.empty())
        stream->WriteBuffer(rows.data(), static_cast<int>(rows.size()));
    EvenPad(stream, rows.size());
}

void WriteFrameRuns(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    // The title gets the same mark as the fill, so caption strokes do not break a row into extra
    // runs; with six runs to a row they would soon use them up. The caption itself is sent by the
    // text mask.
    RenderWithIndexColours(object, 0, 1, 0, 2);
    PackFrameRuns(object, stream);
}

void PackFrameRuns(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    KQBitmap* work = object->WorkBitmap;
    const int w = BitmapWidth(work) & 0xFFFF;
    const int h = BitmapHeight(work) & 0xFFFF;
    // The header is 22 bytes and each row adds twelve, whatever its width: 40 rows make 502 bytes.
    // The total is always even, so no pad byte follows.
    WriteDeviceWord(stream, static_cast<uint16_t>(w));
    WriteDeviceWord(stream, static_cast<uint16_t>(h));
    for (uint32_t color : {object->BackColor, object->BorderColor, object->ShadowColor})
        WriteDeviceWord(stream, Device16(object, color));
    WriteDeviceWord(stream, 34);
    for (uint32_t color :
         {object->PressedBackColor, object->PressedBorderColor, object->PressedShadowColor})
        WriteDeviceWord(stream, Device16(object, color));
    WriteDeviceWord(stream, 34);
    WriteDeviceByte(stream, 6);
    WriteDeviceByte(stream, 0xFF);
    const CanvasPixelReader pixels(work);
    std::vector<uint8_t> indices(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const uint32_t* stored = pixels.Row(y, w);
        for (int x = 0; x < w; ++x) {
            // The marks compared below are the ones WriteFrameRuns passes for frame and shadow. A
            // change there has to be made here as well.
            const uint32_t pixel =
                stored != nullptr ? CanvasPixelReader::Colour(stored[x]) : pixels.At(x, y);
            // Fill and caption are both 0; anything unknown counts as fill.
            uint8_t index = 0;
            if (pixel == 1)
                index = 1;
            else if (pixel == 2)
                index = 2;
            else if (pixel == TransparentKeyColor)
                index = 3;
            indices[static_cast<size_t>(x)] = index;
        }
        uint8_t runs[12];
        PackRowRuns(indices.data(), indices.size(), runs);
        stream->WriteBuffer(runs, sizeof(runs));
    }
}

void WriteTextMask(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    // The title mark 0x30 is what PackTextMask looks for, so the other three colours must differ
    // from it.
    RenderWithIndexColours(object, 0, 0x10, 0x30, 0x20);
    PackTextMask(object, stream);
}

void PackTextMask(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    KQBitmap* work = object->WorkBitmap;
    const ObjectRect& r = object->CaptionRect;
    const TextArea a = TextAreaOf(object);
    // Both edges belong to the area, hence the added 1: 10 to 49 is 40 pixels wide. The position
    // that follows is relative to the object, not to the page.
    WriteDeviceWord(stream, static_cast<uint16_t>(r.Right - r.Left + 1));
    WriteDeviceWord(stream, static_cast<uint16_t>(r.Bottom - r.Top + 1));
    WriteDeviceWord(stream, static_cast<uint16_t>(a.X0));
    WriteDeviceWord(stream, static_cast<uint16_t>(a.Y0));
    WriteDeviceWord(stream, Device16(object, object->TitleColor));
    WriteDeviceWord(stream, Device16(object, object->PressedTitleColor));
    const CanvasPixelReader pixels(work);
    std::vector<uint8_t> row;
    uint64_t bytes = 0;
    for (int y = a.Y0; y <= a.Y1; ++y) {
        row.clear();
        // A row takes one byte for each eight pixels begun, so 40 pixels need five bytes and 41
        // need six. The leftmost pixel is the highest bit.
        for (int x = a.X0; x <= a.X1; x += 8) {
            // Bits right of the area come from the bitmap; off it they are 0.
            uint8_t byte = 0;
            for (int i = 0; i < 8; ++i)
                if (pixels.At(x + i, y) == 0x30)
                    byte |= static_cast<uint8_t>(0x80 >> i);
            row.push_back(byte);
        }
        if (!row.empty())
            stream->WriteBuffer(row.data(), static_cast<int>(row.size()));
        bytes += row.size();
    }
    EvenPad(stream, bytes);
}

void WriteIndexedAppearance(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    // The same marks as for the text mask, but here the frame's 0x10 and the shadow's 0x20 are
    // evaluated too.
    RenderWithIndexColours(object, 0, 0x10, 0x30, 0x20);
    PackIndexedAppearance(object, stream);
}

void PackIndexedAppearance(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    KQBitmap* work = object->WorkBitmap;
    const int w = BitmapWidth(work) & 0xFFFF;
    const int h = BitmapHeight(work) & 0xFFFF;
    const TextArea a = TextAreaOf(object);
    const uint32_t back = object->BackColor, pressedBack = object->PressedBackColor;
    if (ProjectType == 6) {
        for (int v : {w, h, a.X0, a.Y0, a.X1, a.Y1})
            WriteDeviceWord(stream, static_cast<uint16_t>(v));
        // The first two palettes, normal and pressed, serve the pixels outside the caption area,
        // the last two those inside it. That is why index 1 can mean the border in one place and
        // the title in the other.
        const uint32_t palettes[4][3] = {
            {back, object->BorderColor, object->ShadowColor},
            {pressedBack, object->PressedBorderColor, object->PressedShadowColor},
            {back, object->TitleColor, back},
            {pressedBack, object->PressedTitleColor, pressedBack},
        };
        for (const auto& palette : palettes) {
            for (uint32_t color : palette)
                WriteDeviceWord(stream, Device16(object, color));
            WriteDeviceWord(stream, 34);
        }
    } else {
        for (int v : {w, h, a.X0, a.Y0, a.X1, a.Y1})
            WriteHighFirst(stream, static_cast<uint16_t>(v));
        // Colour bytes are the low bytes of the colours as stored.
        const uint32_t palettes[4][4] = {
            {back, object->BorderColor, object->ShadowColor,
             back == TransparentKeyColor ? 2u : back},
            {pressedBack, object->PressedBorderColor, object->PressedShadowColor, pressedBack},
            {back, object->TitleColor, back, back},
            {pressedBack, object->PressedTitleColor, pressedBack, pressedBack},
        };
        for (const auto& palette : palettes)
            for (uint32_t color : palette)
                WriteDeviceByte(stream, static_cast<uint8_t>(color));
    }
    // If the title has the transparent key colour, key-coloured pixels inside the caption area
    // count as caption along with those marked 0x30.
    const bool keyCaption = object->TitleColor == TransparentKeyColor;
    const CanvasPixelReader pixels(work);
    std::vector<uint8_t> row(static_cast<size_t>((w + 3) / 4));
    uint64_t bytes = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; x += 4) {
            uint8_t byte = 0;
            // Pixels beyond the width are skipped and leave their bits 0, unlike the grey bitmap,
            // which fills them with a pad colour.
            for (int i = 0; i < 4 && x + i < w; ++i) {
                const int px = x + i;
                const uint32_t pixel = pixels.At(px, y);
                uint8_t index = 0;
                // The position decides before the colour does: frame, shadow or other pixels that
                // reach into the caption area become 0, because the caption palettes have no
                // entries for them.
                if (px >= a.X0 && px <= a.X1 && y >= a.Y0 && y <= a.Y1) {
                    if (pixel == 0x30 || (keyCaption && pixel == TransparentKeyColor))
                        index = 1;
                } else if (pixel == 0x10) {
                    index = 1;
                } else if (pixel == 0x20) {
                    index = 2;
                } else if (pixel == TransparentKeyColor) {
                    index = 3;
                }
                // Indices 1, 2, 0, 3 give 0x63, the first pixel again in the top bits.
                byte |= static_cast<uint8_t>(index << (6 - 2 * i));
            }
            row[static_cast<size_t>(x / 4)] = byte;
        }
        if (!row.empty())
            stream->WriteBuffer(row.data(), static_cast<int>(row.size()));
        bytes += row.size();
    }
    // The count runs over all rows, not over each one: three rows of three bytes make nine and get
    // a single pad byte at the end.
    EvenPad(stream, bytes);
}
