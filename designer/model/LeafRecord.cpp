// The 332-byte record of a panel object.
#include "AllProjectObjectBaseClassV0100.h"
#include "BatchCode.h"
#include "Classes.h"
#include "Graphics.h"
#include "ObjectRecords.h"
#include "ObjectTypes.h"
#include "ProjectGlobals.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace records;

namespace {

// Links between objects are stored as handles, since a pointer has no meaning in a file; 0 stands
// for no object.
uint32_t LeafRecordHandleOf(const AllProjectObjectBaseClassV0100* object) {
    return object != nullptr ? object->Handle : 0;
}

// Labels, clocks, numeric displays and value bars may be smaller than 12 pixels.
bool HasSmallMinimum(uint16_t type) {
    return type == otLabel || type == otTime || type == otData || type == otVolumeBar;
}

// Fits one side of a rectangle to the screen. An origin outside 0..screen becomes 0, then the
// extent is raised to the minimum, and the screen edge has the last word: origin 470, extent 5,
// minimum 12 on a screen of 480 gives 12, then 480 - 470 = 10, below the minimum. The sums run in
// 32 bits because two int16_t values can add up to more than 32767.
int16_t ClampSide(int16_t origin, int16_t extent, int16_t minimum, uint16_t screen,
                  int16_t& outOrigin) {
    int32_t o = origin;
    if (o > screen || o < 0)
        o = 0;
    int32_t e = extent;
    if (e < minimum)
        e = minimum;
    if (o + e > screen)
        e = screen - o;
    outOrigin = static_cast<int16_t>(o);
    return static_cast<int16_t>(e);
}

// A password is at most 8 bytes of GBK text, cut before a split character.
void LimitPassword(ZR_BatchCodeSingleV0100& entry) {
    // The text is cut first, so that Length counts the bytes that are really left.
    entry.Text = TruncateGbk(entry.Text, MaxPasswordBytes);
    entry.Length = static_cast<uint16_t>(entry.Text.Length());
}

} // namespace

