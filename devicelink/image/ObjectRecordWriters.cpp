/*
 * Sends an object to the function that writes its record, chosen by ItemType from a constant
 * table. WriteObjectRecord looks the type up through FindObjectRecordWriter and throws
 * ImageBuildError when there is no entry, before anything of that object reaches the stream.
 */
#include "ObjectRecordWriters.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "DeviceImage.h"
#include "ObjectTypes.h"
#include "PanelObjectRecords.h"

namespace {

struct WriterEntry {
    uint16_t Type;
    ObjectRecordWriter Writer;
};

// The search takes the first entry with a matching type, so a type should appear once. Both key
// types share WriteKeyRecord.
const WriterEntry ObjectRecordWriters[] = {
    {otLabel, WriteLabelRecord},
    {otKeystoke, WriteKeystrokeRecord},
    {otTime, WriteClockRecord},
    {otTiming, WriteTimerRecord},
    {otLock, WriteLockRecord},
    {otButton, WriteKeyRecord},
    {otSysButton, WriteKeyRecord},
    {otData, WriteNumericDisplayRecord},
    {otVolumeBar, WriteValueBarRecord},
    {otSystemItem, WriteSystemItemRecord},
};

} // namespace

ObjectRecordWriter FindObjectRecordWriter(uint16_t type) {
    for (const WriterEntry& entry : ObjectRecordWriters)
        if (entry.Type == type)
            return entry.Writer;
    return nullptr;
}

uint32_t WriteObjectRecord(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    ObjectRecordWriter writer = FindObjectRecordWriter(object->ItemType);
    if (writer == nullptr)
        throw ImageBuildError("下载数据中还不能生成这类对象（" + object->Description +
                              "），不能编译：\r\n" + object->GetObjectTitle());
    return writer(object, stream);
}
