/*
 * Checks the record of a leaf object, such as a button or label: a fixed 332-byte block, then the
 * texts, the code entries and an optional icon-reference block. WriteLeafRecord returns the whole
 * length, ReadLeafRecord the size of the fixed block, and both give 0 on refusal. The tests probe
 * offsets, patch stored bytes to see what the reader corrects, and check that cut records leave
 * the object alone. An object made with NewObject is outside the tree, so it has to borrow a
 * parent and root before it can be written again.
 */
#include "ModelFixture.h"
#include "ObjectRecords.h"

#include "BatchCode.h"
#include "Classes.h"
#include "StreamBytes.h"
#include "Graphics.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

class LeafRecordTest : public ModelTest {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use page without
    // checking it.
    void SetUp() override {
        ModelTest::SetUp();
        OpenProject(15);
        page = Add(Project(), otForm);
        ASSERT_NE(page, nullptr);
    }
    AllProjectObjectBaseClassV0100* page = nullptr;
};

// A distinct value in every field, then each must land at its offset.
TEST_F(LeafRecordTest, OffsetProbes) {
    AllProjectObjectBaseClassV0100* o = Add(page, otButton);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->UpCode, nullptr);
    o->IconHandle = 0x01020304;
    o->Locked = 0x05;
    o->PageSwitch = 0x06070809;
    o->Active = 0x0A;
    o->MultiSelected = 0x0B;
    o->Enabled = 0x0C;
    o->Top = 0x0D0E;
    o->Left = 0x0F10;
    o->Width = 0x1112;
    o->Height = 0x1314;
    o->CaptionAlign = 0x15;
    o->Font->SetSize(0x16);
    o->TitleColor = 0x17181920;
    o->Font->SetStyle(TFontStyles::FromInt(0x0B));
    o->FillColor = 0x21222324;
    o->IconAlign = 0x25;
    o->Shape = 0x26;
    o->CornerWidth = 0x27;
    o->CornerHeight = 0x28;
    o->BorderWidth = 0x29;
    o->BorderSpacing = 0x2A;
    o->BorderColor = 0x2B2C2D2E;
    o->RoundBorder = 0x2F;
    o->UseTransparent = 0x30;
    o->Thickness = 0x31;
    o->BackColor = 0x32333435;
    o->HighlightColor = 0x36373839;
    o->ShadowColor = 0x3A3B3C3D;
    o->DelayTime = 0x013E;
    o->GroupOrKind = 0x3F;
    o->RepeatRate = 0x40;
    o->Latching = 0x41;
    o->Visible = 0x42;
    o->ShapeStyle = 0x43;
    o->ShadowDepth = 0x44;
    o->PressedTitleColor = 0x45464748;
    o->PressedBorderColor = 0x494A4B4C;
    o->PressedBackColor = 0x4D4E4F50;
    o->PressedShadowColor = 0x51525354;
    o->PressedIconHandle = 0x55565758;
    o->IconBaseColor = 0x595A5B5C;
    o->PressedIconBaseColor = 0x5D5E5F60;
    o->FilterIconBaseColor = 0x61;
    o->PressedState = 0x62;
    o->ObjectId = 0x0163;
    o->HasKeyId = 0x07;
    o->KeyId = 0x0164;
    o->DisplayMode = 0x65;
    o->KeyValue = 0x0266;
    o->Semaphore = 0x0367;
    o->BarDirection = 0x68;
    o->BarColor = 0x696A6B6C;
    // 2 is stored as it stands; a stored 3 is turned into 0 on reading, see BoundsCorrectedOnRead.
    o->DisplayLayer = 2;
    o->ContainKind = "CK";
    o->ItemName = "Name1";
    o->Content = "";
    o->NamePrefix = "P";
    o->Font->SetName("FontX");
    o->UpCode->Text = "0102";

    TMemoryStream s;
    const uint32_t written = o->WriteLeafRecord(&s);
    const std::vector<uint8_t> b = StreamBytes(s);
    ASSERT_EQ(written, b.size());
    EXPECT_EQ(std::memcmp(b.data(), o->Description.c_str(), o->Description.Length()), 0);
    for (int i = o->Description.Length(); i < 32; ++i)
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(LeU32(b, 32), b.size());
    EXPECT_EQ(LeU16(b, 36), 0);
    // The five text lengths are 2, 5, 0, 1 and 5, together 13. They are the sole means of finding
    // where one text ends, as nothing separates them.
    EXPECT_EQ(LeU16(b, 38), 2);
    EXPECT_EQ(LeU16(b, 40), 5);
    EXPECT_EQ(LeU16(b, 42), 0);
    EXPECT_EQ(LeU16(b, 44), 1);
    EXPECT_EQ(LeU16(b, 46), 5);
    // Size of the UpCode entry: a 40-byte block plus the four characters of "0102".
    EXPECT_EQ(LeU32(b, 48), 44u);
    // An absent entry has size 0, which differs from a present one with empty text, at 40.
    EXPECT_EQ(LeU32(b, 52), o->DownCode ? 40u + o->DownCode->Text.Length() : 0u);
    // A batch list without entries still takes its 4-byte head.
    EXPECT_EQ(LeU32(b, 64), o->BatchCode ? 4u : 0u);
    EXPECT_EQ(LeU32(b, 68), 0x01020304u);
    EXPECT_EQ(LeU32(b, 72), 0u);
    EXPECT_EQ(b[76], 0x05);
    EXPECT_EQ(LeU32(b, 80), o->Handle);
    EXPECT_EQ(LeU32(b, 84), page->Handle);
    EXPECT_EQ(LeU32(b, 88), 0x06070809u);
    EXPECT_EQ(LeU32(b, 92), 0u);
    EXPECT_EQ(b[104], 0x0A);
    EXPECT_EQ(b[105], 0x0B);
    EXPECT_EQ(b[106], 0x0C);
    EXPECT_EQ(LeU16(b, 108), 0x0D0E);
    EXPECT_EQ(LeU16(b, 110), 0x0F10);
    EXPECT_EQ(LeU16(b, 112), 0x1112);
    EXPECT_EQ(LeU16(b, 114), 0x1314);
    EXPECT_EQ(b[116], 0x15);
    EXPECT_EQ(LeU16(b, 118), 0x16);
    EXPECT_EQ(LeU32(b, 120), 0x17181920u);
    EXPECT_EQ(b[124], 0x0B);
    EXPECT_EQ(LeU32(b, 128), 0x21222324u);
    const uint8_t bytes132[] = {0x25, 0x26, 0x27, 0x28, 0x29, 0x2A};
    EXPECT_EQ(std::memcmp(&b[132], bytes132, 6), 0);
    EXPECT_EQ(LeU32(b, 140), 0x2B2C2D2Eu);
    EXPECT_EQ(b[144], 0x2F);
    EXPECT_EQ(b[145], 0x30);
    EXPECT_EQ(b[146], 0x31);
    EXPECT_EQ(LeU32(b, 148), 0x32333435u);
    EXPECT_EQ(LeU32(b, 152), 0x36373839u);
    EXPECT_EQ(LeU32(b, 156), 0x3A3B3C3Du);
    // Seven one-byte fields in a row, from DelayTime to ShadowDepth.
    const uint8_t bytes160[] = {0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44};
    EXPECT_EQ(std::memcmp(&b[160], bytes160, 7), 0);
    EXPECT_EQ(LeU32(b, 168), 0x45464748u);
    EXPECT_EQ(LeU32(b, 172), 0x494A4B4Cu);
    EXPECT_EQ(LeU32(b, 176), 0x4D4E4F50u);
    EXPECT_EQ(LeU32(b, 180), 0x51525354u);
    EXPECT_EQ(LeU32(b, 184), 0x55565758u);
    EXPECT_EQ(LeU32(b, 188), 0u);
    EXPECT_EQ(LeU32(b, 192), 0x595A5B5Cu);
    EXPECT_EQ(LeU32(b, 196), 0x5D5E5F60u);
    EXPECT_EQ(b[200], 0x61);
    EXPECT_EQ(b[201], 0x62);
    EXPECT_EQ(LeU16(b, 202), 0x0163);
    EXPECT_EQ(b[204], 1);
    EXPECT_EQ(LeU16(b, 206), 0x0164);
    EXPECT_EQ(b[208], 0x65);
    EXPECT_EQ(b[209], 0x66);
    EXPECT_EQ(b[210], 0x67);
    EXPECT_EQ(b[211], 0x68);
    EXPECT_EQ(LeU32(b, 212), 0x696A6B6Cu);
    EXPECT_EQ(b[216], 2);
    // No icon references: 217 to 331 are 0xFF.
    for (int i = 217; i < 332; ++i)
        EXPECT_EQ(b[i], 0xFF) << i;
    // Unused bytes are zero.
    for (int i : {36, 37, 77, 78, 79, 107, 117, 125, 126, 127, 138, 139, 147, 167, 205})
        EXPECT_EQ(b[i], 0) << i;
    // The texts follow the block in order.
    EXPECT_EQ(std::memcmp(&b[332], "CKName1PFontX", 13), 0);
    // The texts end at 332 + 13 = 345, where the UpCode entry begins; its own text comes 40 bytes
    // later.
    EXPECT_EQ(std::memcmp(&b[345 + 40], "0102", 4), 0);
}

