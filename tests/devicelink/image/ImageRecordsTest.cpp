// Exact bytes of the image head, the page, device, container, key and icon records
// and the record frame.
#include "ImageFixture.h"

#include "BatchCode.h"
#include "CaptionLine.h"
#include "Classes.h"
#include "DeviceImage.h"
#include "KQBitmap.h"
#include "ObjectRecordWriters.h"
#include "ProjectImage.h"
#include "RecordFrame.h"

#include <functional>

namespace {

// Pins the bytes that a project's objects write into a device image, offset by offset. A test
// builds a project with NewProject, changes fields of its objects, then takes the whole image
// through Body or one object's bytes through RecordOf and compares slices. NewProject leaves
// ProjectType at 4, 5 or 6, and DeviceWord and DeviceLong read in that type's order, so one offset
// check serves several types; raw byte vectors pin the order itself. Tests that loop over models
// clear the dialogs and close the project before the next pass, because both outlive the loop
// body.
struct HeadCase {
    uint16_t model;
    uint8_t type;
    // Raw bytes of the word 100, so the byte order is checked without DeviceWord, which follows
    // ProjectType itself.
    Bytes hundred;    // offset 32
    // Lower than the four children NewProject creates: the head counts 2 for models 13 and 14 and
    // 3 for model 15.
    uint8_t children; // offset 52
    // A long 6 in device order, then 0 and 0xFF: the same six bytes that an empty sub-record block
    // has.
    Bytes tag;        // offset 68
};

const HeadCase HeadCases[] = {
    {13, 4, {0x00, 0x64}, 2, {0, 0, 0, 6, 0, 0xFF}},
    {14, 5, {0x00, 0x64}, 2, {0, 0, 0, 6, 0, 0xFF}},
    {15, 6, {0x64, 0x00}, 3, {6, 0, 0, 0, 0, 0xFF}},
};

} // namespace

TEST_F(ImageTest, NewProjectsOfEveryTypeGiveTheImageHeadAndWalk) {
    for (const HeadCase& c : HeadCases) {
        SCOPED_TRACE(c.model);
        NewProject(c.model);
        // The reads below depend on ProjectType, so a wrong type ends the test here instead of
        // failing at every offset.
        ASSERT_EQ(ProjectType, c.type);
        const Bytes body = Body();
        // The head ends at 74, behind the six tag bytes at 68; with a shorter body the slices
        // below would run out of range.
        ASSERT_GE(body.size(), 74u);
        Bytes name(32, 0);
        const char text[] = "XJP_MakeFormProject";
        // Copies the 19 characters without their terminator; the other 13 of the 32 bytes stay
        // zero from the vector's fill.
        std::copy(text, text + 19, name.begin());
        EXPECT_EQ(Slice(body, 0, 32), name);
        EXPECT_EQ(Slice(body, 32, 2), c.hundred);
        // Offset 34 holds the length of the head alone, offset 38 the length of the whole body.
        EXPECT_EQ(DeviceLong(body, 34), 74u);
        EXPECT_EQ(DeviceLong(body, 38), body.size());
        EXPECT_EQ(DeviceLong(body, 42), 0u);
        EXPECT_EQ(DeviceWord(body, 46), 0xFFFF);
        EXPECT_EQ(DeviceWord(body, 48), 0);
        EXPECT_EQ(DeviceWord(body, 50), 100);
        EXPECT_EQ(body[52], c.children);
        EXPECT_EQ(Slice(body, 53, 7), (Bytes{0x65, 0x63, 0x74, 0, 0, 0, 0}));
        EXPECT_EQ(body[60], 1);
        EXPECT_EQ(body[61], static_cast<uint8_t>(Project()->StatusBarFlags));
        EXPECT_EQ(Slice(body, 62, 6), Bytes(6, 0xFF));
        EXPECT_EQ(Slice(body, 68, 6), c.tag);
        EXPECT_TRUE(WalkImageBody(body));

        // The "System Page" is the last record: 22-byte head, 6-byte empty block.
        const Bytes page = RecordOf(Child(Project(), 3));
        ASSERT_EQ(page.size(), 28u);
        // RecordOf writes into an empty stream, yet the bytes equal those at the image's end, so
        // nothing in this record depends on its position.
        EXPECT_EQ(Slice(body, body.size() - 28, 28), page);
        // The first long covers the record itself and the second adds its child records; without
        // children both are 22 + 6 = 28.
        EXPECT_EQ(DeviceLong(page, 0), 28u);
        EXPECT_EQ(DeviceLong(page, 4), 28u);
        EXPECT_EQ(page[12], 0);
        // Byte 13 tells page kinds apart: 4 for the System Page, 0 for a page under a device.
        EXPECT_EQ(page[13], 4);
        EXPECT_EQ(Slice(page, 22, 6), c.tag); // the empty block reads as the tag
        dialogs.Clear();
        CloseProject();
    }
}

