// Records of the objects placed on pages: the sub-records of each kind in each
// screen form, the head values, the password, bar parameters and the state an
// object is left in.
#include "ImageFixture.h"

#include "BatchCode.h"
#include "Classes.h"
#include "DeviceImage.h"
#include "KQBitmap.h"
#include "ObjectRecordWriters.h"
#include "ObjectTypes.h"
#include "ProjectImage.h"
#include "RecordFrame.h"

#include <functional>
#include <memory>

namespace {

using Kinds = std::vector<uint8_t>;

// The kinds of the sub-records of a panel object record, checking each length
// against the block.
Kinds SubRecordKinds(const Bytes& record) {
    // A record is a 32-byte head and then a block: a four-byte length at offset 32 that counts
    // itself, the number of sub-records at 36, 0xFF at 37 and the sub-records from 38 on. A record
    // without sub-records is therefore 38 bytes long and has a block length of 6.
    Kinds kinds;
    const size_t blockLength = DeviceLong(record, 32);
    EXPECT_EQ(32 + blockLength, record.size());
    EXPECT_EQ(blockLength % 2, 0u);
    EXPECT_EQ(record[37], 0xFF);
    size_t at = 38;
    for (int i = 0; i < record[36]; ++i) {
        const uint32_t length = DeviceLong(record, at);
        // The length of a sub-record takes in its own six-byte head: four bytes of length, the
        // kind and 0xFF.
        EXPECT_GE(length, 6u);
        EXPECT_EQ(record[at + 5], 0xFF);
        kinds.push_back(record[at + 4]);
        at += length;
        // The EXPECT above lets the test run on, so the walk has to stop by itself. With a length
        // below 6 the next read would fall inside the same sub-record, and an offset past the end
        // would read outside the record.
        if (length < 6 || at > record.size())
            return kinds;
    }
    EXPECT_GE(at + 1, 32 + blockLength); // at most the pad byte is left
    return kinds;
}

// The body of the first sub-record of a kind.
Bytes SubRecordBody(const Bytes& record, uint8_t kind) {
    // Walks the same layout as SubRecordKinds but checks nothing, so the record must be well
    // formed. The body starts after the six-byte head, hence the offset of 6 and the length less
    // 6.
    size_t at = 38;
    for (int i = 0; i < record[36]; ++i) {
        const uint32_t length = DeviceLong(record, at);
        if (record[at + 4] == kind)
            return Slice(record, at + 6, length - 6);
        at += length;
    }
    // A kind that is not there gives an empty body, the same result as a sub-record that has only
    // its head.
    return {};
}

// The object must own a batch code list, because the pointer is used without a check. Length
// counts the characters of Text, the space included: "64 00" is 5. A delay makes a record of its
// own in the code list, so this one entry is enough for sub-record 10 to appear.
void AddDelay(AllProjectObjectBaseClassV0100* object) {
    ZR_BatchCodeV0100& list = *object->BatchCode;
    list.Count = 1;
    list.Entries[0].Kind = bcDelay;
    list.Entries[0].Text = "64 00";
    list.Entries[0].Length = 5;
}

// One object set-up and the sub-record kinds expected for it in models 13, 14 and 15, in that
// order. The lists are compared as vectors, so the order of the sub-records counts as well as
// their presence.
struct KindCase {
    const char* what;
    uint16_t type;
    std::function<void(AllProjectObjectBaseClassV0100*, KQBitmap*)> setup;
    Kinds mono, c4096, c65536;
};

// The caller puts the new object on a page with AddItem and does not delete it. A type without a
// case of its own falls to the default and becomes a status item, so a new kind needs its own case
// here or its rows would test the wrong class.
AllProjectObjectBaseClassV0100* NewObject(uint16_t type) {
    switch (type) {
    case otLabel:
        return new LabelObjectBaseClassV0100();
    case otKeystoke:
        return new KeystokeObjectBaseClassV0100();
    case otTime:
        return new TimeObjectBaseClassV0100();
    case otTiming:
        return new TimingObjectBaseClassV0100();
    case otLock:
        return new LockObjectBaseClassV0100();
    case otData:
        return new DataObjectBaseClassV0100();
    case otVolumeBar:
        return new VolumeBarObjectClassV0100();
    default:
        return new SystemItemObjectBaseClassV0100();
    }
}

void Plain(AllProjectObjectBaseClassV0100* o, KQBitmap*) {
    o->Shape = 0;
}
void Framed(AllProjectObjectBaseClassV0100* o, KQBitmap*) {
    o->Shape = bsRectangle;
}
// The object only borrows the icon: the bitmap belongs to the running test, which sets the pointer
// back to null after use.
void WithIcon(AllProjectObjectBaseClassV0100* o, KQBitmap* icon) {
    o->Shape = 0;
    o->IconPicture = icon;
}
void WithBothIcons(AllProjectObjectBaseClassV0100* o, KQBitmap* icon) {
    WithIcon(o, icon);
    o->PressedIconPicture = icon;
}
// With a transparent background and no released icon, the 4096-colour form carries the pressed
// icon as kind 4. Kind 5 appears there only when both icons are set, as in WithBothIcons.
void PressedIconOnly(AllProjectObjectBaseClassV0100* o, KQBitmap* icon) {
    o->Shape = 0;
    o->BackColor = TransparentKeyColor;
    o->PressedIconPicture = icon;
}
void WithCodes(AllProjectObjectBaseClassV0100* o, KQBitmap*) {
    o->Shape = 0;
    AddDelay(o);
}
// A list of exactly one control code gets no code list sub-record, so the kinds expected are those
// of a plain key stroke. Two control codes do get one, with a count of zero; see
// CodeListOfAKeyStroke.
void SingleControlCode(AllProjectObjectBaseClassV0100* o, KQBitmap*) {
    o->Shape = 0;
    ZR_BatchCodeV0100& list = *o->BatchCode;
    list.Count = 1;
    list.Entries[0].Kind = bcControlCode;
    list.Entries[0].Text = "31";
    list.Entries[0].Length = 2;
}
// The object must have an UpCode, as locks do. The frame set here is what adds 0x21 to the
// 65536-colour list of this case; the password itself adds kind 2 at the end in all three forms.
void WithPassword(AllProjectObjectBaseClassV0100* o, KQBitmap*) {
    o->Shape = bsRectangle;
    o->UpCode->Text = "123";
    o->UpCode->Length = 3;
}

// Some patterns to keep when adding rows: a frame changes only the 65536-colour list, by adding
// 0x21, and leaves value bars as they are. An icon changes only the 4096-colour list. A code list
// adds 10 and a password adds 2 in each form. Value bars have no sub-records at all in the
// 4096-colour form.
const KindCase KindCases[] = {
    {"key stroke", otKeystoke, Plain, {4, 5, 7}, {7}, {4, 5, 0x22, 0x20}},
    {"framed key stroke", otKeystoke, Framed, {4, 5, 7}, {7}, {4, 5, 0x21, 0x22, 0x20}},
    {"key stroke with codes",
     otKeystoke,
     WithCodes,
     {4, 5, 7, 10},
     {7, 10},
     {4, 5, 0x22, 0x20, 10}},
    {"key stroke with a control code",
     otKeystoke,
     SingleControlCode,
     {4, 5, 7},
     {7},
     {4, 5, 0x22, 0x20}},
    {"key stroke with icon", otKeystoke, WithIcon, {4, 5, 7}, {7, 4}, {4, 5, 0x22, 0x20}},
    {"key stroke with both icons",
     otKeystoke,
     WithBothIcons,
     {4, 5, 7},
     {7, 4, 5},
     {4, 5, 0x22, 0x20}},
    {"transparent key stroke with a pressed icon",
     otKeystoke,
     PressedIconOnly,
     {4, 5, 7},
     {7, 4},
     {4, 5, 0x22, 0x20}},
    {"timer", otTiming, Plain, {4, 5, 7}, {7}, {4, 5, 0x22, 0x20}},
    {"timer with codes", otTiming, WithCodes, {4, 5, 7, 10}, {7, 10}, {4, 5, 0x22, 0x20, 10}},
    {"transparent timer with a pressed icon",
     otTiming,
     PressedIconOnly,
     {4, 5, 7},
     {7, 4},
     {4, 5, 0x22, 0x20}},
    {"label", otLabel, Plain, {4}, {7}, {4, 0x22}},
    {"framed label", otLabel, Framed, {4}, {7}, {4, 0x21, 0x22}},
    {"label with icon", otLabel, WithIcon, {4}, {7, 4}, {4, 0x22}},
    {"lock", otLock, Plain, {4, 5}, {7}, {4, 5, 0x22}},
    {"lock with password", otLock, WithPassword, {4, 5, 2}, {7, 2}, {4, 5, 0x21, 0x22, 2}},
    {"lock with both icons", otLock, WithBothIcons, {4, 5}, {7, 4, 5}, {4, 5, 0x22}},
    {"clock", otTime, Plain, {4, 9}, {7, 9}, {4, 9}},
    {"framed clock", otTime, Framed, {4, 9}, {7, 9}, {4, 9, 0x21}},
    {"clock with icon", otTime, WithIcon, {4, 9}, {7, 9, 4}, {4, 9}},
    {"numeric display", otData, Plain, {4, 9}, {7, 9}, {4, 9}},
    {"framed numeric display", otData, Framed, {4, 9}, {7, 9}, {4, 9, 0x21}},
    {"numeric display with icon", otData, WithIcon, {4, 9}, {7, 9, 4}, {4, 9}},
    {"value bar", otVolumeBar, Plain, {4, 9}, {}, {4, 7, 0x22, 0x0D}},
    {"framed value bar", otVolumeBar, Framed, {4, 9}, {}, {4, 7, 0x22, 0x0D}},
    {"status item", otSystemItem, Plain, {4}, {7}, {4}},
    {"status item with icon", otSystemItem, WithIcon, {4}, {7, 4}, {4}},
};

} // namespace

