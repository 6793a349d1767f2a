// The page record of the download image.
#include "CaptionLine.h"
#include "DeviceImage.h"
#include "FormObjectBaseClassV0100.h"
#include "Graphics.h"
#include "KQBitmap.h"
#include "ObjectLayout.h"
#include "ObjectRecordWriters.h"
#include "ObjectTypes.h"
#include "PixelFormats.h"
#include "ProjectGlobals.h"
#include "RecordFrame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr int PageHeadSize = 22;
constexpr int PageImageRecordLengthOffset = 4;
constexpr int ObjectCountOffset = 12;

bool IsOperable(uint16_t type) {
    switch (type) {
    case otKeystoke:
    case otTime:
    case otTiming:
    case otLock:
    case otData:
    case otVolumeBar:
    case otSystemItem:
        return true;
    default:
        return false;
    }
}

// The objects of the page in the order their records are written.
std::vector<AllProjectObjectBaseClassV0100*> RecordOrder(AllProjectObjectBaseClassV0100* page) {
    std::vector<AllProjectObjectBaseClassV0100*> children;
    AllProjectObjectBaseClassV0100* child = page->FirstItem;
    for (int i = 0; i < page->ItemCount && child != nullptr; ++i, child = child->NextItem)
        children.push_back(child);
    std::vector<AllProjectObjectBaseClassV0100*> order;
    if (ProjectType == 6 || ProjectType == 4) {
        const uint8_t layers[3] = {2, 0, 1};
        for (bool operable : {false, true})
            for (uint8_t layer : layers)
                for (AllProjectObjectBaseClassV0100* object : children) {
                    const bool wanted =
                        operable ? IsOperable(object->ItemType) : object->ItemType == otLabel;
                    if (wanted && object->DisplayLayer == layer)
                        order.push_back(object);
                }
    } else {
        for (AllProjectObjectBaseClassV0100* object : children)
            if (object->ItemType != otFixedDevice)
                order.push_back(object);
    }
    return order;
}