// Colours go in with red in the low byte and come out as 5-6-5 words with red on top. Two rows are
// special. The key colour 0x030103 would shift down to 0 but gives 0x0022. 0x100400 has green 4 >>
// 2 = 1 and blue 0x10 >> 3 = 2, which would also be 0x0022, so it moves on to 0x0023 and cannot be
// taken for the key colour.
TEST_F(ImageTest, DeviceColours) {
    struct {
        uint32_t color;
        uint16_t device;
    } cases[] = {{0x0000FF, 0xF800}, {0x00FF00, 0x07E0}, {0xFF0000, 0x001F}, {0xFFFFFF, 0xFFFF},
                 {0x030103, 0x0022}, {0x100400, 0x0023}, {0x000000, 0x0000}};
    for (const auto& c : cases)
        EXPECT_EQ(ColorToDevice16(c.color), c.device) << std::hex << c.color;
    // The ARGB form has red in bits 16 to 23, and its alpha does not affect the result. 0xFF001008
    // gives green 0x10 >> 2 = 4, shifted to 0x80, plus blue 8 >> 3 = 1, so 0x0081.
    EXPECT_EQ(ArgbToDevice16(0x80FF0000), 0xF800);
    EXPECT_EQ(ArgbToDevice16(0xFF001008), 0x0081);
    EXPECT_EQ(ArgbToDevice16(0x00000401), 0x0020);
}

