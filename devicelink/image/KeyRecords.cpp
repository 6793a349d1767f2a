// Records of the hardware keys and system keys of the fixed-key container.
#include "AllProjectObjectBaseClassV0100.h"
#include "DeviceImage.h"
#include "KeyCodeRecords.h"
#include "ObjectRecordWriters.h"
#include "ObjectTypes.h"
#include "PanelObjects.h"
#include "RecordFrame.h"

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
    if (key->ItemType == otSysButton)
        AddSystemKeyCodeListSubRecord(block, key);
    else
        AddCodeListSubRecord(block, key);
    return AppendPanelObjectRecord(stream, head, block, key);
}

uint32_t ButtonObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    return stream != nullptr ? WriteKeyRecord(this, stream) : 0;
}

uint32_t SysButtonObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    return stream != nullptr ? WriteKeyRecord(this, stream) : 0;
}
