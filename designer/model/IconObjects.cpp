#include "IconObjects.h"

#include "KQBitmap.h"

#include <algorithm>

IconLibObjectBaseClassV0100::IconLibObjectBaseClassV0100() {
    SetIdentity(otIconLib, "系统图标库对象类V1.0", ckDeviceContain, ilDevice, "图标库", true);
}

void IconLibObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = IConSltForm;
}

IconImageObjectBaseClassV0100::IconImageObjectBaseClassV0100() {
    SetIdentity(otIconImage, "系统图标图像对象类V1.0", ckSecondarySingle, ilPanelObject, "图标",
                false);
}

void IconImageObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = IconSetForm;
}

IconImageObjectBaseClassV0100::~IconImageObjectBaseClassV0100() {
    delete Picture;
}

bool IconImageObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otIconImage)
        return false;
    auto* icon = static_cast<IconImageObjectBaseClassV0100*>(source);
    delete Picture;
    Picture = nullptr;
    CopyCommonProperties(source);
    BaseColor = icon->BaseColor;
    Used = 0;
    UsedWidth = 0;
    UsedHeight = 0;
    if (icon->Picture != nullptr) {
        Picture = new KQBitmap(Width, Height, Gdiplus::PixelFormat32bppARGB);
        Picture->Assign(icon->Picture);
        Width = static_cast<int16_t>(Picture->Width());
        Height = static_cast<int16_t>(Picture->Height());
    }
    return true;
}

void IconImageObjectBaseClassV0100::MarkUsed(uint32_t width, uint32_t height) {
    if (Picture == nullptr)
        return;
    Used = 1;
    if (width > UsedWidth)
        UsedWidth = std::min(width, static_cast<uint32_t>(Picture->Width()));
    if (height > UsedHeight)
        UsedHeight = std::min(height, static_cast<uint32_t>(Picture->Height()));
}
