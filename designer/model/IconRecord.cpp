// The record of an icon image.
#include "Classes.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "ObjectRecords.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace records;

namespace {

// A record is a fixed block of 216 bytes, then the three texts, then the picture. The block holds
// the lengths needed to split that tail, so writer and reader must agree on every offset and on
// the order of the tail.
constexpr int IconRecordSize = 216;

uint32_t IconRecordHandleOf(const AllProjectObjectBaseClassV0100* object) {
    return object != nullptr ? object->Handle : 0;
}

} // namespace

uint32_t IconImageObjectBaseClassV0100::WriteToBinaryFile(TStream* stream) {
    if (stream == nullptr)
        return 0;
    const AnsiString* texts[3] = {&ContainKind, &ItemName, &NamePrefix};
    uint8_t b[IconRecordSize] = {};
    // A description of 32 bytes or more is cut and has no terminator; a shorter one is padded by
    // the zeroed buffer. ReadIconRecord does not restore it.
    std::memcpy(b, Description.c_str(), std::min(Description.Length(), 32));
    std::memset(b + 88, 0xFF, IconRecordSize - 88);
    TMemoryStream picture;
    if (Picture != nullptr)
        Picture->SaveToStream(&picture);
    if (picture.Size() > 0x7FFFFFFF)
        return 0;
    const auto pictureLength = static_cast<uint32_t>(picture.Size());
    const int64_t textBytes = PutTextLengths(b + 36, texts, 3);
    if (textBytes < 0)
        return 0;
    // Counts 4 more than the bytes that follow the block: 10 bytes of text and a 76-byte picture
    // store 90, while the method returns 216 + 86 = 302.
    const uint32_t variable = pictureLength + 4 + static_cast<uint32_t>(textBytes);
    PutU32(b + 32, variable);
    PutU32(b + 44, pictureLength);
    PutU32(b + 48, Handle);
    PutU32(b + 52, IconRecordHandleOf(ParentItem));
    PutU32(b + 56, IconRecordHandleOf(FirstItem));
    PutU32(b + 60, IconRecordHandleOf(PrevItem));
    PutU32(b + 64, IconRecordHandleOf(NextItem));
    PutU16(b + 68, static_cast<uint16_t>(Width));
    PutU16(b + 70, static_cast<uint16_t>(Height));
    b[72] = Used;
    PutU32(b + 76, UsedWidth);
    PutU32(b + 80, UsedHeight);
    PutU32(b + 84, BaseColor);
    TMemoryStream record;
    // Assembled in memory first, so a failure up to here leaves the caller's stream untouched.
    bool ok = WriteExact(&record, b, IconRecordSize);
    ok = ok && WriteTexts(&record, texts, 3);
    ok = ok && WriteExact(&record, picture.Memory(), picture.Size());
    if (!ok || !WriteExact(stream, record.Memory(), record.Size()))
        return 0;
    return static_cast<uint32_t>(record.Size());
}

bool IconImageObjectBaseClassV0100::ReadIconRecord(TStream* stream) {
    if (stream == nullptr)
        return false;
    uint8_t b[IconRecordSize];
    if (!ReadExact(stream, b, IconRecordSize))
        return false;
    std::string texts[3];
    if (!ReadTexts(stream, b + 36, texts, 3))
        return false;
    // The picture is delimited by its stored length: exactly that many bytes, which
    // must hold one whole picture.
    const uint32_t pictureLength = GetU32(b + 44);
    std::unique_ptr<KQBitmap> picture;
    if (pictureLength != 0) {
        TMemoryStream bytes;
        // Checked before copying, so a corrupt length cannot ask for more than the stream holds.
        if (Remaining(stream) < pictureLength ||
            bytes.CopyFrom(stream, pictureLength) != pictureLength)
            return false;
        bytes.SetPosition(0);
        picture = std::make_unique<KQBitmap>();
        try {
            picture->LoadFromStream(&bytes);
        } catch (const Exception&) {
            return false;
        }
        // Rejects trailing bytes, and also an unknown signature: LoadFromStream then rewinds to 0
        // and returns without throwing.
        if (bytes.Position() != bytes.Size())
            return false;
    }
    // Members change only after every check has passed, so a rejected record leaves the object as
    // it was, though the stream has moved on.
    ContainKind = AnsiString(texts[0]);
    ItemName = AnsiString(texts[1]);
    NamePrefix = AnsiString(texts[2]);
    delete Picture;
    // Ownership passes to the object; a stored length of zero leaves Picture null.
    Picture = picture.release();
    Handle = GetU32(b + 48);
    // Links come back as handle numbers only; the item pointers are not set here.
    ParentHandle = GetU32(b + 52);
    FirstHandle = GetU32(b + 56);
    PrevHandle = GetU32(b + 60);
    NextHandle = GetU32(b + 64);
    // The signed cast restores negatives: -1 is stored as 0xFFFF and reads back as -1.
    Width = static_cast<int16_t>(GetU16(b + 68));
    Height = static_cast<int16_t>(GetU16(b + 70));
    Used = b[72];
    UsedWidth = GetU32(b + 76);
    UsedHeight = GetU32(b + 80);
    BaseColor = GetU32(b + 84);
    return true;
}

// Import and binary streams share one layout, and the 16-bit argument is ignored.
bool IconImageObjectBaseClassV0100::ReadForImportStream(TStream* stream, uint16_t) {
    return ReadIconRecord(stream);
}

bool IconImageObjectBaseClassV0100::ReadForBinaryStream(TStream* stream, uint16_t) {
    return ReadIconRecord(stream);
}
