#include "CaptionLine.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "DeviceImage.h"
#include "Graphics.h"
#include "ObjectTypes.h"
#include "ProjectGlobals.h"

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

    // Shortened by whole characters until it is narrower than the limit.
    AnsiString text = object->Content;
    while (!text.IsEmpty() && canvas->TextWidth(text) > limit) {
        const int length = text.Length();
        const int cut = ByteType(text, length) == mbTrailByte ? 2 : 1;
        text = text.SubString(1, length - cut);
    }
    const int w = text.IsEmpty() ? 0 : canvas->TextWidth(text);
    if (!text.IsEmpty())
        canvas->TextOut(0, 0, text);

    WriteDeviceWord(stream, 0xFFFF);
    WriteDeviceWord(stream, static_cast<uint16_t>(w));
    WriteDeviceWord(stream, CaptionRows);
    const int perByte = twoBits ? 4 : 8;
    const int rowBytes = (w + perByte - 1) / perByte;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int y = 0; y < CaptionRows; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w && x < ScratchWidth; ++x) {
            const TColor pixel = canvas->Pixels[x][y];
            if (static_cast<uint32_t>(pixel) == TransparentKeyColor)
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

} // namespace

void WriteCaptionLine(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    WriteCaption(object, stream, 80, false, ProjectType != 6);
}

void WriteShortCaptionLine(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    WriteCaption(object, stream, 40, true, true);
}