TEST_F(ImageTest, DeviceRecordVectorsInBothByteOrders) {
    struct {
        uint16_t model;
        Bytes headLength;
    } cases[] = {{15, {0x28, 0, 0, 0}}, {14, {0, 0, 0, 0x28}}, {13, {0, 0, 0, 0x28}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        NewProject(c.model);
        auto* device = Add<DeviceObjectBaseClassV0100>(Project());
        ASSERT_NE(device, nullptr);
        device->Content = "";
        device->DeviceAddress = 0;
        // Values wider than a byte show which part is kept: the record holds the low bytes, 0x01
        // at offset 17 and 0x07 at offset 18.
        device->ShowSystemPageFlags = 0xFF01;
        device->ObjectId = 0x0207;
        device->PressedTitleColor = 0x0000FF;
        Bytes record = RecordOf(device);
        // A 22-byte head plus an 18-byte name block.
        ASSERT_EQ(record.size(), 40u);
        EXPECT_EQ(Slice(record, 0, 4), c.headLength);
        EXPECT_EQ(DeviceLong(record, 4), 40u); // no pages: both lengths equal
        EXPECT_EQ(DeviceWord(record, 8), 0xFFFF);
        EXPECT_EQ(DeviceWord(record, 10), static_cast<uint16_t>(device->Handle));
        EXPECT_EQ(record[12], 0);
        EXPECT_EQ(record[13], 0);
        // Type 4 passes the title colour through GetDrawColor before the conversion, so its
        // expected word is computed the same way; the other types convert red directly to 0xF800.
        const uint16_t red =
            ProjectType == 4 ? ColorToDevice16(device->GetDrawColor(0xFF)) : 0xF800;
        EXPECT_EQ(DeviceWord(record, 14), red);
        // An address of 0 is written as 0xFF; the check with address 5 below shows that other
        // values go in as they are.
        EXPECT_EQ(record[16], 0xFF);
        EXPECT_EQ(record[17], 0x01);
        EXPECT_EQ(record[18], 0x07);
        EXPECT_EQ(Slice(record, 19, 3), Bytes(3, 0xFF));
        // Name block: 18 bytes, one sub-record of kind 4 holding the empty caption line.
        EXPECT_EQ(DeviceLong(record, 22), 18u);
        EXPECT_EQ(record[26], 1);
        EXPECT_EQ(record[27], 0xFF);
        // The sub-record is 12 bytes: its own 6-byte head and an empty caption line of 6, made of
        // 0xFFFF, width 0 and height 16.
        EXPECT_EQ(DeviceLong(record, 28), 12u);
        EXPECT_EQ(record[32], 4);
        EXPECT_EQ(record[33], 0xFF);
        EXPECT_EQ(DeviceWord(record, 34), 0xFFFF);
        EXPECT_EQ(DeviceWord(record, 36), 0);
        EXPECT_EQ(DeviceWord(record, 38), 16);

        device->DeviceAddress = 5;
        EXPECT_EQ(RecordOf(device)[16], 5);
        dialogs.Clear();
        CloseProject();
    }
}

TEST_F(ImageTest, DevicesWithPagesAndKeysWalk) {
    for (uint16_t model : {13, 14, 15}) {
        SCOPED_TRACE(model);
        NewProject(model);
        DeviceObjectBaseClassV0100* device = AddDevice(2);
        device->Content = "Living room";
        Child(device, 1)->Content = "Page one";
        const Bytes body = Body();
        ASSERT_FALSE(body.empty());
        EXPECT_TRUE(WalkImageBody(body));
        // One more than in a new project: the added device counts once and its pages do not count
        // here.
        EXPECT_EQ(body[52], model == 15 ? 4 : 3);

        const Bytes record = RecordOf(device);
        // The device was added last, so its record closes the body together with its key container
        // and pages.
        EXPECT_EQ(Slice(body, body.size() - record.size(), record.size()), record);
        EXPECT_EQ(record[12], 3); // its key container and two pages
        // Child 0 of a device is its key container, so index 1 is the first page.
        const Bytes page = RecordOf(Child(device, 1));
        EXPECT_EQ(page[13], 0);
        EXPECT_EQ(page[26], 1); // the title sub-record
        EXPECT_EQ(DeviceLong(page, 22) % 2, 0u);
        EXPECT_EQ(DeviceLong(page, 0), 22 + DeviceLong(page, 22));
        EXPECT_EQ(page[32], 4);
        // The caption line starts at 34, after the 22-byte record head, the 6-byte block head and
        // the 6-byte sub-record head. Its width follows the leading word, at 36.
        const uint16_t w = DeviceWord(page, 36);
        EXPECT_GT(w, 0);
        EXPECT_LE(w, 80);
        // Type 6 stores one bit per pixel and the other types two, with rows rounded up to whole
        // bytes. A title 30 pixels wide takes 4 bytes a row on type 6 and 8 on the others.
        const uint32_t rowBytes = ProjectType == 6 ? (w + 7u) / 8u : (w + 3u) / 4u;
        // Sub-record head, line head and 16 rows. Sixteen rows give an even byte count, so a title
        // needs no pad.
        EXPECT_EQ(DeviceLong(page, 28), 6u + 6u + 16u * rowBytes);
        dialogs.Clear();
        CloseProject();
    }
}

TEST_F(ImageTest, FixedKeyContainerAndKeyRecords) {
    NewProject(15);
    AllProjectObjectBaseClassV0100* system = Child(Project(), 0);
    const Bytes record = RecordOf(system);
    // A 28-byte container record followed by 4 system keys and 9 hardware keys of 38 bytes, 522
    // bytes in all.
    ASSERT_EQ(record.size(), 28u + 13u * 38u);
    EXPECT_EQ(DeviceLong(record, 0), 28u);
    EXPECT_EQ(DeviceLong(record, 4), record.size());
    EXPECT_EQ(record[12], 13);
    EXPECT_EQ(record[13], 1);
    EXPECT_EQ(Slice(record, 14, 8), Bytes(8, 0xFF));
    EXPECT_EQ(Slice(record, 22, 6), (Bytes{6, 0, 0, 0, 0, 0xFF}));

    // Children 0 to 3 are the system keys, so index 4 is the first hardware key.
    auto* key = dynamic_cast<ButtonObjectBaseClassV0100*>(Child(system, 4));
    ASSERT_NE(key, nullptr);
    // The four nibbles of the id land in the top four bits of the words at 6, 8, 10 and 12. Here
    // 0, 1, 2, 3 over the base words 0, 0, 1, 1 give 0x0000, 0x1000, 0x2001 and 0x3001. With
    // HasKeyId 0 the base words remain.
    key->KeyId = 0x0123;
    key->HasKeyId = 1;
    key->Latching = 1;
    key->GroupOrKind = 3;
    // Does not fit a word: the record keeps the low 16 bits, 0x2345.
    key->PageSwitch = 0x12345;
    key->RepeatRate = 2;
    Bytes k = RecordOf(key);
    ASSERT_EQ(k.size(), 38u);
    EXPECT_EQ(DeviceLong(k, 0), 38u);
    EXPECT_EQ(DeviceWord(k, 4), static_cast<uint16_t>(key->Handle));
    EXPECT_EQ(DeviceWord(k, 6), 0x0000);
    EXPECT_EQ(DeviceWord(k, 8), 0x1000);
    EXPECT_EQ(DeviceWord(k, 10), 0x2001);
    EXPECT_EQ(DeviceWord(k, 12), 0x3001);
    EXPECT_EQ(k[14], 4);
    EXPECT_EQ(k[19], 3);
    EXPECT_EQ(DeviceWord(k, 20), 0x2345);
    EXPECT_EQ(k[22], 2);
    EXPECT_EQ(k[23], 0x33);
    EXPECT_EQ(Slice(k, 24, 8), Bytes(8, 0xFF));
    EXPECT_EQ(Slice(k, 32, 6), (Bytes{6, 0, 0, 0, 0, 0xFF}));

    key->HasKeyId = 0;
    key->Latching = 0;
    k = RecordOf(key);
    EXPECT_EQ(DeviceWord(k, 6), 0);
    EXPECT_EQ(DeviceWord(k, 8), 0);
    EXPECT_EQ(DeviceWord(k, 10), 1);
    EXPECT_EQ(DeviceWord(k, 12), 1);
    // GroupOrKind is still 3, but with Latching off the byte is 0.
    EXPECT_EQ(k[19], 0);
}

TEST_F(ImageTest, KeyCodeListsWithoutCodeRecords) {
    NewProject(15);
    AllProjectObjectBaseClassV0100* system = Child(Project(), 0);
    AllProjectObjectBaseClassV0100* sysKey = Child(system, 0);
    AllProjectObjectBaseClassV0100* key = Child(system, 4);
    ASSERT_NE(key->BatchCode, nullptr);
    key->BatchCode->Count = 1;
    key->BatchCode->Entries[0].Kind = bcControlCode;
    key->BatchCode->Entries[0].Text = "31 32";
    // A system key without a list has no code list.
    EXPECT_EQ(RecordOf(sysKey).size(), 38u);
    // A hardware key leaves control codes out: a list of no records.
    const Bytes k = RecordOf(key);
    // Key head 32, block head 6, then a code list of 8 bytes: its 6-byte head, a record count of 0
    // and a zero byte.
    ASSERT_EQ(k.size(), 32u + 6u + 8u);
    EXPECT_EQ(Slice(k, 32, 14), (Bytes{14, 0, 0, 0, 1, 0xFF, 8, 0, 0, 0, 0x0A, 0xFF, 0, 0}));

    // A code with a record is written; the control code left out is named once the
    // image is built.
    key->BatchCode->Count = 2;
    key->BatchCode->Entries[1].Kind = bcDelay;
    key->BatchCode->Entries[1].Text = "64 00 ";
    key->BatchCode->Entries[1].Length = 6;
    // Offset 44 is the list's record count, after 32 + 6 + 6 bytes. The delay record follows with
    // its length 6, type 3, 0xFF and the word 100.
    EXPECT_EQ(Slice(RecordOf(key), 44, 8), (Bytes{1, 0, 6, 0, 3, 0xFF, 100, 0}));
    TMemoryStream out;
    EXPECT_GT(BuildProjectImage(Project(), &out, DesignerTestKeys(), Now()), 0u);
    EXPECT_GT(out.Size(), 0);
    // Leaving a code out does not stop the compile; it adds one message box, which names rows
    // counted from 1.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_NE(dialogs.MessageBoxes()[0].Text.Pos(key->GetObjectTitle() + " 第1行："), 0);
}

TEST_F(ImageTest, IconLibraryWritesTheIconsInUse) {
    NewProject(15);
    AllProjectObjectBaseClassV0100* library = Child(Project(), 1);
    IconImageObjectBaseClassV0100* icons[3];
    for (auto*& icon : icons) {
        icon = Add<IconImageObjectBaseClassV0100>(library);
        ASSERT_NE(icon, nullptr);
        // The picture pointer is replaced by hand, so the old bitmap has to be deleted first or it
        // would leak.
        delete icon->Picture;
        icon->Picture = new KQBitmap(3, 3, Gdiplus::PixelFormat32bppARGB);
        icon->Picture->HasAlpha = true;
        // Nine red pixels whose alpha rises from 0 to 0x80 in steps of 0x10, row by row, so a
        // swapped row or column would show in the alpha bytes.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                Gdiplus::GdipBitmapSetPixel(icon->Picture->GdiImage, x, y,
                                            (static_cast<uint32_t>(0x10 * (3 * y + x)) << 24) |
                                                0x00FF0000);
    }
    auto* key = Add<KeystokeObjectBaseClassV0100>(Child(Project(), 3));
    ASSERT_NE(key, nullptr);
    // This key is what puts the middle icon in use; the icons before and after it have no user and
    // must be left out.
    key->IconHandle = icons[1]->Handle;
    key->Width = 40;
    key->Height = 40;

    TMemoryStream target;
    // A hundred bytes in front of the library separate two kinds of numbers: lengths inside the
    // record ignore them, while icon offsets count from the start of the stream.
    const Bytes before(100, 0xAB);
    target.WriteBuffer(before.data(), 100);
    ASSERT_EQ(library->BuildDeviceData(&target), 28u + 52u);
    const auto* p = static_cast<const uint8_t*>(target.Memory());
    const Bytes record(p + 100, p + target.Size());
    EXPECT_EQ(DeviceLong(record, 0), 28u);
    EXPECT_EQ(DeviceLong(record, 4), 80u);
    EXPECT_EQ(DeviceWord(record, 8), 1);
    EXPECT_EQ(DeviceWord(record, 10), static_cast<uint16_t>(library->Handle));
    EXPECT_EQ(record[12], 0xFF);
    EXPECT_EQ(record[13], 2);
    EXPECT_EQ(Slice(record, 14, 8), Bytes(8, 0xFF));
    EXPECT_EQ(Slice(record, 22, 6), (Bytes{6, 0, 0, 0, 0, 0xFF}));
    // The icon record: 24-byte head, 18 colour bytes, 9 alpha bytes, one pad.
    const Bytes icon = Slice(record, 28, 52);
    EXPECT_EQ(DeviceLong(icon, 0), 52u);
    EXPECT_EQ(DeviceWord(icon, 4), static_cast<uint16_t>(icons[1]->Handle));
    EXPECT_EQ(DeviceWord(icon, 6), 3);
    EXPECT_EQ(DeviceWord(icon, 8), 3);
    EXPECT_EQ(DeviceWord(icon, 10), 0xFFFF);
    EXPECT_EQ(DeviceWord(icon, 12), 0xFFFF);
    EXPECT_EQ(icon[14], 8);
    EXPECT_EQ(icon[15], 0xFE);
    EXPECT_EQ(Slice(icon, 16, 8), Bytes(8, 0xFF));
    for (int i = 0; i < 9; ++i) {
        // The colour stays full red even where alpha is 0, so pixels are not multiplied by their
        // alpha. The alpha bytes start at 24 + 18 = 42.
        EXPECT_EQ(DeviceWord(icon, 24 + 2 * static_cast<size_t>(i)), 0xF800);
        EXPECT_EQ(icon[42 + static_cast<size_t>(i)], 0x10 * i);
    }
    EXPECT_EQ(icon[51], 0xFF);

    // The stream offset of the icon record: 100 bytes in front plus the library's own 28. An icon
    // that was not written gives -1.
    EXPECT_EQ(FindIconOffset(static_cast<uint16_t>(icons[1]->Handle)), 100 + 28);
    EXPECT_EQ(FindIconOffset(static_cast<uint16_t>(icons[0]->Handle)), -1);
    EXPECT_EQ(FindIconOffset(static_cast<uint16_t>(icons[2]->Handle)), -1);
    // Handle 0 finds the first free entry.
    EXPECT_EQ(FindIconOffset(0), 0);

    // Without alpha the plain pixels are written, the key colour as 34.
    icons[1]->Picture->HasAlpha = false;
    icons[1]->Picture->Canvas()->Pixels[0][0] = static_cast<TColor>(0x030103);
    TMemoryStream plain;
    // Nine colour words and no alpha bytes: 42 bytes are already even, so there is no pad.
    ASSERT_EQ(icons[1]->BuildDeviceData(&plain), 24u + 18u);
    const auto* q = static_cast<const uint8_t*>(plain.Memory());
    EXPECT_EQ(q[15], 0xFF);
    EXPECT_EQ(DeviceWord(Bytes(q, q + plain.Size()), 24), 0x0022);
}