// The block is 2 bytes of count plus 256 slots of 2 bytes, 514 in all, and is stored in full for
// two references. 514 is 0x0202, so bytes 217 and 218 both hold 2. Without references those bytes
// are 0xFF.
TEST_F(LeafRecordTest, IconReferenceBlockLengthIsHighByteFirst) {
    AllProjectObjectBaseClassV0100* o = Add(page, otLabel);
    ASSERT_NE(o, nullptr);
    o->IconRefCount = 2;
    o->IconRefs[0] = 0x1234;
    o->IconRefs[1] = 0x5678;
    TMemoryStream s;
    ASSERT_GT(o->WriteLeafRecord(&s), 0u);
    const std::vector<uint8_t> b = StreamBytes(s);
    EXPECT_EQ(b[217], 0x02);
    EXPECT_EQ(b[218], 0x02);
    ASSERT_GE(b.size(), 332u + 514);
    // The icon block comes last in the record, so it is found by counting back from the end.
    const size_t at = b.size() - 514;
    EXPECT_EQ(LeU16(b, at), 2);
    EXPECT_EQ(LeU16(b, at + 2), 0x1234);
    EXPECT_EQ(LeU16(b, at + 4), 0x5678);
    EXPECT_EQ(LeU32(b, 32), b.size());
}

