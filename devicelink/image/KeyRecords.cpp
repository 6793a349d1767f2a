// Records of the hardware keys and system keys of the fixed-key container.
#include "AllProjectObjectBaseClassV0100.h"
#include "BatchCode.h"
#include "DeviceImage.h"
#include "ObjectRecordWriters.h"
#include "ObjectTypes.h"
#include "PanelObjects.h"
#include "RecordFrame.h"

#include <algorithm>

namespace {

// Key-code records are not built yet: a code that would need one refuses the
// compile instead of being dropped.
[[noreturn]] void RefuseCodeList(const AllProjectObjectBaseClassV0100* key) {
    throw ImageBuildError("下载数据中还不能生成按键的代码记录，不能编译：\r\n" +
                          key->GetObjectTitle());
}

bool GetsCodeList(const AllProjectObjectBaseClassV0100* key) {
    const ZR_BatchCodeV0100* list = key->BatchCode;
    if (list == nullptr || list->Count == 0)
        return false;
    // A system key whose only entry is a control code has none.
    return !(key->ItemType == otSysButton && list->Count == 1 &&
             list->Entries[0].Kind == bcControlCode);
}

void WriteKeyCodeList(const AllProjectObjectBaseClassV0100* key, SubRecordBlock& block) {
    const ZR_BatchCodeV0100* list = key->BatchCode;
    const int count = std::min<int>(list->Count, MaxBatchCodeEntries);
    if (key->ItemType == otSysButton)
        RefuseCodeList(key); // every entry gives a system-key code record
    for (int i = 0; i < count; ++i) {
        const uint8_t kind = list->Entries[i].Kind;
        // Control codes and kinds without a record are left out of the list.
        if (kind != bcControlCode && kind <= 6)
            RefuseCodeList(key);
    }
    TMemoryStream* body = block.BeginSubRecord(srCodeList);
    WriteDeviceByte(body, 0);
    WriteDeviceByte(body, 0);
    block.EndSubRecord();
}

} // namespace

uint32_t WriteKeyRecord(AllProjectObjectBaseClassV0100* key, TStream* stream) {
    key->MeasureCaption();
    RecordHead head = MakeRecordHead(key, okKey);
    head.Left = 0;
    head.Top = 0;
    head.Right = 1;
    head.Bottom = 1;
    if (key->HasKeyId)
        AddIdNibbles(head, key->KeyId);
    head.Group = key->Latching ? key->GroupOrKind : 0;
    SubRecordBlock block;
    if (GetsCodeList(key))
        WriteKeyCodeList(key, block);
    return AppendPanelObjectRecord(stream, head, block, key);
}

uint32_t ButtonObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    return stream != nullptr ? WriteKeyRecord(this, stream) : 0;
}

uint32_t SysButtonObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    return stream != nullptr ? WriteKeyRecord(this, stream) : 0;
}
