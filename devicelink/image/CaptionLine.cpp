#include "CaptionLine.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "DeviceImage.h"
#include "Graphics.h"
#include "ObjectTypes.h"
#include "KQBitmap.h"
#include "PixelFormats.h"
#include "ProjectGlobals.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int ScratchWidth = 88;
constexpr int ScratchHeight = 20;
constexpr int CaptionRows = 16;

void WriteCaption(AllProjectObjectBaseClassV0100* object, TStream* stream, int limit, bool ownFont,
                  bool twoBits) {
    TBitmap scratch;
    scratch.SetWidth(ScratchWidth);
    scratch.SetHeight(ScratchHeight);
    TCanvas* canvas = scratch.Canvas();
    canvas->Brush()->SetColor(static_cast<TColor>(TransparentKeyColor));
    canvas->FillRect(TRect(0, 0, ScratchWidth, ScratchHeight));

    const AllProjectObjectBaseClassV0100* source = object;
    if (!ownFont && object->ItemType == otForm && object->ParentItem != nullptr)
        source = object->ParentItem;
    if (source->Font != nullptr)
        canvas->SetFont(source->Font);
    canvas->Font()->SetHeight(15);
    canvas->Font()->SetColor(clBlack);

    const AnsiString text = ShortenCaption(
        object->Content, limit, [canvas](const AnsiString& t) { return canvas->TextWidth(t); });
    const int w = text.IsEmpty() ? 0 : canvas->TextWidth(text);
    if (!text.IsEmpty())
        canvas->TextOut(0, 0, text);

    WriteDeviceWord(stream, 0xFFFF);
    WriteDeviceWord(stream, static_cast<uint16_t>(w));
    WriteDeviceWord(stream, CaptionRows);
    const int perByte = twoBits ? 4 : 8;
    const int rowBytes = (w + perByte - 1) / perByte;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    const CanvasPixelReader pixels(&scratch);
    for (int y = 0; y < CaptionRows; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w && x < ScratchWidth; ++x) {
            if (pixels.At(x, y) == TransparentKeyColor)
                continue;
            if (twoBits)
                row[static_cast<size_t>(x / 4)] |= static_cast<uint8_t>(3 << (6 - 2 * (x % 4)));
            else
                row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        if (rowBytes > 0)
            stream->WriteBuffer(row.data(), rowBytes);
    }
    if ((rowBytes * CaptionRows) % 2 != 0)
        WriteDeviceByte(stream, 0xFF);
}

// What the pixel bytes of a glyph set's glyphs depend on when every pixel read back
// lies within the area the glyphs are drawn in: the work canvas's font and colours as
// the first glyph is drawn, the glyph size, the screen form and the pad colour.
struct GlyphSetKey {
    AnsiString fontName;
    int fontHeight = 0;
    uint8_t fontStyle = 0, fontCharset = 0;
    int fontPitch = 0;
    TColor fontColour = 0, brushColour = 0;
    int type = 0, gw = 0, gh = 0;
    uint32_t pad = 0;
    bool numeric = false;

    bool operator==(const GlyphSetKey&) const = default;
};

GlyphSetKey KeyOfGlyphSet(TCanvas* canvas, int gw, int gh, uint32_t pad, bool numeric) {
    GlyphSetKey k;
    TFont* font = canvas->Font();
    k.fontName = font->Name();
    k.fontHeight = font->Height();
    k.fontStyle = font->Style().ToInt();
    k.fontCharset = font->Charset();
    k.fontPitch = font->Pitch();
    k.fontColour = font->Color();
    k.brushColour = canvas->Brush()->Color();
    k.type = ProjectType;
    k.gw = gw;
    k.gh = gh;
    k.pad = pad;
    k.numeric = numeric;
    return k;
}

// The pixel bytes of the glyphs before the last of sets written before, one after
// another. Clocks and numeric displays mostly share a few fonts and colours.
struct KnownGlyphSet {
    GlyphSetKey key;
    std::vector<uint8_t> pixels;
};

std::vector<KnownGlyphSet>& KnownGlyphSets() {
    static std::vector<KnownGlyphSet> sets;
    return sets;
}

constexpr size_t MaxKnownGlyphSets = 64;

