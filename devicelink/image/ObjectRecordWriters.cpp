#include "ObjectRecordWriters.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "DeviceImage.h"
#include "ObjectTypes.h"

namespace {

struct WriterEntry {
    uint16_t Type;
    ObjectRecordWriter Writer;
};

// Types whose records are not built yet stand here with no writer.
const WriterEntry ObjectRecordWriters[] = {
    {otLabel, nullptr},
    {otKeystoke, nullptr},
    {otTime, nullptr},
    {otTiming, nullptr},
    {otLock, nullptr},
    {otButton, WriteKeyRecord},
    {otSysButton, WriteKeyRecord},
    {otData, nullptr},
    {otVolumeBar, nullptr},
    {otSystemItem, nullptr},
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
