/*
 * Checks how a container object, such as a device, is written together with its children and read
 * back. The record is a fixed 216-byte block followed by the object's texts, and the writer
 * follows the chain that starts at FirstItem, which must agree with ItemCount. A broken chain or a
 * child that can't be written makes the whole write return 0 and leaves the stream untouched. The
 * fixture opens a project first, because the tests hang their devices and pages under it.
 */
#include "ModelFixture.h"
#include "ObjectRecords.h"

#include "Classes.h"
#include "StreamBytes.h"
#include "Graphics.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class ContainerRecordTest : public ModelTest {
protected:
    // The base SetUp has to run before OpenProject, which needs what it prepares.
    void SetUp() override {
        ModelTest::SetUp();
        OpenProject(14);
    }
};

// Each probed field gets its own value, so a field stored at a wrong offset shows up. The texts
// follow the block without separators; their lengths at 38 to 46 are what splits "ABDevF" again
// into 2, 3, 0, 0 and 1 bytes. The total is 216 + 6 = 222.
TEST_F(ContainerRecordTest, OffsetProbesOfADevice) {
    AllProjectObjectBaseClassV0100* d = Add(Project(), otDevice);
    ASSERT_NE(d, nullptr);
    d->ReservedFlag = 0x11;
    d->Active = 0x12;
    d->MultiSelected = 0x13;
    d->Enabled = 0x14;
    d->Visible = 0x15;
    d->TitleColor = 0x16171819;
    d->Font->SetStyle(TFontStyles::FromInt(0x05));
    d->Font->SetName("F");
    d->DeviceAddress = 0x21;
    d->KeyValue = 0x03;
    d->ObjectId = 0x0122;
    d->ContainKind = "AB";
    d->ItemName = "Dev";
    d->Content = "";
    d->NamePrefix = "";
    std::unique_ptr<TMemoryStream> record(d->BuildContainerRecord());
    ASSERT_TRUE(record);
    const std::vector<uint8_t> b = StreamBytes(*record);
    ASSERT_EQ(b.size(), 216u + 6);
    EXPECT_EQ(std::memcmp(b.data(), d->Description.c_str(), d->Description.Length()), 0);
    for (int i = d->Description.Length(); i < 32; ++i)
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(LeU32(b, 32), 222u);
    EXPECT_EQ(LeU16(b, 38), 2);
    EXPECT_EQ(LeU16(b, 40), 3);
    EXPECT_EQ(LeU16(b, 42), 0);
    EXPECT_EQ(LeU16(b, 44), 0);
    EXPECT_EQ(LeU16(b, 46), 1);
    EXPECT_EQ(LeU32(b, 48), d->Handle);
    EXPECT_EQ(LeU32(b, 52), Project()->Handle);
    // A missing item is stored as handle 0.
    EXPECT_EQ(LeU32(b, 56), d->ActiveItem ? d->ActiveItem->Handle : 0u);
    EXPECT_EQ(LeU32(b, 60), d->FirstItem ? d->FirstItem->Handle : 0u);
    EXPECT_EQ(b[72], 0x11);
    EXPECT_EQ(LeU16(b, 74), d->ItemCount);
    EXPECT_EQ(b[76], 0x12);
    EXPECT_EQ(b[77], 0x13);
    EXPECT_EQ(b[78], 0x14);
    EXPECT_EQ(b[79], 0x15);
    EXPECT_EQ(LeU32(b, 80), 0x16171819u);
    EXPECT_EQ(b[84], 0x05);
    EXPECT_EQ(b[85], 0x20);
    EXPECT_EQ(b[86], 0xFF);
    EXPECT_EQ(b[87], 0x22);
    // This range is filled with 0xFF, while the unused bytes checked next are zero.
    for (int i = 88; i < 213; ++i)
        EXPECT_EQ(b[i], 0xFF) << i;
    for (int i : {36, 37, 73, 213, 214, 215})
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(std::memcmp(&b[216], "ABDevF", 6), 0);

    record->SetPosition(0);
    std::unique_ptr<AllProjectObjectBaseClassV0100> back(NewObject(otDevice));
    // The reader returns the size of the fixed block, not the 222 bytes of the whole record; 0
    // means refused.
    ASSERT_EQ(back->ReadContainerRecord(record.get()), 216u);
    EXPECT_EQ(back->DeviceAddress, 0x21);
    // Not everything survives the trip: KeyValue was 3 and comes back as 1, and ObjectId 0x0122
    // comes back as its low byte 0x22.
    EXPECT_EQ(back->KeyValue, 1);
    EXPECT_EQ(back->ObjectId, 0x22);
    EXPECT_EQ(back->Handle, d->Handle);
    // The stored handle goes into both Handle and FileHandle.
    EXPECT_EQ(back->FileHandle, d->Handle);
    EXPECT_EQ(back->ParentHandle, Project()->Handle);
    EXPECT_EQ(back->ItemName.str(), std::string("Dev"));
    EXPECT_EQ(back->Height, 32);
    EXPECT_EQ(back->Width, 64);
    EXPECT_EQ(back->TitleColor, 0x16171819u);
}

