/*
 * Implements the icon library, a container of icon images, and the images themselves, each owning
 * its picture. To export the icons that pages use, the library gathers handles from their panel
 * objects, matches them against its own children and lets each matching icon append its record to
 * a buffer in memory. That buffer reaches the target stream only when it is complete.
 */
#include "IconObjects.h"

#include "Classes.h"
#include "ContainerProperties.h"
#include "FileHead.h"
#include "KQBitmap.h"
#include "ObjectFiles.h"
#include "ObjectRecords.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Object = AllProjectObjectBaseClassV0100;

// Handle 0 stands for no icon. The order of first appearance is kept: 5, 0, 5, 7 gives 5, 7.
void AddOnce(std::vector<uint32_t>& handles, uint32_t handle) {
    if (handle != 0 && std::find(handles.begin(), handles.end(), handle) == handles.end())
        handles.push_back(handle);
}

// The icon handles a page's panel objects show, in list order: an object's non-zero
// IconRefs when it has any, else its icon and pressed icon.
void CollectPageIcons(Object* page, std::vector<uint32_t>& handles) {
    Object* child = page->FirstItem;
    for (int i = 0; i < page->ItemCount && child != nullptr; ++i, child = child->NextItem) {
        if (Object::GetPanelObjectKind(child) == 0)
            continue;
        // A single non-zero reference is enough for the icon and pressed icon to be ignored.
        bool hasRefs = false;
        for (uint16_t ref : child->IconRefs) {
            if (ref != 0) {
                hasRefs = true;
                AddOnce(handles, ref);
            }
        }
        if (!hasRefs) {
            AddOnce(handles, child->IconHandle);
            AddOnce(handles, child->PressedIconHandle);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Icon library

IconLibObjectBaseClassV0100::IconLibObjectBaseClassV0100() {
    SetIdentity(otIconLib, "系统图标库对象类V1.0", ckDeviceContain, ilDevice, "图标库", true);
}

// Only the name is taken over; the icons of both libraries stay where they are.
bool IconLibObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otIconLib)
        return false;
    ItemName = source->ItemName;
    return true;
}

void IconLibObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    FilterIconBaseColor = 0;
    PropertyForm = IConSltForm;
}

bool IconLibObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetContainerProperty(this, asItem, asValue, LockRefusal::UnknownProperty);
}

bool IconLibObjectBaseClassV0100::RefreshView() {
    return true;
}

// The file version is not used, so both readers take the same path; a result of 0 from the record
// reader means failure.
bool IconLibObjectBaseClassV0100::ReadForImportStream(TStream* stream, uint16_t) {
    return ReadContainerRecord(stream) != 0;
}

bool IconLibObjectBaseClassV0100::ReadForBinaryStream(TStream* stream, uint16_t) {
    return ReadContainerRecord(stream) != 0;
}

uint32_t IconLibObjectBaseClassV0100::WriteToBinaryFile(TStream* stream) {
    return WriteContainerRecord(stream);
}

uint32_t IconLibObjectBaseClassV0100::WriteBinaryFileHead(TStream* stream) {
    // The leading :: selects the free function, whose name this member hides.
    return ::WriteBinaryFileHead(stream, ObjectFileTypeText(IconLibFileTypeText, ModelNumber));
}

uint32_t IconLibObjectBaseClassV0100::ReadForBinaryFile(TStream* stream) {
    return TestObjectFile(stream, IconLibFileTypeText, nullptr);
}

