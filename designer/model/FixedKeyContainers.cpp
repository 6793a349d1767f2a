/*
 * Implements two containers of keys, the system device and the fixed device, on shared helpers for
 * copying and refreshing. Property changes go through SetContainerProperty, and both read methods
 * and the write method use the one container record. The classes differ in identity, property form
 * and the refusal mode they pass for a locked object, and the fixed device also overrides
 * BuildDeviceData.
 */
#include "FixedKeyContainers.h"

#include "ContainerProperties.h"

// The closing 0 ends the list. Both classes build their property titles from this array, so a
// change here shows in both.
const uint16_t KeyContainerPropertyIds[] = {ptName, ptContent, ptPageSwitch, 0};

namespace {

using Object = AllProjectObjectBaseClassV0100;

// Copies four fields and no children. A null source or one of another item type is refused before
// anything is changed, so a system device cannot be copied into a fixed device.
bool CopyKeyContainer(Object* object, Object* source) {
    if (source == nullptr || source->ItemType != object->ItemType)
        return false;
    object->PageSwitch = source->PageSwitch;
    object->Content = source->Content;
    object->ItemName = source->ItemName;
    object->FileHandle = source->FileHandle;
    return true;
}

bool RefreshActiveChild(Object* object) {
    // An ActiveItem that is the container itself must be left out: its RefreshView would come
    // straight back here and never end.
    if (object->ActiveItem != nullptr && object->ActiveItem != object)
        return object->ActiveItem->RefreshView();
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// System device

SysDeviceObjectBaseClassV0100::SysDeviceObjectBaseClassV0100() {
    SetIdentity(otSysDevice, "系统设备对象类V1.0", ckDeviceContain, ilDevice, "固定按键", true);
}

bool SysDeviceObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    return CopyKeyContainer(this, source);
}

void SysDeviceObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    // Assigned after the common defaults, so this form is the one that stays.
    PropertyForm = SysButtonSetForm;
}

AnsiString SysDeviceObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(KeyContainerPropertyIds);
}

bool SysDeviceObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    // The refusal mode is the difference from the fixed device, which passes LockMessage.
    return SetContainerProperty(this, asItem, asValue, LockRefusal::UnknownProperty);
}

bool SysDeviceObjectBaseClassV0100::RefreshView() {
    return RefreshActiveChild(this);
}

// The file version is ignored, so import and binary reading take the same record layout. A result
// of 0 from ReadContainerRecord is reported as false.
bool SysDeviceObjectBaseClassV0100::ReadForImportStream(TStream* stream, uint16_t) {
    return ReadContainerRecord(stream) != 0;
}

bool SysDeviceObjectBaseClassV0100::ReadForBinaryStream(TStream* stream, uint16_t) {
    return ReadContainerRecord(stream) != 0;
}

uint32_t SysDeviceObjectBaseClassV0100::WriteToBinaryFile(TStream* stream) {
    return WriteContainerRecord(stream);
}

// ---------------------------------------------------------------------------------------
// Fixed device

FixedDeviceObjectBaseClassV0100::FixedDeviceObjectBaseClassV0100() {
    SetIdentity(otFixedDevice, "固定设备对象类V1.0", ckDeviceContain, ilDevice, "系统固定按键",
                true);
}

bool FixedDeviceObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    return CopyKeyContainer(this, source);
}

void FixedDeviceObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = KeyForm;
}

AnsiString FixedDeviceObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(KeyContainerPropertyIds);
}

bool FixedDeviceObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetContainerProperty(this, asItem, asValue, LockRefusal::LockMessage);
}

bool FixedDeviceObjectBaseClassV0100::RefreshView() {
    return RefreshActiveChild(this);
}

bool FixedDeviceObjectBaseClassV0100::ReadForImportStream(TStream* stream, uint16_t) {
    return ReadContainerRecord(stream) != 0;
}

bool FixedDeviceObjectBaseClassV0100::ReadForBinaryStream(TStream* stream, uint16_t) {
    return ReadContainerRecord(stream) != 0;
}

// Returns the count from WriteContainerRecord unchanged.
uint32_t FixedDeviceObjectBaseClassV0100::WriteToBinaryFile(TStream* stream) {
    return WriteContainerRecord(stream);
}

// Adds nothing to the download image: the stream is not touched and the reported length is 0.
uint32_t FixedDeviceObjectBaseClassV0100::BuildDeviceData(TStream*) {
    return 0;
}
