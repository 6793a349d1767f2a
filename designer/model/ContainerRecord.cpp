// The 216-byte record of a container and the writing of its children.
#include "AllProjectObjectBaseClassV0100.h"
#include "Classes.h"
#include "Forms.h"
#include "Graphics.h"
#include "ObjectRecords.h"
#include "ObjectTypes.h"
#include "WinTypes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace records;

namespace {

// Links are stored as handles; a missing object becomes 0.
uint32_t ContainerRecordHandleOf(const AllProjectObjectBaseClassV0100* object) {
    return object != nullptr ? object->Handle : 0;
}

} // namespace

// Writes the fixed block and then five texts. The length at offset 32 covers both: 20 bytes of
// text give 236. If the text lengths cannot be stored, it returns false before writing anything.
bool AllProjectObjectBaseClassV0100::WriteContainerHead(TStream* record) {
    const AnsiString fontName = Font != nullptr ? Font->Name() : AnsiString();
    const AnsiString* texts[5] = {&ContainKind, &ItemName, &Content, &NamePrefix, &fontName};
    uint8_t b[ContainerRecordSize] = {};
    // A description of 32 bytes or more fills the field and leaves no zero byte at its end.
    std::memcpy(b, Description.c_str(), std::min(Description.Length(), 32));
    // Fills bytes 85 to 212; the last three stay 0. It must come before the device fields, which
    // overwrite bytes 85 to 87.
    std::memset(b + 85, 0xFF, 213 - 85);
    const int64_t textBytes = PutTextLengths(b + 38, texts, 5);
    if (textBytes < 0)
        return false;
    const uint32_t length = ContainerRecordSize + static_cast<uint32_t>(textBytes);
    PutU32(b + 32, length);
    PutU32(b + 48, Handle);
    PutU32(b + 52, ContainerRecordHandleOf(ParentItem));
    PutU32(b + 56, ContainerRecordHandleOf(ActiveItem));
    PutU32(b + 60, ContainerRecordHandleOf(FirstItem));
    PutU32(b + 64, ContainerRecordHandleOf(PrevItem));
    PutU32(b + 68, ContainerRecordHandleOf(NextItem));
    b[72] = ReservedFlag;
    PutU16(b + 74, ItemCount);
    b[76] = Active;
    b[77] = MultiSelected;
    b[78] = Enabled;
    b[79] = Visible;
    PutU32(b + 80, TitleColor);
    b[84] = Font != nullptr ? Font->Style().ToInt() : 0;
    if (ItemType == otDevice) {
        // Stored one lower: address 1 becomes 0, and address 0 wraps to 0xFF, which the reader
        // turns back into 0.
        b[85] = static_cast<uint8_t>(DeviceAddress - 1);
        // Only bit 0 carries information and the others are set: the byte is 0xFF or 0xFE.
        b[86] = static_cast<uint8_t>((KeyValue & 1) | 0xFE);
        b[87] = static_cast<uint8_t>(ObjectId);
    }
    return WriteExact(record, b, ContainerRecordSize) && WriteTexts(record, texts, 5);
}

// The caller owns the returned stream; on failure it is freed here and the result is null.
TMemoryStream* AllProjectObjectBaseClassV0100::BuildContainerRecord() {
    auto record = std::make_unique<TMemoryStream>();
    return WriteContainerHead(record.get()) ? record.release() : nullptr;
}

// Writes the children in chain order and returns 1 or 0, not a byte count. An empty container
// succeeds.
uint32_t AllProjectObjectBaseClassV0100::WriteChildRecords(TStream* record, const char* methodText,
                                                           bool asUnknown) {
    AllProjectObjectBaseClassV0100* child = FirstItem;
    AllProjectObjectBaseClassV0100* last = nullptr;
    int written = 0;
    for (; written < ItemCount; ++written) {
        // A chain that ends early or a child that cannot write itself: nothing is written.
        if (child == nullptr || child->ParentItem != this)
            break;
        if (child->WriteToBinaryFile(record) == 0)
            return 0;
        last = child;
        child = child->NextItem;
    }
    // Count and chain must end together. With ItemCount 2 and three linked children, the third
    // makes this false and is the one named in the message.
    const bool complete =
        written == ItemCount && (ItemCount == 0 ? FirstItem == nullptr : last->NextItem == nullptr);
    if (!complete) {
        AllProjectObjectBaseClassV0100* next = last != nullptr ? last->NextItem : FirstItem;
        if (asUnknown) {
            ReportUnknownProperty(next != nullptr ? next->ItemName : AnsiString(),
                                  AnsiString("\r\n") + methodText);
            return 0;
        }
        Application->MessageBox(
            AnsiString("数据链发生错误，链指针在不适当的地方断开。请通知软件供应商检查这个错误：") +
                (next != nullptr ? next->ItemName : AnsiString()) + "\r\n" + methodText,
            "System Warning", MB_OK);
        return 0;
    }
    return 1;
}

// Returns the size of the whole record with its children, or 0 if any step fails.
uint32_t AllProjectObjectBaseClassV0100::WriteContainerRecord(TStream* destination) {
    if (destination == nullptr)
        return 0;
    RecordSink sink(destination);
    if (!WriteContainerHead(sink.Stream()) ||
        WriteChildRecords(sink.Stream(), "DeviceObjectBaseClassV0100::WriteToBinaryFile") == 0)
        return 0;
    const int64_t size = sink.Size();
    return sink.Keep() ? static_cast<uint32_t>(size) : 0;
}

// Fields are assigned only after the block and all texts were read, so a short stream leaves the
// object unchanged. Links come back as handles only; the pointers are not set here.
uint32_t AllProjectObjectBaseClassV0100::ReadContainerRecord(TStream* source) {
    if (source == nullptr)
        return 0;
    uint8_t b[ContainerRecordSize];
    if (!ReadExact(source, b, ContainerRecordSize))
        return 0;
    std::string texts[5];
    if (!ReadTexts(source, b + 38, texts, 5))
        return 0;
    ContainKind = AnsiString(texts[0]);
    ItemName = AnsiString(texts[1]);
    Content = AnsiString(texts[2]);
    NamePrefix = AnsiString(texts[3]);
    if (Font != nullptr) {
        Font->SetName(AnsiString(texts[4]));
        Font->SetStyle(TFontStyles::FromInt(b[84]));
    }
    TitleColor = GetU32(b + 80);
    // The record holds no size, so a fixed one is set.
    Height = 32;
    Width = 64;
    Handle = GetU32(b + 48);
    FileHandle = Handle;
    ParentHandle = GetU32(b + 52);
    ActiveHandle = GetU32(b + 56);
    FirstHandle = GetU32(b + 60);
    PrevHandle = GetU32(b + 64);
    NextHandle = GetU32(b + 68);
    ReservedFlag = b[72];
    ItemCount = GetU16(b + 74);
    Active = b[76];
    MultiSelected = b[77];
    Enabled = b[78];
    Visible = b[79];
    if (ItemType == otDevice) {
        DeviceAddress = static_cast<uint8_t>(b[85] + 1);
        KeyValue = b[86] & 1;
        // 0xFF, the filler value, reads as id 0.
        ObjectId = b[87] == 0xFF ? 0 : b[87];
    }
    return ContainerRecordSize;
}