TEST_F(ContainerRecordTest, OtherContainersKeepFFAt85) {
    AllProjectObjectBaseClassV0100* m = Project()->FindObjectByType(otMacroDevice);
    if (m == nullptr)
        m = Add(Project(), otMacroDevice);
    ASSERT_NE(m, nullptr);
    std::unique_ptr<TMemoryStream> record(m->BuildContainerRecord());
    ASSERT_TRUE(record);
    const std::vector<uint8_t> b = StreamBytes(*record);
    EXPECT_EQ(b[85], 0xFF);
    EXPECT_EQ(b[86], 0xFF);
    EXPECT_EQ(b[87], 0xFF);
}

TEST_F(ContainerRecordTest, TruncatedRecordRefused) {
    AllProjectObjectBaseClassV0100* d = Add(Project(), otDevice);
    ASSERT_NE(d, nullptr);
    std::unique_ptr<TMemoryStream> record(d->BuildContainerRecord());
    const std::vector<uint8_t> b = StreamBytes(*record);
    // The cuts run through the block and the texts. The name "keep" shows that no text was taken
    // over before the record proved complete.
    for (size_t cut = 0; cut < b.size(); ++cut) {
        TMemoryStream t;
        if (cut > 0)
            t.Write(b.data(), static_cast<int>(cut));
        t.SetPosition(0);
        std::unique_ptr<AllProjectObjectBaseClassV0100> back(NewObject(otDevice));
        back->ItemName = "keep";
        EXPECT_EQ(back->ReadContainerRecord(&t), 0u) << cut;
        EXPECT_EQ(back->ItemName.str(), std::string("keep")) << cut;
    }
}

struct ChainCase {
    const char* name;
    int countChange; // added to ItemCount
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << c.name;
}

class ChainTest : public ContainerRecordTest, public ::testing::WithParamInterface<ChainCase> {};

// ItemCount is raised above the number of linked children, so the chain ends before the count is
// reached. The writer must report this in exactly one message box and write nothing.
TEST_P(ChainTest, BrokenChainWritesNothing) {
    AllProjectObjectBaseClassV0100* d = Add(Project(), otDevice);
    ASSERT_NE(d, nullptr);
    const uint16_t kept = d->ItemCount;
    d->ItemCount = static_cast<uint16_t>(kept + GetParam().countChange);
    // Drops earlier boxes, so the count below covers the write alone.
    dialogs.Clear();
    TMemoryStream out;
    EXPECT_EQ(d->WriteContainerRecord(&out), 0u);
    EXPECT_EQ(out.Size(), 0);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    const std::string text = dialogs.MessageBoxes()[0].Text.str();
    EXPECT_EQ(text.find(AnsiString("数据链发生错误").str()), 0u);
    EXPECT_NE(text.find("\r\nDeviceObjectBaseClassV0100::WriteToBinaryFile"), std::string::npos);
    // The true count goes back, so the tree is consistent again when the test ends.
    d->ItemCount = kept;
}