// Each model gets a fresh project, and the objects of all cases pile up on one page. Every record
// is checked alone right after its set-up, and the walk over the whole body then covers all the
// objects together.
TEST_F(ImageTest, SubRecordsOfEveryObjectKindInEveryForm) {
    KQBitmap icon(8, 8, Gdiplus::PixelFormat24bppRGB);
    for (uint16_t model : {13, 14, 15}) {
        NewProject(model);
        AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
        for (const KindCase& c : KindCases) {
            SCOPED_TRACE(std::string(c.what) + " in model " + std::to_string(model));
            AllProjectObjectBaseClassV0100* object = NewObject(c.type);
            ASSERT_TRUE(page->AddItem(object));
            object->Left = 10;
            object->Top = 12;
            object->Width = 40;
            object->Height = 24;
            c.setup(object, &icon);
            const Bytes record = RecordOf(object);
            // SubRecordKinds reads up to offset 37 without a size check, so a shorter record must
            // end the test here.
            ASSERT_GE(record.size(), 38u);
            EXPECT_EQ(DeviceLong(record, 0), record.size());
            const Kinds& expected = model == 13 ? c.mono : model == 14 ? c.c4096 : c.c65536;
            EXPECT_EQ(SubRecordKinds(record), expected);
            // One local bitmap serves all cases, so the object lets go of it before the next case.
            // The body walked after the loop therefore holds these objects without their icons.
            object->IconPicture = nullptr;
            object->PressedIconPicture = nullptr;
        }
        EXPECT_TRUE(WalkImageBody(Body()));
        dialogs.Clear();
        CloseProject();
    }
}

