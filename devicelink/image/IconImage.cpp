// The icon library record and the icon image records of the download image.
#include "DeviceImage.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "ObjectTypes.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int LibraryHeadSize = 28;
// Second long of the library head; it gets the length of the whole library record once the icons
// are in.
constexpr int IconImageRecordLengthOffset = 4;
constexpr int IconCountOffset = 8;
} // namespace

// The record is built in memory and reaches the stream in one append, so a refused compile leaves
// the stream as it was. Lengths and the icon count start as 0 and are patched when known.
uint32_t IconLibObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    if (stream == nullptr)
        return 0;
    ClearIconTables();
    TMemoryStream record;
    WriteDeviceLong(&record, 0);
    WriteDeviceLong(&record, 0);
    WriteDeviceWord(&record, 0);
    WriteDeviceWord(&record, static_cast<uint16_t>(Handle));
    WriteDeviceByte(&record, 0xFF);
    WriteDeviceByte(&record, 2);
    WriteDevicePadding(&record);
    WriteDeviceTag(&record);
    // The head ends here with 4+4+2+2+1+1+8+6 = 28 bytes, so the first long gets 28. Patched any
    // later, it would count icon records too.
    PatchDeviceLong(&record, 0, StreamLength(&record));

    AllProjectObjectBaseClassV0100* root = ProjectItem();
    auto* project =
        root->ItemType == otProject ? static_cast<ProjectObjectBaseClassV0100*>(root) : nullptr;
    int written = 0;
    AllProjectObjectBaseClassV0100* child = FirstItem;
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem) {
        auto* icon = dynamic_cast<IconImageObjectBaseClassV0100*>(child);
        if (icon == nullptr)
            continue;
        // Comes before the Used test, so the test sees the flag as this call leaves it.
        if (project != nullptr)
            project->UpdateIconUsage(icon->Handle);
        if (!icon->Used)
            continue;
        // The tables have 1024 entries; the 1025th used icon is refused here, before the two
        // writes below would run past them.
        if (written == IconTableSize)
            throw ImageBuildError("图标库中使用的图标太多，不能编译：\r\n" + GetObjectTitle());
        IconHandleTable[written] = static_cast<uint16_t>(icon->Handle);
        // Taken before the icon is appended: its record will start after everything already in the
        // stream and in this record. With 100 bytes in the stream, the first icon gets 28 + 100 =
        // 128.
        IconOffsetTable[written] = StreamLength(&record) + StreamLength(stream);
        ++written;
        icon->BuildDeviceData(&record);
    }
    PatchDeviceWord(&record, IconCountOffset, static_cast<uint16_t>(written));
    const uint32_t length = StreamLength(&record);
    PatchDeviceLong(&record, IconImageRecordLengthOffset, length);
    AppendRecord(stream, &record);
    return length;
}

// Writes a 24-byte head, the pixels as device words row by row and, for a picture with alpha, one
// alpha byte per pixel. A 3 by 3 picture with alpha gives 24 + 18 + 9 + 1 = 52 bytes. No picture
// gives the head alone, with size 0 by 0.
uint32_t IconImageObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    if (stream == nullptr)
        return 0;
    // Only pixels the picture has are read.
    const int pictureWidth = Picture != nullptr ? Picture->Width() : 0;
    const int pictureHeight = Picture != nullptr ? Picture->Height() : 0;
    const int w = static_cast<int>(
        std::min<uint32_t>({UsedWidth, ScreenWidth, static_cast<uint32_t>(pictureWidth)}));
    const int h = static_cast<int>(
        std::min<uint32_t>({UsedHeight, ScreenHeight, static_cast<uint32_t>(pictureHeight)}));
    const bool alpha = Picture != nullptr && Picture->HasAlpha;

    TMemoryStream record;
    WriteDeviceLong(&record, 0);
    WriteDeviceWord(&record, static_cast<uint16_t>(Handle));
    WriteDeviceWord(&record, static_cast<uint16_t>(w));
    WriteDeviceWord(&record, static_cast<uint16_t>(h));
    WriteDeviceWord(&record, 0xFFFF);
    WriteDeviceWord(&record, 0xFFFF);
    WriteDeviceByte(&record, 8);
    WriteDeviceByte(&record, alpha ? 0xFE : 0xFF);
    WriteDevicePadding(&record);

    if (alpha) {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
        // A pixel that cannot be read repeats the last one read.
        Gdiplus::ARGB last = 0xFF000000;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Gdiplus::ARGB pixel = 0;
                if (Picture->GdiImage != nullptr &&
                    Gdiplus::GdipBitmapGetPixel(Picture->GdiImage, x, y, &pixel) == Gdiplus::Ok)
                    last = pixel;
                pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                    last;
            }
        for (uint32_t pixel : pixels)
            WriteDeviceWord(&record, ArgbToDevice16(pixel));
        for (uint32_t pixel : pixels)
            WriteDeviceByte(&record, static_cast<uint8_t>(pixel >> 24));
        // An odd pixel count leaves an odd number of alpha bytes; one more keeps the record length
        // even.
        if (pixels.size() % 2 != 0)
            WriteDeviceByte(&record, 0xFF);
    } else if (Picture != nullptr) {
        TCanvas* canvas = Picture->Canvas();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                WriteDeviceWord(
                    &record, ColorToDevice16(static_cast<uint32_t>(TColor(canvas->Pixels[x][y]))));
    }
    const uint32_t length = StreamLength(&record);
    PatchDeviceLong(&record, 0, length);
    AppendRecord(stream, &record);
    return length;
}
