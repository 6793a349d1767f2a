/*
 * Implements a container of macro definitions and the definitions themselves. The container is
 * stored as a container record and a definition as a leaf record; for both, the import and binary
 * readers do the same work and turn a byte count of 0 into false. Definitions are found through
 * the links of other objects: WriteUsedMacros gathers the linked handles from an owner, matches
 * them against its own children and appends the records of those that exist.
 */
#include "MacroObjects.h"

#include "Classes.h"
#include "ContainerProperties.h"
#include "FileHead.h"
#include "ObjectFiles.h"
#include "ObjectRecords.h"

#include <algorithm>
#include <vector>

namespace {

// Shared by both classes, which offer only the name for editing; the 0 closes the list.
const uint16_t MacroPropertyIds[] = {ptName, 0};

} // namespace

MacroDeviceObjectBaseClassV0100::MacroDeviceObjectBaseClassV0100() {
    SetIdentity(otMacroDevice, "系统设备宏对象类V1.0", ckDeviceContain, ilDevice, "设备宏", true);
}

bool MacroDeviceObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otMacroDevice)
        return false;
    // Handle and children stay those of this object.
    ItemName = source->ItemName;
    return true;
}

void MacroDeviceObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    FilterIconBaseColor = 0;
    PropertyForm = MacroEditForm;
}

AnsiString MacroDeviceObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(MacroPropertyIds);
}

bool MacroDeviceObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetContainerProperty(this, asItem, asValue, LockRefusal::UnknownProperty);
}

bool MacroDeviceObjectBaseClassV0100::RefreshView() {
    return true;
}

bool MacroDeviceObjectBaseClassV0100::ReadForImportStream(TStream* stream, uint16_t) {
    return ReadContainerRecord(stream) != 0;
}

bool MacroDeviceObjectBaseClassV0100::ReadForBinaryStream(TStream* stream, uint16_t) {
    return ReadContainerRecord(stream) != 0;
}

uint32_t MacroDeviceObjectBaseClassV0100::WriteToBinaryFile(TStream* stream) {
    return WriteContainerRecord(stream);
}

uint32_t MacroDeviceObjectBaseClassV0100::WriteBinaryFileHead(TStream* stream) {
    // The leading :: is needed: without it the name would find this member, which takes one
    // argument, and not the free function.
    return ::WriteBinaryFileHead(stream, ObjectFileTypeText(MacroDeviceFileTypeText, ModelNumber));
}

uint32_t MacroDeviceObjectBaseClassV0100::ReadForBinaryFile(TStream* stream) {
    return TestObjectFile(stream, MacroDeviceFileTypeText, nullptr);
}

// Walks the children and not the links, which gives child order and drops repeats. With links 7,
// 3, 7, 9 and children 3 and 7, the records written are 3 and 7.
uint32_t MacroDeviceObjectBaseClassV0100::WriteUsedMacros(TStream* stream,
                                                          AllProjectObjectBaseClassV0100* owner) {
    if (stream == nullptr || owner == nullptr)
        return 0;
    std::vector<uint32_t> linked;
    owner->CollectLinkedMacros(linked);
    // Only macros that exist: links to deleted ones must not take their places.
    std::vector<uint32_t> handles;
    AllProjectObjectBaseClassV0100* child = FirstItem;
    // Stops at whichever comes first, the item count or the end of the chain.
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem)
        if (std::find(linked.begin(), linked.end(), child->Handle) != linked.end())
            handles.push_back(child->Handle);
    if (handles.empty())
        return 0;
    // Buffered so that the byte count is known and the destination gets a single write. The
    // variable shares its name with the namespace, which works because only namespaces and types
    // are considered before the :: of records::WriteExact.
    TMemoryStream records;
    WriteListedChildren(handles, &records);
    if (records.Size() == 0 || !records::WriteExact(stream, records.Memory(), records.Size()))
        return 0;
    return static_cast<uint32_t>(records.Size());
}

MacroButtonObjectBaseClassV0100::MacroButtonObjectBaseClassV0100() {
    SetIdentity(otMacroButton, "宏按钮对象类V1.0", ckSecondarySingle, ilPanelObject, "宏定义",
                false);
    Content = "";
    // ReadLeafRecord fills only code entries and a key list that the object already has, so they
    // must be set up before any record is read.
    CreateKeyCodes();
}

// The key settings of the code text include the key value and the semaphore; a copy
// without them (an undo snapshot, the library editor's working copy) would lose them.
bool MacroButtonObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otMacroButton)
        return false;
    CopyCommonProperties(source);
    KeyValue = source->KeyValue;
    Semaphore = source->Semaphore;
    return true;
}

void MacroButtonObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = MacroButtonForm;
}

AnsiString MacroButtonObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(MacroPropertyIds);
}

bool MacroButtonObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    // A macro definition has no lock test.
    if (SetCommonOrVisible(static_cast<uint16_t>(GetPropertiyType(asItem)), asValue))
        return true;
    ReportUnknownProperty(asItem, "\r\nMacroButtonObjectBaseClassV0100::SetPropertiy");
    return false;
}

bool MacroButtonObjectBaseClassV0100::RefreshView() {
    return true;
}

bool MacroButtonObjectBaseClassV0100::ReadForBinaryStream(TStream* stream, uint16_t) {
    return ReadLeafRecord(stream) != 0;
}

uint32_t MacroButtonObjectBaseClassV0100::WriteToBinaryFile(TStream* stream) {
    return WriteLeafRecord(stream);
}

bool MacroButtonObjectBaseClassV0100::ReadForImportStream(TStream* stream, uint16_t) {
    return ReadLeafRecord(stream) != 0;
}