TEST_F(LeafRecordTest, RoundTripAndTruncationsRefused) {
    AllProjectObjectBaseClassV0100* o = Add(page, otButton);
    ASSERT_NE(o, nullptr);
    o->ItemName = "按键甲";
    o->UpCode->Text = "AABB";
    o->IconRefCount = 1;
    o->IconRefs[0] = 9;
    TMemoryStream s;
    ASSERT_GT(o->WriteLeafRecord(&s), 0u);
    const std::vector<uint8_t> bytes = StreamBytes(s);

    std::unique_ptr<AllProjectObjectBaseClassV0100> back(NewObject(otButton));
    s.SetPosition(0);
    ASSERT_EQ(back->ReadLeafRecord(&s), 332u);
    // The return value names just the fixed block, so the position is what proves that texts, code
    // entry and icon block were read as well.
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(back->ItemName.str(), o->ItemName.str());
    EXPECT_EQ(back->UpCode->Text.str(), std::string("AABB"));
    EXPECT_EQ(back->IconRefCount, 1);
    EXPECT_EQ(back->Handle, o->Handle);
    EXPECT_EQ(back->FileHandle, o->Handle);
    EXPECT_EQ(back->ParentHandle, page->Handle);
    // The object was never added to the page. Parent and root are lent to it so that the second
    // record can match the first, parent handle included.
    back->ParentItem = page;
    back->RootItem = o->RootItem;
    TMemoryStream again;
    back->Handle = o->Handle;
    ASSERT_EQ(back->WriteLeafRecord(&again), bytes.size());
    EXPECT_EQ(StreamBytes(again), bytes);
    // The borrowed pointers are cleared before the object is destroyed, so it goes away as one
    // that stands outside the tree.
    back->ParentItem = nullptr;
    back->RootItem = nullptr;

    // Every cut is refused and leaves the object as it was.
    for (size_t cut = 0; cut < bytes.size(); cut += (cut < 400 ? 1 : 37)) {
        TMemoryStream t;
        if (cut > 0)
            t.Write(bytes.data(), static_cast<int>(cut));
        t.SetPosition(0);
        std::unique_ptr<AllProjectObjectBaseClassV0100> fresh(NewObject(otButton));
        fresh->ItemName = "keep";
        EXPECT_EQ(fresh->ReadLeafRecord(&t), 0u) << cut;
        EXPECT_EQ(fresh->ItemName.str(), std::string("keep")) << cut;
    }
    // An icon-reference count above 256.
    std::vector<uint8_t> bad = bytes;
    const size_t at = bad.size() - 514;
    // 0x0101 is 257, one more than the slots. The record keeps its full length, so the count is
    // the one thing wrong with it.
    bad[at] = 0x01;
    bad[at + 1] = 0x01;
    TMemoryStream t;
    t.Write(bad.data(), static_cast<int>(bad.size()));
    t.SetPosition(0);
    std::unique_ptr<AllProjectObjectBaseClassV0100> fresh(NewObject(otButton));
    EXPECT_EQ(fresh->ReadLeafRecord(&t), 0u);
}

