/*
 * Implements the device container: its own three properties, copying, and its form in files.
 * Titles are turned into ids; the device answers its own ids and passes the others to the shared
 * and visible parts. The system-page flag lives in both KeyValue and ShowSystemPageFlags, and
 * setting, copying and writing bring the two into step. Reading and writing rest on the container
 * record, which stores only bit 0 of that flag.
 */
#include "DeviceObjectBaseClassV0100.h"

#include "ContainerProperties.h"
#include "FileHead.h"
#include "Graphics.h"
#include "ObjectFiles.h"
#include "SysUtils.h"

#include <string>

// The order here is the order of the property list, and the closing 0 ends the loop in
// JoinPropertyTitles.
const uint16_t DevicePropertyIds[] = {ptName,           ptContent,    ptPageSwitch,
                                      ptFont,           ptTitleColor, ptDeviceAddress,
                                      ptShowSystemPage, ptDeviceId,   0};

namespace {

// Stands for address 0 in both directions, so display, choices and SetPropertiy must use the same
// text.
const char* const SystemAddressText = "System Address";

// Both ends are included and each number is followed by a break: 1 to 3 gives "1\r\n2\r\n3\r\n".
AnsiString NumberChoices(int first, int last) {
    std::string list;
    for (int i = first; i <= last; ++i)
        list += std::to_string(i) + "\r\n";
    return AnsiString(std::move(list));
}

// The id of one of the device's own titles; 0 for any other title (which the shared
// parts then look up and report).
uint16_t OwnPropertyId(const AnsiString& title) {
    for (uint16_t id : {ptDeviceAddress, ptShowSystemPage, ptDeviceId})
        if (title == AllProjectObjectBaseClassV0100::GetPropertiyTypeString(id))
            return id;
    return 0;
}

} // namespace

DeviceObjectBaseClassV0100::DeviceObjectBaseClassV0100() {
    SetIdentity(otDevice, "设备对象类V1.0", ckDeviceContain, ilDevice, "设备", true);
    KeyValue = 0xFFFF;
}

// Accepts only another device; otherwise it returns false and changes nothing. Handle, tree links
// and children are not copied.
bool DeviceObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otDevice)
        return false;
    PageSwitch = source->PageSwitch;
    Content = source->Content;
    ItemName = source->ItemName;
    TitleColor = source->TitleColor;
    if (Font != nullptr && source->Font != nullptr)
        Font->Assign(*source->Font);
    FileHandle = source->FileHandle;
    DeviceAddress = source->DeviceAddress;
    KeyValue = source->KeyValue;
    // The source's KeyValue fills both fields, because WriteToBinaryFile overwrites KeyValue with
    // the flag word and would otherwise lose the copied value.
    ShowSystemPageFlags = source->KeyValue;
    ObjectId = source->ObjectId;
    return true;
}

void DeviceObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    FilterIconBaseColor = 0;
    PropertyForm = DeviceForm;
    // The page drawing tests KeyValue and the property shows the flag word: one value.
    ShowSystemPageFlags = KeyValue;
}

AnsiString DeviceObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(DevicePropertyIds);
}

bool DeviceObjectBaseClassV0100::ShowDeviceProperty(uint16_t id, AnsiString& text) {
    switch (id) {
    case ptDeviceAddress:
        text = DeviceAddress == 0 ? AnsiString(SystemAddressText) : IntToStr(DeviceAddress);
        return true;
    case ptShowSystemPage:
        text = (ShowSystemPageFlags & 1) != 0 ? "是" : "否";
        return true;
    case ptDeviceId:
        text = IntToStr(ObjectId);
        return true;
    default:
        return ShowCommonOrVisible(id, text);
    }
}

AnsiString DeviceObjectBaseClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) { return ShowDeviceProperty(id, text); },
        "\r\nDeviceObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

bool DeviceObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    const uint16_t id = OwnPropertyId(asItem);
    // A locked device skips its own titles and falls through to SetContainerProperty, which
    // refuses with the lock message.
    if (!Locked) {
        switch (id) {
        case ptDeviceAddress:
            DeviceAddress =
                asValue == SystemAddressText ? 0 : static_cast<uint16_t>(StrToInt(asValue));
            return true;
        case ptShowSystemPage:
            // Any text other than 是 clears bit 0 and keeps the other bits: 0xFFFF becomes 0xFFFE.
            if (asValue == "是")
                ShowSystemPageFlags |= 1;
            else
                ShowSystemPageFlags &= static_cast<uint16_t>(~1u);
            KeyValue = ShowSystemPageFlags;
            return true;
        case ptDeviceId:
            ObjectId = static_cast<uint16_t>(StrToInt(asValue));
            return true;
        default:
            break;
        }
    }
    return SetContainerProperty(this, asItem, asValue, LockRefusal::LockMessage);
}

PropertiyEditDataStruct DeviceObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    const uint16_t id = OwnPropertyId(asItem);
    AnsiString choices;
    switch (id) {
    case ptDeviceAddress:
        choices = AnsiString(SystemAddressText) + "\r\n" + NumberChoices(1, 254);
        break;
    case ptShowSystemPage:
        choices = "是\r\n否";
        break;
    case ptDeviceId:
        choices = NumberChoices(0, 253);
        break;
    default:
        // Titles that are not the device's own are left to the base class.
        return AllProjectObjectBaseClassV0100::EditTypeSelect(asItem);
    }
    // Fills the record shared through the root and returns a copy, which later queries do not
    // change.
    PropertiyEditDataStruct& record = ProjectEditData();
    record.Title = asItem;
    record.PropertyId = id;
    record.EditKind = ekChoice;
    record.Choices = choices;
    ShowDeviceProperty(id, record.ValueText);
    return record;
}

// Passes the refresh to the active item. The test against this object prevents endless recursion;
// without an active item the result is false.
bool DeviceObjectBaseClassV0100::RefreshView() {
    if (ActiveItem != nullptr && ActiveItem != this)
        return ActiveItem->RefreshView();
    return false;
}

bool DeviceObjectBaseClassV0100::ReadForBinaryStream(TStream* stream, uint16_t) {
    if (ReadContainerRecord(stream) == 0)
        return false;
    // The record fills only KeyValue, with 0 or 1, so the flag word shown as the property is set
    // from it.
    ShowSystemPageFlags = KeyValue;
    return true;
}

uint32_t DeviceObjectBaseClassV0100::WriteToBinaryFile(TStream* stream) {
    // Must come before the write, because the record takes the flag from KeyValue.
    KeyValue = ShowSystemPageFlags;
    return WriteContainerRecord(stream);
}

bool DeviceObjectBaseClassV0100::ReadForImportStream(TStream* stream, uint16_t) {
    return ReadContainerRecord(stream) != 0;
}

uint32_t DeviceObjectBaseClassV0100::WriteBinaryFileHead(TStream* stream) {
    // The leading :: picks the free function; without it the name would mean this method.
    return ::WriteBinaryFileHead(stream, ObjectFileTypeText(DeviceFileTypeText, ModelNumber));
}

uint32_t DeviceObjectBaseClassV0100::ReadForBinaryFile(TStream* stream) {
    return TestObjectFile(stream, DeviceFileTypeText, nullptr);
}