// Writes the fixed block, the five texts, the code entries that exist, the key code list and, if
// there are icon references, their block, in the order ReadLeafRecord expects. Returns the length
// of all parts together, or 0 on failure, whereas the reader returns only the size of the fixed
// block.
uint32_t AllProjectObjectBaseClassV0100::WriteLeafRecord(TStream* destination) {
    if (destination == nullptr)
        return 0;
    const AnsiString fontName = Font != nullptr ? Font->Name() : AnsiString();
    const AnsiString* texts[5] = {&ContainKind, &ItemName, &Content, &NamePrefix, &fontName};
    uint8_t b[LeafRecordSize] = {};
    const int64_t textBytes = PutTextLengths(b + 38, texts, 5);
    if (textBytes < 0)
        return 0;
    // At most 32 bytes, because the total length starts at offset 32. A shorter description is
    // padded by the zeros of b; one of 32 bytes has no terminator.
    std::memcpy(b, Description.c_str(), std::min(Description.Length(), 32));
    // The tail is filled with 0xFF before its few used bytes are set. Bytes 217 and 218 keep 0xFF
    // when there are no icon references, and that pair is how the reader knows that no reference
    // block follows.
    std::memset(b + 216, 0xFF, LeafRecordSize - 216);
    b[216] = DisplayLayer;
    if (IconRefCount != 0) {
        b[217] = 0x02;
        b[218] = 0x02;
    }
    uint32_t length = LeafRecordSize + static_cast<uint32_t>(textBytes);
    ZR_BatchCodeSingleV0100* entries[4] = {UpCode, DownCode, RepeatCode, DelayCode};
    // The lock's password is kept with its counted length, at most 8 bytes.
    ZR_BatchCodeSingleV0100 password;
    // The password is shortened in a local copy, so saving leaves the object's own entry
    // unchanged. The replaced pointer serves both the size loop and the writing below, which keeps
    // the stored size and the written bytes in step.
    if (ItemType == otLock && UpCode != nullptr) {
        CopyBatchCodeSingle(&password, UpCode);
        LimitPassword(password);
        entries[0] = &password;
    }
    for (int i = 0; i < 4; ++i) {
        const uint32_t size = GetCodeEntrySize(entries[i]);
        PutU32(b + 48 + 4 * i, size);
        length += size;
    }
    const uint32_t listSize = GetKeyCodeListSize(BatchCode);
    PutU32(b + 64, listSize);
    length += listSize;
    if (IconRefCount != 0)
        length += IconRefBlockSize;
    // The total can be stored only here, after every variable part has been added to it.
    PutU32(b + 32, length);
    PutU32(b + 68, IconHandle);
    b[76] = Locked;
    PutU32(b + 80, Handle);
    PutU32(b + 84, LeafRecordHandleOf(ParentItem));
    PutU32(b + 88, PageSwitch);
    PutU32(b + 92, LeafRecordHandleOf(FirstItem));
    PutU32(b + 96, LeafRecordHandleOf(PrevItem));
    PutU32(b + 100, LeafRecordHandleOf(NextItem));
    b[104] = Active;
    b[105] = MultiSelected;
    b[106] = Enabled;
    PutU16(b + 108, static_cast<uint16_t>(Top));
    PutU16(b + 110, static_cast<uint16_t>(Left));
    PutU16(b + 112, static_cast<uint16_t>(Width));
    PutU16(b + 114, static_cast<uint16_t>(Height));
    b[116] = CaptionAlign;
    PutU16(b + 118, static_cast<uint16_t>(Font != nullptr ? Font->Size() : 0));
    PutU32(b + 120, TitleColor);
    b[124] = Font != nullptr ? Font->Style().ToInt() : 0;
    PutU32(b + 128, FillColor);
    b[132] = IconAlign;
    b[133] = static_cast<uint8_t>(Shape);
    b[134] = CornerWidth;
    b[135] = CornerHeight;
    b[136] = static_cast<uint8_t>(BorderWidth);
    b[137] = static_cast<uint8_t>(BorderSpacing);
    PutU32(b + 140, BorderColor);
    b[144] = RoundBorder;
    b[145] = UseTransparent;
    b[146] = static_cast<uint8_t>(Thickness);
    PutU32(b + 148, BackColor);
    PutU32(b + 152, HighlightColor);
    PutU32(b + 156, ShadowColor);
    b[160] = static_cast<uint8_t>(DelayTime);
    b[161] = GroupOrKind;
    b[162] = RepeatRate;
    b[163] = Latching;
    b[164] = Visible;
    b[165] = ShapeStyle;
    b[166] = ShadowDepth;
    PutU32(b + 168, PressedTitleColor);
    PutU32(b + 172, PressedBorderColor);
    PutU32(b + 176, PressedBackColor);
    PutU32(b + 180, PressedShadowColor);
    PutU32(b + 184, PressedIconHandle);
    PutU32(b + 192, IconBaseColor);
    PutU32(b + 196, PressedIconBaseColor);
    b[200] = FilterIconBaseColor;
    b[201] = PressedState;
    PutU16(b + 202, ObjectId);
    b[204] = HasKeyId ? 1 : 0;
    PutU16(b + 206, KeyId);
    b[208] = DisplayMode;
    b[209] = static_cast<uint8_t>(KeyValue);
    b[210] = static_cast<uint8_t>(Semaphore);
    b[211] = BarDirection;
    PutU32(b + 212, BarColor);

    // The parts are collected through the sink. Keep is reached only if each write succeeded and
    // the collected size equals the length stored at offset 32, so a mismatch between the size
    // calculations and the writers ends in 0 instead of a record with a wrong length.
    RecordSink sink(destination);
    TStream* record = sink.Stream();
    bool ok = WriteExact(record, b, LeafRecordSize) && WriteTexts(record, texts, 5);
    for (ZR_BatchCodeSingleV0100* e : entries)
        if (e != nullptr)
            ok = ok && WriteCodeEntry(record, e);
    if (BatchCode != nullptr)
        ok = ok && WriteKeyCodeList(record, BatchCode);
    if (IconRefCount != 0) {
        uint8_t refs[IconRefBlockSize];
        PutU16(refs, IconRefCount);
        for (int i = 0; i < 256; ++i)
            PutU16(refs + 2 + 2 * i, IconRefs[i]);
        ok = ok && WriteExact(record, refs, IconRefBlockSize);
    }
    if (!ok || sink.Size() != length || !sink.Keep())
        return 0;
    return length;
}