// Top and height as put into the record, then as expected after reading.
struct CorrectionCase {
    const char* name;
    uint16_t type;
    int16_t top, height;
    int16_t wantTop, wantHeight;
};

void PrintTo(const CorrectionCase& c, std::ostream* os) {
    *os << c.name;
}

class LeafCorrectionTest : public LeafRecordTest,
                           public ::testing::WithParamInterface<CorrectionCase> {};

// A valid record is written first and single fields are then patched in the stream's memory, so
// nothing but the patched values can trigger a correction. An invalid value is corrected and the
// record still accepted, unlike a truncated one.
TEST_P(LeafCorrectionTest, BoundsCorrectedOnRead) {
    const CorrectionCase& c = GetParam();
    AllProjectObjectBaseClassV0100* o = Add(page, c.type);
    ASSERT_NE(o, nullptr);
    TMemoryStream s;
    ASSERT_GT(o->WriteLeafRecord(&s), 0u);
    // This points into the stream's own buffer and holds as long as nothing more is written to it.
    auto* b = static_cast<uint8_t*>(s.Memory());
    // A negative top passes through as its 16-bit pattern: -4 is stored as 0xFFFC.
    records::PutU16(b + 108, static_cast<uint16_t>(c.top));
    records::PutU16(b + 114, static_cast<uint16_t>(c.height));
    records::PutU16(b + 202, 8001); // ObjectId
    records::PutU16(b + 206, 9000); // KeyId
    b[216] = 3;                     // DisplayLayer
    s.SetPosition(0);
    std::unique_ptr<AllProjectObjectBaseClassV0100> back(NewObject(c.type));
    ASSERT_GT(back->ReadLeafRecord(&s), 0u);
    // A top of -4 or 241 becomes 0, as it lies outside the 240 lines.
    EXPECT_EQ(back->Top, c.wantTop);
    // From 230 a height of 20 would end at 250, so it is cut to 10. A button's height is raised
    // from 5 to 12, while a label keeps 5 and is raised just from 0 to 1.
    EXPECT_EQ(back->Height, c.wantHeight);
    // An id out of range is set to 0, not to the nearest allowed value.
    EXPECT_EQ(back->ObjectId, 0);
    EXPECT_EQ(back->KeyId, 0);
    EXPECT_EQ(back->DisplayLayer, 0);
}

// Model 15: 320 x 240.
INSTANTIATE_TEST_SUITE_P(
    Table, LeafCorrectionTest,
    ::testing::Values(CorrectionCase{"ButtonMinimum", otButton, 10, 5, 10, 12},
                      CorrectionCase{"LabelKeepsSmall", otLabel, 10, 5, 10, 5},
                      CorrectionCase{"ClockKeepsSmall", otTime, 10, 1, 10, 1},
                      CorrectionCase{"NumericKeepsSmall", otData, 10, 11, 10, 11},
                      CorrectionCase{"BarKeepsSmall", otVolumeBar, 10, 3, 10, 3},
                      CorrectionCase{"LabelZeroBecomesOne", otLabel, 10, 0, 10, 1},
                      CorrectionCase{"NegativeTop", otButton, -4, 20, 0, 20},
                      CorrectionCase{"TopBelowScreen", otButton, 241, 20, 0, 20},
                      CorrectionCase{"RunsOffBottom", otButton, 230, 20, 230, 10}));

} // namespace