INSTANTIATE_TEST_SUITE_P(Table, ChainTest,
                         ::testing::Values(ChainCase{"ChainShorterThanCount", 1},
                                           ChainCase{"ChainShorterByMany", 5}));

TEST_F(ContainerRecordTest, ChainRunningOnIsRefused) {
    AllProjectObjectBaseClassV0100* d = Add(Project(), otDevice);
    ASSERT_NE(d, nullptr);
    AllProjectObjectBaseClassV0100* page = Add(d, otForm);
    if (page == nullptr)
        GTEST_SKIP() << "a device takes no page here";
    const uint16_t kept = d->ItemCount;
    ASSERT_GT(kept, 0);
    // The page stays linked while the count says there is none, so the first item is already one
    // too many, and the message has to name it.
    d->ItemCount = 0;
    dialogs.Clear();
    TMemoryStream out;
    EXPECT_EQ(d->WriteContainerRecord(&out), 0u);
    EXPECT_EQ(out.Size(), 0);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_NE(dialogs.MessageBoxes()[0].Text.str().find(d->FirstItem->ItemName.str()),
              std::string::npos);
    d->ItemCount = kept;
}

TEST_F(ContainerRecordTest, FailedChildWriteFailsTheParent) {
    AllProjectObjectBaseClassV0100* d = Add(Project(), otDevice);
    ASSERT_NE(d, nullptr);
    AllProjectObjectBaseClassV0100* page = Add(d, otForm);
    if (page == nullptr)
        GTEST_SKIP() << "a device takes no page here";
    // A 16-bit length holds at most 65535, so 70000 can't be stored.
    page->ItemName = AnsiString(std::string(70000, 'x')); // too long for its length field
    TMemoryStream out;
    EXPECT_EQ(d->WriteContainerRecord(&out), 0u);
    EXPECT_EQ(out.Size(), 0);
}

struct PlacedCase {
    const char* name;
    int64_t position; // in a stream already holding six bytes
};

void PrintTo(const PlacedCase& c, std::ostream* os) {
    *os << c.name;
}

class PlacedWriteTest : public ContainerRecordTest,
                        public ::testing::WithParamInterface<PlacedCase> {};

// A record goes where the stream stands; a record refused deep in the tree leaves the
// stream's bytes and position as they were.
TEST_P(PlacedWriteTest, HeldBytesKept) {
    AllProjectObjectBaseClassV0100* d = Add(Project(), otDevice);
    ASSERT_NE(d, nullptr);
    AllProjectObjectBaseClassV0100* page = Add(d, otForm);
    if (page == nullptr)
        GTEST_SKIP() << "a device takes no page here";
    AllProjectObjectBaseClassV0100* label = Add(page, otLabel);
    ASSERT_NE(label, nullptr);
    TMemoryStream alone;
    ASSERT_GT(d->WriteContainerRecord(&alone), 0u);
    const std::vector<uint8_t> record = StreamBytes(alone);
    const std::vector<uint8_t> held = {1, 2, 3, 4, 5, 6};
    const int64_t at = GetParam().position;

    TMemoryStream out;
    out.Write(held.data(), static_cast<int>(held.size()));
    out.SetPosition(at);
    EXPECT_EQ(d->WriteContainerRecord(&out), record.size());
    std::vector<uint8_t> expected(held.begin(), held.begin() + at);
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(StreamBytes(out), expected);

    // The label sits two levels below the device, so the failure comes up through the page.
    label->ItemName = AnsiString(std::string(70000, 'x')); // too long for its length field
    TMemoryStream refused;
    refused.Write(held.data(), static_cast<int>(held.size()));
    refused.SetPosition(at);
    EXPECT_EQ(d->WriteContainerRecord(&refused), 0u);
    // Cutting the stream back to the old position is not enough: at position 2 that would lose the
    // bytes 3, 4, 5 and 6.
    EXPECT_EQ(StreamBytes(refused), held);
    EXPECT_EQ(refused.Position(), at);
}

INSTANTIATE_TEST_SUITE_P(Table, PlacedWriteTest,
                         ::testing::Values(PlacedCase{"AtTheEnd", 6}, PlacedCase{"Inside", 2}));

} // namespace