// A glyph's head: its size, and in the 65536-colour form also its own width.
void WriteGlyphHead(TStream* stream, int gw, int gh, int own) {
    if (ProjectType == 6) {
        WriteDeviceWord(stream, static_cast<uint16_t>(gw));
        WriteDeviceWord(stream, static_cast<uint16_t>(gh));
        WriteDeviceWord(stream, static_cast<uint16_t>(own));
        return;
    }
    WriteDeviceByte(stream, static_cast<uint8_t>(gw >> 8));
    WriteDeviceByte(stream, static_cast<uint8_t>(gw));
    WriteDeviceByte(stream, static_cast<uint8_t>(gh >> 8));
    WriteDeviceByte(stream, static_cast<uint8_t>(gh));
}

} // namespace

void WriteCaptionLine(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    WriteCaption(object, stream, 80, false, ProjectType != 6);
}

void WriteShortCaptionLine(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    WriteCaption(object, stream, 40, true, true);
}

AnsiString ShortenCaption(const AnsiString& text, int limit,
                          const std::function<int(const AnsiString&)>& width) {
    if (text.IsEmpty() || width(text) <= limit)
        return text;
    // The byte length of each head of whole characters, found from the start: a trail
    // byte may look like a lead.
    std::vector<int> ends;
    const int length = text.Length();
    const char* bytes = text.c_str();
    for (int i = 0; i < length;) {
        i += IsLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < length ? 2 : 1;
        ends.push_back(i);
    }
    // The text grows no narrower as characters are added, so the longest head that
    // fits is found by doubling, then halving, measuring only heads about as long
    // as it: time linear in the text, however long.
    const auto fits = [&](size_t count) {
        return count == 0 || width(text.SubString(1, ends[count - 1])) <= limit;
    };
    size_t good = 0;          // a count of characters that fits
    size_t bad = ends.size(); // one that does not
    for (size_t probe = 1; probe < bad; probe *= 2) {
        if (!fits(probe)) {
            bad = probe;
            break;
        }
        good = probe;
    }
    while (bad - good > 1) {
        const size_t middle = good + (bad - good) / 2;
        (fits(middle) ? good : bad) = middle;
    }
    return good == 0 ? AnsiString() : text.SubString(1, ends[good - 1]);
}

int GlyphBytes(int gw, int gh, bool monochrome) {
    return gh * (monochrome ? (gw + 3) / 4 : (gw + 7) / 8);
}

void ForgetGlyphSets() {
    KnownGlyphSets().clear();
}