// The password lock keeps at most 8 bytes of its password in the record, never half
// of a GBK character; the whole text stays in the object until it is saved.
TEST_F(LeafRecordTest, PasswordIsSavedWithAtMostEightBytes) {
    struct Case {
        const char* typed;
        const char* saved;
    } const cases[] = {
        {"1234", "1234"},
        {"12345678", "12345678"},
        {"123456789012", "12345678"},
        {"密码密码密码", "密码密码"},   // 12 bytes, cut between characters
        {"1密码密码密", "1密码密"},     // the character at bytes 8-9 is left out whole
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AllProjectObjectBaseClassV0100* lock = Add(page, otLock);
        ASSERT_NE(lock, nullptr);
        ASSERT_TRUE(lock->SetPropertiy("密码", c.typed));
        // The object still holds the typed text in full; the cut happens when the record is
        // written.
        EXPECT_EQ(lock->UpCode->Text.str(), std::string(c.typed));
        TMemoryStream s;
        const uint32_t length = lock->WriteLeafRecord(&s);
        const std::vector<uint8_t> bytes = StreamBytes(s);
        ASSERT_EQ(length, bytes.size());
        // Counted in bytes, as the limit of 8 is; a GBK character takes two of them.
        const size_t savedLength = std::strlen(c.saved);
        // The lock's record ends with its one code entry: block, then the text.
        const size_t entry = bytes.size() - CodeEntryBlockSize - savedLength;
        // Three lengths must follow the shortened text: the record size at 32, the entry size at
        // 48 and the text length inside the entry. For "123456789012" the entry size is 40 + 8 =
        // 48. If one still counted the typed text, a reader would look past the end.
        EXPECT_EQ(LeU32(bytes, 32), bytes.size());
        EXPECT_EQ(LeU32(bytes, 48), CodeEntryBlockSize + savedLength);
        EXPECT_EQ(LeU16(bytes, entry + 4), savedLength);
        EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(entry + CodeEntryBlockSize),
                              bytes.end()),
                  std::string(c.saved));

        std::unique_ptr<AllProjectObjectBaseClassV0100> back(NewObject(otLock));
        s.SetPosition(0);
        ASSERT_EQ(back->ReadLeafRecord(&s), 332u);
        EXPECT_EQ(back->UpCode->Text.str(), std::string(c.saved));
        EXPECT_EQ(back->UpCode->Length, savedLength);
    }
}

// A record that holds a longer password (written by another program) is read with
// its first 8 bytes, and saved again as a record of 8.
TEST_F(LeafRecordTest, LongerStoredPasswordKeepsItsFirstEightBytes) {
    AllProjectObjectBaseClassV0100* lock = Add(page, otLock);
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(lock->SetPropertiy("密码", "12345678"));
    TMemoryStream s;
    ASSERT_GT(lock->WriteLeafRecord(&s), 0u);
    const std::vector<uint8_t> eight = StreamBytes(s);

    // The same record with "9ABC" more in the password: 12 bytes, lengths adjusted.
    std::vector<uint8_t> twelve = eight;
    // Taken before the four bytes are added, while the text is still 8 long. The entry's start
    // doesn't move when its text grows.
    const size_t entry = twelve.size() - CodeEntryBlockSize - 8;
    // The low byte alone is enough, since the high byte of a length of 8 is zero.
    twelve[entry + 4] = 12;
    twelve.insert(twelve.end(), {'9', 'A', 'B', 'C'});
    // Stores a 32-bit value low byte first, in the order LeU32 reads it.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            twelve[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The record and its entry both grow by 4, the entry from 48 to 52. Without this the record
    // would be inconsistent and the test would no longer be about the password's length.
    put32(32, LeU32(twelve, 32) + 4);
    put32(48, LeU32(twelve, 48) + 4);

    TMemoryStream t;
    t.Write(twelve.data(), static_cast<int>(twelve.size()));
    t.SetPosition(0);
    std::unique_ptr<AllProjectObjectBaseClassV0100> back(NewObject(otLock));
    ASSERT_EQ(back->ReadLeafRecord(&t), 332u);
    // All 12 password bytes must be consumed although 8 are kept; otherwise whatever follows in a
    // file would be read from the wrong place.
    EXPECT_EQ(t.Position(), t.Size());
    EXPECT_EQ(back->UpCode->Text.str(), "12345678");
    EXPECT_EQ(back->UpCode->Length, 8);
    // As in the round trip, parent and root are lent for the write and taken back afterwards.
    back->ParentItem = page;
    back->RootItem = lock->RootItem;
    TMemoryStream again;
    ASSERT_EQ(back->WriteLeafRecord(&again), eight.size());
    // Equal to the record first saved with 8 bytes, so the shortened password brings the sizes at
    // 32 and 48 back down as well.
    EXPECT_EQ(StreamBytes(again), eight);
    back->ParentItem = nullptr;
    back->RootItem = nullptr;
}