// Both objects get the same field values, so the differences expected below come from their type
// alone: the kind at offset 14 and the eight bytes from offset 24.
TEST_F(ImageTest, KeyStrokeAndTimerHeads) {
    NewProject(15);
    AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
    auto* key = Add<KeystokeObjectBaseClassV0100>(page);
    auto* timer = Add<TimingObjectBaseClassV0100>(page);
    for (AllProjectObjectBaseClassV0100* o :
         {static_cast<AllProjectObjectBaseClassV0100*>(key),
          static_cast<AllProjectObjectBaseClassV0100*>(timer)}) {
        o->Left = 10;
        o->Top = 20;
        o->Width = 64;
        o->Height = 32;
        o->KeyId = 0x1234;
        o->HasKeyId = 1;
        o->Semaphore = 0x0107;
        o->KeyValue = 0x0209;
        o->GroupOrKind = 3;
        o->RepeatRate = 4;
        // This is wider than 16 bits. The head has room for the low word only, so 0x10055 is
        // expected as 0x55, 0x00 at offset 20.
        o->PageSwitch = 0x10055;
    }
    // The tail of a key stroke starts with the low bytes of Semaphore (0x0107 gives 7) and
    // KeyValue (0x0209 gives 9). A timer has the same values set but leaves all eight bytes at
    // 0xFF.
    for (auto [o, latchingKind, plainKind, tail] :
         {std::make_tuple(static_cast<AllProjectObjectBaseClassV0100*>(key), 2, 0,
                          Bytes{7, 9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
          std::make_tuple(static_cast<AllProjectObjectBaseClassV0100*>(timer), 6, 6,
                          Bytes(8, 0xFF))}) {
        SCOPED_TRACE(o->ItemType);
        o->Latching = 1;
        Bytes r = RecordOf(o);
        EXPECT_EQ(DeviceWord(r, 4), static_cast<uint16_t>(o->Handle));
        // The four hex digits of the key id sit in the top four bits of the four coordinate words,
        // low byte first. Left 10 with digit 1 is 0x100A and top 20 with digit 2 is 0x2014. The
        // right edge 10 + 64 - 1 = 73 with digit 3 is 0x3049, and the bottom edge 20 + 32 - 1 = 51
        // with digit 4 is 0x4033.
        EXPECT_EQ(Slice(r, 6, 8), (Bytes{0x0A, 0x10, 0x14, 0x20, 0x49, 0x30, 0x33, 0x40}));
        EXPECT_EQ(r[14], latchingKind);
        EXPECT_EQ(r[19], 3);
        EXPECT_EQ(Slice(r, 20, 4), (Bytes{0x55, 0x00, 4, 0x33}));
        EXPECT_EQ(Slice(r, 24, 8), tail);
        // Without latching a key stroke changes kind from 2 to 0 while a timer stays 6, and both
        // drop GroupOrKind to 0. Without a key id the coordinate words are the bare edges, even
        // though KeyId still holds 0x1234.
        o->Latching = 0;
        o->HasKeyId = 0;
        r = RecordOf(o);
        EXPECT_EQ(r[14], plainKind);
        EXPECT_EQ(r[19], 0);
        EXPECT_EQ(Slice(r, 6, 8), (Bytes{10, 0, 20, 0, 73, 0, 51, 0}));
    }
}

TEST_F(ImageTest, CodeListOfAKeyStroke) {
    NewProject(14);
    auto* key = Add<KeystokeObjectBaseClassV0100>(Child(Project(), 3));
    ZR_BatchCodeV0100& list = *key->BatchCode;
    // Two control codes: a list of no records.
    list.Count = 2;
    for (int i = 0; i < 2; ++i) {
        list.Entries[i].Kind = bcControlCode;
        list.Entries[i].Text = "31";
        list.Entries[i].Length = 2;
    }
    EXPECT_EQ(SubRecordBody(RecordOf(key), srCodeList), (Bytes{0, 0}));
    list.Entries[1].Kind = bcX10;
    list.Entries[1].Text = "00 05 02 03";
    list.Entries[1].Length = 11;
    // The first entry is still a control code and makes no record, so the count is 1 for two
    // entries. After the count and a zero byte comes one record of six bytes, its length first.
    // The four text bytes shrink to two: 0x05, and 0x32 with the 3 in the high half and the 2 in
    // the low half.
    EXPECT_EQ(SubRecordBody(RecordOf(key), srCodeList), (Bytes{1, 0, 0, 6, 2, 0xFF, 0x05, 0x32}));
}

TEST_F(ImageTest, PasswordSubRecord) {
    // A password sub-record is the six-byte head, a count byte and at most eight characters,
    // padded with 0xFF to an even size that its length includes. "abc" gives 6 + 1 + 3 = 10 and
    // needs no pad; "abcd" gives 11 and is padded to 12. Nine characters are cut to eight, which
    // gives 15 and a pad. The length 0x0100, whose low byte is 0, gives no sub-record.
    struct Case {
        const char* text;
        uint16_t length;
        Bytes record; // empty: none
    } const cases[] = {
        {"", 0, {}},
        {"abc", 3, {0, 0, 0, 10, 2, 0xFF, 3, 'a', 'b', 'c'}},
        {"abcd", 4, {0, 0, 0, 12, 2, 0xFF, 4, 'a', 'b', 'c', 'd', 0xFF}},
        {"123456789", 9, {0, 0, 0, 16, 2, 0xFF, 8, '1', '2', '3', '4', '5', '6', '7', '8', 0xFF}},
        // The length field says more than the text holds.
        {"ab", 6, {0, 0, 0, 10, 2, 0xFF, 2, 'a', 'b', 0xFF}},
        {"abc", 0x0100, {}},
    };
    NewProject(14);
    auto* lock = Add<LockObjectBaseClassV0100>(Child(Project(), 3));
    ASSERT_NE(lock->UpCode, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        lock->UpCode->Text = c.text;
        lock->UpCode->Length = c.length;
        const Bytes r = RecordOf(lock);
        const Kinds kinds = SubRecordKinds(r);
        if (c.record.empty()) {
            EXPECT_EQ(kinds, Kinds{7});
            continue;
        }
        ASSERT_EQ(kinds, (Kinds{7, 2}));
        // The password comes last; the block is even.
        const size_t blockEnd = 32 + DeviceLong(r, 32);
        // The expected records already hold their own pad byte and are all of even size, so the
        // last term is 0 here. For "abc" the record starts 10 bytes before the end of the block.
        const size_t at = blockEnd - c.record.size() - (c.record.size() % 2);
        EXPECT_EQ(Slice(r, at, c.record.size()), c.record);
    }
}

// The object id of these two kinds is spread over the coordinate words just as a key id is: the
// digits 0, 1, 0, 5 of 0x0105 add 0x1000 to the top word and 0x5000 to the bottom word. Its low
// byte also stands at offsets 16 and 24.
TEST_F(ImageTest, FeedbackIdAndValueBarParameters) {
    NewProject(15);
    AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
    auto* data = Add<DataObjectBaseClassV0100>(page);
    auto* bar = Add<VolumeBarObjectClassV0100>(page);
    for (AllProjectObjectBaseClassV0100* o : {static_cast<AllProjectObjectBaseClassV0100*>(data),
                                              static_cast<AllProjectObjectBaseClassV0100*>(bar)}) {
        o->ObjectId = 0x0105;
        o->Left = 10;
        o->Top = 20;
        o->Width = 64;
        o->Height = 32;
        o->IconAlign = 2;
        o->CaptionAlign = 1;
        const Bytes r = RecordOf(o);
        EXPECT_EQ(DeviceWord(r, 6), 10);
        EXPECT_EQ(DeviceWord(r, 8), 0x1000 + 20);
        EXPECT_EQ(DeviceWord(r, 10), 73);
        EXPECT_EQ(DeviceWord(r, 12), 0x5000 + 51);
        EXPECT_EQ(r[14], o == data ? 9 : 11);
        EXPECT_EQ(r[16], 0x05);
        // The two alignments are set to different values so that this byte shows which one was
        // taken: CaptionAlign for the numeric display, IconAlign for the value bar.
        EXPECT_EQ(r[18], o == data ? 1 : 2);
        EXPECT_EQ(r[19], 0);
        EXPECT_EQ(r[24], 0x05);
        EXPECT_EQ(Slice(r, 25, 7), Bytes(7, 0xFF));
    }
    bar->KeyValue = 300; // maximum
    bar->Semaphore = 7;  // minimum
    bar->BarDirection = 3;
    bar->BarColor = 0x0000FF;
    const Bytes r = RecordOf(bar);
    const Bytes body = SubRecordBody(r, srBarParameters);
    const uint16_t colour = ColorToDevice16(0x0000FF);
    // After the colour, low byte first, come the direction 3, the maximum and the minimum. These
    // limits are single bytes, so the maximum 300 (0x012C) is written as 44. The object's width 64
    // and height 32 follow as words.
    EXPECT_EQ(body,
              (Bytes{0xFF, 0xFF, static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                     0xFF, 0xFF, 3, 44, 7, 0xFF, 0xFF, 0xFF, 64, 0, 32, 0, 0xFF, 0xFF}));

    // The 4096-colour value bar: an empty block that counts none.
    CloseProject();
    NewProject(14);
    auto* bar4096 = Add<VolumeBarObjectClassV0100>(Child(Project(), 3));
    const Bytes b = RecordOf(bar4096);
    ASSERT_EQ(b.size(), 38u);
    // The block length of 6 covers just the block's own head, high byte first in this model, so
    // the record is 32 + 6 = 38 bytes.
    EXPECT_EQ(Slice(b, 32, 6), (Bytes{0, 0, 0, 6, 0, 0xFF}));
}

// These kinds carry neither a key id nor the latching rule of the key stroke. KeyId and HasKeyId
// are set, yet the coordinate words must come out bare.
TEST_F(ImageTest, LabelClockAndStatusItemHeads) {
    NewProject(15);
    AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
    auto* label = Add<LabelObjectBaseClassV0100>(page);
    auto* clock = Add<TimeObjectBaseClassV0100>(page);
    auto* item = Add<SystemItemObjectBaseClassV0100>(page);
    for (AllProjectObjectBaseClassV0100* o : {static_cast<AllProjectObjectBaseClassV0100*>(label),
                                              static_cast<AllProjectObjectBaseClassV0100*>(clock),
                                              static_cast<AllProjectObjectBaseClassV0100*>(item)}) {
        o->Shape = bsEllipse;
        o->GroupOrKind = 2;
        o->DisplayLayer = 1;
        o->RepeatRate = 5;
        o->PageSwitch = 0x0077;
        o->KeyId = 0x1234;
        o->HasKeyId = 1;
        o->Left = 10;
        o->Top = 20;
        o->Width = 64;
        o->Height = 32;
    }
    // A status item has its title colour at offset 20, where the label and the clock have
    // PageSwitch. The transparent colour is written as 0x0022, so its row expects 0x22, 0 and not
    // 0x77, 0.
    item->TitleColor = TransparentKeyColor;
    struct Case {
        AllProjectObjectBaseClassV0100* object;
        uint8_t kind;
        // Labels and clocks carry GroupOrKind only while Latching is 0, the reverse of key strokes
        // and timers, which carry it only while latching. A status item carries it either way.
        uint8_t groupLatched, groupFree;
        Bytes at20; // offsets 20-22
    } const cases[] = {
        {label, 1, 0, 2, {0x77, 0, 1}},
        {clock, 5, 0, 2, {0x77, 0, 5}},
        {item, 12, 2, 2, {0x22, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        c.object->Latching = 0;
        Bytes r = RecordOf(c.object);
        EXPECT_EQ(Slice(r, 6, 8), (Bytes{10, 0, 20, 0, 73, 0, 51, 0})); // no key id
        EXPECT_EQ(r[14], c.kind);
        EXPECT_EQ(r[15], 1);
        EXPECT_EQ(r[16], bsEllipse);
        EXPECT_EQ(r[19], c.groupFree);
        EXPECT_EQ(Slice(r, 20, 3), c.at20);
        EXPECT_EQ(r[23], 0x33);
        EXPECT_EQ(Slice(r, 24, 8), Bytes(8, 0xFF));
        c.object->Latching = 1;
        r = RecordOf(c.object);
        EXPECT_EQ(r[19], c.groupLatched);
    }
}

// A monochrome status item's title colour is an index into the palette: the head
// carries the device value of the palette colour, not of the index.
TEST_F(ImageTest, AMonochromeStatusItemCarriesItsPaletteColour) {
    NewProject(13);
    auto* item = Add<SystemItemObjectBaseClassV0100>(Child(Project(), 3));
    const struct {
        uint32_t titleColor;
        uint16_t word;
    } cases[] = {{3, 0x1082}, {0, 0xFFDF}, {TransparentKeyColor, 0x0022}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titleColor);
        item->TitleColor = c.titleColor;
        EXPECT_EQ(DeviceWord(RecordOf(item), 20), c.word);
    }
}

// The writers draw an object with index colours in place of its own and must put the fields back
// afterwards. Each field compared below is given a value of its own before the compile, so a
// writer that forgets to restore one shows up here.
TEST_F(ImageTest, ObjectsAreLeftAsTheyWereFoundAfterACompile) {
    for (uint16_t model : {13, 14, 15}) {
        SCOPED_TRACE(model);
        NewProject(model);
        AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
        std::vector<AllProjectObjectBaseClassV0100*> objects;
        for (uint16_t type :
             {otLabel, otKeystoke, otTime, otTiming, otLock, otData, otVolumeBar, otSystemItem}) {
            AllProjectObjectBaseClassV0100* o = NewObject(type);
            ASSERT_TRUE(page->AddItem(o));
            EXPECT_NE(FindObjectRecordWriter(type), nullptr);
            o->Content = "12:00";
            o->Left = 4;
            o->Top = 6;
            o->Width = 50;
            o->Height = 30;
            o->PressedState = 1;
            o->BackColor = 0x123456;
            o->TitleColor = 0x654321;
            o->Shape = bsRectangle;
            // Not every kind has a batch code list, and AddDelay needs one.
            if (o->BatchCode != nullptr)
                AddDelay(o);
            objects.push_back(o);
        }
        const Bytes body = Body();
        ASSERT_FALSE(body.empty());
        EXPECT_TRUE(WalkImageBody(body));
        for (AllProjectObjectBaseClassV0100* o : objects) {
            SCOPED_TRACE(o->ItemType);
            EXPECT_EQ(o->Content, "12:00");
            EXPECT_EQ(o->PressedState, 1);
            EXPECT_EQ(o->BackColor, 0x123456u);
            EXPECT_EQ(o->TitleColor, 0x654321u);
        }
        TMemoryStream out;
        // A second compile of the same objects must still give an image, so the first one may
        // leave nothing behind that stops it.
        EXPECT_GT(BuildProjectImage(Project(), &out, DesignerTestKeys(), Now()), 0u);
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        dialogs.Clear();
        CloseProject();
    }
}

// The key stroke is added first but lies on the higher layer, so writing the objects in the order
// they were added would fail here.
TEST_F(ImageTest, ALabelIsWrittenBeforeAKeyStrokeOfAHigherLayer) {
    NewProject(15);
    AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
    auto* key = Add<KeystokeObjectBaseClassV0100>(page);
    auto* label = Add<LabelObjectBaseClassV0100>(page);
    key->DisplayLayer = 2;
    label->DisplayLayer = 1;
    const Bytes record = RecordOf(page);
    // Past the page's head and block, the first object record is the label's.
    size_t at = DeviceLong(record, 0);
    ASSERT_LT(at + 32, record.size());
    EXPECT_EQ(record[at + 14], okLabel);
    EXPECT_EQ(DeviceWord(record, at + 4), static_cast<uint16_t>(label->Handle));
    at += DeviceLong(record, at);
    ASSERT_LT(at + 32, record.size());
    EXPECT_EQ(record[at + 14], okKeystroke);
}

TEST_F(ImageTest, AMonochromeWhitePageGivesLevel0Corners) {
    NewProject(13);
    AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
    page->BackColor = 0xFFFFFF;
    auto* key = Add<KeystokeObjectBaseClassV0100>(page);
    key->Left = 8;
    key->Top = 8;
    key->Width = 40;
    key->Height = 24;
    key->Shape = bsEllipse;
    const Bytes record = RecordOf(page);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    const size_t at = DeviceLong(record, 0);
    const Bytes key4 = SubRecordBody(Slice(record, at, DeviceLong(record, at)), srReleased);
    ASSERT_GE(key4.size(), 4u);
    EXPECT_EQ((Bytes{key4[0], key4[1], key4[2], key4[3]}), (Bytes{0, 40, 0, 24}));
    // Two bits a pixel make four pixels a byte, the leftmost in the top bits, so a row of 40
    // pixels takes 10 bytes. The pixels start after the four bytes of width and height: the top
    // right corner is in byte 13, and row 23 starts at 4 + 230 = 234.
    const size_t row = 40 / 4;
    // The corners show the white page: level 0; the frame is black: level 3.
    EXPECT_EQ(key4[4] >> 6, 0);
    EXPECT_EQ(key4[4 + row - 1] & 3, 0);
    EXPECT_EQ(key4[4 + 23 * row] >> 6, 0);
    // Halfway down, the ellipse touches the left edge, so the first pixel of row 12, in byte 124,
    // belongs to the frame.
    EXPECT_EQ(key4[4 + 12 * row] >> 6, 3);
}

TEST_F(ImageTest, ARefusedCompileLeavesTheObjectsAsTheyWere) {
    NewProject(14);
    AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
    auto* clock = Add<TimeObjectBaseClassV0100>(page);
    auto* key = Add<KeystokeObjectBaseClassV0100>(page);
    clock->Content = "10:20";
    key->PressedState = 1;
    key->BackColor = 0x102030;
    // A device on a page has no object record: the compile stops there.
    page->AppendItem(new DeviceObjectBaseClassV0100());
    // A refused compile shows as an empty body. The fields must be restored on this path too, not
    // only after a compile that succeeds.
    EXPECT_TRUE(Body().empty());
    EXPECT_EQ(clock->Content, "10:20");
    EXPECT_EQ(key->PressedState, 1);
    EXPECT_EQ(key->BackColor, 0x102030u);
}

// Objects placed past the right edge of the 160-pixel monochrome page are cut to no
// width: their captions, value bars and icons have no pixels to be drawn on, and the
// compile goes through without reporting a failure.
TEST_F(ImageTest, ObjectsOffAMonochromePageCompileWithoutMessages) {
    KQBitmap icon(8, 8, Gdiplus::PixelFormat24bppRGB);
    const uint16_t types[] = {otLabel, otKeystoke, otTiming,    otLock,
                              otTime,  otData,     otVolumeBar, otSystemItem};
    for (uint16_t type : types) {
        SCOPED_TRACE(type);
        // Cleared for each type, so that a message found below belongs to the type named in the
        // trace.
        dialogs.Clear();
        NewProject(13);
        AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
        AllProjectObjectBaseClassV0100* object = NewObject(type);
        ASSERT_TRUE(page->AddItem(object));
        object->Left = 200;
        object->Top = 10;
        object->Width = 46;
        object->Height = 20;
        object->Content = "Text";
        object->IconPicture = &icon;
        const Bytes record = RecordOf(page);
        // Taken back before the assertions, since a failed ASSERT leaves the test at once and the
        // object would keep a pointer to a local bitmap.
        object->IconPicture = nullptr;
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        const size_t at = DeviceLong(record, 0);
        ASSERT_LT(at + 32, record.size());
        const Bytes grey = SubRecordBody(Slice(record, at, DeviceLong(record, at)), srReleased);
        ASSERT_GE(grey.size(), 4u);
        // A label is painted onto the page (and measured, which cuts its width) before
        // its record is written; the other kinds are written while they are still whole.
        const uint8_t greyWidth = type == otLabel ? 0 : 46;
        EXPECT_EQ((Bytes{grey[0], grey[1], grey[2], grey[3]}), (Bytes{0, greyWidth, 0, 20}));
        // The right edge 200 + 46 = 246 is cut to the page's 160 while Left stays at 200, so the
        // width ends up as -40. Code that uses the width after the cut has to take a negative
        // value as no pixels.
        EXPECT_EQ(object->Width, 160 - 200);
        CloseProject();
    }
}