// Whether the GDI+ side of the composition holds a pixel neither opaque nor clear
// within the area.
bool HasPartialAlpha(KQBitmap* composition, const TRect& area) {
    if (composition->GdiImage == nullptr)
        return false;
    UINT w = 0, h = 0;
    if (Gdiplus::GdipGetImageWidth(composition->GdiImage, &w) != Gdiplus::Ok ||
        Gdiplus::GdipGetImageHeight(composition->GdiImage, &h) != Gdiplus::Ok)
        return true;
    const int left = std::max(area.Left, 0), top = std::max(area.Top, 0);
    const int right = static_cast<int>(std::min<int64_t>(area.Right, w));
    const int bottom = static_cast<int>(std::min<int64_t>(area.Bottom, h));
    if (left >= right || top >= bottom)
        return false;
    // Whole rows are lent in place.
    const Gdiplus::GpRect rows{0, top, static_cast<int>(w), bottom - top};
    Gdiplus::BitmapData data{};
    if (Gdiplus::GdipBitmapLockBits(composition->GdiImage, &rows, Gdiplus::ImageLockModeRead,
                                    Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return true;
    bool partial = false;
    for (int y = 0; y < bottom - top && !partial; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
        for (int x = left; x < right; ++x) {
            const uint32_t alpha = line[x] >> 24;
            if (alpha != 0 && alpha != 0xFF) {
                partial = true;
                break;
            }
        }
    }
    Gdiplus::GdipBitmapUnlockBits(composition->GdiImage, &data);
    return partial;
}

// What KQBitmap::CopyFromGdiPlusImage does, within the area only: the canvas follows
// the GDI+ picture there and is left as it is elsewhere.
void CopyAreaToCanvas(KQBitmap* composition, const TRect& area) {
    UINT w = 0, h = 0;
    if (composition->GdiImage == nullptr ||
        Gdiplus::GdipGetImageWidth(composition->GdiImage, &w) != Gdiplus::Ok ||
        Gdiplus::GdipGetImageHeight(composition->GdiImage, &h) != Gdiplus::Ok ||
        composition->Width() != static_cast<int>(w) ||
        composition->Height() != static_cast<int>(h)) {
        composition->CopyFromGdiPlusImage();
        return;
    }
    const int left = std::max(area.Left, 0), top = std::max(area.Top, 0);
    const int right = static_cast<int>(std::min<int64_t>(area.Right, w));
    const int bottom = static_cast<int>(std::min<int64_t>(area.Bottom, h));
    if (left >= right || top >= bottom)
        return;
    Gdiplus::GpGraphics* g = nullptr;
    Gdiplus::GpImageAttributes* keyed = nullptr;
    Gdiplus::Status s =
        Gdiplus::GdipCreateFromHDC2(composition->Canvas()->Handle(), composition->Palette(), &g);
    if (s == Gdiplus::Ok)
        s = Gdiplus::GdipSetSmoothingMode(g, Gdiplus::SmoothingModeNone);
    if (s == Gdiplus::Ok)
        s = Gdiplus::GdipSetInterpolationMode(g, Gdiplus::InterpolationModeNearestNeighbor);
    if (s == Gdiplus::Ok && composition->Transparent()) {
        s = Gdiplus::GdipCreateImageAttributes(&keyed);
        if (s == Gdiplus::Ok)
            s = Gdiplus::GdipSetImageAttributesColorKeys(keyed, Gdiplus::ColorAdjustTypeDefault, 1,
                                                         KQBitmap::KeyColor, KQBitmap::KeyColor);
    }
    if (s == Gdiplus::Ok)
        s = Gdiplus::GdipDrawImageRectRectI(g, composition->GdiImage, left, top, right - left,
                                            bottom - top, left, top, right - left, bottom - top,
                                            Gdiplus::UnitPixel, keyed, nullptr, nullptr);
    if (keyed != nullptr)
        Gdiplus::GdipDisposeImageAttributes(keyed);
    if (g != nullptr)
        Gdiplus::GdipDeleteGraphics(g);
    // A failure here is one the whole copy meets too: it reports it.
    if (s != Gdiplus::Ok)
        composition->CopyFromGdiPlusImage();
}

// Paints the object onto the composition and brings the composition's canvas, which
// the grey bitmaps read, up to date. The picture is made from the canvas after the
// page's fill, so the canvas only has to follow where the object was painted:
// elsewhere the picture is unchanged and copying an opaque or clear pixel again
// changes nothing. A partly transparent pixel mixes in again at every copy, so once
// one is painted every copy is whole.
void PaintMonochrome(AllProjectObjectBaseClassV0100* object, KQBitmap* composition, bool& partial) {
    object->PaintToComposition();
    if (composition == nullptr)
        return;
    KQBitmap* work = object->WorkBitmap;
    const TRect painted =
        work != nullptr ? TRect(object->DrawLeft, object->DrawTop, object->DrawLeft + work->Width(),
                                object->DrawTop + work->Height())
                        : TRect(0, 0, 0, 0);
    if (!partial && HasPartialAlpha(composition, painted))
        partial = true;
    if (partial)
        composition->CopyFromGdiPlusImage();
    else
        CopyAreaToCanvas(composition, painted);
}

} // namespace

uint32_t FormObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    if (stream == nullptr)
        return 0;
    const bool ofProject = ParentItem == nullptr || ParentItem->ItemType == otProject;
    const std::vector<AllProjectObjectBaseClassV0100*> order = RecordOrder(this);
    CheckByteCount(order.size(), "页面上的对象", this);

    TMemoryStream record;
    WriteDeviceLong(&record, 0);
    WriteDeviceLong(&record, 0);
    if (ProjectType == 6) {
        WriteDeviceWord(&record, ColorToDevice16(GetDrawColor(BackColor)));
    } else {
        WriteDeviceByte(&record, static_cast<uint8_t>(ImageTag >> 8));
        if (ProjectType == 4)
            WriteDeviceByte(&record, GreyLevel(GetDrawColor(BackColor)));
        else
            WriteDeviceByte(&record, static_cast<uint8_t>(BackColor));
    }
    WriteDeviceWord(&record, static_cast<uint16_t>(Handle));
    WriteDeviceByte(&record, 0);
    WriteDeviceByte(&record, ofProject ? 4 : 0);
    WriteDeviceByte(&record, static_cast<uint8_t>(ObjectId));
    WriteDeviceBytes(&record, 0xFF, 7);

    // A page of a device carries its title.
    SubRecordBlock block;
    if (!ofProject) {
        TMemoryStream* title = block.BeginSubRecord(srReleased);
        WriteCaptionLine(this, title);
        block.EndSubRecord();
    }
    block.Close(this);
    AppendRecord(&record, block.Stream());
    PatchDeviceLong(&record, 0, StreamLength(&record));

    AllProjectObjectBaseClassV0100* project = ProjectItem();
    KQBitmap* composition = project->CompositionBitmap;
    if (composition != nullptr) {
        composition->SetWidth(ProjectType == 4 ? 160 : 320);
        composition->SetHeight(240);
        if (ProjectType == 4) {
            TCanvas* canvas = composition->Canvas();
            canvas->Brush()->SetStyle(bsSolid);
            canvas->Brush()->SetColor(static_cast<TColor>(GetDrawColor(BackColor)));
            canvas->FillRect(TRect(0, 0, Width, Height));
            // Objects are painted through the GDI+ image; the canvas follows each paint.
            composition->CopyToGdiPlusImage();
        }
    }

    bool partial = false;
    // Each released object is drawn for its record and again for the composition.
    std::optional<RenderingReuse> reuse;
    if (ProjectType == 4)
        reuse.emplace();
    for (AllProjectObjectBaseClassV0100* object : order) {
        if (ProjectType != 4) {
            WriteObjectRecord(object, &record);
        } else if (object->ItemType == otLabel) {
            PaintMonochrome(object, composition, partial);
            WriteObjectRecord(object, &record);
        } else {
            // Written and painted as released; the flag is back however this ends.
            RestoreOnExit<uint8_t> pressed(object->PressedState);
            object->PressedState = 0;
            WriteObjectRecord(object, &record);
            PaintMonochrome(object, composition, partial);
        }
    }
    const uint32_t length = StreamLength(&record);
    PatchDeviceLong(&record, PageImageRecordLengthOffset, length);
    PatchDeviceByte(&record, ObjectCountOffset, static_cast<uint8_t>(order.size()));
    AppendRecord(stream, &record);
    return length;
}