uint32_t IconLibObjectBaseClassV0100::WriteUsedIcons(TStream* stream,
                                                     AllProjectObjectBaseClassV0100* owner) {
    if (stream == nullptr || owner == nullptr)
        return 0;
    std::vector<uint32_t> handles;
    // Any owner other than a page is searched for pages among its direct children only; pages
    // nested deeper are not visited.
    if (owner->ItemType == otForm) {
        CollectPageIcons(owner, handles);
    } else {
        Object* child = owner->FirstItem;
        for (int i = 0; i < owner->ItemCount && child != nullptr; ++i, child = child->NextItem)
            if (child->ItemType == otForm)
                CollectPageIcons(child, handles);
    }
    if (handles.empty())
        return 0;
    // The records are gathered in memory first, so an icon that fails to write leaves the target
    // stream untouched.
    std::unique_ptr<TMemoryStream> record(BuildContainerRecord());
    if (!record)
        return 0;
    // The icons must follow the library's own record, wherever the stream position was left.
    record->Seek(0, soEnd);
    Object* icon = FirstItem;
    // The library's order decides, not that of the handles: handles 7, 5 against icons 5, 6, 7
    // write 5 and then 7. A handle without an icon in the library is passed over.
    for (int i = 0; i < ItemCount && icon != nullptr; ++i, icon = icon->NextItem)
        if (std::find(handles.begin(), handles.end(), icon->Handle) != handles.end() &&
            icon->WriteToBinaryFile(record.get()) == 0)
            return 0;
    if (!records::WriteExact(stream, record->Memory(), record->Size()))
        return 0;
    return static_cast<uint32_t>(record->Size());
}

// ---------------------------------------------------------------------------------------
// Icon image

IconImageObjectBaseClassV0100::IconImageObjectBaseClassV0100() {
    SetIdentity(otIconImage, "系统图标图像对象类V1.0", ckSecondarySingle, ilPanelObject, "图标",
                false);
    Content = "";
}

IconImageObjectBaseClassV0100::~IconImageObjectBaseClassV0100() {
    delete Picture;
}

bool IconImageObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otIconImage)
        return false;
    auto* icon = static_cast<IconImageObjectBaseClassV0100*>(source);
    delete Picture;
    // Needed for a source without a picture, where the member would otherwise keep pointing at the
    // freed one.
    Picture = nullptr;
    CopyCommonProperties(source);
    BaseColor = icon->BaseColor;
    Used = 0;
    UsedWidth = 0;
    UsedHeight = 0;
    if (icon->Picture != nullptr) {
        Picture = new KQBitmap(Width, Height, Gdiplus::PixelFormat32bppARGB);
        Picture->Assign(icon->Picture);
        // The size is read back after Assign, so that it agrees with the picture actually held.
        Width = static_cast<int16_t>(Picture->Width());
        Height = static_cast<int16_t>(Picture->Height());
    }
    return true;
}

void IconImageObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    // Comes after the common defaults so that the picture's size has the last word.
    Width = Picture != nullptr ? static_cast<int16_t>(Picture->Width()) : 0;
    Height = Picture != nullptr ? static_cast<int16_t>(Picture->Height()) : 0;
    FilterIconBaseColor = 0;
    PropertyForm = IconSetForm;
}

bool IconImageObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetContainerProperty(this, asItem, asValue, LockRefusal::UnknownProperty);
}

bool IconImageObjectBaseClassV0100::RefreshView() {
    return true;
}

// Width and height grow independently. For a 100 x 80 picture, a use of 40 x 90 records 40 x 80; a
// later 30 x 50 changes nothing, and 200 x 10 then gives 100 x 80. Without a picture the icon is
// not marked.
void IconImageObjectBaseClassV0100::MarkUsed(uint32_t width, uint32_t height) {
    if (Picture == nullptr)
        return;
    Used = 1;
    if (width > UsedWidth)
        UsedWidth = std::min(width, static_cast<uint32_t>(Picture->Width()));
    if (height > UsedHeight)
        UsedHeight = std::min(height, static_cast<uint32_t>(Picture->Height()));
}

void IconImageObjectBaseClassV0100::DetectBaseColor() {
    // The picture's pixels are colours and the draw colours of the indices 0 to 3 are
    // the indices themselves, so no pixel matches one: the base colour is index 0.
    if (Picture != nullptr)
        BaseColor = 0;
}