// Reads all parts into locals and changes the object only after the last one has arrived, so a
// short or bad record leaves the object as it was. Returns 332 on success, not the number of bytes
// taken from the stream.
uint32_t AllProjectObjectBaseClassV0100::ReadLeafRecord(TStream* source) {
    if (source == nullptr)
        return 0;
    uint8_t b[LeafRecordSize];
    if (!ReadExact(source, b, LeafRecordSize))
        return 0;
    std::string texts[5];
    if (!ReadTexts(source, b + 38, texts, 5))
        return 0;
    ZR_BatchCodeSingleV0100* entries[4] = {UpCode, DownCode, RepeatCode, DelayCode};
    ZR_BatchCodeSingleV0100 read[4];
    // What is read depends on the entries this object has, not on the sizes stored at offset 48.
    // The reading object must therefore have the same set of entries as the one that wrote the
    // record, or all later parts are read from the wrong place.
    for (int i = 0; i < 4; ++i)
        if (entries[i] != nullptr && !ReadCodeEntry(source, &read[i]))
            return 0;
    if (ItemType == otLock)
        LimitPassword(read[0]);
    // Read into a fresh list, so that a failure halfway does not damage the list the object
    // already has.
    std::unique_ptr<ZR_BatchCodeV0100> list;
    if (BatchCode != nullptr) {
        list = std::make_unique<ZR_BatchCodeV0100>();
        if (!ReadKeyCodeList(source, list.get()))
            return 0;
    }
    // Only the pair 0xFF, 0xFF means that no block follows; the writer marks a present block with
    // 0x02, 0x02.
    const bool hasRefs = !(b[217] == 0xFF && b[218] == 0xFF);
    uint8_t refs[IconRefBlockSize] = {};
    if (hasRefs) {
        // The count may not exceed the 256 slots. Count and slots together take 2 + 2 * 256 = 514
        // bytes, and all slots are stored whatever the count is.
        if (!ReadExact(source, refs, IconRefBlockSize) || GetU16(refs) > 256)
            return 0;
    }

    // Everything is present: take it into the object.
    ContainKind = AnsiString(texts[0]);
    ItemName = AnsiString(texts[1]);
    Content = AnsiString(texts[2]);
    NamePrefix = AnsiString(texts[3]);
    if (Font != nullptr) {
        Font->SetName(AnsiString(texts[4]));
        Font->SetSize(GetU16(b + 118));
        Font->SetStyle(TFontStyles::FromInt(b[124]));
    }
    for (int i = 0; i < 4; ++i)
        if (entries[i] != nullptr)
            CopyBatchCodeSingle(entries[i], &read[i]);
    if (list)
        *BatchCode = std::move(*list);
    if (hasRefs) {
        IconRefCount = GetU16(refs);
        for (int i = 0; i < 256; ++i)
            IconRefs[i] = GetU16(refs + 2 + 2 * i);
    }
    IconHandle = GetU32(b + 68);
    PressedIconHandle = GetU32(b + 184);
    // The pictures belonged to the previous icon handles, so the pointers are dropped along with
    // them; nothing is freed here.
    IconPicture = nullptr;
    PressedIconPicture = nullptr;
    IconBaseColor = GetU32(b + 192);
    PressedIconBaseColor = GetU32(b + 196);
    FilterIconBaseColor = b[200];
    PressedState = b[201];
    ObjectId = GetU16(b + 202);
    Locked = b[76];
    Handle = GetU32(b + 80);
    // FileHandle keeps the number the file uses for this object, even if Handle is renewed later.
    FileHandle = Handle;
    // The links arrive as handles and go into the handle fields. ParentItem, FirstItem, PrevItem
    // and NextItem are not touched here and have to be resolved separately.
    ParentHandle = GetU32(b + 84);
    PageSwitch = GetU32(b + 88);
    FirstHandle = GetU32(b + 92);
    PrevHandle = GetU32(b + 96);
    NextHandle = GetU32(b + 100);
    Active = b[104];
    MultiSelected = b[105];
    Enabled = b[106];
    SelectionAnchor = 0;
    // The cast brings the sign back: 0xFFFF becomes -1, which ClampSide then turns into 0.
    Top = static_cast<int16_t>(GetU16(b + 108));
    Left = static_cast<int16_t>(GetU16(b + 110));
    Width = static_cast<int16_t>(GetU16(b + 112));
    Height = static_cast<int16_t>(GetU16(b + 114));
    CaptionAlign = b[116];
    TitleColor = GetU32(b + 120);
    FillColor = GetU32(b + 128);
    IconAlign = b[132];
    Shape = static_cast<int8_t>(b[133]);
    CornerWidth = b[134];
    CornerHeight = b[135];
    BorderWidth = static_cast<int8_t>(b[136]);
    BorderSpacing = static_cast<int8_t>(b[137]);
    BorderColor = GetU32(b + 140);
    RoundBorder = b[144];
    UseTransparent = b[145];
    Thickness = static_cast<int8_t>(b[146]);
    BackColor = GetU32(b + 148);
    HighlightColor = GetU32(b + 152);
    ShadowColor = GetU32(b + 156);
    DelayTime = b[160];
    GroupOrKind = b[161];
    RepeatRate = b[162];
    Latching = b[163];
    Visible = b[164];
    ShapeStyle = b[165];
    ShadowDepth = b[166];
    PressedTitleColor = GetU32(b + 168);
    PressedBorderColor = GetU32(b + 172);
    PressedBackColor = GetU32(b + 176);
    PressedShadowColor = GetU32(b + 180);
    // Only the value 1 counts as set; a 0xFF fill byte reads as 0.
    HasKeyId = b[204] == 1 ? 1 : 0;
    KeyId = GetU16(b + 206);
    DisplayMode = b[208];
    KeyValue = b[209];
    Semaphore = b[210];
    BarDirection = b[211];
    BarColor = GetU32(b + 212);
    DisplayLayer = b[216];

    // Values out of range fall back to 0 without failing the record. 8000 itself is still
    // accepted, and a display layer byte of 0xFF becomes 0.
    if (ObjectId > 8000)
        ObjectId = 0;
    if (KeyId > 8000)
        KeyId = 0;
    if (DisplayLayer > 2)
        DisplayLayer = 0;
    // The type comes from the object, as the record's type is not read here. Each call passes the
    // origin by value and also as the output, so Top and Left are corrected together with Height
    // and Width.
    const int16_t minimum = HasSmallMinimum(ItemType) ? 1 : 12;
    Height = ClampSide(Top, Height, minimum, ScreenHeight, Top);
    Width = ClampSide(Left, Width, minimum, ScreenWidth, Left);
    return LeafRecordSize;
}