TEST_F(ImageTest, AnIconTooLargeForTheScreenIsCut) {
    NewProject(15);
    auto* icon = Add<IconImageObjectBaseClassV0100>(Child(Project(), 1));
    ASSERT_NE(icon, nullptr);
    delete icon->Picture;
    icon->Picture = new KQBitmap(ScreenWidth + 10, 2, Gdiplus::PixelFormat32bppARGB);
    icon->Picture->HasAlpha = false;
    icon->UsedWidth = ScreenWidth + 10;
    icon->UsedHeight = 2;
    const Bytes record = RecordOf(icon);
    EXPECT_EQ(DeviceWord(record, 6), ScreenWidth);
    // Two rows of two-byte pixels at the cut width; the ten extra columns add nothing.
    EXPECT_EQ(record.size(), 24u + 2u * 2u * ScreenWidth);
}

TEST_F(ImageTest, RecordFrame) {
    NewProject(15);
    auto* key = Add<KeystokeObjectBaseClassV0100>(Child(Project(), 3));
    ASSERT_NE(key, nullptr);
    key->Left = 10;
    key->Top = 20;
    key->Width = 64;
    key->Height = 32;
    RecordHead head = MakeRecordHead(key, okKeystroke);
    AddIdNibbles(head, 0x1234);
    // The id nibbles 1 to 4 sit above the coordinates. Right and bottom are inclusive: 10 + 64 - 1
    // = 73 = 0x49 and 20 + 32 - 1 = 51 = 0x33.
    EXPECT_EQ(head.Left, 0x100A);
    EXPECT_EQ(head.Top, 0x2014);
    EXPECT_EQ(head.Right, 0x3049);
    EXPECT_EQ(head.Bottom, 0x4033);

    // Shape numbers without a code of their own, such as 3, 8 or -1, fall back to 2, the code of
    // shape 0.
    const struct {
        int shape;
        uint8_t code;
    } shapes[] = {{1, 0}, {4, 1}, {0, 2}, {5, 3},  {6, 4},  {2, 5}, {7, 6},
                  {3, 2}, {8, 2}, {9, 2}, {10, 2}, {11, 2}, {-1, 2}};
    for (const auto& s : shapes)
        EXPECT_EQ(DeviceShapeCode(s.shape), s.code) << s.shape;

    // An odd block gets one pad byte counted in the block and in no sub-record.
    SubRecordBlock block;
    TMemoryStream* body = block.BeginSubRecord(srPressed);
    WriteDeviceByte(body, 0xAA);
    block.Close(key);
    const auto* p = static_cast<const uint8_t*>(block.Stream()->Memory());
    // The sub-record counts 6 + 1 = 7 bytes, the block 6 + 7 + 1 = 14 with the pad.
    EXPECT_EQ(Bytes(p, p + block.Stream()->Size()),
              (Bytes{14, 0, 0, 0, 1, 0xFF, 7, 0, 0, 0, 5, 0xFF, 0xAA, 0xFF}));

    // The icon reference of the released icon: 16 bytes after its sub-record head.
    key->IconHandle = 0x10077;
    key->FilterIconBaseColor = 0;
    // The corner is written as it stands, not relative to the key at 10, 20. The size is the
    // difference of the edges: 44 - 12 = 32 and 40 - 22 = 18.
    key->IconRect = ObjectRect{12, 22, 44, 40};
    // With the tables cleared no icon has a known offset, and the last four bytes of the reference
    // read 0xFF.
    ClearIconTables();
    TMemoryStream reference;
    WriteIconReference(key, &reference, false);
    const auto* r = static_cast<const uint8_t*>(reference.Memory());
    EXPECT_EQ(Bytes(r, r + reference.Size()),
              (Bytes{0x77, 0, 0x22, 0, 12, 0, 22, 0, 32, 0, 18, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    key->FilterIconBaseColor = 1;
    key->IconBaseColor = 0x0000FF;
    TMemoryStream filtered;
    WriteIconReference(key, &filtered, false);
    const auto* f = static_cast<const uint8_t*>(filtered.Memory());
    // With the filter on, the base colour's device word 0xF800 replaces the key colour 0x0022.
    EXPECT_EQ(f[2], 0x00);
    EXPECT_EQ(f[3], 0xF8);
}

TEST_F(ImageTest, PageBackgroundByType) {
    struct {
        uint16_t model;
        uint32_t back;
        Bytes bytes;
    } cases[] = {
        {15, 0x0000FF, {0x00, 0xF8}},
        {14, 0x123456, {0xFF, 0x56}},
        // Monochrome colours are colour-table indices: 3 is 0x101010, the darkest level.
        {13, 3, {0xFF, 3}},
        {13, 0, {0xFF, 0}},
        {13, 1, {0xFF, 1}},
        {13, 2, {0xFF, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.back);
        NewProject(c.model);
        AllProjectObjectBaseClassV0100* page = Child(Project(), 3);
        page->BackColor = c.back;
        const Bytes record = RecordOf(page);
        // Type 6 fills the word with the colour itself. The other types write 0xFF and then the
        // low byte of BackColor, so 0x123456 gives 0x56.
        EXPECT_EQ(Slice(record, 8, 2), c.bytes);
        EXPECT_EQ(DeviceWord(record, 10), static_cast<uint16_t>(page->Handle));
        EXPECT_EQ(record[14], static_cast<uint8_t>(page->ObjectId));
        EXPECT_EQ(Slice(record, 15, 7), Bytes(7, 0xFF));
        dialogs.Clear();
        CloseProject();
    }
}

TEST_F(ImageTest, AMonochromePageLeavesThePressedStateAsItWas) {
    NewProject(13);
    auto* key = Add<KeystokeObjectBaseClassV0100>(Child(Project(), 3));
    ASSERT_NE(key, nullptr);
    // Body compiles the live objects of the project, so a state changed while the page is drawn
    // and not put back would stay in the project.
    key->PressedState = 1;
    EXPECT_FALSE(Body().empty());
    EXPECT_EQ(key->PressedState, 1);
}

TEST_F(ImageTest, CaptionLines) {
    NewProject(15);
    auto* device = Add<DeviceObjectBaseClassV0100>(Project());
    ASSERT_NE(device, nullptr);
    device->Content = "";
    TMemoryStream empty;
    WriteCaptionLine(device, &empty);
    const auto* e = static_cast<const uint8_t*>(empty.Memory());
    EXPECT_EQ(Bytes(e, e + empty.Size()), (Bytes{0xFF, 0xFF, 0, 0, 16, 0}));

    // A long caption is shortened below 81 pixels by whole characters.
    device->Content = "设备名称设备名称设备名称设备名称设备名称设备名称";
    TMemoryStream first, second;
    WriteCaptionLine(device, &first);
    // A second rendering of the same device must give the same bytes, so the shortening may not
    // alter the caption it works on.
    WriteCaptionLine(device, &second);
    const auto* a = static_cast<const uint8_t*>(first.Memory());
    const Bytes line(a, a + first.Size());
    const uint16_t w = DeviceWord(line, 2);
    EXPECT_GT(w, 40);
    EXPECT_LE(w, 80);
    EXPECT_EQ(line.size(), 6u + 16u * ((w + 7u) / 8u));
    const auto* b = static_cast<const uint8_t*>(second.Memory());
    EXPECT_EQ(line, Bytes(b, b + second.Size()));
    bool inked = false;
    for (size_t i = 6; i < line.size(); ++i)
        inked = inked || line[i] != 0;
    EXPECT_TRUE(inked);

    TMemoryStream shortLine;
    // The short form stops at 40 pixels and takes two bits per pixel even on type 6, where the
    // normal line takes one.
    WriteShortCaptionLine(device, &shortLine);
    const auto* s = static_cast<const uint8_t*>(shortLine.Memory());
    const Bytes shortBytes(s, s + shortLine.Size());
    const uint16_t sw = DeviceWord(shortBytes, 2);
    EXPECT_LE(sw, 40);
    EXPECT_EQ(shortBytes.size(), 6u + 16u * ((sw + 3u) / 4u));
}

TEST_F(ImageTest, CountsAbove255RefuseTheCompile) {
    // Child counts are a single byte in the record, so 256 items cannot be written. The compile
    // must then return 0, leave the stream empty and show one box with the reason.
    struct Case {
        const char* what;
        std::function<void(ImageTest*)> fill;
    };
    const Case cases[] = {
        {"固定按键超过255个",
         [](ImageTest* t) {
             AllProjectObjectBaseClassV0100* system = t->Child(t->Project(), 0);
             while (system->ItemCount < 256)
                 system->AppendItem(new ButtonObjectBaseClassV0100());
         }},
        {"设备的页面超过255个",
         [](ImageTest* t) {
             DeviceObjectBaseClassV0100* device = t->AddDevice(0);
             while (device->ItemCount < 256)
                 device->AppendItem(new FormObjectBaseClassV0100());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewProject(15);
        c.fill(this);
        TMemoryStream out;
        EXPECT_EQ(BuildProjectImage(Project(), &out, DesignerTestKeys(), Now()), 0u);
        EXPECT_EQ(out.Size(), 0);
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
        EXPECT_NE(dialogs.MessageBoxes()[0].Text.Pos(c.what), 0);
        EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统警告");
        dialogs.Clear();
        CloseProject();
    }
}

TEST_F(ImageTest, The255thRecordIsStillCounted) {
    NewProject(14);
    AllProjectObjectBaseClassV0100* system = Child(Project(), 0);
    while (system->ItemCount < 255)
        system->AppendItem(new ButtonObjectBaseClassV0100());
    // 255 is the highest count the byte can hold: 28 + 255 x 38 = 9718 bytes.
    const Bytes record = RecordOf(system);
    EXPECT_EQ(record[12], 255);
    EXPECT_EQ(record.size(), 28u + 255u * 38u);
    EXPECT_TRUE(WalkImageBody(Body()));
}

TEST_F(ImageTest, APageOfADeviceShowsItsTitleInTheDevicesFont) {
    NewProject(15);
    DeviceObjectBaseClassV0100* device = AddDevice(1);
    AllProjectObjectBaseClassV0100* page = Child(device, 1);
    page->Content = "Title";
    TFontStyles underlined;
    underlined << fsUnderline;
    // Underlining makes the device's font differ from the page's own; with equal fonts the test
    // could not tell which one was used.
    device->Font->SetStyle(underlined);
    auto line = [](AllProjectObjectBaseClassV0100* object) {
        TMemoryStream stream;
        WriteCaptionLine(object, &stream);
        const auto* p = static_cast<const uint8_t*>(stream.Memory());
        return Bytes(p, p + stream.Size());
    };
    // A device of the same caption in each font gives the two renderings.
    auto* sameFont = Add<DeviceObjectBaseClassV0100>(Project());
    auto* ownFont = Add<DeviceObjectBaseClassV0100>(Project());
    sameFont->Content = ownFont->Content = "Title";
    sameFont->Font->Assign(*device->Font);
    ownFont->Font->Assign(*page->Font);
    const Bytes title = line(page);
    EXPECT_EQ(title, line(sameFont));
    EXPECT_NE(title, line(ownFont));
    // The title is the page record's only sub-record.
    const Bytes record = RecordOf(page);
    // The title begins at 34, behind the record head and the heads of the block and the
    // sub-record.
    EXPECT_EQ(Slice(record, 34, title.size()), title);
}
