// The 256-byte record of a page.
#include "Classes.h"
#include "FormObjectBaseClassV0100.h"
#include "Graphics.h"
#include "ObjectRecords.h"
#include "ProjectGlobals.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace records;

namespace {

// Links are stored as handles rather than pointers, with 0 standing for an absent neighbour.
uint32_t PageRecordHandleOf(const AllProjectObjectBaseClassV0100* object) {
    return object != nullptr ? object->Handle : 0;
}

// Writer and reader share this test. For other project types bytes 126 to 129 keep the 0xFF fill,
// and reading leaves GridColor as it was.
bool HasGridColor() {
    return ProjectType == 5 || ProjectType == 6;
}

} // namespace

// The fixed bytes go first, then the five texts, then the child records, all through one
// RecordSink. The result is the size taken from the sink, or 0 as soon as one step fails.
uint32_t FormObjectBaseClassV0100::WritePageRecord(TStream* destination) {
    if (destination == nullptr)
        return 0;
    const AnsiString fontName = Font != nullptr ? Font->Name() : AnsiString();
    const AnsiString* texts[5] = {&ContainKind, &ItemName, &Content, &NamePrefix, &fontName};
    uint8_t b[PageRecordSize] = {};
    std::memcpy(b, Description.c_str(), std::min(Description.Length(), 32));
    // The lengths must fit between byte 38 and Locked at byte 48. A negative result ends the call
    // before anything is written.
    const int64_t textBytes = PutTextLengths(b + 38, texts, 5);
    if (textBytes < 0)
        return 0;
    // Counts the fixed part and the texts but not the children: 20 bytes of text give 276.
    const uint32_t length = PageRecordSize + static_cast<uint32_t>(textBytes);
    PutU32(b + 32, length);
    b[48] = Locked;
    PutU32(b + 52, Handle);
    PutU32(b + 56, PageRecordHandleOf(ParentItem));
    // Without an active item the page names itself here, unlike the other links, which fall back
    // to 0.
    PutU32(b + 60, ActiveItem != nullptr ? ActiveItem->Handle : Handle);
    PutU32(b + 64, PageRecordHandleOf(FirstItem));
    PutU32(b + 68, PageRecordHandleOf(PrevItem));
    PutU32(b + 72, PageRecordHandleOf(NextItem));
    PutU16(b + 76, GridSpacingX);
    PutU16(b + 78, GridSpacingY);
    b[80] = SnapToGrid;
    b[81] = GridKind;
    b[82] = ReservedFlag;
    PutU16(b + 84, ItemCount);
    b[86] = Active;
    b[87] = MultiSelected;
    b[88] = Enabled;
    b[89] = CaptionAlign;
    PutU16(b + 90, static_cast<uint16_t>(Font != nullptr ? Font->Size() : 0));
    PutU32(b + 92, TitleColor);
    b[96] = Font != nullptr ? Font->Style().ToInt() : 0;
    PutU32(b + 100, FillColor);
    b[104] = static_cast<uint8_t>(Shape);
    b[105] = static_cast<uint8_t>(BorderWidth);
    b[106] = static_cast<uint8_t>(BorderSpacing);
    PutU32(b + 108, BorderColor);
    b[112] = RoundBorder;
    b[113] = UseTransparent;
    PutU32(b + 116, BackColor);
    b[120] = Visible;
    PutU16(b + 122, static_cast<uint16_t>(Width));
    PutU16(b + 124, static_cast<uint16_t>(Height));
    // The fill has to come before GridColor and ObjectId, since both lie inside the filled range.
    std::memset(b + 126, 0xFF, 254 - 126);
    if (HasGridColor())
        PutU32(b + 126, GridColor);
    b[130] = static_cast<uint8_t>(ObjectId);

    RecordSink sink(destination);
    bool ok = WriteExact(sink.Stream(), b, PageRecordSize);
    ok = ok && WriteTexts(sink.Stream(), texts, 5);
    if (!ok || WriteChildRecords(sink.Stream(), "FormObjectBaseClassV0100::WriteToBinaryFile") == 0)
        return 0;
    const int64_t size = sink.Size();
    return sink.Keep() ? static_cast<uint32_t>(size) : 0;
}

// Everything is read before the first field is assigned, so a short stream leaves the object
// unchanged. Neighbours come back as handles only; the item pointers are not set here. The result
// is the fixed size and leaves out the text bytes that were also consumed.
uint32_t FormObjectBaseClassV0100::ReadRecord(TStream* source) {
    if (source == nullptr)
        return 0;
    uint8_t b[PageRecordSize];
    if (!ReadExact(source, b, PageRecordSize))
        return 0;
    std::string texts[5];
    // The texts arrive in the order of the writer's array, with the font name last.
    if (!ReadTexts(source, b + 38, texts, 5))
        return 0;
    ContainKind = AnsiString(texts[0]);
    ItemName = AnsiString(texts[1]);
    Content = AnsiString(texts[2]);
    NamePrefix = AnsiString(texts[3]);
    if (Font != nullptr) {
        Font->SetName(AnsiString(texts[4]));
        Font->SetSize(GetU16(b + 90));
        Font->SetStyle(TFontStyles::FromInt(b[96]));
    }
    Locked = b[48];
    Handle = GetU32(b + 52);
    FileHandle = Handle;
    ParentHandle = GetU32(b + 56);
    ActiveHandle = GetU32(b + 60);
    FirstHandle = GetU32(b + 64);
    PrevHandle = GetU32(b + 68);
    NextHandle = GetU32(b + 72);
    GridSpacingX = GetU16(b + 76);
    GridSpacingY = GetU16(b + 78);
    SnapToGrid = b[80];
    GridKind = b[81];
    ReservedFlag = b[82];
    ItemCount = GetU16(b + 84);
    Active = b[86];
    MultiSelected = b[87];
    Enabled = b[88];
    CaptionAlign = b[89];
    TitleColor = GetU32(b + 92);
    FillColor = GetU32(b + 100);
    // The cast restores the sign: -1 is stored as 255 and comes back as -1.
    Shape = static_cast<int8_t>(b[104]);
    BorderWidth = static_cast<int8_t>(b[105]);
    BorderSpacing = static_cast<int8_t>(b[106]);
    BorderColor = GetU32(b + 108);
    RoundBorder = b[112];
    UseTransparent = b[113];
    BackColor = GetU32(b + 116);
    Visible = b[120];
    Height = static_cast<int16_t>(GetU16(b + 124));
    Width = static_cast<int16_t>(GetU16(b + 122));
    if (HasGridColor())
        GridColor = GetU32(b + 126);
    // 0xFF is the fill value of this area, so it is read as 0; an id of 7 stays 7.
    ObjectId = b[130] == 0xFF ? 0 : b[130];
    return PageRecordSize;
}