void WriteDigitGlyphSet(AllProjectObjectBaseClassV0100* object, TStream* stream, uint8_t extra,
                        bool numeric) {
    const char* const set = numeric ? "0123456789-+.?" : "0123456789:MAP";
    KQBitmap* work = object->WorkBitmap;
    TCanvas* canvas = work != nullptr ? work->Canvas() : nullptr;
    const int gw = canvas != nullptr ? canvas->TextWidth("0") : 0;
    const int gh = canvas != nullptr ? canvas->TextHeight("0") : 0;
    const bool mono = ProjectType == 4;
    const int rowBytes = mono ? (gw + 3) / 4 : (gw + 7) / 8;
    const int glyphBytes = GlyphBytes(gw, gh, mono);
    const uint16_t colour = ColorToDevice16(object->GetDrawColor(object->TitleColor));
    WriteDeviceWord(stream, static_cast<uint16_t>(glyphBytes));
    const ObjectRect& r = object->CaptionRect;
    for (int32_t v : {r.Left, r.Top, r.Right, r.Bottom})
        WriteDeviceWord(stream, static_cast<uint16_t>(v));
    WriteDeviceByte(stream, static_cast<uint8_t>(colour));
    WriteDeviceByte(stream, 14);
    WriteDeviceByte(stream, numeric ? object->DisplayMode : extra);
    WriteDeviceByte(stream, static_cast<uint8_t>(colour >> 8));

    const uint32_t pad = MonochromePadColor(object);
    const int workWidth = work != nullptr ? work->Width() : 0;
    // Monochrome pad pixels come from the colour table, the others from the bitmap.
    const int readWidth = mono ? gw : rowBytes * 8;
    std::vector<uint8_t> glyph;
    glyph.reserve(static_cast<size_t>(std::max(glyphBytes, 0)));
    GreyLevels levels;
    uint64_t bytes = 0;
    // Whether every pixel read back lies where the glyphs are drawn and on the bitmap:
    // then the glyphs' bytes depend on nothing else, and a set written before with the
    // same font, colours and size gives them.
    const bool within =
        work != nullptr && gw > 0 && gh > 0 && readWidth <= object->CaptionRect.Right &&
        gh <= object->CaptionRect.Bottom && readWidth <= workWidth && gh <= work->Height();
    GlyphSetKey key;
    const KnownGlyphSet* known = nullptr;
    std::vector<uint8_t> drawn;
    const size_t size = static_cast<size_t>(std::max(glyphBytes, 0));
    for (int c = 0; c < 14; ++c) {
        const AnsiString character(set[c]);
        const bool last = c + 1 == 14;
        if (known != nullptr && !last) {
            glyph.assign(known->pixels.begin() + static_cast<long>(c * size),
                         known->pixels.begin() + static_cast<long>((c + 1) * size));
            WriteGlyphHead(stream, gw, gh, c < 10 ? gw : canvas->TextWidth(character));
            stream->WriteBuffer(glyph.data(), static_cast<int>(glyph.size()));
            bytes += glyph.size();
            continue;
        }
        if (!last) {
            // Each glyph but the last is drawn only where its pixels are read back: the
            // drawing is cut at the glyph's rows and at the end of its last byte. The
            // last one is drawn whole and stays on the work bitmap.
            RestoreOnExit<int32_t> right(object->CaptionRect.Right);
            RestoreOnExit<int32_t> bottom(object->CaptionRect.Bottom);
            object->CaptionRect.Right = std::min(object->CaptionRect.Right, readWidth);
            object->CaptionRect.Bottom = std::min(object->CaptionRect.Bottom, gh);
            object->DrawGlyph(character);
        } else {
            object->DrawGlyph(character);
        }
        const CanvasPixelReader pixels(work);
        WriteGlyphHead(stream, gw, gh,
                       c < 10 || canvas == nullptr ? gw : canvas->TextWidth(character));
        glyph.clear();
        for (int y = 0; y < gh; ++y)
            for (int b = 0; b < rowBytes; ++b) {
                uint8_t byte = 0;
                const int perByte = mono ? 4 : 8;
                for (int i = 0; i < perByte; ++i) {
                    const int x = b * perByte + i;
                    if (mono) {
                        const uint32_t pixel = x < gw ? pixels.At(x, y) : pad;
                        byte |= static_cast<uint8_t>(levels.Of(pixel) << (6 - 2 * i));
                        continue;
                    }
                    // Pad pixels come from the bitmap; beyond its width they are 0.
                    if (x >= workWidth)
                        continue;
                    if (pixels.At(x, y) == (ProjectType == 6 ? 0xF0u : 1u))
                        byte |= static_cast<uint8_t>(0x80 >> i);
                }
                glyph.push_back(byte);
            }
        if (!glyph.empty())
            stream->WriteBuffer(glyph.data(), static_cast<int>(glyph.size()));
        bytes += glyph.size();
        if (!within || last)
            continue;
        if (c == 0) {
            key = KeyOfGlyphSet(canvas, gw, gh, pad, numeric);
            // The first glyph is drawn all the same: it has to match what is known.
            for (const KnownGlyphSet& set : KnownGlyphSets())
                if (set.key == key && std::equal(glyph.begin(), glyph.end(), set.pixels.begin()))
                    known = &set;
        }
        if (known == nullptr)
            drawn.insert(drawn.end(), glyph.begin(), glyph.end());
    }
    if (within && known == nullptr && drawn.size() == 13 * size) {
        std::vector<KnownGlyphSet>& sets = KnownGlyphSets();
        if (sets.size() >= MaxKnownGlyphSets)
            sets.clear();
        sets.push_back(KnownGlyphSet{key, std::move(drawn)});
    }
    if (bytes % 2 != 0)
        WriteDeviceByte(stream, 0xFF);
}

void WriteIconBody4096(AllProjectObjectBaseClassV0100*, TStream*) {}

void WritePressedIconBody4096(AllProjectObjectBaseClassV0100*, TStream*) {}
