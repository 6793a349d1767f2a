// The page record of the download image.
#include "CaptionLine.h"
#include "DeviceImage.h"
#include "FormObjectBaseClassV0100.h"
#include "Graphics.h"
#include "KQBitmap.h"
#include "ObjectRecordWriters.h"
#include "ObjectTypes.h"
#include "PixelFormats.h"
#include "ProjectGlobals.h"
#include "RecordFrame.h"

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

// Paints the object onto the composition and brings the composition's canvas, which
// the grey bitmaps read, up to date.
void PaintMonochrome(AllProjectObjectBaseClassV0100* object, KQBitmap* composition) {
    object->PaintToComposition();
    if (composition != nullptr)
        composition->CopyFromGdiPlusImage();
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

    for (AllProjectObjectBaseClassV0100* object : order) {
        if (ProjectType != 4) {
            WriteObjectRecord(object, &record);
        } else if (object->ItemType == otLabel) {
            PaintMonochrome(object, composition);
            WriteObjectRecord(object, &record);
        } else {
            // Written and painted as released; the flag is back however this ends.
            RestoreOnExit<uint8_t> pressed(object->PressedState);
            object->PressedState = 0;
            WriteObjectRecord(object, &record);
            PaintMonochrome(object, composition);
        }
    }
    const uint32_t length = StreamLength(&record);
    PatchDeviceLong(&record, PageImageRecordLengthOffset, length);
    PatchDeviceByte(&record, ObjectCountOffset, static_cast<uint8_t>(order.size()));
    AppendRecord(stream, &record);
    return length;
}
